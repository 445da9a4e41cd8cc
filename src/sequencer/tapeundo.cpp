/*
 * Undoes and redoes the tape view's edit records on a song. The whole record tree is checked first
 * without changing anything, so a tree holding an unsupported record is refused untouched. It is
 * then walked recursively, each record going by its Kind to the global, track, part or controller
 * code. Values are mostly swapped between song and record, which leaves the record holding the
 * other state, so undo and redo of one record have to alternate.
 */
#include "sequencer/tapeundo.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <utility>

TUndoTrackSwapObject::~TUndoTrackSwapObject() = default;

namespace {

// Calls apply with 0 up to count - 1 on redo and in reverse on undo: a count of 3 undoes as 2, 1,
// 0. The count is read once, so apply must not change the length of the list it walks.
template <class Apply>
void Walk(int count, bool undo, Apply &&apply)
{
    for (int step = 0; step < count; ++step)
        apply(undo ? count - 1 - step : step);
}

// ---- Tempo entries (status 16, the tempo in the flag word) ----

void InsertTempo(TTapeSong &song, int32_t tick, int32_t tempo)
{
    // An entry already at this tick gets the new tempo in place, so no second one is added beside
    // it.
    TMidiMsg *msg = nullptr;
    if (song.GlobalCtrlColl.FindMsgAtTick(tick, TGlobalCtrlColl::TempoStatus, 0, 0, msg) == 1 && msg)
        msg->Flags = uint16_t(tempo);
    else
        song.GlobalCtrlColl.AddTempo(tick, tempo);
}

void RemoveTempo(TTapeSong &song, int32_t tick)
{
    song.GlobalCtrlColl.DeleteTempoAt(tick);
}

// ---- The song's meta events ----

void InsertMeta(TTapeSong &song, const TMetaStrCounter &copy, int32_t index)
{
    TMetaStrCounterColl &metas = song.MetaEvents;
    // The recorded index counts while it still fits, Count() itself meaning the end; any other
    // index, such as -1, has the place looked up by tick.
    const int at = index >= 0 && index <= metas.Count() ? index : metas.UpperBound(copy.Tick);
    // The song gets a copy of its own, and the record keeps its entry for the next undo or redo.
    metas.Insert(at, TMetaStrCounter::CreateCopy(copy));
}

void RemoveMeta(TTapeSong &song, const TMetaStrCounter &copy, int32_t index)
{
    const TMetaStrCounter *found = nullptr;
    // The index goes in as the recorded place; the event is deleted only when the lookup reports
    // that it found the recorded copy.
    int at = index;
    if (FindMetaCounter(song.MetaEvents, copy, found, at) == 1)
        song.MetaEvents.DeleteItem(at);
}

void SwapMeta(TTapeSong &song, TMetaStrCounter &copy, int32_t index)
{
    TMetaStrCounterColl &metas = song.MetaEvents;
    // An index that no longer fits leaves song and record as they are. The swap below leaves the
    // tick alone, so the order of the list is not disturbed.
    if (index < 0 || index >= metas.Count())
        return;
    TMetaStrCounter &entry = *metas.Entry(index);
    std::swap(entry.Data, copy.Data);
    std::swap(entry.MetaType, copy.MetaType);
}

bool ApplyGlobal(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *global = dynamic_cast<TUndoGlobalObject *>(&record);
    if (!global)
        return false;
    TWoxList &values = global->Values;
    switch (record.SubKind) {
    case gsMasterDelta:
        if (values.Count() > 0) {
            TGlobalObj &entry = *values.ItemAs<TGlobalObj>(0);
            std::swap(entry.Value, song.MasterDelta);
        }
        break;
    case gsTempoInsert:
    case gsTempoRemove: {
        // True when exactly one of the two holds: redoing an insertion (true != false) and undoing
        // a removal (false != true) both insert, the other two cases remove.
        const bool insert = (record.SubKind == gsTempoInsert) != undo;
        Walk(values.Count(), undo, [&](int i) {
            const TGlobalObj &entry = *values.ItemAs<TGlobalObj>(i);
            if (insert)
                InsertTempo(song, entry.Tick, entry.Value);
            else
                RemoveTempo(song, entry.Tick);
        });
        break;
    }
    case gsTempoChange:
        Walk(values.Count(), undo, [&](int i) { SwapTempoValue(song, *values.ItemAs<TGlobalObj>(i)); });
        break;
    case gsMetaInsert:
    case gsMetaDelete: {
        // The same rule as for the tempo entries: undoing a deletion inserts, undoing an insertion
        // deletes.
        const bool insert = (record.SubKind == gsMetaInsert) != undo;
        Walk(values.Count(), undo, [&](int i) {
            const TMetaStrCounter &copy = *values.ItemAs<TMetaStrCounter>(i);
            if (insert)
                InsertMeta(song, copy, global->Index);
            else
                RemoveMeta(song, copy, global->Index);
        });
        break;
    }
    case gsMetaChange:
        Walk(values.Count(), undo, [&](int i) { SwapMeta(song, *values.ItemAs<TMetaStrCounter>(i), global->Index); });
        break;
    case gsTempoMove:
    case gsTempoRange: break;   // containers: their items follow
    default: return false;
    }
    return true;
}

// ---- Tracks ----

void SwapHeader(TTrackHeader &track, TTrackInfos &infos)
{
    std::swap(track.TrackName, infos.TrackName);
    std::swap(track.TrackType, infos.TrackType);
    std::swap(track.KeyTyp, infos.KeyTyp);
    std::swap(track.Condition, infos.Condition);
    // The track keeps these in bytes and the record in 32 bits, so std::swap does not fit. A
    // recorded 300 would reach the track as 255, while the track's old value goes to the record
    // unchanged.
    int32_t volume = track.HdrVolume;
    track.HdrVolume = uint8_t(std::clamp(infos.HdrVolume, 0, 255));
    infos.HdrVolume = volume;
    int32_t channel = track.MidiChannel;
    track.MidiChannel = uint8_t(std::clamp(infos.MidiChannel, 0, 255));
    infos.MidiChannel = channel;
    std::swap(track.InstrDef->DeviceName, infos.DeviceName);
    std::swap(track.InstrDef->FamilyName, infos.FamilyName);
    std::swap(track.InstrDef->InstrName, infos.InstrName);
    bool shown = infos.ShowInMainScore != 0;
    infos.ShowInMainScore = track.ShowInMainScore ? 1 : 0;
    track.ShowInMainScore = shown;
}

bool ApplyTrack(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    // The swap record derives from the plain track record and would pass the test below as well,
    // so it is asked for first.
    if (auto *swap = dynamic_cast<TUndoTrackSwapObject *>(&record)) {
        if (!swap->Other || !song.Track(swap->TrackNr))
            return false;
        // TrackNr counts from 1, so track 3 is Tracks[2]. Ownership changes hands here: a pointer
        // to the old track now points to the one the record holds.
        std::swap(song.Tracks[size_t(swap->TrackNr - 1)], swap->Other);
        return true;
    }
    auto *tracks = dynamic_cast<TUndoTrackObject *>(&record);
    if (!tracks || record.SubKind != tsHeader)
        return false;
    Walk(tracks->TrackInfos.Count(), undo, [&](int i) {
        TTrackInfos &infos = *tracks->TrackInfos.ItemAs<TTrackInfos>(i);
        if (TTrackHeader *track = song.Track(infos.TrackNr))
            SwapHeader(*track, infos);
    });
    return true;
}

// ---- Parts ----

int PartIndexAt(const TTrackHeader &track, int32_t partStart)
{
    // A part is known by its start tick alone; of two with the same start the first is taken.
    for (int i = 0; i < track.Parts->Count(); ++i)
        if (track.Parts->Part(i)->PartStart == partStart)
            return i;
    return -1;
}

bool ApplyPart(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *parts = dynamic_cast<TUndoPartObject *>(&record);
    if (!parts || (record.SubKind != psNewPart && record.SubKind != psResize))
        return false;
    Walk(parts->PartInfos.Count(), undo, [&](int i) {
        TPartInfos &infos = *parts->PartInfos.ItemAs<TPartInfos>(i);
        TTrackHeader *track = song.Track(infos.TrackNr);
        if (!track)
            return;
        const int index = PartIndexAt(*track, infos.PartStart);
        if (record.SubKind == psNewPart) {
            // Each direction looks first whether the part is there, so an undo without the part
            // and a redo with the part already present change nothing.
            if (undo && index >= 0)
                track->Parts->DeleteItem(index);
            else if (!undo && index < 0 && infos.PartCopy)
                track->InsertPart(TPart::CreateCopy(*infos.PartCopy));
        } else if (index >= 0) {
            TPart &part = *track->Parts->Part(index);
            // With 4 bars in the part and 6 in the record, redo leaves 6 in the part and 4 in the
            // record; undo swaps them back.
            std::swap(part.TaktNum, infos.First);
            std::swap(part.PartEnd, infos.Second);
        }
    });
    return true;
}

// Must accept just what the Apply functions carry out. A new sub-kind has to be added in both
// places, because ApplyOne does not look at their results.
bool Runs(const TUndoBasisObject &record)
{
    switch (record.Kind) {
    case ukCompound: return true;
    case ukGlobal: {
        const auto *global = dynamic_cast<const TUndoGlobalObject *>(&record);
        if (!global)
            return false;
        switch (record.SubKind) {
        case gsMasterDelta:
        case gsTempoInsert:
        case gsTempoRemove:
        case gsTempoChange:
        case gsTempoMove:
        case gsTempoRange:
        case gsMetaInsert:
        case gsMetaDelete:
        case gsMetaChange: return true;
        default: return false;
        }
    }
    case ukTrack:
        return dynamic_cast<const TUndoTrackSwapObject *>(&record) ||
               (dynamic_cast<const TUndoTrackObject *>(&record) && record.SubKind == tsHeader);
    case ukPart:
        return dynamic_cast<const TUndoPartObject *>(&record) &&
               (record.SubKind == psNewPart || record.SubKind == psResize);
    case ukCtrl: return dynamic_cast<const TUndoNotenObject *>(&record) && record.SubKind == 1;
    default: return false;
    }
}

// Declared ahead because ApplyItems and ApplyOne call each other.
bool ApplyOne(TTapeSong &song, TUndoBasisObject &record, bool undo);

void ApplyItems(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    Walk(record.Items.Count(), undo, [&](int i) {
        if (auto *item = dynamic_cast<TUndoBasisObject *>(record.Items.Item(i)))
            ApplyOne(song, *item, undo);
    });
}

bool ApplyOne(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    // A record's own change comes after its items on redo and before them on undo.
    if (undo) {
        ApplyItems(song, record, undo);
    }
    // The results are dropped: a part or track no longer found is passed over and the rest of the
    // tree still runs.
    switch (record.Kind) {
    case ukCompound: break;
    case ukGlobal: ApplyGlobal(song, record, undo); break;
    case ukTrack: ApplyTrack(song, record, undo); break;
    case ukPart: ApplyPart(song, record, undo); break;
    case ukCtrl: ApplyCtrlUndo(song, record, undo); break;
    default: break;
    }
    if (!undo)
        ApplyItems(song, record, undo);
    return true;
}

bool RunsAll(const TUndoBasisObject &record)
{
    if (!Runs(record))
        return false;
    // One unfit record at any depth refuses the whole tree. Items of another class are ignored
    // here just as ApplyItems ignores them.
    for (int i = 0; i < record.Items.Count(); ++i) {
        const auto *item = dynamic_cast<const TUndoBasisObject *>(record.Items.Item(i));
        if (item && !RunsAll(*item))
            return false;
    }
    return true;
}

}  // namespace

void SwapTempoValue(TTapeSong &song, TGlobalObj &entry)
{
    TMidiMsg *msg = nullptr;
    int32_t at = 0;
    if (song.GlobalCtrlColl.FindPrev(TGlobalCtrlColl::TempoStatus, 0, 0, entry.Tick, msg, at) == 1 && msg) {
        const int32_t current = msg->Flags;
        // The flag word has 16 bits, so the value is held to 1 to 65535. With 500 in force and 600
        // recorded, the message gets 600 and the record 500.
        msg->Flags = uint16_t(std::clamp(entry.Value, 1, 65535));
        entry.Value = current;
    } else {
        // No tempo entry is in force at the tick, so the song's default tempo changes places with
        // the recorded one.
        const int32_t current = song.GlobalCtrlColl.DefaultTempo;
        song.GlobalCtrlColl.DefaultTempo = entry.Value;
        entry.Value = current;
    }
}

TMidiMsg *FindCtrlMessage(TPart &part, int32_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    TMidiCounterColl &ctrls = *part.Ctrls;
    const int last = ctrls.UpperBound(tick);
    // Only the counters between the two bounds of the tick are searched. The first message with
    // all three bytes equal wins; it stays the property of the part.
    for (int i = ctrls.LowerBound(tick); i < last; ++i) {
        TMidiList &msgs = ctrls.Counter(i)->Msgs;
        for (int m = 0; m < msgs.Count(); ++m) {
            TMidiMsg *msg = msgs.Msg(m);
            if (msg->Status == status && msg->Data1 == data1 && msg->Data2 == data2)
                return msg;
        }
    }
    return nullptr;
}

bool RunsTapeUndo(const TUndoBasisObject &record)
{
    return RunsAll(record);
}

bool ApplyTapeUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    // Checked before the first change, so a refusal never leaves the song half undone.
    if (!RunsAll(record))
        return false;
    ApplyOne(song, record, undo);
    // An undo counts as a change of the song too, so the flag is set in both directions.
    song.Modified = true;
    return true;
}
