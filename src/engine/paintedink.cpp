// The ink a placed line's staves paint, measured by painting the line on a
// surface that keeps only the boxes of what it draws: every note, stem, beam,
// tuplet bracket, tie, slur, ledger line, text and symbol of a staff as the
// painters draw it. Where two staves face each other, the staff under moves
// down until no column of the one's ink reaches within a gap of the other's.
#include "engine/painting.h"
#include "engine/scorebase.h"

#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace {

// The resolution the ink is measured at: one pixel a page unit.
constexpr int32_t InkPixelsPerInch = 600;

// The least distance between the two staves' top lines (pixels) that keeps
// every column of the upper staff's ink above the lower one's; INT64_MIN
// when no column holds ink of both.
int64_t FacingOverlap(std::span<const int32_t> upperBottom, std::span<const int32_t> lowerTop)
{
    int64_t overlap = INT64_MIN;
    const size_t count = std::min(upperBottom.size(), lowerTop.size());
    for (size_t c = 0; c < count; ++c)
        if (upperBottom[c] != TPageLineObject::NoInk && lowerTop[c] != TPageLineObject::NoInk)
            overlap = std::max<int64_t>(overlap, int64_t(upperBottom[c]) - lowerTop[c]);
    return overlap;
}

// What a staff's notes paint: heads, stems, flags, ledger lines,
// articulations, rests, beams, tuplet brackets, ties and slurs.
bool IsNoteInk(uint8_t kind)
{
    return kind == pkNote || kind == pkRest || kind == pkBeam || kind == pkTie || kind == pkSlur;
}

}  // namespace

bool TScoreBase::MeasurePaintedInk(TPageLineObject &line, double noteSize)
{
    line.TopInk.clear();
    line.BottomInk.clear();
    line.NotesAbove = TPageLineObject::NoInk;
    if ((ViewMode != vmPageEditor && ViewMode != vmBandSheet) || !line.Bars || line.Bars->Count() == 0 || line.StaffCount() == 0 || noteSize <= 0)
        return false;
    for (int m = 0; m < line.StaffCount(); ++m)
        if (!line.Staff(m)->InkKnown)
            return false;
    if (!inkCanvas_)
        inkCanvas_ = std::make_unique<TRecording_Canvas>(InkPixelsPerInch, rkBoxes);
    TRecording_Canvas &canvas = *inkCanvas_;
    canvas.Clear();

    // Laid out and painted at a page unit a pixel, then left for the page
    // to lay out again at its own place and zoom; the measuring leaves no
    // trace in the counts, with an observer or in the thread's music fonts
    // (an editor's hit tests measure with the fonts of its last painting).
    {
        const TMusicFonts fonts{::MainMusicFont, ::SymbolMusicFont, ::ChordMusicFont, ::NoteMusicFont};
        const double zoom = Zoom, scale2 = Scale2;
        TScoreObserver *const observer = observer_;
        const TLineCounts counts = Counts;
        struct TRestore {
            TScoreBase &Engine;
            double Zoom, Scale2;
            TScoreObserver *Observer;
            TLineCounts Counts;
            TPageLineObject &Line;
            TMusicFonts Fonts;
            TLineDrawing &Scratch;
            ~TRestore()
            {
                std::swap(LineStateOf(Line).Drawing, Scratch);
                ::MainMusicFont = Fonts.Main;
                ::SymbolMusicFont = Fonts.Symbols;
                ::ChordMusicFont = Fonts.Chords;
                ::NoteMusicFont = Fonts.Notes;
                Engine.Zoom = Zoom;
                Engine.Scale2 = Scale2;
                Engine.observer_ = Observer;
                Engine.Counts = Counts;
                Engine.measuringInk_ = false;
                LineStateOf(Line).HasDrawing = false;
            }
        } restore{*this, zoom, scale2, observer, counts, line, fonts, inkDrawing_};
        // Laid out into lists that keep their room from line to line: a
        // line's own are made when the page lays it out.
        std::swap(LineStateOf(line).Drawing, inkDrawing_);
        LineStateOf(line).HasDrawing = false;
        Zoom = Scale2 = noteSize;
        observer_ = nullptr;
        measuringInk_ = true;
        LayOutLine(line, 0, 0, INT32_MAX);
        PaintLaidOutLine(canvas, line, false, true, true);
    }

    const int count = line.StaffCount();
    std::vector<int32_t> topLine(size_t(count), 0);
    for (int m = 0; m < count; ++m) {
        const TPageLineTrackObject &staff = *line.Staff(m);
        if (staff.PrintTrack) {
            const double g = staff.PrintTrack->SmallNote ? 0.7 * noteSize : noteSize;
            topLine[size_t(m)] = StaffGeometryOf(staff, 0, noteSize, g).Top;
        }
    }
    int32_t right = 0;
    for (const TRecordedOperation &op : canvas.Operations())
        right = std::max(right, op.Box.Right);
    const size_t columns = size_t(std::max(0, right) / TPageLineObject::InkColumn + 1);
    // Per staff, per column of the line: the highest ink from the staff's
    // top line, then the lowest (pixels, downward positive); one list kept
    // from line to line.
    inkColumns_.assign(size_t(count) * 2 * columns, TPageLineObject::NoInk);
    const auto topOf = [&](int m) { return std::span<int32_t>(inkColumns_).subspan(size_t(m) * 2 * columns, columns); };
    const auto bottomOf = [&](int m) {
        return std::span<int32_t>(inkColumns_).subspan((size_t(m) * 2 + 1) * columns, columns);
    };
    for (const TRecordedOperation &op : canvas.Operations()) {
        // Bar lines join staves; what stands left of the line (names,
        // brackets, braces) faces no other staff's ink.
        if (op.Item.Staff < 0 || op.Item.Staff >= count || op.Item.Kind == pkBarLine || op.Box.Right <= 0 ||
            op.Box.Right <= op.Box.Left || op.Box.Bottom <= op.Box.Top)
            continue;
        const std::span<int32_t> tops = topOf(op.Item.Staff), bottoms = bottomOf(op.Item.Staff);
        const int32_t top = op.Box.Top - topLine[size_t(op.Item.Staff)];
        if (op.Item.Staff == 0 && IsNoteInk(op.Item.Kind))
            line.NotesAbove = std::max(line.NotesAbove, -top);
        const int32_t bottom = op.Box.Bottom - topLine[size_t(op.Item.Staff)];
        const size_t first = size_t(std::max(0, op.Box.Left) / TPageLineObject::InkColumn);
        const size_t last = std::min(columns - 1, size_t((op.Box.Right - 1) / TPageLineObject::InkColumn));
        for (size_t c = first; c <= last; ++c) {
            int32_t &t = tops[c], &b = bottoms[c];
            t = t == TPageLineObject::NoInk ? top : std::min(t, top);
            b = b == TPageLineObject::NoInk ? bottom : std::max(b, bottom);
        }
    }
    canvas.Clear();

    bool grows = false;
    for (int m = 0; m + 1 < count; ++m) {
        TPageLineTrackObject &upper = *line.Staff(m);
        const TPageLineTrackObject &lower = *line.Staff(m + 1);
        const int64_t overlap = FacingOverlap(bottomOf(m), topOf(m + 1));
        if (overlap == INT64_MIN)
            continue;
        const int64_t needed =
            int64_t(std::ceil(double(overlap) / noteSize)) + TPageLineObject::InkGap + 1;
        upper.PaintedDistance = int32_t(std::clamp<int64_t>(needed, 0, INT32_MAX / 4));
        const int64_t distance = int64_t(upper.StaffHeight) - upper.yFirst + lower.yFirst;
        grows = grows || needed > distance;
    }
    const std::span<const int32_t> topInk = topOf(0), bottomInk = bottomOf(count - 1);
    line.TopInk.assign(topInk.begin(), topInk.end());
    line.BottomInk.assign(bottomInk.begin(), bottomInk.end());
    return grows;
}
