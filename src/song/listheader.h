#pragma once
// The list header of a list whose writer counts its records itself.
#include "foundation/errors.h"
#include "foundation/woxlist.h"

#include <string>

// A count the 16-bit header cannot hold would make the file unreadable.
inline void WriteListHeader(ValueWriter &writer, int count)
{
    if (count < 0 || count > 0xFFFF)
        throw ERangeError(TooManyEntriesText(size_t(count)));
    TWoxList::WriteHeaderCount(writer, uint16_t(count));
}
