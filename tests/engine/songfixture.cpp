/*
 * Reads a small text table into a complete song and the score data that goes with it, and supplies
 * accordion and drum tables for tests. BuildSongFixture first reads all lines: time, key and chord
 * lines change the song at once, while track and lyric lines are collected. It then turns the
 * track items into notes at song ticks, creates the tracks with one part each, hangs lyrics on the
 * note onsets, and finally derives the print tracks. Malformed input throws std::invalid_argument
 * with the offending text. The collected lines are views into the table, which must stay alive
 * during the call.
 */
#include "songfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "song/events/attributes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Strips a carriage return at the end but not at the front, so tables with Windows line ends read
// the same.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Parts come back trimmed, and empty ones are kept: "a,,b" gives three parts and an empty text
// gives one empty part. Two spaces in a row therefore yield an empty word, which callers must skip
// or reject. The views point into the given text.
std::vector<std::string_view> Split(std::string_view s, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(separator, start);
        parts.push_back(Trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

[[noreturn]] void Fail(std::string_view what, std::string_view text)
{
    throw std::invalid_argument("fixture: " + std::string(what) + ": \"" + std::string(text) + "\"");
}

// The whole text must be a number: "4x" is rejected through the used count, since std::stoi alone
// would return 4. Text without leading digits or out of range throws from std::stoi itself.
int ToInt(std::string_view s)
{
    if (s.empty())
        Fail("number expected", s);
    size_t used = 0;
    const int value = std::stoi(std::string(s), &used);
    if (used != s.size())
        Fail("number expected", s);
    return value;
}

// Exact ticks, not rounded: triplets at a resolution not divisible by 3
// fall on the nearest tick only where they are placed.
double OneDuration(std::string_view text)
{
    // Read from the global resolution, so BuildSongFixture must have set it before any duration is
    // parsed. At 480, "%48" is half a quarter, 240 ticks, while "~48" stays 48 ticks at any
    // resolution.
    const double q = TickerResolution.PPQ;
    if (!text.empty() && text.front() == '%')
        return ToInt(text.substr(1)) * q / 96;
    if (!text.empty() && text.front() == '~')
        return ToInt(text.substr(1));
    if (text.empty())
        Fail("duration expected", text);
    double ticks = 0;
    switch (text.front()) {
    case 'w': ticks = 4 * q; break;
    case 'h': ticks = 2 * q; break;
    case 'q': ticks = q; break;
    case 'e': ticks = q / 2; break;
    case 's': ticks = q / 4; break;
    case 't': ticks = q / 8; break;
    case 'x': ticks = q / 16; break;
    default: Fail("unknown duration", text);
    }
    // Marks apply from left to right to the value so far: at 96 "q." is 96 + 48 = 144 and "e3" is
    // 48 * 2 / 3 = 32.
    for (char c : text.substr(1)) {
        if (c == '.')
            ticks += ticks / 2;
        else if (c == '3')
            ticks = ticks * 2 / 3;
        else
            Fail("unknown duration mark", text);
    }
    return ticks;
}

// Adds tied values: "h+e" at 96 is 192 + 48 = 240. An empty text still gives one empty part, so it
// fails instead of counting as 0.
double ExactTicks(std::string_view duration)
{
    double total = 0;
    for (std::string_view part : Split(duration, '+'))
        total += OneDuration(part);
    return total;
}

// The numbers skip 14, so positions in this list are not key numbers.
constexpr std::pair<std::string_view, uint8_t> KeyNames[] = {
    {"C", 0}, {"C#", 1}, {"Db", 2}, {"D", 3}, {"Eb", 4}, {"E", 5}, {"F", 6}, {"F#", 7},
    {"Gb", 8}, {"G", 9}, {"Ab", 10}, {"A", 11}, {"Bb", 12}, {"B", 13}, {"Cb", 15},
};

// A name not in the list is read as a plain number, so "14" works although no name stands for it,
// and "D#" fails.
uint8_t KeyNumber(std::string_view name)
{
    for (const auto &[text, key] : KeyNames)
        if (text == name)
            return key;
    return uint8_t(ToInt(name));
}

// StaffType -1 means that no staff option was given; the type then follows from Drum. Items is a
// view into the table.
struct TTrackLine {
    int TrackNr = 0;
    int StartBar = 1;
    int PartBar = 1;   // the bar at which the track's part starts
    int Voice = 0;
    bool Drum = false;
    bool Voices = false;
    int StaffType = -1;
    int Transpose = 0;
    std::string_view Items;
};

TTrackLine ReadTrackHead(std::string_view head)
{
    TTrackLine line;
    const auto words = Split(head, ' ');
    if (words.size() < 2)
        Fail("track number expected", head);
    line.TrackNr = ToInt(words[1]);
    if (line.TrackNr < 2 || line.TrackNr > TTapeSong::TrackCount)
        Fail("track 2..64 expected", head);
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string_view w = words[i];
        const size_t eq = w.find('=');
        // Without "=" the name is the whole word and the value is empty, so a bare "drum" is
        // accepted, whereas a bare "voice" fails in ToInt.
        const std::string_view name = w.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : w.substr(eq + 1);
        if (name == "drum")
            line.Drum = true;
        else if (name == "voices")
            line.Voices = true;
        else if (name == "voice")
            line.Voice = ToInt(value);
        else if (name == "from")
            line.StartBar = ToInt(value);
        else if (name == "part")
            line.PartBar = ToInt(value);
        else if (name == "staff")
            line.StaffType = ToInt(value);
        else if (name == "transpose")
            line.Transpose = ToInt(value);
        else if (!w.empty())
            Fail("unknown track option", w);
    }
    return line;
}

// Tick is a song tick, not yet relative to the part. Length is the sounding length, which may
// differ from the step to the next item.
struct TPlacedNote {
    int32_t Tick;
    int32_t Length;
    int Key;
    int Voice;
    bool Sign;
    bool ShowSign;
};

} // namespace


// Reads "k" and a number as a plain MIDI key, otherwise letter, accidentals and octave with C4 as
// 60: "Bb3" is 11 - 1 + 4 * 12 = 58. The octave belongs to the letter, so "Cb4" is 59. Results are
// held within 0 to 127, so "A9" (129) becomes 127.
int FixtureKey(std::string_view pitch)
{
    if (pitch.size() >= 2 && pitch.front() == 'k')
        return std::clamp(ToInt(pitch.substr(1)), 0, 127);
    static constexpr int Naturals[] = {9, 11, 0, 2, 4, 5, 7};   // A..G
    if (pitch.empty() || pitch.front() < 'A' || pitch.front() > 'G')
        Fail("pitch expected", pitch);
    int key = Naturals[pitch.front() - 'A'];
    size_t i = 1;
    for (; i < pitch.size() && (pitch[i] == '#' || pitch[i] == 'b'); ++i)
        key += pitch[i] == '#' ? 1 : -1;
    const int octave = ToInt(pitch.substr(i));
    return std::clamp(key + (octave + 1) * 12, 0, 127);
}

// Notes are handled after the whole table is read, so a time line may stand below the tracks it
// affects. Time and key lines with "from", however, find their bar with the signatures read so
// far.
TSongFixture BuildSongFixture(std::string_view table, int32_t ppq)
{
    // The song model reads the program's resolution while the song is built;
    // the engine reads the song's own.
    struct TBuildResolution {
        // The resolution is global, so the destructor puts the old value back, also when a
        // malformed table throws halfway.
        const int32_t Saved = TickerResolution.PPQ;
        explicit TBuildResolution(int32_t q) { TickerResolution.SetPPQ(q); }
        ~TBuildResolution() { TickerResolution.SetPPQ(Saved); }
    } resolution(ppq);
    TSongFixture fixture;
    fixture.Song = std::make_unique<TTapeSong>("Fixture");
    TTapeSong &song = *fixture.Song;
    TickerResolution.SetPPQ(ppq);
    song.ppQTickerRes = ppq;
    song.TaktArtList.RecalcTicks(ppq);

    std::vector<TTrackLine> trackLines;
    struct TLyricLine {
        int TrackNr;
        int Verse;
        std::string_view Syllables;
    };
    std::vector<TLyricLine> lyricLines;
    for (std::string_view raw : Split(table, '\n')) {
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const auto words = Split(line, ' ');
        if (words[0] == "time" || words[0] == "key") {
            int bar = 1;
            if (words.size() == 4 && words[2] == "from")
                bar = ToInt(words[3]);
            else if (words.size() != 2)
                Fail("\"time N/D\" or \"key K\" with \"from BAR\" expected", line);
            // Depends on the time lines above: at 96 bar 3 starts at tick 576 after "time 3/4" for
            // bar 1, but at 768 in 4/4.
            const int32_t tick = song.TaktArtList.BarToTick(bar);
            if (words[0] == "time") {
                const auto fraction = Split(words[1], '/');
                if (fraction.size() != 2)
                    Fail("time signature expected", line);
                const uint16_t style = MakeFieldStyle(uint8_t(ToInt(fraction[0])), uint8_t(ToInt(fraction[1])));
                if (bar == 1)
                    song.TaktArtList.ResetFrom(0, ToInt(fraction[0]), ToInt(fraction[1]));
                else
                    song.TaktArtList.SetSignatureAt(tick, style);
                song.TaktArtList.RecalcTicks(ppq);
            } else if (bar == 1) {
                song.TuneList.SetFirstKey(KeyNumber(words[1]));
            } else {
                song.TuneList.SetKeyAtBar(bar, tick, KeyNumber(words[1]));
            }
            continue;
        }
        if (words[0] == "lyrics") {
            const size_t colon = line.find(':');
            // Without a colon the head is empty, so the check below reports the line before the
            // text after the colon is used.
            const auto head = Split(line.substr(0, colon == std::string_view::npos ? 0 : colon), ' ');
            if (colon == std::string_view::npos || head.size() < 2)
                Fail("\"lyrics N [verse=V]: ...\" expected", line);
            TLyricLine lyric{ToInt(head[1]), 1, line.substr(colon + 1)};
            if (head.size() == 3 && head[2].substr(0, 6) == "verse=")
                lyric.Verse = ToInt(head[2].substr(6));
            lyricLines.push_back(lyric);
            continue;
        }
        if (words[0] == "chords:") {
            // Chord symbols one after another from bar 1, each with a duration.
            double tick = 0;
            // Skips the 7 characters of "chords:". The position stays fractional and is rounded
            // where a symbol is placed, and "-" moves on without placing one.
            for (std::string_view item : Split(Trim(line.substr(7)), ',')) {
                const auto parts = Split(item, ' ');
                if (parts.size() != 2)
                    Fail("\"SYMBOL DURATION\" expected", item);
                if (parts[0] != "-")
                    song.ChordList.AddText(int32_t(std::nearbyint(tick)), 0, std::string(parts[0]), false);
                tick += ExactTicks(parts[1]);
            }
            continue;
        }
        if (words[0] != "track")
            Fail("unknown line", line);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            Fail("\":\" expected", line);
        TTrackLine trackLine = ReadTrackHead(line.substr(0, colon));
        trackLine.Items = line.substr(colon + 1);
        trackLines.push_back(trackLine);
    }

    // Lines with the same track number, such as two voices, pour their notes into one list.
    std::map<int, std::vector<TPlacedNote>> notes;
    std::map<int, const TTrackLine *> firstLine;
    int32_t songEnd = 0;
    for (const TTrackLine &line : trackLines) {
        // emplace keeps the first line of a track, so its drum, staff, part and transpose options
        // count and those of later lines are ignored. The pointers stay valid because trackLines
        // no longer grows.
        firstLine.emplace(line.TrackNr, &line);
        double tick = song.TaktArtList.BarToTick(line.StartBar);
        for (std::string_view item : Split(line.Items, ',')) {
            if (item.empty())
                continue;
            const auto words = Split(item, ' ');
            if (words.size() != 2)
                Fail("\"PITCH DURATION\" expected", item);
            const size_t soundAt = words[1].find(':');
            const double step = ExactTicks(words[1].substr(0, soundAt));
            // A second duration after ":" sets the sound alone: "C4 q:e" at 96 sounds for 48 ticks
            // and the next item starts after 96.
            const double sound = soundAt == std::string_view::npos ? step : ExactTicks(words[1].substr(soundAt + 1));
            const int32_t on = int32_t(std::nearbyint(tick));
            // Start and end are rounded separately from the exact position, so neighbours meet
            // without gaps. At 100 per quarter three "e3" notes start at 0, 33 and 67 and last 33,
            // 34 and 33 ticks.
            const int32_t off = int32_t(std::nearbyint(tick + sound));
            if (words[0] != "r")
                for (std::string_view pitch : Split(words[0], '/')) {
                    bool sign = false, showSign = false;
                    // Marks may be combined in either order after the pitch, as in "F#4!^"; they
                    // must come off before FixtureKey reads the octave.
                    while (!pitch.empty() && (pitch.back() == '!' || pitch.back() == '^')) {
                        (pitch.back() == '!' ? sign : showSign) = true;
                        pitch.remove_suffix(1);
                    }
                    notes[line.TrackNr].push_back({on, off - on, FixtureKey(pitch), line.Voice, sign, showSign});
                }
            tick += step;
            // Rests count too, so a closing rest lengthens the song, but a sound longer than its
            // step does not.
            songEnd = std::max(songEnd, int32_t(std::nearbyint(tick)));
        }
    }

    // The tick before the end decides the last bar: one 4/4 bar at 96 ends at 384, which already
    // belongs to bar 2, while 383 is still in bar 1. An empty table gives bar 1.
    const int32_t lastBar = std::max(1, song.TaktArtList.BarAtTick(std::max(0, songEnd - 1)));
    const int32_t partEnd = song.TaktArtList.BarToTick(lastBar + 1) - 1;
    for (const auto &[trackNr, line] : firstLine) {
        TTrackHeader &track = *song.Track(trackNr);
        // Channel index 9 is the percussion channel of General MIDI, so other tracks step over it:
        // track 2 gets 0, track 10 gets 8, and track 11 gets 10, the same as track 12. From track
        // 18 on the channels repeat.
        const uint8_t channel = line->Drum ? 9 : uint8_t((trackNr - 2) % 16 == 9 ? 10 : (trackNr - 2) % 16);
        track.Setup("Track " + std::to_string(trackNr), line->Drum ? 1 : 2, channel, 0, 100, 0, nullptr, true);
        track.KeyTyp = uint8_t(line->StaffType >= 0 ? line->StaffType : (line->Drum ? 8 : 0));
        int index = 0;
        const int32_t partStart = song.TaktArtList.BarToTick(line->PartBar);
        // Bars are counted from the part's start: with "part=3" and a last bar of 4 the part has 2
        // bars and 2 bars before it.
        TPart *part = track.CreatePart("P", partStart, partEnd, song.BeatStyle, lastBar - line->PartBar + 1,
                                       line->PartBar - 1, index);
        for (const TPlacedNote &n : notes[trackNr]) {
            // PlaceNote takes ticks relative to the part, so an earlier note would get a negative
            // position.
            if (n.Tick < partStart)
                Fail("a note before the part start", line->Items);
            TMidiMsg *on = nullptr, *off = nullptr;
            part->Notes->PlaceNote(n.Tick - partStart, n.Tick - partStart + n.Length, uint8_t(0x90 | channel), uint8_t(n.Key), 100, 0, 0, 0,
                                   on, off, false, nullptr, nullptr);
            // PlaceNote hands back the messages through on and off; on is checked because it
            // starts out null. Voice 0 leaves the note's voice as it was placed.
            if (on && n.Voice != 0)
                on->SetVoice(0, n.Voice, true);
            if (on && n.Sign)
                on->EnsureAttributes().ToggleSign(0);
            if (on && n.ShowSign)
                on->EnsureAttributes().ToggleShowSign(0);
        }
    }

    // Runs after the tracks are built, because the texts go into the track's first part.
    for (const TLyricLine &lyric : lyricLines) {
        TTrackHeader &track = *song.Track(lyric.TrackNr);
        if (!track.Parts || track.Parts->Count() == 0)
            Fail("lyrics of a track without notes", lyric.Syllables);
        std::vector<int32_t> onsets;
        // Onsets of all voices are merged and made unique, so a chord takes one syllable. Every
        // lyrics line starts again at the first onset, which lets a second verse lie under the
        // same notes.
        for (const TPlacedNote &n : notes[lyric.TrackNr])
            onsets.push_back(n.Tick);
        std::sort(onsets.begin(), onsets.end());
        onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
        TPart &part = *track.Parts->Part(0);
        size_t next = 0;
        for (std::string_view syllable : Split(Trim(lyric.Syllables), ' ')) {
            if (syllable.empty())
                continue;
            if (next >= onsets.size())
                Fail("more syllables than notes", lyric.Syllables);
            const int32_t tick = onsets[next++];
            // "-" uses up an onset without text, so "la - la" puts its texts on the first and
            // third onsets. Too few syllables are fine; too many fail above.
            if (syllable != "-")
                part.Lyrics->AddText(tick - part.PartStart, lyric.Verse, std::string(syllable), false);
        }
    }

    fixture.Score = std::make_unique<TScoreData>(5);
    // The print tracks are made from the finished song tracks, and the loop below then sets their
    // staff options from the table.
    fixture.Score->UpdatePrintTracks(song.Tracks, true);
    TPrintTrackList &printTracks = *fixture.Score->PrintSection->PrintTrackList;
    for (const auto &[trackNr, line] : firstLine) {
        TPrintTrackObject *printTrack = printTracks.FindTrack(trackNr);
        if (!printTrack)
            continue;
        printTrack->KeyType = song.Track(trackNr)->KeyTyp;
        bool voices = false;
        // Unlike the other options, "voices" counts on any line of the track.
        for (const TTrackLine &other : trackLines)
            voices = voices || (other.TrackNr == trackNr && other.Voices);
        printTrack->Voices = voices ? 1 : 0;
        printTrack->Transpose = line->Transpose;
        printTrack->Strophen = false;
        // The map is ordered by track number, so chord symbols show on the lowest-numbered track,
        // whichever line comes first in the table.
        printTrack->Chords = song.ChordList.Count() > 0 && trackNr == firstLine.begin()->first;
        for (const TLyricLine &lyric : lyricLines)
            printTrack->Strophen = printTrack->Strophen || lyric.TrackNr == trackNr;
    }
    return fixture;
}

std::unique_ptr<THarmonicaLayout> GcfHarmonicaLayout()
{
    // Each of the three rows has a Druck and a Zug line of 16 entries, padded with 0; a change to
    // nDiskantRow needs matching pairs.
    const std::vector<std::string> lines = {
        "  Name='G-C-F'",
        "  nDiskantRow=3",
        "  Druck=0,0,47,50,55,59,62,67,71,74,79,83,86,0,0,0",
        "  Zug=0,0,50,54,57,60,64,66,69,72,76,78,81,0,0,0",
        "  Druck=0,0,52,55,60,64,67,72,76,79,84,88,0,0,0,0",
        "  Zug=0,0,55,59,62,65,69,71,74,77,81,83,0,0,0,0",
        "  Druck=0,0,57,60,65,69,72,77,81,84,89,0,0,0,0,0",
        "  Zug=0,0,60,64,67,70,74,76,79,82,86,0,0,0,0,0",
        "</HarmonicaLayout>",
    };
    auto layout = std::make_unique<THarmonicaLayout>();
    size_t index = 0;
    layout->ReadText(lines, index, "</HarmonicaLayout>");
    return layout;
}

// Here printTrack is an index into the print track list, not a song track number.
void GiveDrumMapTo(TScoreData &score, int printTrack)
{
    std::array<uint8_t, 256> table;
    table.fill(254);
    const std::pair<int, std::pair<uint8_t, uint8_t>> rows[] = {{36, {65, 0}}, {38, {72, 0}}, {42, {79, 3}}};
    for (const auto &[key, entry] : rows) {
        // Each key owns two neighbouring bytes, so key 38 fills entries 76 and 77. Keys without a
        // row keep the fill value in both.
        table[size_t(2 * key)] = entry.first;
        table[size_t(2 * key + 1)] = entry.second;
    }
    score.PrintSection->PrintTrackList->Track(printTrack)->SetLegacyNoteMap(table, 5, true);
}

void GiveDrumMap(TScoreData &score)
{
    GiveDrumMapTo(score, 0);
}
