// The band generator: the arrangement each mode lays out, the band
// structure and chord list it unrolls, the faults of the marks (which change
// nothing), the one undo step, and seeded generations of a whole band song
// compared with reviewed dumps.
#include "stylemodel/bandfixture.h"
#include "editing/bandgeneration.h"
#include "editing/songedit.h"
#include "editing/undowindow.h"
#include "foundation/tickresolution.h"
#include "support/golden.h"
#include "song/partkinds.h"
#include "support/songtext.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bandfixture;

namespace {

// Everything of the song a generation may change, as text.
std::string SavedState(TTapeSong &song)
{
    // Joins three dumps into one string, so that a single comparison covers song text, band song
    // and generated tracks, and a mismatch shows in the failure output as readable text.
    return SongTextOf(song) + BandSongDump(song) + GenerationDump(song, 5);
}

// Reads the unrolled structure in item order. A band bar that is played twice is listed twice: a
// repeat with a first ending gives 1, 2, 3, 4, 1, 2, 5.
std::vector<int32_t> StructureBars(const TTapeSong &song)
{
    std::vector<int32_t> bars;
    for (int i = 0; i < song.BandStruct.Count(); ++i)
        bars.push_back(song.BandStruct.Item(i).BandBarNr);
    return bars;
}

// The band songs of the generation dumps: an intro, section A with a repeat
// whose last two bars are its first ending, section B with an al coda, a
// coda and the end; slash, diminished, suspended and silent chords.
const std::vector<BandBarSpec> FullBandSong = {
    {"I", {"C", "", "G7", ""}},
    {"S[", {"C", "", "Am", ""}},
    {"", {"F", "", "G7", ""}},
    {"1", {"Em", "", "A7", ""}},
    {"]", {"Dm7", "", "G7", "G7/F"}},
    {"S", {"F", "", "", ""}},
    {"A", {"G/B", "", "C/E", ""}},
    {"", {"Ddim", "", "G7sus4", "x"}},
    {"C", {"C", "", "F", "G"}},
    {"F", {"C", "", "", ""}},
};

// A song window that only runs undo and redo.
class BandUndoWindow : public TUndoWindow {
public:
    // Takes a reference to the pointer and not the song itself, so the one window built with the
    // fixture follows when a test puts another song behind the pointer.
    explicit BandUndoWindow(TTapeSong *&song) : song_(song) {}
    TTapeSong *WindowSong() override { return song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    // An error reported during undo or redo fails the running test here, since no user is there to
    // see a message.
    void ShowError(const std::string &text) override { ADD_FAILURE() << text; }

private:
    TTapeSong *&song_;
};

// Holds a fresh song and fixture style for each test. Tests that loop over cases call SetUp again
// by hand, which replaces both objects; pointers taken from the earlier song are then dangling.
class BandGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        song = std::make_unique<TTapeSong>("band");
        style = FixtureStyle();
    }
    // Makes a new random source on each call, so the result depends on the seed, mode, song and
    // style but not on how many generations ran before it in the same test.
    int Generate(uint8_t mode, uint32_t seed = 7)
    {
        TGenRandom random(seed);
        return GenerateBand(*song, *style, mode, random);
    }
    // Passing true undoes and false redoes. The pointer is set anew on each call because SetUp may
    // have replaced the song since the last one. The result is handed back so that a loop can run
    // until there is nothing left to undo.
    bool Undo(bool undo)
    {
        songPointer = song.get();
        return UndoRedo(window, undo);
    }
    std::unique_ptr<TTapeSong> song;
    std::unique_ptr<TStyleObject> style;
    // Stays null until Undo sets it. The window below binds to this member by reference, so the
    // two have to live equally long.
    TTapeSong *songPointer = nullptr;
    BandUndoWindow window{songPointer};
};

} // namespace

TEST_F(BandGeneratorTest, EachArrangementLaysOutItsPartsStructureAndLoop)
{
    // One row of the table: band bars and mode go in, the expected parts, structure and loop come
    // out. In a part text the numbers around the plus are its first song bar, counted from 0, and
    // its length in bars, so "B First 2+2" covers the third and fourth bars. The prepare hook runs
    // after the band song is made and before generating, the check hook after the common
    // comparisons.
    struct Case {
        const char *what;
        std::vector<BandBarSpec> bars;
        uint8_t mode;
        std::vector<std::string> parts;      // track 1
        std::vector<int32_t> structure;      // band bar numbers in tick order
        int32_t loopStart, loopEnd;
        std::function<void(TTapeSong &)> prepare = nullptr;
        std::function<void(TTapeSong &)> check = nullptr;
    };
    // Ticks of one 4/4 bar. The loop end is inclusive: in mode A-B-A with four band bars the
    // repeat pass fills song bars 4 to 7, so the loop runs from 4 * 384 = 1536 to 8 * 384 - 1 =
    // 3071. Rows without a loop expect -1 and 0.
    const int32_t bar = 384;
    // The lengths in the part texts have to add up to the length of the structure. With an al coda
    // on bar 2 and the coda on bar 4, the first pass plays 1, 2, 3 (0+3), the last pass stops
    // after 1, 2 (3+2) and the coda plays 4, 5 (5+2): seven bars in all.
    const Case cases[] = {
        {"four bars from a section start to an end mark, mode A",
         {{"S", {"C"}}, {"", {"F"}}, {"", {"G"}}, {"F", {"C"}}}, bandA, {"A First 0+4 23"}, {1, 2, 3, 4}, -1, 0},
        {"the same without a section start: the first bar gets one",
         {{"", {"C"}}, {"", {"F"}}, {"", {"G"}}, {"F", {"C"}}}, bandA, {"A First 0+4 23"}, {1, 2, 3, 4}, -1, 0,
         nullptr,
         [](TTapeSong &s) { EXPECT_EQ(s.BandSong->Bar(0)->StartMarks & TBandBar::bmPartStart, TBandBar::bmPartStart); }},
        {"mode B ends its one pass with repeat-pass patterns",
         {{"S", {"C"}}, {"S", {"F"}}, {"F", {"G"}}}, bandB, {"A Repeat 0+1 8", "B Repeat 1+2 24"}, {1, 2, 3}, -1, 0},
        {"an intro before two sections, mode A-B",
         {{"I", {"C"}}, {"S", {"C"}}, {"S", {"F"}}, {"F", {"G"}}}, bandAB,
         {"Intro 0+1 1", "A First 1+1 6", "B First 2+2 6", "A Last 4+1 8", "B Last 5+2 23"},
         {1, 2, 3, 4, 2, 3, 4}, -1, 0},
        {"eight bars in a repeat without a first ending play twice",
         {{"S[", {"C"}}, {"", {"D"}}, {"", {"E"}}, {"", {"F"}}, {"", {"G"}}, {"", {"A"}}, {"", {"B"}},
          {"]F", {"C"}}},
         bandA, {"A First 0+16 23"}, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}, -1, 0},
        {"a first ending on the repeat's last two bars: the common bars follow it again",
         {{"S[", {"C"}}, {"", {"D"}}, {"1", {"E"}}, {"]", {"F"}}, {"F", {"G"}}}, bandA, {"A First 0+7 23"},
         {1, 2, 3, 4, 1, 2, 5}, -1, 0},
        {"mode A-B-A: first, repeat and last pass, the repeat pass looped",
         {{"S", {"C"}}, {"", {"F"}}, {"S", {"G"}}, {"F", {"C"}}}, bandABA,
         {"A First 0+2 6", "B First 2+2 6", "A Repeat 4+2 8", "B Repeat 6+2 8", "A Last 8+2 6", "B Last 10+2 23"},
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 4 * bar, 8 * bar - 1},
        {"a coda after al coda: the last pass stops at the al coda",
         {{"S", {"C"}}, {"A", {"F"}}, {"", {"G"}}, {"C", {"A"}}, {"F", {"E"}}}, bandAB,
         {"A First 0+3 6", "A Last 3+2 8", "Coda 5+2 24"}, {1, 2, 3, 1, 2, 4, 5}, -1, 0},
        {"bars after the last chord with nothing but the end mark: the song ends with the chord",
         {{"S", {"C"}}, {"", {"F"}}, {"", {}}, {"", {}}, {"F", {}}}, bandA, {"A First 0+2 23"}, {1, 2}, -1, 0},
        {"the same in A-B-A: each pass plays the bars of chords",
         {{"S", {"C"}}, {"", {"F"}}, {"", {}}, {"F", {}}}, bandABA,
         {"A First 0+2 6", "A Repeat 2+2 8", "A Last 4+2 23"}, {1, 2, 1, 2, 1, 2}, 2 * bar, 4 * bar - 1},
        {"a mark on a bar after the last chord keeps the bars as the marks lay them out",
         {{"S", {"C"}}, {"", {"F"}}, {"S", {}}, {"F", {}}}, bandA, {"A First 0+2 6", "B First 2+2 23"},
         {1, 2, 3, 4}, -1, 0},
        {"a section start and a coda on one bar make no empty part",
         {{"S", {"C"}}, {"SC", {"F"}}, {"F", {"G"}}}, bandA, {"A First 0+1 6", "Coda 1+2 23"}, {1, 2, 3}, -1, 0},
        {"a muted track keeps its settings and gets no parts",
         {{"S", {"C"}}, {"F", {"F"}}}, bandA, {}, {1, 2}, -1, 0,
         [](TTapeSong &s) {
             // Only the first accompaniment track is hidden, before the generation runs. Its
             // expected part list is therefore empty, while the check below still finds one part
             // on the track next to it.
             s.Track(FirstAccompanimentTrack)->Condition = NTC_Hide;
             s.Track(FirstAccompanimentTrack)->TrackName = "kept";
         },
         [](TTapeSong &s) {
             EXPECT_EQ(s.Track(FirstAccompanimentTrack)->Condition, NTC_Hide);
             EXPECT_EQ(s.Track(FirstAccompanimentTrack)->TrackName, "kept");
             EXPECT_EQ(s.Track(FirstAccompanimentTrack + 1)->Parts->Count(), 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Called again by hand so that each row starts from an empty song; otherwise the parts and
        // loop of the row before would still be there.
        SetUp();
        MakeBandSong(*song, c.bars);
        if (c.prepare)
            c.prepare(*song);
        // A fault ends the whole test at once, because the comparisons after it would only
        // describe a song that was never generated.
        ASSERT_EQ(Generate(c.mode), bfNone);
        EXPECT_EQ(PartLayout(*song, FirstAccompanimentTrack), c.parts);
        EXPECT_EQ(StructureBars(*song), c.structure);
        EXPECT_EQ(song->PlayBlock.LoopStart, c.loopStart);
        EXPECT_EQ(song->PlayBlock.LoopEnd, c.loopEnd);
        EXPECT_EQ(song->PlayBlock.LoopCount, 0);
        // The other four accompaniment tracks must be laid out like the first. A row with a
        // prepare hook is left out, since that hook makes the first track differ from the rest.
        for (int t = FirstAccompanimentTrack + 1; t < FirstAccompanimentTrack + 5; ++t)
            if (!c.prepare)
                EXPECT_EQ(PartLayout(*song, t), c.parts) << "track " << t;
        if (c.check)
            c.check(*song);
    }
}

TEST_F(BandGeneratorTest, TracksTakeTheInstrumentsAndTheChordListTheBandChords)
{
    MakeBandSong(*song, {{"S", {"C", "", "G7", ""}}, {"F", {"Am", "Dm", "", "G"}}});
    ASSERT_EQ(Generate(bandA), bfNone);
    const struct {
        int track;
        // Channels count from 0, so 9 is the tenth MIDI channel, the one General MIDI keeps for
        // drums.
        uint8_t type, keyType, channel;
    } tracks[] = {{2, 1, 8, 9}, {3, 2, 2, 0}, {4, 2, 1, 1}, {5, 2, 0, 2}, {6, 2, 1, 3}};
    for (const auto &t : tracks) {
        const TTrackHeader &header = *song->Track(t.track);
        EXPECT_EQ(header.TrackType, t.type) << t.track;
        EXPECT_EQ(header.KeyTyp, t.keyType) << t.track;
        EXPECT_EQ(header.MidiChannel, t.channel) << t.track;
        EXPECT_EQ(header.Condition, 0) << t.track;
        // Instruments are matched to tracks by position: the track's distance from the first
        // accompaniment track is the index into the style's list.
        EXPECT_EQ(header.TrackName, style->Instruments[size_t(t.track - FirstAccompanimentTrack)]->Name);
    }
    std::vector<std::string> chords;
    for (const TStrCounter *entry : song->ChordList)
        chords.push_back(std::to_string(entry->Tick) + " " + entry->Text);
    // The four slots of a band bar lie 96 ticks apart, and an empty slot adds no entry. G7 in the
    // third slot falls on 2 * 96 = 192, and G in the fourth slot of the second bar on 384 + 3 * 96
    // = 672.
    EXPECT_EQ(chords, (std::vector<std::string>{"0 C", "192 G7", "384 Am", "480 Dm", "672 G"}));
    EXPECT_EQ(song->BandSong->Bar(0)->Reserved, 1);
    EXPECT_EQ(song->BeatStyle, style->BeatStyle);
}

TEST_F(BandGeneratorTest, StyleBarsFollowTheTimeCodeAndPartsTheSongsBars)
{
    // In these rows the codes 2 to 5 give four sixteenths per unit, so 3 gives 12. The codes from
    // 21 up give two for each unit above 18, so 24 gives (24 - 18) * 2 = 12 as well.
    const struct {
        uint8_t timeCode;
        int32_t sixteenths;
    } codes[] = {{2, 8}, {3, 12}, {4, 16}, {5, 20}, {21, 6}, {24, 12}, {23, 10}, {25, 14}, {27, 18}};
    for (const auto &c : codes)
        EXPECT_EQ(StyleBarSixteenths(c.timeCode), c.sixteenths) << int(c.timeCode);

    // A 3/4 style on a 3/4 song: every part position is three quarters long.
    style = FixtureStyle(3);
    song->TaktArtList.ResetFrom(0, 3, 4);
    // A fourth chord in a band bar has no beat in a 3/4 bar: it is left out.
    MakeBandSong(*song, {{"S", {"C", "D", "E", "A"}}, {"", {"F"}}, {"", {"G"}}, {"F", {"C"}}}, 1);
    ASSERT_EQ(Generate(bandA), bfNone);
    std::string chords;
    for (const TStrCounter *entry : song->ChordList)
        chords += std::to_string(entry->Tick) + ":" + entry->Text + " ";
    // A 3/4 bar has 288 ticks and three slots at 0, 96 and 192. The fourth chord, A, would land on
    // 288, which is already the F of the next bar.
    EXPECT_EQ(chords, "0:C 96:D 192:E 288:F 576:G 864:C ");
    const TPart &part = *song->Track(FirstAccompanimentTrack + 1)->Parts->Part(0);
    EXPECT_EQ(part.PartStart, 0);
    // The end is inclusive: four bars of 288 ticks run from 0 to 1151.
    EXPECT_EQ(part.PartEnd, 4 * 288 - 1);
    // Event ticks count from the start of the part, so they are held against the part's length and
    // not against its position in the song.
    for (const TMidiCounter *counter : *part.Notes)
        EXPECT_LE(counter->Tick, part.PartEnd - part.PartStart) << "an event outside its part";
}

TEST_F(BandGeneratorTest, AFaultNamesItsCodeAndChangesNothing)
{
    // The time code is that of the style. It defaults to 4, and just the last row sets another
    // one, to reach the fault that comes from the style and not from the marks.
    struct Case {
        const char *what;
        std::vector<BandBarSpec> bars;
        int fault;
        uint8_t timeCode = 4;
    };
    // Ten section starts and then an end mark, so the number of sections is the only thing wrong.
    // Nearly all rows that test marks leave out the chords, as the faults do not depend on them.
    const std::vector<BandBarSpec> ten = {{"S"}, {"S"}, {"S"}, {"S"}, {"S"}, {"S"}, {"S"}, {"S"}, {"S"}, {"S"}, {"F"}};
    const Case cases[] = {
        {"the bars run out without an end mark", {{"S", {"C"}}, {"", {"F"}}}, bfNoEnd},
        {"a tenth section start", ten, bfTooManySections},
        {"a second al coda before the coda", {{"S"}, {"A"}, {"A"}, {"C"}, {"F"}}, bfSecondAlCoda},
        {"a second coda", {{"S"}, {"C"}, {"C"}, {"F"}}, bfSecondCoda},
        {"a section start inside a repeat", {{"S["}, {"S"}, {"]F"}}, bfSectionInRepeat},
        {"a coda inside a repeat", {{"S["}, {"C"}, {"]F"}}, bfSectionInRepeat},
        {"a first ending outside a repeat", {{"S"}, {"1"}, {"F"}}, bfRepeatMismatch},
        {"a repeat end without a repeat begin", {{"S"}, {"]"}, {"F"}}, bfRepeatMismatch},
        {"a repeat begin inside a repeat", {{"S["}, {"["}, {"]F"}}, bfNestedRepeat},
        {"an end mark inside a repeat", {{"S["}, {"F"}}, bfEndInRepeat},
        {"an intro followed by the end", {{"I", {"C"}}, {"F", {"G"}}}, bfEndBeforeSection},
        {"a second al coda after the coda", {{"S"}, {"A"}, {"C"}, {"A"}, {"F"}}, bfAlCodaAfterCoda},
        {"a section start after the coda", {{"S"}, {"C"}, {"S"}, {"F"}}, bfSectionAfterCoda},
        {"a first ending with an end mark", {{"S["}, {"1F"}}, bfEndingWithEnd},
        {"a repeat end with an end mark after a first ending", {{"S["}, {"1"}, {"]F"}}, bfEndingWithEnd},
        {"a second first ending in one repeat", {{"S["}, {"1"}, {"1"}, {"]F"}}, bfSecondFirstEnding},
        {"an al coda without a coda", {{"S"}, {"A"}, {"F"}}, bfAlCodaWithoutCoda},
        {"a coda right after the intro", {{"I"}, {"C"}, {"F"}}, bfCodaBeforeSection},
        {"an al coda after a first ending inside a repeat", {{"S["}, {"1"}, {"A"}, {"]"}, {"C"}, {"F"}},
         bfAlCodaAfterEnding},
        {"a 5/4 style", {{"S", {"C"}}, {"F", {"G"}}}, bfStyleTimeCode, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        style = FixtureStyle(c.timeCode);
        MakeBandSong(*song, c.bars);
        // An earlier generation's results are in the song and must stay.
        song->ChordList.AddText(0, 0, "Eb", false);
        song->BandStruct.AddItem(0, 3);
        // A loop start that differs from the -1 expected after a generation without a loop, so a
        // reset of the loop before the fault is found would show up in the comparison.
        song->PlayBlock.LoopStart = 5;
        song->Track(1)->Parts->Add(std::make_unique<TPart>("old", 0, 383, NormalPart, 1, 1, 0));
        // Taken after the older results are put in, so the comparison would notice if they were
        // cleared.
        const std::string before = SavedState(*song);
        TGenRandom random(1);
        // Calls the build step directly, because its result shows both the fault and that no edit
        // was made which could be committed. Mode A-B-A is used for each row.
        TBandGeneration generation = BuildBand(*song, *style, bandABA, random);
        EXPECT_EQ(generation.Fault, c.fault);
        EXPECT_FALSE(generation.Edit);
        EXPECT_EQ(SavedState(*song), before);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    }
}

TEST_F(BandGeneratorTest, AGenerationIsOneUndoStepThatRestoresTheSong)
{
    MakeBandSong(*song, FullBandSong);
    // Gives the song settings and a part of its own before generating. Undo then has to bring back
    // real content and not just empty tracks.
    song->Track(7)->Setup("RECORD", 2, 0, 0, 100, 0, nullptr, true);
    song->Track(2)->Parts->Add(std::make_unique<TPart>("mine", 0, 767, NormalPart, 1, 2, 0));
    const std::string before = SavedState(*song);
    std::vector<TSongChange> heard;
    // Collects each change the song announces. One is expected for the generation and one each for
    // undo and redo, three at the end.
    auto subscription = song->Changes.Subscribe([&](const TSongChange &change) { heard.push_back(change); });
    ASSERT_EQ(Generate(bandABA), bfNone);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_TRUE(song->Modified);
    const std::string after = SavedState(*song);
    // Without a visible difference the undo comparisons below would pass even if undo did nothing.
    ASSERT_NE(after, before);
    Undo(true);
    EXPECT_EQ(SavedState(*song), before);
    Undo(false);
    EXPECT_EQ(SavedState(*song), after);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(BandGeneratorTest, SeededRunsOfChordEditsAndGenerationsUndoToTheFirstState)
{
    MakeBandSong(*song, FullBandSong);
    const std::string first = SavedState(*song);
    // One source feeds the choice of edits and the generations, so the fixed seed repeats the
    // whole run.
    TGenRandom random(2024);
    const char *chords[] = {"C", "Dm7", "G7/B", "F#dim", "Bbmaj7", "x", "E7#9", "Asus4", ""};
    // No more steps than the store keeps, so that undo reaches the first state.
    const int rounds = std::min(12, song->UndoStore.MaxDepth());
    for (int round = 0; round < rounds; ++round) {
        // Every third round generates, the others edit one chord. In twelve rounds these are
        // rounds 2, 5, 8 and 11, and round % 4 passes 2, 1, 0 and 3, so four different mode values
        // are used.
        if (round % 3 == 2) {
            ASSERT_EQ(GenerateBand(*song, *style, uint8_t(round % 4), random), bfNone);
        } else {
            // Bar and slot are drawn in statements of their own. C++ does not fix the order in
            // which arguments are evaluated, so several draws inside one call could give different
            // runs with different compilers. The bar index starts at 0, the slot at 1.
            const int32_t bar = int32_t(random() % uint32_t(FullBandSong.size()));
            const int32_t slot = int32_t(random() % 4) + 1;
            TSongEdit edit(*song, DoBandChordEdit(*song, bar, slot, chords[random() % 9], 31));
            edit.Commit();
        }
    }
    // Runs until undo reports that there is no step left, so the count of steps need not be known
    // here.
    while (Undo(true)) {
    }
    EXPECT_EQ(SavedState(*song), first);
}

TEST_F(BandGeneratorTest, SeededGenerationsOfEachModeMatchTheirReviewedDumps)
{
    const struct {
        uint8_t mode;
        const char *file;
    } modes[] = {{bandA, "band_mode_a.txt"}, {bandB, "band_mode_b.txt"}, {bandAB, "band_mode_ab.txt"},
                 {bandABA, "band_mode_aba.txt"}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.file);
        SetUp();
        MakeBandSong(*song, FullBandSong);
        // The dumps belong to seed 11. Another seed, or a change in how many random numbers the
        // generator draws or in which order, alters the result and with it the comparison.
        ASSERT_EQ(Generate(m.mode, 11), bfNone);
        EXPECT_TRUE(MatchesGoldenText(GenerationDump(*song, 5), std::string(SONAVIA_TEST_DATA "/") + m.file));
        // Every note ends inside its part and no data byte leaves 0..127.
        for (int t = FirstAccompanimentTrack; t < FirstAccompanimentTrack + 5; ++t)
            for (int p = 0; p < song->Track(t)->Parts->Count(); ++p) {
                const TPart &part = *song->Track(t)->Parts->Part(p);
                // Counts the notes still open for each key, anew for each part, so a note may not
                // be carried over into the next part.
                std::array<int, 128> open{};
                for (const TMidiCounter *counter : *part.Notes) {
                    EXPECT_LE(counter->Tick, part.PartEnd - part.PartStart);
                    for (int i = 0; i < counter->Msgs.Count(); ++i) {
                        const TMidiMsg &msg = *counter->Msgs.Msg(i);
                        // Has to stop the test and not merely record a failure, because the value
                        // is used as an index into the 128 counters just below.
                        ASSERT_LE(msg.Data1, 127);
                        ASSERT_LE(msg.Data2, 127);
                        // Status 0x90 opens a note and any other status counts as its end. A key
                        // struck twice needs two ends to come back to zero.
                        open[msg.Data1] += msg.EffectiveStatus() == 0x90 ? 1 : -1;
                    }
                }
                for (int key = 0; key < 128; ++key)
                    EXPECT_EQ(open[size_t(key)], 0) << "track " << t << " part " << part.PartName << " key " << key;
            }
    }
}
