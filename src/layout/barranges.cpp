/*
 * Keeps the part of a song that a score shows as a list of song-bar ranges and translates between
 * song bars and the consecutive score bars made from them. The two conversions walk the ranges
 * from the front and stop at the first one that starts later, so they need ascending order and
 * current score-bar numbers. Showing or hiding bars leaves RelStartBar stale, so Renumber has to
 * follow before score bars are looked up. Binary and text storage both run through one field
 * table.
 */
#include "layout/barranges.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/recordtags.h"
#include "layout/layoutkeys.h"
#include "song/listheader.h"

namespace {

using PF = TPrintFieldObject;
constexpr TFieldRule FileInt = {
    .Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = LastSongBarNumber, .Always = true};
// The binary and the text form share this table for reading and writing, so a change to a row
// reaches both formats.
constexpr TField<PF> RangeFields[] = {
    {" RelStartBar=", &PF::RelStartBar, FileInt},
    {" BarStart=", &PF::BarStart, FileInt},
    {" BarNum=", &PF::BarNum, FileInt},
};

// a + b, or a range error when the sum leaves 32 bits.
int32_t CheckedAdd(int32_t a, int64_t b)
{
    const int64_t sum = int64_t(a) + b;
    if (sum < INT32_MIN || sum > INT32_MAX)
        throw ERangeError("Taktnummer außerhalb des Bereichs: " + std::to_string(sum));
    return int32_t(sum);
}

// The bars of all ranges together: the score shows them one after another.
void CheckTotalBars(const TFieldCollection &ranges)
{
    // Each range can be within bounds while their sum is not, so the total is built in 64 bits and
    // held to the limit of a single bar number.
    int64_t total = 0;
    for (int i = 0; i < ranges.Count(); ++i)
        total += ranges.Range(i)->BarNum;
    CheckedValue(total, 0, LastSongBarNumber, "BarNum (alle Taktbereiche)");
}

} // namespace

std::unique_ptr<TPrintFieldObject> TPrintFieldObject::CreateCopy(const TPrintFieldObject &source)
{
    return std::make_unique<TPrintFieldObject>(source);
}

std::unique_ptr<TPrintFieldObject> TPrintFieldObject::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();
    auto range = std::make_unique<TPrintFieldObject>(0, 0);
    ReadFields(reader, *range, RangeFields);
    return range;
}

void TPrintFieldObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtPrintFieldObject);
    WriteFields(writer, *this, RangeFields);
}

void TPrintFieldObject::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos)
            return;
        ReadLayoutKeys(line, *this, RangeFields);
    }
    // Without a closing tag index ends on the last line, so a caller looping with ++index ends as
    // well.
    index = n - 1;
}

void TPrintFieldObject::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<FieldObj>");
    WriteFieldKeys(lines, indent, *this, RangeFields);
    lines.push_back(indent + "</FieldObj>");
}

// ---- TFieldCollection ----

std::unique_ptr<TFieldCollection> TFieldCollection::CreateCopy(const TFieldCollection &source)
{
    auto copy = std::make_unique<TFieldCollection>();
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(TPrintFieldObject::CreateCopy(*source.Range(i)));
    return copy;
}

std::unique_ptr<TFieldCollection> TFieldCollection::CreateFromReader(ValueReader &reader)
{
    const TWoxList header(reader);
    // A range takes at least one byte, so a count above the bytes left is refused before any is
    // built.
    if (header.StoredCount > reader.Remaining())
        throw EReadError("Zu viele Taktbereiche: " + std::to_string(header.StoredCount));
    auto list = std::make_unique<TFieldCollection>();
    for (int i = 0; i < header.StoredCount; ++i)
        list->Add(TPrintFieldObject::CreateFromReader(reader));
    CheckTotalBars(*list);
    return list;
}

void TFieldCollection::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < Count(); ++i)
        Range(i)->WriteTo(writer);
}

void TFieldCollection::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos) {
            CheckTotalBars(*this);
            return;
        }
        if (line.find("<FieldObj>") != std::string::npos) {
            // Ranges are appended to those already present. The inner ReadText leaves index on its
            // closing tag, and this loop goes on behind it.
            auto range = std::make_unique<TPrintFieldObject>(0, 32);
            range->ReadText(lines, index, "</FieldObj>");
            Add(std::move(range));
        }
    }
    index = n - 1;
}

void TFieldCollection::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i)
        Range(i)->WriteText(lines, indent);
}

// The last range starting at or before scoreBar decides. With ranges 0+4 and 10+4 (first song bar
// + count), score bar 5 falls in the second, which starts at score bar 4, and gives 10 + 1 = 11.
// Its end is not tested, so later bars count on from it; before the first range the result is -1.
int32_t TFieldCollection::ScoreBarToSongBar(int32_t scoreBar) const
{
    int32_t result = -1;
    for (int i = 0; i < Count() && Range(i)->RelStartBar <= scoreBar; ++i)
        result = CheckedAdd(Range(i)->BarStart, int64_t(scoreBar) - Range(i)->RelStartBar);
    return result;
}

// A hidden bar counts on from the range before it: with 0+4 and 10+4, song bars 12 and 6 both give
// 6. FindRangeOfSongBar tells whether a bar is shown.
int32_t TFieldCollection::SongBarToScoreBar(int32_t songBar) const
{
    int32_t result = -1;
    for (int i = 0; i < Count() && Range(i)->BarStart <= songBar; ++i)
        result = CheckedAdd(Range(i)->RelStartBar, int64_t(songBar) - Range(i)->BarStart);
    return result;
}

bool TFieldCollection::IsJumpBar(int32_t scoreBar1) const
{
    for (int i = 0; i < Count(); ++i)
        if (int64_t(Range(i)->RelStartBar) + 1 == scoreBar1 && Range(i)->BarStart > 0)
            return true;
    return false;
}

// Compares the ranges of the bar and its predecessor. With 0+4 and 10+4, scoreBar1 5 looks up
// score bars 4 and 3, and 10 - (0 + 4) = 6 bars are skipped.
int32_t TFieldCollection::SkippedBarsBefore(int32_t scoreBar1) const
{
    const TPrintFieldObject *p = FindRangeOfScoreBar(scoreBar1 - 1);
    const TPrintFieldObject *q = FindRangeOfScoreBar(scoreBar1 - 2);
    if (!p || !q || p == q)
        return 0;
    return CheckedAdd(p->BarStart, -(int64_t(q->BarStart) + q->BarNum));
}

bool TFieldCollection::PrevShownSongBar(int32_t &found, int32_t &bar) const
{
    // Turns a 1-based bar into the 0-based bar before it. With 0+4 and 10+4, bar 11 becomes 9,
    // found walks down to 3 and the result is true.
    bar = CheckedAdd(bar, -2);
    found = bar;
    while (found >= 0 && !FindRangeOfSongBar(found))
        --found;
    return found != bar;
}

TPrintFieldObject *TFieldCollection::FindRangeOfScoreBar(int32_t scoreBar) const
{
    for (int i = 0; i < Count(); ++i) {
        TPrintFieldObject *r = Range(i);
        if (r->RelStartBar <= scoreBar && scoreBar < int64_t(r->RelStartBar) + r->BarNum)
            return r;
    }
    return nullptr;
}

TPrintFieldObject *TFieldCollection::FindRangeOfSongBar(int32_t songBar) const
{
    for (int i = 0; i < Count(); ++i) {
        TPrintFieldObject *r = Range(i);
        if (r->BarStart <= songBar && songBar < int64_t(r->BarStart) + r->BarNum)
            return r;
    }
    return nullptr;
}

int32_t TFieldCollection::FirstSongBar() const
{
    return Count() == 0 ? 0 : Range(0)->BarStart;
}

// Takes the last range as the furthest one, which holds only while the ranges are in ascending
// order.
int32_t TFieldCollection::EndSongBar() const
{
    return Count() == 0 ? 0 : CheckedAdd(Range(Count() - 1)->BarStart, Range(Count() - 1)->BarNum);
}

int32_t TFieldCollection::EndScoreBar() const
{
    return Count() == 0 ? 0 : CheckedAdd(Range(Count() - 1)->RelStartBar, Range(Count() - 1)->BarNum);
}

int32_t TFieldCollection::TotalBars() const
{
    int32_t sum = 0;
    for (int i = 0; i < Count(); ++i)
        sum = CheckedAdd(sum, Range(i)->BarNum);
    return sum;
}

void TFieldCollection::SetSingleRange(int32_t barStart, int32_t barNum)
{
    ClearItems();
    // The new range has RelStartBar 0, which is right for a first range, so no Renumber is needed.
    Add(std::make_unique<TPrintFieldObject>(barStart, barNum));
}

void TFieldCollection::Renumber()
{
    int32_t sum = 0;
    for (int i = 0; i < Count(); ++i) {
        Range(i)->RelStartBar = sum;
        sum = CheckedAdd(sum, Range(i)->BarNum);
    }
}

// p is the range that reaches from from the left, even if it only ends there; q is the one that
// holds to. With 0+4 and 10+4, AddBars(4, 10) finds the first as p and the second as q and merges
// them into 0+14.
void TFieldCollection::AddBars(int32_t from, int32_t to)
{
    const TPrintFieldObject *p = nullptr;
    const TPrintFieldObject *q = nullptr;
    for (int i = 0; i < Count(); ++i) {
        const TPrintFieldObject *r = Range(i);
        const int64_t end = int64_t(r->BarStart) + r->BarNum;
        if (!p && r->BarStart < from && end >= from)
            p = r;
        if (!q && r->BarStart <= to && to < end)
            q = r;
    }
    if (p && p == q)
        return;
    // Worked out before the loop below deletes the ranges p and q point to.
    const int32_t newStart = p ? p->BarStart : from;
    const int64_t newEnd = q ? int64_t(q->BarStart) + q->BarNum : to;
    for (int i = Count() - 1; i >= 0; --i) {
        const TPrintFieldObject *r = Range(i);
        if (int64_t(r->BarStart) + r->BarNum >= from && r->BarStart <= to)
            DeleteItem(i);
    }
    int at = 0;
    for (int i = 0; i < Count(); ++i)
        if (Range(i)->BarStart < newStart)
            at = i + 1;
    Insert(at, std::make_unique<TPrintFieldObject>(newStart, CheckedAdd(0, newEnd - newStart)));
}

void TFieldCollection::RemoveBars(int32_t from, int32_t to)
{
    // The 64-bit counter lets the loop end even when to is the highest 32-bit value. Unlike in
    // AddBars, to itself is included.
    for (int64_t b = from; b <= to; ++b) {
        TPrintFieldObject *r = FindRangeOfSongBar(int32_t(b));
        if (!r)
            continue;
        if (b == r->BarStart) {
            if (r->BarNum > 1) {
                ++r->BarStart;
                --r->BarNum;
            } else {
                for (int i = 0; i < Count(); ++i)
                    if (Range(i) == r) {
                        DeleteItem(i);
                        break;
                    }
            }
        } else if (b == int64_t(r->BarStart) + r->BarNum - 1) {
            --r->BarNum;
        } else {
            int at = 0;
            while (Range(at) != r)
                ++at;
            // Hiding bars 4 and 5 of 0+10 splits it at 4 into 0+4 and 5+5; the next pass makes the
            // second 6+4. The end is read before BarNum shrinks, and r survives the Insert because
            // the list stores pointers.
            const int32_t end = r->End();
            Insert(at + 1, std::make_unique<TPrintFieldObject>(int32_t(b + 1), int32_t(end - (b + 1))));
            r->BarNum = int32_t(b - r->BarStart);
        }
    }
}

void TFieldCollection::InsertBars(int32_t from, int32_t to)
{
    if (to < from)
        return;
    // Each step keeps every range on its side of from, so all steps add up.
    const int64_t n = int64_t(to) - from;
    for (int i = Count() - 1; i >= 0; --i) {
        TPrintFieldObject *r = Range(i);
        // A range that ends exactly at from is not skipped, so bars inserted right behind it
        // become part of it.
        if (int64_t(r->BarStart) + r->BarNum < from)
            continue;
        if (from < r->BarStart) {
            r->RelStartBar = CheckedAdd(r->RelStartBar, n);
            r->BarStart = CheckedAdd(r->BarStart, n);
        } else {
            r->BarNum = CheckedAdd(r->BarNum, n);
        }
    }
}

void TFieldCollection::DeleteBars(int32_t from, int32_t to)
{
    if (to <= from)
        return;
    // Only the ranges the deleted bars lie in shrink; a range that ends at
    // from keeps its bars.
    for (int64_t step = 0; step < int64_t(to) - from; ++step) {
        // from stays fixed while each step closes up one bar. Deleting 0 to 3 (to = 4) takes a
        // range 2+5 through 1+5, 0+5 and 0+4 to 0+3. Walking downwards keeps the indexes right
        // when an item is deleted.
        for (int i = Count() - 1; i >= 0; --i) {
            TPrintFieldObject *r = Range(i);
            if (from < r->BarStart) {
                --r->RelStartBar;
                --r->BarStart;
            } else if (from < int64_t(r->BarStart) + r->BarNum) {
                // The only range left keeps at least one bar, so the list does not become empty
                // here.
                if (r->BarNum > 1)
                    --r->BarNum;
                else if (Count() > 1)
                    DeleteItem(i);
            }
        }
    }
}
