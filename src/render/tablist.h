#pragma once
// Horizontal extents per key: while the fret numbers of a tablature staff are
// painted, the extent of each number is recorded for its tablature line, so
// that the lines can be drawn with gaps where numbers stand.
#include "foundation/woxlist.h"

#include <cstdint>

class TTabItem : public TWoxObject {
public:
    TTabItem(int32_t key, int32_t lower, int32_t upper) : Key(key), Lower(lower), Upper(upper) {}
    int32_t Key;
    int32_t Lower;   // canvas x
    int32_t Upper;
};

// Within one key the items stand in ascending order and do not overlap;
// items of different keys stay in the order they were added. Emptied with
// ClearItems, read by index.
class TTABList : public TWoxList {
public:
    // Records the range for the key: ranges that overlap one of the key's
    // ranges (not merely touch it) are merged with it, others are put in order.
    void AddRange(int32_t key, int32_t lower, int32_t upper);
    const TTabItem *TabItem(int index) const { return ItemAs<TTabItem>(index); }
    TTabItem *TabItem(int index) { return ItemAs<TTabItem>(index); }
};
