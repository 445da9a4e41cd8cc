// Find in the score from the Notation menu and its key, on a song opened
// through the main window: the score editor turns to its select mode, shown
// in the palette, and the next drag draws a frame that marks what it
// touches, even where a press would otherwise enter or grab a note.
#include "shellfixture.h"

#include "controls/buttons/toolbttn.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"
#include "support/songtext.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace {

// A press, a move through the middle and a release: a drag past every threshold.
void DragAcross(QWidget &view, QPoint from, QPoint to)
{
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (const QPoint at : {(from * 3 + to) / 4, (from + to) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
}

int MarkedNotes(TScoreEditorBase &editor)
{
    int notes = 0;
    for (int i = 0; i < editor.Selection().Count(); ++i)
        notes += editor.Selection().Marked(i)->Kind == mkNote;
    return notes;
}

} // namespace

TEST_F(ShellTest, FindInTheScoreIsOnTheNotationMenuAndCtrlFAndFramesFromAnywhere)
{
    TTapeSong *song = OpenInWindow("bach_846.mid", "find.tsn");
    ASSERT_NE(song, nullptr);
    auto &form = *qobject_cast<TSongForm *>(window_->SongWindow());
    form.SwitchView(3);
    TScoreEditorForm &editors = *ScoreFormOf(form.View())->EditorForm();
    QAction *item = window_->Action("FindInScore");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(window_->Menu("NotationsMenu")->actions().contains(item));
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_TRUE(item->isEnabled());

    struct Case {
        const char *editor;
        int mode;
        bool byKey;
    };
    for (const Case &c : {Case{"page editor", 4, true}, Case{"page editor", 4, false}, Case{"line editor", 6, true}}) {
        SCOPED_TRACE(std::string(c.editor) + (c.byKey ? " by Ctrl+F" : " from the menu"));
        editors.SwitchEditorFromPalette(c.mode);
        TScoreEditorBase &editor = *editors.ActiveEditor();
        if (c.mode == 6)
            editors.ScrollLineTo(2);
        // In the insert mode a drag over the staves would enter a note.
        editors.ToolBoxes().NotenModeToolBttnBttnChecked(1);
        ASSERT_EQ(editor.ScreenWorkMode(), swm_InsertMode);
        QApplication::setActiveWindow(window_.get());
        editor.setFocus(Qt::OtherFocusReason);
        if (c.byKey)
            QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
        else
            item->trigger();
        EXPECT_EQ(editor.ScreenWorkMode(), swm_SelectMode);
        EXPECT_NE(editors.ToolBoxes().NotenModeToolBttn->GetCheckedBttn(), 1) << "the palette shows the select mode";
        EXPECT_TRUE(editor.FindArmed());
        EXPECT_EQ(QApplication::focusWidget(), &editor);

        const std::string text = SongTextOf(*song);
        const int steps = song->UndoStore.UndoList().Count();
        const QPoint middle = editor.rect().center();
        DragAcross(editor, middle - QPoint(editor.width() / 3, editor.height() / 4),
                   middle + QPoint(editor.width() / 3, editor.height() / 4));
        EXPECT_GT(MarkedNotes(editor), 1) << "the frame marks the notes it touches";
        EXPECT_FALSE(editor.FindArmed());
        EXPECT_EQ(SongTextOf(*song), text);
        EXPECT_EQ(song->UndoStore.UndoList().Count(), steps);
        // Escape takes an armed find back.
        QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(editor.FindArmed());
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_FALSE(editor.FindArmed());
        editor.UnmarkAll(true);
    }
}
