#pragma once
// The devices of the instrument library: output devices with their channel
// masks, options and catalogue of families, and the MIDI-in device with its
// record and thru filters.
#include "foundation/recordtags.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/portlist.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TController;
class TInstrDef;
class TInstrument;
class TSysex;

enum TDevType : uint8_t { dtMidiOut = 0, dtGeneralMidi = 1, dtGS = 2, dtWave = 3, dtMidiIn = 8 };
constexpr uint8_t DevTypeLimit = 10;   // text values at or above are ignored
// Ports that take part in finding ports by name.
constexpr int32_t MaxNamedOutPorts = 32;
constexpr int32_t MaxNamedInPorts = 256;   // every port a port set names

class TDevice : public TWoxObject {
public:
    TDevice(std::string name, int32_t port, uint8_t devType)
        : DevName(std::move(name)), DevPort(port), DevType(devType)
    {
    }
    virtual bool IsInDevice() const = 0;
    // Types 0 to 2.
    bool IsOutputType() const { return DevType <= dtGS; }

    std::string DevName;
    int32_t DevPort = 0;
    uint8_t DevType = dtMidiOut;
    std::string DevSzPName;   // the port's name, by which it is found again
};

class TOutDevice : public TDevice {
public:
    static constexpr uint16_t RecordTag = rtOutDevice;
    static constexpr uint16_t DefaultInstrChannels = 65023;   // all but channel index 9
    static constexpr uint16_t DefaultDrumChannels = 512;      // channel index 9

    // OutDev_Flag bits and fields.
    enum : int {
        ofSendProgram = 0, ofSendBank = 1, ofMute = 2, ofLoadPatch = 3, ofOldGeneralMidi = 4,
        ofStopLow = 5, ofStopHigh = 6,
    };
    enum TStopOption : uint16_t { soAllNotesOff = 0, soNoteOffs = 1, soSystemReset = 2, soInitialise = 3 };

    // Create: the controller, sysex and combined-controller families with
    // the five default controllers, unless the type is 3 or noDefaults.
    TOutDevice(std::string name, int32_t symbolId, uint8_t devType, bool noDefaults);
    static std::unique_ptr<TOutDevice> CreateCopy(const TOutDevice &source);
    bool IsInDevice() const override { return false; }

    // ---- families ----
    // nullptr and -1 when a family of that type and name exists.
    TInstrFamily *AddFamily(std::string name, int32_t symbolId, uint8_t famType, int *indexInType = nullptr);
    int CountFamiliesOfType(uint8_t famType) const;
    TInstrFamily *GetFamilyOfType(int n, uint8_t famType) const;
    TInstrFamily *FindFamily(std::string_view name, uint8_t famType, int *indexInType = nullptr) const;
    int IndexInType(const TInstrFamily *family) const;
    int IndexInTypeByName(const TInstrFamily *family) const;
    std::string MakeUniqueFamilyName(const std::string &name) const;
    void RenameFamilyUnique(TInstrFamily *family);
    void MakeEntryNamesUnique(TInstrFamily &family) const;
    TController *AddController(std::string name, int *index = nullptr);
    TSysex *AddSysex(std::string name, std::string data, int *index = nullptr);
    // In the first family of the type.
    TInstrItem *FindItemByName(uint8_t famType, std::string_view name, int *index = nullptr) const;
    TController *FindControllerByName(std::string_view name) const;
    TController *FindControllerByNumber(uint8_t number) const;
    bool HasGMLayout() const;
    QImage CreateSymbolBitmap() const;

    // ---- default families ----
    void AddGMFamilies();
    void AddGMDrumset();
    void AddDefaultControllers();
    void EnsureDefaultControllers();
    void AddDefaultSysexFamily();
    void AddNumberedFamily(int n);
    void AddNumberedDrumset(int n);

    // ---- look-ups for tracks and editors ----
    uint8_t FirstInstrChannel() const;   // 255 when none
    uint8_t FirstDrumChannel() const;    // 255 when none
    bool IsDrumChannel(uint8_t channel) const;
    uint8_t GetBankSelectMode() const;
    // A reference with this device's name; nullptr when nothing is found.
    std::unique_ptr<TInstrDef> FindInstrumentByProgram(uint8_t program, uint8_t famType, uint8_t bankMsb,
                                                       uint8_t bankLsb) const;
    bool InstrDefForProgram(uint8_t program, TInstrDef &def) const;
    // bankLsb -1: any LSB.
    bool InstrDefForProgramBank(uint8_t program, uint8_t bankMsb, int bankLsb, TInstrDef &def) const;
    bool DrumDefForProgram(uint8_t program, TInstrDef &def) const;
    TStopOption StopOption() const;
    bool OptionIs(int bit) const;

    // ---- system exclusive definitions sent at program events ----
    // The definitions of the first sysex family with that flag bit, in order.
    std::vector<const TSysex *> FlaggedSysex(int bit) const;
    bool HasFlaggedSysex(int bit) const;

    // ---- ports ----
    void RefreshPortName(const TPortList &ports);
    void ResolvePort(const TPortList &ports);
    // A port that no longer exists becomes port 0 (after a binary read).
    void KeepPortInRange(const TPortList &ports);

    // ---- forms ----
    // The tag is read only when asked (the device list reads it itself). The
    // port stays as read: KeepPortInRange checks it against the ports present.
    static std::unique_ptr<TOutDevice> CreateFromReader(ValueReader &reader, bool readTag);
    void WriteTo(ValueWriter &writer) const;   // with the tag
    // From the line at index up to the closing tag (index left on it).
    static std::unique_ptr<TOutDevice> CreateFromText(const std::vector<std::string> &lines, int &index,
                                                      std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    int32_t OutDev_SyId = 0;
    uint16_t OutDev_Flag = 0;
    uint16_t OutDev_InstrChn = DefaultInstrChannels;
    uint16_t OutDev_DrumCh = DefaultDrumChannels;
    TInstrFamilyList Families;
};

// Bit n: status byte 128 + n, bit (n mod 8) of byte n div 8; the engine
// takes the sets in this layout.
using TStatusSet = std::array<uint8_t, 16>;

class TInDevice : public TDevice {
public:
    static constexpr uint16_t RecordTag = rtInDevice;

    explicit TInDevice(std::string name);   // Create: both sets with every channel message
    static std::unique_ptr<TInDevice> CreateCopy(const TInDevice &source);
    bool IsInDevice() const override { return true; }

    void RefreshPortName(const TPortList &ports);
    void ResolvePort(const TPortList &ports);

    // Read after the tag, which the device list reads.
    static std::unique_ptr<TInDevice> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    static std::unique_ptr<TInDevice> CreateFromText(const std::vector<std::string> &lines, int &index,
                                                     std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    static TStatusSet AllChannelMessages();   // bits 0-111

    TStatusSet InSet{};
    TStatusSet ThruSet{};
    uint16_t InDevCh = 0;
};

// The message kinds of the MIDI-in sets with their text key suffixes.
struct TInSetKind {
    const char *inSuffix;
    const char *thruSuffix;
    std::vector<int> bits;
};
const std::vector<TInSetKind> &InSetKinds();
bool StatusSetHasAny(const TStatusSet &set, const std::vector<int> &bits);
void StatusSetClear(TStatusSet &set, const std::vector<int> &bits);
bool StatusSetBit(const TStatusSet &set, int bit);
void SetStatusSetBit(TStatusSet &set, int bit, bool state);

class TDeviceList : public TWoxList {
public:
    TDeviceList() = default;
    // Header, then per device its tag: 214 an output device, else a MIDI-in device.
    void ReadDevices(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    void ReadInDevice(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void ReadOutDevice(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TDevice *Device(int index) const { return SharedItemAs<TDevice>(index); }
    TOutDevice *OutDevice(int index) const;   // nullptr for a MIDI-in device
    TInDevice *InDevice(int index) const;     // nullptr for an output device
};
