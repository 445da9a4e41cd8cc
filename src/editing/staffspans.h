#pragma once
// Spans of ticks inserted into or removed from the free material of score
// arrangements: the arrangement's own symbols, and with every arrangement
// (-1) also its shown bars and the symbols and free texts of its staves
// (Kind 11 SubKind 12); the symbols and free texts of one staff (SubKind 13).
//
// A span record keeps the lists it changed as they were and exchanges them
// with the score's at every application: undo restores them exactly and
// redo the shifted ones, nothing reckoned again from bars. Ranges are
// half-open: removing [T, T + L) takes out what lies in it and moves what
// lies at or after T + L earlier by L. GUI thread only.
#include "editing/undokinds.h"
#include "song/document/undostore.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFieldCollection;
class TGraficCollection;
class TStrCounterColl;
class TTapeSong;

// Offset the first tick, Spare the length (negative for a removed span),
// Arrangement (-1 every arrangement), Track the staff index (SubKind 13).
class TUndoSpanObject : public TUndoNotenObject {
public:
    TUndoSpanObject(int32_t textId, uint8_t subKind);
    ~TUndoSpanObject() override;

    struct TSide {
        int32_t Arrangement = -1;
        int32_t Staff = -1;   // -1: the arrangement's symbols (and with bars, its staves)
        bool Bars = false;    // the shown bars and every staff are part of the side
        std::unique_ptr<TFieldCollection> Fields;
        std::unique_ptr<TGraficCollection> Symbols;
        std::vector<std::unique_ptr<TGraficCollection>> StaffSymbols;
        std::vector<std::unique_ptr<TStrCounterColl>> StaffTexts;
    };
    std::vector<TSide> Sides;
};

// Kind 11 SubKinds 12 and 13: the lists exchanged.
TApplied ApplySpanRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
size_t SpanRecordBytes(const TUndoBasisObject &record);

// Into the record's items (a compound); refused with ERangeError (nothing
// changed) for a negative tick, a length below 1, or ticks past 32 bits.
// The span [tick, tick + length) inserted into the arrangement's symbols;
// with arrangement -1 into every score arrangement: symbols, the shown bars
// (the song's bars of the span, which the time line holds already) and the
// staves. Nothing for an arrangement without symbols.
void DoInsertScoreSpan(TUndoBasisObject &record, TTapeSong &song, int32_t length, int32_t tick,
                       int32_t arrangement);
void DoRemoveScoreSpan(TUndoBasisObject &record, TTapeSong &song, int32_t length, int32_t tick,
                       int32_t arrangement);
// The staff's free texts and symbols at or after the tick move later; the
// remove takes out those in [tick, tick + length) and moves later ones
// earlier. Nothing recorded for a staff with nothing at or after the tick.
void DoInsertStaffSpan(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t length, int32_t tick,
                       int32_t staffIndex);
void DoRemoveStaffSpan(TUndoBasisObject &record, TTapeSong &song, int32_t arrangement, int32_t length, int32_t tick,
                       int32_t staffIndex);
