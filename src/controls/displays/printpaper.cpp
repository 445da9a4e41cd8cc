/*
 * Paints a small preview of a printed music page: sheets with margins and punch holes, a title
 * page with schematic staves, a page with help lines, or a list of staves with their clefs. The
 * setters store sizes in page units, and SetPageOrientation derives scale_ from them, the whole
 * number of page units per pixel that painting divides by. It reads the layout, the fixed-size
 * flag and the control's current size, so those must be set before it runs. Paint then picks one
 * view: the staff list goes before the page mode, and the page mode before the layout.
 */
#include "controls/displays/printpaper.h"

#include "controls/controlstyle.h"
#include "foundation/colors.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "platform/canvas/surfaces.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t PaperShadow = 8421504;   // grey
constexpr uint32_t Sheet = 15532030;   // $ECFFFE
// Red is the lowest byte and blue the highest.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Black = 0x000000;

// Halves go to the even number in the default rounding mode, so 2.5 gives 2.
int Round(double value)
{
    return int(std::nearbyint(value));
}

}  // namespace

TPrintPaper::TPrintPaper(QWidget *parent) : QWidget(parent), Color(clBtnFace)
{
    RegisterAccessibleControls();
    resize(150, 150);
}

// Orientation 0 is portrait, anything else landscape. Width and height are swapped when they
// contradict it, unless the size is fixed: 2100 x 2970 becomes 2970 x 2100. The scale comes from
// the side that fills more of the control, less 50 pixels for the surroundings. A portrait page of
// that size in a 150 x 150 control gets 2970 / 100 = 29 and is drawn 72 x 102 pixels.
void TPrintPaper::SetPageOrientation(uint8_t orientation, bool refresh)
{
    orientation_ = orientation;
    const bool landscape = orientation != 0;
    if (!fixedSize_ && (landscape ? pageWidth_ < pageHeight_ : pageHeight_ < pageWidth_))
        std::swap(pageWidth_, pageHeight_);
    // Controls of 50 pixels or less and pages smaller than the control keep
    // a scale of at least 1.
    const int w = std::max(1, width()), h = std::max(1, height());
    // Two landscape pages side by side need twice the width. In a 300 x 150 control a 2970 x 2100
    // page then takes its scale from the width, 2970 / 250 = 11; painted at twice that, each page
    // is 135 pixels wide and fits its half.
    const double factor = landscape && layoutMode_ != 1 ? 2.0 : 1.0;
    if (double(pageHeight_) / h >= factor * pageWidth_ / w)
        scale_ = pageHeight_ / std::max(1, h - 50);
    else
        scale_ = pageWidth_ / std::max(1, w - 50);
    scale_ = std::max(1, scale_);
    if (refresh)
        update();
}

// Stores everything before the one call to SetPageOrientation, which needs the sizes, layout and
// fixed-size flag to work out the scale. The page size may therefore come out swapped.
void TPrintPaper::SetAllValues(uint8_t orientation, int32_t top, int32_t bottom, int32_t inner, int32_t outer,
                               int32_t spare1, int32_t header, int32_t spare2, int32_t footer, int32_t pageWidth,
                               int32_t pageHeight, int32_t layoutMode, int32_t instruments, bool refresh,
                               bool fixedSize)
{
    top_ = top, bottom_ = bottom, inner_ = inner, outer_ = outer, spare1_ = spare1;
    header_ = header, spare2_ = spare2, footer_ = footer;
    pageWidth_ = pageWidth, pageHeight_ = pageHeight;
    layoutMode_ = layoutMode, instruments_ = instruments, fixedSize_ = fixedSize;
    SetPageOrientation(orientation, refresh);
}

// Takes the scale as given, without swapping sides or repainting. A later SetPageOrientation, also
// through SetLayoutMode, replaces this scale with its own.
void TPrintPaper::SetPageSize(int32_t pageWidth, int32_t pageHeight, int32_t scale)
{
    pageWidth_ = pageWidth, pageHeight_ = pageHeight;
    // A scale below 1 would divide by zero when painting.
    scale_ = std::max(1, scale);
}

void TPrintPaper::SetLayoutMode(int32_t mode)
{
    layoutMode_ = mode;
    // The layout takes part in choosing the scale, so the scale is worked out again and not just
    // repainted.
    SetPageOrientation(orientation_, true);
}

void TPrintPaper::SetPageModus(int32_t mode, bool refresh)
{
    pageMode_ = mode;
    // Brings the page views back. The staves are kept, and the next SetTrack or InsertNextTrack
    // shows them again.
    staffListShown_ = false;
    if (refresh)
        update();
}

// The count feeds the heading and the staves of the title view; it is independent of the list
// built with InsertFirstTrack.
void TPrintPaper::SetInstruments(int32_t count, bool refresh)
{
    instruments_ = count;
    if (refresh)
        update();
}

// Starts a new list, dropping the old one. The staff size given here applies to the whole list, so
// this call has to come before the InsertNextTrack calls.
void TPrintPaper::InsertFirstTrack(const std::string &name, uint8_t kind, bool joined, double staffSize,
                                   int32_t lineCount)
{
    staves_.clear();
    staffSize_ = staffSize;
    InsertNextTrack(name, kind, joined, lineCount);
}

void TPrintPaper::InsertNextTrack(const std::string &name, uint8_t kind, bool joined, int32_t lineCount)
{
    staves_.push_back(TTrackItem{name, kind, lineCount, joined});
    staffListShown_ = true;
    update();
}

// Changes a staff in place and keeps its line count. An index outside the list changes no staff,
// but the list is still shown.
void TPrintPaper::SetTrack(int index, const std::string &name, uint8_t kind, bool joined)
{
    if (index >= 0 && index < int(staves_.size())) {
        TTrackItem &item = staves_[size_t(index)];
        item.Name = name, item.Kind = kind, item.Joined = joined;
    }
    staffListShown_ = true;
    update();
}

void TPrintPaper::ClearMarks()
{
    marks_.clear();
    update();
}

// A mark beyond MaxMarks is dropped without notice. The position stays in the caller's units;
// HelpLineView converts it when painting, so page-scaled marks follow a later change of scale.
void TPrintPaper::AddMark(int32_t position, bool vertical, bool pageScaled, uint32_t colour)
{
    if (int(marks_.size()) >= MaxMarks)
        return;
    marks_.push_back(TPaperMark{position, pageScaled, vertical, colour});
    update();
}

// ---- Painting ----

void TPrintPaper::UseTextFont(TWOX_Canvas &canvas, const char *face, int points, bool bold, uint32_t colour)
{
    QFont font(QString::fromLatin1(face));
    // Points become pixels at a fixed 96 per inch, so the preview's text keeps its size whatever
    // the screen's resolution: 8 points give 11 pixels, 14 give 19.
    font.setPixelSize(Round(points * 96.0 / 72));
    font.setBold(bold);
    SetControlFont(canvas, font, colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
}

// Gives a length, without the 10 pixels by which the sheet is set in. Used as a right edge, it
// therefore ends 10 pixels short of the sheet's.
int TPrintPaper::PageX(int units) const
{
    return units / scale_;
}

void TPrintPaper::DrawSheet(TWOX_Canvas &canvas, int x, int y, int w, int h)
{
    canvas.SetBrush(bsSolid, Sheet);
    canvas.SetPen(1, psSolid, 0xFFFFFF);
    canvas.Rectangle(x, y, x + w, y + h);
}

// Here s is the page units per pixel for this page, twice scale_ when two pages share the control.
// With boundLeft the inner margin and the holes lie at the left edge, otherwise they are mirrored
// to the right.
void TPrintPaper::DrawPage(TWOX_Canvas &canvas, int x, int y, int s, bool boundLeft, bool details, int number)
{
    const int w = pageWidth_ / s, h = pageHeight_ / s;
    canvas.SetPen(1, psSolid, PaperShadow);
    canvas.SetBrush(bsSolid, PaperShadow);
    // The shadow goes first, 3 pixels down and right, so that the sheet covers all but its edge.
    canvas.Rectangle(x + 3, y + 3, x + w + 3, y + h + 3);
    DrawSheet(canvas, x, y, w, h);
    // The title and help line views stop here, since they put their own content on the bare sheet.
    if (!details)
        return;
    // Number 0 stands for a page without a number.
    if (number != 0) {
        UseTextFont(canvas, "Arial", 14, true, Red);
        canvas.TextOut(x + w / 2 - 5, y + h / 2 - 14, std::to_string(number));
    }
    const int inner = boundLeft ? x + inner_ / s : x + (pageWidth_ - inner_) / s;
    const int outer = boundLeft ? x + (pageWidth_ - outer_) / s : x + outer_ / s;
    // Guide lines run 5 pixels past the sheet on both sides, which keeps their ends visible.
    canvas.DrawLine(inner, y - 5, inner, y + h + 5, Red);
    canvas.DrawLine(outer, y - 5, outer, y + h + 5, Red);

    // The two holes are 160 units across and lie equally far above and below the middle. At s = 10
    // on a left-bound page they span x + 16 to x + 32.
    const int holeNear = boundLeft ? x + 160 / s : x + (pageWidth_ - 320) / s;
    const int holeFar = boundLeft ? x + 320 / s : x + (pageWidth_ - 160) / s;
    const int middle = y + h / 2;
    canvas.SetPen(1, psSolid, Black);
    canvas.Ellipse(holeNear, middle - 1360 / s, holeFar, middle - 1200 / s);
    canvas.Ellipse(holeNear, middle + 1200 / s, holeFar, middle + 1360 / s);

    canvas.DrawLine(x - 5, y + top_ / s, x + w + 5, y + top_ / s, Red);
    canvas.DrawLine(x - 5, y + (pageHeight_ - bottom_) / s, x + w + 5, y + (pageHeight_ - bottom_) / s, Red);
    // Header and footer are measured inwards from the margins, not from the paper's edge: top 100
    // and header 50 put the blue line at 150 / s.
    canvas.DrawLine(x - 5, y + (header_ + top_) / s, x + w + 5, y + (header_ + top_) / s, Blue);
    const int footer = y + (pageHeight_ - bottom_ - footer_) / s;
    canvas.DrawLine(x - 5, footer, x + w + 5, footer, Blue);
}

void TPrintPaper::TitleView(TWOX_Canvas &canvas)
{
    SetControlFont(canvas, ControlFont(font()), Black);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(100, 20, TitleWord);
    const int n = instruments_;
    canvas.TextOut(30, 44, std::to_string(n) + " " + (n == 1 ? InstrumentWord : InstrumentsWord));

    struct TSchema {
        int Systems, Spacing, Gap, Lines;
    };
    // More instruments mean fewer systems with fewer, closer lines, so that the sketch still fits.
    // Spacing is in pixels; Gap counts spacings between staves. The tests run upwards, so the
    // first limit that holds decides.
    const TSchema schema = n == 1    ? TSchema{5, 3, 4, 5}
                           : n <= 3  ? TSchema{4, 3, 3, 5}
                           : n <= 5  ? TSchema{4, 2, 3, 4}
                           : n <= 7  ? TSchema{3, 2, 3, 3}
                           : n <= 14 ? TSchema{2, 2, 3, 2}
                                     : TSchema{1, 2, 2, 1};
    // The systems share the sheet below the title; no line reaches past the
    // page's foot (on a page too small for a whole system its staves stop there).
    const int foot = 10 + pageHeight_ / scale_ - 6;
    // For 4 instruments a staff takes 4 * 2 + 2 * 3 = 14 pixels and a system 3 * 14 + 8 = 50.
    const int staffPitch = schema.Lines * schema.Spacing + schema.Spacing * schema.Gap;
    const int systemHeight = (n - 1) * staffPitch + schema.Lines * schema.Spacing;
    // The systems spread evenly over the height, but stay at least 4 pixels apart. With foot at
    // 304 those four systems of 50 get a pitch of 60 and start at 60, 120, 180 and 240.
    const int pitch = std::max(systemHeight + 4, (foot - 64) / schema.Systems);
    const int right = PageX(pageWidth_);
    for (int system = 0, systemTop = 60; system < schema.Systems && systemTop <= foot; ++system, systemTop += pitch) {
        int lastLine = systemTop;
        for (int i = 0; i < n; ++i)
            for (int line = 0; line < schema.Lines; ++line) {
                const int y = systemTop + i * staffPitch + line * schema.Spacing;
                // This leaves only the current staff; the staves below it lie past the foot too
                // and draw nothing.
                if (y > foot)
                    break;
                canvas.DrawLine(20, y, right, y, Black);
                lastLine = y;
            }
        // The side lines follow the last line really drawn, so a system cut off at the foot gets
        // no loose ends.
        const int bottom = std::min(lastLine + schema.Spacing - 1, foot);
        canvas.DrawLine(20, systemTop, 20, bottom, Black);
        canvas.DrawLine(right, systemTop, right, bottom, Black);
    }
}

void TPrintPaper::HelpLineView(TWOX_Canvas &canvas)
{
    SetControlFont(canvas, ControlFont(font()), Black);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(100, 20, TitleWord);
    canvas.TextOut(30, 64, std::to_string(instruments_) + " " + (instruments_ == 1 ? InstrumentWord : InstrumentsWord));
    const int right = PageX(pageWidth_);
    for (int y = 90; y <= 102; y += 3)
        canvas.DrawLine(20, y, right, y, Black);
    for (const TPaperMark &mark : marks_) {
        if (mark.PageScaled && mark.Vertical) {
            // Page-scaled marks use the same scale and 10-pixel offset as the sheet, so they sit
            // at their true place on it.
            const int x = mark.Position / scale_ + 10;
            canvas.DrawLine(x, 10, x, pageHeight_ / scale_ + 10, mark.Colour);
        } else if (mark.PageScaled) {
            const int y = mark.Position / scale_ + 10;
            canvas.DrawLine(10, y, right + 10, y, mark.Colour);
        } else if (mark.Vertical) {
            // The other marks have a fixed ratio that ignores the page's scale. Horizontal ones
            // count from the top staff line at 90: position 20 gives 3 pixels and falls on the
            // second line, at 93.
            const int x = Round(mark.Position / 6.66) + 10;
            canvas.DrawLine(x, 50, x, 190, mark.Colour);
        } else {
            const int y = Round(mark.Position / 6.66) + 90;
            canvas.DrawLine(10, y, right + 10, y, mark.Colour);
        }
    }
}

void TPrintPaper::StaffListView(TWOX_Canvas &canvas)
{
    DrawSheet(canvas, 10, 10, pageWidth_ / scale_, pageHeight_ / scale_);
    // Names and music signs need different fonts, and each helper sets the canvas for all text
    // that follows. Switch before drawing either kind, as the glyph characters stand for signs
    // only in the music font.
    auto names = [&] { UseTextFont(canvas, "Arial", 8, false, Black); };
    auto music = [&] {
        QFont font(QStringLiteral("Vanto6"));
        font.setPixelSize(Round(7 * 96.0 / 72));
        SetControlFont(canvas, font, Black);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taTop);
    };
    // The text font has to be set before the names are measured, because their widest width places
    // the staves.
    names();
    int w = 30;
    for (const TTrackItem &staff : staves_)
        w = std::max(w, canvas.TextWidth(staff.Name));
    const int x0 = w + 20, x1 = int(double(pageWidth_) / scale_) - 10;
    // With w = 30 and a page 400 pixels wide, the staves run from 50 to 390 and the inner bars
    // stand at 170 and 290.
    const double barWidth = (x1 - w) / 3.0;
    const int bar1 = int(x0 + barWidth), bar2 = int(x0 + 2 * barWidth);
    auto staffLines = [&](int y, int lines) {
        for (int i = 0; i < lines; ++i)
            canvas.DrawLine(x0, y + 3 * i, x1, y + 3 * i, Black);
    };
    auto barLines = [&](int from, int to) {
        canvas.DrawLine(bar1, from, bar1, to, Black);
        canvas.DrawLine(bar2, from, bar2, to, Black);
    };
    auto glyph = [&](int x, int y, const char *codes) { canvas.TextOut(x, y, codes); };

    int y = 20, lastTop = 20, lastLines = 0;
    for (const TTrackItem &staff : staves_) {
        const uint8_t kind = staff.Kind;
        const int lines = staff.LineCount;
        // These four kinds have two staves; grandStaff writes their name halfway between them
        // instead.
        if (kind != 1 && kind != 9 && kind != 10 && kind != 15)
            canvas.TextOut(12, y, staff.Name);
        staffLines(y, lines);
        // The distance to the next staff shrinks with the line count: a staff size of 100 gives 30
        // pixels for three or more lines, 20 for two and 10 for one.
        const double factor = lines == 1 ? 0.1 : lines == 2 ? 0.2 : 0.3;
        const int g = Round(staffSize_ * factor);
        int barFrom = y, barTo = y + 12;
        switch (lines) {
        // A single line has no height of its own, so its bars reach 3 pixels to either side.
        case 1: barFrom = y - 3, barTo = y + 3; break;
        case 2: barTo = y + 3; break;
        case 3: barTo = y + 6; break;
        case 4: barTo = y + 9; break;
        default: break;
        }
        lastTop = y, lastLines = lines;
        const int clefX = w + 23;
        music();
        // Adds the second staff g pixels below the first and joins both with a line at the left.
        // The extent must be 3 * (secondLines - 1), the distance to the last line: 12 for 5 lines,
        // 15 for 6, 9 for 4.
        auto grandStaff = [&](int secondLines, int extent, const char *lowerClef, int lowerY) {
            names();
            canvas.TextOut(12, y + Round(g / 2.0), staff.Name);
            music();
            glyph(clefX, y - 8, "=");
            const int y2 = y + g;
            staffLines(y2, secondLines);
            barFrom = y, barTo = y2 + extent;
            glyph(clefX, y2 + lowerY, lowerClef);
            canvas.DrawLine(w + 18, y, w + 18, y2 + extent, Black);
            // Moving y to the second staff lets the common code after the switch join and advance
            // from there, so the pair takes up two steps.
            y = y2;
            lastTop = y2, lastLines = secondLines - 1;
        };
        switch (kind) {
        case 0: glyph(clefX, y - 8, "="); break;
        case 1: grandStaff(5, 12, "<", -6); break;
        case 2: glyph(clefX, y - 6, "<"); break;
        case 3: glyph(clefX, y - 8, "="), glyph(w + 24, y + 3, ">"); break;
        case 4: glyph(clefX, y - 8, "="), glyph(w + 27, y - 24, ">"); break;
        case 5: glyph(clefX, y - 6, "<"), glyph(w + 24, y - 2, ">"); break;
        case 6: glyph(clefX, y - 6, "?"); break;
        case 7: glyph(clefX, y - 8, "?"); break;
        // Fewer lines make a lower staff, so the sign is raised further to stay centred on it.
        case 8: glyph(clefX, lines == 1 ? y - 14 : lines == 2 ? y - 13 : lines == 3 ? y - 11 : lines == 4 ? y - 10 : y - 8, "@"); break;
        case 9:
        case 15: grandStaff(6, 15, ";", -2); break;
        case 10: grandStaff(4, 9, ":", -12); break;
        case 11:
            // Adds a line at 15 pixels below the staff's top, and the bars are lengthened to reach
            // it.
            canvas.DrawLine(x0, y + 15, x1, y + 15, Black);
            barFrom = y, barTo = y + 16;
            glyph(clefX, y - 1, ";");
            break;
        case 13: glyph(clefX, y - 8, "="), glyph(w + 24, y + 3, "|"); break;
        case 14: glyph(clefX, y - 8, "="), glyph(w + 27, y - 24, "|"); break;
        // Other kinds get no clef, but keep their lines and bars.
        default: break;
        }
        barLines(barFrom, barTo);
        // Continues the bars through the gap down to the top of the next staff.
        if (staff.Joined)
            barLines(y, y + g);
        names();
        y += g;
    }
    // The outer lines tie the whole list together, from the first staff at 20 to the last; an
    // empty list has nothing to tie.
    if (!staves_.empty()) {
        canvas.DrawLine(x0, 20, x0, lastTop + 3 * lastLines, Black);
        canvas.DrawLine(x1, 20, x1, lastTop + 3 * lastLines, Black);
    }
}

void TPrintPaper::Paint(TWOX_Canvas &canvas)
{
    // The frame also needs the colour that lies around the control, which is the parent's; without
    // a parent it uses its own.
    const QWidget *owner = parentWidget() ? parentWidget() : this;
    PaintFlatFrame(canvas, width(), height(), 0, ResolvedColor(Color, ControlColors(this)), BorderColor,
                   WinFromColor(owner->palette().color(owner->backgroundRole())));
    if (StaffListShown()) {
        StaffListView(canvas);
        return;
    }
    switch (pageMode_) {
    case 1:
        DrawPage(canvas, 10, 10, scale_, true, false, 0);
        TitleView(canvas);
        return;
    case 4:
        DrawPage(canvas, 10, 10, scale_, true, false, 0);
        HelpLineView(canvas);
        return;
    default:
        break;
    }
    switch (layoutMode_) {
    case 1:
        DrawPage(canvas, 10, 10, scale_, true, true, 0);
        break;
    case 2:
        // Two pages at half size, one in each half of the control. Here the left page is bound
        // right and the right page bound left, so the bound edges meet in the middle; layout 0
        // turns them outwards.
        DrawPage(canvas, 10, 10, 2 * scale_, false, true, 1);
        DrawPage(canvas, width() / 2 + 10, 10, 2 * scale_, true, true, 2);
        break;
    case 0:
        DrawPage(canvas, 10, 10, 2 * scale_, true, true, 1);
        DrawPage(canvas, width() / 2 + 10, 10, 2 * scale_, false, true, 2);
        break;
    default:
        break;
    }
}

void TPrintPaper::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}
