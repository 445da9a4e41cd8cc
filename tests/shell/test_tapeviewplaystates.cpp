// The tape view holds its song const: its solo, "m" mutes and boosts go
// through the song's play-state operations, so each reaches the song window
// (and so playback) as a change without an undo step, and the "m" mutes a
// solo found come back whichever window ends it.
#include "memoryportfixture.h"

#include "document/song.h"
#include "editing/tape/tapeformedits.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/tapeview.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/partkinds.h"

#include <QSignalSpy>

#include <type_traits>
#include <vector>

namespace {

static_assert(std::is_same_v<decltype(std::declval<const TTapeView &>().Song()), const TTapeSong &>);
static_assert(std::is_same_v<decltype(std::declval<const TTapeView &>().CurrentPart()), const TPart *>);
static_assert(std::is_same_v<decltype(TViewPlayInfo::CurrentPart), const TPart *>);

class TapeViewPlayStates : public MemoryPortShellTest {
protected:
    void SetUp() override
    {
        MemoryPortShellTest::SetUp();
        Start();
        const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
        song_ = opening.Song;
        ASSERT_TRUE(song_) << opening.Error;
        song_->ViewState.ViewKind = 2;
        window_->show();
        window_->ShowSong(*song_);
        form_ = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form_, nullptr);
        tape_ = dynamic_cast<TTapeView *>(form_->View()->Widget());
        ASSERT_NE(tape_, nullptr);
        for (int t = 2; t <= TTapeSong::TrackCount; ++t)
            if (song_->Track(t)->Parts->Count() > 0)
                used_.push_back(t);
        ASSERT_GE(used_.size(), 2u);
    }
    bool Muted(int track) const { return (song_->Track(track)->Condition & NTC_SoloHide) != 0; }

    TTapeSong *song_ = nullptr;
    TSongForm *form_ = nullptr;
    TTapeView *tape_ = nullptr;
    std::vector<int> used_;
};

TEST_F(TapeViewPlayStates, EachReachesTheSongWindowWithoutAnUndoStep)
{
    const int track = used_[0];
    struct {
        const char *Name;
        uint8_t Command;
        bool Muted, Soloed, Boosted;
    } const cases[] = {
        {"m", 2, true, false, false},       {"m off", 2, false, false, false},
        {"solo", 4, false, true, false},    {"solo off", 5, false, false, false},
        {"boost", 6, false, false, true},   {"boost off", 7, false, false, false},
    };
    qRegisterMetaType<TTapeSong *>();
    const int steps = song_->UndoStore.UndoList().Count();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        song_->Modified = false;
        QSignalSpy changed(form_, &TSongForm::SongChanged);
        tape_->TrackCommand(c.Command, track, true);
        EXPECT_EQ(Muted(track), c.Muted);
        EXPECT_EQ(song_->SoloTrackNr == track, c.Soloed);
        EXPECT_EQ((song_->Track(track)->Condition & NTC_BoostTrack) != 0, c.Boosted);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(song_->Modified);
        EXPECT_EQ(song_->UndoStore.UndoList().Count(), steps);
    }
}

TEST_F(TapeViewPlayStates, TheMMutesASoloFoundComeBackWhicheverWindowEndsIt)
{
    const int muted = used_[0], soloed = used_[1];
    // Begun in the tape view, ended as the score editor's staff column ends it.
    tape_->TrackCommand(2, muted, true);
    tape_->TrackCommand(4, soloed, true);
    EXPECT_TRUE(Muted(muted));
    EXPECT_FALSE(Muted(soloed));
    EndTrackSolo(*song_, true);
    EXPECT_EQ(song_->SoloTrackNr, -1);
    EXPECT_TRUE(Muted(muted)) << "the m found by the tape view's solo";
    EXPECT_FALSE(Muted(soloed));
    // Begun by the staff column, ended in the tape view.
    StartSolo(*song_, soloed);
    tape_->TrackCommand(5, soloed, true);
    EXPECT_EQ(song_->SoloTrackNr, -1);
    EXPECT_TRUE(Muted(muted)) << "the m found by the staff column's solo";
}

}  // namespace
