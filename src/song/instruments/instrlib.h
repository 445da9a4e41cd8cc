#pragma once
// The instrument library: the MIDI-in device and the output devices the user
// plays through, the process-wide library and current device names, and the
// resolving of instrument references into device, family and entry. The
// library never talks to the MIDI engine; mididevices/librarysetup.h applies
// a library to it.
#include "song/instruments/devices.h"
#include "song/instruments/portlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TInstrDef;
class TInstrument;
class TWave;

// What a reference resolves to.
struct TInstrResolution {
    TOutDevice *Device = nullptr;
    void *Unused = nullptr;   // a slot the resolver does not touch
    TInstrFamily *Family = nullptr;
    TInstrument *Instrument = nullptr;
    TWave *Wave = nullptr;
};

enum TInstrResolveCode : int {
    irMelodic = 0,          // instrument of a melodic family found
    irDrums = 1,            // a drum family (Instrument: its entry of the name, or none)
    irWaves = 2,            // a wave family (Wave: its entry of the name, or none)
    irNoDevice = 3,         // no output device of that name
    irNoFamily = 4,         // no melodic, drum or wave family of that name
    irNoInstrument = 5,     // a melodic family without the instrument
};

constexpr int MaxLibraryDevices = 32;   // the MIDI-in device included
constexpr int TextLibraryVersion = 5;
constexpr uint8_t LibraryFileKind = 8;

// 256 ports, bit n: bit (n mod 8) of byte n div 8, as the engine takes them.
using TPortSet = std::array<uint8_t, 32>;

class TInstrLib {
public:
    // Create: one MIDI-in device named CurrentInDeviceName.
    TInstrLib(std::string fileName, int32_t dataVersion);
    TInstrLib(const TInstrLib &) = delete;
    TInstrLib &operator=(const TInstrLib &) = delete;

    // Binary form: the record after the file header. The current devices the
    // record names are kept in StoredOutIndex and StoredInIndex.
    static std::unique_ptr<TInstrLib> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Text form; a missing file gives an empty library. The library keeps the
    // path it was read from as LibName.
    static std::unique_ptr<TInstrLib> CreateFromText(const std::string &fileName);
    void SaveText(const std::string &fileName) const;
    std::vector<std::string> TextLines() const;
    static std::unique_ptr<TInstrLib> CreateFromLines(const std::string &fileName,
                                                      const std::vector<std::string> &lines);

    TInstrResolveCode ResolveInstrDef(const TInstrDef &def, TInstrResolution &record) const;
    TInstrResolveCode FindInstrument(const TInstrDef &def, TInstrument **instrument) const;
    // List index and device of the first output (MIDI-in) device of exactly that name.
    TOutDevice *FindOutDevice(std::string_view name, int *index = nullptr) const;
    TInDevice *FindInDevice(std::string_view name, int *index = nullptr) const;
    TDevice *FindDeviceByPort(int32_t port) const;
    TOutDevice *GetOutDevice(int index) const;   // types 1 and 2 only
    TInDevice *GetInDevice(int index) const;
    TOutDevice *CurrentOutDevice() const;
    TInDevice *CurrentInDevice() const;
    bool IsCurrentOutDevice(const TDevice *device) const;
    TOutDevice *FindStyleSetupDevice() const;
    // The current names; the thru instrument follows the output device. The
    // engine learns of it only through SelectCurrentOutDevice (mididevices).
    void SelectOutDevice(const TOutDevice *device);
    void SelectInDevice(const TInDevice *device);
    // Makes the stored current devices current; the output device selected,
    // nullptr when none was.
    const TOutDevice *SelectStoredDevices();
    std::string MakeUniqueDeviceName(const std::string &name) const;
    // The index of the added device; -1 (the caller keeps it) for a second
    // output device of a name or a 33rd device.
    int AddDevice(std::unique_ptr<TDevice> &device);
    int OutDeviceCount() const;
    uint16_t ChannelMask(const TInstrDef &def) const;
    uint8_t AdjustChannel(const TInstrDef &def, uint8_t channel) const;
    std::optional<std::string> GetControllerName(std::string_view deviceName, uint8_t number) const;
    std::optional<uint8_t> GetControllerRange(std::string_view deviceName, uint8_t number) const;
    // Volume, pan, reverb and chorus controller numbers of the device.
    std::array<uint8_t, 4> GetMixerControllerNumbers(std::string_view deviceName) const;
    void BuildPortSets(TPortSet &outPorts, TPortSet &secondPorts) const;
    void RefreshPortNames(const TPortList &ports);
    void ResolvePorts(const TPortList &ports);
    // The devices whose flagged system exclusive definitions are sent at
    // program events: every output device (types 0 to 2).
    std::vector<const TOutDevice *> SysexDevices() const;
    bool HasFlaggedSysex(int bit) const;

    int DeviceCount() const { return Devices.Count(); }

    std::string LibInfo = "Instrument Library";
    std::string LibName;
    bool Modified = false;
    TDeviceList Devices;
    int32_t DataVersion = 0;
    std::string Folder;
    // List indices of the current devices a binary file names or a built
    // library chooses; nullopt keeps the current names. SelectStoredDevices
    // applies them: an index of no selectable device gives the default name.
    std::optional<int32_t> StoredOutIndex;
    std::optional<int32_t> StoredInIndex;
};

extern std::unique_ptr<TInstrLib> InstrLib;
extern std::string CurrentOutDeviceName;   // "General Midi" at start
extern std::string CurrentInDeviceName;    // "Midi In" at start
constexpr const char *DefaultOutDeviceName = "General Midi";
constexpr const char *DefaultInDeviceName = "Midi In";
