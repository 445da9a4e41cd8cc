/*
 * Caches painted page images, keyed by page, zoom, ratio and area. Store replaces a page's
 * picture, MarkStale notes bands to repaint, and images of dropped pictures wait as spares until
 * TakeSpare hands one out again.
 */
#include "scoreeditor/pagepictures.h"

#include <QPainter>

#include <algorithm>

QPainter *TZoomedBitmapCanvas::Painter()
{
    QPainter *painter = TBitmap_Canvas::Painter();
    if (painter && painter->transform() != transform_)
        painter->setTransform(transform_);
    return painter;
}

std::optional<TPictureBand> ChangedPictureBand(const TPageSignature &before, const TPageSignature &after)
{
    std::optional<TPictureBand> band;
    // Takes the lines that the other signature lacks. Both directions are needed: a line moved
    // from 100-200 to 150-250 gives the band 100-250, covering its old and new place.
    auto take = [&](const TPageSignature &lines, const TPageSignature &other) {
        for (const TPictureLine &line : lines) {
            if (std::find(other.begin(), other.end(), line) != other.end())
                continue;
            if (!band)
                band = TPictureBand{line.Top, line.Bottom};
            band->Top = std::min(band->Top, line.Top);
            band->Bottom = std::max(band->Bottom, line.Bottom);
        }
    };
    take(before, after);
    take(after, before);
    return band;
}

TPagePictures::TPicture *TPagePictures::Find(int page, double zoom, double ratio, const QRect &area)
{
    // Zoom and ratio must match exactly, while a larger stored area also serves a smaller request.
    for (TPicture &p : pictures_)
        if (p.Page == page && p.Zoom == zoom && p.Ratio == ratio && p.Area.contains(area))
            return &p;
    return nullptr;
}

void TPagePictures::MarkStale(int page, TPictureBand band)
{
    for (TPicture &p : pictures_)
        if (p.Page == page)
            p.Stale.push_back(band);
}

const TPagePictures::TPicture &TPagePictures::Store(TPicture picture)
{
    // Dropping first keeps one picture per page. The returned reference lasts only until pictures_
    // changes again.
    DropPage(picture.Page);
    pictures_.push_back(std::move(picture));
    return pictures_.back();
}

namespace {

constexpr size_t SparePictures = 4;

}  // namespace

void TPagePictures::Spare(TPicture &picture)
{
    if (spares_.size() < SparePictures)
        spares_.push_back(std::move(picture.Image));
}

QImage TPagePictures::TakeSpare(QSize size)
{
    for (size_t i = 0; i < spares_.size(); ++i)
        if (spares_[i].size() == size) {
            QImage image = std::move(spares_[i]);
            spares_.erase(spares_.begin() + long(i));
            // A spare still carries the ratio of its last use; its pixels also keep their old
            // content.
            image.setDevicePixelRatio(1);
            return image;
        }
    return {};
}

void TPagePictures::DropPage(int page)
{
    std::erase_if(pictures_, [&](TPicture &p) {
        if (p.Page != page)
            return false;
        Spare(p);
        return true;
    });
}

void TPagePictures::KeepPages(int first, int last)
{
    std::erase_if(pictures_, [&](TPicture &p) {
        if (p.Page >= first && p.Page <= last)
            return false;
        Spare(p);
        return true;
    });
}

size_t TPagePictures::Bytes() const
{
    size_t bytes = 0;
    // Spares are not counted, so the memory held can be larger than this sum.
    for (const TPicture &p : pictures_)
        bytes += size_t(p.Image.sizeInBytes());
    return bytes;
}
