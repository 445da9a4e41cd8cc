// Where two voices of a staff meet: unison heads shared between neighbouring
// voices, and rests moved out of the way of the other voice's notes.
#include "foundation/tickresolution.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "song/events/attributekinds.h"

#include <algorithm>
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

    if (restVoice < otherVoice) {
        if (HiddenItemAt(other, tick, code)) {
            offset = TruncZoomed(zoom, 40);
            return true;
        }
        const int32_t m = std::max(HighestStepFrom(other, tick, length, reach), HeldStepsAt(other, tick).second);
        // Beside a rest of the other voice of another value, each stands
        // off the middle on its voice's side.
        if (m == 0) {
            if (RestsAt(other, tick) && VoiceHoldsNotes(otherVoice + 1, int(n)))
                offset = -TruncZoomed(zoom, RestVoiceShift);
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
    if (HiddenItemAt(other, tick, code))
        return false;
    const int32_t low = std::min(LowestStepFrom(other, tick, length, reach), HeldStepsAt(other, tick).first);
    if (low == 127) {
        if (RestsAt(other, tick) && VoiceHoldsNotes(otherVoice + 1, int(n)))
            offset = TruncZoomed(zoom, RestVoiceShift);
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
