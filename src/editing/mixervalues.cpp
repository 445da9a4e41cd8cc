#include "editing/mixervalues.h"

#include "document/song.h"

void FollowMixerValues(const TTapeSong &song, const TInstrLib &library, int32_t tick)
{
    // Every song is made mutable; the values are no change of the music.
    const_cast<TTapeSong &>(song).UpdateMixerValues(library, tick);
}
