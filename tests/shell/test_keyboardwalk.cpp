// A walk through the program with the keyboard alone, on a MIDI file opened
// with Ctrl+O: F6 goes round the toolbar and the views, Tab reaches every
// working view with a focus mark, the toolbar's buttons press with Enter,
// the part view, track column, bar ruler and note grid answer their keys
// (each edit one undo step), the track dialog's buttons are Tab stops, and
// the score view's page editor takes the focus.
#include "shellfixture.h"
#include "modaldriver.h"

#include "controls/buttons/textbttn.h"
#include "controls/controlstyle.h"
#include "controls/panes.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/barroll.h"
#include "song/maps/timesigmap.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/arrangement/trackroll.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <QAccessible>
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
        song = session_->OwnSong(Form().Song());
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

    // The tape view shown and the first part opened in the note editor, by keys.
    void OpenNoteEditorByKeys()
    {
        if (!Tape())
            PressToolbarButton("ShowTapeBttn");
        ASSERT_NE(Tape(), nullptr);
        window_->Button("ShowTapeBttn")->setFocus();
        ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, Arrangement().PartView));
        Key(Qt::Key_Right);
        Key(Qt::Key_Return);
        ASSERT_NE(Tape()->LowerPanel(), nullptr);
        ASSERT_EQ(Tape()->LowerPanel()->Number(), tpNoteEditor);
    }
    TMultiGridForm &NoteEditor()
    {
        return *static_cast<TEditorForm *>(Tape()->LowerPanel()->Widget())->GridForm();
    }

    TTapeSong *song = nullptr;
};

namespace {

// The shown elements of the view's accessibility tree without a role, and the
// controls (what takes the focus or holds nothing) without a name.
std::vector<std::string> AccessibleFaults(QWidget &view)
{
    std::vector<std::string> faults;
    std::vector<QAccessibleInterface *> todo{QAccessible::queryAccessibleInterface(&view)};
    while (!todo.empty()) {
        QAccessibleInterface *a = todo.back();
        todo.pop_back();
        if (!a || a->state().invisible)
            continue;
        for (int i = 0; i < a->childCount(); ++i)
            todo.push_back(a->child(i));
        const auto *w = qobject_cast<const QWidget *>(a->object());
        std::string what = w ? std::string(w->metaObject()->className()) + " " + w->objectName().toStdString()
                             : std::string("?");
        // A widget without a name of its own is told by where it sits.
        for (const QWidget *p = w ? w->parentWidget() : nullptr; w && w->objectName().isEmpty() && p;
             p = p->parentWidget())
            if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_")) {
                what += "in " + p->objectName().toStdString();
                break;
            }
        if (a->role() == QAccessible::NoRole)
            faults.push_back("no role: " + what);
        if ((a->childCount() == 0 || a->state().focusable) && a->text(QAccessible::Name).trimmed().isEmpty())
            faults.push_back("no name: " + what);
    }
    return faults;
}

} // namespace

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
    const TPart *part = parts.CurrentPart;
    const int32_t start = part->PartStart;
    const int steps = Steps();
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_NE(parts.CurrentPart, nullptr);
    EXPECT_GT(parts.CurrentPart->PartStart, start);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps);

    // Ctrl+C copies the marked part without a dialog, Ctrl+V pastes it at
    // the play position (placed after the part) on the marked track.
    Key(Qt::Key_Right);
    ASSERT_NE(parts.CurrentPart, nullptr);
    const int count = AllParts(*song);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_GT(Arrangement().ClipPartLength(), 0);
    window_->LocatePlayer(*song, parts.CurrentPart->PartEnd + 1);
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

TEST_F(KeyboardWalk, EveryControlOfTheTapeAndScoreViewsHasARoleAndAName)
{
    OpenWithCtrlO();
    QWidget *score = Form().View()->Widget();
    ASSERT_EQ(Tape(), nullptr);
    const std::vector<std::string> scoreFaults = AccessibleFaults(*score);
    EXPECT_TRUE(scoreFaults.empty()) << ::testing::PrintToString(scoreFaults);

    OpenNoteEditorByKeys();
    const std::vector<std::string> tapeFaults = AccessibleFaults(*Tape());
    EXPECT_TRUE(tapeFaults.empty()) << ::testing::PrintToString(tapeFaults);
    // Short captions are named by what the buttons do.
    TMultiGridForm &editor = NoteEditor();
    const std::pair<QWidget *, const char *> named[] = {
        {editor.SoloBttn, "Solo"}, {editor.MuteBttn, "Mute"}, {editor.BoostBttn, "Boost"},
        {editor.HorzZoomBttn, "Zoom horizontally"}, {editor.VertZoomBtn, "Zoom vertically"},
        {Arrangement().PartView, "Part view"}, {Arrangement().TrackColumn, "Track column"},
    };
    for (const auto &[widget, name] : named)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
}

TEST_F(KeyboardWalk, TheNoteEditorsGridAndButtonsAreTabStopsAndTheGridAnswersItsKeys)
{
    OpenWithCtrlO();
    OpenNoteEditorByKeys();
    TMultiGridForm &editor = NoteEditor();
    TFirstGridWindow &grid = editor.VisibleGrid();
    // Tab goes through the grid and every button of the panel.
    std::set<const QWidget *> reached;
    for (int i = 0; i < 200; ++i) {
        Key(Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    EXPECT_TRUE(reached.count(&grid));
    for (QWidget *button : std::initializer_list<QWidget *>{editor.SoloBttn, editor.MuteBttn, editor.BoostBttn,
                                                           editor.QuantiseButton, editor.LengthBttn,
                                                           editor.StepRecordingButton, editor.KeyGridZoomBttn[0],
                                                           editor.QuantiseAnfangBttn[2], editor.QuantiseLengthBttn[2]})
        EXPECT_TRUE(reached.count(button)) << button->objectName().toStdString();
    // Space presses a button that has the focus.
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, editor.MuteBttn));
    EXPECT_TRUE(ShowsFocusMark(*editor.MuteBttn));
    const bool muted = editor.MuteBttn->Down();
    Key(Qt::Key_Space);
    EXPECT_NE(editor.MuteBttn->Down(), muted);

    // In the grid: the focus mark, the note editor the active panel, Ctrl+A
    // marks every note and Delete deletes them as one step.
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &grid));
    EXPECT_TRUE(ShowsFocusMark(grid));
    EXPECT_EQ(Tape()->ActivePanel(), tpNoteEditor);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid.HasMarks());
    const int steps = Steps();
    // Enter opens the first marked note; cancelled, nothing changes.
    {
        TModalDriver driver({CancelDialog()});
        Key(Qt::Key_Return);
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TEventDlg"});
    }
    EXPECT_EQ(Steps(), steps);
    // The window active again, the grid has the focus as before.
    QApplication::setActiveWindow(window_.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_FALSE(grid.HasMarks());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps);
    // + zooms the grid and its ruler in, - out.
    const double ticksPerPixel = grid.TicksPerPixel;
    Key(Qt::Key_Plus);
    EXPECT_LT(grid.TicksPerPixel, ticksPerPixel);
    EXPECT_EQ(editor.Ruler().TicksPerPixel, grid.TicksPerPixel);
    Key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(grid.TicksPerPixel, ticksPerPixel);
}

TEST_F(KeyboardWalk, TheTrackColumnsKeysSelectTracksAndEnterOpensTheTrackDialogWhoseButtonsAreTabStops)
{
    OpenWithCtrlO();
    if (!Tape())
        PressToolbarButton("ShowTapeBttn");
    ASSERT_NE(Tape(), nullptr);
    TTrackRoll &column = *Arrangement().TrackColumn;
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &column));
    Key(Qt::Key_Home);
    EXPECT_EQ(column.SelectedTrack(), 1);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(column.SelectedTrack(), 3);
    Key(Qt::Key_Up);
    EXPECT_EQ(column.SelectedTrack(), 2);

    // Enter opens the track's dialog: Tab reaches its clef and channel buttons, each named.
    std::set<std::string> reached;
    std::vector<std::string> names;
    TModalDriver driver({[&](QWidget &dialog) {
        QApplication::setActiveWindow(&dialog);
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Tab);
            if (QWidget *focus = dialog.focusWidget()) {
                reached.insert(focus->objectName().toStdString());
                names.push_back(
                    FromQString(QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name)));
            }
        }
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }});
    Key(Qt::Key_Return);
    ASSERT_EQ(driver.Met(), std::vector<std::string>{"TTrackDialog"});
    for (const char *name : {"KeyButton1", "KeyButton2", "SpeedButton1", "SpeedButton16", "TrackNameEdit"})
        EXPECT_TRUE(reached.count(name)) << name;
    EXPECT_TRUE(std::find(names.begin(), names.end(), "Grand staff (treble and bass clef)") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "Channel 16") != names.end());
}

TEST_F(KeyboardWalk, TheTrackColumnsShiftArrowsMarkTracksAndDeleteIsThePalettesDelete)
{
    OpenWithCtrlO();
    if (!Tape())
        PressToolbarButton("ShowTapeBttn");
    ASSERT_NE(Tape(), nullptr);
    TTrackRoll &column = *Arrangement().TrackColumn;
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &column));
    ASSERT_FALSE(song->Track(2)->IsUnused());
    ASSERT_FALSE(song->Track(3)->IsUnused());
    const auto marked = [&] {
        std::vector<int> tracks;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            if (song->Track(t)->Selected)
                tracks.push_back(t);
        return tracks;
    };
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(marked(), (std::vector<int>{2, 3}));
    EXPECT_EQ(column.SelectedTrack(), 3);
    // Back over where it started: the marks shrink to it, then grow upward.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(marked(), (std::vector<int>{2}));
    // A plain arrow marks one track again, and Shift starts from there.
    Key(Qt::Key_Down);
    EXPECT_EQ(marked(), (std::vector<int>{3}));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(marked(), (std::vector<int>{2, 3}));

    // Delete is the track palette's delete: tracks the score shows are not
    // deleted, as the palette says.
    const int steps = Steps();
    {
        TBoxAnswers answers({1});
        Key(Qt::Key_Delete);
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown().front().find(TranslateE(12246)), std::string::npos) << answers.Shown().front();
    }
    EXPECT_FALSE(song->Track(2)->IsUnused());
    EXPECT_FALSE(song->Track(3)->IsUnused());
    EXPECT_EQ(Steps(), steps);
}

TEST_F(KeyboardWalk, TheBarRulerMovesThePositionByBarsAndMarksARangeWithShift)
{
    OpenWithCtrlO();
    if (!Tape())
        PressToolbarButton("ShowTapeBttn");
    ASSERT_NE(Tape(), nullptr);
    TBarRoll &ruler = *Arrangement().BarRuler;
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &ruler));
    const TTaktArtListe &bars = song->TaktArtList;
    Key(Qt::Key_Home);
    EXPECT_EQ(ruler.PlayTick(), 0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(ruler.PlayTick(), bars.BarToTick(3));
    Key(Qt::Key_Left);
    EXPECT_EQ(ruler.PlayTick(), bars.BarToTick(2));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(ruler.SelStart, bars.BarToTick(2));
    EXPECT_EQ(ruler.SelEnd, bars.BarToTick(4));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(ruler.SelEnd, bars.BarToTick(3));
    Key(Qt::Key_Escape);
    EXPECT_EQ(ruler.SelStart, -1);
}

TEST_F(KeyboardWalk, TheScoreViewsPageEditorTakesTheFocusByTabAndF6WithAFocusMark)
{
    OpenWithCtrlO();
    ASSERT_EQ(Tape(), nullptr);
    TScoreForm *form = ScoreFormOf(Form().View());
    ASSERT_NE(form, nullptr);
    TScoreEditor &page = *form->EditorForm()->PageEditor();
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &page));
    EXPECT_TRUE(ShowsFocusMark(page));
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_F6, Qt::NoModifier, &page, 6));
    // Ctrl+A marks notes of the page's first staff, no window item takes it.
    const int steps = Steps();
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_GT(page.Selection().Count(), 0);
    EXPECT_EQ(Steps(), steps);
    // Its keys: + zooms in, - out.
    const double zoom = page.Zoom();
    Key(Qt::Key_Plus);
    const double zoomedIn = page.Zoom();
    EXPECT_GT(zoomedIn, zoom);
    Key(Qt::Key_Minus);
    EXPECT_LT(page.Zoom(), zoomedIn);
}

TEST_F(KeyboardWalk, PlusAndMinusZoomTheViewsAndACtrlLetterFiresNoHotKey)
{
    OpenWithCtrlO();
    if (!Tape())
        PressToolbarButton("ShowTapeBttn");
    ASSERT_NE(Tape(), nullptr);
    TPartRoll &parts = *Arrangement().PartView;
    TBarRoll &ruler = *Arrangement().BarRuler;
    window_->Button("ShowTapeBttn")->setFocus();
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &parts));
    const double ticksPerPixel = parts.TicksPerPixel;
    Key(Qt::Key_Plus);
    EXPECT_LT(parts.TicksPerPixel, ticksPerPixel);
    EXPECT_EQ(ruler.TicksPerPixel, parts.TicksPerPixel);
    Key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(parts.TicksPerPixel, ticksPerPixel);
    // The ruler and the track column zoom the arrangement too.
    for (QWidget *view : std::initializer_list<QWidget *>{&ruler, Arrangement().TrackColumn}) {
        view->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_Plus);
        EXPECT_LT(parts.TicksPerPixel, ticksPerPixel) << view->objectName().toStdString();
        Key(Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(parts.TicksPerPixel, ticksPerPixel) << view->objectName().toStdString();
    }

    // The hot key C goes back to the start; Ctrl+C copies the marked part and leaves the position.
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &ruler));
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    const int32_t position = ruler.PlayTick();
    ASSERT_GT(position, 0);
    ASSERT_TRUE(PressUntil(Qt::Key_Tab, Qt::NoModifier, &parts));
    Key(Qt::Key_Right);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_GT(Arrangement().ClipPartLength(), 0);
    EXPECT_EQ(ruler.PlayTick(), position);
}
