// How each item of a bar is drawn (rest, single note, beam group, tuplet
// group), how far a beam reaches, and which way the stems point.
#include "engine/barnotes.h"

#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "song/events/attributekinds.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A rest is an item carrying nfHidden. The note test below excludes such items and also needs
// nfNoteStart, so an item that merely continues a tied note is neither a rest nor a note here.
bool IsRestNote(const TNoteItem &item) { return item.HasFlag(nfHidden); }
bool IsNote(const TNoteItem &item) { return item.HasFlag(nfNoteStart) && !IsRestNote(item) && !item.HasFlag(nfNoHitTest); }
// An EndTick of zero counts as not set, so the item is treated as ending where it starts.
int32_t EndOf(const TNoteItem &item) { return item.EndTick != 0 ? item.EndTick : item.Tick; }

// The third of its beat an offset lies in: 0, 1 or 2.
int ThirdOf(int32_t offsetInBeat, int32_t beatLength)
{
    // The divisor is kept at 1 or more against an empty beat. The limits sit just under 1/3 and
    // 2/3 so that exact thirds fall into the later part: in a beat of 96, offset 31 gives 0, 32
    // gives 1 and 64 gives 2. A negative offset, from an item that began in an earlier beat, gives
    // 0.
    const double share = double(offsetInBeat) / std::max(beatLength, 1);
    return share < 0.33 ? 0 : share < 0.66 ? 1 : 2;
}

}  // namespace

// Returns a verdict, not a count: 1 for a single note, 3 for a beam, 4 for a tuplet group without
// a beam. BeamCode translates these values, so both must change together. The index must be valid,
// because its item is read before any check.
int TBarNotes::CountNotesInBeat(int index, int32_t beatEnd, const TPrintSectionData *section) const
{
    const TNoteItem &first = *NoteItem(index);
    int notes = 0, shortNotes = 0;
    int32_t lastSource = -1;
    bool sawSource = false;
    for (int i = index; i < Count() && NoteItem(i)->Tick < beatEnd; ++i) {
        const TNoteItem &item = *NoteItem(i);
        if (!IsNote(item))
            continue;
        // One single item anywhere in the rest of the beat settles the verdict for all of it.
        if (ItemSingle(item))
            return 1;
        // Neighbouring items with the same SourceTick count as one note. The flag is needed
        // because lastSource alone could not tell "nothing seen yet" from a real value of -1.
        if (sawSource && item.SourceTick == lastSource)
            continue;
        sawSource = true;
        lastSource = item.SourceTick;
        ++notes;
        if (item.ValueCode > vcEighthTriplet && item.ValueCode != vcNone)
            ++shortNotes;
    }
    // Two notes of which exactly one has a code above vcEighthTriplet are not beamed. Two such
    // notes, none, or three and more notes of any mix give 3.
    if (notes >= 2 && !(notes == 2 && shortNotes == 1))
        return 3;
    if (!IsRestNote(first))
        return 4;
    if (first.ValueCode < vcEighthTriplet)
        return 1;
    return section && section->NBInBeam && section->NBInStart ? 3 : 4;
}

// The rules run from the widest figure to the narrowest: half triplets over the bar, quarter
// triplets over a group, triplets in a beat, then plain beats. The first match returns, so moving
// a test changes the result. It judges the item at CurrentIndex, which the caller must set first.
uint8_t TBarNotes::BeamCode(uint8_t &groupKind, const TPrintSectionData *section, bool singleNotes)
{
    groupKind = bkPlain;
    TNoteItem *item = CurrentItem();
    if (!item)
        return dcSingle;
    // Each result for an existing item passes through here, so a rest leaves as dcRest and an
    // nfNoHitTest item as dcFiller whatever the rules chose. groupKind keeps the kind already set.
    auto finish = [&](uint8_t code) -> uint8_t {
        if (IsRestNote(*item))
            return dcRest;
        if (item->HasFlag(nfNoHitTest))
            return dcFiller;
        return code;
    };
    // Beat and group are looked up from the item's end, so a note held over a beat line is judged
    // by the beat it ends in.
    const int32_t end = EndOf(*item);
    const int beat = BeatIndexOf(end);
    const int32_t beatStart = BeatStartOf(beat);
    const int32_t beatEnd = beatStart + BeatLengthOf(beat);
    const int group = GroupIndexOf(end);
    const int32_t groupEnd = GroupStartOf(group) + GroupLengthOf(group);

    if (HalfTripletBar()) {
        groupKind = bkHalfTriplets;
        return finish(dcTupletStart);
    }
    if (QuarterTripletGroup(group)) {
        groupKind = bkQuarterTriplets;
        return finish(dcTupletStart);
    }
    if (ItemSingle(*item) && !EighthTripletBeat(beat)) {
        if (SixteenthTripletsAt(beat, ThirdOf(item->Tick - beatStart, BeatLengthOf(beat)))) {
            groupKind = bkSixteenthTriplets;
            return finish(dcTupletStart);
        }
        return finish(dcSingle);
    }
    if (EighthTripletBeat(beat)) {
        groupKind = bkEighthTriplets;
        // Verdict 4 opens a tuplet without a beam and 3 opens a beam, unless singleNotes turns
        // that into a tuplet start as well.
        const int n = CountNotesInBeat(CurrentIndex, beatEnd, section);
        if (n == 1)
            return finish(dcSingle);
        return finish(singleNotes || n == 4 ? dcTupletStart : dcBeamStart);
    }
    const uint8_t code = item->ValueCode;
    // Quarters and dotted quarters skip this branch and are judged by the plain rules below.
    if (SixteenthTripletsIn(beat) && code != vcDottedQuarter && code != vcQuarter) {
        if (singleNotes) {
            if (SixteenthTripletsAt(beat, ThirdOf(item->Tick - beatStart, BeatLengthOf(beat)))) {
                groupKind = bkSixteenthTriplets;
                return finish(dcTupletStart);
            }
            return finish(dcSingle);
        }
        const bool anyEighth = SixteenthTripletsAt(beat, 0) || SixteenthTripletsAt(beat, 1) ||
                               SixteenthTripletsAt(beat, 2);
        groupKind = anyEighth ? bkSixteenthTriplets : bkPlain;
        return finish(dcBeamStart);
    }

    // Plain beats.
    const TNoteItem *next = nullptr;
    const TNoteItem *after = nullptr;
    // Both searches need a strictly later tick, so the other notes of a chord are never taken for
    // the next item. Either pointer may stay null near the end of the bar.
    for (int i = CurrentIndex + 1; i < Count(); ++i) {
        const TNoteItem *candidate = NoteItem(i);
        if (!next) {
            if (candidate->Tick > item->Tick)
                next = candidate;
        } else if (candidate->Tick > next->Tick) {
            after = candidate;
            break;
        }
    }
    auto nextInBeat = [&]() -> uint8_t {
        if (!next)
            return dcSingle;
        if (IsNote(*next) && next->Tick < beatEnd)
            return dcBeamStart;
        // A rest must end at least two ticks before the beat does: with beatEnd at 96, an end of
        // 94 passes and 95 does not. A rest that fills the beat therefore starts no beam.
        if (IsRestNote(*next) && next->EndTick + 1 < beatEnd)
            return dcBeamStart;
        return dcSingle;
    };
    const bool quarterOrDotted = code == vcQuarter || code == vcDottedQuarter;
    uint8_t result;
    if (!section || !section->NEasy) {
        result = (!next || quarterOrDotted) ? dcSingle : nextInBeat();
    } else if (!next || code == vcDottedQuarter) {
        result = dcSingle;
    } else if (!section->NEasy_4M && !section->NEasy_P4O) {
        result = dcSingle;
        // Dotted eighths and shorter values join beams.
        const bool shortI = code > vcQuintuplet && code != vcNone;
        const bool shortN = next->ValueCode > vcQuintuplet && next->ValueCode != vcNone;
        if (IsNote(*next) && next->Tick < beatEnd && shortI && shortN) {
            if (IsRestNote(*item))
                result = section->NBInBeam && section->NBInStart ? dcBeamStart : dcSingle;
            else
                result = dcBeamStart;
        }
        // A following rest has its own rule, which depends on the section switches and not on the
        // two value codes.
        if (IsRestNote(*next) && next->EndTick < beatEnd && section->NBInBeam && (section->NBInMid || section->NBInStart))
            result = dcBeamStart;
        // The one case where a beam may start although the next item lies past the beat. The beat
        // must be marked bmJoinable, and the next two items must both end before the group does.
        if (next->Tick >= beatEnd && shortI && section->NGroup && after && next->EndTick < groupEnd &&
            after->EndTick < groupEnd && BarStruct && (BarStruct->Beat(beat) & bmJoinable) &&
            ((IsNote(*next) && IsNote(*after)) || (IsRestNote(*next) && section->NBInBeam && section->NBInMid)))
            result = dcBeamStart;
    } else if (code == vcEighth) {
        const bool beforeQuarter = section->NEasy_4M && next->ValueCode == vcQuarter;
        const bool beforeDotted = section->NEasy_P4O && next->ValueCode == vcDottedQuarter;
        result = beforeQuarter || beforeDotted ? dcSingle : nextInBeat();
    } else if (code == vcQuarter) {
        result = dcSingle;
    } else {
        result = nextInBeat();
    }
    // Only beam starts are reduced here; tuplet starts have already returned above.
    if (singleNotes && result == dcBeamStart)
        result = dcSingle;
    if (section && section->NDouble && IsDoubleDotted(code))
        result = dcSingle;
    return finish(result);
}

// Tells whether a beam may run through a beat. Kind 0 is the beat a beam leaves, where a rest may
// stand only at the start; kind 1 is the beat it enters, where a rest may stand anywhere but the
// start. Kind 2 allows no rest.
bool TBarNotes::BeatFree(int beat, int kind) const
{
    if (!BarStruct || beat < 0 || beat >= BeatCount())
        return false;
    const uint32_t entry = BarStruct->Beat(beat);
    if (!(entry & bmJoinable) || (entry & (bmShortFigure | bmDottedFigure)))
        return false;
    // BeamSpan sets this member before it asks, and a call from elsewhere would see the last value
    // left there. When rests do not break beams, ties are not examined either.
    if (!restsBreakBeams_)
        return true;
    const int32_t start = BeatStartOf(beat);
    const int32_t end = start + BeatLengthOf(beat);
    for (int i = 0; i < Count(); ++i) {
        const TNoteItem &item = *NoteItem(i);
        if (item.Tick < start || item.Tick >= end)
            continue;
        if (IsRestNote(item)) {
            if (kind == 2 || (kind == 0 && item.Tick != start) || (kind == 1 && item.Tick == start))
                return false;
        } else if (kind == 0 && item.HasFlag(nfTiedToNext) && item.Tick != start) {
            return false;
        }
    }
    return true;
}

// Returns how many ticks a beam may cover, counted from the start of the given beat. Only quarter
// beats in half or dotted half groups can be joined; anything else keeps the beat length.
int32_t TBarNotes::BeamSpan(int beat, int32_t beatLength, bool restsInBeams, int32_t tick) const
{
    restsBreakBeams_ = !restsInBeams;
    const int group = GroupIndexOf(tick);
    const int32_t g = GroupLengthOf(group);
    const int firstBeat = BeatIndexOf(GroupStartOf(group));
    const int lastBeat = BeatIndexOf(GroupStartOf(group) + g - 1);
    if (g == R().Half && beatLength == R().Quarter) {
        if (BeatFree(beat, 0) && beat + 1 <= lastBeat)
            return BeatFree(beat + 1, 1) ? R().Half : beatLength;
        return beatLength;
    }
    if (g == R().DottedHalf && beatLength == R().Quarter) {
        // The middle beat is tested twice, once as entered and once as left. At 96 per quarter, a
        // rest halfway through it lets the beam in but not out, so the first beat gets 192 instead
        // of 288. The third beat always stands alone.
        const int k = beat - firstBeat;
        if (k > 1)
            return beatLength;
        const bool pair = BeatFree(beat, 0) && BeatFree(beat + 1, 1);
        if (k == 1)
            return pair ? R().Half : beatLength;
        if (!pair)
            return beatLength;
        return BeatFree(beat + 1, 0) && BeatFree(beat + 2, 1) ? R().DottedHalf : R().Half;
    }
    return beatLength;
}

// Counts the different start ticks from one position on, so a chord counts once. Counting stops
// before the first fitting item whose code is at or below the limit; an item that ends too late is
// skipped and does not stop it.
int32_t TBarNotes::CountGroupNotes(int32_t from, int32_t to, uint8_t limit, bool stopAtSingle, bool countRests) const
{
    int32_t count = 0;
    int32_t lastTick = -1;
    for (int i = 0; i < Count(); ++i) {
        const TNoteItem &item = *NoteItem(i);
        if (item.Tick < from || item.Tick == lastTick)
            continue;
        // Without counting rests, a rest must end clearly before the group
        // end: two ticks at 96 per quarter, scaled with the resolution.
        const int32_t margin = std::max<int32_t>(2 * R().PPQ / 96, 1);
        const bool counts = IsRestNote(item) ? (countRests ? item.EndTick < to : item.EndTick + margin <= to)
                                         : EndOf(item) <= to;
        if (!counts)
            continue;
        if (item.ValueCode <= limit)
            break;
        ++count;
        lastTick = item.Tick;
        // The single item itself has already been counted when the loop stops.
        if (stopAtSingle && ItemSingle(item))
            break;
    }
    return count;
}

// Collects the lowest and highest step from CurrentIndex up to endTick. The caller's endTick
// decides the scope: one tick past the start covers a chord, a group limit covers a whole beam.
void TBarNotes::ChordRange(int32_t part, int32_t &headShift, int32_t &xDelta, bool &chgDir, int32_t staffType,
                           int32_t &lowest, int32_t &highest, int32_t endTick)
{
    headShift = 0;
    xDelta = 0;
    chgDir = false;
    lowest = 127;
    highest = 0;
    bool any = false;
    if (CurrentIndex < 0)
        return;
    const int32_t m = MiddleLinePosition(staffType);
    const bool widen = !(staffType == 1 || staffType == 11 || staffType >= 16);
    for (int i = CurrentIndex; i < Count() && NoteItem(i)->Tick < endTick; ++i) {
        TNoteItem &item = *NoteItem(i);
        if (item.Source)
            item.CacheAttributes(part);
        if (IsRestNote(item)) {
            // A rest inside the range pulls it to the middle line, but only on staff types that
            // widen.
            if (widen && item.EndTick < endTick) {
                lowest = std::min(lowest, m - 1);
                highest = std::max(highest, m);
                any = true;
            }
            continue;
        }
        if (item.HasFlag(nfNoHitTest))
            continue;
        // A direction change on a note that only continues a tie is ignored.
        if (!chgDir && item.NoteAttr && item.NoteAttr->ChgDir &&
            (item.HasFlag(nfNoteStart) || !item.HasFlag(nfTiedFromPrevious)))
            chgDir = true;
        // The first value other than zero wins, here and for headShift.
        if (xDelta == 0 && item.NoteAttr)
            xDelta = item.NoteAttr->xDelta;
        if (headShift == 0)
            headShift = staffType == 12 ? (item.NoteAttr ? item.NoteAttr->LayoutValue : 0) : item.HeadXShift;
        lowest = std::min<int32_t>(lowest, item.Step);
        highest = std::max<int32_t>(highest, item.Step);
        any = true;
    }
    if (!any)
        lowest = highest = 38;
}

// A direction passed in as one of the inverted values is kept; any other is overwritten. Rules 1
// and 2 fix the stem up or down and ignore chgDir.
uint8_t TBarNotes::ChordStemDirection(int32_t part, uint8_t &direction, int32_t &headShift, int32_t &xDelta, int rule,
                                      int32_t endTick, int32_t startTick, int32_t staffType, int32_t &stemEnd,
                                      int32_t &headEnd)
{
    (void)startTick;
    bool chgDir = false;
    int32_t lowest = 0, highest = 0;
    ChordRange(part, headShift, xDelta, chgDir, staffType, lowest, highest, endTick);
    const int32_t m = MiddleLinePosition(staffType);
    uint8_t result;
    if (rule == 1) {
        result = sdUp;
    } else if (rule == 2) {
        result = sdDown;
    } else {
        // The note farther from the middle line decides, and a tie goes up if the lowest lies
        // below it. With m at 40, steps 36 and 46 give down (6 against 4), while 36 and 44 give
        // up.
        if (staffType == 12)
            result = lowest < m ? sdUp : sdDown;
        else if (std::abs(highest - m) > std::abs(lowest - m))
            result = sdDown;
        else
            result = lowest < m ? sdUp : sdDown;
        if (chgDir)
            result = result == sdUp ? sdDownInverted : sdUpInverted;
    }
    if (direction != sdUpInverted && direction != sdDownInverted)
        direction = result;
    const bool up = direction == sdUp || direction == sdUpInverted;
    stemEnd = up ? highest : lowest;
    headEnd = up ? lowest : highest;
    return direction;
}

// Moves noteheads aside within the chord at CurrentIndex, which must be its first item, since the
// scan only runs forward.
void TBarNotes::SecondOffsets(uint8_t direction, int32_t staffType)
{
    if (CurrentIndex < 0)
        return;
    // Kept by the thread with its room: a bar's chords are offset one by one.
    thread_local std::vector<TNoteItem *> chord;
    chord.clear();
    const int32_t tick = NoteItem(CurrentIndex)->Tick;
    for (int i = CurrentIndex; i < Count() && NoteItem(i)->Tick == tick; ++i)
        if (!IsRestNote(*NoteItem(i)) && !NoteItem(i)->HasFlag(nfNoHitTest))
            chord.push_back(NoteItem(i));
    if (chord.empty())
        return;
    const bool down = direction == sdDown || direction == sdDownInverted;
    if (staffType == 12) {
        for (TNoteItem *note : chord) {
            if (!note->NoteAttr) {
                note->HeadXShift = down ? 0 : 27;
                continue;
            }
            const int32_t v = note->NoteAttr->LayoutValue;
            if (down)
                note->HeadXShift = v == 1 ? -26 : v == -1 ? -52 : 0;
            else
                note->HeadXShift = v == 0 ? 26 : v == 1 ? 0 : v == -1 ? -26 : 0;
        }
        return;
    }
    if (chord.size() < 2)
        return;
    // The walk starts at the end of the chord away from the stem tip: from the top for stems down,
    // from the bottom for stems up.
    std::sort(chord.begin(), chord.end(), [](const TNoteItem *a, const TNoteItem *b) { return a->Step > b->Step; });
    if (!down)
        std::reverse(chord.begin(), chord.end());
    const TNoteItem *previous = nullptr;
    bool previousShifted = false;
    for (TNoteItem *note : chord) {
        note->HeadXShift = 0;
        const int step = down ? 1 : -1;
        // A head moves only if its neighbour one step away did not, so runs of seconds alternate.
        // Steps 30, 31, 32 with the stem up get 0, 27, 0.
        if (previous && !previousShifted && int(previous->Step) - int(note->Step) == step) {
            note->HeadXShift = down ? -27 : 27;
            previousShifted = true;
        } else {
            previousShifted = false;
        }
        previous = note;
    }
}

// Walks the bar chord by chord, asks BeamCode what starts at each position, and fills stems_ with
// one entry per item. The code goes only to the first item of a chord or group, the stem direction
// to all its notes.
void TBarNotes::AssignStems(int32_t part, int32_t staffType, int voiceValue, int baseVoiceValue,
                            uint16_t timeSignature, const TPrintSectionData *section, bool singleNotes, bool groupsOn,
                            bool beamsJoined, const TBarClefs *clefs)
{
    (void)timeSignature;
    (void)groupsOn;
    (void)beamsJoined;
    int rule;
    switch (voiceValue) {
    case 9: case 10: case 11: case 13: case 14: case 15: rule = 0; break;
    // With a base value of 1, voices 1 and 3 get stems up, 2 and 4 stems down. The values listed
    // above leave the choice to the notes.
    default: rule = (voiceValue == baseVoiceValue || voiceValue == baseVoiceValue + 2) ? 1 : 2; break;
    }
    stems_.assign(size_t(Count()), TItemStem{});
    auto chordEnd = [&](int index) {
        int last = index;
        while (last + 1 < Count() && NoteItem(last + 1)->Tick == NoteItem(index)->Tick)
            ++last;
        return last;
    };
    auto setChord = [&](int index, uint8_t direction) {
        for (int i = index, end = chordEnd(index); i <= end; ++i)
            if (!IsRestNote(*NoteItem(i)))
                stems_[size_t(i)].Stem = direction;
    };
    int index = First() ? CurrentIndex : -1;
    while (index >= 0 && index < Count()) {
        // BeamCode, ChordRange and SecondOffsets all read CurrentIndex, so it must follow the
        // loop.
        SetIndex(index);
        uint8_t kind = bkPlain;
        const uint8_t code = BeamCode(kind, section, singleNotes);
        stems_[size_t(index)].Code = code;
        const int32_t start = NoteItem(index)->Tick;
        const int32_t type = clefs ? clefs->At(start) : staffType;
        int32_t headShift = 0, xDelta = 0, stemEnd = 0, headEnd = 0;
        if (code == dcSingle) {
            uint8_t direction = 0;
            ChordStemDirection(part, direction, headShift, xDelta, rule, start + 1, start, type, stemEnd,
                               headEnd);
            setChord(index, direction);
            SecondOffsets(direction, type);
            index = chordEnd(index) + 1;
            continue;
        }
        if (code == dcBeamStart || code == dcTupletStart) {
            LocateBeat(start);
            const bool spanRule = section && (section->NGroup_2B || section->NGroup);
            const int32_t floor = BeatFloor(start);
            int32_t span = BeatLength;
            if (spanRule && kind != bkQuarterTriplets && kind != bkHalfTriplets)
                span = BeamSpan(BeatIndex, BeatLength, section->NBInBeam && section->NBInMid, start);
            // The limit counts from the beat's start, not the note's: a group starting at 144 in a
            // beat from 96 to 192 still ends at 192. It never passes the end of the bar.
            const int32_t limit = std::min(floor + span, BarEnd);
            // One direction for the whole group, so that the beam stays on one side.
            uint8_t direction = 0;
            ChordStemDirection(part, direction, headShift, xDelta, rule, limit, start, type, stemEnd, headEnd);
            int last = index;
            for (int i = index; i < Count() && NoteItem(i)->Tick < limit; i = chordEnd(i) + 1) {
                SetIndex(i);
                setChord(i, direction);
                SecondOffsets(direction, type);
                last = chordEnd(i);
            }
            // last begins at index, so the loop moves on even if no item lies before the limit.
            index = last + 1;
            continue;
        }
        index = chordEnd(index) + 1;
    }
    First();
}
