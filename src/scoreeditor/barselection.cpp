/*
 * Keeps the selected bars in a list whose front and back give the range, beside a staff span that
 * Clear resets to -1.
 */
#include "scoreeditor/barselection.h"

void TSelectedBarList::Clear()
{
    FirstStaff = LastStaff = -1;
    items_.clear();
}

TSelectedBarList::TRange TSelectedBarList::GetRange() const
{
    TRange range;
    if (items_.empty())
        return range;
    // Read from the list's order, not searched for, so the items must be in bar order here.
    range.First = items_.front().Bar;
    range.Last = items_.back().Bar;
    range.FirstStaff = FirstStaff;
    range.StaffMode = FirstStaff == LastStaff ? 1 : 2;
    return range;
}

void TSelectedBarList::RemoveAfter(int32_t bar)
{
    while (!items_.empty() && items_.back().Bar > bar)
        items_.pop_back();
    // Items out of order after a prepend: every one past the bar goes.
    std::erase_if(items_, [bar](const TSelBarObj &item) { return item.Bar > bar; });
}

void TSelectedBarList::SelectSingle(const TSelBarObj &item)
{
    Clear();
    items_.push_back(item);
}
