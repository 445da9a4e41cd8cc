#pragma once
// The owning, tick-sorted list under every collection of timed entries, and
// the tick search they share.
//
// Threads: the lists belong to the song model and are changed on the GUI
// thread only. Const members change nothing shared, so other threads may
// read a list through a const reference while no thread changes it (the
// engine plays from its own snapshot and never reads these lists).
#include "foundation/errors.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/counterseq.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Result of the tick searches: 1 an entry lies exactly at the tick; 2 the entry
// found is the first after the tick (insert before it); -1 every entry lies
// before the tick (append).
using TTickSearchResult = int32_t;
enum : TTickSearchResult {
    tsrAtTick = 1,
    tsrAfterTick = 2,
    tsrPastEnd = -1,
};

// Stands for the absence of a tick in search results.
inline constexpr int32_t NoTick = 1658880000;
// The last tick a song holds, and the range of its bar numbers: what the
// readers accept of a file, in every form.
inline constexpr int32_t LastSongTick = NoTick - 1;
inline constexpr int32_t LastSongBarNumber = 9999;

// A value read from a file, checked against the range of its field: throws
// ERangeError naming the field and the range.
int32_t CheckedValue(int64_t value, int64_t lowest, int64_t highest, const char *field);
// Every entry's tick, plus offset (a part's start), lies in 0..LastSongTick.
template <class List> void CheckEntryTicks(const List &list, int64_t offset, const char *what)
{
    for (const auto *entry : list)
        if (entry->Tick < 0 || offset + entry->Tick > LastSongTick)
            CheckedValue(offset + entry->Tick, 0, LastSongTick, what);
}
// Index reported by searches that found nothing.
inline constexpr int NoIndex = 2147483647;

// Throws the ERangeError of an index outside a list.
[[noreturn]] void ThrowListIndex(int index);

// Tick arithmetic that throws ERangeError on 32-bit overflow.
int32_t AddTicks(int32_t a, int64_t b);
// round(tick x factor), halves to even, checked.
int32_t ScaleTick(int32_t tick, double factor);

template <class T>
class TTickList {
public:
    using Entry = T;

    TTickList() = default;
    virtual ~TTickList() = default;
    TTickList(const TTickList &) = delete;
    TTickList &operator=(const TTickList &) = delete;

    int Count() const { return int(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // Lookups through a const list hand out const entries.
    const T *Item(int index) const {
        CheckIndex(index, items_.size());
        return items_.at(size_t(index));
    }
    T *Item(int index) {
        CheckIndex(index, items_.size());
        return items_.at(size_t(index));
    }
    const T *First() const { return items_.front(); }
    T *First() { return items_.front(); }
    const T *Last() const { return items_.back(); }
    T *Last() { return items_.back(); }

    void Add(std::unique_ptr<T> entry) { items_.push_back(std::move(entry)); }
    void Insert(int index, std::unique_ptr<T> entry) {
        CheckIndex(index, items_.size() + 1);
        items_.insert(size_t(index), std::move(entry));
    }
    std::unique_ptr<T> Extract(int index) {
        CheckIndex(index, items_.size());
        return items_.extract(size_t(index));
    }
    void DeleteItem(int index) { Extract(index).reset(); }
    // Replaces the entry at the index and hands back the old one.
    std::unique_ptr<T> ListPut(int index, std::unique_ptr<T> entry) {
        CheckIndex(index, items_.size());
        return items_.replace(size_t(index), std::move(entry));
    }
    // Frees every entry, from the last to the first.
    void ClearItems() { items_.clear(); }

    // The walks of the sequence (TCounterSeq::walk_forward, walk_backward)
    // by list index: accept(index, entry) takes each entry until it refuses one.
    template <class Accept> int WalkForward(int from, int to, Accept accept) const {
        return int(items_.walk_forward(size_t(std::max(from, 0)), size_t(std::clamp(to, 0, Count())),
                                       [&](size_t i, const T &entry) { return accept(int(i), entry); }));
    }
    template <class Accept> int WalkBackward(int from, int to, Accept accept) const {
        return int(items_.walk_backward(size_t(std::max(from, 0)), size_t(std::clamp(to, 0, Count())),
                                        [&](size_t i, const T &entry) { return accept(int(i), entry); }));
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

    // The tick search: 1 with the entry at the tick, 2 with the first entry
    // after it, -1 when every entry lies before it (entry nil; index
    // 2147483647 in lists of up to 4 entries, 0 in longer ones). Where several
    // entries share the tick, the first of them is found.
    TTickSearchResult FindTick(int32_t tick, const T *&entry, int &index) const {
        int i = LowerBound(tick);
        if (i >= Count()) {
            entry = nullptr;
            index = Count() <= 4 ? NoIndex : 0;
            return tsrPastEnd;
        }
        entry = items_.at(size_t(i));
        index = i;
        return entry->Tick == tick ? tsrAtTick : tsrAfterTick;
    }
    TTickSearchResult FindTick(int32_t tick, T *&entry, int &index) {
        const T *found = nullptr;
        TTickSearchResult r = std::as_const(*this).FindTick(tick, found, index);
        entry = const_cast<T *>(found);
        return r;
    }
    // Index of the first entry at or after the tick (Count when none).
    int LowerBound(int32_t tick) const {
        if (items_.empty() || items_.back()->Tick < tick)   // appending in tick order
            return Count();
        return int(items_.partition_point([tick](const T *e) { return e->Tick < tick; }));
    }
    // Index of the first entry after the tick (Count when none).
    int UpperBound(int32_t tick) const {
        if (items_.empty() || items_.back()->Tick <= tick)
            return Count();
        return int(items_.partition_point([tick](const T *e) { return e->Tick <= tick; }));
    }

    // Inserts after the entries at or before the entry's tick: appending in
    // tick order, and keeping the order where an entry would land among
    // earlier ones.
    T *AddInOrder(std::unique_ptr<T> entry) {
        T *raw = entry.get();
        size_t at = size_t(UpperBound(raw->Tick));
        items_.insert(at, std::move(entry));
        return raw;
    }
    // The bulk form of AddInOrder: entries in tick order, none before the
    // last entry, are appended in O(1) each; any other goes where AddInOrder
    // puts it.
    void AddAllInOrder(std::vector<std::unique_ptr<T>> entries);

    // Every entry at or after the tick moves by delta.
    void InsertTime(int32_t tick, int32_t delta);
    // Every entry after the tick moves back by delta; ticks below 0 become 0.
    // Entries moved before others are put back in tick order.
    void DeleteTime(int32_t tick, int32_t delta);
    // Every tick becomes round(tick x factor), halves to even.
    void ScaleAllTicks(double factor);
    bool InTickOrder() const {
        int32_t previous = std::numeric_limits<int32_t>::min();
        for (const T *e : *this) {
            if (e->Tick < previous)
                return false;
            previous = e->Tick;
        }
        return true;
    }
    // Puts the entries back in tick order (a stable sort keeps the order of
    // the entries of one tick).
    void RestoreTickOrder();

    // Copies of the source's entries, each added in tick order; a list may
    // copy itself.
    void AddCopiesOf(const TTickList &source);
    // The entries of the binary form: as many as the header read before
    // counts, each added in tick order.
    void ReadEntries(ValueReader &reader);
    void WriteEntries(ValueWriter &writer) const;

    // Copies of the entries with from <= tick < to, moved by -from, joined to
    // the destination in tick order. copyOf makes each copy (nullptr skips the
    // entry). The copies join only after the walk, so a list may copy into
    // itself.
    template <class CopyOf>
    void CopyRangeInto(int32_t from, int32_t to, TTickList &destination, CopyOf copyOf) const {
        std::vector<std::unique_ptr<T>> copies;
        int last = LowerBound(to);
        for (int i = LowerBound(from); i < last; ++i) {
            std::unique_ptr<T> copy = copyOf(*Item(i));
            if (!copy)
                continue;
            copy->Tick = AddTicks(copy->Tick, -int64_t(from));
            copies.push_back(std::move(copy));
        }
        destination.AddAllInOrder(std::move(copies));
    }
    // Calls add(entry, tick) for count repeats of the source's entries, the
    // i-th repeat moved by start + i x period. A list repeated into itself
    // repeats copies of its entries as they were before.
    template <class Add>
    void RepeatEntries(int32_t start, int32_t period, const TTickList &source, uint16_t count, Add add) {
        std::vector<std::unique_ptr<T>> snapshot;
        std::vector<const T *> entries;
        for (const T *e : source) {
            if (&source == this) {
                snapshot.push_back(T::CreateCopy(*e));
                e = snapshot.back().get();
            }
            entries.push_back(e);
        }
        for (int i = 0; i < count; ++i) {
            int64_t shift = int64_t(start) + int64_t(i) * period;
            for (const T *e : entries)
                add(*e, AddTicks(e->Tick, shift));
        }
    }

    // The binary list header: count, count, 8. Writing sets StoredCount to 8
    // as the owning list does.
    void WriteHeader(ValueWriter &writer) const;
    void ReadHeader(ValueReader &reader) {
        StoredCount = reader.ReadWord();
        reader.ReadWord();
        reader.ReadWord();
    }
    // The whole binary form of a list of one entry class: header and entries.
    void ReadList(ValueReader &reader) {
        ReadHeader(reader);
        ReadEntries(reader);
    }
    void WriteList(ValueWriter &writer) const {
        WriteHeader(writer);
        WriteEntries(writer);
    }

    // As the owning list's: a mirror of the stored header.
    mutable int32_t StoredCount = 0;

protected:
    static void CheckIndex(int index, size_t limit) {
        if (index < 0 || size_t(index) >= limit) [[unlikely]]
            ThrowListIndex(index);
    }
    TCounterSeq<T> items_;
};

// The members of the list that do more than one step are defined apart from
// the class, so that the lists the song library instantiates explicitly are
// not instantiated again wherever the header is read.
template <class T>
void TTickList<T>::AddAllInOrder(std::vector<std::unique_ptr<T>> entries)
{
    for (auto &entry : entries) {
        if (items_.empty() || items_.back()->Tick <= entry->Tick)
            items_.push_back(std::move(entry));
        else
            AddInOrder(std::move(entry));
    }
}

template <class T>
void TTickList<T>::InsertTime(int32_t tick, int32_t delta)
{
    int first = LowerBound(tick);
    if (first >= Count() || delta == 0)
        return;
    AddTicks(Item(first)->Tick, delta);   // both ends checked before anything moves
    AddTicks(Last()->Tick, delta);
    int index = 0;
    for (T *e : *this)
        if (index++ >= first)
            e->Tick += delta;
    if (delta < 0)
        RestoreTickOrder();
}

template <class T>
void TTickList<T>::DeleteTime(int32_t tick, int32_t delta)
{
    int first = UpperBound(tick);
    if (first >= Count() || delta == 0)
        return;
    AddTicks(Item(first)->Tick, -int64_t(delta));
    AddTicks(Last()->Tick, -int64_t(delta));
    int index = 0;
    for (T *e : *this) {
        if (index++ >= first)
            e->Tick -= delta;
        if (e->Tick < 0)
            e->Tick = 0;
    }
    if (InTickOrder())
        return;
    // Both runs stay sorted: merging them keeps the order a stable sort gives, in linear time.
    auto all = items_.take_all();
    std::inplace_merge(all.begin(), all.begin() + first, all.end(),
                       [](const auto &a, const auto &b) { return a->Tick < b->Tick; });
    for (auto &e : all)
        items_.push_back(std::move(e));
}

template <class T>
void TTickList<T>::ScaleAllTicks(double factor)
{
    if (Empty())
        return;
    ScaleTick(First()->Tick, factor);   // both ends checked before anything moves
    ScaleTick(Last()->Tick, factor);
    for (T *e : *this)
        e->Tick = ScaleTick(e->Tick, factor);
    RestoreTickOrder();
}

template <class T>
void TTickList<T>::RestoreTickOrder()
{
    if (InTickOrder())
        return;
    auto all = items_.take_all();
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a->Tick < b->Tick; });
    for (auto &e : all)
        items_.push_back(std::move(e));
}

template <class T>
void TTickList<T>::AddCopiesOf(const TTickList &source)
{
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(size_t(source.Count()));
    for (const T *e : source)
        copies.push_back(T::CreateCopy(*e));
    AddAllInOrder(std::move(copies));
}

template <class T>
void TTickList<T>::ReadEntries(ValueReader &reader)
{
    for (int32_t i = 0; i < StoredCount; ++i)
        AddInOrder(T::CreateFromReader(reader));
}

template <class T>
void TTickList<T>::WriteEntries(ValueWriter &writer) const
{
    for (const T *e : *this)
        e->WriteTo(writer);
}

template <class T>
void TTickList<T>::WriteHeader(ValueWriter &writer) const
{
    if (items_.size() > 0xFFFF)
        throw ERangeError(TooManyEntriesText(items_.size()));
    TWoxList::WriteHeaderCount(writer, uint16_t(items_.size()));
    StoredCount = 8;
}

// The tick search on any list of timed entries.
template <class List>
TTickSearchResult FindCounterByTick(const List &list, int32_t tick, const typename List::Entry *&entry, int &index)
{
    return list.FindTick(tick, entry, index);
}
template <class List>
TTickSearchResult FindCounterByTick(List &list, int32_t tick, typename List::Entry *&entry, int &index)
{
    return list.FindTick(tick, entry, index);
}

// The text form of a list: the index first moves to the next line; each line
// up to the one holding endTag, where the index is left, goes to readLine,
// which may move the index on over the lines of an entry.
template <class ReadLine>
void ReadListLines(const std::vector<std::string> &lines, int &index, std::string_view endTag, ReadLine readLine)
{
    for (++index; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (line.find(endTag) != std::string::npos)
            break;
        readLine(line);
    }
}
