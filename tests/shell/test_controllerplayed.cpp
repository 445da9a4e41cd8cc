// A control change the engine played reaches the song window: the volume
// shows in the track column, pan, reverb, chorus and the song's mixer
// controller become the track's mixer values, other controllers change
// nothing in the track.
#include "shellfixture.h"

#include "document/song.h"
#include "platform/midi/enginenotify.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "sequencer/arrangement/trackroll.h"
#include "shell/song/songform.h"
#include "song/document/track.h"

#include <QImage>
#include <QTest>

namespace controllerplayed_tests {

class ControllerPlayed : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        const TOpenResult opened = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
        song_ = opened.Song;
        ASSERT_TRUE(song_) << opened.Error;
        song_->ViewState.ViewKind = 2;
        window_->ShowSong(*song_);
        // Shown, the track column paints from its kept picture: a grab then
        // shows a change only where the column was told to repaint.
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        column_ = window_->findChild<TTrackRoll *>();
        ASSERT_TRUE(column_);
        for (int t = 1; t <= TTapeSong::TrackCount && !track_; ++t)
            if (!song_->Track(t)->IsUnused() && song_->Track(t)->Parts->Count() > 0)
                track_ = t;
        ASSERT_GT(track_, 0);
    }

    // Posted as the engine's sequencer posts a played control change (the
    // engine is idle, so the test is the ring's only producer), then taken
    // by the main window.
    void Played(int track, int controller, int value)
    {
        MidiEngine()->Notifications().Post({ecControllerPlayed, uint8_t(track), value | controller << 16});
        window_->TakeEngineMessages();
    }

    TTapeSong *song_ = nullptr;
    TTrackRoll *column_ = nullptr;
    int track_ = 0;
};

TEST_F(ControllerPlayed, APlayedVolumeShowsInTheTrackColumn)
{
    TTrackHeader &track = *song_->Track(track_);
    const uint8_t value = track.CurVolume == 30 ? 31 : 30;
    const QImage before = column_->grab().toImage();
    Played(track_, 7, value);
    EXPECT_EQ(track.CurVolume, value);
    EXPECT_EQ(column_->VolumeOf(track_), value);
    EXPECT_NE(column_->grab().toImage(), before) << "the row shows the new volume";
}

TEST_F(ControllerPlayed, MixerControllersBecomeTheTracksMixerValues)
{
    song_->MixerCtrl = 74;
    struct Case {
        const char *name;
        int controller;
        int slot;   // -1: none of the mixer values
    };
    const Case cases[] = {
        {"pan", 10, 0}, {"reverb", 91, 1}, {"chorus", 93, 2}, {"the song's mixer controller", 74, 3},
        {"sustain", 64, -1}, {"an unused number", 3, -1},
    };
    TTrackHeader &track = *song_->Track(track_);
    int value = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto states = track.CtrlStates;
        const uint8_t volume = track.CurVolume;
        Played(track_, c.controller, ++value);
        auto expected = states;
        if (c.slot >= 0)
            expected[size_t(c.slot)].Value = uint8_t(value);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(track.CtrlStates[i].Value, expected[i].Value) << i;
        EXPECT_EQ(track.CurVolume, volume);
    }
    // A track outside 1 to 64 changes nothing.
    const auto states = track.CtrlStates;
    Played(0, 10, 99);
    EXPECT_EQ(track.CtrlStates[0].Value, states[0].Value);
}

}   // namespace controllerplayed_tests
