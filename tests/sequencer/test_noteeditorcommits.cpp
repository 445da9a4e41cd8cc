// The note editor holds its song and part const. A gesture in the piano roll
// or in a lane shows on the window while it goes on and leaves the song as
// it was; its release gives the song one undo step, named as before, whose
// undo gives the song back.
#include "seqfixture.h"
#include "tapefixture.h"

#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/notegridundo.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// What the windows hand out of the song is const.
static_assert(std::is_same_v<decltype(std::declval<const TEditorForm &>().Song()), const TTapeSong *>);
static_assert(std::is_same_v<decltype(std::declval<const TMultiGridForm &>().CurrentPart()), const TPart *>);
static_assert(std::is_same_v<decltype(std::declval<const TGraficCtrlForm &>().CurrentPart()), const TPart *>);
static_assert(std::is_same_v<decltype(std::declval<const TFirstGridWindow &>().EditedPart()), const TPart *>);
static_assert(std::is_same_v<decltype(TFirstGridWindow::Part), const TPart *>);

using namespace seqtest;

namespace {

// The orchestral song in the real tape view; its fullest part in the piano
// roll at 16 ticks a pixel from bar 11 (tick 14400), key 30 in the sixth row
// and no note of keys 26 to 34 near.
class NoteEditorCommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>("/nonexistent/noteeditorcommits.cfd", SettingsFileVersion);
        tapetest::UnregisterPanels();
        RegisterNoteEditorPanel();
        song_ = tapetest::OpenScore("concerto_for_orchestra_1.mid");
        ASSERT_TRUE(song_);
        int most = -1;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
            TTrackHeader *track = song_->Track(t);
            for (int i = 0; track && !track->IsUnused() && i < track->Parts->Count(); ++i)
                if (TPart *p = track->Parts->Part(i); p->Notes && track->MidiChannel != 9 && p->Notes->Count() > most) {
                    most = p->Notes->Count();
                    part_ = p;
                    track_ = t;
                }
        }
        ASSERT_TRUE(part_);
        host_ = std::make_unique<tapetest::THostLog>(*song_);
        window_ = std::make_unique<THost>(false, QSize(1250, 900));
        SplitOpen(song_->ViewState) = false;
        EventListOpen(song_->ViewState) = false;
        view_ = std::make_unique<TTapeView>(window_.get(), *host_, *song_);
        view_->resize(1250, 900);
        view_->show();
        view_->RestoreViewState(song_.get());
        // The part opened in the note editor as the arrangement opens it.
        song_->SelectedParts.ClearItems();
        song_->SelectedParts.Add(std::make_unique<TSelListObject>(track_, part_));
        part_->Selected = true;
        view_->Arrangement().UpdatePartSelection();
        view_->OpenPartInEditor(track_, part_);
        editor_ = dynamic_cast<TEditorForm *>(view_->LowerPanel()->Widget());
        ASSERT_TRUE(editor_ && editor_->GridForm());
        ASSERT_EQ(editor_->GridForm()->CurrentPart(), part_);
        editor_->OpenCtrlForm();
        ASSERT_NE(editor_->CtrlForm(), nullptr);
        TMultiGridForm &form = *editor_->GridForm();
        grid_ = &form.VisibleGrid();
        grid_->SetZoom(16.0);
        form.ScrollToBar(10);
        form.ScrollToRow(127 - Key - 5);
        ASSERT_EQ(grid_->StartTick, 14400);
        ASSERT_EQ(Near(), "");
        song_->UndoStore.Clear();
    }
    void TearDown() override
    {
        view_.reset();
        window_.reset();
        tapetest::UnregisterPanels();
        SettingsFile = std::move(saved_);
    }

    int Y(int key) const { return (127 - key - grid_->TopRow) * grid_->RowHeight + grid_->RowHeight / 2; }
    // The notes of keys near the key as "start+length:key", as the part holds them.
    std::string Near() const
    {
        std::string text;
        for (const TNoteSpan &s : grid_->Spans().All())
            if (s.Key >= Key - 4 && s.Key <= Key + 4 && s.End > 12000 && s.Start < 24000)
                text += (text.empty() ? "" : " ") + std::to_string(s.Start) + "+" + std::to_string(s.End - s.Start) +
                        ":" + std::to_string(s.Key);
        return text;
    }
    int Steps() const { return song_->UndoStore.UndoList().Count(); }
    std::string NewestStep() const
    {
        const auto *record = song_->UndoStore.UndoList().ItemAs<TUndoBasisObject>(Steps() - 1);
        return record ? record->Description : std::string();
    }

    static constexpr int Key = 30;
    std::unique_ptr<TConfigFile> saved_;
    std::unique_ptr<TTapeSong> song_;
    TPart *part_ = nullptr;
    int track_ = -1;
    std::unique_ptr<tapetest::THostLog> host_;
    std::unique_ptr<THost> window_;
    std::unique_ptr<TTapeView> view_;
    TEditorForm *editor_ = nullptr;
    TFirstGridWindow *grid_ = nullptr;
};

}  // namespace

TEST_F(NoteEditorCommitTest, AGestureLeavesTheSongAloneUntilItsReleaseAndMakesOneStep)
{
    struct Case {
        const char *Name;
        std::function<QWidget &()> Window;
        std::function<void()> Before;   // what the case starts from, not counted
        QPoint From, Via, To;
        int32_t Text;                   // the undo text of the step
        const char *Near;               // the notes near key 30 after the release; null: not asked
    };
    TCtrlRoll &lane = editor_->CtrlForm()->Lane();
    const int mid = lane.height() / 2;
    const auto drawNote = [this] {
        Press(*grid_, {60, Y(Key)});
        Move(*grid_, {75, Y(Key)});
        Release(*grid_, {75, Y(Key)});
        grid_->UnmarkAll(false);
    };
    const Case cases[] = {
        {"a note drawn in the piano roll", [this]() -> QWidget & { return *grid_; }, nullptr, {60, Y(Key)},
         {70, Y(Key)}, {75, Y(Key)}, ReplacePartNotesText, "15360+210:30"},
        {"a note moved a row down in the piano roll", [this]() -> QWidget & { return *grid_; }, drawNote,
         {64, Y(Key)}, {64, Y(Key) + 4}, {64, Y(Key) + 8}, ReplacePartNotesText, "15360+210:29"},
        {"velocities drawn in the lane", [&lane]() -> QWidget & { return lane; }, nullptr, {2, mid},
         {lane.width() / 2, mid}, {lane.width() - 3, mid}, ReplacePartNotesText, nullptr},
        {"a pitch bend curve drawn in the lane", [&lane]() -> QWidget & { return lane; },
         [this] { editor_->CtrlForm()->PitchBttnClick(); }, {2, mid / 2}, {lane.width() / 2, mid},
         {lane.width() - 3, mid + mid / 2}, 13340, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        grid_->UnmarkAll(false);
        if (c.Before)
            c.Before();
        song_->UndoStore.Clear();
        const std::string before = tapetest::SongText(*song_);
        QWidget &window = c.Window();
        Press(window, c.From);
        Move(window, c.Via);
        Move(window, c.To);
        // The window shows the gesture; the song is as it was.
        EXPECT_FALSE(static_cast<TFirstWindow &>(window).Overlay().empty());
        EXPECT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), before), "no difference");
        EXPECT_EQ(Steps(), 0);
        Release(window, c.To);
        ASSERT_EQ(Steps(), 1);
        EXPECT_EQ(NewestStep(), GetUndoText(c.Text));
        EXPECT_NE(tapetest::SongText(*song_), before);
        if (c.Near)
            EXPECT_EQ(Near(), c.Near);
        view_->UndoRedo(true);
        EXPECT_EQ(tapetest::FirstDifference(tapetest::SongText(*song_), before), "no difference");
        // The redo gives the gesture's result again.
        view_->UndoRedo(false);
        if (c.Near)
            EXPECT_EQ(Near(), c.Near);
        // The next case starts from the song as it was.
        view_->UndoRedo(true);
        while (Steps() > 0)
            view_->UndoRedo(true);
    }
}
