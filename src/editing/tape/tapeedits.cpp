/*
 * Changes the song and leaves an undo record of each change, either added to the caller's compound
 * or returned as a new object. Small edits record the old value and then write the new one. The
 * track import moves the old track out of the song, loads the file into its slot and hands the old
 * track to the record, or puts it back on failure. Tempo edits build their undo items first and
 * run them forward, so the code that applies an item also performs the edit.
 */
#include "editing/tape/tapeedits.h"

#include "document/files/bandsongfiles.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteappliers.h"
#include "editing/partoperations.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "editing/tape/tapeundo.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/document/undostore.h"

#include <exception>
#include <optional>

namespace {

constexpr int32_t MasterDeltaText = 13277;
constexpr int32_t CtrlChangeText = 13340;
constexpr int32_t TrackImportText = 13276;
constexpr int32_t TempoInsertText = 13200;
constexpr int32_t TempoRemoveText = 13201;
constexpr int32_t TempoMoveText = 13202;
constexpr int32_t TempoChangeText = 13203;

// Compares addresses, not contents: two entries with equal text and tick are different here. The
// old entry a caller passes must therefore be the song's own object, otherwise the result is -1.
int MetaIndexOf(const TMetaStrCounterColl &metas, const TMetaStrCounter *entry)
{
    for (int i = 0; i < metas.Count(); ++i)
        if (metas.Entry(i) == entry)
            return i;
    return -1;
}

// The tempo entries (tick, tempo) from the tick to the last tick, both included.
std::vector<std::pair<int32_t, int32_t>> TemposIn(const TTapeSong &song, int32_t from, int32_t to)
{
    // One tick can hold several global messages, so the inner loop keeps just those with the tempo
    // status; the tempo itself is read from their Flags. When the last tick lies before the first,
    // the result is empty.
    std::vector<std::pair<int32_t, int32_t>> found;
    const TGlobalCtrlColl &map = song.GlobalCtrlColl;
    for (int i = map.LowerBound(from); i < map.Count() && map.Counter(i)->Tick <= to; ++i) {
        const TMidiList &msgs = map.Counter(i)->Msgs;
        for (int m = 0; m < msgs.Count(); ++m)
            if (msgs.Msg(m)->Status == TGlobalCtrlColl::TempoStatus)
                found.emplace_back(map.Counter(i)->Tick, msgs.Msg(m)->Flags);
    }
    return found;
}

}  // namespace

void RecordMasterDeltaUndo(TTapeSong &song, TUndoBasisObject &compound, int32_t newValue)
{
    auto record = std::make_unique<TUndoGlobalObject>(MasterDeltaText, ukGlobal, gsMasterDelta);
    // The old value has to go into the record before MasterDelta is overwritten below.
    record->AddGlobal(0, song.MasterDelta);
    compound.Items.Add(std::move(record));
    song.MasterDelta = newValue;
    song.Modified = true;
}

bool ChangeCtrlValueWithUndo(TUndoBasisObject &compound, TTapeSong &song, int track, uint8_t newValue,
                             uint8_t oldValue, uint8_t controller, uint8_t status, int32_t tick, int partIndex)
{
    TPart *part = song.GetPart(track, partIndex);
    // Both failures return before the compound is touched, so a false result leaves neither a
    // record nor a change behind.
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

std::unique_ptr<TUndoBasisObject> ImportTrackWithUndo(TTapeSong &song, int track, const std::string &fileName)
{
    if (!song.Track(track))
        throw ERangeError(TrackNumberRangeText(std::to_string(track)));
    // The old track leaves the song first and comes back whenever the file
    // cannot be taken.
    std::unique_ptr<TTrackHeader> old = song.Tracks[size_t(track - 1)].Take();
    // Tracks are numbered from 1 and the slots from 0, so track 3 sits in Tracks[2]. The slot
    // needs a fresh header because the old one was just taken out and the file is loaded into this
    // track.
    song.Tracks[size_t(track - 1)] = std::make_unique<TTrackHeader>(uint8_t(track));
    // Kept so that a failed import can restore the flag along with the track; otherwise a song
    // without changes could count as changed after an unreadable file.
    const bool modified = song.Modified;
    bool loaded = false;
    try {
        loaded = LoadTrackFile(fileName, song, track);
    } catch (...) {
        song.Tracks[size_t(track - 1)] = std::move(old);
        song.Modified = modified;
        throw;
    }
    // A false result gets the same rollback as an exception and then becomes one, so the caller
    // sees failure in one form only.
    if (!loaded) {
        song.Tracks[size_t(track - 1)] = std::move(old);
        song.Modified = modified;
        ThrowCannotOpen(fileName, ErrorText(1201, "Die Datei konnte nicht gelesen werden.", {}));
    }
    auto compound = std::make_unique<TUndoBasisObject>(TrackImportText, ukCompound, 0);
    // The slot now holds the imported track, so these are the new settings. The record thus
    // describes the new track by its settings, while Other holds the complete old one.
    const TTrackHeader &header = *song.Track(track);
    auto record = std::make_unique<TUndoTrackSwapObject>(TrackImportText, tsImport);
    record->AddTrack(track, header.TrackName, -1, header.TrackType, header.KeyTyp, header.Condition,
                     header.HdrVolume, header.MidiChannel, header.InstrDef.get(), header.ShowInMainScore);
    record->TrackNr = track;
    // Ownership of the replaced track passes to the record, which from here on is its only holder.
    record->Other = std::move(old);
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoMetaEdit(TTapeSong &song, uint8_t op, std::unique_ptr<TMetaStrCounter> entry,
                                             const TMetaStrCounter *old)
{
    // Stays -1 without an old entry or with one that is not in the song. Ops 2, 3 and 4 then fall
    // through and return null without changing anything.
    const int index = old ? MetaIndexOf(song.MetaEvents, old) : -1;
    std::unique_ptr<TUndoBasisObject> record;
    switch (op) {
    case 1:
        // The inner calls go to the overload that takes a reference and an index. It merely
        // borrows the entry, which this function still owns and frees on return.
        if (entry)
            record = DoMetaEdit(song, 1, *entry, -1, nullptr);
        break;
    case 2:
        if (index >= 0)
            record = DoMetaEdit(song, 2, *old, index, nullptr);
        break;
    case 3:
    case 4:
        // The old entry takes the entry's text, or goes and the entry comes.
        if (index >= 0 && entry)
            record = DoMetaEdit(song, op, *old, index, entry.get());
        break;
    default: break;
    }
    return record;
}

std::unique_ptr<TUndoBasisObject> TempoListEdit(TTapeSong &song, int mode, std::vector<TTempoItem> &items,
                                               const std::function<void(int32_t)> &setTempo)
{
    // The range check must come before the table below, which is indexed by the mode.
    if (items.empty() || mode < 1 || mode > 4)
        return nullptr;
    // Ordered by mode, not by text number: index 3 is the change and index 4 the move.
    static constexpr int32_t texts[] = {0, TempoInsertText, TempoRemoveText, TempoChangeText, TempoMoveText};
    auto compound = std::make_unique<TUndoBasisObject>(texts[mode], ukCompound, 0);
    // Each item is made with its entries and then run forward: what it does
    // is what its undo takes back.
    const auto run = [&](int32_t text, uint8_t subKind, const std::vector<std::pair<int32_t, int32_t>> &entries,
                         bool write, const std::vector<uint32_t> &micros = {}) {
        // An empty list adds no item, which is how the count at the end can tell that nothing
        // changed.
        if (entries.empty())
            return;
        auto item = std::make_unique<TUndoGlobalEdit>(text, subKind);
        for (size_t i = 0; i < entries.size(); ++i) {
            TGlobalObj &value = *item->AddGlobal(entries[i].first, entries[i].second);
            value.Spare = write ? 1 : 0;
            value.Micros = i < micros.size() ? micros[i] : 0;
        }
        // Asked before the item is applied, because applying it exchanges values: mode 3 below
        // reads the replaced tempos back from the same item.
        const std::optional<int32_t> tempo = TempoSwappedIn(*item, false);
        ApplyGlobalUndo(song, *item, false);
        if (tempo && setTempo)
            setTempo(*tempo);
        compound->Items.Add(std::move(item));
    };
    std::vector<std::pair<int32_t, int32_t>> from, to;
    switch (mode) {
    case 3: {
        for (const TTempoItem &item : items)
            to.emplace_back(item.Tick, item.Value);
        run(TempoChangeText, gsTempoChange, to, true);
        // Each item keeps the tempo it replaced.
        const auto &changed = *compound->Items.ItemAs<TUndoGlobalEdit>(0);
        // The items were added in order, so value i of the record belongs to item i. After the run
        // it holds the tempo that was in the song before.
        for (size_t i = 0; i < items.size(); ++i)
            items[i].Value = changed.Values.ItemAs<TGlobalObj>(int(i))->Value;
        break;
    }
    case 1:
    case 2:
        // The range comes from the first and last item alone, so the items must be sorted by tick.
        // Entries between them go even when no item names them: items at 0 and 1920 also remove a
        // tempo at 960.
        run(TempoRemoveText, gsTempoRemove, TemposIn(song, items.front().Tick, items.back().Tick), false);
        if (mode == 1) {
            for (const TTempoItem &item : items)
                to.emplace_back(item.Tick, item.Value);
            run(TempoInsertText, gsTempoInsert, to, false);
        }
        break;
    case 4:
        // All taken out before any goes in: a mark moved onto the next
        // one's tick is not removed with it.
        for (const TTempoItem &item : items)
            for (const auto &entry : TemposIn(song, item.Tick, item.Tick)) {
                // Both lists grow together, so removal i and insertion i are the same entry. An
                // item with Tick 480 and TargetTick 960 over a tempo of 120 gives (480, 120) and
                // (960, 120). The item's own Value is not used, and a tick without a tempo adds
                // nothing.
                from.push_back(entry);
                to.emplace_back(item.TargetTick, entry.second);
            }
        run(TempoRemoveText, gsTempoRemove, from, false);
        if (compound->Items.Count() > 0) {
            // Each entry moves with its exact value.
            const auto &removed = *compound->Items.ItemAs<TUndoGlobalEdit>(compound->Items.Count() - 1);
            // The removal item was made with Micros 0, so what is read here was filled in when it
            // ran. Reading it earlier would move the entries with zeros.
            std::vector<uint32_t> micros;
            for (int i = 0; i < removed.Values.Count(); ++i)
                micros.push_back(removed.Values.ItemAs<TGlobalObj>(i)->Micros);
            run(TempoInsertText, gsTempoInsert, to, false, micros);
        }
        break;
    default: break;
    }
    if (compound->Items.Count() == 0)
        return nullptr;
    return compound;
}

void RecordTrackForSetUp(TUndoBasisObject &compound, TTapeSong &song, int track)
{
    RecordTrackHeader(compound, song, track);
}

void RecordPartResize(TUndoBasisObject &compound, int track, const TPart &part)
{
    RecordPartBarsBefore(compound, track, part);
}

// Unlike the other two, this one needs the part to exist already, so it follows the creation
// instead of preceding the change.
void RecordNewPart(TUndoBasisObject &compound, int track, const TPart &part)
{
    RecordCreatedPart(compound, track, part);
}
