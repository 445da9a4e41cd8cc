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
    line.NumberRise.clear();
    line.NotesAbove = TPageLineObject::NoInk;
    numberInk_.clear();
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
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Item.Staff == 0 && IsNoteInk(op.Item.Kind) && op.Box.Right > 0 && op.Box.Right > op.Box.Left &&
            op.Box.Bottom > op.Box.Top)
            line.NotesAbove = std::max(line.NotesAbove, topLine[0] - op.Box.Top);
    const TStaffInk ink(canvas.Operations(), topLine, TPageLineObject::InkColumn, inkColumns_);
    canvas.Clear();

    bool grows = false;
    for (int m = 0; m + 1 < count; ++m) {
        TPageLineTrackObject &upper = *line.Staff(m);
        const TPageLineTrackObject &lower = *line.Staff(m + 1);
        const int32_t needed = ink.NeededDistance(m, noteSize);
        if (needed < 0)
            continue;
        upper.PaintedDistance = needed;
        const int64_t distance = int64_t(upper.StaffHeight) - upper.yFirst + lower.yFirst;
        grows = grows || needed > distance;
    }
    const std::span<const int32_t> topInk = ink.Top(0), bottomInk = ink.Bottom(count - 1);
    line.TopInk.assign(topInk.begin(), topInk.end());
    line.BottomInk.assign(bottomInk.begin(), bottomInk.end());
    PlaceBarNumbers(line, noteSize, topLine[0]);
    return grows;
}

void TScoreBase::PlaceBarNumbers(TPageLineObject &line, double noteSize, int32_t topLine)
{
    if (numberInk_.empty() || !line.Bars)
        return;
    // A number stands this far over the top line at least, and this far
    // clear of the ink under it (score units).
    constexpr double LeastRise = 20, Clearance = 8;
    constexpr int32_t column = TPageLineObject::InkColumn;
    line.NumberRise.assign(size_t(line.Bars->Count()), TPageLineObject::NoInk);
    for (const TNumberInk &number : numberInk_) {
        if (number.Bar < 0 || number.Bar >= line.Bars->Count() || number.Box.Right <= number.Box.Left)
            continue;
        const int32_t first = std::max(0, number.Box.Left) / column, last = std::max(0, number.Box.Right - 1) / column;
        // The highest ink of the first staff under the number, from its top line.
        int64_t highest = INT64_MAX;
        for (int32_t c = first; c <= last && size_t(c) < line.TopInk.size(); ++c)
            if (line.TopInk[size_t(c)] != TPageLineObject::NoInk)
                highest = std::min<int64_t>(highest, line.TopInk[size_t(c)]);
        const int64_t descent = int64_t(number.Box.Bottom) - number.Baseline;
        double rise = LeastRise;
        if (highest != INT64_MAX)
            rise = std::max(rise, (double(-highest + descent) / noteSize) + Clearance);
        const int32_t units = int32_t(std::min(std::ceil(rise), double(INT32_MAX / 4)));
        line.NumberRise[size_t(number.Bar)] = units;
        // The number at its place joins the line's ink over its first staff.
        const int64_t shift = int64_t(topLine) - int64_t(std::trunc(units * noteSize)) - number.Baseline;
        const int64_t top = int64_t(number.Box.Top) + shift - topLine;
        if (line.TopInk.size() <= size_t(last))
            line.TopInk.resize(size_t(last) + 1, TPageLineObject::NoInk);
        for (int32_t c = first; c <= last; ++c) {
            int32_t &t = line.TopInk[size_t(c)];
            t = t == TPageLineObject::NoInk ? int32_t(top) : std::min<int32_t>(t, int32_t(top));
        }
    }
    numberInk_.clear();
}

TStaffInk::TStaffInk(std::span<const TRecordedOperation> operations, std::span<const int32_t> topLines,
                     int32_t column, std::vector<int32_t> &store)
    : store_(store)
{
    const int count = int(topLines.size());
    int32_t right = 0;
    for (const TRecordedOperation &op : operations)
        right = std::max(right, op.Box.Right);
    columns_ = size_t(std::max(0, right) / column + 1);
    // Tops start above any ink and bottoms below it, so that each column
    // takes a plain minimum (maximum); a column no ink reached gets NoInk.
    constexpr int32_t noTop = INT32_MAX, noBottom = INT32_MIN;
    store.resize(size_t(count) * 2 * columns_);
    for (size_t m = 0; m < size_t(count); ++m) {
        std::fill_n(store.data() + m * 2 * columns_, columns_, noTop);
        std::fill_n(store.data() + (m * 2 + 1) * columns_, columns_, noBottom);
    }
    for (const TRecordedOperation &op : operations) {
        const int m = op.Item.Staff;
        if (m < 0 || m >= count || op.Item.Kind == pkBarLine || op.Box.Right <= 0 || op.Box.Right <= op.Box.Left ||
            op.Box.Bottom <= op.Box.Top)
            continue;
        int32_t *const tops = store.data() + size_t(m) * 2 * columns_;
        int32_t *const bottoms = tops + columns_;
        const int32_t top = op.Box.Top - topLines[size_t(m)], bottom = op.Box.Bottom - topLines[size_t(m)];
        const size_t first = size_t(std::max(0, op.Box.Left) / column);
        const size_t last = std::min(columns_ - 1, size_t((op.Box.Right - 1) / column));
        for (size_t c = first; c <= last; ++c) {
            tops[c] = std::min(tops[c], top);
            bottoms[c] = std::max(bottoms[c], bottom);
        }
    }
    for (int32_t &value : store)
        if (value == noTop || value == noBottom)
            value = TPageLineObject::NoInk;
}

int32_t TStaffInk::NeededDistance(int upper, double scale) const
{
    const std::span<const int32_t> upperBottom = Bottom(upper), lowerTop = Top(upper + 1);
    int64_t overlap = INT64_MIN;
    for (size_t c = 0; c < columns_; ++c)
        if (upperBottom[c] != TPageLineObject::NoInk && lowerTop[c] != TPageLineObject::NoInk)
            overlap = std::max<int64_t>(overlap, int64_t(upperBottom[c]) - lowerTop[c]);
    if (overlap == INT64_MIN)
        return -1;
    const int64_t needed = int64_t(std::ceil(double(overlap) / scale)) + TPageLineObject::InkGap + 1;
    return int32_t(std::clamp<int64_t>(needed, 0, INT32_MAX / 4));
}

