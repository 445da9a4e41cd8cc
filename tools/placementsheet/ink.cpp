/*
 * Turns a drawing into a set of dark pixels and measures the gap between two such sets. Of renders
 * on a white image and thresholds it; the result is a byte window (area_) with a tight box (box_)
 * inside it, both in absolute pixel coordinates. Moved shifts those rectangles, while Within, Part
 * and Add build new windows by asking At pixel by pixel. Clearance then works on two inks that
 * share one coordinate system, so they must be placed on the sheet first.
 */
#include "ink.h"

#include "platform/canvas/surfaces.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

Ink Ink::Of(const QSize &size, int dpi, const std::function<void(TWOX_Canvas &)> &draw)
{
    const QRect area(QPoint(0, 0), size);
    QImage image(size, QImage::Format_RGB32);
    // Dots per metre from dots per inch: 600 / 0.0254 rounds to 23622.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        // The inner scope destroys the canvas before the scan below reads the image.
        TBitmap_Canvas canvas(&image);
        draw(canvas);
    }
    Ink ink;
    ink.area_ = area;
    ink.bits_.assign(size_t(area.width()) * size_t(area.height()), 0);
    // The extremes start inverted, so a drawing without dark pixels leaves maxX at -1 and box_
    // empty.
    int minX = area.width(), maxX = -1, minY = area.height(), maxY = -1;
    for (int y = 0; y < area.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // Grey 127 counts as ink and 128 does not, so faint antialiased edges drop out.
        for (int x = 0; x < area.width(); ++x)
            if (qGray(line[x]) < 128) {
                ink.bits_[size_t(y) * size_t(area.width()) + size_t(x)] = 1;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    if (maxX >= 0)
        ink.box_ = QRect(area.left() + minX, area.top() + minY, maxX - minX + 1, maxY - minY + 1);
    // Cuts the window down to the tight box, so the blank margins of the image are not kept.
    return ink.Within(ink.box_);
}

bool Ink::At(int x, int y) const
{
    // box_ lies inside area_, so this test also keeps the index below in range. Pixels outside
    // read as blank, which Outline needs when it looks past the edge of the box.
    if (!box_.contains(x, y))
        return false;
    return bits_[size_t(y - area_.top()) * size_t(area_.width()) + size_t(x - area_.left())] != 0;
}

Ink Ink::Moved(int dx, int dy) const
{
    // The bits are indexed relative to area_, so moving both rectangles by the same amount is
    // enough.
    Ink moved = *this;
    moved.area_.translate(dx, dy);
    moved.box_.translate(dx, dy);
    return moved;
}

Ink Ink::Within(const QRect &requested) const
{
    Ink out;
    const QRect area = requested.intersected(box_);
    if (area.isEmpty())
        return out;
    out.area_ = area;
    out.bits_.assign(size_t(area.width()) * size_t(area.height()), 0);
    int minX = area.right() + 1, maxX = area.left() - 1, minY = area.bottom() + 1, maxY = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(x, y)) {
                out.bits_[size_t(y - area.top()) * size_t(area.width()) + size_t(x - area.left())] = 1;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // An area that crosses the box but meets no ink leaves box_ empty, so Empty() holds although a
    // window is stored.
    if (maxX >= minX)
        out.box_ = QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
    return out;
}

Ink Ink::Part(bool left) const
{
    // The widest run of columns without ink splits the two parts.
    int bestStart = -1, bestLength = 0, runStart = -1;
    // Runs one column past the box and treats it as not blank, which closes an open run. With ink
    // in columns 0-2 and 7-9 the run starts at 3 with length 4, giving the parts 0-2 and 7-9. Of
    // equal runs the leftmost wins.
    for (int x = box_.left(); x <= box_.right() + 1; ++x) {
        bool blank = x <= box_.right();
        for (int y = box_.top(); blank && y <= box_.bottom(); ++y)
            blank = !At(x, y);
        if (blank && runStart < 0)
            runStart = x;
        if (!blank && runStart >= 0) {
            if (x - runStart > bestLength) {
                bestLength = x - runStart;
                bestStart = runStart;
            }
            runStart = -1;
        }
    }
    // Without a blank column the whole ink is the left part and the right part is empty.
    if (bestStart < 0)
        return left ? *this : Ink();
    return left ? Within(QRect(QPoint(box_.left(), box_.top()), QPoint(bestStart - 1, box_.bottom())))
                : Within(QRect(QPoint(bestStart + bestLength, box_.top()), box_.bottomRight()));
}

void Ink::Add(const Ink &other)
{
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    const QRect area = box_.united(other.box_);
    Ink sum;
    sum.area_ = area;
    // Must be set before the loop's result goes to Within, which takes box_ as its limit.
    sum.box_ = area;
    sum.bits_.assign(size_t(area.width()) * size_t(area.height()), 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(x, y) || other.At(x, y))
                sum.bits_[size_t(y - area.top()) * size_t(area.width()) + size_t(x - area.left())] = 1;
    *this = sum.Within(area);
}

namespace {

// Ink pixels with a blank 4-neighbour, sorted by x.
std::vector<QPoint> Outline(const Ink &ink)
{
    // The outer loop runs over x because Clearance does a binary search on it. Outline pixels
    // suffice there: from an inner pixel, one step towards the other ink is nearer still.
    std::vector<QPoint> points;
    const QRect box = ink.Box();
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (ink.At(x, y) &&
                (!ink.At(x - 1, y) || !ink.At(x + 1, y) || !ink.At(x, y - 1) || !ink.At(x, y + 1)))
                points.emplace_back(x, y);
    return points;
}

}  // namespace

// Diagonal neighbours come out as 0.41, not 0, since their centres lie 1.41 apart.
double Clearance(const Ink &a, const Ink &b)
{
    if (a.Empty() || b.Empty())
        return std::numeric_limits<double>::infinity();
    const QRect common = a.Box().intersected(b.Box());
    // Box of the shared pixels: an overlap 5 wide and 2 high gives -2.
    int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int y = common.top(); y <= common.bottom(); ++y)
        for (int x = common.left(); x <= common.right(); ++x)
            if (a.At(x, y) && b.At(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX >= minX)
        return -double(std::min(maxX - minX + 1, maxY - minY + 1));
    const std::vector<QPoint> pa = Outline(a);
    const std::vector<QPoint> pb = Outline(b);
    // Starts infinite, so the first point is compared with the whole of pb; each shorter distance
    // then narrows the window. With best at 4 and p.x() at 100, x from 96 to 104 is left.
    double best = std::numeric_limits<double>::infinity();
    for (const QPoint &p : pa) {
        // Only points of b whose x lies within the best distance so far.
        auto first = std::lower_bound(pb.begin(), pb.end(), p.x() - best,
                                      [](const QPoint &q, double x) { return q.x() < x; });
        for (auto it = first; it != pb.end() && it->x() <= p.x() + best; ++it)
            best = std::min(best, std::hypot(double(it->x() - p.x()), double(it->y() - p.y())));
    }
    // Neighbouring pixels touch: the gap is one pixel less than the distance of their centres.
    return std::max(0.0, best - 1.0);
}
