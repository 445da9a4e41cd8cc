#pragma once
// The geometry of the page editor's page strip: the pages of an arrangement
// side by side in one row, 4 pixels apart, at a zoom (pixels per page unit),
// scrolled so that the strip point of the scroll position lies at the view's
// centre (or, in the thumbnail view, from the view's top left). One mapping
// serves painting, the hit tests, page origins, scrolling and the play
// cursor: a page's left edge is the same whole pixel for all of them.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

class TPageStrip {
public:
    static constexpr int Gap = 4;
    // The zoom kept within what the pictures can be painted at.
    static constexpr double MinZoom = 0.01, MaxZoom = 4.0;
    static double ClampZoom(double zoom);

    int32_t PageWidth = 4960, PageHeight = 7016;   // page units
    int PageCount = 1;
    double Zoom = 0.16;
    int32_t ScrollX = 0, ScrollY = 0;
    int ViewWidth = 0, ViewHeight = 0;
    bool Thumbnail = false;

    // A page's size in pixels at the zoom.
    int32_t PagePixelWidth() const;
    int32_t PagePixelHeight() const;
    // The left edge of page index (0-based) in strip pixels.
    int32_t StripLeft(int index) const;
    // The whole strip in pixels (the scroll ranges).
    QSize Extent() const;
    // The top left of page index in view pixels.
    QPoint PageOrigin(int index) const;
    // The page's rectangle in view pixels.
    QRect PageRect(int index) const;
    // The page under a view point (index from 0) and the point in page units;
    // false between pages and off the strip.
    bool PageAtPoint(QPoint view, int &index, double &x, double &y) const;
    // A page point (page units) in view pixels.
    QPoint ToView(int index, double x, double y) const;
    // The scroll position that puts the page's left edge at the view's left
    // border (and, with top, its top 4 pixels below the view's top).
    int32_t ScrollXForPage(int index) const;
    int32_t ScrollYForTop() const;
    // The pages any part of which is in the view: first..last, empty when
    // first > last.
    void VisiblePages(int &first, int &last) const;
    // The fit zoom: the page fits the view less 8 pixels, times the factor.
    static double FitZoom(int viewWidth, int viewHeight, int32_t pageWidth, int32_t pageHeight, double factor);
};
