/*
 * Keeps the pages of a laid-out score: each page holds its geometry, its lines and its free
 * drawings, and the list holds the common paper size, margins and layout mode. Reading and writing
 * a page covers only its empty flag and its drawings; size and margins reach the pages through
 * Relayout, which sets plain geometry first and mirrors the margins afterwards. Drawings carry the
 * index of their page, so the page numbers are renewed after pages are added or removed. For hit
 * tests, PageAtPoint turns a point in the row of pages into a page index and page coordinates,
 * which the handle, content and line tests then take.
 */
#include "layout/pages.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "notation/helplines.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Written as a word in front of each page; CreateFromReader skips that word without comparing it.
constexpr uint16_t PageTag = 450;
// The leading space is part of the key: WriteText puts the indent before it, and the search for it
// in ReadText needs the space. The opening key does not match the closing one, because of the
// slash.
constexpr std::string_view FreeDrawListTag = " <FreeDrawList>";
constexpr std::string_view FreeDrawListEndTag = " </FreeDrawList>";

// Rounds to the nearest integer by the current rounding mode; in the default mode halves go to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t RoundPage(double v)
{
    return int32_t(std::nearbyint(v));
}

// Cuts towards zero, so 7.9 gives 7 and -7.9 gives -7. The page help lines use this, while the
// paper uses RoundPage, so the two can differ by a pixel.
int32_t T(double v)
{
    return int32_t(std::trunc(v));
}

// Finds the key anywhere in the line, so indentation does not matter, but a key must be distinct
// enough not to occur inside other text.
bool Has(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

}  // namespace

// ---- Page ----

TPageObject::TPageObject(int32_t firstBar, int32_t lastBar, int32_t left, int32_t top, int32_t firstTick,
                         int32_t lastTick)
    : TPrintBaseObject(left, left, top, top), FirstBar(firstBar), LastBar(lastBar), FirstTick(firstTick),
      LastTick(lastTick), FreeDrawings(std::make_unique<TFreeDrawList>())
{
}

// Copies the bar and tick ranges, geometry, empty flag and a separate copy of the drawings. The
// lines are not copied, so a copied page needs its lines built anew.
std::unique_ptr<TPageObject> TPageObject::CreateCopy(const TPageObject &source)
{
    auto page = std::make_unique<TPageObject>(source.FirstBar, source.LastBar, source.Left, source.Top,
                                              source.FirstTick, source.LastTick);
    page->PageWidth = source.PageWidth;
    page->PageHeight = source.PageHeight;
    page->TopMargin = source.TopMargin;
    page->RightMargin = source.RightMargin;
    page->LeftMargin = source.LeftMargin;
    page->BottomMargin = source.BottomMargin;
    page->NormalSide = source.NormalSide;
    // Copies for printing and export show the pages as the editor does.
    page->Empty = source.Empty;
    page->FreeDrawings = TFreeDrawList::CreateCopy(*source.FreeDrawings);
    return page;
}

// Restores only what WriteTo stores. Bars, ticks and position start at 0 and have to be set by a
// later layout.
std::unique_ptr<TPageObject> TPageObject::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // the tag
    auto page = std::make_unique<TPageObject>(0, 0, 0, 0, 0, 0);
    page->FreeDrawings = TFreeDrawList::CreateFromReader(reader);
    // The flag is in the data only when this version entry is above 0. WriteTo uses the same test;
    // if the two differed, all following reads would be shifted.
    if (reader.Format().Versions[24] > 0)
        page->Empty = reader.ReadBoolean();
    return page;
}

void TPageObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(PageTag);
    FreeDrawings->WriteTo(writer);
    if (writer.Format().Versions[24] > 0)
        writer.WriteBoolean(Empty);
}

// Expects index on the opening line of the block and leaves it on the closing line, so that the
// caller's own loop step moves on to the line after the block.
void TPageObject::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    const int n = int(lines.size());
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (Has(line, closingTag))
            break;
        if (Has(line, " Empty="))
            Empty = KeyBool(line, " Empty=");
        if (Has(line, FreeDrawListTag))
            FreeDrawings->ReadText(lines, i, FreeDrawListEndTag);
    }
    // Without a closing tag i ends at n; the limit keeps index on the last line. With 10 lines
    // index becomes 9, and the caller's next step ends its loop.
    index = std::min(i, n - 1);
}

void TPageObject::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    lines.push_back(indent + "<PageObject>");
    // The flag is written only when set, so a missing key means that ReadText leaves Empty as it
    // was.
    if (Empty)
        lines.push_back(indent + " Empty=TRUE");
    if (FreeDrawings->Count() > 0) {
        lines.push_back(indent + std::string(FreeDrawListTag));
        FreeDrawings->WriteText(lines, indent + " ");
        lines.push_back(indent + std::string(FreeDrawListEndTag));
    }
    lines.push_back(indent + "</PageObject>");
}

// Sets the margins unmirrored and resets the side, so on layouts with mirrored pages SetMirror has
// to run afterwards, as Relayout does through ApplyMirroring.
void TPageObject::SetGeometry(int32_t width, int32_t height, int32_t tm, int32_t bm, int32_t lm, int32_t rm)
{
    PageWidth = width;
    PageHeight = height;
    TopMargin = tm;
    BottomMargin = bm;
    LeftMargin = lm;
    RightMargin = rm;
    NormalSide = true;
}

// Takes the unmirrored margins of the list, not the page's own, so repeated calls do not swap them
// back and forth. With lm 200 and rm 100, a page that is not normal gets left 100 and right 200.
void TPageObject::SetMirror(bool normal, int32_t lm, int32_t rm, int32_t tm, int32_t bm)
{
    NormalSide = normal;
    LeftMargin = normal ? lm : rm;
    RightMargin = normal ? rm : lm;
    TopMargin = tm;
    BottomMargin = bm;
}

// Paints from the page corner at x0, y0, with all sizes in page units scaled by z.
void TPageObject::PaintPaper(TWOX_Canvas &canvas, int32_t x0, int32_t y0, double z, bool showMargins,
                             bool hideHandles) const
{
    canvas.SetPen(1, psSolid, 0x808080);
    canvas.SetBrush(bsSolid, 0xF7FCFF);
    canvas.Rectangle(x0, y0, x0 + RoundPage(z * PageWidth), y0 + RoundPage(z * PageHeight));
    if (showMargins) {
        canvas.SetPen(1, psSolid, 0xC0C0C0);
        // The brush must be clear from here on, or the margin frame would be filled and cover the
        // paper.
        canvas.SetBrushStyle(bsClear);
        canvas.Rectangle(x0 + RoundPage(z * LeftMargin), y0 + RoundPage(z * TopMargin), x0 + RoundPage(z * (PageWidth - RightMargin)),
                         y0 + RoundPage(z * (PageHeight - BottomMargin)));
        const int32_t d = RoundPage(z * 100);
        // The two circles change sides with the mirroring: on a page 2100 wide their centre is at
        // 220 on a normal side and at 1880 on the other.
        const int32_t cx = NormalSide ? RoundPage(z * 220) : RoundPage(z * (PageWidth - 220));
        const int32_t left = x0 + cx - d / 2;
        const int32_t top1 = y0 + RoundPage(z * (PageHeight / 2.0 - 500));
        const int32_t top2 = y0 + RoundPage(z * (PageHeight / 2.0 + 500));
        canvas.Ellipse(left, top1, left + d, top1 + d);
        canvas.Ellipse(left, top2, left + d, top2 + d);
    }
    if (!hideHandles) {
        // The handles drawn here are the areas HitHandle tests: two corner squares of 80 units on
        // the left, and one 160 wide and 80 high at the top centre. Change the sizes in both
        // places together.
        const int32_t v = RoundPage(z * 80);
        canvas.SetPen(1, psSolid, 0x0000FF);
        canvas.SetBrushStyle(bsClear);
        canvas.Rectangle(x0, y0, x0 + v, y0 + v);
        canvas.Rectangle(x0, y0 + RoundPage(z * (PageHeight - 80)), x0 + v, y0 + RoundPage(z * PageHeight));
        canvas.SetPenColor(0x008000);
        canvas.Rectangle(x0 + RoundPage(z * (PageWidth / 2 - 80)), y0, x0 + RoundPage(z * (PageWidth / 2 + 80)), y0 + v);
    }
}

// The lines draw their staff help lines; the page the page lines of the layout.
void TPageObject::PaintHelpLines(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t d, double z,
                                 double staffScale, const THelpLineLayout *layout) const
{
    for (int i = 0; i < Lines->Count(); ++i)
        Lines->Line(i)->PaintHelpLines(canvas, x0, y0, d, z, staffScale, layout);
    // The layout may be null; the lines have been called with it by then, and only the page lines
    // are left out.
    if (!layout)
        return;
    for (int i = 0; i < layout->Count(); ++i) {
        const THelpLine *line = layout->Line(i);
        // Only type 0 belongs to the page itself; other types are passed over here.
        if (line->LineType != 0)
            continue;
        // Alignment 1 is a vertical line over the full page height, with Pos measured from the
        // left; other values give a horizontal line with Pos measured from the top. Note that y0
        // is subtracted here, whereas PaintPaper adds it.
        if (line->Alignment == 1) {
            const int32_t x = x0 + T(z * line->Pos);
            canvas.DrawLine(x, -y0, x, T(z * PageHeight) - y0, uint32_t(line->Color));
        } else {
            const int32_t y = T(z * line->Pos) - y0;
            canvas.DrawLine(x0, y, x0 + T(z * PageWidth), y, uint32_t(line->Color));
        }
    }
}

// Takes page units relative to the page corner, with both ends of each area included. On a page
// 2100 wide the top centre handle spans x from 970 to 1130. The corners are tested first, so they
// win on a page narrow enough for the areas to overlap.
bool TPageObject::HitHandle(int32_t x, int32_t y, bool &topCentre) const
{
    topCentre = false;
    if (x >= 0 && x <= 80 && ((y >= 0 && y <= 80) || (y >= PageHeight - 80 && y <= PageHeight)))
        return true;
    if (x >= PageWidth / 2 - 80 && x <= PageWidth / 2 + 80 && y >= 0 && y <= 80) {
        topCentre = true;
        return true;
    }
    return false;
}

bool TPageObject::HitContentArea(int32_t x, int32_t y, bool wide) const
{
    bool topCentre = false;
    // The corner handles take precedence over the content, but the top centre handle does not
    // block it.
    if (HitHandle(x, y, topCentre) && !topCentre)
        return false;
    // The wide test lets the point lie up to 30 units outside the margins.
    const int32_t m = wide ? 30 : 0;
    return x >= LeftMargin - m && x <= PageWidth - RightMargin + m && y >= TopMargin - m &&
           y < PageHeight - BottomMargin + m;
}

// ---- Page list ----

std::unique_ptr<TPageList> TPageList::CreateCopy(const TPageList &source)
{
    auto list = std::make_unique<TPageList>();
    list->PageWidth = source.PageWidth;
    list->PageHeight = source.PageHeight;
    list->LayoutMode = source.LayoutMode;
    list->FacingPages = source.FacingPages;
    list->TopMargin = source.TopMargin;
    list->RightMargin = source.RightMargin;
    list->LeftMargin = source.LeftMargin;
    list->BottomMargin = source.BottomMargin;
    for (int i = 0; i < source.Count(); ++i)
        list->Add(TPageObject::CreateCopy(*source.Page(i)));
    // The copied drawings need the index of their page in this list.
    list->NumberPages();
    return list;
}

std::unique_ptr<TPageList> TPageList::CreateFromReader(ValueReader &reader)
{
    auto list = std::make_unique<TPageList>();
    // The list starts with three words; only the first, the page count, is used, but the other two
    // must be read to reach the first page.
    const uint16_t count = reader.ReadWord();
    reader.ReadWord();
    reader.ReadWord();
    // A tag and an empty drawing list take 8 bytes.
    CheckItemCount(reader, count, 8);
    for (int i = 0; i < count; ++i)
        list->Add(TPageObject::CreateFromReader(reader));
    list->StoredCount = count;
    list->NumberPages();
    return list;
}

void TPageList::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < Count(); ++i)
        Page(i)->WriteTo(writer);
}

// Appends to the pages already in the list and does not clear them. Index follows the same rule as
// in TPageObject::ReadText.
void TPageList::ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag)
{
    const int n = int(lines.size());
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (Has(line, closingTag))
            break;
        if (!Has(line, "<PageObject>"))
            continue;
        auto page = std::make_unique<TPageObject>(0, 0, 0, 0, 0, 0);
        // Moves i to the closing line of the page, so the lines inside a page are never compared
        // with the closing tag of the list.
        page->ReadText(lines, i, "</PageObject>");
        Add(std::move(page));
    }
    index = std::min(i, n - 1);
    NumberPages();
}

void TPageList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i)
        Page(i)->WriteText(lines, indent);
}

// Takes ownership of the page and returns its index, which is the last one.
int TPageList::AddPage(std::unique_ptr<TPageObject> page)
{
    Add(std::move(page));
    NumberPages();
    return Count() - 1;
}

void TPageList::Relayout(int32_t width, int32_t height, int32_t tm, int32_t bm, int32_t lm, int32_t rm,
                         uint8_t layoutCode, bool firstPageEmpty)
{
    PageWidth = width;
    PageHeight = height;
    TopMargin = tm;
    BottomMargin = bm;
    LeftMargin = lm;
    RightMargin = rm;
    LayoutMode = layoutCode;
    FacingPages = layoutCode == 2;
    // Only sets the flag: when firstPageEmpty is false, the first page keeps the value it had.
    if (firstPageEmpty && Count() > 0)
        Page(0)->Empty = true;
    for (int i = 0; i < Count(); ++i)
        Page(i)->SetGeometry(width, height, tm, bm, lm, rm);
    // Must come after the loop, since SetGeometry resets each page to the normal side.
    ApplyMirroring();
}

// Derives each page's side from its index, so it must run again when pages are added or change
// places in a mirrored layout.
void TPageList::ApplyMirroring()
{
    FacingPages = LayoutMode == 2;
    for (int i = 0; i < Count(); ++i) {
        // In mode 0 the pages with index 0, 2, 4 are normal; in mode 2 those with index 1, 3, 5,
        // so there the first page is mirrored. In other modes no page is.
        const bool normal = LayoutMode == 0 ? i % 2 == 0 : LayoutMode == 2 ? i % 2 == 1 : true;
        Page(i)->SetMirror(normal, LeftMargin, RightMargin, TopMargin, BottomMargin);
    }
}

// Drawings refer to their page by index, so this has to follow each change to the order or number
// of pages.
void TPageList::NumberPages()
{
    for (int i = 0; i < Count(); ++i)
        Page(i)->FreeDrawings->PageIndex = i;
}

// Prepares a new layout without losing drawings: pages after the last one with drawings are
// deleted, the others stay but lose their lines. With five pages and drawings only at index 2,
// pages 0 to 2 remain; without any drawings the list becomes empty.
void TPageList::ClearLines()
{
    int last = Count() - 1;
    while (last >= 0 && Page(last)->FreeDrawings->Count() == 0)
        --last;
    // Deleting from the end leaves the indexes of the kept pages unchanged.
    while (Count() > last + 1)
        DeleteItem(Count() - 1);
    for (int i = 0; i < Count(); ++i)
        Page(i)->Lines->ClearItems();
    NumberPages();
}

void TPageList::DeleteTrailingEmptyPages()
{
    // Unlike ClearLines, this keeps at least one page and also spares pages that have lines. The
    // Empty flag plays no part.
    while (Count() > 1 && Page(Count() - 1)->FreeDrawings->Count() == 0 && Page(Count() - 1)->Lines->Count() == 0)
        DeleteItem(Count() - 1);
    NumberPages();
}

void TPageList::RewrapTextBoxes(TWOX_Canvas &canvas)
{
    for (int p = 0; p < Count(); ++p) {
        const TFreeDrawList &list = *Page(p)->FreeDrawings;
        // The cast gives null for drawings that are not text objects, and the Kind test further
        // limits the work to plain text.
        for (int i = 0; i < list.Count(); ++i)
            if (auto *text = dynamic_cast<TFreeDrawTextObject *>(list.Object(i)); text && text->Kind == fdText)
                text->WrapText(canvas, false, 1.0);
    }
}

// The smaller ratio wins so that the whole page fits. A page of 2000 by 3000 in an area of 1000 by
// 1000 gives 0.5 and 0.333, thus 0.333 times baseZoom.
double TPageList::FitZoom(double width, double height, double baseZoom) const
{
    // Before a page size is set the division would be by zero, so the base zoom is returned
    // unchanged.
    if (PageWidth <= 0 || PageHeight <= 0)
        return baseZoom;
    return std::min(width / PageWidth, height / PageHeight) * baseZoom;
}

// Pages lie side by side with a gap to the left of and above each. On success x and y are changed
// to coordinates within the page; on failure pageIndex is -1, and x and y may already have been
// changed.
bool TPageList::PageAtPoint(int &pageIndex, int32_t &x, int32_t &y, double zoom) const
{
    // Dividing by the zoom keeps the gap at about 4 pixels on screen: at zoom 0.5 it is 8 page
    // units.
    const int32_t g = zoom > 0 ? RoundPage(4 / zoom) : 0;
    const int64_t stride = int64_t(PageWidth) + g;
    pageIndex = stride > 0 && x >= 0 ? int(x / stride) : -1;
    if (pageIndex < 0 || pageIndex >= Count() || x < g) {
        pageIndex = -1;
        return false;
    }
    // With width 2100 and gap 8 the stride is 2108, so x = 4300 falls on index 2 and becomes 4300
    // - 4216 - 8 = 76. For x = 4220 the result is -4, a point in the gap, which the next test
    // rejects.
    x = int32_t(x - pageIndex * stride - g);
    y = y - g;
    if (x < 0 || y < 0 || y > PageHeight) {
        pageIndex = -1;
        return false;
    }
    return true;
}

bool TPageList::HitPageHandle(int pageIndex, int32_t x, int32_t y, bool &topCentre) const
{
    topCentre = false;
    return pageIndex >= 0 && pageIndex < Count() && Page(pageIndex)->HitHandle(x, y, topCentre);
}

bool TPageList::HitContentArea(int pageIndex, int32_t x, int32_t y, bool wide) const
{
    return pageIndex >= 0 && pageIndex < Count() && Page(pageIndex)->HitContentArea(x, y, wide);
}

// Both ends of the range belong to the page and the first match counts. Empty pages are not
// skipped here, as they are in PagesOfBarRange.
int TPageList::PageIndexOfBar(int32_t bar) const
{
    for (int i = 0; i < Count(); ++i)
        if (Page(i)->FirstBar <= bar && bar <= Page(i)->LastBar)
            return i;
    return -1;
}

// Relies on pages in rising bar order and on fromBar not being above toBar. With pages holding
// bars 0-9, 10-19 and 20-29, the range 12 to 22 gives first = 1 and last = 2.
bool TPageList::PagesOfBarRange(int32_t fromBar, int32_t toBar, int &first, int &last) const
{
    first = last = -1;
    for (int i = 0; i < Count(); ++i) {
        const TPageObject *page = Page(i);
        // Empty pages must not take part, as their bar range would otherwise move first or last.
        if (page->Empty)
            continue;
        if (first < 0 && page->LastBar >= fromBar)
            first = i;
        if (page->FirstBar <= toBar)
            last = i;
    }
    return first >= 0 && last >= 0;
}

// Compares pointers only, so it tells whether this very object is in the list, not whether an
// equal one is.
bool TPageList::OwnsFreeDrawing(const TFreeDrawMainObject *object) const
{
    for (int p = 0; p < Count(); ++p) {
        const TFreeDrawList &list = *Page(p)->FreeDrawings;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Object(i) == object)
                return true;
    }
    return false;
}

// Compares what the pages store, the empty flag and the drawings, in page order. Differences in
// lines, bar ranges or margins do not count.
bool TPageList::SameStoredData(const TPageList &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Page(i)->Empty != other.Page(i)->Empty ||
            !Page(i)->FreeDrawings->SameStoredData(*other.Page(i)->FreeDrawings))
            return false;
    return true;
}

// ---- Lines of a page ----

TPageLineObject *TPageObject::GetLine(int index) const
{
    // Null for an index out of range lets LineOfBar pass on the -1 of a failed search.
    return index >= 0 && index < Lines->Count() ? Lines->Line(index) : nullptr;
}

void TPageObject::GetLineBars(int index, int32_t &firstBar, int32_t &barCount, int32_t &left, int32_t &top) const
{
    const TPageLineObject *line = GetLine(index);
    if (!line) {
        // On failure only firstBar is set; the other results keep their old values, so callers
        // must check firstBar first.
        firstBar = -1;
        return;
    }
    firstBar = line->FirstBar;
    barCount = line->Bars ? line->Bars->Count() : 0;
    left = line->Left;
    top = line->Top;
}

// The offset is set only when a line is found. A line starting at bar 8 with 4 bars covers 8 to
// 11, so bar 10 gives offset 2.
int TPageObject::LineIndexOfBar(int32_t bar, int32_t &offset) const
{
    for (int i = 0; i < Lines->Count(); ++i) {
        const TPageLineObject *line = Lines->Line(i);
        // A line without bars counts as 0, which makes its range end before it starts, so it never
        // matches.
        const int32_t count = line->Bars ? line->Bars->Count() : 0;
        if (bar >= line->FirstBar && bar <= line->FirstBar + count - 1) {
            offset = bar - line->FirstBar;
            return i;
        }
    }
    return -1;
}

TPageLineObject *TPageObject::LineOfBar(int32_t bar) const
{
    int32_t offset = 0;
    return GetLine(LineIndexOfBar(bar, offset));
}

TPageLineObject *TPageObject::LineAtPoint(bool verticalOnly, double x, double y) const
{
    // The first matching line wins where the areas of two lines overlap. With verticalOnly x is
    // ignored.
    for (int i = 0; i < Lines->Count(); ++i) {
        TPageLineObject *line = Lines->Line(i);
        const bool hit = verticalOnly ? line->Top - 20 < y && y < line->Bottom + 20
                                      : line->Left - 50 < x && x < line->Right + 50 && line->Top + 50 < y &&
                                            y < line->Bottom + 50;
        if (hit)
            return line;
    }
    return nullptr;
}

bool TPageObject::FindBarNumber(int32_t bar, int staffIndex, TPageLineObject *&line, TPageLineTrackObject *&staff,
                                TBarInfoObject *&barInfo) const
{
    // Cleared first so that results of an earlier search cannot pass for a hit; success is judged
    // by barInfo alone.
    line = nullptr;
    staff = nullptr;
    barInfo = nullptr;
    FindBarInLines(*Lines, bar, staffIndex, line, staff, barInfo);
    return barInfo != nullptr;
}

void TPageObject::ClearLineNotes()
{
    for (int i = 0; i < Lines->Count(); ++i)
        Lines->Line(i)->ClearNotes();
}

// Returns 4 for a point at or left of the first bar within the height of a line, 3 for a point
// below the last line, and 0 otherwise.
int TPageObject::HitZone(int32_t x, int32_t y, int &staffIndex) const
{
    staffIndex = -1;
    const int n = Lines->Count();
    for (int i = 0; i < n; ++i) {
        const TPageLineObject *line = Lines->Line(i);
        const bool inStartArea = line->Top <= y && y <= line->Bottom && line->Bars && line->Bars->Count() > 0 &&
                                 line->Bars->Bar(0)->Left >= x;
        if (inStartArea) {
            for (int k = 0; k < line->StaffCount(); ++k) {
                const TPageLineTrackObject *staff = line->Staff(k);
                // In zone 4 staffIndex stays -1 when the point lies between two staves, so callers
                // must allow for that.
                if (staff->Top <= y && y <= staff->Bottom)
                    staffIndex = k;
            }
            return 4;
        }
        if (i == n - 1 && y > line->Bottom)
            return 3;
    }
    return 0;
}

// Tests the handle beside the right margin, placed at the first staff of each line. Dividing by z
// keeps its size on screen constant, 50 by 54 pixels: at z = 0.5 that is 100 by 108 page units.
bool TPageObject::HitLineHandle(int32_t x, int32_t y, double z, double s, TLineHandle &handle) const
{
    handle = TLineHandle{};
    if (z <= 0)
        return false;
    const auto T = [](double v) { return int32_t(std::trunc(v)); };
    // The bottom edge is excluded, so parts that meet at the same height do not both claim a
    // point.
    const auto in = [x, y](int32_t l, int32_t t, int32_t r, int32_t b) { return l <= x && x <= r && t <= y && y < b; };
    const int32_t xr = PageWidth - RightMargin;
    for (int i = 0; i < Lines->Count(); ++i) {
        const TPageLineObject *line = Lines->Line(i);
        if (line->StaffCount() == 0)
            continue;
        const TPageLineTrackObject *staff = line->Staff(0);
        const int32_t yr = line->Top + T((staff->yOffset + staff->yFirst) * s);
        if (!in(xr, yr, xr + T(50 / z), yr + T(54 / z)))
            continue;
        int part = -1;
        // The parts are cells of 25 by 18 pixels: 1 at the top left, 3 at the bottom left and 2 at
        // the middle right. A point elsewhere in the box is no hit.
        if (in(xr, yr, xr + T(25 / z), yr + T(18 / z)))
            part = 1;
        else if (in(xr, yr + T(36 / z), xr + T(25 / z), yr + T(54 / z)))
            part = 3;
        else if (in(xr + T(25 / z), yr + T(18 / z), xr + T(50 / z), yr + T(36 / z)))
            part = 2;
        if (part > 0)
            handle = TLineHandle{true, xr, yr, i, part};
    }
    return handle.Found;
}

// Stops at the first line that yields both a staff and a bar. Without a hit, line is left at the
// last line tried, so callers must check line, bar and staff together. Staff and zone are not
// reset here and should be initialised by the caller.
void TPageObject::HitTestLines(int32_t x, int32_t y, TPageLineObject *&line, TBarInfoObject *&bar,
                               TPageLineTrackObject *&staff, uint8_t &zone, double zoom, int looseCode) const
{
    bar = nullptr;
    const int n = Lines->Count();
    for (int i = 0; i < n; ++i) {
        line = Lines->Line(i);
        line->HitTestBar(x, y, zoom, looseCode == 1, i == 0, i == n - 1, bar, staff, zone);
        if (staff && bar)
            return;
    }
}

// Used while a point moves between staves: the current staff is held until the point is far enough
// into the new one. If nothing is hit, the caller's values stay as they are.
void TPageObject::HitTestLinesKeepStaff(int32_t x, int32_t y, TPageLineObject *&line, TBarInfoObject *&bar,
                                        TPageLineTrackObject *&staff, uint8_t &zone, double zoom, bool loose) const
{
    TPageLineObject *newLine = nullptr;
    TBarInfoObject *newBar = nullptr;
    TPageLineTrackObject *newStaff = nullptr;
    uint8_t newZone = 0;
    HitTestLines(x, y, newLine, newBar, newStaff, newZone, zoom, loose ? 1 : 3);
    if (!newLine || !newBar || !newStaff)
        return;
    bool changed = true;
    if (line && bar && staff) {
        if (newStaff == staff) {
            changed = false;
        } else if (newStaff->Top > staff->Top) {
            // Moving down, the point must pass the start of the new staff. With Top 1000, yFirst
            // 60 and zoom 1 the change comes above y = 1060.
            changed = y > newStaff->Top + newStaff->yFirst * zoom;
        } else {
            // Moving up, the limit lies 80 units below the first offset, plus ySec for clef type
            // 1. With Top 1000, yFirst 60 and no addition the change comes below y = 1140.
            const int32_t first = newStaff->yFirst + (newStaff->ClefType == 1 ? newStaff->ySec : 0);
            changed = y < newStaff->Top + int32_t(std::nearbyint((first + 80) * zoom));
        }
        if (!changed && newLine != line) {
            TPageLineObject *againLine = nullptr;
            TBarInfoObject *againBar = nullptr;
            TPageLineTrackObject *againStaff = nullptr;
            uint8_t againZone = 0;
            // The staff is held although the point is already over another line, so the test is
            // repeated at the same x but at the height of the held staff, to get the bar that
            // belongs to it.
            HitTestLines(x, staff->Top + int32_t(std::nearbyint(staff->yFirst * zoom)), againLine, againBar,
                         againStaff, againZone, zoom, 3);
            if (againLine && againBar && againStaff) {
                newLine = againLine;
                newBar = againBar;
                newStaff = againStaff;
                newZone = againZone;
            }
        }
    }
    // A different bar is taken over even when the staff is held, so movement along the staff is
    // still followed.
    if (changed || newBar != bar) {
        line = newLine;
        bar = newBar;
        staff = newStaff;
        zone = newZone;
    }
}

// Both ends of the tick ranges count, so a tick shared by two lines goes to the earlier one. If a
// page covers the tick but none of its lines does, the search goes on with the next page.
bool TPageList::FindPageAndLineAtTick(int32_t tick, TPageObject *&page, TPageLineObject *&line) const
{
    for (int p = 0; p < Count(); ++p) {
        TPageObject *candidate = Page(p);
        if (candidate->Empty || tick < candidate->FirstTick || tick > candidate->LastTick)
            continue;
        for (int i = 0; i < candidate->Lines->Count(); ++i) {
            TPageLineObject *l = candidate->Lines->Line(i);
            if (l->StartTick <= tick && tick <= l->EndTick) {
                page = candidate;
                line = l;
                return true;
            }
        }
    }
    page = nullptr;
    line = nullptr;
    return false;
}

bool TPageList::FindBarNumber(int32_t bar, int staffIndex, TPageLineObject *&line, TPageLineTrackObject *&staff,
                              TBarInfoObject *&barInfo) const
{
    // Each page clears the results before it searches, so they come from the page that matched.
    // With no pages in the list they stay untouched and only the return value tells.
    for (int p = 0; p < Count(); ++p)
        if (Page(p)->FindBarNumber(bar, staffIndex, line, staff, barInfo))
            return true;
    return false;
}
