/*
 * Carries the instrument library, the thru instrument, the port selection and the time-code
 * settings over to the MIDI engine. The globals InstrLib, ThruInstrument and MidiSyncSetup are
 * shared by these functions, and a null one is passed over. Order matters when ports change: the
 * devices and the time code find their port numbers first, and only then are the port sets built
 * and opened.
 */
#include "mididevices/librarysetup.h"

#include "mididevices/deviceops.h"
#include "mididevices/porttable.h"
#include "platform/midi/midiapi.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/midisetup.h"

namespace {

void PushThruInstrument(const TInstrLib &library)
{
    if (ThruInstrument)
        MidiSetThruInstrument(library, *ThruInstrument);
}

} // namespace

void ApplyInstrLib(TInstrLib &library)
{
    if (library.SelectStoredDevices())
        PushThruInstrument(library);
    PushMidiInFilters(library);
}

void SelectCurrentOutDevice(TInstrLib &library, const TOutDevice *device)
{
    library.SelectOutDevice(device);
    if (device)
        PushThruInstrument(library);
}

void PushMidiInFilters(const TInstrLib &library)
{
    if (const TInDevice *device = library.CurrentInDevice()) {
        MidiSetThruFilter(device->ThruSet);
        MidiSetRecordFilter(device->InSet);
    }
}

std::vector<std::string> PushMidiPortSetup(bool closeFirst, int32_t extraPort)
{
    if (closeFirst)
        MidiClosePorts();
    // Without a library the result is empty, but with closeFirst the ports have been closed by
    // now.
    if (!InstrLib)
        return {};
    TPortSet outPorts, secondPorts;
    InstrLib->BuildPortSets(outPorts, secondPorts);
    if (extraPort != -1)
        MidiPortSetInclude(outPorts, extraPort);
    const TInDevice *in = InstrLib->CurrentInDevice();
    MidiOpenPorts(outPorts, secondPorts, in ? in->DevPort : -1);
    if (ThruInstrument) {
        MidiSetThruInstrument(*InstrLib, *ThruInstrument);
        MidiSetThruActive(ThruInstrument->Active);
    }
    return MidiPortFailures();
}

void ReplaceInstrLib(const std::string &folder, const std::string &fileName, TLibraryLoadNotice *notice)
{
    std::unique_ptr<TInstrLib> library = LoadInstrLib(folder, fileName, EnginePorts(), notice);
    // The new library is set up while InstrLib still holds the old one.
    ApplyInstrLib(*library);
    InstrLib = std::move(library);
    // ApplyInstrLib hands the thru instrument over only when SelectStoredDevices succeeds, so it
    // is handed over again here in either case.
    PushThruInstrument(*InstrLib);
    if (MidiSyncSetup)
        ApplyMidiSync(*MidiSyncSetup);
}

void RescanMidiPorts()
{
    if (!RescanEnginePorts())
        return;
    if (InstrLib)
        InstrLib->ResolvePorts(EnginePorts());
    if (MidiSyncSetup)
        ApplyMidiSync(*MidiSyncSetup);
    PushMidiPortSetup(false, -1);
}

void ApplyMidiSync(TMIDISync &sync)
{
    sync.Reload(EnginePorts());
    MtcSetup(sync.SyncMode, sync.InPort, sync.OutPort, uint32_t(sync.SyncValue));
}
