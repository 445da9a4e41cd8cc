// The default families of an output device, built from the General MIDI
// strings of the symbol library.
#include "foundation/textfuncs.h"
#include "platform/resources/symbolres.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

namespace {

// The program strings form one run across all families, so the position in it depends on the
// counts of the families before. The drum strings used are 10201 to 10248 and the family strings
// 10500 to 10515.
enum : int32_t { FirstProgramString = 10001, FirstDrumString = 10201, SysexString = 10400, FirstFamilyString = 10500 };
constexpr int GMFamilyCount = 16;
constexpr int GMDrumSoundCount = 48;

struct TDefaultController {
    const char *name;
    uint8_t number;
};
// GetBankSelectMode looks up "Bank Select" by this exact name.
constexpr TDefaultController DefaultControllers[] = {
    {"Bank Select", 0}, {"Volume", 7}, {"PanPot", 10}, {"Reverb Depth", 91}, {"Chorus Depth", 93},
};

// name "=" rest of a module string.
std::pair<std::string, std::string> NameAndValue(int32_t id)
{
    std::string rest = LoadModuleString(id);
    std::string name = SplitAtChar(rest, '=');
    return {name, rest};
}

// The number at the start of a value text (up to a ","); 0 when there is none.
int32_t LeadingNumber(std::string text)
{
    const std::string head = SplitAtChar(text, ',');
    // With no text ahead of a comma, what remains is parsed as a whole, so "8,x" and "8" both give
    // 8.
    const std::string digits = head.empty() ? text : head;
    try {
        return TextToInt(digits);
    } catch (const SonaviaError &) {
        return 0;
    }
}

uint8_t ByteOf(int32_t value)
{
    // Clamping first keeps the cast from wrapping: 300 becomes 255, not 44.
    return uint8_t(std::clamp(value, 0, 255));
}

} // namespace

void TOutDevice::AddGMFamilies()
{
    int32_t next = FirstProgramString;
    for (int i = 0; i < GMFamilyCount; ++i) {
        const auto [familyName, familyValue] = NameAndValue(FirstFamilyString + i);
        const int32_t count = LeadingNumber(familyValue);
        TInstrFamily *family = AddFamily(familyName, i + 1, ftMelodic);
        // The counter moves on even when the family could not be added because it exists, so later
        // families still get their own strings. If the first count is 8, the second family starts
        // at 10009.
        for (int32_t k = 0; k < count; ++k, ++next) {
            const auto [name, program] = NameAndValue(next);
            TInstrItem *added = nullptr;
            if (family && family->AddNew(name, &added) >= 0)
                static_cast<TInstrument *>(added)->PatchNr = ByteOf(LeadingNumber(program));
        }
    }
}

void TOutDevice::AddGMDrumset()
{
    const int drumFamilies = CountFamiliesOfType(ftDrums);
    // The first drum family needs the exact name "GM Drumset", which HasGMLayout looks for. With
    // one drum family present the next is "Drumset1"; if that name is taken, nothing is added.
    const std::string familyName = drumFamilies > 0 ? "Drumset" + std::to_string(drumFamilies) : "GM Drumset";
    TInstrFamily *family = AddFamily(familyName, 1, ftDrums);
    if (!family)
        return;
    for (int i = 0; i < GMDrumSoundCount; ++i) {
        const auto [name, key] = NameAndValue(FirstDrumString + i);
        TInstrItem *added = nullptr;
        if (family->AddNew(name, &added) >= 0)
            static_cast<TInstrument *>(added)->KeyNr = ByteOf(LeadingNumber(key));
    }
}

// Leaves a device with any controllers family untouched, whereas EnsureDefaultControllers also
// fills in defaults missing from an existing one.
void TOutDevice::AddDefaultControllers()
{
    if (CountFamiliesOfType(ftControllers) > 0)
        return;
    EnsureDefaultControllers();
}

void TOutDevice::EnsureDefaultControllers()
{
    // AddController fails without a controllers family, so this has to come first.
    if (CountFamiliesOfType(ftControllers) == 0)
        AddFamily("FamName_Controllers", -1, ftControllers);
    for (const TDefaultController &c : DefaultControllers)
        if (TController *added = AddController(c.name))
            added->CtrlNr = c.number;
}

void TOutDevice::AddDefaultSysexFamily()
{
    // Devices built with defaults already have a sysex family, though an empty one, and are left
    // as they are.
    if (CountFamiliesOfType(ftSysex) > 0)
        return;
    AddFamily("FamName_Sysex", -1, ftSysex);
    const auto [name, data] = NameAndValue(SysexString);
    AddSysex(name, data);
}

void TOutDevice::AddNumberedFamily(int n)
{
    // If a melodic family of that name exists, it is left alone and gets no extra instrument.
    if (TInstrFamily *family = AddFamily("Family" + std::to_string(n), 0, ftMelodic))
        family->AddNew("Instrument1");
}

void TOutDevice::AddNumberedDrumset(int n)
{
    if (TInstrFamily *family = AddFamily("Drumset" + std::to_string(n), 0, ftDrums))
        family->AddNew("Drum1");
}
