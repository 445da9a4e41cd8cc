// The song window's edit entry points: what the panels of the views and the
// main window call to change notes, controllers, system exclusive messages,
// tempo and track settings. Each runs the song's edit operation
// (src/editing), pushes the step it made and refreshes the views that show
// the change.
#include "shell/song/songform.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/eventoperations.h"
#include "editing/globaloperations.h"
#include "editing/noteappliers.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/trackoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "foundation/tickresolution.h"
#include "mididevices/tracksending.h"
#include "shell/song/songformhost.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/tabtuning.h"

namespace {

// Undo texts.
enum : int32_t {
    txTrackSettings = 13271,
    txSplitParts = 13286,
    txVolume = 13295,
    txChangeCtrls = 13342,
};

constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t ProgramChange = 0xC0;
constexpr uint8_t NoValue = 255;

// Callers whose tape-view panel refreshes after a note edit: the event list and the note editors.
bool RefreshesAfterNoteEdit(int caller)
{
    return caller == apEventList || caller == 9 || caller == 10 || caller == 11;
}

// The step of an operation on the song, or null when it recorded nothing.
std::unique_ptr<TUndoBasisObject> EditStep(TTapeSong &song, std::unique_ptr<TUndoBasisObject> step)
{
    if (!step || step->Items.Count() == 0)
        return nullptr;
    step->Song = &song;
    return step;
}

// The operations take the lists they are given; the callers keep theirs.
TNoteList CopyOfNotes(const TNoteList &notes)
{
    TNoteList copy;
    for (const auto &note : notes)
        if (note)
            copy.push_back(TNoteMsg::CreateCopy(*note));
    return copy;
}

// The program change of the track's first part takes the chosen program,
// and its bank selects the chosen bank.
void TrackInstrumentToPart(TTapeSong &song, TUndoBasisObject &step, TTrackHeader &track,
                           const TInstrumentChoice &choice)
{
    if (track.Parts->Count() == 0)
        return;
    TPart &part = *track.Parts->Part(0);
    const TMidiMsg *program = nullptr, *msb = nullptr, *lsb = nullptr;
    int32_t programTick = -1, msbTick = -1, lsbTick = -1;
    part.Ctrls->FindProgramAt(TickerResolution.Whole, program, programTick, msb, msbTick, lsb, lsbTick);
    if (!program || choice.Program < 0)
        return;
    auto record = NewPartRecord(txChangeCtrls, ukCtrl, 1, track.TrackNr, 0);
    const uint8_t programNumber = program->Data1, programData2 = program->Data2;
    for (const auto &[bank, at] : {std::pair{msb, msbTick}, {lsb, lsbTick}})
        if (bank)
            CtrlEditInto(song, *record, part,
                         TCtrlMsg(ControlChange, bank->Data1, bank->Data2, NoValue, NoValue, at, TCtrlMsg::ckDeleted));
    if (choice.Bank >= 0) {
        const int32_t at = msbTick >= 0 ? msbTick : programTick;
        CtrlEditInto(song, *record, part,
                     TCtrlMsg(ControlChange, 0, uint8_t((choice.Bank >> 7) & 0x7F), NoValue, NoValue, at,
                              TCtrlMsg::ckInserted));
        CtrlEditInto(song, *record, part,
                     TCtrlMsg(ControlChange, 32, uint8_t(choice.Bank & 0x7F), NoValue, NoValue,
                              lsbTick >= 0 ? lsbTick : at, TCtrlMsg::ckInserted));
    }
    CtrlEditInto(song, *record, part,
                 TCtrlMsg(ProgramChange, uint8_t(choice.Program), programData2, programNumber, programData2,
                          programTick, TCtrlMsg::ckChanged));
    if (record->Items.Count() > 0)
        step.Items.Add(std::move(record));
}

} // namespace

// ---- Notes ----

void TSongForm::RefreshAfterNotes(int caller, const TUndoBasisObject &step, bool tapeToo)
{
    const TUndoBarRange range = GetUndoBarRange(Song(), step);
    TRefreshStep score{TRefreshKind::ScoreRepaint};
    if (range.Result == 1)
        score = {TRefreshKind::ScoreRebuild};
    else if (range.Result == 2)
        score = {TRefreshKind::ScoreRebuildBars, range.FromBar, range.ToBar};
    if (TSongView *view = ScoreView())
        view->Refresh(score);
    if (TSongView *tape = TapeView(); tape && tapeToo) {
        tape->Refresh(score);   // the score panel, when it is open
        if (RefreshesAfterNoteEdit(caller))
            tape->RefreshAfterNoteEdit(caller);
    }
}

TUndoBasisObject *TSongForm::ReplacePartNotes(int caller, TTapeSong &song, int track, int part,
                                              const TNoteList &oldNotes, const TNoteList &newNotes)
{
    TPart *target = song.GetPart(track, part);
    TNoteList old = CopyOfNotes(oldNotes), fresh = CopyOfNotes(newNotes);
    std::unique_ptr<TUndoBasisObject> step = EditStep(song, DoNoteListEdit(song, 2, old, target, track));
    // Nothing deleted (an empty old list): the new notes are the step.
    if (!step)
        step = EditStep(song, DoNoteListEdit(song, 1, fresh, target, track));
    else
        DoNoteListEditInto(song, *step, 1, fresh, target, track);
    if (!step)
        return nullptr;
    TUndoBasisObject *pushed = step.get();
    PushUndo(&song, std::move(step));
    RefreshAfterNotes(caller, *pushed, caller != 23);
    return pushed;
}

TUndoBasisObject *TSongForm::DoPartNoteEdit(int action, TTapeSong &song, int caller, int track, int part,
                                            const TNoteList &notes, bool editor)
{
    (void)editor;
    TNoteList list = CopyOfNotes(notes);
    std::unique_ptr<TUndoBasisObject> step =
        EditStep(song, DoNoteListEdit(song, action, list, song.GetPart(track, part), track));
    if (!step)
        return nullptr;
    TUndoBasisObject *pushed = step.get();
    PushUndo(&song, std::move(step));
    RefreshAfterNotes(caller, *pushed, true);
    return pushed;
}

// ---- Controllers and system exclusive messages ----

void TSongForm::DoPartCtrlEdit(int action, TTapeSong &song, int caller, TCtrlList controllers, int track, int part)
{
    std::vector<TCtrlMsg> events;
    for (const auto &request : controllers)
        if (request)
            events.push_back(*request);
    controllers.clear();
    if (auto step = EditStep(song, DoCtrlEdit(song, uint8_t(caller), action, events, false, song.GetPart(track, part),
                                              track, InstrLib.get(), Sender()))) {
        PushUndo(&song, std::move(step));
        if (TSongView *tape = TapeView())
            tape->RefreshAfterNoteEdit(caller);
    }
}

void TSongForm::DoSysexEdit(int action, int caller, int track, int part, int32_t tick,
                            const std::vector<uint8_t> &bytes, int32_t index)
{
    TTapeSong &song = Song();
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
    if (auto step = EditStep(song, ::DoSysexEdit(song, action, index, entry, target, track))) {
        PushUndo(&song, std::move(step));
        if (TSongView *tape = TapeView())
            tape->RefreshAfterNoteEdit(caller);
    }
}

// ---- Tracks ----

void TSongForm::SetTrackVolume(TUndoBasisObject &step, int trackNr, int controller, int value)
{
    TTapeSong &song = Song();
    TTrackHeader *track = song.Track(trackNr);
    if (!track || controller < 0 || controller > 127 || value < 0 || value > 127)
        return;
    int32_t tick = host_.PlayPosition();
    const int32_t position = tick;
    if (tick == 0)
        tick = TickerResolution.Half;
    if (TSongView *tape = TapeView())
        tape->RepaintArrangementParts(true);
    int32_t eventTick = 0;
    TPart *part = nullptr;
    const TMidiMsg *event = track->FindLastCtrl(ControlChange, controller, eventTick, part, tick);
    const uint8_t volume = InstrLib ? track->CtrlNumberByName(*InstrLib, "Volume", 7) : 7;
    if (event && part) {
        // The event in force changes; the track's own volume stays the value
        // for tracks without such an event.
        auto record = NewPartRecord(txVolume, ukCtrl, 3, trackNr, track->Parts->IndexOf(part));
        CtrlEditInto(song, *record, *part,
                     TCtrlMsg(ControlChange, uint8_t(controller), uint8_t(value), NoValue, NoValue,
                              eventTick - part->PartStart, TCtrlMsg::ckChanged));
        if (record->Items.Count() > 0)
            step.Items.Add(std::move(record));
        if (controller == volume)
            track->CurVolume = uint8_t(value);
    } else if (controller == volume) {
        RecordTrackHeader(step, song, trackNr);
        track->CurVolume = track->HdrVolume = uint8_t(value);
        song.Modified = true;
        if (TSongView *tape = TapeView())
            tape->RefreshTrack(trackNr);
    } else {
        // Decision: the controller goes at the play position (the song's
        // start when the song stands there), in the part that holds it or
        // in a new part of that bar.
        int index = -1;
        TPart *target = nullptr;
        if (!track->PartAtTick(position, target, index)) {
            int32_t bar = 1, barStart = 0;
            song.TaktArtList.TickToBar(position, bar, barStart);
            // Parts count their bars from 0.
            target = DoNewPart(step, song, barStart, "New", 1, bar - 1, trackNr,
                               song.TaktArtList.BarToTick(bar + 1) - 1);
            index = target ? track->Parts->IndexOf(target) : -1;
        }
        if (!target || index < 0)
            return;
        auto record = NewPartRecord(txVolume, ukCtrl, 1, trackNr, index);
        CtrlEditInto(song, *record, *target,
                     TCtrlMsg(ControlChange, uint8_t(controller), uint8_t(value), NoValue, NoValue,
                              position - target->PartStart, TCtrlMsg::ckInserted));
        if (record->Items.Count() > 0)
            step.Items.Add(std::move(record));
    }
    if (InstrLib)
        SendController(*track, *InstrLib, tick, uint8_t(controller), uint8_t(value), false);
    if (TSongView *tape = TapeView())
        tape->SelectTrackInSequencer(trackNr);
}

void TSongForm::AddTrackUndo(TUndoBasisObject &step, int trackNr)
{
    RecordTrackHeader(step, Song(), trackNr);
}

void TSongForm::SetTrackInstrument(int trackNr, const TInstrumentChoice &choice)
{
    TTapeSong &song = Song();
    TTrackHeader *track = song.Track(trackNr);
    if (!track)
        return;
    auto step = NewCompound(txTrackSettings);
    step->Song = &song;
    RecordTrackHeader(*step, song, trackNr);
    TrackInstrumentToPart(song, *step, *track, choice);
    std::unique_ptr<TInstrDef> reference;
    if (choice.FamilyType == 2) {
        reference = std::make_unique<TInstrDef>(choice.Device, choice.Family, std::string());
        track->KeyTyp = 8;
        track->TrackType = 1;
    } else if (!choice.Instrument.empty()) {
        reference = std::make_unique<TInstrDef>(choice.Device, choice.Family, choice.Instrument);
        const TOutDevice *device = InstrLib ? InstrLib->FindOutDevice(choice.Device) : nullptr;
        int familyIndex = -1;
        if (device && device->FindFamily(choice.Family, 1, &familyIndex))
            track->FamilyColorNr = int32_t(FamilyColor(std::min(familyIndex, 15)));
        if (track->KeyTyp == 8)
            track->KeyTyp = 0;
        if (track->TrackType == 1)
            track->TrackType = 2;
    }
    if (reference) {
        track->InstrDef = std::make_unique<TInstrDef>(*reference);
        if (InstrLib)
            track->MidiChannel = InstrLib->AdjustChannel(*reference, track->MidiChannel);
        song.Modified = true;
    }
    PushUndo(&song, std::move(step));
}

// ---- Tempo and parts ----

void TSongForm::SetTempoAt(int32_t tick, int32_t tempo)
{
    TTapeSong &song = Song();
    if (tempo < 1 || tempo > 65535)
        return;
    if (auto step = EditStep(song, DoChangeTempoAt(song, tick, tempo, Sender())))
        PushUndo(&song, std::move(step));
}

void TSongForm::SplitPartsAtPosition(int32_t tick)
{
    TTapeSong &song = Song();
    auto step = NewCompound(txSplitParts);
    step->Song = &song;
    for (int n = 1; n <= TTapeSong::TrackCount; ++n) {
        TTrackHeader *track = song.Track(n);
        if (!track || track->IsUnused())
            continue;
        for (int i = track->Parts->Count() - 1; i >= 0; --i)
            if (TPart *part = track->Parts->Part(i); part->Selected)
                DoSplitPartAt(*step, song, n, *part, tick, part->PartName);
    }
    if (step->Items.Count() == 0)
        return;
    PushUndo(&song, std::move(step));
    if (TSongView *tape = TapeView()) {
        tape->RefreshSequencerAndList();
        tape->Refresh({TRefreshKind::TapeAfterPartChange});
    }
}
