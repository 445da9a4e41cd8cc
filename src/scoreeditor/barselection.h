#pragma once
// The selected bars of a score editor: bars of one staff or of the whole
// system, in bar order, with the staves they span. Their rectangles are read
// from the current layout when they are drawn, never kept across a relayout.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TSelBarObj {
    int32_t Bar = 0;      // score bar, counted from 0
    int32_t BarKey = 0;   // the bar info's song bar number
    int32_t Page = 0;     // page of the bar's line when it was selected (1-based)
};

class TSelectedBarList {
public:
    // The range of a selection: bars from 0, staff mode 1 one staff, 2 several.
    struct TRange {
        int32_t First = -1, Last = -1;
        int StaffMode = 0;
        int32_t FirstStaff = -1;
        bool operator==(const TRange &) const = default;
    };

    int BarCount() const { return int(items_.size()); }
    const TSelBarObj &Item(int index) const { return items_.at(size_t(index)); }
    const std::vector<TSelBarObj> &Items() const { return items_; }
    void Clear();
    TRange GetRange() const;
    // Removes every bar after the bar, from the end.
    void RemoveAfter(int32_t bar);
    void SelectSingle(const TSelBarObj &item);
    void Append(const TSelBarObj &item) { items_.push_back(item); }
    void Prepend(const TSelBarObj &item) { items_.insert(items_.begin(), item); }

    bool StaffBars = true;   // false: bars of the whole system
    int32_t FirstStaff = -1, LastStaff = -1;

private:
    std::vector<TSelBarObj> items_;
};
