/*
 * Walks the tree of an undo record and looks up each item in the table of kinds, either to apply
 * it to a song or to gather the bars it touches. Applying goes through TRun, whose Items and Item
 * call each other for nested containers. Scanning goes through EachScannedItem, and the ticks
 * gathered in a TBarRangeScan become bars in RangeOf and PartBarsOf. The record passed in serves
 * as a container: its items are run or scanned, while its own kind is not looked up.
 */
#include "editing/undoapply.h"

#include "document/song.h"
#include "editing/editsender.h"
#include "editing/globaloperations.h"
#include "song/document/undostore.h"

#include <algorithm>
#include <map>
#include <optional>

namespace undoapply {

// Holds references to the arguments of ApplyUndoRecord, so it must not outlive that call.
struct TRun {
    TTapeSong &Target;
    const TPositionApplier &Position;
    TEditSender *Sender;
    TUndoOutcome Outcome;

    // The items of a compound, each by the table of kinds.
    void Items(TUndoBasisObject &record, bool undo)
    {
        // Each level takes back only its finished items, so an applier that throws must leave its
        // own item unapplied. With three items in redo and a throw at index 2, indexes 1 and 0 run
        // again as undo.
        ApplyAllOrNothing(record.Items.Count(), undo, [&](int index, bool dir) {
            if (auto *item = dynamic_cast<TUndoBasisObject *>(record.Items.Item(index)))
                Item(*item, dir);
        });
    }

    void Item(TUndoBasisObject &item, bool undo)
    {
        const TUndoKindEntry &kind = UndoKindOf(item.Kind);
        // Accepts checks the record's class; the static_cast for the Window case below relies on
        // it.
        if (!kind.Accepts(item))
            return;
        switch (kind.Dispatch) {
        case TUndoDispatch::Skip:
            break;
        case TUndoDispatch::Container:
            Items(item, undo);
            break;
        case TUndoDispatch::Window:
            if (Position)
                Position(static_cast<TUndoTaktObject &>(item));
            break;
        case TUndoDispatch::Applier:
            if (kind.Apply) {
                // The tempo is asked for before Apply exchanges anything and sent only after Apply
                // has returned, so an applier that throws sends none.
                const std::optional<int32_t> tempo = TempoSwappedIn(item, undo);
                const TApplied applied = kind.Apply(Target, item, undo);
                // The last applier to report an arrangement wins; on undo that is the one with the
                // lowest index.
                if (applied.Arrangement != TApplied::NotReported)
                    Outcome.Arrangement = applied.Arrangement;
                if (tempo && Sender)
                    Sender->SetTempo(*tempo);
            }
            break;
        }
    }
};

// Each item the kind table accepts, the items of containers in their place,
// until visit(item, kind) returns false; false then.
template <class Visit> bool EachScannedItem(const TUndoBasisObject &record, Visit visit)
{
    for (int i = 0; i < record.Items.Count(); ++i) {
        auto *item = dynamic_cast<const TUndoBasisObject *>(record.Items.Item(i));
        if (!item)
            continue;
        const TUndoKindEntry &kind = UndoKindOf(item->Kind);
        if (!kind.Accepts(*item))
            continue;
        // A container is not visited itself, only its items, and a false from any depth ends the
        // whole scan.
        if (kind.Dispatch == TUndoDispatch::Container ? !EachScannedItem(*item, visit) : !visit(*item, kind))
            return false;
    }
    return true;
}

void ScanRange(TTapeSong &song, const TUndoBasisObject &record, TBarRangeScan &scan)
{
    EachScannedItem(record, [&](const TUndoBasisObject &item, const TUndoKindEntry &kind) {
        if (kind.BarRange)
            kind.BarRange(song, item, scan);
        return true;
    });
}

// The ticks of each part's note records, by track and part; false once a
// record with a bar range changes other than notes.
bool ScanPartRanges(TTapeSong &song, const TUndoBasisObject &record,
                    std::map<std::pair<int32_t, int32_t>, TBarRangeScan> &parts)
{
    return EachScannedItem(record, [&](const TUndoBasisObject &item, const TUndoKindEntry &kind) {
        // A kind without a BarRange, such as controllers, does not end the scan.
        if (item.Kind != ukNotes)
            return !kind.BarRange;
        const auto &notes = static_cast<const TUndoNotenObject &>(item);
        TBarRangeScan scan;
        kind.BarRange(song, notes, scan);
        if (scan.Result == 1)
            return false;
        // A missing part or a record without messages leaves NoTick, and the part then gets no
        // entry.
        if (scan.MinTick != NoTick)
            parts[{notes.Track, notes.PartIndex}].Widen(scan.MinTick, scan.MaxTick);
        return true;
    });
}

using TPartScans = std::map<std::pair<int32_t, int32_t>, TBarRangeScan>;

std::vector<TUndoPartBars> PartBarsOf(TTapeSong &song, const TPartScans &parts)
{
    std::vector<TUndoPartBars> bars;
    for (const auto &[part, scan] : parts) {
        TUndoPartBars one{part.first, part.second, 0, 0};
        int32_t from = scan.MinTick, to = scan.MaxTick, barStart = 0;
        // Widen lowers the minimum and raises the maximum separately, so a note of negative length
        // can leave the maximum below the minimum.
        if (to < from)
            std::swap(from, to);
        song.TaktArtList.TickToBar(from, one.FromBar, barStart);
        song.TaktArtList.TickToBar(to, one.ToBar, barStart);
        bars.push_back(one);
    }
    return bars;
}

TUndoBarRange RangeOf(TTapeSong &song, const TBarRangeScan &scan)
{
    TUndoBarRange range;
    range.Result = scan.Result;
    // Without ticks, with a highest tick of 0 or with a full refresh, both bars stay 0 and the
    // scan's own Result is passed on.
    if (scan.MinTick == NoTick || scan.MaxTick == 0 || scan.Result == 1)
        return range;
    int32_t from = scan.MinTick, to = scan.MaxTick;
    if (to < from)
        std::swap(from, to);
    int32_t barStart = 0;
    song.TaktArtList.TickToBar(from, range.FromBar, barStart);
    song.TaktArtList.TickToBar(to, range.ToBar, barStart);
    range.Result = 2;
    return range;
}

}   // namespace undoapply

using namespace undoapply;

std::vector<TUndoPartBars> GetUndoPartBars(TTapeSong &song, const TUndoBasisObject &record)
{
    TPartScans parts;
    if (!ScanPartRanges(song, record, parts))
        return {};
    return PartBarsOf(song, parts);
}

TUndoBars GetUndoBars(TTapeSong &song, const TUndoBasisObject &record)
{
    // Each item's ticks on their own: the record's are their lowest and
    // highest, as one scan over every item gathers them.
    TBarRangeScan whole;
    TPartScans parts;
    bool notesOnly = true;
    EachScannedItem(record, [&](const TUndoBasisObject &item, const TUndoKindEntry &kind) {
        if (!kind.BarRange)
            return true;
        TBarRangeScan one;
        kind.BarRange(song, item, one);
        // An item without ticks still has the starting values here, which cannot move the totals.
        whole.MinTick = std::min(whole.MinTick, one.MinTick);
        whole.MaxTick = std::max(whole.MaxTick, one.MaxTick);
        if (one.Result == 1)
            whole.Result = 1;
        if (item.Kind != ukNotes || one.Result == 1) {
            // Once notesOnly is false the parts gathered so far are never returned, so no more are
            // added.
            notesOnly = false;
        } else if (notesOnly && one.MinTick != NoTick) {
            const auto &notes = static_cast<const TUndoNotenObject &>(item);
            parts[{notes.Track, notes.PartIndex}].Widen(one.MinTick, one.MaxTick);
        }
        return true;
    });
    TUndoBars bars;
    bars.Range = RangeOf(song, whole);
    if (bars.Range.Result == 2 && notesOnly)
        bars.Parts = PartBarsOf(song, parts);
    return bars;
}

TUndoOutcome ApplyUndoRecord(TUndoBasisObject &record, TTapeSong &target, TTapeSong &windowSong, bool undo,
                             const TPositionApplier &position, TEditSender *sender)
{
    TRun run{target, position, sender, {}};
    if (record.Items.Count() > 0) {
        // Taken before the items run, since applying them can change the record's contents and the
        // song the ticks are read from. An empty record keeps the default outcome: Result 0 and
        // arrangement -1.
        run.Outcome.Range = GetUndoBarRange(windowSong, record);
        run.Items(record, undo);
    }
    return run.Outcome;
}

void ApplyPartPayloads(TTapeSong &song, TUndoNotenObject &record, bool undo,
                       const std::function<void(TPart &part, int index, bool undo)> &apply)
{
    // The part is looked up once for all payloads, so apply must not remove or replace it in the
    // song.
    if (TPart *part = song.GetPart(record.Track, record.PartIndex))
        ApplyAllOrNothing(record.Items.Count(), undo, [&](int index, bool dir) { apply(*part, index, dir); });
}

TUndoBarRange GetUndoBarRange(TTapeSong &song, const TUndoBasisObject &record)
{
    TBarRangeScan scan;
    ScanRange(song, record, scan);
    return RangeOf(song, scan);
}
