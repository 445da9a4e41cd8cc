/*
 * Inserts or removes a span of ticks in the symbols, free texts and shown bars of scores, and
 * undoes it by exchanging whole lists. ScoreSpan and StaffSpan follow one path: check the range,
 * find what is affected, make sure an insertion cannot push a tick past 32 bits, copy the lists
 * into a side of the record, and only then shift the score's own lists. The copies must be taken
 * before the shift, since they are the sole source for undo. ApplySpanRecord later swaps the sides
 * with the score, so after each application the record holds the other state.
 */
#include "editing/staffspans.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songbars.h"
#include "foundation/errors.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <climits>

TUndoSpanObject::TUndoSpanObject(int32_t textId, uint8_t subKind) : TUndoNotenObject(textId, ukScore, subKind) {}

TUndoSpanObject::~TUndoSpanObject() = default;

namespace staffspans {

TPrintTrackList *SpanStaves(TScoreData &score)
{
    return score.PrintSection ? score.PrintSection->PrintTrackList.get() : nullptr;
}

// A missing list stays null in the copy, so an exchange also brings back the absence of a list.
template <class List>
std::unique_ptr<List> SpanListCopy(const std::unique_ptr<List> &list)
{
    return list ? List::CreateCopy(*list) : nullptr;
}

// The lists the side names, copied from the score.
TUndoSpanObject::TSide KeepSpanSide(TScoreData &score, int32_t arrangement, int32_t staff, bool bars)
{
    TUndoSpanObject::TSide side;
    side.Arrangement = arrangement;
    side.Staff = staff;
    side.Bars = bars;
    TPrintTrackList *staves = SpanStaves(score);
    // The caller must have checked that the staves exist and the index is in range, as StaffSpan
    // does. The two lists become the first entries of their vectors, where ExchangeSpanSide looks
    // for them.
    if (staff >= 0) {
        TPrintTrackObject &track = *staves->Track(staff);
        side.StaffSymbols.push_back(SpanListCopy(track.TrackGraficList));
        side.StaffTexts.push_back(SpanListCopy(track.FreeTrackTextList));
        return side;
    }
    side.Symbols = SpanListCopy(score.GlobalGraficList);
    if (!bars)
        return side;
    side.Fields = SpanListCopy(score.FieldList);
    // A null entry is pushed for a staff without a list too, so position i in both vectors stays
    // the staff's index.
    for (int i = 0; staves && i < staves->Count(); ++i) {
        side.StaffSymbols.push_back(SpanListCopy(staves->Track(i)->TrackGraficList));
        side.StaffTexts.push_back(SpanListCopy(staves->Track(i)->FreeTrackTextList));
    }
    return side;
}

// Swapping moves only the pointers, and a second call puts everything back. A side whose
// arrangement or staff cannot be found is passed over without marking the song modified.
void ExchangeSpanSide(TTapeSong &song, TUndoSpanObject::TSide &side)
{
    TScoreData *score = ArrangementScore(song, side.Arrangement);
    if (!score)
        return;
    TPrintTrackList *staves = SpanStaves(*score);
    if (side.Staff >= 0) {
        if (!staves || side.Staff >= staves->Count() || side.StaffSymbols.empty())
            return;
        std::swap(staves->Track(side.Staff)->TrackGraficList, side.StaffSymbols.front());
        std::swap(staves->Track(side.Staff)->FreeTrackTextList, side.StaffTexts.front());
    } else {
        std::swap(score->GlobalGraficList, side.Symbols);
        if (side.Bars) {
            std::swap(score->FieldList, side.Fields);
            // Only staves present both in the score and in the side are exchanged, which keeps the
            // index valid if the two counts differ.
            const int count = staves ? std::min<int>(staves->Count(), int(side.StaffSymbols.size())) : 0;
            for (int i = 0; i < count; ++i) {
                std::swap(staves->Track(i)->TrackGraficList, side.StaffSymbols[size_t(i)]);
                std::swap(staves->Track(i)->FreeTrackTextList, side.StaffTexts[size_t(i)]);
            }
        }
    }
    score->LayoutReady = false;
    MarkSongModified(song);
}

// Takes out the entries in [from, to): with 480 and 720 an entry at 719 goes and one at 720 stays.
// The walk runs backwards so that a deletion does not move entries still to be visited.
void RemoveSymbolsIn(TGraficCollection &symbols, int32_t from, int64_t to)
{
    for (int i = symbols.Count() - 1; i >= 0; --i)
        if (symbols.Entry(i)->Tick >= from && symbols.Entry(i)->Tick < to)
            symbols.DeleteItem(i);
}

void RemoveTextsIn(TStrCounterColl &texts, int32_t from, int64_t to)
{
    for (int i = texts.Count() - 1; i >= 0; --i)
        if (texts.Entry(i)->Tick >= from && texts.Entry(i)->Tick < to)
            texts.DeleteItem(i);
}

// Symbols at or after the tick move by the ticks (negative: earlier; the
// span before them is empty then, so the order stays).
void ShiftSpanSymbols(TGraficCollection *symbols, int32_t tick, int32_t length, bool insert)
{
    if (!symbols)
        return;
    if (insert) {
        symbols->ShiftFrom(tick, length);
        return;
    }
    // The span has to be emptied before the shift. Removing 240 ticks at 480 deletes the entries
    // from 480 to 719 and brings one at 720 to 480; an entry left at 500 would land at 260,
    // possibly in front of entries that did not move.
    RemoveSymbolsIn(*symbols, tick, int64_t(tick) + length);
    symbols->ShiftFrom(tick, -length);
}

// The same rule as for symbols, with the removal again ahead of the negative shift.
void ShiftSpanTexts(TStrCounterColl *texts, int32_t tick, int32_t length, bool insert)
{
    if (!texts)
        return;
    if (insert) {
        texts->InsertTime(tick, length);
        return;
    }
    RemoveTextsIn(*texts, tick, int64_t(tick) + length);
    texts->InsertTime(tick, -length);
}

std::string SpanPastTicksText()
{
    return ErrorText(17780, "Der Bereich würde Symbole über die 32-Bit-Ticks hinaus verschieben.", {});
}

// The end is summed in 64 bits, so the check itself cannot overflow. Tick 2147483000 with length
// 647 just passes, while 648 throws. Callers may form tick + length in 32 bits afterwards.
void CheckSpan(int32_t tick, int32_t length)
{
    if (tick < 0 || length < 1 || int64_t(tick) + length > INT32_MAX)
        throw ERangeError(ErrorText(17779,
                                    "Ein Bereich beginnt bei Tick 0 oder später, ist mindestens einen Tick lang "
                                    "und endet innerhalb der 32-Bit-Ticks.",
                                    {}));
}

// Every list a side names: the furthest tick, so that the shift is checked before it is made.
int32_t SpanSideLastTick(TScoreData &score, int32_t staff, bool bars)
{
    // Empty or missing lists also give 0, so the result alone does not tell whether there is any
    // entry.
    int32_t last = 0;
    const auto symbols = [&](const TGraficCollection *list) {
        for (int i = 0; list && i < list->Count(); ++i)
            last = std::max(last, list->Entry(i)->Tick);
    };
    const auto texts = [&](const TStrCounterColl *list) {
        for (int i = 0; list && i < list->Count(); ++i)
            last = std::max(last, list->Entry(i)->Tick);
    };
    TPrintTrackList *staves = SpanStaves(score);
    if (staff >= 0) {
        symbols(staves->Track(staff)->TrackGraficList.get());
        texts(staves->Track(staff)->FreeTrackTextList.get());
        return last;
    }
    symbols(score.GlobalGraficList.get());
    // Staves count only when the span covers them too; for a single arrangement just its own
    // symbols move.
    for (int i = 0; bars && staves && i < staves->Count(); ++i) {
        symbols(staves->Track(i)->TrackGraficList.get());
        texts(staves->Track(i)->FreeTrackTextList.get());
    }
    return last;
}

// The score arrangements a score span reaches.
std::vector<int32_t> SpanArrangements(TTapeSong &song, int32_t arrangement)
{
    std::vector<int32_t> found;
    // One arrangement counts only if it has symbols, since nothing else of it would change. With a
    // negative number each arrangement that has a score is taken, even without symbols, because
    // its shown bars and staves are affected as well.
    if (arrangement >= 0) {
        TScoreData *score = ArrangementScore(song, arrangement);
        if (score && score->GlobalGraficList && score->GlobalGraficList->Count() > 0)
            found.push_back(arrangement);
        return found;
    }
    for (int32_t a = 0; a < song.ArrangeList.Count(); ++a)
        if (ArrangementScore(song, a))
            found.push_back(a);
    return found;
}

void ScoreSpan(TUndoBasisObject &record, TTapeSong &song, int32_t length, int32_t tick, int32_t arrangement,
               bool insert)
{
    CheckSpan(tick, length);
    const std::vector<int32_t> reached = SpanArrangements(song, arrangement);
    if (reached.empty())
        return;
    const bool bars = arrangement < 0;
    // All reached arrangements are checked before the first is changed, so an exception leaves
    // none of them half shifted. A removal moves entries earlier and cannot pass the upper limit.
    if (insert)
        for (int32_t a : reached)
            if (int64_t(SpanSideLastTick(*ArrangementScore(song, a), -1, bars)) + length > INT32_MAX)
                throw ERangeError(SpanPastTicksText());
    auto span = std::make_unique<TUndoSpanObject>(insert ? 13263 : 13264, 12);
    span->Arrangement = arrangement;
    span->Offset = tick;
    // The sign tells the direction: 240 ticks inserted are kept as 240, 240 removed as -240.
    span->Spare = insert ? length : -length;
    // The song's bars of the span: from the bar of its first tick to the bar of its end.
    const int32_t firstBar = song.TaktArtList.BarAtTick(tick) - 1;
    // Subtracting one turns bar numbers counted from 1 into indexes from 0. With bars of 1920
    // ticks, a span of 1920 at tick 3840 runs from bar 3 to bar 4, giving firstBar 2 and endBar 3.
    const int32_t endBar = song.TaktArtList.BarAtTick(tick + length) - 1;
    for (int32_t a : reached) {
        TScoreData &score = *ArrangementScore(song, a);
        // The copy must precede the shifts below, or undo would bring back lists already shifted.
        span->Sides.push_back(KeepSpanSide(score, a, -1, bars));
        ShiftSpanSymbols(score.GlobalGraficList.get(), tick, length, insert);
        // A single arrangement is done here: its side holds no fields or staves, so changing them
        // could not be undone.
        if (!bars)
            continue;
        if (score.FieldList)
            insert ? score.FieldList->InsertBars(firstBar, endBar)
                   : songbars::RemoveShownBars(*score.FieldList, firstBar, endBar);
        if (TPrintTrackList *staves = SpanStaves(score))
            for (int i = 0; i < staves->Count(); ++i) {
                ShiftSpanSymbols(staves->Track(i)->TrackGraficList.get(), tick, length, insert);
                ShiftSpanTexts(staves->Track(i)->FreeTrackTextList.get(), tick, length, insert);
            }
        score.LayoutReady = false;
    }
    MarkSongModified(song);
    // One record carries the sides of all reached arrangements, so they are undone and redone
    // together.
    record.Items.Add(std::move(span));
}

}   // namespace staffspans

using namespace staffspans;

// The direction is ignored because an exchange is its own inverse. A record of another type
// changes nothing.
TApplied ApplySpanRecord(TTapeSong &song, TUndoBasisObject &record, bool)
{
    auto *span = dynamic_cast<TUndoSpanObject *>(&record);
    if (!span)
        return {};
    bool bars = false;
    for (auto &side : span->Sides) {
        ExchangeSpanSide(song, side);
        bars = bars || side.Bars;
    }
    return {};
}

// Gives an estimate of the memory a record holds, counting the lists it has at the moment; an
// exchange can therefore change the result.
size_t SpanRecordBytes(const TUndoBasisObject &record)
{
    auto *span = dynamic_cast<const TUndoSpanObject *>(&record);
    if (!span)
        return 0;
    // A flat figure per symbol or text, whatever the length of its contents. Ten symbols count as
    // 960 bytes.
    constexpr size_t EntryEstimate = 96;
    size_t bytes = sizeof(TUndoSpanObject) + record.Description.capacity();
    for (const auto &side : span->Sides) {
        bytes += sizeof(side);
        if (side.Symbols)
            bytes += size_t(side.Symbols->Count()) * EntryEstimate;
        if (side.Fields)
            bytes += size_t(side.Fields->Count()) * sizeof(TPrintFieldObject);
        for (const auto &list : side.StaffSymbols)
            bytes += list ? size_t(list->Count()) * EntryEstimate : 0;
        for (const auto &list : side.StaffTexts)
            bytes += list ? size_t(list->Count()) * EntryEstimate : 0;
    }
    return bytes;
}

void DoInsertScoreSpan(TUndoBasisObject &record, TTapeSong &song, int32_t length, int32_t tick, int32_t arrangement)
{
    ScoreSpan(record, song, length, tick, arrangement, true);
}

void DoRemoveScoreSpan(TUndoBasisObject &record, TTapeSong &song, int32_t length, int32_t tick, int32_t arrangement)
{
    ScoreSpan(record, song, length, tick, arrangement, false);
}

namespace staffspans {

// An unknown arrangement or staff returns quietly, while a bad range throws even then, as it is
// checked first.
void StaffSpan(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t length, int32_t tick,
               int32_t staffIndex, bool insert)
{
    CheckSpan(tick, length);
    TScoreData *score = ArrangementScore(song, arrangement);
    TPrintTrackList *staves = score ? SpanStaves(*score) : nullptr;
    if (!staves || staffIndex < 0 || staffIndex >= staves->Count())
        return;
    const int32_t last = SpanSideLastTick(*score, staffIndex, false);
    if (insert && int64_t(last) + length > INT32_MAX)
        throw ERangeError(SpanPastTicksText());
    // Nothing at or after the tick: the lists stay as they are.
    TPrintTrackObject &staff = *staves->Track(staffIndex);
    // The last tick is 0 both for empty lists and for an entry at tick 0. For a span starting at
    // 0, last < tick cannot tell these apart, so the counts are asked as well.
    const bool anything = (staff.TrackGraficList && staff.TrackGraficList->Count() > 0) ||
                          (staff.FreeTrackTextList && staff.FreeTrackTextList->Count() > 0);
    if (!anything || last < tick)
        return;
    auto span = std::make_unique<TUndoSpanObject>(insert ? 13263 : 13264, 13);
    span->Arrangement = arrangement;
    span->Track = staffIndex;
    span->Offset = tick;
    span->Spare = insert ? length : -length;
    // Copied while the lists are still unshifted; past this point the staff is known to hold an
    // entry at or after the tick.
    span->Sides.push_back(KeepSpanSide(*score, arrangement, staffIndex, false));
    ShiftSpanSymbols(staff.TrackGraficList.get(), tick, length, insert);
    ShiftSpanTexts(staff.FreeTrackTextList.get(), tick, length, insert);
    score->LayoutReady = false;
    MarkSongModified(song);
    record.Items.Add(std::move(span));
}

}   // namespace staffspans

void DoInsertStaffSpan(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t length, int32_t tick,
                       int32_t staffIndex)
{
    StaffSpan(record, song, arrangement, length, tick, staffIndex, true);
}

void DoRemoveStaffSpan(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t length, int32_t tick,
                       int32_t staffIndex)
{
    StaffSpan(record, song, arrangement, length, tick, staffIndex, false);
}
