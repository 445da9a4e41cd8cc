/*
 * Builds, stores, compares and edits the notation attributes of an event. Binary records and text
 * blocks both read the kind first, create the class that belongs to it and then fill in its
 * fields, while writing goes through the virtual methods of each attribute. Lookups prefer a
 * part's own entry over the general one with part number 0. The setters go through OwnForWrite,
 * which gives the part an entry of its own before it is changed, so an edit for one part leaves
 * the others alone. The two functions at the end turn numeric edit codes into these setters.
 */
#include "song/events/attributes.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "song/events/fieldtextcompare.h"
#include "foundation/textfuncs.h"
#include "song/events/attributekinds.h"
#include "song/events/counters.h"
#include "song/listheader.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace {

// The base of every attribute; the kind's fields follow it.
using M = TMainAttribut;
// One table drives the binary form, the text keys and the comparison, so a change here alters all
// three. Type has to stay first, because BaseFieldsAfterType drops the first entry by position.
constexpr TField<M> BaseFields[] = {
    {" Type=", &M::Type, {.Always = true}},
    {" PartNr=", &M::PartNr},
    {" DeltaX=", &M::DeltaX},
    {" DeltaY=", &M::DeltaY},
};
// The text reader chooses the class by the block's type and does not re-read it.
constexpr TFields<M> BaseFieldsAfterType = TFields<M>(BaseFields).subspan(1);

// Matches anywhere in the line. The leading space in the keys keeps " Type=" from matching inside
// a longer key that merely ends in "Type=".
bool HasAttr(const std::string &line, std::string_view key)
{
    return line.find(key) != std::string::npos;
}

int32_t CheckedAdd(int32_t a, int32_t b)
{
    // The sum is formed in 64 bits so that it cannot overflow before the range check: 2147483647 +
    // 1 becomes 2147483648 and throws instead of wrapping.
    int64_t sum = int64_t(a) + int64_t(b);
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        throw ERangeError(ErrorText(14286, "Versatz außerhalb des Bereichs: %1", std::to_string(sum)));
    return int32_t(sum);
}

// The attribute of a binary record: the class by the record tag, the base
// fields, then the kind data of that class.
std::unique_ptr<TMainAttribut> ReadAttribute(ValueReader &reader)
{
    uint16_t tag = reader.ReadWord();
    // The base is read into a temporary, because the class cannot be chosen before the tag is
    // known and, for slurs and ties, the stored type as well.
    TMainAttribut base;
    base.ReadBase(reader);
    std::unique_ptr<TMainAttribut> attribute;
    switch (tag) {
    case rtBogenAttribut:
        // Slurs and ties share one record tag and only the stored type tells them apart. Any type
        // other than akTie is taken as a slur.
        attribute = std::make_unique<TBogenAttribut>(base.Type == akTie ? akTie : akBogen);
        break;
    case rtNotenAttribut:
        attribute = std::make_unique<TNotenAttribut>();
        break;
    case rtNotenArtikulationAttribut:
        attribute = std::make_unique<TNotenArtikulationAttribut>();
        break;
    case rtGraficSymbolAttribut:
        attribute = std::make_unique<TGraficSymbolAttribut>();
        break;
    case rtChordAttribut:
        attribute = std::make_unique<TChordAttribut>();
        break;
    case rtTextAttribut:
        attribute = std::make_unique<TTextAttribut>();
        break;
    default:
        // A base record of the stored kind; its class keeps lookups by kind safe.
        attribute = CreateAttributeOfKind(base.Type, base.PartNr);
        // Only base fields are taken from such a record. ReadKindData is not called, so a kind
        // class created here keeps its default values and the reader stays at the start of the
        // next record.
        attribute->DeltaX = base.DeltaX;
        attribute->DeltaY = base.DeltaY;
        return attribute;
    }
    // The stored type is not carried over: in these cases the record tag has decided the class.
    // The base fields must be complete before ReadKindData continues at the reader's current
    // position.
    attribute->PartNr = base.PartNr;
    attribute->DeltaX = base.DeltaX;
    attribute->DeltaY = base.DeltaY;
    attribute->ReadKindData(reader);
    return attribute;
}

bool IsBaseKeyLine(const std::string &line)
{
    // " Type=" counts as a base key although ReadText does not read it again; otherwise the type
    // line would be offered to the kind's own reader.
    return HasAttr(line, " Type=") || HasAttr(line, " PartNr=") || HasAttr(line, " DeltaX=") || HasAttr(line, " DeltaY=");
}

}  // namespace

// ---- TMainAttribut -----------------------------------------------------------

std::unique_ptr<TMainAttribut> TMainAttribut::CreateCopy(int32_t partNr) const
{
    // Creates a plain TMainAttribut with the base fields only. A derived class has to override
    // this, or its copies would lose both their class and their kind data.
    auto copy = std::make_unique<TMainAttribut>();
    copy->CopyBaseFrom(*this, partNr);
    return copy;
}

void TMainAttribut::CopyBaseFrom(const TMainAttribut &source, int32_t partNr)
{
    Type = source.Type;
    PartNr = partNr;
    DeltaX = source.DeltaX;
    DeltaY = source.DeltaY;
}

uint16_t TMainAttribut::BinaryTag() const
{
    // This tag has no case of its own in ReadAttribute, so such records reach the default branch,
    // where the stored type picks the class. Every other kind gets 0 here and is left out of the
    // binary form unless its class overrides this.
    return Type == akMain || Type == akMark || Type == akBarInfo ? RecordTag : 0;
}

void TMainAttribut::WriteTo(ValueWriter &writer) const
{
    // With tag 0 not a single byte may be written, because TAttributeList::WriteTo leaves the same
    // attributes out of its count.
    uint16_t tag = BinaryTag();
    if (tag == 0)
        return;
    writer.WriteWord(tag);
    WriteBase(writer);
}

void TMainAttribut::ReadKindData(ValueReader &) {}

void TMainAttribut::WriteKindText(std::vector<std::string> &, const std::string &) const {}

void TMainAttribut::ReadKindLine(const std::vector<std::string> &, int &) {}

void TMainAttribut::WriteBase(ValueWriter &writer) const
{
    WriteFields(writer, *this, BaseFields);
}

void TMainAttribut::ReadBase(ValueReader &reader)
{
    ReadFields(reader, *this, BaseFields);
}

TTextVerdict TMainAttribut::CompareText(const TMainAttribut &other) const
{
    // CompareKindText relies on both objects having the same class, so this test must come first.
    // Different classes give Unknown, not Differ.
    if (typeid(*this) != typeid(other))
        return TTextVerdict::Unknown;
    // Kind keys are compared only when the base keys are the same; a Differ or Unknown from the
    // base is final.
    const TTextVerdict base = CompareFieldKeys(*this, other, BaseFields);
    return base != TTextVerdict::Same ? base : CompareKindText(other);
}

TTextVerdict TMainAttribut::CompareKindText(const TMainAttribut &) const
{
    // An attribute of the base class writes no kind keys.
    return typeid(*this) == typeid(TMainAttribut) ? TTextVerdict::Same : TTextVerdict::Unknown;
}

void TMainAttribut::WriteText(std::vector<std::string> &lines, const std::string &prefix, std::string_view openTag,
                              std::string_view closeTag) const
{
    std::string sub = prefix + " ";
    lines.push_back(prefix + std::string(openTag));
    WriteFieldKeys(lines, sub, *this, BaseFields);
    WriteKindText(lines, sub);
    lines.push_back(prefix + std::string(closeTag));
}

std::unique_ptr<TMainAttribut> CreateAttributeOfKind(uint8_t kind, int32_t partNr)
{
    std::unique_ptr<TMainAttribut> attribute;
    switch (kind) {
    case akBogen:
    case akTie:
        attribute = std::make_unique<TBogenAttribut>(kind);
        break;
    case akNoten:
        attribute = std::make_unique<TNotenAttribut>();
        break;
    case akArtikulation:
        attribute = std::make_unique<TNotenArtikulationAttribut>();
        break;
    case akChord:
        attribute = std::make_unique<TChordAttribut>();
        break;
    case akText:
        attribute = std::make_unique<TTextAttribut>();
        break;
    case akGraficSymbol:
        attribute = std::make_unique<TGraficSymbolAttribut>();
        break;
    case akBalken:
        attribute = std::make_unique<TNotenBalkenAttribut>();
        break;
    case akBarInfo:
        attribute = std::make_unique<TBarInfoAttribut>();
        break;
    default:
        // Takes in kinds 0, 1, 3, 9, 11 and 12 as well as numbers outside the enum; the number is
        // kept in Type.
        attribute = std::make_unique<TMainAttribut>(kind, partNr);
        break;
    }
    // The kind classes above are constructed without a part number, so it is set here for all of
    // them.
    attribute->PartNr = partNr;
    return attribute;
}

// ---- TAttributeList: forms -----------------------------------------------------

TAttributeList::TAttributeList(ValueReader &reader) : TWoxList(reader)
{
    // The base class constructor has already run and consumed the list header, so the reader now
    // stands on the first record.
    for (int32_t i = 0; i < StoredCount; ++i)
        Add(ReadAttribute(reader));
}

std::unique_ptr<TAttributeList> TAttributeList::CreateCopy(const TAttributeList &source)
{
    auto list = std::make_unique<TAttributeList>();
    // The virtual CreateCopy keeps the class of each attribute, and passing its own part number
    // leaves the assignment to parts unchanged.
    for (int i = 0; i < source.Count(); ++i)
        list->Append(source.Attr(i)->CreateCopy(source.Attr(i)->PartNr));
    return list;
}

std::unique_ptr<TAttributeList> TAttributeList::CreateFromReader(ValueReader &reader)
{
    return std::make_unique<TAttributeList>(reader);
}

std::unique_ptr<TAttributeList> TAttributeList::CreateFromBits(uint16_t word1, uint16_t word2)
{
    auto list = std::make_unique<TAttributeList>();
    auto note = std::make_unique<TNotenAttribut>(0);
    // Example: word1 0x0293 gives Header 3 (bits 0 to 3), Sign 1 (bit 4), ShowSign 0 (bit 5),
    // voice code 2 (bits 6 and 7) and, further down, articulation 2 (bits 8 to 12).
    note->Header = word1 & 0x0F;
    note->Sign = (word1 >> 4) & 1;
    note->ShowSign = (word1 >> 5) & 1;
    // The two-bit voice code is an index, not the voice itself: codes 2 and 3 both become voice 9.
    static constexpr int32_t voices[4] = {0, 1, 9, 9};
    note->Voice = voices[(word1 >> 6) & 3];
    note->ChgDir = ((word1 >> 13) & 1) != 0;
    note->Vor = word2 & 0x1F;
    note->Tab = (word2 >> 5) & 3;
    note->xDelta = (word2 >> 8) & 7;
    // A note entry that holds only zeros is dropped, so two zero words give an empty list.
    if (note->Header || note->Sign || note->ShowSign || note->Voice || note->ChgDir || note->Vor || note->Tab ||
        note->xDelta)
        list->Append(std::move(note));
    uint8_t artik = (word1 >> 8) & 0x1F;
    if (artik != 0)
        list->Append(std::make_unique<TNotenArtikulationAttribut>(0, artik));
    return list;
}

void TAttributeList::WriteTo(ValueWriter &writer) const
{
    // Kinds without a record (runtime bows, beams, kinds 1, 11, 12) are not
    // counted, so that the header matches the records that follow.
    int written = 0;
    // Counting and writing must use the same test. A header count that differs from the records
    // would make the reading constructor stop early or run into the data that follows.
    for (int i = 0; i < Count(); ++i)
        if (Attr(i)->BinaryTag() != 0)
            ++written;
    WriteListHeader(writer, written);
    for (int i = 0; i < Count(); ++i)
        if (Attr(i)->BinaryTag() != 0)
            Attr(i)->WriteTo(writer);
}

void TAttributeList::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    const int n = int(lines.size());
    if (index < 0 || index >= n)
        return;
    // The search starts below the opening line. Without a closing tag, end becomes n and the block
    // reaches to the end of the text.
    int end = index + 1;
    while (end < n && lines[size_t(end)].find(closingTag) == std::string::npos)
        ++end;
    // The type is looked up ahead of everything else, since the object must exist before its keys
    // can be read; the type line may therefore stand anywhere in the block. Without one the kind
    // stays 0.
    int kind = 0;
    for (int i = index + 1; i < end; ++i) {
        if (HasAttr(lines[size_t(i)], " Type=")) {
            kind = KeyIntRange(lines[size_t(i)], " Type=", 0, 14, 0);
            break;
        }
    }
    std::unique_ptr<TMainAttribut> attribute;
    switch (kind) {
    case akKind1:
    case akKind11:
    case akKind12:
        // No attribute is created for these kinds. Their lines are passed over and nothing is
        // appended, but index still moves to the end of the block.
        break;
    case akBogen:
    case akTie:
    case akMark:
    case akNoten:
    case akArtikulation:
    case akChord:
    case akText:
    case akGraficSymbol:
    case akBalken:
    case akBarInfo:
        attribute = CreateAttributeOfKind(uint8_t(kind), 0);
        break;
    default:
        // Kind 9 lands here too: layout state is not restored from text, and the block is read as
        // a plain kind 0 attribute.
        attribute = CreateAttributeOfKind(akMain, 0);
        break;
    }
    int i = index + 1;
    for (; i < end; ++i) {
        if (!attribute)
            continue;
        const std::string &line = lines[size_t(i)];
        if (IsBaseKeyLine(line)) {
            ReadFieldKeys<TMainAttribut>(line, *attribute, BaseFieldsAfterType);
        } else {
            // The index is passed by reference, so a kind that spans several lines can advance it;
            // the loop then goes on after the last line consumed.
            attribute->ReadKindLine(lines, i);
            if (i >= end) {
                // A kind reader ran past the block's end (an unclosed font block).
                end = std::min(i, n - 1);
                break;
            }
        }
    }
    if (attribute)
        Append(std::move(attribute));
    // Keeps index on an existing line. With 5 lines, a block opened on line index 1 and no closing
    // tag, end is 5 and index becomes 4.
    index = std::min(std::max(end, index), n - 1);
}

void TAttributeList::WriteText(std::vector<std::string> &lines, const std::string &prefix, std::string_view openTag,
                               std::string_view closeTag) const
{
    for (int i = 0; i < Count(); ++i)
        Attr(i)->WriteText(lines, prefix, openTag, closeTag);
}

TTextVerdict TAttributeList::CompareText(const TAttributeList *a, const TAttributeList *b)
{
    // A null list counts as an empty one, so null and empty compare as Same.
    const int count = a ? a->Count() : 0;
    const int otherCount = b ? b->Count() : 0;
    // A block has two lines at least: no blocks and some differ.
    if ((count == 0) != (otherCount == 0))
        return TTextVerdict::Differ;
    if (count != otherCount)
        return TTextVerdict::Unknown;
    // Attributes are compared by position, so order matters. The first verdict other than Same is
    // returned: an Unknown at position 0 hides a Differ at position 1. Neither pointer can be null
    // inside the loop, because both counts are equal and above 0.
    for (int i = 0; i < count; ++i)
        if (const TTextVerdict verdict = a->Attr(i)->CompareText(*b->Attr(i)); verdict != TTextVerdict::Same)
            return verdict;
    return TTextVerdict::Same;
}

// ---- Lookups -------------------------------------------------------------------

int TAttributeList::FindOwnIndex(int32_t p, uint8_t kind, bool &isGeneral) const
{
    // Example with entries of one kind for parts 0, 0 and 2: p = 2 gives index 2, p = 5 gives
    // index 1 with isGeneral true, and p = 0 gives index 0 with isGeneral false, because the
    // general entry is then the exact match.
    int general = -1;
    isGeneral = false;
    for (int i = 0; i < Count(); ++i) {
        const TMainAttribut *a = Attr(i);
        if (a->Type != kind)
            continue;
        if (a->PartNr == p)
            return i;
        if (a->PartNr == 0)
            general = i;
    }
    isGeneral = general >= 0;
    return general;
}

const TMainAttribut *TAttributeList::FindOwn(int32_t p, uint8_t kind, bool &isGeneral) const
{
    const int i = FindOwnIndex(p, kind, isGeneral);
    return i >= 0 ? Attr(i) : nullptr;
}

TMainAttribut *TAttributeList::FindOwn(int32_t p, uint8_t kind, bool &isGeneral)
{
    const int i = FindOwnIndex(p, kind, isGeneral);
    return i >= 0 ? Attr(i) : nullptr;
}

const TMainAttribut *TAttributeList::Find(int32_t p, uint8_t kind) const
{
    bool isGeneral;
    return FindOwn(p, kind, isGeneral);
}

TMainAttribut *TAttributeList::Find(int32_t p, uint8_t kind)
{
    bool isGeneral;
    return FindOwn(p, kind, isGeneral);
}

const TMainAttribut *TAttributeList::GetAttribut(int32_t p, bool generalAllowed, uint8_t kind) const
{
    bool isGeneral;
    const TMainAttribut *a = FindOwn(p, kind, isGeneral);
    // A general entry is refused only when it stands in for another part. Asking for part 0 itself
    // returns it even with generalAllowed false.
    return isGeneral && !generalAllowed ? nullptr : a;
}

TMainAttribut *TAttributeList::GetAttribut(int32_t p, bool generalAllowed, uint8_t kind)
{
    bool isGeneral;
    TMainAttribut *a = FindOwn(p, kind, isGeneral);
    return isGeneral && !generalAllowed ? nullptr : a;
}

const TNotenAttribut *TAttributeList::GetNotenAttribut(int32_t p) const
{
    // The cast yields null when nothing is found and also when the entry's class does not fit its
    // Type.
    return dynamic_cast<const TNotenAttribut *>(Find(p, akNoten));
}

TNotenAttribut *TAttributeList::GetNotenAttribut(int32_t p)
{
    return dynamic_cast<TNotenAttribut *>(Find(p, akNoten));
}

const TNotenArtikulationAttribut *TAttributeList::GetArtikulation(int32_t p) const
{
    return dynamic_cast<const TNotenArtikulationAttribut *>(Find(p, akArtikulation));
}

TNotenArtikulationAttribut *TAttributeList::GetArtikulation(int32_t p)
{
    return dynamic_cast<TNotenArtikulationAttribut *>(Find(p, akArtikulation));
}

const TChordAttribut *TAttributeList::GetChord(int32_t p) const
{
    return dynamic_cast<const TChordAttribut *>(Find(p, akChord));
}

TChordAttribut *TAttributeList::GetChord(int32_t p)
{
    return dynamic_cast<TChordAttribut *>(Find(p, akChord));
}

int32_t TAttributeList::GetVoice(int32_t p) const
{
    const TNotenAttribut *note = GetNotenAttribut(p);
    return note ? note->Voice : 0;
}

int TAttributeList::BarInfoIndex() const
{
    for (int i = 0; i < Count(); ++i)
        if (Attr(i)->Type == akBarInfo)
            return i;
    return -1;
}

const TBarInfoAttribut *TAttributeList::GetBarInfo() const
{
    const int i = BarInfoIndex();
    return i >= 0 ? dynamic_cast<const TBarInfoAttribut *>(Attr(i)) : nullptr;
}

TBarInfoAttribut *TAttributeList::GetBarInfo()
{
    const int i = BarInfoIndex();
    return i >= 0 ? dynamic_cast<TBarInfoAttribut *>(Attr(i)) : nullptr;
}

void TAttributeList::DeleteAttribute(const TMainAttribut *attribute)
{
    for (int i = 0; i < Count(); ++i) {
        // Compares addresses, not contents, so an equal attribute from another list removes
        // nothing.
        if (Attr(i) == attribute) {
            DeleteItem(i);
            return;
        }
    }
}

// ---- Setters -------------------------------------------------------------------

template <class T> T *TAttributeList::OwnForWrite(int32_t p, uint8_t kind, bool *created, bool *copied)
{
    if (created)
        *created = false;
    if (copied)
        *copied = false;
    bool isGeneral;
    TMainAttribut *found = FindOwn(p, kind, isGeneral);
    // An entry that already belongs to p, including the general one when p is 0, is changed in
    // place. A general entry that merely stands in for p must not be touched, since other parts
    // still read it.
    if (found && !isGeneral) {
        if (T *own = dynamic_cast<T *>(found))
            return own;
        found = nullptr;
    }
    std::unique_ptr<TMainAttribut> fresh;
    if (found && dynamic_cast<T *>(found)) {
        // The copy starts from the general values, so only the field the caller changes will
        // differ. With Voice 9 in the general entry, setting Header for part 2 gives part 2 its
        // own entry that still has Voice 9.
        fresh = found->CreateCopy(p);
        if (copied)
            *copied = true;
    } else {
        fresh = CreateAttributeOfKind(kind, p);
        if (created)
            *created = true;
    }
    // The cast is unchecked: callers must pass a kind whose class in CreateAttributeOfKind is T.
    // The pointer is taken before the move, because fresh is empty afterwards while the object
    // lives on in the list.
    T *result = static_cast<T *>(fresh.get());
    Append(std::move(fresh));
    return result;
}

void TAttributeList::SetHeader(int32_t p, uint8_t v)
{
    OwnForWrite<TNotenAttribut>(p, akNoten)->Header = v;
}

void TAttributeList::SetArtik(int32_t p, uint8_t v)
{
    OwnForWrite<TNotenArtikulationAttribut>(p, akArtikulation)->Artik = v;
}

void TAttributeList::ToggleSign(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    // The flip starts from the value in effect for p. If only a general entry with Sign 1 exists,
    // part 2 gets a copy with Sign 0 and the general entry keeps 1.
    a->Sign = a->Sign ? 0 : 1;
}

void TAttributeList::ToggleShowSign(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    a->ShowSign = a->ShowSign ? 0 : 1;
}

void TAttributeList::ToggleChgDir(int32_t p, bool clear)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    a->ChgDir = clear ? false : !a->ChgDir;
}

void TAttributeList::ToggleChgTriDir(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    a->ChgTriDir = !a->ChgTriDir;
}

void TAttributeList::ToggleChgArtDir(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    a->ChgArtDir = !a->ChgArtDir;
}

void TAttributeList::ToggleSingle(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    a->Single = !a->Single;
}

void TAttributeList::ToggleInClamp(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    a->InClamp = !a->InClamp;
}

void TAttributeList::SetChgPress(int32_t p, bool flag)
{
    // Switching the flag off where no entry applies would only add one full of defaults. If a
    // general entry applies, the part still needs its own copy to be able to differ from it.
    if (!flag && !Find(p, akNoten))
        return;
    OwnForWrite<TNotenAttribut>(p, akNoten)->ChgPress = flag;
}

void TAttributeList::SetVor(int32_t p, int32_t v)
{
    // Values outside 0 to 23 are ignored, and the test stands before OwnForWrite so that they do
    // not leave a new entry behind.
    if (v < 0 || v > 23)
        return;
    OwnForWrite<TNotenAttribut>(p, akNoten)->Vor = uint8_t(v);
}

void TAttributeList::SetTab(int32_t p, int32_t v, bool absolute)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    // In relative mode v is a step. The 64-bit sum cannot overflow and is then limited to 0 to 32:
    // Tab 30 with step 5 gives 32, Tab 1 with step -4 gives 0.
    int64_t value = absolute ? int64_t(v) : int64_t(a->Tab) + v;
    a->Tab = uint8_t(std::clamp<int64_t>(value, 0, 32));
}

void TAttributeList::CyclexDelta(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    int32_t next = CheckedAdd(a->xDelta, 1);
    // Runs through 0, 1, 2, 3, -3, -2, -1 and back to 0.
    a->xDelta = next == 4 ? -3 : next;
}

void TAttributeList::SetVoice(int32_t p, int32_t v, bool keep)
{
    if (v < 0)
        return;
    bool isGeneral;
    TMainAttribut *found = FindOwn(p, akNoten, isGeneral);
    // Checked before OwnForWrite, so that the exception leaves the list unchanged.
    if (!found && v > 255)
        throw ERangeError(ErrorText(14287, "Stimme außerhalb des Bereichs: %1", std::to_string(v)));
    bool created, copied;
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten, &created, &copied);
    // An entry that was only just made for p takes v as given; the shift below applies only to an
    // entry the part already had.
    if (created || copied) {
        a->Voice = v;
        return;
    }
    int32_t current = a->Voice;
    // A shifted voice stays shifted when the number changes: current 5 with v 2 gives 6, while
    // current 1 or current 10 gives 2. With keep set, v is stored unchanged.
    bool shifted = current >= 4 && !(current >= 9 && current <= 11) && !(current >= 13 && current <= 15);
    a->Voice = shifted && !keep ? CheckedAdd(v, 4) : v;
}

void TAttributeList::FlipVoice(int32_t p)
{
    auto *a = OwnForWrite<TNotenAttribut>(p, akNoten);
    // Swaps 0 to 3 with 4 to 7 and 9 to 11 with 13 to 15, so a second call restores the first
    // value: 2 becomes 6 and then 2 again.
    if (a->Voice < 4 || (a->Voice >= 9 && a->Voice <= 11))
        a->Voice = CheckedAdd(a->Voice, 4);
    else
        a->Voice = CheckedAdd(a->Voice, -4);
}

void TAttributeList::ToggleChordFlag(int32_t p)
{
    auto *a = OwnForWrite<TChordAttribut>(p, akChord);
    a->Enharm = a->Enharm ? 0 : 1;
}

void TAttributeList::MoveBy(int32_t p, int32_t dx, int32_t dy)
{
    auto *a = OwnForWrite<TMainAttribut>(p, akMain);
    // Both sums are formed before either is stored, so an overflow in y does not leave the entry
    // moved in x only.
    int32_t x = CheckedAdd(a->DeltaX, dx);
    int32_t y = CheckedAdd(a->DeltaY, dy);
    a->DeltaX = x;
    a->DeltaY = y;
}

void TAttributeList::ToggleMark(int32_t p, int type)
{
    if (type == 2 || type == 3) {
        // Types 2 and 3 modify an existing slur and never create one.
        if (!Find(p, akBogen))
            return;
        auto *bow = OwnForWrite<TBogenAttribut>(p, akBogen);
        // Repeating a type resets it to 0, while the other type replaces it: 2 then 2 gives 0, 2
        // then 3 gives 3.
        bow->BowChg = bow->BowChg == type ? 0 : uint8_t(type);
        return;
    }
    bool isGeneral;
    TMainAttribut *found = FindOwn(p, akMark, isGeneral);
    if (!found) {
        // DeltaX defaults to 0, which means the mark is on.
        Append(std::make_unique<TMainAttribut>(akMark, p));
    } else if (isGeneral) {
        // The general mark is on for every part without its own entry. To switch it off for p
        // alone, p gets a copy with DeltaX 1 and the general entry stays.
        auto copy = found->CreateCopy(p);
        if (p != 0)
            copy->DeltaX = 1;
        Append(std::move(copy));
    } else if (p != 0) {
        // The part's entry is switched rather than deleted, because without it a general mark
        // would show through again.
        found->DeltaX = found->DeltaX == 1 ? 0 : 1;
    } else {
        // A general entry counts as on whatever its DeltaX, so removing it is the only way to
        // switch it off.
        DeleteAttribute(found);
    }
}

void TAttributeList::CopyPartAttributes(int32_t fromPart, int32_t toPart)
{
    // The count is fixed before the loop so that the appended copies are not visited. With
    // fromPart equal to toPart the loop would otherwise never end.
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const TMainAttribut *a = Attr(i);
        if (a->PartNr != fromPart)
            continue;
        switch (a->Type) {
        case akBogen:
        case akMark:
        case akNoten:
        case akArtikulation:
        case akChord:
        case akTie:
            Append(a->CreateCopy(toPart));
            break;
        // Position offsets, texts, symbol spacing, beams and bar settings stay with the source
        // part.
        default:
            break;
        }
    }
}

void TAttributeList::SetBarInfoFromBits(int32_t part, uint32_t valueBits, uint32_t presenceBits, uint32_t numbers)
{
    ClearItems();
    if (valueBits != 0 || presenceBits != 0 || numbers != 0)
        Append(TBarInfoAttribut::CreateFromBits(part, valueBits, presenceBits, numbers));
}

// ---- Edits of event lists --------------------------------------------------------

void ApplyAttributToMsgList(int code, std::span<TNoteMsg *const> notes, int32_t p, int32_t value)
{
    bool first = true;
    for (TNoteMsg *note : notes) {
        bool isFirst = first;
        first = false;
        // Codes without an edit are skipped before the list is created, so they do not leave an
        // empty attribute list on the note.
        if ((code >= 10 && code <= 13) || code < 0 || code > 19)
            continue;
        if (!note->Attributes)
            note->Attributes = std::make_unique<TAttributeList>();
        TAttributeList &list = *note->Attributes;
        switch (code) {
        case 0: list.SetVoice(p, value, false); break;
        // Only the first note of the selection toggles its direction change; on all later notes it
        // is cleared.
        case 1: list.ToggleChgDir(p, !isFirst); break;
        // The cast keeps the low 8 bits only, so 256 would arrive as 0.
        case 2: list.SetHeader(p, uint8_t(value)); break;
        case 3: list.ToggleSign(p); break;
        case 4: list.ToggleShowSign(p); break;
        case 5: list.ToggleSingle(p); break;
        case 6: list.SetVor(p, value); break;
        case 7: list.SetArtik(p, uint8_t(value)); break;
        case 8:
        // The value is a step added to the current Tab, not a new Tab.
        case 9: list.SetTab(p, value, false); break;
        // Only the value 1 switches the flag on; any other value switches it off.
        case 14: list.SetChgPress(p, value == 1); break;
        case 15: list.CyclexDelta(p); break;
        case 16: list.ToggleChgTriDir(p); break;
        case 17: list.FlipVoice(p); break;
        case 18: list.ToggleChgArtDir(p); break;
        case 19: list.ToggleInClamp(p); break;
        default: break;
        }
    }
}

void ApplyAttributToStrList(int code, std::span<TStrCounter *const> entries, int32_t p, int32_t dx, int32_t dy)
{
    // Code 3 means something else here than for notes: it toggles Enharm of the chord entry, not
    // Sign. Code 21 moves the entry by dx and dy. Other codes return before any list is created.
    if (code != 3 && code != 21)
        return;
    for (TStrCounter *entry : entries) {
        if (!entry->Attributes)
            entry->Attributes = std::make_unique<TAttributeList>();
        if (code == 3)
            entry->Attributes->ToggleChordFlag(p);
        else
            entry->Attributes->MoveBy(p, dx, dy);
    }
}

// The bow setters live with the slurs.
template TBogenAttribut *TAttributeList::OwnForWrite<TBogenAttribut>(int32_t, uint8_t, bool *, bool *);
