/*
 * Creates, removes, moves, lengthens, joins, splits and transposes the parts of a song's tracks
 * and records the changes for undo. Most operations fill a record and carry it out with the same
 * function that ApplyPartUndo calls later, so doing and redoing take one path. Records find parts
 * by track and start tick, not by pointer, so their entries must match the state the track is in
 * when they are applied. Parts out of a track are owned by an entry of their record. Bars of a
 * part count from 0, while BarToTick counts them from 1, hence the many + 1.
 */
#include "editing/partoperations.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/noteoperations.h"
#include "editing/songbars.h"
#include "editing/trackoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "foundation/tickresolution.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"
#include "song/partkinds.h"

#include <algorithm>
#include <utility>

namespace partoperations {

// Calls f for the slurs and ties of the message; an attribute of those types that is not a
// TBogenAttribut is passed over.
template <class F>
void ForEachBow(TMidiMsg &msg, F f)
{
    if (!msg.Attributes)
        return;
    for (int i = 0; i < msg.Attributes->Count(); ++i) {
        TMainAttribut *attribute = msg.Attributes->Attr(i);
        if (attribute->Type != akBogen && attribute->Type != akTie)
            continue;
        if (auto *bow = dynamic_cast<TBogenAttribut *>(attribute))
            f(*bow);
    }
}

// Hands f a setter and the present value for each key of the part: first the message's own key,
// then the two end keys of each of its bows. PartNoteKeys reads and SwapPartNoteKeys writes by
// this one walk, so its order is what ties a stored number to its place.
template <class F>
void ForEachKey(TPart &part, F f)
{
    TMidiCounterColl &notes = *part.Notes;
    for (int i = 0; i < notes.Count(); ++i) {
        TMidiList &msgs = notes.Counter(i)->Msgs;
        for (int j = 0; j < msgs.Count(); ++j) {
            TMidiMsg &msg = *msgs.Msg(j);
            f([&msg](int32_t key) { msg.Data1 = uint8_t(key); }, int32_t(msg.Data1));
            ForEachBow(msg, [&](TBogenAttribut &bow) {
                f([&bow](int32_t key) { bow.EndRelKey = key; }, bow.EndRelKey);
                f([&bow](int32_t key) { bow.EndAbsKey = key; }, bow.EndAbsKey);
            });
        }
    }
}

TTrackHeader *TrackOf(TTapeSong &song, int32_t track)
{
    return song.Track(track);
}

// Puts the parts held into the track and holds the ones taken out instead.
void ExchangeParts(TTapeSong &song, TPartSwapInfos &entry, const std::vector<int32_t> &takeStarts)
{
    // The parts are looked up before the first one is taken, so if one is missing the track and
    // the entry stay as they were.
    std::vector<TPart *> found;
    for (int32_t start : takeStarts) {
        found.push_back(PartStartingAt(song, entry.TrackNr, start));
        if (!found.back())
            return;
    }
    std::vector<std::unique_ptr<TPart>> taken;
    for (TPart *part : found)
        taken.push_back(RemovePartFromTrack(song, entry.TrackNr, *part));
    for (auto &part : entry.Held)
        AddPartToTrack(song, entry.TrackNr, std::move(part));
    // The entry now owns the parts taken out, which makes the next exchange the reverse of this
    // one.
    entry.Held = std::move(taken);
}

// A join: the two parts (at the entry's start and its split tick) become one.
void ApplyJoin(TTapeSong &song, TPartSwapInfos &entry)
{
    if (entry.Held.empty()) {   // the joined part made anew
        TPart *first = PartStartingAt(song, entry.TrackNr, entry.PartStart);
        TPart *second = PartStartingAt(song, entry.TrackNr, entry.Second);
        if (!first || !second)
            return;
        auto joined = TPart::CreateCopy(*first);
        auto rest = TPart::CreateCopy(*second);
        // Joins copies, because the two original parts must come out whole into the entry for undo
        // to put them back.
        song.JoinParts(*joined, *rest);
        entry.Held.push_back(std::move(joined));
    }
    // Reached with the joined part held, whether it was just made or was taken out by an earlier
    // undo; afterwards the entry holds the two single parts.
    ExchangeParts(song, entry, {entry.PartStart, entry.Second});
}

// A split: the part at the entry's start becomes two, the second from the split tick.
void ApplySplit(TTapeSong &song, TPartSwapInfos &entry, const std::string &name)
{
    // Empty only the first time. When a join is undone the entry already holds the two original
    // parts, and they go back as they were.
    if (entry.Held.empty()) {
        TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart);
        if (!part)
            return;
        auto first = TPart::CreateCopy(*part);
        std::unique_ptr<TPart> second = song.SplitPart(*first, entry.Second, name);
        if (!second)
            return;
        // The cut may lie elsewhere than the tick asked for. The start really reached is kept,
        // since ApplyJoin later finds the second part by it.
        entry.Second = second->PartStart;
        entry.Held.push_back(std::move(first));
        entry.Held.push_back(std::move(second));
    }
    ExchangeParts(song, entry, {entry.PartStart});
}

// Lengthening by bars; the entry's Third keeps the PartEnd of the other
// state once known, so that a part not ending on a bar line comes back as it was.
void ApplyLength(TTapeSong &song, TPartInfos &entry, bool lengthen)
{
    TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart);
    if (!part)
        return;
    // Recorded before its caller changed the part: Second holds the bar
    // count before, so the bars the part gained are known at the first undo.
    if (entry.Second >= 0) {
        // Recorded with 4 bars and found with 6, the part gained 2, which undo takes away. The -1
        // then marks First as known, so this is not worked out again.
        entry.First = part->TaktNum - entry.Second;
        entry.Second = -1;
    }
    // Read before the change, because both calls below set PartEnd to the end of a bar.
    const int32_t end = part->PartEnd;
    if (lengthen)
        MovePartBy(song, *part, entry.First);
    else
        ShrinkPartBy(song, *part, entry.First);
    if (entry.Third >= 0)
        part->PartEnd = entry.Third;
    entry.Third = end;
}

void ApplyTranspose(TTapeSong &song, TUndoPartObject &record, TPartInfos &entry)
{
    TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart);
    if (!part)
        return;
    // Stored keys are exchanged with those of the part, so the same call serves undo and redo.
    if (auto *keys = dynamic_cast<TPartKeyInfos *>(&entry)) {
        SwapPartNoteKeys(song, *part, keys->Keys);
        return;
    }
    MarkSongModified(song);
    // Value is the shift to take back. After a rise by 3 it is 3 and undo shifts by -3;
    // ApplyPartUndo then turns it into -3, so redo shifts by 3.
    part->Notes->Transpose(-record.Value);
}

} // namespace partoperations

// The place a part goes to at the next apply, while TrackNr and PartStart of the base tell where
// it lies now. ApplyPlaces swaps the two each time, so it needs no direction.
class TPartPlaceInfos : public TPartInfos {
public:
    int32_t OtherTrack = 0;
    int32_t OtherStart = 0;
    int32_t OtherEnd = 0;
    int32_t OtherStartBar = 0;
    int32_t OtherBars = 0;
};

// Adds nothing to its base; the type alone lets ApplyEntry tell a tail from a join or split entry.
class TPartTailInfos : public TPartSwapInfos {};

namespace partoperations {

// SubKind 3: every part found first, all taken out, then each put at its
// other place, so that parts moving into each other's places are found.
void ApplyPlaces(TTapeSong &song, TUndoPartObject &record)
{
    const int count = record.PartInfos.Count();
    std::vector<TPart *> found(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
        if (auto *entry = dynamic_cast<TPartPlaceInfos *>(record.PartInfos.Item(i)))
            found[size_t(i)] = PartStartingAt(song, entry->TrackNr, entry->PartStart);
    std::vector<std::unique_ptr<TPart>> taken(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (found[size_t(i)])
            taken[size_t(i)] = RemovePartFromTrack(song, record.PartInfos.ItemAs<TPartInfos>(i)->TrackNr,
                                                   *found[size_t(i)]);
    for (int i = 0; i < count; ++i) {
        // A part that was not found leaves an empty slot and its entry unchanged; the others still
        // move.
        if (!taken[size_t(i)])
            continue;
        auto &entry = *static_cast<TPartPlaceInfos *>(record.PartInfos.Item(i));
        TPart &part = *taken[size_t(i)];
        // The target values are copied out first, because the entry is overwritten with the part's
        // present place before the part gets its new one.
        const int32_t fromTrack = entry.TrackNr;
        const int32_t toStart = entry.OtherStart, toEnd = entry.OtherEnd;
        const int32_t toBar = entry.OtherStartBar, toBars = entry.OtherBars;
        entry.TrackNr = entry.OtherTrack;
        entry.PartStart = toStart;
        entry.OtherTrack = fromTrack;
        entry.OtherStart = part.PartStart;
        entry.OtherEnd = part.PartEnd;
        entry.OtherStartBar = part.StartTaktNr;
        entry.OtherBars = part.TaktNum;
        part.PartStart = toStart;
        part.PartEnd = toEnd;
        part.StartTaktNr = toBar;
        part.TaktNum = toBars;
        // The same part object goes back in, so pointers to it stay valid across the move.
        AddPartToTrack(song, entry.TrackNr, std::move(taken[size_t(i)]));
    }
}

// SubKind 4: First ticks, Second bars, PartStart the start after the shift.
void ApplyShifts(TTapeSong &song, TUndoPartObject &record, bool undo)
{
    const int count = record.PartInfos.Count();
    std::vector<TPart *> found(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i) {
        const auto &entry = *record.PartInfos.ItemAs<TPartInfos>(i);
        // The entry keeps the start after the shift and is never changed. A part moved from 1920
        // by 480 is stored with 2400: undo looks for 2400, redo for 2400 - 480 = 1920.
        found[size_t(i)] = PartStartingAt(song, entry.TrackNr,
                                          undo ? entry.PartStart : int32_t(int64_t(entry.PartStart) - entry.First));
    }
    // Shifting starts only once the parts are found, since a shifted part may land on the start
    // another entry is looking for.
    const int32_t sign = undo ? -1 : 1;
    for (int i = 0; i < count; ++i) {
        const auto &entry = *record.PartInfos.ItemAs<TPartInfos>(i);
        if (found[size_t(i)])
            ShiftPart(song, entry.TrackNr, *found[size_t(i)], sign * entry.Second, sign * entry.First);
    }
}

// SubKind 17: the track's parts from the entry's start on and the held ones change places.
void ApplyTail(TTapeSong &song, TPartTailInfos &entry)
{
    TTrackHeader *header = TrackOf(song, entry.TrackNr);
    if (!header)
        return;
    MarkSongModified(song);
    std::vector<std::unique_ptr<TPart>> taken;
    // Runs backwards so that taking a part out does not move the indexes still to come; inserting
    // at the front restores the ascending order.
    for (int i = header->Parts->Count() - 1; i >= 0; --i)
        if (header->Parts->Part(i)->PartStart >= entry.PartStart)
            taken.insert(taken.begin(),
                         std::unique_ptr<TPart>(static_cast<TPart *>(header->Parts->Extract(i).release())));
    for (auto &part : entry.Held)
        header->InsertPart(std::move(part));
    entry.Held = std::move(taken);
}

// Carries out one entry for the SubKinds that can be handled entry by entry. Paired kinds share a
// branch: a creation undone is a removal, shortening is lengthening undone, and a split undone is
// a join.
void ApplyEntry(TTapeSong &song, TUndoPartObject &record, int index, bool undo)
{
    auto &entry = *record.PartInfos.ItemAs<TPartInfos>(index);
    const uint8_t sub = record.SubKind;
    const bool putBack = (sub == 1) != undo;   // SubKind 1 redo, SubKind 2 undo
    switch (sub) {
    case 1:
    case 2:
        if (putBack) {
            // The copy is moved into the track, so the entry is empty until the part is taken out
            // again.
            if (entry.PartCopy)
                AddPartToTrack(song, entry.TrackNr, std::move(entry.PartCopy));
        } else if (entry.TrackNr != -1) {
            if (TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart))
                entry.PartCopy = RemovePartFromTrack(song, entry.TrackNr, *part);
        }
        break;
    case 17:
        if (auto *tail = dynamic_cast<TPartTailInfos *>(&entry))
            ApplyTail(song, *tail);
        break;
    case 6:   // the names swapped, the part found by track and start
        if (TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart)) {
            MarkSongModified(song);
            // The record takes the name the part had, so the next apply swaps it back.
            std::swap(part->PartName, record.PartName);
        }
        break;
    case 8:
    case 9:
        // True for 8 redone and 9 undone, the two cases in which bars are added.
        ApplyLength(song, entry, (sub == 8) != undo);
        break;
    case 10:
        ApplyTranspose(song, record, entry);
        break;
    case 11:
    case 12:
        if (auto *swap = dynamic_cast<TPartSwapInfos *>(&entry)) {
            // True for a join redone and a split undone; the other two cases end in two parts.
            if ((sub == 11) != undo)
                ApplyJoin(song, *swap);
            else
                ApplySplit(song, *swap, record.PartName);
        }
        break;
    default:
        break;
    }
}

}   // namespace partoperations

using namespace partoperations;

// The record must be a TUndoPartObject, as the cast is not checked. It may have parts of its own
// and nested records.
TApplied ApplyPartUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &parts = static_cast<TUndoPartObject &>(record);
    const bool own = parts.PartInfos.Count() > 0;
    const auto runOwn = [&] {
        // Places and shifts are applied as a whole, not entry by entry, because their parts must
        // be found before the first of them moves.
        if (record.SubKind == 3) {
            ApplyPlaces(song, parts);
            return;
        }
        if (record.SubKind == 4) {
            ApplyShifts(song, parts, undo);
            return;
        }
        ApplyAllOrNothing(parts.PartInfos.Count(), undo,
                          [&](int index, bool dir) { ApplyEntry(song, parts, index, dir); });
        // Negated once after the entries, which share the value; doing it per entry would shift
        // every second part the wrong way. Entries with stored keys do not use it.
        if (record.SubKind == 10 && !dynamic_cast<TPartKeyInfos *>(parts.PartInfos.Item(0)))
            parts.Value = -parts.Value;
    };
    const auto runNested = [&] {
        ApplyAllOrNothing(parts.Items.Count(), undo, [&](int index, bool dir) {
            if (auto *nested = dynamic_cast<TUndoPartObject *>(parts.Items.Item(index)))
                ApplyPartUndo(song, *nested, dir);
        });
    };
    // Undo mirrors redo: the record's own parts first, then the nested ones.
    if (undo) {
        runNested();
        if (own)
            runOwn();
    } else {
        if (own)
            runOwn();
        runNested();
    }
    return {};
}

// Takes ownership. If the track does not exist the part is destroyed with the argument, so callers
// that must keep it check the track first.
void AddPartToTrack(TTapeSong &song, int32_t track, std::unique_ptr<TPart> part)
{
    if (TTrackHeader *header = TrackOf(song, track)) {
        MarkSongModified(song);
        header->InsertPart(std::move(part));
    }
}

// Hands the part over to the caller and leaves its address valid; null, with nothing marked
// modified, when the track does not hold it.
std::unique_ptr<TPart> RemovePartFromTrack(TTapeSong &song, int32_t track, const TPart &part)
{
    TTrackHeader *header = TrackOf(song, track);
    const int index = header ? header->Parts->IndexOf(&part) : -1;
    if (index < 0)
        return nullptr;
    MarkSongModified(song);
    return std::unique_ptr<TPart>(static_cast<TPart *>(header->Parts->Extract(index).release()));
}

// Matches the exact start only; a part that merely covers the tick is not found.
TPart *PartStartingAt(TTapeSong &song, int32_t track, int32_t partStart)
{
    TTrackHeader *header = TrackOf(song, track);
    const int index = header ? header->Parts->IndexOfPartStart(partStart) : -1;
    return index >= 0 ? header->Parts->Part(index) : nullptr;
}

int32_t PartEndOfBars(TTapeSong &song, const TPart &part)
{
    // The bar after the last one, counted from 1: a part from bar 2 (from 0) with 4 bars fills
    // bars 3 to 6, so it ends one tick before bar 7. The 64-bit sum and the clamp keep the lookup
    // within the bar list's limits.
    const int64_t bar = int64_t(part.StartTaktNr) + part.TaktNum + 1;
    return song.TaktArtList.BarToTick(int32_t(std::clamp<int64_t>(bar, 1, TTaktArtListe::BarLimit))) - 1;
}

namespace partoperations {

void ChangeBarCount(TTapeSong &song, TPart &part, int64_t bars)
{
    MarkSongModified(song);
    // The count has to be set first, since PartEndOfBars reads it from the part.
    part.TaktNum = AddTicks(part.TaktNum, bars);
    part.PartEnd = PartEndOfBars(song, part);
}

}   // namespace partoperations

void MovePartBy(TTapeSong &song, TPart &part, int32_t bars)
{
    ChangeBarCount(song, part, bars);
}

void ShrinkPartBy(TTapeSong &song, TPart &part, int32_t bars)
{
    // Widened before the sign changes, as the smallest 32-bit number has no positive counterpart.
    ChangeBarCount(song, part, -int64_t(bars));
}

std::vector<int32_t> PartNoteKeys(const TPart &part)
{
    std::vector<int32_t> keys;
    // The cast is needed only because ForEachKey offers setters; they are ignored here and the
    // part stays unchanged.
    ForEachKey(const_cast<TPart &>(part), [&](auto, int32_t key) { keys.push_back(key); });
    return keys;
}

bool SwapPartNoteKeys(TTapeSong &song, TPart &part, std::vector<int32_t> &keys)
{
    std::vector<int32_t> now = PartNoteKeys(part);
    // A different number of keys means the notes are not those the keys were taken from, and
    // writing them would run past the list or misplace them; nothing is changed then.
    if (now.size() != keys.size())
        return false;
    MarkSongModified(song);
    size_t i = 0;
    ForEachKey(part, [&](auto set, int32_t) { set(keys[i++]); });
    keys = std::move(now);
    return true;
}

void TransposePartNotes(TTapeSong &song, TPart &part, int32_t semitones, TPartKeyInfos &entry)
{
    MarkSongModified(song);
    // Taken before the transposition, so undo writes back the stored keys instead of calculating
    // them.
    entry.Keys = PartNoteKeys(part);
    part.Notes->Transpose(semitones);
}

TPart *DoNewPart(TUndoBasisObject &compound, TTapeSong &song, int32_t startTick, const std::string &name,
                 int32_t barCount, int32_t startBar, int32_t track, int32_t endTick)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header)
        return nullptr;
    if (header->Condition == NTC_None) {
        // Recorded before SetupTrack changes the header, and ahead of the part's own record, so
        // that undo can bring back the unused track.
        RecordTrackHeader(compound, song, track);
        // A track taken into use is shown in the main score, as a pasted one is.
        SetupTrack(song, track, "Track " + std::to_string(track), true, nullptr, song.FreeMidiChannel(), 100, 0, 2);
    }
    auto part = std::make_unique<TPart>(name, startTick, endTick, NormalPart, song.BeatStyle, barCount, startBar);
    part->Selected = true;
    TPart *created = part.get();
    AddPartToTrack(song, track, std::move(part));
    RecordCreatedPart(compound, track, *created);
    return created;
}

// Returns a part that covers the bar (from 0): one already there, the one before it lengthened, or
// a new one. The compound is made only when the track has to be changed, with a text that fits the
// case, and a compound passed in is used further.
TPart *DoEnsurePartAtBar(std::unique_ptr<TUndoBasisObject> &compound, TTapeSong &song, int32_t track,
                         int32_t endBar, int32_t startBar, int32_t bar)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header)
        return nullptr;
    const int32_t tick = song.TaktArtList.BarToTick(bar + 1);
    TPart *part = nullptr;
    int index = -1;
    if (header->PartAtTick(tick, part, index))
        return part;
    // Growth stops at the caller's end bar, or at the start bar of the next part if there is one.
    int32_t limitBar = endBar;
    if (TPart *next = nullptr; header->PartAfterTick(tick, next, index))
        limitBar = next->StartTaktNr;
    if (header->PartBeforeTick(tick, part, index)) {
        // A part from bar 2 with 4 bars covers bars 2 to 5; with limit 10 it grows by 4 and covers
        // up to bar 9.
        const int32_t grow = limitBar - (part->StartTaktNr + part->TaktNum);
        if (!compound)
            compound = std::make_unique<TUndoBasisObject>(13287, ukCompound, 0);
        if (grow < 1)
            return nullptr;
        DoMovePart(*compound, song, track, grow, *part);
        // DoMovePart may grant fewer bars than asked for, so the part counts only if it really
        // reaches the tick.
        return part->PartEnd >= tick ? part : nullptr;
    }
    if (!compound)
        compound = std::make_unique<TUndoBasisObject>(13280, ukCompound, 0);
    const int32_t first = std::min(startBar, bar);
    // At least up to the wanted bar, even when the limit lies before it: from bar 0 with limit 8
    // and bar 5 it is 8 bars, with limit 3 it is 6.
    const int32_t count = std::max(limitBar - first, bar - first + 1);
    const int32_t start = song.TaktArtList.BarToTick(first + 1);
    const int32_t end = song.TaktArtList.BarToTick(first + count + 1) - 1;
    return DoNewPart(*compound, song, start, "New", count, first, track, end);
}

void DoMovePart(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t bars, TPart &part)
{
    // A part grows up to the next part of its track and keeps a bar.
    if (bars > 0)
        bars = std::min(bars, song.MaxPartExtension(track, part, bars));
    else
        bars = std::max(bars, 1 - part.TaktNum);
    if (bars == 0)
        return;
    auto record = std::make_unique<TUndoPartObject>(13287, ukPart, 8);
    // Second is -1 because the number of bars is known already, Third because the former end is
    // not; ApplyLength fills the end in. Shortening uses the same SubKind with a negative count.
    TPartInfos *entry = record->AddPart(track, bars, -1, -1, part.PartStart, nullptr, part.PartName);
    ApplyLength(song, *entry, true);
    compound.Items.Add(std::move(record));
}

// Joins only parts that touch without a gap. Afterwards the given part is no longer in the track
// but held by the record, so the caller has to go on with the returned one.
TPart *DoJoinWithNextPart(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part)
{
    TTrackHeader *header = TrackOf(song, track);
    TPart *next = nullptr;
    if (!header || !header->Parts->NextPart(&part, next) || !next || next->PartStart != part.PartEnd + 1)
        return nullptr;
    auto record = std::make_unique<TUndoPartObject>(13283, ukPart, 11);
    record->PartName = next->PartName;
    auto entry = std::make_unique<TPartSwapInfos>();
    entry->TrackNr = track;
    entry->Second = next->PartStart;
    entry->PartStart = part.PartStart;
    // Stays valid when the entry moves into the record, as only the pointer to it changes hands.
    TPartSwapInfos &swap = *entry;
    record->PartInfos.Add(std::move(entry));
    ApplyJoin(song, swap);
    compound.Items.Add(std::move(record));
    return PartStartingAt(song, track, swap.PartStart);
}

TPart *DoSplitPartAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                     const std::string &name)
{
    // Strictly inside, so neither half can be empty.
    if (!(part.PartStart < tick && tick < part.PartEnd))
        return nullptr;
    auto record = std::make_unique<TUndoPartObject>(13286, ukPart, 12);
    record->PartName = name;
    auto entry = std::make_unique<TPartSwapInfos>();
    entry->TrackNr = track;
    entry->Second = tick;
    entry->PartStart = part.PartStart;
    TPartSwapInfos &swap = *entry;
    record->PartInfos.Add(std::move(entry));
    ApplySplit(song, swap, name);
    if (swap.Held.empty())   // still whole: the bar line is not inside the part
        return nullptr;
    compound.Items.Add(std::move(record));
    // Looked up with the start ApplySplit stored, which may differ from the tick passed in.
    return PartStartingAt(song, track, swap.Second);
}

// For callers that change the part themselves: to be called while it still has its old bar count
// and end. ApplyLength works out the difference at the first undo, until which First is 0.
void RecordPartBarsBefore(TUndoBasisObject &compound, int32_t track, const TPart &part)
{
    auto record = std::make_unique<TUndoPartObject>(13287, ukPart, 8);
    record->AddPart(track, 0, part.TaktNum, part.PartEnd, part.PartStart, nullptr, part.PartName);
    compound.Items.Add(std::move(record));
}

// Holds no copy, because the part is in the track; the first undo takes it out into the entry.
void RecordCreatedPart(TUndoBasisObject &compound, int32_t track, const TPart &part)
{
    auto record = std::make_unique<TUndoPartObject>(13280, ukPart, 1);
    record->AddPart(track, -1, -1, -1, part.PartStart, nullptr, part.PartName);
    compound.Items.Add(std::move(record));
}

// ---- Parts moved, shifted and replaced ----

void ShiftPart(TTapeSong &song, int32_t track, TPart &part, int32_t bars, int32_t ticks)
{
    if (!TrackOf(song, track))
        return;
    MarkSongModified(song);
    // The events are left alone here; only the start bar and the two ends of the part move.
    part.StartTaktNr = AddTicks(part.StartTaktNr, bars);
    part.PartStart = AddTicks(part.PartStart, ticks);
    part.PartEnd = AddTicks(part.PartEnd, ticks);
}

void InsertPartTime(TTapeSong &song, TPart &part, int32_t ticks, int32_t tick)
{
    if (ticks <= 0)
        return;
    MarkSongModified(song);
    // The tick comes before the number of ticks in this call, the reverse of the order in this
    // function's own parameters.
    songbars::ShiftPartTime(part, tick, ticks);
}

void DeletePartTime(TTapeSong &song, TPart &part, int32_t ticks, int32_t tick)
{
    if (ticks <= 0)
        return;
    MarkSongModified(song);
    songbars::ShiftPartTime(part, tick, -ticks);
}

void SetPartBars(TTapeSong &song, TPart &part, int32_t barCount, int32_t startBar)
{
    MarkSongModified(song);
    part.StartTaktNr = startBar;
    part.TaktNum = barCount;
    // The start follows from the bar, and the end from the bar values just stored, so the part
    // lies on bar lines whatever ticks it had before.
    part.PartStart = song.TaktArtList.BarToTick(startBar + 1);
    part.PartEnd = PartEndOfBars(song, part);
}

// The part must lie on the given track, and the target track must exist before a copy is made.
// Nothing is recorded here, so undo is left to the caller; null when either is missing.
TPart *CopyPartToTrack(TTapeSong &song, int32_t track, int32_t trackOffset, const TPart &part, int32_t bars)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header || header->Parts->IndexOf(&part) < 0 || !TrackOf(song, track + trackOffset))
        return nullptr;
    auto copy = TPart::CreateCopy(part);
    copy->StartTaktNr = AddTicks(part.StartTaktNr, bars);
    // Start and end are taken from the bar list at the new place, since bars there may have
    // another length than where the part came from.
    copy->PartStart = song.TaktArtList.BarToTick(copy->StartTaktNr + 1);
    copy->PartEnd = PartEndOfBars(song, *copy);
    TPart *added = copy.get();
    AddPartToTrack(song, track + trackOffset, std::move(copy));
    return added;
}

// Works out the targets of the whole group first and moves the parts together, so one part may
// take the place another is leaving.
void DoMovePartsToPlaces(TUndoBasisObject &compound, TTapeSong &song, const std::vector<TPartMove> &parts,
                         int32_t trackOffset, int32_t bars)
{
    auto record = std::make_unique<TUndoPartObject>(13282, ukPart, 3);
    for (const TPartMove &move : parts) {
        const TPart &part = *move.Part;
        auto entry = std::make_unique<TPartPlaceInfos>();
        entry->TrackNr = move.Track;
        entry->PartStart = part.PartStart;
        entry->First = trackOffset;
        entry->Second = bars;
        entry->Third = part.PartEnd - part.PartStart;
        entry->OtherTrack = move.Track + trackOffset;
        entry->OtherStartBar = AddTicks(part.StartTaktNr, bars);
        entry->OtherStart = song.TaktArtList.BarToTick(entry->OtherStartBar + 1);
        // The length in ticks stays, so the events keep their offsets; the
        // bar count is that of the bars the part then reaches into.
        entry->OtherEnd = AddTicks(entry->OtherStart, int64_t(part.PartEnd) - part.PartStart);
        // A part keeps at least one bar, however short it is.
        entry->OtherBars = std::max(song.TaktArtList.BarAtTick(entry->OtherEnd) - entry->OtherStartBar, 1);
        record->PartInfos.Add(std::move(entry));
    }
    if (record->PartInfos.Count() == 0)
        return;
    ApplyPlaces(song, *record);
    compound.Items.Add(std::move(record));
}

void DoMovePartToPlace(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t trackOffset,
                       int32_t bars, TPart &part)
{
    DoMovePartsToPlaces(compound, song, {{track, &part}}, trackOffset, bars);
}

bool DoShiftPartsAfter(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t ticks, int32_t bars,
                       int32_t tick)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header || (ticks == 0 && bars == 0))
        return false;
    auto record = std::make_unique<TUndoPartObject>(13282, ukPart, 4);
    for (int i = 0; i < header->Parts->Count(); ++i) {
        const TPart &part = *header->Parts->Part(i);
        // A part starting exactly at the tick stays. The entries store the start after the shift,
        // as ApplyShifts expects, while the parts themselves are still where they were.
        if (part.PartStart > tick)
            record->AddPart(track, ticks, bars, part.PartEnd - part.PartStart, AddTicks(part.PartStart, ticks),
                            nullptr, part.PartName);
    }
    if (record->PartInfos.Count() == 0)
        return false;
    // Run after the loop: shifting inside it would change the very starts being compared with the
    // tick.
    ApplyShifts(song, *record, false);
    compound.Items.Add(std::move(record));
    return true;
}

void ShiftPartsAfterAllTracks(TUndoBasisObject &compound, TTapeSong &song, int32_t tick, int32_t ticks, int32_t bars)
{
    if (ticks == 0 && bars == 0)
        return;
    // One record serves the parts of all tracks, so they shift and come back in one step.
    auto record = std::make_unique<TUndoPartObject>(13282, ukPart, 4);
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &header = *song.Track(t);
        for (int i = 0; i < header.Parts->Count(); ++i) {
            const TPart &part = *header.Parts->Part(i);
            if (part.PartStart > tick)
                record->AddPart(t, ticks, bars, part.PartEnd - part.PartStart, AddTicks(part.PartStart, ticks),
                                nullptr, part.PartName);
        }
    }
    if (record->PartInfos.Count() == 0)
        return;
    ApplyShifts(song, *record, false);
    compound.Items.Add(std::move(record));
}

void DoSplitPartsAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t tick)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header)
        return;
    for (int i = 0; i < header->Parts->Count(); ++i) {
        TPart &part = *header->Parts->Part(i);
        if (!(part.PartStart < tick && tick < part.PartEnd))
            continue;
        // Only a split at a bar line inside the part cuts its notes.
        int32_t bar = 0, line = 0;
        song.TaktArtList.SnapTick(tick, false, bar, line);
        // Once a part is cut at the line, neither half has the line inside it, so the half that
        // follows in the loop is not cut again.
        if (!(part.PartStart < line && line <= part.PartEnd))
            continue;
        // The notes are cut first, at a tick counted from the part's start, so that the split then
        // meets no note crossing the line.
        SplitNotesAt(compound, song, track, line - part.PartStart, part);
        DoSplitPartAt(compound, song, track, part, tick, "New");
    }
}

void SplitPartsAtAllTracks(TUndoBasisObject &compound, TTapeSong &song, int32_t tick)
{
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t)
        DoSplitPartsAt(compound, song, t, tick);
}

std::unique_ptr<TUndoBasisObject> DoSplitSelectedParts(TTapeSong &song, int32_t tick)
{
    auto compound = NewCompound(13286);
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &header = *song.Track(t);
        // The starts are gathered before anything is split, because a split takes parts out of the
        // track and puts new ones in; each part is then found again by its start.
        std::vector<int32_t> starts;
        for (int i = 0; i < header.Parts->Count(); ++i) {
            const TPart &part = *header.Parts->Part(i);
            if (part.Selected && part.PartStart < tick && tick < part.PartEnd)
                starts.push_back(part.PartStart);
        }
        for (int32_t start : starts) {
            TPart *part = PartStartingAt(song, t, start);
            int32_t bar = 0, line = 0;
            song.TaktArtList.SnapTick(tick, false, bar, line);
            if (!part || !(part->PartStart < line && line <= part->PartEnd))
                continue;
            SplitNotesAt(*compound, song, t, line - part->PartStart, *part);
            // The selection stays with the first half.
            if (TPart *second = DoSplitPartAt(*compound, song, t, *part, tick, "New"))
                second->Selected = false;
        }
    }
    if (compound->Items.Count() == 0)
        return nullptr;
    return compound;
}

// Joins two neighbours by index, the second given first. A gap of whole bars is closed by
// lengthening the first part.
bool DoJoinParts(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t secondIndex, int32_t firstIndex)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header || firstIndex < 0 || secondIndex != firstIndex + 1 || secondIndex >= header->Parts->Count())
        return false;
    TPart &first = *header->Parts->Part(firstIndex);
    const TPart &second = *header->Parts->Part(secondIndex);
    // Counted in bars: a first part from bar 0 with 4 bars and a second from bar 6 leave a gap of
    // 2. The second must start on its bar line, as the lengthened part ends just before one.
    const int32_t gap = second.StartTaktNr - (first.StartTaktNr + first.TaktNum);
    if (gap < 0 || song.TaktArtList.BarToTick(second.StartTaktNr + 1) != second.PartStart)
        return false;
    if (gap > 0)
        DoMovePart(compound, song, track, gap, first);
    // Checked after the lengthening, which may have been cut short, and for a first part that does
    // not end on a bar line. A false returned here leaves the lengthening done and recorded in the
    // compound.
    if (first.PartEnd + 1 != second.PartStart)
        return false;
    return DoJoinWithNextPart(compound, song, track, first) != nullptr;
}

void DoReplacePart(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part,
                   std::unique_ptr<TPart> replacement)
{
    // Name and start are read before the part goes over to the record.
    const std::string name = part.PartName;
    const int32_t start = part.PartStart;
    auto removed = std::make_unique<TUndoPartObject>(13281, ukPart, 2);
    // The removal is recorded ahead of the creation. Undone last first, the new part goes out
    // before the old one returns, so two parts with the same start are not confused.
    removed->AddPart(track, -1, -1, -1, start, RemovePartFromTrack(song, track, part), name);
    compound.Items.Add(std::move(removed));
    const TPart *added = replacement.get();
    AddPartToTrack(song, track, std::move(replacement));
    RecordCreatedPart(compound, track, *added);
}

void DoReplacePartContent(TUndoBasisObject &compound, TTapeSong &song, int32_t track, const TSysexCounterColl *sysex,
                          const TMidiCounterColl *ctrls, const TMidiCounterColl *notes, TPart &part)
{
    if (!TrackOf(song, track) || TrackOf(song, track)->Parts->IndexOf(&part) < 0)
        return;
    // The events go into a copy, so the original can pass whole into the undo record; collections
    // given as null are skipped.
    auto merged = TPart::CreateCopy(part);
    if (ctrls)
        merged->Ctrls->RepeatInto(0, 0, *ctrls, 1);
    if (notes)
        merged->Notes->RepeatInto(0, 0, *notes, 1);
    if (sysex && merged->Sysex)
        merged->Sysex->RepeatInto(0, 0, *sysex, 1);
    // The last tick passed to the repair lies a little before the part's end, by a 32nd of
    // ppQTickerRes, and is not less than 0 for a very short part.
    const int32_t last = merged->PartEnd - merged->PartStart - song.ppQTickerRes / 32;
    merged->Notes->RepairNotes(TrackOf(song, track)->MidiChannel, 0, std::max(last, 0));
    DoReplacePart(compound, song, track, part, std::move(merged));
}

void AlignSinglePartsToBars(TUndoBasisObject &compound, TTapeSong &song)
{
    for (int32_t t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &header = *song.Track(t);
        if (header.Parts->Count() != 1)
            continue;
        TPart &part = *header.Parts->Part(0);
        int32_t bar = 1, barStart = 0, endBar = 1, endStart = 0;
        song.TaktArtList.TickToBar(part.PartStart, bar, barStart);
        song.TaktArtList.TickToBar(part.PartEnd, endBar, endStart);
        // The part begins behind its bar line, so moving its start back to the line would pull its
        // events forward in time.
        const bool delay = part.PartStart != 0 && barStart < part.PartStart;
        const int32_t count = std::max(endBar - bar + 1, 1);
        // A part that already fits its bars is left alone, so it gets neither a copy nor a record.
        if (!delay && part.StartTaktNr == bar - 1 && part.TaktNum == count &&
            part.PartEnd == song.TaktArtList.BarToTick(bar + count) - 1)
            continue;
        auto aligned = TPart::CreateCopy(part);
        // Time equal to the distance is inserted at the front: a part starting 100 ticks after the
        // line gets 100 ticks, then its start moves back by 100 and the events sound when they did
        // before.
        if (delay)
            InsertPartTime(song, *aligned, part.PartStart - barStart, 0);
        SetPartBars(song, *aligned, count, bar - 1);
        DoReplacePart(compound, song, t, part, std::move(aligned));
    }
}

TPart *DoNewPartFromClip(TUndoBasisObject &compound, TTapeSong &song, int32_t track, const TInPartClip &clip,
                         int32_t bar)
{
    TTrackHeader *header = TrackOf(song, track);
    // The bar counts from 1 here, and the sum is taken in 64 bits; the bar after the part has to
    // stay below the bar list's limit.
    if (!header || !clip.Part || bar < 1 || int64_t(bar) + clip.Part->TaktNum >= TTaktArtListe::BarLimit)
        return nullptr;
    // Only a track out of use takes the clip's settings: a track the user
    // set up keeps its name, instrument and channel.
    if (header->IsUnused()) {
        RecordTrackHeader(compound, song, track);
        SetupTrack(song, track, clip.TrackName + " " + std::to_string(track), true, clip.InstrDef.get(),
                   clip.MidiChannel, clip.HdrVolume, clip.Condition, clip.TrackType);
        header->KeyTyp = clip.KeyTyp;
    }
    auto part = TPart::CreateCopy(*clip.Part);
    part->StartTaktNr = bar - 1;
    part->PartStart = song.TaktArtList.BarToTick(bar);
    // A clip of 4 bars put at bar 5 ends one tick before bar 9.
    part->PartEnd = song.TaktArtList.BarToTick(bar + clip.Part->TaktNum) - 1;
    part->Selected = true;
    TPart *added = part.get();
    AddPartToTrack(song, track, std::move(part));
    RecordCreatedPart(compound, track, *added);
    return added;
}

// Copies the end of a track before the caller edits it; Finish turns the copies into one record.
// The edit may change, add or remove parts from index_ on, but must leave those before it alone.
TPartTailSnapshot::TPartTailSnapshot(TTapeSong &song, int32_t track, int32_t tick) : song_(song), track_(track)
{
    TTrackHeader *header = TrackOf(song, track);
    if (!header)
        return;
    const int count = header->Parts->Count();
    index_ = 0;
    while (index_ < count && header->Parts->Part(index_)->PartEnd < tick)
        ++index_;
    // One part earlier than the first that reaches the tick, as an edit there may also change its
    // neighbour: with ends 100, 200 and 300 and tick 250 the copies start at the second part.
    index_ = std::max(index_ - 1, 0);
    for (int i = index_; i < count; ++i)
        before_.push_back(TPart::CreateCopy(*header->Parts->Part(i)));
}

TPartTailSnapshot::~TPartTailSnapshot() = default;

bool TPartTailSnapshot::Finish(TUndoBasisObject &compound)
{
    TTrackHeader *header = TrackOf(song_, track_);
    if (!header)
        return false;
    const bool after = index_ < header->Parts->Count();
    if (before_.empty() && !after)
        return false;
    int32_t from = after ? header->Parts->Part(index_)->PartStart : NoTick;
    // The earlier of the old and the new start, so that ApplyTail takes out the whole tail in both
    // states even if the edit moved its first part.
    if (!before_.empty())
        from = std::min(from, before_.front()->PartStart);
    auto record = std::make_unique<TUndoPartObject>(13292, ukPart, 17);
    auto entry = std::make_unique<TPartTailInfos>();
    entry->TrackNr = track_;
    entry->PartStart = from;
    // The record is not applied, since the track already shows the edit; it holds the former
    // parts, and undo exchanges them for the present ones.
    entry->Held = std::move(before_);
    record->PartInfos.Add(std::move(entry));
    compound.Items.Add(std::move(record));
    return true;
}
