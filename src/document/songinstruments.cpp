// Checking and moving the instruments of a song's tracks after a load.
#include "document/song.h"

#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"

namespace {

bool IsSetupDevice(const std::string &name)
{
    return name == "Setup-Limex-Style" || name == "Setup-Yamaha-Style";
}

int32_t Colour(int familyIndex)
{
    return int32_t(FamilyColor(familyIndex));
}

} // namespace

// Makes each track's instrument agree with its channel: a drum channel must resolve to drums and
// any other to a melodic instrument, else a standard drum kit or piano replaces it.
void TTapeSong::ValidateTrackInstruments(const TInstrLib &library)
{
    for (int t = 1; t <= TrackCount; ++t) {
        TTrackHeader &track = *Track(t);
        const bool setup = IsSetupDevice(track.InstrDef->DeviceName);
        // Channels count from 0, so 9 is General MIDI's drum channel 10. On a setup device 8 holds
        // drums as well.
        const bool drumChannel = track.MidiChannel == 9 || (setup && track.MidiChannel == 8);
        TInstrResolution found;
        const TInstrResolveCode code = library.ResolveInstrDef(*track.InstrDef, found);
        if (drumChannel) {
            if (code != irDrums)
                track.InstrDef = TInstrDef::CreateDrums();
            track.TrackType = 1;
            track.KeyTyp = 8;
            track.FamilyColorNr = Colour(15);
        } else if (code != irMelodic) {
            track.InstrDef = TInstrDef::CreatePiano();
            // A setup device's track keeps its colour although its instrument becomes the piano.
            if (!setup)
                track.FamilyColorNr = Colour(0);
        } else {
            int index = -1;
            // Families past the sixteenth share the last colour: index 20 gives 15. An unknown
            // family leaves the colour as it was.
            if (found.Device && found.Device->FindFamily(track.InstrDef->FamilyName, ftMelodic, &index))
                track.FamilyColorNr = Colour(std::min(index, 15));
        }
    }
}

void TTapeSong::TakeTrackProgramsFromInstruments(const TInstrLib &library)
{
    for (int t = 1; t <= TrackCount; ++t) {
        TTrackHeader &track = *Track(t);
        TInstrument *instrument = nullptr;
        if (track.MidiChannel == 9 || !track.InstrDef)
            continue;
        // SetupByte keeps its value unless a melodic instrument is found.
        if (library.FindInstrument(*track.InstrDef, &instrument) == irMelodic && instrument)
            track.SetupByte = instrument->PatchNr;
    }
}

// Moves instruments the library cannot resolve to the current output device, keeping family and
// instrument names where that device has them. A trackNr of -1 means all tracks.
void TTapeSong::RemapMissingInstruments(const TInstrLib &library, int trackNr)
{
    const TOutDevice *current = library.CurrentOutDevice();
    for (int t = 1; t <= TrackCount; ++t) {
        if (trackNr != -1 && t != trackNr)
            continue;
        TTrackHeader &track = *Track(t);
        TInstrDef &def = *track.InstrDef;
        TInstrResolution found;
        // Relies on the order of the codes: those below irWaves count as found and leave the track
        // untouched.
        if (library.ResolveInstrDef(def, found) < irWaves)
            continue;
        def.DeviceName = CurrentOutDeviceName;
        track.FamilyColorNr = Colour(0);
        if (track.MidiChannel == 9) {
            if (!current || !current->FindFamily(def.FamilyName, ftDrums)) {
                def.FamilyName = "GM Drumset";
                def.InstrName.clear();
                track.FamilyColorNr = Colour(15);
            }
            continue;
        }
        int index = -1;
        const TInstrFamily *family = current ? current->FindFamily(def.FamilyName, ftMelodic, &index) : nullptr;
        // An empty family counts as missing, because the fallback below needs its first
        // instrument.
        if (!family || family->Count() == 0 || !family->GetInstrument(0)) {
            def.FamilyName = "Piano";
            def.InstrName = "acoustic Grand Piano";
            continue;
        }
        // Unlike the check after loading, an index above 15 takes colour 0 here, not 15.
        track.FamilyColorNr = Colour(index > 15 ? 0 : index);
        if (!family->FindInstrument(def.InstrName))
            def.InstrName = family->GetInstrument(0)->ItemName();
    }
}
