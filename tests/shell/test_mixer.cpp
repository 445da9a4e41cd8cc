// The mixer of the global-controller panel on the orchestral song: which
// spot of a strip reacts, knobs, value displays and the fader changing the
// track and reaching the song as one undo step on release (and nothing for
// a release that changed nothing), the values sent on the memory port, the
// buttons, the channel popup, scrolling, the meters fed by playback and a
// played controller moving the strip.
#include "globalctrlfixture.h"
#include "modaldriver.h"

#include "controls/buttons/speedbttn.h"
#include "platform/midi/enginenotify.h"
#include "platform/midi/midiengine.h"
#include "platform/midi/memoryport.h"
#include "sequencer/midichannel.h"
#include "sequencer/mixer/mixerwin.h"
#include "song/document/track.h"
#include "song/partkinds.h"

#include <algorithm>
#include <array>
#include <random>
#include <cmath>

namespace mixer_tests {

// The tests send mouse and key events to the mixer at points given in strip coordinates, then
// compare the value shown, the track's data, the undo count and the saved text of the song. SetUp
// opens the mixer lane and picks a used, visible track with parts, which most gestures then work
// on. At turns a track number, an x inside its strip and a height above the bottom into a widget
// point, taking the scroll offset into account. A gesture is a press, moves or timer ticks, and a
// release; counts and texts are taken before the press because the release is what records.
class Mixer : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        OpenPanel(glMixer);
        // A fatal assertion inside a called function leaves just that function, so the set-up has
        // to stop here itself before it uses the panel.
        if (HasFatalFailure())
            return;
        mixer = panel->Mixer();
        ASSERT_NE(mixer, nullptr);
        // The search starts at track 2, as track 1 is hit even when it is unused and also shows
        // the input level. It ends at the first match, and 0 means that none was found.
        for (int t = 2; t <= TTapeSong::TrackCount && !track; ++t)
            if (!song->Track(t)->IsUnused() && song->Track(t)->Parts->Count() > 0 && mixer->TrackVisible(t))
                track = t;
        ASSERT_GT(track, 0);
        H = mixer->height();
        // Heights are measured from the bottom and the tests reach up to 362, so a lower mixer
        // would put those points above its top edge.
        ASSERT_GE(H, 370);
    }
    // A point of a strip: x inside it, height above the bottom.
    QPoint At(int t, int xr, int hr) const { return {TMixerWin::StripWidth * (t - mixer->Offset() - 1) + xr, H - hr}; }
    TTrackHeader &Header() const { return *song->Track(track); }
    // The control changes the memory port took since the last clear.
    std::vector<std::vector<uint8_t>> ControlChanges(uint8_t controller)
    {
        std::vector<std::vector<uint8_t>> found;
        // Masking with 0xF0 drops the channel, so a control change is found on whichever channel
        // it was sent; callers that care compare the first byte themselves.
        for (const auto &bytes : Sent())
            if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == controller)
                found.push_back(bytes);
        return found;
    }

    TMixerWin *mixer = nullptr;
    int track = 0;
    int H = 0;
};

TEST_F(Mixer, TheSplitButtonOpensTheMixerLaneWithItsStrips)
{
    EXPECT_EQ(panel->LaneMode(), glMixer);
    EXPECT_TRUE(panel->MixerBttn->Down());
    // A strip is 40 pixels wide and 232 pixels of the panel are not available to strips. A panel
    // of 1255 pixels gives 1023 / 40 = 25 whole strips; 64 is the number of tracks and so the
    // upper limit.
    EXPECT_EQ(mixer->Strips(), std::min(64, (panel->width() - 232) / 40));
    EXPECT_EQ(mixer->Offset(), 0);
}

// Each zone at its edges, which belong to the neighbour or to nothing.
TEST_F(Mixer, HitZonesLieInsideTheirEdges)
{
    struct Case {
        int xr, hr, zone;
    };
    // The cases sit in pairs around the borders. The chorus knob begins at x 2 and height 332, so
    // {1, 340} and {2, 331} miss it by one pixel; boost ends at height 201, so {7, 202} hits
    // nothing.
    const Case cases[] = {
        {2, 332, mzChorusKnob},   {34, 362, mzChorusKnob},  {1, 340, mzNone},         {2, 331, mzNone},
        {9, 316, mzChorusValue},  {33, 328, mzChorusValue}, {8, 320, mzNone},
        {2, 279, mzReverbKnob},   {9, 263, mzReverbValue},  {2, 223, mzPanKnob},      {9, 207, mzPanValue},
        {7, 185, mzBoost},        {32, 201, mzBoost},       {7, 202, mzNone},         {7, 165, mzMute},
        {7, 145, mzSolo},         {7, 121, mzInstrument},   {7, 101, mzChannel},      {7, 83, mzVolumeValue},
        {34, 93, mzVolumeValue},  {5, 26, mzFader},         {17, 77, mzFader},        {18, 50, mzNone},
        {5, 10, mzTrack},         {34, 22, mzTrack},        {4, 15, mzNone},          {20, 5, mzNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.xr << " height " << c.hr);
        const QPoint p = At(track, c.xr, c.hr);
        EXPECT_EQ(mixer->HitTest(p.x(), p.y(), false), c.zone);
    }
    // An unused track is not hit, track 1 always.
    int unused = 0;
    // The strips are searched from the first one, which works because the mixer is not scrolled
    // here. A song without an unused track among them skips the check.
    for (int t = 2; t <= mixer->Strips() && !unused; ++t)
        if (song->Track(t)->IsUnused())
            unused = t;
    if (unused) {
        const QPoint p = At(unused, 7, 165);
        EXPECT_EQ(mixer->HitTest(p.x(), p.y(), false), mzNone);
    }
    const QPoint first = At(1, 7, 165);
    EXPECT_EQ(mixer->HitTest(first.x(), first.y(), false), mzMute);
}

TEST_F(Mixer, AKnobDragSendsItsControllerAndTheReleaseIsOneStep)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    const uint8_t original = Header().CtrlStates[0].Value;
    // The target is chosen so that the value has to change: x 30 gives trunc(95.25) = 95, and if
    // the pan is already 95, x 20 gives trunc(63.5) = 63. Without a change the release would
    // record nothing.
    const int target = original == 95 ? 20 : 30;   // trunc(x * 3.175)
    const int value = int(std::trunc(target * 3.175));
    // Cleared before the press, so that what is found afterwards comes from this drag.
    MidiEngine()->MemoryPort()->Clear();
    Press(*mixer, At(track, 10, 240));
    Move(*mixer, At(track, target, 240));
    EXPECT_EQ(mixer->ShownValue(track, mzPanKnob), value) << "the strip shows the value while dragging";
    EXPECT_EQ(UndoSteps(), steps) << "nothing reaches the song before the release";
    // Read before the release, so the messages belong to the drag itself. The press sends its own
    // value first, which is why the last message is the one compared.
    const auto sent = ControlChanges(10);
    ASSERT_FALSE(sent.empty()) << "the drag is heard";
    // The low four bits carry the track's channel: channel value 5 makes the status byte 0xB5.
    EXPECT_EQ(sent.back()[0], 0xB0 | Header().MidiChannel);
    EXPECT_EQ(sent.back()[2], value);
    Release(*mixer, At(track, target, 240));
    ExpectOneStep(steps, before);
}

TEST_F(Mixer, ValueDisplaysStepByClickAndByHeldTimerTicks)
{
    struct Case {
        const char *name;
        int hr;
        Qt::MouseButton button;
        int ticks;
        int delta;
    };
    // The press counts as one step and each tick adds another: a left press with two ticks gives
    // -1 - 2 = -3, a right press with one tick gives 1 + 1 = 2.
    const Case cases[] = {
        {"reverb down, held two ticks", 268, Qt::LeftButton, 2, -3},
        {"pan up, held one tick", 212, Qt::RightButton, 1, 2},
        {"volume down", 88, Qt::LeftButton, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint p = At(track, 20, c.hr);
        const int zone = mixer->HitTest(p.x(), p.y(), false);
        const auto value = [&] { return mixer->ShownValue(track, zone); };
        const int start = value();
        // The whole way has to fit into 0 to 127. A start of 2 with a delta of -3 would end below
        // 0, so that case is passed over.
        if (start > 127 || start + c.delta < 0 || start + c.delta > 127)
            continue;   // a knob without event or at its end steps otherwise
        const int steps = UndoSteps();
        const std::string before = Saved();
        Press(*mixer, p, c.button);
        EXPECT_TRUE(mixer->HoldTimer().isActive());
        // The ticks are given by hand, so their number does not depend on how much real time
        // passes during the hold.
        for (int i = 0; i < c.ticks; ++i)
            mixer->TimerTick(HoldTimerId);
        EXPECT_EQ(value(), start + c.delta);
        Release(*mixer, p, c.button);
        EXPECT_FALSE(mixer->HoldTimer().isActive());
        ExpectOneStep(steps, before);
    }
}

TEST_F(Mixer, AValueDisplayWithoutEventStartsFromTheNeutralValue)
{
    // No event: pan starts in the middle, reverb at 40, chorus at 0, by
    // either button; the release writes that value as one step.
    struct Case {
        const char *name;
        int hr;
        size_t state;
        Qt::MouseButton button;
        int expected;
    };
    // The third number is the index into CtrlStates: 0 is pan, 1 is reverb and 2 is chorus.
    const Case cases[] = {
        {"pan, left button", 212, 0, Qt::LeftButton, 64}, {"pan, right button", 212, 0, Qt::RightButton, 64},
        {"reverb", 268, 1, Qt::LeftButton, 40},            {"chorus", 320, 2, Qt::RightButton, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case looks for its own track, as the one picked in SetUp may already have the event
        // in question.
        int t = 0;
        for (int n = 2; n <= TTapeSong::TrackCount && !t; ++n)
            if (!song->Track(n)->IsUnused() && mixer->TrackVisible(n) && song->Track(n)->CtrlStates[c.state].None)
                t = n;
        ASSERT_GT(t, 0) << "a shown track without such an event";
        const int steps = UndoSteps();
        const std::string before = Saved();
        const QPoint p = At(t, 20, c.hr);
        Press(*mixer, p, c.button);
        // The first press shows the neutral value itself, not one step beside it: pan is 64 for
        // both buttons and not 63 or 65.
        EXPECT_EQ(mixer->ShownValue(t, mixer->HitTest(p.x(), p.y(), false)), c.expected);
        Release(*mixer, At(t, 20, c.hr), c.button);
        ExpectOneStep(steps, before);
        EXPECT_FALSE(song->Track(t)->CtrlStates[c.state].None);
        EXPECT_EQ(song->Track(t)->CtrlStates[c.state].Value, c.expected);
        // Undo has to bring back the missing event, not an event with value 0. It also clears the
        // way for the second pan case, which needs a track without a pan event again.
        form->UndoRedo(true);
        EXPECT_TRUE(song->Track(t)->CtrlStates[c.state].None);
    }
}

TEST_F(Mixer, TheFaderSetsTheVolumeAtOnceAndTheSongOnRelease)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    const uint8_t original = Header().CurVolume;
    // Height 62 gives trunc(30 x 3.175) = 95 and height 50 gives trunc(18 x 3.175) = 57, so the
    // fader ends on a volume other than the one it started from.
    const int hr = original == 95 ? 50 : 62;   // trunc((hr - 32) x 3.175)
    const int value = int(std::trunc((hr - 32) * 3.175));
    Press(*mixer, At(track, 10, 40));
    Move(*mixer, At(track, 10, hr));
    EXPECT_EQ(mixer->ShownValue(track, mzFader), value);
    EXPECT_EQ(UndoSteps(), steps);
    Release(*mixer, At(track, 10, hr));
    ExpectOneStep(steps, before);
}

TEST_F(Mixer, ReleasesThatChangedNothingRecordNothing)
{
    // A first click sets the pan; the same click again leaves it.
    Click(*mixer, At(track, 20, 240));
    // Counted after the first click, which may itself record a step when it sets the pan to
    // trunc(20 x 3.175) = 63.
    const int steps = UndoSteps();
    const std::string before = Saved();
    struct Case {
        const char *name;
        QPoint press;
        Qt::MouseButton button;
    };
    const Case cases[] = {
        {"the same knob value again", At(track, 20, 240), Qt::LeftButton},
        {"the right button on a knob", At(track, 30, 240), Qt::RightButton},
        {"the right button on the fader", At(track, 10, 60), Qt::RightButton},
        {"a press outside every zone", At(track, 20, 5), Qt::LeftButton},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Click(*mixer, c.press, c.button);
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(Mixer, EscapeDuringADragPutsTheValueBack)
{
    const int steps = UndoSteps();
    const uint8_t volume = Header().CurVolume;
    // The state is copied, because Header() refers to the live track and would follow a change.
    const TCtrlState pan = Header().CtrlStates[0];
    const std::pair<QPoint, QPoint> drags[] = {{At(track, 10, 40), At(track, 10, 60)},     // the fader
                                               {At(track, 5, 240), At(track, 30, 240)}};   // the pan knob
    for (const auto &[from, to] : drags) {
        Press(*mixer, from);
        Move(*mixer, to);
        // Escape comes while the button is still down. The release after it must not bring the
        // dragged value back, so the checks wait until both gestures are over.
        QTest::keyClick(mixer, Qt::Key_Escape);
        Release(*mixer, to);
    }
    EXPECT_EQ(Header().CurVolume, volume);
    EXPECT_EQ(Header().CtrlStates[0].Value, pan.Value);
    // The None flag is compared as well as the value, since a track without a pan event must not
    // come out with one that merely has the same number.
    EXPECT_EQ(Header().CtrlStates[0].None, pan.None);
    EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(Mixer, ButtonsSwitchTheTrackWhereTheyAreReleased)
{
    Click(*mixer, At(track, 10, 170));
    // Mute sets NTC_SoloHide, while the track button further down sets NTC_Hide. They are separate
    // bits, so each is tested by its own.
    EXPECT_TRUE(Header().Condition & NTC_SoloHide) << "mute";
    Click(*mixer, At(track, 10, 170));
    EXPECT_FALSE(Header().Condition & NTC_SoloHide) << "unmute";
    Click(*mixer, At(track, 10, 150));
    EXPECT_EQ(song->SoloTrackNr, track) << "solo";
    Click(*mixer, At(track, 10, 150));
    EXPECT_EQ(song->SoloTrackNr, -1) << "solo ends";
    Click(*mixer, At(track, 10, 190));
    EXPECT_TRUE(Header().Condition & NTC_BoostTrack) << "boost";
    Click(*mixer, At(track, 10, 190));
    EXPECT_FALSE(Header().Condition & NTC_BoostTrack) << "boost off";
    // Pressed on this strip's boost, released over another strip's mute:
    // that strip's track is muted.
    int other = track + 1;
    // Unused tracks are skipped, as their strips are not hit. The limit is tested before the track
    // is read, so the search cannot run past the last one.
    while (other <= TTapeSong::TrackCount && song->Track(other)->IsUnused())
        ++other;
    ASSERT_TRUE(mixer->TrackVisible(other));
    Press(*mixer, At(track, 10, 190));
    Move(*mixer, At(other, 10, 170));
    Release(*mixer, At(other, 10, 170));
    EXPECT_TRUE(song->Track(other)->Condition & NTC_SoloHide);
    // The strip where the press began must keep both bits clear: the release decides the button as
    // well as the track.
    EXPECT_FALSE(Header().Condition & (NTC_BoostTrack | NTC_SoloHide));
    // The track button switches the track off and on; the solo track's own
    // does not switch it off.
    Click(*mixer, At(track, 15, 15));
    EXPECT_TRUE(Header().Condition & NTC_Hide);
    Click(*mixer, At(track, 15, 15));
    EXPECT_FALSE(Header().Condition & NTC_Hide);
    EXPECT_EQ(mixer->SelectedTrack(), track);
    // With the track soloed first, its own track button must neither end the solo nor hide the
    // track.
    Click(*mixer, At(track, 10, 150));
    Click(*mixer, At(track, 15, 15));
    EXPECT_EQ(song->SoloTrackNr, track);
    EXPECT_FALSE(Header().Condition & NTC_Hide);
}

TEST_F(Mixer, TheChannelPopupChangesTheChannelAsOneStepAndTheSameChannelNothing)
{
    const int original = Header().MidiChannel;
    const int chosen = original == 5 ? 6 : 5;
    // Builds the step for the popup. The channel is captured by value because the step outlives
    // this call and runs once the popup is shown.
    const auto choose = [](int channel) {
        return [channel](QWidget &dialog) {
            auto *popup = qobject_cast<TMIDIChannel *>(&dialog);
            // The cast gives null for a dialog of another class, so a wrong popup fails here
            // before a button is asked for.
            ASSERT_NE(popup, nullptr);
            QTest::mouseClick(popup->Button(channel), Qt::LeftButton);
        };
    };
    {
        const int steps = UndoSteps();
        const std::string before = Saved();
        // The inner block ends this driver's life before the next one is made, so the two never
        // wait for a dialog at the same time. It has to be ready before the click, which opens the
        // popup.
        TModalDriver driver({choose(original)});
        Click(*mixer, At(track, 10, 110));
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_EQ(Saved(), before);
    }
    const int steps = UndoSteps();
    const std::string before = Saved();
    TModalDriver driver({choose(chosen)});
    Click(*mixer, At(track, 10, 110));
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(Header().MidiChannel, chosen);
    ExpectOneStep(steps, before);
}

TEST_F(Mixer, ArrowKeysMoveTheSelectionAndStepItsVolume)
{
    Click(*mixer, At(track, 20, 5));   // outside every zone: the mixer takes the focus
    mixer->SelectTrack(track);
    // The arrow keys pass over unused tracks, so the expected neighbour is the next used one: with
    // track 3 unused, Right goes from 2 to 4.
    int next = track + 1;
    while (next <= TTapeSong::TrackCount && song->Track(next)->IsUnused())
        ++next;
    QTest::keyClick(mixer, Qt::Key_Right);
    EXPECT_EQ(mixer->SelectedTrack(), next);
    QTest::keyClick(mixer, Qt::Key_Left);
    EXPECT_EQ(mixer->SelectedTrack(), track);
    const uint8_t volume = Header().CurVolume;
    // At 127 the volume cannot rise, so the key goes down there. Either way the volume changes by
    // one, which the check for one undo step needs.
    const Qt::Key key = volume < 127 ? Qt::Key_Up : Qt::Key_Down;
    const int steps = UndoSteps();
    const std::string before = Saved();
    QTest::keyClick(mixer, key);
    EXPECT_EQ(Header().CurVolume, key == Qt::Key_Up ? volume + 1 : volume - 1);
    ExpectOneStep(steps, before);
}

TEST_F(Mixer, ScrollingKeepsTheLastStripOnTrack64)
{
    const int strips = mixer->Strips();
    // More clicks than the way needs, so the offset is pushed against its end and has to stay
    // there.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(panel->Func_InsBtn, Qt::LeftButton);
    EXPECT_EQ(mixer->Offset(), 64 - strips);
    QTest::mouseClick(panel->Func_DelBtn, Qt::LeftButton);
    // One click goes back three strips: with 25 strips from 39 to 36. The lower limit of 0 matters
    // for a panel wide enough to show nearly all tracks.
    EXPECT_EQ(mixer->Offset(), std::max(0, 64 - strips - 3));
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(panel->Func_DelBtn, Qt::LeftButton);
    EXPECT_EQ(mixer->Offset(), 0);
    // A window 1000 pixels wide shows 25 strips; the offset follows.
    for (int i = 0; i < 14; ++i)
        mixer->ScrollRight();
    // With 25 strips the last possible offset is 64 - 25 = 39. An offset beyond that has to come
    // back when the mixer widens, or strips would stand past track 64.
    mixer->SetMixerBounds(211, 0, 1000, H);
    EXPECT_EQ(mixer->Strips(), 25);
    EXPECT_EQ(mixer->Offset(), 39);
}

TEST_F(Mixer, MetersRiseWithPlayedNotesDecayAndResetAtStop)
{
    // The note goes into the song's ring and reaches the meter when the form's timer tick takes it
    // out. The 64 put in does not set the height of the meter.
    song->ActivityRing.Put(uint16_t(track), 64);
    form->TimerTick(0);
    EXPECT_EQ(mixer->Level(track), 100) << "every played note shows at 100";
    // Each decay takes 20 off, so five calls bring a full meter to 0.
    for (int expected : {80, 60, 40, 20, 0}) {
        form->DecayMeters();
        EXPECT_EQ(mixer->Level(track), expected);
    }
    form->ShowInputActivity(90);
    EXPECT_EQ(mixer->Level(1), 90) << "input shows on track 1";
    // The track's meter has decayed to 0 by now, so it is raised again to give ClearMeters
    // something to clear.
    song->ActivityRing.Put(uint16_t(track), 64);
    form->TimerTick(0);
    form->ClearMeters();
    EXPECT_EQ(mixer->Level(track), 0);
    EXPECT_EQ(mixer->Level(1), 0);
}

TEST_F(Mixer, APlayedControllerMovesTheFaderAndTheKnob)
{
    const auto played = [&](int controller, int value) {
        // Controller and value share one number, the controller from bit 16 up: controller 7 with
        // value 33 is 0x70021. Post just queues the notice; TakeEngineMessages makes the window
        // handle it.
        MidiEngine()->Notifications().Post({ecControllerPlayed, uint8_t(track), value | controller << 16});
        window_->TakeEngineMessages();
    };
    // A volume that differs from the present one, so that the check cannot pass without the notice
    // having worked.
    const uint8_t volume = Header().CurVolume == 33 ? 34 : 33;
    // The picture is rendered before the count is taken, so that painting left over from the
    // set-up is not mistaken for the answer to the controllers.
    mixer->RenderPictureNow();
    const int renders = mixer->PictureRenders();
    played(7, volume);
    EXPECT_EQ(Header().CurVolume, volume);
    played(10, 17);
    EXPECT_EQ(Header().CtrlStates[0].Value, 17);
    mixer->RenderPictureNow();
    EXPECT_GT(mixer->PictureRenders(), renders) << "the strip is painted again";
}

// The line where two saved songs first differ.
std::string Difference(const std::string &a, const std::string &b)
{
    // The search stops at the end of the shorter text when one is the beginning of the other.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Goes back to the start of the line that holds the difference, or to 0 on the first line. The
    // texts agree up to there, so one position serves both.
    const size_t line = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
    return "\n  now:    " + a.substr(line, 100) + "\n  before: " + b.substr(line, 100);
}

// Knob drags, value clicks and fader drags at random places of the used
// strips, then every step undone: the song is the one saved before.
TEST_F(Mixer, RandomGesturesUndoneRestoreTheSavedSong)
{
    std::vector<int> used;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (mixer->TrackVisible(t) && !song->Track(t)->IsUnused())
            used.push_back(t);
    ASSERT_FALSE(used.empty());
    const int steps = UndoSteps();
    const std::string before = Saved();
    // A fixed seed gives the same gestures on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(20261215);
    // Both ends belong to the range, which is why the index into used goes up to its size minus
    // one.
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // The song before each step and what made it.
    std::vector<std::pair<std::string, std::string>> states;
    // Within the undo store's depth.
    const size_t depth = size_t(song->UndoStore.MaxDepth() - steps);
    for (int gesture = 0; gesture < 40 && states.size() < depth; ++gesture) {
        const int t = used[size_t(pick(0, int(used.size()) - 1))];
        const std::string state = Saved();
        const int stepsBefore = UndoSteps();
        std::string what = "track " + std::to_string(t) + ": ";
        switch (pick(0, 2)) {
        case 0: {
            // The heights lie in the chorus, reverb and pan knobs, in that order. The x values
            // picked below span the whole knob from 2 to 34.
            const int hr = std::array<int, 3>{340, 290, 240}[size_t(pick(0, 2))];
            what += "knob drag at " + std::to_string(hr);
            Press(*mixer, At(t, pick(2, 34), hr));
            Move(*mixer, At(t, pick(2, 34), hr));
            Release(*mixer, At(t, pick(2, 34), hr));
            break;
        }
        case 1: {
            // These are the value displays of chorus, reverb, pan and volume. Either button and up
            // to three ticks may meet the end of the range or a missing event.
            const int hr = std::array<int, 4>{320, 268, 212, 88}[size_t(pick(0, 3))];
            const Qt::MouseButton button = pick(0, 1) ? Qt::LeftButton : Qt::RightButton;
            what += "value click at " + std::to_string(hr);
            Press(*mixer, At(t, 20, hr), button);
            for (int i = pick(0, 3); i > 0; --i)
                mixer->TimerTick(HoldTimerId);
            Release(*mixer, At(t, 20, hr), button);
            break;
        }
        default:
            what += "fader drag";
            // The heights take in both ends of the fader zone. By the volume formula 26 would give
            // -19 and 77 would give 142, so positions beyond 0 to 127 are tried as well.
            Press(*mixer, At(t, 10, pick(26, 77)));
            Move(*mixer, At(t, 10, pick(26, 77)));
            Release(*mixer, At(t, 10, pick(26, 77)));
            break;
        }
        // A whole gesture may add one step at most, however many moves and ticks it had. It may
        // also add none, when it ends on the value it began with.
        ASSERT_LE(UndoSteps(), stepsBefore + 1) << what;
        if (UndoSteps() > stepsBefore)
            states.emplace_back(state, what);
        else
            EXPECT_TRUE(Saved() == state) << what << ": no step, no change" << Difference(Saved(), state);
    }
    // If no gesture had recorded a step, the undo loop below would run over nothing and prove
    // nothing.
    ASSERT_FALSE(states.empty());
    ASSERT_EQ(UndoSteps(), steps + int(states.size()));
    // Undo takes the latest step first, so the states are walked from the back. Comparing after
    // every undo names the gesture whose step does not restore the song.
    for (auto state = states.rbegin(); state != states.rend(); ++state) {
        form->UndoRedo(true);
        EXPECT_TRUE(Saved() == state->first) << "undo of " << state->second;
    }
    EXPECT_TRUE(Saved() == before);
}

}  // namespace mixer_tests
