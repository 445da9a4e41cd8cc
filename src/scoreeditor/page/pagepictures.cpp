/*
 * Keeps painted page images with the memory behind them, and works out which horizontal bands of a
 * page have changed. Two signatures of a page are compared into a band, MarkStale hangs that band
 * on the stored pictures, and a caller later joins and cuts the bands to repaint the rows in view.
 * The list here and the images handed out share the memory blocks, and a block is free again when
 * the list holds its last reference. Pointers and references from Find and Store hold until the
 * picture list next changes.
 */
#include "scoreeditor/page/pagepictures.h"

#include <algorithm>

std::optional<TPictureBand> ChangedPictureBand(const TPageSignature &before, const TPageSignature &after)
{
    std::optional<TPictureBand> band;
    auto take = [&](const TPageSignature &lines, const TPageSignature &other) {
        for (const TPictureLine &line : lines) {
            // A moved line differs in Top, so it counts in both passes and the band takes in its
            // old and its new place: a line going from 100..200 to 150..250 gives 100..250.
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

TBandCut CutBand(const TPictureBand &band, int32_t top, int32_t bottom)
{
    TBandCut cut;
    // A band 10..50 cut at 20..40 gives 10..20 and 40..50 outside and 20..40 inside.
    if (band.Top < top)
        cut.Outside.push_back({band.Top, std::min(band.Bottom, top)});
    if (band.Bottom > bottom)
        cut.Outside.push_back({std::max(band.Top, bottom), band.Bottom});
    if (std::max(band.Top, top) < std::min(band.Bottom, bottom))
        cut.Inside = TPictureBand{std::max(band.Top, top), std::min(band.Bottom, bottom)};
    return cut;
}

std::vector<TPictureBand> JoinedBands(std::vector<TPictureBand> bands)
{
    std::sort(bands.begin(), bands.end(), [](const auto &a, const auto &b) { return a.Top < b.Top; });
    std::vector<TPictureBand> joined;
    for (const TPictureBand &band : bands)
        if (!joined.empty() && band.Top <= joined.back().Bottom)
            joined.back().Bottom = std::max(joined.back().Bottom, band.Bottom);
        else
            joined.push_back(band);
    return joined;
}

TPagePictures::TPicture *TPagePictures::Find(int page, double zoom, double ratio, const QRect &area)
{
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

TPagePictures::TPicture &TPagePictures::Store(TPicture picture)
{
    DropPage(picture.Page);
    pictures_.push_back(std::move(picture));
    return pictures_.back();
}

namespace {

// Memory kept beyond what the pictures use: a zoom's pictures and a band.
constexpr size_t SparePictureMemories = 4;

void ReleasePictureMemory(void *holder)
{
    delete static_cast<std::shared_ptr<void> *>(holder);
}

}  // namespace

QImage TPagePictures::TakeSpare(QSize size)
{
    if (size.isEmpty())
        return QImage(size, QImage::Format_RGB32);
    const qsizetype line = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(line) * size_t(size.height());
    // The smallest free memory that holds it, else new memory.
    std::shared_ptr<TMemory> *best = nullptr;
    for (std::shared_ptr<TMemory> &m : memory_)
        if (m.use_count() == 1 && m->Size >= bytes && (!best || m->Size < (*best)->Size))
            best = &m;
    if (!best) {
        TrimSpares();
        auto made = std::make_shared<TMemory>();
        made->Data.reset(new uchar[bytes]);
        made->Size = bytes;
        memory_.push_back(std::move(made));
        best = &memory_.back();
    }
    // The second reference lives on the heap because the image's cleanup function takes a plain
    // pointer; deleting it there brings the count back to one.
    auto *holder = new std::shared_ptr<void>(*best);
    return QImage((*best)->Data.get(), size.width(), size.height(), line, QImage::Format_RGB32, ReleasePictureMemory,
                  holder);
}

void TPagePictures::TrimSpares()
{
    size_t free = 0;
    // Going from the back keeps the indexes still to come valid after an erase, and keeps the four
    // newest free blocks.
    for (size_t i = memory_.size(); i-- > 0;)
        if (memory_[i].use_count() == 1 && ++free > SparePictureMemories)
            memory_.erase(memory_.begin() + long(i));
}

void TPagePictures::DropPage(int page)
{
    std::erase_if(pictures_, [&](const TPicture &p) { return p.Page == page; });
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
