#include "editing/trackoperations.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"

#include <utility>

namespace trackoperations {

constexpr uint32_t TrackBits = rbPartSelection | rbMixer | rbParts | rbTrackRoll | rbEventList;

// The settings of the header, all that a set-up changes.
void TakeSettings(TTrackSettingsInfos &infos, const TTrackHeader &track)
{
    infos.TrackName = track.TrackName;
    infos.TrackType = track.TrackType;
    infos.KeyTyp = track.KeyTyp;
    infos.Condition = track.Condition;
    infos.HdrVolume = track.HdrVolume;
    infos.MidiChannel = track.MidiChannel;
    infos.DeviceName = track.InstrDef ? track.InstrDef->DeviceName : std::string();
    infos.FamilyName = track.InstrDef ? track.InstrDef->FamilyName : std::string();
    infos.InstrName = track.InstrDef ? track.InstrDef->InstrName : std::string();
    infos.ShowInMainScore = track.ShowInMainScore;
    infos.CurVolume = track.CurVolume;
    infos.HdrVolumeUsed = track.HdrVolumeUsed;
    infos.SetupByte = track.SetupByte;
    infos.VolumePercent = track.VolumePercent;
    infos.VolumePercent2 = track.VolumePercent2;
    infos.Voices = track.Voices;
    infos.FamilyColorNr = track.FamilyColorNr;
    infos.CtrlStates = track.CtrlStates;
}

// The spelt-out values of an entry; the others too when the entry keeps them.
void RestoreTrackSettings(TTapeSong &song, const TTrackInfos &infos)
{
    MarkSongModified(song);
    TTrackHeader *track = song.Track(infos.TrackNr);
    if (!track)
        return;
    track->TrackName = infos.TrackName;
    if (!track->InstrDef)
        track->InstrDef = std::make_unique<TInstrDef>();
    track->InstrDef->DeviceName = infos.DeviceName;
    track->InstrDef->FamilyName = infos.FamilyName;
    track->InstrDef->InstrName = infos.InstrName;
    track->KeyTyp = infos.KeyTyp;
    track->CurVolume = track->HdrVolume = uint8_t(infos.HdrVolume);
    track->Condition = infos.Condition;
    track->TrackType = infos.TrackType;
    track->MidiChannel = uint8_t(infos.MidiChannel);
    track->ShowInMainScore = infos.ShowInMainScore != 0;
    if (auto *full = dynamic_cast<const TTrackSettingsInfos *>(&infos)) {
        track->CurVolume = full->CurVolume;
        track->HdrVolumeUsed = full->HdrVolumeUsed;
        track->SetupByte = full->SetupByte;
        track->VolumePercent = full->VolumePercent;
        track->VolumePercent2 = full->VolumePercent2;
        track->Voices = full->Voices;
        track->FamilyColorNr = full->FamilyColorNr;
        track->CtrlStates = full->CtrlStates;
    } else if (infos.Condition & 1) {
        for (TCtrlState &state : track->CtrlStates)
            state.Value = 255;
    }
}

}   // namespace trackoperations

using namespace trackoperations;

void RecordTrackHeader(TUndoBasisObject &compound, TTapeSong &song, int32_t track)
{
    const TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    auto record = std::make_unique<TUndoTrackObject>(13271, ukTrack, 4);
    auto infos = std::make_unique<TTrackSettingsInfos>();
    infos->TrackNr = track;
    TakeSettings(*infos, *header);
    record->TrackInfos.Add(std::move(infos));
    compound.Items.Add(std::move(record));
}

void SetupTrack(TTapeSong &song, int32_t track, const std::string &name, bool showInMainScore,
                const TInstrDef *instrument, uint8_t channel, uint8_t volume, uint8_t condition, uint8_t trackType)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    MarkSongModified(song);
    header->Setup(name, trackType, channel, condition, volume, header->SetupByte, instrument, showInMainScore);
}

void SwapTrackSettings(TTapeSong &song, TUndoTrackObject &record)
{
    ApplyAllOrNothing(record.TrackInfos.Count(), true, [&](int index, bool) {
        auto *infos = record.TrackInfos.ItemAs<TTrackInfos>(index);
        const TTrackHeader *track = song.Track(infos->TrackNr);
        if (!track)
            return;
        TTrackSettingsInfos now;
        now.TrackNr = infos->TrackNr;
        now.Tag = infos->Tag;
        TakeSettings(now, *track);
        RestoreTrackSettings(song, *infos);
        if (auto *full = dynamic_cast<TTrackSettingsInfos *>(infos))
            *full = std::move(now);
        else
            static_cast<TTrackInfos &>(*infos) = static_cast<const TTrackInfos &>(now);
    });
}

void SwapWholeTrack(TTapeSong &song, TUndoTrackObject &record)
{
    auto *swap = dynamic_cast<TUndoTrackSwapObject *>(&record);
    if (!swap || !swap->Other || !song.Track(swap->TrackNr))
        return;
    MarkSongModified(song);
    std::swap(song.Tracks[size_t(swap->TrackNr - 1)], swap->Other);
}

TApplied ApplyTrackUndo(TTapeSong &song, TUndoBasisObject &record, bool)
{
    auto &tracks = static_cast<TUndoTrackObject &>(record);
    if (record.SubKind == 4)
        SwapTrackSettings(song, tracks);
    else if (record.SubKind == 6 || record.SubKind == 1)   // 1: a deleted track
        SwapWholeTrack(song, tracks);
    return {TrackRecordBits(record)};
}

uint32_t TrackRecordBits(const TUndoBasisObject &record)
{
    const bool parts = (record.SubKind >= 1 && record.SubKind <= 4) || record.SubKind == 6;
    return parts ? TrackBits : TrackBits & ~uint32_t(rbParts);
}
