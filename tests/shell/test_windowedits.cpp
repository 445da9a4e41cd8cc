// What the tape view's panels and the song window change in a track or the
// master volume, done as a user does it on the orchestral song: each is one
// undo step named for what it changed, undone to the saved song byte for
// byte and redone to the edited one, and published as one change report
// that names what changed.
#include "globalctrlfixture.h"

#include "controls/sliders/scrollcomponent.h"
#include "sequencer/arrangement/trackdialog.h"
#include "sequencer/midichannel.h"
#include "shell/song/songedits.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"

#include <QLineEdit>

#include <functional>

namespace windowedits {

struct TReportsHeard {
    int Count = 0;
    uint32_t What = 0;
    TSongChangeCause Cause = TSongChangeCause::Undo;
};

class WindowEdits : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        OpenPanel(glMixer);
        if (HasFatalFailure())
            return;
        for (int t = 2; t <= TTapeSong::TrackCount && !track; ++t)
            if (!song->Track(t)->IsUnused() && song->Track(t)->Parts->Count() > 0)
                track = t;
        for (int t = TTapeSong::TrackCount; t >= 1 && !unused; --t)
            if (song->Track(t)->IsUnused() && song->Track(t)->Parts->Count() == 0)
                unused = t;
        ASSERT_GT(track, 0);
        ASSERT_GT(unused, 0);
    }
    TSequenzerForm &Arrangement() const { return tape->Arrangement(); }
    // The reports the song publishes while the action runs.
    TReportsHeard Heard(const std::function<void()> &action)
    {
        TReportsHeard heard;
        TSongChangeSubscription listening = song->Changes.Subscribe([&](const TSongChange &change) {
            ++heard.Count;
            heard.What |= change.What;
            heard.Cause = change.Cause;
        });
        action();
        return heard;
    }

    int track = 0;
    int unused = 0;
};

}   // namespace windowedits

using namespace windowedits;

TEST_F(WindowEdits, EachIsOneNamedStepUndoneByteForByteAndOneReport)
{
    struct Case {
        const char *Name;
        int32_t Caption;
        uint32_t What;
        std::function<void()> Act;
    };
    const Case cases[] = {
        {"channel chosen in the track column", 13271, saTracks,
         [this] {
             const int channel = song->Track(track)->MidiChannel == 9 ? 10 : 9;
             Arrangement().RunChannelPopup = [channel](TMIDIChannel &popup) {
                 popup.SetChannel(channel);
                 return int(QDialog::Accepted);
             };
             Arrangement().ChooseChannel(track, QPoint(10, 10));
         }},
        {"channel chosen in the mixer", 13271, saTracks,
         [this] { panel->MixerSetChannel(track, song->Track(track)->MidiChannel == 3 ? 4 : 3); }},
        {"track dialog", 13271, saTracks,
         [this] {
             Arrangement().RunTrackDialog = [](TTrackDialog &dialog) {
                 dialog.TrackNameEdit->setText(QStringLiteral("Renamed"));
                 return int(QDialog::Accepted);
             };
             Arrangement().EditTrackProperties(track, false);
         }},
        {"track dialog on an unused track", 13271, saTracks,
         [this] {
             Arrangement().RunTrackDialog = [](TTrackDialog &) { return int(QDialog::Accepted); };
             Arrangement().EditTrackProperties(unused, true);
         }},
        {"volume set in the track column", 13295, saTracks,
         [this] {
             const uint8_t atPress = song->Track(track)->CurVolume;
             // as the drag left the fader
             Arrangement().TrackVolumeSet(track, atPress > 60 ? 40 : 90, atPress);
         }},
        {"instrument chosen", 13271, saTracks,
         [this] {
             const auto piano = TInstrDef::CreatePiano();
             form->Edits().SetTrackInstrument(track, {piano->DeviceName, piano->FamilyName, piano->InstrName, 1,
                                                          17, -1});
         }},
        {"master volume knob", 13277, saSongEvents,
         [this] { Arrangement().VolumeIncScroller->SetNumber(-20); }},
        {"master volume baked", 13277, saSongEvents | saTracks | saPartEvents,
         [this] { Arrangement().SetMasterDeltaBtnClick(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int steps = UndoSteps();
        const std::string before = Saved();
        const TReportsHeard heard = Heard([&] { c.Act(); });
        ASSERT_EQ(UndoSteps(), steps + 1);
        EXPECT_EQ(song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Description, GetUndoText(c.Caption));
        EXPECT_EQ(heard.Count, 1);
        EXPECT_EQ(heard.Cause, TSongChangeCause::Edit);
        EXPECT_EQ(heard.What & c.What, c.What);
        ExpectOneStep(steps, before);
    }
    // The master volume knob, its bake and the track column follow the undo.
    Heard([&] { form->UndoRedo(true); });
    EXPECT_EQ(Arrangement().VolumeIncScroller->GetValue(), song->MasterDelta);
    EXPECT_EQ(Arrangement().SetMasterDeltaBtn->isVisibleTo(&Arrangement()), song->MasterDelta != 0);
}

// A step that changes nothing is none.
TEST_F(WindowEdits, TheSameChannelOrKnobValueMakesNoStep)
{
    const int steps = UndoSteps();
    const TReportsHeard heard = Heard([&] {
        panel->MixerSetChannel(track, song->Track(track)->MidiChannel);
        Arrangement().RunChannelPopup = [this](TMIDIChannel &popup) {
            popup.SetChannel(song->Track(track)->MidiChannel);
            return int(QDialog::Accepted);
        };
        Arrangement().ChooseChannel(track, QPoint(10, 10));
        // The knob released where it was.
        Arrangement().VolumeIncScrollerMouseUp();
    });
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(heard.Count, 0);
}

// Recording empties the tape view's record track as an edit every view hears
// at once; a stop with nothing played gives the parts back, heard the same
// way, and leaves no step and the song's mark as they were.
TEST_F(WindowEdits, RecordingEmptiesTheRecordTrackThroughItsReportAndGivesItBack)
{
    if (TInDevice *in = session_->Library()->CurrentInDevice())
        in->DevPort = MidiEngine()->MemoryInPortNumber();
    TMidiPortSet out{};
    MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
    ASSERT_TRUE(MidiOpenPorts(out, {}, MidiEngine()->MemoryInPortNumber()));
    if (song->Track(1)->Parts->Count() == 0) {
        int index = -1;
        song->Track(1)->CreatePart("Kept", 0, song->TaktArtList.BarToTick(3) - 1, song->BeatStyle, 2, 0, index);
    }
    song->Modified = false;
    const int parts = song->Track(1)->Parts->Count();
    const int steps = UndoSteps();
    const std::string before = Saved();

    const TReportsHeard started = Heard([&] { window_->RecordBttnClick(); });
    ASSERT_TRUE(form->Playback().Recording());
    EXPECT_EQ(song->Track(1)->Parts->Count(), 0);
    EXPECT_EQ(started.Count, 1);
    EXPECT_TRUE(started.What & saParts);

    const TReportsHeard stopped = Heard([&] {
        clock_.Advance(std::chrono::milliseconds(0));
        window_->Transport().StopBttnClick();
        clock_.Advance(std::chrono::milliseconds(0));
        window_->TakeEngineMessages();
    });
    EXPECT_EQ(song->Track(1)->Parts->Count(), parts);
    EXPECT_EQ(stopped.Count, 1);
    EXPECT_TRUE(stopped.What & saParts);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(Saved(), before);
    EXPECT_FALSE(song->Modified);
}
