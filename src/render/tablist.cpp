#include "render/tablist.h"

#include <algorithm>
#include <memory>

namespace {

bool Overlap(const TTabItem &item, int32_t lower, int32_t upper)
{
    return item.Lower < upper && lower < item.Upper;
}

}  // namespace

void TTABList::AddRange(int32_t key, int32_t lower, int32_t upper)
{
    int insertAt = Count();
    for (int i = Count() - 1; i >= 0; --i) {
        TTabItem &item = *TabItem(i);
        if (item.Key != key)
            continue;
        if (Overlap(item, lower, upper)) {
            item.Lower = std::min(item.Lower, lower);
            item.Upper = std::max(item.Upper, upper);
            // The wider range may now reach over the key's ranges further
            // left; they become part of it, so the ranges stay apart.
            for (int j = i - 1; j >= 0; --j) {
                TTabItem &left = *TabItem(j);
                if (left.Key != key)
                    continue;
                if (!Overlap(left, item.Lower, item.Upper))
                    break;
                item.Lower = std::min(item.Lower, left.Lower);
                DeleteItem(j);
            }
            return;
        }
        // Touching ranges stay apart but keep their order.
        if (item.Upper <= lower) {
            insertAt = i + 1;
            break;
        }
        if (upper <= item.Lower)
            insertAt = i;
    }
    auto added = std::make_unique<TTabItem>(key, lower, upper);
    if (insertAt == Count())
        Add(std::move(added));
    else
        Insert(insertAt, std::move(added));
}
