// The song window's edit entry points: what the panels of the views and the
// main window call to change notes, controllers, system exclusive messages,
// tempo and track settings. Each records the change as an undo step, pushes
// it and refreshes the views that show it.
//
// The edit operations they run are written here on the single-entry routines
// of the undo appliers (editing/noteappliers.h, editing/entryappliers.h)
// until the edit operations of the song have their own home.
#include "shell/song/songform.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "foundation/tickresolution.h"
#include "mididevices/tracksending.h"
#include "sequencer/tapeedits.h"
#include "sequencer/tapeundo.h"
#include "shell/song/songformhost.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/tabtuning.h"

namespace {

// Undo texts.
enum : int32_t {
    txTempo = 13203,
    txTrackSettings = 13271,
    txNewPart = 13280,
    txSplitParts = 13286,
    txVolume = 13295,
    txNoteList = 13310,
    txInsertNotes = 13312,
    txDeleteNotes = 13313,
    txChangeNotes = 13314,
    txInsertCtrls = 13340,
    txDeleteCtrls = 13341,
    txChangeCtrls = 13342,
    txMoveCtrls = 13343,
    txInsertSysex = 13350,
    txDeleteSysex = 13351,
    txChangeSysex = 13352,
};

constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t ProgramChange = 0xC0;
constexpr uint8_t NoValue = 255;

// Callers whose tape-view panel refreshes after a note edit: the event list and the note editors.
bool RefreshesAfterNoteEdit(int caller)
{
    return caller == apEventList || caller == 9 || caller == 10 || caller == 11;
}

std::unique_ptr<TUndoBasisObject> NewStep(int32_t textId, TTapeSong &song)
{
    auto step = std::make_unique<TUndoBasisObject>(textId, ukCompound, 0);
    step->Song = &song;
    return step;
}

std::unique_ptr<TUndoNotenObject> PartRecord(int32_t textId, uint8_t kind, uint8_t subKind, int track, int part)
{
    auto record = std::make_unique<TUndoNotenObject>(textId, kind, subKind);
    record->Track = track;
    record->PartIndex = part;
    return record;
}

void AddIfAny(TUndoBasisObject &step, std::unique_ptr<TUndoNotenObject> record)
{
    if (record->Items.Count() > 0)
        step.Items.Add(std::move(record));
}

// Inserts (1), deletes (2) or changes (3) the notes of the list in the part,
// as one Kind 4 record added to the step: a note goes in only where its key
// is free, and only notes found (start and key) are deleted or changed.
void NoteListEditInto(TTapeSong &song, TUndoBasisObject &step, int action, const TNoteList &notes, int track,
                      int partIndex)
{
    static constexpr int32_t texts[] = {0, txInsertNotes, txDeleteNotes, txChangeNotes};
    TPart *part = song.GetPart(track, partIndex);
    if (!part || action < 1 || action > 3)
        return;
    auto record = PartRecord(texts[action], ukNotes, uint8_t(action), track, partIndex);
    for (const auto &note : notes) {
        if (!note)
            continue;
        if (action == 1) {
            if (part->Notes->IsRangeFreeForKey(*note))
                InsertNoteInto(song, *record, *part, *note);
            continue;
        }
        TMidiMsg *on = nullptr, *off = nullptr;
        int32_t onTick = 0, offTick = 0;
        if (part->Notes->FindNoteStartingAt(note->StartTick, note->Key, on, off, onTick, offTick) != 1)
            continue;
        if (action == 2)
            DeleteNoteInto(song, *record, *part, *note);
        else
            ChangeNoteInto(song, *record, *part, *note);
    }
    AddIfAny(step, std::move(record));
}

std::unique_ptr<TUndoBasisObject> NoteListEdit(TTapeSong &song, int action, const TNoteList &notes, int track,
                                               int partIndex)
{
    auto step = NewStep(txNoteList, song);
    NoteListEditInto(song, *step, action, notes, track, partIndex);
    return step->Items.Count() > 0 ? std::move(step) : nullptr;
}

// The controller requests of an editor (insert 1, delete 2, change 3, move 4)
// as one Kind 5 record: a message is deleted or changed where it is found
// (by its previous values for a change), inserted where the controller has
// none at the tick.
std::unique_ptr<TUndoBasisObject> CtrlEdit(TTapeSong &song, int action, const TCtrlList &requests, int track,
                                           int partIndex)
{
    TPart *part = song.GetPart(track, partIndex);
    if (!part)
        return nullptr;
    const int32_t text = action == 2 ? txDeleteCtrls : action == 3 ? txChangeCtrls : action == 4 ? txMoveCtrls
                                                                                                 : txInsertCtrls;
    auto step = NewStep(text, song);
    auto record = PartRecord(txInsertCtrls, ukCtrl, 1, track, partIndex);
    for (const auto &request : requests) {
        if (!request)
            continue;
        const bool changed = request->Kind == TCtrlMsg::ckChanged;
        const int data1 = changed ? (request->PrevData1 == NoValue ? -1 : request->PrevData1) : request->Data1;
        const int data2 = changed ? (request->PrevData2 == NoValue ? -1 : request->PrevData2) : request->Data2;
        const TMidiMsg *found = nullptr;
        const bool exists = part->Ctrls->FindMsgAtTick(request->Tick, request->Status, data1, data2, found) == 1;
        TCtrlMsg payload(request->Status, request->Data1, request->Data2, NoValue, NoValue, request->Tick,
                         request->Kind);
        if (exists && request->Kind == TCtrlMsg::ckDeleted) {
            payload.Data1 = found->Data1;
            payload.Data2 = found->Data2;
            CtrlEditInto(song, *record, *part, payload);
        } else if (exists && request->Kind != TCtrlMsg::ckInserted) {
            payload.Kind = TCtrlMsg::ckChanged;
            payload.PrevData1 = found->Data1;
            payload.PrevData2 = found->Data2;
            CtrlEditInto(song, *record, *part, payload);
        } else if (request->Kind == TCtrlMsg::ckInserted) {
            // A controller that has a message at the tick gets no second one.
            const TMidiMsg *there = nullptr;
            if (part->Ctrls->FindMsgAtTick(request->Tick, request->Status, request->Data1, -1, there) != 1)
                CtrlEditInto(song, *record, *part, payload);
        }
    }
    AddIfAny(*step, std::move(record));
    return step->Items.Count() > 0 ? std::move(step) : nullptr;
}

// The part of the track that holds the tick; one over the bar of the tick
// when there is none, recorded in the step.
TPart *PartForCtrl(TTapeSong &song, TUndoBasisObject &step, TTrackHeader &track, int32_t tick, int &index)
{
    TPart *part = nullptr;
    if (track.PartAtTick(tick, part, index))
        return part;
    int32_t bar = 1, barStart = 0;
    song.TaktArtList.TickToBar(tick, bar, barStart);
    const int32_t barEnd = song.TaktArtList.BarToTick(bar + 1);
    if (track.IsUnused()) {
        RecordTrackHeader(step, song, track.TrackNr);
        track.Condition = 0;
    }
    // Parts count their bars from 0.
    part = track.CreatePart("New", barStart, barEnd - 1, song.BeatStyle, 1, bar - 1, index);
    // The empty part as it was made: redo puts this copy in again.
    auto record = std::make_unique<TUndoPartObject>(txNewPart, ukPart, psNewPart);
    record->AddPart(track.TrackNr, index, -1, -1, barStart, TPart::CreateCopy(*part), part->PartName);
    step.Items.Add(std::move(record));
    return part;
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
    // Its payloads say what each does; SubKind 1 lets the records of the
    // track's settings and of its controllers run as one step.
    auto record = PartRecord(txChangeCtrls, ukCtrl, 1, track.TrackNr, 0);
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
    AddIfAny(step, std::move(record));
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
    std::unique_ptr<TUndoBasisObject> step = NoteListEdit(song, 2, oldNotes, track, part);
    // Nothing deleted (an empty old list): the new notes are the step.
    if (!step)
        step = NoteListEdit(song, 1, newNotes, track, part);
    else
        NoteListEditInto(song, *step, 1, newNotes, track, part);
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
    std::unique_ptr<TUndoBasisObject> step = NoteListEdit(song, action, notes, track, part);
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
    std::unique_ptr<TUndoBasisObject> step = CtrlEdit(song, action, controllers, track, part);
    controllers.clear();
    if (!step)
        return;
    PushUndo(&song, std::move(step));
    if (TSongView *tape = TapeView())
        tape->RefreshAfterNoteEdit(caller);
}

void TSongForm::DoSysexEdit(int action, int caller, int track, int part, int32_t tick,
                            const std::vector<uint8_t> &bytes, int32_t index)
{
    static constexpr int32_t texts[] = {0, txInsertSysex, txDeleteSysex, txChangeSysex};
    if (action < 1 || action > 3)
        return;
    TTapeSong &song = Song();
    TPart *target = track == -1 ? nullptr : song.GetPart(track, part);
    if (track != -1 && !target)
        return;
    auto entry = std::make_unique<TSysexCounter>(
        tick, TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size())));
    TSysexCounterColl &list = target ? *target->Sysex : song.SysExColl;
    if (action == 2) {
        // Only a message that is there is taken out.
        bool there = false;
        for (int i = 0; i < list.Count() && !there; ++i)
            there = list.Entry(i)->Tick == tick && TSysexMsg::SameBytes(*list.Entry(i)->Msg, *entry->Msg);
        if (!there)
            return;
    }
    if (action == 3 && (index < 0 || index >= list.Count()))
        return;
    auto step = NewStep(texts[action], song);
    auto record = PartRecord(texts[action], ukSysex, uint8_t(action), track, target ? part : -1);
    SysexEditInto(song, *record, target, TUndoSysexMsg(index, std::move(entry)));
    AddIfAny(*step, std::move(record));
    if (step->Items.Count() == 0)
        return;
    PushUndo(&song, std::move(step));
    if (TSongView *tape = TapeView())
        tape->RefreshAfterNoteEdit(caller);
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
        const int index = track->Parts->IndexOf(part);
        auto record = PartRecord(txVolume, ukCtrl, 3, trackNr, index);
        CtrlEditInto(song, *record, *part,
                     TCtrlMsg(ControlChange, uint8_t(controller), uint8_t(value), NoValue, NoValue,
                              eventTick - part->PartStart, TCtrlMsg::ckChanged));
        AddIfAny(step, std::move(record));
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
        // start when the song stands there), in the part that holds it.
        int index = -1;
        TPart *target = PartForCtrl(song, step, *track, position, index);
        auto record = PartRecord(txVolume, ukCtrl, 1, trackNr, index);
        CtrlEditInto(song, *record, *target,
                     TCtrlMsg(ControlChange, uint8_t(controller), uint8_t(value), NoValue, NoValue,
                              position - target->PartStart, TCtrlMsg::ckInserted));
        AddIfAny(step, std::move(record));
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
    auto step = NewStep(txTrackSettings, song);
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
    if (tempo < 1 || tempo > 65535 || song.TempoAt(tick) == tempo)
        return;
    // The entry at the tick (the song's default tempo before the first
    // entry) takes the tempo; after an entry of an earlier tick a new entry
    // is inserted.
    TMidiMsg *at = nullptr, *before = nullptr;
    int32_t beforeTick = 0;
    const bool exact = song.GlobalCtrlColl.FindMsgAtTick(tick, TGlobalCtrlColl::TempoStatus, 0, 0, at) == 1;
    const bool earlier = song.GlobalCtrlColl.FindPrev(TGlobalCtrlColl::TempoStatus, 0, 0, tick, before, beforeTick) == 1;
    auto step = NewStep(txTempo, song);
    if (exact || !earlier) {
        auto record = std::make_unique<TUndoGlobalObject>(txTempo, ukGlobal, gsTempoChange);
        SwapTempoValue(song, *record->AddGlobal(tick, tempo));
        step->Items.Add(std::move(record));
    } else {
        auto record = std::make_unique<TUndoGlobalObject>(txTempo, ukGlobal, gsTempoInsert);
        record->AddGlobal(tick, tempo);
        song.GlobalCtrlColl.AddTempo(tick, tempo);
        step->Items.Add(std::move(record));
    }
    song.Modified = true;
    PushUndo(&song, std::move(step));
}

void TSongForm::SplitPartsAtPosition(int32_t tick)
{
    TTapeSong &song = Song();
    auto step = NewStep(txSplitParts, song);
    for (int n = 1; n <= TTapeSong::TrackCount; ++n) {
        TTrackHeader *track = song.Track(n);
        if (!track || track->IsUnused())
            continue;
        std::unique_ptr<TUndoTrackSwapObject> kept;
        for (int i = track->Parts->Count() - 1; i >= 0; --i) {
            TPart *part = track->Parts->Part(i);
            if (!part->Selected || tick <= part->PartStart || tick > part->PartEnd)
                continue;
            // The track as it was, swapped back on undo.
            if (!kept) {
                kept = std::make_unique<TUndoTrackSwapObject>(txSplitParts, ukTrack, tsHeader);
                kept->TrackNr = n;
                kept->Other = TTrackHeader::CreateCopy(*track);
                kept->Other->ShowInMainScore = track->ShowInMainScore;
            }
            if (std::unique_ptr<TPart> second = song.SplitPart(*part, tick, part->PartName))
                track->InsertPart(std::move(second));
        }
        if (kept)
            step->Items.Add(std::move(kept));
    }
    if (step->Items.Count() == 0)
        return;
    song.Modified = true;
    PushUndo(&song, std::move(step));
    if (TSongView *tape = TapeView()) {
        tape->RefreshSequencerAndList();
        tape->Refresh({TRefreshKind::TapeAfterPartChange});
    }
}
