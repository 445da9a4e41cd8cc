/*
 * Changes a track's settings or the song's master volume and hands back the compound step that
 * undoes it. The track operations share one order: check the track, let TrackStep record the
 * header and mark the song modified, then write the new values, since a record taken later would
 * hold the new state. Changes that reach into the parts add their records to the same step, so one
 * undo covers both. The master volume is either set as a percentage or baked, which spreads that
 * percentage over headers and volume events.
 */
#include "editing/tape/tracksettings.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/tape/tapeedits.h"
#include "editing/tape/tapeformedits.h"
#include "editing/tape/tapeundo.h"
#include "editing/trackoperations.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/tabtuning.h"

#include <algorithm>

namespace {

constexpr int32_t SettingsStepText = 13271;
constexpr int32_t HeaderVolumeStepText = 13295;
constexpr int32_t MasterVolumeStepText = 13277;
constexpr uint8_t VolumeEventStatus = 0xB0;

// A step that begins with the track's settings as they are.
std::unique_ptr<TUndoBasisObject> TrackStep(TTapeSong &song, int track, int32_t text)
{
    std::unique_ptr<TUndoBasisObject> step = NewCompound(text);
    RecordTrackHeader(*step, song, track);
    MarkSongModified(song);
    return step;
}

// Creates the reference on first use, so the caller can assign its names without a null check.
TInstrDef &TrackInstrumentOf(TTrackHeader &track)
{
    if (!track.InstrDef)
        track.InstrDef = std::make_unique<TInstrDef>();
    return *track.InstrDef;
}

uint8_t BakedController(const TTrackHeader &track, const TInstrLib *library)
{
    // The library may know the track's volume under another controller number, so it is asked by
    // name; 7, the MIDI channel volume, is the fallback.
    return library ? track.CtrlNumberByName(*library, "Volume", 7) : 7;
}

// The track's volume events changed by the percentage, each recorded.
void BakeVolumeEvents(TUndoBasisObject &step, TTapeSong &song, int trackNr, uint8_t controller, int32_t percent)
{
    TTrackHeader &track = *song.Track(trackNr);
    for (int p = 0; p < track.Parts->Count(); ++p) {
        TPart &part = *track.Parts->Part(p);
        for (int c = 0; c < part.Ctrls->Count(); ++c) {
            const TMidiCounter &counter = *part.Ctrls->Counter(c);
            for (int m = 0; m < counter.Msgs.Count(); ++m) {
                const TMidiMsg &msg = *counter.Msgs.Msg(m);
                // The high nibble 0xB0 marks a control change on whichever channel: status 0xB3
                // passes when Data1 fits, while 0x93, a note-on, does not.
                if ((msg.Status & 0xF0) != VolumeEventStatus || msg.Data1 != controller)
                    continue;
                const uint8_t value = TTapeSong::ApplyPercent(msg.Data2, percent, 0);
                // Events whose value comes out the same are left alone and add no record.
                if (value != msg.Data2)
                    ChangeCtrlValueWithUndo(step, song, trackNr, value, msg.Data2, controller, msg.Status,
                                            counter.Tick, p);
            }
        }
    }
}

} // namespace

std::unique_ptr<TUndoBasisObject> SetTrackChannel(TTapeSong &song, int trackNr, int channel)
{
    TTrackHeader *track = song.Track(trackNr);
    // Choosing the channel the track already has returns null, so the caller has nothing to
    // commit.
    if (!track || channel < 0 || channel > 15 || channel == track->MidiChannel)
        return nullptr;
    std::unique_ptr<TUndoBasisObject> step = TrackStep(song, trackNr, SettingsStepText);
    track->MidiChannel = uint8_t(channel);
    return step;
}

std::unique_ptr<TUndoBasisObject> SetTrackProperties(TTapeSong &song, int trackNr, const TTrackHeader &settings,
                                                     bool newTrack, const TInstrLib *library)
{
    TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return nullptr;
    std::unique_ptr<TUndoBasisObject> step = TrackStep(song, trackNr, SettingsStepText);
    track->TrackName = settings.TrackName;
    TInstrDef &instrument = TrackInstrumentOf(*track);
    if (settings.InstrDef) {
        instrument.DeviceName = settings.InstrDef->DeviceName;
        instrument.FamilyName = settings.InstrDef->FamilyName;
        instrument.InstrName = settings.InstrDef->InstrName;
    }
    track->KeyTyp = settings.KeyTyp;
    track->HdrVolume = settings.HdrVolume;
    track->MidiChannel = settings.MidiChannel;
    track->TrackType = settings.TrackType;
    // This drops all condition flags, the boost among them, not just the one that marks a track as
    // unused.
    track->Condition = 0;
    if (newTrack) {
        track->ShowInMainScore = true;
        if (library)
            track->CurVolume = track->VolumeAt(*library, 0);
        track->ChordsOn = false;
        track->LyricsOn = false;
        // Tracks count from 1 and ScorePending from 0, so track 1 sets element 0.
        song.ScorePending[size_t(trackNr - 1)] = true;
    }
    // The chosen instrument's program and bank go into the first part.
    TInstrResolution resolved;
    // Only results below irNoDevice count as resolved. A drum family is enough without an
    // instrument, because its program and bank come from the family itself. The part's change
    // joins the step that already holds the header.
    if (library && library->ResolveInstrDef(instrument, resolved) < irNoDevice && resolved.Family &&
        (resolved.Instrument || resolved.Family->FamType == ftDrums))
        DoTrackInstrumentToPart(*step, song, trackNr, resolved);
    return step;
}

std::unique_ptr<TUndoBasisObject> SetTrackHeaderVolume(TTapeSong &song, int trackNr, uint8_t volume,
                                                       uint8_t volumeBefore)
{
    TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return nullptr;
    // Goes before TrackStep so that the record holds the volume from when the drag began: with 100
    // before and 80 chosen, undo restores a CurVolume of 100, not a value reached while dragging.
    track->CurVolume = volumeBefore;
    std::unique_ptr<TUndoBasisObject> step = TrackStep(song, trackNr, HeaderVolumeStepText);
    track->HdrVolume = volume;
    track->CurVolume = volume;
    return step;
}

std::unique_ptr<TUndoBasisObject> SetTrackInstrument(TTapeSong &song, int trackNr, const TInstrumentChoice &choice,
                                                     const TInstrLib *library)
{
    TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return nullptr;
    std::unique_ptr<TUndoBasisObject> step = TrackStep(song, trackNr, SettingsStepText);
    DoTrackProgramToFirstPart(*step, song, trackNr, choice.Program, choice.Bank);
    std::unique_ptr<TInstrDef> reference;
    if (choice.FamilyType == ftDrums) {
        reference = std::make_unique<TInstrDef>(choice.Device, choice.Family, std::string());
        track->KeyTyp = 8;
        track->TrackType = 1;
    } else if (!choice.Instrument.empty()) {
        reference = std::make_unique<TInstrDef>(choice.Device, choice.Family, choice.Instrument);
        const TOutDevice *device = library ? library->FindOutDevice(choice.Device) : nullptr;
        int familyIndex = -1;
        // Family indexes above 15 share the last colour: index 20 gives FamilyColor(15).
        if (device && device->FindFamily(choice.Family, 1, &familyIndex))
            track->FamilyColorNr = int32_t(FamilyColor(std::min(familyIndex, 15)));
        // Only the drum values are replaced, 8 by 0 and 1 by 2; the key type and kind of a track
        // that was melodic already are kept.
        if (track->KeyTyp == 8)
            track->KeyTyp = 0;
        if (track->TrackType == 1)
            track->TrackType = 2;
    }
    // With neither a drum family nor a named instrument there is no reference: the program and
    // bank still went to the part, but the track keeps its instrument names and channel.
    if (reference) {
        track->InstrDef = std::make_unique<TInstrDef>(*reference);
        if (library)
            track->MidiChannel = library->AdjustChannel(*reference, track->MidiChannel);
    }
    return step;
}

std::unique_ptr<TUndoBasisObject> SetMasterVolume(TTapeSong &song, int32_t percent)
{
    if (percent == song.MasterDelta)
        return nullptr;
    std::unique_ptr<TUndoBasisObject> step = NewCompound(MasterVolumeStepText);
    RecordMasterDeltaUndo(song, *step, percent);
    return step;
}

std::unique_ptr<TUndoBasisObject> BakeMasterVolume(TTapeSong &song, const TInstrLib *library)
{
    // The change in force is baked: the percent before MasterDelta returns to 0.
    const int32_t percent = song.MasterDelta;
    std::unique_ptr<TUndoBasisObject> step = NewCompound(MasterVolumeStepText);
    RecordMasterDeltaUndo(song, *step, 0);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song.Track(t);
        if (track.IsUnused())
            continue;
        // Recorded for each track before HdrVolume and VolumePercent change, so undo brings both
        // back.
        RecordTrackHeader(*step, song, t);
        track.HdrVolume = TTapeSong::ApplyPercent(track.HdrVolume, percent, 0);
        BakeVolumeEvents(*step, song, t, BakedController(track, library), percent);
        // Baked: the track plays its volumes as they now stand.
        track.VolumePercent = 0;
    }
    return step;
}
