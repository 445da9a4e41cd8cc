// Entering notes with the mouse (the editor base's, on its geometry): the key a point of a staff stands for
// (clef, octave lines, transposition, key signature, grand staves, drum
// maps) and the time under it (the bar's spacing, the grid, the edges of the
// notes beside it).
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "engine/rendercontext.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "notation/harmonicalayout.h"
#include "notation/notemap.h"
#include "scoreeditor/page/scoreeditor.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Rounds towards minus infinity, for b above 0. Plain division would turn -1 / 70 into 0 and put
// positions just below zero into the wrong octave; here it gives -1.
int64_t NoteInsertFloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The top staff line's position of a staff type; -1 for none.
int32_t NoteInsertBase(uint8_t type)
{
    // Positions count 70 units an octave from the bottom of octave 0. For 455, NoteInsertStep
    // gives octave 6 and step 3, an F, and 6 * 12 + 5 is key 77. For 335 it gives octave 4 and
    // step 5, an A, key 57.
    switch (type) {
    case 0: case 15: return 455;
    case 2: case 10: return 335;
    case 3: case 9: return 385;
    case 4: case 8: case 12: return 525;
    case 5: return 265;
    case 6: return 390;
    case 7: return 375;
    case 13: return 315;
    case 14: return 595;
    default: return -1;
    }
}

// Sharps (positive) or flats (negative) of the keys numbered 0 C .. 15 Cb.
int NoteInsertSignature(uint8_t key)
{
    static constexpr int counts[16] = {0, 7, -5, 2, -3, 4, -1, 6, -6, 1, -4, 3, -2, 5, 5, -7};
    return key < 16 ? counts[key] : 0;
}

// The semitone of a diatonic step (0 C .. 6 B) under the signature.
int NoteInsertSemitone(int step, int signature)
{
    // The first |signature| entries of the order table are the altered steps, so the signature
    // must stay within -7 to 7. With 2 sharps, F and C are raised and step 3 gives 6. The result
    // may leave the octave: C under 7 flats gives -1, which the caller's octave * 12 carries into
    // the octave below.
    static constexpr int naturals[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
    static constexpr int flatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
    int semitone = naturals[step];
    for (int i = 0; i < std::abs(signature); ++i)
        if ((signature > 0 ? sharpOrder[i] : flatOrder[i]) == step)
            semitone += signature > 0 ? 1 : -1;
    return semitone;
}

// Octave and diatonic step of a staff position (70 units an octave).
void NoteInsertStep(int32_t position, int32_t &octave, int &step)
{
    octave = int32_t(NoteInsertFloorDiv(position, 70));
    const int32_t r = position - octave * 70;
    // Each step is centred on 10 * step + 5: a remainder of 11 to 20 is step 1, and 21 to 30 is
    // step 2. Step 0 also takes the remainder 0.
    step = r <= 10 ? 0 : std::min(6, int((r - 1) / 10));
    if (r > 70) {
        ++octave;
        step = 0;
    }
}

// The edge of a note of the part (part ticks) nearest the tick within the
// reach: true with the edge and whether it is a start.
bool NoteInsertNearestEdge(const TMidiCounterColl &notes, int32_t tick, int32_t reach, int32_t &edge, bool &start)
{
    // One more than the reach stands for "nothing found yet", which the return value tests. The
    // outputs are left alone in that case.
    int32_t best = reach + 1;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &c = *notes.Counter(i);
        if (c.Tick < tick - reach)
            continue;
        // Stopping here needs the counters in rising tick order.
        if (c.Tick > tick + reach)
            break;
        for (int j = 0; j < c.Msgs.Count(); ++j) {
            const TMidiMsg &m = *c.Msgs.Msg(j);
            const uint8_t status = m.EffectiveStatus();
            if (status != 0x90 && status != 0x80)
                continue;
            const bool on = status == 0x90 && m.Data2 > 0;
            const int32_t d = std::abs(c.Tick - tick);
            // At equal distance a start replaces an end. Where one note ends and the next begins
            // on the same tick, the pointer snaps to the beginning note.
            if (d < best || (d == best && on && !start)) {
                best = d;
                edge = c.Tick;
                start = on;
            }
        }
    }
    return best <= reach;
}

}  // namespace

bool TScoreEditor::NoteAtPoint(int page, int32_t x, int32_t y, bool snapToNotes, int32_t &tick, int &key)
{
    // LocateStaffAt has to come first, because NoteAtStaffPoint works on the FHit it leaves
    // behind.
    return LocateStaffAt(page, x, y) && NoteAtStaffPoint(x, y, snapToNotes, tick, key);
}

// Turns a point into a tick and a MIDI key for the staff in FHit, and leaves the feedback position
// in FNotePoint. The tick is written early, so it may have changed even when the result is false;
// key and FNotePoint are set on success alone.
bool TScoreEditorBase::NoteAtStaffPoint(int32_t x, int32_t y, bool snapToNotes, int32_t &tick, int &key)
{
    const TTapeSong *song = Song();
    if (!Geometry() || !song || !FHit.Found() || FHit.Track < 1)
        return false;
    const double ns = Geometry()->NoteSize();
    const TScorePages::TLineBox box = Geometry()->LineBox(FHit.Page, FHit.Line);
    const TPageLineObject &line = Geometry()->Line(FHit.Page, FHit.Line);
    const TPageLineTrackObject &staff = *line.Staff(FHit.Staff);
    const TPrintTrackObject *printTrack = staff.PrintTrack;
    if (!printTrack || printTrack->KeyType == 11 || (printTrack->KeyType == 12 && !printTrack->HarmonicaLayout))
        return false;
    TBarInfoObject &bar = *line.Bars->Bar(FHit.BarIndex);
    const TTickerResolution &ticks = Context()->Ticks();
    const int32_t grid = FGrid > 0 ? FGrid : ticks.Sixteenth;
    const int32_t ux = int32_t(std::floor((x - box.Left) / ns));
    tick = bar.XToTick(ux, grid);
    if (snapToNotes && FHit.PartStart >= 0) {
        const TPart *part = nullptr;
        int index = -1;
        if (song->Track(FHit.Track)->PartAtTick(bar.StartTick, part, index) && part->Notes) {
            int32_t edge = 0;
            bool start = false;
            // Notes carry ticks relative to their part, so PartStart is taken off for the search
            // and added back afterwards. The reach is a sixteenth to either side.
            if (NoteInsertNearestEdge(*part->Notes, tick - part->PartStart, ticks.Sixteenth, edge, start) &&
                edge + part->PartStart != tick) {
                if (start) {
                    tick = edge + part->PartStart;
                } else {
                    const int32_t l = FNoteLength;
                    int32_t g = ticks.Eighth;
                    if (l == ticks.HalfTriplet || l == ticks.QuarterTriplet || l == ticks.EighthTriplet ||
                        l == ticks.SixteenthTriplet)
                        g = l == ticks.SixteenthTriplet ? ticks.SixteenthTriplet : ticks.EighthTriplet;
                    else if (l <= ticks.DottedSixteenth)
                        g = ticks.ThirtySecond;
                    else if (l <= ticks.DottedEighth)
                        g = ticks.Sixteenth;
                    // Just after the end, on the grid point that follows it.
                    const int32_t after = edge + part->PartStart + std::max<int32_t>(1, ticks.SixtyFourth);
                    // With 480 ticks to a quarter, an entered quarter note and an end at 470,
                    // after is 500 and g is 240, which rounds to 480. For an end at 490 the
                    // rounding also gives 480, so the maximum below lifts the tick to 490 and the
                    // new note does not begin inside the old one.
                    tick = int32_t(std::nearbyint(double(after) / g)) * g;
                    tick = std::max(tick, edge + part->PartStart);
                }
            }
        }
    }
    // A tick on the closing bar line belongs to the next bar, so it steps back one grid unit. The
    // limit to StartTick comes after that, for bars shorter than the grid.
    if (tick >= bar.EndTick())
        tick -= grid;
    tick = std::max(tick, bar.StartTick);
    // The staff position: 10 units a diatonic step from the top line down.
    const double topLine = box.Top + (staff.yOffset + staff.yFirst) * ns;
    int32_t shift = 0;
    bool onLower = false;
    const uint8_t type = printTrack->ClefAtTick(true, false, false, tick, printTrack->KeyType, shift, onLower);
    // A clef shift of 7 steps either way counts as 12 semitones on top of the staff's
    // transposition.
    const int32_t semitones = printTrack->Transpose + (shift == -7 ? -12 : shift == 7 ? 12 : 0);
    double rel = (y - topLine) / ns;
    if (semitones != 0 && type != 8)
        rel += std::trunc(semitones * 70.0 / 12.0);
    int32_t base = NoteInsertBase(type);
    bool lowerHalf = false;
    if (printTrack->KeyType == 1 || type == 1) {
        const double lowerTop = staff.ySec;   // the lower staff's top line below the upper's
        if (rel >= lowerTop)
            lowerHalf = true;
        else if (rel > 80)
            lowerHalf = FGrandLowerHalf;   // between the staves the voice stays
        FGrandLowerHalf = lowerHalf;
        if (lowerHalf) {
            rel -= lowerTop;
            base = 335;
        } else {
            int32_t upperShift = 0;
            const uint8_t upper = printTrack->ClefAtTick(true, false, false, tick, 0, upperShift, onLower);
            base = upper == 2 ? 335 : 455;
        }
    }
    // Tested after the grand staff branch, because type 1 has no base of its own and gets one
    // there.
    if (base < 0)
        return false;
    // The y axis runs down while positions run up, hence the subtraction. A point 20 units below a
    // top line of 455 gives 435: octave 6, step 1, a D, and without a signature key 74.
    const int32_t position = base - int32_t(std::nearbyint(rel));
    int32_t octave = 0;
    int step = 0;
    NoteInsertStep(position, octave, step);
    int32_t k = 0;
    if (printTrack->KeyType == 12) {
        // A button of the accordion: the written natural note, its row by
        // the step (rows alternate in thirds), in the bellows' direction.
        const int32_t notation = (octave - 1) * 12 + NoteInsertSemitone(step, 0);
        if (notation < 0 || notation > 127)
            return false;
        const int32_t diatonic = (octave - 2) * 7 + step;
        // Even diatonic numbers take row 1 and odd ones row 0. Octave 6 with step 2 gives 30 and
        // row 1; step 3 gives 31 and row 0. The second bellows option moves both rows up by 2.
        int row = (diatonic % 2 == 0 ? 1 : 0) + (FSecondBellowsOption ? 2 : 0);
        uint8_t control = 0;
        const uint8_t pitch = printTrack->HarmonicaLayout->ButtonToPitch(notation, row, false, FBellowsChange, control);
        if (pitch == NoHarmonicaButton || pitch > 127)
            return false;
        k = pitch;
        // Kept for EnteredNoteAttributes, which writes the row and bellows direction into the note
        // when it is inserted.
        FNoteInfo.Tab = uint8_t(row);
        FNoteInfo.BellowsChange = FBellowsChange;
    } else if (type == 8) {
        const int32_t notation = (octave - 1) * 12 + NoteInsertSemitone(step, 0);
        const uint8_t mapped = printTrack->MapMidiKey(notation);
        if (notation < 0 || mapped == TNotenMap::Unmapped || mapped > 127)
            return false;
        k = mapped;
    } else {
        const uint8_t songKey = TransposeKey(song->TuneList.KeyAtBar(bar.BarNumber),
                                             printTrack->AbsTrans - printTrack->Transpose, false);
        k = octave * 12 + NoteInsertSemitone(step, NoteInsertSignature(songKey));
    }
    // Steps near the ends of the range, or a lowered C in octave 0, can fall outside the MIDI
    // keys.
    key = std::clamp<int32_t>(k, 0, 127);
    // The feedback stands on the step's line or space at the tick.
    const int32_t centre = octave * 70 + 5 + 10 * step;
    double fy = (base - centre) - (semitones != 0 && type != 8 ? std::trunc(semitones * 70.0 / 12.0) : 0.0);
    // rel was measured from the lower staff's top line, so its distance from the upper one is
    // added back.
    if (lowerHalf)
        fy += staff.ySec;
    FNotePoint = QPoint(box.Left + int32_t(std::trunc(bar.TickToX(tick, false) * ns)),
                        int32_t(std::nearbyint(topLine + fy * ns)));
    return true;
}

// Gives the row and bellows direction of the last located point for a staff of KeyType 12 with a
// layout, and null for other staves. It reads FNoteInfo, so NoteAtStaffPoint has to have run for
// the same note before.
std::unique_ptr<TAttributeList> TScoreEditorBase::EnteredNoteAttributes(const TScoreHit &hit) const
{
    if (!Geometry() || !hit.Found() || hit.Page > Geometry()->PageCount())
        return nullptr;
    const TPageLineObject &line = Geometry()->Line(hit.Page, hit.Line);
    const TPrintTrackObject *printTrack = hit.Staff < line.StaffCount() ? line.Staff(hit.Staff)->PrintTrack : nullptr;
    if (!printTrack || printTrack->KeyType != 12 || !printTrack->HarmonicaLayout)
        return nullptr;
    auto attribute = std::make_unique<TNotenAttribut>(0);
    attribute->ChgPress = FNoteInfo.BellowsChange;
    attribute->SetTab(FNoteInfo.Tab);
    auto list = std::make_unique<TAttributeList>();
    list->Append(std::move(attribute));
    return list;
}

// ---- The note a click or a key enters ----

bool TScoreEditorBase::InsertNote(const TScoreHit &hit, int32_t tick, int key, int32_t length)
{
    const TTapeSong *song = Song();
    if (!song || !hit.Found() || hit.Track < 1 || key < 0 || key > 127 || length <= 0 || tick < 0)
        return false;
    // The part the note needs is made in the note's own step.
    TSongEdit edit(*song, ucEditNotes);
    std::unique_ptr<TUndoBasisObject> made;
    const int32_t bar0 = song->TaktArtList.BarAtTick(tick) - 1;
    // Without the -1 of the line above, this is the bar after the last one touched, counted from
    // 0. Using the note's last tick keeps a note that ends on a bar line out of the next bar: in
    // 4/4 with 480 ticks to a quarter, tick 1440 and length 480 reach 1919, giving bar0 0 and
    // endBar0 1.
    const int32_t endBar0 = song->TaktArtList.BarAtTick(tick + length - 1);
    TPart *part = DoEnsurePartAtBar(made, edit.Song(), hit.Track, endBar0, bar0, bar0);
    // The edit takes over whatever was made before the part is checked, so the test below can tell
    // whether the song was changed without yielding a part.
    edit.Take(std::move(made));
    if (!part) {
        if (!edit.Empty())
            throw std::logic_error("a part was changed for a note that found none");
        return false;
    }
    TUndoBasisObject *step = &edit.Record();
    TNoteList notes;
    // The note's tick is relative to its part, so it can be worked out only once the part is
    // known.
    notes.push_back(std::make_unique<TNoteMsg>(uint8_t(key), uint8_t(100), uint8_t(64), tick - part->PartStart,
                                               length, uint16_t(0), EnteredNoteAttributes(hit).get(), -1));
    const size_t before = size_t(step->Items.Count());
    DoNoteListEditInto(edit.Song(), *step, leInsert, notes, part, hit.Track);
    // Leaves without a commit when the step held nothing before the insert and still holds nothing
    // after it.
    if (size_t(step->Items.Count()) == before && before == 0)
        return false;
    // Done before Commit so that the voice flag belongs to the same edit as the note.
    AddNoteVoiceFlag(edit, hit);
    edit.Commit();
    return true;
}

