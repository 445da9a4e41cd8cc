// The event list's tool panel as a user meets it: a real MIDI file opened
// through the main window, the list opened with the arrangement's button, a
// row clicked and its position typed into the panel. Keys typed there are
// the edit's, not the song window's; Enter and the start of playback apply
// the edit as one undo step, and undo gives the saved song back.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/seqsettings.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/songtext.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

namespace eventpanelwindow_tests {

class EventPanelWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        SetSeqIntSetting(sidSongViewKind, 2);
        {
            TModalDriver driver({ImportMidi()});
            ASSERT_TRUE(window_->OpenFile(ScoresData("bach_846.mid")));
        }
        ASSERT_EQ(session_->Songs().Count(), 1);
        song_ = session_->Songs().Song(0);
        window_->resize(1250, 900);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        view_ = window_->findChild<TTapeView *>();
        ASSERT_TRUE(view_);
        TPart *part = nullptr;
        int track = 0;
        for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
            if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0) {
                track = t;
                part = song_->Track(t)->Parts->Part(0);
            }
        ASSERT_TRUE(part);
        if (!view_->EventList())
            QTest::mouseClick(view_->Arrangement().OpenEventBtn, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(view_->EventList());
        form_ = dynamic_cast<TEventForm *>(view_->EventList()->Widget());
        ASSERT_TRUE(form_);
        // The part selected as a click in the arrangement selects it.
        song_->SelectedParts.ClearItems();
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(track, part));
        part->Selected = true;
        form_->RebuildList();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->ListBox()));
        songForm_ = qobject_cast<TSongForm *>(window_->SongWindow());
        ASSERT_TRUE(songForm_);
    }
    // A click on the second note row; its position is in the panel.
    void ClickANote()
    {
        int row = -1, seen = 0;
        for (size_t i = 0; i < form_->Rows().size() && row < 0; ++i)
            if (form_->Rows()[i].Kind == erNote && ++seen == 2)
                row = int(i);
        ASSERT_GE(row, 0) << "no second note among " << form_->Rows().size() << " rows";
        QListView *list = form_->ListBox();
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_EQ(form_->CurrentRow(), row);
        ASSERT_TRUE(form_->PosEdit(1)->isEnabled());
        tick_ = form_->Rows()[size_t(row)].Tick;
    }
    // The beat edit typed over with the next beat (the one before on the last).
    void TypeAnotherBeat(QLineEdit *beat)
    {
        const int now = beat->text().toInt();
        beat->setFocus();
        ASSERT_TRUE(beat->hasFocus());
        beat->selectAll();
        QTest::keyClick(beat, Qt::Key_Backspace);
        QTest::keyClicks(beat, QString::number(now < 4 ? now + 1 : now - 1));
    }
    void ExpectUndoGivesTheSavedSong(const std::string &saved)
    {
        songForm_->UndoRedo(true);
        const std::string now = SongTextOf(*song_);
        EXPECT_TRUE(now == saved) << "undone, the song differs from the one saved";
    }

    TTapeSong *song_ = nullptr;
    TTapeView *view_ = nullptr;
    TEventForm *form_ = nullptr;
    TSongForm *songForm_ = nullptr;
    int32_t tick_ = 0;
};

TEST_F(EventPanelWindow, KeysTypedIntoAPositionEditAreTheEditsAndEnterAppliesOneStep)
{
    ClickANote();
    const std::string saved = SongTextOf(*song_);
    QLineEdit *beat = form_->PosEdit(1);
    TypeAnotherBeat(beat);
    const QString typed = beat->text();
    ASSERT_TRUE(songForm_->TapeView());
    EXPECT_EQ(songForm_->TapeView()->TextEntry(), TTextEntry::EventList);
    // Space and digits, the play key and the note-value keys elsewhere.
    QTest::keyClick(beat, Qt::Key_Space);
    EXPECT_FALSE(songForm_->Playing()) << "Space started playback";
    EXPECT_EQ(beat->text(), typed) << "a blank is no part of a position";
    QTest::keyClick(beat, Qt::Key_0);
    QTest::keyClick(beat, Qt::Key_Backspace);
    EXPECT_EQ(beat->text(), typed);
    EXPECT_FALSE(songForm_->Playing());
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 0) << "nothing applied while typing";
    // Enter goes on to the tick edit, and from there to the list: applied once.
    QTest::keyClick(beat, Qt::Key_Return);
    EXPECT_TRUE(form_->PosEdit(2)->hasFocus());
    QTest::keyClick(form_->PosEdit(2), Qt::Key_Return);
    EXPECT_TRUE(form_->ListBox()->hasFocus());
    EXPECT_EQ(songForm_->TapeView()->TextEntry(), TTextEntry::None);
    ASSERT_EQ(song_->UndoStore.UndoList().Count(), 1);
    EXPECT_NE(form_->Rows()[size_t(form_->CurrentRow())].Tick, tick_) << "the moved note is the current row";
    ExpectUndoGivesTheSavedSong(saved);
}

TEST_F(EventPanelWindow, PlaybackStartEndsThePanelEditAsLeavingItDoes)
{
    ClickANote();
    const std::string saved = SongTextOf(*song_);
    TypeAnotherBeat(form_->PosEdit(1));
    window_->PlayBttnClick();
    EXPECT_TRUE(songForm_->Playing());
    EXPECT_FALSE(form_->IsEditingPanel());
    EXPECT_EQ(song_->UndoStore.UndoList().Count(), 1) << "the typed position applied before playing";
    window_->Transport().StopBttnClick();
    EXPECT_FALSE(songForm_->Playing());
    ExpectUndoGivesTheSavedSong(saved);
}

TEST_F(EventPanelWindow, TheEditButtonChangesTheNoteInTheDialogAsOneStep)
{
    ClickANote();
    const std::string saved = SongTextOf(*song_);
    QTimer::singleShot(0, [] {
        TEventDlg *dialog = TEventForm::OpenDialog;
        ASSERT_TRUE(dialog);
        dialog->VelocityScroller->SetValue(33);
        dialog->EventOkClick();
    });
    QTest::mouseClick(form_->EditButton(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(song_->UndoStore.UndoList().Count(), 1);
    EXPECT_EQ(form_->Rows()[size_t(form_->CurrentRow())].Data2, 33);
    EXPECT_EQ(form_->ScrollFunction(1)->GetValue(), 33) << "the panel shows the changed note";
    ExpectUndoGivesTheSavedSong(saved);
}

// A note moved by the dialog onto the start of a later note of another key:
// the list sorts again and the mark goes with the moved note, so Delete
// deletes that note, not the one that came into its row.
TEST_F(EventPanelWindow, TheMarkFollowsTheChangedNoteAndDeleteDeletesIt)
{
    ClickANote();
    const TEditObj moved = form_->Rows()[size_t(form_->CurrentRow())];
    const auto notesAt = [this](int32_t tick, int key) {
        int n = 0;
        for (const TEditObj &r : form_->Rows())
            n += r.Kind == erNote && r.Tick == tick && r.Data1 == key;
        return n;
    };
    int32_t tick = -1;
    int otherKey = -1;
    for (const TEditObj &r : form_->Rows())
        if (tick < 0 && r.Kind == erNote && r.Track == moved.Track && r.Tick > moved.Tick && r.Data1 != moved.Data1 &&
            notesAt(r.Tick, moved.Data1) == 0) {
            tick = r.Tick;
            otherKey = r.Data1;
        }
    ASSERT_GE(tick, 0) << "no later note of another key";
    const std::string saved = SongTextOf(*song_);
    QTimer::singleShot(0, [tick] {
        TEventDlg *dialog = TEventForm::OpenDialog;
        ASSERT_TRUE(dialog);
        dialog->ShowPosition(tick);
        dialog->EventOkClick();
    });
    QTest::mouseClick(form_->EditButton(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(song_->UndoStore.UndoList().Count(), 1);
    ASSERT_GE(form_->CurrentRow(), 0);
    const TEditObj &marked = form_->Rows()[size_t(form_->CurrentRow())];
    EXPECT_EQ(marked.Tick, tick);
    EXPECT_EQ(marked.Data1, moved.Data1) << "the mark is on the moved note";
    EXPECT_EQ(form_->SelectedRows(), std::vector<int>{form_->CurrentRow()});

    // The dialog closed, the main window is active again with the list's focus.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    form_->ListBox()->setFocus();
    ASSERT_TRUE(form_->ListBox()->hasFocus());
    QTest::keyClick(form_->ListBox(), Qt::Key_Delete);
    ASSERT_EQ(song_->UndoStore.UndoList().Count(), 2);
    EXPECT_EQ(notesAt(tick, moved.Data1), 0) << "the moved note is deleted";
    EXPECT_EQ(notesAt(tick, otherKey), 1) << "the note it met stays";
    songForm_->UndoRedo(true);
    ExpectUndoGivesTheSavedSong(saved);
}

}  // namespace eventpanelwindow_tests
