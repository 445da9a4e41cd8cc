// What a timewise MusicXML score becomes: the fixtures against their
// expected dumps, and the reading of positions, chords, voices, keys, time
// signatures, texts and titles.
#include "musicxml/musicxmltest.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using Notes = std::vector<std::string>;

// The reference points into the song, so the song has to outlive it.
TPrintSectionData &Section(TTapeSong &song)
{
    return *song.GetScoreData(0)->PrintSection;
}

TEST(MusicXmlImport, EachFixtureReadsIntoItsExpectedDump)
{
    for (const char *name : {"song", "voices"}) {
        SCOPED_TRACE(name);
        const TMusicXmlImport read = ImportMusicXML(std::string(SONAVIA_TEST_DATA "/") + name + ".xml");
        ASSERT_TRUE(read.Song);
        EXPECT_TRUE(read.Ok);
        EXPECT_TRUE(MatchesGoldenText(TextDump(*read.Song), std::string(SONAVIA_TEST_DATA "/") + name + ".txt"));
    }
}

TEST(MusicXmlImport, TheScoreGetsItsOwnResolutionAndTheProgramsIsLeftAlone)
{
    // The resolution is shared by the whole program, so it is kept here and put back at the end.
    // Otherwise later tests would run at 480.
    const int32_t before = TickerResolution.Quarter;
    TickerResolution.SetPPQ(96);
    // The same file is read under two program settings. Both songs have to show the same ticks, so
    // the import cannot depend on the setting.
    const TMusicXmlImport at96 = ImportMusicXML(SONAVIA_TEST_DATA "/song.xml");
    TickerResolution.SetPPQ(480);
    const TMusicXmlImport read = ImportMusicXML(SONAVIA_TEST_DATA "/song.xml");
    ASSERT_TRUE(read.Song && at96.Song);
    EXPECT_EQ(read.Resolution, 96);
    EXPECT_EQ(read.Song->ppQTickerRes, 96);
    EXPECT_EQ(read.Song->TaktArtList.TicksPerQuarter(), 96);
    // Reading used 96 for its own song and must leave the program's value as it was set.
    EXPECT_EQ(TickerResolution.Quarter, 480);
    EXPECT_EQ(NoteList(*read.Song), NoteList(*at96.Song));
    TickerResolution.SetPPQ(before);
}

TEST(MusicXmlImport, TheFixtureSongHoldsItsNotesTextsAndTitles)
{
    const TMusicXmlImport read = ImportMusicXML(SONAVIA_TEST_DATA "/song.xml");
    ASSERT_TRUE(read.Song);
    TTapeSong &song = *read.Song;
    EXPECT_TRUE(read.Ok);
    EXPECT_TRUE(read.TitleRead);
    EXPECT_TRUE(read.Messages.empty());
    EXPECT_EQ(song.SongName, "Noname.tsn");
    // Divisions 2: 48 ticks each; measure 1 in 3/4, the rest takes a quarter
    // and the last note takes the duration of the one before it.
    EXPECT_EQ(NoteList(song), (Notes{"0-96:69", "0-96:72", "192-240:70", "240-288:69", "288-480:67", "480-576:65",
                                     "576-864:66"}));
    EXPECT_EQ(KaraokeTexts(song), (std::vector<std::string>{"0:F", "288:C", "480:Bb", "576:D"}));
    TPrintSectionData &section = Section(song);
    // The \xfc is a single byte, the u umlaut in Latin-1, while UTF-8 would need two. The escape
    // ends there because r is no hexadecimal digit.
    EXPECT_EQ(section.Ti1, "Abendlied f\xfcr Zwei");
    EXPECT_EQ(section.TeR1, "Anna Weber");
    EXPECT_EQ(section.Fooder, "Sonavia test fixture");
    EXPECT_EQ(section.Ti2, "Walzer");
    EXPECT_EQ(section.TeL1, "A A B A");
    EXPECT_FALSE(section.TeL1WOXF);
    EXPECT_DOUBLE_EQ(section.NotSize, 2.1);
    EXPECT_TRUE(section.PrintTrackList->Track(0)->Chords);
    EXPECT_EQ(song.TuneList.KeyAtBar(1), 6);
    EXPECT_EQ(song.TuneList.KeyAtBar(2), 6);
    EXPECT_EQ(song.TuneList.KeyAtBar(3), 0) << "a change back to C major is kept";
    // Three 3/4 bars of 288 ticks come before bar 4: 3 * 288 = 864.
    EXPECT_EQ(song.TaktArtList.BarToTick(4), 864);
    // The part covers the three bars read; the score shows them.
    const TPart *part = MelodyPart(song);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->PartEnd, 864);
    // For a part that was read, this number is one more than the bars it covers: three bars give
    // 4.
    EXPECT_EQ(part->TaktNum, 4);
    EXPECT_EQ(song.GetScoreData(0)->FieldList->TotalBars(), 3);
}

TEST(MusicXmlImport, AnyLineLayoutReadsTheSame)
{
    const std::string original = FileBytes(SONAVIA_TEST_DATA "/song.xml");
    const TMusicXmlImport expected = ReadScore(original);
    ASSERT_TRUE(expected.Ok);
    const std::string dump = TextDump(*expected.Song);
    // The reference is the dump of the unchanged file. The second layout first puts every tag on
    // its own line and then every text between tags. The inner pattern excludes line breaks, so it
    // leaves alone the gaps that the first replacement made.
    const struct {
        const char *Name;
        std::string Xml;
    } layouts[] = {
        {"one line", std::regex_replace(original, std::regex(">\\s+<"), "><")},
        {"every tag on its own line, tabs",
         std::regex_replace(std::regex_replace(original, std::regex(">\\s*<"), ">\n\t\t<"), std::regex(">([^<\n]+)<"),
                            ">\n\t$1\n\t<")},
        {"Windows line ends", std::regex_replace(original, std::regex("\n"), "\r\n")},
    };
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.Name);
        const TMusicXmlImport read = ReadScore(layout.Xml);
        ASSERT_TRUE(read.Song);
        EXPECT_TRUE(read.Ok);
        EXPECT_EQ(TextDump(*read.Song), dump);
    }
}

TEST(MusicXmlImport, DivisionsOfAnySizeGiveTheNearestTicks)
{
    // A quarter, one division, a quarter: the middle note keeps at least one
    // tick, and positions round half to even from the bar start.
    const struct {
        int Divisions;
        Notes Expected;
    } cases[] = {
        {1, {"0-96:60", "96-192:62", "192-288:64"}},   {3, {"0-96:60", "96-128:62", "128-224:64"}},
        {4, {"0-96:60", "96-120:62", "120-216:64"}},   {24, {"0-96:60", "96-100:62", "100-196:64"}},
        {64, {"0-96:60", "96-98:62", "98-194:64"}},    {192, {"0-96:60", "96-97:62", "96-192:64"}},
        {480, {"0-96:60", "96-97:62", "96-192:64"}},   {10080, {"0-96:60", "96-97:62", "96-192:64"}},
    };
    // With 64 divisions one is 1.5 ticks. The middle note ends at 65 * 1.5 = 97.5, rounded to the
    // even 98, and the last at 129 * 1.5 = 193.5, rounded to 194. With 192 divisions the middle
    // note would end at 96.5, rounded to 96 and so without length. It is stretched to 97, yet the
    // last note still starts at 96: the stretching does not move the position.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Divisions);
        const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(
            1, Divisions(c.Divisions) + Note("C4", c.Divisions) + Note("D4", 1) + Note("E4", c.Divisions))));
        ASSERT_TRUE(read.Ok);
        EXPECT_EQ(NoteList(*read.Song), c.Expected);
    }
}

// Four divisions give 16 ticks and two give 8. This is the same as 24 divisions to the quarter of
// 96 ticks.
TEST(MusicXmlImport, WithoutDivisionsADivisionIsFourTicks)
{
    const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(1, Note("C4", 4) + Note("D4", 2))));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"0-16:60", "16-24:62"}));
}

TEST(MusicXmlImport, DivisionsStayInForceInLaterMeasures)
{
    // Two divisions to the quarter make 48 ticks each, so 8 fill the first 4/4 bar. The second
    // measure names no divisions, and its note still lasts 2 * 48 = 96.
    const TMusicXmlImport read =
        ReadScore(TimewiseScore(Measure(1, Divisions(2) + Note("C4", 8)) + Measure(2, Note("D4", 2))));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"0-384:60", "384-480:62"}));
}

TEST(MusicXmlImport, ChordTonesStartWithTheNoteBeforeThem)
{
    const struct {
        const char *Name;
        std::string Part;
        Notes Expected;
    } cases[] = {
        {"chord, rest, note",
         Divisions(4) + Note("C4", 4) + Note("E4", 4, "<chord/>") + Rest(4) + Note("G4", 4),
         {"0-96:60", "0-96:64", "192-288:67"}},
        {"three tones", Divisions(1) + Note("C4", 2) + Note("E4", 2, "<chord/>") + Note("G4", 2, "<chord/>"),
         {"0-192:60", "0-192:64", "0-192:67"}},
        // The position moves on by the first note's duration, whatever the
        // chord tones last.
        {"shorter chord tone", Divisions(4) + Note("C4", 4) + Note("E4", 2, "<chord/>") + Note("D4", 4),
         {"0-96:60", "0-48:64", "96-192:62"}},
        {"chord tone without a duration", Divisions(4) + Note("C4", 8) + Note("E4", -1, "<chord/>") + Note("D4", 4),
         {"0-192:60", "0-192:64", "192-288:62"}},
    };
    // With 4 divisions one is 24 ticks. The shorter chord tone ends at 2 * 24 = 48, yet the next
    // note starts at 96. A chord tone without a duration takes the one of the note before it: 8 *
    // 24 = 192.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(1, c.Part)));
        EXPECT_EQ(NoteList(*read.Song), c.Expected);
    }
}

TEST(MusicXmlImport, AUnisonWithinAChordSoundsAsLongAsItsLongerNote)
{
    const struct {
        const char *Name;
        std::string Part;
        Notes Expected;
    } cases[] = {
        {"equal notes", Note("C4", 4) + Note("C4", 4, "<chord/>"), {"0-16:60"}},
        {"longer second", Note("C4", 2) + Note("C4", 4, "<chord/>"), {"0-16:60"}},
        {"shorter second", Note("C4", 4) + Note("C4", 2, "<chord/>"), {"0-16:60"}},
        {"a first of one tick", Divisions(960) + Note("C4", 1) + Note("C4", 80, "<chord/>"), {"0-8:60"}},
    };
    // Two notes on one key at one tick become a single note with the later end, in whichever order
    // they come. In the last case a division is 0.1 tick: the first note is raised to one tick,
    // and the second, 80 divisions long, extends it to 8.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(1, c.Part)));
        EXPECT_EQ(NoteList(*read.Song), c.Expected);
        // Nothing of the shorter note is left behind: the song saves and reads.
        std::vector<std::string> lines;
        // Writing the song as text and reading it again would fail on a song left inconsistent by
        // the merging.
        WriteText(*read.Song, lines);
        TTapeSong back("back.tsn");
        EXPECT_NO_THROW(ReadSongTextLines(back, lines, "back.tsn"));
    }
}

TEST(MusicXmlImport, BackupAndForwardMoveThePositionOfTheNextVoice)
{
    // The first voice fills the bar up to 384. Going back 4 quarters returns to 0, and going
    // forward 1 puts E4 at 96, where it lasts 3 quarters. The list is sorted by start, so E4
    // stands between the notes of the first voice.
    const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(
        1, Divisions(1) + Note("C5", 2) + Note("D5", 2) + "<backup><duration>4</duration></backup>" +
               "<forward><duration>1</duration></forward>" + Note("E4", 3))));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"0-192:72", "96-384:64", "192-384:74"}));
}

TEST(MusicXmlImport, AGraceNoteTakesNoTime)
{
    // The grace note is not placed as a note and does not move the position. The E4 without a
    // duration takes the quarter of the C4, not anything from the grace note between them.
    const TMusicXmlImport read = ReadScore(
        TimewiseScore(Measure(1, Divisions(1) + Note("C4", 1) + Note("D4", -1, "<grace/>") + Note("E4", -1))));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"0-96:60", "96-192:64"}));
}

TEST(MusicXmlImport, PitchesCountFromMiddleC)
{
    // The key is 12 * (octave + 1) plus step and alteration. B sharp 3 is 48 + 11 + 1 = 60, and A0
    // lowered twice is 12 + 9 - 2 = 19. Without an octave the whole first term is missing, so D
    // gives 2 and not 14. White space around the values does not count.
    const struct {
        std::string Pitch;
        std::string Expected;
    } cases[] = {
        {"<step>C</step><octave>4</octave>", "0-16:60"},
        {"<step>B</step><alter>1</alter><octave>3</octave>", "0-16:60"},
        {"<step>A</step><alter>-2</alter><octave>0</octave>", "0-16:19"},
        {"<step>G</step><octave>9</octave>", "0-16:127"},
        {"<step>\tD\t</step><octave>4</octave>", "0-16:62"},
        {"<step>\n  E\n</step>\n<octave>\n 4 \n</octave>", "0-16:64"},
        {"<step>H</step><octave>4</octave>", "0-16:60"},   // unknown steps count as C
        {"<step>D</step>", "0-16:2"},                       // no octave adds nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pitch);
        const TMusicXmlImport read = ReadScore(
            TimewiseScore(Measure(1, "<note><pitch>" + c.Pitch + "</pitch><duration>4</duration></note>")));
        EXPECT_EQ(NoteList(*read.Song), Notes{c.Expected});
    }
}

TEST(MusicXmlImport, NotesWithoutKeyAdvanceThePositionOnly)
{
    // No pitch (an unpitched note), key 0 (C at octave -1) and a rest.
    const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(
        1, "<note><unpitched><display-step>E</display-step><display-octave>4</display-octave></unpitched>"
           "<duration>4</duration></note>" +
               Note("C-1", 4) + Rest(4) + Note("D4", 4))));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"48-64:62"}));
}

TEST(MusicXmlImport, KeySignaturesSetTheKeyFromTheirBar)
{
    const auto key = [](int fifths) {
        return "<attributes><key><fifths>" + std::to_string(fifths) + "</fifths></key></attributes>";
    };
    const TMusicXmlImport read = ReadScore(TimewiseScore(
        Measure(1, key(2)) + Measure(2, "") + Measure(3, key(-2)) + Measure(4, key(0)) + Measure(5, key(7)) +
        Measure(6, key(-7)) + Measure(7, key(-6)) + Measure(8, key(5))));
    const TTonartListe &keys = read.Song->TuneList;
    // The list keeps a code of its own, not the number of fifths: 2 sharps are 3, 2 flats are 12,
    // and no signature is 0. Bar 2 names no key and keeps that of bar 1, whereas bar 4 sets 0
    // explicitly and so ends the flats of bar 3.
    const uint8_t expected[] = {3, 3, 12, 0, 1, 15, 8, 13};
    for (int bar = 1; bar <= 8; ++bar)
        EXPECT_EQ(keys.KeyAtBar(bar), expected[bar - 1]) << "bar " << bar;
}

TEST(MusicXmlImport, TimeSignaturesChangeTheBarsFromTheirMeasure)
{
    const auto time = [](int beats, int beatType) {
        return "<attributes><time><beats>" + std::to_string(beats) + "</beats><beat-type>" +
               std::to_string(beatType) + "</beat-type></time></attributes>";
    };
    const TMusicXmlImport read = ReadScore(TimewiseScore(
        Measure(1, time(3, 4) + Note("C4", 12)) + Measure(2, Note("D4", 12)) + Measure(3, time(6, 8) + Note("E4", 12)) +
        Measure(4, "<attributes><time><beats>2+3</beats><beat-type>8</beat-type></time></attributes>")));
    TTapeSong &song = *read.Song;
    // A 3/4 bar is 3 * 96 = 288 ticks and a 6/8 bar is 6 * 48 = 288. The last bar with 2+3 eighths
    // is 5 * 48 = 240, which takes bar 5 to 864 + 240 = 1104.
    EXPECT_EQ(song.TaktArtList.BarToTick(2), 288);
    EXPECT_EQ(song.TaktArtList.BarToTick(3), 576);
    EXPECT_EQ(song.TaktArtList.BarToTick(4), 864);
    EXPECT_EQ(song.TaktArtList.BarToTick(5), 1104) << "a sum of beats counts as their total";
    EXPECT_EQ(NoteList(song), (Notes{"0-48:60", "288-336:62", "576-624:64"}));
    // The part ends with the bars as they were read.
    const TPart *part = MelodyPart(song);
    ASSERT_TRUE(part);
    // The part follows the real lengths of the four bars. Four bars of 4/4 would have ended at
    // 1536.
    EXPECT_EQ(part->PartEnd, 1104);
    EXPECT_EQ(part->TaktNum, 5);
}

TEST(MusicXmlImport, ThePartCoversNotesReachingBeyondTheLastMeasure)
{
    // Nine quarters last 864 ticks and run past the single 4/4 measure. The part is extended to
    // the end of the bar in which the note stops: 3 * 384 = 1152.
    const TMusicXmlImport read = ReadScore(TimewiseScore(Measure(1, Divisions(1) + Note("C4", 9))));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"0-864:60"}));
    const TPart *part = MelodyPart(*read.Song);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->PartEnd, 1152);
    EXPECT_EQ(part->TaktNum, 4);
}

TEST(MusicXmlImport, TheTextPartGivesKaraokeTexts)
{
    // The divisions set in P1 hold for P2 as well, so one is 48 ticks in the first measure. B and
    // Bb take 96 each, F# shares the start of Bb, and the rest moves A to 192 + 48 = 240. From
    // measure 2 one division is a quarter, which puts D at 384 + 96 = 480. A text is the step with
    // its sign, and the octave is left out.
    const TMusicXmlImport read = ReadScore(TimewiseScore(
        "<measure number=\"1\"><part id=\"P1\">" + Divisions(2) + "</part><part id=\"P2\">" + Note("B3", 2) +
        Note("Bb3", 2) + Note("F#3", 2, "<chord/>") + "<note><rest/><duration>1</duration></note>" +
        Note("A", 1) + "</part></measure>\n" + Measure(2, Divisions(1) + Note("C", 1) + Note("D", 1), "P2") +
        Measure(3, Note("E", 1), "P2")));
    TTapeSong &song = *read.Song;
    EXPECT_EQ(KaraokeTexts(song),
              (std::vector<std::string>{"0:B", "96:Bb", "96:F#", "240:A", "384:C", "480:D", "768:E"}));
    EXPECT_TRUE(NoteList(song).empty()) << "texts are no notes";
    EXPECT_TRUE(Section(song).PrintTrackList->Track(0)->Chords);
    EXPECT_EQ(read.TextsAdded, 7);
}

TEST(MusicXmlImport, OnlyThePartsP1AndP2AreRead)
{
    // The ids are compared by case, so "p1" is not P1. The E4 starts at 0 although two other parts
    // precede it in the measure, so parts that are passed over do not move the position.
    const TMusicXmlImport read = ReadScore(TimewiseScore(
        "<measure number=\"1\"><part id=\"P3\">" + Note("C4", 4) + "</part><part id=\"p1\">" + Note("D4", 4) +
        "</part><part id=\"P1\">" + Note("E4", 4) + "</part></measure>\n"));
    EXPECT_EQ(NoteList(*read.Song), (Notes{"0-16:64"}));
    EXPECT_TRUE(KaraokeTexts(*read.Song).empty());
}

TEST(MusicXmlImport, MeasuresAreReadWithOrWithoutIdentificationAndTitle)
{
    const std::string measure = Measure(1, Note("C4", 4));
    const struct {
        const char *Name;
        std::string Head;
        bool TitleRead;
        std::string Title;
    } cases[] = {
        {"neither", "", false, "Noname"},
        {"title only", "<movement-title>Morning</movement-title>\n", true, "Morning"},
        {"identification only", "<identification><creator type=\"Komponist\">K</creator></identification>\n",
         false, "Noname"},
        {"both", "<movement-title> Evening </movement-title><identification/>\n", true, "Evening"},
    };
    // A missing title leaves "Noname" in the score and TitleRead false, but it is no error: Ok
    // stays true and the note is still read. Blanks around a title are dropped.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(TimewiseScore(c.Head + measure));
        EXPECT_TRUE(read.Ok);
        EXPECT_EQ(read.TitleRead, c.TitleRead);
        EXPECT_EQ(Section(*read.Song).Ti1, c.Title);
        EXPECT_EQ(NoteList(*read.Song), Notes{"0-16:60"});
        EXPECT_EQ(read.NotesPlaced, 1);
    }
}

TEST(MusicXmlImport, IdentificationTextsGoToTheScoreAndOtherTextsAreCleared)
{
    const auto field = [](const std::string &name, const std::string &value) {
        return "<miscellaneous-field name=\"" + name + "\">" + value + "</miscellaneous-field>";
    };
    // The composer comes from the creator of type "Komponist", not from "composer". A field with
    // an unknown name is passed over. The score has no measures, which does not keep the texts
    // from being read.
    const TMusicXmlImport read = ReadScore(TimewiseScore(
        "<identification><creator type=\"composer\">Not read</creator><creator type=\"Komponist\">Komp</creator>"
        "<miscellaneous>" +
        field("Schriftgrösse", "12") + field("Stilrichtung", "Polka") + field("Unknown", "x") +
        "</miscellaneous></identification>"));
    TPrintSectionData &section = Section(*read.Song);
    EXPECT_EQ(section.TeR1, "Komp");
    EXPECT_EQ(section.Ti2, "Polka");
    EXPECT_DOUBLE_EQ(section.NotSize, 1.8);
    // The file gives none of these three, and they have to be empty rather than keep a text of the
    // new song.
    EXPECT_EQ(section.Fooder, "");
    EXPECT_EQ(section.TeL1, "");
    EXPECT_EQ(section.PageString, "");
}

TEST(MusicXmlImport, MeasureNumbersThatDoNotCountUpMoveToTheNextBar)
{
    const auto numbered = [](const std::string &number, const std::string &pitch) {
        return "<measure number=\"" + number + "\"><part id=\"P1\">" + Divisions(1) + Note(pitch, 4) +
               "</part></measure>\n";
    };
    const struct {
        const char *Name;
        std::string Measures;
        Notes Expected;
        bool Message;
    } cases[] = {
        {"counting from 1", numbered("1", "C4") + numbered("2", "D4"), {"0-384:60", "384-768:62"}, false},
        {"a gap", numbered("1", "C4") + numbered("3", "D4"), {"0-384:60", "768-1152:62"}, false},
        {"a pickup numbered 0", numbered("0", "C4") + numbered("1", "D4") + numbered("2", "E4"),
         {"0-384:60", "384-768:62", "768-1152:64"}, true},
        {"a repeated number", numbered("1", "C4") + numbered("1", "D4") + numbered("2", "E4"),
         {"0-384:60", "384-768:62", "768-1152:64"}, true},
        {"a lettered number", numbered("1", "C4") + numbered("1a", "D4") + numbered("3", "E4"),
         {"0-384:60", "384-768:62", "768-1152:64"}, true},
    };
    // A number above the last bar used is taken as it is, so 1 and 3 leave bar 2 empty and raise
    // no message. Otherwise the measure goes to the next bar: a pickup 0 takes bar 1, which moves
    // 1 to bar 2 and 2 to bar 3. After "1a" has taken bar 2, the 3 fits again. Each bar is 4 * 96
    // = 384 ticks.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(TimewiseScore(c.Measures));
        EXPECT_EQ(NoteList(*read.Song), c.Expected);
        EXPECT_EQ(HasIssue(read, TMusicXmlIssue::MeasureNumber), c.Message);
    }
}

TEST(MusicXmlImport, AFileWithoutMeasuresKeepsTheNewSongsPart)
{
    const TMusicXmlImport read = ReadScore(TimewiseScore("<movement-title>Empty</movement-title>"));
    EXPECT_TRUE(read.Ok);
    // No measure was read, so the part is not fitted to any bars. It keeps the 36 bars that it has
    // in a new song, and the score shows the same number.
    const TPart *part = MelodyPart(*read.Song);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->TaktNum, 36);
    EXPECT_EQ(read.Song->GetScoreData(0)->FieldList->TotalBars(), 36);
}

}   // namespace
