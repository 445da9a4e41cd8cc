/*
 * Turns tick positions into note values, beats and groups for one bar, and answers questions about
 * the notes and rests held in it. TNoteValues supplies the tick lengths; TBarNotes measures
 * against them and keeps its items in tick order, which several searches rely on to stop early.
 * PrepareBar settles the time signature first, then the beat and group tables, then the beat at
 * the bar start. LocateBeat stores a current beat and group that CompoundBeat and BeatFloor read
 * afterwards, so their answers depend on the last tick located. The chord and neighbour queries
 * work from the cursor, CurrentIndex, and treat a missing item as a normal case.
 */
#include "engine/barnotes.h"

#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/spacingtables.h"
#include "song/events/attributekinds.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <numeric>

namespace {

// n / d rounded half to even; d > 0.
int64_t DivRoundEven(int64_t n, int64_t d)
{
    const bool negative = n < 0;
    const int64_t a = negative ? -n : n;
    int64_t q = a / d;
    const int64_t r2 = 2 * (a % d);
    // Comparing twice the remainder with d detects an exact half without fractions; the odd test
    // then moves only odd quotients up to the even neighbour.
    if (r2 > d || (r2 == d && (q & 1)))
        ++q;
    return negative ? -q : q;
}

}  // namespace

// ---- Note values ----

TNoteValues::TNoteValues(int32_t ticksPerQuarter) : Ticks(ticksPerQuarter)
{
    const TNoteLengthTable lengths = NoteLengthsFor(Ticks.PPQ);
    // Codes past vcBarFiller have no entry of their own here and count as a quarter. The filler
    // itself is overwritten with a whole note after the loop.
    for (size_t i = 0; i < table_.size(); ++i)
        table_[i] = i <= vcBarFiller ? lengths[i] : Ticks.Quarter;
    table_[vcBarFiller] = Ticks.Whole;
}

int32_t TNoteValues::NoteValueLength(int code) const
{
    // An unknown code has length 0 rather than reading outside the table.
    if (code < 0 || code > 29)
        return 0;
    return table_[size_t(code)];
}

bool IsDoubleDotted(uint8_t code) { return code == vcDoubleDottedHalf || code == vcDoubleDottedQuarter; }

bool IsTupletCode(uint8_t code)
{
    switch (code) {
    case vcHalfTriplet: case vcQuintuplet: case vcQuarterTriplet: case vcSeptuplet: case vcNonuplet:
    case vcDecuplet: case vcUndecuplet: case vcEighthTriplet: case vcSixteenthTriplet:
        return true;
    default:
        return false;
    }
}

// Needs an exact match; nothing is rounded. The scan runs from vcThirtySecond down to vcWhole, so
// if two codes share a length at a coarse resolution, the higher code number wins.
uint8_t TNoteValues::FindValueCode(int32_t length, bool allowDoubleDotted) const
{
    if (length <= 0)
        return vcNone;
    for (int code = vcThirtySecond; code >= vcWhole; --code) {
        if (IsDoubleDotted(uint8_t(code)) && !allowDoubleDotted)
            continue;
        if (table_[size_t(code)] == length)
            return uint8_t(code);
    }
    return vcNone;
}

uint8_t TNoteValues::LongestValueCodeWithin(int32_t length, bool allowDoubleDotted) const
{
    // Plain and dotted values only: a tuplet value never fills a plain gap.
    static constexpr uint8_t Plain[] = {vcWhole, vcDoubleDottedHalf, vcDottedHalf, vcHalf, vcDoubleDottedQuarter,
                                        vcDottedQuarter, vcQuarter, vcDottedEighth, vcEighth, vcDottedSixteenth,
                                        vcSixteenth, vcDottedThirtySecond, vcThirtySecond};
    // The list runs from longest to shortest, so the first value that fits is the longest. At 96
    // ticks per quarter a gap of 100 passes over the dotted quarter (144) and yields the quarter
    // (96).
    for (uint8_t code : Plain) {
        if (IsDoubleDotted(code) && !allowDoubleDotted)
            continue;
        // A value that has shrunk to zero ticks would fit a gap of any size, so it is not
        // accepted.
        if (table_[code] > 0 && table_[code] <= length)
            return code;
    }
    return vcNone;
}

// Finds the nearest grid step first and converts that step back to ticks, so a fractional unit
// doesn't build up error. With 96 ticks per quarter and 1/4, the unit is 24: offset 36 is step
// 1.5, which rounds to 2 and returns 48. With 1/5 the unit is 19.2, and offset 20 returns 19.
int32_t TNoteValues::RoundToGrid(int32_t offset, int32_t num, int32_t den) const
{
    const int64_t unitNum = int64_t(Ticks.PPQ) * num;   // grid unit = unitNum / den ticks
    // Without a usable grid the offset comes back unchanged, which also keeps the divisor positive
    // for DivRoundEven.
    if (unitNum <= 0 || den <= 0)
        return offset;
    const int64_t k = DivRoundEven(int64_t(offset) * den, unitNum);
    return int32_t(DivRoundEven(k * unitNum, den));
}

// Decides by the overrun alone when it is clearly long or short, and by the next onset in between.
// At 96 ticks per quarter, over 24 ticks ties and up to 6 does not. For an overrun of 10, a next
// onset at 30 rounds to 24, below an eighth, and ties; one at 40 rounds to 48 and does not.
bool TNoteValues::TieCrossesBarLine(int32_t overrun, int32_t nextOnset) const
{
    if (overrun <= 0)
        return false;
    if (overrun > Ticks.Sixteenth)
        return true;
    // A negative next onset means there is none, which settles the middle range as no tie.
    if (overrun <= Ticks.SixtyFourth || nextOnset < 0)
        return false;
    return RoundToGrid(nextOnset, 1, 4) < Ticks.Eighth;
}

int32_t MiddleLinePosition(int32_t staffType)
{
    switch (staffType) {
    case 2: case 5: case 10: return 22;
    case 6: return 28;
    case 7: return 26;
    default: return 34;
    }
}

// ---- Note attributes of an item ----

bool ItemChgDir(const TNoteItem &item) { return item.NoteAttr && item.NoteAttr->ChgDir; }
bool ItemChgArtDir(const TNoteItem &item) { return item.NoteAttr && item.NoteAttr->ChgArtDir; }
bool ItemChgTriDir(const TNoteItem &item) { return item.NoteAttr && item.NoteAttr->ChgTriDir; }
// A note tied from the previous one reports no bow, even if it carries the attribute.
bool ItemHasBow(const TNoteItem &item) { return item.BowAttr && !item.HasFlag(nfTiedFromPrevious); }
bool ItemHasFreeMark(const TNoteItem &item)
{
    return item.MainAttr3 && (item.MainAttr3->PartNr == 0 || item.MainAttr3->DeltaX == 0);
}
uint8_t ItemSign(const TNoteItem &item) { return item.NoteAttr ? item.NoteAttr->Sign : 0; }
bool ItemSingle(const TNoteItem &item) { return item.NoteAttr && item.NoteAttr->Single; }
uint8_t ItemTab(const TNoteItem &item) { return item.NoteAttr ? item.NoteAttr->Tab : 0; }
// Row 1 takes n values and row 2 takes n - 1. With n = 4, tabs 0 to 3 are in row 1, 4 to 6 in row
// 2 and the rest in row 3. An item without attributes counts as row 1.
int ItemTabRow(const TNoteItem &item, int n)
{
    if (!item.NoteAttr)
        return 1;
    const int tab = item.NoteAttr->Tab;
    return tab < n ? 1 : tab < 2 * n - 1 ? 2 : 3;
}
int32_t ItemXDelta(const TNoteItem &item) { return item.NoteAttr ? item.NoteAttr->xDelta : 0; }
int32_t ItemAttrHeadShift(const TNoteItem &item) { return item.NoteAttr ? item.NoteAttr->LayoutValue : 0; }

// ---- Bar structure ----

void TBarStructObject::Reset()
{
    Beats.fill(bmUntouched);
    Groups.fill(bmUntouched);
    BarWord = bmUntouched;
}

// The low byte is the numerator and the high byte the denominator: 6/8 is 6 | (8 << 8). PrepareBar
// builds its replacement word in the same layout.
void TBarStructObject::SetTimeSignature(uint16_t word)
{
    Numerator = uint8_t(word & 0xFF);
    Denominator = uint8_t(word >> 8);
}

// An index outside the table is clamped to the first or last entry. A write through this reference
// with such an index therefore changes that end entry.
uint32_t &TBarStructObject::Beat(int index) { return Beats[size_t(std::clamp(index, 0, BeatEntries - 1))]; }
uint32_t TBarStructObject::Beat(int index) const { return Beats[size_t(std::clamp(index, 0, BeatEntries - 1))]; }
uint32_t &TBarStructObject::Group(int index) { return Groups[size_t(std::clamp(index, 0, GroupEntries - 1))]; }
uint32_t TBarStructObject::Group(int index) const { return Groups[size_t(std::clamp(index, 0, GroupEntries - 1))]; }

// ---- Creation and preparation ----

TBarNotes::TBarNotes(const TNoteValues &values, TNoteCounterColl *partNotes, int32_t barStart, int32_t barEnd,
                     int32_t barNumber)
    : TBarNoteObject(barStart, std::max(barEnd, barStart + 1), barNumber, true), Values(values), PartNotes(partNotes)
{
    First();
    Grid = MinLength = EndUnit = R().Sixteenth;
    EighthTriplet = R().EighthTriplet;
    Tolerance = R().ThirtySecond - 1;
    RestStart = BarStart;
    GroupStart = BarStart;
    // Builds tables from the time signature alone, so that beats can be asked for before
    // PrepareBar runs. BeatLengthOf reads these tables and has to come after.
    SetTables(nullptr);
    BeatLength = BeatLengthOf(0);
}

// May be given a null barStruct or barInfo: the triplet queries then answer false, and the tables
// come from the time signature. The barStruct pointer is kept and read by later queries, so it
// must stay valid while they are used.
void TBarNotes::PrepareBar(uint8_t swing, uint8_t beamRests, TBarStructObject *barStruct,
                           const TBarInfoObject *barInfo, int32_t gridTicks, uint8_t unitKind,
                           uint16_t timeSignature)
{
    // Room for a bar's usual items at once rather than growing item by item.
    items_.reserve(8);
    Swing = swing;
    BeamRests = beamRests;
    BarStruct = barStruct;
    BarInfo = barInfo;
    TimeSignature = timeSignature;
    // Replaces only the missing half with 4, so 0/8 becomes 4/8. This comes before the word is
    // handed to BarStruct and before the denominator is used below.
    if (Numerator() == 0 || Denominator() == 0)
        TimeSignature = uint16_t((Numerator() ? Numerator() : 4) | ((Denominator() ? Denominator() : 4) << 8));
    if (BarStruct)
        BarStruct->SetTimeSignature(TimeSignature);
    // At least one tick, so the grid can't be zero.
    Grid = MinLength = std::max(gridTicks, 1);
    UnitKind = unitKind;
    switch (unitKind) {
    // Only this kind follows the meter: an eighth when the denominator is 8, otherwise a quarter.
    case 0: EndUnit = Denominator() == 8 ? R().Eighth : R().Quarter; break;
    case 1: EndUnit = R().Eighth; break;
    case 3: EndUnit = R().ThirtySecond; break;
    default: EndUnit = R().Sixteenth; break;
    }
    EndUnit = std::max<int32_t>(EndUnit, 1);
    EighthTriplet = R().EighthTriplet;
    // A thirty-second minus one tick: 11 at 96 ticks per quarter.
    Tolerance = std::max(R().ThirtySecond - 1, 0);
    if (barInfo)
        ScoreBarNumber = barInfo->Ordinal;
    // The tables depend on the corrected time signature, and LocateBeat depends on both the tables
    // and BarStruct, so this order must stay.
    SetTables(barInfo);
    LocateBeat(BarStart);
}

namespace {

// Accepts tables only when every entry is positive and both the beats and the groups add up to the
// bar exactly. For a 4/4 bar of 384 ticks, four beats of 96 pass.
bool TablesDescribe(const TBeatTables &t, int32_t length)
{
    // BeatCount and GroupCount hold the last used index, not the number of entries: 11 means
    // twelve beats and 4 means five groups. The limits are checked before the loops index the
    // arrays.
    if (t.BeatCount > 11 || t.GroupCount > 4)
        return false;
    int64_t beats = 0, groups = 0;
    for (int i = 0; i <= t.BeatCount; ++i) {
        if (t.Beats[size_t(i)] < 1)
            return false;
        beats += t.Beats[size_t(i)];
    }
    for (int i = 0; i <= t.GroupCount; ++i) {
        if (t.Groups[size_t(i)] < 1)
            return false;
        groups += t.Groups[size_t(i)];
    }
    return beats == length && groups == length;
}

// Beats of a quarter (longer when more than twelve would be needed), the
// last one taking what is left; one group over the bar.
TBeatTables FallbackTables(int32_t length, int32_t quarter)
{
    TBeatTables t;
    int32_t unit = std::max<int32_t>(quarter, 1);
    // Doubling keeps the beats within twelve. At 96 ticks per quarter, a bar of fourteen quarters
    // gets a unit of 192 and so seven beats; a bar of 100 ticks gets beats of 96 and 4.
    while ((length + unit - 1) / unit > 12)
        unit *= 2;
    int count = 0;
    for (int32_t left = length; left > 0 && count < 12; left -= unit)
        t.Beats[size_t(count++)] = std::min(left, unit);
    // A length of zero or less leaves the loop without a beat, but the lookups need at least one
    // positive entry.
    if (count == 0)
        t.Beats[size_t(count++)] = std::max(length, 1);
    t.BeatCount = uint8_t(count - 1);
    t.Groups[0] = std::max(length, 1);
    t.GroupCount = 0;
    return t;
}

}  // namespace

// Tries three sources in order: the bar's own tables, the general ones for the time signature,
// then the fallback. The first two are used only if they fill this bar's length exactly, so a
// shortened bar isn't measured with the beats of a full one.
void TBarNotes::SetTables(const TBarInfoObject *barInfo)
{
    const int32_t length = BarLength();
    if (barInfo) {
        TBeatTables t;
        t.Beats = barInfo->BeatTable;
        t.Groups = barInfo->GroupTable;
        t.BeatCount = barInfo->BeatCount;
        t.GroupCount = barInfo->GroupCount;
        if (TablesDescribe(t, length)) {
            Tables = t;
            return;
        }
    }
    const TBeatTables general = BeatTablesFor(Numerator(), Denominator(), 0, R());
    Tables = TablesDescribe(general, length) ? general : FallbackTables(length, R().Quarter);
}

// Places RestStart so that Auftn units of the size chosen by Aufte remain before the bar end. In a
// bar from 0 to 384 at 96 ticks per quarter, one eighth gives 336. Without a section, with Auft
// unset or outside the first bar, RestStart keeps its value.
void TBarNotes::SetPickupStart(const TPrintSectionData *section)
{
    if (!section || !section->Auft || !IsFirstBar())
        return;
    int32_t unit;
    switch (section->Aufte) {
    case 0: unit = R().Sixteenth; break;
    case 1: unit = R().EighthTriplet; break;
    case 2: unit = R().Eighth; break;
    default: unit = R().Quarter; break;
    }
    const int64_t pickup = int64_t(std::max(section->Auftn, 0)) * unit;
    // A pickup longer than the bar is cut back to BarStart, and PickupActive then reports false.
    RestStart = int32_t(std::clamp<int64_t>(BarEnd - pickup, BarStart, BarEnd));
}

// Reads the RestStart that SetPickupStart leaves behind, so call that first.
bool TBarNotes::PickupActive(const TPrintSectionData *section) const
{
    return section && section->Auft && IsFirstBar() && RestStart > BarStart;
}

// ---- Position in the bar ----

int TBarNotes::BeatIndexOf(int32_t tick) const
{
    const int32_t offset = tick - BarStart;
    int64_t end = 0;
    for (int i = 0; i <= Tables.BeatCount; ++i) {
        end += Tables.Beats[size_t(i)];
        if (offset < end)
            return i;
    }
    return Tables.BeatCount;
}

int TBarNotes::GroupIndexOf(int32_t tick) const
{
    const int32_t offset = tick - BarStart;
    int64_t end = 0;
    for (int i = 0; i <= Tables.GroupCount; ++i) {
        end += Tables.Groups[size_t(i)];
        if (offset < end)
            return i;
    }
    return Tables.GroupCount;
}

// An index past the last beat returns the end of that beat, and one of zero or less returns
// BarStart.
int32_t TBarNotes::BeatStartOf(int index) const
{
    int64_t start = BarStart;
    for (int i = 0; i < index && i <= Tables.BeatCount; ++i)
        start += Tables.Beats[size_t(i)];
    return int32_t(start);
}

int32_t TBarNotes::BeatLengthOf(int index) const
{
    return std::max(Tables.Beats[size_t(std::clamp(index, 0, int(Tables.BeatCount)))], 1);
}

int32_t TBarNotes::GroupStartOf(int index) const
{
    int64_t start = BarStart;
    for (int i = 0; i < index && i <= Tables.GroupCount; ++i)
        start += Tables.Groups[size_t(i)];
    return int32_t(start);
}

int32_t TBarNotes::GroupLengthOf(int index) const
{
    return std::max(Tables.Groups[size_t(std::clamp(index, 0, int(Tables.GroupCount)))], 1);
}

bool TBarNotes::HalfTripletBar() const { return BarStruct && (BarStruct->BarWord & bwHalfTriplets); }
bool TBarNotes::QuarterTripletGroup(int group) const
{
    return BarStruct && (BarStruct->Group(group) & gmQuarterTriplets);
}
bool TBarNotes::EighthTripletBeat(int beat) const { return BarStruct && (BarStruct->Beat(beat) & bmEighthTriplets); }
bool TBarNotes::SixteenthTripletsIn(int beat) const
{
    return BarStruct && (BarStruct->Beat(beat) & bmSixteenthTriplets);
}
bool TBarNotes::SixteenthTripletsAt(int beat, int eighth) const
{
    // The three eighth flags are consecutive bits, so shifting the first by 0 to 2 selects one.
    // The range test keeps the shift from reaching unrelated bits.
    return BarStruct && eighth >= 0 && eighth <= 2 && (BarStruct->Beat(beat) & (bmTripletsAtEighth1 << eighth));
}

// Tests the length stored by LocateBeat, so a triplet bar or group that widened it is not
// compound.
bool TBarNotes::CompoundBeat() const { return BeatLength == R().DottedQuarter; }

void TBarNotes::LocateBeat(int32_t tick)
{
    BeatIndex = BeatIndexOf(tick);
    // The group and its start in one walk, as GroupIndexOf and GroupStartOf give them.
    const int32_t offset = tick - BarStart;
    int64_t end = 0;
    GroupIndex = Tables.GroupCount;
    for (int i = 0; i <= Tables.GroupCount; ++i) {
        end += Tables.Groups[size_t(i)];
        if (offset < end) {
            GroupIndex = i;
            break;
        }
    }
    // The running end already includes the found group, so taking off its length gives its start.
    // This also holds when the tick lies past the bar and the loop ends without a match.
    GroupStart = int32_t(BarStart + end - Tables.Groups[size_t(GroupIndex)]);
    // The widest triplet span wins: a whole for the bar, then a half for the group, then the
    // table's beat. BeatIndex still refers to the table's beats, and BeatFloor uses that mismatch
    // to notice a widened beat.
    if (HalfTripletBar())
        BeatLength = R().Whole;
    else if (QuarterTripletGroup(GroupIndex))
        BeatLength = R().Half;
    else
        BeatLength = BeatLengthOf(BeatIndex);
    BeatLength = std::max(BeatLength, 1);
}

// Checks bar, then group, then beat, as LocateBeat does, but stores nothing, so it can be asked
// about another tick without moving the located beat. A beat marked with both bmKind15 and eighth
// triplets reports bkKind15.
uint8_t TBarNotes::BeatKindAt(int32_t tick) const
{
    if (HalfTripletBar())
        return bkHalfTriplets;
    if (QuarterTripletGroup(GroupIndexOf(tick)))
        return bkQuarterTriplets;
    const int beat = BeatIndexOf(tick);
    if (BarStruct && (BarStruct->Beat(beat) & bmKind15))
        return bkKind15;
    if (EighthTripletBeat(beat))
        return bkEighthTriplets;
    return bkPlain;
}

bool TBarNotes::GroupCrossed(int32_t start, int32_t length) const
{
    // Starts at 1 because group 0 begins at the bar line. Touching a boundary is not crossing it:
    // with one at 192, a start of 96 and length 96 gives false, length 97 gives true.
    for (int i = 1; i <= Tables.GroupCount; ++i) {
        const int32_t boundary = GroupStartOf(i);
        if (boundary > start && boundary < start + length)
            return true;
    }
    return false;
}

// With quarters of 96 but a located beat of 192, offset 300 goes down to 192; by the table it
// would be 288. Call LocateBeat for the right region first.
int32_t TBarNotes::BeatFloor(int32_t tick) const
{
    if (tick <= BarStart)
        return BarStart;
    // With a located beat length other than the table's (triplet groups and
    // bars), beats are counted in steps of that length.
    if (BeatLength != BeatLengthOf(BeatIndex)) {
        const int32_t step = std::max(BeatLength, 1);
        return BarStart + (tick - BarStart) / step * step;
    }
    return BeatStartOf(BeatIndexOf(tick));
}

// ---- Cursor ----

int32_t TBarNotes::Prev()
{
    // At the first item the cursor stays put, and BarEnd tells the caller that nothing comes
    // before.
    if (CurrentIndex <= 0) {
        return BarEnd;
    }
    --CurrentIndex;
    Current = NoteItem(CurrentIndex);
    return Current->Tick;
}

// Refreshes Current from CurrentIndex, clearing it when the index is outside the list, so it can
// be used after the index or the items have changed.
int32_t TBarNotes::CurrentTick()
{
    if (CurrentIndex < 0 || CurrentIndex >= Count()) {
        Current = nullptr;
        return BarEnd;
    }
    Current = NoteItem(CurrentIndex);
    return Current->Tick;
}

int32_t TBarNotes::CurrentEnd() const
{
    const TNoteItem *item = CurrentItem();
    return item ? item->EndTick : -1;
}

// EndTick is the last tick covered, so the span is one less than the length: a quarter of 96 ticks
// starting at 0 ends at 95 and gives 95.
int32_t TBarNotes::CurrentSpan() const
{
    const TNoteItem *item = CurrentItem();
    return item ? item->EndTick - item->Tick : 0;
}

int32_t TBarNotes::CurrentLengthOrQuarter() const
{
    const TNoteItem *item = CurrentItem();
    return item ? item->EndTick - item->Tick : R().Quarter;
}

uint8_t TBarNotes::CurrentTiedFromPrevious() const
{
    const TNoteItem *item = CurrentItem();
    return item && item->HasFlag(nfTiedFromPrevious) ? 3 : 0;
}

bool TBarNotes::CurrentTiedToNext() const
{
    const TNoteItem *item = CurrentItem();
    return item && item->HasFlag(nfTiedToNext);
}

// Skips the other notes of the current chord, which share its tick. Both a missing current item
// and the lack of a later one give -1.
int32_t TBarNotes::NextTick() const
{
    const TNoteItem *item = CurrentItem();
    if (!item)
        return -1;
    for (int i = CurrentIndex + 1; i < Count(); ++i)
        if (NoteItem(i)->Tick > item->Tick)
            return NoteItem(i)->Tick;
    return -1;
}

// Takes the first item after the current one that lies wholly between the two ticks. No current
// item gives vcQuarter, while no match gives vcNone.
uint8_t TBarNotes::ValueCodeIn(int32_t from, int32_t to) const
{
    const TNoteItem *item = CurrentItem();
    if (!item)
        return vcQuarter;
    for (int i = 0; i < Count(); ++i) {
        const TNoteItem *other = NoteItem(i);
        if (other->Tick >= from && other->EndTick <= to && other->Tick > item->Tick)
            return other->ValueCode;
    }
    return vcNone;
}

// ---- Chord queries ----

bool TBarNotes::ChordMarks(bool &chgArtDir, uint8_t &articulation) const
{
    chgArtDir = false;
    articulation = 0;
    const TNoteItem *item = CurrentItem();
    if (!item)
        return false;
    for (int i = CurrentIndex; i < Count() && NoteItem(i)->Tick == item->Tick; ++i) {
        const TNoteItem *n = NoteItem(i);
        if (n->HasFlag(nfContinuation))
            continue;
        if (n->NoteAttr && n->NoteAttr->ChgArtDir)
            chgArtDir = true;
        if (articulation == 0)
            articulation = n->GetArticulation();
    }
    return articulation != 0;
}

// Counts the notes after the current one at its tick: a triad gives 2, a single note 0, no item
// -1. headShift is the first nonzero shift among those others, and staff type 12 takes it from the
// attributes.
int32_t TBarNotes::ChordSize(int32_t staffType, int32_t &headShift) const
{
    headShift = 0;
    const TNoteItem *item = CurrentItem();
    if (!item)
        return -1;
    int32_t count = 0;
    for (int i = CurrentIndex + 1; i < Count() && NoteItem(i)->Tick == item->Tick; ++i) {
        const TNoteItem *n = NoteItem(i);
        ++count;
        const int32_t shift = staffType == 12 ? (n->NoteAttr ? n->NoteAttr->LayoutValue : 0) : n->HeadXShift;
        if (headShift == 0)
            headShift = shift;
    }
    return count;
}

TNoteItem *TBarNotes::FindRestAt(const TBarNoteObject &list, int32_t tick, uint8_t valueCode)
{
    for (int i = 0; i < list.Count(); ++i) {
        TNoteItem *item = list.NoteItem(i);
        // Items are in tick order, so nothing later can match.
        if (item->Tick > tick)
            break;
        if (item->Tick == tick && item->HasFlag(nfHidden) && item->ValueCode == valueCode)
            return item;
    }
    return nullptr;
}

// The window includes its start, excludes its end and is cut at a dotted quarter: at 96 ticks per
// quarter, a note 144 ticks in is ignored even if length is 384. Pitches are compared by Step, and
// an empty window gives 0.
int32_t TBarNotes::HighestKeyIn(const TBarNoteObject &list, int32_t from, int32_t length) const
{
    int32_t highest = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TNoteItem *item = list.NoteItem(i);
        if (item->HasFlag(nfHidden) || item->Tick < from || item->Tick >= from + length ||
            item->Tick - from >= R().DottedQuarter)
            continue;
        highest = std::max<int32_t>(highest, item->Step);
    }
    return highest;
}

int32_t TBarNotes::LowestKeyIn(const TBarNoteObject &list, int32_t from, int32_t length) const
{
    // Stays at 127 when nothing qualifies, so an empty window shows as a lowest above the highest
    // of 0.
    int32_t lowest = 127;
    for (int i = 0; i < list.Count(); ++i) {
        const TNoteItem *item = list.NoteItem(i);
        if (item->HasFlag(nfHidden) || item->Tick < from || item->Tick >= from + length ||
            item->Tick - from >= R().DottedQuarter)
            continue;
        lowest = std::min<int32_t>(lowest, item->Step);
    }
    return lowest;
}

// An EndTick of 0 marks a note that has not ended. Items in the bar are searched before pending
// starts, and the first match before the tick wins. True with a null item is possible, so callers
// must test item as well; shownKey is written only on a match.
bool TBarNotes::FindOpenItem(int32_t tick, uint8_t key, bool bySourceKey, TNoteItem *&item,
                             uint8_t *shownKey) const
{
    item = nullptr;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TNoteItem *n = At(i);
        if (n->EndTick != 0 || n->Tick >= tick || n->HasFlag(nfHidden | nfNoHitTest))
            continue;
        // The source message's key can differ from the key shown, so the search may use either;
        // items without a source fall back to their own key.
        const uint8_t k = bySourceKey ? (n->Source ? n->Source->Data1 : n->Key) : n->Key;
        if (k == key) {
            item = n;
            if (shownKey)
                *shownKey = n->Key;
            return true;
        }
    }
    for (const TPendingStart &p : pending_) {
        const uint8_t k = bySourceKey ? (p.Source ? p.Source->Data1 : p.Key) : p.Key;
        if (p.Tick < tick && k == key) {
            if (shownKey)
                *shownKey = p.Key;
            return true;   // waiting at the bar end: no item yet
        }
    }
    return false;
}

bool TBarNotes::LeavesTie(uint8_t key) const
{
    for (int i = 0; i < Count(); ++i) {
        const TNoteItem *item = NoteItem(i);
        // The last tick inside the bar is BarEnd - 1, because EndTick is inclusive.
        if (item->Key == key && item->EndTick == BarEnd - 1 && item->HasFlag(nfTiedToNext) &&
            !item->HasFlag(nfHidden))
            return true;
    }
    return false;
}

bool TBarNotes::PrevIsTiedRest(int index) const
{
    // An index equal to Count() is allowed, which lets a caller ask about the last item before
    // adding another.
    if (index <= 1 || index > Count())
        return false;
    const TNoteItem *before = NoteItem(index - 1);
    // A rest qualifies unless it sits inside a beam; a note has to be a starting one marked
    // Single.
    if (before->HasFlag(nfHidden))
        return !before->HasFlag(nfRestInBeam);
    return before->HasFlag(nfNoteStart) && before->NoteAttr && before->NoteAttr->Single;
}

// Binary search for the first item at or after the tick, giving Count() when there is none. It
// depends on ascending ticks.
int TBarNotes::FirstAtTick(int32_t tick) const
{
    int low = 0, high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (At(middle)->Tick < tick)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Keeps keys descending within a tick, with an equal key placed after those already there. Among
// 67, 64 and 60, a new 62 goes before 60 and a new 64 goes after the old one.
int TBarNotes::InsertIndexFor(int32_t tick, uint8_t key) const
{
    // No item before the tick's first stops the walk.
    int index = FirstAtTick(tick);
    const int count = Count();
    while (index < count) {
        const TNoteItem *other = At(index);
        if (other->Tick > tick || other->Key < key)
            break;
        ++index;
    }
    return index;
}

// ---- Dump ----

namespace {

std::string Quarters(int64_t ticks, int64_t p)
{
    const bool negative = ticks < 0;
    const int64_t a = negative ? -ticks : ticks;
    // Dividing by the common factor gives the shortest fraction: 144 ticks at 96 per quarter share
    // 48 and print as 3/2. Zero prints as 0, since its common factor with p is p itself. p must be
    // positive.
    const int64_t g = std::gcd(a, p);
    std::string text = negative ? "-" : "";
    text += std::to_string(a / g);
    if (p / g != 1)
        text += "/" + std::to_string(p / g);
    return text;
}

}  // namespace

// Writes one line per item, with positions and lengths in quarters so that the text doesn't depend
// on the resolution. A quarter at the bar start with key 60 begins "0 +1".
std::string TBarNotes::Dump(bool withBeams) const
{
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const TNoteItem &item = *NoteItem(i);
        std::string line = Quarters(item.Tick - BarStart, R().PPQ);
        if (item.EndTick == 0)
            line += " open";
        else
            line += " +" + Quarters(int64_t(item.EndTick) - item.Tick + 1, R().PPQ);
        line += " c" + std::to_string(item.ValueCode);
        // Tested before nfHidden, so an item with both flags prints as fill, not as rest.
        if (item.HasFlag(nfNoHitTest))
            line += " fill";
        else if (item.HasFlag(nfHidden))
            line += " rest";
        else
            line += " k" + std::to_string(item.Key);
        if (item.HasFlag(nfTiedFromPrevious))
            line += " from";
        if (item.HasFlag(nfContinuation))
            line += " cont";
        if (item.HasFlag(nfTiedToNext))
            line += " tie";
        if (item.HasFlag(nfLastPiece))
            line += " last";
        if (item.HasFlag(nfRestInBeam))
            line += " inbeam";
        if (item.HasFlag(nfCarriedOver))
            line += " carried";
        // stems_ may be shorter than the item list, so its size is checked; zero values are left
        // out of the text.
        if (withBeams && size_t(i) < stems_.size()) {
            if (stems_[size_t(i)].Code)
                line += " d" + std::to_string(stems_[size_t(i)].Code);
            if (stems_[size_t(i)].Stem)
                line += " s" + std::to_string(stems_[size_t(i)].Stem);
            if (item.HeadXShift)
                line += " shift" + std::to_string(item.HeadXShift);
        }
        out += line + "\n";
    }
    return out;
}

// Gives 0 for an index without a stem entry, including when no stems have been stored yet.
uint8_t TBarNotes::StemOf(int index) const
{
    return index >= 0 && size_t(index) < stems_.size() ? stems_[size_t(index)].Stem : 0;
}
