#include "editing/noteviewstate.h"

#include "document/song.h"
#include "song/document/part.h"

void KeepPartViewBar(const TTapeSong &song, const TPart &part, int32_t bar)
{
    // Every song is made mutable; the window holds it const for what it may not change.
    (void)song;
    const_cast<TPart &>(part).GridValues[0] = bar;
}
