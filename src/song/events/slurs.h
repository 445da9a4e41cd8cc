#pragma once
// Slurs (kind 2) and ties (kind 13) as attributes of their starting note, and
// the working records with which the score engine lays them out.
#include "song/events/attributes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBogenAttribut : public TMainAttribut {
public:
    static constexpr uint16_t RecordTag = rtBogenAttribut;
    // kind is akBogen (slur) or akTie.
    explicit TBogenAttribut(uint8_t kind = akBogen, int32_t partNr = 0) : TMainAttribut(kind, partNr) {}
    // Everything the attribute holds, style and split offsets included.
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteTo(ValueWriter &writer) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;
    void CopyBowFrom(const TBogenAttribut &source);

    int32_t BowP1X = 0, BowP1Y = 0, BowP2X = 0, BowP2Y = 0;
    int32_t AnkerP1X = 0, AnkerP1Y = 0, AnkerP2X = 0, AnkerP2Y = 0;
    uint8_t BowChg = 0;   // placement 0..3
    int32_t TickDelta = 0;
    int32_t EndRelKey = 0;
    int32_t EndAbsKey = 0;
    int32_t TickEnd = 0;
    uint8_t BowTyp = 0;   // style 0..2
    int32_t SplitBowP1X = 0, SplitBowP1Y = 0, SplitBowP2X = 0, SplitBowP2Y = 0;
    int32_t LayoutEndFlag = 0;   // score engine only
    int32_t LayoutEndX = 0;
};

// A bow while the score engine lays out a line (kind 9, never stored).
class TRuntimeBogen : public TBogenAttribut {
public:
    // A copy of the attribute (split offsets 0, style kept), working fields 0.
    static std::unique_ptr<TRuntimeBogen> CreateFromBogen(const TBogenAttribut &bow);
    // The attribute part and the working fields; the second start tick takes
    // the source's start tick; the final flag is 0.
    static std::unique_ptr<TRuntimeBogen> CreateCopy(const TRuntimeBogen &source);
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return 0; }
    void SetStart(int32_t startLine, int32_t voiceGroup, uint8_t startFlag, int32_t endTick, int32_t startTick,
                  int32_t startY, int32_t startX);
    void RestartFromEnd(int32_t x);

    int32_t StartX = 0;
    int32_t StartY = 0;
    int32_t EndY = 0;
    int32_t EndLine = 0;
    int32_t StartTick = 0;
    int32_t StartTick2 = 0;
    int32_t VoiceGroup = 0;
    int32_t StartLine = 0;
    uint8_t StartFlag = 0;
    uint8_t SplitFlag = 0;
    const void *DrawnItem = nullptr;   // the note item drawn, owned by the score engine
    uint8_t FinalFlag = 0;
private:
    TRuntimeBogen() : TBogenAttribut(akRuntimeBogen, 0) {}
};

// The bows still open on one staff.
class TBindeBogenListe : public TWoxList {
public:
    const TRuntimeBogen *Bow(int index) const { return ItemAs<TRuntimeBogen>(index); }
    TRuntimeBogen *Bow(int index) { return ItemAs<TRuntimeBogen>(index); }
    void AddBogen(std::unique_ptr<TRuntimeBogen> bow) { Add(std::move(bow)); }
    // The first record whose TickEnd is at or before noteTick, whose start tick
    // differs from startTick and whose EndRelKey equals key. With remove the
    // record is taken out of the list and handed to the caller in taken
    // (which must then be given).
    TRuntimeBogen *FindOpenBow(int32_t startTick, int32_t key, bool remove, int32_t noteTick,
                               std::unique_ptr<TRuntimeBogen> *taken = nullptr);
    // Start x of every source record := x, and a copy appended here.
    void CarryOver(TBindeBogenListe &source, int32_t x);
};

// Restores a bow after a note edit.
class TUndoBogenAttribut : public TWoxObject {
public:
    TUndoBogenAttribut(uint8_t key, int32_t tick, int32_t secondTick, const TBogenAttribut &bow);
    uint8_t Key;
    int32_t Tick;
    int32_t TickDifference;
    std::unique_ptr<TBogenAttribut> Bow;
};

// Moves the end keys of slurs and ties by delta when the result lies in 1..127.
void ShiftBowKeys(TAttributeList &list, int32_t delta, bool slurs, bool ties);
