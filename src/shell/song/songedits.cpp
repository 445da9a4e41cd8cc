// The song window's edit entry points: what the panels of the views and the
// main window call to change notes, controllers, system exclusive messages,
// tempo and track settings. Each runs the song's edit operation
// (src/editing) in one edit of the song; the views rebuild from the edit's
// change report.
#include "shell/song/songedits.h"

#include "shell/song/songform.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/events/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteappliers.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "editing/tape/tapeformedits.h"
#include "editing/trackoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "foundation/tickresolution.h"
#include "mididevices/tracksending.h"
#include "shell/song/songformhost.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

namespace {

// Undo texts.
enum : int32_t {
    txSplitParts = 13286,
};

// The step of an operation on the song, or null when it recorded nothing.
std::unique_ptr<TUndoBasisObject> EditStep(TTapeSong &song, std::unique_ptr<TUndoBasisObject> step)
{
    if (!step || step->Items.Count() == 0)
        return nullptr;
    step->Song = &song;
    return step;
}

} // namespace

TSongEdits::TSongEdits(TSongForm &form) : form_(form) {}

// ---- Controllers and system exclusive messages ----

void TSongEdits::DoPartCtrlEdit(int action, const TTapeSong &song, int caller, TCtrlList controllers, int track,
                                int part)
{
    std::vector<TCtrlMsg> events;
    for (const auto &request : controllers)
        if (request)
            events.push_back(*request);
    controllers.clear();
    TSongEdit edit(song, std::unique_ptr<TUndoBasisObject>());
    TTapeSong &edited = edit.Song();
    edit.Adopt(EditStep(edited, DoCtrlEdit(edited, uint8_t(caller), action, events, false, edited.GetPart(track, part),
                                           track, InstrLib.get(), form_.Sender())));
    edit.Commit();
}

void TSongEdits::DoSysexEdit(int action, int, int track, int part, int32_t tick,
                             const std::vector<uint8_t> &bytes, int32_t index)
{
    TSongEdit edit(form_.Song(), std::unique_ptr<TUndoBasisObject>());
    TTapeSong &song = edit.Song();
    TPart *target = track == -1 ? nullptr : song.GetPart(track, part);
    if (track != -1 && !target)
        return;
    const TSysexCounter entry(tick, TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size())));
    if (action == 2) {
        // Only a message that is there is taken out.
        const TSysexCounterColl &list = target ? *target->Sysex : song.SysExColl;
        index = -1;
        for (int i = 0; i < list.Count() && index < 0; ++i)
            if (list.Entry(i)->Tick == tick && TSysexMsg::SameBytes(*list.Entry(i)->Msg, *entry.Msg))
                index = i;
        if (index < 0)
            return;
    }
    edit.Adopt(EditStep(song, ::DoSysexEdit(song, action, index, entry, target, track)));
    edit.Commit();
}

// ---- Tracks ----

void TSongEdits::SetTrackVolume(TSongEdit &edit, int trackNr, int controller, int value)
{
    TTapeSong &song = edit.Song();
    TTrackHeader *track = song.Track(trackNr);
    if (!track || controller < 0 || controller > 127 || value < 0 || value > 127)
        return;
    const int32_t position = form_.Host().PlayPosition();
    // At the song's start the value in force a half note in changes.
    const int32_t tick = position == 0 ? int32_t(TickerResolution.Half) : position;
    const int volume = InstrLib ? track->CtrlNumberByName(*InstrLib, "Volume", 7) : 7;
    const TTrackCtrlResult result =
        DoTrackControllerValue(edit.Record(), song, trackNr, controller, value, tick, position, volume);
    if (result == TTrackCtrlResult::None)
        return;
    if (InstrLib)
        SendController(*track, *InstrLib, tick, uint8_t(controller), uint8_t(value), false);
    if (TSongView *tape = form_.TapeView())
        tape->SelectTrackInSequencer(trackNr);
}

void TSongEdits::SetTrackInstrument(int trackNr, const TInstrumentChoice &choice)
{
    TSongEdit edit(form_.Song(), std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(::SetTrackInstrument(edit.Song(), trackNr, choice, InstrLib.get()));
    edit.Commit();
}

// ---- Tempo and parts ----

void TSongEdits::SetTempoAt(int32_t tick, int32_t tempo)
{
    if (tempo < 1 || tempo > 65535)
        return;
    TSongEdit edit(form_.Song(), std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(EditStep(edit.Song(), DoChangeTempoAt(edit.Song(), tick, tempo, form_.Sender())));
    edit.Commit();
}

void TSongEdits::SplitPartsAtPosition(int32_t tick)
{
    TSongEdit edit(form_.Song(), txSplitParts);
    TTapeSong &song = edit.Song();
    for (int n = 1; n <= TTapeSong::TrackCount; ++n) {
        TTrackHeader *track = song.Track(n);
        if (!track || track->IsUnused())
            continue;
        for (int i = track->Parts->Count() - 1; i >= 0; --i)
            if (TPart *part = track->Parts->Part(i); part->Selected)
                DoSplitPartAt(edit.Record(), song, n, *part, tick, part->PartName);
    }
    edit.Commit();
}
