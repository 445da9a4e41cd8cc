/*
 * Changes the song's master delta, controller values, tracks, meta events and tempos, and builds
 * the undo records that go with them. The Record functions and ChangeCtrlValueWithUndo append to a
 * compound the caller owns, while the import, meta and tempo edits return a record of their own,
 * or null when there is nothing to do. Several Record functions store just the present state and
 * leave the change to the caller, so the moment of the call decides what is kept. Old values are
 * captured before they are overwritten or deleted.
 */
#include "sequencer/tapeedits.h"

#include "document/files/bandsongfiles.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "foundation/errors.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapeundo.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/document/undostore.h"

#include <exception>

namespace {

// Text numbers of the undo records. TrackHeaderText is shared by RecordTrackHeader and
// RecordTrackForSetUp.
constexpr int32_t MasterDeltaText = 13277;
constexpr int32_t CtrlChangeText = 13340;
constexpr int32_t TrackHeaderText = 13271;
constexpr int32_t TrackImportText = 13276;
constexpr int32_t MetaInsertText = 13230;
constexpr int32_t MetaDeleteText = 13231;
constexpr int32_t MetaMoveText = 13232;
constexpr int32_t MetaChangeText = 13233;
constexpr int32_t TempoInsertText = 13200;
constexpr int32_t TempoRemoveText = 13201;
constexpr int32_t TempoMoveText = 13202;
constexpr int32_t TempoChangeText = 13203;
constexpr int32_t NewPartText = 13280;
constexpr int32_t ResizePartText = 13287;

// Compares addresses, not contents, so two entries with the same tick and text stay distinct.
// Returns -1 when the pointer is not in the list.
int IndexOf(const TMetaStrCounterColl &metas, const TMetaStrCounter *entry)
{
    for (int i = 0; i < metas.Count(); ++i)
        if (metas.Entry(i) == entry)
            return i;
    return -1;
}

// Index is the entry's place in the list: where it goes for an insertion, where it stood for a
// deletion.
std::unique_ptr<TUndoGlobalObject> MetaRecord(int32_t text, uint8_t subKind, const TMetaStrCounter &entry, int index)
{
    auto record = std::make_unique<TUndoGlobalObject>(text, ukGlobal, subKind);
    record->AddMetaStr(entry);
    record->Index = index;
    return record;
}

// The tempo entries (tick, tempo) from the tick to the last tick, both included.
std::vector<std::pair<int32_t, int32_t>> TemposIn(const TTapeSong &song, int32_t from, int32_t to)
{
    std::vector<std::pair<int32_t, int32_t>> found;
    const TGlobalCtrlColl &map = song.GlobalCtrlColl;
    // Starts at the first counter not before the range, so a range with from after to yields
    // nothing. One counter can hold several messages of a tick; those with the tempo status are
    // taken, and their tempo is read from Flags.
    for (int i = map.LowerBound(from); i < map.Count() && map.Counter(i)->Tick <= to; ++i) {
        const TMidiList &msgs = map.Counter(i)->Msgs;
        for (int m = 0; m < msgs.Count(); ++m)
            if (msgs.Msg(m)->Status == TGlobalCtrlColl::TempoStatus)
                found.emplace_back(map.Counter(i)->Tick, msgs.Msg(m)->Flags);
    }
    return found;
}

}  // namespace

// The old value goes into the record before the new one overwrites it. A step is recorded even
// when both are equal.
void RecordMasterDeltaUndo(TTapeSong &song, TUndoBasisObject &compound, int32_t newValue)
{
    auto record = std::make_unique<TUndoGlobalObject>(MasterDeltaText, ukGlobal, gsMasterDelta);
    record->AddGlobal(0, song.MasterDelta);
    compound.Items.Add(std::move(record));
    song.MasterDelta = newValue;
    song.Modified = true;
}

bool ChangeCtrlValueWithUndo(TUndoBasisObject &compound, TTapeSong &song, int track, uint8_t newValue,
                             uint8_t oldValue, uint8_t controller, uint8_t status, int32_t tick, int partIndex)
{
    TPart *part = song.GetPart(track, partIndex);
    // Checked before a record exists, so a missing part or message leaves both the compound and
    // the song unchanged.
    if (!part || !FindCtrlMessage(*part, tick, status, controller, oldValue))
        return false;
    auto record = std::make_unique<TUndoNotenObject>(CtrlChangeText, ukCtrl, 1);
    record->Track = track;
    record->PartIndex = partIndex;
    // The message of the old value takes the new one; the payload keeps both.
    CtrlEditInto(song, *record, *part,
                 TCtrlMsg(status, controller, newValue, controller, oldValue, tick, TCtrlMsg::ckChanged));
    compound.Items.Add(std::move(record));
    return true;
}

// Stores the settings the header has at the moment of the call and changes nothing in the song. A
// track without a header adds no record.
void RecordTrackHeader(TUndoBasisObject &compound, TTapeSong &song, int track)
{
    const TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    auto record = std::make_unique<TUndoTrackObject>(TrackHeaderText, ukTrack, tsHeader);
    record->AddTrack(track, header->TrackName, -1, header->TrackType, header->KeyTyp, header->Condition,
                     header->HdrVolume, header->MidiChannel, header->InstrDef.get(), header->ShowInMainScore);
    compound.Items.Add(std::move(record));
}

std::unique_ptr<TUndoBasisObject> ImportTrackWithUndo(TTapeSong &song, int track, const std::string &fileName)
{
    // Must come first, because the number is used as an index into Tracks right after. Track 1
    // sits at index 0.
    if (!song.Track(track))
        throw ERangeError("Spur außerhalb von 1..64: " + std::to_string(track));
    // The old track leaves the song first and comes back whenever the file
    // cannot be taken.
    std::unique_ptr<TTrackHeader> old = std::move(song.Tracks[size_t(track - 1)]);
    // The file is loaded into a fresh header, so nothing of the old track mixes with what is read.
    song.Tracks[size_t(track - 1)] = std::make_unique<TTrackHeader>(uint8_t(track));
    // Remembered because loading may touch the flag; a failed import must not leave the song
    // marked as modified.
    const bool modified = song.Modified;
    bool loaded = false;
    try {
        loaded = LoadTrackFile(fileName, song, track);
    } catch (...) {
        // Putting the old header back also destroys the partly loaded one. The exception then
        // travels on unchanged.
        song.Tracks[size_t(track - 1)] = std::move(old);
        song.Modified = modified;
        throw;
    }
    // A false return gets the same restoration as an exception, done before ThrowCannotOpen
    // reports the file name.
    if (!loaded) {
        song.Tracks[size_t(track - 1)] = std::move(old);
        song.Modified = modified;
        ThrowCannotOpen(fileName, ErrorText(1201, "Die Datei konnte nicht gelesen werden.", {}));
    }
    auto compound = std::make_unique<TUndoBasisObject>(TrackImportText, ukCompound, 0);
    const TTrackHeader &header = *song.Track(track);
    // The listed settings are those of the imported track, while Other takes ownership of the
    // replaced one with its whole contents. The old track is moved here after loading has
    // succeeded, since the failure paths above still need it.
    auto record = std::make_unique<TUndoTrackSwapObject>(TrackImportText, ukTrack, tsImport);
    record->AddTrack(track, header.TrackName, -1, header.TrackType, header.KeyTyp, header.Condition,
                     header.HdrVolume, header.MidiChannel, header.InstrDef.get(), header.ShowInMainScore);
    record->TrackNr = track;
    record->Other = std::move(old);
    compound->Items.Add(std::move(record));
    return compound;
}

// op 1 inserts entry, 2 deletes old, 3 gives old the text and type of entry, 4 deletes old and
// inserts entry. old must point at an entry inside song.MetaEvents, as it is found by address. A
// missing argument, an unknown op or an old entry not in the list returns null before the song is
// changed.
std::unique_ptr<TUndoBasisObject> DoMetaEdit(TTapeSong &song, uint8_t op, std::unique_ptr<TMetaStrCounter> entry,
                                             const TMetaStrCounter *old)
{
    TMetaStrCounterColl &metas = song.MetaEvents;
    const auto insert = [&](TUndoBasisObject &compound, std::unique_ptr<TMetaStrCounter> added) {
        // A new entry goes behind those with the same tick: among ticks 0, 480, 480 and 960,
        // another 480 gets index 3.
        const int index = metas.UpperBound(added->Tick);
        // The record is made before the move, which leaves added empty.
        compound.Items.Add(MetaRecord(MetaInsertText, gsMetaInsert, *added, index));
        metas.Insert(index, std::move(added));
    };
    const auto remove = [&](TUndoBasisObject &compound, int index) {
        // Recorded while the entry still exists; DeleteItem takes it out of the list.
        compound.Items.Add(MetaRecord(MetaDeleteText, gsMetaDelete, *metas.Entry(index), index));
        metas.DeleteItem(index);
    };
    std::unique_ptr<TUndoBasisObject> compound;
    // -1 stands both for no old entry and for one that is not in the list; ops 2, 3 and 4 refuse
    // either.
    const int index = old ? IndexOf(metas, old) : -1;
    switch (op) {
    case 1:
        if (!entry)
            return nullptr;
        compound = std::make_unique<TUndoBasisObject>(MetaInsertText, ukCompound, 0);
        insert(*compound, std::move(entry));
        break;
    case 2:
        if (index < 0)
            return nullptr;
        compound = std::make_unique<TUndoBasisObject>(MetaDeleteText, ukCompound, 0);
        remove(*compound, index);
        break;
    case 3: {
        if (index < 0 || !entry)
            return nullptr;
        compound = std::make_unique<TUndoBasisObject>(MetaChangeText, ukCompound, 0);
        auto record = MetaRecord(MetaChangeText, gsMetaChange, *entry, index);
        // The song's entry takes the new text; the record keeps the old one.
        TMetaStrCounter &copy = *record->Values.ItemAs<TMetaStrCounter>(0);
        // Text and type trade places, but the tick does not. The entry therefore keeps its
        // position and the list stays in order.
        std::swap(metas.Entry(index)->Data, copy.Data);
        std::swap(metas.Entry(index)->MetaType, copy.MetaType);
        compound->Items.Add(std::move(record));
        break;
    }
    case 4:
        if (index < 0 || !entry)
            return nullptr;
        compound = std::make_unique<TUndoBasisObject>(MetaMoveText, ukCompound, 0);
        // Removal comes first, so the new index counts a list without the old entry. With ticks 0,
        // 480 and 960, moving the first to 720 records deletion at 0 and insertion at 1. After
        // this call old must not be used.
        remove(*compound, index);
        insert(*compound, std::move(entry));
        break;
    default: return nullptr;
    }
    song.Modified = true;
    return compound;
}

// Mode 1 replaces the tempos of a range with the items, 2 clears the range, 3 changes values in
// place and 4 moves tempos to each item's TargetTick. Modes 1 and 2 take the range from the first
// and last item, so the items must be in ascending tick order. An empty list or an unknown mode
// returns null with the song unchanged.
std::unique_ptr<TUndoBasisObject> TempoListEdit(TTapeSong &song, int mode, std::vector<TTempoItem> &items)
{
    if (items.empty())
        return nullptr;
    TGlobalCtrlColl &map = song.GlobalCtrlColl;
    std::unique_ptr<TUndoGlobalObject> container;
    // Both helpers add to container, so a mode has to create it before calling them. The entries
    // are a separate list, which keeps the loop valid while tempos are deleted from the map.
    const auto removeAll = [&](const std::vector<std::pair<int32_t, int32_t>> &entries) {
        if (entries.empty())
            return;
        auto removed = std::make_unique<TUndoGlobalObject>(TempoRemoveText, ukGlobal, gsTempoRemove);
        for (const auto &[tick, tempo] : entries) {
            removed->AddGlobal(tick, tempo);
            map.DeleteTempoAt(tick);
        }
        container->Items.Add(std::move(removed));
    };
    const auto insertAll = [&](const std::vector<std::pair<int32_t, int32_t>> &entries) {
        auto inserted = std::make_unique<TUndoGlobalObject>(TempoInsertText, ukGlobal, gsTempoInsert);
        for (const auto &[tick, tempo] : entries) {
            inserted->AddGlobal(tick, tempo);
            // When two entries share a tick, the later one takes the place of the earlier.
            map.DeleteTempoAt(tick);
            map.AddTempo(tick, tempo);
        }
        container->Items.Add(std::move(inserted));
    };
    switch (mode) {
    case 3: {
        container = std::make_unique<TUndoGlobalObject>(TempoChangeText, ukGlobal, gsTempoChange);
        auto changed = std::make_unique<TUndoGlobalObject>(TempoChangeText, ukGlobal, gsTempoChange);
        for (TTempoItem &item : items) {
            // The record's entry starts with the new value and trades it with the song's. If the
            // song holds 500 and the item 400, the song ends with 400 and the entry with 500. That
            // old value is also written back into the caller's item.
            TGlobalObj *entry = changed->AddGlobal(item.Tick, item.Value);
            SwapTempoValue(song, *entry);
            item.Value = entry->Value;
        }
        container->Items.Add(std::move(changed));
        break;
    }
    case 1:
    case 2: {
        container = std::make_unique<TUndoGlobalObject>(TempoInsertText, ukGlobal, gsTempoRange);
        // Clears tempos between the items too: items at 480 and 960 also remove one at 720.
        // Nothing is recorded here when the range holds none.
        removeAll(TemposIn(song, items.front().Tick, items.back().Tick));
        if (mode == 1) {
            std::vector<std::pair<int32_t, int32_t>> entries;
            for (const TTempoItem &item : items)
                entries.emplace_back(item.Tick, item.Value);
            insertAll(entries);
        }
        break;
    }
    case 4: {
        container = std::make_unique<TUndoGlobalObject>(TempoMoveText, ukGlobal, gsTempoMove);
        // All taken out before any goes in: a mark moved onto the next
        // one's tick is not removed with it.
        std::vector<std::pair<int32_t, int32_t>> from, to;
        for (const TTempoItem &item : items) {
            // Equal bounds pick the tempos at exactly this tick, so an item whose tick has none
            // contributes nothing. The tempo moved is the song's own, not the item's Value. Moves
            // of 480 to 960 and 960 to 1440 first collect both tempos, then leave them at 960 and
            // 1440.
            for (const auto &entry : TemposIn(song, item.Tick, item.Tick)) {
                from.push_back(entry);
                to.emplace_back(item.TargetTick, entry.second);
            }
        }
        removeAll(from);
        insertAll(to);
        break;
    }
    default: return nullptr;
    }
    song.Modified = true;
    return container;
}

// Keeps a copy of the header object made by CreateCopy, where RecordTrackHeader lists single
// settings. The song's track stays in place, so this has to run before the set-up changes it.
void RecordTrackForSetUp(TUndoBasisObject &compound, TTapeSong &song, int track)
{
    const TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    auto record = std::make_unique<TUndoTrackSwapObject>(TrackHeaderText, ukTrack, tsHeader);
    record->TrackNr = track;
    record->Other = TTrackHeader::CreateCopy(*header);
    compound.Items.Add(std::move(record));
}

// Stores the start, bar count and end the part has at the call. The part is const here and the
// resizing is left to the caller.
void RecordPartResize(TUndoBasisObject &compound, int track, const TPart &part)
{
    auto record = std::make_unique<TUndoPartObject>(ResizePartText, ukPart, psResize);
    TPartInfos *infos = record->AddPartRange(track, part.PartStart, part.TaktNum, part.PartEnd);
    infos->PositionsOnly = 0;
    compound.Items.Add(std::move(record));
}

// The record owns a copy of the part, so later edits to the song's part do not reach it. The part
// must be filled in before the call, since the copy shows it as it is then.
void RecordNewPart(TUndoBasisObject &compound, int track, const TPart &part)
{
    auto record = std::make_unique<TUndoPartObject>(NewPartText, ukPart, psNewPart);
    record->AddPart(track, part.StartTaktNr, part.TaktNum, 0, part.PartStart, TPart::CreateCopy(part), part.PartName);
    compound.Items.Add(std::move(record));
}
