// The piano roll and the keyboard column: their pictures against golden
// recordings, the gestures through real pointer events on small songs, the
// quantise rules as tables at several resolutions, and random gesture runs
// whose every step undoes to the song as it was.
#include "gridfixture.h"
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "controls/controlstyle.h"
#include "desktoppalettes.h"
#include "editing/noteappliers.h"
#include "editing/events/noteclip.h"
#include "editing/undoapply.h"
#include "foundation/colors.h"
#include "foundation/stream.h"
#include "foundation/tickresolution.h"
#include "foundation/valuestream.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/keyroll.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrlibfiles.h"
#include "support/golden.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace seqtest;
using namespace gridtest;

namespace {

// Drives the note grid and the keyboard column as a user would and compares what comes out with
// plain text. The fixture builds a small song, an owner that counts undo steps and records calls,
// a host widget and the grid. Each gesture goes in as pointer, key or direct calls and is read
// back as strings of notes ("start-end:key") and marks ("start:key"). Undo is checked by comparing
// the song's bytes with a snapshot taken before the gesture. Painting is checked against recorded
// drawing calls, and the last tests cover the keyboard column, a large score and the beat rules.
// Ticks are turned into columns by the grid itself, so zoom must be set before a position is
// computed.
constexpr int KgRow = 8;
constexpr int KgTop = 55;   // key 72 in the first row

// The middle pixel line of a key's row, counted down from key 127. Key 60 gives (127 - 60 - 55) *
// 8 + 4 = 100, and key 72 gives 4, the middle of the first row. It holds only while the top row is
// KgTop and the row height KgRow.
int KgY(int key)
{
    return (127 - key - KgTop) * KgRow + KgRow / 2;
}

// Holds one song with its grid and offers the pointer gestures the tests are made of. Make must
// run before a gesture, and may run again in the same test to start over with a new song.
class KeyGridTest : public ::testing::Test {
protected:
    // A song at the resolution with a 4/4 track 1 holding parts over bars
    // 1-4 (edited) and 6-7, notes given as (start, length, key).
    void Make(int32_t ppq, const std::vector<std::array<int32_t, 3>> &notes, QSize size = {640, 200})
    {
        // Teardown runs from the user to the used. The grid is a child widget of the host, and a
        // Qt parent deletes the children it still has, so the grid has to go first or it would be
        // deleted twice. The owner refers to the song and goes before the song is replaced.
        grid_.reset();
        host_.reset();
        owner_.reset();
        song_ = PlainSong(ppq, MakeFieldStyle(4, 4));
        TTrackHeader &track = *song_->Track(1);
        track.Setup("Strings", 2, 0, 0, 100, 0, nullptr, true);
        int index = -1;
        part_ = track.CreatePart("A", 0, BarTick(*song_, 5) - 1, 2, 4, 0, index);
        // Bars 6 and 7 hold a second part on the same track, with bar 5 left empty between the
        // two. It gives the tests a place outside the edited part that still belongs to something.
        other_ = track.CreatePart("B", BarTick(*song_, 6), BarTick(*song_, 8) - 1, 2, 4, 5, index);
        for (const auto &n : notes)
            InsertNoteRecord(*song_, *part_, TNoteMsg(uint8_t(n[2]), 80, 0, n[0], n[1], 0, nullptr, -1));
        // The notes above were put in as set-up. With the store emptied after them, undoing until
        // nothing is left ends at this song and not at an empty part.
        song_->UndoStore.Clear();
        owner_ = std::make_unique<TKgOwner>(*song_);
        host_ = std::make_unique<THost>(false, size);
        grid_ = std::make_unique<TMultiGrid>(host_.get(), KgRow);
        grid_->setGeometry(0, 0, size.width(), size.height());
        grid_->SetOwner(owner_.get());
        owner_->Grid = grid_.get();
        // The fourth value is the zoom in ticks per pixel: 3 at 96 ticks a quarter, 6 at 192. A
        // quarter is thus 32 pixels wide at every resolution, and 640 pixels show five 4/4 bars.
        grid_->SetPart(song_.get(), 1, part_, 3.0 * ppq / 96, KgTop, 127);
        grid_->show();
    }
    // The answer depends on the grid's zoom and scroll position at the moment of the call, so a
    // column taken before SetZoom or SetStartBar no longer fits afterwards.
    int X(int32_t tick) const { return grid_->ColumnOf(tick); }
    void Click(int x, int y, Qt::KeyboardModifiers m = {})
    {
        Press(*grid_, {x, y}, Qt::LeftButton, m);
        Release(*grid_, {x, y}, Qt::LeftButton, m);
    }
    // A full drag with the left button: press, two moves, release, with the same modifiers
    // throughout.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
    {
        Press(*grid_, from, Qt::LeftButton, m);
        // The first move is already on the target's row but only halfway across, so the grid sees
        // an intermediate state that the second move has to replace.
        Move(*grid_, {(from.x() + to.x()) / 2, to.y()}, Qt::LeftButton, m);
        Move(*grid_, to, Qt::LeftButton, m);
        Release(*grid_, to, Qt::LeftButton, m);
    }
    // A held press on a marked note turned into a move (or with Ctrl a copy) to the point.
    void HeldDrag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
    {
        Press(*grid_, from, Qt::LeftButton, m);
        // The hold timer's tick is delivered by hand, which turns the press into a move without
        // waiting for real time to pass.
        grid_->TimerTick(HoldTimerId);
        Move(*grid_, to, Qt::LeftButton, m);
        Release(*grid_, to, Qt::LeftButton, m);
    }

    // Members are destroyed in reverse order of declaration, so the grid goes before its host and
    // both before the owner and the song. Keep this order when adding a field.
    std::unique_ptr<TTapeSong> song_;
    // Both parts were created by the song's track and are plain pointers into it. Each Make
    // replaces the song, so a pointer kept from before that call must not be used.
    TPart *part_ = nullptr;
    TPart *other_ = nullptr;
    std::unique_ptr<TKgOwner> owner_;
    std::unique_ptr<THost> host_;
    std::unique_ptr<TMultiGrid> grid_;
};

// ---- Gestures ------------------------------------------------------------------------------

TEST_F(KeyGridTest, DrawingAndErasingFollowTheNotesOfTheKey)
{
    struct Case {
        const char *Name;
        std::vector<std::array<int32_t, 3>> Notes;
        int32_t From, To;   // ticks of the press and the release on key 60
        const char *After;
        const char *Marks;
    };
    // The ticks are multiples of 3, the ticks per pixel here, so no position is rounded on its way
    // through a column. In the moving case the press at 96 and the release at 192 shift the note
    // by 96: 0-384 becomes 96-480 with its length kept. In the first backwards case the stretch
    // 48-144 is cleared, which leaves 0-48 of the note 0-96.
    const Case cases[] = {
        {"a new note on empty space", {}, 96, 192, "96-192:60", "96:60"},
        {"across two notes: one note from the press",
         {{48, 48, 60}, {150, 30, 60}},
         24,
         240,
         "24-240:60",
         "24:60"},
        {"a drag from a note moves it", {{0, 384, 60}}, 96, 192, "96-480:60", "96:60"},
        {"backwards into a note keeps its first piece", {{0, 96, 60}}, 144, 48, "0-48:60", "0:60"},
        {"backwards across a note and into another keeps the outer piece",
         {{0, 96, 60}, {144, 96, 60}},
         264,
         48,
         "0-48:60",
         "0:60"},
        {"backwards over whole notes deletes them; the next note is selected",
         {{96, 24, 60}, {144, 24, 60}, {144, 24, 62}},
         240,
         48,
         "144-168:62",
         "144:62"},
        {"another key is not touched", {{0, 384, 62}}, 96, 192, "0-384:62 96-192:60", "96:60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Make(96, c.Notes);
        const std::string before = KgBytes(*song_);
        Drag({X(c.From), KgY(60)}, {X(c.To), KgY(60)});
        EXPECT_EQ(KgNotes(*grid_), c.After);
        EXPECT_EQ(KgMarks(*grid_), c.Marks);
        // A second look at the result, independent of the expected text, which each gesture's
        // outcome has to pass whatever notes it left.
        EXPECT_TRUE(KgApart(*grid_));
        EXPECT_LE(owner_->Steps, 1);
        EXPECT_TRUE(grid_->Overlay().empty() || !grid_->HasOverlay(TOverlayKind::Outline));
        // Step(true) undoes one step and returns false when there is none left, so the empty loop
        // unwinds the whole gesture, including one that recorded no step.
        while (owner_->Step(true)) {
        }
        EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
    }
}

TEST_F(KeyGridTest, TheHitTestKeepsToTheRowAndTheNote)
{
    Make(96, {{96, 96, 60}, {96, 96, 59}});
    // The last pixel line of key 60's row hits it; one lower is key 59.
    struct Case {
        int Y;
        int32_t Tick;
        const char *Marks;
    };
    const Case cases[] = {
        {(127 - 60 - KgTop) * KgRow + KgRow - 1, 120, "96:60"},
        {(127 - 60 - KgTop) * KgRow + KgRow, 120, "96:59"},
        {(127 - 60 - KgTop) * KgRow, 120, "96:60"},
        {KgY(60), 90, ""},
        {KgY(61), 120, ""},
    };
    for (const Case &c : cases) {
        // Marks left by the previous case would otherwise show up in the cases that expect none.
        grid_->UnmarkAll(false);
        Click(X(c.Tick), c.Y);
        EXPECT_EQ(KgMarks(*grid_), c.Marks) << c.Y << " " << c.Tick;
    }
}

// The plain click marks the first note and the Ctrl click adds the second. In the Ctrl drag that
// follows, the drawn note begins at 96, the start of the note under the press, and not at the
// pressed tick 120. It ends at 240, short of the note at 288, which stays as it is.
TEST_F(KeyGridTest, CtrlClickUnmarksAndTheDragThenDrawsANote)
{
    Make(96, {{96, 96, 60}, {288, 48, 60}});
    Click(X(120), KgY(60));
    Click(X(300), KgY(60), Qt::ControlModifier);
    EXPECT_EQ(KgMarks(*grid_), "96:60 288:60");
    // A Ctrl press on a marked note unmarks it; the drag draws from there.
    Drag({X(120), KgY(60)}, {X(240), KgY(60)}, Qt::ControlModifier);
    EXPECT_EQ(KgNotes(*grid_), "96-240:60 288-336:60");
    // A hold timer still running after the release could start a move with no button down.
    EXPECT_FALSE(grid_->HoldTimer().isActive());
}

// A move shifts by the distance between press and drop, not to the drop itself. Pressed at 100 and
// dropped at 196, the note moves by 96 ticks, so 96-144 becomes 192-240. Where key 62 already
// holds 200-296, the two overlap and end up as the single note 192-296.
TEST_F(KeyGridTest, HeldMarkedNotesMoveAndCopy)
{
    struct Case {
        const char *Name;
        std::vector<std::array<int32_t, 3>> Notes;
        int32_t PressTick;
        int PressKey;
        int32_t DropTick;
        int DropKey;
        bool Copy;
        const char *After;
    };
    const Case cases[] = {
        {"a move where it started changes nothing", {{96, 48, 60}}, 100, 60, 100, 60, false, "96-144:60"},
        {"up two keys and a quarter on", {{96, 48, 60}}, 100, 60, 196, 62, false, "192-240:62"},
        {"onto a note of the key: one note",
         {{96, 48, 60}, {200, 96, 62}},
         100,
         60,
         196,
         62,
         false,
         "192-296:62"},
        {"left past the part start: clipped", {{48, 96, 60}}, 60, 60, 12, 60, false, "0-96:60"},
        {"a copy keeps the note", {{96, 48, 60}}, 100, 60, 196, 60, true, "96-144:60 192-240:60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Make(96, c.Notes);
        const std::string before = KgBytes(*song_);
        // The hold acts on a marked note, so this click marks it first; the press that follows is
        // the one being held.
        Click(X(c.PressTick), KgY(c.PressKey));
        Press(*grid_, {X(c.PressTick), KgY(c.PressKey)});
        grid_->TimerTick(HoldTimerId);
        EXPECT_EQ(grid_->DragMode, dmMoveDrag);
        // Ctrl is given with the move and the release but not with the press, because a Ctrl press
        // on a marked note would unmark it.
        Move(*grid_, {X(c.DropTick), KgY(c.DropKey)}, Qt::LeftButton, c.Copy ? Qt::ControlModifier : Qt::NoModifier);
        if (c.DropTick != c.PressTick || c.DropKey != c.PressKey)
            EXPECT_TRUE(grid_->HasOverlay(TOverlayKind::DragFeedback));   // the ghosts mid-drag
        Release(*grid_, {X(c.DropTick), KgY(c.DropKey)}, Qt::LeftButton,
                c.Copy ? Qt::ControlModifier : Qt::NoModifier);
        // The ghosts belong to the drag and must be gone once the button is up, also when the note
        // was dropped where it started.
        EXPECT_FALSE(grid_->HasOverlay(TOverlayKind::DragFeedback));
        EXPECT_EQ(KgNotes(*grid_), c.After);
        EXPECT_TRUE(KgApart(*grid_));
        EXPECT_LE(owner_->Steps, 1);
        while (owner_->Step(true)) {
        }
        EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
    }
}

TEST_F(KeyGridTest, MovesKeepNotesThatCannotLand)
{
    // Two notes of a four-note chord moved: exactly they leave their places,
    // and the one reaching a note of its new key merges with it.
    Make(96, {{0, 96, 60}, {0, 96, 64}, {0, 96, 67}, {0, 96, 72}, {1500, 30, 50}});
    // Marks are given by start, end, key and velocity. Keys 60 and 67 are marked, while 64 and 72
    // start at the same tick and must not be taken along.
    grid_->MarkNote(0, 96, 60, 80);
    grid_->MarkNote(0, 96, 67, 80);
    // Rows count downwards, so -4 rows is four keys up. Key 60 arrives on 64 as 48-144 and joins
    // 0-96 there to make 0-144. Key 67 arrives on 71, finds nothing and stays a note of its own.
    grid_->MoveMarkedNotesBy(48, -4, true);
    EXPECT_EQ(KgNotes(*grid_), "0-144:64 0-96:72 48-144:71 1500-1530:50");
    EXPECT_TRUE(KgApart(*grid_));
    // A note pushed past the part's end stays where it was.
    grid_->UnmarkAll(false);
    grid_->MarkNote(1500, 1530, 50, 80);
    // The grid of 48 would put the start at 1548, beyond the part's last tick 1535.
    grid_->LengthGrid = 48;
    grid_->NudgeTicks(1);
    EXPECT_NE(KgNotes(*grid_).find("1500-1530:50"), std::string::npos);
}

// An argument of 1 nudges later and 0 earlier, each by LengthGrid. From 96, one step on gives 120
// and two steps back give 72.
TEST_F(KeyGridTest, NudgesMoveByTheGridInTicks)
{
    Make(96, {{96, 48, 60}});
    // At 7 ticks per pixel the step of 24 ticks is about 3.4 pixels. A nudge worked out in pixels
    // would drift, so exact ticks here show that it is worked out in ticks.
    grid_->SetZoom(7.0);   // no whole number of pixels per sixteenth
    grid_->LengthGrid = 24;
    grid_->MarkNote(96, 144, 60, 80);
    grid_->NudgeTicks(1);
    EXPECT_EQ(KgNotes(*grid_), "120-168:60");
    grid_->NudgeTicks(0);
    grid_->NudgeTicks(0);
    EXPECT_EQ(KgNotes(*grid_), "72-120:60");
    EXPECT_EQ(KgMarks(*grid_), "72:60");
}

TEST_F(KeyGridTest, TouchingNotesNudgedTogetherMergeAndTheMergedNoteKeepsTheFirstNotesAttributes)
{
    // The second note lands on the one the same nudge placed: the merged note
    // takes that note's attributes before the placed note goes again.
    Make(96, {});
    // Both notes carry this attribute, and the notes 0-48 and 48-96 touch. Moved on by 24 they
    // become 24-72 and 72-120, which join to 24-120.
    TAttributeList pushed;
    pushed.SetChgPress(0, true);
    for (const int32_t start : {0, 48})
        InsertNoteRecord(*song_, *part_, TNoteMsg(60, 80, 0, start, 48, 0, &pushed, -1));
    song_->UndoStore.Clear();
    // The two notes went into the part directly, after Make had already given it to the grid.
    // Setting the part again makes the grid take them in.
    grid_->SetPart(song_.get(), 1, part_, 3.0, KgTop, 127);
    const std::string before = KgBytes(*song_);
    grid_->MarkAllNotes();
    grid_->LengthGrid = 24;
    grid_->NudgeTicks(1);
    EXPECT_EQ(KgNotes(*grid_), "24-120:60");
    TPart *part = nullptr;
    int index = -1;
    ASSERT_TRUE(song_->Track(1)->PartAtTick(24, part, index));
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    // The search takes a tick within the part. The part starts at tick 0 of the song, so 24 serves
    // here both as song tick and as part tick.
    ASSERT_EQ(part->Notes->FindNoteStartingAt(24, 60, on, off, onTick, offTick), 1);
    EXPECT_TRUE(on->GetChgPress(0));
    // The states are listed oldest first, one before the nudge and one after, so the whole nudge
    // has to be a single step in both directions.
    EXPECT_TRUE(KgUndoRedoAll(*owner_, {before, KgBytes(*song_)}));
}

// With LengthMode on, a press close to a marked note's end drags its length. A 128th is 96 / 32 =
// 3 ticks, so a drop at 300 is held back to 240 - 3 = 237. A drop at 120 lies inside the note and
// shortens it to 96-120.
TEST_F(KeyGridTest, LengthDragsStopBeforeTheNextNote)
{
    struct Case {
        int32_t DropTick;
        const char *After;
    };
    // Note 96-144 of key 60, the next note of the key at 240.
    const Case cases[] = {
        {300, "96-237:60 240-288:60"},   // one 128th before the next note
        {96, "96-144:60 240-288:60"},    // to or before its start: unchanged
        {120, "96-120:60 240-288:60"},
    };
    for (const Case &c : cases) {
        Make(96, {{96, 48, 60}, {240, 48, 60}});
        grid_->LengthMode = true;
        Click(X(120), KgY(60));
        // Tick 143 is the last one of the note 96-144. The click before it, at 120, is away from
        // the end and marks the note.
        Press(*grid_, {X(143), KgY(60)});
        EXPECT_EQ(grid_->DragMode, dmLengthDrag);
        Move(*grid_, {X(c.DropTick), KgY(60)});
        EXPECT_TRUE(grid_->HasOverlay(TOverlayKind::DragFeedback));
        Release(*grid_, {X(c.DropTick), KgY(60)});
        EXPECT_EQ(KgNotes(*grid_), c.After) << c.DropTick;
    }
}

// The band runs from tick 50 to 200 and from key 65 down to 59, and a note counts by its start.
// The note at 0 starts too early and key 70 lies above the band, which leaves 96:62 and 192:64.
TEST_F(KeyGridTest, TheRubberBandMarksStartsAndKeys)
{
    Make(96, {{0, 48, 60}, {96, 48, 62}, {192, 48, 64}, {96, 48, 70}});
    Press(*grid_, {X(50), KgY(65)}, Qt::LeftButton, Qt::ShiftModifier);
    Move(*grid_, {X(150), KgY(61)}, Qt::LeftButton, Qt::ShiftModifier);
    Move(*grid_, {X(200), KgY(59)}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(grid_->HasOverlay(TOverlayKind::RubberBand));
    Release(*grid_, {X(200), KgY(59)}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(grid_->HasOverlay(TOverlayKind::RubberBand));
    EXPECT_EQ(KgMarks(*grid_), "96:62 192:64");
    // Delete takes them out in one step.
    Key(*grid_, true, Qt::Key_Delete, {});
    EXPECT_EQ(KgNotes(*grid_), "0-48:60 96-144:70");
    EXPECT_EQ(owner_->Steps, 1);
}

// Each case marks the middle note, opens the dialog with Enter and fills it in as a user would.
// Moving the note to key 64 with length 144 would make it 96-240, over the note 192-240 there, so
// that OK changes nothing and records no step. An OK without any change records none either.
TEST_F(KeyGridTest, EnterOpensTheMarkedNoteAndItsOkChangesItInOneStep)
{
    const char *unchanged = "0-48:60 96-144:62 192-240:64";
    struct Case {
        const char *Name;
        std::function<void(TEventDlg &)> Fill;   // null: cancelled
        const char *After;
        const char *Marks;
        int Steps;
        int Velocity = 80;   // of the note at 96
    };
    const Case cases[] = {
        {"key and length",
         [](TEventDlg &d) {
             d.KeyScroller->SetValue(63);
             d.LengthEdit->setText("24");
         },
         "0-48:60 96-120:63 192-240:64", "96:63", 1},
        {"velocity only", [](TEventDlg &d) { d.VelocityScroller->SetValue(100); }, unchanged, "96:62", 1, 100},
        {"untouched", [](TEventDlg &) {}, unchanged, "96:62", 0},
        {"onto the next note of its key",
         [](TEventDlg &d) {
             d.KeyScroller->SetValue(64);
             d.LengthEdit->setText("144");
         },
         unchanged, "96:62", 0},
        {"cancelled", nullptr, unchanged, "96:62", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Make(96, {{0, 48, 60}, {96, 48, 62}, {192, 48, 64}});
        Click(X(120), KgY(62));
        ASSERT_EQ(KgMarks(*grid_), "96:62");
        bool shown = false;
        // The dialog is modal and the key click does not return while it is open. The timer has to
        // be set beforehand, so that its function runs inside the dialog's own event loop and can
        // close it.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TEventDlg *>(QApplication::activeModalWidget());
            // A failed ASSERT here leaves only this function and not the test, which is why the
            // shown flag is checked again after the key click.
            ASSERT_NE(dialog, nullptr);
            shown = true;
            if (!c.Fill) {
                dialog->reject();
                return;
            }
            c.Fill(*dialog);
            dialog->EventOkClick();
        });
        QTest::keyClick(grid_.get(), Qt::Key_Return);
        EXPECT_TRUE(shown);
        EXPECT_EQ(KgNotes(*grid_), c.After);
        EXPECT_EQ(KgMarks(*grid_), c.Marks);
        EXPECT_EQ(owner_->Steps, c.Steps);
        // The text of KgNotes has no velocity in it, so the note at 96 is looked up among the
        // spans. Cases that don't name a velocity expect the 80 that Make gives to each note.
        for (const TNoteSpan &n : grid_->Spans().All())
            if (n.Start == 96)
                EXPECT_EQ(n.Velocity, c.Velocity);
    }
    // Without a marked note Enter opens nothing.
    Make(96, {{0, 48, 60}});
    QTest::keyClick(grid_.get(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(owner_->Steps, 0);
}

// The first copied note lands on the cursor and the others keep their distance: with the cursor at
// 384 the notes 0 and 48 land at 384 and 432. At 1520 the second would start at 1568, past the
// part, and is left out. In a song of 192 ticks a quarter the distance of 48 becomes 96, so 768 is
// followed by 864.
TEST_F(KeyGridTest, CtrlCAndCtrlVPlaceTheMarkedNotesAtTheCursorAsOneStep)
{
    // The part holds bars 1-4 (ticks 0..1535 at 96); the notes at 0 and 48 are copied.
    struct Case {
        const char *Name;
        int32_t Ppq;             // of the song pasted into
        int32_t Cursor;          // song tick
        std::vector<std::array<int32_t, 3>> Others;   // notes beside the copied ones
        const char *Pasted;      // the marks afterwards: what was placed
        int Steps;
    };
    const Case cases[] = {
        {"free place", 96, 384, {}, "384:60 432:62", 1},
        {"one key taken there", 96, 384, {{432, 48, 62}}, "384:60", 1},
        {"at the part's end", 96, 1520, {}, "1520:60", 1},
        {"outside the part", 96, 1600, {}, "", 0},
        {"a song at twice the resolution", 192, 768, {}, "768:60 864:62", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The clip is shared by the whole program and not held by the grid or the song, so notes
        // kept by an earlier case or test would still be in it.
        NoteClip().Clear();
        Make(96, {{0, 48, 60}, {48, 48, 62}});
        Click(X(10), KgY(60));
        Click(X(60), KgY(62), Qt::ControlModifier);
        ASSERT_EQ(KgMarks(*grid_), "0:60 48:62");
        QTest::keyClick(grid_.get(), Qt::Key_C, Qt::ControlModifier);
        // Copying leaves the song alone and must not add an undo step.
        EXPECT_EQ(owner_->Steps, 0);
        EXPECT_EQ(NoteClip().Count(), 2);
        // Into a fresh song: the clip outlives the song it came from.
        std::vector<std::array<int32_t, 3>> notes{{0, c.Ppq / 2, 60}};
        notes.insert(notes.end(), c.Others.begin(), c.Others.end());
        Make(c.Ppq, notes);
        const std::string before = KgBytes(*song_);
        grid_->SetPlayPosition(c.Cursor);
        QTest::keyClick(grid_.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(KgMarks(*grid_), c.Pasted);
        EXPECT_EQ(owner_->Steps, c.Steps);
        if (c.Steps) {
            owner_->Step(true);
            EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
        }
    }
    // A note reaching past the part ends with it.
    NoteClip().Clear();
    Make(96, {{0, 96, 60}});
    Click(X(10), KgY(60));
    QTest::keyClick(grid_.get(), Qt::Key_C, Qt::ControlModifier);
    grid_->SetPlayPosition(1500);
    QTest::keyClick(grid_.get(), Qt::Key_V, Qt::ControlModifier);
    // The part's last tick is 1535 and note ends are written as the first tick after the note. The
    // pasted note would reach 1596 and is cut to 1536.
    EXPECT_EQ(KgNotes(*grid_), "0-96:60 1500-1536:60");
}

// The cut and the paste are separate steps, so a snapshot is taken before the cut and another
// after it. Undoing twice must pass through both in turn, and redoing twice must bring the pasted
// note back.
TEST_F(KeyGridTest, CtrlXCutsTheMarkedNotesAndEachStepUndoesToTheSavedBytes)
{
    NoteClip().Clear();
    Make(96, {{0, 48, 60}, {96, 48, 62}, {192, 48, 64}});
    const std::string saved = KgBytes(*song_);
    // Nothing marked and nothing kept: the keys are not the grid's.
    QTest::keyClick(grid_.get(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(grid_.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(owner_->Steps, 0);
    Click(X(120), KgY(62));
    QTest::keyClick(grid_.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(KgNotes(*grid_), "0-48:60 192-240:64");
    EXPECT_EQ(owner_->Steps, 1);
    const std::string cut = KgBytes(*song_);
    grid_->SetPlayPosition(384);
    QTest::keyClick(grid_.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(KgNotes(*grid_), "0-48:60 192-240:64 384-432:62");
    EXPECT_EQ(owner_->Steps, 2);
    owner_->Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song_), cut), "same");
    owner_->Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song_), saved), "same");
    owner_->Step(false);
    owner_->Step(false);
    EXPECT_EQ(KgNotes(*grid_), "0-48:60 192-240:64 384-432:62");
}

// The palette is set on the host and reaches the grid as its child widget. A freshly made
// TGridColors holds the light colours, which serve as the reference both before the change and
// after the return to light.
TEST_F(KeyGridTest, TheGridTakesItsColoursFromTheDesktopPaletteAndFollowsAChange)
{
    Make(96, {{0, 48, 60}, {96, 48, 62}});
    const TGridColors light;
    EXPECT_EQ(grid_->Colors.PartBack, light.PartBack);
    host_->setPalette(DarkDesktopPalette());
    const TControlColors dark = ControlColors(grid_.get());
    ASSERT_TRUE(dark.Dark);
    // A reference and not a copy: it shows the colours the grid holds at the moment of reading, so
    // the dark checks must come before the palette is set back.
    const TGridColors &c = grid_->Colors;
    EXPECT_EQ(c.PartBack, dark.Base);
    // Notes, marks and lines stand out from the rows they are drawn on.
    for (const uint32_t row : {c.PartBack, c.PartBlackRow}) {
        EXPECT_GE(ContrastRatio(c.NoteColor, row), MinimumTextContrast);
        EXPECT_GE(ContrastRatio(c.MarkColor, row), 3.0);
        EXPECT_GE(ContrastRatio(c.BeatLine, row), 3.0);
    }
    EXPECT_GE(ContrastRatio(c.OtherNoteColor, c.Slot9), 2.0);
    // What the grid draws where the part has no note: its dark row colour.
    const QImage drawn = Grab(*grid_, 1);
    // Key 58 has no note, and tick 300 lies inside the part, so the pixel shows the bare row.
    const QPoint empty(X(300), KgY(58));
    const uint32_t pixel = WinFromColor(drawn.pixelColor(empty));
    EXPECT_TRUE(pixel == c.PartBack || pixel == c.PartBlackRow) << std::hex << pixel;
    if (WritingPictures()) {
        Click(X(120), KgY(62));
        for (double ratio : {1.0, 2.0})
            WritePicture(Grab(*grid_, ratio), "keygrid_dark_" + std::to_string(int(ratio)));
    }
    host_->setPalette(LightDesktopPalette());
    EXPECT_EQ(grid_->Colors.PartBack, light.PartBack);
    EXPECT_EQ(grid_->Colors.NoteColor, light.NoteColor);
}

TEST_F(KeyGridTest, PressesOutsideThePartOpenTheOtherPart)
{
    Make(96, {});
    // Bar 6 starts at tick 1920, which at the 3 ticks per pixel of Make would be column 640, just
    // outside the widget. At 12 ticks per pixel it is column 160 and can be pressed.
    grid_->SetZoom(12.0);
    const int32_t b = BarTick(*song_, 6) + 10;
    Drag({X(b), KgY(60)}, {X(b + 96), KgY(60)});
    ASSERT_FALSE(owner_->Calls.empty());
    // Only the first ten characters are compared; what the owner records after them is left open.
    EXPECT_EQ(owner_->Calls.back().substr(0, 10), "OpenPart 1");
    EXPECT_EQ(KgNotes(*grid_), "");
}

// A step note ends one gap before the tick of the release, and the gap is a 64th: 96 / 16 = 6
// ticks gives 192 - 6 = 186, and 480 / 16 = 30 gives 960 - 30 = 930. Released at 99 the end would
// be 93, before the start at 96, so the note gets one tick.
TEST_F(KeyGridTest, StepNotesAreWrittenAtTheRelease)
{
    struct Case {
        int32_t Ppq;
        int32_t Down, Up;
        const char *After;
    };
    const Case cases[] = {
        {96, 96, 192, "96-186:60"},
        {96, 96, 99, "96-97:60"},     // shorter than the gap: one tick
        {480, 480, 960, "480-930:60"},
        {960, 960, 1920, "960-1860:60"},
    };
    for (const Case &c : cases) {
        Make(c.Ppq, {});
        grid_->StepInput(true, c.Down, 60);
        grid_->UpdateStepNotes(c.Up);
        // While the key is down the note exists as a marker and an entry among the step notes; the
        // release turns it into a real note and takes the marker away.
        EXPECT_TRUE(grid_->HasOverlay(TOverlayKind::Marker));
        EXPECT_EQ(grid_->StepNotes().size(), 1u);
        grid_->StepInput(false, c.Up, 60);
        EXPECT_FALSE(grid_->HasOverlay(TOverlayKind::Marker));
        EXPECT_EQ(KgNotes(*grid_), c.After) << c.Ppq;
    }
    Make(96, {});
    grid_->StepInput(true, 0, 64);
    grid_->CancelStepNotes();
    // Cancelling must still let go of the sounding key, so the last call the owner sees is the
    // key-off.
    EXPECT_EQ(owner_->Calls.back(), "KeyOff 64");
    EXPECT_TRUE(grid_->StepNotes().empty());
}

// ---- Quantise -------------------------------------------------------------------------------

TEST_F(KeyGridTest, QuantiseTables)
{
    // Grids as button indexes (5 sixteenth, 3 eighth, 0 off); ticks from the
    // resolution's lengths.
    struct Case {
        const char *Name;
        int StartIndex, LengthIndex;
        int32_t (*Start)(const TTickerResolution &);
        int32_t (*End)(const TTickerResolution &);
        int32_t (*NewStart)(const TTickerResolution &);
        int32_t (*NewEnd)(const TTickerResolution &, int32_t gap);
    };
    // Times are functions of the resolution, so one table serves all four. At 96, a start of 30
    // goes to 24 on the grid of 24. An end of 126 keeps the length and becomes 120, or with a
    // length grid goes to 120 less the gap of 6, which is 114. In the case of an eighth, start 67
    // and end 68 both round to 48, so the end becomes 96 - 6 = 90.
    const Case cases[] = {
        {"start to the nearest sixteenth, length kept", 5, 0,
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + l.Sixteenth / 4; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + l.Sixteenth / 4 + l.Quarter; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth; },
         [](const TTickerResolution &l, int32_t) -> int32_t { return l.Sixteenth + l.Quarter; }},
        {"halves round to even", 5, 0, [](const TTickerResolution &l) -> int32_t { return l.Sixteenth * 3 / 2; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth * 3 / 2 + l.Eighth; },
         [](const TTickerResolution &l) -> int32_t { return 2 * l.Sixteenth; },
         [](const TTickerResolution &l, int32_t) -> int32_t { return 2 * l.Sixteenth + l.Eighth; }},
        {"end to the grid less the gap", 5, 5, [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + l.Sixteenth / 4; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + l.Sixteenth / 4 + l.Quarter; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth; },
         [](const TTickerResolution &l, int32_t gap) -> int32_t { return 5 * l.Sixteenth - gap; }},
        {"an end at or before the start: one grid long", 3, 3,
         [](const TTickerResolution &l) -> int32_t { return l.Eighth + l.Eighth * 2 / 5; },
         [](const TTickerResolution &l) -> int32_t { return l.Eighth + l.Eighth * 2 / 5 + 1; },
         [](const TTickerResolution &l) -> int32_t { return l.Eighth; },
         [](const TTickerResolution &l, int32_t gap) -> int32_t { return 2 * l.Eighth - gap; }},
        {"off", 0, 0, [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + 3; },
         [](const TTickerResolution &l) -> int32_t { return l.Quarter + 5; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + 3; },
         [](const TTickerResolution &l, int32_t) -> int32_t { return l.Quarter + 5; }},
        {"index 1 is off too", 1, 1, [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + 3; },
         [](const TTickerResolution &l) -> int32_t { return l.Quarter + 5; },
         [](const TTickerResolution &l) -> int32_t { return l.Sixteenth + 3; },
         [](const TTickerResolution &l, int32_t) -> int32_t { return l.Quarter + 5; }},
    };
    for (int32_t ppq : {96, 120, 480, 960}) {
        Make(ppq, {});
        const TTickerResolution l(ppq);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            grid_->SetQuantise(c.StartIndex, c.LengthIndex);
            // QuantiseNote hands its result back through these two and does not touch the part, so
            // the cases need no note and leave nothing behind for the next one.
            int32_t s = 0, e = 0;
            grid_->QuantiseNote(60, c.Start(l), c.End(l), s, e, false);
            EXPECT_EQ(s, c.NewStart(l));
            EXPECT_EQ(e, c.NewEnd(l, grid_->NoteGap()));
        }
        // A gap that scales with the resolution.
        EXPECT_EQ(grid_->NoteGap(), l.SixtyFourth);
    }
}

// Swing works on triplet eighths, 32 ticks at 96 a quarter. The off-beat belongs on the second
// triplet, at 64: starts at 24 and 48 both go there, while 12 falls back to the beat at 0 and a
// start on the next quarter, 96, stays.
TEST_F(KeyGridTest, SwingQuantiseTables)
{
    struct Case {
        const char *Name;
        int32_t (*Start)(const TTickerResolution &);
        int32_t (*NewStart)(const TTickerResolution &);
    };
    const Case cases[] = {
        {"on the bar line: kept", [](const TTickerResolution &) -> int32_t { return 0; },
         [](const TTickerResolution &) -> int32_t { return 0; }},
        {"early in the first eighth: to the bar", [](const TTickerResolution &l) -> int32_t { return l.ThirtySecond; },
         [](const TTickerResolution &) -> int32_t { return 0; }},
        {"late in the first eighth: pushed to the late triplet", [](const TTickerResolution &l) -> int32_t { return l.Sixteenth; },
         [](const TTickerResolution &l) -> int32_t { return 2 * l.EighthTriplet; }},
        {"the second eighth: the late triplet", [](const TTickerResolution &l) -> int32_t { return l.Eighth; },
         [](const TTickerResolution &l) -> int32_t { return 2 * l.EighthTriplet; }},
        {"the second beat", [](const TTickerResolution &l) -> int32_t { return l.Quarter; },
         [](const TTickerResolution &l) -> int32_t { return l.Quarter; }},
    };
    for (int32_t ppq : {96, 120, 480, 960}) {
        Make(ppq, {});
        const TTickerResolution l(ppq);
        // The grid is set in ticks here and not through a button index. With LengthGrid at 0 the
        // length is not quantised, and the check on the end asks no more than that the note has a
        // length.
        grid_->StartGrid = l.EighthTriplet;
        grid_->LengthGrid = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            int32_t s = 0, e = 0;
            grid_->SwingQuantiseNote(60, c.Start(l), c.Start(l) + l.Sixteenth, s, e);
            EXPECT_EQ(s, c.NewStart(l));
            EXPECT_GT(e, s);
        }
    }
}

TEST_F(KeyGridTest, QuantiseOfTheMarksIsOneStepAndRespectsNeighbours)
{
    // On the eighth grid of 48 ticks, 20 goes to 0 and 100 to 96, each with its length kept. The
    // start at 70 would go to 48, inside the 20-60 that the first note held before.
    Make(96, {{20, 40, 60}, {70, 20, 60}, {100, 20, 62}});
    grid_->SetQuantise(3, 0);
    grid_->MarkAllNotes();
    const std::string before = KgBytes(*song_);
    grid_->Quantise(true);
    // The second note of key 60 would start before the first one's end: it stays.
    EXPECT_EQ(KgNotes(*grid_), "0-40:60 70-90:60 96-116:62");
    EXPECT_EQ(KgMarks(*grid_), "0:60 96:62 70:60");   // the quantised first, in marking order
    EXPECT_EQ(owner_->Steps, 1);
    owner_->Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song_), before), "same");
}

// ---- Random gestures --------------------------------------------------------------------------

TEST_F(KeyGridTest, RandomGesturesAreEachOneUndoStep)
{
    // The seeds are constants, so a failing run can be repeated with the same library. The
    // standard fixes the numbers of mt19937 but not how uniform_int_distribution maps them, so
    // another standard library may play other gestures.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Make(96, {{0, 96, 60}, {96, 48, 62}, {240, 96, 64}, {384, 192, 60}, {600, 48, 65}});
        grid_->LengthMode = true;
        // Holds the song's bytes at the start and after each gesture that recorded a step. The
        // list must match the undo steps one for one, or the walk at the end would compare the
        // wrong states.
        std::vector<std::string> states{KgBytes(*song_)};
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        for (int step = 0; step < 40; ++step) {
            // The counter runs on through all forty gestures, so each one is judged by the
            // difference.
            const int before = owner_->Steps;
            const int key = pick(58, 66);
            // Ticks up to 1500 stay inside the edited part, which ends at 1535, and the keys 58 to
            // 66 lie within the visible rows. No gesture here is meant for the other part.
            const int32_t t1 = pick(0, 1500), t2 = pick(0, 1500);
            switch (pick(0, 7)) {
            case 0: Drag({X(std::min(t1, t2)), KgY(key)}, {X(std::max(t1, t2)), KgY(key)}); break;
            case 1: Drag({X(std::max(t1, t2)), KgY(key)}, {X(std::min(t1, t2)), KgY(key)}); break;
            case 2:
                // A click marks the note under it, if there is one. On empty space there is
                // nothing to hold, and the gesture that follows must cope with that too.
                Click(X(t1), KgY(key));
                HeldDrag({X(t1), KgY(key)}, {X(t2), KgY(pick(58, 66))},
                         pick(0, 1) ? Qt::ControlModifier : Qt::NoModifier);
                break;
            case 3:
                grid_->MarkAllNotes();
                grid_->SetQuantise(pick(2, 8), pick(0, 8));
                grid_->Quantise(pick(0, 1) == 0);
                break;
            case 4:
                grid_->MarkNotesInRange(0, t1, 58, 66);
                grid_->LengthGrid = 24;
                pick(0, 1) ? grid_->NudgeRows(pick(-2, 2)) : grid_->NudgeTicks(pick(0, 1));
                break;
            case 5:
                grid_->MarkNotesInRange(0, t1, key, 127);
                grid_->StepInput(true, t2, key);
                grid_->UpdateStepNotes(t2 + pick(-100, 200));
                grid_->StepInput(false, t2, key);
                break;
            case 6:
                Click(X(t1), KgY(key));
                Key(*grid_, true, Qt::Key_Delete, {});
                break;
            default:
                grid_->MarkAllNotes();
                grid_->ChangeMarkedLengths(pick(-60, 60));
                break;
            }
            ASSERT_LE(owner_->Steps - before, 1) << "step " << step;
            ASSERT_TRUE(KgApart(*grid_)) << "step " << step;
            // A gesture may find nothing to do, such as a delete with no mark or a nudge by 0
            // rows. It then records no step and must not add a state.
            if (owner_->Steps > before)
                states.push_back(KgBytes(*song_));
        }
        EXPECT_TRUE(KgUndoRedoAll(*owner_, states));
    }
}

// ---- Pictures ------------------------------------------------------------------------------------

TEST_F(KeyGridTest, TheGridWithMarksOtherPartsOtherTracksAndStepNotes)
{
    // At the zoom of 4 ticks per pixel set below, 520 pixels show 2080 ticks. That reaches past
    // the start of bar 6 at 1920, so the first note of the other part comes into the picture as
    // well.
    Make(96, {{0, 96, 60}, {96, 48, 64}, {192, 192, 67}, {384, 24, 72}, {600, 300, 62}}, {520, 160});
    InsertNoteRecord(*song_, *other_, TNoteMsg(65, 80, 0, 0, 96, 0, nullptr, -1));
    TTrackHeader &second = *song_->Track(2);
    second.Setup("Winds", 2, 1, 0, 100, 0, nullptr, true);
    int index = -1;
    TPart *wind = second.CreatePart("W", 0, BarTick(*song_, 5) - 1, 2, 4, 0, index);
    InsertNoteRecord(*song_, *wind, TNoteMsg(69, 80, 0, 48, 144, 0, nullptr, -1));
    // The part of the second track is put among the song's selected parts, and ShowOtherTracks
    // below is switched on, so that the picture has notes of another track in it. The list owns
    // the entry; the part stays with its track.
    song_->SelectedParts.Add(std::make_unique<TSelListObject>(2, wind));
    grid_->ShowOtherTracks = true;
    grid_->SetZoom(4.0);
    grid_->MarkNote(96, 144, 64, 80);
    grid_->MarkNote(600, 900, 62, 80);
    grid_->StepInput(true, 1200, 70);
    grid_->UpdateStepNotes(1400);
    // Notes were added to the song behind the grid's back after Make, so it has to be told before
    // the drawing is recorded.
    grid_->NotesChanged();
    EXPECT_TRUE(MatchesGoldenText(KgRecorded(*grid_), SONAVIA_TEST_DATA "/keygrid_multi.txt"));
    if (WritingPictures())
        for (double ratio : {1.0, 2.0})
            WritePicture(KgPainted(*grid_, ratio), "keygrid_multi_" + std::to_string(int(ratio)) + ".png");
    // Zoomed in: the thin view-grid lines; zoomed out: every other beat.
    grid_->SetZoom(1.0);
    const std::string near = KgRecorded(*grid_);
    grid_->SetZoom(16.0);
    const std::string far = KgRecorded(*grid_);
    // The recordings must differ, which shows that the zoom changes what is drawn. Only the far
    // one is also held against a golden text.
    EXPECT_NE(near, far);
    EXPECT_TRUE(MatchesGoldenText(far, SONAVIA_TEST_DATA "/keygrid_far.txt"));
}

// Tests hit areas, labels and lit keys of the keyboard column. The song, owner and host are
// declared before the column, so the column is destroyed first and its parent has no child left to
// delete.
TEST(KeyRollTest, KeysLitLabelledAndPlayed)
{
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    song->Track(1)->Setup("Piano", 2, 0, 0, 100, 0, nullptr, true);
    TKgOwner owner(*song);
    THost host(false, {80, 200});
    TKeyRoll roll(&host, KgRow);
    roll.setGeometry(0, 0, 60, 200);
    roll.SetOwner(&owner);
    roll.SetSong(song.get());
    roll.SetTopRow(KgTop);
    roll.SetTrack(1);
    roll.show();
    // The right half on a black key's row: the white key of that half.
    struct Case {
        int X, Y, Key;
    };
    const int m = 30;
    const Case cases[] = {
        {m, KgY(61), 61},
        {m + 5, (127 - 61 - KgTop) * KgRow + 1, 62},
        {m + 5, (127 - 61 - KgTop) * KgRow + KgRow - 1, 60},
        {m + 5, KgY(60), 60},
        {5, -1 - KgTop * KgRow, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roll.KeyAtPoint(c.X, c.Y), c.Key) << c.X << " " << c.Y;
    EXPECT_STREQ(TKeyRoll::KeyLabel(0), "-C2");
    EXPECT_STREQ(TKeyRoll::KeyLabel(60), "C3");
    EXPECT_STREQ(TKeyRoll::KeyLabel(120), "C8");
    EXPECT_STREQ(TKeyRoll::KeyLabel(69), "A");
    roll.ShowKey(true, 60);
    // Key 66 is black while 60 and 71 are white, so the golden text covers both kinds lit.
    roll.ShowKey(true, 66);
    roll.ShowKey(true, 71);
    EXPECT_TRUE(MatchesGoldenText(KgRecorded(roll), SONAVIA_TEST_DATA "/keyroll_lit.txt"));
    if (WritingPictures())
        for (double ratio : {1.0, 2.0})
            WritePicture(KgPainted(roll, ratio), "keyroll_lit_" + std::to_string(int(ratio)) + ".png");
    // Unlit keys paint as before they were lit.
    roll.ShowKey(false, 60);
    roll.ShowKey(false, 66);
    roll.ShowKey(false, 71);
    // A column that was never lit, with the same size, song and top row, gives the reference. A
    // difference would mean that switching a key off left something of its lit state behind.
    TKeyRoll fresh(&host, KgRow);
    fresh.setGeometry(0, 0, 60, 200);
    fresh.SetSong(song.get());
    fresh.SetTopRow(KgTop);
    EXPECT_EQ(KgRecorded(roll), KgRecorded(fresh));
}

}  // namespace

namespace {

// The grid updates its kept picture piece by piece as notes change. After a drawn note, a mark, a
// nudge and an erasing drag, the picture built that way must equal one built anew.
TEST_F(KeyGridTest, AnEditRepaintsOnlyWhatItTouches)
{
    Make(96, {{0, 96, 60}, {192, 96, 64}, {96, 48, 67}});
    (void)Grab(*grid_, 1.0);
    // The first grab has painted the whole picture, so renders counted from here on come from the
    // edits.
    const int before = grid_->PictureRenders();
    Drag({X(100), KgY(62)}, {X(300), KgY(62)});
    Click(X(200), KgY(64));
    grid_->NudgeRows(-1);
    Drag({X(290), KgY(60)}, {X(10), KgY(60)});
    const QImage partial = Grab(*grid_, 1.0);
    EXPECT_GT(grid_->PictureRenders(), before);
    // Tells the grid that the notes as a whole have changed, so the second picture owes nothing to
    // the partial updates it is compared with.
    grid_->NotesChanged();
    EXPECT_EQ(partial, Grab(*grid_, 1.0));
}

// Runs the grid on a real score in place of a handful of notes. The expected counts are lower
// bounds, so what is fixed exactly is the recorded drawing, the single undo step and the bytes
// after undo.
TEST(KeyGridOrchestral, AStringPartInTheKeyGrid)
{
    std::unique_ptr<TTapeSong> song = tapetest::OpenScore("concerto_for_orchestra_1.mid");
    ASSERT_TRUE(song);
    // The part with the most notes: the first violins.
    int trackNr = -1, most = -1;
    TPart *part = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song->Track(t) && i < song->Track(t)->Parts->Count(); ++i) {
            TPart *p = song->Track(t)->Parts->Part(i);
            // Starting from -1, the first part with notes is taken in any case; on a tie the
            // earlier part stays, so the choice is the same in each run.
            if (p->Notes && p->Notes->Count() > most) {
                most = p->Notes->Count();
                part = p;
                trackNr = t;
            }
        }
    ASSERT_NE(part, nullptr);
    TKgOwner owner(*song);
    THost host(false, {800, 320});
    TMultiGrid grid(&host, 8);
    grid.setGeometry(0, 0, 800, 320);
    grid.SetOwner(&owner);
    owner.Grid = &grid;
    const int32_t ppq = song->ppQTickerRes;
    // A zoom of ppq / 24 makes a quarter 24 pixels wide whatever resolution the score was read
    // with.
    grid.SetPart(song.get(), trackNr, part, ppq / 24.0, 40, 127);
    grid.show();
    ASSERT_GT(grid.Spans().Count(), 100);
    const TNoteSpan first = grid.Spans()[0];
    int32_t bar = 0, barStart = 0;
    // Spans count ticks from the start of the part and bars from the start of the song, so the
    // part's start is added before looking up the bar.
    song->TaktArtList.TickToBar(part->PartStart + first.Start, bar, barStart);
    grid.SetStartBar(bar);
    // The widget shows 320 / 8 = 40 rows. Putting the first note's key 20 rows below the top
    // places it near the middle, and the clamp keeps the row valid for keys close to 127.
    grid.SetTopRow(std::clamp(127 - first.Key - 20, 0, 127));
    EXPECT_TRUE(MatchesGoldenText(KgRecorded(grid), SONAVIA_TEST_DATA "/keygrid_orchestral.txt"));
    if (WritingPictures())
        WritePicture(KgPainted(grid, 1.0), "keygrid_orchestral_1.png");
    // Two bars of notes marked and moved a sixteenth on: one step; undone, the song as it was.
    const std::string before = KgBytes(*song);
    // Eight quarters are two bars of 4/4. The key range 0 to 127 takes in all keys, so the start
    // alone decides.
    grid.MarkNotesInRange(first.Start, first.Start + 8 * ppq, 0, 127);
    const size_t marked = grid.MarkedNotes().size();
    ASSERT_GT(marked, 4u);
    grid.MoveMarkedNotesBy(ppq / 4, 0, true);
    EXPECT_EQ(owner.Steps, 1);
    // The same number of marks after the move shows that no marked note was lost or joined to
    // another on the way.
    EXPECT_EQ(grid.MarkedNotes().size(), marked);
    EXPECT_TRUE(KgApart(grid));
    owner.Step(true);
    EXPECT_EQ(KgDiff(KgBytes(*song), before), "same");
}

TEST(GridRules, BeatsOfABarAndHitsOnTheGrid)
{
    struct Case {
        int Numerator, Denominator;
        int32_t Beat, Count;
    };
    // A beat is a quarter at most: 2/2 is counted as four quarters and 3/2 as six, while smaller
    // denominators count in their own value, 48 ticks for an eighth and 24 for a sixteenth. Beat
    // times Count is the length of the bar in every row, for example 6 * 48 = 288 for 6/8.
    const Case cases[] = {{4, 4, 96, 4}, {2, 2, 96, 4}, {3, 4, 96, 3}, {6, 8, 48, 6}, {5, 8, 48, 5},
                          {3, 2, 96, 6}, {7, 16, 24, 7}, {1, 1, 96, 4}};
    for (const Case &c : cases) {
        const TBarBeats beats = BarBeatsOf(MakeFieldStyle(c.Numerator, c.Denominator), 96);
        EXPECT_EQ(beats.Beat, c.Beat) << c.Numerator << "/" << c.Denominator;
        EXPECT_EQ(beats.Count, c.Count) << c.Numerator << "/" << c.Denominator;
    }
}

}  // namespace
