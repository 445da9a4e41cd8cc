#include "editing/scoresymbols.h"

#include "document/song.h"
#include "editing/entryappliers.h"
#include "editing/noteappliers.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undoapply.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

namespace scoresymbols {

constexpr uint32_t PartSymbolBits = 0x3138;

bool RepeatGlyph(uint8_t code)
{
    return code == 110 || code == 111 || code == 114 || code == 240;
}

// The symbol list a record addresses; null when it does not exist.
TGraficCollection *SymbolList(TTapeSong &song, const TUndoNotenObject &record)
{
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
    auto *entries = dynamic_cast<TUndoNotenObject *>(&record);
    if (!entries)
        return {rbLines};
    if (entries->ActionCode >= 6 && entries->ActionCode <= 9)
        return ApplyScoreSymbolRecord(song, record, undo);
    if (entries->ActionCode >= 13 && entries->ActionCode <= 16)
        return ApplyStaffTextRecord(song, record, undo);
    return {rbLines};
}

TApplied ApplyScoreSymbolRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &symbols = static_cast<TUndoNotenObject &>(record);
    const bool partSymbols = symbols.Track != -1 && symbols.PartIndex != -1;
    if (!partSymbols && (symbols.Arrangement < 0 || !ArrangementScore(song, symbols.Arrangement)))
        return {symbols.Arrangement < 0 ? rbNothing : rbLines};
    TGraficCollection *list = SymbolList(song, symbols);
    if (!list)
        return {partSymbols ? PartSymbolBits : rbLines};
    ApplyAllOrNothing(symbols.Items.Count(), undo,
                      [&](int index, bool dir) { ApplySymbolPayload(song, *list, symbols, index, dir); });
    if (partSymbols)
        return {PartSymbolBits};
    if (symbols.Track != -1)
        for (int i = 0; i < symbols.Items.Count(); ++i)
            if (auto *symbol = dynamic_cast<const TGraficCharCounter *>(symbols.Items.Item(i));
                symbol && RepeatGlyph(symbol->Char))
                return {rbRelayout};
    return {rbLines};
}

TApplied ApplyStaffTextRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    auto &texts = static_cast<TUndoNotenObject &>(record);
    ApplyAllOrNothing(texts.Items.Count(), undo,
                      [&](int index, bool dir) { ApplyTextPayload(song, texts, index, dir); });
    return {rbLines};
}

bool ScoreEntryEditInto(TTapeSong &song, TUndoNotenObject &record, const TCounter &entry)
{
    if (auto *symbol = dynamic_cast<const TGraficCharCounter *>(&entry)) {
        TGraficCollection *list = SymbolList(song, record);
        if (!list)
            return false;
        record.Items.Add(TGraficCharCounter::CreateCopy(*symbol));
        ApplySymbolPayload(song, *list, record, record.Items.Count() - 1, false);
        return true;
    }
    auto *text = dynamic_cast<const TStrCounter *>(&entry);
    if (!text || !StaffTexts(song, record.Arrangement, record.Track))
        return false;
    record.Items.Add(TStrCounter::CreateCopy(*text));
    ApplyTextPayload(song, record, record.Items.Count() - 1, false);
    return true;
}
