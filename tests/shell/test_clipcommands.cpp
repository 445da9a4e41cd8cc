// Cut, copy and paste of the Edit menu are enabled as the song window's
// command table says at the moment: a clip that fills or empties asks the
// menu again at once, and a view whose paste takes another clip leaves
// paste off; on a song opened through the main window.
#include "shellfixture.h"

#include "document/song.h"
#include "editing/events/noteclip.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/maps/timesigmap.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <functional>

class ClipCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("bach_846.mid", "clipcommands.tsn");
        ASSERT_NE(song, nullptr);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    bool On(const char *item) const { return window_->Action(item)->isEnabled(); }

    TTapeSong *song = nullptr;
};

TEST_F(ClipCommands, PasteFollowsTheClipAndTheViewAndCopyTheMarkedNotes)
{
    NoteClip().Clear();
    Form().SwitchView(3);
    TScoreEditorForm &editors = *ScoreFormOf(Form().View())->EditorForm();
    editors.SwitchEditorFromPalette(4);
    TScoreEditor &page = *editors.PageEditor();
    QApplication::setActiveWindow(window_.get());
    page.setFocus(Qt::OtherFocusReason);
    // A note marked and its bar clicked: where a paste of notes goes.
    ASSERT_TRUE(MarkNoteNear(page, song->TaktArtList.BarToTick(5), 3, 0));
    const TMarkPlace &mark = page.Marks().front();
    const QPoint centre = page.ViewPointOf(mark.Page, mark.Area.center().x(), mark.Area.center().y());
    page.SetScrollY(page.Strip().ScrollY + centre.y() - page.height() / 2);
    page.SetScrollX(page.Strip().ScrollX + centre.x() - page.width() / 2);
    const TMarkPlace &shown = page.Marks().front();
    QTest::mouseClick(&page, Qt::LeftButton, {},
                      page.ViewPointOf(shown.Page, shown.Area.center().x(), shown.Area.center().y()));
    ASSERT_TRUE(page.Hit().Found());
    if (page.Selection().Count() == 0)
        ASSERT_TRUE(MarkNoteNear(page, song->TaktArtList.BarToTick(5), 3, 0));
    const auto openEditMenu = [this] { emit window_->Menu("BearbeitenMenu")->aboutToShow(); };
    openEditMenu();

    // Each step, then what copy and paste are, read from the menu items as
    // they stand (no menu opened unless the step opens it).
    struct Step {
        const char *what;
        std::function<void()> run;
        bool copy, paste;
    };
    const Step steps[] = {
        {"an empty clip", [] {}, true, false},
        {"the marked note copied by its key",
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier); }, true, true},
        {"the clip emptied", [] { NoteClip().Clear(); }, true, false},
        {"copied again", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier); },
         true, true},
        {"nothing marked", [&] { page.UnmarkAll(false), openEditMenu(); }, false, true},
        // The line editor pastes bars: the note clip is not for it, and its
        // bar items act through their dialog.
        {"the line editor shown", [&] { editors.SwitchEditorFromPalette(6), openEditMenu(); }, true, false},
        // The marks and the clicked bar went with the switch.
        {"the page editor again", [&] { editors.SwitchEditorFromPalette(4), openEditMenu(); }, false, false},
    };
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(On("CopyMenu"), step.copy) << step.what;
        EXPECT_EQ(On("DeleteCopyMenu"), step.copy) << step.what;
        EXPECT_EQ(On("InsertMenu"), step.paste) << step.what;
    }
}
