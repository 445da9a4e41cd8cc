#include "editing/partoperations.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/trackoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/slurs.h"
#include "song/partkinds.h"

#include <algorithm>
#include <utility>

namespace partoperations {

constexpr uint32_t OwnBits = rbPartSelection | rbParts | rbGlobalCtrl | rbLines | rbRuler | rbEventList;   // 0x2178
constexpr uint32_t NestedBits = rbParts | rbLines | rbRuler | rbEventList;                              // 0x138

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
        song.JoinParts(*joined, *rest);
        entry.Held.push_back(std::move(joined));
    }
    ExchangeParts(song, entry, {entry.PartStart, entry.Second});
}

// A split: the part at the entry's start becomes two, the second from the split tick.
void ApplySplit(TTapeSong &song, TPartSwapInfos &entry, const std::string &name)
{
    if (entry.Held.empty()) {
        TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart);
        if (!part)
            return;
        auto first = TPart::CreateCopy(*part);
        std::unique_ptr<TPart> second = song.SplitPart(*first, entry.Second, name);
        if (!second)
            return;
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
        entry.First = part->TaktNum - entry.Second;
        entry.Second = -1;
    }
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
    if (auto *keys = dynamic_cast<TPartKeyInfos *>(&entry)) {
        SwapPartNoteKeys(song, *part, keys->Keys);
        return;
    }
    MarkSongModified(song);
    part->Notes->Transpose(-record.Value);
}

void ApplyEntry(TTapeSong &song, TUndoPartObject &record, int index, bool undo)
{
    auto &entry = *record.PartInfos.ItemAs<TPartInfos>(index);
    const uint8_t sub = record.SubKind;
    const bool putBack = (sub == 1) != undo;   // SubKind 1 redo, SubKind 2 undo
    switch (sub) {
    case 1:
    case 2:
        if (putBack) {
            if (entry.PartCopy)
                AddPartToTrack(song, entry.TrackNr, std::move(entry.PartCopy));
        } else if (entry.TrackNr != -1) {
            if (TPart *part = PartStartingAt(song, entry.TrackNr, entry.PartStart))
                entry.PartCopy = RemovePartFromTrack(song, entry.TrackNr, *part);
        }
        break;
    case 8:
    case 9:
        ApplyLength(song, entry, (sub == 8) != undo);
        break;
    case 10:
        ApplyTranspose(song, record, entry);
        break;
    case 11:
    case 12:
        if (auto *swap = dynamic_cast<TPartSwapInfos *>(&entry)) {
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

TApplied ApplyPartUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &parts = static_cast<TUndoPartObject &>(record);
    const bool own = parts.PartInfos.Count() > 0;
    const auto runOwn = [&] {
        ApplyAllOrNothing(parts.PartInfos.Count(), undo,
                          [&](int index, bool dir) { ApplyEntry(song, parts, index, dir); });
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
    return {PartRecordBits(record)};
}

uint32_t PartRecordBits(const TUndoBasisObject &record)
{
    const auto &parts = static_cast<const TUndoPartObject &>(record);
    uint32_t bits = parts.PartInfos.Count() > 0 ? OwnBits : rbPartSelection;
    if (parts.Items.Count() > 0)
        bits |= NestedBits;
    return bits;
}

void AddPartToTrack(TTapeSong &song, int32_t track, std::unique_ptr<TPart> part)
{
    if (TTrackHeader *header = TrackOf(song, track)) {
        MarkSongModified(song);
        header->InsertPart(std::move(part));
    }
}

std::unique_ptr<TPart> RemovePartFromTrack(TTapeSong &song, int32_t track, const TPart &part)
{
    TTrackHeader *header = TrackOf(song, track);
    const int index = header ? header->Parts->IndexOf(&part) : -1;
    if (index < 0)
        return nullptr;
    MarkSongModified(song);
    return std::unique_ptr<TPart>(static_cast<TPart *>(header->Parts->Extract(index).release()));
}

TPart *PartStartingAt(TTapeSong &song, int32_t track, int32_t partStart)
{
    TTrackHeader *header = TrackOf(song, track);
    const int index = header ? header->Parts->IndexOfPartStart(partStart) : -1;
    return index >= 0 ? header->Parts->Part(index) : nullptr;
}

int32_t PartEndOfBars(TTapeSong &song, const TPart &part)
{
    const int64_t bar = int64_t(part.StartTaktNr) + part.TaktNum + 1;
    return song.TaktArtList.BarToTick(int32_t(std::clamp<int64_t>(bar, 1, TTaktArtListe::BarLimit))) - 1;
}

namespace partoperations {

void ChangeBarCount(TTapeSong &song, TPart &part, int64_t bars)
{
    MarkSongModified(song);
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
    ChangeBarCount(song, part, -int64_t(bars));
}

std::vector<int32_t> PartNoteKeys(const TPart &part)
{
    std::vector<int32_t> keys;
    ForEachKey(const_cast<TPart &>(part), [&](auto, int32_t key) { keys.push_back(key); });
    return keys;
}

bool SwapPartNoteKeys(TTapeSong &song, TPart &part, std::vector<int32_t> &keys)
{
    std::vector<int32_t> now = PartNoteKeys(part);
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
        RecordTrackHeader(compound, song, track);
        SetupTrack(song, track, "Track " + std::to_string(track), header->ShowInMainScore, nullptr,
                   song.FreeMidiChannel(), 100, 0, 2);
    }
    auto part = std::make_unique<TPart>(name, startTick, endTick, NormalPart, song.BeatStyle, barCount, startBar);
    part->Selected = true;
    TPart *created = part.get();
    AddPartToTrack(song, track, std::move(part));
    RecordCreatedPart(compound, track, *created);
    return created;
}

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
    int32_t limitBar = endBar;
    if (TPart *next = nullptr; header->PartAfterTick(tick, next, index))
        limitBar = next->StartTaktNr;
    if (header->PartBeforeTick(tick, part, index)) {
        const int32_t grow = limitBar - (part->StartTaktNr + part->TaktNum);
        if (!compound)
            compound = std::make_unique<TUndoBasisObject>(13287, ukCompound, 0);
        if (grow < 1)
            return nullptr;
        DoMovePart(*compound, song, track, grow, *part);
        return part->PartEnd >= tick ? part : nullptr;
    }
    if (!compound)
        compound = std::make_unique<TUndoBasisObject>(13280, ukCompound, 0);
    const int32_t first = std::min(startBar, bar);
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
    TPartInfos *entry = record->AddPart(track, bars, -1, -1, part.PartStart, nullptr, part.PartName);
    ApplyLength(song, *entry, true);
    compound.Items.Add(std::move(record));
}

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
    TPartSwapInfos &swap = *entry;
    record->PartInfos.Add(std::move(entry));
    ApplyJoin(song, swap);
    compound.Items.Add(std::move(record));
    return PartStartingAt(song, track, swap.PartStart);
}

TPart *DoSplitPartAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, TPart &part, int32_t tick,
                     const std::string &name)
{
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
    return PartStartingAt(song, track, swap.Second);
}

void RecordPartBarsBefore(TUndoBasisObject &compound, int32_t track, const TPart &part)
{
    auto record = std::make_unique<TUndoPartObject>(13287, ukPart, 8);
    record->AddPart(track, 0, part.TaktNum, part.PartEnd, part.PartStart, nullptr, part.PartName);
    compound.Items.Add(std::move(record));
}

void RecordCreatedPart(TUndoBasisObject &compound, int32_t track, const TPart &part)
{
    auto record = std::make_unique<TUndoPartObject>(13280, ukPart, 1);
    record->AddPart(track, -1, -1, -1, part.PartStart, nullptr, part.PartName);
    compound.Items.Add(std::move(record));
}
