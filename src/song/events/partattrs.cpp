/*
 * Keeps part numbers in an attribute list consistent when parts are deleted, renumbered or
 * shifted; a null list is accepted and left alone.
 */
#include "song/events/partattrs.h"

#include "song/events/attributes.h"

#include <limits>

void RemovePartAttributes(std::unique_ptr<TAttributeList> &list, int32_t part)
{
    if (!list)
        return;
    bool removed = false;
    // Runs backwards so that a deletion doesn't move items still to be visited. Removing part 2
    // turns part 5 into 4.
    for (int i = list->Count() - 1; i >= 0; --i) {
        TMainAttribut *a = list->Attr(i);
        if (a->PartNr == part) {
            list->DeleteItem(i);
            removed = true;
        } else if (a->PartNr > part) {
            --a->PartNr;
        }
    }
    // A list that was already empty on entry stays allocated.
    if (removed && list->Count() == 0)
        list.reset();
}

void RenumberPartAttributes(TAttributeList *list, int32_t fromPart, int32_t toPart)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Attr(i)->PartNr == fromPart)
            list->Attr(i)->PartNr = toPart;
}

void ShiftPartAttributes(TAttributeList *list, int32_t delta)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        TMainAttribut *a = list->Attr(i);
        // Summed in 64 bits; out-of-range results leave the number unchanged.
        int64_t p = int64_t(a->PartNr) + delta;
        if (p >= 0 && p <= std::numeric_limits<int32_t>::max())
            a->PartNr = int32_t(p);
    }
}
