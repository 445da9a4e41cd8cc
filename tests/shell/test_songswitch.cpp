// Switching between open songs: each song keeps its song window and its
// view while it is open, hidden while another song shows; an edit of a
// hidden song reaches its view from the change report when it shows again.
#include "shellfixture.h"
#include "recordingview.h"

#include "controls/sliders/alscrollbar.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/structureoperations.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

// The first used track from the given one on that has a part.
int TrackWithParts(const TTapeSong &song, int from = 1)
{
    for (int track = from; track <= TTapeSong::TrackCount; ++track)
        if (song.Track(track)->Parts->Count() > 0)
            return track;
    return -1;
}

// Deletes the track as the tape view's command does: one committed edit.
void DeleteTrack(TTapeSong &song, int track)
{
    TSongEdit edit(song, 13270);
    ASSERT_TRUE(DoDeleteTrack(edit.Record(), song, track));
    ASSERT_TRUE(edit.Commit());
}

} // namespace

class SongSwitch : public ShellTest {
protected:
    // The main window with two songs opened from song files through the open
    // path; the question whether to close the open song keeps it.
    void OpenTwo()
    {
        Start();
        boxes_ = std::make_unique<TBoxAnswers>(std::vector<int>{});
        window_->resize(1000, 700);
        window_->show();
        for (const auto &[midi, file] : {std::pair{"bach_846.mid", "a.tsn"}, {"clair_de_lune.mid", "b.tsn"}}) {
            ASSERT_TRUE(window_->OpenFile(MakeSongFile(midi, file)));
            ASSERT_NE(window_->SongWindow(), nullptr);
        }
        ASSERT_EQ(session_->Songs().Count(), 2);
        a = session_->Songs().Song(0);
        b = session_->Songs().Song(1);
    }
    TSongForm *Form() const { return dynamic_cast<TSongForm *>(window_->SongWindow()); }
    void Show(TTapeSong *song)
    {
        window_->SongList().ChangeToSong(session_->Songs().IndexOf(song));
        ASSERT_NE(Form(), nullptr);
        ASSERT_EQ(&Form()->Song(), song);
        QApplication::processEvents();
    }
    void Trigger(const char *command) { window_->Action(command)->trigger(); }

    void TearDown() override
    {
        boxes_.reset();
        // The windows go before the views' log.
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<TBoxAnswers> boxes_;
    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TTapeSong *a = nullptr;
    TTapeSong *b = nullptr;
};

// Song A scrolled and a part clicked in its tape view, song B in the score
// view: back and forth, each shows in the same window and view as before,
// scrolled, selected and in the view it was left in; the views are not made
// again, and a tool window of the hidden song hides with it.
TEST_F(SongSwitch, EachSongKeepsItsWindowViewScrollAndSelection)
{
    OpenTwo();
    Show(a);
    Trigger("SequenzerMenu");
    TSongForm *formA = Form();
    ASSERT_NE(formA->TapeView(), nullptr);
    auto *tapeA = dynamic_cast<TTapeView *>(formA->View()->Widget());
    ASSERT_NE(tapeA, nullptr);
    QApplication::processEvents();
    TSequenzerForm &arrangement = tapeA->Arrangement();
    const int track = TrackWithParts(*a);
    ASSERT_GT(track, 0);
    TPart *part = a->Track(track)->Parts->Part(0);
    const TRect box = arrangement.PartView->PartBox(*part, track);
    QTest::mouseClick(arrangement.PartView, Qt::LeftButton, Qt::NoModifier,
                      QPoint(box.Left + 6, box.Top + arrangement.RowHeight() / 2));
    ASSERT_TRUE(part->Selected);
    ASSERT_EQ(arrangement.PartView->CurrentPart, part);
    // Shift and the wheel scroll the parts sideways.
    const QPoint over = arrangement.PartView->rect().center();
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(over, arrangement.PartView->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(arrangement.PartView, &wheel);
    }
    const int scrolled = arrangement.HorzScrollbar->Position();
    ASSERT_GT(scrolled, 0);
    // A tool window of the song window (as a floating palette is).
    auto *tool = new QWidget(formA, Qt::Tool);
    tool->show();

    Show(b);
    Trigger("NotationsblattMenu");
    TSongForm *formB = Form();
    ASSERT_NE(formB, formA);
    ASSERT_NE(formB->ScoreView(), nullptr);
    TSongView *scoreB = formB->View();
    EXPECT_TRUE(formA->isHidden());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Show(a);
        EXPECT_EQ(Form(), formA);
        EXPECT_TRUE(formB->isHidden());
        ASSERT_EQ(formA->View()->Widget(), tapeA);
        EXPECT_TRUE(tapeA->isVisible());
        EXPECT_EQ(arrangement.HorzScrollbar->Position(), scrolled);
        EXPECT_TRUE(part->Selected);
        EXPECT_EQ(arrangement.PartView->CurrentPart, part);
        EXPECT_TRUE(window_->Action("SequenzerMenu")->isChecked());
        EXPECT_TRUE(tool->isVisible());

        Show(b);
        EXPECT_EQ(Form(), formB);
        EXPECT_EQ(formB->View(), scoreB);
        EXPECT_TRUE(window_->Action("NotationsblattMenu")->isChecked());
        EXPECT_TRUE(formA->isHidden());
        EXPECT_FALSE(tool->isVisible());
    }
    // The start form hides the song window too; the song comes back in it.
    window_->SongList().ShowStartForm();
    EXPECT_TRUE(formB->isHidden());
    Show(b);
    EXPECT_EQ(Form(), formB);
}

// An edit of song A while B shows leaves B's commands alone; A's view hears
// the change report at once and shows it when A shows again (without being
// made again), and the undo command names the edit.
TEST_F(SongSwitch, AnEditOfAHiddenSongReachesItsViewWhenItShowsAgain)
{
    views = std::make_unique<TRecordingViews>(log, std::set<int>{2}, true);
    OpenTwo();
    Show(a);
    Trigger("SequenzerMenu");
    TSongForm *formA = Form();
    ASSERT_NE(formA->TapeView(), nullptr);
    Show(b);
    Trigger("SequenzerMenu");
    ASSERT_NE(Form()->TapeView(), nullptr);
    TSongView *viewB = views->Last();
    EXPECT_FALSE(window_->Action("UndoMenu")->isEnabled());
    log.clear();

    const int track = TrackWithParts(*a);
    ASSERT_GT(track, 0);
    DeleteTrack(*a, track);
    EXPECT_EQ(a->UndoStore.UndoList().Count(), 1);
    // A's view alone hears it (B's hears B's song); B's commands stay.
    EXPECT_EQ(log, (std::vector<std::string>{"tape: heard tracks, parts"}));
    EXPECT_FALSE(window_->Action("UndoMenu")->isEnabled());

    log.clear();
    Show(a);
    EXPECT_EQ(Form(), formA);
    EXPECT_EQ(views->Last(), viewB);   // no view was made for A
    for (const std::string &line : log) {
        EXPECT_EQ(line.find("restore state"), std::string::npos) << line;
        EXPECT_EQ(line.find("heard "), std::string::npos) << line;
    }
    EXPECT_TRUE(window_->Action("UndoMenu")->isEnabled());

    // Undone while shown, the view hears it at once.
    log.clear();
    Trigger("UndoMenu");
    EXPECT_EQ(a->UndoStore.UndoList().Count(), 0);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string &line) { return line == "tape: heard tracks, parts"; }));
}

// A closed song frees its kept window, whether shown or hidden.
TEST_F(SongSwitch, ClosingASongFreesItsKeptWindow)
{
    OpenTwo();
    Show(a);
    QPointer<TSongForm> formA = Form();
    Show(b);
    QPointer<TSongForm> formB = Form();
    // A, hidden and unchanged, closes without a question.
    a->Modified = a->Unsaved = false;
    window_->SongList().CloseSong(a);
    EXPECT_TRUE(formA.isNull());
    EXPECT_EQ(window_->SongWindow(), formB.data());
    EXPECT_EQ(window_->SongList().SongWindowOf(*b), formB.data());
    b->Modified = b->Unsaved = false;
    TBoxAnswers none({});
    Trigger("Songschliessen");
    EXPECT_TRUE(none.Shown().empty());
    EXPECT_TRUE(formB.isNull());
    EXPECT_EQ(session_->Songs().Count(), 0);
    EXPECT_NE(window_->StartForm(), nullptr);
}
