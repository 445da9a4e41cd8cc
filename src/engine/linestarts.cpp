/*
 * Works out what each print track brings into a new line: its key and clef, the slurs still open,
 * the bellows direction and the last bar shown before. One StartOf finds the line's first bar and
 * hands it to the other, which goes through the print tracks. Open slurs come from a scan kept per
 * track, which remembers how far it has read, so lines asked for in rising order read each note
 * once. ResumeScan may move that mark and therefore has to run before ScanOpenSlurs. Slurs and
 * bellows can build on the previous line's start, so starts are best made in line order.
 */
#include "engine/linestarts.h"

#include "document/song.h"
#include "engine/notelayout.h"
#include "engine/scoresetup.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <algorithm>

TLineStarts::TLineStarts(const TScoreSetup &setup) : setup_(setup) {}

void TLineStarts::ResumeScan(TScan &scan, const TPageLineObject &previous, const TLineStart *previousStart,
                             int32_t tick) const
{
    // Seeding is only for a scan that has read nothing, marked by INT32_MIN, or has read past the
    // tick. The previous start must follow on from its own line before, since after a jump its
    // slur list is filtered and would lose slurs for good.
    if (!resume_ || (scan.Frontier != INT32_MIN && scan.Frontier <= tick) || !previousStart ||
        !previousStart->FollowsOn || !previous.Bars || previous.Bars->Count() == 0)
        return;
    const int32_t from = previous.Bars->Bar(0)->StartTick;
    const TTrackStart *before = previousStart->Of(scan.Track);
    if (!before || from > tick)
        return;
    // The saved slurs are those open at the previous line's first tick, so reading goes on from
    // exactly there and the notes before it are skipped.
    scan.Open = before->Slurs;
    scan.Frontier = from;
}

// Afterwards Open holds the slurs that start before the tick and end at or after it, and the
// frontier stands at the tick.
void TLineStarts::ScanOpenSlurs(TScan &scan, const TPrintTrackObject &track, int32_t tick)
{
    // A scan can't run backwards, because slurs that ended on the way have been dropped; an
    // earlier tick starts again from nothing.
    if (scan.Frontier > tick) {
        scan.Open.clear();
        scan.Frontier = INT32_MIN;
    }
    const TTrackHeader *header = setup_.Song ? setup_.Song->Track(track.TrackNr) : nullptr;
    if (header && header->Parts)
        for (int p = 0; p < header->Parts->Count(); ++p) {
            const TPart &part = *header->Parts->Part(p);
            if (!part.Notes)
                continue;
            // Counter ticks count from the part's start: frontier 1920 in a part starting at 960
            // searches from 960. The difference is taken in 64 bits because an INT32_MIN frontier
            // would overflow.
            const int64_t from = int64_t(scan.Frontier) - part.PartStart;
            int c = from <= 0 ? 0 : part.Notes->LowerBound(int32_t(std::min<int64_t>(from, INT32_MAX)));
            for (; c < part.Notes->Count(); ++c) {
                const TMidiCounter &counter = *part.Notes->Counter(c);
                const int32_t start = part.PartStart + counter.Tick;
                // A note exactly on the tick belongs to the line that begins there. It is left for
                // the next scan, which starts at this same tick, so no note is missed or taken
                // twice.
                if (start >= tick)
                    break;
                ++notesScanned_;
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    const TMidiMsg &note = *counter.Msgs.Msg(m);
                    if (note.EffectiveStatus() != 0x90 || !note.Attributes)
                        continue;
                    const auto *bow = dynamic_cast<const TBogenAttribut *>(
                        note.Attributes->GetAttribut(setup_.ArrangementNr, true, akBogen));
                    if (!bow || bow->TickDelta <= 0 || !setup_.DrumNoteMapped(track, note.Data1))
                        continue;
                    const int32_t end = int32_t(std::min<int64_t>(int64_t(start) + bow->TickDelta, INT32_MAX));
                    // The entry points into the song's own notes and attributes, so kept scans
                    // hold only as long as those objects do.
                    scan.Open.push_back({start, end, bow, &note});
                }
            }
        }
    // A slur ending exactly on the tick stays, as it still reaches the new line's first note: at
    // tick 1920 an end of 1920 is kept and 1919 is dropped.
    std::erase_if(scan.Open, [tick](const TOpenSlur &slur) { return slur.End < tick; });
    scan.Frontier = tick;
}

TLineStart TLineStarts::StartOf(const TPageLineObject &line, const TPageLineObject *previous,
                                const TLineStart *previousStart, const TNoteLayout &layout)
{
    if (!line.Bars || line.Bars->Count() == 0 || !setup_.Score || !setup_.Score->PrintSection ||
        !setup_.Score->PrintSection->PrintTrackList) {
        TLineStart start;
        start.FirstBar = line.FirstBar;
        return start;
    }
    return StartOf(*line.Bars->Bar(0), previous, previousStart, layout);
}

TLineStart TLineStarts::StartOf(const TBarInfoObject &first, const TPageLineObject *previous,
                                const TLineStart *previousStart, const TNoteLayout &layout)
{
    TLineStart start;
    start.FirstBar = first.Ordinal;
    if (!setup_.Score || !setup_.Score->PrintSection || !setup_.Score->PrintSection->PrintTrackList)
        return start;
    const bool previousBars = previous && previous->Bars && previous->Bars->Count() > 0;
    // After a jump only the slurs starting on the line before go on.
    const bool jump =
        previousBars && previous->Bars->Bar(previous->Bars->Count() - 1)->BarNumber + 1 != first.BarNumber;
    auto shownBefore = [&](int32_t tick) {
        if (!jump)
            return true;
        for (int b = 0; b < previous->Bars->Count(); ++b)
            if (tick >= previous->Bars->Bar(b)->StartTick && tick < previous->Bars->Bar(b)->EndTick())
                return true;
        return false;
    };
    start.FollowsOn = previousBars && !jump;
    const TPrintTrackList &tracks = *setup_.Score->PrintSection->PrintTrackList;
    // A negative count would turn into a huge size when converted, so it is raised to zero first.
    start.Tracks.reserve(size_t(std::max(tracks.Count(), 0)));
    for (int t = 0; t < tracks.Count(); ++t) {
        const TPrintTrackObject &track = *tracks.Track(t);
        TTrackStart s;
        s.Track = &track;
        s.Key = setup_.StaffKeyAtBar(track, first.BarNumber);
        s.Clef = HeaderClefsAt(track, first.StartTick).Type;
        if (previousBars) {
            // Found from the notes alone, so that any line carries in what a
            // run from the score's start carries.
            auto scan = std::find_if(scans_.begin(), scans_.end(), [&](const TScan &x) { return x.Track == &track; });
            if (scan == scans_.end())
                scan = scans_.insert(scans_.end(), TScan{&track, INT32_MIN, {}});
            ResumeScan(*scan, *previous, previousStart, first.StartTick);
            ScanOpenSlurs(*scan, track, first.StartTick);
            // Only the copy for this line is filtered. The scan keeps its full set, which later
            // lines need.
            for (const TOpenSlur &slur : scan->Open)
                if (shownBefore(slur.Start))
                    s.Slurs.push_back(slur);
        }
        if (previous) {
            const TPageLineTrackObject *before = nullptr;
            for (int i = 0; i < previous->StaffCount(); ++i)
                if (previous->Staff(i)->PrintTrack == &track)
                    before = previous->Staff(i);
            if (before && track.KeyType == 12) {
                // A staff not shown on the line before took no state over.
                const TTrackStart *carried = previousStart ? previousStart->Of(&track) : nullptr;
                // The direction at the end of the line before depends on the one it began with, so
                // it is handed on from start to start; without a carried state it begins as not
                // pushed.
                s.BellowsPushed =
                    layout.BellowsAtLineEnd(*before, before->Visible && carried && carried->BellowsPushed);
            }
            // A track whose staff was absent or hidden on the line before keeps the default
            // previous bar.
            if (before && before->Visible && previousBars) {
                const TBarInfoObject &last = *previous->Bars->Bar(previous->Bars->Count() - 1);
                s.PreviousBar = {last.Ordinal, last.StartTick, last.Length};
            }
        }
        start.Tracks.push_back(std::move(s));
    }
    return start;
}
