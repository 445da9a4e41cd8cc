// The sequencer form's master volume: the knob's live change of every used
// track's volume, its bake into the song with undo, and the boosted tracks.
#include "sequencer/arrangement/sequenzerform.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/noteplayer.h"
#include "sequencer/arrangement/partroll.h"
#include "editing/tape/tapeedits.h"
#include "sequencer/tapeform.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"
#include "song/document/undostore.h"

#include <array>

namespace {

constexpr int32_t BakeText = 13277;

}  // namespace

void TSequenzerForm::SendTrackVolume(int trackNr, uint8_t volume)
{
    TTrackHeader &track = *Song->Track(trackNr);
    track.CurVolume = volume;
    if (TNotePlayer *player = NotePlayer(); player && library_)
        player->SendVolume(track, *library_, volume);
    TrackColumn->RepaintTrack(trackNr);
}

int32_t TSequenzerForm::PlayPosition() const
{
    return tape_ ? tape_->GetPlayPosition() : 0;
}

uint8_t TSequenzerForm::TrackVolumeAt(int trackNr, int32_t tick) const
{
    TTrackHeader &track = *Song->Track(trackNr);
    return library_ ? track.VolumeAt(*library_, tick) : track.HdrVolume;
}

void TSequenzerForm::ApplyMasterVolume(int32_t percent)
{
    SetMasterDeltaBtn->setVisible(percent != 0);
    if (!Song)
        return;
    const int32_t tick = PlayPosition();
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *Song->Track(t);
        if (track.IsUnused())
            continue;
        track.VolumePercent = percent;
        SendTrackVolume(t, TTapeSong::ApplyPercent(TrackVolumeAt(t, tick), percent, 0));
    }
}

void TSequenzerForm::VolumeIncScrollerMouseMove()
{
    if (!Song)
        return;
    const int32_t value = VolumeIncScroller->GetValue();
    if (value != Song->MasterDelta)
        ApplyMasterVolume(value);
    Song->MasterDelta = value;
}

void TSequenzerForm::VolumeIncScrollerMouseUp()
{
    if (!Song)
        return;
    const int32_t value = VolumeIncScroller->GetValue();
    if (value != Song->MasterDelta)
        ApplyMasterVolume(value);
    // The song keeps its master volume change: one undo step per change of
    // the knob, from where the last one left it.
    Song->MasterDelta = lastKnob_;
    if (value != lastKnob_) {
        TSongEdit edit(*Song, BakeText);
        RecordMasterDeltaUndo(*Song, edit.Record(), value);
        edit.Commit();
    }
    Song->MasterDelta = value;
    lastKnob_ = value;
}

void TSequenzerForm::SetMasterDeltaBtnClick()
{
    if (!Song)
        return;
    // The change in force is baked: the percent before MasterDelta returns to 0.
    const int32_t percent = Song->MasterDelta;
    TSongEdit edit(*Song, BakeText);
    TUndoBasisObject &record = edit.Record();
    RecordMasterDeltaUndo(*Song, record, 0);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *Song->Track(t);
        if (track.IsUnused())
            continue;
        const uint8_t controller = library_ ? track.CtrlNumberByName(*library_, "Volume", 7) : 7;
        if (tape_)
            tape_->SetTrackVolume(record, t, TTapeSong::ApplyPercent(track.HdrVolume, percent, 0), controller);
        for (int p = 0; p < track.Parts->Count(); ++p) {
            TPart &part = *track.Parts->Part(p);
            for (int c = 0; c < part.Ctrls->Count(); ++c) {
                TMidiCounter &counter = *part.Ctrls->Counter(c);
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    const TMidiMsg &msg = *counter.Msgs.Msg(m);
                    if ((msg.Status & 0xF0) != 0xB0 || msg.Data1 != controller)
                        continue;
                    const uint8_t value = TTapeSong::ApplyPercent(msg.Data2, percent, 0);
                    if (value != msg.Data2)
                        ChangeCtrlValueWithUndo(record, *Song, t, value, msg.Data2, controller, msg.Status,
                                                counter.Tick, p);
                }
            }
        }
        // Baked: the track plays its volumes as they now stand.
        track.VolumePercent = 0;
    }
    edit.Commit();
    VolumeIncScroller->SetValue(0);
    lastKnob_ = 0;
    SetMasterDeltaBtn->setVisible(false);
    UpdatePartSelection();
}

void TSequenzerForm::ApplyBoostVolumes()
{
    if (!Song)
        return;
    const int32_t knob = VolumeIncScroller->GetValue();
    const int32_t tick = PlayPosition();
    std::array<bool, 16> boostedChannels{};
    bool any = false;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *Song->Track(t);
        if (!track.IsUnused() && (track.Condition & NTC_BoostTrack) && track.MidiChannel < 16) {
            boostedChannels[track.MidiChannel] = true;
            any = true;
        }
    }
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *Song->Track(t);
        if (track.IsUnused())
            continue;
        track.VolumePercent = knob;
        const bool boosted = (track.Condition & NTC_BoostTrack) ||
                             (track.MidiChannel < 16 && boostedChannels[track.MidiChannel]);
        if (!any || boosted) {
            if (any)
                track.Condition |= NTC_BoostTrack;
            track.VolumePercent2 = 0;
            SendTrackVolume(t, TTapeSong::ApplyPercent(TrackVolumeAt(t, tick), knob, 0));
        } else {
            track.VolumePercent2 = -50;
            SendTrackVolume(t, TTapeSong::ApplyPercent(TrackVolumeAt(t, tick), knob, -50));
        }
    }
}
