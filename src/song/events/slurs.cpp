/*
 * Stores, copies and edits slur and tie records, and tracks the runtime bows derived from them.
 * One field table drives copying, binary and text input and output, and comparison, so those paths
 * agree on the fields. Attribute lists create and delete the records; a runtime bow starts as a
 * copy of one, is given its start values, and can later be restarted from its end or carried into
 * another list. The undo record keeps its own copy of a bow.
 */
#include "song/events/slurs.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "song/events/fieldtextcompare.h"

#include <limits>
#include <stdexcept>

namespace {

// Narrows a 64-bit result and throws ERangeError instead of wrapping: 2147483648 is rejected,
// 2147483647 passes.
int32_t CheckedSum(int64_t sum)
{
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        throw ERangeError(OutOfRangeText(std::to_string(sum)));
    return int32_t(sum);
}

// The bow's fields in the order of the binary form; the text form writes the
// style right after the placement.
using Bow = TBogenAttribut;
// Reordering entries changes the binary layout. BowTyp has to stay the first of the five fields
// that older files lack, because ReadKindData splits the table at that name.
constexpr TField<Bow> BowFields[] = {
    {" BowP1X=", &Bow::BowP1X},
    {" BowP1Y=", &Bow::BowP1Y},
    {" BowP2X=", &Bow::BowP2X},
    {" BowP2Y=", &Bow::BowP2Y},
    {" AnkerP1X=", &Bow::AnkerP1X},
    {" AnkerP1Y=", &Bow::AnkerP1Y},
    {" AnkerP2X=", &Bow::AnkerP2X},
    {" AnkerP2Y=", &Bow::AnkerP2Y},
    {" BowChg=", &Bow::BowChg, {.Range = frZero, .Min = 0, .Max = 3}},
    {" TickDelta=", &Bow::TickDelta, {.TextGroup = 1}},
    {" TickEnd=", &Bow::TickEnd, {.TextGroup = 1}},
    {" EndRelKey=", &Bow::EndRelKey, {.TextGroup = 1}},
    {" EndAbsKey=", &Bow::EndAbsKey, {.TextGroup = 1}},
    // Files whose version entry 22 is 0 end the record here.
    {" BowTyp=", &Bow::BowTyp, {.Range = frZero, .Min = 0, .Max = 2}},
    {" SplitBowP1X=", &Bow::SplitBowP1X, {.TextGroup = 1}},
    {" SplitBowP1Y=", &Bow::SplitBowP1Y, {.TextGroup = 1}},
    {" SplitBowP2X=", &Bow::SplitBowP2X, {.TextGroup = 1}},
    {" SplitBowP2Y=", &Bow::SplitBowP2Y, {.TextGroup = 1}},
};

}  // namespace

// ---- TBogenAttribut ----------------------------------------------------------------

void TBogenAttribut::CopyBowFrom(const TBogenAttribut &source)
{
    CopyFields(*this, source, BowFields);
}

std::unique_ptr<TMainAttribut> TBogenAttribut::CreateCopy(int32_t partNr) const
{
    // The base data and the bow fields are copied by separate calls; both are needed for a
    // complete record.
    auto copy = std::make_unique<TBogenAttribut>(Type, partNr);
    copy->CopyBaseFrom(*this, partNr);
    copy->CopyBowFrom(*this);
    return copy;
}

void TBogenAttribut::WriteTo(ValueWriter &writer) const
{
    // The tag goes first, then the base data, then the bow fields in table order.
    writer.WriteWord(RecordTag);
    WriteBase(writer);
    WriteFields(writer, *this, BowFields);
}

void TBogenAttribut::ReadKindData(ValueReader &reader)
{
    const TFields<Bow> all = BowFields;
    // The older layout is the 13 fields in front of BowTyp. It must be a prefix of the table,
    // since its size is used below as the offset of the remainder.
    const TFields<Bow> older = FieldsBefore(BowFields, " BowTyp=");
    if (reader.Format().Versions[22] != 0) {
        ReadFields(reader, *this, all);
        return;
    }
    ReadFields(reader, *this, older);
    // The five fields not in the file are cleared, so a reused object keeps no stale style or
    // split offsets.
    ClearFields(*this, all.subspan(older.size()));
}

void TBogenAttribut::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, BowFields);
}

TTextVerdict TBogenAttribut::CompareKindText(const TMainAttribut &other) const
{
    // The cast is unchecked: the caller must pass a bow record as other.
    return CompareFieldKeys(*this, static_cast<const TBogenAttribut &>(other), BowFields);
}

void TBogenAttribut::ReadKindLine(const std::vector<std::string> &lines, int &index)
{
    ReadFieldKeys(lines[size_t(index)], *this, BowFields);
}

// ---- Bows in an attribute list ------------------------------------------------------

void TAttributeList::SetBow(int32_t p, int32_t endTick, int32_t tickDelta, int32_t endKey, int shape, bool isSlur,
                            uint8_t style)
{
    // All the table's fields are assigned below, so nothing from an earlier bow survives if the
    // record already existed.
    auto *bow = OwnForWrite<TBogenAttribut>(p, isSlur ? akBogen : akTie);
    bow->BowP1X = bow->BowP1Y = bow->BowP2X = bow->BowP2Y = 0;
    bow->AnkerP1X = bow->AnkerP1Y = bow->AnkerP2X = bow->AnkerP2Y = 0;
    bow->BowChg = 0;
    bow->SplitBowP1X = bow->SplitBowP1Y = bow->SplitBowP2X = bow->SplitBowP2Y = 0;
    bow->TickEnd = endTick;
    bow->TickDelta = tickDelta;
    bow->EndRelKey = bow->EndAbsKey = endKey;
    bow->BowTyp = style;
    // Shapes 1 to 3 move both anchors equally, 4 and 5 only the first, 6 and 7 only the second.
    // Shape 3 gives -30 on both, shape 5 gives -20 on the first, shape 7 gives -20 on the second.
    // Any other value leaves both at 0.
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
    // Slurs and ties of the same p are told apart by type, so a tie stays. Without a slur nothing
    // happens.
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
        // Both keys are set from the absolute one, and only if the result lies in 1 to 127. With
        // delta 12, key 60 becomes 72, while 120 would give 132 and the bow keeps its old keys.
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
    // Set after the copies, so the source's slur or tie type can't remain.
    r->Type = akRuntimeBogen;
    r->SplitBowP1X = r->SplitBowP1Y = r->SplitBowP2X = r->SplitBowP2Y = 0;
    return r;
}

std::unique_ptr<TRuntimeBogen> TRuntimeBogen::CreateCopy(const TRuntimeBogen &source)
{
    // Starts a fresh runtime bow from the source's layout state, but with zero split offsets and
    // FinalFlag cleared.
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
    // The argument type selects the static overload, which keeps the source's part number; the
    // requested one is set afterwards.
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
    // Both start ticks get the same value. The layout end fields are not touched here.
    StartTick = StartTick2 = startTick;
    StartY = startY;
    StartX = startX;
    FinalFlag = 0;
}

void TRuntimeBogen::RestartFromEnd(int32_t x)
{
    // The old end becomes the new start, so EndY, EndLine and LayoutEndFlag must be filled in
    // before this call. The ticks stay as they are.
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
        // The first match in list order wins. A bow starting at startTick itself is passed over,
        // as is one whose TickEnd lies after noteTick.
        if (bow->TickEnd <= noteTick && bow->StartTick != startTick && bow->EndRelKey == key) {
            if (remove) {
                // Tested before Extract, so the bow is still in the list when this throws.
                if (!taken)
                    throw std::invalid_argument("FindOpenBow: remove needs a place for the record");
                std::unique_ptr<TWoxObject> item = Extract(i);
                // Ownership passes to taken; the returned pointer is then valid only as long as
                // taken keeps the bow.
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
        // The source's own bow is changed too, before copying, so both lists have x as the start.
        // The source keeps its bows.
        bow->StartX = x;
        AddBogen(TRuntimeBogen::CreateCopy(*bow));
    }
}

// ---- TUndoBogenAttribut ---------------------------------------------------------------

TUndoBogenAttribut::TUndoBogenAttribut(uint8_t key, int32_t tick, int32_t secondTick, const TBogenAttribut &bow)
    : Key(key), Tick(tick), TickDifference(CheckedSum(int64_t(secondTick) - tick)),
      Bow(std::make_unique<TBogenAttribut>(bow.Type, bow.PartNr))
{
    // Completes the record's own bow, so later edits to the original don't alter the undo data.
    // TickDifference is relative: tick 100 and second tick 148 store 48.
    Bow->CopyBaseFrom(bow, bow.PartNr);
    Bow->CopyBowFrom(bow);
}
