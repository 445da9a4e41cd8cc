// A walk through the program with the keyboard alone, on a MIDI file opened
// with Ctrl+O: F6 goes round the toolbar and the views, Tab reaches every
// working view with a focus mark, the toolbar's buttons press with Enter,
// the part view, track column, bar ruler and note grid answer their keys
// (each edit one undo step), the track dialog's buttons are Tab stops, and
// the score view's page editor takes the focus.
#include "shellfixture.h"
#include "modaldriver.h"

#include "controls/controlstyle.h"
#include "controls/panes.h"
#include "controls/speedbttn.h"
#include "document/song.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/barroll.h"
#include "sequencer/editorform.h"
#include "sequencer/multigridform.h"
#include "sequencer/notegrid.h"
#include "sequencer/partroll.h"
#include "sequencer/sequenzerform.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/trackroll.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <set>

namespace {

QColor ColourOf(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
}

int HighlightPixels(QWidget &w)
{
    const QImage image = w.grab().toImage();
    const QColor highlight = ColourOf(ControlColors(&w).Highlight);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == highlight;
    return count;
}

// The widget, which has the focus, shows more of the highlight colour than
// it does without the focus; the focus stays where it was.
bool ShowsFocusMark(QWidget &w)
{
    if (!w.hasFocus())
        return false;
    const int focused = HighlightPixels(w);
    w.clearFocus();
    const int plain = HighlightPixels(w);
    w.setFocus(Qt::OtherFocusReason);
    return focused > plain;
}

int SelectedParts(TTapeSong &song)
{
    TPart *last = nullptr;
    return song.CountSelectedParts(last);
}

int AllParts(TTapeSong &song)
{
    int count = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (!song.Track(t)->IsUnused())
            count += song.Track(t)->Parts->Count();
    return count;
}

} // namespace

class KeyboardWalk : public ShellTest {
protected:
    // The MIDI file opened with Ctrl+O through the file and import dialogs.
    void OpenWithCtrlO()
    {
        Start();
        window_->setWindowState(Qt::WindowNoState);
        window_->resize(1400, 900);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        QApplication::setActiveWindow(window_.get());
        QDir().mkpath(Home("Music"));
        const std::string midi = FromQString(Home("Music/walk.mid"));
        QFile::copy(ToQString(ScoresData("bach_846.mid")), ToQString(midi));
        TModalDriver driver({ChooseFile(midi), ImportMidi()});
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
        ASSERT_NE(window_->SongWindow(), nullptr);
        song = &Form().Song();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QCoreApplication::processEvents();
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView *Tape() { return dynamic_cast<TTapeView *>(Form().View()->Widget()); }
    TSequenzerForm &Arrangement() { return Tape()->Arrangement(); }
    int Steps() const { return song->UndoStore.UndoList().Count(); }

    // A key as the user types it, to the widget with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }
    // Presses the key until the widget has the focus; false after the limit.
    bool PressUntil(Qt::Key key, Qt::KeyboardModifiers modifiers, const QWidget *widget, int limit = 120)
    {
        for (int i = 0; i < limit && QApplication::focusWidget() != widget; ++i)
            Key(key, modifiers);
        return QApplication::focusWidget() == widget;
    }
    // The toolbar button pressed from the keyboard: F6 to the toolbar, Right to it, Enter.
    void PressToolbarButton(const char *name)
    {
        TC2_SpeedBttn *button = window_->Button(name);
        for (int i = 0; i < 10 && !qobject_cast<TC2_SpeedBttn *>(QApplication::focusWidget()); ++i)
            Key(Qt::Key_F6);
        ASSERT_TRUE(PressUntil(Qt::Key_Right, Qt::NoModifier, button, 40)) << name;
        EXPECT_TRUE(ShowsFocusMark(*button)) << name;
        Key(Qt::Key_Return);
    }

    TTapeSong *song = nullptr;
};

TEST_F(KeyboardWalk, TabAndF6ReachEveryWorkingViewOfTheTapeViewWithAFocusMark)
{
    OpenWithCtrlO();
    if (!Tape())
        PressToolbarButton("ShowTapeBttn");
    ASSERT_NE(Tape(), nullptr);
    TSequenzerForm &arrangement = Arrangement();
    QWidget *const views[] = {arrangement.TrackColumn, arrangement.PartView, arrangement.BarRuler};
    // Tab and Shift+Tab reach each view; its focus mark shows only while it has the focus.
    for (QWidget *view : views) {
        for (const Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
            window_->Button("ShowTapeBttn")->setFocus();
            ASSERT_TRUE(PressUntil(Qt::Key_Tab, direction, view)) << view->objectName().toStdString();
            EXPECT_TRUE(ShowsFocusMark(*view)) << view->objectName().toStdString();
        }
        // Along the edges: the frame is in the highlight colour.
        const QImage image = view->grab().toImage();
        const QColor highlight = ColourOf(ControlColors(view).Highlight);
        EXPECT_EQ(image.pixelColor(0, image.height() / 2), highlight);
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 1), highlight);
    }
    // F6 goes round the panes: the toolbar and the three views, Shift+F6 back.
    std::set<const QWidget *> reached;
    std::vector<const QWidget *> order;
    for (int i = 0; i < 8; ++i) {
        Key(Qt::Key_F6);
        const QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const QWidget *pane = focus->parentWidget() && IsPane(*focus->parentWidget()) ? focus->parentWidget() : focus;
        reached.insert(pane);
        order.push_back(focus);
    }
    for (QWidget *view : views)
        EXPECT_TRUE(reached.count(view)) << view->objectName().toStdString();
    EXPECT_TRUE(reached.count(window_->findChild<QWidget *>("MainPanel")));
    Key(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[order.size() - 2]);
}

TEST_F(KeyboardWalk, ThePartViewsKeysSelectMoveCopyDeleteAndOpenEachEditOneUndoStep)
{
    OpenWithCtrlO();
    if (!Tape())
        PressToolbarButton("ShowTapeBttn");
    ASSERT_NE(Tape(), nullptr);
    TPartRoll &parts = *Arrangement().PartView;
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &parts));
    EXPECT_EQ(Tape()->ActivePanel(), tpArrangement);
    TModalDriver noDialog({CancelDialog()});

    // Right takes the first part of the first track with parts, Down the next track's.
    Key(Qt::Key_Right);
    ASSERT_NE(parts.CurrentPart, nullptr);
    const int firstTrack = parts.CurrentTrack;
    EXPECT_EQ(SelectedParts(*song), 1);
    Key(Qt::Key_Down);
    EXPECT_GT(parts.CurrentTrack, firstTrack);
    EXPECT_EQ(SelectedParts(*song), 1);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(parts.CurrentTrack, firstTrack);
    EXPECT_EQ(SelectedParts(*song), 2);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedParts(*song), AllParts(*song));
    Key(Qt::Key_Home);
    EXPECT_EQ(SelectedParts(*song), 1);

    // Ctrl+Right moves the marked part a bar on: one step, undone by Ctrl+Z.
    TPart *part = parts.CurrentPart;
    const int32_t start = part->PartStart;
    const int steps = Steps();
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_NE(parts.CurrentPart, nullptr);
    EXPECT_GT(parts.CurrentPart->PartStart, start);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps);

    // Ctrl+C copies the marked part without a dialog, Ctrl+V pastes it after the current part.
    Key(Qt::Key_Right);
    ASSERT_NE(parts.CurrentPart, nullptr);
    const int count = AllParts(*song);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_GT(Arrangement().ClipPartLength(), 0);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(AllParts(*song), count + 1);
    // Delete deletes the marked parts in one step.
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(AllParts(*song), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(AllParts(*song), count + 1);
    EXPECT_TRUE(noDialog.Met().empty()) << noDialog.Met().front();

    // Enter opens the current part in the note editor.
    Key(Qt::Key_Home);
    ASSERT_NE(parts.CurrentPart, nullptr);
    Key(Qt::Key_Return);
    ASSERT_NE(Tape()->LowerPanel(), nullptr);
    EXPECT_EQ(Tape()->LowerPanel()->Number(), tpNoteEditor);
}
