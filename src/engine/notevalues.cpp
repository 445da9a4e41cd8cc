// From note events to written notes, rests and ties: snapping starts and
// ends to the bar's beat structure, cutting notes at beats and note groups,
// filling gaps with rests.
#include "engine/barnotes.h"

#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "song/events/attributekinds.h"
#include "song/events/midimsg.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {


bool NEasy(const TPrintSectionData *s) { return s && s->NEasy; }
bool NDouble(const TPrintSectionData *s) { return s && s->NDouble; }

bool IsRest(const TNoteItem &item) { return item.HasFlag(nfHidden); }
bool IsOpen(const TNoteItem &item) { return item.EndTick == 0 && !IsRest(item) && !item.HasFlag(nfNoHitTest); }

// The code of a tuplet piece whose length differs from the table's by the
// rounding of the tuplet grid (at most a tick per note).
uint8_t NearTupletCode(const TNoteValues &values, int32_t length)
{
    static constexpr uint8_t Tuplets[] = {vcHalfTriplet, vcQuarterTriplet, vcEighthTriplet, vcSixteenthTriplet};
    for (uint8_t code : Tuplets)
        if (std::abs(values.NoteValueLength(code) - length) <= 1)
            return code;
    return vcNone;
}

uint8_t ShortestFallbackCode(const TNoteValues &values, int32_t length)
{
    if (values.NoteValueLength(vcSixtyFourth) > 0 && values.NoteValueLength(vcSixtyFourth) <= length)
        return vcSixtyFourth;
    return vc128th;
}

}  // namespace

// ---- Snapping ----

int32_t TBarNotes::SnapToGrid(int32_t tick) const
{
    const int32_t grid = std::max(Grid, 1);
    const int64_t d = int64_t(tick) - BarStart;
    int64_t k = d / grid;
    const int64_t r2 = 2 * (d % grid);
    if (r2 > grid || (r2 == grid && (k & 1)))
        ++k;
    return int32_t(BarStart + k * grid);
}

int32_t TBarNotes::QuantizeStart(int32_t tick)
{
    const int32_t d = tick - BarStart;
    if (d < 0)
        return tick;
    if (HalfTripletBar() || QuarterTripletGroup(GroupIndex))
        return BarStart + RoundToGrid(d, 2, 3);
    if (OnEighthTripletGrid(d) && EighthTripletBeat(BeatIndex))
        return tick;
    if (!OnSixteenthTripletGrid(d) || !SixteenthTripletsIn(BeatIndex))
        return SnapToGrid(tick);
    const int32_t eighth = std::max<int32_t>(R().Eighth, 1);
    const int k = BeatLength == R().Quarter ? (d / eighth) % 2 : (d / eighth) % 3;
    return SixteenthTripletsAt(BeatIndex, k) ? tick : SnapToGrid(tick);
}

int32_t TBarNotes::QuantizeEnd(int32_t barStart, int32_t noteStart, int32_t end)
{
    LocateBeat(std::max(end - 1, BarStart));
    const int32_t d = end - barStart;
    // The grid of the end as a fraction num/den of a quarter, for tuplets.
    int32_t num = 0, den = 1;
    int32_t r;
    if (HalfTripletBar()) {
        num = 4, den = 3;
        r = barStart + RoundToGrid(d, num, den);
    } else if (QuarterTripletGroup(GroupIndex)) {
        num = 2, den = 3;
        r = barStart + RoundToGrid(d, num, den);
    } else if (EighthTripletBeat(BeatIndex)) {
        num = 1, den = 3;
        r = barStart + RoundToGrid(d, num, den);
        if (r < end && BeatLength == EndUnit)
            r = BeatStartOf(BeatIndex) + BeatLengthOf(BeatIndex);
    } else {
        const int32_t beatStart = BeatStartOf(BeatIndex);
        const int32_t eighth = std::max<int32_t>(R().Eighth, 1);
        const int k = BeatLength == R().Quarter ? ((end - beatStart) / eighth) % 2 : ((end - beatStart) / eighth) % 3;
        if (SixteenthTripletsIn(BeatIndex) && SixteenthTripletsAt(BeatIndex, k)) {
            num = 1, den = 6;
            r = barStart + RoundToGrid(d, num, den);
        } else {
            const uint32_t beat = BarStruct ? BarStruct->Beat(BeatIndex) : 0;
            int32_t unit = EndUnit;
            if (beat & bmJoinable)
                unit = R().Eighth;
            else if (beat & bmDottedFigure)
                unit = noteStart >= beatStart ? R().Sixteenth : EndUnit;
            unit = std::max(unit, 1);
            int32_t dd = d;
            if (Grid == R().ThirtySecond && R().Sixteenth > 0 && dd % R().Sixteenth != 0)
                dd = RoundToGrid(dd, 1, 4);
            int64_t q = dd / unit;
            const int64_t r2 = 2 * (dd % unit);
            if (r2 > unit || (r2 == unit && (q & 1)))
                ++q;
            r = int32_t(barStart + q * unit);
        }
    }
    // An end never reaches back to its start: at least the smallest value,
    // on a tuplet grid the next point of that grid.
    if (r <= noteStart) {
        if (num > 0) {
            const int32_t unitTicks = int32_t(int64_t(R().PPQ) * num / den);
            r = barStart + RoundToGrid(noteStart - barStart + std::max(unitTicks, 1), num, den);
        }
        if (r <= noteStart)
            r = noteStart + std::max(MinLength, 1);
    }
    return r;
}

// ---- Cutting notes into written pieces ----

int32_t TBarNotes::CutPointFor(int32_t start, int32_t end, bool keepExact, const TPrintSectionData *section)
{
    const int32_t nextBeat = BeatStartOf(BeatIndex) + BeatLengthOf(BeatIndex);
    if (HalfTripletBar())
        return start + R().HalfTriplet;
    if (QuarterTripletGroup(GroupIndex))
        return GroupStartOf(GroupIndex) + GroupLengthOf(GroupIndex);
    if (SixteenthTripletsIn(BeatIndex) && !EighthTripletBeat(BeatIndex)) {
        const int32_t beatStart = BeatStartOf(BeatIndex);
        // The nearest sixteenth-triplet step, on the exact grid of P/6 ticks.
        const int64_t p = std::max<int32_t>(R().PPQ, 1);
        const int32_t i = int32_t((12 * int64_t(start - beatStart) + p) / (2 * p));
        if (i <= 2)
            return beatStart + R().Eighth;
        if (i <= 5)
            return SixteenthTripletsAt(BeatIndex, 1) || SixteenthTripletsAt(BeatIndex, 2) ? beatStart + R().Quarter
                                                                                          : nextBeat;
        return nextBeat;
    }
    const int32_t length = end - start;
    if (keepExact && !EighthTripletBeat(BeatIndex) && FindValueCode(length, NDouble(section)) != vcNone)
        return end;
    const uint32_t beat = BarStruct ? BarStruct->Beat(BeatIndex) : 0;
    if (NEasy(section) && (beat & bmJoinable)) {
        const bool compound = Denominator() == 8 && (Numerator() == 6 || Numerator() == 9 || Numerator() == 12);
        if (!compound) {
            const bool keep = (length >= R().DottedQuarter && section->NEasy_P4O) ||
                              (length == R().Quarter && section->NEasy_4M) ||
                              (section->NDouble && length == R().DottedQuarter + R().DottedEighth);
            if (keep) {
                if (TimeSignature == 0x0404 && GroupCrossed(start, length) && start - BarStart == R().Eighth)
                    return BarStart + R().Half;
                return end;
            }
        }
    }
    return nextBeat;
}

int32_t TBarNotes::SplitAtBeats(int32_t start, int32_t end, bool keepExact, const TPrintSectionData *section,
                                uint8_t &code)
{
    const int32_t length = end - start;
    const bool allowDouble = NDouble(section);
    const int32_t offset = start - BarStart;
    code = vcNone;
    if (start == BarStart && end == BarEnd) {
        code = FindValueCode(length, allowDouble);
        if (code != vcNone)
            return length;
        int32_t b = GroupLengthOf(GroupIndex);
        // 9/8 and 6/4 bars filled by one note: dotted halves.
        if ((BarLength() == R().Whole + R().Eighth || BarLength() == R().Whole + R().Half) && b != length)
            b = R().DottedHalf;
        return std::min(b, length);
    }
    int32_t b = length;
    const int32_t groupEnd = GroupStartOf(GroupIndex) + GroupLengthOf(GroupIndex);
    if (end > groupEnd)
        b = groupEnd - start;
    if (keepExact && FindValueCode(length, allowDouble) != vcNone)
        return length;
    // Long values on a beat of a bar of halves or wholes stay whole.
    if ((Denominator() == 1 || (Denominator() == 2 && Numerator() >= 3)) &&
        (length == R().Whole || length == R().DottedHalf || length == R().Half))
        return length;
    if (TimeSignature == 0x0404) {
        if (length == R().DottedHalf && (offset == 0 || offset == R().Quarter))
            return length;
        if (NEasy(section) && section->NEasy_Half && length == R().Half && offset == R().Quarter)
            return length;
        if (allowDouble && length == R().DottedHalf + R().Eighth && offset == 0)
            return length;
        if (length == R().Quarter && (offset == R().Eighth || offset == R().Half + R().Eighth))
            return length;
    }
    if (BarLength() == R().Whole + R().Eighth && offset == 0 && length >= R().DottedHalf)
        return R().DottedHalf;
    if (BarLength() == R().Whole + R().Half) {
        const int g = GroupIndex;
        const int last = GroupIndexOf(end - 1);
        if (g <= 1 && last >= 2 && GroupCount() >= 3) {
            if (offset == 0)
                b = R().DottedHalf;
            else
                b = GroupStartOf(g + 1) - start;
        } else if (g != last) {
            b = length == R().DottedHalf && end == BarEnd ? length : GroupStartOf(last) - start;
        }
    }
    if (b < Grid && !OnSixteenthTripletGrid(b))
        b = std::min(Grid, length);
    return std::clamp(b, 1, length);
}

int32_t TBarNotes::FirstPiece(int32_t start, int32_t end, bool keepExact, const TPrintSectionData *section,
                              uint8_t &code)
{
    LocateBeat(start);
    const bool allowDouble = NDouble(section);
    const bool tripletContext = HalfTripletBar() || QuarterTripletGroup(GroupIndex) || EighthTripletBeat(BeatIndex) ||
                                SixteenthTripletsIn(BeatIndex);
    bool onBeat;
    if (HalfTripletBar() || QuarterTripletGroup(GroupIndex))
        onBeat = (start - BarStart) % std::max(BeatLength, 1) == 0;
    else
        onBeat = OnBeat(start);
    int32_t b;
    if (onBeat) {
        b = SplitAtBeats(start, end, keepExact, section, code);
    } else {
        const int32_t c = std::max(CutPointFor(start, end, keepExact, section), start + 1);
        b = std::min(c, end) - start;
    }
    b = std::clamp(b, 1, end - start);
    code = FindValueCode(b, allowDouble);
    if (code == vcNone && tripletContext)
        code = NearTupletCode(Values, b);
    if (code != vcNone)
        return b;
    // No written value has this length: the piece becomes the longest value
    // that fits, preferring whole beats when it starts on one, and the rest
    // of the note follows tied. Item length and written value agree.
    if (onBeat && b > BeatLengthOf(BeatIndex)) {
        for (int last = BeatIndexOf(start + b - 1); last > BeatIndex; --last) {
            const int32_t span = BeatStartOf(last) - start;
            const uint8_t c = FindValueCode(span, allowDouble);
            if (span > 0 && c != vcNone) {
                code = c;
                return span;
            }
        }
    }
    code = LongestValueCodeWithin(b, allowDouble);
    if (code == vcNone) {
        code = ShortestFallbackCode(Values, b);
        return b;
    }
    return NoteValueLength(code);
}

void TBarNotes::RecordFigure(int32_t endTick, uint8_t code)
{
    if (!BarStruct || code <= vcQuarter || code == vcNone)
        return;
    const int beat = BeatIndexOf(endTick);
    uint32_t &entry = BarStruct->Beat(beat);
    if (!(entry & (bmUntouched | bmFigureOpen)))
        return;
    switch (code) {
    case vcDottedEighth: case vcSixteenth: entry = bmDottedFigure; break;
    case vcEighth: entry = bmJoinable; break;
    case vcDottedSixteenth: case vcDottedThirtySecond: case vcThirtySecond: entry = bmShortFigure; break;
    default: return;
    }
    BarStruct->Group(GroupIndexOf(endTick)) |= gmFigureRecorded;
}

void TBarNotes::WriteNote(TNoteItem &item, int32_t end, bool continues, bool keepExact,
                          const TPrintSectionData *section, uint16_t extraFlags)
{
    const bool single = ItemSingle(item);
    keepExact = keepExact || single;
    // Continuation pieces start from a tie arriving from the left when the
    // first piece carries one in.
    const uint16_t pieceBase = (extraFlags & nfTiedFromPrevious) ? nfTiedFromPrevious : nfNoteStart;
    int32_t pos = item.Tick;
    TNoteItem *previous = nullptr;
    bool first = true;
    while (pos < end) {
        uint8_t code = vcNone;
        const int32_t length = FirstPiece(pos, end, keepExact, section, code);
        TNoteItem *piece;
        if (first) {
            piece = &item;
            piece->Flags = uint16_t((piece->Flags & ~(nfTiedToNext | nfLastPiece)) | extraFlags);
        } else {
            auto made = std::make_unique<TNoteItem>(item.Key, pos, item.SourceTick, 0, code,
                                                    uint16_t(pieceBase | nfNoteStart | nfContinuation), 0,
                                                    item.HeadMode);
            made->Step = item.Step;
            made->Source = item.Source;
            made->NoteAttr = item.NoteAttr;
            made->ArtikAttr = item.ArtikAttr;
            made->BowAttr = item.BowAttr;
            made->BowAttr13 = item.BowAttr13;
            made->MainAttr3 = item.MainAttr3;
            piece = made.get();
            Insert(InsertIndexFor(pos, item.Key), std::move(made));
        }
        piece->EndTick = pos + length - 1;
        piece->ValueCode = code;
        if (!IsRest(*piece))
            RecordFigure(piece->EndTick, code);
        if (previous)
            previous->Flags |= nfTiedToNext;
        previous = piece;
        pos += length;
        // A tail within the tolerance is not written: the note ends here.
        if (end - pos <= Tolerance && !continues)
            break;
        first = false;
    }
    if (previous && previous != &item)
        previous->Flags |= nfLastPiece;
    if (previous && continues) {
        previous->Flags |= nfTiedToNext;
    }
}

void TBarNotes::CloseNote(uint8_t key, int32_t end, bool tieAllowed, bool keepExact,
                          const TPrintSectionData *section, uint16_t extraFlags, bool quantize, int32_t nextOnset)
{
    if (end > BarEnd) {
        // A late note that sounds on belongs to the next bar.
        std::erase_if(pending_, [&](const TPendingStart &p) { return key == 255 || p.Key == key; });
    }
    FlushPending();
    for (int i = 0; i < Count(); ++i) {
        TNoteItem &item = *NoteItem(i);
        if (!IsOpen(item) || (key != 255 && item.Key != key))
            continue;
        int32_t e = quantize ? QuantizeEnd(BarStart, item.Tick, end) : end;
        bool continues = false;
        if (e > BarEnd || end > BarEnd) {
            const int32_t overrun = std::max(end, e) - BarEnd;
            continues = tieAllowed && TieCrossesBarLine(overrun, nextOnset);
            e = std::min(e, BarEnd);
        }
        if (e <= item.Tick)
            e = std::min(item.Tick + std::max(MinLength, 1), BarEnd);
        const bool exact = keepExact || ItemSingle(item);
        WriteNote(item, e, continues, exact, section, extraFlags);
    }
}

// ---- Note events ----

void TBarNotes::CutSoundingAt(int32_t tick, const TPrintSectionData *section)
{
    // The items stand in tick order: the walks stop at the tick. They start
    // at the first item before it that is open or sounds into it: the items
    // before that one are left as they are, where they are.
    // The tied ones among those are noted for the last walk.
    int first = 0;
    std::array<int, 32> tiedBefore;
    size_t tiedCount = 0;
    bool tiedAll = true;
    for (const int count = Count(); first < count; ++first) {
        const TNoteItem &item = *At(first);
        if (item.Tick >= tick || item.EndTick == 0 || item.EndTick >= tick)
            break;
        if (item.HasFlag(nfTiedToNext)) {
            if (tiedCount < tiedBefore.size())
                tiedBefore[tiedCount++] = first;
            else
                tiedAll = false;
        }
    }
    // Open notes that began earlier end here; the voice shows one sound at a time.
    for (int i = first; i < Count() && At(i)->Tick < tick; ++i) {
        TNoteItem &item = *At(i);
        if (IsOpen(item))
            WriteNote(item, tick, false, false, section, 0);
    }
    // Pieces written ahead past the tick go; the notes they belong to are
    // rewritten to end at the tick. Note starts at the tick form a chord.
    for (int i = Count() - 1; i >= 0 && At(i)->Tick >= tick; --i) {
        const TNoteItem &item = *At(i);
        if (item.Tick > tick || IsRest(item) || item.HasFlag(nfContinuation))
            DeleteItem(i);
    }
    for (int i = first; i < Count() && At(i)->Tick < tick; ++i) {
        TNoteItem &item = *At(i);
        if (item.EndTick == 0 || item.EndTick < tick)
            continue;
        if (IsRest(item)) {
            DeleteItem(i--);
            continue;
        }
        WriteNote(item, tick, false, false, section, 0);
    }
    // A tie that no longer reaches a piece is taken away. The items before
    // the first walked are the ones noted, as they were (unless too many).
    const int count = Count();
    const auto untieLoose = [&](int i) {
        TNoteItem &item = *At(i);
        if (!item.HasFlag(nfTiedToNext) || item.EndTick + 1 >= BarEnd || item.EndTick == 0)
            return;
        bool found = false;
        for (int j = i + 1; j < count && !found; ++j) {
            const TNoteItem &next = *At(j);
            found = next.Key == item.Key && next.Tick == item.EndTick + 1 && next.HasFlag(nfContinuation);
        }
        if (!found)
            item.Flags &= uint16_t(~(nfTiedToNext));
    };
    if (tiedAll)
        for (size_t k = 0; k < tiedCount; ++k)
            untieLoose(tiedBefore[k]);
    for (int i = tiedAll ? first : 0; i < count; ++i)
        untieLoose(i);
}

void TBarNotes::CloseGaps(int32_t tick, int32_t floor, const TPrintSectionData *section)
{
    if (BeamRests && section && section->NBInMid)
        return;
    if (CompoundBeat() && UnitKind != 0)
        return;
    // The chord that ends last before the tick.
    int last = FirstAtTick(tick) - 1;
    while (last >= 0 && (IsRest(*At(last)) || At(last)->EndTick == 0))
        --last;
    if (last < 0)
        return;
    TNoteItem &item = *NoteItem(last);
    const int32_t gapStart = item.EndTick + 1;
    const int32_t gap = tick - gapStart;
    if (gap <= 0 || item.EndTick < floor || item.HasFlag(nfTiedToNext))
        return;
    // Tuplet lengths within a tick: the grid points are rounded to ticks.
    if (QuarterTripletGroup(GroupIndex) && std::abs(gap - R().QuarterTriplet) <= 1)
        return;
    if (EighthTripletBeat(BeatIndex) && std::abs(gap - R().EighthTriplet) <= 1 && section && section->NBInBeam &&
        section->NBInMid)
        return;
    if (SixteenthTripletsIn(BeatIndex)) {
        const int32_t beatStart = BeatStartOf(BeatIndex);
        const int32_t eighth = std::max<int32_t>(R().Eighth, 1);
        if ((item.EndTick - beatStart) / eighth != (tick - 1 - beatStart) / eighth)
            return;
    }
    for (int i = FirstAtTick(item.Tick); i < Count() && NoteItem(i)->Tick == item.Tick; ++i) {
        TNoteItem &partner = *NoteItem(i);
        if (IsRest(partner) || partner.EndTick != item.EndTick)
            continue;
        const uint8_t code = FindValueCode(tick - partner.Tick, NDouble(section));
        if (code == vcNone)
            return;
        partner.EndTick = tick - 1;
        partner.ValueCode = code;
    }
}

int32_t TBarNotes::DetachedValueAt(int32_t start, int32_t sounding) const
{
    // The value a detached note stands for: on a quarter, eighth or half
    // beat, two beats within a beat group where it sounds clearly longer
    // than one, else the beat; a quarter or eighth of the beat where it
    // starts on one; each where it sounds at least half of it and less than
    // all of it.
    const int beat = BeatIndexOf(start);
    const int32_t beatStart = BeatStartOf(beat), beatLength = BeatLengthOf(beat);
    if (!DetachedNotes || EighthTripletBeat(beat) || SixteenthTripletsIn(beat) ||
        QuarterTripletGroup(GroupIndexOf(start)))
        return 0;
    const auto fits = [&](int32_t value) {
        return value > 0 && (start - beatStart) % value == 0 && 2 * sounding >= value && sounding < value &&
               start + value <= BarEnd && FindValueCode(value) != vcNone;
    };
    // Two beats never cross the middle of a bar of an even count of beats.
    const int32_t beats = beatLength > 0 ? (BarEnd - BarStart) / beatLength : 0;
    const bool twoBeats = beats % 2 == 1 || beat % 2 == 0;
    const bool plainBeat = beatLength == R().Quarter || beatLength == R().Eighth || beatLength == R().Half;
    if (plainBeat && start == beatStart) {
        // A dotted value within the two beats is a figure of its own.
        const uint8_t own = FindValueCode(sounding);
        const bool dotted = own == vcDottedQuarter || own == vcDottedEighth || own == vcDottedHalf;
        if (twoBeats && !dotted && 8 * sounding > 9 * beatLength && fits(2 * beatLength))
            return 2 * beatLength;
        if (fits(beatLength))
            return beatLength;
    }
    for (const int32_t unit : {int32_t(R().Quarter), int32_t(R().Eighth)})
        if (unit < beatLength && beatLength % unit == 0 && fits(unit))
            return unit;
    return 0;
}

bool TBarNotes::OnSixteenth(int32_t tick) const
{
    const int32_t sixteenth = std::max<int32_t>(R().Sixteenth, 1);
    const int32_t off = int32_t(((int64_t(tick) - BarStart) % sixteenth + sixteenth) % sixteenth);
    return std::min(off, sixteenth - off) <= std::max(R().PPQ / 480, 1);
}

void TBarNotes::WriteShortNoteAsBeat(int32_t next)
{
    // A note released early and silent at least up to the end of the value
    // it stands for (see DetachedValueAt): written at that value rather than
    // as the note and a rest that only fills it, with a staccato dot where it
    // sounds less than three quarters of it. A note entered on the grid keeps
    // its own value before a rest as long as that value, or where the value
    // is other than its beat.
    int last = FirstAtTick(next) - 1;
    while (last >= 0 && IsRest(*At(last)))
        --last;
    if (last < 0 || At(last)->EndTick == 0 || At(last)->HasFlag(nfTiedToNext | nfNoHitTest))
        return;
    // The note's first piece: back along the ties of its key.
    int first = last;
    for (int i = last - 1; i >= 0 && At(first)->HasFlag(nfContinuation | nfTiedFromPrevious); --i) {
        const TNoteItem &item = *At(i);
        if (!IsRest(item) && item.Key == At(first)->Key && item.EndTick + 1 == At(first)->Tick &&
            item.HasFlag(nfTiedToNext))
            first = i;
    }
    if (At(first)->HasFlag(nfTiedFromPrevious | nfContinuation))
        return;   // carried in from before the bar or an earlier piece
    const int32_t start = At(first)->Tick, end = At(last)->EndTick + 1;
    while (first > 0 && At(first - 1)->Tick == start)
        --first;
    // Every note from the start on is a piece of the chord, all ending together.
    for (int i = first; i < Count() && At(i)->Tick < next; ++i) {
        const TNoteItem &item = *At(i);
        if (IsRest(item))
            continue;
        if (item.EndTick == 0 || item.HasFlag(nfNoHitTest) || item.EndTick + 1 > end ||
            (item.Tick == start) == item.HasFlag(nfContinuation | nfTiedFromPrevious) ||
            (item.EndTick + 1 < end && !item.HasFlag(nfTiedToNext)))
            return;
    }
    const int32_t value = DetachedValueAt(start, end - start);
    if (value == 0 || start + value > next)
        return;
    // Played: struck off the sixteenths, or released off them (a staccato
    // a performer or a gate shortened).
    bool played = !OnSixteenth(At(first)->SourceTick);
    for (int i = first; i < Count() && At(i)->Tick == start && !played; ++i)
        played = std::find(releasedOffGrid_.begin(), releasedOffGrid_.end(), At(i)) != releasedOffGrid_.end();
    // A note entered on the grid keeps its value before a rest as long as
    // the value, and where the value is not its beat's.
    if (!played && (next - end >= value || value != BeatLengthOf(BeatIndexOf(start))))
        return;
    const uint8_t code = FindValueCode(value);
    // The pieces after the first, and the rests the value now holds, go.
    for (int i = Count() - 1; i > first; --i) {
        const TNoteItem &item = *At(i);
        if (item.Tick < next && item.Tick > start && (IsRest(item) || item.HasFlag(nfContinuation)))
            DeleteItem(i);
    }
    const bool staccato = 4 * (end - start) < 3 * value;
    for (int i = first; i < Count() && At(i)->Tick == start; ++i) {
        TNoteItem &item = *At(i);
        if (IsRest(item))
            continue;
        item.EndTick = start + value - 1;
        item.ValueCode = code;
        item.Flags = uint16_t(item.Flags & ~(nfTiedToNext | nfLastPiece));
        if (staccato)
            item.WrittenArtik = StaccatoArticulation;
    }
}

void TBarNotes::SplitAtFloor(int32_t floor, const TPrintSectionData *section)
{
    if (HalfTripletBar())
        return;
    for (int i = 0; i < Count() && At(i)->Tick < floor; ++i) {
        TNoteItem &item = *At(i);
        if (IsRest(item) || item.EndTick == 0 || item.EndTick < floor)
            continue;
        if (NEasy(section) && (section->NEasy_P4B || section->NEasy_P4O) && item.ValueCode == vcDottedQuarter)
            continue;
        if (NEasy(section) && section->NEasy_4M && item.ValueCode == vcQuarter)
            continue;
        if (NDouble(section) && IsDoubleDotted(item.ValueCode))
            continue;
        if (ItemSingle(item) && !EighthTripletBeat(BeatIndexOf(floor)))
            continue;
        const uint8_t firstCode = FindValueCode(floor - item.Tick);
        const uint8_t secondCode = FindValueCode(item.EndTick + 1 - floor);
        if (firstCode == vcNone || secondCode == vcNone)
            continue;
        auto second = std::make_unique<TNoteItem>(item.Key, floor, item.SourceTick, item.EndTick, secondCode,
                                                  uint16_t(nfNoteStart | nfContinuation |
                                                           (item.Flags & (nfTiedToNext | nfLastPiece))),
                                                  0, item.HeadMode);
        second->Step = item.Step;
        second->Source = item.Source;
        second->NoteAttr = item.NoteAttr;
        second->ArtikAttr = item.ArtikAttr;
        if (!second->HasFlag(nfTiedToNext))
            second->Flags |= nfLastPiece;
        item.EndTick = floor - 1;
        item.ValueCode = firstCode;
        item.Flags = uint16_t((item.Flags | nfTiedToNext) & ~nfLastPiece);
        Insert(InsertIndexFor(floor, item.Key), std::move(second));
    }
}

int32_t TBarNotes::LastClosedEnd(int32_t before) const
{
    int32_t end = BarStart;
    for (int i = 0, count = Count(); i < count && At(i)->Tick < before; ++i) {
        const TNoteItem &item = *At(i);
        if (item.EndTick == 0 && !IsRest(item))
            return before;   // still sounding: no gap
        end = std::max(end, item.EndTick + 1);
    }
    return end;
}

int32_t TBarNotes::EndBeforeRest(const TNoteItem &item, int32_t end, int32_t written, int32_t limit,
                                 const TPrintSectionData *section)
{
    // Only a played note, struck or released off the sixteenths: a note
    // entered with its value keeps it, also where a shortened gate ends it
    // a tick early.
    const int32_t sixteenth = R().Sixteenth, start = item.Tick;
    const auto onGrid = [&](int32_t tick) {
        const int32_t off = int32_t(((int64_t(tick) - BarStart) % sixteenth + sixteenth) % sixteenth);
        return std::min(off, sixteenth - off) <= std::max(R().PPQ / 480, 1);
    };
    limit = std::min(limit, BarEnd);
    if (sixteenth <= 0 || (onGrid(end) && onGrid(item.SourceTick)) || end <= start || end >= limit ||
        written >= limit || HalfTripletBar())
        return written;
    const int index = BeatIndexOf(end);
    if (QuarterTripletGroup(GroupIndexOf(end)) || EighthTripletBeat(index) || SixteenthTripletsIn(index))
        return written;
    const bool allowDouble = NDouble(section);
    // A quantized end on a beat is read right.
    if (written == BarEnd || OnBeat(written))
        return written;
    // Values longer than the beat the note starts on: shorter notes keep
    // the grid's value (or the staccato rule's).
    const int32_t beat = BeatLengthOf(BeatIndexOf(start));
    const auto plain = [&](int32_t length) {
        return length > beat && FindValueCode(length, allowDouble) != vcNone;
    };
    const int32_t beatStart = BeatStartOf(index), beatLength = BeatLengthOf(index);
    // Released a little early: held to the next beat or note where it
    // nearly fills the value it then has.
    const int32_t up = std::min(beatStart + beatLength, limit);
    if (plain(up - start) && (3 * (up - end) < beatLength || 8 * int64_t(end - start) > 7 * int64_t(up - start)))
        return std::max(up, written);
    // Held a little past a beat before a rest: a tie to a short piece
    // becomes the rest's.
    if (beatStart > start && FindValueCode(written - start, allowDouble) == vcNone && plain(beatStart - start) &&
        3 * (end - beatStart) < beatStart - start)
        return beatStart;
    return written;
}

void TBarNotes::NoteOn(uint8_t key, int32_t tick, TMidiMsg *source, uint8_t head, int32_t part,
                       const TPrintSectionData *section, bool singleNote)
{
    (void)singleNote;
    if (tick >= BarEnd || tick < BarStart)
        return;
    LocateBeat(tick);
    const int32_t at = QuantizeStart(tick);
    if (at >= BarEnd) {
        // The start snaps onto the bar end. Whether the note belongs here is
        // known only when it ends: a note that sounds on is written by the
        // next bar from its start, a short one stays in this bar's last step.
        pending_.push_back({key, tick, source, head, part, section});
        return;
    }
    WriteNoteOn(key, at, tick, source, head, part, section);
}

void TBarNotes::FlushPending()
{
    std::vector<TPendingStart> pending;
    pending.swap(pending_);
    for (const TPendingStart &p : pending) {
        const int32_t at = std::clamp(BarEnd - std::max(Grid, 1), BarStart, BarEnd - 1);
        WriteNoteOn(p.Key, at, p.Tick, p.Source, p.Head, p.Part, p.Section);
    }
}

void TBarNotes::WriteNoteOn(uint8_t key, int32_t at, int32_t tick, TMidiMsg *source, uint8_t head, int32_t part,
                            const TPrintSectionData *section)
{
    SetPickupStart(section);
    LocateBeat(at);

    CutSoundingAt(at, section);

    const int32_t floor = BeatFloor(at);
    if (at != floor) {
        CloseGaps(at, floor, section);
        SplitAtFloor(floor, section);
    }
    for (int i = FirstAtTick(at); i < Count() && NoteItem(i)->Tick == at; ++i) {
        const TNoteItem &item = *NoteItem(i);
        if (item.Key == key && !IsRest(item) && !item.HasFlag(nfContinuation) &&
            (item.Source == source || !item.Source))
            return;
    }

    WriteShortNoteAsBeat(at);
    // Rests before the note.
    int32_t gapStart = LastClosedEnd(at);
    if (PickupActive(section))
        gapStart = std::max(gapStart, RestStart);
    if (at > gapStart) {
        bool restInBeamAtStart = false, restsInBeam = false;
        if (section && section->NBInBeam) {
            if (section->NBInMid)
                restsInBeam = true;
            else if (section->NBInStart)
                restInBeamAtStart = restsInBeam = true;
        }
        AddRests(1, gapStart, section, restInBeamAtStart, restsInBeam, at - gapStart, BarEnd);
        LocateBeat(at);
    }

    auto made = std::make_unique<TNoteItem>(key, at, tick, 0, 0, nfNoteStart, 0, head);
    made->Source = source;
    made->CacheAttributes(part);
    TNoteItem *item = made.get();
    Insert(InsertIndexFor(at, key), std::move(made));
    // A chord partner already closed gives its end to the new note.
    for (int i = FirstAtTick(at); i < Count() && NoteItem(i)->Tick == at; ++i) {
        const TNoteItem &other = *NoteItem(i);
        if (&other != item && !IsRest(other) && other.EndTick > at) {
            item->EndTick = other.EndTick;
            item->ValueCode = other.ValueCode;
            item->Flags |= uint16_t(other.Flags & nfTiedToNext);
            break;
        }
    }
}

void TBarNotes::NoteOff(int32_t tick, bool quantize, bool matchKey, bool quantizeEnd, uint8_t key,
                        const TPrintSectionData *section, bool singleNote, int32_t nextNote)
{
    // A waiting late note that ends here stays in this bar.
    if (!matchKey || std::any_of(pending_.begin(), pending_.end(), [&](const TPendingStart &p) { return p.Key == key; }))
        FlushPending();
    TNoteItem *open = nullptr;
    for (int i = 0; i < Count() && !open; ++i)
        if (IsOpen(*NoteItem(i)) && (!matchKey || NoteItem(i)->Key == key))
            open = NoteItem(i);
    if (!open)
        return;
    int32_t end = tick;
    if (quantize)
        end = quantizeEnd ? QuantizeEnd(BarStart, open->Tick, tick) : QuantizeStart(tick);
    if (Count() == 0 && PickupActive(section))
        FillPickupRests(end, false);
    // Where the voice's next note is written.
    int32_t limit = BarEnd;
    if (nextNote >= 0 && nextNote < BarEnd) {
        LocateBeat(nextNote);
        limit = std::min(QuantizeStart(nextNote), BarEnd);
    }
    // A chord ends as a whole.
    for (int i = 0; i < Count(); ++i) {
        TNoteItem &item = *NoteItem(i);
        if (!IsOpen(item))
            continue;
        const bool exact = singleNote || ItemSingle(item);
        int32_t e = std::min(end, BarEnd);
        // A note released before the next beat is not rounded past it.
        const int beat = BeatIndexOf(item.Tick);
        const int32_t nextBeat = BeatStartOf(beat) + BeatLengthOf(beat);
        if (quantize && item.Tick != BeatStartOf(beat) && tick <= nextBeat && e > nextBeat)
            e = nextBeat;
        if (quantize && quantizeEnd && nextNote >= 0 && !exact)
            e = EndBeforeRest(item, tick, e, limit, section);
        if (e <= item.Tick)
            e = std::min(item.Tick + std::max(MinLength, 1), BarEnd);
        if (quantize && !OnSixteenth(tick))
            releasedOffGrid_.push_back(&item);
        WriteNote(item, e, false, exact, section, 0);
    }
}

// ---- Rests ----

void TBarNotes::AddRestItem(int32_t start, int32_t length, uint8_t code, uint16_t flags)
{
    auto rest = std::make_unique<TNoteItem>(69, start, start, start + length - 1, code, uint16_t(nfHidden | flags), 0, 0);
    // After every item at or before the start.
    int index = FirstAtTick(start);
    while (index < Count() && At(index)->Tick <= start)
        ++index;
    Insert(index, std::move(rest));
    if (code > vcEighth && code != vcNone && BarStruct)
        BarStruct->Beat(BeatIndexOf(start)) |= bmDottedFigure;
}

int32_t TBarNotes::RestPieceAt(int32_t pos, int32_t end, uint8_t splitWholeBar, const TPrintSectionData *section,
                               uint8_t &code)
{
    const int32_t gap = end - pos;
    if (!splitWholeBar && pos == BarStart && end == BarEnd) {
        code = vcWhole;
        return gap;
    }
    LocateBeat(pos);
    const bool allowDouble = NDouble(section);
    const int32_t beatStart = BeatStartOf(BeatIndex);
    const int32_t beatEnd = beatStart + BeatLengthOf(BeatIndex);
    int32_t piece;
    bool onBeat;
    if (HalfTripletBar() || QuarterTripletGroup(GroupIndex)) {
        onBeat = (pos - BarStart) % std::max(BeatLength, 1) == 0;
        piece = HalfTripletBar() ? R().HalfTriplet : GroupStartOf(GroupIndex) + GroupLengthOf(GroupIndex) - pos;
        if (onBeat)
            piece = GroupStartOf(GroupIndex) + GroupLengthOf(GroupIndex) - pos;
    } else {
        onBeat = pos == beatStart;
        if (!onBeat) {
            piece = beatEnd - pos;
            if (SixteenthTripletsIn(BeatIndex)) {
                const int32_t eighth = std::max<int32_t>(R().Eighth, 1);
                piece = std::min(beatEnd, beatStart + ((pos - beatStart) / eighth + 1) * eighth) - pos;
            }
        } else {
            piece = GroupStartOf(GroupIndex) + GroupLengthOf(GroupIndex) - pos;
            if (Denominator() == 2 && (Numerator() == 3 || Numerator() == 4) &&
                (gap == R().Whole || gap == R().DottedHalf || gap == R().Half))
                piece = gap;
        }
        // With half-note beats a rest starting inside a half ends with it:
        // the bar's middle stays visible.
        if (Denominator() == 2 && R().Half > 0) {
            const int32_t into = (pos - BarStart) % R().Half;
            if (into > 0)
                piece = std::min(piece, R().Half - into);
        }
    }
    piece = std::clamp(piece, 1, gap);
    code = FindValueCode(piece, allowDouble);
    if (code == vcNone && (HalfTripletBar() || QuarterTripletGroup(GroupIndex) || EighthTripletBeat(BeatIndex) ||
                           SixteenthTripletsIn(BeatIndex)))
        code = NearTupletCode(Values, piece);
    // A rest on a beat covers whole beats, so that the beats stay visible.
    if (onBeat && piece > BeatLengthOf(BeatIndex) && !HalfTripletBar() && !QuarterTripletGroup(GroupIndex)) {
        const bool plain = code != vcNone && !(CompoundBeat() ? code < vcDottedQuarter
                                                              : (code == vcDottedHalf || code == vcDottedQuarter ||
                                                                 IsDoubleDotted(code)));
        if (!plain) {
            for (int last = BeatIndexOf(pos + piece - 1); last > BeatIndex; --last) {
                const int32_t span = BeatStartOf(last) - pos;
                const uint8_t c = FindValueCode(span, false);
                if (c != vcNone && c != vcDottedHalf && (c != vcDottedQuarter || CompoundBeat())) {
                    code = c;
                    return span;
                }
            }
            code = vcNone;
            piece = BeatLengthOf(BeatIndex);
            code = FindValueCode(piece, false);
        }
    }
    if (code == vcDottedQuarter && !CompoundBeat() && pos == BarStart) {
        code = vcQuarter;
        return R().Quarter;
    }
    // Triplet rests split into the next shorter triplet value with NSplit3.
    if (section && section->NSplit3) {
        if (code == vcHalfTriplet && BeatLength == R().Half) {
            code = vcQuarterTriplet;
            return NoteValueLength(code);
        }
        if (code == vcQuarterTriplet && BeatLength == R().Quarter && !QuarterTripletGroup(GroupIndex) &&
            !section->SwingOn) {
            code = vcEighthTriplet;
            return NoteValueLength(code);
        }
    }
    if (code != vcNone)
        return NoteValueLength(code) <= piece + 1 ? piece : NoteValueLength(code);
    // The longest value not longer than the gap; the rest of it follows.
    if (piece <= Tolerance && gap <= Tolerance) {
        code = vcNone;
        return piece;
    }
    code = LongestValueCodeWithin(piece, false);
    if (code == vcNone) {
        code = piece > Tolerance ? ShortestFallbackCode(Values, piece) : uint8_t(vcNone);
        return piece;
    }
    return NoteValueLength(code);
}

void TBarNotes::AddRests(uint8_t splitWholeBar, int32_t start, const TPrintSectionData *section,
                         bool restInBeamAtStart, bool restsInBeam, int32_t length, int32_t barEnd)
{
    const int32_t end = std::min<int64_t>(int64_t(start) + length, std::min(barEnd, BarEnd));
    const int32_t savedEnd = BarEnd;
    int32_t pos = std::max(start, BarStart);
    bool first = true;
    // The whole-bar rest is judged against the end the caller gives.
    const bool wholeBar = !splitWholeBar && pos == BarStart && end == std::min(barEnd, savedEnd);
    while (pos < end) {
        uint8_t code = vcNone;
        int32_t piece;
        if (wholeBar && first) {
            code = vcWhole;
            piece = end - pos;
        } else {
            piece = RestPieceAt(pos, end, 1, section, code);
        }
        piece = std::clamp(piece, 1, end - pos);
        if (code != vcNone) {
            uint16_t flags = 0;
            if ((first && restInBeamAtStart) || (restsInBeam && code > vcDottedEighth))
                flags |= nfRestInBeam;
            // In a compound beat a short rest after a note stands inside the beam.
            LocateBeat(pos);
            if (CompoundBeat() && (code == vcEighth || code == vcSixteenth) && pos != BeatStartOf(BeatIndex)) {
                const int before = InsertIndexFor(pos, 0) - 1;
                const TNoteItem *previous = before >= 0 ? NoteItem(before) : nullptr;
                if (previous && !previous->HasFlag(nfHidden) && !ItemSingle(*previous))
                    flags |= nfRestInBeam;
            }
            AddRestItem(pos, piece, code, flags);
        }
        pos += piece;
        first = false;
    }
}

void TBarNotes::FillPickupRests(int32_t tick, bool toBarEnd)
{
    const int32_t end = toBarEnd ? BarEnd : tick;
    if (end - RestStart > 0)
        AddRests(1, RestStart, nullptr, false, false, end - RestStart, BarEnd);
}

void TBarNotes::FillRestsTo(uint8_t splitWholeBar, int32_t tick, const TPrintSectionData *section)
{
    if (Count() == 0 && PickupActive(section)) {
        FillPickupRests(tick, false);
        return;
    }
    int32_t from = LastClosedEnd(std::min(tick, BarEnd));
    if (PickupActive(section))
        from = std::max(from, RestStart);
    if (tick - from > 0)
        AddRests(splitWholeBar, from, nullptr, false, false, tick - from, std::min(tick, BarEnd));
}

void TBarNotes::CloseBar(const TPrintSectionData *section, bool singleNote)
{
    FlushPending();
    if (Count() == 0 && PickupActive(section)) {
        FillPickupRests(BarEnd, true);
        return;
    }
    CloseNote(255, BarEnd, true, singleNote, section, nfNoteStart, false);
}

// ---- Pieces from outside ----

TNoteItem *TBarNotes::AddPiece(uint8_t key, int32_t start, const TPrintSectionData *section, uint8_t head,
                               TMidiMsg *source, uint16_t flags, int32_t end, int32_t sourceTick)
{
    if (end != 0 && end == start)
        end = start + std::max(MinLength, 1);
    if ((end != 0 && end <= BarStart) || start >= BarEnd)
        return nullptr;
    start = std::max(start, BarStart);
    if (end != 0 && end <= start)
        end = std::min(start + std::max(MinLength, 1), BarEnd);
    auto made = std::make_unique<TNoteItem>(key, start, sourceTick, 0, 0, uint16_t(flags | nfNoteStart), 0, head);
    made->Source = source;
    TNoteItem *item = made.get();
    Insert(InsertIndexFor(start, key), std::move(made));
    if (end != 0) {
        LocateBeat(start);
        WriteNote(*item, std::min(end, BarEnd), false, false, section, 0);
    }
    return item;
}

void TBarNotes::ClearTieMark(TBarNoteObject &list, int32_t tick, uint8_t key)
{
    for (int i = 0; i < list.Count(); ++i) {
        TNoteItem *item = list.NoteItem(i);
        if (item->Tick == tick && item->Key == key)
            item->Flags &= uint16_t(~nfTiedToNext);
    }
}

void TBarNotes::AddDefaultContent(char symbol, uint16_t timeSignature)
{
    const int32_t numerator = std::max(timeSignature & 0xFF, 1);
    const bool eighths = (timeSignature >> 8) == 8;
    auto filler = [&](int32_t start, int32_t length, uint8_t code) {
        if (start >= BarEnd)
            return;
        length = std::min(length, BarEnd - start);
        Add(std::make_unique<TNoteItem>(0, start, start, start + length - 1, code, nfNoHitTest, 0, 0));
    };
    switch (symbol) {
    case 'n': case 'o':
        filler(BarStart, BarLength(), vcBarFiller);
        break;
    case 'q': case 'r':
        filler(BarStart, BarLength(), vcHalf);
        break;
    case 'p': {
        const int32_t unit = eighths ? R().Eighth : R().Quarter;
        for (int32_t i = 0; i < numerator; ++i)
            filler(BarStart + i * unit, unit, vcQuarter);
        break;
    }
    case 's': {
        const int32_t count = eighths ? numerator : 2 * numerator;
        for (int32_t i = 0; i < count; ++i)
            filler(BarStart + i * R().Eighth, R().Eighth, vcDottedQuarter);
        break;
    }
    default:
        break;
    }
}
