/*
 * Caches a source note's attributes in a note item and answers layout queries from them, and keeps
 * the items of a bar in sorted order. CacheAttributes or OwnNoteAttribute sets the pointers the
 * getters read, so one of them has to run first for the part being drawn; otherwise the getters
 * fall back to the item's own fields or 0. The bar's cursor methods share Current and
 * CurrentIndex.
 */
#include "layout/noteitem.h"

#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

TNoteItem::TNoteItem(uint8_t key, int32_t tick, int32_t sourceTick, int32_t endTick, uint8_t valueCode,
                     uint16_t flags, uint8_t accidental, uint8_t head)
    : Key(key), Step(key), Tick(tick), SourceTick(sourceTick), EndTick(endTick), Flags(flags),
      Accidental(accidental), ValueCode(valueCode), HeadMode(head)
{
}

void TNoteItem::CacheAttributes(int32_t part)
{
    // All five pointers are reset before the early return, so an item without a source keeps none
    // from an earlier part.
    NoteAttr = ownNoteAttr_.get();
    ArtikAttr = nullptr;
    BowAttr = nullptr;
    BowAttr13 = nullptr;
    MainAttr3 = nullptr;
    if (!Source || !Source->Attributes)
        return;
    TAttributeList &list = *Source->Attributes;
    if (!ownNoteAttr_)
        NoteAttr = list.GetNotenAttribut(part);
    ArtikAttr = list.GetArtikulation(part);
    BowAttr = dynamic_cast<TBogenAttribut *>(list.GetAttribut(part, true, akBogen));
    BowAttr13 = dynamic_cast<TBogenAttribut *>(list.GetAttribut(part, true, akTie));
    MainAttr3 = list.GetAttribut(part, true, akMark);
}

TNotenAttribut &TNoteItem::OwnNoteAttribute(int32_t part)
{
    // The part counts on the first call; later calls return the same copy whichever part they
    // pass.
    if (!ownNoteAttr_) {
        const TNotenAttribut *stored =
            Source && Source->Attributes ? Source->Attributes->GetNotenAttribut(part) : nullptr;
        ownNoteAttr_ = stored ? std::make_shared<TNotenAttribut>(*stored) : std::make_shared<TNotenAttribut>(part);
    }
    NoteAttr = ownNoteAttr_.get();
    return *ownNoteAttr_;
}

uint8_t TNoteItem::GetHeader() const
{
    return NoteAttr && NoteAttr->Header != 0 ? NoteAttr->Header : HeadMode;
}

uint8_t TNoteItem::GetShowSign() const
{
    if (!NoteAttr || HasFlag(nfContinuation | nfTiedFromPrevious))
        return 0;
    return NoteAttr->ShowSign;
}

uint8_t TNoteItem::GetInClamp() const
{
    return NoteAttr && NoteAttr->InClamp ? 1 : 0;
}

uint8_t TNoteItem::GetVor() const
{
    if (!NoteAttr)
        return 0;
    const uint8_t vor = NoteAttr->Vor;
    // With Vor 3, a piece flagged nfTiedToNext gives 0 and one flagged just nfTiedFromPrevious
    // gives 3; with Vor 5 the two results swap.
    switch (vor) {
    case 3: case 4: case 7: case 8: case 19: case 20:
        return HasFlag(nfTiedToNext) ? 0 : vor;
    default:
        return HasFlag(nfContinuation | nfTiedFromPrevious | nfLastPiece | nfCarriedOver) ? 0 : vor;
    }
}

bool TNoteItem::HasOpenSlur() const
{
    return BowAttr && !HasFlag(nfTiedFromPrevious);
}

uint8_t TNoteItem::GetArticulation() const
{
    if (HasFlag(nfTiedFromPrevious))
        return 0;
    return ArtikAttr && ArtikAttr->Artik != 0 ? ArtikAttr->Artik : WrittenArtik;
}

TBarNoteObject::TBarNoteObject(int32_t barStart, int32_t barEnd, int32_t barNumber)
    : BarStart(barStart), BarEnd(barEnd), BarNumber(barNumber)
{
}

TBarNoteObject::TBarNoteObject(int32_t barStart, int32_t barEnd, int32_t barNumber, bool built)
    : BarStart(barStart), BarEnd(barEnd), BarNumber(barNumber), Built(built)
{
}

TNoteItem *TBarNoteObject::AddItem(std::unique_ptr<TNoteItem> item)
{
    // An item equal in tick and key goes behind those already there. With keys 72 and 60 at one
    // tick, key 65 lands at index 1. The cursor isn't adjusted, so restart a walk after adding.
    int index = 0;
    while (index < Count()) {
        const TNoteItem *other = NoteItem(index);
        if (other->Tick > item->Tick || (other->Tick == item->Tick && other->Key < item->Key))
            break;
        ++index;
    }
    // Taken before the move, which leaves item empty.
    TNoteItem *added = item.get();
    Insert(index, std::move(item));
    return added;
}

TNoteItem *TBarNoteObject::First()
{
    Current = nullptr;
    CurrentIndex = -1;
    for (int i = 0; i < Count(); ++i) {
        if (NoteItem(i)->Tick >= BarStart) {
            Current = NoteItem(i);
            CurrentIndex = i;
            break;
        }
    }
    return Current;
}

TNoteItem *TBarNoteObject::Next()
{
    // Once the end is reached, further calls keep returning null until First or SetIndex places
    // the cursor again.
    if (CurrentIndex < 0 || CurrentIndex + 1 >= Count()) {
        CurrentIndex = -1;
        return nullptr;
    }
    ++CurrentIndex;
    Current = NoteItem(CurrentIndex);
    return Current;
}

bool TBarNoteObject::SetIndex(int index)
{
    if (index < 0 || index >= Count())
        return false;
    CurrentIndex = index;
    Current = NoteItem(index);
    return true;
}

int32_t TBarNoteObject::CurrentLength() const
{
    // CurrentItem checks the index, which matters because Current still points to the last item
    // after Next has run off the end.
    const TNoteItem *item = CurrentItem();
    return item ? item->Length() : 0;
}

uint8_t TBarNoteObject::CurrentValueCode() const
{
    const TNoteItem *item = CurrentItem();
    return item ? item->ValueCode : 8;
}
