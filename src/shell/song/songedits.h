#pragma once
// The song window's edit entry points: what the panels of the views and the
// main window call to change notes, controllers, system exclusive messages,
// tempo and track settings. Caller kinds are the panels' (TActivePanel) and
// the calling editors' own numbers; notes and controllers carry ticks
// relative to the part. Each runs its operation as one edit of the song and
// returns the step, or null when nothing changed; the views follow the
// edit's change report.
#include "editing/tape/tracksettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCtrlMsg;
class TNoteMsg;
class TSongEdit;
class TSongForm;
class TTapeSong;
class TUndoBasisObject;

using TNoteList = std::vector<std::unique_ptr<TNoteMsg>>;
using TCtrlList = std::vector<std::unique_ptr<TCtrlMsg>>;

class TSongEdits {
public:
    explicit TSongEdits(TSongForm &form);

    void DoPartCtrlEdit(int action, const TTapeSong &song, int caller, TCtrlList controllers, int track, int part);
    // Part -1 with track -1: the song's own list. index: the entry's place in the list (change).
    void DoSysexEdit(int action, int caller, int track, int part, int32_t tick, const std::vector<uint8_t> &bytes,
                     int32_t index = 0);
    // The controller's value for the track at the play position (a half note
    // in at the song's start), recorded into the caller's edit.
    void SetTrackVolume(TSongEdit &edit, int track, int controller, int value);
    void SetTrackInstrument(int track, const TInstrumentChoice &choice);
    void SetTempoAt(int32_t tick, int32_t tempo);
    void SplitPartsAtPosition(int32_t tick);

private:
    TSongForm &form_;
};
