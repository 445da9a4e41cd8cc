// Where two voices of a staff meet: unison heads shared between neighbouring
// voices, and rests moved out of the way of the other voice's notes.
#include "foundation/tickresolution.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "song/events/attributekinds.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <utility>

namespace {

// Voice values of the note attribute that let a note share its head with the
// neighbouring voice; 9 and 13 give the head away in any case.
bool MayMerge(int32_t voice)
{
    return voice == 9 || voice == 10 || voice == 11 || voice == 13 || voice == 14 || voice == 15;
}

bool IsLongValue(uint8_t code) { return code == 1 || code == 2 || code == 3 || code == 4 || code == 7; }

int32_t TruncZoomed(double zoom, int32_t v) { return int32_t(std::trunc(v * zoom)); }

// How far a rest beside the other voice's notes moves off the middle of the
// staff at least, and off those notes where they reach past the middle: two
// spaces.
constexpr int32_t RestVoiceShift = 40;

// Groups of clefs that share a rest threshold: 2, 5, 10; 6; 7; all others.
int ClefGroup(uint8_t clef)
{
    switch (clef) {
    case 2: case 5: case 10: return 1;
    case 6: return 2;
    case 7: return 3;
    default: return 0;
    }
}

// The items a rest looks at: visible, from the tick on, within the rest and
// less than reach (a dotted quarter) after its start.
bool Considered(const TNoteItem &item, int32_t tick, int32_t length, int32_t reach)
{
    return !item.HasFlag(nfHidden) && item.Tick >= tick && int64_t(item.Tick) < int64_t(tick) + length &&
           item.Tick - tick < reach;
}
// The lowest and highest steps of the notes shorter than a quarter (value
// codes 9 to 98: flagged or beamed) struck before tick and still sounding at
// it, whose beams and flags reach over a rest there; 127 and 0 without one.
// A longer note's head stands clear of the rest.
std::pair<int32_t, int32_t> HeldStepsAt(const TBarNoteObject &notes, int32_t tick)
{
    int32_t lowest = 127, highest = 0;
    for (int i = 0; i < notes.Count() && notes.NoteItem(i)->Tick < tick; ++i)
        if (const TNoteItem &item = *notes.NoteItem(i); !item.HasFlag(nfHidden) && item.EndTick >= tick &&
                                                        item.ValueCode > 8 && item.ValueCode < NoValueCode) {
            lowest = std::min<int32_t>(lowest, item.Step);
            highest = std::max<int32_t>(highest, item.Step);
        }
    return {lowest, highest};
}

// Whether a voice rests at tick: a rest of its own starting at or before it
// and reaching to it.
bool RestsAt(const TBarNoteObject &notes, int32_t tick)
{
    for (int i = 0; i < notes.Count() && notes.NoteItem(i)->Tick <= tick; ++i)
        if (const TNoteItem &item = *notes.NoteItem(i); item.HasFlag(nfHidden) && item.Key != 0 && item.EndTick >= tick)
            return true;
    return false;
}

// Whole and half rests (value codes 0 to 4 and 7) hang from or sit on a staff
// line. Displaced, the line is 40 + offset units under the top line.
bool HangsOnALine(uint8_t code) { return code <= 4 || code == 7; }

// The multiple of unit at or under v, at or over v.
int32_t FloorTo(int32_t v, int32_t unit) { return v >= 0 ? v / unit * unit : -((-v + unit - 1) / unit * unit); }
int32_t CeilTo(int32_t v, int32_t unit) { return -FloorTo(-v, unit); }
// The same for a space (20 units).
int32_t SpaceFloor(int32_t v) { return FloorTo(v, 20); }
int32_t SpaceCeil(int32_t v) { return CeilTo(v, 20); }

// The offset of a whole or half rest of the upper voice over the other
// voice's notes, the highest at step highest (0: none), middle the step of
// the middle line: on the lowest line that keeps the rest's body a half space
// over their heads, a space over its own middle place at least (a whole rest
// from the top line, a half rest on the fourth).
int32_t UpperLineRestOffset(uint8_t code, int32_t highest, int32_t middle)
{
    const bool whole = code <= 1;
    int32_t line = whole ? 0 : 20;
    if (highest > 0) {
        const int32_t headTop = 40 - 10 * (highest - middle) - 10;
        line = std::min(line, SpaceFloor(headTop - 10 - (whole ? 10 : 0)));
    }
    return line - 40;
}

// The same for the lower voice under the other voice's notes, the lowest at
// step lowest (127: none): on the highest line that keeps its body a half
// space under their heads, on the second line at most (a whole rest hanging
// from it, a half rest on it).
int32_t LowerLineRestOffset(uint8_t code, int32_t lowest, int32_t middle)
{
    const bool whole = code <= 1;
    int32_t line = 60;
    if (lowest < 127) {
        const int32_t headBottom = 40 - 10 * (lowest - middle) + 10;
        line = std::max(line, SpaceCeil(headBottom + 10 + (whole ? 0 : 10)));
    }
    return line - 40;
}

}  // namespace

TNoteItem *HiddenItemAt(const TBarNoteObject &notes, int32_t tick, uint8_t valueCode)
{
    for (int i = 0; i < notes.Count(); ++i) {
        TNoteItem *item = notes.NoteItem(i);
        if (item->Tick == tick && item->HasFlag(nfHidden) && item->ValueCode == valueCode)
            return item;
    }
    return nullptr;
}

int32_t HighestStepFrom(const TBarNoteObject &notes, int32_t tick, int32_t length, int32_t reach)
{
    int32_t highest = 0;
    for (int i = 0; i < notes.Count(); ++i) {
        const TNoteItem &item = *notes.NoteItem(i);
        if (item.Tick > int64_t(tick) + length)
            break;
        if (Considered(item, tick, length, reach))
            highest = std::max<int32_t>(highest, item.Step);
    }
    return highest;
}

int32_t LowestStepFrom(const TBarNoteObject &notes, int32_t tick, int32_t length, int32_t reach)
{
    int32_t lowest = 127;
    for (int i = 0; i < notes.Count(); ++i) {
        const TNoteItem &item = *notes.NoteItem(i);
        if (item.Tick > int64_t(tick) + length)
            break;
        if (Considered(item, tick, length, reach))
            lowest = std::min<int32_t>(lowest, item.Step);
    }
    return lowest;
}

TNoteItem *TPageLineTrackObject::FindUnisonPartner(int32_t part, int barIndex, int32_t step, int32_t tick, int voice)
{
    if (voice < 1 || voice > Voices || barIndex < 0 || size_t(barIndex) >= BarNotes(voice).size())
        return nullptr;
    TBarNoteObject &bar = *BarNotes(voice)[size_t(barIndex)];
    for (int i = 0; i < bar.Count(); ++i) {
        TNoteItem *item = bar.NoteItem(i);
        item->CacheAttributes(part);
        if (item->Tick > tick)
            break;
        if (item->Tick == tick && !item->HasFlag(nfHidden) && item->NoteAttr && MayMerge(item->NoteAttr->Voice) &&
            item->Step == step)
            return item;
    }
    return nullptr;
}

void TPageLineTrackObject::ResolveUnisons(int32_t part, int barIndex, int voice)
{
    if (voice < 1 || voice > Voices || barIndex < 0 || size_t(barIndex) >= BarNotes(voice).size())
        return;
    TBarNoteObject &bar = *BarNotes(voice)[size_t(barIndex)];
    for (int i = 0; i < bar.Count(); ++i) {
        TNoteItem &item = *bar.NoteItem(i);
        item.CacheAttributes(part);
        if (!item.NoteAttr || item.HasFlag(nfHidden) || !MayMerge(item.NoteAttr->Voice))
            continue;
        const int32_t v = item.NoteAttr->Voice;
        TNoteItem *partner = FindUnisonPartner(part, barIndex, item.Step, item.Tick, voice + 1);
        if (!partner)
            continue;
        const bool givesHead = v == 9 || v == 13;
        if (partner->ValueCode < item.ValueCode) {
            if (givesHead) {
                partner->HeadMode = HeadHidden;
            } else {
                item.HeadMode = HeadHidden;
                if ((v == 11 || v == 15) && IsLongValue(partner->ValueCode)) {
                    item.HeadShift = 1;
                    partner->HeadShift = 2;
                }
            }
        } else if (item.ValueCode < partner->ValueCode) {
            if (givesHead) {
                item.HeadMode = HeadHidden;
            } else {
                partner->HeadMode = HeadHidden;
                if (IsLongValue(item.ValueCode)) {
                    partner->HeadShift = 1;
                    item.HeadShift = 2;
                }
            }
        }
    }
}

bool TPageLineTrackObject::RestOffset(int restVoice, int otherVoice, double zoom, uint8_t clefType, int32_t &offset,
                                      int32_t tick, TBarNoteObject *restBarNotes, int32_t reach)
{
    offset = 0;
    if (!restBarNotes || restVoice < 0 || restVoice >= Voices || otherVoice < 0 || otherVoice >= Voices)
        return true;
    const auto &restBars = BarNotes(restVoice + 1);
    const auto found = std::find_if(restBars.begin(), restBars.end(),
                                    [&](const auto &bar) { return bar.get() == restBarNotes; });
    if (found == restBars.end())
        return true;
    return RestOffsetInBar(restVoice, otherVoice, zoom, clefType, offset, tick, size_t(found - restBars.begin()),
                           restBarNotes->CurrentValueCode(), restBarNotes->CurrentLength(), reach);
}

bool TPageLineTrackObject::RestOffsetInBar(int restVoice, int otherVoice, double zoom, uint8_t clefType,
                                           int32_t &offset, int32_t tick, size_t n, uint8_t code, int32_t length,
                                           int32_t reach) const
{
    offset = 0;
    if (restVoice < 0 || restVoice >= Voices || otherVoice < 0 || otherVoice >= Voices ||
        n >= BarNotes(otherVoice + 1).size() || !BarNotes(otherVoice + 1)[n])
        return true;
    const TBarNoteObject &other = *BarNotes(otherVoice + 1)[n];
    const int group = ClefGroup(clefType);
    const bool longRest = code >= 8 || code == 6;
    // The step of the middle line by clef group.
    static constexpr int32_t MiddleStep[] = {34, 22, 28, 26};
    // A whole or half rest minds the notes under all of it.
    const bool onALine = HangsOnALine(code);
    if (onALine)
        reach = std::max(reach, length);
    // A drum staff's two voices each keep their rests, every one on its
    // voice's side of the staff: none is shared in the middle.
    const bool ownSides = PrintTrack && PrintTrack->KeyType == 8;

    if (restVoice < otherVoice) {
        if (HiddenItemAt(other, tick, code) && !ownSides) {
            offset = TruncZoomed(zoom, 40);
            return true;
        }
        const int32_t m = std::max(HighestStepFrom(other, tick, length, reach), HeldStepsAt(other, tick).second);
        // Beside a rest of the other voice of another value, each stands
        // off the middle on its voice's side.
        if (m == 0) {
            if (ownSides || (RestsAt(other, tick) && VoiceHoldsNotes(otherVoice + 1, int(n))))
                offset = onALine ? TruncZoomed(zoom, UpperLineRestOffset(code, 0, MiddleStep[group]))
                                 : -TruncZoomed(zoom, RestVoiceShift);
            return true;
        }
        if (onALine) {
            offset = TruncZoomed(zoom, UpperLineRestOffset(code, m, MiddleStep[group]));
            return true;
        }
        static constexpr int32_t ShortLimit[] = {34, 22, 28, 26};
        static constexpr int32_t LongLimit[] = {33, 21, 27, 25};
        // Beside notes of the lower voice a rest of the upper one stands two
        // spaces up, clear of heads around the middle line, and as far over
        // higher notes (a short rest, reaching lower, a step more).
        if (!longRest && m > ShortLimit[group])
            offset = -TruncZoomed(zoom, 20 * ((m - ShortLimit[group]) / 2) + RestVoiceShift);
        else if (longRest && m > LongLimit[group])
            offset = -TruncZoomed(zoom, 10 * (m - LongLimit[group]) + RestVoiceShift + 10);
        offset = std::min(offset, -TruncZoomed(zoom, RestVoiceShift));
        return true;
    }
    if (HiddenItemAt(other, tick, code) && !ownSides)
        return false;
    const int32_t low = std::min(LowestStepFrom(other, tick, length, reach), HeldStepsAt(other, tick).first);
    if (low == 127) {
        if (ownSides || (RestsAt(other, tick) && VoiceHoldsNotes(otherVoice + 1, int(n))))
            offset = TruncZoomed(zoom, onALine ? LowerLineRestOffset(code, 127, MiddleStep[group]) : RestVoiceShift);
        return true;
    }
    if (onALine) {
        offset = TruncZoomed(zoom, LowerLineRestOffset(code, low, MiddleStep[group]));
        return true;
    }
    static constexpr int32_t ShortLimit[] = {34, 22, 27, 25};
    static constexpr int32_t LongLimit[] = {35, 23, 28, 26};
    if (!longRest && low < ShortLimit[group])
        offset = TruncZoomed(zoom, 20 * ((ShortLimit[group] - low) / 2) + RestVoiceShift);
    else if (longRest && low < LongLimit[group])
        offset = TruncZoomed(zoom, 10 * (LongLimit[group] - low) + RestVoiceShift + 10);
    offset = std::max(offset, TruncZoomed(zoom, RestVoiceShift));
    return true;
}

bool TPageLineTrackObject::InnerRestOffset(int restVoice, double zoom, uint8_t clefType, int32_t &offset,
                                           int32_t tick, size_t n, uint8_t code, int32_t length, int32_t reach,
                                           bool beside) const
{
    offset = 0;
    if (restVoice < 0 || restVoice >= Voices)
        return true;
    static constexpr int32_t MiddleStep[] = {34, 22, 28, 26};
    const int32_t middle = MiddleStep[ClefGroup(clefType)];
    const int first = restVoice < 4 ? 1 : 5;
    const int bar = int(n);
    const auto stemsUp = [&](int voice) { return VoiceStemRule(voice, bar, 0) % 2 == 0; };
    const bool ownUp = stemsUp(restVoice + 1);
    const bool onALine = HangsOnALine(code);
    if (onALine)
        reach = std::max(reach, length);
    // Staff-relative y (units under the top line) of a step's head.
    const auto yOf = [&](int32_t step) { return 40 - 10 * (step - middle); };
    // What the other voices hold there: the lowest head of those stemmed up
    // and the highest of those stemmed down (the room between holds no
    // stem), the highest and lowest heads of all, and the reach of the stems
    // struck with the rest on its side.
    int32_t upBottom = INT32_MIN, downTop = INT32_MAX, top = INT32_MAX, bottom = INT32_MIN;
    int32_t stemTop = INT32_MAX, stemBottom = INT32_MIN;
    for (int voice = first; voice < first + 4; ++voice) {
        if (voice == restVoice + 1 || n >= BarNotes(voice).size() || !BarNotes(voice)[n])
            continue;
        const TBarNoteObject &notes = *BarNotes(voice)[n];
        const bool holdsNotes = VoiceHoldsNotes(voice, bar);
        // A voice before it that shows its rests shows this one.
        if (voice < restVoice + 1 && (holdsNotes || voice == first) && HiddenItemAt(notes, tick, code))
            return false;
        if (!holdsNotes)
            continue;
        const bool up = stemsUp(voice);
        auto take = [&](int32_t step, bool struck) {
            const int32_t y = yOf(step);
            top = std::min(top, y - 10);
            bottom = std::max(bottom, y + 10);
            if (up) {
                upBottom = std::max(upBottom, y + 10);
                if (struck)
                    stemTop = std::min(stemTop, y - 70);
            } else {
                downTop = std::min(downTop, y - 10);
                if (struck)
                    stemBottom = std::max(stemBottom, y + 70);
            }
        };
        for (int i = 0; i < notes.Count(); ++i) {
            const TNoteItem &item = *notes.NoteItem(i);
            if (item.Tick > int64_t(tick) + length)
                break;
            if (Considered(item, tick, length, reach) && !(beside && item.Tick == tick))
                take(item.Step, item.Tick == tick && item.ValueCode > 1);   // whole notes have no stem
        }
        const auto [heldLow, heldHigh] = HeldStepsAt(notes, tick);
        if (heldLow != 127) {
            take(heldLow, false);
            take(heldHigh, false);
        }
    }
    if (top == INT32_MAX)
        return true;   // the others rest or are silent: the middle of the staff
    // The rest's body at no offset (a displaced whole rest hangs a space
    // lower than its own place).
    int32_t restTop = 10, restBottom = 70;
    if (code <= 1)
        restTop = 40, restBottom = 50;
    else if (onALine)
        restTop = 30, restBottom = 40;
    else if (code == 10 || code == 13 || code == 14 || code == 15 || code == 18)
        restTop = 20, restBottom = 60;
    else if (code == 16 || code == 17 || code == 19 || code == 21)
        restTop = 20, restBottom = 80;
    else if (code >= 20)
        restTop = 0, restBottom = 80;
    // On whole spaces for a rest that hangs from or sits on a line, on half
    // spaces for the others.
    const int32_t unit = onALine ? 20 : 10;
    const auto down = [&](int32_t v) { return FloorTo(v, unit); };
    const auto up = [&](int32_t v) { return CeilTo(v, unit); };
    // Between the voices (no stem there) the place nearest its own.
    const int32_t roomTop = upBottom == INT32_MIN ? INT32_MIN / 4 : upBottom;
    const int32_t roomBottom = downTop == INT32_MAX ? INT32_MAX / 4 : downTop;
    const int32_t lowestOffset = up(roomTop - restTop), highestOffset = down(roomBottom - restBottom);
    // Else beyond all on its stem's side, a little clear of heads and stems.
    constexpr int32_t Clear = 5;
    // A whole rest moved by nothing stands at its own place, a space over
    // the one its body was measured at: it moves a space at least.
    const bool whole = code <= 1;
    const auto fits = [&](int32_t v) { return v >= lowestOffset && v <= highestOffset && !(whole && v == 0); };
    int32_t units = std::clamp(0, std::min(lowestOffset, highestOffset), highestOffset);
    if (!fits(units))
        units = fits(-20) ? -20 : fits(20) ? 20 : INT32_MAX;
    if (units == INT32_MAX) {
        // Over them all or under them all: on its own stem's side, unless
        // that takes it further out of the staff than the other side would.
        const int32_t over = down(std::min(top, stemTop) - Clear - restBottom);
        const int32_t under = up(std::max(bottom, stemBottom) + Clear - restTop);
        const auto outside = [&](int32_t v) {
            return std::max(0, -(restTop + v)) + std::max(0, restBottom + v - 80);
        };
        units = ownUp ? (outside(under) < outside(over) ? under : over)
                      : (outside(over) < outside(under) ? over : under);
    }
    if (whole && units == 0)
        units = ownUp ? -20 : 20;
    offset = TruncZoomed(zoom, units);
    return true;
}

bool TPageLineTrackObject::VoiceHoldsNotes(int voice, int barIndex) const
{
    if (voice < 1 || voice > Voices)
        return false;
    const auto &bars = BarNotes(voice);
    if (barIndex < 0 || size_t(barIndex) >= bars.size() || !bars[size_t(barIndex)])
        return false;
    const TBarNoteObject &bar = *bars[size_t(barIndex)];
    for (int i = 0; i < bar.Count(); ++i)
        if (!bar.NoteItem(i)->HasFlag(nfHidden))
            return true;
    return false;
}

int TPageLineTrackObject::VoiceStemRule(int voice, int barIndex, int base) const
{
    const int first = voice <= 4 ? 1 : 5;
    if (voice == first) {
        for (int other = first + 1; other < first + 4; ++other)
            if (VoiceHoldsNotes(other, barIndex))
                return base;
        return first == 1 ? 9 : 13;
    }
    int rank = 1;
    for (int other = first + 1; other < voice; ++other)
        if (VoiceHoldsNotes(other, barIndex))
            ++rank;
    return base + rank;
}

int TPageLineTrackObject::RestPartnerOf(int firstVoice, int barIndex) const
{
    const int half = firstVoice < 4 ? 0 : 4;
    for (int other = firstVoice + 1; other < half + 4; ++other)
        if (VoiceHoldsNotes(other + 1, barIndex))
            return other;
    return firstVoice + 1;
}
