// The arrow keys on a marked note move it, one undo step each, and leave the
// view where it is, unless the note leaves the view: then the view follows
// it. The page editor, the line editor and the note grid, each on a song
// opened through the main window, with the keys pressed on the real widgets.
#include "shellfixture.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"
#include "support/songtext.h"

#include <QApplication>
#include <QTest>

class ArrowMoves : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("bach_846.mid", "arrows.tsn");
        ASSERT_NE(song, nullptr);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TScoreEditorForm &ScoreForm(int mode)
    {
        if (!ScoreFormOf(Form().View()))
            Form().SwitchView(3);
        TScoreEditorForm &form = *ScoreFormOf(Form().View())->EditorForm();
        form.SwitchEditorFromPalette(mode);
        return form;
    }
    // Each key moves the marked note as one step, and the view stays as it was.
    void ExpectMovesWithTheViewStill(QWidget &view, const std::function<std::string()> &shown)
    {
        QApplication::setActiveWindow(window_.get());
        view.setFocus(Qt::OtherFocusReason);
        const std::string still = shown();
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            const std::string text = SongTextOf(*song);
            const int steps = song->UndoStore.UndoList().Count();
            QTest::keyClick(&view, key);
            EXPECT_NE(SongTextOf(*song), text);
            EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
            EXPECT_EQ(shown(), still);
        }
    }
    // The first note of the track from the song tick on.
    bool NoteFrom(int track, int32_t from, int32_t &tick, int &key)
    {
        const TPart &part = *song->Track(track)->Parts->Part(0);
        for (int i = part.Notes->LowerBound(from - part.PartStart); i < part.Notes->Count(); ++i) {
            const TMidiCounter &c = *part.Notes->Counter(i);
            for (int j = 0; j < c.Msgs.Count(); ++j)
                if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data2 > 0) {
                    tick = part.PartStart + c.Tick;
                    key = c.Msgs.Msg(j)->Data1;
                    return true;
                }
        }
        return false;
    }

    TTapeSong *song = nullptr;
};

TEST_F(ArrowMoves, ThePageEditorStaysStillUntilTheMarkedNoteLeavesItsView)
{
    TScoreEditor &page = *ScoreForm(4).PageEditor();
    // Zoomed in until the page is wider than the view.
    for (int i = 0; i < 8 && page.GetScrollExtent().width() < 2 * page.width(); ++i)
        page.ZoomIn();
    ASSERT_GE(page.GetScrollExtent().width(), 2 * page.width());
    const int32_t tick = song->TaktArtList.BarToTick(5);
    ASSERT_TRUE(MarkNoteNear(page, tick, 3, 0));
    const auto markRect = [&page] {
        const TMarkPlace &mark = page.Marks().front();
        return QRect(page.ViewPointOf(mark.Page, mark.Area.left(), mark.Area.top()),
                     page.ViewPointOf(mark.Page, mark.Area.right(), mark.Area.bottom()));
    };
    // The note in the middle of the view.
    ASSERT_FALSE(page.Marks().empty());
    page.SetScrollY(page.Strip().ScrollY + markRect().center().y() - page.height() / 2);
    page.SetScrollX(page.Strip().ScrollX + markRect().center().x() - page.width() / 2);
    ExpectMovesWithTheViewStill(page, [&page] {
        return std::to_string(page.Strip().ScrollX) + " " + std::to_string(page.Strip().ScrollY);
    });
    // At the view's left edge, moved left out of it: the view follows.
    page.SetScrollX(page.Strip().ScrollX + markRect().left());
    ASSERT_EQ(markRect().left(), 0);
    const int32_t before = page.Strip().ScrollX;
    QTest::keyClick(&page, Qt::Key_Left);
    EXPECT_LT(page.Strip().ScrollX, before);
    ASSERT_FALSE(page.Marks().empty());
    EXPECT_TRUE(page.rect().contains(markRect())) << "the moved note is in view";
}

TEST_F(ArrowMoves, TheLineEditorStaysStillUntilTheMarkedNoteLeavesTheLine)
{
    TScoreEditorForm &form = ScoreForm(6);
    TLineEditor &line = *form.LineEditor();
    form.ScrollLineTo(4);
    line.repaint();
    // A note of the line's second bar marked, as a click marks it.
    int32_t tick = 0;
    int key = 0;
    ASSERT_TRUE(NoteFrom(3, song->TaktArtList.BarToTick(6) + song->ppQTickerRes, tick, key));
    ASSERT_TRUE(line.MarkNoteAt(3, tick, key));
    ExpectMovesWithTheViewStill(line, [&line] { return std::to_string(line.FirstBar()); });
    // Moved right past the line's end: the line follows and the note stays marked.
    form.ScrollLineTo(0);
    QApplication::setActiveWindow(window_.get());
    line.setFocus(Qt::OtherFocusReason);
    const int32_t firstBar = line.FirstBar();
    for (int i = 0; i < 6 && line.FirstBar() == firstBar; ++i)
        QTest::keyClick(&line, Qt::Key_Right);
    EXPECT_GT(line.FirstBar(), firstBar);
    EXPECT_FALSE(line.Marks().empty());
}

TEST_F(ArrowMoves, TheNoteGridStaysStillUntilTheMarkedNoteLeavesItsRows)
{
    if (!dynamic_cast<TTapeView *>(Form().View()->Widget()))
        Form().SwitchView(2);
    TTapeView &tape = *dynamic_cast<TTapeView *>(Form().View()->Widget());
    TPartRoll &parts = *tape.Arrangement().PartView;
    QApplication::setActiveWindow(window_.get());
    parts.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&parts, Qt::Key_Home);
    while (parts.CurrentTrack < 3)
        QTest::keyClick(&parts, Qt::Key_Down);
    QTest::keyClick(&parts, Qt::Key_Return);
    TMultiGridForm &editor = *static_cast<TEditorForm *>(tape.LowerPanel()->Widget())->GridForm();
    editor.QuantiseLengthBttnClick(3);
    TFirstGridWindow &grid = editor.VisibleGrid();
    // A note of bar 10 in the middle of the grid.
    const TNoteSpans &spans = grid.Spans();
    const int32_t at = song->TaktArtList.BarToTick(10) - grid.PartStartTick();
    size_t found = 0;
    while (found < spans.All().size() && spans[int(found)].Start < at)
        ++found;
    ASSERT_LT(found, spans.All().size());
    const TNoteSpan note = spans[int(found)];
    grid.MarkNote(note.Start, note.End, note.Key, note.Velocity);
    const int32_t rows = grid.height() / grid.RowHeight;
    editor.ScrollToBar(8);
    editor.ScrollToRow(127 - note.Key - rows / 2);
    ExpectMovesWithTheViewStill(grid, [&grid] {
        return std::to_string(grid.StartBar) + " " + std::to_string(grid.TopRow);
    });
    // On the lowest row, moved down out of the grid: the rows follow.
    editor.ScrollToRow(127 - grid.MarkedNotes().front().Key - rows + 1);
    const int32_t top = grid.TopRow;
    const int key = grid.MarkedNotes().front().Key;
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.MarkedNotes().front().Key, key - 1) << "a semitone lower";
    EXPECT_EQ(grid.TopRow, top + 1);
    const int32_t row = 127 - grid.MarkedNotes().front().Key - grid.TopRow;
    EXPECT_TRUE(row >= 0 && row < rows) << row;
}

// With nothing marked the note grid has a keyboard cursor: arrows move it by
// the grid and by a semitone, Enter enters the chosen value there as one step,
// Shift+arrows mark the note they reach, Delete deletes it, and Page Down
// turns the rows with the focus kept.
TEST_F(ArrowMoves, TheNoteGridsKeyboardCursorMovesEntersMarksAndDeletes)
{
    if (!dynamic_cast<TTapeView *>(Form().View()->Widget()))
        Form().SwitchView(2);
    TTapeView &tape = *dynamic_cast<TTapeView *>(Form().View()->Widget());
    TPartRoll &parts = *tape.Arrangement().PartView;
    QApplication::setActiveWindow(window_.get());
    parts.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&parts, Qt::Key_Home);
    while (parts.CurrentTrack < 3)
        QTest::keyClick(&parts, Qt::Key_Down);
    QTest::keyClick(&parts, Qt::Key_Return);
    TMultiGridForm &editor = *static_cast<TEditorForm *>(tape.LowerPanel()->Widget())->GridForm();
    editor.QuantiseLengthBttnClick(3);
    auto &grid = static_cast<TKeyGrid &>(editor.VisibleGrid());
    ASSERT_GT(grid.LengthGrid, 0);
    grid.UnmarkAll(false);
    QApplication::setActiveWindow(window_.get());
    grid.setFocus(Qt::OtherFocusReason);
    const std::string text = SongTextOf(*song);
    const int steps = song->UndoStore.UndoList().Count();

    QTest::keyClick(&grid, Qt::Key_Right);
    ASSERT_TRUE(grid.CursorShown());
    EXPECT_EQ(SongTextOf(*song), text) << "the cursor moves nothing";
    // A key high above the prelude's notes, two grid steps on.
    while (grid.CursorKey() < 100)
        QTest::keyClick(&grid, Qt::Key_Up);
    const int32_t step = grid.StartGrid > 0 ? grid.StartGrid : grid.LengthGrid;
    const int32_t from = grid.CursorTick();
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.CursorTick(), from + 2 * step);
    EXPECT_EQ(grid.CursorKey(), 100);
    EXPECT_EQ(SongTextOf(*song), text);

    // Enter: the chosen value at the cursor, one step; the cursor goes on.
    const int32_t at = grid.CursorTick();
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
    const TNoteSpans &spans = grid.Spans();
    const int entered = spans.NoteStartingAt(at, 100);
    ASSERT_GE(entered, 0);
    EXPECT_EQ(spans[entered].End - spans[entered].Start, grid.LengthGrid);
    EXPECT_EQ(grid.CursorTick(), at + grid.LengthGrid);
    EXPECT_TRUE(grid.MarkedNotes().empty());

    // Shift+Left back onto it marks it; Delete deletes it.
    while (grid.CursorTick() >= at + grid.LengthGrid)
        QTest::keyClick(&grid, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(grid.MarkedNotes().size(), 1u);
    EXPECT_EQ(grid.MarkedNotes().front().Key, 100);
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 2);
    EXPECT_LT(grid.Spans().NoteStartingAt(at, 100), 0);

    // Page Down turns the rows; the grid keeps the focus.
    const int32_t top = grid.TopRow;
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_GT(grid.TopRow, top);
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

// With nothing marked the score page has a keyboard cursor: arrows move it
// by the grid and by a staff position, Enter enters the chosen value there as
// one step, Shift+arrows mark the note they reach, Delete deletes it, and
// Page Down turns the page with the focus kept.
TEST_F(ArrowMoves, TheScorePagesKeyboardCursorMovesEntersMarksAndDeletes)
{
    TScoreEditor &page = *ScoreForm(4).PageEditor();
    page.UnmarkAll(true);
    QApplication::setActiveWindow(window_.get());
    page.setFocus(Qt::OtherFocusReason);
    const std::string text = SongTextOf(*song);
    const int steps = song->UndoStore.UndoList().Count();

    QTest::keyClick(&page, Qt::Key_Right);
    ASSERT_TRUE(page.KeyCursorShown());
    EXPECT_EQ(SongTextOf(*song), text) << "the cursor moves nothing";
    // High above the staff, two grid steps on.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&page, Qt::Key_Up);
    EXPECT_EQ(page.KeyCursor().Position, -6);
    const int32_t from = page.KeyCursor().Tick;
    QTest::keyClick(&page, Qt::Key_Right);
    QTest::keyClick(&page, Qt::Key_Right);
    EXPECT_GT(page.KeyCursor().Tick, from);
    EXPECT_EQ(SongTextOf(*song), text);

    // Enter: the chosen value at the cursor, one step; the cursor goes on.
    const int32_t at = page.KeyCursor().Tick;
    QTest::keyClick(&page, Qt::Key_Return);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
    const int32_t track = page.Hit().Track;
    ASSERT_GT(track, 0);
    const auto noteLength = [&](int32_t tick) -> int32_t {
        TPart *part = nullptr;
        if (!song->Track(track)->Parts->FindPartAtTick(tick, part))
            return -1;
        for (int i = part->Notes->LowerBound(tick - part->PartStart); i < part->Notes->Count(); ++i) {
            const TMidiCounter &c = *part->Notes->Counter(i);
            if (c.Tick != tick - part->PartStart)
                break;
            for (int j = 0; j < c.Msgs.Count(); ++j)
                if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data1 > 80) {
                    const TMidiMsg *on = nullptr, *off = nullptr;
                    int32_t onTick = 0, offTick = 0;
                    if (part->Notes->FindNoteStartingAt(c.Tick, c.Msgs.Msg(j)->Data1, on, off, onTick, offTick) && off)
                        return offTick - onTick;
                }
        }
        return -1;
    };
    EXPECT_EQ(noteLength(at), page.NoteLength()) << "the chosen value, high above the staff";
    EXPECT_GT(page.KeyCursor().Tick, at);

    // Shift+Left back onto it marks it; Delete deletes it.
    for (int i = 0; i < 64 && page.KeyCursor().Tick > at; ++i)
        QTest::keyClick(&page, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(page.KeyCursor().Tick, at);
    ASSERT_EQ(page.Selection().Count(), 1);
    QTest::keyClick(&page, Qt::Key_Delete);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 2);
    EXPECT_EQ(noteLength(at), -1);

    // Page Down turns the page; the page keeps the focus.
    const int32_t scroll = page.Strip().ScrollX + page.Strip().ScrollY;
    QTest::keyClick(&page, Qt::Key_PageDown);
    EXPECT_NE(page.Strip().ScrollX + page.Strip().ScrollY, scroll);
    EXPECT_EQ(QApplication::focusWidget(), &page);
}
