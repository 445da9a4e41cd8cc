// Beam and tuplet groups of the note layout: the chords of a group are
// gathered into one stem-group record with a common stem direction, a beam
// shape per chord and the slant, and the beams are laid out on it; the heads,
// ties, slurs, rests and tuplet marks go with them.
#include "engine/notelayout.h"

#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "render/beams.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int MaxChords = 16;

// Chord kinds of a group.
enum : uint8_t { ckRest = 1, ckNote = 2, ckBeamRest = 6 };

bool IsTripletCode(uint8_t code) { return code == vcQuarterTriplet || code == vcEighthTriplet || code == vcSixteenthTriplet; }

// The two positions a rest inside a beam counts with.
void BeamedRestRange(int32_t &low, int32_t &high, uint8_t staffType, uint8_t valueCode)
{
    const bool bass = staffType == 2 || staffType == 5 || staffType == 10;
    if (staffType == 1 || staffType == 7 || staffType == 13 || staffType == 14 || staffType >= 16) {
        low = 24; high = 29;
    } else if (bass) {
        low = 18; high = 25;
    } else if (staffType == 6) {
        low = 26; high = 31;
    } else {
        low = 32; high = 37;
    }
    if (valueCode >= 14 && !bass)
        low -= 2;
}

// The level a beam starts with, by the value code of its first chord; 0 none.
uint8_t LevelCode(uint8_t v)
{
    switch (v) {
    case vcDottedEighth: case vcEighth: return 1;
    case vcEighthTriplet: return 2;
    case vcDottedSixteenth: case vcSixteenth: case vcSixteenthTriplet: return 7;
    case vcDottedThirtySecond: case vcThirtySecond: case vcSixtyFourth: case vc128th: return 15;
    default: return 0;
    }
}

// A 32nd or a shorter value: three beams or more.
bool ThirtySecondOrShorter(uint8_t v)
{
    return v == vcDottedThirtySecond || v == vcThirtySecond || v == vcSixtyFourth || v == vc128th;
}

struct TGroupChord {
    TChordShape Shape;
    uint8_t Kind = ckNote;
    int32_t Tick = 0;
    uint8_t Beam = 0;   // beam shape code
};

// Whether the tick (advanced by a value) lies on the eighth grid of its beat.
bool OnEighthGrid(TBarNotes &notes, int32_t tick)
{
    notes.LocateBeat(tick);
    const int32_t eighth = notes.Values.Ticks.Eighth;
    return eighth > 0 && (tick - notes.BeatStartOf(notes.BeatIndexOf(tick))) % eighth == 0;
}

// The beam shape of chord c (0-based) after the chords before it have theirs.
uint8_t BeamShape(TBarNotes &notes, std::vector<TGroupChord> &chords, size_t c, bool &started)
{
    const size_t last = chords.size() - 1;
    const uint8_t v = chords[c].Shape.ValueCode;
    if (!started) {
        const bool carries = chords[c].Kind == ckNote || chords[c].Kind == ckBeamRest;
        if (carries && v >= vcDottedEighth && v != NoValueCode && c != last) {
            const uint8_t level = LevelCode(v);
            if (level != 0) {
                started = true;
                return level;
            }
        }
        return 0;
    }
    const bool onLast = c == last;
    const uint8_t vp = chords[c - 1].Shape.ValueCode;
    const uint8_t vn = c < last ? chords[c + 1].Shape.ValueCode : uint8_t(NoValueCode);
    const uint8_t twoBefore = c >= 2 ? chords[c - 2].Beam : 0;
    int32_t tick = chords[c].Tick;
    if (v == vcDottedThirtySecond || v == vcThirtySecond)
        tick += notes.Values.Ticks.ThirtySecond;
    else if (v == vcSixtyFourth || v == vc128th)
        tick += notes.Values.NoteValueLength(v);
    else if (v == vcSixteenthTriplet)
        tick += notes.Values.NoteValueLength(vcSixteenthTriplet);
    const bool grid = OnEighthGrid(notes, tick);
    switch (v) {
    case vcDottedEighth: case vcEighth:
        return onLast ? 5 : 3;
    case vcQuarterTriplet: case vcEighthTriplet:
        return onLast ? 6 : 4;
    case vcDottedSixteenth: case vcSixteenth:
        if (onLast)
            return 14;
        if (vp > vcEighth && vp != vcSixteenthTriplet) {
            if (vn == vcDottedEighth || vn == vcEighth || vn == vcSixteenthTriplet)
                return 10;
            if (vn == vcDottedSixteenth || vn == vcSixteenth)
                return twoBefore == 10 ? 9 : 12;
            if (ThirtySecondOrShorter(vn))
                return grid ? 10 : 12;
            return 12;
        }
        if (grid)
            return 9;
        if (vn >= vcSixteenth && vn != NoValueCode)
            return c == 1 && vp <= vcEighth ? 9 : c + 1 == last ? 12 : 10;
        return 10;
    case vcDottedThirtySecond: case vcThirtySecond: case vcSixtyFourth: case vc128th:
        // 64ths and 128ths take the 32nd's first three beams; the painter
        // adds their fourth and fifth.
        if (onLast)
            return 21;
        if (vp <= vcEighth)
            return grid ? 17 : (vn > vcEighthTriplet && vn != NoValueCode ? (c + 1 == last ? 16 : 18) : 18);
        if (vn == vcDottedEighth || vn == vcEighth || vn == vcEighthTriplet || vn == vcSixteenthTriplet)
            return 18;
        if (vn == vcDottedSixteenth || vn == vcSixteenth)
            return c == 1 ? 20 : 17;
        if (vn == vcThirtySecond || vn == vcSixtyFourth || vn == vc128th)
            return grid ? 18 : 16;
        return 16;
    case vcSixteenthTriplet:
        // The second beam runs on while sixteenth values follow and ends
        // on the last of them.
        if (onLast || !(vn == vcDottedSixteenth || vn == vcSixteenth || vn == vcSixteenthTriplet ||
                        ThirtySecondOrShorter(vn)))
            return 14;
        if (c == 1 && chords[0].Kind == ckRest)
            return 7;
        return grid ? 9 : 12;
    default:
        return chords[c].Beam;
    }
}

// The last-chord form of a shape, when a plain rest after it leaves the beam.
uint8_t LastChordForm(uint8_t shape, bool beamRest)
{
    switch (shape) {
    case 3: return 5;
    case 4: return 6;
    case 9: case 10: case 12: return 14;
    case 11: return 13;
    case 17: return beamRest ? 5 : 21;
    case 16: case 18: case 19: case 20: return 21;
    default: return shape;
    }
}

bool StrictlyRising(const std::vector<int32_t> &positions)
{
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] <= positions[i - 1])
            return false;
    return true;
}

bool StrictlyFalling(const std::vector<int32_t> &positions)
{
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] >= positions[i - 1])
            return false;
    return true;
}

}  // namespace

void TNoteLayout::LayOutBeamGroup(TNotePaint &paint)
{
    TBarNotes &notes = *paint.Notes;
    const TPrintSectionData *section = paint.Section;
    const TNoteItem &firstItem = *notes.CurrentItem();
    const int32_t start = firstItem.Tick;
    notes.LocateBeat(start);
    int32_t span = notes.BeatLength;
    uint8_t kind = bkPlain;
    notes.BeamCode(kind, section, paint.Track->SingleNote);
    if (section && (section->NGroup_2B || section->NGroup) && kind != bkQuarterTriplets && kind != bkHalfTriplets)
        span = notes.BeamSpan(notes.BeatIndex, notes.BeatLength, section->NBInBeam && section->NBInMid, start);
    const int32_t groupEnd = std::min(notes.BeatFloor(start) + span, notes.BarEnd);
    const int32_t n = std::min<int32_t>(notes.CountGroupNotes(start, groupEnd, vcQuarter, true, true), MaxChords);
    if (n <= 0) {
        paint.Position = std::max(groupEnd, start + 1);
        SeekTo(paint, paint.Position);
        return;
    }

    // The chords of the group.
    std::vector<TGroupChord> chords;
    const bool inBeamStart = section && section->NBInBeam && section->NBInStart;
    const bool inBeamMid = section && section->NBInBeam && section->NBInMid;
    int index = notes.Index();
    while (int32_t(chords.size()) < n && index >= 0 && index < notes.Count()) {
        TGroupChord chord;
        chord.Shape = ChordShapeAt(paint, index);
        chord.Tick = notes.Item(index)->Tick;
        if (chord.Shape.IsRest) {
            const TNoteItem &rest = *notes.Item(index);
            const bool edge = chords.empty() || int32_t(chords.size()) == n - 1;
            if (rest.HasFlag(nfRestInBeam) || (edge && inBeamStart) || (!edge && inBeamMid))
                chord.Kind = ckBeamRest;
            else
                chord.Kind = ckRest;
            int32_t low = 0, high = 0;
            BeamedRestRange(low, high, paint.ClefType, chord.Shape.ValueCode);
            chord.Shape.Lowest = low;
            chord.Shape.Highest = high;
        }
        chords.push_back(chord);
        index = chord.Shape.Last + 1;
    }

    // Which chords carry the beam: plain rests and notes of a quarter value
    // (a quarter triplet among eighth triplets) at either end stay outside.
    auto outside = [](const TGroupChord &chord) {
        const uint8_t v = chord.Shape.ValueCode;
        return chord.Kind == ckRest ||
               (chord.Kind == ckNote && (v < vcDottedEighth || v == vcQuarterTriplet || v == NoValueCode));
    };
    size_t first = 0, last = chords.size() - 1;
    while (first < last && outside(chords[first]))
        ++first;
    while (last > first && outside(chords[last]))
        --last;
    std::vector<TGroupChord> beamed(chords.begin() + long(first), chords.begin() + long(last) + 1);
    bool started = false;
    for (size_t c = 0; c < beamed.size(); ++c)
        beamed[c].Beam = BeamShape(notes, beamed, c, started);
    if (last + 1 < chords.size() && !beamed.empty())
        beamed.back().Beam = LastChordForm(beamed.back().Beam, false);   // a plain rest left the beam

    int noteChords = 0;
    for (const TGroupChord &chord : beamed)
        noteChords += chord.Kind == ckNote;

    // The common direction: the first note's stem from the stem pass.
    uint8_t direction = 0;
    int32_t highest = 0, lowest = 255;
    for (const TGroupChord &chord : chords)
        if (chord.Kind == ckNote) {
            if (direction == 0)
                direction = chord.Shape.Direction;
            highest = std::max(highest, chord.Shape.Highest);
            lowest = std::min(lowest, chord.Shape.Lowest);
        }
    if (direction == 0)
        direction = sdUp;
    const bool up = IsStemUp(direction);

    for (const TGroupChord &chord : chords)
        AddLedgers(paint, chord.Shape);

    // The record: chord i of the group is stem i + 1.
    TStemGroupRec group;
    group.Direction = direction;
    group.LastStem = uint8_t(chords.size());
    group.FirstStem = uint8_t(first + 1);
    for (size_t c = 0; c < chords.size(); ++c) {
        const int s = int(c) + 1;
        const TGroupChord &chord = chords[c];
        group.TopStep[s] = chord.Shape.Highest;
        group.BottomStep[s] = chord.Shape.Lowest;
        group.TopDisplaced[s] = chord.Shape.HighestDisplaced;
        group.BottomDisplaced[s] = chord.Shape.LowestDisplaced;
        group.StemX[s] = chord.Shape.StemX;
        group.StemDirection[s] = direction;
        group.StemCode[s] = chord.Shape.ValueCode;
        group.StemMark[s] = chord.Kind;
        if (c >= first && c <= last)
            group.BeamKind[s] = beamed[c - first].Beam;
        if (chord.Kind == ckNote)
            group.LargestCode = std::max<int32_t>(group.LargestCode, chord.Shape.ValueCode);
    }
    group.LastStem = uint8_t(last + 1);
    group.ExtremeStep = uint8_t(std::clamp(up ? highest : lowest, 0, 255));
    // Slant: only a line that rises or falls strictly from the first to the
    // last beamed chord slants; any other stays flat.
    std::vector<int32_t> ends;
    for (const TGroupChord &chord : beamed)
        ends.push_back(up ? chord.Shape.Highest : chord.Shape.Lowest);
    if (ends.size() >= 2 && ends.front() != ends.back()) {
        const bool rising = ends.back() > ends.front() && StrictlyRising(ends);
        const bool falling = ends.back() < ends.front() && StrictlyFalling(ends);
        if (rising)
            (up ? group.AnchorLast : group.AnchorFirst) = 1;
        else if (falling)
            (up ? group.AnchorFirst : group.AnchorLast) = 1;
    }

    // The group's record is written when it is complete; every drawing of
    // the group reads it then.
    const uint32_t groupIndex = AddGroup(group);
    const TDrawnItem groupItem{&firstItem, nullptr};
    const bool beamedGroup = noteChords >= 2 && beamed.size() >= 2;
    if (!beamedGroup)
        group.BeamKind.fill(0);   // every stem carries its own flags
    if (beamedGroup) {
        if (paint.Tablature()) {
            // Below the tablature, where the numbers' stems end (12 units
            // right of the chord x, under the numbers).
            TStemGroupRec rhythm = group;
            rhythm.Direction = sdUp;
            for (int s = 1; s <= 16; ++s)
                rhythm.StemX[s] += RoundUnits(12 * paint.G);
            Add(TTabBeamDrawing{groupItem, AddGroup(rhythm), paint.StaffY,
                                std::clamp<int32_t>(paint.Track->TabArray[0], 1, 8), paint.G, paint.Colour});
        } else {
            ::LayOutBeamGroup(paint.StaffY, group, paint.ClefType, paint.Zoom, paint.ShortStems, paint.Small,
                            paint.Track->nMapLine, widths_.Beam);
            Add(TBeamDrawing{groupItem, groupIndex, paint.Zoom, paint.Colour});
        }
    }
    {
        // Note chords outside the beam (all of them when fewer than two
        // share it) get their own stems and flags.
        for (size_t c = 0; c < chords.size(); ++c) {
            const int s = int(c) + 1;
            if (beamedGroup && c >= first && c <= last)
                continue;
            if (chords[c].Kind != ckNote || chords[c].Shape.ValueCode <= vcWhole || paint.Tablature())
                continue;
            group.StemDirection[s] = chords[c].Shape.Direction;
            StemExtent(group, s, paint.StaffY,
                       FlaggedChordStemLength(paint, chords[c].Shape.First, chords[c].Shape.ValueCode), paint.G,
                       paint.ClefType);
            group.StemCode[s] = chords[c].Shape.ValueCode;
            Add(TStemDrawing{{notes.Item(chords[c].Shape.First), nullptr}, groupIndex, s, paint.Small, paint.Colour,
                             paint.Zoom, paint.G});
        }
    }

    // Heads, ties, slurs and rests, then the tuplet marks.
    for (size_t c = 0; c < chords.size(); ++c) {
        const TGroupChord &chord = chords[c];
        const int s = int(c) + 1;
        if (chord.Kind == ckNote) {
            const uint8_t stem = group.StemDirection[s];
            LayOutChordHeads(paint, chord.Shape.First, chord.Shape.Last, chord.Shape.X, stem);
            if (paint.Tablature() || paint.MultiPart())
                AddTabNumbers(paint, chord.Shape.First, chord.Shape.Last, chord.Shape.X, stem, !paint.MultiPart(),
                              !(beamedGroup && c >= first && c <= last));
            notes.SetIndex(chord.Shape.First);
            AddChordMarks(paint, groupIndex, s);
        } else if (!paint.Tablature()) {
            int32_t offset = 0;
            notes.SetIndex(chord.Shape.First);   // the voice-rest rule reads the rest at the cursor
            const TNoteItem &rest = *notes.Item(chord.Shape.First);
            int32_t shift = 0;
            if (RestShown(paint, rest, offset, shift))
                AddRestGlyph(paint, rest, offset, shift);
        }
    }
    out_->Groups[groupIndex] = group;
    AddGroupTuplets(paint, groupIndex, chords.size());

    int32_t end = start;
    for (const TGroupChord &chord : chords)
        end = std::max(end, chord.Shape.End + 1);
    paint.Position = std::min(end, std::max(groupEnd, start + 1));
    if (end < groupEnd)
        paint.Position = end;
    SeekTo(paint, paint.Position);
}

void TNoteLayout::AddGroupTuplets(TNotePaint &paint, uint32_t groupIndex, size_t count)
{
    if (paint.Tablature())
        return;
    static const std::string Times = "Times New Roman";
    const std::string *face =
        paint.Section && !paint.Section->FSetFont.empty() ? &paint.Section->FSetFont : &Times;
    const int32_t staffBottom = paint.StaffY + TruncUnits(80 * paint.G);
    const TStemGroupRec &group = out_->Groups[groupIndex];
    const TDrawnItem item{paint.Notes->CurrentItem(), nullptr};
    // Runs of tuplet chords, one mark per three units of the run's tuplet.
    size_t runStart = 0;
    int32_t filled = 0, unit = 0;
    bool inRun = false;
    auto close = [&](size_t lastChord) {
        if (inRun && lastChord > runStart)
            Add(TTupletDrawing{item, groupIndex, false, paint.StaffY, staffBottom, int(runStart) + 1,
                               int(lastChord) + 1, paint.StaffType, 0, paint.Zoom, face, paint.Colour});
        inRun = false;
        filled = 0;
    };
    const TNoteValues &values = setup_.RenderContext().Values;
    for (size_t c = 0; c < count; ++c) {
        const uint8_t code = group.StemCode[c + 1];
        if (!IsTripletCode(code)) {
            close(c == 0 ? 0 : c - 1);
            continue;
        }
        const int32_t length = values.NoteValueLength(code);
        if (!inRun) {
            inRun = true;
            runStart = c;
            filled = 0;
            unit = 3 * values.NoteValueLength(code == vcSixteenthTriplet ? vcSixteenthTriplet : vcEighthTriplet);
        }
        filled += length;
        if (filled + 1 >= unit)
            close(c);
    }
    if (inRun)
        close(count - 1);
}

void TNoteLayout::LayOutTupletGroup(TNotePaint &paint, uint8_t groupKind)
{
    TBarNotes &notes = *paint.Notes;
    const TTickerResolution &ticks = setup_.Ticks();
    int32_t span;
    uint8_t limit;
    switch (groupKind) {
    case bkEighthTriplets: span = ticks.Quarter; limit = 8; break;
    case bkQuarterTriplets: span = ticks.Half; limit = 6; break;
    case bkHalfTriplets: span = ticks.Whole; limit = 6; break;
    default: span = ticks.Eighth; limit = 8; break;
    }
    const TNoteItem &firstItem = *notes.CurrentItem();
    const int32_t start = firstItem.Tick;
    const int32_t end = std::min(start + span, notes.BarEnd);
    const int32_t n = std::min<int32_t>(notes.CountGroupNotes(start, end, limit, false, true), MaxChords);
    TStemGroupRec group;
    uint8_t direction = 0;
    int drawn = 0;
    for (int32_t c = 0; c < n && notes.CurrentItem() && paint.Position < end; ++c) {
        const TChordShape shape = ChordShapeAt(paint, notes.Index());
        group.StemX[c + 1] = shape.StemX;
        if (!shape.IsRest && direction == 0)
            direction = shape.Direction;
        if (shape.IsRest) {
            LayOutRestItem(paint);
        } else {
            LayOutChord(paint);
            ++drawn;
        }
        group.LastStem = uint8_t(c + 1);
    }
    if (n > 1 && drawn > 0 && !paint.Tablature()) {
        static const std::string Times = "Times New Roman";
        const std::string *face =
            paint.Section && !paint.Section->FSetFont.empty() ? &paint.Section->FSetFont : &Times;
        Add(TTupletDrawing{{&firstItem, nullptr}, AddGroup(group), true, paint.StaffY, 0, 1, group.LastStem,
                           paint.StaffType, uint8_t(direction ? direction : sdUp), paint.Zoom, face, paint.Colour});
    }
    if (paint.Position < start + 1) {
        paint.Position = end;
        SeekTo(paint, paint.Position);
    }
}
