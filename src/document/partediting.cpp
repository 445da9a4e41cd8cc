// Splitting, joining, growing, shrinking and moving parts, and copying
// ranges of the song into clips.
#include "document/song.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include "document/rangeclips.h"
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "song/document/clips.h"
#include "song/partkinds.h"

#include <algorithm>
#include <utility>

namespace {

// Moves the entries at or after the offset, from the end, to the front of
// the destination, their ticks made relative to the offset.
// The tail is taken from the back and put in front of the destination's
// entries in one pass (inserting each at the front would be quadratic).
template <class List> void MoveTail(List &source, List &destination, int32_t offset)
{
    // Both vectors are filled from the back, so reading them in reverse restores the order. The
    // source must be sorted by tick, since the loop stops at the first entry before the offset.
    std::vector<decltype(source.Extract(0))> tail, kept;   // both from the back
    for (int i = source.Count() - 1; i >= 0 && source.Item(i)->Tick >= offset; --i) {
        tail.push_back(source.Extract(i));
        tail.back()->Tick -= offset;
    }
    while (destination.Count() > 0)
        kept.push_back(destination.Extract(destination.Count() - 1));
    for (auto it = tail.rbegin(); it != tail.rend(); ++it)
        destination.Add(std::move(*it));
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        destination.Add(std::move(*it));
}

// Works like MoveTail, but Extract hands out the base type here, so the tick is reached by a cast
// that relies on the entries being TGraficCharCounter objects.
void MoveSymbolTail(TGraficCollection &source, TGraficCollection &destination, int32_t offset)
{
    std::vector<std::unique_ptr<TWoxObject>> tail, kept;   // both from the back
    for (int i = source.Count() - 1; i >= 0 && source.Entry(i)->Tick >= offset; --i) {
        tail.push_back(source.Extract(i));
        static_cast<TGraficCharCounter &>(*tail.back()).Tick -= offset;
    }
    while (destination.Count() > 0)
        kept.push_back(destination.Extract(destination.Count() - 1));
    for (auto it = tail.rbegin(); it != tail.rend(); ++it)
        destination.Add(std::move(*it));
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        destination.Add(std::move(*it));
}

// Every entry of the source into the destination at its tick + delta; the source ends empty.
template <class List> void AppendMoved(List &source, List &destination, int32_t delta)
{
    // Taking entries from the front hands them over in their old order, and the tick is changed
    // before AddInOrder places the entry by it.
    while (source.Count() > 0) {
        auto entry = source.Extract(0);
        entry->Tick = AddTicks(entry->Tick, delta);
        destination.AddInOrder(std::move(entry));
    }
}

// Differs from AppendMoved in giving the counters to MergeCounter, which JoinParts uses for notes
// and controllers.
void MergeMoved(TMidiCounterColl &source, TMidiCounterColl &destination, int32_t delta)
{
    while (source.Count() > 0) {
        auto counter = source.Extract(0);
        counter->Tick = AddTicks(counter->Tick, delta);
        destination.MergeCounter(std::move(counter));
    }
}

// Without settingsFlag the text options are those of mode 0 and notes are copied whatever that
// mode says; with it copyMode decides both.
TRangeCopyOptions PartClipOptions(int copyMode, bool settingsFlag)
{
    const TRangeCopySettings settings = TRangeCopySettings::ForMode(settingsFlag ? copyMode : 0);
    TRangeCopyOptions options;
    options.Notes = settingsFlag ? settings.Notes : true;
    options.Texts = settings.Texts;
    options.TextMode = settings.TextMode;
    return options;
}

TByteTable AllStatuses()
{
    TByteTable table;
    table.fill(1);
    return table;
}

// The selected parts of the used tracks, with their track numbers.
template <class F> void ForEachSelectedPart(const TTapeSong &song, F f)
{
    // Tracks are numbered from 1, parts from 0. The callback runs while the part list is being
    // walked, so it must not insert or remove parts.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        if (track.IsUnused())
            continue;
        for (int i = 0; i < track.Parts->Count(); ++i)
            if (track.Parts->Part(i)->Selected)
                f(t, *track.Parts->Part(i));
    }
}

// The part's last tick relative to its start, less a thirty-second of a quarter. At 96 ticks per
// quarter a part from 0 to 383 gives 383 - 3 = 380.
int32_t RepairLimit(const TPart &part)
{
    return AddTicks(AddTicks(part.PartEnd, -int64_t(part.PartStart)), -int64_t(TickerResolution.PPQ / 32));
}

} // namespace

// Cuts the part at the bar tick SnapTick finds and returns the second half, which is not yet in a
// track: the caller has to insert it. The given part becomes the first half. Entries exactly at
// the cut go to the new part, at tick 0.
std::unique_ptr<TPart> TTapeSong::SplitPart(TPart &part, int32_t tick, const std::string &name)
{
    int32_t bar = 0, snapped = 0;
    TaktArtList.SnapTick(tick, false, bar, snapped);
    // A cut at the part's start would leave the first half empty. Null is returned before anything
    // is changed.
    if (snapped <= part.PartStart || snapped > part.PartEnd)
        return nullptr;
    const int32_t oldFirst = part.StartTaktNr;
    const int32_t oldCount = part.TaktNum;
    // The halves count the bars as the part counted them; a part moved by
    // ticks alone counts from another bar than its ticks say, so neither half
    // counts less than the one bar it holds at least.
    auto created = std::make_unique<TPart>(
        name, snapped, part.PartEnd, NormalPart, BeatStyle,
        std::max<int32_t>(1, AddTicks(AddTicks(oldFirst, oldCount), -int64_t(bar) + 1)), bar - 1);
    // StartTaktNr counts the bars before the part, while bar is numbered from 1. A part with
    // StartTaktNr 4 and 8 bars cut at bar 9 keeps 9 - 4 - 1 = 4 bars; the new one gets 4 + 8 - 9 +
    // 1 = 4 and StartTaktNr 8.
    part.TaktNum = std::max<int32_t>(1, AddTicks(AddTicks(bar, -int64_t(oldFirst)), -1));
    // Shortened only now, since the new part took its end from the old PartEnd. The last tick
    // belongs to the part, hence the minus 1.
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

// Appends b to a. The entries leave b's lists, but b itself stays where it is, so removing it is
// left to the caller. b has to be the later part, as its end becomes the joined end.
void TTapeSong::JoinParts(TPart &a, TPart &b)
{
    // Ticks inside a part count from its start: with a at 0 and b at 1536, b's entry at tick 10
    // goes to 1546 in a.
    const int32_t d = AddTicks(b.PartStart, -int64_t(a.PartStart));
    a.PartEnd = b.PartEnd;
    a.TaktNum = AddTicks(a.TaktNum, b.TaktNum);
    MergeMoved(*b.Notes, *a.Notes, d);
    MergeMoved(*b.Ctrls, *a.Ctrls, d);
    // Runs after the new PartEnd is set and the notes are merged, because RepairLimit measures the
    // joined part and the notes of both halves have to be present.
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

// Returns how many of the wanted bars the part can grow before it meets the next part of its
// track. An unknown track, a part not in the track and the last part are not limited.
int32_t TTapeSong::MaxPartExtension(int trackNr, const TPart &part, int32_t bars)
{
    const TTrackHeader *track = Track(trackNr);
    if (!track)
        return bars;
    const int i = track->Parts->IndexOf(&part);
    if (i < 0 || i == track->Parts->Count() - 1)
        return bars;
    const TPart &next = *track->Parts->Part(i + 1);
    // The number of the part's last bar, counted from 1. With 4 bars from the song's start, 3
    // wanted and a next part whose StartTaktNr is 5, the new end would be bar 7, so 5 - 4 = 1 bar
    // is returned.
    const int32_t e = AddTicks(part.StartTaktNr, part.TaktNum);
    if (next.PartStart >= int64_t(TaktArtList.BarToTick(AddTicks(AddTicks(e, bars), 1))) - 1)
        return bars;
    return next.StartTaktNr - e;
}

// barDelta is negative for shrinking; the result is the same delta, or a smaller cut that spares
// the bar of the last event. A last event tick of 0 sets no limit.
int32_t TTapeSong::LimitPartShrink(const TPart &part, int32_t barDelta) const
{
    const int32_t t = part.LastEventTick();
    if (t == 0)
        return barDelta;
    int32_t bar = 0, snapped = 0;
    TaktArtList.SnapTick(t, false, bar, snapped);
    // For 8 bars from the song's start with the last event inside bar 3, c is 4 and e is 8. A
    // delta of -6 would leave 2 bars, fewer than c - 1 = 3, so -5 is returned.
    const int32_t c = snapped < t ? bar + 1 : bar;
    const int32_t e = AddTicks(part.StartTaktNr, part.TaktNum);
    return int64_t(e) + barDelta >= int64_t(c) - 1 ? barDelta : c - 1 - e;
}

void TTapeSong::CopyTrackRangeToPartClip(int trackNr, int32_t from, int32_t to, const TRangeCopyOptions &options,
                                         TPartClip &clip) const
{
    const TTrackHeader *track = Track(trackNr);
    // Thrown before the clip is touched, so a wrong track number leaves it as it was.
    if (!track)
        throw ERangeError(TrackNumberRangeText(std::to_string(trackNr)));
    clip.TrackType = track->TrackType;
    clip.Condition = track->Condition;
    clip.MidiChannel = track->MidiChannel;
    clip.HdrVolume = track->HdrVolume;
    clip.TrackName = track->TrackName;
    if (track->InstrDef)
        *clip.InstrDef = *track->InstrDef;
    // Lyrics of the parts go with text mode 0 and 2 to 7. Mode 1 is left out here;
    // CopyTrackRangeToClip copies the karaoke list for modes 0 and 1, so mode 0 takes both.
    const bool texts = options.Texts && (options.TextMode == 0 || (options.TextMode >= 2 && options.TextMode <= 7));
    const TByteTable allStatuses = AllStatuses();
    for (int i = 0; i < track->Parts->Count(); ++i) {
        const TPart &p = *track->Parts->Part(i);
        // The range excludes to, whereas PartEnd is the part's last tick, hence the different
        // comparisons.
        if (p.PartEnd < from || p.PartStart >= to)
            continue;
        // g and h bound the copy in ticks of the part, at is its place in the clip. For a range of
        // 384 to 1152 and a part from 768 to 1535, g is 0, h is 384, at is 384 and length is 384.
        const bool late = p.PartStart > from;
        const int32_t g = late ? 0 : from - p.PartStart;
        const int32_t h = std::min<int64_t>(int64_t(to) - p.PartStart, int64_t(p.PartEnd) - p.PartStart);
        const int32_t at = late ? p.PartStart - from : 0;
        const int32_t length = h - g;
        // A fresh clip for each part, so that entries of an earlier part are not pasted again at
        // the next part's place.
        TPartClip scratch;
        if (options.Notes) {
            p.Notes->CopyNotesInRange(g, h, *scratch.Notes);
            CopyCountersInRange(*p.Ctrls, g, h, allStatuses, *scratch.Ctrls);
            p.Sysex->CopyRange(g, h, *scratch.Sysex);
        }
        if (texts)
            p.Lyrics->CopyRange(g, h, options.TextMode, *scratch.Lyrics);
        // Symbols and metas do not depend on the options, unlike the lists above.
        p.Symbols->CopyRangeTo(g, h, *scratch.Symbols);
        p.Metas->CopyRange(g, h, *scratch.Metas);
        clip.Notes->RepeatInto(at, length, *scratch.Notes, 1);
        clip.Ctrls->RepeatInto(at, length, *scratch.Ctrls, 1);
        clip.Sysex->RepeatInto(at, length, *scratch.Sysex, 1);
        clip.Lyrics->RepeatInto(at, length, *scratch.Lyrics, 1);
        clip.Symbols->PasteRepeated(at, length, *scratch.Symbols, 1);
        clip.Metas->RepeatInto(at, length, *scratch.Metas, 1);
    }
    // Done once for the whole range, after the pieces of all parts are in the clip, with the
    // range's length as the limit.
    clip.Notes->RepairNotes(0, 0, to - from);
    // A length of 0 marks a clip without content. Sysex is asked for separately from ContentCount,
    // so a clip holding nothing else still gets its length.
    clip.ClipLength = clip.ContentCount() > 0 || !clip.Sysex->Empty() ? to - from : 0;
}

void TTapeSong::CopyTrackRangeToPartClip(int trackNr, int32_t from, int32_t to, int copyMode, bool settingsFlag,
                                         TPartClip &clip) const
{
    CopyTrackRangeToPartClip(trackNr, from, to, PartClipOptions(copyMode, settingsFlag), clip);
}

void TTapeSong::CopyPrintTrackRange(int32_t from, int32_t to, int copyMode, const TPrintTrackObject &printTrack,
                                    TTapeClip &clip) const
{
    const TRangeCopySettings settings = TRangeCopySettings::ForMode(copyMode);
    auto entry = std::make_unique<TPrintTrackRangeClip>();
    if (settings.Symbols)
        printTrack.TrackGraficList->CopyRangeTo(from, to, *entry->Clip.Symbols);
    if (settings.PrintTexts)
        printTrack.FreeTrackTextList->CopyRange(from, to, 0, *entry->Clip.Texts);
    // An entry is added even when the mode copies neither symbols nor texts, so each call leaves
    // one entry and their order follows the calls.
    clip.OtherList.Add(std::move(entry));
}

void TTapeSong::CopyArrangementRange(int32_t firstBar, int32_t barCount, int copyMode, const TScoreData &score,
                                     TTapeClip &clip) const
{
    uint16_t style = 0;
    int32_t from = 0, to = 0;
    TaktArtList.BarSignature(firstBar, style, from);
    // The start of the bar after the last one is the excluded end: bars 5 to 8 reach up to the
    // start of bar 9. The style is only needed to make the call.
    TaktArtList.BarSignature(AddTicks(firstBar, barCount), style, to);
    const TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
    for (int i = 0; i < tracks.Count(); ++i)
        CopyPrintTrackRange(from, to, copyMode, *tracks.Track(i), clip);
    // The global symbols are copied whatever copyMode says, unlike those of the print tracks.
    score.GlobalGraficList->CopyRangeTo(from, to, clip.Symbols);
}

void TTapeSong::CopyTrackRangeToClip(int trackNr, int32_t from, int32_t to, int copyMode,
                                     const TPrintTrackObject *printTrack, const TScoreData *score,
                                     TTapeClip &clip) const
{
    if (!Track(trackNr))
        throw ERangeError(TrackNumberRangeText(std::to_string(trackNr)));
    // Tracks count from 1 and part clips from 0, so track 7 goes to part clip 6.
    TPartClip &partClip = *clip.PartClip(trackNr - 1);
    CopyTrackRangeToPartClip(trackNr, from, to, copyMode, true, partClip);
    if (printTrack)
        CopyPrintTrackRange(from, to, copyMode, *printTrack, clip);
    if (score) {
        const TRangeCopySettings settings = TRangeCopySettings::ForMode(copyMode);
        if (settings.Texts && settings.TextMode < 2)
            KaraokeList.CopyRange(from, to, 0, clip.KaraokeTexts);
        if (settings.Chords)
            ChordList.CopyRange(from, to, 0, clip.ChordTexts);
        if (settings.ScoreSymbols)
            score->GlobalGraficList->CopyRangeTo(from, to, clip.Symbols);
    }
    // Set even when the range held nothing, so the track counts as copied; the clip's length below
    // still tells whether there is content.
    partClip.Used = true;
    clip.ClipLength = clip.HasContent() ? to - from : 0;
}

void TTapeSong::CopyBarsToClip(int32_t firstBar, int32_t barCount, int copyMode, bool settingsFlag,
                                TTapeClip &clip) const
{
    uint16_t style = 0;
    int32_t from = 0, to = 0;
    TaktArtList.BarSignature(firstBar, style, from);
    TaktArtList.BarSignature(AddTicks(firstBar, barCount), style, to);
    clip.Clear();

    // The signatures of the range, its first bar numbered 1.
    const TTaktArtFeld *before = nullptr;
    bool atStart = false;
    for (int i = 0; i < TaktArtList.Count(); ++i) {
        const TTaktArtFeld &field = *TaktArtList.Field(i);
        // The list runs in tick order, so before ends as the last signature starting ahead of the
        // range, the one in force at its start.
        if (field.beginC < from) {
            before = &field;
            continue;
        }
        if (field.beginC >= to)
            continue;
        atStart = atStart || field.beginC == from;
        // Bars are renumbered from the range's first bar: with firstBar 5, a signature starting at
        // bar 7 gets 7 - 5 + 1 = 3. LastNum is kept from falling below that, and an open end stays
        // NoTick instead of being shifted.
        const int32_t firstNum = AddTicks(AddTicks(field.FirstNum, -int64_t(firstBar)), 1);
        clip.TaktArtList.InsertSorted(std::make_unique<TTaktArtFeld>(
            field.beginC - from, field.endC == NoTick ? NoTick : AddTicks(field.endC, -int64_t(from)),
            field.FieldStyle(), firstNum, std::max(firstNum, AddTicks(AddTicks(field.LastNum, -int64_t(firstBar)), 1)),
            field.Aufteilung));
    }
    // When no signature starts right at the range, the one in force is repeated at tick 0, ahead
    // of the others; otherwise the clip's first bars would have no signature. Its bar numbers are
    // provisional until Renumber runs.
    if (!atStart && before) {
        auto head = std::make_unique<TTaktArtFeld>(0, NoTick, before->FieldStyle(), 1, 1, before->Aufteilung);
        clip.TaktArtList.Insert(0, std::move(head));
    }
    clip.TaktArtList.Renumber();

    // What is copied besides the signatures comes from these stored settings; copyMode only
    // reaches the parts.
    const TBarCopySettings settings = TBarCopySettings::Read();
    if (settings.GlobalCtrls)
        CopyCountersInRange(GlobalCtrlColl, from, to, AllStatuses(), clip.TempoMap);
    if (settings.Keys)
        TuneList.CopyKeysInRange(from, to, clip.TuneList);
    if (settings.Metas)
        MetaEvents.CopyRange(from, to, clip.Metas);
    if (settings.Sysex)
        SysExColl.CopyRange(from, to, clip.Sysex);
    if (settings.Karaoke && settings.TextMode < 2)
        KaraokeList.CopyRange(from, to, 0, clip.KaraokeTexts);
    if (settings.Chords)
        ChordList.CopyRange(from, to, 0, clip.ChordTexts);
    if (settings.Parts)
        for (int t = 1; t <= TrackCount; ++t)
            if (Used(t) || Track(t)->Parts->Count() > 0)
                CopyTrackRangeToPartClip(t, from, to, copyMode, !settingsFlag, *clip.PartClip(t - 1));
    clip.ClipLength = clip.HasContent() ? to - from : 0;
}

TPart *TTapeSong::PartCoveringMovedRange(const TPart &part, int trackNr, int32_t barDelta)
{
    // as_const selects the const overload, without which this function would call itself
    // endlessly. Dropping const again is allowed because the song is not const here.
    return const_cast<TPart *>(std::as_const(*this).PartCoveringMovedRange(part, trackNr, barDelta));
}

const TPart *TTapeSong::PartCoveringMovedRange(const TPart &part, int trackNr, int32_t barDelta) const
{
    if (!Track(trackNr))
        return nullptr;
    // Bar numbers start at 1 and StartTaktNr at 0. StartTaktNr 4 moved by 2 bars gives bar 7, and
    // with 3 bars the range ends before bar 10.
    const int32_t first = AddTicks(AddTicks(part.StartTaktNr, barDelta), 1);
    const int32_t from = TaktArtList.BarToTick(first);
    const int32_t to = TaktArtList.BarToTick(AddTicks(first, part.TaktNum));
    const TPart *target = GetPartAtTick(trackNr, from);
    // One part has to cover the whole moved range; two adjoining parts do not count. PartEnd is
    // the last tick, so reaching to - 1 is enough.
    return target && int64_t(target->PartEnd) >= int64_t(to) - 1 ? target : nullptr;
}

bool TTapeSong::PartFitsInTrack(const TPart &part, int trackNr, bool ignoreSelected, int32_t barDelta) const
{
    if (!Track(trackNr))
        return false;
    const int32_t first = AddTicks(AddTicks(part.StartTaktNr, barDelta), 1);
    // A move ahead of the song's first bar is refused here, before a bar number below 1 is turned
    // into a tick.
    if (first < 1)
        return false;
    const int32_t from = TaktArtList.BarToTick(first);
    const int32_t to = TaktArtList.BarToTick(AddTicks(first, part.TaktNum)) - 1;
    return TrackRangeFreeOfUnselected(trackNr, from, to, ignoreSelected);
}

// With nothing selected the answer is true and count is 0, so callers have to look at count as
// well. The walk goes on after a failure to keep count complete. A target track that does not
// exist counts as not covered.
bool TTapeSong::AllSelectedPartsCovered(int trackDelta, int32_t barDelta, int &count) const
{
    count = 0;
    bool all = true;
    ForEachSelectedPart(*this, [&](int t, const TPart &part) {
        ++count;
        if (!PartCoveringMovedRange(part, t + trackDelta, barDelta))
            all = false;
    });
    return all;
}

// The counterpart for free space: nothing selected means not blocked, with count 0, while a target
// outside the tracks or before the first bar means blocked.
bool TTapeSong::AnySelectedPartBlocked(int trackDelta, int32_t barDelta, bool ignoreSelected, int &count) const
{
    count = 0;
    bool blocked = false;
    ForEachSelectedPart(*this, [&](int t, const TPart &part) {
        ++count;
        if (!PartFitsInTrack(part, t + trackDelta, ignoreSelected, barDelta))
            blocked = true;
    });
    return blocked;
}

bool TTapeSong::AnySelectedPartExtensionLimited(int32_t bars, int &count)
{
    count = 0;
    bool limited = false;
    ForEachSelectedPart(*this, [&](int t, const TPart &part) {
        ++count;
        // The parts are measured one by one against the next part in their own track, selected or
        // not.
        if (MaxPartExtension(t, part, bars) < bars)
            limited = true;
    });
    return limited;
}

bool TTapeSong::AnySelectedPartTooShort(int32_t bars, int &count) const
{
    count = 0;
    bool tooShort = false;
    ForEachSelectedPart(*this, [&](int, const TPart &part) {
        ++count;
        // At least one bar must remain, so cutting as many bars as the part has is already too
        // much. The return leaves only this callback; the remaining parts are still counted.
        if (bars >= part.TaktNum) {
            tooShort = true;
            return;
        }
        // The part would end before the bar line bars before its end.
        const int32_t end = AddTicks(part.StartTaktNr, part.TaktNum);
        // For StartTaktNr 4, 8 bars and a cut of 3, end is 12 and the cut lies at the start of bar
        // 10: bars 5 to 9 stay, and an event at or after that tick is in the way.
        const int32_t cut = TaktArtList.BarToTick(AddTicks(AddTicks(end, -int64_t(bars)), 1));
        const bool hasContent = part.Notes->Count() > 0 || part.Ctrls->Count() > 0 || part.Symbols->Count() > 0 ||
                                part.Sysex->Count() > 0;
        if (hasContent && part.LastEventTick() >= cut)
            tooShort = true;
    });
    return tooShort;
}

void TTapeSong::MoveSongSysexToPart()
{
    TTrackHeader *track = nullptr;
    // Counts down, so the last track that has parts is taken; without such a track nothing
    // happens.
    for (int t = TrackCount; t >= 1 && !track; --t)
        if (Track(t)->Parts->Count() > 0)
            track = Track(t);
    if (!track)
        return;
    TPart *part = track->Parts->Part(0);
    // The song's messages carry ticks from the song's start, so they need a part starting at 0. If
    // the first part starts later, a new one fills the space before it, up to the tick ahead of
    // its start.
    if (part->PartStart != 0) {
        auto created = std::make_unique<TPart>("SysexMSG", 0, part->PartStart - 1, NormalPart, BeatStyle,
                                               part->StartTaktNr, 0);
        // The pointer is taken before the ownership passes to the track.
        part = created.get();
        track->InsertPart(std::move(created));
    }
    part->Sysex = TSysexCounterColl::CreateCopy(SysExColl);
}
