// The mixer's fader and knobs while they move, on the orchestral song: the
// strip shows the moving value and the device hears it, the song stays as
// it was until the release, which changes it in one undo step that undo
// takes back whole.
#include "globalctrlfixture.h"

#include "platform/midi/memoryport.h"
#include "platform/midi/midiengine.h"
#include "sequencer/mixer/mixerwin.h"
#include "song/document/track.h"

#include <cmath>
#include <type_traits>

namespace mixer_preview_tests {

// The sequencer's windows hold the song const: a write through them does not compile.
static_assert(std::is_same_v<decltype(TFirstWindow::Song), const TTapeSong *>);
static_assert(std::is_same_v<decltype(TSequenzerForm::Song), const TTapeSong *>);

class MixerPreview : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        OpenPanel(glMixer);
        if (HasFatalFailure())
            return;
        mixer = panel->Mixer();
        ASSERT_NE(mixer, nullptr);
        for (int t = 2; t <= TTapeSong::TrackCount && !track; ++t)
            if (!song->Track(t)->IsUnused() && song->Track(t)->Parts->Count() > 0 && mixer->TrackVisible(t))
                track = t;
        ASSERT_GT(track, 0);
        H = mixer->height();
        ASSERT_GE(H, 370);
    }
    QPoint At(int xr, int hr) const { return {TMixerWin::StripWidth * (track - mixer->Offset() - 1) + xr, H - hr}; }
    // The last value the memory port took on the controller; -1 none.
    int LastSent(uint8_t controller)
    {
        int value = -1;
        for (const auto &bytes : Sent())
            if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == controller)
                value = bytes[2];
        return value;
    }

    TMixerWin *mixer = nullptr;
    int track = 0;
    int H = 0;
};

}  // namespace mixer_preview_tests

using namespace mixer_preview_tests;

TEST_F(MixerPreview, AMovingControlLeavesTheSongAloneUntilTheRelease)
{
    const TTrackHeader &header = *song->Track(track);
    struct Case {
        const char *name;
        int zone;
        QPoint from, to, other;   // the press, the move, and a move to another value
        int controller;           // of ControllerNumbers
    };
    const Case cases[] = {
        {"the fader", mzFader, At(10, 40), At(10, 62), At(10, 50), 0},
        {"the pan knob", mzPanKnob, At(5, 240), At(30, 240), At(20, 240), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto songValue = [&] {
            return c.zone == mzFader ? int(header.CurVolume) : int(header.CtrlStates[0].Value);
        };
        const int atPress = songValue();
        ASSERT_EQ(mixer->ShownValue(track, c.zone), atPress);
        const std::string before = Saved();
        const int steps = UndoSteps();
        const uint8_t controller = mixer->ControllerNumbers(track)[size_t(c.controller)];
        MidiEngine()->MemoryPort()->Clear();
        Press(*mixer, c.from);
        QPoint at = c.to;
        Move(*mixer, at);
        if (mixer->ShownValue(track, c.zone) == atPress) {
            at = c.other;
            Move(*mixer, at);
        }
        const int moved = mixer->ShownValue(track, c.zone);
        ASSERT_NE(moved, atPress);
        // The strip shows the value and the device plays it; the song keeps its own.
        EXPECT_EQ(LastSent(controller), moved) << "the drag is heard";
        EXPECT_EQ(songValue(), atPress);
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_TRUE(Saved() == before) << "the song is unchanged while the control moves";
        Release(*mixer, at);
        // The release makes it the track's in one step.
        EXPECT_EQ(UndoSteps(), steps + 1);
        EXPECT_EQ(songValue(), moved);
        EXPECT_EQ(mixer->ShownValue(track, c.zone), moved);
        form->UndoRedo(true);
        EXPECT_EQ(songValue(), atPress) << "undo gives the value before the press";
        EXPECT_EQ(mixer->ShownValue(track, c.zone), atPress);
        EXPECT_TRUE(Saved() == before) << "undo gives the song byte for byte";
    }
}
