/*
 * Converts between ticks and bars over a list of time-signature fields, each with a start tick, a
 * first bar and a bar length in ticks. A lookup picks the field in force and counts bars from its
 * start. Start ticks and bar numbers depend on each other, so edits have to bring them in line:
 * Normalize derives ticks from bar numbers, Renumber derives bar numbers from ticks, and
 * RecalcTicks rebuilds the ticks for another resolution. BarInfo sets a cursor that NextBar
 * advances, and TBarWalk keeps such a cursor of its own.
 */
#include "song/maps/timesigmap.h"

#include "foundation/errors.h"
#include "foundation/recordtags.h"
#include "foundation/tickresolution.h"
#include "song/filewidth.h"
#include "song/keylines.h"
#include "song/listheader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t FitTick(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw ERangeError(ErrorText(14222, "Tick-Überlauf in der Taktartliste: %1", std::to_string(value)));
    return int32_t(value);
}

int32_t FitBar(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw ERangeError(ErrorText(14223, "Taktnummer außerhalb des Bereichs: %1", std::to_string(value)));
    return int32_t(value);
}

// Products of bar count and bar length can leave even 64 bits, so the overflow is detected here,
// before FitTick narrows the sum.
int64_t Mul(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw ERangeError(ErrorText(14222, "Tick-Überlauf in der Taktartliste: %1", std::to_string(a) + " * " + std::to_string(b)));
    return r;
}

// A bar or beat length used as a divisor: a field of a zero denominator, or
// one whose beat note is shorter than a tick, counts one tick.
int64_t Divisor(int64_t length)
{
    return length > 0 ? length : 1;
}

// The digits of a text as one signature part; above 255 is an error.
uint8_t SignaturePart(std::string_view text)
{
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        // Characters other than digits are skipped, and a text without digits gives 0. Testing
        // after each digit keeps value far below an int32 overflow, however long the text is.
        value = value * 10 + (c - '0');
        if (value > 255)
            throw ERangeError(ErrorText(14224, "Taktart außerhalb des Bereichs: %1", std::string(text)));
    }
    return uint8_t(value);
}

// A field read from a file: its ticks and bars within the song.
void CheckFieldRanges(int64_t beginTick, int64_t endTick, int64_t firstBar, int64_t lastBar)
{
    CheckedValue(beginTick, 0, LastSongTick, "beginC");
    // The end may reach NoTick, which marks a field open to the end of the song; the start may
    // not.
    CheckedValue(endTick, 0, NoTick, "endC");
    CheckedValue(firstBar, 1, LastSongBarNumber, "FirstNum");
    CheckedValue(lastBar, firstBar, LastSongBarNumber, "LastNum");
}

// A map that divides by the signature cannot use a zero part: it reads as 4.
uint16_t UsableStyle(uint8_t numerator, uint8_t denominator)
{
    return MakeFieldStyle(numerator ? numerator : 4, denominator ? denominator : 4);
}

std::string Padded(int32_t value, int width)
{
    std::string text = std::to_string(value);
    // Width 3 turns 5 into 005 and 42 into 042, and width 2 turns 5 into 05. Longer numbers are
    // not cut.
    if (width >= 3 && value < 10)
        return "00" + text;
    if (value < (width >= 3 ? 100 : 10))
        return "0" + text;
    return text;
}

}  // namespace

// ---- TTaktArtFeld ----

TTaktArtFeld::TTaktArtFeld(int32_t beginTick, int32_t endTick, uint16_t fieldStyle, int32_t firstBar,
                           int32_t lastBar, int32_t aufteilung)
    : beginC(beginTick), endC(endTick), Numerator(StyleNumerator(fieldStyle)),
      Denominator(StyleDenominator(fieldStyle)), Aufteilung(aufteilung), FirstNum(firstBar), LastNum(lastBar)
{
    // Uses the global resolution for now; a list recomputes the length with its own when the field
    // is added.
    ComputeTicksPerBar();
}

void TTaktArtFeld::ComputeTicksPerBar()
{
    ComputeTicksPerBar(TickerResolution.Whole);
}

void TTaktArtFeld::ComputeTicksPerBar(int32_t wholeTicks)
{
    // The division comes first and drops any fraction of a tick. With 1920 ticks to the whole
    // note, 6/8 gives 240 * 6 = 1440. A zero denominator gives length 0, which the lookups pass
    // through Divisor.
    TicksPerBar = Denominator ? int32_t(wholeTicks / Denominator) * Numerator : 0;
}

// The bar length follows the global resolution here, so a list with its own must call
// ComputeTicksPerBar(Whole()) afterwards, as AddField does.
void TTaktArtFeld::SetFieldStyle(uint16_t style)
{
    Numerator = StyleNumerator(style);
    Denominator = StyleDenominator(style);
    ComputeTicksPerBar();
}

std::unique_ptr<TTaktArtFeld> TTaktArtFeld::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag, not tested
    const int32_t beginTick = reader.ReadInt32Raw();
    const int32_t endTick = reader.ReadInt32Raw();
    const uint8_t numerator = reader.ReadByte();
    const uint8_t denominator = reader.ReadByte();
    const int32_t firstBar = ReadFileWidthRaw(reader, true);
    const int32_t lastBar = ReadFileWidthRaw(reader, true);
    CheckFieldRanges(beginTick, endTick, firstBar, lastBar);
    // The binary record holds no Aufteilung, so it starts at 0.
    return std::make_unique<TTaktArtFeld>(beginTick, endTick, UsableStyle(numerator, denominator), firstBar,
                                          lastBar, 0);
}

// The fields go out in the order CreateFromReader reads them. Aufteilung and Pausen are not part
// of this form and survive in the text form only.
void TTaktArtFeld::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtTaktArtFeld);
    writer.WriteInt32Raw(beginC);
    writer.WriteInt32Raw(endC);
    writer.WriteByte(Numerator);
    writer.WriteByte(Denominator);
    WriteVersionedInt(writer, FirstNum);
    WriteVersionedInt(writer, LastNum);
}

void TTaktArtFeld::ReadText(const std::vector<std::string> &lines, int &index)
{
    const int n = int(lines.size());
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (LineHas(line, "</TaktArtField>"))
            break;
        GetIntKey(line, " beginC=", beginC);
        GetIntKey(line, " endC=", endC);
        GetIntKey(line, " Aufteilung=", Aufteilung);
        GetIntKey(line, " Pausen=", Pausen);
        GetIntKey(line, " FirstNum=", FirstNum);
        GetIntKey(line, " LastNum=", LastNum);
        if (LineHas(line, " FieldStyle=")) {
            std::string value = TextAfterFirst(line, " FieldStyle=");
            const size_t slash = value.find('/');
            // The view points into value, which must outlive both SignaturePart calls.
            const std::string_view text(value);
            const uint8_t numerator = SignaturePart(text.substr(0, slash));
            // Without a slash the denominator is 0, which UsableStyle replaces by 4, so a text of
            // 3 reads as 3/4.
            const uint8_t denominator =
                slash == std::string_view::npos ? 0 : SignaturePart(text.substr(slash + 1));
            SetFieldStyle(UsableStyle(numerator, denominator));
        }
    }
    // Leaves index on the closing tag or on the last line, and never before where it began.
    index = std::max(index, std::min(i, n - 1));
    CheckFieldRanges(beginC, endC, FirstNum, LastNum);
}

void TTaktArtFeld::WriteText(std::vector<std::string> &lines, const std::string &prefix) const
{
    lines.push_back(prefix + "<TaktArtField>");
    lines.push_back(prefix + " beginC=" + std::to_string(beginC));
    lines.push_back(prefix + " endC=" + std::to_string(endC));
    // 1028 is 4 * 256 + 4, the style of 4/4. It can be left out because the list's ReadText starts
    // each block with that style.
    if (FieldStyle() != 1028)
        lines.push_back(prefix + " FieldStyle=" + std::to_string(Numerator) + "/" + std::to_string(Denominator));
    PutIntKey(lines, prefix, " Aufteilung=", Aufteilung);
    PutIntKey(lines, prefix, " Pausen=", Pausen);
    lines.push_back(prefix + " FirstNum=" + std::to_string(FirstNum));
    lines.push_back(prefix + " LastNum=" + std::to_string(LastNum));
    lines.push_back(prefix + "</TaktArtField>");
}

// ---- TTaktArtListe: creation and file forms ----

TTaktArtListe::TTaktArtListe(uint16_t fieldStyle, int32_t ticksPerQuarter)
    : quarter_(ticksPerQuarter > 0 ? ticksPerQuarter : TickerResolution.Quarter)
{
    // One field covers the whole song, from tick 0 and bar 1 to an open end, so lookups on a new
    // map have a field to use.
    Add(std::make_unique<TTaktArtFeld>(0, NoTick, fieldStyle, 1, LastBarBuilt, 0));
}

void TTaktArtListe::Add(std::unique_ptr<TTaktArtFeld> field)
{
    // A field built elsewhere carries a length for the global resolution; it is replaced by one
    // for this map's.
    field->ComputeTicksPerBar(Whole());
    TWoxList::Add(std::move(field));
}

void TTaktArtListe::Insert(int index, std::unique_ptr<TTaktArtFeld> field)
{
    field->ComputeTicksPerBar(Whole());
    TWoxList::Insert(index, std::move(field));
}

// The beat used for counting positions is a half note over 2, an eighth over 8 and a quarter for
// other denominators.
int32_t TTaktArtListe::CountingBeat(uint8_t denominator) const
{
    if (denominator == 2)
        return 2 * quarter_;
    if (denominator == 8)
        return quarter_ / 2;
    return quarter_;
}

std::unique_ptr<TTaktArtListe> TTaktArtListe::CreateFromReader(ValueReader &reader)
{
    auto map = std::make_unique<TTaktArtListe>();
    map->ReadFrom(reader);
    return map;
}

void TTaktArtListe::ReadFrom(ValueReader &reader)
{
    ClearItems();
    // The cursor holds an index into the list just emptied, so it must not be used by a later
    // NextBar.
    cursorNext_ = -1;
    StoredCount = reader.ReadWord();
    reader.ReadWord();   // capacity
    reader.ReadWord();
    for (int32_t i = 0; i < StoredCount; ++i)
        Add(TTaktArtFeld::CreateFromReader(reader));
    // A song's map always holds a field; a form without one reads as 4/4.
    if (Count() == 0)
        Add(std::make_unique<TTaktArtFeld>(0, NoTick, 1028, 1, LastBarBuilt, 0));
    // Joins neighbours of the same signature and derives start ticks from bar numbers, so the
    // range check below sees the final values.
    Normalize();
    // Fields whose bars go back give ticks before the song: the text reader refuses them too.
    for (int i = 0; i < Count(); ++i)
        CheckFieldRanges(Field(i)->beginC, Field(i)->endC, Field(i)->FirstNum, Field(i)->LastNum);
}

void TTaktArtListe::WriteTo(ValueWriter &writer) const
{
    WriteListHeader(writer, Count());
    for (int i = 0; i < Count(); ++i)
        Field(i)->WriteTo(writer);
}

void TTaktArtListe::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    ++index;
    while (index >= 0 && index < int(lines.size())) {
        const std::string &line = lines[size_t(index)];
        if (LineHas(line, closingTag))
            break;
        if (LineHas(line, "<TaktArtField>")) {
            // A new block each time, so a key missing from one block gets its default and not the
            // value of the block before.
            TTaktArtFeld block(0, 0, 1028, 1, 2, 0);
            block.ReadText(lines, index);
            const int32_t barCount = FitBar(int64_t(block.LastNum) - block.FirstNum + 1);
            TTaktArtFeld *field =
                AddField(block.beginC, block.FirstNum, barCount, block.FieldStyle(), block.Aufteilung);
            // AddField sets only provisional ends, or returns a field already at that bar, so the
            // values read are put in afterwards. The ends stay as the text gives them, since
            // Normalize is not called here.
            field->endC = block.endC;
            field->LastNum = block.LastNum;
            field->Pausen = block.Pausen;
        }
        ++index;
    }
}

void TTaktArtListe::WriteText(std::vector<std::string> &lines, const std::string &prefix) const
{
    for (int i = 0; i < Count(); ++i)
        Field(i)->WriteText(lines, prefix);
}

// ---- Field lookups ----

const TTaktArtFeld *TTaktArtListe::FieldForTick(int32_t tick) const
{
    // Finds the last field starting at or before the tick, or the first field when the tick lies
    // before it. The map must hold at least one field, which callers test first.
    int i = 0;
    while (i < Count() && Field(i)->beginC <= tick)
        ++i;
    return Field(std::max(i - 1, 0));
}

const TTaktArtFeld *TTaktArtListe::FieldContaining(int64_t value, bool byBar) const
{
    // Both ends belong to the field. Fields are tried from the front, so the first match wins if
    // ranges overlap.
    for (int i = 0; i < Count(); ++i) {
        const TTaktArtFeld *f = Field(i);
        const int64_t low = byBar ? f->FirstNum : f->beginC;
        const int64_t high = byBar ? f->LastNum : f->endC;
        if (low <= value && value <= high)
            return f;
    }
    // A value inside no field goes to the last one. The first is taken only if the last field ends
    // before it starts and the value lies strictly between the two.
    const TTaktArtFeld *last = Field(Count() - 1);
    const int64_t low = byBar ? last->FirstNum : last->beginC;
    const int64_t high = byBar ? last->LastNum : last->endC;
    return value > high && value < low ? Field(0) : last;
}

const TTaktArtFeld *TTaktArtListe::FieldForBar(int32_t bar) const
{
    // Field 0 is the fallback, so a bar before the first field is counted back from it.
    for (int i = Count() - 1; i > 0; --i)
        if (Field(i)->FirstNum <= bar)
            return Field(i);
    return Field(0);
}

// ---- Bars and ticks ----

void TTaktArtListe::BarInfo(int32_t bar, uint16_t &fieldStyle, int32_t &startTick)
{
    if (Count() == 0)
        return;
    int i = 0;
    // Stops at the first field starting after the bar, or at the last field. With fields from bars
    // 1, 5 and 9, bar 6 stops at index 2: the field from bar 5 is in force and next becomes 2. For
    // bar 9 no field follows and next stays -1.
    while (i < Count() - 1 && Field(i)->FirstNum <= bar)
        ++i;
    TTaktArtFeld *f = Field(i);
    int next = -1;
    if (f->FirstNum > bar) {
        next = i;
        f = Field(std::max(i - 1, 0));
    }
    // With 3/4 from bar 5 at tick 7680 and 1440 ticks per bar, bar 7 starts at 7680 + 2 * 1440 =
    // 10560. The cursor is set only afterwards, so an overflow leaves it as it was.
    const int32_t start = FitTick(f->beginC + Mul(int64_t(bar) - f->FirstNum, f->TicksPerBar));
    cursorBar_ = bar;
    cursorStart_ = start;
    cursorTicksPerBar_ = f->TicksPerBar;
    cursorStyle_ = f->FieldStyle();
    cursorNext_ = next;
    fieldStyle = cursorStyle_;
    startTick = start;
}

// Gives the same results as BarInfo but leaves the cursor alone, so it can be called in the middle
// of a NextBar loop.
void TTaktArtListe::BarSignature(int32_t bar, uint16_t &fieldStyle, int32_t &startTick) const
{
    if (Count() == 0)
        return;
    int i = 0;
    while (i < Count() - 1 && Field(i)->FirstNum <= bar)
        ++i;
    const TTaktArtFeld *f = Field(i);
    if (f->FirstNum > bar)
        f = Field(std::max(i - 1, 0));
    fieldStyle = f->FieldStyle();
    startTick = FitTick(f->beginC + Mul(int64_t(bar) - f->FirstNum, f->TicksPerBar));
}

void TTaktArtListe::BarInfoEx(int32_t bar, uint16_t &fieldStyle, int32_t &startTick, int32_t &aufteilung)
{
    if (Count() == 0)
        return;
    BarInfo(bar, fieldStyle, startTick);
    // On an empty map this is not reached, and all three outputs keep the caller's values.
    aufteilung = FieldForBar(bar)->Aufteilung;
}

// Needs a BarInfo call first to set the cursor. Fields must not be added or removed in between,
// because cursorNext_ is an index into the list.
void TTaktArtListe::NextBar(int32_t &bar, uint16_t &fieldStyle, int32_t &startTick)
{
    // Both new values are worked out before the cursor is touched, so an error thrown here leaves
    // it on the current bar.
    const int32_t nextBar = FitBar(int64_t(cursorBar_) + 1);
    const int32_t start = FitTick(int64_t(cursorStart_) + cursorTicksPerBar_);
    cursorBar_ = nextBar;
    cursorStart_ = start;
    if (cursorNext_ >= 0 && cursorNext_ < Count()) {
        TTaktArtFeld *f = Field(cursorNext_);
        // The upcoming field takes over once the counted start reaches it; until then the bars go
        // on with the old length and style.
        if (f->beginC <= start) {
            // A field that begins inside the counted bar starts a bar of its
            // own, as BarToTick and Renumber count it.
            cursorStart_ = f->beginC;
            cursorTicksPerBar_ = f->TicksPerBar;
            cursorStyle_ = f->FieldStyle();
            cursorNext_ = cursorNext_ + 1 < Count() ? cursorNext_ + 1 : -1;
        }
    } else {
        cursorNext_ = -1;
    }
    bar = cursorBar_;
    fieldStyle = cursorStyle_;
    startTick = cursorStart_;
}

// Works out the position as BarInfo does but keeps it in the walk's own members, so a walk does
// not disturb the map's cursor. Must come before Next.
void TBarWalk::Start(int32_t bar, uint16_t &fieldStyle, int32_t &startTick)
{
    const int count = map_.Count();
    if (count == 0)
        return;
    int i = 0;
    while (i < count - 1 && map_.Field(i)->FirstNum <= bar)
        ++i;
    const TTaktArtFeld *f = map_.Field(i);
    // Cleared first, so that an index from an earlier Start is not used again when no field
    // follows.
    next_ = -1;
    if (f->FirstNum > bar) {
        next_ = i;
        f = map_.Field(std::max(i - 1, 0));
    }
    bar_ = bar;
    start_ = FitTick(f->beginC + Mul(int64_t(bar) - f->FirstNum, f->TicksPerBar));
    ticksPerBar_ = f->TicksPerBar;
    style_ = f->FieldStyle();
    fieldStyle = style_;
    startTick = start_;
}

void TBarWalk::Next(int32_t &bar, uint16_t &fieldStyle, int32_t &startTick)
{
    bar_ = FitBar(int64_t(bar_) + 1);
    start_ = FitTick(int64_t(start_) + ticksPerBar_);
    if (next_ >= 0 && next_ < map_.Count()) {
        const TTaktArtFeld *f = map_.Field(next_);
        if (f->beginC <= start_) {
            // As NextBar: a field that begins inside the counted bar starts a bar of its own.
            start_ = f->beginC;
            ticksPerBar_ = f->TicksPerBar;
            style_ = f->FieldStyle();
            // At most one field is taken up per step; -1 means the current one runs on without a
            // further change.
            next_ = next_ + 1 < map_.Count() ? next_ + 1 : -1;
        }
    } else {
        next_ = -1;
    }
    bar = bar_;
    fieldStyle = style_;
    startTick = start_;
}

int32_t TTaktArtListe::BarToTick(int32_t bar) const
{
    // An empty map and bars from BarLimit up give tick 0, so 0 is not proof of the first bar.
    if (Count() == 0 || bar >= BarLimit)
        return 0;
    const TTaktArtFeld *f = FieldForBar(bar);
    return FitTick(f->beginC + Mul(int64_t(bar) - f->FirstNum, f->TicksPerBar));
}

void TTaktArtListe::TickToBar(int32_t tick, int32_t &bar, int32_t &barStart) const
{
    if (Count() == 0)
        return;
    const TTaktArtFeld *f = FieldForTick(tick);
    // Divisor keeps a bar length of 0 from causing a division by zero.
    const int64_t length = Divisor(f->TicksPerBar);
    // For tick 10000 in a 3/4 field from bar 5 at 7680 with 1440 ticks per bar, 2320 / 1440 gives
    // 1 whole bar: bar 6, starting at 9120.
    const int64_t bars = (int64_t(tick) - f->beginC) / length;
    barStart = FitTick(f->beginC + bars * length);
    bar = FitBar(f->FirstNum + bars);
}

int32_t TTaktArtListe::BarAtTick(int32_t tick) const
{
    // On an empty map TickToBar leaves these starting values alone, so the result is bar 1.
    int32_t bar = 1, start = 0;
    TickToBar(tick, bar, start);
    return bar;
}

void TTaktArtListe::SnapTick(int32_t tick, bool beatMode, int32_t &bar, int32_t &snapped) const
{
    if (Count() == 0)
        return;
    const TTaktArtFeld *f = FieldForTick(tick);
    const int64_t barLength = Divisor(f->TicksPerBar);
    // In beat mode the grid is the denominator's own note, 240 ticks for 6/8 with 1920 to the
    // whole note. This is not always the beat CountingBeat gives.
    const int64_t unit =
        beatMode ? Divisor(f->Denominator ? Whole() / f->Denominator : 0) : barLength;
    // Rounds to the nearest grid point, halves to the even one. With bars of 1920 ticks, an offset
    // of 960 snaps to 0 and 2880 snaps to 3840, so the result can lie behind the tick.
    const double units = std::nearbyint(double(int64_t(tick) - f->beginC) / double(unit));
    const int64_t result = f->beginC + int64_t(units) * unit;
    snapped = FitTick(result);
    bar = FitBar(f->FirstNum + (result - f->beginC) / barLength);
}

void TTaktArtListe::TickToBarBeatTick(int32_t tick, int32_t &bar, int32_t &beat, int32_t &rest) const
{
    // Zeros are set first and are what an empty map returns.
    bar = beat = rest = 0;
    if (Count() == 0)
        return;
    const TTaktArtFeld *f = FieldContaining(tick, false);
    const int64_t barLength = Divisor(f->TicksPerBar);
    const int64_t unit = Divisor(CountingBeat(f->Denominator));
    const int64_t d = int64_t(tick) - f->beginC;
    // In 4/4 with 480 ticks per quarter, tick 2500 is one bar of 1920 and 580 ticks: bar 2, beat
    // 2, rest 100. Bars and beats count from 1, the rest from 0.
    const int64_t inBar = d % barLength;
    bar = FitBar(d / barLength + f->FirstNum);
    beat = int32_t(inBar / unit + 1);
    rest = int32_t(inBar - (beat - 1) * unit);
}

int32_t TTaktArtListe::BarBeatTickToTick(int32_t bar, int32_t beat, int32_t offset) const
{
    if (Count() == 0)
        return 0;
    const TTaktArtFeld *f = FieldContaining(bar, true);
    const int64_t unit = Divisor(CountingBeat(f->Denominator));
    // Beats run up to what the bar holds; short bars still accept up to 4
    // (8 for eighth beats), which point into the following bar.
    const int64_t beatsInBar = (Divisor(f->TicksPerBar) + unit - 1) / unit;
    const int64_t lastBeat = std::max<int64_t>(f->Denominator == 8 ? 8 : 4, beatsInBar);
    // A beat beyond the limit falls back to beat 1 and is not carried into later bars: beat 7 in
    // 6/4 becomes 1.
    const int64_t b = beat > lastBeat ? 1 : beat;
    // An offset may fill a half-note beat, not only a quarter.
    const int64_t longestOffset = std::max<int64_t>(quarter_, unit);
    const int64_t o = offset > longestOffset ? 0 : offset;
    // Reverses TickToBarBeatTick: bar 2, beat 2, offset 100 in 4/4 gives 1920 + 480 + 100 = 2500.
    return FitTick(f->beginC + Mul(int64_t(bar) - f->FirstNum, f->TicksPerBar) + Mul(b - 1, unit) + o);
}

std::string TTaktArtListe::PositionText(int32_t tick) const
{
    int32_t bar = 0, beat = 0, rest = 0;
    TickToBarBeatTick(tick, bar, beat, rest);
    return Padded(bar, 2) + ":" + Padded(beat, 2) + ":" + Padded(rest, 3);
}

int32_t TTaktArtListe::BarLengthTicks(int32_t bar)
{
    if (Count() == 0)
        return 0;
    uint16_t style = 0;
    int32_t start = 0;
    // This moves the map's cursor, so a NextBar loop would go on from this bar afterwards.
    BarInfo(bar, style, start);
    return StyleNumerator(style) * CountingBeat(StyleDenominator(style));
}

// ---- Fields ----

int TTaktArtListe::FieldIndexAtTick(int32_t tick) const
{
    // Unlike FieldForTick, a tick before the first field gives -1 and not the first field.
    for (int i = Count() - 1; i >= 0; --i)
        if (Field(i)->beginC <= tick)
            return i;
    return -1;
}

int TTaktArtListe::FieldIndexAfter(int32_t tick) const
{
    for (int i = 0; i < Count(); ++i)
        if (Field(i)->beginC > tick)
            return i;
    return -1;
}

const TTaktArtFeld *TTaktArtListe::FieldAtTick(int32_t tick) const
{
    const int i = FieldIndexAtTick(tick);
    return i >= 0 ? Field(i) : nullptr;
}

TTaktArtFeld *TTaktArtListe::FieldAtTick(int32_t tick)
{
    const int i = FieldIndexAtTick(tick);
    return i >= 0 ? Field(i) : nullptr;
}

const TTaktArtFeld *TTaktArtListe::NextFieldAfter(int32_t tick) const
{
    const int i = FieldIndexAfter(tick);
    return i >= 0 ? Field(i) : nullptr;
}

TTaktArtFeld *TTaktArtListe::NextFieldAfter(int32_t tick)
{
    const int i = FieldIndexAfter(tick);
    return i >= 0 ? Field(i) : nullptr;
}

int TTaktArtListe::CountFieldsInRange(int32_t fromTick, int32_t toTick) const
{
    int n = 0;
    // The start of the range counts and its end does not, so adjoining ranges count no field
    // twice.
    for (int i = 0; i < Count(); ++i)
        if (Field(i)->beginC >= fromTick && Field(i)->beginC < toTick)
            ++n;
    return n;
}

bool TTaktArtListe::SameSignatureInBars(int32_t fromBar, int32_t toBar) const
{
    const TTaktArtFeld *first = nullptr;
    for (int i = 0; i < Count(); ++i) {
        const TTaktArtFeld *f = Field(i);
        // Only fields lying wholly within the bars are compared; one that reaches over either end
        // is passed over. With no field or just one left, the answer is true.
        if (f->FirstNum < fromBar || f->LastNum > toBar)
            continue;
        if (!first)
            first = f;
        else if (!f->SameSignature(*first))
            return false;
    }
    return true;
}

void TTaktArtListe::InsertSorted(std::unique_ptr<TTaktArtFeld> field)
{
    int i = 0;
    // A field starting at the same tick as existing ones goes in behind them.
    while (i < Count() && Field(i)->beginC <= field->beginC)
        ++i;
    Insert(i, std::move(field));
}

TTaktArtFeld *TTaktArtListe::AddField(int32_t startTick, int32_t firstBar, int32_t barCount, uint16_t fieldStyle,
                                      int32_t aufteilung)
{
    // The list is kept in order of first bars, so this stops at the field of that bar or at the
    // place for a new one.
    int i = 0;
    while (i < Count() && Field(i)->FirstNum < firstBar)
        ++i;
    // A field beginning at the bar takes the signature, so that one field
    // stays in force there.
    if (i < Count() && Field(i)->FirstNum == firstBar) {
        // For a field already at the bar only the signature changes; startTick, barCount and
        // aufteilung are not used.
        TTaktArtFeld *f = Field(i);
        if (f->FieldStyle() != fieldStyle) {
            f->SetFieldStyle(fieldStyle);
            f->ComputeTicksPerBar(Whole());
        }
        return f;
    }
    // Last bar and end tick are provisional. ReadText overwrites them with its own values, and
    // SetSignatureAt has Normalize compute them after inserting a change.
    const int32_t lastBar = FitBar(int64_t(firstBar) + barCount);
    Insert(i, std::make_unique<TTaktArtFeld>(startTick, 0, fieldStyle, firstBar, lastBar, aufteilung));
    return Field(i);
}

// A zero part of the signature means that part stays as it is: 0/8 set in a 6/4 bar gives 6/8.
void TTaktArtListe::SetSignatureAt(int32_t tick, uint16_t fieldStyle)
{
    uint8_t numerator = StyleNumerator(fieldStyle);
    uint8_t denominator = StyleDenominator(fieldStyle);
    if (Count() == 0) {
        AddField(0, 1, ProvisionalBars, UsableStyle(numerator, denominator), 0);
        return;
    }
    // Tick 0 belongs to the first field, which is changed in place; its start and bar numbers
    // stay.
    if (tick == 0) {
        TTaktArtFeld *f = Field(0);
        f->SetFieldStyle(MakeFieldStyle(numerator ? numerator : f->Numerator,
                                        denominator ? denominator : f->Denominator));
        f->ComputeTicksPerBar(Whole());
        return;
    }
    int32_t bar = 1, snapped = 0;
    // A change can only stand on a bar line, so the tick is first moved to the nearest one.
    SnapTick(tick, false, bar, snapped);
    uint16_t current = 0;
    int32_t start = 0;
    BarInfo(bar, current, start);
    const uint16_t style = MakeFieldStyle(numerator ? numerator : StyleNumerator(current),
                                          denominator ? denominator : StyleDenominator(current));
    // Nothing is inserted when the bar already has this signature, as the field would only be
    // merged away again.
    if (style == current)
        return;
    AddField(start, bar, ProvisionalBars, style, 0);
    // Gives the new field and those behind it ticks that match their bar numbers, and drops a
    // following field of the same signature.
    Normalize();
}

void TTaktArtListe::ResetFrom(int32_t tick, int32_t numerator, int32_t denominator)
{
    if (numerator < 0 || numerator > 255 || denominator < 0 || denominator > 255)
        throw ERangeError(ErrorText(14224, "Taktart außerhalb des Bereichs: %1",
                                     std::to_string(numerator) + "/" + std::to_string(denominator)));
    // Runs backwards so that a deletion does not shift the indices still to be visited.
    for (int i = Count() - 1; i >= 0; --i)
        if (Field(i)->beginC >= tick)
            DeleteItem(i);
    // Ticks before the first field would leave no field at all.
    if (tick <= 0)
        Add(std::make_unique<TTaktArtFeld>(0, NoTick, MakeFieldStyle(uint8_t(numerator), uint8_t(denominator)), 1,
                                           LastBarBuilt, 0));
}

void TTaktArtListe::ShiftFieldsFrom(int32_t bar, int32_t delta, uint16_t fieldStyle)
{
    uint16_t style = 0;
    int32_t start = 0;
    // Only the start tick of the bar is needed here, though the call also moves the cursor. On an
    // empty map start stays 0.
    BarInfo(bar, style, start);
    for (int i = 0; i < Count(); ++i) {
        TTaktArtFeld *f = Field(i);
        // A field exactly at the insertion point moves only if its signature differs from
        // fieldStyle; with the same one it stays, and its range then takes in the added ticks.
        // Only beginC changes, and Renumber can derive bar numbers and ends from it.
        if (f->beginC > start || (f->beginC == start && f->FieldStyle() != fieldStyle))
            f->beginC = FitTick(int64_t(f->beginC) + delta);
    }
}

void TTaktArtListe::PullFieldsBack(int32_t bar, int32_t delta)
{
    uint16_t style = 0;
    int32_t start = 0;
    // Bar 1 needs no lookup, because start is already 0.
    if (bar != 1)
        BarInfo(bar, style, start);
    for (int i = 0; i < Count(); ++i) {
        TTaktArtFeld *f = Field(i);
        // A field at the start of the bar stays; those behind it move back by delta.
        if (f->beginC > start)
            f->beginC = FitTick(int64_t(f->beginC) - delta);
    }
}

// Takes the start ticks as given and counts the bars between them, the opposite direction to
// Normalize. Fields must be in tick order.
void TTaktArtListe::Renumber()
{
    if (Count() == 0)
        return;
    Field(0)->FirstNum = 1;
    for (int i = 1; i < Count(); ++i) {
        TTaktArtFeld *prev = Field(i - 1);
        TTaktArtFeld *cur = Field(i);
        const double length = prev->Denominator
                                  ? std::nearbyint(double(Whole()) / prev->Denominator * prev->Numerator)
                                  : 0.0;
        const int64_t barLength = Divisor(int64_t(length));
        prev->endC = FitTick(int64_t(cur->beginC) - 1);
        // With bars of 1920 ticks from tick 0 and a change at 4000, the span holds 2 bars and 160
        // ticks, so 3 bars count: the first field ends at 3999 with bar 3 and the next starts with
        // bar 4.
        const int64_t span = int64_t(cur->beginC) - prev->beginC;
        // A partial bar before a change counts as a whole bar.
        const int64_t bars = span / barLength + (span % barLength != 0 ? 1 : 0);
        prev->LastNum = FitBar(prev->FirstNum + bars - 1);
        cur->FirstNum = FitBar(int64_t(prev->LastNum) + 1);
    }
    // No field follows the last one, so its end is open.
    Field(Count() - 1)->endC = NoTick;
    Field(Count() - 1)->LastNum = LastBarBuilt;
}

// Takes the first bars as given and works forwards, because the start computed for one field is
// the base for the next.
void TTaktArtListe::Normalize()
{
    int i = 1;
    while (i < Count()) {
        TTaktArtFeld *prev = Field(i - 1);
        TTaktArtFeld *cur = Field(i);
        if (cur->SameSignature(*prev)) {
            // The index stays, since the next field has moved into this place and must be compared
            // with the same predecessor.
            DeleteItem(i);
            continue;
        }
        // With 4/4 from tick 0 and bar 1, 1920 ticks per bar and a change at bar 5, the end is 4 *
        // 1920 - 1 = 7679, the last bar 4 and the next start 7680.
        prev->endC = FitTick(prev->beginC + Mul(int64_t(cur->FirstNum) - prev->FirstNum, prev->TicksPerBar) - 1);
        prev->LastNum = FitBar(int64_t(cur->FirstNum) - 1);
        cur->beginC = FitTick(int64_t(prev->endC) + 1);
        ++i;
    }
    if (Count() > 0) {
        Field(Count() - 1)->endC = NoTick;
        Field(Count() - 1)->LastNum = LastBarNormalized;
    }
}

// Bar numbers stay and the ticks are laid end to end from 0, so FirstNum and LastNum must already
// be right. At 960 ticks per quarter, four 4/4 bars of 3840 end at 15359.
void TTaktArtListe::RecalcTicks(int32_t ticksPerQuarter)
{
    if (ticksPerQuarter < 1)
        throw ERangeError(ErrorText(1226, "Ungültige Auflösung: %1", std::to_string(ticksPerQuarter)));
    quarter_ = ticksPerQuarter;
    int64_t running = 0;
    for (int i = 0; i < Count(); ++i) {
        TTaktArtFeld *f = Field(i);
        f->TicksPerBar = f->Denominator ? FitTick(Mul((4 * int64_t(ticksPerQuarter)) / f->Denominator, f->Numerator))
                                        : 0;
        f->beginC = FitTick(running);
        if (i == Count() - 1 && f->endC == NoTick)
            break;   // the open end of the map stays open
        f->endC = FitTick(f->beginC + Mul(int64_t(f->LastNum) - f->FirstNum + 1, f->TicksPerBar) - 1);
        running = int64_t(f->endC) + 1;
    }
}

void TTaktArtListe::CopyFrom(const TTaktArtListe &source)
{
    // The source must be another map, since its fields would be gone after this.
    ClearItems();
    for (int i = 0; i < source.Count(); ++i)
        TWoxList::Add(std::make_unique<TTaktArtFeld>(*source.Field(i)));
    quarter_ = source.quarter_;
    // A cursor set on the old fields means nothing for the copied ones, so NextBar needs a new
    // BarInfo call first.
    cursorBar_ = 0;
    cursorStart_ = 0;
    cursorTicksPerBar_ = 0;
    cursorStyle_ = 0;
    cursorNext_ = -1;
}
