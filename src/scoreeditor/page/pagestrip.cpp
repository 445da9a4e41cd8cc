/*
 * Maps between page units, strip pixels and view pixels for a row of pages. StripLeft fixes where
 * a page starts, PageOrigin takes the scroll position off it, and the hit test, the visible range
 * and ToView build on that origin, so they agree to the pixel. The thumbnail measures the scroll
 * position from the view's left edge, the editor from its centre.
 */
#include "scoreeditor/page/pagestrip.h"

#include <algorithm>
#include <cmath>

double TPageStrip::ClampZoom(double zoom)
{
    // NaN would pass through std::clamp unchanged.
    if (!std::isfinite(zoom))
        return MinZoom;
    return std::clamp(zoom, MinZoom, MaxZoom);
}

int32_t TPageStrip::PagePixelWidth() const
{
    return int32_t(std::nearbyint(PageWidth * Zoom));
}

int32_t TPageStrip::PagePixelHeight() const
{
    return int32_t(std::nearbyint(PageHeight * Zoom));
}

int32_t TPageStrip::StripLeft(int index) const
{
    // The product is rounded, not a sum of rounded widths, so errors don't pile up: at 0.16 a
    // pitch of 797.6 puts pages at 4, 802 and 1599.
    return Gap + int32_t(std::nearbyint(index * (PageWidth * Zoom + Gap)));
}

QSize TPageStrip::Extent() const
{
    return {int(std::nearbyint(PageCount * PageWidth * Zoom)) + Gap * PageCount + Gap, PagePixelHeight() + Gap};
}

QPoint TPageStrip::PageOrigin(int index) const
{
    if (Thumbnail)
        return {StripLeft(index) - ScrollX, Gap};
    return {StripLeft(index) - ScrollX + ViewWidth / 2, Gap - ScrollY + ViewHeight / 2};
}

QRect TPageStrip::PageRect(int index) const
{
    return {PageOrigin(index), QSize(PagePixelWidth(), PagePixelHeight())};
}

bool TPageStrip::PageAtPoint(QPoint view, int &index, double &x, double &y) const
{
    const double stripX = view.x() - PageOrigin(0).x() + Gap;
    const double pitch = PageWidth * Zoom + Gap;
    const int guess = int(std::floor((stripX - Gap) / pitch));
    // Pages start at whole pixels: the page is the one whose painted
    // rectangle holds the point, the guess or a neighbour.
    for (int i = guess - 1; i <= guess + 1; ++i) {
        if (i < 0 || i >= PageCount)
            continue;
        const QRect page = PageRect(i);
        if (view.x() < page.left() || view.x() >= page.left() + page.width() || view.y() < page.top() ||
            view.y() >= page.top() + page.height())
            continue;
        index = i;
        x = (view.x() - page.left()) / Zoom;
        y = (view.y() - page.top()) / Zoom;
        return true;
    }
    index = guess;
    return false;
}

QPoint TPageStrip::ToView(int index, double x, double y) const
{
    const QPoint origin = PageOrigin(index);
    return {origin.x() + int(std::nearbyint(x * Zoom)), origin.y() + int(std::nearbyint(y * Zoom))};
}

int32_t TPageStrip::ScrollXForPage(int index) const
{
    return Thumbnail ? StripLeft(index) - Gap : StripLeft(index) + ViewWidth / 2;
}

int32_t TPageStrip::ScrollYForTop() const
{
    // Half the view cancels the centring in PageOrigin and leaves the page's top at Gap.
    return ViewHeight / 2;
}

void TPageStrip::VisiblePages(int &first, int &last) const
{
    const double pitch = PageWidth * Zoom + Gap;
    const int left = -PageOrigin(0).x();
    // The quotients may take in a page too many at either end; the loops below trim them by the
    // painted rectangles.
    first = std::max(0, int(std::floor((left - PagePixelWidth()) / pitch)));
    last = std::min(PageCount - 1, int(std::ceil((left + ViewWidth) / pitch)));
    const QRect view(0, 0, ViewWidth, ViewHeight);
    while (first <= last && !PageRect(first).intersects(view))
        ++first;
    while (last >= first && !PageRect(last).intersects(view))
        --last;
}

double TPageStrip::FitZoom(int viewWidth, int viewHeight, int32_t pageWidth, int32_t pageHeight, double factor)
{
    if (pageWidth <= 0 || pageHeight <= 0)
        return ClampZoom(0.12);
    // A view narrower than the frame still shows the page small, never at 0.
    const double w = std::max(viewWidth - 8, 16), h = std::max(viewHeight - 8, 16);
    return ClampZoom(std::min(w / pageWidth, h / pageHeight) * factor);
}
