#pragma once
// The pages of a score layout: paper size, facing-page mirroring, margins,
// the bars and ticks each page shows and the free drawing objects placed on
// it, with the paper painting, the page hit tests and the stored forms.
// Geometry, bars, ticks and lines are rebuilt by the layout; a page stores
// only its free drawings and its Empty mark.
#include "foundation/woxlist.h"
#include "layout/freedraw.h"
#include "layout/pagelines.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THelpLineLayout;
class TWOX_Canvas;

// The margin handle of a system line at the right margin.
struct TLineHandle {
    bool Found = false;
    int32_t X = 0, Y = 0;
    int LineIndex = -1;
    int Part = -1;   // 1 upper, 2 middle right, 3 lower
};

// A page's rectangle is its content origin: Left = Right the score's left
// margin, Top = Bottom where its systems begin.
class TPageObject : public TPrintBaseObject {
public:
    // The content origin (left, top) as Left = Right and Top = Bottom; NormalSide true.
    TPageObject(int32_t firstBar, int32_t lastBar, int32_t left, int32_t top, int32_t firstTick, int32_t lastTick);
    // The rectangle's left and top, bars, ticks, geometry, Empty mark and free drawings; no lines.
    static std::unique_ptr<TPageObject> CreateCopy(const TPageObject &source);
    static std::unique_ptr<TPageObject> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to the line holding closingTag (index left there).
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    void SetGeometry(int32_t width, int32_t height, int32_t tm, int32_t bm, int32_t lm, int32_t rm);
    void SetMirror(bool normal, int32_t lm, int32_t rm, int32_t tm, int32_t bm);

    // The paper at (x0, y0) and zoom, with margins and punch holes, and the handles.
    void PaintPaper(TWOX_Canvas &canvas, int32_t x0, int32_t y0, double zoom, bool showMargins,
                    bool hideHandles) const;
    // The page lines of a help-line layout (nil: none), and the lines' staff help lines.
    void PaintHelpLines(TWOX_Canvas &canvas, int32_t x0, int32_t y0, int32_t d, double zoom, double staffScale,
                        const THelpLineLayout *layout) const;
    // The two left corner handles, or the top-centre handle (topCentre set).
    bool HitHandle(int32_t x, int32_t y, bool &topCentre) const;
    bool HitContentArea(int32_t x, int32_t y, bool wide) const;

    // ---- Lines and bars ----
    TPageLineObject *GetLine(int index) const;
    // firstBar -1 (the others untouched) past the end.
    void GetLineBars(int index, int32_t &firstBar, int32_t &barCount, int32_t &left, int32_t &top) const;
    TPageLineObject *LineOfBar(int32_t bar) const;
    int LineIndexOfBar(int32_t bar, int32_t &offset) const;
    TPageLineObject *LineAtPoint(bool verticalOnly, double x, double y) const;
    bool FindBarNumber(int32_t bar, int staffIndex, TPageLineObject *&line, TPageLineTrackObject *&staff,
                       TBarInfoObject *&barInfo) const;
    void ClearLineNotes();
    // 4 with the staff in a line's start area, 3 below the last line, else 0.
    int HitZone(int32_t x, int32_t y, int &staffIndex) const;
    bool HitLineHandle(int32_t x, int32_t y, double zoom, double lineScale, TLineHandle &handle) const;
    void HitTestLines(int32_t x, int32_t y, TPageLineObject *&line, TBarInfoObject *&bar,
                      TPageLineTrackObject *&staff, uint8_t &zone, double zoom, int looseCode) const;
    // The hit of HitTestLines, taken only once the pointer has clearly left
    // the current staff or reached another bar; line, bar, staff and zone are
    // the current values on entry.
    void HitTestLinesKeepStaff(int32_t x, int32_t y, TPageLineObject *&line, TBarInfoObject *&bar,
                               TPageLineTrackObject *&staff, uint8_t &zone, double zoom, bool loose) const;

    std::unique_ptr<TPageLineList> Lines = std::make_unique<TPageLineList>();
    int32_t FirstBar = 0, LastBar = 0;
    int32_t FirstTick = 0, LastTick = 0;
    std::unique_ptr<TFreeDrawList> FreeDrawings;
    bool Empty = false;
    int32_t PageWidth = 0, PageHeight = 0;
    int32_t TopMargin = 0, RightMargin = 0, LeftMargin = 0, BottomMargin = 0;
    bool NormalSide = true;
};

class TPageList : public TWoxList {
public:
    TPageList() = default;
    static std::unique_ptr<TPageList> CreateCopy(const TPageList &source);
    static std::unique_ptr<TPageList> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TPageObject *Page(int index) const { return SharedItemAs<TPageObject>(index); }
    int AddPage(std::unique_ptr<TPageObject> page);

    void Relayout(int32_t width, int32_t height, int32_t tm, int32_t bm, int32_t lm, int32_t rm, uint8_t layoutCode,
                  bool firstPageEmpty);
    void ApplyMirroring();
    void NumberPages();
    // Deletes the pages after the last one with free drawings.
    void ClearLines();
    // From the last page down to the second, deletes pages without free drawings.
    void DeleteTrailingEmptyPages();
    void RewrapTextBoxes(TWOX_Canvas &canvas);
    double FitZoom(double width, double height, double baseZoom) const;
    // A point of the page view (pages side by side, four-pixel gaps) into
    // page coordinates; false with index -1 outside every page.
    bool PageAtPoint(int &pageIndex, int32_t &x, int32_t &y, double zoom) const;
    bool HitPageHandle(int pageIndex, int32_t x, int32_t y, bool &topCentre) const;
    bool HitContentArea(int pageIndex, int32_t x, int32_t y, bool wide) const;
    int PageIndexOfBar(int32_t bar) const;
    bool PagesOfBarRange(int32_t fromBar, int32_t toBar, int &first, int &last) const;
    bool OwnsFreeDrawing(const TFreeDrawMainObject *object) const;
    // The first line (on a page that is not Empty) whose ticks hold the tick.
    bool FindPageAndLineAtTick(int32_t tick, TPageObject *&page, TPageLineObject *&line) const;
    bool FindBarNumber(int32_t bar, int staffIndex, TPageLineObject *&line, TPageLineTrackObject *&staff,
                       TBarInfoObject *&barInfo) const;
    bool SameStoredData(const TPageList &other) const;

    int32_t PageWidth = 0, PageHeight = 0;
    uint8_t LayoutMode = 1;
    bool FacingPages = false;
    int32_t TopMargin = 150, RightMargin = 200, LeftMargin = 120, BottomMargin = 150;
};
