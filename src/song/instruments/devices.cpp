/*
 * Builds and copies devices, keeps the names in an output device's catalogue unique, and answers
 * look-ups by name, program and bank. Families own their entries and the device's list owns the
 * families, so the plain pointers handed out are borrowed and last only while the owner keeps the
 * object. Controller and sysex calls work on the first family of their type, while program
 * searches walk the whole list in order. A device is tied to its port by name: RefreshPortName
 * stores the name behind the current number, and ResolvePort later turns that name back into a
 * number. The MIDI-in filters are bit sets, and InSetKinds groups their bits into the message
 * kinds used by the text form.
 */
#include "song/instruments/devices.h"

#include "foundation/generalfuncs.h"
#include "platform/resources/symbolres.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

namespace {

// EnsureDefaultControllers, AddDefaultSysexFamily and CreateFromReader spell these names out
// again. AddFamily recognises an existing family by its exact name, so a changed spelling has to
// change in all of those places.
constexpr const char *ControllerFamilyName = "FamName_Controllers";
constexpr const char *SysexFamilyName = "FamName_Sysex";
constexpr const char *CombiFamilyName = "FamName_CombiControllers";

// Returns the lowest set bit: mask 65023 gives 0, mask 512 gives 9, and an empty mask gives 255,
// which is no valid channel.
uint8_t FirstChannelOf(uint16_t mask)
{
    for (uint8_t channel = 0; channel < 16; ++channel)
        if ((mask >> channel) & 1)
            return channel;
    return 255;
}

} // namespace

// ---- TOutDevice: construction and families ----

TOutDevice::TOutDevice(std::string name, int32_t symbolId, uint8_t devType, bool noDefaults)
    : TDevice(std::move(name), 0, devType), OutDev_SyId(symbolId)
{
    // CreateCopy and both readers pass noDefaults because they fill the family list from their
    // source; default families would be mixed in with those.
    if (devType == dtWave || noDefaults)
        return;
    AddFamily(ControllerFamilyName, -1, ftControllers);
    AddFamily(SysexFamilyName, -1, ftSysex);
    AddFamily(CombiFamilyName, -1, ftCombiControllers);
    // The controllers family was added just above, so this call only puts the five controllers
    // into it.
    EnsureDefaultControllers();
}

std::unique_ptr<TOutDevice> TOutDevice::CreateCopy(const TOutDevice &source)
{
    auto device = std::make_unique<TOutDevice>(source.DevName, source.OutDev_SyId, source.DevType, true);
    device->DevPort = source.DevPort;
    device->DevSzPName = source.DevSzPName;
    device->OutDev_Flag = source.OutDev_Flag;
    device->OutDev_InstrChn = source.OutDev_InstrChn;
    device->OutDev_DrumCh = source.OutDev_DrumCh;
    device->Families.CopyFrom(source.Families);
    return device;
}

// A family is identified by type and exact name together, so two families may share a name if
// their types differ. On failure the index stays -1 and the list is unchanged.
TInstrFamily *TOutDevice::AddFamily(std::string name, int32_t symbolId, uint8_t famType, int *indexInType)
{
    if (indexInType)
        *indexInType = -1;
    // Must come before the name is moved into the new family, since the name is empty or
    // unspecified afterwards.
    if (FindFamily(name, famType))
        return nullptr;
    auto family = std::make_unique<TInstrFamily>(std::move(name), symbolId, famType);
    // The pointer is taken before ownership passes to the list, as the unique_ptr is null after
    // the move.
    TInstrFamily *added = family.get();
    Families.Add(std::move(family));
    // The new family is the last in the list, so its place among its type is the count less one.
    if (indexInType)
        *indexInType = CountFamiliesOfType(famType) - 1;
    return added;
}

int TOutDevice::CountFamiliesOfType(uint8_t famType) const
{
    int count = 0;
    for (int i = 0; i < Families.Count(); ++i)
        count += Families.Family(i)->FamType == famType;
    return count;
}

TInstrFamily *TOutDevice::GetFamilyOfType(int n, uint8_t famType) const
{
    // The decrement runs only when the type matches, so n counts families of that type alone. With
    // types melodic, drums, melodic and n = 1, the first melodic family lowers n to 0, drums is
    // skipped and the third family is returned. A negative n finds nothing.
    for (int i = 0; i < Families.Count(); ++i)
        if (Families.Family(i)->FamType == famType && n-- == 0)
            return Families.Family(i);
    return nullptr;
}

// Compares the name exactly, including case. The index counts only families of the same type and
// so fits GetFamilyOfType, not the position in the whole list.
TInstrFamily *TOutDevice::FindFamily(std::string_view name, uint8_t famType, int *indexInType) const
{
    int n = 0;
    for (int i = 0; i < Families.Count(); ++i) {
        TInstrFamily *family = Families.Family(i);
        if (family->FamType != famType)
            continue;
        if (family->FamName == name) {
            if (indexInType)
                *indexInType = n;
            return family;
        }
        ++n;
    }
    if (indexInType)
        *indexInType = -1;
    return nullptr;
}

// Compares pointers, not names, so -1 also tells that the family does not belong to this device.
// RenameFamilyUnique uses it as that test.
int TOutDevice::IndexInType(const TInstrFamily *family) const
{
    if (!family)
        return -1;
    int n = 0;
    for (int i = 0; i < Families.Count(); ++i) {
        if (Families.Family(i) == family)
            return n;
        n += Families.Family(i)->FamType == family->FamType;
    }
    return -1;
}

// Works from the name instead of the pointer, so a family object that is not itself in this list
// can still be placed.
int TOutDevice::IndexInTypeByName(const TInstrFamily *family) const
{
    if (!family)
        return -1;
    int count = 0;
    for (int i = 0; i < Families.Count(); ++i) {
        const TInstrFamily *f = Families.Family(i);
        count += f->FamType == family->FamType;
        if (f->FamName == family->FamName)
            return count - 1;
    }
    return -1;
}

// Stricter than AddFamily: a name counts as taken if a family of any type has it, with case
// ignored. The list is not changed; the caller gets the name to use.
std::string TOutDevice::MakeUniqueFamilyName(const std::string &name) const
{
    return FirstFreeName(name, [this](const std::string &candidate) {
        for (int i = 0; i < Families.Count(); ++i)
            if (SameTextNoCase(Families.Family(i)->FamName, candidate))
                return true;
        return false;
    });
}

void TOutDevice::RenameFamilyUnique(TInstrFamily *family)
{
    if (!family || IndexInType(family) < 0)
        return;
    family->FamName = FirstFreeName(family->FamName, [this, family](const std::string &candidate) {
        // The family itself is left out of the comparison; otherwise its own name would always
        // count as taken and it would be renamed on every call.
        for (int i = 0; i < Families.Count(); ++i)
            if (Families.Family(i) != family && SameTextNoCase(Families.Family(i)->FamName, candidate))
                return true;
        return false;
    });
}

// Meant for a family that has not been added to this device yet. Once it is in the list, each
// entry would meet its own name there and be renamed.
void TOutDevice::MakeEntryNamesUnique(TInstrFamily &family) const
{
    if (Families.Count() == 0)
        return;
    auto taken = [this](const std::string &candidate) {
        for (int i = 0; i < Families.Count(); ++i) {
            const TInstrFamily &f = *Families.Family(i);
            for (int k = 0; k < f.Count(); ++k)
                if (SameTextNoCase(f.Items.Entry(k)->ItemName(), candidate))
                    return true;
        }
        return false;
    };
    for (int k = 0; k < family.Count(); ++k) {
        TInstrItem *entry = family.Items.Entry(k);
        // An entry is renamed only on a clash, ignoring case, with an entry in some family of this
        // device; other names stay as they are.
        if (taken(entry->ItemName()))
            entry->SetItemName(FirstFreeName(entry->ItemName(), taken));
    }
}

TController *TOutDevice::AddController(std::string name, int *index)
{
    if (index)
        *index = -1;
    TInstrFamily *family = GetFamilyOfType(0, ftControllers);
    // The name has to be new within this first controllers family only. Without such a family
    // nothing is created, and the caller gets nullptr and index -1.
    if (!family || family->FindByName(name) >= 0)
        return nullptr;
    auto ctrl = std::make_unique<TController>(std::move(name), 0);
    TController *added = ctrl.get();
    family->Items.Add(std::move(ctrl));
    if (index)
        *index = family->Count() - 1;
    return added;
}

TSysex *TOutDevice::AddSysex(std::string name, std::string data, int *index)
{
    if (index)
        *index = -1;
    TInstrFamily *family = GetFamilyOfType(0, ftSysex);
    // Same rule as in AddController: no sysex family or a name already used there means nullptr,
    // and the data is dropped.
    if (!family || family->FindByName(name) >= 0)
        return nullptr;
    auto sysex = std::make_unique<TSysex>(std::move(name), std::move(data));
    TSysex *added = sysex.get();
    family->Items.Add(std::move(sysex));
    if (index)
        *index = family->Count() - 1;
    return added;
}

TInstrItem *TOutDevice::FindItemByName(uint8_t famType, std::string_view name, int *index) const
{
    TInstrItem *entry = nullptr;
    const TInstrFamily *family = GetFamilyOfType(0, famType);
    // A missing family and a missing name look the same to the caller: index -1 and a null entry.
    const int found = family ? family->FindByName(name, &entry) : -1;
    if (index)
        *index = found;
    return entry;
}

TController *TOutDevice::FindControllerByName(std::string_view name) const
{
    // The cast passes a null result through and also gives nullptr for an entry that is not a
    // TController.
    return dynamic_cast<TController *>(FindItemByName(ftControllers, name));
}

TController *TOutDevice::FindControllerByNumber(uint8_t number) const
{
    const TInstrFamily *family = GetFamilyOfType(0, ftControllers);
    return family ? family->FindController(number) : nullptr;
}

// Checks for the family and instrument names that MelodicDefForProgram and DrumDefForProgram write
// as their fallback, and for the name AddGMDrumset gives to the first drum family.
bool TOutDevice::HasGMLayout() const
{
    if (DevType != dtGeneralMidi && DevType != dtGS)
        return false;
    const TInstrFamily *piano = FindFamily("Piano", ftMelodic);
    return piano && piano->FindByName("acoustic Grand Piano") >= 0 && FindFamily("GM Drumset", ftDrums);
}

QImage TOutDevice::CreateSymbolBitmap() const
{
    std::string name;
    // The same symbol number stands for a different picture in each device type, so the type picks
    // the name table. With no name or no bitmap the result is a null image.
    switch (DevType) {
    case dtGeneralMidi: name = GMSymbName(OutDev_SyId); break;
    case dtGS: name = GSSymbName(OutDev_SyId); break;
    case dtWave: name = WavSymbName(OutDev_SyId); break;
    default: name = DevSymbName(OutDev_SyId); break;
    }
    return !name.empty() && HasSymbolBitmap(name) ? LoadSymbolBitmap(name) : QImage();
}

// ---- TOutDevice: look-ups ----

uint8_t TOutDevice::FirstInstrChannel() const
{
    return FirstChannelOf(OutDev_InstrChn);
}

uint8_t TOutDevice::FirstDrumChannel() const
{
    return FirstChannelOf(OutDev_DrumCh);
}

bool TOutDevice::IsDrumChannel(uint8_t channel) const
{
    // The range test comes first because a shift by 32 or more is undefined; the 255 that
    // FirstDrumChannel returns for an empty mask therefore gives false.
    return channel < 16 && ((OutDev_DrumCh >> channel) & 1);
}

uint8_t TOutDevice::GetBankSelectMode() const
{
    // The controller is found by its name, not its number, so a device whose "Bank Select"
    // controller is renamed or missing falls back to crMsbLsb.
    const TController *bank = FindControllerByName("Bank Select");
    return bank ? bank->CtrlRange : uint8_t(TController::crMsbLsb);
}

// Searches all families of the type for the exact bank first, and only then for bank 0/0. An exact
// match in a late family therefore wins over a bank 0/0 match in an earlier one.
std::unique_ptr<TInstrDef> TOutDevice::FindInstrumentByProgram(uint8_t program, uint8_t famType, uint8_t bankMsb,
                                                               uint8_t bankLsb) const
{
    auto search = [&](uint8_t msb, uint8_t lsb) -> std::unique_ptr<TInstrDef> {
        for (int i = 0; i < Families.Count(); ++i) {
            const TInstrFamily *family = Families.Family(i);
            if (family->FamType != famType)
                continue;
            if (auto def = family->FindByProgram(program, msb, lsb)) {
                def->DeviceName = DevName;
                return def;
            }
        }
        return nullptr;
    };
    if (auto def = search(bankMsb, bankLsb))
        return def;
    return search(0, 0);
}

namespace {

// The device's first melodic entry with the program that bankFits accepts,
// written into the reference; "Piano" / "acoustic Grand Piano" when none.
template <class BankFits>
bool MelodicDefForProgram(const TOutDevice &device, uint8_t program, BankFits bankFits, TInstrDef &def)
{
    // Set before the search, so the device name is filled in on failure too.
    def.DeviceName = device.DevName;
    for (int i = 0; i < device.Families.Count(); ++i) {
        const TInstrFamily *family = device.Families.Family(i);
        if (family->FamType != ftMelodic)
            continue;
        for (int k = 0; k < family->Count(); ++k) {
            const TInstrument *instr = family->GetInstrument(k);
            if (instr && instr->PatchNr == program && bankFits(*instr)) {
                def.FamilyName = family->FamName;
                def.InstrName = instr->Name;
                return true;
            }
        }
    }
    // The fallback is written without checking that the device has such an entry. Callers must use
    // the false result to tell it from a real match, because the reference is filled either way.
    def.FamilyName = "Piano";
    def.InstrName = "acoustic Grand Piano";
    return false;
}

} // namespace

bool TOutDevice::InstrDefForProgram(uint8_t program, TInstrDef &def) const
{
    return MelodicDefForProgram(*this, program, [](const TInstrument &) { return true; }, def);
}

bool TOutDevice::InstrDefForProgramBank(uint8_t program, uint8_t bankMsb, int bankLsb, TInstrDef &def) const
{
    auto bankFits = [&](const TInstrument &instr) {
        // The MSB has to match exactly, and there is no second try with bank 0/0 as in
        // FindInstrumentByProgram.
        return instr.BankMsb() == bankMsb && (bankLsb < 0 || instr.BankLsb() == bankLsb);
    };
    return MelodicDefForProgram(*this, program, bankFits, def);
}

bool TOutDevice::DrumDefForProgram(uint8_t program, TInstrDef &def) const
{
    def.DeviceName = DevName;
    for (int i = 0; i < Families.Count(); ++i) {
        const TInstrFamily *family = Families.Family(i);
        // The first entry's program stands for the whole drum family; programs of later entries
        // are not looked at.
        const TInstrument *first = family->FamType == ftDrums ? family->GetInstrument(0) : nullptr;
        if (first && first->PatchNr == program) {
            def.FamilyName = family->FamName;
            // A match names the drum family as a whole, so a name left over from earlier use of
            // the reference is cleared.
            def.InstrName.clear();
            return true;
        }
    }
    def.FamilyName = "Piano";
    def.InstrName = "acoustic Grand Piano";
    return false;
}

TOutDevice::TStopOption TOutDevice::StopOption() const
{
    // Bits 5 and 6 together hold one number from 0 to 3: a flag word of 96 has both set and gives
    // 3, soInitialise.
    return TStopOption(GetBitField(OutDev_Flag, ofStopLow, ofStopHigh));
}

bool TOutDevice::OptionIs(int bit) const
{
    return WordBitIs(OutDev_Flag, bit, true);
}

// ---- TOutDevice: flagged definitions ----

std::vector<const TSysex *> TOutDevice::FlaggedSysex(int bit) const
{
    // The pointers are borrowed from the family's entries and must not be kept once those entries
    // are removed or the device is gone.
    std::vector<const TSysex *> flagged;
    if (const TInstrFamily *family = GetFamilyOfType(0, ftSysex))
        for (int i = 0; i < family->Count(); ++i)
            if (auto *sysex = dynamic_cast<const TSysex *>(family->Items.Entry(i)); sysex && sysex->FlagIs(bit))
                flagged.push_back(sysex);
    return flagged;
}

bool TOutDevice::HasFlaggedSysex(int bit) const
{
    return !FlaggedSysex(bit).empty();
}

// ---- ports ----

namespace {

const std::vector<TPortInfo> &PortsOf(const TPortList &ports, bool output)
{
    return output ? ports.Out : ports.In;
}

// Tests that the number exists in the port list and lies under the naming limit. With 40 output
// ports and a limit of 32, port 35 exists but gives false.
bool HasNamedPort(const TPortList &ports, int32_t port, bool output, int32_t limit)
{
    return port >= 0 && port < int32_t(PortsOf(ports, output).size()) && port < limit;
}

// The first of the first limit ports whose name is exactly the name; 0 when none.
int32_t PortByName(const TPortList &ports, const std::string &name, bool output, int32_t limit)
{
    const std::vector<TPortInfo> &list = PortsOf(ports, output);
    const int32_t count = std::min(int32_t(list.size()), limit);
    for (int32_t port = 0; port < count; ++port)
        if (list[size_t(port)].Name == name)
            return port;
    return 0;
}

} // namespace

// When the number has no named port, the old name is kept, so a port that is absent for now can
// still be found by ResolvePort later.
void TOutDevice::RefreshPortName(const TPortList &ports)
{
    if (HasNamedPort(ports, DevPort, true, MaxNamedOutPorts))
        DevSzPName = ports.Out[size_t(DevPort)].Name;
}

// An unknown name sets the number to 0 but leaves DevSzPName alone. Calling RefreshPortName after
// that would replace the wanted name with the name of port 0.
void TOutDevice::ResolvePort(const TPortList &ports)
{
    DevPort = PortByName(ports, DevSzPName, true, MaxNamedOutPorts);
}

// Checks against the full port list without the naming limit, so port 35 of 40 stays. With no
// ports at all the number still becomes 0, so 0 does not prove that a port exists.
void TOutDevice::KeepPortInRange(const TPortList &ports)
{
    if (DevPort < 0 || DevPort >= int32_t(ports.Out.size()))
        DevPort = 0;
}

void TInDevice::RefreshPortName(const TPortList &ports)
{
    if (HasNamedPort(ports, DevPort, false, MaxNamedInPorts))
        DevSzPName = ports.In[size_t(DevPort)].Name;
}

void TInDevice::ResolvePort(const TPortList &ports)
{
    DevPort = PortByName(ports, DevSzPName, false, MaxNamedInPorts);
}

// ---- TInDevice ----

TInDevice::TInDevice(std::string name)
    : TDevice(std::move(name), 0, dtMidiIn), InSet(AllChannelMessages()), ThruSet(AllChannelMessages())
{
}

// The plain copy constructor is enough here, as both filter sets and the channel word are simple
// values and there is no family list to duplicate.
std::unique_ptr<TInDevice> TInDevice::CreateCopy(const TInDevice &source)
{
    return std::make_unique<TInDevice>(source);
}

TStatusSet TInDevice::AllChannelMessages()
{
    TStatusSet set{};
    // Bits 0 to 111 are status bytes 128 to 239, seven message types on 16 channels each. The
    // first 14 bytes become 255 and the last two stay 0, so system messages are off.
    for (int bit = 0; bit < 112; ++bit)
        SetStatusSetBit(set, bit, true);
    return set;
}

// Bits are status bytes less 128: notes cover 128 to 159 (off and on), and sysex has just 240 and
// 247, its start and end. The text reader and writer both build their keys from these suffixes, so
// changing one changes the file format, including the differing PrgChg and PrgChn.
const std::vector<TInSetKind> &InSetKinds()
{
    auto range = [](int first, int last) {
        std::vector<int> bits;
        for (int b = first; b <= last; ++b)
            bits.push_back(b);
        return bits;
    };
    static const std::vector<TInSetKind> kinds = {
        {"Note", "Note", range(0, 31)},      {"Press", "Press", range(32, 47)},
        {"Chn", "Chn", range(80, 95)},       {"CtrlChg", "CtrlChg", range(48, 63)},
        {"PrgChg", "PrgChn", range(64, 79)}, {"Pitch", "Pitch", range(96, 111)},
        {"Sysex", "Sysex", {112, 119}},
    };
    return kinds;
}

bool StatusSetBit(const TStatusSet &set, int bit)
{
    // Bit 119 is bit 7 of byte 14. Numbers outside 0 to 127 read as not set instead of reaching
    // past the array.
    return bit >= 0 && bit < 128 && ((set[size_t(bit / 8)] >> (bit % 8)) & 1);
}

void SetStatusSetBit(TStatusSet &set, int bit, bool state)
{
    if (bit < 0 || bit >= 128)
        return;
    const uint8_t mask = uint8_t(1u << (bit % 8));
    set[size_t(bit / 8)] = state ? uint8_t(set[size_t(bit / 8)] | mask) : uint8_t(set[size_t(bit / 8)] & ~mask);
}

// One set bit is enough, and an empty list gives false. WriteText relies on this to write a kind
// as off only when all its bits are off.
bool StatusSetHasAny(const TStatusSet &set, const std::vector<int> &bits)
{
    for (int bit : bits)
        if (StatusSetBit(set, bit))
            return true;
    return false;
}

void StatusSetClear(TStatusSet &set, const std::vector<int> &bits)
{
    for (int bit : bits)
        SetStatusSetBit(set, bit, false);
}

// ---- TDeviceList ----

TOutDevice *TDeviceList::OutDevice(int index) const
{
    // The range is checked before Device is called, and the cast turns a device of the other kind
    // into nullptr, so callers can use this as a type test.
    return index >= 0 && index < Count() ? dynamic_cast<TOutDevice *>(Device(index)) : nullptr;
}

TInDevice *TDeviceList::InDevice(int index) const
{
    return index >= 0 && index < Count() ? dynamic_cast<TInDevice *>(Device(index)) : nullptr;
}
