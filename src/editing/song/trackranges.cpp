/*
 * Deletes, inserts and pastes time and events in the parts of a track, and repeats this over
 * several tracks for a staff. The helpers in the namespace change the song directly and record
 * nothing usable for undo. The functions after it wrap them: they take a TPartTailSnapshot before
 * the first change, call the helpers and pass the caller's compound to Finish. When a helper
 * refuses, they return without Finish, so the compound gets no entry from the snapshot. Song ticks
 * are turned into ticks from the part's start where a content operation needs them.
 */
#include "editing/song/trackranges.h"

#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/noteappliers.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/staffspans.h"
#include "editing/events/textoperations.h"
#include "editing/trackoperations.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/partkinds.h"

#include <algorithm>

namespace trackranges {

// The content operations record what they change; the range operations
// record the parts whole instead, so these records are dropped.
class TScratch {
public:
    TScratch() : record(NewCompound(0)) {}
    TUndoBasisObject &operator*() { return *record; }

private:
    std::unique_ptr<TUndoBasisObject> record;
};

TPart *PartHolding(TTapeSong &song, int32_t track, int32_t tick)
{
    // PartEnd is the part's last tick, so it still counts as inside. The result is null for a
    // missing track as well as for a tick between parts.
    TTrackHeader *header = song.Track(track);
    for (int i = 0; header && i < header->Parts->Count(); ++i) {
        TPart *part = header->Parts->Part(i);
        if (part->PartStart <= tick && tick <= part->PartEnd)
            return part;
    }
    return nullptr;
}

void CutNotesAt(TTapeSong &song, int32_t track, TPart &part, int32_t tick)
{
    // At the part's first tick there is nothing before the cut, so it is skipped. A range that
    // ends one past PartEnd is skipped too, as no part of a note has to be kept behind it.
    if (tick > part.PartStart && tick <= part.PartEnd) {
        TScratch scratch;
        SplitNotesAt(*scratch, song, track, tick - part.PartStart, part);
    }
}

void ClearSpan(TTapeSong &song, int32_t track, bool removeTime, bool keepSymbols, int32_t ticks, int32_t tick,
               TPart &part)
{
    // The range is half-open, from tick up to but not including tick + ticks. Notes, controllers
    // and system exclusive events go in either case, texts and symbols only without keepSymbols.
    // removeTime has an effect only when keepSymbols is false.
    if (ticks <= 0)
        return;
    DeleteNotesInRange(song, track, part, ticks, tick);
    DeleteCtrlsInRange(song, track, part, ticks, tick);
    DeleteSysexInRange(song, track, part, ticks, tick);
    if (!keepSymbols) {
        DeleteTextsInRange(song, track, part, 0, ticks, tick);
        // Symbol ticks count from the part's start: with the part at 1920 and the range at 3840
        // over 1920 ticks, symbols from 1920 to 3839 go. The loop runs backwards so that a
        // deletion does not shift entries still to be visited.
        const int64_t from = int64_t(tick) - part.PartStart, to = from + ticks;
        for (int i = part.Symbols->Count() - 1; i >= 0; --i)
            if (part.Symbols->Entry(i)->Tick >= from && part.Symbols->Entry(i)->Tick < to)
                part.Symbols->DeleteItem(i);
        // Closing the time comes last, because the deletions above find their events by the ticks
        // they had before.
        if (removeTime)
            DeletePartTime(song, part, ticks, int32_t(from));
    }
}

void ShiftLaterParts(TTapeSong &song, int32_t track, int32_t after, int32_t ticks, int32_t bars, bool fromTick)
{
    TTrackHeader &header = *song.Track(track);
    for (int i = 0; i < header.Parts->Count(); ++i) {
        TPart &part = *header.Parts->Part(i);
        // Negative ticks and bars move the parts earlier. fromTick decides whether a part starting
        // exactly at the tick moves: yes when bars are inserted there, no when bars are deleted.
        if (part.PartStart > after || (fromTick && part.PartStart == after))
            ShiftPart(song, track, part, bars, ticks);
    }
}

void SplitLive(TTapeSong &song, int32_t track, int32_t tick)
{
    TScratch scratch;
    DoSplitPartsAt(*scratch, song, track, tick);
}

bool OpenGap(TTapeSong &song, int32_t track, int32_t ticks, int32_t tick, int32_t bars, int32_t bar, TPart &part)
{
    int32_t grow = 0;
    // The part has to grow only by the bars that its free end cannot take. For a part over bars 1
    // to 4 and 2 bars inserted at bar 3, a last event in bar 2 leaves 2 free bars and grow is 0,
    // one in bar 3 leaves 1 and grow is 1, one in bar 4 leaves none and grow is 2.
    if (!part.CanPasteAt(tick - part.PartStart, 1, ticks, 0)) {
        const int32_t first = part.StartTaktNr + 1, count = part.TaktNum;
        const int32_t last = part.LastEventTick();
        if (int64_t(part.PartStart) + last < tick)
            grow = bars - (first + count - bar);
        else
            grow = bars - (first + count - song.TaktArtList.BarAtTick(part.PartStart + last) - 1);
        grow = std::max(grow, 0);
        // This refusal comes before the first change, so the callers can return without recording
        // anything.
        if (grow > 0 && song.MaxPartExtension(track, part, grow) < grow)
            return false;
    }
    // MovePartBy lengthens the part here. It goes first so that the events pushed back by the
    // inserted time have room.
    if (grow > 0)
        MovePartBy(song, part, grow);
    InsertPartTime(song, part, ticks, tick - part.PartStart);
    return true;
}

void PasteEventsLive(TTapeSong &song, int32_t track, bool withLyrics, int32_t repetitions, int32_t tick,
                     const TPartClip &clip, TPart &part)
{
    TScratch scratch;
    for (int32_t r = 0; r < repetitions; ++r) {
        // Each repetition starts one ClipLength after the one before: a clip of 1920 ticks at 3840
        // goes to 3840, 5760 and 7680. The product is taken in 64 bits so that many repetitions do
        // not overflow it.
        const int32_t at = AddTicks(tick, int64_t(r) * clip.ClipLength);
        PasteNotesToPart(*scratch, song, track, at, clip, part);
        PasteCtrlsToPart(*scratch, song, track, at, clip, part);
        PasteSymbolsToPart(*scratch, song, track, at, clip, part);
        PasteSysexToPart(*scratch, song, track, at, clip, part);
        if (withLyrics)
            PasteLyricsToPart(*scratch, song, track, at, clip, part);
    }
}

bool PasteBarsLive(TTapeSong &song, int32_t track, int mode, bool openGap, const TPartClip &clip,
                   int32_t repetitions, int32_t bar, TPart &part)
{
    const int64_t length = int64_t(clip.ClipLength) * repetitions;
    const int32_t start = song.TaktArtList.BarToTick(bar);
    if (length <= 0 || start + length >= NoTick)
        return false;
    // Mode 0 makes room first when openGap is set, mode 2 empties the range, and otherwise the
    // clip is laid over what is there. The gap is counted in bars from the paste bar to the bar
    // found for the end of the paste.
    if (openGap && mode == 0) {
        int32_t endBar = 0, snapped = 0;
        song.TaktArtList.SnapTick(int32_t(start + length), false, endBar, snapped);
        if (!OpenGap(song, track, int32_t(length), start, std::max(endBar - bar, 0), bar, part))
            return false;
    }
    // Has to come before the paste, or it would delete the new events as well. Texts and symbols
    // already in the range stay.
    if (mode == 2)
        ClearSpan(song, track, false, true, int32_t(length), start, part);
    PasteEventsLive(song, track, true, repetitions, start, clip, part);
    return true;
}

}   // namespace trackranges

using namespace trackranges;

void RemovePartRangeContent(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool removeTime,
                            bool keepSymbols, int32_t ticks, int32_t tick, TPart &part)
{
    // Unlike DoDeletePartRange this does not cut notes at the edges of the range first.
    TPartTailSnapshot snapshot(song, track, part.PartStart);
    ClearSpan(song, track, removeTime, keepSymbols, ticks, tick, part);
    snapshot.Finish(compound);
}

void DoDeletePartRange(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool removeTime, bool keepSymbols,
                       int32_t ticks, int32_t startTick, TPart &part)
{
    TPartTailSnapshot snapshot(song, track, part.PartStart);
    // Splitting the notes at both edges lets the pieces outside the range survive when a note
    // reaches across an edge.
    CutNotesAt(song, track, part, startTick);
    CutNotesAt(song, track, part, AddTicks(startTick, ticks));
    ClearSpan(song, track, removeTime, keepSymbols, ticks, startTick, part);
    snapshot.Finish(compound);
}

void DoDeleteTrackRange(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool recordTime,
                        bool deleteSpan, int32_t ticks, int32_t startTick, int32_t bars)
{
    TTrackHeader *header = song.Track(track);
    if (!header || header->Parts->Count() == 0 || ticks <= 0)
        return;
    const int32_t end = AddTicks(startTick, ticks);
    TPartTailSnapshot snapshot(song, track, startTick);
    TPart *part = PartHolding(song, track, startTick);
    // When one part contains the whole range, its content is edited and the part stays. Otherwise
    // the range reaches over part borders or gaps, and whole parts are removed instead.
    if (part && end <= part->PartEnd) {
        CutNotesAt(song, track, *part, startTick);
        CutNotesAt(song, track, *part, end);
        if (deleteSpan) {
            ClearSpan(song, track, recordTime, false, ticks, startTick, *part);
            // A negative count shortens the part. At least one bar remains: deleting 3 bars from a
            // part of 3 takes off only 2.
            if (recordTime)
                MovePartBy(song, *part, -std::min(bars, part->TaktNum - 1));
        } else {
            ClearSpan(song, track, false, true, ticks, startTick, *part);
        }
    } else {
        // After both splits a part lies either wholly inside the range or wholly outside it.
        // PartEnd is inclusive, so a part ending at end - 1 is inside. The loop runs backwards
        // because removal shifts the later indices.
        SplitLive(song, track, startTick);
        SplitLive(song, track, end);
        for (int i = header->Parts->Count() - 1; i >= 0; --i) {
            const TPart &p = *header->Parts->Part(i);
            if (p.PartStart >= startTick && p.PartEnd < end)
                RemovePartFromTrack(song, track, p);
        }
    }
    // Without deleteSpan the emptied time stays and later parts keep their place. With it, a part
    // that began at the end of the range moves to startTick.
    if (deleteSpan)
        ShiftLaterParts(song, track, startTick, -ticks, -bars, false);
    snapshot.Finish(compound);
}

bool DoInsertPartGap(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t ticks, int32_t tick,
                     int32_t bars, int32_t bar, TPart &part)
{
    // The last tick of the part is still a valid place for the gap; one past it is not.
    if (!song.Track(track) || ticks <= 0 || tick < part.PartStart || tick > part.PartEnd)
        return false;
    TPartTailSnapshot snapshot(song, track, part.PartStart);
    if (!OpenGap(song, track, ticks, tick, bars, bar, part))
        return false;
    snapshot.Finish(compound);
    return true;
}

void DoInsertEmptyBarsInTrack(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t ticks,
                              int32_t tick, int32_t bars)
{
    TTrackHeader *header = song.Track(track);
    if (!header || header->Parts->Count() == 0 || ticks <= 0)
        return;
    TPartTailSnapshot snapshot(song, track, tick);
    TPart *holding = PartHolding(song, track, tick);
    if (holding && holding->PartStart == tick)
        holding = nullptr;   // a part starting at the tick moves with the bars
    // The later parts move away first, which clears the space the holding part grows into. A note
    // sounding across the tick is then split, so that its second piece moves with the inserted
    // time.
    ShiftLaterParts(song, track, tick, ticks, bars, true);
    if (holding) {
        CutNotesAt(song, track, *holding, tick);
        MovePartBy(song, *holding, bars);
        InsertPartTime(song, *holding, ticks, tick - holding->PartStart);
    } else {
        // With no part running across the tick, the last one in the list that ends before it is
        // lengthened by the inserted bars instead.
        TPart *before = nullptr;
        for (int i = 0; i < header->Parts->Count(); ++i)
            if (header->Parts->Part(i)->PartEnd < tick)
                before = header->Parts->Part(i);
        if (before)
            MovePartBy(song, *before, bars);
    }
    snapshot.Finish(compound);
}

bool DoPasteBarsToTrack(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int mode, bool openGap,
                        const TPartClip &clip, int32_t repetitions, int32_t bar, TPart &part)
{
    if (!song.Track(track) || repetitions < 1 || bar < 1)
        return false;
    TPartTailSnapshot snapshot(song, track, part.PartStart);
    if (!PasteBarsLive(song, track, mode, openGap, clip, repetitions, bar, part))
        return false;
    snapshot.Finish(compound);
    return true;
}

void PasteClipEvents(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool withLyrics,
                     int32_t repetitions, int32_t tick, const TPartClip &clip, TPart &part)
{
    if (!song.Track(track))
        return;
    TPartTailSnapshot snapshot(song, track, part.PartStart);
    PasteEventsLive(song, track, withLyrics, repetitions, tick, clip, part);
    snapshot.Finish(compound);
}

void PasteTrackClipAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, const TPartClip &clip,
                      int32_t repetitions, int32_t length, int32_t tick, int32_t bars, int32_t bar)
{
    if (!song.Track(track) || bar < 1 || bars < 1)
        return;
    TPart *part = PartHolding(song, track, tick);
    if (!part) {
        // The header of an unused track is recorded before the new part is made, so that undo
        // finds the header as it was. What DoNewPart records goes to the scratch compound, since
        // the snapshot covers the part.
        if (song.Track(track)->IsUnused())
            RecordTrackHeader(compound, song, track);
        TScratch scratch;
        TPartTailSnapshot snapshot(song, track, tick);
        part = DoNewPart(*scratch, song, song.TaktArtList.BarToTick(bar), "Clip", bars, bar - 1, track,
                         AddTicks(tick, int64_t(length) - 1));
        if (part)
            PasteBarsLive(song, track, 0, false, clip, repetitions, bar, *part);
        snapshot.Finish(compound);
        return;
    }
    // Mode 0 without a gap merges the clip into the existing part; nothing there is moved or
    // cleared.
    DoPasteBarsToTrack(compound, song, track, 0, false, clip, repetitions, bar, *part);
}

TPart *PasteClipIntoTrackAtBar(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool withLyrics,
                               const TPartClip &clip, int32_t repetitions, int32_t length, int32_t bar)
{
    TTrackHeader *header = song.Track(track);
    if (!header || bar < 1 || repetitions < 1 || length <= 0)
        return nullptr;
    const int32_t start = song.TaktArtList.BarToTick(bar);
    const int64_t end = int64_t(start) + int64_t(repetitions) * length;
    if (end >= NoTick)
        return nullptr;
    if (header->IsUnused() || header->Parts->Count() == 0) {
        // The header has to be recorded before SetupTrack overwrites it with the clip's
        // instrument, channel and volume. The name gets the track number added, so a clip from
        // "Piano" pasted to track 3 gives "Piano 3".
        RecordTrackHeader(compound, song, track);
        SetupTrack(song, track, clip.TrackName + " " + std::to_string(track), true, clip.InstrDef.get(),
                   clip.MidiChannel, clip.HdrVolume, clip.Condition & uint8_t(~NTC_None), clip.TrackType);
    }
    TPartTailSnapshot snapshot(song, track, start);
    TPart *part = PartHolding(song, track, start);
    if (!part) {
        // The part covers the whole bars the paste reaches.
        int32_t endBar = 0, snapped = 0;
        song.TaktArtList.SnapTick(int32_t(end), true, endBar, snapped);
        // The tick before the snapped end decides the last bar, so a paste ending on a bar line
        // does not add an empty bar. Two times 1920 ticks from bar 3 in 4/4 at 480 per quarter end
        // at 7680; tick 7679 is in bar 4, and the part gets 2 bars.
        const int32_t lastBar = std::max(song.TaktArtList.BarAtTick(std::max(snapped - 1, start)), bar);
        auto created = std::make_unique<TPart>("Clip", start, song.TaktArtList.BarToTick(lastBar + 1) - 1,
                                               NormalPart, 1, lastBar - bar + 1, bar - 1);
        // The track takes ownership of the part in the next call; the raw pointer is kept for the
        // paste and for the caller.
        part = created.get();
        AddPartToTrack(song, track, std::move(created));
    }
    PasteEventsLive(song, track, withLyrics, repetitions, start, clip, *part);
    snapshot.Finish(compound);
    return part;
}

void DoDeleteStaffBars(TUndoBasisObject &record, TTapeSong &song, const std::vector<int32_t> &tracks,
                       int32_t arrangement, int32_t staffIndex, int32_t length, int32_t tick, int32_t bars)
{
    for (int32_t track : tracks)
        DoDeleteTrackRange(record, song, track, true, true, length, tick, bars);
    // A negative staff index or arrangement means that only the tracks change.
    if (staffIndex >= 0 && arrangement >= 0 && length > 0)
        DoRemoveStaffSpan(record, song, arrangement, length, tick, staffIndex);
}

bool DoInsertStaffBars(TUndoBasisObject &record, TTapeSong &song, const std::vector<int32_t> &tracks,
                       int32_t arrangement, int32_t staffIndex, int32_t length, int32_t tick, int32_t bars)
{
    const int before = record.Items.Count();
    for (int32_t track : tracks)
        DoInsertEmptyBarsInTrack(record, song, track, length, tick, bars);
    // If no track added an entry, for example because none of them has parts, the staff is left
    // alone too and the caller learns that nothing was inserted.
    if (record.Items.Count() == before)
        return false;
    if (staffIndex >= 0 && arrangement >= 0)
        DoInsertStaffSpan(record, song, arrangement, length, tick, staffIndex);
    return true;
}
