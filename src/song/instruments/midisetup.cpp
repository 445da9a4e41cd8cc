/*
 * Builds the metronome, MIDI thru and sync set-ups from the settings store and writes the first
 * two back. Without a store, creation still gives complete objects with defaults. With one, an
 * instrument reference is read as three names and, if an instrument library is loaded, looked up
 * there before it is kept. Port names become port numbers through the port list passed in.
 * SettingsFile, InstrLib and the current device names are shared globals, so they have to be set
 * before the Create functions run.
 */
#include "song/instruments/midisetup.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "song/instruments/instrlib.h"

std::unique_ptr<TMetronome> MetronomeSetup;
std::unique_ptr<TThruInstr> ThruInstrument;
std::unique_ptr<TMIDISync> MidiSyncSetup;

namespace {

uint8_t ByteSetting(TConfigFile &store, SettingId id)
{
    const int32_t value = GetIntegerSetting(store, id);
    // A plain cast would turn 256 into 0 unnoticed, so a value that does not fit stops the
    // reading.
    if (value < 0 || value > 255)
        throw ERangeError(ErrorText(14217, "Einstellung %1: Wert %2 passt nicht in ein Byte", std::to_string(id),
                                     std::to_string(value)));
    return uint8_t(value);
}

TInstrDef MetronomeDefaultInstr()
{
    // Built at each call, because the current output device can change.
    return TInstrDef(CurrentOutDeviceName, "GM Drumset", "Side Stick");
}

TInstrDef ThruDefaultInstr()
{
    return TInstrDef(CurrentOutDeviceName, "Piano", "acoustic Grand Piano");
}

TInstrDef ReadInstrDef(TConfigFile &store, SettingId device, SettingId family, SettingId instrument)
{
    // The device has no fixed default; the current output device stands in for a missing one.
    return TInstrDef(store.GetString(device, CurrentOutDeviceName), GetStringSetting(store, family),
                     GetStringSetting(store, instrument));
}

void SaveInstrDef(TConfigFile &store, const TInstrDef &def, SettingId device, SettingId family,
                  SettingId instrument)
{
    store.SetString(device, def.DeviceName);
    store.SetString(family, def.FamilyName);
    store.SetString(instrument, def.InstrName);
}

} // namespace

// ---- TMetronome ----

std::unique_ptr<TMetronome> TMetronome::CreateDefault()
{
    auto metronome = std::make_unique<TMetronome>();
    metronome->Instr = MetronomeDefaultInstr();
    return metronome;
}

std::unique_ptr<TMetronome> TMetronome::Create()
{
    auto metronome = CreateDefault();
    if (!SettingsFile)
        return metronome;
    TConfigFile &store = *SettingsFile;
    metronome->Instr = ReadInstrDef(store, sidMetronomeDevice, sidMetronomeFamily, sidMetronomeInstrument);
    // Without a library the reference is kept unchecked. With one, it must resolve to a drum entry
    // that has an instrument.
    if (InstrLib) {
        TInstrResolution record;
        if (InstrLib->ResolveInstrDef(metronome->Instr, record) != irDrums || !record.Instrument)
            metronome->Instr = MetronomeDefaultInstr();
    }
    // A reset of the reference leaves these numbers alone; they still come from the store.
    metronome->Channel = ByteSetting(store, sidMetronomeChannel);
    metronome->FirstBeatVelocity = ByteSetting(store, sidMetronomeFirstVelocity);
    metronome->NextBeatVelocity = ByteSetting(store, sidMetronomeNextVelocity);
    metronome->CountInBars = ByteSetting(store, sidMetronomeCountIn);
    return metronome;
}

void TMetronome::Save() const
{
    if (!SettingsFile)
        return;
    TConfigFile &store = *SettingsFile;
    SaveInstrDef(store, Instr, sidMetronomeDevice, sidMetronomeFamily, sidMetronomeInstrument);
    store.SetInteger(sidMetronomeChannel, Channel);
    store.SetInteger(sidMetronomeFirstVelocity, FirstBeatVelocity);
    store.SetInteger(sidMetronomeNextVelocity, NextBeatVelocity);
    store.SetInteger(sidMetronomeCountIn, CountInBars);
}

// ---- TThruInstr ----

std::unique_ptr<TThruInstr> TThruInstr::Create()
{
    auto thru = std::make_unique<TThruInstr>();
    thru->Instr = ThruDefaultInstr();
    if (!SettingsFile)
        return thru;
    TConfigFile &store = *SettingsFile;
    thru->Instr = ReadInstrDef(store, sidThruDevice, sidThruFamily, sidThruInstrument);
    if (InstrLib) {
        TInstrResolution record;
        // This relies on the order of the enumeration: every result up to irDrums is accepted, so
        // a new value placed before it would be accepted too.
        if (InstrLib->ResolveInstrDef(thru->Instr, record) > irDrums || !record.Instrument)
            thru->Instr = ThruDefaultInstr();
    }
    thru->Channel = ByteSetting(store, sidThruChannel);
    thru->Volume = ByteSetting(store, sidThruVolume);
    thru->Active = GetBooleanSetting(store, sidThruActive);
    return thru;
}

std::unique_ptr<TThruInstr> TThruInstr::CreateFrom(const TInstrDef &def, uint8_t channel, uint8_t volume)
{
    auto thru = std::make_unique<TThruInstr>();
    thru->Instr = def;
    thru->Channel = channel;
    thru->Volume = volume;
    // Must be set here, since the member starts as true.
    thru->Active = false;
    return thru;
}

void TThruInstr::Save() const
{
    if (!SettingsFile)
        return;
    TConfigFile &store = *SettingsFile;
    SaveInstrDef(store, Instr, sidThruDevice, sidThruFamily, sidThruInstrument);
    store.SetInteger(sidThruChannel, Channel);
    store.SetInteger(sidThruVolume, Volume);
    store.SetBoolean(sidThruActive, Active);
}

// ---- TMIDISync ----

std::unique_ptr<TMIDISync> TMIDISync::Create(const TPortList &ports)
{
    auto sync = std::make_unique<TMIDISync>();
    if (SettingsFile) {
        sync->OutPortName = GetStringSetting(*SettingsFile, sidMtcOutPort);
        sync->InPortName = GetStringSetting(*SettingsFile, sidMtcInPort);
        sync->SyncMode = ByteSetting(*SettingsFile, sidMtcFrameType);
    }
    // Runs without a store as well: the names are then empty and take the first ports.
    sync->ResolvePorts(ports);
    return sync;
}

void TMIDISync::Reload(const TPortList &ports)
{
    if (SettingsFile) {
        // Unlike in Create, a missing name falls back to the current device. Without a store the
        // names stay and only their ports are looked up again.
        OutPortName = SettingsFile->GetString(sidMtcOutPort, CurrentOutDeviceName);
        InPortName = SettingsFile->GetString(sidMtcInPort, CurrentInDeviceName);
    }
    ResolvePorts(ports);
    // Read last, so names and port numbers already belong together if this value does not fit and
    // throws.
    if (SettingsFile)
        SyncMode = ByteSetting(*SettingsFile, sidMtcFrameType);
}

namespace {

// With ports "A" and "B", the name "B" gives 1, an empty name becomes "A" with 0, and "C" leaves
// the number as it was. With equal names the first port wins.
void ResolvePort(std::string &name, uint16_t &port, const std::vector<TPortInfo> &ports)
{
    if (name.empty()) {
        // With no ports at all the number is still 0 and the name stays empty.
        port = 0;
        if (!ports.empty())
            name = ports.front().Name;
        return;
    }
    for (size_t p = 0; p < ports.size(); ++p)
        if (ports[p].Name == name) {
            port = uint16_t(p);
            return;
        }
}

} // namespace

void TMIDISync::ResolvePorts(const TPortList &ports)
{
    ResolvePort(OutPortName, OutPort, ports.Out);
    ResolvePort(InPortName, InPort, ports.In);
}
