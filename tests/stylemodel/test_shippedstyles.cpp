// The styles the program ships (built from tools/stylebuild's tables into the
// program folder): the list names each of them in its folder, and each has
// drums, a bass and a chord instrument with an intro, first and repeat
// passes, fills and an ending, sounds of the General MIDI device, and
// generates over a band song of intro, two sections and an end, every
// instrument in every bar, as a keyboard player would accept it.
#include "stylemodel/bandfixture.h"

#include "foundation/textfile.h"
#include "notation/chords.h"
#include "platform/resources/gmtables.h"
#include "song/document/track.h"
#include "styles/model/bandgenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace bandfixture;

const std::string ShippedStyles = std::string(SONAVIA_PROGRAM_DIR) + "/Styles/";

struct TShippedEntry {
    const char *Folder;
    const char *Name;
    const char *File;
    uint8_t TimeCode;
};

// What a band panel user looks for, by genre.
const TShippedEntry ShippedEntries[] = {
    {"Pop & Rock", "8-Beat Pop", "PopRock/pop8.sty", 4},
    {"Pop & Rock", "16-Beat Pop", "PopRock/pop16.sty", 4},
    {"Pop & Rock", "Rock", "PopRock/rock.sty", 4},
    {"Pop & Rock", "Slow Rock 12/8", "PopRock/slowrock.sty", 4},
    {"Pop & Rock", "Pop Ballad", "PopRock/ballad.sty", 4},
    {"Pop & Rock", "Disco", "PopRock/disco.sty", 4},
    {"Blues & Jazz", "Blues Shuffle", "BluesJazz/shuffle.sty", 4},
    {"Blues & Jazz", "Swing", "BluesJazz/swing.sty", 4},
    {"Blues & Jazz", "Jazz Waltz", "BluesJazz/jazzwaltz.sty", 3},
    {"Latin", "Bossa Nova", "Latin/bossanova.sty", 4},
    {"Latin", "Cha-Cha", "Latin/chacha.sty", 4},
    {"Country & Folk", "Country", "CountryFolk/country.sty", 4},
    {"Country & Folk", "Polka", "CountryFolk/polka.sty", 2},
    {"Waltz & March", "Waltz", "Traditional/waltz.sty", 3},
    {"Waltz & March", "March", "Traditional/march.sty", 2},
};

std::unique_ptr<TStyleObject> LoadShipped(const TShippedEntry &entry)
{
    std::unique_ptr<TStyleObject> style;
    EXPECT_TRUE(LoadStyleFile(ShippedStyles + entry.File, style, Rhythms)) << entry.File;
    return style;
}

bool HasPattern(const TStyleInstr &instrument, int sectionCode, int detailCode = -1)
{
    return std::any_of(instrument.Patterns.begin(), instrument.Patterns.end(), [&](const auto &pattern) {
        return pattern->SectionCode == sectionCode && (detailCode < 0 || pattern->DetailCode == detailCode);
    });
}

// Harmony patterns for the bars of a section (0 intro, 1 first and last
// pass, 2 repeat) by their bar rules.
bool HasHarmonySection(const TStyleInstr &instrument, int section)
{
    return std::any_of(instrument.Patterns.begin(), instrument.Patterns.end(), [&](const auto &pattern) {
        return pattern->SectionCode >= 20 * section && pattern->SectionCode <= 20 * section + 4;
    });
}

const TStyleInstr *FirstOfType(const TStyleObject &style, uint8_t type)
{
    for (const auto &instrument : style.Instruments)
        if (instrument->GeneratorType == type)
            return instrument.get();
    return nullptr;
}

bool IsGeneralMidiSound(const TInstrDef &def)
{
    if (def.FamilyName == "GM Drumset")
        return std::any_of(GMDrumSounds().begin(), GMDrumSounds().end(),
                           [&](const GMDrumSound &sound) { return def.InstrName == sound.name; });
    int first = 0;
    for (const GMFamily &family : GMFamilies()) {
        if (def.FamilyName == family.name)
            for (int i = first; i < first + family.count; ++i)
                if (def.InstrName == GMPrograms()[size_t(i)])
                    return true;
        first += family.count;
    }
    return false;
}

} // namespace

TEST(ShippedStyles, TheListNamesEveryStyleInItsGenreFolder)
{
    const TStyleDirList list = ParseStyleDirList(ReadTextLines(ShippedStyles + "Styles.ini"));
    std::vector<std::string> listed, expected;
    for (const TStyleDir &dir : list)
        for (const TStyleFile &file : dir.Files)
            listed.push_back(dir.Name + " | " + file.Name + " | " + file.FileName);
    for (const TShippedEntry &entry : ShippedEntries)
        expected.push_back(std::string(entry.Folder) + " | " + entry.Name + " | " + entry.File);
    EXPECT_EQ(listed, expected);
}

TEST(ShippedStyles, EachHasDrumsBassAndChordsForEveryPartOfASong)
{
    for (const TShippedEntry &entry : ShippedEntries) {
        SCOPED_TRACE(entry.Name);
        const std::unique_ptr<TStyleObject> style = LoadShipped(entry);
        ASSERT_TRUE(style);
        EXPECT_EQ(style->Name, entry.Name);
        EXPECT_EQ(style->TimeCode, entry.TimeCode);
        const TStyleInstr *drums = FirstOfType(*style, 1);
        const TStyleInstr *bass = FirstOfType(*style, 2);
        ASSERT_TRUE(drums && bass && FirstOfType(*style, 4));
        EXPECT_EQ(drums->Channel, 9);
        // Drums: intro and its last bar, the first pass with its first bar,
        // fill and last bar, the repeat pass and its fill.
        for (const auto &[section, detail] : std::vector<std::pair<int, int>>{
                 {0, 0}, {0, 6}, {1, 0}, {1, 6}, {1, 7}, {1, 11}, {2, 0}, {2, 6}, {2, 7}})
            EXPECT_TRUE(HasPattern(*drums, section, detail)) << "drums " << section << "/" << detail;
        std::set<int> channels;
        for (const auto &instrument : style->Instruments) {
            SCOPED_TRACE(instrument->Name);
            EXPECT_TRUE(channels.insert(instrument->Channel).second) << "a second instrument on its channel";
            EXPECT_TRUE(instrument->Active);
            EXPECT_TRUE(IsGeneralMidiSound(*instrument->Instrument))
                << instrument->Instrument->FamilyName << " / " << instrument->Instrument->InstrName;
            // A harmony instrument plays the intro and the first pass and
            // ends the song with a last bar of its own.
            if (instrument->GeneratorType != 1) {
                EXPECT_TRUE(HasHarmonySection(*instrument, 0) && HasHarmonySection(*instrument, 1));
                EXPECT_TRUE(HasPattern(*instrument, 29)) << "no last bar";
            }
        }
    }
}

TEST(ShippedStyles, EachGeneratesEveryInstrumentOverIntroSectionsAndEnd)
{
    for (const TShippedEntry &entry : ShippedEntries) {
        SCOPED_TRACE(entry.Name);
        const std::unique_ptr<TStyleObject> style = LoadShipped(entry);
        ASSERT_TRUE(style);
        TTapeSong song("generated");
        if (style->Numerator != 4)
            song.TaktArtList.ResetFrom(0, style->Numerator, 4);
        const size_t second = style->Numerator == 4 ? 2 : 1;
        auto bar = [&](std::string marks, std::string first, std::string other = {}) {
            BandBarSpec spec{std::move(marks), {}};
            spec.Chords[0] = std::move(first);
            spec.Chords[second] = std::move(other);
            return spec;
        };
        MakeBandSong(song,
                     {bar("I", "C"), bar("", "G7"), bar("S", "C"), bar("", "Am"), bar("", "F", "G"), bar("", "C7"),
                      bar("S", "F"), bar("", "Dm7", "G7"), bar("", "Em", "A7"), bar("F", "C")},
                     style->Numerator == 3 ? 1 : 0);
        TGenRandom random(3);
        TBandResult result = GenerateBandResult(song, *style, bandABA, random);
        ASSERT_EQ(result.Fault, bfNone);
        const int32_t barTicks = song.TaktArtList.BarToTick(2) - song.TaktArtList.BarToTick(1);
        for (const TGeneratedTrack &track : result.Tracks) {
            const TTrackHeader &header = *track.Header;
            SCOPED_TRACE(header.TrackName);
            const TStyleInstr &instrument = *style->Instruments[size_t(track.TrackNr - FirstAccompanimentTrack)];
            std::set<std::string> sounding;
            int32_t lastNoteOn = -1;
            for (int p = 0; p < header.Parts->Count(); ++p) {
                const TPart &part = *header.Parts->Part(p);
                for (const TMidiCounter *counter : *part.Notes) {
                    EXPECT_GE(counter->Tick, 0);
                    EXPECT_LE(part.PartStart + counter->Tick, part.PartEnd) << part.PartName;
                    for (int m = 0; m < counter->Msgs.Count(); ++m)
                        if (counter->Msgs.Msg(m)->EffectiveStatus() == 0x90 && counter->Msgs.Msg(m)->Data2 > 0) {
                            sounding.insert(part.PartName);
                            lastNoteOn = std::max(lastNoteOn, part.PartStart + counter->Tick);
                        }
                }
            }
            // Every part sounds.
            const int32_t lastBar = song.TaktArtList.BarToTick(26);
            for (int p = 0; p < header.Parts->Count(); ++p)
                EXPECT_EQ(sounding.count(header.Parts->Part(p)->PartName), 1u) << header.Parts->Part(p)->PartName;
            // The last pass ends the song in its last bar, the drums with one
            // stroke on its first beat.
            if (instrument.GeneratorType == 1)
                EXPECT_EQ(lastNoteOn, lastBar);
            else
                EXPECT_TRUE(lastNoteOn >= lastBar && lastNoteOn < lastBar + barTicks) << lastNoteOn;
        }
    }
}

namespace {

// Eight bars of I-vi-IV-V (one chord a bar, or I-vi and IV-V two a bar), in
// the style's metre, behind an intro of two bars when asked.
struct TSoundCase {
    const char *Name;
    uint8_t Mode;
    bool Intro;
    bool TwoChords;
};

const TSoundCase SoundCases[] = {
    {"A", bandA, false, false},           {"B", bandB, false, false},
    {"A-B", bandAB, false, false},        {"A-B-A with intro", bandABA, true, false},
    {"A with intro, two chords a bar", bandA, true, true},
    {"B, two chords a bar", bandB, false, true},
};

std::vector<BandBarSpec> ProgressionBars(const TSoundCase &c, int numerator)
{
    const char *chords[] = {"C", "Am", "F", "G"};
    const size_t second = numerator == 4 ? 2 : numerator == 3 ? 2 : 1;
    std::vector<BandBarSpec> bars;
    if (c.Intro) {
        bars.push_back({"I", {"C"}});
        bars.push_back({"", {"G"}});
    }
    for (int i = 0; i < 8; ++i) {
        BandBarSpec bar;
        bar.Marks = i == 0 ? "S" : i == 7 ? "F" : "";
        if (c.TwoChords) {
            bar.Chords[0] = chords[(2 * i) % 4];
            bar.Chords[second] = chords[(2 * i + 1) % 4];
        } else {
            bar.Chords[0] = chords[i % 4];
        }
        bars.push_back(bar);
    }
    return bars;
}

// Semitones of the chord's tones above its root that fit its sound: root,
// third, fifth, sixth, seventh and ninth; a minor chord's major third and a
// major chord's minor third, the minor second, the tritone and the minor
// sixth clash.
bool FitsChord(int key, const std::string &chord)
{
    TChordSymbolRec rec;
    std::string text = chord;
    if (!ParseChordSymbol(rec, text, false) || rec.NoChord)
        return true;
    const int interval = ((key - rec.Root) % 12 + 12) % 12;
    switch (interval) {
    case 0: case 2: case 7: case 9: case 10: case 11: return true;
    case 3: return rec.Minor;
    case 4: return !rec.Minor;
    default: return false;
    }
}

int ChordRoot(const std::string &chord)
{
    TChordSymbolRec rec;
    std::string text = chord;
    ParseChordSymbol(rec, text, false);
    return rec.BassName.empty() ? rec.Root : rec.Bass;
}

struct TSoundingNote {
    int32_t Tick;
    int Key;
};

std::vector<TSoundingNote> NoteOns(const TTrackHeader &track)
{
    std::vector<TSoundingNote> notes;
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        for (const TMidiCounter *counter : *part.Notes)
            for (int m = 0; m < counter->Msgs.Count(); ++m)
                if (counter->Msgs.Msg(m)->EffectiveStatus() == 0x90 && counter->Msgs.Msg(m)->Data2 > 0)
                    notes.push_back({part.PartStart + counter->Tick, counter->Msgs.Msg(m)->Data1});
    }
    return notes;
}

} // namespace

// What a keyboard player asks of each shipped style over a plain
// progression: every instrument plays in every bar of every section, the
// bass starts each chord on its root within the bass's range, the chords
// sound in the middle of the keyboard with the chord's own tones, and the
// drums strike every bar's first beat.
TEST(ShippedStyles, EveryInstrumentSoundsInEveryBarOfEveryArrangement)
{
    for (const TShippedEntry &entry : ShippedEntries) {
        const std::unique_ptr<TStyleObject> style = LoadShipped(entry);
        ASSERT_TRUE(style);
        for (const TSoundCase &c : SoundCases) {
            SCOPED_TRACE(std::string(entry.Name) + ", " + c.Name);
            TTapeSong song("progression");
            if (style->Numerator != 4)
                song.TaktArtList.ResetFrom(0, style->Numerator, 4);
            MakeBandSong(song, ProgressionBars(c, style->Numerator), style->Numerator == 3 ? 1 : 0);
            TGenRandom random(11);
            TBandResult result = GenerateBandResult(song, *style, c.Mode, random);
            ASSERT_EQ(result.Fault, bfNone);
            TStrCounterColl chords;
            for (const std::unique_ptr<TStrCounter> &chord : result.Chords)
                chords.AddText(chord->Tick, 0, chord->Text, false);
            const int32_t bars = result.Structure.Count();
            const TTaktArtListe &map = song.TaktArtList;
            ASSERT_EQ(result.Tracks.size(), style->Instruments.size());
            for (const TGeneratedTrack &generated : result.Tracks) {
                const TTrackHeader &track = *generated.Header;
                const TStyleInstr &instrument = *style->Instruments[size_t(generated.TrackNr - FirstAccompanimentTrack)];
                SCOPED_TRACE(track.TrackName);
                const std::vector<TSoundingNote> notes = NoteOns(track);
                std::vector<int> perBar(size_t(bars), 0);
                std::string silent;
                for (const TSoundingNote &note : notes) {
                    int32_t bar = 0, start = 0;
                    map.TickToBar(note.Tick, bar, start);
                    ASSERT_LE(bar, bars) << "a note after the last bar";
                    ++perBar[size_t(bar - 1)];
                    const std::string chord = chords.TextAt(note.Tick);
                    if (instrument.GeneratorType == 1) {
                        continue;
                    } else if (instrument.GeneratorType == 2) {
                        EXPECT_TRUE(note.Key >= 28 && note.Key <= 60) << "bass key " << note.Key;
                        // A chord starts on its root (or the bass note below it).
                        if (!chord.empty() && chords.TextAtTick(note.Tick) == chord)
                            EXPECT_EQ((note.Key - ChordRoot(chord) + 120) % 12, 0)
                                << "bass " << note.Key << " on " << chord << " at " << note.Tick;
                    } else {
                        EXPECT_TRUE(note.Key >= 48 && note.Key <= 86) << "chord key " << note.Key;
                        const std::string next = chords.TextAt(note.Tick + map.TicksPerQuarter());
                        EXPECT_TRUE(FitsChord(note.Key, chord) || FitsChord(note.Key, next))
                            << note.Key << " over " << chord << " at " << note.Tick;
                    }
                }
                for (int32_t b = 0; b < bars; ++b)
                    if (perBar[size_t(b)] == 0)
                        silent += " " + std::to_string(b + 1);
                EXPECT_TRUE(silent.empty()) << "silent in bars" << silent;
                if (instrument.GeneratorType == 1)
                    for (int32_t b = 1; b <= bars; ++b)
                        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const TSoundingNote &n) {
                            return n.Tick == map.BarToTick(b);
                        })) << "no stroke on the first beat of bar " << b;
            }
        }
    }
}
