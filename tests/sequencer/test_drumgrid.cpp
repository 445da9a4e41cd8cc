// The drum grid: hits written, painted, deleted, marked, moved by row and
// quantised through real pointer events on the default library's drum kit,
// each edit one undo step; its picture against golden recordings, on a small
// song and on the percussion of the orchestral file.
#include "gridfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "editing/noteappliers.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "support/golden.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

using namespace seqtest;
using namespace gridtest;

namespace {

// Row height in pixels. The grid is built with it and Y() computes with it, so the two must share
// this one value or clicks land in the wrong row.
constexpr int DgRow = 14;

class DrumGridTest : public ::testing::Test {
protected:
    // A 4/4 song with drum track 10: parts over bars 1-4 (edited) and 6-7;
    // hits as (start, length, key).
    void Make(const std::vector<std::array<int32_t, 3>> &hits, QSize size = {640, 200})
    {
        // Make can run several times in one test, so the old objects go in reverse order of their
        // creation: the grid, which was built on the host and given the owner, then the host, then
        // the owner, which refers to the song replaced below.
        grid_.reset();
        host_.reset();
        owner_.reset();
        song_ = PlainSong(96, MakeFieldStyle(4, 4));
        TTrackHeader &track = *song_->Track(10);
        const auto drums = TInstrDef::CreateDrums();
        track.Setup("Drums", 1, 9, 0, 100, 0, drums.get(), true);
        int index = -1;
        // With 96 ticks a quarter a 4/4 bar is 384 ticks, so part A runs from 0 to 1535 and part B
        // from 1920 to 2687. Bar 5 between them belongs to neither.
        part_ = track.CreatePart("A", 0, BarTick(*song_, 5) - 1, 2, 4, 0, index);
        track.CreatePart("B", BarTick(*song_, 6), BarTick(*song_, 8) - 1, 2, 4, 5, index);
        for (const auto &n : hits)
            InsertNoteRecord(*song_, *part_, TNoteMsg(uint8_t(n[2]), 90, 0, n[0], n[1], 0, nullptr, -1));
        // Emptied once the hits are in, so a test that steps back as far as it can stops at this
        // prepared song.
        song_->UndoStore.Clear();
        owner_ = std::make_unique<TKgOwner>(*song_);
        host_ = std::make_unique<THost>(false, size);
        grid_ = std::make_unique<TDrumGrid>(host_.get(), DgRow);
        grid_->setGeometry(0, 0, size.width(), size.height());
        grid_->SetOwner(owner_.get());
        owner_->Grid = grid_.get();
        // At 3 ticks a pixel the default 640 columns show 1920 ticks, exactly bars 1 to 5.
        grid_->SetPart(song_.get(), 10, part_, 3.0, 0, 60);
        // Resolution 3 gives sixteenth cells of 24 ticks. The expected positions in these tests,
        // such as 96 for a click at tick 100, depend on it.
        grid_->SetResolution(3);
        grid_->show();
    }
    int X(int32_t tick) const { return grid_->ColumnOf(tick); }
    // The middle of the row of a kit key.
    int Y(int key) const
    {
        // A missing family or a key outside the kit gives index -1, a row above the kit's first.
        // The result counts from TopRow, so it holds only until the next scroll: index 3 with
        // TopRow 0 gives 3 * 14 + 7 = 49.
        const int index = grid_->NoteFamily ? grid_->NoteFamily->FindByKey(uint8_t(key)) : -1;
        return (index - grid_->TopRow) * DgRow + DgRow / 2;
    }
    void Click(int x, int y, Qt::KeyboardModifiers m = {})
    {
        Press(*grid_, {x, y}, Qt::LeftButton, m);
        Release(*grid_, {x, y}, Qt::LeftButton, m);
    }

    // Members are destroyed from the last to the first, so the grid goes before its host and
    // owner, and the song goes last. Keep this order when adding one.
    std::unique_ptr<TTapeSong> song_;
    // Points into the song's track and is replaced by each Make, so a copy taken before a second
    // Make dangles.
    TPart *part_ = nullptr;
    std::unique_ptr<TKgOwner> owner_;
    std::unique_ptr<THost> host_;
    std::unique_ptr<TDrumGrid> grid_;
};

// Keys of the General MIDI percussion map; KgNotes prints them after the colon.
constexpr int Kick = 36, Snare = 38, HiHat = 42;

// Tick 100 lies in the cell starting at 96 and also inside the hit 96-102 written there, so the
// same point first writes the hit and then meets it.
TEST_F(DrumGridTest, ClicksWriteAndDeleteHits)
{
    Make({});
    ASSERT_NE(grid_->NoteFamily, nullptr);
    ASSERT_EQ(grid_->NoteFamily->FamType, ftDrums);
    const std::string empty = KgBytes(*song_);
    // A click on an empty cell: a hit from the cell start, one sixty-fourth long.
    Click(X(100), Y(Snare));
    EXPECT_EQ(KgNotes(*grid_), "96-102:38");
    EXPECT_EQ(KgMarks(*grid_), "96:38");
    // A Ctrl-click toggles its mark and deletes nothing.
    Click(X(100), Y(Snare), Qt::ControlModifier);
    EXPECT_EQ(KgNotes(*grid_), "96-102:38");
    EXPECT_EQ(KgMarks(*grid_), "");
    Click(X(100), Y(Snare), Qt::ControlModifier);
    EXPECT_EQ(KgMarks(*grid_), "96:38");
    // A plain click on it deletes it.
    Click(X(100), Y(Snare));
    EXPECT_EQ(KgNotes(*grid_), "");
    // The write and the delete count as steps; the two mark toggles between them do not.
    EXPECT_EQ(owner_->Steps, 2);
    // The empty body is intended: Step(true) undoes one step and returns false when nothing is
    // left to undo.
    while (owner_->Step(true)) {
    }
    EXPECT_EQ(KgDiff(KgBytes(*song_), empty), "same");
}

TEST_F(DrumGridTest, DraggingPaintsOneHitPerCell)
{
    Make({});
    Press(*grid_, {X(0), Y(HiHat)});
    // Several moves fall in each 24-tick cell: 10 and 20 in the first, 30 and 40 in the second, up
    // to 100 and 110 in the cell at 96. Five cells are touched, so five hits are expected, however
    // many moves there were.
    for (int32_t t : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110})
        Move(*grid_, {X(t), Y(HiHat)});
    Move(*grid_, {X(100), Y(HiHat)});   // back over a cell just written
    // Mid-drag the hits show as overlay items; the part takes them at the release.
    EXPECT_TRUE(grid_->HasOverlay(TOverlayKind::Marker));
    EXPECT_EQ(KgNotes(*grid_), "");
    Release(*grid_, {X(100), Y(HiHat)});
    EXPECT_FALSE(grid_->HasOverlay(TOverlayKind::Marker));
    EXPECT_EQ(KgNotes(*grid_), "0-6:42 24-30:42 48-54:42 72-78:42 96-102:42");
    EXPECT_EQ(owner_->Steps, 1);
    EXPECT_TRUE(KgApart(*grid_));
}

TEST_F(DrumGridTest, PressesOutsideTheKitAndThePart)
{
    Make({});
    // A row past the kit's entries writes nothing.
    const int rows = grid_->NoteFamily->Count();
    // Only screen rows 0 and 1 still hold kit entries now. The click at y = 3 * 14 + 3 = 45 falls
    // in screen row 3, which would be entry rows + 1.
    grid_->SetTopRow(rows - 2);
    Click(X(100), 3 * DgRow + 3);
    EXPECT_EQ(KgNotes(*grid_), "");
    EXPECT_EQ(owner_->Steps, 0);
    // Right of the part: the neighbouring part opens.
    grid_->SetTopRow(0);
    // At 3 ticks a pixel bar 6, tick 1920, would start just past the last of the 640 columns. At
    // 12 it starts at column 160 and can be clicked.
    grid_->SetZoom(12.0);
    Click(X(BarTick(*song_, 6) + 20), Y(Kick));
    ASSERT_FALSE(owner_->Calls.empty());
    // The call carries a tick on the sixteenth grid, 24 past the bar, though the click aimed at 20
    // past it.
    EXPECT_EQ(owner_->Calls.back(), "OpenPart 10 " + std::to_string(BarTick(*song_, 6) + 24));
    EXPECT_EQ(KgNotes(*grid_), "");
}

TEST_F(DrumGridTest, MovesSnapToTheGridEvenWithoutOne)
{
    struct Case {
        int32_t StartGrid;
        int32_t DropTick;
        const char *After;
    };
    const Case cases[] = {
        {24, 130, "120-126:38"},
        {0, 130, "130-136:38"},   // quantising off: a cell of one tick
    };
    for (const Case &c : cases) {
        // A fresh song and grid for each case, so StartGrid has to be set after this call.
        Make({{96, 6, Snare}});
        grid_->StartGrid = c.StartGrid;
        // The mark repeats the inserted hit: start 96, end 96 + 6, its key, and the 90 that Make
        // gives each note.
        grid_->MarkNote(96, 102, Snare, 90);
        // The shift of 34 ticks brings the hit to 130. With a grid of 24 it settles at 120, with
        // none it stays at 130; its length of 6 is kept in both cases.
        grid_->MoveMarkedNotesBy(c.DropTick - 96, 0, true);
        EXPECT_EQ(KgNotes(*grid_), c.After) << c.StartGrid;
    }
    // Past the kit's first row the hit stays.
    Make({{96, 6, Kick}});
    const int index = grid_->NoteFamily->FindByKey(Kick);
    grid_->MarkNote(96, 102, Kick, 90);
    // The shift aims at entry -1, one above the first. The move is refused, not cut short at row
    // 0.
    grid_->MoveMarkedNotesBy(0, -(index + 1), true);
    EXPECT_EQ(KgNotes(*grid_), "96-102:36");
}

TEST_F(DrumGridTest, RowMovesSkipTakenPlaces)
{
    Make({{0, 6, Kick}, {96, 6, Kick}, {96, 6, Snare}, {192, 6, Kick}});
    const int kickRow = grid_->NoteFamily->FindByKey(Kick), snareRow = grid_->NoteFamily->FindByKey(Snare);
    // The kicks at 0 and 192 change row. The one at 96 stays a kick because a snare already sits
    // at 96, and the whole row move is still a single step.
    grid_->MoveRowHits(kickRow, snareRow, false);
    EXPECT_EQ(KgNotes(*grid_), "0-6:38 96-102:36 96-102:38 192-198:38");
    EXPECT_EQ(owner_->Steps, 1);
    grid_->MoveRowHits(snareRow, kickRow, true);
    EXPECT_TRUE(KgApart(*grid_));
}

TEST_F(DrumGridTest, QuantiseAndLengthKeepHitsApart)
{
    Make({{10, 6, Snare}, {30, 6, Snare}, {100, 6, HiHat}});
    grid_->MarkAllNotes();
    const std::string before = KgBytes(*song_);
    grid_->Quantise(true);
    // Starts go to sixteenths, 10 to 0, 30 to 24 and 100 to 96, and the lengths stay 6.
    EXPECT_EQ(KgNotes(*grid_), "0-6:38 24-30:38 96-102:42");
    EXPECT_EQ(owner_->Steps, 1);
    grid_->MarkAllNotes();
    // The two snares now start 24 ticks apart, so a length of 40 would carry the first into the
    // second unless the edit holds it back.
    grid_->ChangeMarkedLengths(40);
    EXPECT_TRUE(KgApart(*grid_));
    while (owner_->Step(true)) {
    }
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
}

TEST_F(DrumGridTest, WedgesArrowsAndOffGridHits)
{
    Make({{0, 6, Kick}, {96, 96, Kick}, {48, 6, Snare}, {60, 6, Snare}, {0, 6, HiHat}, {24, 6, HiHat}}, {420, 200});
    grid_->SetTopRow(grid_->NoteFamily->FindByKey(Kick) - 1);
    grid_->MarkNote(24, 30, HiHat, 90);
    grid_->ToggleRowHighlight(grid_->NoteFamily->FindByKey(Snare));
    // 60 is two and a half cells of 24, 48 is exactly two. The snares at these ticks put one hit
    // of each sort in the picture.
    EXPECT_FALSE(grid_->OnGrid(60));
    EXPECT_TRUE(grid_->OnGrid(48));
    EXPECT_TRUE(MatchesGoldenText(KgRecorded(*grid_), SONAVIA_TEST_DATA "/drumgrid_hits.txt"));
    // The pictures are written for looking at and are not compared; the recorded text above
    // decides the test.
    if (WritingPictures())
        for (double ratio : {1.0, 2.0})
            WritePicture(KgPainted(*grid_, ratio), "drumgrid_hits_" + std::to_string(int(ratio)) + ".png");
}

TEST(DrumGridOrchestral, ThePercussionWithTheDefaultKit)
{
    std::unique_ptr<TTapeSong> song = tapetest::OpenScore("concerto_for_orchestra_1.mid");
    ASSERT_TRUE(song);
    // The percussion: the track on the drum channel (its cymbal).
    int trackNr = -1;
    TPart *part = nullptr;
    // Tracks count from 1. Testing part in both loop conditions ends the search at the first part
    // with notes, so trackNr and part belong together.
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t) {
        TTrackHeader *track = song->Track(t);
        if (!track || track->MidiChannel != 9 || track->IsUnused())
            continue;
        for (int i = 0; i < track->Parts->Count() && !part; ++i)
            if (track->Parts->Part(i)->Notes && track->Parts->Part(i)->Notes->Count() > 0) {
                part = track->Parts->Part(i);
                trackNr = t;
            }
    }
    ASSERT_NE(part, nullptr);
    // The import gives it a melodic instrument; the default library's kit shows it.
    song->Track(trackNr)->InstrDef = TInstrDef::CreateDrums();
    TKgOwner owner(*song);
    THost host(false, {640, 240});
    TDrumGrid grid(&host, DgRow);
    grid.setGeometry(0, 0, 640, 240);
    grid.SetOwner(&owner);
    owner.Grid = &grid;
    // Dividing the song's resolution by 24 makes a quarter 24 columns wide whatever that
    // resolution is.
    grid.SetPart(song.get(), trackNr, part, song->ppQTickerRes / 24.0, 20, 60);
    grid.show();
    ASSERT_NE(grid.NoteFamily, nullptr);
    ASSERT_GT(grid.Spans().Count(), 0);
    // The view on the first hit.
    const TNoteSpan first = grid.Spans()[0];
    int32_t bar = 0, barStart = 0;
    // A span's start counts from its part, so the part's start is added before the bar is looked
    // up.
    song->TaktArtList.TickToBar(part->PartStart + first.Start, bar, barStart);
    grid.SetStartBar(bar);
    // Leaves four rows above the hit; max keeps the top row at 0 when the hit is among the first
    // rows.
    grid.SetTopRow(std::max(0, grid.NoteFamily->FindByKey(first.Key) - 4));
    EXPECT_TRUE(MatchesGoldenText(KgRecorded(grid), SONAVIA_TEST_DATA "/drumgrid_orchestral.txt"));
    if (WritingPictures())
        WritePicture(KgPainted(grid, 1.0), "drumgrid_orchestral_1.png");
    // Every hit marked, moved a cell on and back: one step each, the song as it was.
    const std::string before = KgBytes(*song);
    grid.MarkAllNotes();
    // One move of a cell; the way back is the undo loop below, not a second move.
    grid.MoveMarkedNotesBy(grid.Cell(), 0, true);
    EXPECT_TRUE(KgApart(grid));
    while (owner.Step(true)) {
    }
    EXPECT_EQ(KgDiff(KgBytes(*song), before), "same");
}

}  // namespace

namespace {

TEST_F(DrumGridTest, OnTheGridCountsFromTheHitsBar)
{
    // 5/8: bar 2 starts at 240, which is no whole number of quarters.
    Make({});
    song_->TaktArtList.ResetFrom(0, 5, 8);
    song_->TaktArtList.RecalcTicks(96);
    grid_->SetResolution(3);   // sixteenths
    struct Case {
        int32_t Tick;
        bool On;
    };
    const Case cases[] = {{240, true}, {264, true}, {252, false}, {240 + 240 + 48, true}, {12, false}};
    for (const Case &c : cases)
        EXPECT_EQ(grid_->OnGrid(c.Tick), c.On) << c.Tick;
    // The triplets tell the two ways of counting apart. 272 is 32 past the bar but no multiple of
    // 32 from the song's start, while 256 is such a multiple but only 16 past the bar. With
    // sixteenths both ways agree, as 240 is ten cells of 24.
    grid_->SetResolution(2);   // eighth triplets: 32 ticks from each bar
    EXPECT_TRUE(grid_->OnGrid(240 + 32));
    EXPECT_FALSE(grid_->OnGrid(256));
}

TEST_F(DrumGridTest, RandomGesturesAreEachOneUndoStep)
{
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Make({{0, 6, Kick}, {96, 6, Snare}, {192, 6, Kick}, {240, 6, HiHat}});
        const int rows = std::min(8, grid_->NoteFamily->Count());
        // Both bounds are included. The gestures share one generator, so an added or removed draw
        // changes what follows it under the same seed.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        // Holds the starting song and then one entry for each undo step, which is what the walk
        // through undo and redo at the end compares against.
        std::vector<std::string> states{KgBytes(*song_)};
        for (int step = 0; step < 30; ++step) {
            const int before = owner_->Steps;
            const int row = pick(0, rows - 1);
            const int y = row * DgRow + DgRow / 2;
            const int x = pick(0, 500);
            switch (pick(0, 5)) {
            case 0: Click(x, y); break;
            case 1:
                Press(*grid_, {x, y});
                // Nine pixels are 27 ticks, more than a cell, so each move lands in another cell.
                // From the largest x the drag ends at column 536, tick 1608, past the end of part
                // A.
                for (int k = 1; k <= 4; ++k)
                    Move(*grid_, {x + 9 * k, y});
                Release(*grid_, {x + 36, y});
                break;
            case 2: grid_->MoveRowHits(row, pick(0, rows - 1), pick(0, 1) == 1); break;
            case 3:
                grid_->MarkAllNotes();
                grid_->MoveMarkedNotesBy(pick(-50, 50), pick(-2, 2), pick(0, 1) == 1);
                break;
            case 4:
                grid_->MarkAllNotes();
                grid_->StartGrid = pick(0, 1) ? 24 : 0;
                grid_->Quantise(pick(0, 1) == 1);
                // StartGrid may just have been set to 0, so the sixteenths are set again for the
                // gestures that follow.
                grid_->SetResolution(3);
                break;
            default:
                Click(x, y, Qt::ControlModifier);
                // The Ctrl-click changes marks without making a step, so together with the
                // deletion this stays within the one step allowed below.
                Key(*grid_, true, Qt::Key_Delete, {});
                break;
            }
            // Zero is allowed too, since a gesture may change nothing, for example a move between
            // equal rows.
            ASSERT_LE(owner_->Steps - before, 1) << "step " << step;
            ASSERT_TRUE(KgApart(*grid_)) << "step " << step;
            if (owner_->Steps > before)
                states.push_back(KgBytes(*song_));
        }
        EXPECT_TRUE(KgUndoRedoAll(*owner_, states));
    }
}

}  // namespace
