// The event list as a user meets it: a real MIDI file opened through the
// main window, a part selected, the list opened with the arrangement's
// button; its rows, selection, marks, keys, wheel, play position, filters
// and deletes undone to the saved bytes.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/noteeditor/notespans.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/songtext.h"

#include <QListView>
#include <QScrollBar>
#include <QTest>

namespace eventlistwindow_tests {

// Opens a real MIDI file through the main window, selects the first part found on a used track and
// leaves the event list open on it, so each test starts from the same state. SetUp fills the song,
// view, part and track members; form_ is set by OpenList and cleared by CloseList, so it must be
// read again through form_ after a reopening. The tests act through mouse, key and wheel events or
// calls on the view, then compare the form's rows, current row and selection with the song's
// marks, undo list and text.
class EventListWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        // The song opens in the tape view.
        SetSeqIntSetting(sidSongViewKind, 2);
        {
            // The driver has to stand ready before OpenFile, since the import dialog is met during
            // that call; Met() then proves that this one dialog came up and no other.
            TModalDriver driver({ImportMidi()});
            ASSERT_TRUE(window_->OpenFile(ScoresData("bach_846.mid")));
            ASSERT_EQ(driver.Met(), std::vector<std::string>{"TLoadSMFDlg"});
        }
        ASSERT_EQ(session_->Songs().Count(), 1);
        song_ = session_->Songs().Song(0);
        window_->resize(1250, 900);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        view_ = window_->findChild<TTapeView *>();
        ASSERT_TRUE(view_);
        // Tracks count from 1, and the test on part_ ends the search at the first hit, so it
        // relies on part_ starting as null.
        for (int t = 1; t <= TTapeSong::TrackCount && !part_; ++t)
            if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0) {
                track_ = t;
                part_ = song_->Track(t)->Parts->Part(0);
            }
        ASSERT_TRUE(part_);
        // The selection is kept in two places, the song's list and the part's own flag, and both
        // are set here to agree.
        song_->SelectedParts.ClearItems();
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(track_, part_));
        part_->Selected = true;
        OpenList();
        // A failed ASSERT inside OpenList only leaves OpenList, so SetUp asks for it here to fail
        // as well.
        ASSERT_FALSE(HasFatalFailure());
    }

    void OpenList()
    {
        // A list already open is closed first, so the click below has to open a new one and form_
        // can't keep pointing at an earlier form.
        if (view_->EventList())
            CloseList();
        ASSERT_FALSE(view_->EventList());
        TC2_BitBttn *button = view_->Arrangement().OpenEventBtn;
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(view_->EventList()) << button->width() << "x" << button->height();
        form_ = dynamic_cast<TEventForm *>(view_->EventList()->Widget());
        ASSERT_TRUE(form_);
        // Row rectangles are needed for the clicks, so the list must be on screen and pending
        // layout events handled before a test asks for them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->ListBox()));
        QCoreApplication::processEvents();
        ASSERT_GT(form_->ListBox()->height(), 200) << form_->height();
    }
    void CloseList()
    {
        QTest::mouseClick(view_->Arrangement().CloseEventBtn, Qt::LeftButton, {}, QPoint(4, 4));
        form_ = nullptr;
    }
    QPoint RowPoint(int row) const
    {
        return form_->ListBox()->visualRect(form_->ListBox()->model()->index(row, 0)).center();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // The row is scrolled into view before RowPoint is evaluated, because visualRect gives
        // viewport coordinates that change with scrolling and a click outside the viewport would
        // miss the row.
        form_->ListBox()->scrollTo(form_->ListBox()->model()->index(row, 0));
        QTest::mouseClick(form_->ListBox()->viewport(), Qt::LeftButton, modifiers, RowPoint(row));
    }
    // Gives the first index at or after from, or -1 when no row of that kind is left; callers use
    // it as an index, so -1 must be ruled out first.
    int FirstRowOfKind(uint8_t kind, int from = 0) const
    {
        for (size_t i = size_t(from); i < form_->Rows().size(); ++i)
            if (form_->Rows()[i].Kind == kind)
                return int(i);
        return -1;
    }

    TTapeSong *song_ = nullptr;
    TTapeView *view_ = nullptr;
    TEventForm *form_ = nullptr;
    TPart *part_ = nullptr;
    int track_ = 0;
};

TEST_F(EventListWindow, APartsNotesShowWithTheLengthsTheirNoteOffsGive)
{
    EXPECT_EQ(form_->TrackText(), TranslateE(6039) + ": " + std::to_string(track_));
    // The spans are built straight from the part's notes, as a second source to hold the rows'
    // lengths against.
    TNoteSpans spans;
    spans.Build(*part_->Notes);
    int notes = 0;
    for (const TEditObj &row : form_->Rows()) {
        if (row.Kind != erNote)
            continue;
        ++notes;
        // Rows count ticks from the song's start, spans from the part's: with a PartStart of 1920,
        // a row at 2400 is looked up at 480. A negative result means no span starts there with
        // that key.
        const int span = spans.NoteStartingAt(row.Tick - part_->PartStart, row.Data1);
        ASSERT_GE(span, 0) << row.Tick;
        EXPECT_EQ(row.OffTick - part_->PartStart, spans[span].End) << row.Tick << " key " << int(row.Data1);
        EXPECT_GT(row.OffTick, row.Tick);
    }
    // The loop can't notice a note that has no row; the equal counts do.
    EXPECT_EQ(notes, spans.Count());
    EXPECT_EQ(form_->CountText(), TranslateE(6038) + ": " + std::to_string(form_->Rows().size()));
}

TEST_F(EventListWindow, ClicksSelectWithControlAndShiftAndMarkTheNotes)
{
    const int first = FirstRowOfKind(erNote);
    ASSERT_GE(first, 0);
    Click(first);
    // Shift extends from the row clicked before, and Control adds a single row: with first at 4
    // the selection is 4, 5, 6 and 9.
    Click(first + 2, Qt::ShiftModifier);
    Click(first + 5, Qt::ControlModifier);
    EXPECT_EQ(form_->SelectedRows(), (std::vector<int>{first, first + 1, first + 2, first + 5}));
    EXPECT_EQ(view_->ActivePanel(), tpEventList);
    // The note rows among them are the song's marks, as the note grid marks notes.
    int noteRows = 0;
    std::string kinds;
    for (int r : form_->SelectedRows()) {
        // Rows of kind erChannel count as marks too; the other kinds can be selected without
        // adding to MarkedList.
        noteRows += form_->Rows()[size_t(r)].Kind == erNote || form_->Rows()[size_t(r)].Kind == erChannel;
        kinds += std::to_string(form_->Rows()[size_t(r)].Kind) + "/" + std::to_string(form_->Rows()[size_t(r)].Status) + " ";
    }
    SCOPED_TRACE(kinds);
    EXPECT_EQ(song_->MarkedList.Count(), noteRows);

    // Marks made elsewhere select their rows.
    const int note = FirstRowOfKind(erNote, first + 6);
    const TEditObj &row = form_->Rows()[size_t(note)];
    // The clicks' marks are dropped, and the new row was searched from first + 6, past all clicked
    // rows, so a leftover selection can't pass for the expected one.
    song_->MarkedList.ClearItems();
    // A mark's position is relative to the part, unlike the row's tick; no note object is given,
    // so status and key are filled in below to tell which event is meant.
    auto mark = std::make_unique<TMarkedMidiObj>(mkMidi, row.Tick - part_->PartStart, nullptr, 0, 0, track_);
    mark->Status = row.Status;
    mark->Data1 = row.Data1;
    song_->MarkedList.Add(std::move(mark));
    view_->SelectMarkedEvents();
    EXPECT_EQ(form_->SelectedRows(), std::vector<int>{note});
}

TEST_F(EventListWindow, PeriodAndDeleteKeysDeleteTheRowAndUndoRestoresTheSong)
{
    const std::string saved = SongTextOf(*song_);
    // The second key runs on the song the first one's undo has restored, so both are held against
    // the same saved text.
    for (const int key : {int(Qt::Key_Period), int(Qt::Key_Delete)}) {
        SCOPED_TRACE(key);
        const int row = FirstRowOfKind(erNote);
        const size_t count = form_->Rows().size();
        Click(row);
        form_->ListBox()->setFocus();
        const int before = song_->UndoStore.UndoList().Count();
        QTest::keyClick(form_->ListBox(), Qt::Key(key));
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), before + 1);
        EXPECT_EQ(form_->Rows().size(), count - 1);
        EXPECT_EQ(form_->CurrentRow(), row) << "the row after it becomes current";
        const int steps = song_->UndoStore.UndoList().Count();
        auto *songForm = qobject_cast<TSongForm *>(window_->SongWindow());
        ASSERT_TRUE(songForm);
        ASSERT_FALSE(songForm->Playing());
        songForm->UndoRedo(true);
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps - 1);
        EXPECT_EQ(form_->Rows().size(), count);
        const std::string now = SongTextOf(*song_);
        // Finds the first differing character so that a failure prints only its surroundings: a
        // difference at 1000 shows characters 800 to 1099 of both texts.
        size_t at = 0;
        while (at < now.size() && at < saved.size() && now[at] == saved[at])
            ++at;
        EXPECT_TRUE(now == saved) << saved.substr(at > 200 ? at - 200 : 0, 300) << "\n----\n" << now.substr(at > 200 ? at - 200 : 0, 300);
    }
}

TEST_F(EventListWindow, AWheelNotchMovesTheListByOneRow)
{
    QWidget *viewport = form_->ListBox()->viewport();
    const QPoint at = viewport->rect().center();
    // Qt reports one notch of a common wheel as 120, negative when turned towards the user, which
    // moves the list down.
    auto wheel = [&](int delta) {
        QWheelEvent event(at, viewport->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &event);
    };
    form_->SetTopRow(1);
    ASSERT_EQ(form_->TopRow(), 1);
    wheel(-120);
    EXPECT_EQ(form_->TopRow(), 2);
    wheel(-120);
    EXPECT_EQ(form_->TopRow(), 3);
    // Five notches up from row 3 are two more than needed, so the list must stop at 0.
    for (int i = 0; i < 5; ++i)
        wheel(120);
    EXPECT_EQ(form_->TopRow(), 0);
}

TEST_F(EventListWindow, ThePlayPositionSelectsItsRowUpToTheLast)
{
    const std::vector<TEditObj> &rows = form_->Rows();
    ASSERT_GT(rows.size(), 3u);
    // Several rows can share a tick, so the expected row comes from RowAtPosition and not from the
    // index 2.
    view_->SetPositionAll(rows[2].Tick);
    EXPECT_EQ(form_->CurrentRow(), RowAtPosition(rows, rows[2].Tick));
    // A position 1000 ticks after the last row's start still belongs to the last row, and the
    // selection shrinks to that row alone.
    view_->SetPositionAll(rows.back().Tick + 1000);
    EXPECT_EQ(form_->CurrentRow(), int(rows.size()) - 1);
    EXPECT_EQ(form_->SelectedRows(), std::vector<int>{int(rows.size()) - 1});
}

TEST_F(EventListWindow, FiltersAreKeptAcrossReopening)
{
    TC2_CheckBox *box = form_->FilterBox(efNotes);
    const size_t all = form_->Rows().size();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(box->Checked());
    // The part has notes, so hiding them must leave strictly fewer rows.
    EXPECT_LT(form_->Rows().size(), all);
    CloseList();
    EXPECT_FALSE(view_->EventList());
    OpenList();
    // The box is fetched anew because the earlier pointer belongs to the closed form. The
    // controllers' box shows that only the filter clicked was changed.
    EXPECT_FALSE(form_->FilterBox(efNotes)->Checked());
    EXPECT_TRUE(form_->FilterBox(efControllers)->Checked());
    form_->SetFilter(efNotes, true);
    EXPECT_EQ(form_->Rows().size(), all);
}

}  // namespace eventlistwindow_tests
