// Splitting, joining, growing and shrinking parts.
#include "document/song.h"

#include "foundation/tickresolution.h"
#include "song/document/clips.h"
#include "song/partkinds.h"

#include <algorithm>

namespace {

// Moves the entries at or after the offset, from the end, to the front of
// the destination, their ticks made relative to the offset.
template <class List> void MoveTail(List &source, List &destination, int32_t offset)
{
    for (int i = source.Count() - 1; i >= 0 && source.Item(i)->Tick >= offset; --i) {
        auto entry = source.Extract(i);
        entry->Tick -= offset;
        destination.Insert(0, std::move(entry));
    }
}

void MoveSymbolTail(TGraficCollection &source, TGraficCollection &destination, int32_t offset)
{
    for (int i = source.Count() - 1; i >= 0 && source.Entry(i)->Tick >= offset; --i) {
        auto entry = source.Extract(i);
        static_cast<TGraficCharCounter &>(*entry).Tick -= offset;
        destination.Insert(0, std::move(entry));
    }
}

// Every entry of the source into the destination at its tick + delta; the source ends empty.
template <class List> void AppendMoved(List &source, List &destination, int32_t delta)
{
    while (source.Count() > 0) {
        auto entry = source.Extract(0);
        entry->Tick = AddTicks(entry->Tick, delta);
        destination.AddInOrder(std::move(entry));
    }
}

void MergeMoved(TMidiCounterColl &source, TMidiCounterColl &destination, int32_t delta)
{
    while (source.Count() > 0) {
        auto counter = source.Extract(0);
        counter->Tick = AddTicks(counter->Tick, delta);
        destination.MergeCounter(std::move(counter));
    }
}

int32_t RepairLimit(const TPart &part)
{
    return AddTicks(AddTicks(part.PartEnd, -int64_t(part.PartStart)), -int64_t(TickerResolution.PPQ / 32));
}

} // namespace

std::unique_ptr<TPart> TTapeSong::SplitPart(TPart &part, int32_t tick, const std::string &name)
{
    int32_t bar = 0, snapped = 0;
    TaktArtList.SnapTick(tick, false, bar, snapped);
    if (snapped <= part.PartStart || snapped > part.PartEnd)
        return nullptr;
    const int32_t oldFirst = part.StartTaktNr;
    const int32_t oldCount = part.TaktNum;
    auto created = std::make_unique<TPart>(name, snapped, part.PartEnd, NormalPart, BeatStyle,
                                           AddTicks(AddTicks(oldFirst, oldCount), -int64_t(bar) + 1), bar - 1);
    part.TaktNum = AddTicks(AddTicks(bar, -int64_t(oldFirst)), -1);
    part.PartEnd = snapped - 1;
    const int32_t offset = snapped - part.PartStart;
    MoveTail(*part.Notes, *created->Notes, offset);
    MoveTail(*part.Ctrls, *created->Ctrls, offset);
    MoveTail(*part.Sysex, *created->Sysex, offset);
    MoveSymbolTail(*part.Symbols, *created->Symbols, offset);
    MoveTail(*part.Lyrics, *created->Lyrics, offset);
    MoveTail(*part.Metas, *created->Metas, offset);
    return created;
}

void TTapeSong::JoinParts(TPart &a, TPart &b)
{
    const int32_t d = AddTicks(b.PartStart, -int64_t(a.PartStart));
    a.PartEnd = b.PartEnd;
    a.TaktNum = AddTicks(a.TaktNum, b.TaktNum);
    MergeMoved(*b.Notes, *a.Notes, d);
    MergeMoved(*b.Ctrls, *a.Ctrls, d);
    a.Notes->RepairNotes(0, 0, RepairLimit(a));
    AppendMoved(*b.Sysex, *a.Sysex, d);
    while (b.Symbols->Count() > 0) {
        auto entry = b.Symbols->Extract(0);
        auto &symbol = static_cast<TGraficCharCounter &>(*entry);
        symbol.Tick = AddTicks(symbol.Tick, d);
        a.Symbols->Add(std::move(entry));
    }
    AppendMoved(*b.Lyrics, *a.Lyrics, d);
    AppendMoved(*b.Metas, *a.Metas, d);
}

int32_t TTapeSong::MaxPartExtension(int trackNr, const TPart &part, int32_t bars)
{
    const TTrackHeader *track = Track(trackNr);
    if (!track)
        return bars;
    const int i = track->Parts->IndexOf(&part);
    if (i < 0 || i == track->Parts->Count() - 1)
        return bars;
    const TPart &next = *track->Parts->Part(i + 1);
    const int32_t e = AddTicks(part.StartTaktNr, part.TaktNum);
    if (next.PartStart >= int64_t(TaktArtList.BarToTick(AddTicks(AddTicks(e, bars), 1))) - 1)
        return bars;
    return next.StartTaktNr - e;
}

int32_t TTapeSong::LimitPartShrink(const TPart &part, int32_t barDelta) const
{
    const int32_t t = part.LastEventTick();
    if (t == 0)
        return barDelta;
    int32_t bar = 0, snapped = 0;
    TaktArtList.SnapTick(t, false, bar, snapped);
    const int32_t c = snapped < t ? bar + 1 : bar;
    const int32_t e = AddTicks(part.StartTaktNr, part.TaktNum);
    return int64_t(e) + barDelta >= int64_t(c) - 1 ? barDelta : c - 1 - e;
}

void TTapeSong::CopyTrackRangeToPartClip(int trackNr, int32_t from, int32_t to, const TRangeCopyOptions &options,
                                         TPartClip &clip) const
{
    const TTrackHeader *track = Track(trackNr);
    if (!track)
        throw ERangeError("Spurnummer außerhalb von 1..64: " + std::to_string(trackNr));
    clip.TrackType = track->TrackType;
    clip.Condition = track->Condition;
    clip.MidiChannel = track->MidiChannel;
    clip.HdrVolume = track->HdrVolume;
    clip.TrackName = track->TrackName;
    *clip.InstrDef = *track->InstrDef;
    const bool texts = options.Texts && (options.TextMode == 0 || (options.TextMode >= 2 && options.TextMode <= 7));
    TByteTable allStatuses;
    allStatuses.fill(1);
    for (int i = 0; i < track->Parts->Count(); ++i) {
        const TPart &p = *track->Parts->Part(i);
        if (p.PartEnd < from || p.PartStart >= to)
            continue;
        const bool late = p.PartStart > from;
        const int32_t g = late ? 0 : from - p.PartStart;
        const int32_t h = std::min<int64_t>(int64_t(to) - p.PartStart, int64_t(p.PartEnd) - p.PartStart);
        const int32_t at = late ? p.PartStart - from : 0;
        const int32_t length = h - g;
        TPartClip scratch;
        if (options.Notes) {
            p.Notes->CopyNotesInRange(g, h, *scratch.Notes);
            CopyCountersInRange(*p.Ctrls, g, h, allStatuses, *scratch.Ctrls);
            p.Sysex->CopyRange(g, h, *scratch.Sysex);
        }
        if (texts)
            p.Lyrics->CopyRange(g, h, options.TextMode, *scratch.Lyrics);
        p.Symbols->CopyRangeTo(g, h, *scratch.Symbols);
        p.Metas->CopyRange(g, h, *scratch.Metas);
        clip.Notes->RepeatInto(at, length, *scratch.Notes, 1);
        clip.Ctrls->RepeatInto(at, length, *scratch.Ctrls, 1);
        clip.Sysex->RepeatInto(at, length, *scratch.Sysex, 1);
        clip.Lyrics->RepeatInto(at, length, *scratch.Lyrics, 1);
        clip.Symbols->PasteRepeated(at, length, *scratch.Symbols, 1);
        clip.Metas->RepeatInto(at, length, *scratch.Metas, 1);
    }
    clip.Notes->RepairNotes(0, 0, to - from);
    clip.ClipLength = clip.ContentCount() > 0 || !clip.Sysex->Empty() ? to - from : 0;
}
