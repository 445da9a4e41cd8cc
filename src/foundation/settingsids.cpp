#include "foundation/settingsids.h"

#include "foundation/configfile.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr SettingDef Int(SettingId id, int32_t v, const char *note = "")
{
    return SettingDef{id, SettingType::Integer, v, 0, "", {}, note};
}

constexpr SettingDef Bool(SettingId id, bool v, const char *note = "")
{
    return SettingDef{id, SettingType::Boolean, v ? 1 : 0, 0, "", {}, note};
}

constexpr SettingDef Str(SettingId id, const char *v, const char *note = "")
{
    return SettingDef{id, SettingType::String, 0, 0, v, {}, note};
}

// Sorted by id (checked below).
constexpr SettingDef Catalogue[] = {
    Int(sidLeftBorder, 354, "as the page set-up options page; the page-setup loader had 236"),
    Int(sidRightBorder, 236),
    Int(sidTopBorder, 236, "as the page set-up options page; the page-setup loader had 354"),
    Int(sidBottomBorder, 236),
    Bool(sidPortrait, true),
    Int(sidHeader, 590),
    Int(sidNextHeader, 236),
    Int(sidFooter, 236),
    Int(sidSystemDist, 100, "as the staff-system options page; the page-setup loader had 236, the page set-up page 40"),
    Bool(sidPageNumber, true),
    Int(sidMtcFrameType, 3),
    Str(sidMtcOutPort, "", "empty as the time-code options; the set-up's Apply default (current device) never takes effect"),
    Str(sidMtcInPort, "", "empty as the time-code options; the set-up's Apply default (current device) never takes effect"),
    Str(sidMetronomeDevice, "", "run-time default: the current output device name"),
    Str(sidMetronomeFamily, "GM Drumset"),
    Str(sidMetronomeInstrument, "Side Stick"),
    Int(sidMetronomeChannel, 9),
    Int(sidMetronomeFirstVelocity, 127),
    Int(sidMetronomeNextVelocity, 64),
    Int(sidMetronomeCountIn, 2),
    Str(sidThruDevice, "", "run-time default: the current output device name"),
    Str(sidThruFamily, "Piano"),
    Str(sidThruInstrument, "acoustic Grand Piano"),
    Int(sidThruChannel, 0),
    Int(sidThruVolume, 0),
    Bool(sidThruActive, true),
};

constexpr bool IsSortedUnique()
{
    for (size_t i = 1; i < std::size(Catalogue); ++i)
        if (Catalogue[i - 1].id >= Catalogue[i].id)
            return false;
    return true;
}
static_assert(IsSortedUnique(), "settings catalogue must be sorted by id without duplicates");

} // namespace

const SettingDef *FindSetting(int32_t id)
{
    const auto it = std::lower_bound(std::begin(Catalogue), std::end(Catalogue), id,
                                     [](const SettingDef &d, int32_t v) { return d.id < v; });
    return it != std::end(Catalogue) && it->id == id ? &*it : nullptr;
}

const SettingDef &SettingOf(SettingId id, SettingType type)
{
    const SettingDef *def = FindSetting(id);
    if (!def)
        throw std::logic_error("settings id " + std::to_string(id) + " is not in the catalogue");
    if (def->type != type)
        throw std::logic_error("settings id " + std::to_string(id) + " has another type");
    return *def;
}

int32_t GetIntegerSetting(TConfigFile &store, SettingId id)
{
    return store.GetInteger(id, SettingOf(id, SettingType::Integer).integer);
}

bool GetBooleanSetting(TConfigFile &store, SettingId id)
{
    return store.GetBoolean(id, SettingOf(id, SettingType::Boolean).integer != 0);
}

double GetRealSetting(TConfigFile &store, SettingId id)
{
    return store.GetReal(id, SettingOf(id, SettingType::Real).real);
}

std::string GetStringSetting(TConfigFile &store, SettingId id)
{
    return store.GetString(id, SettingOf(id, SettingType::String).text);
}

TConfigWindow *GetWindowSetting(TConfigFile &store, SettingId id)
{
    const auto &w = SettingOf(id, SettingType::Window).window;
    return store.GetWindow(id, w[0], w[1], w[2], w[3], w[4] != 0);
}
