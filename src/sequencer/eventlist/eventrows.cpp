/*
 * Builds the list of event rows for a song's selected parts and keeps that list up to date.
 * BuildEventRows walks the selected parts, then the song-wide lists within the ticks those parts
 * cover, and hands every row to a TRowCollector, which sorts them by tick and pass rank. Each row
 * keeps its rank, and SpliceNoteRows relies on it: after an edit it rebuilds one part's note rows
 * and merges them into the existing order without a full build. The lookups at the end search the
 * finished list, and those that use binary search need it sorted by tick. Rows point into the
 * song's own messages, entries and parts, so they are usable only while those live.
 */
#include "sequencer/eventlist/eventrows.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "foundation/midibytes.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"

#include <algorithm>
#include <utility>

namespace {

// Where a pass puts its rows among the rows placed earlier at their tick.
enum class TPlacing { Before, After };

// Rows are gathered pass by pass and then put in order once: by tick, then
// by the pass's place (later "before" passes first, later "after" passes
// last), then in the order each pass made them.
class TRowCollector {
public:
    // The buffers stay from build to build (GUI thread only): a rebuild after
    // every edit then touches no fresh memory for them.
    TRowCollector() : keys_(KeyBuffer()), rows_(RowBuffer())
    {
        // The buffers are static and shared by all collectors, so a second collector made while
        // one is still filling would empty the first one's rows. SpliceNoteRows keeps its
        // collector in an inner block for its short life.
        keys_.clear();
        rows_.clear();
    }
    // Drops the moved-from rows but keeps the buffer's capacity for the next build.
    ~TRowCollector() { rows_.clear(); }
    TRowCollector(const TRowCollector &) = delete;
    TRowCollector &operator=(const TRowCollector &) = delete;
    void BeginPass(TPlacing placing)
    {
        ++pass_;
        // Each later pass lies further from zero, so it lands outside all earlier ones. Passes
        // After, Before, After, Before get ranks 1, -2, 3, -4 and show at one tick in the order
        // -4, -2, 1, 3.
        rank_ = placing == TPlacing::Before ? -pass_ : pass_;
    }
    // A pass placed as an earlier build placed it.
    void BeginPassAt(int32_t rank) { rank_ = rank; }
    void Add(TEditObj row)
    {
        row.Rank = rank_;
        // Order is the row's index in rows_, taken before the push. It serves both as the last
        // sort criterion and as the way back from the sorted key to its row.
        keys_.push_back({row.Tick, rank_, int32_t(rows_.size())});
        rows_.push_back(std::move(row));
    }
    // The small keys are sorted, and each row then moved once into its place.
    std::vector<TEditObj> Finish()
    {
        std::sort(keys_.begin(), keys_.end(), [](const TKey &a, const TKey &b) {
            if (a.Tick != b.Tick)
                return a.Tick < b.Tick;
            if (a.Rank != b.Rank)
                return a.Rank < b.Rank;
            // std::sort is not stable, so this index is what keeps rows of one pass and tick in
            // the order they were added.
            return a.Order < b.Order;
        });
        std::vector<TEditObj> rows;
        rows.reserve(keys_.size());
        for (const TKey &k : keys_)
            rows.push_back(std::move(rows_[size_t(k.Order)]));
        return rows;
    }

private:
    struct TKey {
        int32_t Tick;
        int32_t Rank;
        int32_t Order;
    };
    static std::vector<TKey> &KeyBuffer()
    {
        static std::vector<TKey> buffer;
        return buffer;
    }
    static std::vector<TEditObj> &RowBuffer()
    {
        static std::vector<TEditObj> buffer;
        return buffer;
    }
    std::vector<TKey> &keys_;
    std::vector<TEditObj> &rows_;
    int32_t pass_ = 0;
    int32_t rank_ = 0;
};

// Keeps the message pointer and also copies its bytes, so the row still holds the values it was
// built from if the message changes later. The message must not be null; part is null for
// song-wide rows.
TEditObj MsgRow(uint8_t kind, int32_t tick, const TMidiMsg *msg, int track, const TPart *part)
{
    TEditObj row;
    row.Kind = kind;
    row.Tick = tick;
    row.Msg = msg;
    row.Track = track;
    row.Part = part;
    row.Status = msg->Status;
    row.Data1 = msg->Data1;
    row.Data2 = msg->Data2;
    row.Flags = msg->GetFlags();
    return row;
}

// Messages longer than this show as a note that they are long.
constexpr int32_t LongestShownSysex = 15;
constexpr int32_t LongestShownMeta = 30;

// An entry without a message gets length 0 and no text. Above the limit only the length is set,
// and Shown stays empty.
void CopySysex(TEditObj &row, const TSysexCounter &entry)
{
    row.Length = entry.Msg ? entry.Msg->MessageLength() : 0;
    if (entry.Msg && row.Length <= LongestShownSysex)
        row.Shown = entry.Msg->GetHexText();
}

void CopyMeta(TEditObj &row, const TMetaStrCounter &entry)
{
    row.MetaType = entry.MetaType;
    row.Length = entry.DataLen();
    if (row.Length <= LongestShownMeta)
        row.Shown = entry.GetDataText();
}

// The ticks at which messages of one key stand, with what stands there.
struct TKeyTick {
    int32_t Tick;
    bool HasOn = false;
    bool HasOff = false;
    uint8_t OffVelocity = 0;   // of the first note-off there
};

// A note-on is a note when the next tick holding messages of its key holds a
// note-off (which ends every note of the key begun before it); a note-off
// at a tick ends nothing when the tick before with messages of its key holds
// no note-on. On and off are judged by their effective status.
void AddNoteRows(TRowCollector &rows, const TMidiCounterColl &notes, int track, const TPart &part)
{
    // First pass: for each of the 128 keys, the part-relative ticks that hold a note-on or
    // note-off. Entries are merged only with the last one, so this relies on the counters coming
    // in ascending tick order.
    std::array<std::vector<TKeyTick>, 128> keys;
    for (const TMidiCounter *counter : notes)
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            const uint8_t status = m->EffectiveStatus();
            // Data1 indexes the array of 128 keys, so larger values must be kept out here; the
            // second pass lists them as lone rows.
            if ((status != 0x90 && status != 0x80) || m->Data1 > 127)
                continue;
            auto &list = keys[m->Data1];
            if (list.empty() || list.back().Tick != counter->Tick)
                list.push_back({counter->Tick});
            if (status == 0x90)
                list.back().HasOn = true;
            else if (!list.back().HasOff) {
                list.back().HasOff = true;
                list.back().OffVelocity = m->Data2;
            }
        }
    // Second pass: one cursor per key into its tick list. The cursors only move forward, so
    // finding each message's neighbours needs no search.
    std::array<size_t, 128> at{};
    for (const TMidiCounter *counter : notes) {
        const int32_t tick = part.PartStart + counter->Tick;
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            const uint8_t status = m->EffectiveStatus();
            if (status != 0x90 && status != 0x80) {
                TEditObj row = MsgRow(erChannel, tick, m, track, &part);
                // Rows from the controller list have the same kind, so this flag records that the
                // message came from the note list.
                row.FromNoteList = true;
                rows.Add(std::move(row));
                continue;
            }
            if (m->Data1 > 127) {
                rows.Add(MsgRow(status == 0x90 ? erLoneOn : erLoneOff, tick, m, track, &part));
                continue;
            }
            const auto &list = keys[m->Data1];
            size_t &i = at[m->Data1];
            // Stops without a bounds check because the first pass entered this very tick for the
            // key.
            while (list[i].Tick < counter->Tick)
                ++i;
            if (status == 0x90) {
                // Looks only at the key's next tick, so an off at the same tick as the on belongs
                // to an earlier note. With key 60 on at 0, on at 48 and off at 96, the first on is
                // a lone on, since tick 48 holds no off, and the second is a note ending at 96.
                if (i + 1 < list.size() && list[i + 1].HasOff) {
                    TEditObj row = MsgRow(erNote, tick, m, track, &part);
                    row.OffTick = part.PartStart + list[i + 1].Tick;
                    row.OffVelocity = list[i + 1].OffVelocity;
                    rows.Add(std::move(row));
                } else
                    rows.Add(MsgRow(erLoneOn, tick, m, track, &part));
            } else if (i == 0 || !list[i - 1].HasOn)
                rows.Add(MsgRow(erLoneOff, tick, m, track, &part));
        }
    }
}

// Works on the kind of status alone: key pressure, controllers and channel pressure share one
// filter, and a status without a case here is listed whatever the filters say.
bool ChannelMsgListed(const TMidiMsg &m, const TEventFilters &filters)
{
    switch (StatusOf(m.Status)) {
    case 0xC0: return filters[efPrograms];
    case 0xA0:
    case 0xB0:
    case 0xD0: return filters[efControllers];
    case 0xE0: return filters[efPitchBend];
    default: return true;
    }
}

// Adds a row for each entry from one tick to the other, both ends included; make turns an entry
// pointer into its row.
template <class List, class Make>
void AddEntries(TRowCollector &rows, const List &list, int32_t from, int32_t to, Make make)
{
    for (const auto *entry : list)
        if (entry->Tick >= from && entry->Tick <= to)
            rows.Add(make(entry));
}

// The next selected part of a used track after the cursor (track, part
// index), as the song hands them out; false at the end.
bool NextSelected(const TTapeSong &song, int &track, int &index, const TPart *&part)
{
    // index is the last part handed out, so the search resumes one after it. Moving to another
    // track resets it to -1 so that track starts at its first part; callers begin with track 1 and
    // index -1.
    for (; track <= TTapeSong::TrackCount; ++track, index = -1) {
        const TTrackHeader *header = song.Track(track);
        if (!header || header->IsUnused())
            continue;
        const TPartList &parts = *header->Parts;
        for (int i = index + 1; i < parts.Count(); ++i)
            if (parts.Part(i)->Selected) {
                index = i;
                part = parts.Part(i);
                return true;
            }
    }
    part = nullptr;
    return false;
}

}  // namespace

// Rows of parts get song ticks by adding the part's start, while the song-wide lists already hold
// song ticks. The order of the BeginPass calls decides how rows at one tick stand, so moving a
// block changes the list's order.
TEventRows BuildEventRows(const TTapeSong &song, const TEventFilters &filters)
{
    TEventRows result;
    TRowCollector rows;
    int32_t lowest = NoTick;
    int32_t highest = -1;
    int track = 1;
    int index = -1;
    const TPart *part = nullptr;
    while (NextSelected(song, track, index, part)) {
        // The range spans from the earliest start to the latest end, so song-wide events in gaps
        // between selected parts are listed too.
        lowest = std::min(lowest, part->PartStart);
        highest = std::max(highest, part->PartEnd);
        const bool first = result.PartCount == 0;
        if (first)
            result.FirstTrack = track;
        ++result.PartCount;
        if (filters[efNotes] && part->Notes) {
            // The first part's notes go after and those of later parts before. A single part with
            // everything shown gets notes 1, controllers -2, sysex 3 and metas -4, so at one tick
            // its metas come first, then controllers, notes and sysex.
            rows.BeginPass(first ? TPlacing::After : TPlacing::Before);
            AddNoteRows(rows, *part->Notes, track, *part);
        }
        if (part->Ctrls) {
            rows.BeginPass(TPlacing::Before);
            for (const TMidiCounter *counter : *part->Ctrls)
                for (int j = 0; j < counter->Msgs.Count(); ++j) {
                    const TMidiMsg *m = counter->Msgs.Msg(j);
                    if (ChannelMsgListed(*m, filters))
                        rows.Add(MsgRow(erChannel, part->PartStart + counter->Tick, m, track, part));
                }
        }
        if (filters[efSysex] && part->Sysex) {
            rows.BeginPass(TPlacing::After);
            for (const TSysexCounter *entry : *part->Sysex) {
                TEditObj row;
                row.Kind = erPartSysex;
                row.Tick = part->PartStart + entry->Tick;
                row.Track = track;
                row.Part = part;
                row.Sysex = entry;
                CopySysex(row, *entry);
                rows.Add(std::move(row));
            }
        }
        if (part->Metas) {
            rows.BeginPass(TPlacing::Before);
            for (const TMetaStrCounter *entry : *part->Metas) {
                TEditObj row;
                row.Kind = erMeta;
                row.Tick = part->PartStart + entry->Tick;
                row.Track = track;
                row.Part = part;
                row.Meta = entry;
                CopyMeta(row, *entry);
                rows.Add(std::move(row));
            }
        }
    }
    // With no part selected both bounds still have their starting values, and the song-wide lists
    // are then taken from tick 0 up to NoTick.
    if (lowest == NoTick)
        lowest = 0;
    if (highest == -1)
        highest = NoTick;

    auto text = [](uint8_t kind) {
        // kind is captured by value because the returned lambda is used after the outer call has
        // ended.
        return [kind](const TStrCounter *entry) {
            TEditObj row;
            row.Kind = kind;
            row.Tick = entry->Tick;
            row.Text = entry;
            row.Shown = entry->Text;
            return row;
        };
    };
    if (filters[efChords]) {
        rows.BeginPass(TPlacing::After);
        AddEntries(rows, song.ChordList, lowest, highest, text(erChord));
    }
    if (filters[efLyrics]) {
        rows.BeginPass(TPlacing::After);
        AddEntries(rows, song.KaraokeList, lowest, highest, text(erLyric));
    }
    if (filters[efGlobal]) {
        rows.BeginPass(TPlacing::Before);
        for (const TMidiCounter *counter : song.GlobalCtrlColl) {
            if (counter->Tick < lowest || counter->Tick > highest)
                continue;
            for (int j = 0; j < counter->Msgs.Count(); ++j) {
                const TMidiMsg *m = counter->Msgs.Msg(j);
                // Only the tempo itself: a message of status 17 beside it holds its exact value.
                if (m->Status == TGlobalCtrlColl::TempoStatus)
                    rows.Add(MsgRow(erChannel, counter->Tick, m, -1, nullptr));
            }
        }
        rows.BeginPass(TPlacing::Before);
        AddEntries(rows, song.MetaEvents, lowest, highest, [](const TMetaStrCounter *entry) {
            TEditObj row;
            row.Kind = erMeta;
            row.Tick = entry->Tick;
            row.Meta = entry;
            CopyMeta(row, *entry);
            return row;
        });
    }
    rows.BeginPass(TPlacing::Before);
    // Entry 0 gets no row, and this pass depends on no filter. The key's value is kept in Data1.
    for (int i = 1; i < song.TuneList.Count(); ++i) {
        const TTonartObj *key = song.TuneList.Entry(i);
        if (key->Tick < lowest || key->Tick > highest)
            continue;
        TEditObj row;
        row.Kind = erKey;
        row.Tick = key->Tick;
        row.Key = key;
        row.Data1 = key->Tonart;
        rows.Add(std::move(row));
    }
    rows.BeginPass(TPlacing::After);
    AddEntries(rows, song.SysExColl, lowest, highest, [](const TSysexCounter *entry) {
        TEditObj row;
        row.Kind = erSongSysex;
        row.Tick = entry->Tick;
        row.Sysex = entry;
        CopySysex(row, *entry);
        return row;
    });
    result.Rows = rows.Finish();
    return result;
}

// Returns false, with rows and splice untouched, when the part has no note list or no note rows
// yet, since there is then no rank to place new rows by. On success splice holds the changed range
// as half-open indexes: First to OldEnd in the old list became First to NewEnd in the new one.
bool SpliceNoteRows(std::vector<TEditObj> &rows, int track, const TPart &part, TRowSplice &splice)
{
    const auto ofPart = [&](const TEditObj &row) { return row.Part == &part && row.Track == track && row.FromNotes(); };
    const auto first = std::find_if(rows.begin(), rows.end(), ofPart);
    if (first == rows.end() || !part.Notes)
        return false;
    const int32_t rank = first->Rank;
    // One past the part's last note row, as base() of a reverse iterator points just behind the
    // element found.
    const auto last = std::find_if(rows.rbegin(), rows.rend(), ofPart).base();
    std::vector<TEditObj> fresh;
    {
        TRowCollector collector;
        collector.BeginPassAt(rank);
        AddNoteRows(collector, *part.Notes, track, part);
        fresh = collector.Finish();
    }
    // The rows stand by tick and then by their pass's rank: the part's new
    // rows go among the others there, within the span of its old and new rows.
    const auto before = [](const TEditObj &row, int32_t tick, int32_t rank) {
        return row.Tick < tick || (row.Tick == tick && row.Rank < rank);
    };
    auto lo = first, hi = last;
    if (!fresh.empty()) {
        // Widens the span when new rows fall outside the old ones. The start moves back to the
        // first row that must follow the first new row.
        lo = std::min(lo, std::partition_point(rows.begin(), first, [&](const TEditObj &row) {
                              return before(row, fresh.front().Tick, rank);
                          }));
        // With rank + 1 the test also passes rows of the same rank at that tick, so the span ends
        // behind everything that belongs before or beside the last new row.
        hi = std::max(hi, std::partition_point(last, rows.end(), [&](const TEditObj &row) {
                              return before(row, fresh.back().Tick, rank + 1);
                          }));
    }
    std::vector<TEditObj> merged;
    merged.reserve(size_t(hi - lo) + fresh.size());
    auto added = fresh.begin();
    for (auto it = lo; it != hi; ++it) {
        if (ofPart(*it))
            continue;
        for (; added != fresh.end() && before(*added, it->Tick, it->Rank); ++added)
            merged.push_back(std::move(*added));
        // Copied, not moved, because the old rows are compared with the merged ones further down.
        merged.push_back(*it);
    }
    for (; added != fresh.end(); ++added)
        merged.push_back(std::move(*added));

    // The rows that differ: the span less what begins and ends it unchanged.
    const size_t span = size_t(hi - lo);
    size_t same = 0;
    while (same < span && same < merged.size() && lo[ptrdiff_t(same)] == merged[same])
        ++same;
    size_t sameEnd = 0;
    // Both limits subtract same, so the equal tail can't overlap the equal head when rows repeat.
    while (sameEnd < span - same && sameEnd < merged.size() - same &&
           hi[-ptrdiff_t(sameEnd) - 1] == merged[merged.size() - sameEnd - 1])
        ++sameEnd;
    const size_t at = size_t(lo - rows.begin());
    // With the span at row 100, 10 old and 11 merged rows, 4 equal at the front and 5 at the end,
    // First is 104, OldEnd 105 and NewEnd 106: one row was replaced by two.
    splice.First = at + same;
    splice.OldEnd = at + span - sameEnd;
    splice.NewEnd = at + merged.size() - sameEnd;

    // In place, the rows after the span moved once at most.
    const size_t common = std::min(span, merged.size());
    // Positions are counted from rows.begin() by index from here on, since the insert below may
    // reallocate and invalidate lo and hi. In the example 10 rows are overwritten and the eleventh
    // inserted at 110.
    std::move(merged.begin(), merged.begin() + ptrdiff_t(common), rows.begin() + ptrdiff_t(at));
    if (merged.size() > span)
        rows.insert(rows.begin() + ptrdiff_t(at + span), std::make_move_iterator(merged.begin() + ptrdiff_t(span)),
                    std::make_move_iterator(merged.end()));
    else if (merged.size() < span)
        rows.erase(rows.begin() + ptrdiff_t(at + merged.size()), rows.begin() + ptrdiff_t(at + span));
    return true;
}

// Finds the first row from start on with the given kind at or after the tick. Status 255 accepts
// any channel message and is ignored for other kinds. When nothing matches, the result is not -1
// but at least the row count, so callers must compare it with the size.
int FindRowFrom(const std::vector<TEditObj> &rows, int32_t tick, int start, uint8_t kind, uint8_t status)
{
    const int count = int(rows.size());
    for (int i = std::max(start, 0); i < count; ++i) {
        const TEditObj &row = rows[size_t(i)];
        if (row.Tick < tick || row.Kind != kind)
            continue;
        if (kind == erChannel && status != 255 && StatusOf(row.Status) != status)
            continue;
        return i;
    }
    return std::max(start, count);
}

// Searches only among rows at the row's own tick, so an event that has since moved to another tick
// is not found and gives -1.
int RowOfEvent(const std::vector<TEditObj> &rows, const TEditObj &row)
{
    auto it = std::lower_bound(rows.begin(), rows.end(), row.Tick, [](const TEditObj &r, int32_t t) { return r.Tick < t; });
    for (; it != rows.end() && it->Tick == row.Tick; ++it)
        if (it->SameEvent(row))
            return int(it - rows.begin());
    return -1;
}

// The last row at or before the tick, or -1 if the list is empty or starts later. With rows at 0,
// 96, 96 and 192, tick 96 gives row 2 and tick 50 gives row 0.
int RowAtPosition(const std::vector<TEditObj> &rows, int32_t tick)
{
    auto it = std::partition_point(rows.begin(), rows.end(), [tick](const TEditObj &r) { return r.Tick <= tick; });
    return int(it - rows.begin()) - 1;
}

int PartIndexOf(const TTapeSong &song, int track, const TPart *part)
{
    const TTrackHeader *header = song.Track(track);
    if (!header || !part || !header->Parts)
        return -1;
    return header->Parts->IndexOf(part);
}

// Finds the note or channel row a mark stands for; rows of other kinds, lone note-ons among them,
// never match. Gives -1 when the mark's track or part index no longer exists or no row fits.
int FindRowOfMark(const TTapeSong &song, const std::vector<TEditObj> &rows, const TMarkedMidiObj &mark)
{
    // Tempo marks carry the song tick; the others the part-relative tick of
    // the part at their index in their track.
    const bool tempo = mark.Kind == 16;
    const TPart *part = nullptr;
    if (!tempo) {
        const TTrackHeader *header = song.Track(mark.TrackKey);
        if (!header || !header->Parts || mark.Owner < 0 || mark.Owner >= header->Parts->Count())
            return -1;
        part = header->Parts->Part(mark.Owner);
    }
    const int32_t tick = part ? part->PartStart + mark.PositionKey : mark.PositionKey;
    auto it = std::lower_bound(rows.begin(), rows.end(), tick, [](const TEditObj &r, int32_t t) { return r.Tick < t; });
    for (; it != rows.end() && it->Tick == tick; ++it) {
        if (it->Kind != erNote && it->Kind != erChannel)
            continue;
        // For a tempo mark part is null, which matches only song-wide rows. Those have track -1,
        // so the track is compared only when there is a part.
        if (it->Part != part || (part && it->Track != mark.TrackKey))
            continue;
        if (it->Status != mark.Status || it->Data1 != mark.Data1)
            continue;
        // A note's mark may hold another velocity than the note-on's; other
        // messages match on both data bytes.
        if (it->Kind == erChannel && it->Data2 != mark.Data2 && !tempo)
            continue;
        return int(it - rows.begin());
    }
    return -1;
}
