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

const TPagePictures::TPicture *TPagePictures::Find(int page, double zoom, double ratio, const QRect &area) const
{
    for (const TPicture &p : pictures_)
        if (p.Page == page && p.Zoom == zoom && p.Ratio == ratio && p.Area.contains(area))
            return &p;
    return nullptr;
}

const TPagePictures::TPicture &TPagePictures::Store(TPicture picture)
{
    DropPage(picture.Page);
    pictures_.push_back(std::move(picture));
    return pictures_.back();
}

void TPagePictures::DropPage(int page)
{
    std::erase_if(pictures_, [page](const TPicture &p) { return p.Page == page; });
}

void TPagePictures::KeepPages(int first, int last)
{
    std::erase_if(pictures_, [&](const TPicture &p) { return p.Page < first || p.Page > last; });
}

size_t TPagePictures::Bytes() const
{
    size_t bytes = 0;
    for (const TPicture &p : pictures_)
        bytes += size_t(p.Image.sizeInBytes());
    return bytes;
}
