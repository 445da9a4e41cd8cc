/*
 * Keeps three kinds of tick-sorted lists, for texts, meta events and system exclusive messages,
 * and finds, inserts, copies and shifts their entries. Tick queries rest on two bounds from the
 * shared base: LowerBound gives the first index at or after a tick, UpperBound the first index
 * after it, so the span between them is the run of entries at that tick. Insertions choose one of
 * the two bounds to land before or after that run. Code that changes a tick in place must keep the
 * list sorted, or later searches miss entries. Range copies and repeats are driven by base
 * templates, and a lambda here makes or adds the single copy.
 */
#include "song/events/textcolls.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "foundation/tickresolution.h"
#include "notation/macro.h"
#include "song/events/attributes.h"
#include "song/events/partattrs.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// These definitions pair with the extern template declarations in the header. Other units that
// include it don't instantiate the members implicitly, so dropping a line here leads to unresolved
// symbols at link time, and a new entry type needs both halves.
template class TCounterSeq<TStrCounter>;
template class TTickList<TStrCounter>;
template class TCounterSeq<TMetaStrCounter>;
template class TTickList<TMetaStrCounter>;
template class TCounterSeq<TSysexCounter>;
template class TTickList<TSysexCounter>;

namespace {

bool Holds(const std::string &line, std::string_view part) { return line.find(part) != std::string::npos; }

// The text qualifies for the text walks: not empty, and not a line break
// unless breaks are asked for.
bool QualifiesAsText(const std::string &text, bool includeBreaks)
{
    // The empty test must come first because front() on an empty string is undefined. Only the
    // first character decides what a break is, so a text such as "\rla" counts as one too.
    return !text.empty() && (text.front() != '\r' || includeBreaks);
}

// The detour through QString gives Unicode case mapping, so letters outside ASCII are raised as
// well.
std::string UpperCase(std::string_view text) { return FromQString(ToQString(text).toUpper()); }

}   // namespace

// ==== TStrCounterColl ====

std::unique_ptr<TStrCounterColl> TStrCounterColl::CreateCopy(const TStrCounterColl &source)
{
    auto copy = std::make_unique<TStrCounterColl>();
    copy->AddCopiesOf(source);
    return copy;
}

void TStrCounterColl::ReadFrom(ValueReader &reader, bool withEntries)
{
    // The flag is not passed to the header routines, so reader and writer must be called with the
    // same withEntries. Otherwise the reader takes entry data for whatever follows, or the
    // reverse.
    ReadHeader(reader);
    if (withEntries)
        ReadEntries(reader);
}

void TStrCounterColl::WriteTo(ValueWriter &writer, bool withEntries) const
{
    WriteHeader(writer);
    if (withEntries)
        WriteEntries(writer);
}

void TStrCounterColl::ReadText(const std::vector<std::string> &lines, int &index, bool replaceByData,
                               std::string_view endTag)
{
    ReadListLines(lines, index, endTag, [&](const std::string &line) {
        // An entry comes in two forms: one opened by "<StrMsg=" that ends at "/>", and a block
        // closed by "</StrMsg>". The form found here decides both the end mark and the way the
        // entry parses itself.
        bool single = Holds(line, "<StrMsg=");
        if (single || Holds(line, "<StrMsg>")) {
            auto entry = TStrCounter::CreateText(0, std::string(), 0, 0, false);
            entry->ReadText(lines, index, single ? "/>" : "</StrMsg>", single, replaceByData);
            // The entry is filed only after its own ReadText, because the tick it was created with
            // is just a placeholder 0.
            AddInOrder(std::move(entry));
        }
    });
}

void TStrCounterColl::WriteText(std::vector<std::string> &lines, const std::string &indent, bool splitAllCodes) const
{
    for (const TStrCounter *e : *this)
        e->WriteText(lines, indent, splitAllCodes);
}

TStrCounter *TStrCounterColl::AddText(int32_t tick, int32_t suffixCode, const std::string &text, bool pressChg)
{
    auto entry = TStrCounter::CreateText(tick, text, 0, 0, pressChg);
    entry->SuffixCode = suffixCode;
    return AddInOrder(std::move(entry));
}

TStrCounter *TStrCounterColl::AddTextEx(int32_t tick, const std::string &text, int32_t pos, int32_t xDelta,
                                        int32_t yDelta, int32_t suffixCode, const TMacroObject *macro)
{
    // The entry is already in the list when the remaining fields are set. That is harmless to the
    // order, since none of them is the tick.
    TStrCounter *e = AddText(tick, 0, text, false);
    e->Pos = pos;
    e->xDelta = xDelta;
    e->yDelta = yDelta;
    e->SuffixCode = suffixCode;
    // The macro is copied, so the caller keeps its own object, and a null macro is allowed.
    if (macro)
        e->Macro = TMacroObject::CreateCopy(*macro);
    return e;
}

void TStrCounterColl::InsertSorted(std::unique_ptr<TStrCounter> entry)
{
    // The position is worked out in a statement of its own, because the tick must be read before
    // the entry is moved away.
    int i = LowerBound(entry->Tick);
    Insert(i, std::move(entry));
}

int TStrCounterColl::FindFirstAtOrAfter(int32_t tick, const TStrCounter *&entry, int &index) const
{
    int i = LowerBound(tick);
    if (i < Count()) {
        entry = Item(i);
        index = i;
        return 1;
    }
    entry = nullptr;
    index = -1;
    return -1;
}

int TStrCounterColl::FindLastAtOrBefore(int32_t tick, const TStrCounter *&entry, int &index) const
{
    entry = nullptr;
    if (Empty()) {
        index = -1;
        return -1;
    }
    // UpperBound - 1 is the last entry of the tick's run, or the nearest earlier entry when the
    // tick has none. With entries at 10, 20, 20 and 30, tick 20 gives index 2 and tick 25 gives
    // index 2 as well.
    int i = UpperBound(tick) - 1;
    // Here the list has entries but they all come later. The caller gets index 0 together with a
    // null entry, so it must look at the result before using the entry.
    if (i < 0) {
        index = 0;
        return 1;
    }
    entry = Item(i);
    index = i;
    return 2;
}

int TStrCounterColl::FindLastTextAtOrBefore(int32_t tick, const TStrCounter *&entry, int &index,
                                            bool includeBreaks) const
{
    // Walks back over entries that don't qualify, so the result may lie well before the tick even
    // when the tick has an entry of its own.
    for (int i = UpperBound(tick) - 1; i >= 0; --i) {
        if (QualifiesAsText(Item(i)->Text, includeBreaks)) {
            entry = Item(i);
            index = i;
            return 1;
        }
    }
    entry = nullptr;
    index = -1;
    return -1;
}

bool TStrCounterColl::NextTextEntry(const TStrCounter *&entry, int &index, bool includeBreaks) const
{
    // An index of NoTick or above ends the walk at once and is left as it is.
    if (index > NoTick - 1) {
        entry = nullptr;
        return false;
    }
    // The search starts behind the given index, so a caller begins with -1 and passes the returned
    // index back in each time. Lower values also start at entry 0.
    for (int i = std::max(0, index + 1); i < Count(); ++i) {
        if (QualifiesAsText(Item(i)->Text, includeBreaks)) {
            entry = Item(i);
            index = i;
            return true;
        }
    }
    entry = nullptr;
    // At the end the index becomes NoIndex, not -1, since -1 would start the walk from the
    // beginning again.
    index = NoIndex;
    return false;
}

int TStrCounterColl::FindEntry(int32_t tick, const std::string &text, int32_t xDelta, const TStrCounter *&entry,
                               int &index) const
{
    // Only the run of entries at exactly this tick is compared. Text and xDelta must both match,
    // and the first match wins when there are duplicates.
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        const TStrCounter *e = Item(i);
        if (e->Text == text && e->xDelta == xDelta) {
            entry = e;
            index = i;
            return 1;
        }
    }
    entry = nullptr;
    index = -1;
    return -1;
}

int TStrCounterColl::FindEntryWithCode(int32_t tick, const std::string &text, int32_t xDelta, int32_t suffixCode,
                                       const TStrCounter *&entry, int &index) const
{
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        const TStrCounter *e = Item(i);
        // Same search as FindEntry, with the suffix code as a further condition to tell apart
        // entries that are otherwise alike.
        if (e->Text == text && e->xDelta == xDelta && e->SuffixCode == suffixCode) {
            entry = e;
            index = i;
            return 1;
        }
    }
    entry = nullptr;
    index = -1;
    return -1;
}

const TStrCounter *TStrCounterColl::FindLastWithCode(int32_t tick, int32_t suffixCode) const
{
    // Entries with an empty text are passed over even if their code matches. An entry at the tick
    // itself counts, here and in FindFirstWithCode.
    for (int i = UpperBound(tick) - 1; i >= 0; --i)
        if (!Item(i)->Text.empty() && Item(i)->SuffixCode == suffixCode)
            return Item(i);
    return nullptr;
}

const TStrCounter *TStrCounterColl::FindFirstWithCode(int32_t tick, int32_t suffixCode) const
{
    for (int i = LowerBound(tick); i < Count(); ++i)
        if (!Item(i)->Text.empty() && Item(i)->SuffixCode == suffixCode)
            return Item(i);
    return nullptr;
}

const TStrCounter *TStrCounterColl::FindLastByPos(int32_t value) const
{
    // The list is sorted by tick and not by Pos, so this has to be a plain scan from the end. It
    // returns the last entry in list order that fits, not the one with the largest Pos: for Pos
    // values 10, 40, 20 and a limit of 30 it returns the third.
    for (int i = Count() - 1; i >= 0; --i)
        if (Item(i)->Pos <= value)
            return Item(i);
    return nullptr;
}

std::string TStrCounterColl::TextAt(int32_t tick) const
{
    int i = LowerBound(tick);
    // Only the first entry of the tick is looked at. If its text is empty, the entry before it
    // supplies the result: with "la" at 0 and an empty text at 96, tick 96 gives "la".
    if (i < Count() && Item(i)->Tick == tick && !Item(i)->Text.empty())
        return Item(i)->Text;
    return i > 0 ? Item(i - 1)->Text : std::string();
}

std::string TStrCounterColl::TextAtTick(int32_t tick) const
{
    // Unlike TextAt there is no fallback to an earlier entry. An empty result can mean either no
    // entry at the tick or a first entry without text.
    int i = LowerBound(tick);
    if (i < Count() && Item(i)->Tick == tick)
        return Item(i)->Text;
    return std::string();
}

int TStrCounterColl::CountSuffixCodes() const
{
    // Codes 0 to 5 are counted separately, while all codes outside that range together add one.
    // Codes 0, 0, 3, 7 and 9 therefore give 3.
    bool seen[6] = {};
    bool other = false;
    for (const TStrCounter *e : *this) {
        if (e->SuffixCode >= 0 && e->SuffixCode <= 5)
            seen[e->SuffixCode] = true;
        else
            other = true;
    }
    int n = other ? 1 : 0;
    for (bool s : seen)
        n += s ? 1 : 0;
    return n;
}

void TStrCounterColl::CopyRange(int32_t from, int32_t to, int32_t codeFilter, TStrCounterColl &destination) const
{
    CopyRangeInto(from, to, destination, [codeFilter](const TStrCounter &e) {
        // The filter is the code plus 2, which leaves 0 free to mean no filter: 1 selects code -1
        // and 2 selects code 0. A null result stands for an entry that is not to be copied.
        return codeFilter != 0 && e.SuffixCode != codeFilter - 2 ? nullptr : TStrCounter::CreateCopy(e);
    });
}

void TStrCounterColl::RepeatInto(int32_t start, int32_t period, const TStrCounterColl &source, uint16_t count)
{
    RepeatEntries(start, period, source, count, [this](const TStrCounter &e, int32_t tick) {
        // The repeated entry is built anew from the fields AddTextEx takes, with its macro copied.
        // It does not receive the source entry's Attributes.
        AddTextEx(tick, e.Text, e.Pos, e.xDelta, e.yDelta, e.SuffixCode, e.Macro.get());
    });
}

void TStrCounterColl::CopyPartAttrs(int32_t fromPart, int32_t toPart)
{
    for (TStrCounter *e : *this)
        if (e->Attributes)
            e->Attributes->CopyPartAttributes(fromPart, toPart);
}

void TStrCounterColl::RemovePartAttrs(int32_t part)
{
    for (TStrCounter *e : *this)
        RemovePartAttributes(e->Attributes, part);
}

void TStrCounterColl::RenumberPartAttrs(int32_t fromPart, int32_t toPart)
{
    for (TStrCounter *e : *this)
        RenumberPartAttributes(e->Attributes.get(), fromPart, toPart);
}

void TStrCounterColl::ShiftPartAttrs(int32_t delta)
{
    for (TStrCounter *e : *this)
        ShiftPartAttributes(e->Attributes.get(), delta);
}

// ==== TMetaStrCounterColl ====

std::unique_ptr<TMetaStrCounterColl> TMetaStrCounterColl::CreateCopy(const TMetaStrCounterColl &source)
{
    auto copy = std::make_unique<TMetaStrCounterColl>();
    copy->AddCopiesOf(source);
    return copy;
}

void TMetaStrCounterColl::ReadFrom(ValueReader &reader)
{
    ReadList(reader);
}

void TMetaStrCounterColl::WriteTo(ValueWriter &writer) const
{
    WriteList(writer);
}

void TMetaStrCounterColl::ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag)
{
    ReadListLines(lines, index, endTag, [&](const std::string &line) {
        if (Holds(line, "<MetaMsg>")) {
            auto entry = std::make_unique<TMetaStrCounter>(0);
            entry->ReadText(lines, index, "</MetaMsg>");
            // With -1 InsertEntry places the entry behind those of the same tick, so events at one
            // tick stay in the order of the lines.
            int at = -1;
            InsertEntry(std::move(entry), at);
        }
    });
}

void TMetaStrCounterColl::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (const TMetaStrCounter *e : *this)
        e->WriteText(lines, indent);
}

void TMetaStrCounterColl::InsertEntry(std::unique_ptr<TMetaStrCounter> entry, int &index)
{
    // An index equal to Count() also counts as beyond the list, so such an entry is filed by its
    // tick and not simply appended.
    if (index == -1 || index >= Count() || index < 0) {
        int i = UpperBound(entry->Tick);
        Insert(i, std::move(entry));
        index = i;
        return;
    }
    // A valid index is used without looking at the tick. The caller must choose a place that keeps
    // the list sorted, and index stays unchanged.
    Insert(index, std::move(entry));
}

int FindMetaCounter(const TMetaStrCounterColl &list, const TMetaStrCounter &entry, const TMetaStrCounter *&found,
                    int &index)
{
    auto equal = [&entry](const TMetaStrCounter *e) {
        return e->Tick == entry.Tick && e->MetaType == entry.MetaType && TMetaStrCounter::SameData(*e, entry);
    };
    // The index serves as a hint that saves the search when it still points at an equal entry. If
    // nothing is found in the end, index keeps the value it came with, so only the result and
    // found tell of the failure.
    if (index >= 0 && index < list.Count() && equal(list.Item(index))) {
        found = list.Item(index);
        return 1;
    }
    int last = list.UpperBound(entry.Tick);
    for (int i = list.LowerBound(entry.Tick); i < last; ++i) {
        if (equal(list.Item(i))) {
            found = list.Item(i);
            index = i;
            return 1;
        }
    }
    found = nullptr;
    return -1;
}

int TMetaStrCounterColl::FindText(const std::string &text, const TMetaStrCounter *&entry, int &index) const
{
    // The match ignores case and accepts any part of the data text, so an empty search text
    // matches the first entry.
    const std::string wanted = UpperCase(text);
    for (int i = 0; i < Count(); ++i) {
        if (UpperCase(Item(i)->GetDataText()).find(wanted) != std::string::npos) {
            entry = Item(i);
            index = i;
            return 1;
        }
    }
    entry = nullptr;
    // A failed search leaves index 0, which is also a valid position; the return value or the null
    // entry has to be checked.
    index = 0;
    return -1;
}

std::string TMetaStrCounterColl::MarkerTextIn(int32_t from, int32_t to) const
{
    // LowerBound on both ends makes the range half-open: a marker at from counts, one at to does
    // not. With several markers inside, the first is taken.
    int last = LowerBound(to);
    for (int i = LowerBound(from); i < last; ++i)
        if (Item(i)->MetaType == MarkerType)
            return Item(i)->GetText();
    return std::string();
}

int32_t TMetaStrCounterColl::PrevMarkerTick(int32_t tick) const
{
    // A marker at the tick itself is skipped, since the search begins before the tick's run. The
    // result 0 can mean a marker at 0 or none at all.
    for (int i = LowerBound(tick) - 1; i >= 0; --i)
        if (Item(i)->MetaType == MarkerType)
            return Item(i)->Tick;
    return 0;
}

bool TMetaStrCounterColl::NearestMarker(int32_t tick, const TMetaStrCounter *&entry) const
{
    entry = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const TMetaStrCounter *e : *this) {
        if (e->MetaType != MarkerType)
            continue;
        // The difference is taken in 64 bits, because two 32-bit ticks of opposite sign can lie
        // further apart than 32 bits hold.
        int64_t distance = std::llabs(int64_t(e->Tick) - tick);
        // The strict comparison lets the earlier marker win a tie: with markers at 100 and 300,
        // tick 200 gives the one at 100.
        if (distance < best) {
            best = distance;
            entry = e;
        }
    }
    return entry != nullptr;
}

bool TMetaStrCounterColl::HasTrackNameUpTo(int32_t tick, const std::string &text) const
{
    for (const TMetaStrCounter *e : *this) {
        // Stopping here relies on the tick order. An entry at the tick itself is still examined,
        // and the name must match exactly, case included.
        if (e->Tick > tick)
            break;
        if (e->MetaType == TrackNameType && e->GetDataText() == text)
            return true;
    }
    return false;
}

void TMetaStrCounterColl::CopyRange(int32_t from, int32_t to, TMetaStrCounterColl &destination) const
{
    CopyRangeInto(from, to, destination, [](const TMetaStrCounter &e) { return TMetaStrCounter::CreateCopy(e); });
}

void TMetaStrCounterColl::RepeatInto(int32_t start, int32_t period, const TMetaStrCounterColl &source,
                                     uint16_t count)
{
    RepeatEntries(start, period, source, count, [this](const TMetaStrCounter &e, int32_t tick) {
        auto copy = TMetaStrCounter::CreateCopy(e);
        copy->Tick = tick;
        int at = -1;
        InsertEntry(std::move(copy), at);
    });
}

int32_t TMetaStrCounterColl::GetTickResolution() const
{
    const TMetaStrCounter *control = nullptr;
    // Only texts at tick 0 count, and the loop runs on after a match, so the last "$TR:" text
    // there decides.
    for (int i = 0; i < Count() && Item(i)->Tick <= 0; ++i) {
        const TMetaStrCounter *e = Item(i);
        if (e->Tick == 0 && e->MetaType == TextType && e->GetDataText().starts_with("$TR:"))
            control = e;
    }
    if (!control)
        return 96;
    std::string text = control->GetDataText();
    if (text.size() <= 6)
        return 96;
    // The number starts after the four characters of the prefix, so "$TR:480" gives 480.
    std::string digits = CleanIntText(std::string_view(text).substr(4));
    if (digits.size() > 5)   // far outside the stored resolutions, and beyond 32 bits possibly
        return 96;
    int32_t q = StrToInt32(digits);
    // Values outside 96 to 1920 fall back to 96, the same result as for a list without a control
    // text.
    return q >= 96 && q <= 1920 ? q : 96;
}

void TMetaStrCounterColl::SetTickResolution(int32_t ticksPerQuarter)
{
    std::string text = "$TR:" + std::to_string(ticksPerQuarter);
    // The text goes to the very front and replaces nothing. As GetTickResolution takes the last
    // match at tick 0, the new value counts only if no other "$TR:" text is there;
    // RemoveControlTexts clears them.
    Insert(0, std::make_unique<TMetaStrCounter>(0, TextType, reinterpret_cast<const uint8_t *>(text.data()),
                                                int32_t(text.size())));
}

void TMetaStrCounterColl::RemoveControlTexts()
{
    // Running backwards keeps the indexes still to be visited valid when an entry is deleted.
    for (int i = Count() - 1; i >= 0; --i) {
        const TMetaStrCounter *e = Item(i);
        if (e->Tick != 0 || e->MetaType != TextType)
            continue;
        std::string text = e->GetDataText();
        if (text.starts_with("$TS:") || text.starts_with("$VS:") || text.starts_with("$TR:"))
            DeleteItem(i);
    }
}

// ==== TSysexCounterColl ====

std::unique_ptr<TSysexCounterColl> TSysexCounterColl::CreateCopy(const TSysexCounterColl &source)
{
    auto copy = std::make_unique<TSysexCounterColl>();
    copy->AddCopiesOf(source);
    return copy;
}

void TSysexCounterColl::ReadFrom(ValueReader &reader)
{
    ReadList(reader);
}

void TSysexCounterColl::WriteTo(ValueWriter &writer) const
{
    WriteList(writer);
}

void TSysexCounterColl::ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag)
{
    ReadListLines(lines, index, endTag, [&](const std::string &line) {
        if (Holds(line, "<SysexMsg>")) {
            auto entry = TSysexCounter::CreateEmpty();
            entry->ReadText(lines, index);
            AddInOrder(std::move(entry));
        }
    });
}

void TSysexCounterColl::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (const TSysexCounter *e : *this)
        e->WriteText(lines, indent);
}

int TSysexCounterColl::FindFirstAtOrAfter(int32_t tick, const TSysexCounter *&entry, int &index) const
{
    int i = LowerBound(tick);
    if (i < Count()) {
        entry = Item(i);
        index = i;
        // The result tells an exact hit (1) from a later entry (2). When nothing follows, index is
        // not touched.
        return entry->Tick == tick ? 1 : 2;
    }
    entry = nullptr;
    return -1;
}

int TSysexCounterColl::FindFirstFrom(int32_t &tick, int &index) const
{
    int i = LowerBound(tick);
    if (i < Count()) {
        // The tick is both input and output: it is replaced by the tick of the entry found, or by
        // NoTick when there is none.
        tick = Item(i)->Tick;
        index = i;
        return 1;
    }
    tick = NoTick;
    index = -1;
    return -1;
}

int TSysexCounterColl::FindEntry(int32_t tick, const TSysexMsg *msg, const TSysexCounter *&entry) const
{
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        // This compares the message object itself, not its bytes, so an equal message held by
        // another entry is not a match. DeleteEntry compares the bytes instead.
        if (Item(i)->Msg.get() == msg) {
            entry = Item(i);
            return 1;
        }
    }
    entry = nullptr;
    return -1;
}

TSysexCounter *TSysexCounterColl::AddSysex(int32_t tick, std::unique_ptr<TSysexMsg> msg, bool atFront)
{
    auto entry = std::make_unique<TSysexCounter>(tick, std::move(msg));
    // The plain pointer is taken before the entry is moved into the list, which owns it from then
    // on.
    TSysexCounter *raw = entry.get();
    Insert(atFront ? LowerBound(tick) : UpperBound(tick), std::move(entry));
    return raw;
}

void TSysexCounterColl::DeleteEntry(int32_t tick, const TSysexMsg &msg)
{
    int last = UpperBound(tick);
    for (int i = LowerBound(tick); i < last; ++i) {
        if (Item(i)->Msg && TSysexMsg::SameBytes(*Item(i)->Msg, msg)) {
            // Only the first entry with equal bytes goes; further duplicates at the tick stay. The
            // return is also needed because last no longer fits once the list has shrunk.
            DeleteItem(i);
            return;
        }
    }
}

// An empty list gives NoTick here but 0 in LastTick, so the two results don't form a usable range
// without a test for emptiness.
int32_t TSysexCounterColl::FirstTick() const { return Empty() ? NoTick : First()->Tick; }

int32_t TSysexCounterColl::LastTick() const { return Empty() ? 0 : Last()->Tick; }

void TSysexCounterColl::CopyRange(int32_t from, int32_t to, TSysexCounterColl &destination) const
{
    CopyRangeInto(from, to, destination, [](const TSysexCounter &e) { return TSysexCounter::CreateCopy(e); });
}

void TSysexCounterColl::RepeatInto(int32_t start, int32_t period, const TSysexCounterColl &source, uint16_t count)
{
    RepeatEntries(start, period, source, count, [this](const TSysexCounter &e, int32_t tick) {
        auto copy = TSysexCounter::CreateCopy(e);
        // The copy carries the source tick at first, so the new tick must be set before AddInOrder
        // looks for its place.
        copy->Tick = tick;
        AddInOrder(std::move(copy));
    });
}

void TSysexCounterColl::ShiftEarlier(int32_t delta)
{
    if (Empty() || delta == 0)
        return;
    // As the list is sorted, the first and last ticks bound all the others, so checking these two
    // is enough. Widening to 64 bits before negating also covers the lowest 32-bit delta.
    AddTicks(First()->Tick, -int64_t(delta));   // both ends checked before anything moves
    AddTicks(Last()->Tick, -int64_t(delta));
    for (TSysexCounter *e : *this)
        e->Tick = std::max(0, e->Tick - delta);
    RestoreTickOrder();
}

void TSysexCounterColl::ShiftEarlierByMs(int32_t milliseconds, int32_t tempo)
{
    if (milliseconds <= 0 || tempo <= 0)
        return;
    // 60000 / PPQ is the length of a tick in milliseconds at one beat per minute, and the tempo
    // scales it. If PPQ were 480, 500 ms at tempo 120 would be 500 * 120 / 125 = 480 ticks.
    double d = std::nearbyint(double(milliseconds) * tempo / (60000.0 / TickerResolution.PPQ));
    // The limit is tested on the double, because converting a value beyond the 32-bit range to an
    // integer is undefined.
    int32_t ticks = d >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                      : int32_t(d);
    for (TSysexCounter *e : *this)
        e->Tick = e->Tick > ticks ? e->Tick - ticks : 0;
}
