/*
 * Edits lyrics, karaoke texts and graphic symbols so that each change is carried out and recorded
 * in one go. An undo record is made for one kind of action at one place, then filled entry by
 * entry through appliers such as TextEditInto and SymbolEditInto. Moves are a removal plus an
 * insertion, and the marked item is then pointed at the new place so that the next edit finds it.
 * Positions are worked out in 64 bits as song ticks and turned into ticks of the receiving part
 * before they are stored.
 */
#include "editing/events/textoperations.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/globaloperations.h"
#include "editing/noteappliers.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoresymbols.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/inlinecodes.h"
#include "song/events/textcolls.h"

#include <cmath>
#include <utility>

namespace textoperations {

// The entry a marked text was marked on, found by what the item keeps of it.
TStrCounter *MarkedEntry(TStrCounterColl &list, const TMarkedStringObj &item)
{
    // Several lyrics can share a tick, such as the verses under one note, so the tick only narrows
    // the search and the other kept fields pick the entry.
    const int last = list.UpperBound(item.EntryTick);
    for (int i = list.LowerBound(item.EntryTick); i < last; ++i) {
        TStrCounter &entry = *list.Entry(i);
        if (entry.Text == item.EntryText && entry.xDelta == item.EntryXDelta && entry.Pos == item.EntryPos &&
            entry.SuffixCode == item.EntrySuffix)
            return &entry;
    }
    // Null means that the text no longer stands as it was marked. The callers skip such an item
    // instead of editing a neighbour at the same tick.
    return nullptr;
}

// Points a marked item at its text after a move. The list may hold another object than the one
// marked before, so the element is looked up again by tick, text and xDelta; with several equal
// entries the last one is taken.
void FollowEntry(TMarkedStringObj &item, TStrCounterColl &list, const TStrCounter &entry)
{
    item.EntryTick = entry.Tick;
    // Cleared before the search, so that without a match the item holds no pointer to an entry
    // that the edit may have removed.
    item.Hit.Element = nullptr;
    const int last = list.UpperBound(entry.Tick);
    for (int i = list.LowerBound(entry.Tick); i < last; ++i)
        if (list.Entry(i)->Text == entry.Text && list.Entry(i)->xDelta == entry.xDelta)
            item.Hit.Element = list.Entry(i);
}

// The symbol a marked symbol was marked on, at its part-relative tick.
TGraficCharCounter *MarkedSymbol(TGraficCollection &symbols, const TMarkedSymbolObj &item)
{
    // The whole list is scanned and the first symbol that agrees in tick, character and height
    // counts, so of two identical symbols on the same spot the earlier in the list is taken.
    for (int i = 0; i < symbols.Count(); ++i) {
        TGraficCharCounter &symbol = *symbols.Entry(i);
        if (symbol.Tick == item.SymbolTick && symbol.Char == item.SymbolChar && symbol.yPos == item.SymbolYPos)
            return &symbol;
    }
    return nullptr;
}

// The vertical limits of a symbol on the staff: above it by its first
// distance, below it by the staff (and a second staff) and 40.
bool InsideStaff(const TPrintTrackObject &staff, int64_t y)
{
    // Heights grow downwards from the staff. With yFirst 60 and a single staff the range is -60 to
    // 80; a second staff with ySec 70 stretches it to 150, as 40 + 70 + 40. Both ends belong to
    // it.
    const int64_t top = -int64_t(staff.yFirst);
    const int64_t bottom = 40 + (StaffHasSecondStaff(staff.KeyType) ? int64_t(staff.ySec) : 0) + 40;
    return y >= top && y <= bottom;
}

// The common body of the three lyric pastes. The ticks of the texts count from the paste position,
// so a text at 48 pasted at song tick 960 into a part starting at 384 gets the part tick 960 + 48
// - 384 = 624.
void PasteTexts(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t verse, bool ownVerses, int32_t tick,
                const TStrCounterColl &texts, TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    auto inserts = NewPartRecord(13223, ukText, 1, track, partIndex);
    for (const TStrCounter *text : texts) {
        // The sum is made in 64 bits, so a far position cannot wrap round to a valid tick. A text
        // that would start before the part or beyond the 32-bit range is skipped and the others
        // are still pasted.
        const int64_t at = int64_t(tick) + text->Tick - part.PartStart;
        if (at < 0 || at > INT32_MAX)
            continue;
        auto copy = TStrCounter::CreateCopy(*text);
        copy->Tick = int32_t(at);
        // Without own verses every pasted text takes the one verse asked for, and -1 stands for
        // verse 1. With ownVerses the copies keep their SuffixCode and the verse argument is not
        // read.
        if (!ownVerses)
            copy->SuffixCode = verse == -1 ? 1 : verse;
        TextEditInto(song, *inserts, part, *copy);
    }
    AddWhenFilled(record, std::move(inserts));
}

}   // namespace textoperations

using namespace textoperations;

std::unique_ptr<TUndoNotenObject> DoPartTextEdit(TTapeSong &song, int type, int32_t track, const TStrCounter *change,
                                                 const TStrCounter &entry, int32_t partIndex)
{
    TPart *part = song.GetPart(track, partIndex);
    if (!part)
        return nullptr;
    switch (type) {
    case 1:
    case 2: {
        // The type serves as the sub kind of the record too, so insertion and deletion differ only
        // in the text id and this number.
        auto record = NewPartRecord(type == 1 ? 13223 : 13224, ukText, uint8_t(type), track, partIndex);
        TextEditInto(song, *record, *part, entry);
        return record;
    }
    case 3: {
        if (!change)
            return nullptr;
        auto record = NewPartRecord(13225, ukText, 3, track, partIndex);
        // The changed lyric starts as a copy of entry and takes just text and position from
        // change. Tick, verse and the remaining fields stay, so this type cannot move a lyric in
        // time.
        auto changed = TStrCounter::CreateCopy(entry);
        changed->Text = change->Text;
        changed->Pos = change->Pos;
        TextEditInto(song, *record, *part, entry, changed.get());
        return record;
    }
    default:
        return nullptr;
    }
}

std::unique_ptr<TUndoBasisObject> DoReplacePartText(TTapeSong &song, int32_t track, int32_t partIndex,
                                                    const TStrCounter &newEntry, const TStrCounter &oldEntry)
{
    TPart *part = song.GetPart(track, partIndex);
    if (!part)
        return nullptr;
    // Removal and insertion need a record each, since a record stands for one sub kind. The
    // removal comes first, so the old and the new lyric do not stand in the part together.
    auto compound = NewCompound(13226);
    auto removed = NewPartRecord(13224, ukText, 2, track, partIndex);
    TextEditInto(song, *removed, *part, oldEntry);
    compound->Items.Add(std::move(removed));
    auto inserted = NewPartRecord(13223, ukText, 1, track, partIndex);
    TextEditInto(song, *inserted, *part, newEntry);
    compound->Items.Add(std::move(inserted));
    return compound;
}

// Each lyric moved adds its own pair of records, a removal and an insertion, straight to the
// caller's record. The pair may name two different parts of the same track. Without a score
// nothing moves, and lyrics of tracks that have no staff in it are left alone.
void DoMoveMarkedTexts(TUndoBasisObject &record, TTapeSong &song, TScoreData *score, int32_t offset,
                       TMarkedList &marked)
{
    if (!score)
        return;
    for (int i = 0; i < marked.Count(); ++i) {
        if (marked.Marked(i)->Kind != mkLyric)
            continue;
        // The cast is unchecked, so it relies on the test of Kind just above.
        auto &item = static_cast<TMarkedStringObj &>(*marked.Marked(i));
        const int32_t track = item.Hit.Track;
        TPart *part = item.Hit.PartIndex == -1 ? nullptr : song.GetPart(track, item.Hit.PartIndex);
        if (!part || score->PrintTrackIndexOf(track) < 0)
            continue;
        // Looked up afresh for each item, because the removals and insertions for earlier items
        // have already altered the lists.
        TStrCounter *entry = MarkedEntry(*part->Lyrics, item);
        if (!entry)
            continue;
        // The way leads over the song tick, as the new place may lie in another part. A lyric at
        // 96 in a part starting at 384, moved by 480, comes to 960; in a target part starting at
        // 768 that is the part tick 192.
        const int64_t songTick = int64_t(part->PartStart) + entry->Tick + offset;
        TPart *target = nullptr;
        int targetIndex = -1;
        if (songTick < 0 || songTick > INT32_MAX ||
            !song.Track(track)->PartAtTick(int32_t(songTick), target, targetIndex))
            continue;   // no part there: the lyric stays
        // The copy has to be made before the removal, because entry points into the list from
        // which the removal takes it.
        auto moved = TStrCounter::CreateCopy(*entry);
        moved->Tick = int32_t(songTick - target->PartStart);
        auto removed = NewPartRecord(13224, ukText, 2, track, item.Hit.PartIndex);
        TextEditInto(song, *removed, *part, *entry);
        record.Items.Add(std::move(removed));
        auto inserted = NewPartRecord(13223, ukText, 1, track, targetIndex);
        TextEditInto(song, *inserted, *target, *moved);
        record.Items.Add(std::move(inserted));
        // The marking follows the lyric, so a second move starts from the new place. Hit.Tick is a
        // song tick, whereas the EntryTick that FollowEntry sets counts from the part's start.
        item.Hit.PartIndex = targetIndex;
        item.Hit.Tick = int32_t(songTick);
        FollowEntry(item, *target->Lyrics, *moved);
    }
}

std::unique_ptr<TUndoBasisObject> DoKaraokeFlagEdit(TTapeSong &song, TMarkedList &marked, int flag)
{
    auto compound = NewCompound(13225);
    // Sub kind 19 is a change in the karaoke list. All texts changed go into this one item, so
    // they are undone together.
    auto item = std::make_unique<TUndoGlobalEdit>(13225, 19);
    for (int i = 0; i < marked.Count(); ++i) {
        if (marked.Marked(i)->Kind != mkKaraoke)
            continue;
        const auto &text = static_cast<const TMarkedStringObj &>(*marked.Marked(i));
        TStrCounter *entry = MarkedEntry(song.KaraokeList, text);
        // A text that already has the wanted flag is passed over. If this holds for all marked
        // texts the item stays empty and the caller gets null instead of a step that changes
        // nothing.
        if (!entry || entry->PressChg == (flag == 1))
            continue;
        auto flagged = TStrCounter::CreateCopy(*entry);
        flagged->PressChg = flag == 1;
        GlobalTextEditInto(song, *item, *entry, flagged.get());
    }
    if (item->Values.Count() == 0)
        return nullptr;
    compound->Items.Add(std::move(item));
    return compound;
}

// For each symbol the vertical step and the tick step are settled separately, so one can be
// dropped while the other still applies. Then the symbol is removed, unless it is copied, and a
// changed copy is inserted. All records go into one container, which reaches the caller's record
// only when it holds something.
void DoMoveMarkedSymbols(TUndoBasisObject &record, TTapeSong &song, TScoreData &score, bool copy, int32_t yStep,
                         bool detach, int32_t tickOffset, bool snapY, TMarkedList &marked)
{
    auto container = std::make_unique<TUndoNotenObject>(13241, ukScore, 0);
    for (int i = 0; i < marked.Count(); ++i) {
        if (marked.Marked(i)->Kind != mkPartSymbol)
            continue;
        auto &item = static_cast<TMarkedSymbolObj &>(*marked.Marked(i));
        const int32_t track = item.Hit.Track;
        TPart *part = song.GetPart(track, item.Hit.PartIndex);
        // The staff is needed for its vertical limits, so a symbol whose track has no staff in
        // this score is not moved.
        const int staffIndex = part ? score.PrintTrackIndexOf(track) : -1;
        const TPrintTrackObject *staff = staffIndex >= 0 ? score.PrintSection->PrintTrackList->TrackAt(staffIndex)
                                                         : nullptr;
        TGraficCharCounter *symbol = staff ? MarkedSymbol(*part->Symbols, item) : nullptr;
        if (!symbol)
            continue;
        int64_t dy = yStep;
        // The target height is snapped, not the step. A symbol at 23 with a step of 9 aims at 32,
        // which rounds to 30, so dy becomes 7. Exact halves go to the even ten in the default
        // rounding mode: 25 gives 20 and 35 gives 40.
        if (snapY)
            dy = int64_t(std::nearbyint((double(symbol->yPos) + yStep) / 10.0)) * 10 - symbol->yPos;
        // A step that would leave the staff's limits is dropped as a whole instead of being cut to
        // the edge; the tick step is still carried out.
        if (!InsideStaff(*staff, int64_t(symbol->yPos) + dy))
            dy = 0;
        int64_t tick = int64_t(symbol->Tick) + tickOffset;
        TPart *target = part;
        int targetIndex = item.Hit.PartIndex;
        // A tick equal to the part's length still counts as inside. Only beyond it, or before the
        // start, is another part of the track looked for.
        if (tick < 0 || tick > int64_t(part->PartEnd) - part->PartStart) {
            const int64_t songTick = int64_t(part->PartStart) + tick;
            TPart *other = nullptr;
            if (songTick >= 0 && songTick <= INT32_MAX &&
                song.Track(track)->PartAtTick(int32_t(songTick), other, targetIndex)) {
                target = other;
                tick = songTick - other->PartStart;
            } else {
                tick = symbol->Tick;   // no part there: the tick step is dropped
                // The search had targetIndex as an output argument, so it is set back to the
                // symbol's own part here.
                targetIndex = item.Hit.PartIndex;
            }
        }
        // A symbol that would end up exactly where it is gets no records, and with copy set no
        // duplicate on the same spot.
        if (dy == 0 && target == part && tick == symbol->Tick)
            continue;
        // Copied before the removal below, since symbol points into the part's list.
        auto moved = TGraficCharCounter::CreateCopy(*symbol);
        moved->Tick = int32_t(tick);
        moved->yPos = int32_t(moved->yPos + dy);
        if (!copy) {
            auto removed = NewPartRecord(13242, ukSymbol, 4, track, item.Hit.PartIndex);
            // Within this sub kind the action code tells the direction: 7 takes the symbol out, 6
            // puts it in.
            removed->ActionCode = 7;
            ScoreEntryEditInto(song, *removed, *symbol);
            container->Items.Add(std::move(removed));
        }
        auto inserted = NewPartRecord(13242, ukSymbol, 4, track, targetIndex);
        inserted->ActionCode = 6;
        ScoreEntryEditInto(song, *inserted, *moved);
        container->Items.Add(std::move(inserted));
        item.Hit.Tick = int32_t(target->PartStart + tick);
        item.Hit.PartIndex = targetIndex;
        // The old element may be gone after the removal, so no pointer is kept. The symbol is
        // found again by the tick and height stored below together with its unchanged character.
        item.Hit.Element = nullptr;
        item.Hit.List = target->Symbols.get();
        item.SymbolTick = moved->Tick;
        item.SymbolYPos = moved->yPos;
        if (detach)
            item.Hit.Track = -1;
    }
    if (container->Items.Count() > 0)
        record.Items.Add(std::move(container));
}

// The range is half open. With fromTick 960, length 192 and a part starting at 768, the part ticks
// 192 to 383 are deleted and a lyric at 384 stays. Verse 0 takes the lyrics of every verse.
std::unique_ptr<TUndoNotenObject> DeleteTextsInRange(TTapeSong &song, int32_t track, TPart &part, int32_t verse,
                                                     int32_t length, int32_t fromTick)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return nullptr;
    const int32_t from = AddTicks(fromTick, -int64_t(part.PartStart));
    // Copies are collected first and deleted afterwards, because each deletion alters the list
    // that the loop walks by index.
    std::vector<std::unique_ptr<TStrCounter>> found;
    const TStrCounterColl &lyrics = *part.Lyrics;
    for (int i = lyrics.LowerBound(from); i < lyrics.Count() && lyrics.Entry(i)->Tick < int64_t(from) + length; ++i)
        if (verse == 0 || lyrics.Entry(i)->SuffixCode == verse)
            found.push_back(TStrCounter::CreateCopy(*lyrics.Entry(i)));
    if (found.empty())
        return nullptr;
    auto record = NewPartRecord(13224, ukText, 2, track, partIndex);
    for (const auto &entry : found)
        TextEditInto(song, *record, part, *entry);
    return record;
}

void DeleteSymbolsInRange(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t length,
                          int32_t fromTick, TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    // The bounds are part-relative and kept in 64 bits; a range that begins before the part gives
    // a negative start, which simply matches from the part's first tick on.
    const int64_t from = int64_t(fromTick) - part.PartStart, to = from + length;
    std::vector<std::unique_ptr<TGraficCharCounter>> partSymbols;
    for (int i = 0; i < part.Symbols->Count(); ++i) {
        const TGraficCharCounter &symbol = *part.Symbols->Entry(i);
        if (symbol.Tick >= from && symbol.Tick < to)
            partSymbols.push_back(TGraficCharCounter::CreateCopy(symbol));
    }
    auto removed = NewPartRecord(13242, ukSymbol, 2, track, partIndex);
    for (const auto &symbol : partSymbols)
        SymbolEditInto(song, *removed, part, *symbol);
    AddWhenFilled(record, std::move(removed));

    // The symbols of the track's staves in every arrangement.
    auto container = std::make_unique<TUndoNotenObject>(13240, ukScore, 0);
    // Staff symbols belong to the arrangements, not to the part, so each score is searched
    // separately and their ticks are compared with the song range as it was passed.
    for (int32_t arrangement = 0; arrangement < song.ArrangeList.Count(); ++arrangement) {
        TScoreData *score = ArrangementScore(song, arrangement);
        if (!score || !score->PrintSection || !score->PrintSection->PrintTrackList)
            continue;
        const TPrintTrackList &staves = *score->PrintSection->PrintTrackList;
        for (int s = 0; s < staves.Count(); ++s) {
            if (staves.Track(s)->TrackNr != track)
                continue;
            auto staffRecord = std::make_unique<TUndoNotenObject>(13240, ukScore, 4);
            staffRecord->ActionCode = 7;
            // In this record Track holds the index of the staff in its arrangement, not the song's
            // track number. A track shown on several staves gets one record for each.
            staffRecord->Track = s;
            staffRecord->Arrangement = arrangement;
            const TGraficCollection &symbols = *staves.Track(s)->TrackGraficList;
            std::vector<std::unique_ptr<TGraficCharCounter>> found;
            for (int i = symbols.Count() - 1; i >= 0; --i)
                if (symbols.Entry(i)->Tick >= fromTick && symbols.Entry(i)->Tick < int64_t(fromTick) + length)
                    found.push_back(TGraficCharCounter::CreateCopy(*symbols.Entry(i)));
            for (const auto &symbol : found)
                ScoreEntryEditInto(song, *staffRecord, *symbol);
            AddWhenFilled(*container, std::move(staffRecord));
        }
    }
    AddWhenFilled(record, std::move(container));
}

namespace {

// Copies of the texts moved by offset (without their "@" suffix) inserted
// into the item; texts that would leave the tick range are skipped.
void AddShiftedTexts(TTapeSong &song, TUndoGlobalEdit &item, const TStrCounterColl &texts, int64_t offset)
{
    // The sub kind of the item decides which list receives the texts: GlobalTextEditInto leads 11
    // to the chords and 17 to the karaoke texts.
    for (const TStrCounter *text : texts) {
        const int64_t at = offset + text->Tick;
        if (at < 0 || at > INT32_MAX)
            continue;
        auto copy = TStrCounter::CreateCopy(*text);
        // The suffix is cut from the copy, so the clip keeps its text for further pastes. The code
        // belonging to the suffix is reset with it.
        if (HasAtCode(copy->Text)) {
            ExtractAtSuffix(copy->Text, true);
            copy->SuffixCode = 0;
        }
        copy->Tick = int32_t(at);
        GlobalTextEditInto(song, item, *copy);
    }
}

}  // namespace

void PasteKaraokeTexts(TUndoBasisObject &record, TTapeSong &song, int32_t tick, const TTapeClip &clip)
{
    auto item = std::make_unique<TUndoGlobalEdit>(13223, 17);
    AddShiftedTexts(song, *item, clip.KaraokeTexts, tick);
    // If no text landed in the valid tick range the item is dropped, so the caller's record does
    // not get an empty entry.
    if (item->Values.Count() > 0)
        record.Items.Add(std::move(item));
}

void PasteSongTexts(TUndoBasisObject &record, TTapeSong &song, uint8_t subKind, const TStrCounterColl &texts,
                    int32_t count, int32_t length, int32_t start)
{
    auto item = std::make_unique<TUndoGlobalEdit>(13213, subKind);
    // Repetition k is shifted by k lengths: with start 960 and length 384, a text at 48 comes to
    // 960 + 768 + 48 = 1776 in the third round. A count of 0 pastes nothing.
    for (int32_t k = 0; k < count; ++k)
        AddShiftedTexts(song, *item, texts, int64_t(start) + int64_t(k) * length);
    if (item->Values.Count() > 0)
        record.Items.Add(std::move(item));
}

void PasteSongMetas(TUndoBasisObject &record, TTapeSong &song, const TMetaStrCounterColl &metas, int32_t count,
                    int32_t length, int32_t start)
{
    for (int32_t k = 0; k < count; ++k)
        for (const TMetaStrCounter *meta : metas) {
            const int64_t at = int64_t(start) + int64_t(k) * length + meta->Tick;
            if (at < 0 || at > INT32_MAX)
                continue;
            auto copy = TMetaStrCounter::CreateCopy(*meta);
            copy->Tick = int32_t(at);
            // Unlike the texts above, each meta event gets an item of its own in the record.
            DoMetaEditInto(song, record, 1, -1, *copy, nullptr);
        }
}

void PasteTextsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t verse, int32_t tick,
                      const TStrCounterColl &texts, TPart &part)
{
    PasteTexts(record, song, track, verse, false, tick, texts, part);
}

void PasteClipTextsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t verse, int32_t tick,
                          const TPartClip &clip, TPart &part)
{
    PasteTexts(record, song, track, verse, false, tick, *clip.Lyrics, part);
}

void PasteLyricsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                       TPart &part)
{
    // The 0 is only a filler, as with own verses PasteTexts does not look at the verse.
    PasteTexts(record, song, track, 0, true, tick, *clip.Lyrics, part);
}

void PasteSymbolsToPart(TUndoBasisObject &record, TTapeSong &song, int32_t track, int32_t tick, const TPartClip &clip,
                        TPart &part)
{
    const int partIndex = PartIndexIn(song, track, &part);
    if (partIndex < 0)
        return;
    auto inserts = NewPartRecord(13213, ukSymbol, 1, track, partIndex);
    for (int i = 0; i < clip.Symbols->Count(); ++i) {
        const TGraficCharCounter &symbol = *clip.Symbols->Entry(i);
        // Clip ticks count from the paste position and part ticks from the part's start, hence the
        // same conversion as in PasteTexts.
        const int64_t at = int64_t(tick) + symbol.Tick - part.PartStart;
        if (at < 0 || at > INT32_MAX)
            continue;
        auto copy = TGraficCharCounter::CreateCopy(symbol);
        copy->Tick = int32_t(at);
        SymbolEditInto(song, *inserts, part, *copy);
    }
    AddWhenFilled(record, std::move(inserts));
}
