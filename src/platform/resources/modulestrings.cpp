/*
 * Answers a numbered string id with a "name=value" text built from the General MIDI lists. Each
 * list owns a run of ids as long as the list, and the runs do not overlap. An id outside them
 * gives an empty string.
 */
#include "platform/resources/gmtables.h"
#include "platform/resources/symbolres.h"

namespace {

enum : int32_t {
    FirstProgramId = 10001,
    FirstDrumId = 10201,
    FirstControllerId = 10300,
    SysexId = 10400,
    FirstFamilyId = 10500,
};

// Index of id in a run of count ids from first; -1 outside it.
int IndexIn(int32_t id, int32_t first, size_t count)
{
    // The difference is taken only once id >= first holds, so a very negative id cannot overflow
    // it.
    return id >= first && id - first < int32_t(count) ? id - first : -1;
}

} // namespace

std::string LoadModuleString(int32_t id)
{
    if (const int i = IndexIn(id, FirstProgramId, GMPrograms().size()); i >= 0)
        return std::string(GMPrograms()[size_t(i)]) + "=" + std::to_string(i);
    if (const int i = IndexIn(id, FirstDrumId, GMDrumSounds().size()); i >= 0) {
        const GMDrumSound &d = GMDrumSounds()[size_t(i)];
        return std::string(d.name) + "=" + std::to_string(d.key);
    }
    // Ids follow the list's positions, not the controller numbers: 10308 is index 8 and gives
    // "PanPot=10".
    if (const int i = IndexIn(id, FirstControllerId, GMControllers().size()); i >= 0) {
        const GMController &c = GMControllers()[size_t(i)];
        return std::string(c.name) + "=" + std::to_string(c.number);
    }
    if (id == SysexId)
        return std::string(GMResetSysex().name) + "=" + GMResetSysex().data;
    // The count of programs, then the family number from 1: 10500 gives "Piano=8,1".
    if (const int i = IndexIn(id, FirstFamilyId, GMFamilies().size()); i >= 0) {
        const GMFamily &f = GMFamilies()[size_t(i)];
        return std::string(f.name) + "=" + std::to_string(f.count) + "," + std::to_string(i + 1);
    }
    return {};
}
