/*
 * Reorders and renames the song's arrangements in one go, and applies the resulting record for
 * undo and redo. DoSortArrangements checks the request, stores the order and final names, moves
 * the entries and then swaps the names; ApplyArrangementSort runs the same two steps again, or
 * backwards. The swap leaves the other names in the record each time, so undo and redo have to
 * alternate.
 */
#include "editing/arrangementsort.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/arrangementrecords.h"
#include "editing/noteappliers.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"

#include <algorithm>

namespace {

constexpr int32_t SortText = 8445;
// Above every arrangement number while numbers are exchanged.
constexpr int32_t SortRenumberBase = 1000;

// The arrangement the score view shows, kept in the song's view state.
int32_t &ShownScoreArrangement(TTapeSong &song) { return song.ViewState.Values6[1]; }

// MoveArrangements uses the values as indexes unchecked, so both callers test the order here
// first. The sorted copy has to read 0, 1, 2 and so on: {0, 0, 2} fails at i = 1.
bool IsPermutation(const std::vector<int32_t> &order, int32_t count)
{
    if (int32_t(order.size()) != count)
        return false;
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < count; ++i)
        if (sorted[size_t(i)] != i)
            return false;
    return true;
}

// Each arrangement from its place in from[] to its place in to[]: entries,
// attribute numbers and the shown index.
void MoveArrangements(TTapeSong &song, const std::vector<int32_t> &from, const std::vector<int32_t> &to)
{
    const int count = int(from.size());
    std::vector<std::unique_ptr<TWoxObject>> entries(from.size());
    for (int i = 0; i < count; ++i)
        entries[size_t(to[size_t(i)])] = song.ArrangeList.ListPut(from[size_t(i)], nullptr);
    for (int i = 0; i < count; ++i)
        song.ArrangeList.ListPut(i, std::move(entries[size_t(i)]));
    // The numbers go up by 1000 first: exchanging 0 and 1 directly would turn 0 into 1 and then
    // both into 0.
    for (int i = 0; i < count; ++i)
        song.RenumberPartAttrs(from[size_t(i)], to[size_t(i)] + SortRenumberBase);
    song.ShiftPartAttrs(-SortRenumberBase);
    int32_t &shown = ShownScoreArrangement(song);
    // The break matters: with from {1, 0} and to {0, 1}, a shown 1 becomes 0, which would match
    // from[1] next and go back to 1.
    for (int i = 0; i < count; ++i)
        if (shown == from[size_t(i)]) {
            shown = to[size_t(i)];
            break;
        }
}

void ExchangeNames(TTapeSong &song, TUndoArrangementObject &record)
{
    for (size_t p = 0; p < record.Names.size() && int(p) < song.ArrangeList.Count(); ++p)
        std::swap(song.ArrangeList.Entry(int(p))->Name, record.Names[p]);
}

std::vector<int32_t> Positions(size_t count)
{
    std::vector<int32_t> positions(count);
    for (size_t p = 0; p < count; ++p)
        positions[p] = int32_t(p);
    return positions;
}

}   // namespace

std::unique_ptr<TUndoBasisObject> DoSortArrangements(TTapeSong &song, const std::vector<int32_t> &order,
                                                     const std::vector<std::string> &names)
{
    const int32_t count = song.ArrangeList.Count();
    if (!IsPermutation(order, count) || names.size() != order.size())
        return nullptr;
    bool changed = false;
    for (int32_t p = 0; p < count; ++p) {
        const std::string &name = names[size_t(p)];
        changed = changed || order[size_t(p)] != p ||
                  (!name.empty() && name != song.ArrangeList.Entry(order[size_t(p)])->Name);
    }
    if (!changed)
        return nullptr;
    auto record = std::make_unique<TUndoArrangementObject>(0);
    record->Change = TUndoArrangementObject::Sorted;
    record->Order = order;
    record->Names.resize(size_t(count));
    // Entry(order[p]) still means the old place, so the names are collected before the move. An
    // empty name is filled with the old one, as the swap would otherwise blank it.
    for (int32_t p = 0; p < count; ++p) {
        const std::string &old = song.ArrangeList.Entry(order[size_t(p)])->Name;
        record->Names[size_t(p)] = names[size_t(p)].empty() ? old : names[size_t(p)];
    }
    MoveArrangements(song, order, Positions(order.size()));
    ExchangeNames(song, *record);
    MarkSongModified(song);
    auto compound = NewCompound(SortText);
    compound->Items.Add(std::move(record));
    return compound;
}

TApplied ApplyArrangementSort(TTapeSong &song, TUndoArrangementObject &record, bool undo)
{
    if (!IsPermutation(record.Order, song.ArrangeList.Count()))
        return {};
    const std::vector<int32_t> positions = Positions(record.Order.size());
    // Names belong to the new positions: exchanged while the arrangements stand there.
    if (undo) {
        ExchangeNames(song, record);
        // With Order {2, 0, 1}, redo takes the entry at 2 to 0, and this takes the one at 0 back
        // to 2.
        MoveArrangements(song, positions, record.Order);
    } else {
        MoveArrangements(song, record.Order, positions);
        ExchangeNames(song, record);
    }
    MarkSongModified(song);
    return {ShownScoreArrangement(song)};
}
