/*
 * Refuses a song whose content reaches past the last bar allowed. The limit is worked out once
 * from the song's own time map as an exclusive tick, and the latest tick of each checked list or
 * part is held against it. Song-wide lists come first, then the parts track by track, and the
 * first breach throws, so the error names one item only. The song itself is not changed.
 */
#include "document/files/songbounds.h"

#include "document/song.h"
#include "foundation/errors.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/ticklist.h"
#include "song/maps/timesigmap.h"

#include <algorithm>

namespace {

// The latest tick of a list's entries, offset by a part's start; -1 for none.
template <class List> int64_t LatestTick(const List &list, int64_t offset = 0)
{
    // An empty list yields -1, which stays below the limit, so it passes. Sums are 64-bit because
    // a part's start plus an entry's tick may exceed 32 bits.
    int64_t latest = -1;
    for (const auto *entry : list)
        latest = std::max(latest, offset + entry->Tick);
    return latest;
}

[[noreturn]] void ThrowBeyondLastBar(const TTapeSong &song, const std::string &path, const std::string &what,
                                     int64_t tick)
{
    // Clamped before the narrowing cast, which could otherwise wrap; for such ticks the message
    // names the bar of LastSongTick.
    const int32_t bar = song.TaktArtList.BarAtTick(int32_t(std::min<int64_t>(tick, LastSongTick)));
    throw EReadError(path + ": " +
                     ErrorText(17114, "%1 liegt in Takt %2, nach Takt %3, dem letzten eines Songs", what,
                               std::to_string(bar), std::to_string(LastSongBarNumber)));
}

} // namespace

int32_t SongTickLimit(const TTapeSong &song)
{
    const TTaktArtListe &map = song.TaktArtList;
    const int32_t lastStart = map.BarToTick(LastSongBarNumber);
    const TTaktArtFeld *field = map.FieldAtTick(lastStart);
    // Without a usable start for the last bar, only the general tick bound applies.
    if (!field || lastStart <= 0)
        return NoTick;
    // A bar length below 1 counts as 1, so the last bar's first tick stays allowed. With a start
    // of 1000 and 384 ticks per bar the limit is 1384: tick 1383 passes, 1384 is refused.
    return int32_t(std::min<int64_t>(int64_t(lastStart) + std::max(field->TicksPerBar, 1), NoTick));
}

void CheckSongWithinLastBar(const TTapeSong &song, const std::string &path)
{
    const int64_t limit = SongTickLimit(song);
    const auto check = [&](int64_t latest, const std::string &what) {
        if (latest >= limit)
            ThrowBeyondLastBar(song, path, what, latest);
    };
    check(LatestTick(song.KaraokeList), ErrorText(17115, "Ein Karaoke-Text", {}));
    check(LatestTick(song.ChordList), ErrorText(17116, "Ein Akkord", {}));
    check(LatestTick(song.MetaEvents), ErrorText(17117, "Ein Meta-Ereignis", {}));
    check(LatestTick(song.SysExColl), ErrorText(17118, "Eine SysEx-Meldung", {}));
    check(LatestTick(song.GlobalCtrlColl), ErrorText(17119, "Ein Tempo", {}));
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = song.Track(t);
        if (!track || !track->Parts)
            continue;
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            const std::string what = ErrorText(17120, "Teil %1 der Spur %2", std::to_string(i + 1), std::to_string(t));
            // The larger of the two, so a part whose end lies before its start is still judged by
            // its start.
            check(std::max<int64_t>(part.PartStart, part.PartEnd), what);
            check(part.LastEventTick(), ErrorText(17121, "Ein Ereignis in %1", what));
            // Lyrics and metas count their ticks from the part's start, which is added to compare
            // them with the song's limit.
            check(LatestTick(*part.Lyrics, part.PartStart), ErrorText(17122, "Ein Liedtext in %1", what));
            check(LatestTick(*part.Metas, part.PartStart), ErrorText(17123, "Ein Meta-Ereignis in %1", what));
        }
    }
}
