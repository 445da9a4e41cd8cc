#include "song/events/slurs.h"

#include "foundation/errors.h"
#include "song/keylines.h"

#include <limits>
#include <stdexcept>

namespace {

int32_t CheckedSum(int64_t sum)
{
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        throw ERangeError("Value out of range: " + std::to_string(sum));
    return int32_t(sum);
}

}  // namespace

// ---- TBogenAttribut ----------------------------------------------------------------

void TBogenAttribut::CopyBowFrom(const TBogenAttribut &source)
{
    BowP1X = source.BowP1X;
    BowP1Y = source.BowP1Y;
    BowP2X = source.BowP2X;
    BowP2Y = source.BowP2Y;
    AnkerP1X = source.AnkerP1X;
    AnkerP1Y = source.AnkerP1Y;
    AnkerP2X = source.AnkerP2X;
    AnkerP2Y = source.AnkerP2Y;
    BowChg = source.BowChg;
    TickDelta = source.TickDelta;
    EndRelKey = source.EndRelKey;
    EndAbsKey = source.EndAbsKey;
    TickEnd = source.TickEnd;
    BowTyp = source.BowTyp;
    SplitBowP1X = source.SplitBowP1X;
    SplitBowP1Y = source.SplitBowP1Y;
    SplitBowP2X = source.SplitBowP2X;
    SplitBowP2Y = source.SplitBowP2Y;
}

std::unique_ptr<TMainAttribut> TBogenAttribut::CreateCopy(int32_t partNr) const
{
    auto copy = std::make_unique<TBogenAttribut>(Type, partNr);
    copy->CopyBaseFrom(*this, partNr);
    copy->CopyBowFrom(*this);
    return copy;
}

void TBogenAttribut::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    for (int32_t v : {BowP1X, BowP1Y, BowP2X, BowP2Y, AnkerP1X, AnkerP1Y, AnkerP2X, AnkerP2Y})
        writer.WriteInt32Raw(v);
    writer.WriteByte(BowChg);
    for (int32_t v : {TickDelta, TickEnd, EndRelKey, EndAbsKey})
        writer.WriteInt32Raw(v);
    writer.WriteByte(BowTyp);
    for (int32_t v : {SplitBowP1X, SplitBowP1Y, SplitBowP2X, SplitBowP2Y})
        writer.WriteInt32Raw(v);
}

void TBogenAttribut::ReadKindData(ValueReader &reader)
{
    for (int32_t *v : {&BowP1X, &BowP1Y, &BowP2X, &BowP2Y, &AnkerP1X, &AnkerP1Y, &AnkerP2X, &AnkerP2Y})
        *v = reader.ReadInt32Raw();
    BowChg = reader.ReadByte();
    for (int32_t *v : {&TickDelta, &TickEnd, &EndRelKey, &EndAbsKey})
        *v = reader.ReadInt32Raw();
    if (reader.Format().Versions[22] == 0) {
        BowTyp = 0;
        SplitBowP1X = SplitBowP1Y = SplitBowP2X = SplitBowP2Y = 0;
        return;
    }
    BowTyp = reader.ReadByte();
    for (int32_t *v : {&SplitBowP1X, &SplitBowP1Y, &SplitBowP2X, &SplitBowP2Y})
        *v = reader.ReadInt32Raw();
}

void TBogenAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    PutIntKey(lines, prefix, " BowP1X=", BowP1X);
    PutIntKey(lines, prefix, " BowP1Y=", BowP1Y);
    PutIntKey(lines, prefix, " BowP2X=", BowP2X);
    PutIntKey(lines, prefix, " BowP2Y=", BowP2Y);
    PutIntKey(lines, prefix, " AnkerP1X=", AnkerP1X);
    PutIntKey(lines, prefix, " AnkerP1Y=", AnkerP1Y);
    PutIntKey(lines, prefix, " AnkerP2X=", AnkerP2X);
    PutIntKey(lines, prefix, " AnkerP2Y=", AnkerP2Y);
    PutIntKey(lines, prefix, " BowChg=", BowChg);
    PutIntKey(lines, prefix, " BowTyp=", BowTyp);
    PutIntKey(lines, prefix, " TickDelta=", TickDelta);
    PutIntKey(lines, prefix, " TickEnd=", TickEnd);
    PutIntKey(lines, prefix, " EndRelKey=", EndRelKey);
    PutIntKey(lines, prefix, " EndAbsKey=", EndAbsKey);
    PutIntKey(lines, prefix, " SplitBowP1X=", SplitBowP1X);
    PutIntKey(lines, prefix, " SplitBowP1Y=", SplitBowP1Y);
    PutIntKey(lines, prefix, " SplitBowP2X=", SplitBowP2X);
    PutIntKey(lines, prefix, " SplitBowP2Y=", SplitBowP2Y);
}

void TBogenAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    const std::string &line = lines[size_t(index)];
    GetIntKey(line, " BowP1X=", BowP1X);
    GetIntKey(line, " BowP1Y=", BowP1Y);
    GetIntKey(line, " BowP2X=", BowP2X);
    GetIntKey(line, " BowP2Y=", BowP2Y);
    GetIntKey(line, " AnkerP1X=", AnkerP1X);
    GetIntKey(line, " AnkerP1Y=", AnkerP1Y);
    GetIntKey(line, " AnkerP2X=", AnkerP2X);
    GetIntKey(line, " AnkerP2Y=", AnkerP2Y);
    GetRangeKey(line, " BowChg=", 0, 3, BowChg);
    GetRangeKey(line, " BowTyp=", 0, 2, BowTyp);
    GetIntKey(line, " TickDelta=", TickDelta);
    GetIntKey(line, " TickEnd=", TickEnd);
    GetIntKey(line, " EndRelKey=", EndRelKey);
    GetIntKey(line, " EndAbsKey=", EndAbsKey);
    GetIntKey(line, " SplitBowP1X=", SplitBowP1X);
    GetIntKey(line, " SplitBowP1Y=", SplitBowP1Y);
    GetIntKey(line, " SplitBowP2X=", SplitBowP2X);
    GetIntKey(line, " SplitBowP2Y=", SplitBowP2Y);
}

// ---- Bows in an attribute list ------------------------------------------------------

void TAttributeList::SetBow(int32_t p, int32_t endTick, int32_t tickDelta, int32_t endKey, int shape, bool isSlur,
                            uint8_t style)
{
    auto *bow = OwnForWrite<TBogenAttribut>(p, isSlur ? akBogen : akTie);
    bow->BowP1X = bow->BowP1Y = bow->BowP2X = bow->BowP2Y = 0;
    bow->AnkerP1X = bow->AnkerP1Y = bow->AnkerP2X = bow->AnkerP2Y = 0;
    bow->BowChg = 0;
    bow->SplitBowP1X = bow->SplitBowP1Y = bow->SplitBowP2X = bow->SplitBowP2Y = 0;
    bow->TickEnd = endTick;
    bow->TickDelta = tickDelta;
    bow->EndRelKey = bow->EndAbsKey = endKey;
    bow->BowTyp = style;
    if (shape >= 1 && shape <= 3) {
        bow->AnkerP1Y = bow->AnkerP2Y = -10 * shape;
    } else if (shape == 4 || shape == 5) {
        bow->AnkerP1Y = -10 * (shape - 3);
    } else if (shape == 6 || shape == 7) {
        bow->AnkerP2Y = -10 * (shape - 5);
    }
}

void TAttributeList::DeleteSlur(int32_t p)
{
    if (TMainAttribut *a = Find(p, akBogen))
        DeleteAttribute(a);
}

void TAttributeList::DeleteTie(int32_t p)
{
    if (TMainAttribut *a = Find(p, akTie))
        DeleteAttribute(a);
}

void ShiftBowKeys(TAttributeList &list, int32_t delta, bool slurs, bool ties)
{
    for (int i = list.Count() - 1; i >= 0; --i) {
        TMainAttribut *a = list.Attr(i);
        if (!((slurs && a->Type == akBogen) || (ties && a->Type == akTie)))
            continue;
        auto *bow = dynamic_cast<TBogenAttribut *>(a);
        if (!bow)
            continue;
        int64_t key = int64_t(bow->EndAbsKey) + delta;
        if (key >= 1 && key <= 127)
            bow->EndRelKey = bow->EndAbsKey = int32_t(key);
    }
}

// ---- TRuntimeBogen ------------------------------------------------------------------

std::unique_ptr<TRuntimeBogen> TRuntimeBogen::CreateFromBogen(const TBogenAttribut &bow)
{
    std::unique_ptr<TRuntimeBogen> r(new TRuntimeBogen());
    r->CopyBaseFrom(bow, bow.PartNr);
    r->CopyBowFrom(bow);
    r->Type = akRuntimeBogen;
    r->SplitBowP1X = r->SplitBowP1Y = r->SplitBowP2X = r->SplitBowP2Y = 0;
    return r;
}

std::unique_ptr<TRuntimeBogen> TRuntimeBogen::CreateCopy(const TRuntimeBogen &source)
{
    std::unique_ptr<TRuntimeBogen> r(new TRuntimeBogen());
    r->CopyBaseFrom(source, source.PartNr);
    r->CopyBowFrom(source);
    r->Type = akRuntimeBogen;
    r->SplitBowP1X = r->SplitBowP1Y = r->SplitBowP2X = r->SplitBowP2Y = 0;
    r->LayoutEndFlag = source.LayoutEndFlag;
    r->LayoutEndX = source.LayoutEndX;
    r->StartX = source.StartX;
    r->StartY = source.StartY;
    r->EndY = source.EndY;
    r->EndLine = source.EndLine;
    r->StartTick = source.StartTick;
    r->StartTick2 = source.StartTick;
    r->VoiceGroup = source.VoiceGroup;
    r->StartLine = source.StartLine;
    r->StartFlag = source.StartFlag;
    r->SplitFlag = source.SplitFlag;
    r->DrawnItem = source.DrawnItem;
    r->FinalFlag = 0;
    return r;
}

std::unique_ptr<TMainAttribut> TRuntimeBogen::CreateCopy(int32_t partNr) const
{
    auto copy = CreateCopy(*this);
    copy->PartNr = partNr;
    return copy;
}

void TRuntimeBogen::SetStart(int32_t startLine, int32_t voiceGroup, uint8_t startFlag, int32_t endTick,
                             int32_t startTick, int32_t startY, int32_t startX)
{
    StartLine = startLine;
    VoiceGroup = voiceGroup;
    StartFlag = startFlag;
    TickEnd = endTick;
    StartTick = StartTick2 = startTick;
    StartY = startY;
    StartX = startX;
    FinalFlag = 0;
}

void TRuntimeBogen::RestartFromEnd(int32_t x)
{
    StartFlag = uint8_t(LayoutEndFlag);
    StartX = x;
    StartY = EndY;
    StartLine = EndLine;
}

// ---- TBindeBogenListe ---------------------------------------------------------------

TRuntimeBogen *TBindeBogenListe::FindOpenBow(int32_t startTick, int32_t key, bool remove, int32_t noteTick,
                                             std::unique_ptr<TRuntimeBogen> *taken)
{
    for (int i = 0; i < Count(); ++i) {
        TRuntimeBogen *bow = Bow(i);
        if (bow->TickEnd <= noteTick && bow->StartTick != startTick && bow->EndRelKey == key) {
            if (remove) {
                if (!taken)
                    throw std::invalid_argument("FindOpenBow: remove needs a place for the record");
                std::unique_ptr<TWoxObject> item = Extract(i);
                taken->reset(static_cast<TRuntimeBogen *>(item.release()));
            }
            return bow;
        }
    }
    return nullptr;
}

void TBindeBogenListe::CarryOver(TBindeBogenListe &source, int32_t x)
{
    for (int i = 0; i < source.Count(); ++i) {
        TRuntimeBogen *bow = source.Bow(i);
        bow->StartX = x;
        AddBogen(TRuntimeBogen::CreateCopy(*bow));
    }
}

// ---- TUndoBogenAttribut ---------------------------------------------------------------

TUndoBogenAttribut::TUndoBogenAttribut(uint8_t key, int32_t tick, int32_t secondTick, const TBogenAttribut &bow)
    : Key(key), Tick(tick), TickDifference(CheckedSum(int64_t(secondTick) - tick)),
      Bow(std::make_unique<TBogenAttribut>(bow.Type, bow.PartNr))
{
    Bow->CopyBaseFrom(bow, bow.PartNr);
    Bow->CopyBowFrom(bow);
}
