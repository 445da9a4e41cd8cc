/*
 * Changes the layout of an arrangement's score and undoes or redoes those changes. Most operations
 * put the new value into a record and then exchange it with the score, so the record ends up with
 * the old value and the same exchange serves undo and redo. Added lines and bar counts instead
 * follow the undo flag. Operations run the same helpers or appliers as undo does, so a change to
 * one of these alters both paths. Scores are found through ArrangementScore, and a missing score,
 * staff or line generally leaves the layout alone.
 */
#include "editing/scorelayoutoperations.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/scoresymbols.h"
#include "editing/staffflags.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"

#include <cmath>
#include <utility>

namespace scorelayoutoperations {

TPrintTrackObject *Staff(TScoreData &score, int32_t index)
{
    return score.PrintSection && score.PrintSection->PrintTrackList ? score.PrintSection->PrintTrackList->TrackAt(index)
                                                                    : nullptr;
}

bool StaffCode(uint8_t code)
{
    // Codes 9 to 13 and 21 to 26 need a staff index, while 1 to 8 address the score or its section
    // and ignore it.
    return (code >= 9 && code <= 13) || (code >= 21 && code <= 26);
}

// The value a margin code addresses; null for other codes or a missing staff.
int32_t *MarginValue(TScoreData &score, uint8_t code, int32_t staffIndex)
{
    // The section is dereferenced before the code is looked at, so callers must have checked
    // PrintSection, as SwapMargin and DoChangeScoreMargin do.
    TPrintSectionData &section = *score.PrintSection;
    switch (code) {
    case 1: return &score.TM;
    case 2: return &score.BM;
    case 3: return &score.LM;
    case 4: return &score.RM;
    case 5: return &section.FirstHH;
    case 6: return &section.NextHH;
    case 7: return &section.FoodHigh;
    case 8: return &section.yToNextSys;
    default: break;
    }
    TPrintTrackObject *staff = StaffCode(code) ? Staff(score, staffIndex) : nullptr;
    if (!staff)
        return nullptr;
    switch (code) {
    case 9: return &staff->yFirst;
    case 10: return &staff->ySec;
    case 11: return &staff->yNext;
    case 12: return &staff->yChord;
    case 13: return &staff->yText;
    case 21: return &staff->LEyFirst;
    case 22: return &staff->LEySec;
    case 23: return &staff->LEyNext;
    case 24: return &staff->LeyChord;
    case 25: return &staff->LEyText;
    case 26: return &staff->TrackH;
    default: return nullptr;
    }
}

// The index of a page distance among the offsets the views lay out with.
int ActiveIndex(uint8_t code)
{
    // The offsets are not in code order: 11 comes before 10, and 13 before 12. Codes without an
    // offset in force give -1, which SwapMargin takes as nothing to follow.
    switch (code) {
    case 9: return 0;
    case 11: return 1;
    case 10: return 2;
    case 13: return 3;
    case 12: return 4;
    default: return -1;
    }
}

// Exchanges the addressed value with the record's; a page distance's value
// in force follows while it shows the page value.
void SwapMargin(TTapeSong &song, TUndoMarginObject &record)
{
    MarkSongModified(song);
    TScoreData *score = ArrangementScore(song, record.Arrangement);
    if (!score || !score->PrintSection)
        return;
    if (int32_t *value = MarginValue(*score, record.ItemCode, record.ItemIndex)) {
        const int active = ActiveIndex(record.ItemCode);
        TPrintTrackObject *staff = active >= 0 ? Staff(*score, record.ItemIndex) : nullptr;
        // Must be read before the swap, since the test compares with the old page value. With
        // yNext 80 and an offset of 80, a record of 95 sets both to 95 and keeps 80. An offset of
        // 70 would stay 70, because it did not come from the page value.
        const bool follows = staff && staff->ActiveOffsets[size_t(active)] == *value;
        std::swap(*value, record.Value);
        if (follows)
            staff->ActiveOffsets[size_t(active)] = *value;
    }
    // The pages are laid out again only once the value and its offset agree.
    score->RelayoutPages();
}

TLineInfoObject *LineOf(TScoreData &score, int32_t lineIndex)
{
    return score.LineList && lineIndex >= 0 && lineIndex < score.LineList->Count() ? score.LineList->Line(lineIndex)
                                                                                   : nullptr;
}

int32_t *LineValue(TLineInfoObject &line, uint8_t code, int32_t index)
{
    // Codes 14 and 16 belong to the whole line and ignore the index. Codes 9 to 13 use it to pick
    // a staff's entry in Singles, and an index outside that list gives null.
    if (code == 14)
        return &line.xLeft;
    if (code == 16)
        return &line.xRight;
    if (code < 9 || code > 13 || index < 0 || index >= line.Singles->Count())
        return nullptr;
    TSingleLineInfoObject &single = *line.Singles->Single(index);
    switch (code) {
    case 9: return &single.yFirst;
    case 10: return &single.ySec;
    case 11: return &single.yNext;
    case 12: return &single.yChord;
    default: return &single.yText;
    }
}

// The break mark (137 or 138) at the tick in the arrangement's symbols.
TGraficCharCounter *BreakMark(TScoreData &score, int32_t tick)
{
    int index = -1;
    // The index found is not needed here. The const is cast away because callers exchange the
    // mark's xDelta.
    return const_cast<TGraficCharCounter *>(score.GlobalGraficList->FindBarMarkAt(tick, index));
}

void SwapLineValue(TTapeSong &song, TUndoMarginObject &record)
{
    MarkSongModified(song);
    TScoreData *score = ArrangementScore(song, record.Arrangement);
    // For codes 15 and 17 ItemIndex is a tick and the value is the mark's xDelta, so LineIndex
    // plays no part. When no mark stands at the tick, nothing is exchanged.
    if (score && (record.ItemCode == 15 || record.ItemCode == 17)) {
        if (TGraficCharCounter *mark = BreakMark(*score, record.ItemIndex))
            std::swap(mark->xDelta, record.Value);
        return;
    }
    TLineInfoObject *line = score ? LineOf(*score, record.LineIndex) : nullptr;
    if (!line)
        return;
    if (int32_t *value = LineValue(*line, record.ItemCode, record.ItemIndex))
        std::swap(*value, record.Value);
}

// The value passed is the one to set. Until the item has been swapped with the score, it does not
// hold anything that undo could restore.
void AddMarginItem(TUndoBasisObject &compound, int32_t textId, uint8_t subKind, uint8_t code, int32_t arrangement,
                   int32_t value, int32_t lineIndex, int32_t itemIndex)
{
    compound.Items.Add(std::make_unique<TUndoMarginObject>(textId, ukScore, subKind, code, arrangement, value, 0, 0,
                                                           lineIndex, itemIndex));
}

// Returns the item added last, so it has to be called directly after AddMarginItem, and the last
// item must be a margin record.
TUndoMarginObject &LastMargin(TUndoBasisObject &compound)
{
    return *compound.Items.ItemAs<TUndoMarginObject>(compound.Items.Count() - 1);
}

// An arrangement symbol inserted (action 6) or deleted (7), recorded in a
// container as the score applier runs it.
void ArrangementSymbolEdit(TTapeSong &song, TUndoBasisObject &compound, int32_t arrangement, uint8_t action,
                           const TGraficCharCounter &symbol)
{
    auto container = std::make_unique<TUndoNotenObject>(13240, ukScore, 0);
    container->Arrangement = arrangement;
    auto record = std::make_unique<TUndoNotenObject>(13240, ukScore, 4);
    record->ActionCode = action;
    record->Arrangement = arrangement;
    // A refused symbol returns before anything reaches the compound, so no empty container is left
    // in it.
    if (!ScoreEntryEditInto(song, *record, symbol))
        return;
    container->Items.Add(std::move(record));
    compound.Items.Add(std::move(container));
}

// A copy of the fields collection.
std::unique_ptr<TFieldCollection> CopyOfFields(const TScoreData &score)
{
    // Without a field list the result is an empty collection, not null. ApplyShowHideBarsUndo
    // exchanges whole lists only when the record holds one.
    return score.FieldList ? TFieldCollection::CreateCopy(*score.FieldList) : std::make_unique<TFieldCollection>();
}

int32_t StateOf(const TPrintTrackObject &staff)
{
    // Packs two flags into one number: 0 for no GlobSymb, 1 for GlobSymb alone, 2 for both.
    // FromMeta counts only together with GlobSymb.
    return staff.GlobSymb && staff.FromMeta ? 2 : staff.GlobSymb ? 1 : 0;
}

void SwapPrintSectionState(TTapeSong &song, TUndoPrintSectionObject &record)
{
    // The sub-kind chooses which staff flags are exchanged: 1 GlobSymb and FromMeta, 2 Volten, 3
    // Chords and GitCH, 4 those handled by SwapStaffFlags. Others leave the staff and the record
    // as they are.
    const bool known = record.SubKind >= 1 && record.SubKind <= 4;
    TScoreData *score = known ? ArrangementScore(song, record.Arrangement) : nullptr;
    TPrintTrackObject *staff = score ? Staff(*score, record.SectionIndex) : nullptr;
    if (!staff)
        return;
    MarkSongModified(song);
    if (record.SubKind == 4) {
        SwapStaffFlags(*staff, record);
        return;
    }
    if (record.SubKind == 2) {
        const int32_t old = staff->Volten ? 1 : 0;
        staff->Volten = record.State != 0;
        record.State = old;
        return;
    }
    if (record.SubKind == 3) {
        // Bit 0 is Chords and bit 1 is GitCH. A staff with only Chords on that meets a record
        // state of 3 gets both, and the record keeps 1.
        const int32_t old = (staff->Chords ? 1 : 0) | (staff->GitCH ? 2 : 0);
        staff->Chords = (record.State & 1) != 0;
        staff->GitCH = (record.State & 2) != 0;
        record.State = old;
        return;
    }
    const int32_t old = StateOf(*staff);
    staff->GlobSymb = record.State >= 1;
    staff->FromMeta = record.State >= 2;
    record.State = old;
}

}   // namespace scorelayoutoperations

using namespace scorelayoutoperations;

const TScoreData *ArrangementScore(const TTapeSong &song, int32_t arrangement)
{
    // Index -1 stands for the work score. Other indexes must lie in the arrangement list and name
    // an entry of type rkScore, or the result is null.
    if (arrangement == -1)
        return song.WorkScore.get();
    if (arrangement < 0 || arrangement >= song.ArrangeList.Count())
        return nullptr;
    const TRegisterObject &entry = *song.ArrangeList.Entry(arrangement);
    return entry.RegTyp == rkScore ? entry.Score.get() : nullptr;
}

TScoreData *ArrangementScore(TTapeSong &song, int32_t arrangement)
{
    // as_const selects the const overload; without it this function would call itself endlessly.
    // Casting back is allowed because the caller passed a song it may change.
    return const_cast<TScoreData *>(ArrangementScore(std::as_const(song), arrangement));
}

void SwapValues(int32_t &a, int32_t &b)
{
    std::swap(a, b);
}

// Moves a position by about one step of delta so that it lands on a multiple of delta, and returns
// the distance to travel. From 103 with delta 10, 113 / 10 = 11.3 rounds to 11, the target is 110
// and the result 7. With delta -10 the target is 90 and the result -13. The sum is formed in
// double so that it cannot overflow int32_t.
int32_t SnapDelta(int32_t position, int32_t delta)
{
    // Zero has to leave early, as the step is also the divisor below.
    if (delta == 0)
        return 0;
    const double snapped = std::nearbyint((double(position) + delta) / delta) * delta;
    return int32_t(snapped - position);
}

// The direction is ignored, because exchanging the values a second time reverses the first
// exchange. ApplyLineLayoutUndo works the same way.
TApplied ApplyMarginUndo(TTapeSong &song, TUndoBasisObject &record, bool)
{
    if (auto *margin = dynamic_cast<TUndoMarginObject *>(&record)) {
        SwapMargin(song, *margin);
        return {};
    }
    return {};
}

TApplied ApplyLineLayoutUndo(TTapeSong &song, TUndoBasisObject &record, bool)
{
    if (auto *margin = dynamic_cast<TUndoMarginObject *>(&record)) {
        SwapLineValue(song, *margin);
        return {};
    }
    return {};
}

TApplied ApplyLineInfosUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *added = dynamic_cast<TUndoLineInfosObject *>(&record);
    TScoreData *score = added ? ArrangementScore(song, added->Arrangement) : nullptr;
    if (!score || !score->LineList)
        return {};
    TLineInfoList &list = *score->LineList;
    MarkSongModified(song);
    if (undo) {
        added->Held.clear();
        // Takes the lines off the end one by one and puts each at the front of Held, which
        // restores their order: from A B C D with Count 2, D and then C are taken and Held is C D.
        // This relies on the added lines being the last ones in the list again when undo runs.
        for (int32_t i = 0; i < added->Count && list.Count() > 0; ++i)
            added->Held.insert(added->Held.begin(), std::unique_ptr<TLineInfoObject>(static_cast<TLineInfoObject *>(
                                                         list.Extract(list.Count() - 1).release())));
    } else {
        for (auto &info : added->Held)
            list.Add(std::move(info));
        // The pointers were moved into the list and are null by now, so the empty slots are thrown
        // away.
        added->Held.clear();
    }
    return {};
}

TApplied ApplyLineBarCountUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *margin = dynamic_cast<TUndoMarginObject *>(&record);
    TScoreData *score = margin ? ArrangementScore(song, margin->Arrangement) : nullptr;
    TLineInfoObject *line = score ? LineOf(*score, margin->LineIndex) : nullptr;
    if (!line)
        return {};
    MarkSongModified(song);
    switch (margin->ItemCode) {
    case 18:
        // A locked line keeps its bar count. Undo repeats this test, so Locked must be as it was
        // when the edit ran, or only one of the two directions would count.
        if (line->Locked == 0)
            line->BarDif += undo ? -1 : 1;
        break;
    case 19:
        if (line->Locked == 0)
            line->BarDif += undo ? 1 : -1;
        break;
    case 20:
        // The lock state is exchanged with the record, so undo and redo need no direction here,
        // unlike the two codes above.
        std::swap(line->Locked, margin->FurtherA);
        break;
    default:
        break;
    }
    return {};
}

TApplied ApplyShowHideBarsUndo(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto *bars = dynamic_cast<TUndoShowHideBarObject *>(&record);
    TScoreData *score = bars ? ArrangementScore(song, bars->Arrangement) : nullptr;
    if (!score || !score->FieldList)
        return {};
    MarkSongModified(song);
    // A record holding a list swaps it in whole, whatever the direction. Only records without one
    // go on to the bar ranges below.
    if (auto *kept = dynamic_cast<TUndoShowHideBars *>(bars); kept && kept->Other) {
        std::swap(score->FieldList, kept->Other);
        return {};
    }
    // Undoing a show and redoing a hide both remove the bars; the other two cases add them.
    // AddBars is given the bar after the last one: for bars 5 to 8 the calls are AddBars(5, 9) and
    // RemoveBars(5, 8).
    if (undo == (bars->Show != 0))
        score->FieldList->RemoveBars(bars->FirstBar, bars->LastBar);
    else
        score->FieldList->AddBars(bars->FirstBar, bars->LastBar + 1);
    return {};
}

TApplied ApplyPrintSectionUndo(TTapeSong &song, TUndoBasisObject &record, bool)
{
    // The cast is unchecked, so this applier must be given print section records only.
    auto &section = static_cast<TUndoPrintSectionObject &>(record);
    if (record.SubKind < 1 || record.SubKind > 4)
        return {};
    SwapPrintSectionState(song, section);
    // Staff flags (voices, verses, chord and karaoke lines) change the bars themselves.
    return {section.Arrangement};
}

// ---- Operations ----

std::unique_ptr<TUndoBasisObject> DoChangeScoreMargin(TTapeSong &song, uint8_t code, int32_t arrangement,
                                                      int32_t value, int32_t printTrack)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || !score->PrintSection)
        return nullptr;
    auto compound = NewCompound(13234);
    // A code that addresses nothing gives an empty compound, while a missing score or section gave
    // null above. Callers have to expect both.
    if (!MarginValue(*score, code, printTrack))
        return compound;
    AddMarginItem(*compound, 13236, 1, code, arrangement, value, -1, printTrack);
    SwapMargin(song, LastMargin(*compound));
    const TPrintTrackObject *staff = Staff(*score, printTrack);
    // Lowering yNext pulls yText down with it, so that the text distance does not exceed it.
    // Setting yNext to 60 with yText at 75 adds a second item that sets yText to 60. Both sit in
    // one compound, so one undo restores the pair.
    if (code == 11 && staff && staff->yText > value) {
        AddMarginItem(*compound, 13237, 1, 13, arrangement, value, -1, printTrack);
        SwapMargin(song, LastMargin(*compound));
    }
    return compound;
}

// Shifts one value by delta instead of setting it. The index means a staff for codes 9 to 13 but a
// tick for 15 and 17, where a delta of 0 asks for the bar's offset to be reset.
std::unique_ptr<TUndoBasisObject> DoShiftLineLayout(TTapeSong &song, uint8_t code, int32_t arrangement,
                                                    int32_t delta, int32_t index, int32_t lineIndex)
{
    auto compound = NewCompound(13236);
    TScoreData *score = ArrangementScore(song, arrangement);
    TLineInfoObject *line = score ? LineOf(*score, lineIndex) : nullptr;
    // A bar's width mark is kept with the bar, not the line.
    if (!line && code != 15 && code != 17)
        return compound;
    // Records the new value and exchanges it at once, which leaves the old value in the item. Each
    // case calls it only when there is a value to change.
    const auto swapIn = [&](int32_t value) {
        AddMarginItem(*compound, 13236, 2, code, arrangement, value, lineIndex, index);
        SwapLineValue(song, LastMargin(*compound));
    };
    switch (code) {
    case 14:
        // The left edge cannot go below 0, nor the right edge above 0 in the next case. An xLeft
        // of 20 shifted by -50 ends at 0, and so does an xRight of -10 shifted by 30.
        swapIn(std::max<int32_t>(AddTicks(line->xLeft, delta), 0));
        break;
    case 16:
        swapIn(std::min<int32_t>(AddTicks(line->xRight, delta), 0));
        break;
    case 15:
    case 17: {
        TGraficCharCounter *mark = BreakMark(*score, index);
        // An existing mark is shifted through its xDelta. Without one, code 15 inserts a new mark
        // carrying delta as its offset, whereas code 17 changes nothing.
        if (delta != 0) {
            if (mark)
                swapIn(AddTicks(mark->xDelta, delta));
            else if (code == 15)
                ArrangementSymbolEdit(song, *compound, arrangement, 6,
                                      TGraficCharCounter(index, 10, 0, TGraficCharCounter::BarMarkChar, 0, delta, 0));
        } else if (mark) {
            // A mark of its own with no settings goes; one with settings or a
            // bar-settings mark only loses its offset.
            if (mark->Char == TGraficCharCounter::BarMarkChar && mark->Data == 0)
                ArrangementSymbolEdit(song, *compound, arrangement, 7, *mark);
            else if (mark->xDelta != 0)
                swapIn(0);
        }
        break;
    }
    default:
        // The distances of a staff within the line are shifted without a limit. An unknown code or
        // staff index leaves the compound empty.
        if (int32_t *value = LineValue(*line, code, index))
            swapIn(AddTicks(*value, delta));
        break;
    }
    return compound;
}

std::unique_ptr<TUndoBasisObject> DoAddLineInfos(TTapeSong &song, int32_t arrangement,
                                                 std::vector<std::unique_ptr<TLineInfoObject>> infos)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || !score->LineList || infos.empty())
        return nullptr;
    auto record = std::make_unique<TUndoLineInfosObject>(13236, arrangement);
    // The count is taken before the vector is moved from. Undo depends on it to know how many
    // lines to take off the end, since Held is empty once they have been added.
    record->Count = int32_t(infos.size());
    record->Held = std::move(infos);
    // Runs the redo direction, so the first application and a later redo take the same path.
    ApplyLineInfosUndo(song, *record, false);
    return record;
}

std::unique_ptr<TUndoBasisObject> DoChangeLineBarCount(TTapeSong &song, uint8_t code, int32_t arrangement,
                                                       int32_t value, int32_t lineIndex)
{
    auto compound = NewCompound(13234);
    TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || !LineOf(*score, lineIndex))
        return compound;
    // The value is passed one argument later than in AddMarginItem, because it is meant for the
    // lock exchange of code 20. Codes 18 and 19 step by one bar and do not read it.
    auto item = std::make_unique<TUndoMarginObject>(13236, ukScore, 3, code, arrangement, 0, value, 0, lineIndex, -1);
    // The reference stays valid after the move, as only ownership of the item passes to the
    // compound.
    TUndoMarginObject &margin = *item;
    compound->Items.Add(std::move(item));
    ApplyLineBarCountUndo(song, margin, false);
    return compound;
}

void DoShowHideBars(TTapeSong &song, std::unique_ptr<TUndoBasisObject> &record, int32_t arrangement, bool show,
                    int32_t firstBar, int32_t lastBar)
{
    TScoreData *score = ArrangementScore(song, arrangement);
    if (!score || lastBar < firstBar)
        return;
    const int32_t textId = show ? 13239 : 13238;
    // The caller may pass the same record for several bar ranges, which then share one compound.
    // Its text comes from the call that created it.
    if (!record)
        record = NewCompound(textId);
    MarkSongModified(song);
    auto item = std::make_unique<TUndoShowHideBars>(textId, arrangement, firstBar, lastBar, show ? 1 : 0);
    // The copy must be taken before the bars change, as undo puts it back whole. With several
    // ranges each copy shows the list before its own step, so undo has to run through the items
    // from last to first.
    item->Other = CopyOfFields(*score);
    // Created even when hiding, because ApplyShowHideBarsUndo returns early for a score without a
    // field list and the copy could not be swapped back.
    if (!score->FieldList)
        score->FieldList = std::make_unique<TFieldCollection>();
    if (show)
        score->FieldList->AddBars(firstBar, AddTicks(lastBar, 1));
    else
        score->FieldList->RemoveBars(firstBar, lastBar);
    score->FieldList->Renumber();
    record->Items.Add(std::move(item));
}

std::unique_ptr<TUndoBasisObject> DoSetPrintSectionState(TTapeSong &song, uint8_t subKind, int32_t arrangement,
                                                         int32_t index, const std::string &text, int32_t state,
                                                         uint8_t further)
{
    // Sub-kind 4 is refused here, although SwapPrintSectionState also exchanges records of that
    // kind.
    if (subKind < 1 || subKind > 3)
        return nullptr;
    TScoreData *score = ArrangementScore(song, arrangement);
    TPrintTrackObject *staff = score ? Staff(*score, index) : nullptr;
    if (subKind == 2 && (!staff || staff->Volten == (state != 0)))
        return nullptr;   // nothing to change
    // Only the two low bits are compared, the same ones the swap reads, so a state of 7 counts as
    // 3.
    if (subKind == 3 && (!staff || ((staff->Chords ? 1 : 0) | (staff->GitCH ? 2 : 0)) == (state & 3)))
        return nullptr;
    auto record = std::make_unique<TUndoPrintSectionObject>(13400, ukPrintSection, subKind);
    record->Arrangement = arrangement;
    record->SectionIndex = index;
    record->Spare = further;
    record->State = state;
    record->Text = text;
    // State holds the new flags before this call and the old ones after it, which makes the
    // returned record ready for undo.
    SwapPrintSectionState(song, *record);
    return record;
}

// Puts the notes below splitKey into voice 4 for one arrangement, part by part. Each part first
// collects its changes and then applies them through ChangeNoteInto, so that the notes are not
// altered while they are being walked.
void AssignVoiceBelowSplit(TTapeSong &song, TUndoBasisObject &compound, int32_t track, int32_t arrangement,
                           uint8_t splitKey)
{
    TTrackHeader *header = song.Track(track);
    if (!header)
        return;
    for (int p = 0; p < header->Parts->Count(); ++p) {
        TPart &part = *header->Parts->Part(p);
        auto record = std::make_unique<TUndoNotenObject>(13314, ukNotes, 3);
        record->Track = track;
        record->PartIndex = p;
        std::vector<std::unique_ptr<TNoteMsg>> changes;
        const TMidiCounterColl &notes = *part.Notes;
        for (int i = 0; i < notes.Count(); ++i) {
            const TMidiCounter &counter = *notes.Counter(i);
            for (int j = 0; j < counter.Msgs.Count(); ++j) {
                const TMidiMsg &on = *counter.Msgs.Msg(j);
                // The split key itself stays where it is: with 60, key 59 moves and 60 does not.
                // Notes already in voice 4 are passed over, so they cause no record.
                if (on.EffectiveStatus() != 0x90 || on.Data1 >= splitKey || on.GetVoice(arrangement) == 4)
                    continue;
                const TMidiMsg *found = nullptr, *off = nullptr;
                int32_t onTick = 0, offTick = 0;
                // The search goes by tick and key, so with two equal notes on one tick it may find
                // the other one. Only a note that finds itself and has a note-off is taken, since
                // the change needs its length and release value.
                if (notes.FindNoteStartingAt(counter.Tick, on.Data1, found, off, onTick, offTick) != 1 || found != &on ||
                    !off)
                    continue;
                // A temporary message built from the note's data takes the new voice, and its
                // attributes then go into the change. The length is the distance to the note-off:
                // from 960 to 1200 it is 240.
                TMidiMsg voiced(on.Status, on.Data1, on.Data2, on.Flags, on.Attributes.get());
                voiced.SetVoice(arrangement, 4, true);
                changes.push_back(std::make_unique<TNoteMsg>(on.Data1, on.Data2, off->Data2, counter.Tick,
                                                             offTick - counter.Tick, on.Flags, voiced.Attributes.get(), 0));
            }
        }
        for (const auto &note : changes)
            ChangeNoteInto(song, *record, part, *note);
        // A part in which nothing was changed adds no record to the compound.
        if (record->Items.Count() > 0)
            compound.Items.Add(std::move(record));
    }
}
