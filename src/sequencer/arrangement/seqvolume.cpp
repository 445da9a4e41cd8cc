// The sequencer form's master volume: the knob's live change of every used
// track's volume, the change and its bake into the song as edits, and the
// boosted tracks.
#include "sequencer/arrangement/sequenzerform.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/noteplayer.h"
#include "sequencer/arrangement/partroll.h"
#include "editing/tape/tracksettings.h"
#include "sequencer/tapeform.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <array>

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
    appliedKnob_ = percent;
    if (!Song)
        return;
    // The tracks keep their volumes; the change is the percentage they are sent with.
    const int32_t tick = PlayPosition();
    TNotePlayer *player = NotePlayer();
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *Song->Track(t);
        if (track.IsUnused())
            continue;
        track.VolumePercent = percent;
        if (player && library_)
            player->SendVolume(track, *library_, TTapeSong::ApplyPercent(TrackVolumeAt(t, tick), percent, 0));
        TrackColumn->RepaintTrack(t);
    }
}

void TSequenzerForm::VolumeIncScrollerMouseMove()
{
    // The tracks play the knob's change while it is dragged; the song takes it on release.
    if (Song && VolumeIncScroller->GetValue() != appliedKnob_)
        ApplyMasterVolume(VolumeIncScroller->GetValue());
}

void TSequenzerForm::VolumeIncScrollerMouseUp()
{
    if (!Song)
        return;
    VolumeIncScrollerMouseMove();
    // One undo step per change of the knob, from where the last one left it.
    TSongEdit(*Song, SetMasterVolume(*Song, VolumeIncScroller->GetValue())).Commit();
}

void TSequenzerForm::SetMasterDeltaBtnClick()
{
    // The knob returns to 0 as it hears the change.
    if (Song)
        TSongEdit(*Song, BakeMasterVolume(*Song, library_)).Commit();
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
