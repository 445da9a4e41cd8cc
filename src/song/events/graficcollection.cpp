/*
 * Holds music symbols in one list sorted by tick. Reading from a stream or text appends entries in
 * the order they come, while AddSymbol and InsertCopy find the place with InsertPosition, whose
 * halving needs ticks that never descend. CopyRangeTo and PasteRepeated go through AddSymbol, so
 * copied symbols land sorted as well and get their own attributes. Tick arithmetic runs in 64 bits
 * or in double and ends in a range error instead of a wrapped tick. The lookups scan from the
 * front and return pointers to entries the list still owns.
 */
#include "song/events/graficcollection.h"

#include "foundation/errors.h"
#include "song/events/attributekinds.h"
#include "song/listheader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Callers add in 64 bits first, where two 32-bit ticks cannot overflow, and narrow here:
// 2147483647 + 1 arrives as 2147483648 and raises the error instead of turning negative.
int32_t CheckedTick(int64_t tick)
{
    if (tick < std::numeric_limits<int32_t>::min() || tick > std::numeric_limits<int32_t>::max())
        throw ERangeError(TickOverflowText(std::to_string(tick)));
    return int32_t(tick);
}

// The bar settings mark's start-bar number, when it sets one.
void TakeStartBarNr(const TGraficCharCounter &entry, int32_t &startBarNr)
{
    // Without a number of its own the mark leaves startBarNr alone, so a number set by an earlier
    // mark stays in force.
    if (entry.BarInfo && entry.BarInfo->TakeNewStartBarNr != 0)
        startBarNr = entry.BarInfo->NewStartBarNr;
}

}  // namespace

TGraficCollection::TGraficCollection(ValueReader &reader) : TWoxList(reader)
{
    // The base class has taken the header by now, so the reader stands on the first record.
    // Entries are appended unsorted: the stream must already be in tick order.
    for (int32_t i = 0; i < StoredCount; ++i)
        Add(TGraficCharCounter::CreateFromReader(reader));
}

std::unique_ptr<TGraficCollection> TGraficCollection::CreateCopy(const TGraficCollection &source)
{
    auto copy = std::make_unique<TGraficCollection>();
    // Appending keeps the source order, also among entries of one tick, without a search for each.
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(TGraficCharCounter::CreateCopy(*source.Entry(i)));
    return copy;
}

std::unique_ptr<TGraficCollection> TGraficCollection::CreateFromReader(ValueReader &reader)
{
    return std::make_unique<TGraficCollection>(reader);
}

void TGraficCollection::WriteTo(ValueWriter &writer) const
{
    // The count must match the records that follow. It does, as an entry writes exactly one
    // record, even where a bar settings mark goes out in another form.
    WriteListHeader(writer, Count());
    for (int i = 0; i < Count(); ++i)
        Entry(i)->WriteTo(writer);
}

void TGraficCollection::WriteToArrangement(ValueWriter &writer) const
{
    WriteListHeader(writer, Count());
    for (int i = 0; i < Count(); ++i)
        Entry(i)->WriteToScore(writer);
}

void TGraficCollection::ReadText(const std::vector<std::string> &lines, int &index, bool dropEmpty,
                                 std::string_view closingText)
{
    const int n = int(lines.size());
    int i = std::max(index + 1, 0);
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        // Only lines between entries get here, as the entry's own ReadText moves i on to its
        // </GraficMsg>.
        if (line.find(closingText) != std::string::npos)
            break;
        if (line.find("<GraficMsg>") == std::string::npos)
            continue;
        auto entry = std::make_unique<TGraficCharCounter>(0, 0, 0, 32, 0, 0, 0);
        // False means an empty bar settings mark under dropEmpty; the entry is then discarded,
        // with i already past its lines.
        if (!entry->ReadText(lines, i, dropEmpty, "</GraficMsg>"))
            continue;
        // A second bar-settings mark at one tick is a duplicate; other symbols
        // at that tick are kept.
        if (entry->Char == TGraficCharCounter::BarSettingsChar && FindBarEntryAt(entry->Tick))
            continue;
        Add(std::move(entry));
    }
    // Without a closing text i has run to n, so index is held at the last line and stays a valid
    // subscript.
    if (n > 0)
        index = std::min(i, n - 1);
}

void TGraficCollection::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i) {
        lines.push_back(indent + "<GraficMsg>");
        Entry(i)->WriteText(lines, indent);
        lines.push_back(indent + "</GraficMsg>");
    }
}

// Gives the index after the last entry whose tick is not above the given one, so equal ticks keep
// their order of insertion. With ticks 10, 20, 20, 30 and a new 20, middle 2 moves low to 3,
// middle 3 moves high to 3, and the result is 3.
int TGraficCollection::InsertPosition(int32_t tick) const
{
    // Symbols are mostly added in tick order: after the last one at once,
    // else by halving.
    int low = 0, high = Count();
    if (high == 0 || Entry(high - 1)->Tick <= tick)
        return high;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Entry(middle)->Tick <= tick)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool TGraficCollection::SameText(const TGraficCollection &a, const TGraficCollection &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TGraficCharCounter &x = *a.Entry(i), &y = *b.Entry(i);
        // Width is not compared because WriteText does not write it. Data, LengthT and Val2 are
        // compared for bar settings marks too, although their text omits them; a difference there
        // only costs the comparison of the full texts.
        if (x.Tick != y.Tick || x.yPos != y.yPos || x.Char != y.Char || x.Data != y.Data || x.LengthT != y.LengthT ||
            x.Val2 != y.Val2 || x.xDelta != y.xDelta)
            return false;
        // An Unknown verdict counts as not the same, like Differ. Two entries without attributes
        // skip the call.
        if ((x.Attributes || y.Attributes) &&
            TAttributeList::CompareText(x.Attributes.get(), y.Attributes.get()) != TTextVerdict::Same)
            return false;
    }
    return true;
}

void TGraficTextOmit::Add(const TGraficCollection &list)
{
    // std::less gives pointers to unrelated objects a total order, which the plain operator does
    // not promise. Leaves must search with the same order.
    lists_.insert(std::lower_bound(lists_.begin(), lists_.end(), &list, std::less<>()), &list);
}

bool TGraficTextOmit::Leaves(const TGraficCollection *list) const
{
    // Lists are recognised by address, not by content, so an added list has to stay alive and in
    // place while this object is asked.
    return std::binary_search(lists_.begin(), lists_.end(), list, std::less<>());
}

TGraficCharCounter *TGraficCollection::AddSymbol(int32_t tick, int32_t yPos, int32_t data, uint8_t chr,
                                                 int32_t lengthT, int32_t width, int32_t xDelta, int32_t val2,
                                                 const TAttributeList *attributes)
{
    auto entry = std::make_unique<TGraficCharCounter>(tick, yPos, data, chr, lengthT, xDelta, val2);
    TGraficCharCounter *result = entry.get();
    // The list takes ownership here; result stays usable because the entry itself does not move.
    Insert(InsertPosition(tick), std::move(entry));
    result->Width = width;
    if (attributes && !result->Attributes) {
        result->Attributes = TAttributeList::CreateCopy(*attributes);
        // BarInfo points into the attributes, so it is set again once the copied list is in place.
        if (result->Char == TGraficCharCounter::BarSettingsChar)
            result->CacheBarInfo();
    }
    return result;
}

TGraficCharCounter *TGraficCollection::InsertCopy(const TGraficCharCounter &entry)
{
    auto copy = TGraficCharCounter::CreateCopy(entry);
    TGraficCharCounter *result = copy.get();
    // The copy goes behind entries already standing at its tick, as with AddSymbol.
    Insert(InsertPosition(entry.Tick), std::move(copy));
    return result;
}

void TGraficCollection::ScaleTicks(double factor)
{
    for (int i = 0; i < Count(); ++i) {
        double scaled = std::nearbyint(factor * Entry(i)->Tick);
        // The negated test also catches NaN, for which both comparisons are false. Rounding has
        // come first: 0.5 x 5 gives 2 and 0.5 x 7 gives 4.
        if (!(scaled >= double(std::numeric_limits<int32_t>::min()) &&
              scaled <= double(std::numeric_limits<int32_t>::max())))
            throw ERangeError(ErrorText(14215, "Tick-Überlauf beim Skalieren von %1", std::to_string(Entry(i)->Tick)));
        Entry(i)->Tick = int32_t(scaled);
    }
}

void TGraficCollection::ShiftFrom(int32_t tick, int32_t delta)
{
    // Entries are moved in place and not sorted again. A negative delta must therefore not carry
    // them below the entries before tick, or InsertPosition would search an unordered list.
    for (int i = 0; i < Count(); ++i)
        if (Entry(i)->Tick >= tick)
            Entry(i)->Tick = CheckedTick(int64_t(Entry(i)->Tick) + delta);
}

void TGraficCollection::ShiftBackAfter(int32_t tick, int32_t delta)
{
    for (int i = 0; i < Count(); ++i)
        if (Entry(i)->Tick > tick)
            Entry(i)->Tick = CheckedTick(int64_t(Entry(i)->Tick) - delta);
}

// Judges marks by Data, LengthT and Val2 alone. A mark whose settings stand only in its attributes
// counts as empty here unless PackBarInfo has filled these values before.
void TGraficCollection::RemoveEmptyBarEntries()
{
    const TGraficCharCounter *reference = nullptr;
    // Running backwards keeps the indexes still to be visited valid after DeleteItem.
    for (int i = Count() - 1; i >= 0; --i) {
        TGraficCharCounter *e = Entry(i);
        if (e->Char != TGraficCharCounter::BarSettingsChar)
            continue;
        if (e->Data == 0 && e->LengthT == 0 && e->Val2 == 0) {
            DeleteItem(i);
            continue;
        }
        // Of equal marks at one tick the last in the list survives. A mark with other values at
        // that tick stays as well, but does not become the reference.
        if (reference && reference->Tick == e->Tick) {
            if (e->Data == reference->Data && e->LengthT == reference->LengthT && e->Val2 == reference->Val2)
                DeleteItem(i);
            continue;
        }
        reference = e;
    }
}

// Takes the first entry at the tick that is either kind of bar mark; index is -1 when the result
// is null.
const TGraficCharCounter *TGraficCollection::FindBarMarkAt(int32_t tick, int &index) const
{
    for (int i = 0; i < Count(); ++i) {
        const TGraficCharCounter *e = Entry(i);
        if (e->Tick == tick &&
            (e->Char == TGraficCharCounter::BarMarkChar || e->Char == TGraficCharCounter::BarSettingsChar)) {
            index = i;
            return e;
        }
    }
    index = -1;
    return nullptr;
}

const TGraficCharCounter *TGraficCollection::FindBarEntryAt(int32_t tick) const
{
    for (int i = 0; i < Count(); ++i)
        if (Entry(i)->Tick == tick && Entry(i)->Char == TGraficCharCounter::BarSettingsChar)
            return Entry(i);
    return nullptr;
}

int TGraficCollection::FindSymbolAt(int32_t tick, std::string_view text, int32_t yPos, int &index) const
{
    for (int i = 0; i < Count(); ++i) {
        const TGraficCharCounter *e = Entry(i);
        // The text must be exactly one byte. The cast to uint8_t lets codes above 127 match where
        // char is signed.
        if (e->Tick == tick && text.size() == 1 && uint8_t(text[0]) == e->Char && e->yPos == yPos) {
            index = i;
            return 1;
        }
    }
    index = -1;
    return -1;
}

bool TGraficCollection::HasCodeAt(int32_t tick, uint8_t code) const
{
    for (int i = 0; i < Count(); ++i)
        if (Entry(i)->Tick == tick && Entry(i)->Char == code)
            return true;
    return false;
}

bool TGraficCollection::HasCode132to134At(int32_t tick) const
{
    return HasCodeAt(tick, 132) || HasCodeAt(tick, 133) || HasCodeAt(tick, 134);
}

bool TGraficCollection::HasCode242At(int32_t tick) const
{
    return HasCodeAt(tick, 242);
}

// Returns the first bar settings mark in [start, start + length). startBarNr is the last number
// set up to and including that mark, or 0 if none was set. With number 5 set at tick 0 and a mark
// without a number at 960, a search from 960 returns the latter and 5.
const TGraficCharCounter *TGraficCollection::BarEntryInRange(int32_t start, int32_t length, int32_t &startBarNr) const
{
    startBarNr = 0;
    // In 64 bits, so that a range reaching past the largest tick does not wrap.
    const int64_t end = int64_t(start) + length;
    for (int i = 0; i < Count(); ++i) {
        const TGraficCharCounter *e = Entry(i);
        if (e->Char != TGraficCharCounter::BarSettingsChar)
            continue;
        if (e->Tick < start) {
            TakeStartBarNr(*e, startBarNr);
        } else if (e->Tick < end) {
            TakeStartBarNr(*e, startBarNr);
            return e;
        }
    }
    return nullptr;
}

void TGraficCollection::CopyRangeTo(int32_t fromTick, int32_t toTick, TGraficCollection &destination) const
{
    // The entries are collected first because destination may be this very list: symbols inserted
    // during the loop are then neither visited nor able to shift the ones still to come.
    std::vector<const TGraficCharCounter *> entries;
    for (int i = 0; i < Count(); ++i)
        entries.push_back(Entry(i));
    for (const TGraficCharCounter *e : entries) {
        if (e->Tick < fromTick || e->Tick >= toTick)
            continue;
        // Ticks become relative to fromTick: an entry at 1000 copied from 960 lands at 40. An
        // entry at toTick itself is left out.
        destination.AddSymbol(CheckedTick(int64_t(e->Tick) - fromTick), e->yPos, e->Data, e->Char, e->LengthT,
                              e->Width, e->xDelta, e->Val2, e->Attributes.get());
    }
}

void TGraficCollection::PasteRepeated(int32_t startTick, int32_t period, const TGraficCollection &source,
                                      int32_t count)
{
    // Zero repetitions are an error, not an empty paste.
    if (count < 1)
        throw ERangeError(ErrorText(14288, "Wiederholungszahl außerhalb des Bereichs: %1", std::to_string(count)));
    // Collected before pasting, as source may be this list; otherwise each pass would also repeat
    // the symbols just pasted.
    std::vector<const TGraficCharCounter *> entries;
    for (int i = 0; i < source.Count(); ++i)
        entries.push_back(source.Entry(i));
    for (int32_t r = 0; r < count; ++r) {
        for (const TGraficCharCounter *e : entries) {
            // With startTick 1920, period 480 and an entry at 10, pass 2 gives 1920 + 10 + 960 =
            // 2890. The product is formed in 64 bits before the check.
            int32_t tick = CheckedTick(int64_t(startTick) + e->Tick + int64_t(period) * r);
            AddSymbol(tick, e->yPos, e->Data, e->Char, e->LengthT, e->Width, e->xDelta, e->Val2,
                      e->Attributes.get());
        }
    }
}
