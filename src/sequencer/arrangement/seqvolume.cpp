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
#include "editing/tape/sequencerstate.h"
#include "editing/tape/tracksettings.h"
#include "sequencer/tapeform.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <array>

void TSequenzerForm::SendTrackVolume(int trackNr, uint8_t volume)
{
    const TTrackHeader &track = *Song->Track(trackNr);
    SetTrackPlayVolume(*Song, trackNr, volume);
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
    return library_ ? ::TrackVolumeAt(*Song, trackNr, *library_, tick) : Song->Track(trackNr)->HdrVolume;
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
        const TTrackHeader &track = *Song->Track(t);
        if (track.IsUnused())
            continue;
        SetTrackVolumePercent(*Song, t, percent);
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
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(SetMasterVolume(edit.Song(), VolumeIncScroller->GetValue()));
    edit.Commit();
}

void TSequenzerForm::SetMasterDeltaBtnClick()
{
    // The knob returns to 0 as it hears the change.
    if (!Song)
        return;
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(BakeMasterVolume(edit.Song(), library_));
    edit.Commit();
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
        const TTrackHeader &track = *Song->Track(t);
        if (track.IsUnused())
            continue;
        SetTrackVolumePercent(*Song, t, knob);
        const bool boosted = (track.Condition & NTC_BoostTrack) ||
                             (track.MidiChannel < 16 && boostedChannels[track.MidiChannel]);
        if (!any || boosted) {
            SetTrackBoostLevel(*Song, t, 0, any);
            SendTrackVolume(t, TTapeSong::ApplyPercent(TrackVolumeAt(t, tick), knob, 0));
        } else {
            SetTrackBoostLevel(*Song, t, -50, false);
            SendTrackVolume(t, TTapeSong::ApplyPercent(TrackVolumeAt(t, tick), knob, -50));
        }
    }
}
