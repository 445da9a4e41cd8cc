// The default arrangement a song builds from its tracks, and transposing
// its chord texts and attaching grips to them.
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "layout/barranges.h"
#include "layout/layoutpresets.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "notation/chords.h"
#include "notation/griplibrary.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A shown track with one part of the bars holding notes low..high: a
// quarter of the low key on its first beat, of the high key on the last
// bar's third beat, or with the low one when the hands play together.
TTrackHeader &ShownTrack(TTapeSong &song, int trackNr, const std::string &name, uint8_t channel, int32_t startBar,
                         int32_t bars, int low, int high, bool together = false)
{
    TTrackHeader &track = *song.Track(trackNr);
    track.Setup(name, 2, channel, 0, 100, 0, nullptr, true);
    int index = 0;
    // startBar counts from 0 but BarToTick takes bar numbers, which start at 1 in a new song,
    // hence the + 1. With startBar 0 and bars 4 the part runs from tick 0 to 1535, at 384 ticks a
    // 4/4 bar.
    TPart *part = track.CreatePart("P", song.TaktArtList.BarToTick(startBar + 1),
                                   song.TaktArtList.BarToTick(startBar + bars + 1) - 1, song.BeatStyle, bars,
                                   startBar, index);
    // Message ticks count from the part's start, so PartStart is subtracted. For startBar 2 and
    // bars 3 the last bar is number 5 at tick 1536, the part starts at 768, and the high key is
    // struck at 1536 - 768 + 192 = 960.
    const int32_t last = together ? 0 : song.TaktArtList.BarToTick(startBar + bars) - part->PartStart + 192;
    part->Notes->AddMsg(0, 0x90, uint8_t(low), 100, 0, nullptr);
    part->Notes->AddMsg(96, 0x80, uint8_t(low), 0, 0, nullptr);
    part->Notes->AddMsg(last, 0x90, uint8_t(high), 100, 0, nullptr);
    part->Notes->AddMsg(last + 96, 0x80, uint8_t(high), 0, 0, nullptr);
    return track;
}

TPrintTrackList &PrintTracks(TScoreData &score) { return *score.PrintSection->PrintTrackList; }

} // namespace

TEST(SongScores, EmptySongPrintsAnInstrumentTrackWithA36BarPart)
{
    TTapeSong song("Empty");
    TRegisterCollection arrangements;
    // The song has no parts at all, so the build makes one itself: it shows track 7, gives it part
    // "A" and prints that track alone.
    TScoreData &score = BuildDefaultArrangement(song, arrangements, "/songs/My tune.sng", {});

    ASSERT_EQ(arrangements.Count(), 1);
    EXPECT_EQ(arrangements.Entry(0)->Name, "Arrange");
    EXPECT_EQ(arrangements.Entry(0)->RegTyp, rkScore);
    EXPECT_EQ(arrangements.Entry(0)->Score.get(), &score);
    EXPECT_EQ(score.PrintSection->Ti1, "My tune");

    ASSERT_EQ(PrintTracks(score).Count(), 1);
    const TPrintTrackObject &printTrack = *PrintTracks(score).Track(0);
    EXPECT_EQ(printTrack.TrackNr, 7);
    EXPECT_EQ(printTrack.TrackTitle, "Instrument");
    // The offsets stand in the order yFirst, yNext, ySec, yText, yChord. These are the standard
    // values, of which StaffFromNoteRange can shrink the first two.
    EXPECT_EQ(printTrack.ActiveOffsets, (TTrackOffsets{85, 140, 160, 100, 25}));

    const TTrackHeader &track = *song.Track(7);
    EXPECT_TRUE(track.ShowInMainScore);
    ASSERT_EQ(track.Parts->Count(), 1);
    EXPECT_EQ(track.Parts->Part(0)->PartName, "A");
    EXPECT_EQ(track.Parts->Part(0)->StartTaktNr, 0);
    EXPECT_EQ(track.Parts->Part(0)->TaktNum, 36);
    EXPECT_FALSE(song.Track(1)->ShowInMainScore);   // shown, but without a part

    ASSERT_EQ(score.FieldList->Count(), 1);
    EXPECT_EQ(score.FieldList->Range(0)->BarStart, 0);
    EXPECT_EQ(score.FieldList->Range(0)->BarNum, 36);
}

// The fallback part spans 36 bars from tick 0 whatever number the map gives
// its first bar and wherever the signature changes.
TEST(SongScores, EmptySongsPartEndsThirtySixBarsAfterTickZero)
{
    struct Case {
        const char *name;
        int32_t firstBar;        // of the map's first field
        int32_t threeFourFrom;   // a 3/4 field from this bar on, 0 none
        int32_t barsOfFour;      // of the 36 bars, those in 4/4
    };
    // barsOfFour follows from the other columns: with 3/4 from bar 11, bars 1 to 10 stay in 4/4
    // and the other 26 have three quarters each.
    const Case cases[] = {
        {"4/4 from bar 1", 1, 0, 36},
        {"3/4 from bar 11", 1, 11, 10},
        {"first bar numbered 260", 260, 0, 36},
        {"first bar numbered 9990", 9990, 0, 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTapeSong song("Empty");
        TTaktArtListe &map = song.TaktArtList;
        map.Field(0)->FirstNum = c.firstBar;
        if (c.threeFourFrom)
            map.SetSignatureAt(map.BarToTick(c.threeFourFrom), 1027);
        map.Normalize();
        TRegisterCollection arrangements;
        BuildDefaultArrangement(song, arrangements, "/songs/Empty.sng", {});

        const int32_t quarter = map.TicksPerQuarter();
        const TPart &part = *song.Track(7)->Parts->Part(0);
        EXPECT_EQ(part.PartStart, 0);
        // A part's end tick is inclusive, so it is one less than the next bar's start. The change
        // at bar 11 gives (10 * 4 + 26 * 3) * 96 - 1 = 11327, and 36 bars of 4/4 give 13823, at 96
        // ticks a quarter.
        EXPECT_EQ(part.PartEnd, (c.barsOfFour * 4 + (36 - c.barsOfFour) * 3) * quarter - 1);
    }
}

TEST(SongScores, ShownTracksGetPrintTracksWithOffsetsFromTheirNotes)
{
    TTapeSong song("Three");
    ShownTrack(song, 2, "Melody", 0, 0, 4, 60, 79);    // treble, narrow: both offsets shrink
    ShownTrack(song, 3, "Bass", 1, 0, 6, 28, 50);      // bass clef staff
    ShownTrack(song, 4, "Piano", 2, 2, 8, 36, 84, true);   // two hands: split into two staves
    ShownTrack(song, 5, "Drums", 9, 0, 2, 36, 42);     // drum staff
    // This track has a part, but its last Setup argument, the show flag, is false, so it gets no
    // print track and the count below is 4.
    TTrackHeader &hidden = *song.Track(6);
    hidden.Setup("Pad", 2, 3, 0, 100, 0, nullptr, false);
    int index = 0;
    hidden.CreatePart("P", 0, 383, song.BeatStyle, 1, 0, index);

    TSongScoreDefaults defaults;
    defaults.Strophen = true;
    TRegisterCollection arrangements;
    TScoreData &score = BuildDefaultArrangement(song, arrangements, "three.sng", defaults);

    // One row for each print track, in track order. Key type 0 is a treble staff, 2 a bass staff,
    // 1 the two staves of a piano and 8 a drum staff.
    struct Expected {
        int trackNr;
        uint8_t keyType;
        int32_t yFirst, yNext;
        bool switches;
    } expected[] = {
        {2, 0, 80, 120, true},
        {3, 2, 80, 140, false},
        {4, 1, 85, 140, false},
        {5, 8, 80, 120, false},
    };
    ASSERT_EQ(PrintTracks(score).Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const Expected &e = expected[i];
        const TPrintTrackObject &p = *PrintTracks(score).Track(i);
        SCOPED_TRACE(e.trackNr);
        EXPECT_EQ(p.TrackNr, e.trackNr);
        EXPECT_EQ(p.TrackTitle, song.Track(e.trackNr)->TrackName);
        EXPECT_EQ(p.KeyType, e.keyType);
        EXPECT_EQ(p.ActiveOffsets, (TTrackOffsets{e.yFirst, e.yNext, 160, 100, 25}));
        // The staff pair of key type 1 adds the distance to its second staff, ySec: the piano's
        // height is 85 + 140 + 160 = 385, the melody's 80 + 120 = 200.
        EXPECT_EQ(p.TrackH, e.yFirst + e.yNext + (e.keyType == 1 ? 160 : 0));
        EXPECT_EQ(p.Lyrics, e.switches);
        EXPECT_EQ(p.Chords, e.switches);
        EXPECT_EQ(p.Strophen, e.switches);
        EXPECT_FALSE(p.GlobSymb);
        EXPECT_FALSE(p.Volten);
    }
    EXPECT_EQ(song.Track(4)->SplitKey, 60);
    EXPECT_EQ(song.Track(5)->KeyTyp, 8);
    // The score ends with the bass's last note, in bar 6.
    ASSERT_EQ(score.FieldList->Count(), 1);
    // Part lengths don't count here. The piano's part reaches bar 10, but its two notes sound in
    // bar 3, while the bass strikes its last key in bar 6.
    EXPECT_EQ(score.FieldList->Range(0)->BarNum, 6);
}

TEST(SongScores, AnArrangementEndsWithItsMusic)
{
    // The part starts at bar index 2, so the two empty bars before it count as well: 2 + 3 = 5 and
    // 2 + 12 = 14.
    for (auto [bars, expected] : {std::pair{3, 5}, std::pair{12, 14}}) {
        TTapeSong song("Bars");
        ShownTrack(song, 2, "Lead", 0, 2, bars, 60, 72);
        TRegisterCollection arrangements;
        TScoreData &score = BuildDefaultArrangement(song, arrangements, "bars.sng", {});
        ASSERT_EQ(score.FieldList->Count(), 1);
        EXPECT_EQ(score.FieldList->Range(0)->BarStart, 0);
        EXPECT_EQ(score.FieldList->Range(0)->BarNum, expected) << bars;
    }
}

// One staff for a line, whatever its range, with the clef of the fewest
// ledger lines, or the clef an octave down of an instrument written an octave
// above its sound (a guitar, a bass guitar, a double bass); two staves only
// for notes two hands play together.
TEST(SongScores, StaffFromNoteRange)
{
    struct Case {
        const char *name;
        std::vector<int> keys;   // a sixteenth each, one after another
        bool together;           // all keys struck together, four times
        // The last two are KeyTyp before and after the call. Besides 0, 1 and 2, the expected
        // values are 3 for the treble clef an octave down, 5 for the bass clef an octave down and
        // 6 for the viola's clef.
        uint8_t program, keyBefore, keyAfter;
        // The distances after the call. They start at 85 and 140, and a staff that needs less room
        // above or below gets 80 or 120.
        int32_t yFirst, yNext;
    } cases[] = {
        {"melody", {60, 72, 83, 67}, false, 0, 0, 0, 80, 120},
        {"high melody", {57, 90, 79}, false, 0, 0, 0, 85, 120},
        {"bass line", {30, 43, 61, 50}, false, 0, 0, 2, 80, 140},
        {"left-hand figure", {48, 55, 53, 55, 48, 55, 53, 55}, false, 0, 0, 2, 80, 120},
        {"cello line over two octaves", {36, 43, 52, 60, 69, 64, 55}, false, 42, 0, 2, 85, 140},
        {"viola", {55, 62, 67, 72, 60}, false, 41, 0, 6, 80, 140},
        {"a low viola line the bass clef holds too", {55, 57, 58, 57}, false, 41, 0, 6, 80, 140},
        {"the same line on a piano", {55, 62, 67, 72, 60}, false, 0, 0, 0, 80, 140},
        {"guitar", {52, 55, 59, 64, 67, 71, 64, 59}, false, 25, 0, 3, 80, 120},
        {"two hands", {36, 48, 64, 76}, true, 0, 0, 1, 80, 140},
        {"wide chords on a guitar", {40, 47, 52, 64}, true, 25, 0, 3, 80, 140},
        {"a grand staff chosen stays", {60, 64}, false, 0, 1, 1, 80, 120},
        {"a low clarinet stays in the treble clef", {50, 53, 57, 55}, false, 71, 0, 0, 80, 140},
        {"a low horn reads the bass clef", {45, 50, 53}, false, 60, 0, 2, 80, 120},
        {"a bass guitar reads the bass clef an octave down", {28, 33, 40, 45, 52}, false, 33, 0, 5, 85, 120},
        {"a double bass too", {31, 38, 43, 50}, false, 43, 0, 5, 85, 120},
        {"a trombone reads the bass clef", {45, 50, 53}, false, 57, 0, 2, 80, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTapeSong song("Range");
        TTrackHeader &track = *song.Track(2);
        track.Setup("T", 2, 0, 0, 100, 0, nullptr, true);
        track.SetupByte = c.program;
        track.KeyTyp = c.keyBefore;
        int index = 0;
        TPart &part = *track.CreatePart("P", 0, 383, song.BeatStyle, 1, 0, index);
        // Slot i starts at tick i * 24. A line plays key i in slot i, so 60, 72, 83, 67 start at
        // 0, 24, 48 and 72; a together case repeats all its keys in four slots.
        for (size_t i = 0; i < (c.together ? 4 : c.keys.size()); ++i)
            for (size_t k = 0; k < c.keys.size(); ++k) {
                if (!c.together && k != i)
                    continue;
                part.Notes->AddMsg(int32_t(i) * 24, 0x90, uint8_t(c.keys[k]), 100, 0, nullptr);
                part.Notes->AddMsg(int32_t(i) * 24 + 24, 0x80, uint8_t(c.keys[k]), 0, 0, nullptr);
            }
        // Both are in and out arguments, and the call takes yNext before yFirst. As they have the
        // same type, a swapped pair would still compile.
        int32_t yNext = 140, yFirst = 85;
        EXPECT_TRUE(StaffFromNoteRange(track, part, yNext, yFirst));
        EXPECT_EQ(track.KeyTyp, c.keyAfter);
        EXPECT_EQ(yFirst, c.yFirst);
        EXPECT_EQ(yNext, c.yNext);
    }
    TTapeSong song("Silent");
    TTrackHeader &track = *song.Track(2);
    int index = 0;
    TPart *part = track.CreatePart("P", 0, 383, song.BeatStyle, 1, 0, index);
    int32_t yNext = 140, yFirst = 85;
    EXPECT_FALSE(StaffFromNoteRange(track, *part, yNext, yFirst));
    EXPECT_EQ(yFirst, 85);
}

// A part two hands play is split at middle C: its notes below the split
// take the lower staff's voice, so the lower staff shows them.
TEST(SongScores, AStaffSplitByTheNoteRangeGivesTheLowNotesTheLowerStaffsVoice)
{
    TTapeSong song("Split");
    TTrackHeader &track = ShownTrack(song, 2, "Piano", 0, 0, 1, 38, 84, true);
    int32_t yNext = 140, yFirst = 85;
    ASSERT_TRUE(StaffFromNoteRange(track, *track.Parts->Part(0), yNext, yFirst));
    EXPECT_EQ(track.KeyTyp, 1);
    EXPECT_EQ(track.SplitKey, 60);
    const TMidiCounterColl &notes = *track.Parts->Part(0)->Notes;
    // One counter for each tick: the two note-ons at 0 and the two note-offs at 96. Within tick 0
    // the higher key comes first, although ShownTrack added 38 before 84.
    ASSERT_EQ(notes.Count(), 2);
    EXPECT_EQ(notes.Counter(0)->Msgs.Msg(0)->GetVoice(0), 0);   // key 84
    EXPECT_EQ(notes.Counter(0)->Msgs.Msg(1)->GetVoice(0), 4);   // key 38
}

TEST(SongScores, TransposeChordsInRangeMode)
{
    TTapeSong song("Chords");
    song.ChordList.AddText(0, 0, "C", false);
    song.ChordList.AddText(384, 0, "Am7@#\x01", false);
    song.ChordList.AddText(768, 0, "F#m/A", false);
    song.ChordList.AddText(1152, 0, "???", false);
    song.ChordList.AddText(1536, 0, "G", false);   // at the end tick
    // Moves the chords from tick 0 up to, but not including, 1536 by two semitones, so the last G
    // stays.
    TransposeChords(song, 2, 0, true, true, 1536);

    // German note names: A moved by two semitones is H, the B natural of English spelling. The
    // moved Am7 loses everything from the @ on, and a text that doesn't parse stays as it was.
    const char *expected[] = {"D", "Hm7", "G#m/H", "???", "G"};
    ASSERT_EQ(song.ChordList.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(song.ChordList.Entry(i)->GetText(), expected[i]) << i;
}

TEST(SongScores, TransposeDisplayChordsSpellsForTheMovedKey)
{
    TTapeSong song("Display");
    song.DisplayChordList.AddText(0, 0, "C", false);
    song.DisplayChordList.AddText(384, 0, "G7", false);
    song.ChordList.AddText(0, 0, "C", false);
    // With both flags false the shown chords move, and the end tick 0 sets no limit: G7 at tick
    // 384 moves as well. Three semitones turn C into Eb and G into Bb, here in English spelling.
    TransposeChords(song, 3, 0, false, false, 0);
    EXPECT_EQ(song.DisplayChordList.Entry(0)->GetText(), "Eb");
    EXPECT_EQ(song.DisplayChordList.Entry(1)->GetText(), "Bb7");
    EXPECT_EQ(song.ChordList.Entry(0)->GetText(), "C");   // the other list stays
}

// The chord lane's shift is a row of the step table, as its label says.
TEST(SongScores, TheChordLanesShiftRowMovesTheShownChordsAsItsLabelSays)
{
    // Row 7 repeats row 6's six semitones with a flat in place of the sharp, so from there on a
    // row is one more than its semitones: row 8 is G, seven semitones up, and row 12 is B, eleven
    // up.
    const struct {
        int Row;
        const char *Shown;
    } cases[] = {{0, "C"}, {1, "Db"}, {6, "F#"}, {7, "Gb"}, {8, "G"}, {11, "Bb"}, {12, "B"}};
    for (const auto &c : cases) {
        TTapeSong song("Shift");
        song.DisplayChordList.AddText(0, 0, "C", false);
        TransposeDisplayChords(song, c.Row, false);
        EXPECT_EQ(song.DisplayChordList.Entry(0)->GetText(), c.Shown) << c.Row;
    }
}

TEST(SongScores, AttachChordGripsTakesTheBestGrip)
{
    TGripGrid grid;
    TChordSymbolRec rec;
    std::string root = "Am";
    ASSERT_TRUE(ParseChordSymbol(rec, root, true));
    // The grip is stored under the root and family that the classifier gives for a parsed "Am", so
    // the lookup for the chord texts below reaches the same cell.
    const TGripClass cls = ClassifyChordForGrip(rec);
    auto grip = std::make_unique<TGitiObject>();
    grip->Name = "Am";
    grip->Root = uint8_t(cls.Root);
    grip->Family = uint8_t(cls.Family);
    grip->Grip = {2, 2, gmDot, 3, 2, gmDot, 4, 1, gmDot};
    // Taken before the move below, after which grip is null.
    const std::string code = grip->GripCode();
    grid.Cell(cls.Root, cls.Family).push_back(std::move(grip));

    TStrCounterColl chords;
    // "A m." and "Am@old" end up with the same text: the chord is spelled as Am, and the grip code
    // after the @ is added or replaced.
    chords.AddText(0, 0, "A m.", false);
    chords.AddText(96, 0, "Am@old", false);
    chords.AddText(192, 0, "D", false);     // no grip in the grid
    chords.AddText(288, 0, "???", false);   // does not parse
    AttachChordGrips(chords, grid, true);
    EXPECT_EQ(chords.Entry(0)->GetText(), "Am@" + code);
    EXPECT_EQ(chords.Entry(1)->GetText(), "Am@" + code);
    EXPECT_EQ(chords.Entry(2)->GetText(), "D");
    EXPECT_EQ(chords.Entry(3)->GetText(), "???");
}

TEST(SongScores, GripLibraryFileFallsBackToTheGuitarFile)
{
    const auto folder = std::filesystem::temp_directory_path() / "sonavia_grip_files";
    std::filesystem::create_directories(folder);
    const std::string guitar = (folder / "GitLib.glb").string();
    const std::string ukulele = (folder / "Ukulele.glb").string();
    const std::string own = (folder / "Own.glb").string();
    std::filesystem::remove(ukulele);
    std::ofstream(guitar) << "x";
    std::ofstream(own) << "x";

    EXPECT_EQ(GripLibraryFile(own, ukulele, false, guitar), own);
    // With this flag true the own file isn't considered: the ukulele library comes first, and the
    // guitar file stands in while that one doesn't exist.
    EXPECT_EQ(GripLibraryFile(own, ukulele, true, guitar), guitar);
    std::ofstream(ukulele) << "x";
    EXPECT_EQ(GripLibraryFile(own, ukulele, true, guitar), ukulele);
    std::filesystem::remove(guitar);
    // Neither the named file nor the guitar fallback exists at this point, so the result is an
    // empty string and no exception. The ukulele file does exist, but with the flag false it isn't
    // tried.
    EXPECT_EQ(GripLibraryFile((folder / "none.glb").string(), ukulele, false, guitar), "");
    std::filesystem::remove_all(folder);
}

TEST(SongScores, PendingTracksCountOnlyWhenUnprintedInArrangementZero)
{
    TTapeSong song("Pending");
    ShownTrack(song, 2, "Lead", 0, 0, 4, 60, 72);
    TRegisterCollection arrangements;
    // A track's flag has the index of its number less one: entry 0 is track 1 and entry 63 is
    // track 64.
    TPendingTracks pending{};
    pending[1] = true;   // track 2, printed
    EXPECT_FALSE(AnyPendingUnprinted(arrangements, pending));   // no arrangement 0
    ClearPendingUnprinted(arrangements, pending);
    EXPECT_TRUE(pending[1]);

    BuildDefaultArrangement(song, arrangements, "p.sng", {});
    EXPECT_FALSE(AnyPendingUnprinted(arrangements, pending));
    pending[0] = true;    // track 1 is never asked about
    EXPECT_FALSE(AnyPendingUnprinted(arrangements, pending));
    pending[63] = true;   // track 64, unprinted
    EXPECT_TRUE(AnyPendingUnprinted(arrangements, pending));

    // Clears the flags of tracks that arrangement 0 doesn't print, track 1 among them, and keeps
    // the flag of track 2, which it does print.
    ClearPendingUnprinted(arrangements, pending);
    EXPECT_FALSE(pending[0]);
    EXPECT_TRUE(pending[1]);
    EXPECT_FALSE(pending[63]);

    TRegisterCollection markerFirst;
    // Entry 0 exists here but is a marker and holds no score, so it doesn't count as arrangement
    // 0.
    markerFirst.Add(std::make_unique<TRegisterObject>("Tape", nullptr, rkMarker));
    pending[63] = true;
    EXPECT_FALSE(AnyPendingUnprinted(markerFirst, pending));
}

TEST(SongScores, ApplyScoreTrackSettingsCopiesPrintTracksIntoTrackHeaders)
{
    TTapeSong song("Apply");
    // No print track refers to track 9, so the call switches this flag off: the shown tracks are
    // set anew from the print tracks, not added to.
    song.Track(9)->ShowInMainScore = true;
    TScoreData score(rkScore);
    // The 1 is the key type, and the five numbers after it are the offsets from yFirst to yChord;
    // the checks below expect both back in the header.
    auto printTrack = std::make_unique<TPrintTrackObject>(nullptr, 1, 91, 141, 161, 101, 26);
    printTrack->TrackNr = 3;
    printTrack->SplitKey = 60;
    printTrack->Transpose = -2;
    printTrack->Chords = true;
    printTrack->Lyrics = false;
    // A second set of offsets, kept for the line editor apart from the printed one; the lineEditor
    // argument picks the set that goes into the header.
    printTrack->LEyFirst = 11, printTrack->LEyNext = 12, printTrack->LEySec = 13;
    printTrack->LEyText = 14, printTrack->LeyChord = 15;
    printTrack->ShowNoteSymb = 2;
    printTrack->FromLast = true;
    printTrack->SingleNote = true;
    score.PrintSection->PrintTrackList->Add(std::move(printTrack));

    for (bool lineEditor : {false, true}) {
        ApplyScoreTrackSettings(score, song, lineEditor);
        const TTrackHeader &t = *song.Track(3);
        EXPECT_FALSE(song.Track(9)->ShowInMainScore);
        EXPECT_TRUE(t.ShowInMainScore);
        EXPECT_EQ(t.KeyTyp, 1);
        EXPECT_EQ(t.SplitKey, 60);
        EXPECT_EQ(t.Transpose, -2);
        EXPECT_TRUE(t.ChordsOn);
        EXPECT_FALSE(t.LyricsOn);
        const std::array<int32_t, 5> offsets{t.yFirst, t.yNext, t.ySec, t.yText, t.yChord};
        EXPECT_EQ(offsets, lineEditor ? (std::array<int32_t, 5>{11, 12, 13, 14, 15})
                                      : (std::array<int32_t, 5>{91, 141, 161, 101, 26}));
        EXPECT_EQ(t.MapNr, -1);
        EXPECT_EQ(t.ShowNoteType, 2);
        EXPECT_TRUE(t.FromLastLine);
        EXPECT_FALSE(t.ToNextLine);
        EXPECT_TRUE(t.ShowSingleNoten);
    }

    // 65 is one past track 64 and is refused with an exception.
    score.PrintSection->PrintTrackList->Track(0)->TrackNr = 65;
    EXPECT_THROW(ApplyScoreTrackSettings(score, song, false), ERangeError);
}

TEST(SongScores, DetectBrindoSongFromAnyMetaText)
{
    for (auto [text, brindo] : {std::pair{"Made for BRINDO chords", true}, std::pair{"Brind o", false}}) {
        TTapeSong song("Meta");
        const std::string data = text;
        int index = -1;
        song.MetaEvents.InsertEntry(
            std::make_unique<TMetaStrCounter>(0, 1, reinterpret_cast<const uint8_t *>(data.data()),
                                              int32_t(data.size())),
            index);
        DetectBrindoSong(song);
        EXPECT_EQ(song.BrindoSong, brindo) << text;
    }
}

TEST(SongScores, UpdateArrangementZeroAddsPendingTracksAndTheirBars)
{
    TTapeSong song("Update");
    ShownTrack(song, 2, "Lead", 0, 0, 4, 60, 72);
    TRegisterCollection arrangements;
    TPendingTracks pending{};
    EXPECT_EQ(UpdateArrangementZero(song, arrangements, pending, {}), nullptr);

    TScoreData &score = BuildDefaultArrangement(song, arrangements, "u.sng", {});
    // Bars 8 to 13 counted from 0, so the score has to grow from 4 to 8 + 6 = 14 bars.
    ShownTrack(song, 5, "Horn", 2, 8, 6, 60, 72);   // ends at bar 14
    pending[1] = true;                              // already printed
    pending[4] = true;
    EXPECT_EQ(UpdateArrangementZero(song, arrangements, pending, {}), &score);
    // Every flag is cleared, also that of track 2, which was printed before and isn't added a
    // second time. ClearPendingUnprinted, by contrast, leaves the flag of a printed track set.
    EXPECT_EQ(pending, TPendingTracks{});
    ASSERT_EQ(PrintTracks(score).Count(), 2);
    EXPECT_EQ(PrintTracks(score).Track(1)->TrackNr, 5);
    EXPECT_FALSE(PrintTracks(score).Track(1)->Lyrics);
    // An added track takes the standard offsets. Its narrow range, 60 to 72, doesn't shrink them
    // as the full build does for a narrow melody.
    EXPECT_EQ(PrintTracks(score).Track(1)->ActiveOffsets, (TTrackOffsets{85, 140, 160, 100, 25}));
    EXPECT_EQ(score.FieldList->EndSongBar(), 14);
    EXPECT_EQ(score.FieldList->TotalBars(), 14);
}

namespace {

// Puts a meta text at tick 0 into the song.
void AddMetaText(TTapeSong &song, const std::string &text)
{
    int index = -1;
    song.MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(0, TMetaStrCounterColl::TextType,
                                                                  reinterpret_cast<const uint8_t *>(text.data()),
                                                                  int32_t(text.size())),
                                index);
}

// A note-map library for the test's lifetime.
struct MapLibraryScope {
    // saved takes the global library before the body puts an empty one in its place; the other way
    // round the original would be lost. The destructor puts it back, also when an ASSERT leaves
    // the test early.
    MapLibraryScope() : saved(std::move(NoteMapLibrary)) { NoteMapLibrary = std::make_unique<TNotenMapList>(); }
    ~MapLibraryScope() { NoteMapLibrary = std::move(saved); }
    // The reference is taken before the map moves into the library, and it must not be used after
    // this scope ends.
    TNotenMap &AddMap(const std::string &name, bool drum)
    {
        auto map = std::make_unique<TNotenMap>();
        map->MapName = name;
        map->DrumSound = drum;
        map->Kind = drum ? nmkDrum : nmkPlain;
        TNotenMap &result = *map;
        NoteMapLibrary->Add(std::move(map));
        return result;
    }
    std::unique_ptr<TNotenMapList> saved;
};

} // namespace

TEST(SongScores, BuildScoreDataBuildsArrangementZeroOnceAndThenAddsPendingTracks)
{
    TTapeSong song("/songs/Ballad.sng");
    ShownTrack(song, 2, "Lead", 0, 0, 4, 60, 72);
    // false asks for the printed arrangement, kept in ArrangeList, and true for the working score,
    // kept in WorkScore.
    TScoreData *score = BuildScoreData(song, false, {});
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(song.ArrangeList.Count(), 1);
    EXPECT_EQ(song.ArrangeList.Entry(0)->Score.get(), score);
    EXPECT_EQ(score->PrintSection->Ti1, "Ballad");
    EXPECT_EQ(PrintTracks(*score).Count(), 1);

    ShownTrack(song, 9, "Strings", 3, 0, 16, 50, 70);
    song.ScorePending[8] = true;
    EXPECT_TRUE(AnyPendingUnprinted(song));
    // The existing score comes back under the same address, now with the added print track, its
    // bars raised from 4 to 16 and the flag of track 9 cleared.
    EXPECT_EQ(BuildScoreData(song, false, {}), score);
    EXPECT_EQ(song.ArrangeList.Count(), 1);
    ASSERT_EQ(PrintTracks(*score).Count(), 2);
    EXPECT_EQ(PrintTracks(*score).Track(1)->TrackNr, 9);
    EXPECT_EQ(score->FieldList->EndSongBar(), 16);
    EXPECT_FALSE(song.ScorePending[8]);
    EXPECT_FALSE(AnyPendingUnprinted(song));
}

TEST(SongScores, WorkingScoreTakesTheTracksInUseWithTheirOwnOffsets)
{
    TTapeSong song("work.sng");
    TTrackHeader &lead = ShownTrack(song, 3, "Lead", 0, 0, 12, 60, 72);
    lead.yFirst = 91, lead.yNext = 141, lead.ySec = 161, lead.yText = 101, lead.yChord = 26;
    lead.Transpose = -3;
    lead.KeyTyp = 2;
    // The working score goes by use and not by this flag; the build takes the track in and turns
    // the flag on.
    lead.ShowInMainScore = false;
    TTrackHeader &pad = *song.Track(4);
    pad.Setup("Pad", 2, 2, 0, 100, 0, nullptr, false);   // used, without parts
    ShownTrack(song, 5, "Bass", 1, 0, 2, 30, 40);

    TScoreData *score = BuildScoreData(song, true, {});
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(song.WorkScore.get(), score);
    EXPECT_TRUE(song.ArrangeList.Count() == 0);
    EXPECT_EQ(score->PrintSection->Name, "SequenzerNotation");
    EXPECT_FALSE(score->PrintSection->TFirstPage);

    // Track 1 (no part) is left out; 3, 4 and 5 are in use.
    ASSERT_EQ(PrintTracks(*score).Count(), 3);
    const TPrintTrackObject &p = *PrintTracks(*score).Track(0);
    EXPECT_EQ(p.TrackNr, 3);
    EXPECT_TRUE(lead.ShowInMainScore);
    // The stored clef is kept, although notes from 60 to 72 would fit the treble staff.
    EXPECT_EQ(p.KeyType, 2);
    EXPECT_EQ(p.Transpose, -3);
    EXPECT_EQ(p.ActiveOffsets, (TTrackOffsets{91, 141, 161, 101, 26}));
    EXPECT_EQ((std::array<int32_t, 5>{p.LEyFirst, p.LEyNext, p.LEySec, p.LEyText, p.LeyChord}),
              (std::array<int32_t, 5>{91, 141, 161, 101, 26}));
    EXPECT_TRUE(p.Lyrics);
    EXPECT_TRUE(p.Chords);
    // Without a track list text, lyrics and chords are switched on for the first print track
    // alone, whatever its track number.
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(PrintTracks(*score).Track(i)->Lyrics);
        EXPECT_FALSE(PrintTracks(*score).Track(i)->Chords);
    }
    EXPECT_EQ(PrintTracks(*score).Track(1)->TrackNr, 4);
    EXPECT_EQ(score->FieldList->Range(0)->BarNum, 12);

    // Built once.
    EXPECT_EQ(BuildScoreData(song, true, {}), score);
}

TEST(SongScores, WorkingScoreFollowsTheTrackListText)
{
    MapLibraryScope maps;
    // Drum maps are numbered by themselves from 0: "GM" is 0 and "Brushes" is 1, although
    // "Brushes" is the third map in the library. So MapNr 1 below finds "Brushes".
    maps.AddMap("Melodic", false);
    maps.AddMap("GM", true);
    TNotenMap &second = maps.AddMap("Brushes", true);
    second.nLines = 3;

    TTapeSong song("ts.sng");
    TTrackHeader &drums = ShownTrack(song, 64, "Drums", 9, 0, 20, 36, 42);
    drums.KeyTyp = 8;
    drums.MapNr = 1;
    TTrackHeader &lead = ShownTrack(song, 3, "Lead", 0, 0, 4, 60, 72);
    lead.ChordsOn = true;
    lead.GitiChordsOn = true;
    lead.LyricsOn = false;
    lead.ShowNoteType = 2;
    lead.SmallNoten = true;
    lead.SplitKey = 60;
    lead.Transpose = 5;   // kept, as the text writer stores it in the header
    ShownTrack(song, 5, "Not listed", 1, 0, 4, 60, 72);
    // The list sets which tracks print and in what order, so 64 comes before 3. The empty item
    // after 3 ends it, which leaves track 5 out.
    AddMetaText(song, "$TS:64,3,,5,");

    TScoreData &score = *BuildScoreData(song, true, {});
    ASSERT_EQ(PrintTracks(score).Count(), 2);
    const TPrintTrackObject &d = *PrintTracks(score).Track(0);
    EXPECT_EQ(d.TrackNr, 64);
    EXPECT_EQ(d.KeyType, 8);
    EXPECT_EQ(d.LegacyMapId, 1);
    ASSERT_TRUE(d.NoteMap);
    EXPECT_EQ(d.NoteMap->MapName, "Brushes");
    EXPECT_EQ(d.nMapLine, 3);
    const TPrintTrackObject &l = *PrintTracks(score).Track(1);
    EXPECT_EQ(l.TrackNr, 3);
    EXPECT_TRUE(l.Chords);
    EXPECT_FALSE(l.Lyrics);
    EXPECT_TRUE(l.GitCH);
    EXPECT_EQ(l.ShowNoteSymb, 2);
    EXPECT_TRUE(l.SmallNote);
    EXPECT_EQ(l.SplitKey, 60);
    EXPECT_EQ(l.Transpose, 5);
    EXPECT_EQ(score.FieldList->Range(0)->BarNum, 20);
}

// An item that is no number ends in EConvertError, and a number outside tracks 1 to 64 in
// ERangeError. A valid 3 at the front doesn't save the list, and "$TS:0" is read without a closing
// comma.
TEST(SongScores, ABadTrackListTextEndsTheBuild)
{
    struct Case {
        const char *text;
        bool conversion;
    } cases[] = {{"$TS:3,x,", true}, {"$TS:3,65,", false}, {"$TS:0", false}};
    for (const Case &c : cases) {
        TTapeSong song("bad.sng");
        AddMetaText(song, c.text);
        if (c.conversion)
            EXPECT_THROW(BuildScoreData(song, true, {}), EConvertError) << c.text;
        else
            EXPECT_THROW(BuildScoreData(song, true, {}), ERangeError) << c.text;
        // The exception leaves WorkScore empty, so no half-built score is there for the next call
        // to return.
        EXPECT_FALSE(song.WorkScore) << c.text;
    }
}

TEST(SongScores, BrindoSongBuildsAChordSheetFromTheChordTrack)
{
    MapLibraryScope maps;
    maps.AddMap("GM", true);
    TNotenMap &brindo = maps.AddMap("Brindo Chords", false);
    brindo.Kind = nmkColorNote;
    brindo.nLines = 1;
    brindo.NoSign = true;
    // Each value ties a key to the text printed for it: 48 to "C", 52 to "E", 55 to "G" and 57 to
    // "Am". These texts make up the lyrics checked below.
    brindo.Values->Add(std::make_unique<TMapValue>(48, 60, 0, "C", 0, 0, 0));
    brindo.Values->Add(std::make_unique<TMapValue>(52, 60, 0, "E", 0, 0, 0));
    brindo.Values->Add(std::make_unique<TMapValue>(55, 60, 0, "G", 0, 0, 0));
    brindo.Values->Add(std::make_unique<TMapValue>(57, 60, 0, "Am", 0, 0, 0));

    TTapeSong song("brindo.sng");
    song.BrindoSong = true;
    ShownTrack(song, 2, "Melody", 0, 0, 4, 60, 79);
    ShownTrack(song, 4, "Other", 2, 0, 4, 60, 79);   // not on channel index 0
    // The source of the chord texts. It isn't shown and gets no print track, yet its notes end up
    // as lyrics of track 2.
    TTrackHeader &chords = *song.Track(3);
    chords.Setup("Chords", 2, 1, 0, 100, 0, nullptr, false);
    int index = 0;
    // The part starts at 384 and message ticks count from there, so the chords at 0 and 384 sound
    // at song ticks 384 and 768. The melody's part starts at 0, so its lyrics carry the same
    // numbers.
    TPart *part = chords.CreatePart("C", 384, 1535, song.BeatStyle, 3, 1, index);
    // Added in the order 55, 48, 52, but the text comes out as "C E G ", from the lowest key up,
    // with a space after each name.
    for (int key : {55, 48, 52})
        part->Notes->AddMsg(0, 0x90, uint8_t(key), 90, 0, nullptr);
    part->Notes->AddMsg(96, 0x80, 48, 0, 0, nullptr);   // note-offs only: no text
    part->Notes->AddMsg(384, 0x90, 57, 90, 0, nullptr);

    TScoreData &score = *BuildScoreData(song, false, {});
    ASSERT_EQ(PrintTracks(score).Count(), 1);
    const TPrintTrackObject &p = *PrintTracks(score).Track(0);
    EXPECT_EQ(p.TrackNr, 2);
    EXPECT_FALSE(song.Track(4)->ShowInMainScore);
    EXPECT_EQ(p.ActiveOffsets, (TTrackOffsets{80, 200, 160, 100, 25}));
    EXPECT_TRUE(p.Lyrics && p.Chords && p.Strophen && p.Brindo);
    ASSERT_TRUE(p.NoteMap);
    EXPECT_EQ(p.NoteMap->MapName, "Brindo Chords");
    EXPECT_EQ(p.MapTyp, nmkColorNote);
    EXPECT_EQ(p.nMapLine, 1);
    EXPECT_TRUE(p.NoSign);

    // The chords become lyric texts of the melody's part at their song ticks.
    const TStrCounterColl &lyrics = *song.Track(2)->Parts->Part(0)->Lyrics;
    ASSERT_EQ(lyrics.Count(), 2);
    EXPECT_EQ(lyrics.Entry(0)->Tick, 384);
    EXPECT_EQ(lyrics.Entry(0)->GetText(), "C E G ");
    EXPECT_EQ(lyrics.Entry(0)->GetSuffixCode(), 1);
    EXPECT_EQ(lyrics.Entry(1)->Tick, 768);
    EXPECT_EQ(lyrics.Entry(1)->GetText(), "Am ");

    // The chord-sheet page.
    EXPECT_FALSE(score.Portrait);
    EXPECT_EQ(score.PWith, 7016);
    EXPECT_EQ(score.PHeight, 4960);
    const TPrintSectionData &s = *score.PrintSection;
    EXPECT_DOUBLE_EQ(s.NotSize, 3.2);
    EXPECT_TRUE(s.PageNumOn);
    EXPECT_EQ(s.SLFontNameArray[0], "Arial Black");
    EXPECT_EQ(s.SLHighArray[0], 24);
    EXPECT_EQ(s.Fooder, BrindoServiceAddress);
    EXPECT_EQ(s.TiNext, BrindoServiceAddress);
    EXPECT_TRUE(s.TeL1.empty() && s.TeL2.empty() && s.TeR1.empty() && s.PageString.empty());
}

TEST(SongScores, BrindoChordTextsNeedMapPrintTrackAndSource)
{
    TTapeSong song("none.sng");
    ShownTrack(song, 2, "Melody", 0, 0, 4, 60, 79);
    ShownTrack(song, 3, "Chords", 1, 0, 4, 48, 55);
    // BrindoSong isn't set, so this is an ordinary arrangement, and its Brindo switch can only
    // come from the direct calls below.
    BuildScoreData(song, false, {});
    {
        MapLibraryScope maps;   // no Brindo map
        BrindoChordTexts(song, 2);
        EXPECT_FALSE(PrintTracks(*song.ArrangeList.Entry(0)->Score).Track(0)->Brindo);
    }
    MapLibraryScope maps;
    maps.AddMap("Brindo", false);
    BrindoChordTexts(song, 5);   // not printed
    BrindoChordTexts(song, 2);
    EXPECT_TRUE(PrintTracks(*song.ArrangeList.Entry(0)->Score).Track(0)->Brindo);
}

TEST(SongScores, LyricsToMemo)
{
    TStrCounterColl list;
    list.AddText(0, 0, "Hel-", false);
    list.AddText(96, 0, "lo@C", false);
    list.AddText(192, 0, "\rnext", false);
    list.AddText(288, 0, "world", false);

    // In one-line mode each text loses its @ part and is followed by a space, while hyphens and
    // line breaks stay in.
    const TLyricMemo line = LyricsToMemo(list, true);
    ASSERT_EQ(line.Lines.size(), 1u);
    EXPECT_EQ(line.Lines[0], "Hel- lo \rnext world ");
    // Where each text begins in the line, written into the entries themselves: "Hel- " takes 5
    // characters, "lo " takes 3, and the break with "next" and its space takes 6, which gives 0,
    // 5, 8 and 14.
    const int32_t positions[] = {0, 5, 8, 14};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Entry(i)->Pos, positions[i]) << i;

    const TLyricMemo lines = LyricsToMemo(list, false);
    EXPECT_EQ(lines.Lines, (std::vector<std::string>{"Hello", "world"}));

    TStrCounterColl empty;
    // An empty list still gives one line, an empty one.
    EXPECT_EQ(LyricsToMemo(empty, false).Lines, std::vector<std::string>{""});
}

TEST(SongScores, AttachChordGripsFromTheDataFolderLibrary)
{
    const auto folder = std::filesystem::temp_directory_path() / "sonavia_song_grips";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Both globals are swapped for the test and put back at its end. An ASSERT would return before
    // that, so the checks here are all EXPECT.
    const std::string savedFolder = DataFolder;
    auto savedSettings = std::move(SettingsFile);
    DataFolder = folder.string() + "/";

    TTapeSong song("grips");
    song.ChordList.AddText(0, 0, "Am", false);
    song.ChordList.AddText(384, 0, "???", false);
    EXPECT_FALSE(AttachChordGrips(song, true));   // no library at all
    EXPECT_FALSE(song.Modified);

    const std::string library = (folder / "GitLib.glb").string();
    std::filesystem::copy_file(
        (std::filesystem::path(SONAVIA_TEST_DATA) / "../../../data/GitLib.glb").lexically_normal(), library);
    EXPECT_TRUE(AttachChordGrips(song, true));
    EXPECT_TRUE(song.Modified);
    EXPECT_EQ(song.ChordList.Entry(0)->GetText().rfind("Am@", 0), 0u);
    EXPECT_GT(song.ChordList.Entry(0)->GetText().size(), 3u);
    EXPECT_EQ(song.ChordList.Entry(1)->GetText(), "???");

    // A damaged library changes nothing.
    std::filesystem::resize_file(library, 40);
    TTapeSong damaged("damaged");
    damaged.ChordList.AddText(0, 0, "Am", false);
    // A library cut to 40 bytes raises an exception, unlike a missing one, which only gives false.
    // It comes before a chord text is changed or the song is marked as modified.
    EXPECT_THROW(AttachChordGrips(damaged, true), EReadError);
    EXPECT_EQ(damaged.ChordList.Entry(0)->GetText(), "Am");
    EXPECT_FALSE(damaged.Modified);

    DataFolder = savedFolder;
    SettingsFile = std::move(savedSettings);
    std::filesystem::remove_all(folder);
}

TEST(SongScores, ANewScoreTakesTheStandardPresetAndTheSongTempo)
{
    const auto folder = std::filesystem::temp_directory_path() / "sonavia_song_presets";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Comment1 to Comment3 go to TeL1, TeL2 and TeR1. The number after "[=" is a tempo and is
    // replaced by the song's own: 120 in the preset, 96 in the score.
    std::ofstream(folder / "Layout.ini") << "[Standard Layout]\n  Titel.Comment1=[=120\n  Titel.Comment2=Tempo:\n"
                                         << "  Titel.Comment3=Words and Music\n[]\n";
    TConfigFile settings("", 0);
    TLayoutPresetFile presets(folder.string() + "/", settings);
    TSongScoreDefaults defaults;
    // defaults only points to presets, which therefore has to live until the build is done.
    defaults.Presets = &presets;

    TTapeSong song("/songs/Slow.sng");
    song.GlobalCtrlColl.AddTempo(0, 96);
    TScoreData &score = *BuildScoreData(song, false, defaults);
    EXPECT_EQ(song.MasterTempo, 96);
    EXPECT_EQ(score.PrintSection->Ti1, "Slow");
    EXPECT_EQ(score.PrintSection->TeL1, "[=96");
    EXPECT_EQ(score.PrintSection->TeL2, "Tempo:");
    EXPECT_EQ(score.PrintSection->TeR1, "Words and Music");
    std::filesystem::remove_all(folder);
}

TEST(SongScores, AWorkingScoreComesBackFromTheHeadersAndItsTrackList)
{
    TTapeSong song("round.sng");
    ShownTrack(song, 2, "Lead", 0, 0, 4, 60, 72);
    ShownTrack(song, 6, "Bass", 1, 0, 4, 30, 40);
    TScoreData &built = *BuildScoreData(song, true, {});
    ASSERT_EQ(PrintTracks(built).Count(), 2);   // track 1 is in use but has no part
    // Extract runs before Insert, as an argument is evaluated before the call, so the bass is
    // taken out of the list of two and put back in front of the remaining one.
    PrintTracks(built).Insert(0, PrintTracks(built).Extract(1));   // bass first
    TPrintTrackObject &bass = *PrintTracks(built).Track(0);
    bass.Transpose = 12;
    bass.KeyType = 2;
    bass.Chords = true;
    bass.FromLast = true;
    bass.yFirst = 77;

    // The edits live in the print tracks alone until this call copies them into the track headers.
    // Headers hold no print order; that comes back from the meta texts the next call writes.
    ApplyScoreTrackSettings(song, false);
    built.WriteSongMetaTexts(song.MetaEvents);
    // Without the reset BuildScoreData would return the score it already has. built and bass refer
    // into that score and must not be used from here on.
    song.WorkScore.reset();
    TScoreData &again = *BuildScoreData(song, true, {});
    ASSERT_EQ(PrintTracks(again).Count(), 2);
    const TPrintTrackObject &b = *PrintTracks(again).Track(0);
    EXPECT_EQ(b.TrackNr, 6);
    EXPECT_EQ(b.Transpose, 12);
    EXPECT_EQ(b.KeyType, 2);
    EXPECT_TRUE(b.Chords);
    EXPECT_TRUE(b.FromLast);
    EXPECT_EQ(b.yFirst, 77);
    EXPECT_EQ(PrintTracks(again).Track(1)->TrackNr, 2);
}

// The hands of one keyboard on two tracks print as one group: bar lines
// through both staves and a bracket; other neighbours stay apart.
TEST(SongScores, TheHandsOfOneKeyboardAreGrouped)
{
    // A pair is grouped when the names tell two hands apart and the program is a keyboard's. The
    // fugue voices fail the first condition, and the violins, program 40, fail the second.
    struct Case {
        const char *upper, *lower;
        uint8_t program;
        bool grouped;
    } cases[] = {
        {"Piano right", "Piano left", 0, true},
        {"Organ upper", "Organ lower", 19, true},
        {"Fuga 1", "Fuga 2", 0, false},
        {"Violin right", "Violin left", 40, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upper);
        TTapeSong song("Hands");
        ShownTrack(song, 2, c.upper, 0, 0, 2, 60, 79).SetupByte = c.program;
        ShownTrack(song, 3, c.lower, 0, 0, 2, 36, 55).SetupByte = c.program;
        TRegisterCollection arrangements;
        TScoreData &score = BuildDefaultArrangement(song, arrangements, "hands.sng", {});
        ASSERT_EQ(PrintTracks(score).Count(), 2);
        EXPECT_EQ(PrintTracks(score).Track(0)->ToNext, c.grouped);
        EXPECT_EQ(PrintTracks(score).Track(1)->FromLast, c.grouped);
        EXPECT_FALSE(PrintTracks(score).Track(0)->FromLast);
        EXPECT_FALSE(PrintTracks(score).Track(1)->ToNext);
    }
}

// The family a large score brackets a staff with comes from the stored track
// name: woodwinds before brass and strings, so an English horn or a bass
// clarinet is no horn or bass; a keyboard, a harp or a plain bass none.
TEST(SongScores, InstrumentFamilyOfATrackByItsName)
{
    // Family 1 stands for strings, 2 for voices, 3 for brass, 4 for woodwinds and 0 for no family.
    // Short forms such as "Vln.", "Fl." and "Tbn." count too, and an empty name gives 0.
    const struct {
        const char *Name;
        int Family;
    } cases[] = {
        {"Violin 1", 1},       {"Vln. 2", 1},           {"Viola", 1},         {"Violoncello", 1},
        {"Contrabass", 1},     {"String Ensemble 1", 1}, {"Cb.", 1},           {"Flute", 4},
        {"Fl.", 4},            {"English Horn", 4},     {"Bb Bass Clarinet", 4}, {"Tenor Sax", 4},
        {"Fagott", 4},         {"Horn in F", 3},        {"C Trumpet", 3},     {"Tbn.", 3},
        {"Tuba", 3},           {"Choir Aahs", 2},       {"Soprano", 2},       {"Piano right", 0},
        {"Harp", 0},           {"Bass", 0},             {"Timpani", 0},       {"", 0},
    };
    TTrackHeader track(2);
    for (const auto &c : cases) {
        track.TrackName = c.Name;
        EXPECT_EQ(InstrumentFamilyOf(track), c.Family) << c.Name;
    }
}

// On a guitar a held melody takes voice 0; a bass held under the arpeggio,
// about a beat or longer and at least twice as long as the notes struck
// while it sounds, all above it, takes voice 1 and the notes starting over
// it voice 2; every other accompaniment note stays in voice 1. A chord the
// melody runs into without a break gives the melody its top note.
TEST(SongScores, AGuitarsHeldBassTakesAVoiceOfItsOwnUnderTheArpeggio)
{
    struct Note {
        int32_t On, Length;
        uint8_t Key;
        int32_t Voice;   // expected
    };
    // In the first case bass 45 lasts 288 ticks against eighths of 48, so they take voice 2; at
    // 288 it has ended, and 52 and 57 are back in voice 1. The second fails on length, 96 against
    // 96. In the third, 60 is more than twice 24 but short of a beat, 96. In the fourth, key 40
    // lies below the bass. In the fifth the melody's 68 ends at 96, just as the chord starts; in
    // the last it ends at 72 and the chord starts at 144.
    struct Case {
        const char *Name;
        std::vector<Note> Notes;
    } cases[] = {
        {"a dotted half under running eighths",
         {{0, 192, 72, 0}, {0, 288, 45, 1}, {48, 48, 52, 2}, {96, 48, 57, 2}, {144, 48, 60, 2},
          {192, 96, 69, 0}, {192, 48, 57, 2}, {240, 48, 52, 2}, {288, 96, 64, 0}, {288, 48, 52, 1},
          {336, 48, 57, 1}}},
        {"a bass ringing as long as the arpeggio",
         {{0, 192, 72, 0}, {0, 96, 45, 1}, {48, 96, 52, 1}, {96, 96, 57, 1}, {144, 96, 60, 1}}},
        {"a bass shorter than a beat over sixteenths",
         {{0, 96, 72, 0}, {0, 60, 45, 1}, {24, 24, 52, 1}, {48, 24, 57, 1}, {72, 24, 60, 1}}},
        {"a lower note starting under the bass",
         {{0, 192, 72, 0}, {0, 288, 45, 1}, {48, 48, 52, 1}, {96, 48, 40, 1}, {144, 48, 60, 1}}},
        {"a closing chord the melody runs into",
         {{0, 96, 68, 0}, {24, 24, 52, 1}, {48, 24, 59, 1}, {96, 288, 69, 0}, {96, 288, 60, 1},
          {96, 288, 57, 1}, {96, 288, 45, 1}}},
        {"a closing chord after a rest of the melody",
         {{0, 72, 68, 0}, {24, 24, 52, 1}, {48, 24, 59, 1}, {144, 288, 69, 1}, {144, 288, 60, 1},
          {144, 288, 57, 1}, {144, 288, 45, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TTapeSong song("Guitar");
        TTrackHeader &track = *song.Track(2);
        track.Setup("T", 2, 0, 0, 100, 0, nullptr, true);
        track.SetupByte = 24;
        int index = 0;
        TPart &part = *track.CreatePart("P", 0, 4 * 384 - 1, song.BeatStyle, 4, 0, index);
        for (const Note &n : c.Notes) {
            part.Notes->AddMsg(n.On, 0x90, n.Key, 100, 0, nullptr);
            part.Notes->AddMsg(n.On + n.Length, 0x80, n.Key, 0, 0, nullptr);
        }
        EXPECT_TRUE(AssignHeldVoices(track, 24));
        for (const Note &n : c.Notes) {
            // The message is looked up by tick and key, not by position, because the order inside
            // a tick needn't be the order of adding.
            const TMidiMsg *on = nullptr;
            for (int i = 0; i < part.Notes->Count() && !on; ++i)
                for (int m = 0; m < part.Notes->Counter(i)->Msgs.Count(); ++m) {
                    const TMidiMsg &msg = *part.Notes->Counter(i)->Msgs.Msg(m);
                    // The mask drops the channel from the status byte and leaves the kind of
                    // message, here a note-on.
                    if (part.Notes->Counter(i)->Tick == n.On && (msg.Status & 0xF0) == 0x90 && msg.Data1 == n.Key)
                        on = &msg;
                }
            ASSERT_NE(on, nullptr);
            EXPECT_EQ(on->GetVoice(0), n.Voice) << "key " << int(n.Key) << " at " << n.On;
        }
    }
}

// A voice program (choir aahs, voice oohs, synth voice) makes a staff a
// voice whatever its name; alto, tenor, bass and baritone sing where the
// track plays a voice program or carries words of its own, and otherwise
// stay the instruments they also name.
TEST(SongScores, InstrumentFamilyOfAVoiceByItsProgramOrWords)
{
    // Programs 52 to 54 count as voices and 55 doesn't, as the two "Track 3" rows show. A name
    // that clearly means an instrument wins over program and words: "Violin" on 52 stays a string,
    // and "Alto Sax" with words a woodwind.
    const struct {
        const char *Name;
        uint8_t Program;
        bool Words;
        int Family;
    } cases[] = {
        {"Alto", 52, false, 2},         {"Alto", 65, false, 0},        {"Alto", 0, true, 2},
        {"Alto Sax", 65, true, 4},      {"Tenor", 53, false, 2},       {"Tenor Sax", 66, true, 4},
        {"Tenor Trombone", 57, true, 3}, {"Bass", 52, false, 2},       {"Bass", 33, false, 0},
        {"Bass", 0, true, 2},           {"Bass Guitar", 33, true, 0},  {"Bass Clarinet", 71, true, 4},
        {"Baritone", 54, false, 2},     {"Baritone Sax", 67, false, 4}, {"Track 3", 52, false, 2},
        {"Track 3", 55, false, 0},      {"Violin", 52, false, 1},      {"Piano", 0, true, 0},
    };
    for (const auto &c : cases) {
        TTrackHeader track(2);
        track.TrackName = c.Name;
        track.SetupByte = c.Program;
        track.MidiChannel = 1;
        if (c.Words) {
            // The part is handed over to the track, so its lyrics are reached through Parts
            // afterwards. One text is enough to count as words.
            track.InsertPart(std::make_unique<TPart>("", 0, 383, 0, 2, 1, 0));
            track.Parts->Part(0)->Lyrics->AddText(0, 1, "Ah", false);
        }
        EXPECT_EQ(InstrumentFamilyOf(track), c.Family) << c.Name << " " << int(c.Program) << " " << c.Words;
    }
    TTrackHeader drums(2);   // on the drum channel the program picks a kit
    drums.TrackName = "Track 10";
    drums.SetupByte = 52;
    drums.MidiChannel = 9;
    // Program 52 gives family 2 on another channel, as "Track 3" above shows.
    EXPECT_EQ(InstrumentFamilyOf(drums), 0);
}
