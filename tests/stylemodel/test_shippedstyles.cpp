// The styles the program ships (built from tools/stylebuild's tables into the
// program folder): the list names each of them in its folder, and each has
// drums, a bass and a chord instrument with an intro, first and repeat
// passes, fills and an ending, sounds of the General MIDI device, and
// generates over a band song of intro, two sections and an end.
#include "stylemodel/bandfixture.h"

#include "foundation/textfile.h"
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

// A harmony instrument without patterns of a pass plays those of the pass
// before it (repeat, first, intro); the intro has no such fallback.
bool PlaysIn(const TStyleInstr &instrument, int section)
{
    if (instrument.GeneratorType == 1)
        return true;
    for (int s = section; s >= 0; --s)
        if (HasHarmonySection(instrument, s))
            return true;
        else if (section == 0)
            return false;
    return false;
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
        EXPECT_TRUE(HasHarmonySection(*bass, 0) && HasHarmonySection(*bass, 1)) << "bass intro and first pass";
        std::set<int> channels;
        for (const auto &instrument : style->Instruments) {
            SCOPED_TRACE(instrument->Name);
            EXPECT_TRUE(channels.insert(instrument->Channel).second) << "a second instrument on its channel";
            EXPECT_TRUE(instrument->Active);
            EXPECT_TRUE(IsGeneralMidiSound(*instrument->Instrument))
                << instrument->Instrument->FamilyName << " / " << instrument->Instrument->InstrName;
            // A harmony instrument of the first pass ends the song with a last bar of its own.
            if (instrument->GeneratorType != 1 && HasHarmonySection(*instrument, 1))
                EXPECT_TRUE(HasPattern(*instrument, 29)) << "no last bar";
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
            // Every part sounds but those of a pass the instrument sits out;
            // an instrument with a last bar of its own plays that.
            const int32_t lastBar = song.TaktArtList.BarToTick(26);
            for (int p = 0; p < header.Parts->Count(); ++p) {
                const TPart &part = *header.Parts->Part(p);
                const bool repeat = part.PartName.find("Repeat") != std::string::npos;
                const int section = part.PartName == "Intro" ? 0 : repeat ? 2 : 1;
                const bool ends = part.PartEnd >= lastBar && HasPattern(instrument, 29);
                EXPECT_EQ(sounding.count(part.PartName) == 1, PlaysIn(instrument, section) || ends) << part.PartName;
            }
            // Those of the last pass end the song in its last bar, the drums
            // with one stroke on its first beat.
            if (instrument.GeneratorType == 1)
                EXPECT_EQ(lastNoteOn, lastBar);
            else if (PlaysIn(instrument, 1))
                EXPECT_TRUE(lastNoteOn >= lastBar && lastNoteOn < lastBar + barTicks) << lastNoteOn;
        }
    }
}
