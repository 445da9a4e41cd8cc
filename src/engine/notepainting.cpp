// The note painters of the score engine: the walk over one staff part of a
// bar, rests, single chords with their stems, and the drawing metrics.
#include "engine/painting.h"
#include "engine/scorebase.h"

#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/instruments/tabtuning.h"
#include "notation/notemap.h"
#include "platform/canvas/canvas.h"
#include "render/articulations.h"
#include "render/noteheads.h"
#include "render/rests.h"
#include "render/tabnumbers.h"
#include "render/tablist.h"
#include "render/scorelines.h"
#include "song/events/attributekinds.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The colours are held with blue in the high byte and red in the low one, the reverse of the usual
// RRGGBB notation.
constexpr uint32_t MarkedBlue = 0xFF0000;
constexpr uint32_t UnknownRed = 0x0000FF;
// A note of an accordion chord played in the other bellows direction.
constexpr uint32_t OtherBellowsGreen = 0x008000;

// In these lists a rest is an item with nfHidden set. The chord code skips such items, so a rest
// sharing a tick with notes adds nothing to the stem or the heads.
bool IsRestItem(const TNoteItem &item) { return item.HasFlag(nfHidden); }

// The sideways shift of a chord by its first non-zero xDelta, in units.
int32_t XDeltaShift(int32_t d)
{
    // The code folds both directions into one number: 1 to 3 move right by 10, 20 and 30 units,
    // while 4 gives -10, 5 gives -20 and so on to the left. Zero and negative codes do not shift.
    if (d >= 1 && d <= 3)
        return 10 * d;
    if (d > 3)
        return -(10 * d - 30);
    return 0;
}

// The last item index of the chord that starts at index.
int ChordEnd(const TBarNotes &notes, int index)
{
    // Relies on the items standing in tick order, so that a chord is an unbroken run of equal
    // ticks. With ticks 0, 0, 0, 480 and index 0 the result is 2. The index must be valid.
    int last = index;
    while (last + 1 < notes.Count() && notes.Item(last + 1)->Tick == notes.Item(index)->Tick)
        ++last;
    return last;
}

}  // namespace

// ---- Shared helpers ----

int32_t TNotePaint::TickX(int32_t tick) const
{
    // Heads stand 10 units left of the bar's tick position. At 110 units and zoom 0.5 the result
    // is LineX + 50. Without a bar the tick is ignored and the position is that of unit 0.
    const int32_t units = Bar ? Bar->TickToX(tick, Proportional) : 0;
    return LineX + TruncUnits((units - 10) * Zoom);
}

// Selection outranks the unknown key: a selected note with key 255 is blue, not red. Callers
// compare the result with the staff colour to see whether a note is marked in either way.
uint32_t NoteColour(const TNoteItem &item, uint32_t colour)
{
    if (item.Selected)
        return MarkedBlue;
    if (item.Key == 255)
        return UnknownRed;
    return colour;
}

uint8_t StemDirectionFor(int32_t highest, int32_t lowest, int32_t staffType, int baseVoice, int voiceValue,
                         bool chgDir)
{
    // Staff type 10 takes its middle line from type 0.
    const int32_t m = MiddleLinePosition(staffType == 10 ? 0 : staffType);
    uint8_t direction;
    // Type 12 looks at the lowest note alone. Elsewhere a chord wholly on one side of the middle
    // points towards it, and one that spans it goes by the farther note. With m = 30, steps 28 and
    // 35 give 2 < 5, so down; steps 27 and 33 are equally far, and a tie goes up.
    if (staffType == 12)
        direction = lowest < m ? sdUp : sdDown;
    else if (highest < m)
        direction = sdUp;
    else if (lowest >= m)
        direction = sdDown;
    else
        direction = m - lowest < highest - m ? sdDown : sdUp;
    // The inverted codes also record that the direction was changed by hand, so code that only
    // wants the side should ask IsStemUp rather than compare with sdUp.
    if (chgDir)
        direction = direction == sdDown ? sdUpInverted : sdDownInverted;
    // For the other voices this overwrites the result, inversion included: with base 0, voices 0
    // and 2 go up and 1 and 3 go down whatever chgDir says. Voice 12 lies in the gap and is forced
    // as well.
    const bool automatic = (voiceValue >= 9 && voiceValue <= 11) || (voiceValue >= 13 && voiceValue <= 15);
    if (!automatic)
        direction = (voiceValue == baseVoice || voiceValue == baseVoice + 2) ? sdUp : sdDown;
    return direction;
}

// Forwards to the free function, which needs no score object, so that both callers share one rule.
uint8_t TScoreBase::PaintStemDirection(int32_t highest, int32_t lowest, int32_t staffType, int baseVoice,
                                       int voiceValue, bool chgDir)
{
    return StemDirectionFor(highest, lowest, staffType, baseVoice, voiceValue, chgDir);
}

// Fills StemStartY and StemEndY of stem i in pixels. StemDirection, the top and bottom steps and
// the two displaced flags of that stem must be set beforehand. The stem starts at the chord's far
// note and runs past the near one, so it covers the whole chord.
void StemExtent(TStemGroupRec &group, int i, int32_t staffY, int32_t stemLength, double g, uint8_t clefType)
{
    // Positions count from the clef's reference less the 20 units between a
    // head's baseline and its centre; the tip always reaches the middle line.
    const int32_t r = ClefRowOf(clefType).RefY - 20;
    // Steps count upwards and y downwards, 10 units a step, so a higher note gives a smaller y.
    auto y = [&](int32_t step) { return r - 10 * step; };
    const int32_t middle = staffY + RoundUnits(40 * g);
    if (IsStemUp(group.StemDirection[i])) {
        // A displaced bottom head moves the start 6 units further down. The tip stands stemLength
        // - 8 units above the top note's y, so a length of 70 reaches 62 units above it.
        group.StemStartY[i] = staffY + RoundUnits((y(group.BottomStep[i]) + 8 + (group.BottomDisplaced[i] ? 6 : 0)) * g);
        group.StemEndY[i] = std::min(staffY + RoundUnits((y(group.TopStep[i]) - stemLength + 8) * g), middle);
    } else {
        // The mirror case: a displaced top head moves the start 6 units up, and max instead of min
        // holds the tip at or below the middle line.
        group.StemStartY[i] = staffY + RoundUnits((y(group.TopStep[i]) + 12 - (group.TopDisplaced[i] ? 6 : 0)) * g);
        group.StemEndY[i] = std::max(staffY + RoundUnits((y(group.BottomStep[i]) + stemLength + 8) * g), middle);
    }
}

// tuning[0] is the number of strings and tuning[1] onwards their open keys, expected from the
// highest down. Strings come back counted from 1, and a fret of -1 means that the note cannot be
// played there.
void TabStringAndFret(const std::array<uint8_t, 9> &tuning, const TNoteItem &item, int32_t transpose,
                      int32_t &string, int32_t &fret)
{
    const int32_t n = std::clamp<int32_t>(tuning[0], 1, 8);
    const int32_t key = int32_t(item.Key) + transpose;
    const int32_t t = ItemTab(item);
    // The item's own choice moves the note to a lower string. With 6 strings, values up to 5 move
    // it by that many, 6 to 12 leave it, and anything above 12 moves it by one.
    const int32_t shift = t < n ? t : (2 * n < t ? 1 : 0);
    for (int32_t s = 1; s <= n; ++s)
        if (tuning[size_t(s)] <= key) {
            // The fret is taken from the string after the shift. For open keys 64, 59, 55, 50, 45,
            // 40 and key 60, string 2 is the first that fits, at fret 1; a shift of 1 gives string
            // 3 at fret 5. The shift stops at the last string.
            string = std::min(s + shift, n);
            fret = key - tuning[size_t(string)];
            if (fret < 0)
                fret = -1;
            return;
        }
    // The key lies below every open string: it is put on the last one without a fret.
    string = n;
    fret = -1;
}

// Prints the fret numbers of one chord and, if asked, its rhythm stem. Each number's extent goes
// into TabList by string, so that the tablature lines can be broken around it. Rests in the run
// are passed over, and a chord of rests alone draws nothing.
void TScoreBase::PaintTabNumbers(TNotePaint &paint, int first, int last, int32_t x, uint8_t direction, bool stem,
                                 bool flagged)
{
    TBarNotes &notes = *paint.Notes;
    const TPrintTrackObject &track = *paint.Track;
    const TPrintSectionData *section = paint.Section;
    const std::string face = section && !section->TABFontName.empty() ? section->TABFontName : "Arial";
    // Without a section or a positive TABHigh the size is 22 units; the lower limit of 1 keeps a
    // tiny zoom from giving a zero font size.
    const int32_t size = std::max(1, TruncUnits((section && section->TABHigh > 0 ? section->TABHigh : 22) * paint.G));
    const uint8_t style = section ? section->TABStyle : 0;
    const int32_t strings = std::clamp<int32_t>(track.TabArray[0], 1, 8);
    // One voice's stems stand below the tablature; of several voices the
    // stems up stand above it. (Below a note staff, whose notes show the
    // rhythm, the callers ask for no stems.)
    const bool automatic = (paint.VoiceCode >= 9 && paint.VoiceCode <= 11) || paint.VoiceCode >= 13;
    const bool below = automatic || !IsStemUp(direction);
    // With a note staff above, the tablature stands SecondOffset pixels below the staff's top;
    // alone it is the staff.
    const int32_t tabY = paint.StaffY + (paint.MultiPart() ? paint.SecondOffset : 0);
    // Zero means that no string was found yet, which works because strings count from 1. For
    // strings 2 and 4 a stem below starts from 4, a stem above from 2.
    int32_t extreme = 0;
    uint8_t valueCode = NoValueCode;
    std::array<bool, 9> used{};
    for (int i = first; i <= last; ++i) {
        const TNoteItem &item = *notes.Item(i);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        int32_t string = strings, fret = -1;
        TabStringAndFret(track.TabArray, item, track.Transpose, string, fret);
        // Chord notes come from the highest down: a string taken by a higher
        // note passes the note on to the next lower string.
        while (fret >= 0 && used[size_t(string)] && string < strings) {
            // Moving down a string raises the fret by the difference of the open keys. With
            // strings 2 and 3 open at 59 and 55, key 62 takes string 2 at fret 3; key 60 would
            // also fall there and moves to string 3, fret 5. On the last string the search ends
            // even if it is taken.
            ++string;
            fret = int32_t(item.Key) + track.Transpose - track.TabArray[size_t(string)];
        }
        // Marked before the tie test below, so a tied note keeps its string although its number is
        // not printed again. It also counts for the stem's string.
        used[size_t(string)] = true;
        valueCode = item.ValueCode;
        // A piece tied from before repeats no number.
        if (!item.HasFlag(nfTiedFromPrevious)) {
            // The painter counts strings from 0, while TabList and this function count from 1.
            const TTabExtent extent = PaintTabFret(*paint.Canvas, x, tabY, fret, string - 1, -1,
                                                   item.ValueCode, paint.G, item, face, size,
                                                   NoteColour(item, paint.Colour), style);
            if (TabList)
                TabList->AddRange(string, x - extent.Left, x + extent.Right);
        }
        // The chord's stem starts at its string nearest the stem side.
        if (extreme == 0 || (below ? string > extreme : string < extreme))
            extreme = string;
    }
    if (stem && extreme > 0 && valueCode != NoValueCode)
        PaintTabStem(*paint.Canvas, x + RoundUnits(12 * paint.G), tabY, below ? 1 : 2, extreme - 1, strings,
                     valueCode, flagged, paint.G, paint.Colour);
}

// ---- The walk over a bar ----

void TScoreBase::PaintNotes(TWOX_Canvas &canvas, int32_t x, int32_t staffY, int32_t startTick, int32_t endTick,
                            uint8_t clefType, int32_t secondPartOffset, int32_t halfTabHeight, int voiceCode,
                            TPageLineTrackObject &staff)
{
    TPaintScope scope(*this, canvas);
    (void)x;   // heads stand at the bar info's tick positions, which hold the bar's x
    // Another kind of bar notes, a missing bar or track, or an empty list draws nothing. SeekTo
    // relies on the empty list being turned away here.
    TBarNotes *notes = dynamic_cast<TBarNotes *>(CurrentBarNotes);
    if (!notes || !CurrentBar || !staff.PrintTrack || notes->Count() == 0)
        return;
    TPrintTrackObject &track = *staff.PrintTrack;
    TNotePaint paint;
    paint.Canvas = &canvas;
    paint.Staff = &staff;
    paint.Track = &track;
    paint.Section = Score ? Score->PrintSection.get() : nullptr;
    paint.Notes = notes;
    // The next bar, its notes, the tie flags and the first-on-line flag are only read here, so
    // they must already describe CurrentBar when the walk begins.
    paint.NextNotes = paintNextNotes_;
    paint.Bar = CurrentBar;
    paint.NextBar = paintNextBar_;
    paint.Proportional = SpacingMode == 1;
    paint.LineX = NoteOffsetX;
    paint.StaffY = staffY;
    paint.StartTick = startTick;
    paint.EndTick = endTick;
    paint.ClefType = clefType;
    paint.StaffType = track.KeyType;
    paint.SecondOffset = secondPartOffset;
    paint.HalfTab = halfTabHeight;
    paint.VoiceCode = voiceCode;
    paint.Zoom = Zoom;
    paint.Small = track.SmallNote;
    // Zoom places things along the line and G sizes them: at zoom 2 a small staff draws its glyphs
    // at 1.4, yet its notes keep the spacing of the full-size staves beside it.
    paint.G = paint.Small ? 0.7 * Zoom : Zoom;
    paint.Colour = uint32_t(Colors[1]);
    paint.FirstOnLine = paintFirstOnLine_;
    paint.TieBeforeJump = paintTieBeforeJump_;
    paint.TieAfterJump = paintTieAfterJump_;
    paint.ShortStems = track.NoteMap && track.NoteMap->ShortNeck && track.MapTyp != 0;
    paint.StemLength = paint.ShortStems ? 60 : 70;
    // RestShown turns away every rest while this is false, so these four voices show notes only.
    paint.Drawing = !(voiceCode == 2 || voiceCode == 3 || voiceCode == 6 || voiceCode == 7);
    // The first voice of the lower staff part has code 4 instead of 0; RestShown pairs voices from
    // this number.
    paint.LowerPartCode = track.KeyType == 1 && clefType == 2 ? 4 : 0;

    canvas.SetROP2(r2CopyPen);   // each note in its own colour
    notes->First();
    paint.Position = startTick;
    const TPrintSectionData *section = paint.Section;
    // Either source can mark the pickup, but only the bar with ordinal 1 is treated as one.
    const bool pickup = (Auft || (section && section->Auft)) && CurrentBar->Ordinal == 1;
    // Each painter moves the position on; a painter that cannot ends the bar.
    while (paint.Position < endTick) {
        TNoteItem *item = notes->CurrentItem();
        if (!item)
            break;
        // Position and index are kept so that the check after the switch can tell whether the
        // painter moved at all.
        const int32_t before = paint.Position;
        const int indexBefore = notes->Index();
        if (paint.Position < item->Tick) {
            // Only the position jumps; the cursor stays, so the next turn finds the same item at
            // its own tick.
            paint.Position = item->Tick;   // an empty stretch: nothing to draw
            continue;
        }
        uint8_t groupKind = bkPlain;
        // BeamCode also sets groupKind, which the rest test below, the beat unit and the tuplet
        // painter all use.
        uint8_t code = notes->BeamCode(groupKind, section, track.SingleNote);
        // A short rest where a beam may start opens the beam group.
        if (code == dcRest &&
            ((section && section->NBInBeam && section->NBInStart) || groupKind == bkSixteenthTriplets ||
             groupKind == bkEighthTriplets) &&
            item->ValueCode > vcQuintuplet && item->ValueCode != NoValueCode && groupKind <= 11) {
            code = dcBeamStart;
        }
        switch (code) {
        case dcRest:
            if (pickup) {
                // A pickup bar shows its notes only.
                paint.Position = item->EndTick + 1;
                SeekTo(paint, paint.Position);
                break;
            }
            PaintRestItem(paint);
            break;
        case dcSingle:
            PaintChord(paint);
            break;
        case dcBeamStart: {
            // The numerator is in the low byte and the denominator in the high one: 1028 is 4 *
            // 256 + 4, so 4/4, and 2054 is 6/8.
            const int32_t n = TimeSignature & 0xFF, d = TimeSignature >> 8;
            // Stays 0 except for the two triplet kinds. Those take a dotted quarter in the listed
            // eighth-note metres, for example 6/8, and a quarter in 4/4 or 3/4.
            int32_t unit = 0;
            if (groupKind == bkSixteenthTriplets || groupKind == bkEighthTriplets)
                unit = d == 8 && (n == 3 || n == 5 || n == 6 || n == 7 || n == 9 || n == 12)
                           ? Ticks().DottedQuarter
                           : Ticks().Quarter;
            PaintBeamGroup(paint, unit);
            break;
        }
        case dcTupletStart:
            PaintTupletGroup(paint, groupKind);
            break;
        default:
            // An unexpected code ends the bar by meeting the loop's condition.
            paint.Position = endTick;
            break;
        }
        // Either change counts as progress. The max makes the step at least one tick even if an
        // item ends before it starts, so the loop cannot hang.
        if (paint.Position <= before && notes->Index() == indexBefore) {
            // Nothing moved on: step past the item so that painting always ends.
            paint.Position = std::max(before + 1, item->EndTick + 1);
            SeekTo(paint, paint.Position);
        }
    }
    // One bellows bar a staff: the first voice list draws it.
    if (track.KeyType == 12 && (voiceCode == 9 || voiceCode == 0))
        PaintBarBellows(paint);
}

// Searches from the start of the list, so it can also move the cursor back. Items that began
// before the tick are passed over even if they still sound: with items at 0, 480 and 960, tick 481
// leads to 960. The list must not be empty.
void TScoreBase::SeekTo(TNotePaint &paint, int32_t tick)
{
    TBarNotes &notes = *paint.Notes;
    for (int i = 0; i < notes.Count(); ++i)
        if (notes.Item(i)->Tick >= tick) {
            notes.SetIndex(i);
            return;
        }
    notes.SetIndex(notes.Count() - 1);
    notes.Next();   // past the end: no current item
}

// ---- Rests ----

bool TScoreBase::RestShown(TNotePaint &paint, const TNoteItem &rest, int32_t &offset)
{
    // Set on every path, so a caller may read it even when the answer is false.
    offset = 0;
    if (!paint.Drawing)
        return false;
    const int v = paint.VoiceCode;
    // These codes stand for a voice with no partner to avoid: the rest is shown at its normal
    // height.
    if ((v >= 9 && v <= 11) || (v >= 13 && v <= 15))
        return true;
    TPageLineTrackObject &staff = *paint.Staff;
    // Finds the pair the voice belongs to. With LowerPartCode 0, voices 0 and 1 both give own 0
    // and other 1; with 4, voices 4 and 5 give own 4 and other 5.
    const int own = v == paint.LowerPartCode ? v : v - 1;
    const int other = own + 1;
    // Voices are 0-based there: voice code v is voice list v + 1.
    if (other + 1 > TPageLineTrackObject::Voices)
        return false;
    auto &otherBars = staff.BarNotes(other + 1);
    const int barIndex = CurrentLine && CurrentLine->Bars ? CurrentLine->Bars->IndexOf(paint.Bar) : -1;
    // Without a matching bar in the second voice there is nothing to compare: the pair's first
    // voice shows its rest and the second does not.
    if (barIndex < 0 || size_t(barIndex) >= otherBars.size())
        return v == paint.LowerPartCode;
    // Called before the returns below because it also fills offset, which the first voice needs
    // although its rest is shown in any case. The second voice's rest depends on the result.
    const bool merge = staff.RestOffset(v, v == own ? other : own, paint.G, paint.ClefType, offset, rest.Tick,
                                        paint.Notes, Ticks().DottedQuarter);
    if (v == paint.LowerPartCode)
        return true;
    if (v == paint.LowerPartCode + 1)
        return merge;
    return false;
}

// Draws the rest at the cursor if it is to be seen. Position and cursor move past it in both
// cases, as the walk in PaintNotes expects.
void TScoreBase::PaintRestItem(TNotePaint &paint)
{
    TBarNotes &notes = *paint.Notes;
    TNoteItem &rest = *notes.CurrentItem();
    int32_t offset = 0;
    if (RestShown(paint, rest, offset))
        DrawRestGlyph(paint, rest, offset);
    paint.Position = rest.EndTick + 1;
    SeekTo(paint, paint.Position);
}

// Works out the glyph and its place, then calls the painter for drum, tablature or ordinary
// staves. The cursor is not moved past the rest; that is left to PaintRestItem.
void TScoreBase::DrawRestGlyph(TNotePaint &paint, const TNoteItem &rest, int32_t offset)
{
    TWOX_Canvas &canvas = *paint.Canvas;
    TBarNotes &notes = *paint.Notes;
    uint8_t code = rest.ValueCode;
    const bool swing = SwingOn || (paint.Section && paint.Section->SwingOn);
    // With swing on, a quarter-triplet rest on the beat of an eighth-triplet beat is written as a
    // plain eighth. Off the beat, or in another kind of beat, it keeps its own value.
    if (swing && code == vcQuarterTriplet) {
        notes.LocateBeat(rest.Tick);
        if (notes.BeatKindAt(rest.Tick) == bkEighthTriplets && notes.OnBeat(rest.Tick))
            code = vcEighth;
    }
    const int32_t x = paint.TickX(rest.Tick);
    int32_t nextX = paint.TickX(rest.EndTick + 1);
    // The rest fills the whole bar: in a bar from 0 to 1920 it ends at 1919, and the added 1 meets
    // the bar's end.
    const bool centred = rest.Tick <= notes.BarStart && rest.EndTick + 1 >= notes.BarEnd;
    if (centred) {
        // Midway between the bar's edges, the glyph's width (about 24 units) centred there.
        const int32_t left = paint.LineX + TruncUnits(paint.Bar->X * paint.Zoom);
        // Widened to 64 bits before adding, so the sum of start and width cannot overflow 32 bits.
        const int32_t right = paint.LineX + TruncUnits((int64_t(paint.Bar->X) + paint.Bar->TotalWidth) * paint.Zoom);
        // For a centred rest nextX changes its meaning: it is the distance from x, not a position.
        // With edges 100 and 300, G 1 and x 110 it becomes 200 - 12 - 110 = 78. The centred flag
        // tells the painters which one they get.
        nextX = (left + right) / 2 - RoundUnits(12 * paint.G) - x;
    }
    const uint32_t colour = NoteColour(rest, paint.Colour);
    const int32_t y = paint.StaffY + offset;
    // A rest that was not moved is placed as in a single voice, code 9; a moved one passes its
    // real voice code.
    const uint8_t placement = uint8_t(offset == 0 ? 9 : paint.VoiceCode);
    if (paint.StaffType == 8)
        DrawDrumRest(canvas, x, y, code, nextX, colour, placement, offset, paint.G, paint.Track->nMapLine,
                     paint.Small, centred);
    else if (paint.ClefType == 11)
        DrawTabRest(canvas, x, y, code, nextX, colour, placement, paint.G, paint.Small, centred);
    else
        DrawStaffRest(canvas, x, y, code, nextX, colour, placement, 0, offset, paint.G, paint.Small, centred);
}

// ---- Single chords ----

TChordShape TScoreBase::ChordShapeAt(TNotePaint &paint, int first)
{
    // Gathers what stem, ledgers and heads need from the items that share the tick of first. The
    // cursor is not used, so a caller can ask about a chord it does not stand on.
    TBarNotes &notes = *paint.Notes;
    TChordShape shape;
    shape.First = first;
    shape.Last = ChordEnd(notes, first);
    // Highest starts low and Lowest high, so the first sounding note replaces both.
    shape.Highest = 0;
    shape.Lowest = 255;
    int32_t xDelta = 0;
    bool any = false;
    for (int i = shape.First; i <= shape.Last; ++i) {
        TNoteItem &item = *notes.Item(i);
        // Brings the item's attributes up to date for this arrangement before its direction and
        // shift are read below. An item without a source note has none to fetch.
        if (item.Source)
            item.CacheAttributes(ArrangementNr);
        // Taken before rests are skipped, so they count too. Items ending at 479 and 959 give 959,
        // and the walk goes on at 960.
        shape.End = std::max(shape.End, item.EndTick);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        any = true;
        // Where values differ the last sounding note decides the chord's value, while the first
        // non-zero xDelta decides its shift.
        shape.ValueCode = item.ValueCode;
        if (!shape.ChgDir && ItemChgDir(item))
            shape.ChgDir = true;
        if (item.Step > shape.Highest) {
            shape.Highest = item.Step;
            shape.HighestDisplaced = item.HeadXShift != 0;
        }
        if (item.Step < shape.Lowest) {
            shape.Lowest = item.Step;
            shape.LowestDisplaced = item.HeadXShift != 0;
        }
        if (item.HeadXShift != 0)
            shape.Displaced = true;
        if (xDelta == 0)
            xDelta = ItemXDelta(item);
    }
    shape.IsRest = !any;
    // A run of rests alone still gets usable values: the first item's value and both steps on the
    // middle line.
    if (!any) {
        shape.ValueCode = notes.Item(first)->ValueCode;
        shape.Highest = shape.Lowest = MiddleLinePosition(paint.ClefType);
    }
    shape.X = paint.TickX(notes.Item(first)->Tick) + RoundUnits(XDeltaShift(xDelta) * paint.Zoom);
    // Heads moved aside for another voice's unison: the head painter moves
    // them; the stem goes with them.
    shape.StemX = shape.X;
    // One such head is enough to move the stem 26 units right; X stays, since the heads get their
    // own shift when painted.
    for (int i = shape.First; i <= shape.Last; ++i)
        if (notes.Item(i)->HeadShift == 2 && !IsRestItem(*notes.Item(i)))
            shape.StemX = shape.X + RoundUnits(26 * paint.Zoom);
    // The chord's first item with a stored direction wins, even if it is not the first of the run;
    // 0 means none was stored.
    uint8_t direction = notes.StemOf(first);
    for (int i = first; direction == 0 && i <= shape.Last; ++i)
        direction = notes.StemOf(i);
    if (direction == 0) {
        // Not decided by the stem pass: by the positions, or by the voice.
        const int base = paint.VoiceCode >= 4 && paint.VoiceCode <= 7 ? 4 : 0;
        direction = StemDirectionFor(shape.Highest, shape.Lowest, paint.ClefType, base, paint.VoiceCode, shape.ChgDir);
    }
    shape.Direction = direction;
    return shape;
}

// Collects the lines of the whole chord first and then draws each side once, so notes that share a
// ledger line do not paint it twice. Tablature and rests have none.
void TScoreBase::PaintLedgers(TNotePaint &paint, const TChordShape &shape)
{
    if (paint.Tablature() || shape.IsRest)
        return;
    TBarNotes &notes = *paint.Notes;
    TLedgerRange above, below;
    const TNoteItem *previous = nullptr;
    for (int i = shape.First; i <= shape.Last; ++i) {
        const TNoteItem &item = *notes.Item(i);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        // Gets the last sounding note before this one; rests in between are skipped and do not
        // become previous.
        CollectLedgerLines(above, below, item, previous, paint.ClefType, 0);
        previous = &item;
    }
    if (above.Mode)
        DrawLedgerLines(*paint.Canvas, shape.X, paint.StaffY, above, true, paint.ClefType, paint.G, paint.Colour);
    if (below.Mode)
        DrawLedgerLines(*paint.Canvas, shape.X, paint.StaffY, below, false, paint.ClefType, paint.G, paint.Colour);
}

// Paints one unbeamed chord from the cursor: ledgers and stem first, heads over them, then
// tablature numbers and articulation. It leaves position and cursor behind the chord's longest
// item.
void TScoreBase::PaintChord(TNotePaint &paint)
{
    TBarNotes &notes = *paint.Notes;
    const TChordShape shape = ChordShapeAt(paint, notes.Index());
    if (shape.IsRest) {
        PaintRestItem(paint);
        return;
    }
    PaintLedgers(paint, shape);
    TStemGroupRec group;
    // The group arrays count stems from 1, so a single chord is a group whose first and last stem
    // are both 1.
    group.LastStem = group.FirstStem = 1;
    group.Direction = shape.Direction;
    group.StemDirection[1] = shape.Direction;
    group.StemX[1] = shape.StemX;
    group.StemCode[1] = shape.ValueCode;
    group.TopStep[1] = shape.Highest;
    group.BottomStep[1] = shape.Lowest;
    group.TopDisplaced[1] = shape.HighestDisplaced;
    group.BottomDisplaced[1] = shape.LowestDisplaced;
    // Must follow the assignments above, since it reads the direction, steps and displaced flags,
    // and come before the stem and articulation, which use the extents.
    StemExtent(group, 1, paint.StaffY, paint.StemLength, paint.G, paint.ClefType);
    // Whole notes and longer have no stem, but the extents are still computed because the
    // articulation is placed by them.
    if (!paint.Tablature() && shape.ValueCode > vcWhole && shape.ValueCode != NoValueCode)
        DrawStemAndFlag(*paint.Canvas, group, 1, paint.Small, paint.Colour, paint.Zoom, paint.G);
    PaintChordHeads(paint, shape.First, shape.Last, shape.X, shape.Direction);
    if (paint.Tablature() || paint.MultiPart())
        PaintTabNumbers(paint, shape.First, shape.Last, shape.X, shape.Direction, !paint.MultiPart(), true);
    // ChordMarks takes no index and reads at the cursor, so the cursor is set to the chord's first
    // item again.
    notes.SetIndex(shape.First);
    PaintChordMarks(paint, group, 1);
    paint.Position = shape.End + 1;
    SeekTo(paint, paint.Position);
}

// Draws the articulation of the chord at the cursor beside the given stem of the group, whose
// extents must be filled. A code of 0 means none, and tablature shows none.
void TScoreBase::PaintChordMarks(TNotePaint &paint, TStemGroupRec &group, int stem)
{
    bool chgArtDir = false;
    uint8_t articulation = 0;
    if (paint.Notes->ChordMarks(chgArtDir, articulation) && articulation != 0 && !paint.Tablature())
        DrawArticulation(*paint.Canvas, paint.StaffY, group, stem, chgArtDir, articulation, paint.ClefType,
                         paint.Colour, paint.Zoom, paint.Small);
}

// Paints slurs, heads and ties of items first to last, leaving out rests. Each slur is drawn
// before its head, so the head lies on top. Position and cursor are left to the caller.
void TScoreBase::PaintChordHeads(TNotePaint &paint, int first, int last, int32_t headX, uint8_t direction)
{
    TBarNotes &notes = *paint.Notes;
    TPrintTrackObject &track = *paint.Track;
    bool displaced = false;
    // A pass of its own, because the first head's context must already say whether any head of the
    // chord is displaced.
    for (int i = first; i <= last; ++i)
        displaced = displaced || notes.Item(i)->HeadXShift != 0;
    const bool chord = last > first;
    // On accordion staves the chord's first note sets its bellows direction;
    // notes written in the other direction stand out in green.
    const bool accordion = paint.StaffType == 12;
    std::optional<bool> chordPushed;
    for (int i = first; i <= last; ++i) {
        TNoteItem &item = *notes.Item(i);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        uint32_t colour = NoteColour(item, paint.Colour);
        if (accordion) {
            if (item.Source)
                item.CacheAttributes(ArrangementNr);
            // A note without attributes counts as not pushed.
            const bool pushed = item.NoteAttr && item.NoteAttr->ChgPress;
            if (!chordPushed)
                chordPushed = pushed;
            else if (pushed != *chordPushed && colour == paint.Colour)
                colour = OtherBellowsGreen;
        }
        if (item.HasFlag(nfNoteStart | nfTiedFromPrevious) && !paint.Tablature()) {
            PaintSlur(paint, item, headX, direction);
            TNoteHeadContext context;
            context.StaffKind = paint.ClefType;
            context.StemDirection = direction;
            context.Colour = colour;
            if (track.MapTyp != 0 && track.NoteMap) {
                // The context borrows the track's map and does not own it. Without a source note
                // there is no key to look up, so MapValue stays null.
                context.NoteMap = track.NoteMap.get();
                context.MapValue = item.Source ? track.NoteMap->FindMapValue(item.Source->Data1) : nullptr;
            }
            context.AlternateScore = track.AlternateScoreFlag() != 0;
            context.Zoom = paint.Zoom;
            context.DisplacedHeads = displaced ? 1 : 0;
            context.Small = paint.Small;
            DrawNoteHead(*paint.Canvas, headX, paint.StaffY, item, item.ValueCode, context);
        }
        // A tie inside the line is drawn from the note where it starts, by the branch below. Only
        // where that note is on an earlier line or before a jump must the incoming end be drawn
        // here.
        if (item.HasFlag(nfTiedFromPrevious) && item.Tick <= notes.BarStart &&
            (paint.FirstOnLine || paint.TieAfterJump))
            PaintTieFromPrevious(paint, item, headX, direction);
        if (item.HasFlag(nfTiedToNext))
            PaintTieToNext(paint, item, headX, direction, chord);
    }
}
