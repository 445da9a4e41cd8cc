/*
 * Bridges a song's view state and the settings store through one set of numeric ids. Loading
 * resets the whole record, then overlays the values that have a setting; saving writes from the
 * record and then clears its tail.
 */
#include "song/document/songviewstate.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"

#include <string>

namespace {

// Keys of values already stored: renumbering one makes loading miss the saved value and use the
// fallback.
enum : int32_t {
    idViewKind = 1110,
    idSwitchA = 1203,
    idSwitchB = 1212,
    idModeB = 1213,
    idLevelByte = 1236,
    idSwitchC = 1241,
    idSwitchD = 1242,
    idBellowsFirst = 1339,
    idBellowsSecond = 1340,
    idScoreToolGroup = 1341,
};

// A null store yields the fallback, so callers need no check of their own.
int32_t Integer(TConfigFile *store, int32_t id, int32_t fallback)
{
    return store ? store->GetInteger(id, fallback) : fallback;
}

bool Boolean(TConfigFile *store, int32_t id, bool fallback)
{
    return store ? store->GetBoolean(id, fallback) : fallback;
}

} // namespace

void InitSongViewState(TSongViewState &state, TConfigFile *store)
{
    // Resets fields without a setting too, so nothing survives from earlier use.
    state = TSongViewState{};
    state.ViewKind = uint8_t(Integer(store, idViewKind, 3));
    state.SwitchA = Boolean(store, idSwitchA, true);
    state.SwitchB = Boolean(store, idSwitchB, true);
    state.ModeB = uint8_t(Integer(store, idModeB, 1));
    // Checked at full width before narrowing, since 256 would otherwise become 0. On a throw, the
    // reset and the four values above remain in place.
    const int32_t level = Integer(store, idLevelByte, 144);
    if (level < 0 || level > 255)
        throw ERangeError(ErrorText(14290, "Einstellung %1 außerhalb von 0..255: %2", "1236", std::to_string(level)));
    state.LevelByte = uint8_t(level);
    state.SwitchC = Boolean(store, idSwitchC, true);
    state.SwitchD = Boolean(store, idSwitchD, false);
    state.ScoreToolGroup = Integer(store, idScoreToolGroup, 1);
    state.BellowsButtons = {Integer(store, idBellowsFirst, 1), Integer(store, idBellowsSecond, 1)};
}

void SaveSongViewState(TSongViewState &state, TConfigFile &store)
{
    store.SetInteger(idViewKind, state.ViewKind);
    store.SetBoolean(idSwitchA, state.SwitchA);
    store.SetBoolean(idSwitchB, state.SwitchB);
    store.SetInteger(idModeB, state.ModeB);
    store.SetInteger(idLevelByte, state.LevelByte);
    store.SetBoolean(idSwitchC, state.SwitchC);
    store.SetBoolean(idSwitchD, state.SwitchD);
    state.LastByte = 0;
    state.LastPoint = {};
}
