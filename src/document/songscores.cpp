// The song's default score arrangement and its chord-text operations.
#include "document/songscores.h"
#include "document/keyboardpairs.h"

#include "document/lyricstaff.h"
#include "document/pagehead.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/layoutsettings.h"
#include "layout/lineinfos.h"
#include "layout/scoredata.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/scorepresets.h"
#include "notation/chords.h"
#include "notation/griplibrary.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "song/partkinds.h"
#include "song/document/part.h"
#include "document/song.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace {

constexpr int DrumChannel = 9;

int32_t LastPartEndBar(const TTrackHeader &track)
{
    int32_t end = 0;
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart *part = track.Parts->Part(i);
        end = std::max(end, part->StartTaktNr + part->TaktNum);
    }
    return end;
}

// The last bar an arrangement shows of a track: the bar that holds its last
// note-off, a note-off less than an eighth after a bar line counting to the
// bar before (a note released late or left to ring ends at the bar line), but
// never before the bar of its last note-on. A track without notes shows its
// parts' bars. sounding is set when the track holds a note.
int32_t LastMusicBar(const TTapeSong &song, const TTrackHeader &track, bool &sounding)
{
    const int32_t partsEnd = LastPartEndBar(track);
    int64_t lastOn = -1, lastOff = -1;
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart *part = track.Parts->Part(i);
        // The counters come in tick order: from the end, the first note-on
        // and the first note-off found are the part's last.
        const TNoteCounterColl &notes = *part->Notes;
        bool on = false, off = false;
        for (int k = notes.Count(); k-- > 0 && !(on && off);) {
            const TMidiCounter *c = notes.Counter(k);
            const int64_t tick = int64_t(part->PartStart) + c->Tick;
            for (int m = 0; m < c->Msgs.Count(); ++m) {
                const TMidiMsg &msg = *c->Msgs.Msg(m);
                const uint8_t kind = msg.Status & 0xF0;
                if (kind == 0x90 && msg.Data2 > 0)
                    lastOn = std::max(lastOn, tick), on = true;
                else if (kind == 0x80 || kind == 0x90)
                    lastOff = std::max(lastOff, tick), off = true;
            }
        }
    }
    if (lastOn < 0)
        return partsEnd;
    sounding = true;
    const TTaktArtListe &map = song.TaktArtList;
    int32_t onBar = 1, offBar = 1, barStart = 0;
    map.TickToBar(int32_t(std::min<int64_t>(lastOn, INT32_MAX)), onBar, barStart);
    const int64_t off = std::max(lastOff, lastOn + 1);
    map.TickToBar(int32_t(std::min<int64_t>(off, INT32_MAX)), offBar, barStart);
    if (off - barStart < std::max(2, song.ppQTickerRes / 2))
        --offBar;
    return std::max(onBar, offBar);
}

int32_t LastMusicBar(const TTapeSong &song, const TTrackHeader &track)
{
    bool sounding = false;
    return LastMusicBar(song, track, sounding);
}

std::string WithoutBlanksAndDots(const std::string &text)
{
    std::string result;
    for (char c : text)
        if (c != ' ' && c != '.')
            result += c;
    return result;
}

// The entry's chord transposed in the key; the text unchanged when its
// chord name is empty or does not parse.
void TransposeEntry(TStrCounter &entry, int32_t semitones, bool showH, uint8_t key, bool otherTritone = false)
{
    std::string name = ChordTextNamePart(entry.GetText());
    if (name.empty())
        return;
    TChordSymbolRec rec;
    std::string text = name;
    if (!ParseChordSymbol(rec, text, showH) || rec.NoChord)
        return;
    // The row of the step table: the tritone has two, sharp (6) and flat (7).
    const int32_t up = (semitones % 12 + 12) % 12;
    const int32_t step = up > 6 || (up == 6 && otherTritone) ? up + 1 : up;
    TransposeChord(rec, text, 0, step, showH, KeyUsesSharps(key), key, 0, false);
    FormatChordSymbol(rec, text, false);
    entry.SetText(text);
}

const TPrintTrackList *Arrangement0Tracks(const TRegisterCollection &arrangements)
{
    const TRegisterObject *entry = arrangements.Count() > 0 ? arrangements.Entry(0) : nullptr;
    if (!entry || entry->RegTyp != rkScore || !entry->Score)
        return nullptr;
    return entry->Score->PrintSection->PrintTrackList.get();
}

} // namespace

TSongScoreDefaults TSongScoreDefaults::FromPrintInfos(const TPrintInfos &infos)
{
    TSongScoreDefaults d;
    d.yFirst = infos.TopSpacing;
    d.yNext = infos.BottomSpacing;
    d.ySec = infos.SplitSpacing;
    d.yText = infos.TextSpacing;
    d.yChord = infos.ChordSpacing;
    d.Lyrics = infos.ShowKaraoke;
    d.Chords = infos.ShowChords;
    d.Strophen = infos.ShowLyrics;
    return d;
}

TPrintTrackObject &AddPrintTrack(TScoreData &score, const TTrackHeader &track, uint8_t keyType, int32_t yFirst,
                                 int32_t yChord, int32_t yText, int32_t ySec, int32_t yNext, bool brindoSong,
                                 const TSongScoreDefaults &defaults)
{
    const TPrintTrackSource source = PrintTrackSourceOf(track);
    auto created = std::make_unique<TPrintTrackObject>(&source, keyType, yFirst, yNext, ySec, yText, yChord);
    TPrintTrackObject &printTrack = *created;
    TPrintTrackList &list = *score.PrintSection->PrintTrackList;
    list.Add(std::move(created));

    printTrack.TrackTitle = track.TrackName;
    if (brindoSong) {
        printTrack.Lyrics = printTrack.Chords = printTrack.Strophen = true;
    } else if (list.Count() == 1) {
        printTrack.Lyrics = defaults.Lyrics;
        printTrack.Chords = defaults.Chords;
        printTrack.Strophen = defaults.Strophen;
    } else {
        printTrack.Lyrics = printTrack.Chords = printTrack.Strophen = false;
    }
    printTrack.GlobSymb = false;
    printTrack.Volten = false;
    printTrack.TrackH = printTrack.yFirst + printTrack.yNext;
    if (StaffHasSecondStaff(printTrack.KeyType))
        printTrack.TrackH += printTrack.ySec;
    score.LineList->AddTrack(track.TrackNr);
    return printTrack;
}

namespace {

// A note of a part as a score staff sees it: its on and off ticks (part
// ticks), key and note-on message.
struct TStaffNote {
    int32_t On = 0, Off = 0;
    uint8_t Key = 0;
    TMidiMsg *Msg = nullptr;
    int32_t Voice = 0;   // arrangement 0's, where voices are assigned
};

// The part's notes in order of their note-ons (higher keys first at one
// tick), each paired with the next note-off of its key; a note without one
// ends where it starts.
// A stable sort; short ranges, the usual case here, without the work area
// std::stable_sort takes.
template <class It, class Less> void SortStably(It first, It last, Less less)
{
    constexpr std::ptrdiff_t Short = 16;
    if (last - first > Short) {
        std::stable_sort(first, last, less);
        return;
    }
    for (It i = first + (first != last); i < last; ++i)
        for (It j = i; j != first && less(*j, *(j - 1)); --j)
            std::iter_swap(j, j - 1);
}

std::vector<TStaffNote> StaffNotesOfPart(const TPart &part)
{
    std::vector<TStaffNote> notes;
    notes.reserve(size_t(part.Notes->Count()));
    // The sounding notes of each key, first struck first: a note-off ends
    // the oldest. They are chained by index through later.
    constexpr size_t None = SIZE_MAX;
    std::array<size_t, 128> oldest, newest;
    oldest.fill(None);
    newest.fill(None);
    std::vector<size_t> later;
    later.reserve(notes.capacity());
    for (const TMidiCounter *c : *part.Notes)
        for (int m = 0; m < c->Msgs.Count(); ++m) {
            TMidiMsg *msg = const_cast<TMidiCounter *>(c)->Msgs.Msg(m);
            const uint8_t kind = msg->Status & 0xF0;
            const uint8_t key = msg->Data1 & 0x7F;
            if (kind == 0x90 && msg->Data2 > 0) {
                const size_t index = notes.size();
                notes.push_back({c->Tick, c->Tick, key, msg, 0});
                later.push_back(None);
                (newest[key] == None ? oldest[key] : later[newest[key]]) = index;
                newest[key] = index;
            } else if ((kind == 0x80 || kind == 0x90) && oldest[key] != None) {
                notes[oldest[key]].Off = c->Tick;
                oldest[key] = later[oldest[key]];
                if (oldest[key] == None)
                    newest[key] = None;
            }
        }
    const auto earlier = [](const TStaffNote &a, const TStaffNote &b) {
        return a.On != b.On ? a.On < b.On : a.Key > b.Key;
    };
    // The counters come in tick order: only the notes of one tick need sorting.
    const auto byTick = [](const TStaffNote &a, const TStaffNote &b) { return a.On < b.On; };
    if (!std::is_sorted(notes.begin(), notes.end(), byTick)) {
        std::stable_sort(notes.begin(), notes.end(), earlier);
        return notes;
    }
    for (auto run = notes.begin(); run != notes.end();) {
        const auto end = std::find_if(run + 1, notes.end(), [&](const TStaffNote &n) { return n.On != run->On; });
        SortStably(run, end, earlier);
        run = end;
    }
    return notes;
}

// The staff notes of each part of the track.
using TPartStaffNotes = std::vector<std::vector<TStaffNote>>;

TPartStaffNotes StaffNotesOfParts(const TTrackHeader &track)
{
    TPartStaffNotes parts;
    parts.reserve(size_t(track.Parts->Count()));
    for (int i = 0; i < track.Parts->Count(); ++i)
        parts.push_back(StaffNotesOfPart(*track.Parts->Part(i)));
    return parts;
}

// Every note a split of the track gives a voice (see AssignVoicesBySplit).
void KeepSplitNotes(TTrackHeader &track, TKeptNoteAttributes &kept)
{
    kept.BeforePartsChange();
    for (int i = 0; i < track.Parts->Count(); ++i)
        for (TMidiCounter *c : *track.Parts->Part(i)->Notes)
            for (int m = 0; m < c->Msgs.Count(); ++m)
                if (TMidiMsg *msg = c->Msgs.Msg(m); msg->EffectiveStatus() == 0x90)
                    kept.Keep(*msg);
}

// Whether the notes are played by two hands: at a tenth of the onsets or
// more, the notes struck together (within a thirty-second) lie more than an
// octave and a fifth apart, farther than one hand reaches.
bool StaffNotesNeedTwoHands(const std::vector<TStaffNote> &notes)
{
    constexpr int HandSpan = 19;
    const int32_t together = std::max(1, TickerResolution.PPQ / 8);
    int onsets = 0, wide = 0;
    for (size_t i = 0; i < notes.size();) {
        int low = 127, high = 0;
        size_t next = i;
        for (; next < notes.size() && notes[next].On - notes[i].On < together; ++next) {
            low = std::min<int>(low, notes[next].Key);
            high = std::max<int>(high, notes[next].Key);
        }
        ++onsets;
        wide += high - low > HandSpan;
        i = next;
    }
    return onsets > 0 && wide * 10 >= onsets;
}

// The semitones by which the notes lie outside a staff's lines in all
// (a note on a ledger line or two counts little).
int64_t NoteLedgerCost(int key, int lowest, int highest)
{
    return std::max(0, lowest - 3 - key) + std::max(0, key - highest - 3);
}


bool TrackNameHas(const TTrackHeader &track, std::initializer_list<const char *> words)
{
    std::string name = track.TrackName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char *word : words)
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}

// Bass guitars and double basses sound an octave below their written notes:
// they read the bass clef an octave down.
bool StaffIsOctaveBass(const TTrackHeader &track)
{
    const uint8_t program = track.SetupByte;
    return track.MidiChannel != DrumChannel &&
           ((program >= 32 && program <= 37) || program == 43 ||
            TrackNameHas(track, {"contrabass", "kontrabass", "double bass", "contrebasse", "string bass",
                                 "upright bass", "bass guitar", "bassgitarre", "e-bass", "electric bass",
                                 "fretless"}));
}

// Guitars and tenors read the treble clef an octave down.
bool StaffIsGuitarLike(const TTrackHeader &track)
{
    const uint8_t program = track.SetupByte;
    return ((program >= 24 && program <= 31) || TrackNameHas(track, {"guitar", "gitarre", "tenor"})) &&
           !StaffIsOctaveBass(track);
}

bool StaffIsViola(const TTrackHeader &track)
{
    return track.SetupByte == 41 || TrackNameHas(track, {"viola", "bratsche"});
}

// Violins, trumpets, saxophones, oboes, clarinets and flutes are written in
// the treble clef, however low they play. A horn takes the bass clef for a
// low passage; so do the baritone saxophone and the bass clarinet, whose
// whole range lies under the treble staff at the pitch they sound.
bool StaffIsTrebleOnly(const TTrackHeader &track)
{
    const uint8_t program = track.SetupByte;
    if (program == 67 || TrackNameHas(track, {"baritone", "bariton", "bari sax", "bass sax", "basssax",
                                               "bass clarinet", "bassklarinette"}))
        return false;
    return program == 40 || program == 56 || program == 59 || (program >= 64 && program <= 79 && program != 70) ||
           TrackNameHas(track, {"violin", "clarinet", "klarinette", "flute", "fl\xC3\xB6te", "oboe", "trumpet",
                                "trompete", "english horn", "englischhorn", "cor anglais", "flugelhorn",
                                "fl\xC3\xBCgelhorn"});
}

// The clef an instrument reads unless its notes plainly belong on the other
// staff: 0 treble (a horn), 1 bass (trombone, tuba, bassoon, cello), -1 none
// (the two weigh alike; a keyboard's hands lean by their own measure).
int NormalClefOf(const TTrackHeader &track)
{
    const uint8_t program = track.SetupByte;
    if (track.MidiChannel == DrumChannel || KeyboardProgram(program))
        return -1;
    if (TrackNameHas(track, {"english horn", "englischhorn", "cor anglais", "basset"}))
        return 0;
    if (program == 57 || program == 58 || program == 70 || program == 42 ||
        TrackNameHas(track, {"trombone", "posaune", "tuba", "bassoon", "fagott", "cello", "violoncello",
                             "euphonium", "baritone horn"}))
        return 1;
    if (program == 60 || TrackNameHas(track, {"horn", "corno", "waldhorn"}))
        return 0;
    return -1;
}

// How much more the other clef's ledger lines weigh than the normal clef's.
constexpr int64_t OtherClefWeight = 6;

// The words of a track name, in lower case: letters and digits, "." and "/"
// kept inside a word ("r.h.").
std::vector<std::string> TrackNameWords(const TTrackHeader &track)
{
    std::vector<std::string> words(1);
    for (const char c : track.TrackName) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || u >= 0x80 || ((c == '.' || c == '/') && !words.back().empty()))
            words.back() += char(std::tolower(u));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    for (std::string &word : words)
        while (!word.empty() && (word.back() == '.' || word.back() == '/'))
            word.pop_back();
    return words;
}

} // namespace

int KeyboardHandOf(const TTrackHeader &track, bool accordion)
{
    const std::vector<std::string> words = TrackNameWords(track);
    auto has = [&](std::initializer_list<const char *> list) {
        return std::any_of(words.begin(), words.end(), [&](const std::string &w) {
            return std::any_of(list.begin(), list.end(), [&](const char *k) { return w == k; });
        });
    };
    // "Manual I" and "Manual II", the first the upper.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "manual") {
            if (words[i + 1] == "1" || words[i + 1] == "i")
                return 1;
            if (words[i + 1] == "2" || words[i + 1] == "ii")
                return 2;
        }
    // Words, not parts of words: "Bright Piano" names no right hand.
    auto starts = [&](std::initializer_list<const char *> list) {
        return std::any_of(words.begin(), words.end(), [&](const std::string &w) {
            return std::any_of(list.begin(), list.end(), [&](const char *k) { return w.starts_with(k); });
        });
    };
    if (starts({"right", "rechts", "upper"}) || has({"rechte", "up", "oben", "rh", "r.h", "treble", "diskant"}) ||
        (accordion && has({"melody", "melodie", "melodia"})))
        return 1;
    if (starts({"left", "links", "lower"}) || has({"linke", "down", "unten", "lh", "l.h"}) ||
        ((accordion || has({"piano", "klavier", "keyboard", "organ", "orgel"})) && has({"bass"})))
        return 2;
    return 0;
}

int InstrumentFamilyOf(const TTrackHeader &track)
{
    const std::vector<std::string> words = TrackNameWords(track);
    auto has = [&](std::initializer_list<const char *> list) {
        return std::any_of(words.begin(), words.end(), [&](const std::string &w) {
            return std::any_of(list.begin(), list.end(), [&](const char *k) { return w == k; });
        });
    };
    // Woodwinds first: an English horn is no horn, a bass clarinet no bass.
    if (TrackNameHas(track, {"piccolo", "flute", "fl\xf6te", "floete", "flauto", "fl\xfbte", "oboe", "hautbois",
                             "english horn", "englischhorn", "cor anglais", "clarinet", "klarinette", "clarinetto",
                             "clarinette", "bassoon", "fagott", "basson", "recorder", "saxophon", "sax"}) ||
        has({"fl", "ob", "cl", "kl", "fg", "bsn", "picc"}))
        return 4;
    if (TrackNameHas(track, {"horn", "corno", "trumpet", "trompete", "tromba", "trompette", "cornet", "flugelhorn",
                             "fl\xfcgelhorn", "trombone", "posaune", "tuba", "euphonium", "brass"}) ||
        has({"hn", "hr", "tpt", "trp", "tbn", "pos", "cor"}))
        return 3;
    if (TrackNameHas(track, {"violin", "violine", "violino", "violon", "geige", "viola", "bratsche", "cello",
                             "contrabass", "kontrabass", "double bass", "contrebasse", "string", "streicher",
                             "pizzicato"}) ||
        has({"vln", "vl", "vn", "vla", "va", "vc", "vlc", "cb", "kb"}))
        return 1;
    // Choir aahs, voice oohs and synth voice are voices whatever their name.
    const bool voiceProgram = track.MidiChannel != DrumChannel && track.SetupByte >= 52 && track.SetupByte <= 54;
    if (voiceProgram ||
        TrackNameHas(track, {"choir", "chorus", "voice", "stimme", "aahs", "oohs", "soprano", "sopran", "mezzo",
                             "contralto"}) ||
        has({"chor"}))
        return 2;
    // Alto, tenor, bass and baritone name instruments too: a track of these
    // names sings where it carries words of its own.
    bool ownWords = false;
    for (int p = 0; p < track.Parts->Count() && !ownWords; ++p)
        ownWords = !track.Parts->Part(p)->Lyrics->Empty();
    if (ownWords && has({"alto", "tenor", "bass", "baritone", "bariton"}) &&
        !TrackNameHas(track, {"guitar", "gitarre"}))
        return 2;
    return 0;
}

namespace {

bool AccordionProgram(uint8_t program) { return program == 21 || program == 23; }

bool TrackStrikesNote(const TTrackHeader &track);

// Whether a third unnamed track plays on the program of an unnamed pair: a
// file that gives many parts one program (or none) says nothing of
// keyboards by it.
bool ProgramSharedBeyondPair(const TTapeSong &song, const TTrackHeader &a, const TTrackHeader &b)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *other = song.Track(t);
        if (other && other != &a && other != &b && other->MidiChannel != DrumChannel &&
            other->SetupByte == a.SetupByte && other->Parts->Count() > 0 && TrackNamedAfterProgram(*other) &&
            TrackStrikesNote(*other))
            return true;
    }
    return false;
}

// Whether every other unnamed track on the pair's organ program lies under
// the lower one, as an organ's pedal under the manuals.
bool PedalBeyondPair(const TTapeSong &song, const TTrackHeader &a, const TTrackHeader &b)
{
    if (a.SetupByte < 16 || a.SetupByte > 20)
        return false;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *other = song.Track(t);
        if (other && other != &a && other != &b && other->MidiChannel != DrumChannel &&
            other->SetupByte == a.SetupByte && other->Parts->Count() > 0 && TrackNamedAfterProgram(*other) &&
            TrackStrikesNote(*other) && !NotesLieUnder(b, *other))
            return false;
    }
    return true;
}

}  // namespace

bool AreKeyboardHands(const TTapeSong &song, const TTrackHeader &upper, const TTrackHeader &lower, bool byNotes)
{
    if (upper.MidiChannel == DrumChannel || lower.MidiChannel == DrumChannel)
        return false;
    // One program of a keyboard (an accordion's bass may have its own) and
    // no name of another instrument.
    const bool squeezebox = AccordionProgram(upper.SetupByte) && AccordionProgram(lower.SetupByte);
    if (!squeezebox && (upper.SetupByte != lower.SetupByte || !KeyboardProgram(upper.SetupByte)))
        return false;
    const int upperHand = KeyboardHandOf(upper, squeezebox), lowerHand = KeyboardHandOf(lower, squeezebox);
    // An accordion over its bass: the bass named so, the treble not named
    // for the other hand.
    if (squeezebox && lowerHand == 2 && upperHand != 2 && (!byNotes || NotesLieAbove(upper, lower)))
        return true;
    if (InstrumentFamilyOf(upper) != 0 || InstrumentFamilyOf(lower) != 0)
        return false;
    // Names that say which hand, or no names and notes that do. A third
    // unnamed track on the program may be an organ's pedal under the pair.
    if (upperHand == 1 && lowerHand == 2)
        return true;
    return UnnamedKeyboardPair(upper, lower) &&
           (!ProgramSharedBeyondPair(song, upper, lower) || PedalBeyondPair(song, upper, lower)) &&
           (!byNotes || NotesLieAbove(upper, lower));
}

namespace {

// The whole-note spans (from the song's start) in which the track strikes a note.
std::vector<int32_t> StruckSpans(const TTapeSong &song, const TTrackHeader &track)
{
    const int64_t span = std::max<int64_t>(1, 4 * int64_t(song.ppQTickerRes));
    std::vector<int32_t> spans;
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        for (const TMidiCounter *c : *part.Notes) {
            const int64_t tick = int64_t(c->Tick) + part.PartStart;
            if (tick < 0)
                continue;
            for (int m = 0; m < c->Msgs.Count(); ++m)
                if (const TMidiMsg &msg = *c->Msgs.Msg(m); msg.EffectiveStatus() == 0x90 && msg.Data2 > 0) {
                    spans.push_back(int32_t(tick / span));
                    break;
                }
        }
    }
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

// The words of a track's name that name no hand.
std::vector<std::string> InstrumentWords(const TTrackHeader &track)
{
    std::vector<std::string> words = TrackNameWords(track);
    std::erase_if(words, [](const std::string &w) {
        return w.size() < 3 || w == "right" || w == "left" || w == "rechts" || w == "links" || w == "rechte" ||
               w == "linke" || w == "hand" || w == "upper" || w == "lower" || w == "treble" || w == "bass" ||
               std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    });
    return words;
}

// Whether a third staff belongs to the keyboard whose two hands stand next
// to it, as a band's piano written over three tracks (a solo over the
// comping): on the hands' piano program, named for the same instrument or
// played on a hand's channel, and playing while the hands play. The voices
// of a fugue that follows a prelude's hands take their turn after them and
// stay apart; so does an organ's pedal.
bool ThirdStaffOfKeyboard(const TTapeSong &song, const TTrackHeader &upper, const TTrackHeader &lower,
                          const TTrackHeader &third)
{
    if (third.MidiChannel == DrumChannel || third.SetupByte != upper.SetupByte ||
        third.SetupByte != lower.SetupByte || third.SetupByte > 7 || InstrumentFamilyOf(third) != 0 ||
        KeyboardHandOf(third, false) != 0)
        return false;
    // The name the import gives a track without one says nothing here.
    const std::vector<std::string> own =
        TrackNamedAfterProgram(third) ? std::vector<std::string>() : InstrumentWords(third);
    auto named = [&](const TTrackHeader &hand) {
        const std::vector<std::string> words = InstrumentWords(hand);
        return std::any_of(own.begin(), own.end(), [&](const std::string &w) {
            return std::find(words.begin(), words.end(), w) != words.end();
        });
    };
    const bool sameChannel = third.MidiChannel == upper.MidiChannel || third.MidiChannel == lower.MidiChannel;
    if (!(named(upper) && named(lower)) && !sameChannel)
        return false;
    std::vector<int32_t> hands = StruckSpans(song, upper);
    const std::vector<int32_t> low = StruckSpans(song, lower), spans = StruckSpans(song, third);
    hands.insert(hands.end(), low.begin(), low.end());
    std::sort(hands.begin(), hands.end());
    size_t together = 0;
    for (const int32_t span : spans)
        together += std::binary_search(hands.begin(), hands.end(), span) ? 1 : 0;
    return !spans.empty() && 2 * together >= spans.size();
}

// Two tracks of one keyboard, the upper hand's over the lower's, print as
// one system part: their bar lines run through both staves and a brace
// holds them, and a third staff of the same keyboard next to them too.
void GroupKeyboardHands(TTapeSong &song, TScoreData &score)
{
    TPrintTrackList &list = *score.PrintSection->PrintTrackList;
    auto keyboardStaff = [&](const TPrintTrackObject &p) {
        const TTrackHeader &track = *song.Track(p.TrackNr);
        return track.MidiChannel != DrumChannel && KeyboardProgram(track.SetupByte) && p.KeyType != 1 &&
               p.KeyType != 8;
    };
    for (int i = 0; i + 1 < list.Count(); ++i) {
        TPrintTrackObject &upper = *list.Track(i), &lower = *list.Track(i + 1);
        if (!keyboardStaff(upper) || !keyboardStaff(lower) || upper.FromLast || lower.ToNext ||
            !AreKeyboardHands(song, *song.Track(upper.TrackNr), *song.Track(lower.TrackNr), true))
            continue;
        upper.ToNext = true;
        lower.FromLast = true;
        TPrintTrackObject *before = i > 0 ? list.Track(i - 1) : nullptr;
        TPrintTrackObject *after = i + 2 < list.Count() ? list.Track(i + 2) : nullptr;
        auto third = [&](const TPrintTrackObject *p) {
            return p && keyboardStaff(*p) && !p->FromLast && !p->ToNext &&
                   ThirdStaffOfKeyboard(song, *song.Track(upper.TrackNr), *song.Track(lower.TrackNr),
                                        *song.Track(p->TrackNr));
        };
        if (third(after)) {
            lower.ToNext = true;
            after->FromLast = true;
            ++i;
        } else if (third(before)) {
            before->ToNext = true;
            upper.FromLast = true;
        }
        ++i;
    }
}

}  // namespace

TKeptNoteAttributes::TKeptNoteAttributes(std::array<bool, 64> &lent) : lent_(&lent) {}

TKeptNoteAttributes::~TKeptNoteAttributes() { Restore(); }

void TKeptNoteAttributes::EnterTrack(TTrackHeader &track)
{
    track_ = &track;
    copies_.clear();
}

void TKeptNoteAttributes::CopyLentParts()
{
    if (!lent_ || !track_ || track_->TrackNr < 1 || track_->TrackNr > lent_->size() ||
        !(*lent_)[size_t(track_->TrackNr - 1)])
        return;
    const TPartList &lent = *track_->Parts;
    std::unique_ptr<TPartList> copy = TPartList::CreateCopy(lent);
    // The copy holds the same notes in the same order.
    for (int i = 0; i < lent.Count(); ++i) {
        const TNoteCounterColl &from = *lent.Part(i)->Notes;
        TNoteCounterColl &to = *copy->Part(i)->Notes;
        for (int k = 0; k < from.Count(); ++k) {
            const TMidiList &a = from.Counter(k)->Msgs;
            TMidiList &b = to.Counter(k)->Msgs;
            for (int m = 0; m < a.Count(); ++m)
                copies_.emplace(a.Msg(m), b.Msg(m));
        }
    }
    // The lent list goes back to its song untouched; the track owns the copy.
    (void)track_->Parts.Take().release();
    track_->Parts = std::move(copy);
    (*lent_)[size_t(track_->TrackNr - 1)] = false;
}

TMidiMsg &TKeptNoteAttributes::Keep(TMidiMsg &note)
{
    if (lent_) {
        CopyLentParts();
        if (!track_)
            throw std::logic_error("a note changed outside the tracks of the build");
        return *Current(&note);
    }
    std::unique_ptr<TAttributeList> copy = note.Attributes ? TAttributeList::CreateCopy(*note.Attributes) : nullptr;
    kept_.emplace_back(&note, std::move(note.Attributes));
    note.Attributes = std::move(copy);
    return note;
}

void TKeptNoteAttributes::BeforePartsChange() { CopyLentParts(); }

TMidiMsg *TKeptNoteAttributes::Current(TMidiMsg *note) const
{
    if (copies_.empty())
        return note;
    const auto copy = copies_.find(note);
    return copy != copies_.end() ? copy->second : note;
}

void TKeptNoteAttributes::Restore() noexcept
{
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        it->first->Attributes = std::move(it->second);
    kept_.clear();
}

namespace {

// The note's voice in arrangement 0.
int32_t VoiceOf(const TMidiMsg &note) { return note.Attributes ? note.GetVoice(0) : 0; }

// The staff note's message as the build changed it: a copy's where the
// track's parts were copied.
const TMidiMsg &NoteAsBuilt(const TStaffNote &note, const TKeptNoteAttributes *kept)
{
    return kept ? *kept->Current(note.Msg) : *note.Msg;
}

// The held basses of an accompaniment (the notes not in melody): a note that
// sounds about a beat or longer, is the lowest of the notes struck with it
// and of those sounding as it starts, while only higher notes start above it
// (an arpeggio), each at most half as long.
std::vector<uint8_t> HeldBassesUnderArpeggio(const std::vector<TStaffNote> &notes, const std::vector<uint8_t> &melody,
                                             int32_t allowance, int32_t together)
{
    std::vector<uint8_t> bass(notes.size(), 0);
    const int32_t beat = 4 * allowance;
    int32_t longest = 0;
    for (const TStaffNote &n : notes)
        longest = std::max(longest, n.Off - n.On);
    for (size_t i = 0; i < notes.size(); ++i) {
        const TStaffNote &b = notes[i];
        const int32_t length = b.Off - b.On;
        if (melody[i] || length < beat - allowance)
            continue;
        bool fits = true;
        int above = 0;
        // No note starting earlier than the longest before it still sounds.
        size_t j = i;
        while (j > 0 && notes[j - 1].On >= b.On - longest)
            --j;
        for (; j < notes.size() && fits && notes[j].On < b.Off - allowance; ++j) {
            const TStaffNote &n = notes[j];
            if (j == i || melody[j])
                continue;
            if (n.On - b.On >= together) {
                fits = n.Key > b.Key && 2 * (n.Off - n.On) <= length;
                ++above;
            } else if (b.On - n.On < together || n.Off > b.On + allowance) {
                fits = n.Key > b.Key;   // struck with it, or ringing as it starts
            }
        }
        bass[i] = fits && above > 0;
    }
    return bass;
}

// The notes of a staff as a held melody over an accompaniment, as a guitar
// plays them: a melody note is the top of the notes struck with it, sounds on
// while lower notes start (an arpeggio under it), and is struck with at most
// one note that sounds as long (its bass), or the melody runs into it. Where
// some held note is found, the top notes that nothing sounds above go to the
// upper voice (0), stems up, with their own length. Held basses under an
// arpeggio take the lower voice (1), stems down, with their own length, and
// the notes starting while they sound a voice between (2), stems up, as the
// staff's stem rule turns the voices holding notes up, down, up; every other
// note goes to the lower voice. There ringing notes are written to the next
// note. False where no held melody note stands above an accompaniment; the
// voices are then left to the general assignment.
bool SplitMelodyFromAccompaniment(const std::vector<TStaffNote> &notes, int32_t allowance, int32_t together,
                                  int32_t staffBase, TKeptNoteAttributes *kept)
{
    std::vector<uint8_t> melody(notes.size(), 0);
    bool held = false;
    size_t accompaniment = 0;
    int32_t heldOff = INT32_MIN;
    uint8_t heldKey = 0;
    for (size_t i = 0; i < notes.size();) {
        size_t next = i, top = i;
        while (next < notes.size() && notes[next].On - notes[i].On < together) {
            if (notes[next].Key > notes[top].Key)
                top = next;
            ++next;
        }
        const TStaffNote &m = notes[top];
        int ringing = 0;
        for (size_t k = i; k < next; ++k)
            ringing += k != top && notes[k].Off > m.Off - allowance;
        // Lower notes start while it sounds, up to the next note as high.
        bool starts = false;
        for (size_t j = next; j < notes.size() && notes[j].On < m.Off - allowance && notes[j].Key < m.Key; ++j)
            starts = true;
        // No melody note held from before sounds above it; a chord all of
        // whose notes sound as long carries the melody the line runs into.
        const bool joined = heldOff != INT32_MIN && m.On - heldOff <= allowance;
        const bool above = (ringing <= 1 || joined) && !(heldOff > m.On + allowance && heldKey > m.Key);
        if (above && m.Off - m.On > allowance) {
            melody[top] = 1;
            held = held || starts;
            heldOff = m.Off;
            heldKey = m.Key;
        }
        accompaniment += next - i - melody[top];
        i = next;
    }
    if (!held || accompaniment == 0)
        return false;
    const std::vector<uint8_t> bass = HeldBassesUnderArpeggio(notes, melody, allowance, together);
    // Held basses struck with or before a note sound up to bassUntil.
    int32_t bassUntil = INT32_MIN;
    for (size_t k = 0, b = 0; k < notes.size(); ++k) {
        for (; b < notes.size() && notes[b].On - together < notes[k].On; ++b)
            if (bass[b])
                bassUntil = std::max(bassUntil, notes[b].Off - allowance);
        const bool overBass = notes[k].On < bassUntil;
        const int32_t voice = staffBase + (melody[k] ? 0 : bass[k] || !overBass ? 1 : 2);
        if (notes[k].Voice == voice)
            continue;
        (kept ? kept->Keep(*notes[k].Msg) : *notes[k].Msg).SetVoice(0, voice, true);
    }
    return true;
}

// In a bar where a staff's upper and lower voices both hold notes, a chord
// of the upper voice struck while the lower one is silent is two voices too,
// as a hymn's soprano over its alto: its top note stays in the upper voice,
// stems up, the notes under it go to the lower voice, stems down, and the
// lower voice shows no rest under the chord. notes: one staff half's notes
// of a part (by onset) after their voices are assigned; barOf: the bar of a
// part tick.
void SplitChordsBesideALowerVoice(const std::vector<TStaffNote> &notes, int32_t staffBase, int32_t together,
                                  const std::function<int32_t(int32_t)> &barOf, TKeptNoteAttributes *kept)
{
    std::vector<int32_t> voices(notes.size()), bars(notes.size());
    std::vector<int32_t> lowerBars;
    for (size_t k = 0; k < notes.size(); ++k) {
        voices[k] = VoiceOf(NoteAsBuilt(notes[k], kept)) - staffBase;
        // A note struck a little early belongs to the bar its beat is in.
        bars[k] = barOf(notes[k].On + together);
        if (voices[k] == 1)
            lowerBars.push_back(bars[k]);
    }
    if (lowerBars.empty())
        return;
    std::sort(lowerBars.begin(), lowerBars.end());
    int32_t lowerUntil = INT32_MIN;   // the end of the lower voice's notes struck before
    std::vector<size_t> chord;
    for (size_t i = 0; i < notes.size();) {
        size_t next = i;
        while (next < notes.size() && notes[next].On - notes[i].On < together)
            ++next;
        chord.clear();
        const int32_t on = notes[i].On;
        int32_t off = on + 1;
        for (size_t k = i; k < next; ++k)
            if (voices[k] == 0) {
                chord.push_back(k);
                off = std::max(off, notes[k].Off);
            }
        bool lowerSilent = lowerUntil <= on;
        for (size_t k = i; k < notes.size() && notes[k].On < off && lowerSilent; ++k)
            lowerSilent = voices[k] != 1;
        for (size_t k = i; k < next; ++k)
            if (voices[k] == 1)
                lowerUntil = std::max(lowerUntil, notes[k].Off);
        if (chord.size() >= 2 && lowerSilent && std::binary_search(lowerBars.begin(), lowerBars.end(), bars[i])) {
            const size_t top = *std::max_element(chord.begin(), chord.end(),
                                                 [&](size_t a, size_t b) { return notes[a].Key < notes[b].Key; });
            for (const size_t k : chord)
                if (k != top) {
                    (kept ? kept->Keep(*notes[k].Msg) : *notes[k].Msg).SetVoice(0, staffBase + 1, true);
                }
        }
        i = next;
    }
}

bool AssignVoicesToNotes(const TPartStaffNotes &parts, int32_t sixteenth, TKeptNoteAttributes *kept,
                         bool melodyOverAccompaniment = false,
                         const std::function<int32_t(size_t part, int32_t tick)> &barOf = nullptr)
{
    constexpr int VoicesPerStaff = 4;
    // Voices a song already gives its notes are kept. A note's voice changes
    // only where it is assigned: it is read once.
    std::vector<std::vector<int32_t>> voices(parts.size());
    for (size_t p = 0; p < parts.size(); ++p)
        for (const TStaffNote &n : parts[p]) {
            const int32_t v = VoiceOf(NoteAsBuilt(n, kept));
            if (v != 0 && v != 4)
                return false;
            voices[p].push_back(v);
        }
    const int32_t allowance = std::max(1, sixteenth);
    const int32_t together = std::max(1, sixteenth / 2);
    bool several = false;
    // A chord: the notes [Begin, End) of the group and its highest key.
    struct TChord {
        size_t Begin, End;
        int Top;
    };
    std::vector<TStaffNote> notes, group;
    std::vector<TChord> chords;
    for (size_t p = 0; p < parts.size(); ++p) {
        for (const int32_t staffBase : {0, 4}) {
            notes.clear();
            for (size_t k = 0; k < parts[p].size(); ++k)
                if ((voices[p][k] == 4) == (staffBase == 4)) {
                    notes.push_back(parts[p][k]);
                    notes.back().Voice = voices[p][k];
                }
            if (melodyOverAccompaniment && SplitMelodyFromAccompaniment(notes, allowance, together, staffBase, kept)) {
                several = true;
                continue;
            }
            std::array<int32_t, VoicesPerStaff> busyUntil;
            busyUntil.fill(INT32_MIN);
            for (size_t i = 0; i < notes.size();) {
                // The notes starting together, split into chords of one length.
                const int32_t on = notes[i].On;
                size_t next = i;
                while (next < notes.size() && notes[next].On - on < together)
                    ++next;
                group.assign(notes.begin() + std::ptrdiff_t(i), notes.begin() + std::ptrdiff_t(next));
                SortStably(group.begin(), group.end(),
                           [](const TStaffNote &a, const TStaffNote &b) { return a.Off > b.Off; });
                chords.clear();
                for (size_t k = 0; k < group.size(); ++k) {
                    const TStaffNote &n = group[k];
                    if (!chords.empty()) {
                        const TStaffNote &first = group[chords.back().Begin];
                        const int32_t length = std::max(1, n.Off - n.On);
                        if (first.Off - n.Off <= std::max(allowance, length / 4)) {
                            chords.back().End = k + 1;
                            continue;
                        }
                    }
                    chords.push_back({k, k + 1, 0});
                }
                // Struck together and nothing starting while the longest
                // sounds: one chord (a triple stop, a rolled chord).
                if (chords.size() > 1) {
                    const int32_t longest = group[chords.front().Begin].Off;
                    if (next >= notes.size() || notes[next].On >= longest - allowance) {
                        chords.front().End = chords.back().End;
                        chords.erase(chords.begin() + 1, chords.end());
                    }
                }
                // Chords struck together whose keys interleave are one chord:
                // two voices crossing at one onset read as a tangle.
                const auto range = [&](const TChord &c) {
                    int low = 127, high = 0;
                    for (size_t k = c.Begin; k < c.End; ++k)
                        low = std::min<int>(low, group[k].Key), high = std::max<int>(high, group[k].Key);
                    return std::pair(low, high);
                };
                for (size_t a = 0; a + 1 < chords.size();) {
                    size_t b = a + 1;
                    const auto [lowA, highA] = range(chords[a]);
                    for (; b < chords.size(); ++b) {
                        const auto [lowB, highB] = range(chords[b]);
                        if (lowA < highB && lowB < highA)
                            break;
                    }
                    if (b == chords.size()) {
                        ++a;
                        continue;
                    }
                    chords[a].End = chords[b].End;
                    chords.erase(chords.begin() + std::ptrdiff_t(a) + 1, chords.begin() + std::ptrdiff_t(b) + 1);
                }
                // Higher chords first: they take the upper voices.
                for (TChord &chord : chords)
                    for (size_t k = chord.Begin; k < chord.End; ++k)
                        chord.Top = std::max<int>(chord.Top, group[k].Key);
                SortStably(chords.begin(), chords.end(), [](const TChord &a, const TChord &b) { return a.Top > b.Top; });
                for (const TChord &chord : chords) {
                    int32_t off = 0, keys = 0;
                    for (size_t k = chord.Begin; k < chord.End; ++k)
                        off = std::max(off, group[k].Off), keys += group[k].Key;
                    // Notes that start while the chord sounds decide whether
                    // it is the upper or the lower line.
                    int32_t laterKeys = 0, later = 0;
                    for (size_t j = next; j < notes.size() && notes[j].On < off - allowance; ++j)
                        laterKeys += notes[j].Key, ++later;
                    const bool lower = later > 0 && keys * later < laterKeys * int32_t(chord.End - chord.Begin);
                    int voice = -1;
                    for (int v = lower ? 1 : 0; v < VoicesPerStaff && voice < 0; ++v)
                        if (busyUntil[size_t(v)] <= on + allowance)
                            voice = v;
                    for (int v = 0; v < VoicesPerStaff && voice < 0; ++v)
                        if (busyUntil[size_t(v)] <= on + allowance)
                            voice = v;
                    if (voice < 0)
                        voice = int(std::min_element(busyUntil.begin(), busyUntil.end()) - busyUntil.begin());
                    busyUntil[size_t(voice)] = std::max(off, on + 1);
                    several = several || voice > 0;
                    for (size_t k = chord.Begin; k < chord.End; ++k)
                        if (group[k].Voice != staffBase + voice) {
                            (kept ? kept->Keep(*group[k].Msg) : *group[k].Msg).SetVoice(0, staffBase + voice, true);
                        }
                }
                i = next;
            }
            if (barOf && several)
                SplitChordsBesideALowerVoice(notes, staffBase, together,
                                             [&](int32_t tick) { return barOf(p, tick); }, kept);
        }
    }
    return several;
}

// A drum kit's notes as a drummer reads them: the hands (cymbals, snare,
// toms) in the upper voice, stems up, the feet (bass drum, hi-hat pedal) in
// the lower voice, stems down. Voices a song already gives are kept; false
// where the notes take no two voices.
bool AssignDrumVoices(const TPartStaffNotes &parts, TKeptNoteAttributes *kept)
{
    const auto foot = [](int key) { return key == 35 || key == 36 || key == 44; };
    bool hands = false, feet = false;
    for (const std::vector<TStaffNote> &notes : parts)
        for (const TStaffNote &n : notes) {
            if (VoiceOf(NoteAsBuilt(n, kept)) != 0)
                return false;
            (foot(n.Key) ? feet : hands) = true;
        }
    if (!hands || !feet)
        return false;
    for (const std::vector<TStaffNote> &notes : parts)
        for (const TStaffNote &n : notes)
            if (foot(n.Key)) {
                (kept ? kept->Keep(*n.Msg) : *n.Msg).SetVoice(0, 1, true);
            }
    return true;
}

} // namespace

bool AssignHeldVoices(TTrackHeader &track, int32_t sixteenth, TKeptNoteAttributes *kept)
{
    return AssignVoicesToNotes(StaffNotesOfParts(track), sixteenth, kept, StaffIsGuitarLike(track));
}

namespace {

// StaffFromNoteRange with the part's staff notes.
bool StaffFromNotes(TTrackHeader &track, const TPart &part, const std::vector<TStaffNote> &notes, int32_t &yNext,
                    int32_t &yFirst, TKeptNoteAttributes *kept)
{
    int lowest = 0, highest = 0;
    if (!part.KeyRange(lowest, highest))
        return false;
    if (track.KeyTyp == 1) {
        // A grand staff chosen for the track stays.
        if (highest < 84)
            yFirst = 80;
        if (lowest > 38)
            yNext = 120;
        return true;
    }
    // A guitar, bass or solo string plays one line, however wide.
    const bool oneLineInstrument = track.SetupByte >= 24 && track.SetupByte <= 45;
    if (!oneLineInstrument && StaffNotesNeedTwoHands(notes)) {
        // The notes below the split go to the lower staff: they take its voice.
        if (kept)
            KeepSplitNotes(track, *kept);
        track.SetSplit(0, 60, 1);
        if (highest < 84)
            yFirst = 80;
        if (lowest > 38)
            yNext = 120;
        return true;
    }
    // An instrument written an octave above its sound reads its own clef:
    // a guitar the treble clef an octave down, a bass guitar or double bass
    // the bass clef an octave down; a passage off the staff takes an octave
    // line.
    const uint8_t program = track.SetupByte;
    if (StaffIsOctaveBass(track) ||
        ((program >= 24 && program <= 31) || TrackNameHas(track, {"guitar", "gitarre"}))) {
        const bool bass = StaffIsOctaveBass(track);
        track.KeyTyp = bass ? 5 : 3;
        if (highest + 12 < (bass ? 62 : 84))
            yFirst = 80;
        if (lowest + 12 > (bass ? 38 : 56))
            yNext = 120;
        return true;
    }
    // One staff, with the clef that needs the fewest ledger lines: treble,
    // bass, treble an octave down for tenors, alto for violas; on a tie the
    // instrument's own clef.
    struct TClefChoice {
        uint8_t Type;
        int Lowest, Highest;   // the keys of the bottom and top lines
        bool Allowed;
    };
    const bool guitar = StaffIsGuitarLike(track);
    const bool viola = StaffIsViola(track);
    const bool trebleOnly = StaffIsTrebleOnly(track);
    const TClefChoice choices[] = {
        {6, 53, 67, viola}, {3, 52, 65, guitar}, {0, 64, 77, true}, {2, 43, 57, !trebleOnly}};
    uint8_t type = 0;
    int64_t best = -1;
    // A right hand leans to the treble clef: its notes over the bass staff
    // count from their first ledger line. An instrument's own clef weighs
    // less than the other.
    const bool rightHand = KeyboardProgram(track.SetupByte) && KeyboardHandOf(track, false) == 1;
    const int normal = NormalClefOf(track);
    for (const TClefChoice &c : choices) {
        if (!c.Allowed)
            continue;
        int64_t cost = 0;
        for (const TStaffNote &n : notes) {
            int64_t own = NoteLedgerCost(n.Key, c.Lowest, c.Highest);
            if (rightHand && c.Type == 2)
                own = std::max<int64_t>(own, n.Key - c.Highest);
            cost += own;
        }
        if ((normal == 0 && c.Type == 2) || (normal == 1 && c.Type == 0))
            cost *= OtherClefWeight;
        if (best < 0 || cost < best) {
            best = cost;
            type = c.Type;
        }
    }
    track.KeyTyp = type;
    if (type == 2) {
        if (highest < 62)
            yFirst = 80;
        if (lowest > 38)
            yNext = 120;
    } else {
        if (highest < 84)
            yFirst = 80;
        if (lowest > 56)
            yNext = 120;
    }
    return true;
}

} // namespace

bool StaffFromNoteRange(TTrackHeader &track, const TPart &part, int32_t &yNext, int32_t &yFirst,
                        TKeptNoteAttributes *kept)
{
    return StaffFromNotes(track, part, StaffNotesOfPart(part), yNext, yFirst, kept);
}

namespace {

// The clef changes of a one-clef staff by tick (clef 0 treble, 2 bass),
// ascending; none where the staff keeps its type.
using TClefChanges = std::vector<std::pair<int32_t, uint8_t>>;

// The note of a one-clef staff as the clef choice weighs it: what it costs
// on the treble [0] and the bass staff [1], and whether it would stand on
// more than three ledger lines there even an octave line away.
struct TClefNote {
    int32_t On = 0, Off = 0;
    std::array<int64_t, 2> Cost{};
    std::array<bool, 2> Stranded{};
};

// What a clef change costs, against the notes' cost.
constexpr int64_t ClefChangeCost = 96;

// Three ledger lines lie within this many semitones of a staff's outer line.
constexpr int LedgerReach = 13;
// A note this far beyond a staff's outer line stands on more than three
// ledger lines even under an octave line.
constexpr int OctaveReach = LedgerReach + 12;

// A bar as the clef choice inside it sees it: its ticks, its beat, and
// whether beams stop at every beat (compound time, where the beat is a
// dotted quarter).
struct TClefBar {
    int32_t Start = 0, End = 0;
    int32_t Beat = 1;
    bool BeamsStopAtBeats = false;
};

// TickToBar for ticks that mostly come in order: the bar found last serves
// every tick in it, with the same bar number and start.
class TBarCursor {
public:
    explicit TBarCursor(const TTaktArtListe &map) : map_(map) {}
    void TickToBar(int32_t tick, int32_t &bar, int32_t &barStart)
    {
        if (tick < from_ || tick >= to_) {
            if (map_.Count() == 0)
                return;
            FindBar(tick);
        }
        bar = bar_;
        barStart = start_;
    }

private:
    // The bar of tick as TickToBar finds it (in the last field starting at
    // or before the tick), and the ticks [from_, to_) it finds in that bar:
    // those of the same field and the same bar of it. Before the first
    // field, and where the numbers leave 32 bits, the map's own lookup
    // serves the tick alone.
    void FindBar(int32_t tick)
    {
        from_ = tick;
        to_ = int64_t(tick) + 1;
        int i = 0;
        int64_t low = INT64_MIN;
        while (i < map_.Count() && map_.Field(i)->beginC <= tick) {
            low = std::max<int64_t>(low, map_.Field(i)->beginC);
            ++i;
        }
        if (i > 0) {
            const TTaktArtFeld &field = *map_.Field(i - 1);
            const int64_t length = std::max<int64_t>(field.TicksPerBar, 1);
            const int64_t bars = (int64_t(tick) - field.beginC) / length;
            const int64_t start = field.beginC + bars * length, bar = field.FirstNum + bars;
            if (start >= INT32_MIN && start <= INT32_MAX && bar >= INT32_MIN && bar <= INT32_MAX) {
                bar_ = int32_t(bar);
                start_ = int32_t(start);
                from_ = std::max(low, start);
                to_ = std::min(i < map_.Count() ? int64_t(map_.Field(i)->beginC) : INT64_MAX, start + length);
                return;
            }
        }
        map_.TickToBar(tick, bar_, start_);
    }

    const TTaktArtListe &map_;
    int64_t from_ = 1, to_ = 0;
    int32_t bar_ = 1, start_ = 0;
};

TClefBar ClefBarOf(const TTaktArtListe &map, int32_t bar)
{
    TClefBar b;
    b.Start = map.BarToTick(bar);
    b.End = map.BarToTick(std::min(bar + 1, TTaktArtListe::BarLimit - 1));
    const int32_t quarter = std::max(1, map.TicksPerQuarter());
    b.Beat = quarter;
    if (const TTaktArtFeld *field = map.FieldAtTick(b.Start); field && field->Denominator > 0) {
        const int32_t unit = std::max(1, 4 * quarter / field->Denominator);
        b.BeamsStopAtBeats = field->Denominator >= 8 && field->Numerator > 3 && field->Numerator % 3 == 0;
        b.Beat = b.BeamsStopAtBeats ? 3 * unit : std::max(unit, quarter);
    }
    return b;
}

// Where the notes of a bar move into the other clef's range, the clef may
// change before one of its notes, or the whole bar take the other clef: the
// bar starts in one clef and ends in the other or keeps one throughout,
// whichever costs least with the changes it needs at its bar lines (before:
// the clef the bar before ends in; after: the one the next bar starts in, -1
// at the end). The stretch's clef (start) stays unless another choice saves
// clearly more than two changes cost; a choice that only moves a change the
// bar needs anyway to a bar line or a beat must save more than one. A change
// inside the bar stands on a beat that beams do not cross, or where no short
// note of the beat before it could share its beam. A clef that would hold for
// less than a beat, or for one chord only, between a bar line's change and
// one inside the bar costs half a change more. Sets the clefs the bar starts
// and ends in, and at, the tick of the change inside it (-1 without one).
void ChooseClefInBar(std::span<TClefNote> notes, const TClefBar &bar, int32_t quarter, int before,
                     int after, int &start, int &end, int32_t &at)
{
    // What another choice must save over the stretch's clef, unless that
    // clef leaves a note no octave line can bring near.
    const bool stranded =
        std::any_of(notes.begin(), notes.end(), [&](const TClefNote &n) { return n.Stranded[size_t(start)]; });
    const int64_t Margin = stranded ? 0 : 2 * ClefChangeCost;
    const auto lineChanges = [&](int s, int e) { return int(s != before) + int(after >= 0 && e != after); };
    const int keptChanges = lineChanges(start, start);
    std::array<int64_t, 2> total{};
    for (const TClefNote &n : notes)
        for (size_t c = 0; c < 2; ++c)
            total[c] += n.Cost[c];
    int64_t best = total[size_t(start)] + keptChanges * ClefChangeCost;
    at = -1;
    end = start;
    // Offers the bar starting in s and ending in e, changing at tick inside.
    const auto offer = [&](int s, int e, int32_t tick, int64_t notesCost, int64_t extra) {
        const int changes = lineChanges(s, e) + int(tick >= 0);
        const bool onBeat = tick < 0 || (tick - bar.Start) % bar.Beat == 0;
        const int64_t cost = notesCost + changes * ClefChangeCost + extra;
        if (cost + (changes > keptChanges || !onBeat ? Margin : Margin / 2) < best) {
            best = cost;
            start = s;
            end = e;
            at = tick;
        }
    };
    offer(1 - start, 1 - start, -1, total[size_t(1 - start)], 0);
    std::array<int64_t, 2> head{};
    for (size_t k = 1; k < notes.size(); ++k) {
        for (size_t c = 0; c < 2; ++c)
            head[c] += notes[k - 1].Cost[c];
        const int32_t tick = notes[k].On;
        if (tick == notes[k - 1].On)
            continue;
        bool clear = true;
        for (size_t j = k; j-- > 0 && clear && notes[j].On >= tick - quarter;)
            clear = notes[j].Off - notes[j].On >= quarter;
        if (!clear && !(bar.BeamsStopAtBeats && (tick - bar.Start) % bar.Beat == 0))
            continue;
        const bool briefHead = tick - bar.Start < bar.Beat || notes.front().On == notes[k - 1].On;
        const bool briefTail = bar.End - tick < bar.Beat || notes[k].On == notes.back().On;
        for (int s = 0; s < 2; ++s) {
            const int e = 1 - s;
            const bool brief = (s != before && briefHead) || (after >= 0 && e != after && briefTail);
            offer(s, e, tick, head[size_t(s)] + total[size_t(e)] - head[size_t(e)], brief ? ClefChangeCost / 2 : 0);
        }
    }
}

// AddStretchClefChanges with the staff notes of the track's parts.
TClefChanges AddClefChangesForNotes(const TTapeSong &song, TTrackHeader &track, const TPartStaffNotes &partNotes,
                                    TPrintTrackObject &printTrack)
{
    // A stretch keeps its clef for this many bars at least.
    constexpr size_t MinBars = 4;
    if ((track.KeyTyp != 0 && track.KeyTyp != 2) || StaffIsTrebleOnly(track) || StaffIsGuitarLike(track) ||
        StaffIsViola(track) || !printTrack.TrackGraficList)
        return {};
    // What the notes starting in each bar cost on the treble [0] and the
    // bass staff [1]: the square of the semitones by which each lies outside
    // the staff (one note far off reads worse than several just off).
    const auto offStaff = [](int key, int lowest, int highest) {
        const int64_t off = NoteLedgerCost(key, lowest, highest);
        return off * off / 2;
    };
    // A right hand reads the treble clef where it can: on the bass staff its
    // every ledger line above counts.
    const bool rightHand = KeyboardProgram(track.SetupByte) && KeyboardHandOf(track, false) == 1;
    const auto handCost = [&](int key, size_t clef) {
        const int64_t off = rightHand && clef == 1 ? std::max(0, key - 57) : 0;
        return off * off / 2;
    };
    // The instrument's own clef weighs less than the other: a horn's
    // passage that reaches both below the treble staff and above the bass
    // staff stays in the treble clef.
    const int normal = NormalClefOf(track);
    const bool keyboard = KeyboardProgram(track.SetupByte);
    const auto weighed = [&](int64_t value, size_t clef) {
        return normal >= 0 && size_t(normal) != clef ? value * OtherClefWeight : value;
    };
    std::vector<std::array<int64_t, 2>> cost;
    // Each note with the index of the bar it starts in.
    std::vector<std::pair<size_t, TClefNote>> placed;
    size_t noteCount = 0;
    for (const std::vector<TStaffNote> &notes : partNotes)
        noteCount += notes.size();
    placed.reserve(noteCount);
    const TTaktArtListe &map = song.TaktArtList;
    TBarCursor onBars(map), offBars(map);
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart &part = *track.Parts->Part(i);
        // The notes of a chord share their bar.
        int64_t barTick = -1;
        int32_t bar = 1;
        for (const TStaffNote &n : partNotes[size_t(i)]) {
            const int32_t tick = int32_t(std::clamp<int64_t>(int64_t(part.PartStart) + n.On, 0, INT32_MAX));
            if (tick != barTick) {
                int32_t barStart = 0;
                bar = 1;
                onBars.TickToBar(tick, bar, barStart);
                barTick = tick;
            }
            if (bar < 1 || bar >= TTaktArtListe::BarLimit)
                continue;
            if (cost.size() < size_t(bar))
                cost.resize(size_t(bar), {0, 0});
            TClefNote note;
            note.On = tick;
            note.Off = int32_t(std::clamp<int64_t>(int64_t(part.PartStart) + std::max(n.On + 1, n.Off), 0, INT32_MAX));
            note.Cost = {weighed(std::max(offStaff(n.Key, 64, 77), handCost(n.Key, 0)), 0),
                         weighed(std::max(offStaff(n.Key, 43, 57), handCost(n.Key, 1)), 1)};
            note.Stranded = {n.Key < 64 - OctaveReach || n.Key > 77 + OctaveReach,
                             n.Key < 43 - OctaveReach || n.Key > 57 + OctaveReach};
            // An instrument's held note shows again, tied, in every bar it
            // sounds into (a keyboard's pedalled notes do not weigh so).
            int32_t lastBar = bar, lastStart = 0;
            if (!keyboard)
                offBars.TickToBar(std::max(tick, note.Off - 1), lastBar, lastStart);
            lastBar = std::clamp(lastBar, bar, TTaktArtListe::BarLimit - 1);
            if (cost.size() < size_t(lastBar))
                cost.resize(size_t(lastBar), {0, 0});
            for (int32_t b = bar; b <= lastBar; ++b) {
                cost[size_t(b - 1)][0] += note.Cost[0];
                cost[size_t(b - 1)][1] += note.Cost[1];
            }
            placed.emplace_back(size_t(bar - 1), note);
        }
    }
    const size_t bars = cost.size();
    if (bars < 2 * MinBars)
        return {};
    // The cheapest clef per bar: states (clef, bars in it up to MinBars), a
    // change allowed once a stretch holds MinBars bars; every stretch, the
    // last too, holds MinBars bars or more.
    constexpr int64_t Never = INT64_MAX / 4;
    constexpr size_t States = 2 * MinBars;
    auto state = [](size_t clef, size_t run) { return clef * MinBars + run - 1; };
    std::array<int64_t, States> never;
    never.fill(Never);
    std::vector<std::array<int64_t, States>> best(bars, never);
    std::vector<std::array<size_t, States>> from(bars, std::array<size_t, States>{});
    for (size_t clef = 0; clef < 2; ++clef)
        best[0][state(clef, 1)] = cost[0][clef];
    for (size_t b = 1; b < bars; ++b)
        for (size_t clef = 0; clef < 2; ++clef)
            for (size_t run = 1; run <= MinBars; ++run) {
                const int64_t before = best[b - 1][state(clef, run)];
                if (before >= Never)
                    continue;
                auto offer = [&](size_t to, int64_t value) {
                    if (value < best[b][to]) {
                        best[b][to] = value;
                        from[b][to] = state(clef, run);
                    }
                };
                offer(state(clef, std::min(run + 1, MinBars)), before + cost[b][clef]);
                if (run == MinBars)
                    offer(state(1 - clef, 1), before + ClefChangeCost + cost[b][1 - clef]);
            }
    size_t at = best[bars - 1][state(0, MinBars)] <= best[bars - 1][state(1, MinBars)] ? state(0, MinBars)
                                                                                        : state(1, MinBars);
    std::vector<int> clefs(bars);
    for (size_t b = bars; b-- > 0;) {
        clefs[b] = int(at / MinBars);
        at = from[b][at];
    }
    // The staff keeps the clef of the whole range; a stretch in the other
    // clef starts with a change, the first bar too, and a bar whose notes
    // move into the other clef's range changes before the note they move at.
    const int32_t quarter = std::max(1, map.TicksPerQuarter());
    TClefChanges changes;
    const auto change = [&](int32_t tick, int clef, int32_t xDelta) {
        const uint8_t type = clef == 0 ? 0 : 2;
        printTrack.TrackGraficList->AddSymbol(tick, 0, type, type == 0 ? 157 : 158, 0, 0, xDelta, 0, nullptr);
        changes.emplace_back(tick, type);
    };
    // Each bar chooses with the clef the bar before ends in; a second round
    // lets a bar end in the clef the next bar chose to start with.
    struct TBarChoice {
        int Start = 0, End = 0;
        int32_t Inside = -1;
    };
    std::vector<TBarChoice> chosen(bars);
    std::vector<TClefBar> barTicks(bars);
    // The notes of each bar side by side, in the order they came.
    std::vector<size_t> barFirst(bars + 1, 0);
    for (const auto &p : placed)
        ++barFirst[p.first + 1];
    for (size_t b = 0; b < bars; ++b)
        barFirst[b + 1] += barFirst[b];
    std::vector<TClefNote> notesByBar(placed.size());
    {
        std::vector<size_t> fill(barFirst.begin(), barFirst.end() - 1);
        for (const auto &p : placed)
            notesByBar[fill[p.first]++] = p.second;
    }
    const auto barNotes = [&](size_t b) {
        return std::span<TClefNote>(notesByBar.data() + barFirst[b], barFirst[b + 1] - barFirst[b]);
    };
    for (size_t b = 0; b < bars; ++b) {
        const auto byOn = [](const TClefNote &x, const TClefNote &y) { return x.On < y.On; };
        const std::span<TClefNote> inBar = barNotes(b);
        if (!std::is_sorted(inBar.begin(), inBar.end(), byOn))
            std::stable_sort(inBar.begin(), inBar.end(), byOn);
        barTicks[b] = ClefBarOf(map, int32_t(b + 1));
    }
    for (int round = 0; round < 2; ++round) {
        int previous = track.KeyTyp == 0 ? 0 : 1;
        for (size_t b = 0; b < bars; ++b) {
            const int next = b + 1 == bars ? -1 : round == 0 ? clefs[b + 1] : chosen[b + 1].Start;
            TBarChoice &c = chosen[b];
            c.Start = clefs[b];
            ChooseClefInBar(barNotes(b), barTicks[b], quarter, previous, next, c.Start, c.End, c.Inside);
            previous = c.End;
        }
    }
    int previous = track.KeyTyp == 0 ? 0 : 1;
    for (size_t b = 0; b < bars; ++b) {
        const TBarChoice &c = chosen[b];
        // A change in a bar stands clear before its note.
        if (c.Start != previous)
            change(barTicks[b].Start, c.Start, b == 0 ? 0 : -20);
        if (c.Inside >= 0)
            change(c.Inside, c.End, -20);
        previous = c.End;
    }
    return changes;
}

// The keys of the bottom and top lines of a one-clef staff type (sounding
// pitch); false for the staves without one clef of their own.
bool StaffLineKeys(uint8_t type, int &lowest, int &highest)
{
    switch (type) {
    case 0: lowest = 64, highest = 77; return true;
    case 2: lowest = 43, highest = 57; return true;
    case 3: lowest = 52, highest = 65; return true;
    case 5: lowest = 31, highest = 45; return true;
    case 6: lowest = 53, highest = 67; return true;
    default: return false;
    }
}

// The beats and beamed groups of the bars, for one walk through a staff's
// notes: what they are depends on the bar's start alone, so the values found
// for the last bar serve every tick in it.
class TBeamBars {
public:
    explicit TBeamBars(const TTaktArtListe &map) : map_(map), bars_(map) {}
    void TickToBar(int32_t tick, int32_t &bar, int32_t &barStart) { bars_.TickToBar(tick, bar, barStart); }
    // The beat of the bar at tick that beams group: its start and length.
    // Bars counted in eighths or shorter beam three of them together where
    // the numerator is a multiple of three (a 3/8 bar's sixteenths are one
    // group), else by quarters or pairs, as the score draws the beams.
    std::pair<int32_t, int32_t> BeatAt(int32_t tick)
    {
        Enter(tick);
        return {start_ + (tick - start_) / beat_ * beat_, beat_};
    }
    // The beamed group a note of the length struck at tick belongs to:
    // notes shorter than half a beat are beamed by the beat, longer ones (a
    // 4/4 bar's eighths) by the bar's note groups, as the score draws the beams.
    std::pair<int32_t, int32_t> GroupAt(int32_t tick, int32_t length)
    {
        const auto beat = BeatAt(tick);
        if (length < beat.second / 2 || !field_ || field_->Numerator <= 0 || field_->Denominator <= 0)
            return beat;
        if (!tables_)
            tables_ = BeatTablesFor(field_->Numerator, field_->Denominator, 0,
                                    TTickerResolution(std::max(1, map_.TicksPerQuarter())));
        int32_t start = start_;
        for (int g = 0; g <= tables_->GroupCount; ++g) {
            const int32_t groupLength = std::max(1, tables_->Groups[size_t(g)]);
            if (tick < start + groupLength)
                return groupLength > beat.second ? std::pair{start, groupLength} : beat;
            start += groupLength;
        }
        return beat;
    }

private:
    void Enter(int32_t tick)
    {
        int32_t bar = 1, barStart = 0;
        bars_.TickToBar(tick, bar, barStart);
        if (known_ && barStart == start_)
            return;
        known_ = true;
        start_ = barStart;
        tables_.reset();
        const int32_t quarter = std::max(1, map_.TicksPerQuarter());
        beat_ = quarter;
        field_ = map_.FieldAtTick(barStart);
        if (field_ && field_->Denominator > 4 && field_->Numerator > 0) {
            const int32_t unit = std::max(1, 4 * quarter / field_->Denominator);
            beat_ = field_->Numerator % 3 == 0                                          ? 3 * unit
                    : quarter % unit == 0 && (field_->Numerator * unit) % quarter == 0 ? quarter
                                                                                         : 2 * unit;
        }
    }

    const TTaktArtListe &map_;
    TBarCursor bars_;
    bool known_ = false;
    int32_t start_ = 0, beat_ = 1;
    const TTaktArtFeld *field_ = nullptr;
    std::optional<TBeatTables> tables_;
};

// Moves the ends of a run of notes [first, after) (by their starts) off the
// middle of a beamed group: the group's notes join the run where each may
// (may(n)), else the run leaves the group out.
template <class TNote, class TMay>
void TakeBeamedGroupsWhole(TBeamBars &beams, const std::vector<TNote> &notes, size_t &first, size_t &after,
                           const TMay &may)
{
    // Notes shorter than a beat are beamed.
    const auto shortIn = [&](const TNote &n, std::pair<int32_t, int32_t> group) {
        return n.On >= group.first && n.On < group.first + group.second &&
               n.Off - n.On < beams.BeatAt(n.On).second;
    };
    if (first < after) {
        const auto beat = beams.GroupAt(notes[first].On, notes[first].Off - notes[first].On);
        size_t k = first;
        while (k > 0 && shortIn(notes[k - 1], beat) && shortIn(notes[first], beat))
            --k;
        if (std::all_of(notes.begin() + std::ptrdiff_t(k), notes.begin() + std::ptrdiff_t(first), may))
            first = k;
        else
            while (first < after && notes[first].On < beat.first + beat.second)
                ++first;
    }
    if (first < after) {
        const auto beat = beams.GroupAt(notes[after - 1].On, notes[after - 1].Off - notes[after - 1].On);
        size_t k = after;
        while (k < notes.size() && shortIn(notes[k], beat) && shortIn(notes[after - 1], beat))
            ++k;
        if (std::all_of(notes.begin() + std::ptrdiff_t(after), notes.begin() + std::ptrdiff_t(k), may))
            after = k;
        else
            while (after > first && notes[after - 1].On >= beat.first)
                --after;
    }
}

// Octave lines over the short excursions of a one-clef staff: a run of notes
// of which some lie beyond three ledger lines above (below) the staff, and
// all fit within three ledger lines an octave lower (higher), is written an
// octave from where it sounds under an 8va (8vb) line. clefChanges holds
// the staff's clef changes, empty where it keeps its type throughout.
void AddOctaveLines(const TTapeSong &song, const TTrackHeader &track, const TPartStaffNotes &partNotes,
                    const TClefChanges &clefChanges, TPrintTrackObject &printTrack)
{
    constexpr int Ledgers = LedgerReach;
    int lowest = 0, highest = 0;
    if (!printTrack.TrackGraficList || track.MidiChannel == DrumChannel || !StaffLineKeys(track.KeyTyp, lowest, highest))
        return;
    // A horn changes to the bass clef rather than play under an 8vb line.
    const bool noneBelow = NormalClefOf(track) == 0;
    struct TNote {
        int32_t On, Off;
        int Key;
        int Lowest, Highest;   // the lines of the clef in force
    };
    const TTaktArtListe &map = song.TaktArtList;
    std::vector<TNote> notes;
    for (int i = 0; i < track.Parts->Count() && size_t(i) < partNotes.size(); ++i) {
        const int64_t start = track.Parts->Part(i)->PartStart;
        // A part's notes come in order: the clef changes up to each note
        // are counted on from the note before.
        size_t changesBefore = 0;
        for (const TStaffNote &n : partNotes[size_t(i)]) {
            const int32_t on = int32_t(std::clamp<int64_t>(start + n.On, 0, INT32_MAX));
            const int32_t off = int32_t(std::clamp<int64_t>(start + std::max(n.On + 1, n.Off), 0, INT32_MAX));
            TNote note{on, off, n.Key, lowest, highest};
            while (changesBefore < clefChanges.size() && clefChanges[changesBefore].first <= on)
                ++changesBefore;
            if (changesBefore > 0)
                StaffLineKeys(clefChanges[changesBefore - 1].second, note.Lowest, note.Highest);
            notes.push_back(note);
        }
    }
    // One part's notes come in order already.
    const auto byOn = [](const TNote &a, const TNote &b) { return a.On < b.On; };
    if (!std::is_sorted(notes.begin(), notes.end(), byOn))
        std::stable_sort(notes.begin(), notes.end(), byOn);
    TBeamBars beams(map);
    int64_t longest = 0;
    for (const TNote &n : notes)
        longest = std::max<int64_t>(longest, int64_t(n.Off) - n.On);
    const int32_t bar = std::max(1, map.BarToTick(2) - map.BarToTick(1));
    // True when a whole bar lies between off and on: a rest of a bar or
    // more, whatever the bars' lengths.
    TBarCursor offBars(map);
    const auto wholeBarBetween = [&](int32_t off, int32_t on) {
        int32_t first = 1, start = 0;
        offBars.TickToBar(off, first, start);
        if (start < off)
            ++first;
        return first + 1 < TTaktArtListe::BarLimit && map.BarToTick(first + 1) <= on;
    };
    for (const int up : {1, -1}) {
        if (up < 0 && noneBelow)
            continue;
        const auto beyond = [&](const TNote &n) {
            return up > 0 ? n.Key > n.Highest + Ledgers : n.Key < n.Lowest - Ledgers;
        };
        const auto fits = [&](const TNote &n) {
            const int written = n.Key - 12 * up;
            return written >= n.Lowest - Ledgers && written <= n.Highest + Ledgers;
        };
        size_t i = 0;
        while (i < notes.size()) {
            if (!beyond(notes[i]) || !fits(notes[i])) {
                ++i;
                continue;
            }
            // The run from the first note beyond the staff: it ends before a
            // note that does not fit, a clef change, after a bar without a
            // note beyond, or at a rest of a bar or more.
            size_t first = i, last = i;
            int32_t end = notes[i].Off;
            int32_t held = notes[i].Off;   // the end of the notes so far
            size_t k = i + 1;
            for (; k < notes.size() && fits(notes[k]) && notes[k].Lowest == notes[i].Lowest &&
                   notes[k].On - notes[last].On <= bar && !wholeBarBetween(held, notes[k].On);
                 ++k) {
                held = std::max(held, notes[k].Off);
                if (beyond(notes[k]))
                    last = k;
            }
            // Notes struck with the run's ends, and the notes next to it
            // that lie off the staff on its side, belong to it; a rest of a
            // bar or more ends it.
            const auto offSide = [&](const TNote &n) {
                return fits(n) && (up > 0 ? n.Key > n.Highest + 2 : n.Key < n.Lowest - 2);
            };
            while (first > 0 && fits(notes[first - 1]) &&
                   (notes[first - 1].On == notes[first].On ||
                    (offSide(notes[first - 1]) && !wholeBarBetween(notes[first - 1].Off, notes[first].On))) &&
                   notes[first - 1].Lowest == notes[first].Lowest)
                --first;
            size_t after = last + 1;
            held = notes[first].Off;
            for (size_t n = first; n < after; ++n)
                held = std::max(held, notes[n].Off);
            while (after < notes.size() && fits(notes[after]) &&
                   (notes[after].On == notes[after - 1].On ||
                    (offSide(notes[after]) && !wholeBarBetween(held, notes[after].On))) &&
                   notes[after].Lowest == notes[last].Lowest)
                held = std::max(held, notes[after++].Off);
            // A chord is taken whole or not at all.
            while (first > 0 && notes[first - 1].On == notes[first].On)
                ++first;
            while (after > first && after < notes.size() && notes[after].On == notes[after - 1].On)
                --after;
            // So is a beamed group, the notes shorter than a beat struck in one beat.
            TakeBeamedGroupsWhole(beams, notes, first, after,
                                  [&](const TNote &n) { return fits(n) && n.Lowest == notes[i].Lowest; });
            if (after <= first || std::none_of(notes.begin() + std::ptrdiff_t(first),
                                               notes.begin() + std::ptrdiff_t(after), beyond)) {
                i = last + 1;
                continue;
            }
            for (size_t n = first; n < after; ++n)
                end = std::max(end, notes[n].Off);
            // A clef change after the run's last note is struck ends the line
            // there, where no note held on from the run ties into a later bar.
            const auto change = std::upper_bound(clefChanges.begin(), clefChanges.end(), notes[first].On,
                                                 [](int32_t tick, const auto &c) { return tick < c.first; });
            if (change != clefChanges.end() && change->first < end && change->first > notes[after - 1].On) {
                int32_t changeBar = 1, changeBarStart = 0;
                beams.TickToBar(change->first, changeBar, changeBarStart);
                const int32_t changeBarEnd = map.BarToTick(std::min(changeBar + 1, TTaktArtListe::BarLimit - 1));
                if (std::all_of(notes.begin() + std::ptrdiff_t(first), notes.begin() + std::ptrdiff_t(after),
                                [&](const TNote &n) { return n.Off <= changeBarEnd; }))
                    end = change->first;
            }
            // A note struck before the run ends that does not fit, or one
            // held from before it into a later bar (its tied piece would be
            // written an octave away from its head), keeps the line off.
            int32_t runBar = 1, runBarStart = 0;
            beams.TickToBar(notes[first].On, runBar, runBarStart);
            const int32_t runBarEnd = map.BarToTick(std::min(runBar + 1, TTaktArtListe::BarLimit - 1));
            bool clear = true;
            for (size_t n = first; n-- > 0 && clear && int64_t(notes[n].On) + longest > runBarEnd;)
                clear = notes[n].Off <= runBarEnd;
            for (size_t n = after; n < notes.size() && notes[n].On < end && clear; ++n)
                clear = fits(notes[n]);
            // Nor does a line run over a clef change.
            clear = clear && (change == clefChanges.end() || change->first >= end);
            if (clear) {
                int extreme = notes[first].Key;
                for (size_t n = first; n < after; ++n)
                    extreme = up > 0 ? std::max(extreme, notes[n].Key) : std::min(extreme, notes[n].Key);
                // Ten units a staff step from the middle line at 30; the line
                // stands clear of the outermost written note, and a line below
                // by its label's height too, since the label stands on the y.
                const int middle = (notes[first].Lowest + notes[first].Highest) / 2;
                const int steps = (extreme - 12 * up - middle) * 7 / 12;
                const int32_t y = up > 0 ? std::min(-50, 30 - 10 * steps - 40) : std::max(110, 30 - 10 * steps + 60);
                // A run struck a little before a bar line (or held a little
                // past one) is written from (to) the bar line: its line never
                // hangs as a stub at the end (start) of a system.
                const int32_t sixteenth = std::max(1, map.TicksPerQuarter() / 4);
                const auto nearBarLine = [&](int32_t tick) {
                    int32_t barNr = 1, barStart = 0;
                    beams.TickToBar(tick, barNr, barStart);
                    const int32_t next = map.BarToTick(std::min(barNr + 1, TTaktArtListe::BarLimit - 1));
                    return tick - barStart < sixteenth ? barStart : next - tick < sixteenth ? next : tick;
                };
                int32_t start = notes[first].On;
                if (const int32_t snapped = nearBarLine(start); snapped > start)
                    start = snapped;
                if (const int32_t snapped = nearBarLine(end); snapped < end && snapped > start)
                    end = snapped;
                // Data 0: the line is written from the notes, and the page
                // layout places each of its pieces by the notes it covers
                // (a height the user sets marks it as the user's).
                printTrack.TrackGraficList->AddSymbol(start, y, 0, up > 0 ? 186 : 187, std::max(1, end - 1 - start), 0,
                                                      0, 0, nullptr);
            }
            i = std::max(after, i + 1);
        }
    }
}

} // namespace

void AddStretchClefChanges(const TTapeSong &song, TTrackHeader &track, TPrintTrackObject &printTrack)
{
    const TPartStaffNotes partNotes = StaffNotesOfParts(track);
    AddOctaveLines(song, track, partNotes, AddClefChangesForNotes(song, track, partNotes, printTrack), printTrack);
}

namespace {

enum class TScoreKind { Arrangement, BrindoArrangement, WorkingScore };

// The "$TS:" text at tick 0 (the last one), without its prefix; false when none.
bool FindTrackListText(const TMetaStrCounterColl &metas, std::string &text)
{
    bool found = false;
    for (int i = 0; i < metas.Count(); ++i) {
        const TMetaStrCounter &entry = *metas.Entry(i);
        if (entry.Tick != 0 || entry.MetaType != TMetaStrCounterColl::TextType)
            continue;
        const std::string data = entry.GetDataText();
        if (data.rfind("$TS:", 0) == 0) {
            text = data.substr(4);
            found = true;
        }
    }
    return found;
}

// The track numbers of a "$TS:" text; the list ends at the first empty item.
std::vector<int> TrackListNumbers(const std::string &text)
{
    std::vector<int> numbers;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        if (item.empty())
            break;
        size_t used = 0;
        int number = 0;
        try {
            number = std::stoi(item, &used);
        } catch (const std::exception &) {
            used = 0;
        }
        if (used != item.size())
            throw EConvertError(NoIntegerText(item));
        if (number < 1 || number > TTapeSong::TrackCount)
            throw ERangeError(TrackNumberRangeText(item));
        numbers.push_back(number);
        at = comma + 1;
    }
    return numbers;
}

void TakeTrackOffsetsAsLineEditorOffsets(TPrintTrackObject &p)
{
    p.LEyFirst = p.yFirst;
    p.LEyNext = p.yNext;
    p.LEySec = p.ySec;
    p.LEyText = p.yText;
    p.LeyChord = p.yChord;
}

TPrintTrackObject &AddTrackWithOwnOffsets(TScoreData &score, const TTrackHeader &track, bool brindoSong,
                                          const TSongScoreDefaults &defaults)
{
    TPrintTrackObject &p = AddPrintTrack(score, track, track.KeyTyp, track.yFirst, track.yChord, track.yText,
                                         track.ySec, track.yNext, brindoSong, defaults);
    p.KeyType = track.KeyTyp;
    p.Transpose = track.Transpose;
    p.SplitKey = track.SplitKey;
    return p;
}

// The working score's print tracks: the tracks in use, or those the song's
// "$TS:" text names with the print settings their headers keep.
void AddWorkingScoreTracks(TTapeSong &song, TScoreData &score, const TSongScoreDefaults &defaults,
                           int32_t &endBar)
{
    std::string listText;
    if (!FindTrackListText(song.MetaEvents, listText)) {
        bool firstWithPart = true;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            TTrackHeader &track = *song.Track(t);
            if ((track.Condition & NTC_None) != 0 || (t == 1 && track.Parts->Count() == 0))
                continue;
            track.ShowInMainScore = true;
            TPrintTrackObject &p = AddTrackWithOwnOffsets(score, track, song.BrindoSong, defaults);
            TakeTrackOffsetsAsLineEditorOffsets(p);
            p.Lyrics = p.Chords = p.GitCH = false;
            p.ShowNoteSymb = 0;
            p.FromLast = p.ToNext = p.SmallNote = p.SingleNote = false;
            if (firstWithPart && track.Parts->Count() > 0) {
                p.Lyrics = p.Chords = true;
                firstWithPart = false;
            }
            endBar = std::max(endBar, LastPartEndBar(track));
        }
        return;
    }
    for (int t : TrackListNumbers(listText)) {
        TTrackHeader &track = *song.Track(t);
        TPrintTrackObject &p = AddTrackWithOwnOffsets(score, track, song.BrindoSong, defaults);
        p.Chords = track.ChordsOn;
        p.Lyrics = track.LyricsOn;
        p.GitCH = track.GitiChordsOn;
        p.ShowNoteSymb = track.ShowNoteType;
        p.FromLast = track.FromLastLine;
        p.ToNext = track.ToNextLine;
        p.SmallNote = track.SmallNoten;
        p.SingleNote = track.ShowSingleNoten;
        if (track.KeyTyp == 8 && track.MapNr > 0 && NoteMapLibrary) {
            if (const TNotenMap *map = NoteMapLibrary->GetMapFiltered(track.MapNr, true)) {
                p.LegacyMapId = track.MapNr;
                p.NoteMap = map->CreateCopy();
                p.MapTyp = map->Kind;
                p.nMapLine = map->nLines;
            }
        }
        endBar = std::max(endBar, LastPartEndBar(track));
    }
}

// Whether a note-on of the part lies at a song tick from 0 on (what
// NoteStats counts for it).
bool PartStrikesNote(const TPart &part)
{
    const int64_t from = -int64_t(part.PartStart), to = int64_t(INT32_MAX) - part.PartStart;
    for (const TMidiCounter *c : *part.Notes)
        if (c->Tick >= from && c->Tick < to)
            for (int i = 0; i < c->Msgs.Count(); ++i)
                if (c->Msgs.Msg(i)->EffectiveStatus() == 0x90)
                    return true;
    return false;
}

bool TrackStrikesNote(const TTrackHeader &track)
{
    for (int p = 0; p < track.Parts->Count(); ++p)
        if (PartStrikesNote(*track.Parts->Part(p)))
            return true;
    return false;
}

// Whether LastSoundingBar is above 0, known from the first track that makes it so.
bool AnyBarSounds(const TTapeSong &song)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        bool sounding = false;
        const int32_t bar = LastMusicBar(song, *song.Track(t), sounding);
        if (sounding && bar > 0)
            return true;
    }
    return false;
}

void AddArrangementTracks(TTapeSong &song, TScoreData &score, const TSongScoreDefaults &defaults, int32_t &endBar,
                          TKeptNoteAttributes *kept)
{
    // A track of a MIDI file that plays no note (a chunk's controllers or
    // system exclusive messages only) gets no staff beside tracks that play.
    const bool silentTracksUnprinted = song.FromMidiFile && AnyBarSounds(song);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song.Track(t);
        const bool drum = track.MidiChannel == DrumChannel;
        if (drum)
            track.KeyTyp = 8;
        if (!track.ShowInMainScore)
            continue;
        if (track.Parts->Count() == 0) {
            track.ShowInMainScore = false;
            continue;
        }
        if (silentTracksUnprinted && !TrackStrikesNote(track))
            continue;
        int32_t yFirst = drum ? 80 : defaults.yFirst;
        int32_t yNext = drum ? 120 : defaults.yNext;
        if (kept)
            kept->EnterTrack(track);
        // The staff notes, found once for the staff, its clefs and its voices.
        TPartStaffNotes partNotes = StaffNotesOfParts(track);
        if (!drum)
            for (int i = 0; i < track.Parts->Count(); ++i)
                if (StaffFromNotes(track, *track.Parts->Part(i), partNotes[size_t(i)], yNext, yFirst, kept))
                    break;
        // A split may have given the track its own copy of the parts.
        if (kept)
            for (std::vector<TStaffNote> &notes : partNotes)
                for (TStaffNote &n : notes)
                    n.Msg = kept->Current(n.Msg);
        TPrintTrackObject &p = AddPrintTrack(score, track, track.KeyTyp, yFirst, defaults.yChord, defaults.yText,
                                             defaults.ySec, yNext, false, defaults);
        // A staff an octave above the sound is written transposed by it from
        // the start, as its layout finds it.
        if (p.KeyType == 3 || p.KeyType == 5)
            p.AbsTrans = p.Transpose + 12;
        if (!drum)
            AddOctaveLines(song, track, partNotes, AddClefChangesForNotes(song, track, partNotes, p), p);
        if (drum ? AssignDrumVoices(partNotes, kept)
                 : AssignVoicesToNotes(partNotes, song.ppQTickerRes / 4, kept, StaffIsGuitarLike(track),
                                       [&](size_t part, int32_t tick) {
                                           const int64_t at = int64_t(track.Parts->Part(int(part))->PartStart) + tick;
                                           return song.TaktArtList.BarAtTick(int32_t(std::clamp<int64_t>(at, 0, INT32_MAX)));
                                       }))
            p.Voices = 1;
        endBar = std::max(endBar, LastMusicBar(song, track));
    }
    GroupKeyboardHands(song, score);
}

// A text of a MIDI file as UTF-8: bytes that are no UTF-8, and a text that
// holds characters the code page lacks (a name the import converted), are
// read in the code page, HTML character references become their
// characters; spaces at either end dropped.
std::string FileBytesAsUtf8(const std::string &bytes)
{
    bool utf8 = ForeignCharacters(bytes).empty();
    for (size_t i = 0; i < bytes.size() && utf8;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        utf8 = n > 0 && i + n <= bytes.size();
        for (size_t k = 1; utf8 && k < n; ++k)
            utf8 = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 2;
        i += std::max<size_t>(n, 1);
    }
    std::string text = utf8 ? bytes : CodePageToUtf8(bytes);
    std::erase(text, '\0');
    return text;
}

std::string FileTextAsUtf8(const std::string &bytes)
{
    std::string text = WithHtmlEntitiesDecoded(FileBytesAsUtf8(bytes));
    while (text.ends_with("\xC2\xA0"))
        text.resize(text.size() - 2);
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A score of several instruments names its staves: the full name at the
// first system, the short one at every later system (its systems hide the
// staves that rest). Two staves of one keyboard are one instrument.
void NameArrangementStaves(TTapeSong &song, TScoreData &score)
{
    TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
    int instruments = 0;
    for (int t = 0; t < tracks.Count(); ++t) {
        TPrintTrackObject &track = *tracks.Track(t);
        // Names are cleaned up as UTF-8 and kept in the code page, as every
        // text the painters draw.
        const TTrackHeader *header = song.Track(track.TrackNr);
        std::string title = FileTextAsUtf8(track.TrackTitle);
        if (header && TrackNamedAfterProgram(*header))
            title = CapitalisedProgramName(std::move(title));
        track.TrackTitle = Utf8ToCodePage(title);
        track.ShortTitle = Utf8ToCodePage(AbbreviatedStaffName(title));
        instruments += header && TrackStrikesNote(*header) && !track.FromLast ? 1 : 0;
    }
    if (instruments >= 2)
        score.PrintSection->TAllways = true;
}

// Whether a name is one a sequencer gives a file or track by default
// ("untitled", "Sequence 1", "Track 1"), no title.
bool IsPlaceholderName(const std::string &name)
{
    std::string bare;
    for (const char c : name)
        bare += char(std::tolower(static_cast<unsigned char>(c)));
    while (!bare.empty() && (std::isdigit(static_cast<unsigned char>(bare.back())) || bare.back() == ' ' ||
                             bare.back() == '-' || bare.back() == '_' || bare.back() == '#' || bare.back() == '\0'))
        bare.pop_back();
    bare.erase(0, std::min(bare.size(), bare.find_first_not_of(' ')));
    for (const char *placeholder : {"", "untitled", "unnamed", "noname", "no name", "new song", "song", "sequence",
                                    "track", "midi", "tempo", "tempo track", "conductor", "control track"})
        if (bare == placeholder)
            return true;
    return false;
}

// Whether a file's text reads as a title: one line of some letters, no
// karaoke mark, copyright notice, address or date, no placeholder name.
bool ReadsAsTitle(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.size() < 2 || text.size() > 60 || text.find_first_of("\r\n@%") != std::string::npos ||
        IsPlaceholderName(text))
        return false;
    std::string lower;
    for (const char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const char *word : {"copyright", "(c)", "\xA9", "http", "www.", ".com", "@"})
        if (lower.find(word) != std::string::npos)
            return false;
    return std::count_if(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) >= 2 &&
           std::count_if(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) < 6;
}

// The title and the copyright a MIDI file gives at its start: the sequence
// name (the first track name at tick 0 that names no track with notes), else
// a karaoke file's first title text ("@T"), else the file's first text at
// its start (the conductor's) where it reads as a title; and the first
// copyright notice.
void TakeFileTitles(const TTapeSong &song, TPrintSectionData &section)
{
    std::string title, karaokeTitle, firstText, copyright;
    bool named = false, texts = false;
    for (int i = 0; i < song.MetaEvents.Count(); ++i) {
        const TMetaStrCounter &meta = *song.MetaEvents.Entry(i);
        if (meta.Tick != 0)
            break;
        if (meta.MetaType == 3 && !named) {
            named = true;
            const std::string name = meta.GetDataText();
            bool trackName = false;
            for (int t = 1; t <= TTapeSong::TrackCount && !trackName; ++t) {
                const TTrackHeader &track = *song.Track(t);
                trackName = track.TrackName == name && TrackStrikesNote(track);
            }
            if (!trackName && !IsPlaceholderName(name))
                title = FileBytesAsUtf8(name);
        } else if (meta.MetaType == 2 && copyright.empty()) {
            copyright = FileBytesAsUtf8(meta.GetDataText());
        } else if (meta.MetaType == 1) {
            const std::string text = meta.GetDataText();
            if (karaokeTitle.empty() && text.starts_with("@T") && ReadsAsTitle(text.substr(2)))
                karaokeTitle = FileBytesAsUtf8(text.substr(2));
            if (!texts && !text.starts_with('@') && !text.starts_with("%-") && !text.starts_with("%+")) {
                texts = true;
                if (ReadsAsTitle(text))
                    firstText = FileBytesAsUtf8(text);
            }
        }
    }
    // Without a title of its own, the file's first text, at its start,
    // where it reads as one (a text the file's chord list holds).
    if (!texts && !song.ChordList.Empty() && song.ChordList.Entry(0)->Tick == 0) {
        const std::string &text = song.ChordList.Entry(0)->Text;
        if (!IsChordSymbolText(text) && ReadsAsTitle(text))
            firstText = FileBytesAsUtf8(text);
    }
    if (title.empty())
        title = !karaokeTitle.empty() ? karaokeTitle : firstText;
    // A text holding HTML prints its lines, without tags: a title's second
    // line is the subtitle, a notice's the second line of the right comment.
    const auto place = [](const std::string &text, std::string &first, std::string &second) {
        const std::vector<std::string> lines = HeadTextLines(text);
        if (lines.empty())
            return;
        first = Utf8ToCodePage(lines.front());
        std::string rest;
        for (size_t i = 1; i < lines.size(); ++i)
            rest += (rest.empty() ? "" : " ") + lines[i];
        if (!rest.empty() && second.empty())
            second = Utf8ToCodePage(rest);
    };
    place(title, section.Ti1, section.Ti2);
    place(copyright, section.TeR1, section.TeR2);
}

// A chord sheet prints the melody tracks on channel index 0 with room for
// the chord texts below each staff.
void AddBrindoTracks(TTapeSong &song, TScoreData &score, const TSongScoreDefaults &defaults, int32_t &endBar)
{
    score.PrintSection->TFirstPage = false;
    bool first = true;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song.Track(t);
        if (track.MidiChannel == DrumChannel)
            track.KeyTyp = 8;
        if (!track.ShowInMainScore || track.Parts->Count() == 0 || track.MidiChannel != 0) {
            track.ShowInMainScore = false;
            continue;
        }
        int32_t yFirst = defaults.yFirst;
        int32_t yNext = defaults.yNext;
        for (int i = 0; i < track.Parts->Count(); ++i)
            if (StaffFromNoteRange(track, *track.Parts->Part(i), yNext, yFirst))
                break;
        yNext = std::max<int32_t>(yNext, 200);
        AddPrintTrack(score, track, track.KeyTyp, yFirst, defaults.yChord, yNext - 100, defaults.ySec, yNext, true,
                      defaults);
        endBar = std::max(endBar, LastMusicBar(song, track));
        if (first) {
            BrindoChordTexts(song, score, t);
            BrindoLayout(score);
            first = false;
        }
    }
}

// The new score; a working score goes into the song at once (the result is then empty).
std::unique_ptr<TScoreData> BuildNewScore(TTapeSong &song, TScoreKind kind, const std::string &fileName,
                                          const TSongScoreDefaults &defaults, TKeptNoteAttributes *kept = nullptr)
{
    auto created = std::make_unique<TScoreData>(rkScore);
    TScoreData *score = created.get();
    if (defaults.Presets) {
        TLayoutSystemValues record;
        LoadLayoutPreset(*defaults.Presets, -1, *score, record);
    }
    // A page word of either language (a preset's or the default) is the
    // program's own.
    if (IsLanguagePageWord(score->PrintSection->PageString))
        score->PrintSection->PageString = PageWord();
    score->PrintSection->Ti1 = std::filesystem::path(fileName).stem().string();
    if (kind == TScoreKind::Arrangement)
        TakeFileTitles(song, *score->PrintSection);
    song.MasterTempo = song.TempoAt(0);
    score->PrintSection->InsertTempo(song.MasterTempo);
    if (kind == TScoreKind::Arrangement && song.FromMidiFile)
        FinishFileHead(song, *score->PrintSection);
    if (kind == TScoreKind::WorkingScore)
        song.WorkScore = std::move(created);

    int32_t endBar = 0;
    switch (kind) {
    case TScoreKind::BrindoArrangement:
        AddBrindoTracks(song, *score, defaults, endBar);
        break;
    case TScoreKind::Arrangement:
        AddArrangementTracks(song, *score, defaults, endBar, kept);
        PlaceLyricsUnderMelody(song, *score->PrintSection->PrintTrackList);
        NameArrangementStaves(song, *score);
        break;
    case TScoreKind::WorkingScore:
        score->PrintSection->TFirstPage = false;
        score->PrintSection->Name = "SequenzerNotation";
        AddWorkingScoreTracks(song, *score, defaults, endBar);
        break;
    }

    if (score->PrintSection->PrintTrackList->Count() == 0) {
        // An empty song prints one instrument track with a part to write into.
        constexpr int FallbackTrack = 7;
        constexpr int32_t FallbackBars = 36;
        TTrackHeader &track = *song.Track(FallbackTrack);
        if (kept) {
            kept->EnterTrack(track);
            kept->BeforePartsChange();
        }
        track.Setup("Instrument", 2, 1, 0, 100, 0, nullptr, true);
        if (track.Parts->Count() == 0) {
            // Counted from the bar at tick 0: a map may number its first bar other than 1.
            TTaktArtListe &map = song.TaktArtList;
            int32_t bar = map.BarAtTick(0), end = 0;
            uint16_t style = 0;
            map.BarInfo(bar, style, end);
            for (int32_t i = 0; i < FallbackBars; ++i)
                map.NextBar(bar, style, end);
            int index = 0;
            track.CreatePart("A", 0, end - 1, song.BeatStyle, FallbackBars, 0, index);
        }
        AddPrintTrack(*score, track, track.KeyTyp, defaults.yFirst, defaults.yChord, defaults.yText, defaults.ySec,
                      defaults.yNext, false, defaults);
        endBar = LastPartEndBar(track);
    }

    if (!song.BrindoSong)
        score->SetNoteSizeForTrackCount(song.Tracks, song.TaktArtList);
    // An arrangement of notes ends with its music; the working score and a
    // song without notes get bars to write into.
    if (kind == TScoreKind::WorkingScore || !AnyBarSounds(song))
        endBar = std::max<int32_t>(endBar, 10);
    score->FieldList->AddBars(0, std::max<int32_t>(endBar, 1));
    return created;
}

} // namespace

int32_t LastSoundingBar(const TTapeSong &song)
{
    int32_t end = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        bool sounding = false;
        const int32_t bar = LastMusicBar(song, *song.Track(t), sounding);
        if (sounding)
            end = std::max(end, bar);
    }
    return end;
}

TScoreData &BuildDefaultArrangement(TTapeSong &song, TRegisterCollection &arrangements, const std::string &fileName,
                                    const TSongScoreDefaults &defaults, TKeptNoteAttributes *kept)
{
    auto score = BuildNewScore(song, song.BrindoSong ? TScoreKind::BrindoArrangement : TScoreKind::Arrangement,
                               fileName, defaults, kept);
    TScoreData &result = *score;
    arrangements.Add(std::make_unique<TRegisterObject>("Arrange", std::move(score), rkScore));
    return result;
}

bool BuildKeepsParts(const TTapeSong &song)
{
    if (song.BrindoSong)
        return false;
    // A track the arrangement prints: it then needs no fallback track.
    for (const auto &track : song.Tracks)
        if (track->ShowInMainScore && track->Parts->Count() > 0)
            return true;
    return false;
}

TScoreData *BuildScoreData(TTapeSong &song, bool workingScore, const TSongScoreDefaults &defaults)
{
    if (workingScore) {
        if (!song.WorkScore) {
            try {
                BuildNewScore(song, TScoreKind::WorkingScore, song.SongName, defaults);
            } catch (...) {
                // A failed build leaves no half-built working score behind.
                song.WorkScore.reset();
                throw;
            }
        }
        return song.WorkScore.get();
    }
    if (song.ArrangeList.Count() > 0)
        return UpdateArrangementZero(song, defaults);
    return &BuildDefaultArrangement(song, song.ArrangeList, song.SongName, defaults);
}

void TransposeChords(TTapeSong &song, int32_t semitones, int32_t from, bool showH, bool rangeMode, int32_t to)
{
    TStrCounterColl &chords = rangeMode ? song.ChordList : song.DisplayChordList;
    for (int i = 0; i < chords.Count(); ++i) {
        TStrCounter &entry = *chords.Entry(i);
        if (rangeMode && (entry.Tick < from || entry.Tick >= to))
            continue;
        uint8_t key = song.TuneList.KeyAtBar(song.TaktArtList.BarAtTick(entry.Tick));
        if (!rangeMode)
            key = TransposeKey(key, semitones, false);
        TransposeEntry(entry, semitones, showH, key);
    }
}

void TransposeDisplayChords(TTapeSong &song, int32_t row, bool showH)
{
    TransposeDisplayChords(song, song.DisplayChordList, row, showH);
}

void TransposeDisplayChords(const TTapeSong &song, TStrCounterColl &chords, int32_t row, bool showH)
{
    row = std::clamp<int32_t>(row, 0, 12);
    const int32_t semitones = row <= 6 ? row : row - 1;
    for (int i = 0; i < chords.Count(); ++i) {
        TStrCounter &entry = *chords.Entry(i);
        const uint8_t key = TransposeKey(song.TuneList.KeyAtBar(song.TaktArtList.BarAtTick(entry.Tick)), semitones,
                                         row == 7);
        TransposeEntry(entry, semitones, showH, key, row == 7);
    }
}

std::string GripLibraryFile(const std::string &guitarFile, const std::string &ukuleleFile, bool useUkulele,
                            const std::string &defaultGuitarFile)
{
    std::error_code error;
    const std::string &chosen = useUkulele ? ukuleleFile : guitarFile;
    if (!chosen.empty() && std::filesystem::is_regular_file(chosen, error))
        return chosen;
    if (std::filesystem::is_regular_file(defaultGuitarFile, error))
        return defaultGuitarFile;
    return {};
}

void AttachChordGrips(TStrCounterColl &chords, const TGripGrid &grid, bool showH)
{
    for (int i = 0; i < chords.Count(); ++i) {
        TStrCounter &entry = *chords.Entry(i);
        const std::string name = WithoutBlanksAndDots(ChordTextNamePart(entry.GetText()));
        TChordSymbolRec rec;
        std::string root = name;
        if (name.empty() || !ParseChordSymbol(rec, root, showH) || rec.NoChord)
            continue;
        const TGitiObject *grip = FindGripForChord(rec, grid);
        if (grip)
            entry.SetText(name + "@" + grip->GripCode());
    }
}

bool AttachChordGrips(TTapeSong &song, bool showH)
{
    const std::string defaultGuitar = DataFolder + "GitLib.glb";
    std::string guitar = defaultGuitar, ukulele = DataFolder + "Ukulele.glb";
    bool useUkulele = false;
    if (SettingsFile) {
        guitar = SettingsFile->GetString(1443, guitar);
        ukulele = SettingsFile->GetString(1447, ukulele);
        useUkulele = SettingsFile->GetInteger(1451, 0) == 1;
    }
    const std::string file = GripLibraryFile(guitar, ukulele, useUkulele, defaultGuitar);
    if (file.empty())
        return false;
    TGripGrid grid;
    std::string problem;
    const bool loaded = LoadGripLibrary(file, grid, &problem);
    if (!loaded || !problem.empty())
        throw EReadError(problem.empty() ? file : problem);
    song.Modified = true;
    AttachChordGrips(song.ChordList, grid, showH);
    return true;
}

bool AnyPendingUnprinted(const TRegisterCollection &arrangements, const TPendingTracks &pending)
{
    const TPrintTrackList *printed = Arrangement0Tracks(arrangements);
    if (!printed)
        return false;
    for (int t = 2; t <= int(pending.size()); ++t)
        if (pending[size_t(t - 1)] && !printed->HasTrack(t))
            return true;
    return false;
}

void ClearPendingUnprinted(const TRegisterCollection &arrangements, TPendingTracks &pending)
{
    const TPrintTrackList *printed = Arrangement0Tracks(arrangements);
    if (!printed)
        return;
    for (int t = 1; t <= int(pending.size()); ++t)
        if (!printed->HasTrack(t))
            pending[size_t(t - 1)] = false;
}

void ApplyScoreTrackSettings(const TScoreData &workScore, TTapeSong &song, bool lineEditor)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        ApplyScoreTrackSettings(workScore, *song.Track(t), lineEditor);
}

void ApplyScoreTrackSettings(const TScoreData &workScore, TTrackHeader &track, bool lineEditor)
{
    track.ShowInMainScore = false;
    const TPrintTrackList &list = *workScore.PrintSection->PrintTrackList;
    for (int i = 0; i < list.Count(); ++i) {
        const TPrintTrackObject &p = *list.Track(i);
        if (p.TrackNr < 1 || p.TrackNr > TTapeSong::TrackCount)
            throw ERangeError(ErrorText(14293, "Druckspur der Spur %1 außerhalb von 1..64", std::to_string(p.TrackNr)));
        if (p.TrackNr != track.TrackNr)
            continue;
        track.ShowInMainScore = true;
        track.KeyTyp = p.KeyType;
        track.SplitKey = p.SplitKey;
        track.Transpose = p.Transpose;
        track.ChordsOn = p.Chords;
        track.LyricsOn = p.Lyrics;
        if (lineEditor) {
            track.yFirst = p.LEyFirst;
            track.yNext = p.LEyNext;
            track.ySec = p.LEySec;
            track.yText = p.LEyText;
            track.yChord = p.LeyChord;
        } else {
            track.yFirst = p.yFirst;
            track.yNext = p.yNext;
            track.ySec = p.ySec;
            track.yText = p.yText;
            track.yChord = p.yChord;
        }
        track.MapNr = p.NoteMap && p.LegacyMapId != -1 ? p.LegacyMapId : -1;
        track.ShowNoteType = p.ShowNoteSymb;
        track.FromLastLine = p.FromLast;
        track.ToNextLine = p.ToNext;
        track.SmallNoten = p.SmallNote;
        track.ShowSingleNoten = p.SingleNote;
    }
}

void DetectBrindoSong(TTapeSong &song)
{
    for (int i = 0; i < song.MetaEvents.Count(); ++i) {
        std::string text = song.MetaEvents.Entry(i)->GetDataText();
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (text.find("brindo") != std::string::npos) {
            song.BrindoSong = true;
            return;
        }
    }
}

TScoreData *UpdateArrangementZero(TTapeSong &song, TRegisterCollection &arrangements, TPendingTracks &pending,
                                  const TSongScoreDefaults &defaults)
{
    if (!Arrangement0Tracks(arrangements))
        return nullptr;
    TScoreData &score = *arrangements.Entry(0)->Score;
    score.PrintSection->ApplyTrackOffsets(true);
    const int32_t oldEnd = score.FieldList->EndSongBar();
    int32_t endBar = oldEnd;
    bool added = false;
    for (int t = 2; t <= int(pending.size()); ++t) {
        if (!pending[size_t(t - 1)])
            continue;
        pending[size_t(t - 1)] = false;
        if (score.PrintSection->PrintTrackList->HasTrack(t))
            continue;
        TTrackHeader &track = *song.Track(t);
        AddPrintTrack(score, track, track.KeyTyp, defaults.yFirst, defaults.yChord, defaults.yText, defaults.ySec,
                      defaults.yNext, song.BrindoSong, defaults);
        endBar = std::max(endBar, LastMusicBar(song, track));
        added = true;
    }
    if (endBar > oldEnd)
        score.FieldList->AddBars(oldEnd, endBar);
    if (added)
        score.SetNoteSizeForTrackCount(song.Tracks, song.TaktArtList);
    return &score;
}

bool AnyPendingUnprinted(const TTapeSong &song)
{
    return AnyPendingUnprinted(song.ArrangeList, song.ScorePending);
}

void ClearPendingUnprinted(TTapeSong &song)
{
    ClearPendingUnprinted(song.ArrangeList, song.ScorePending);
}

void ApplyScoreTrackSettings(TTapeSong &song, bool lineEditor)
{
    if (song.WorkScore)
        ApplyScoreTrackSettings(*song.WorkScore, song, lineEditor);
}

TScoreData *UpdateArrangementZero(TTapeSong &song, const TSongScoreDefaults &defaults)
{
    return UpdateArrangementZero(song, song.ArrangeList, song.ScorePending, defaults);
}

const char *const BrindoServiceAddress = "www.brindo.example";

void BrindoChordTexts(TTapeSong &song, int trackNr)
{
    TRegisterObject *entry = song.ArrangeList.Count() > 0 ? song.ArrangeList.Entry(0) : nullptr;
    if (entry && entry->Score)
        BrindoChordTexts(song, *entry->Score, trackNr);
}

void BrindoChordTexts(TTapeSong &song, TScoreData &score, int trackNr)
{
    constexpr int MaxChordKeys = 6;
    const TNotenMap *map = NoteMapLibrary ? NoteMapLibrary->FindBrindoMap() : nullptr;
    TPrintTrackObject *printTrack = score.PrintSection->PrintTrackList->FindTrack(trackNr);
    const int source = song.TrackWithChannelAndParts(1);
    if (!map || !printTrack || source < 1 || !song.Track(trackNr))
        return;
    printTrack->Strophen = true;
    printTrack->Brindo = true;
    printTrack->NoteMap = map->CreateCopy();
    printTrack->MapTyp = map->Kind;
    printTrack->nMapLine = map->nLines;
    printTrack->NoSign = map->NoSign;
    TPrintSectionData &section = *score.PrintSection;
    section.SLFontNameArray[0] = "Arial Black";
    section.SLHighArray[0] = section.LHigh;
    section.SLStyleArray[0] = 0;

    const int32_t last = song.LastTick();
    const int32_t first = song.TaktArtList.BarToTick(1);
    const TTrackHeader &sourceTrack = *song.Track(source);
    for (int i = 0; i < sourceTrack.Parts->Count(); ++i) {
        const TPart &part = *sourceTrack.Parts->Part(i);
        if (part.PartStart >= last)
            continue;
        for (int c = 0; c < part.Notes->Count(); ++c) {
            const TMidiCounter &counter = *part.Notes->Counter(c);
            const int64_t songTick = int64_t(part.PartStart) + counter.Tick;
            if (songTick < first || songTick > last)
                continue;
            std::vector<int> keys;
            for (int m = 0; m < counter.Msgs.Count() && int(keys.size()) < MaxChordKeys; ++m) {
                const TMidiMsg &msg = *counter.Msgs.Msg(m);
                if ((msg.Status & 0xF0) == 0x90 && msg.Data2 > 0)
                    keys.push_back(msg.Data1);
            }
            std::sort(keys.begin(), keys.end());
            std::string text;
            for (int key : keys)
                if (const TMapValue *value = map->FindMapValue(key))
                    text += value->Name + " ";
            TPart *target = text.empty() ? nullptr : song.GetPartAtTick(trackNr, int32_t(songTick));
            if (target)
                target->Lyrics->AddText(int32_t(songTick - target->PartStart), 1, text, false);
        }
    }
}

void BrindoLayout(TScoreData &score)
{
    score.Portrait = false;
    std::swap(score.PWith, score.PHeight);
    TPrintSectionData &s = *score.PrintSection;
    s.NotSize = 3.2;
    s.PageNumOn = true;
    s.NumTyp = 0;
    s.TFirstPage = false;
    s.MTHigh = 180;
    s.CHigh = 30;
    s.LHigh = 24;
    s.SLHighArray[0] = 24;
    s.TeL1.clear();
    s.TeL2.clear();
    s.TeR1.clear();
    s.Ti2.clear();
    s.PageString.clear();
    s.Fooder = BrindoServiceAddress;
    s.TiNext = BrindoServiceAddress;
}

TLyricMemo LyricsToMemo(TStrCounterColl &list, bool oneLine)
{
    TLyricMemo memo;
    std::string line;
    int32_t position = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TStrCounter &entry = *list.Entry(i);
        const std::string &text = entry.GetText();
        if (oneLine) {
            entry.Pos = position;
            const std::string word = text.substr(0, text.find('@')) + " ";
            line += word;
            position += int32_t(word.size());
        } else if (!text.empty() && text[0] == '\r') {
            memo.Lines.push_back(line);
            line.clear();
            position += 2;
        } else {
            const std::string word = NormalizeChordSuffix(entry.TextBeforeCode(), false);
            line += word;
            position += int32_t(word.size());
        }
    }
    memo.Lines.push_back(line);
    return memo;
}
