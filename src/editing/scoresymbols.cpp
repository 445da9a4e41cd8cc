/*
 * Inserts, deletes, changes, moves and pastes the symbols and free texts of a score, each edit
 * recorded for undo. An operation makes an entry record with an action code and an address, copies
 * an entry into it and applies that entry at once through the payload functions that undo and redo
 * also use. Records go into a container that names the arrangement, and the container into a
 * compound, either a new one or the caller's. A symbol record holds no list pointer: its list is
 * looked up from track, part and arrangement at every application. Deletions over a range copy the
 * matching entries before they touch the list.
 */
#include "editing/scoresymbols.h"

#include "document/markedlist.h"
#include "document/rangeclips.h"
#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/clips.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace scoresymbols {

bool RepeatGlyph(uint8_t code)
{
    return code == 110 || code == 111 || code == 114 || code == 240;
}

// Repeats, line and page breaks, bar settings and bar-width marks decide how lines are filled.
bool LinesSymbol(uint8_t code)
{
    return RepeatGlyph(code) || code == 160 || code == 242 || code == TGraficCharCounter::BarSettingsChar ||
           code == TGraficCharCounter::BarMarkChar;
}

// The symbol list a record addresses; null when it does not exist.
TGraficCollection *SymbolList(TTapeSong &song, const TUndoNotenObject &record)
{
    // Track and PartIndex together choose the list. Track 3 with PartIndex 0 is a part of song
    // track 3, Track 3 with PartIndex -1 is the staff at index 3 of the arrangement, and Track -1
    // is the arrangement's global list.
    if (record.Track != -1 && record.PartIndex != -1) {
        TPart *part = song.GetPart(record.Track, record.PartIndex);
        return part ? part->Symbols.get() : nullptr;
    }
    TScoreData *score = ArrangementScore(song, record.Arrangement);
    if (!score)
        return nullptr;
    if (record.Track == -1)
        return score->GlobalGraficList.get();
    TPrintTrackObject *staff = score->PrintSection->PrintTrackList->TrackAt(record.Track);
    return staff ? staff->TrackGraficList.get() : nullptr;
}

void ApplySymbolPayload(TTapeSong &song, TGraficCollection &symbols, TUndoNotenObject &record, int index, bool undo)
{
    auto *symbol = dynamic_cast<TGraficCharCounter *>(record.Items.Item(index));
    if (!symbol)
        return;
    TUndoPlace *place = &record.PlaceOf(index);
    // Code 6 inserts and 7 deletes, and undo makes the opposite call, so undoing a 6 is the same
    // work as applying a 7. Code 8 exchanges the values of record and list, so one call serves
    // both directions.
    switch (record.ActionCode) {
    case 6:
        undo ? DeleteSymbolRecord(song, symbols, *symbol, place) : InsertSymbolRecord(song, symbols, *symbol, place);
        break;
    case 7:
        undo ? InsertSymbolRecord(song, symbols, *symbol, place) : DeleteSymbolRecord(song, symbols, *symbol, place);
        break;
    case 8:
        SwapSymbolRecord(song, symbols, *symbol, place);
        break;
    default:
        break;
    }
}

void ApplyTextPayload(TTapeSong &song, TUndoNotenObject &record, int index, bool undo)
{
    TWoxObject *item = record.Items.Item(index);
    TUndoPlace *place = &record.PlaceOf(index);
    const int32_t arrangement = record.Arrangement, staff = record.Track;
    // A change is held as a TChangeStrCounter and handled before the cast below, which admits
    // plain text entries only. Track is a staff index throughout this function.
    if (record.ActionCode == 15) {
        if (auto *change = dynamic_cast<TChangeStrCounter *>(item))
            SwapStaffText(song, arrangement, staff, *change, place);
        return;
    }
    auto *entry = dynamic_cast<TStrCounter *>(item);
    if (!entry)
        return;
    switch (record.ActionCode) {
    case 13:
        undo ? DeleteStaffText(song, arrangement, staff, *entry, place)
             : InsertStaffText(song, arrangement, staff, *entry, place);
        break;
    case 14:
        undo ? InsertStaffText(song, arrangement, staff, *entry, place)
             : DeleteStaffText(song, arrangement, staff, *entry, place);
        break;
    // Example: with an Offset of 100 of which ShiftStaffText reports 60, Spare becomes 60 and undo
    // shifts by -60, not by -100.
    case 16:
        // The shift really made is kept in the spare field, so that undo reverses it.
        if (undo)
            ShiftStaffText(song, arrangement, staff, -record.Spare, *entry);
        else
            record.Spare = ShiftStaffText(song, arrangement, staff, record.Offset, *entry);
        break;
    default:
        break;
    }
}

}   // namespace scoresymbols

using namespace scoresymbols;

TApplied ApplyScoreEntryRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    // The type is settled here because both appliers below use a static_cast. A record of another
    // type, or an action code outside the two ranges, changes nothing.
    auto *entries = dynamic_cast<TUndoNotenObject *>(&record);
    if (!entries)
        return {};
    if (entries->ActionCode >= 6 && entries->ActionCode <= 9)
        return ApplyScoreSymbolRecord(song, record, undo);
    if (entries->ActionCode >= 13 && entries->ActionCode <= 16)
        return ApplyStaffTextRecord(song, record, undo);
    return {};
}

TApplied ApplyScoreSymbolRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &symbols = static_cast<TUndoNotenObject &>(record);
    const bool partSymbols = symbols.Track != -1 && symbols.PartIndex != -1;
    // A part's symbols belong to the song and need no arrangement. Global and staff symbols need
    // one that exists and is numbered 0 or above.
    if (!partSymbols && (symbols.Arrangement < 0 || !ArrangementScore(song, symbols.Arrangement)))
        return {};
    TGraficCollection *list = SymbolList(song, symbols);
    if (!list)
        return {};
    // The list is looked up once for all items. The payload must take its direction from dir, the
    // helper's argument, and not from undo.
    ApplyAllOrNothing(symbols.Items.Count(), undo,
                      [&](int index, bool dir) { ApplySymbolPayload(song, *list, symbols, index, dir); });
    return {};
}

// Looks at the record's direct items only, so texts and nested records do not count. One symbol
// that decides the filling of lines is enough.
bool EntriesFillLines(const TUndoBasisObject &record)
{
    for (int i = 0; i < record.Items.Count(); ++i)
        if (auto *symbol = dynamic_cast<const TGraficCharCounter *>(record.Items.Item(i));
            symbol && LinesSymbol(symbol->Char))
            return true;
    return false;
}

TApplied ApplyStaffTextRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    // The cast is unchecked: the caller must pass an entry record, as ApplyScoreEntryRecord does
    // after its test.
    auto &texts = static_cast<TUndoNotenObject &>(record);
    ApplyAllOrNothing(texts.Items.Count(), undo,
                      [&](int index, bool dir) { ApplyTextPayload(song, texts, index, dir); });
    return {};
}

// Records one edit and carries it out. The target list is looked up before the copy is added, so a
// false result leaves both the record and the song as they were. The caller keeps its entry; the
// record owns a copy.
bool ScoreEntryEditInto(TTapeSong &song, TUndoNotenObject &record, const TCounter &entry)
{
    if (auto *symbol = dynamic_cast<const TGraficCharCounter *>(&entry)) {
        TGraficCollection *list = SymbolList(song, record);
        if (!list)
            return false;
        record.Items.Add(TGraficCharCounter::CreateCopy(*symbol));
        // Only the item just added is applied, at index Count() - 1. Earlier items were applied
        // when they were added, and running them again would repeat their edits.
        ApplySymbolPayload(song, *list, record, record.Items.Count() - 1, false);
        return true;
    }
    auto *text = dynamic_cast<const TStrCounter *>(&entry);
    // Staff texts are addressed by arrangement and staff index alone; PartIndex plays no part
    // here.
    if (!text || !StaffTexts(song, record.Arrangement, record.Track))
        return false;
    record.Items.Add(TStrCounter::CreateCopy(*text));
    ApplyTextPayload(song, record, record.Items.Count() - 1, false);
    return true;
}

// ---- Operations ----

namespace scoresymbols {

// The innermost level of the record tree. The action code is what the payload functions switch on,
// and the three address fields are what SymbolList needs to find the list again at undo.
std::unique_ptr<TUndoNotenObject> NewEntryRecord(int32_t textId, uint8_t action, int32_t arrangement, int32_t track,
                                                 int32_t partIndex)
{
    auto record = std::make_unique<TUndoNotenObject>(textId, ukScore, 4);
    record->ActionCode = action;
    record->Arrangement = arrangement;
    record->Track = track;
    record->PartIndex = partIndex;
    return record;
}

// Holds entry records rather than entries, so it has an arrangement but no action code or staff.
std::unique_ptr<TUndoNotenObject> NewScoreContainer(int32_t textId, int32_t arrangement)
{
    auto container = std::make_unique<TUndoNotenObject>(textId, ukScore, 0);
    container->Arrangement = arrangement;
    return container;
}

// The compound of a single edit: the record in a container of its arrangement.
std::unique_ptr<TUndoBasisObject> SingleEdit(std::unique_ptr<TUndoNotenObject> record)
{
    // The arrangement has to be read before the record is moved into the container.
    auto container = NewScoreContainer(13240, record->Arrangement);
    container->Items.Add(std::move(record));
    auto compound = NewCompound(13240);
    compound->Items.Add(std::move(container));
    return compound;
}

TPrintTrackList *ArrangementStaves(TTapeSong &song, int32_t arrangement)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    return score && score->PrintSection ? score->PrintSection->PrintTrackList.get() : nullptr;
}

// A true result also proves that the staff list exists, so callers may then dereference
// ArrangementStaves and take Track(staffIndex) without further tests.
bool StaffExists(TTapeSong &song, int32_t arrangement, int32_t staffIndex)
{
    TPrintTrackList *staves = ArrangementStaves(song, arrangement);
    return staves && staffIndex >= 0 && staffIndex < staves->Count();
}

// The record applied to a copy of the entry; the compound holding it, null
// when the list is not there.
std::unique_ptr<TUndoBasisObject> RecordedEdit(TTapeSong &song, std::unique_ptr<TUndoNotenObject> record,
                                               const TCounter &entry)
{
    // On failure nothing was changed yet, so the record can simply be dropped.
    if (!ScoreEntryEditInto(song, *record, entry))
        return nullptr;
    return SingleEdit(std::move(record));
}

// Target ticks are worked out in 64 bits and tested here before they are narrowed: 2147483647
// passes, 2147483648 and -1 do not.
bool InTicks(int64_t tick)
{
    return tick >= 0 && tick <= INT32_MAX;
}

// A copy of the symbol at the tick; the tick restored unchanged in the clip.
std::unique_ptr<TGraficCharCounter> SymbolAtTick(const TGraficCharCounter &symbol, int64_t tick)
{
    // The cast below needs a tick that InTicks has accepted.
    auto copy = TGraficCharCounter::CreateCopy(symbol);
    copy->Tick = int32_t(tick);
    return copy;
}

int32_t SnapOnGrid(int32_t position, int32_t delta, int32_t grid)
{
    // Without a usable grid the delta is returned as it is, which also avoids a division by 0.
    if (grid <= 0)
        return delta;
    // Rounds the target, not the delta, to the grid. Position 13 with delta 10 on a grid of 8 aims
    // at 23; 23 / 8 = 2.875 rounds to 3, the target becomes 24 and the result 11. In the default
    // rounding mode a half goes to the even multiple: a target of 20 becomes 16.
    return int32_t(std::nearbyint((double(position) + delta) / grid) * grid - position);
}

void AddContainerWhenFilled(TUndoBasisObject &record, std::unique_ptr<TUndoNotenObject> container)
{
    // An empty container is destroyed here, so an operation that found nothing leaves the caller's
    // compound unchanged.
    if (container->Items.Count() > 0)
        record.Items.Add(std::move(container));
}

}   // namespace scoresymbols

std::unique_ptr<TUndoBasisObject> DoSymbolEventEdit(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                    const TBarInfoAttribut *barSettings,
                                                    const TGraficCharCounter &symbol)
{
    if (!ArrangementScore(song, arrangement) || action < 6 || action > 8)
        return nullptr;
    // Track and PartIndex of -1 address the arrangement's global symbols.
    auto record = NewEntryRecord(13240, action, arrangement, -1, -1);
    auto copy = TGraficCharCounter::CreateCopy(symbol);
    // Only a change takes over bar settings, and they go into the copy, so the caller's symbol
    // stays as it was. BarInfo is tested after CacheBarInfo because it can still be null; the copy
    // then goes in without them.
    if (action == 8 && barSettings) {
        copy->CacheBarInfo();
        if (copy->BarInfo)
            copy->BarInfo->CopySettingsFrom(*barSettings);
    }
    return RecordedEdit(song, std::move(record), *copy);
}

std::unique_ptr<TUndoBasisObject> DoStaffSymbolEdit(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                    const TGraficCharCounter &symbol, int32_t staffIndex)
{
    if (!StaffExists(song, arrangement, staffIndex) || (action != 6 && action != 7))
        return nullptr;
    // The staff index goes into the record's Track, and the PartIndex of -1 marks it as a staff
    // and not a song track.
    return RecordedEdit(song, NewEntryRecord(action == 6 ? 13244 : 13246, action, arrangement, staffIndex, -1),
                        symbol);
}

std::unique_ptr<TUndoBasisObject> DoPartSymbolEdit(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                   const TGraficCharCounter &symbol, int32_t partIndex,
                                                   int32_t track)
{
    // The part must exist here; a part without a symbol list is caught later by SymbolList, and
    // the result is null as well. The arrangement does not choose the list, it is only noted in
    // the record and its container.
    if (!song.GetPart(track, partIndex) || (action != 6 && action != 7))
        return nullptr;
    return RecordedEdit(song, NewEntryRecord(13240, action, arrangement, track, partIndex), symbol);
}

std::unique_ptr<TUndoBasisObject> DoFreeTrackText(TTapeSong &song, uint8_t action, int32_t arrangement,
                                                  const TStrCounter &entry, int32_t staffIndex,
                                                  const TStrCounter *changed)
{
    if (!StaffExists(song, arrangement, staffIndex) || action < 13 || action > 15)
        return nullptr;
    auto record = NewEntryRecord(action == 13 ? 13244 : 13246, action, arrangement, staffIndex, -1);
    // Insertion and deletion need the one entry, and changed is ignored for them. Action 15 needs
    // both texts and goes on below.
    if (action != 15)
        return RecordedEdit(song, std::move(record), entry);
    if (!changed)
        return nullptr;
    record->AddChangedStr(*changed, entry);
    // Swapped directly and not through ScoreEntryEditInto, which accepts plain entries only. This
    // way a failed swap is seen too: the record is dropped and the caller gets null. The change is
    // item 0 because the record is new.
    if (!SwapStaffText(song, arrangement, staffIndex, *record->Items.ItemAs<TChangeStrCounter>(0),
                       &record->PlaceOf(0)))
        return nullptr;
    return SingleEdit(std::move(record));
}

void DeleteStaffContentInRange(TUndoBasisObject &record, TTapeSong &song, int32_t from, int32_t length)
{
    // The end is exclusive and taken in 64 bits, so the sum cannot overflow. From 480 with length
    // 960 the ticks 480 to 1439 are cleared.
    const int64_t to = int64_t(from) + length;
    // Counts through the song's arrangement list from 0, so the working score at -1 is not
    // visited.
    for (int32_t a = 0; a < song.ArrangeList.Count(); ++a) {
        TPrintTrackList *staves = ArrangementStaves(song, a);
        if (!staves)
            continue;
        auto container = NewScoreContainer(13246, a);
        for (int s = 0; s < staves->Count(); ++s) {
            TPrintTrackObject &staff = *staves->Track(s);
            // The matches are copied first and deleted afterwards, as each deletion shortens the
            // list this loop runs over.
            std::vector<std::unique_ptr<TGraficCharCounter>> symbols;
            for (int i = staff.TrackGraficList->Count() - 1; i >= 0; --i)
                if (const TGraficCharCounter &symbol = *staff.TrackGraficList->Entry(i);
                    symbol.Tick >= from && symbol.Tick < to)
                    symbols.push_back(TGraficCharCounter::CreateCopy(symbol));
            // Symbols and texts of a staff need records of their own, since a record has one
            // action code: 7 deletes symbols, 14 texts.
            auto symbolRecord = NewEntryRecord(13246, 7, a, s, -1);
            for (const auto &symbol : symbols)
                ScoreEntryEditInto(song, *symbolRecord, *symbol);
            AddWhenFilled(*container, std::move(symbolRecord));
            std::vector<std::unique_ptr<TStrCounter>> texts;
            for (int i = staff.FreeTrackTextList->Count() - 1; i >= 0; --i)
                if (const TStrCounter &text = *staff.FreeTrackTextList->Entry(i); text.Tick >= from && text.Tick < to)
                    texts.push_back(TStrCounter::CreateCopy(text));
            auto textRecord = NewEntryRecord(13246, 14, a, s, -1);
            for (const auto &text : texts)
                ScoreEntryEditInto(song, *textRecord, *text);
            AddWhenFilled(*container, std::move(textRecord));
        }
        AddContainerWhenFilled(record, std::move(container));
    }
}

// Mind the parameter order: end comes before from. The range includes from and excludes end.
void DeleteArrangementSymbolsInRange(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t end,
                                     int32_t from)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || !score->GlobalGraficList)
        return;
    std::vector<std::unique_ptr<TGraficCharCounter>> found;
    for (int i = score->GlobalGraficList->Count() - 1; i >= 0; --i)
        if (const TGraficCharCounter &symbol = *score->GlobalGraficList->Entry(i); symbol.Tick >= from && symbol.Tick < end)
            found.push_back(TGraficCharCounter::CreateCopy(symbol));
    auto symbols = NewEntryRecord(13256, 7, arrangement, -1, -1);
    for (const auto &symbol : found)
        ScoreEntryEditInto(song, *symbols, *symbol);
    auto container = NewScoreContainer(13256, arrangement);
    AddWhenFilled(*container, std::move(symbols));
    AddContainerWhenFilled(record, std::move(container));
}

void RemoveFollowingRepeatSigns(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t staffIndex,
                                int32_t index)
{
    if (!StaffExists(song, arrangement, staffIndex))
        return;
    const TGraficCollection &list = *ArrangementStaves(song, arrangement)->Track(staffIndex)->TrackGraficList;
    // The last symbol of the list has nothing after it, so it is turned away along with indices
    // out of range.
    if (index < 0 || index >= list.Count() - 1)
        return;
    // The limit is the start of the second bar after the symbol's own, and each sign found moves
    // it one bar on, so the run stops at a gap. From a symbol in bar 4 a sign in bar 5 is taken,
    // then one in bar 6; with none in bar 7, a sign in bar 8 stays.
    int32_t bar = song.TaktArtList.BarAtTick(list.Entry(index)->Tick) + 2;
    int32_t limit = song.TaktArtList.BarToTick(bar);
    std::vector<std::unique_ptr<TGraficCharCounter>> found;
    for (int i = index + 1; i < list.Count(); ++i) {
        const TGraficCharCounter &symbol = *list.Entry(i);
        // Other symbols between the signs are passed over and do not end the run.
        if (symbol.Char != 111 || symbol.Tick >= limit)
            continue;
        found.push_back(TGraficCharCounter::CreateCopy(symbol));
        limit = song.TaktArtList.BarToTick(++bar);
    }
    // Deleting waits until the scan is over, because list refers to the staff's live list and
    // index i would no longer fit.
    auto removed = NewEntryRecord(13246, 7, arrangement, staffIndex, -1);
    for (const auto &symbol : found)
        ScoreEntryEditInto(song, *removed, *symbol);
    auto container = NewScoreContainer(13246, arrangement);
    AddWhenFilled(*container, std::move(removed));
    AddContainerWhenFilled(record, std::move(container));
}

void PasteStaffContent(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t count,
                       int32_t length, int32_t start, int32_t staffIndex, const TTapeClip &clip,
                       int32_t clipStaff)
{
    // Without a clip staff of its own, the content comes from the clip staff at the target's
    // index.
    if (clipStaff < 0)
        clipStaff = staffIndex;
    if (!StaffExists(song, arrangement, staffIndex) || clipStaff >= PrintTrackClipCount(clip))
        return;
    const TPrintTrackClip &staffClip = PrintTrackClipAt(clip, clipStaff).Clip;
    // All repetitions share one record for symbols and one for texts.
    auto symbols = NewEntryRecord(13243, 6, arrangement, staffIndex, -1);
    auto texts = NewEntryRecord(13244, 13, arrangement, staffIndex, -1);
    for (int32_t k = 0; k < count; ++k) {
        // Clip ticks count from the start of the repetition: with start 1920 and length 960 the
        // third one (k = 2) begins at 3840, and a symbol at clip tick 100 lands on 3940. An entry
        // whose target is no valid tick is left out while the others are still pasted.
        const int64_t offset = int64_t(start) + int64_t(k) * length;
        for (int i = 0; i < staffClip.Symbols->Count(); ++i)
            if (const TGraficCharCounter &symbol = *staffClip.Symbols->Entry(i); InTicks(offset + symbol.Tick))
                ScoreEntryEditInto(song, *symbols, *SymbolAtTick(symbol, offset + symbol.Tick));
        for (int i = 0; i < staffClip.Texts->Count(); ++i)
            if (const TStrCounter &text = *staffClip.Texts->Entry(i); InTicks(offset + text.Tick)) {
                auto copy = TStrCounter::CreateCopy(text);
                copy->Tick = int32_t(offset + text.Tick);
                ScoreEntryEditInto(song, *texts, *copy);
            }
    }
    auto container = NewScoreContainer(13243, arrangement);
    AddWhenFilled(*container, std::move(symbols));
    AddWhenFilled(*container, std::move(texts));
    AddContainerWhenFilled(record, std::move(container));
}

void PasteArrangementSymbols(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t count,
                             int32_t length, int32_t start, const TTapeClip &clip)
{
    if (!ArrangementScore(song, arrangement))
        return;
    auto symbols = NewEntryRecord(13243, 6, arrangement, -1, -1);
    // Same placing as in PasteStaffContent, but from the clip's own symbol list into the
    // arrangement's global one. A count of 0 or less pastes nothing and adds no container.
    for (int32_t k = 0; k < count; ++k) {
        const int64_t offset = int64_t(start) + int64_t(k) * length;
        for (int i = 0; i < clip.Symbols.Count(); ++i)
            if (const TGraficCharCounter &symbol = *clip.Symbols.Entry(i); InTicks(offset + symbol.Tick))
                ScoreEntryEditInto(song, *symbols, *SymbolAtTick(symbol, offset + symbol.Tick));
    }
    auto container = NewScoreContainer(13243, arrangement);
    AddWhenFilled(*container, std::move(symbols));
    AddContainerWhenFilled(record, std::move(container));
}

void MoveMarkedStaffTexts(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t grid, int32_t dy,
                          int32_t dt, bool keep, bool gridMode, TMarkedList &marked)
{
    auto container = NewScoreContainer(13245, arrangement);
    for (int i = 0; i < marked.Count(); ++i) {
        auto *item = dynamic_cast<TMarkedStringObj *>(marked.Marked(i));
        if (!item || (item->Kind != mkTrackText && item->Kind != mkMacroText))
            continue;
        const int32_t staff = item->Hit.Track;
        TStrCounterColl *texts = StaffExists(song, arrangement, staff) ? StaffTexts(song, arrangement, staff) : nullptr;
        const TStrCounter *found = nullptr;
        int index = -1;
        const int64_t tick = int64_t(item->EntryTick) + dt;
        // The mark describes its text by values, so the text is looked up afresh. If it is gone,
        // or its tick, wording, offset or height no longer match, the mark is skipped.
        if (!texts || !InTicks(tick) ||
            texts->FindEntry(item->EntryTick, item->EntryText, item->EntryXDelta, found, index) != 1 || !found ||
            found->Pos != item->EntryPos)
            continue;
        // A dy of 0 is not snapped, so a text that stands off the grid keeps its height when it is
        // moved in time only.
        if (gridMode && dy != 0)
            dy = SnapOnGrid(found->Pos, dy, grid);
        // Copied before the deletion below; found points into the staff's list and must not be
        // used after it.
        auto moved = TStrCounter::CreateCopy(*found);
        moved->Tick = int32_t(tick);
        moved->Pos = int32_t(std::clamp<int64_t>(int64_t(moved->Pos) + dy, INT32_MIN, INT32_MAX));
        // With keep set the original stays and the move becomes a copy.
        if (!keep) {
            auto removed = NewEntryRecord(13246, 14, arrangement, staff, -1);
            ScoreEntryEditInto(song, *removed, *TStrCounter::CreateCopy(*found));
            container->Items.Add(std::move(removed));
        }
        auto inserted = NewEntryRecord(13246, 13, arrangement, staff, -1);
        ScoreEntryEditInto(song, *inserted, *moved);
        container->Items.Add(std::move(inserted));
        // The mark is moved on to the new text, as the next move searches with these values.
        // Element is cleared so that it does not go on pointing to the entry just replaced.
        item->EntryTick = moved->Tick;
        item->EntryPos = moved->Pos;
        item->Hit.Tick = moved->Tick;
        item->Hit.Pos = moved->Pos;
        item->Hit.Element = nullptr;
        item->Hit.List = texts;
    }
    AddContainerWhenFilled(record, std::move(container));
}

void MoveMarkedStaffSymbols(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t grid,
                            int32_t dy, int32_t dt, bool keep, bool gridMode, TMarkedList &marked)
{
    auto container = NewScoreContainer(13254, arrangement);
    for (int i = 0; i < marked.Count(); ++i) {
        auto *item = dynamic_cast<TMarkedSymbolObj *>(marked.Marked(i));
        if (!item || item->Kind != mkTrackSymbol)
            continue;
        const int32_t staff = item->Hit.Track;
        if (!StaffExists(song, arrangement, staff))
            continue;
        TGraficCollection &symbols = *ArrangementStaves(song, arrangement)->Track(staff)->TrackGraficList;
        int index = -1;
        // Tick, character and height identify the symbol; the character is passed as a string of
        // length one. Both a negative result and an index still at -1 mean that it was not found.
        if (symbols.FindSymbolAt(item->SymbolTick, std::string(1, char(item->SymbolChar)), item->SymbolYPos, index) <
                0 ||
            index < 0)
            continue;
        const TGraficCharCounter &found = *symbols.Entry(index);
        // Symbols with codes 110 to 115 stay where they are, and with keep set they are not copied
        // either.
        if (found.Char >= 110 && found.Char <= 115)
            continue;
        if (gridMode) {
            if (dy != 0)
                dy = SnapOnGrid(found.yPos, dy, grid);
            if (dt != 0)
                dt = SnapOnGrid(found.xDelta, dt, grid);
        }
        // In grid mode dt is a sideways offset and the tick stays; otherwise dt is in ticks and
        // xDelta stays. For tick 480, xDelta 4 and dt 30, grid mode with a grid of 10 snaps 34 to
        // 30, so dt becomes 26 and xDelta 30. Without grid mode the symbol goes to tick 510.
        const int64_t tick = gridMode ? int64_t(found.Tick) : int64_t(found.Tick) + dt;
        if (!InTicks(tick))
            continue;
        // Has to precede the deletion, since found refers to the entry in the list.
        auto moved = SymbolAtTick(found, tick);
        if (gridMode)
            moved->xDelta = int32_t(std::clamp<int64_t>(int64_t(moved->xDelta) + dt, INT32_MIN, INT32_MAX));
        // The sum is taken in 64 bits and clamped, so an extreme offset stops at the limit of
        // int32_t and does not wrap.
        moved->yPos = int32_t(std::clamp<int64_t>(int64_t(moved->yPos) + dy, INT32_MIN, INT32_MAX));
        if (!keep) {
            auto removed = NewEntryRecord(13255, 7, arrangement, staff, -1);
            ScoreEntryEditInto(song, *removed, *TGraficCharCounter::CreateCopy(found));
            container->Items.Add(std::move(removed));
        }
        // Deletion and insertion are separate records, added in the order in which they were
        // carried out.
        auto inserted = NewEntryRecord(13255, 6, arrangement, staff, -1);
        ScoreEntryEditInto(song, *inserted, *moved);
        container->Items.Add(std::move(inserted));
        // SymbolTick and SymbolYPos are what the search above uses, so without this update the
        // mark would not find its symbol at the next move.
        item->SymbolTick = moved->Tick;
        item->SymbolYPos = moved->yPos;
        item->Hit.Tick = moved->Tick;
        item->Hit.Pos = moved->yPos;
        item->Hit.Element = nullptr;
        item->Hit.List = &symbols;
    }
    AddContainerWhenFilled(record, std::move(container));
}
