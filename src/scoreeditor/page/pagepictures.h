#pragma once
// The page editor's pictures: what pages show on the screen and beside it,
// kept as pictures at the zoom so that a paint copies them. A picture holds
// part of one page (the part near the view), at the zoom and the screen's
// pixel ratio; a relayout drops the pictures of the pages it changed, a zoom
// every picture; they are drawn on through a zoomed bitmap surface
// (platform/canvas/zoomedcanvas.h).
#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What a page's picture is made of: its lines (the layout's line objects)
// with their tops and bottoms in page units.
struct TPictureLine {
    const void *Line = nullptr;
    int32_t Top = 0, Bottom = 0;
    bool operator==(const TPictureLine &) const = default;
};
using TPageSignature = std::vector<TPictureLine>;
// The page units from the top of the page that changed between two
// signatures of it: from the top of the first line that is new, moved, or
// gone to the bottom of the last; nullopt when none changed.
struct TPictureBand {
    int32_t Top = 0, Bottom = 0;
};
std::optional<TPictureBand> ChangedPictureBand(const TPageSignature &before, const TPageSignature &after);
// A band cut at the rows from top to bottom (page units): the part between
// them, if any, and the parts above and below them.
struct TBandCut {
    std::optional<TPictureBand> Inside;
    std::vector<TPictureBand> Outside;
};
TBandCut CutBand(const TPictureBand &band, int32_t top, int32_t bottom);
// The bands joined where they overlap or touch, from the top down.
std::vector<TPictureBand> JoinedBands(std::vector<TPictureBand> bands);

class TPagePictures {
public:
    struct TPicture {
        int Page = 0;      // 1-based
        double Zoom = 0;
        double Ratio = 1;
        QRect Area;        // of the page, in pixels at the zoom (not the ratio)
        QImage Image;      // Area's size times the ratio
        // Bands of the page (page units) whose drawing is out of date, to
        // paint again before the picture is shown.
        std::vector<TPictureBand> Stale;
    };
    // The picture of the page at the zoom and ratio that covers the area;
    // nullptr when none does.
    TPicture *Find(int page, double zoom, double ratio, const QRect &area);
    // The pictures of the page paint the band again before they are shown.
    void MarkStale(int page, TPictureBand band);
    TPicture &Store(TPicture picture);
    void DropPage(int page);
    void DropAll()
    {
        pictures_.clear();
        TrimSpares();
    }
    // An image of the size (RGB32) on memory a dropped picture or band
    // left, to paint anew: a repaint after an edit, a zoom or a scroll faults
    // no fresh memory in. The memory comes back when the last copy of the
    // image goes.
    QImage TakeSpare(QSize size);
    // Only the pictures of pages first..last stay.
    void KeepPages(int first, int last);
    size_t Bytes() const;
    int Count() const { return int(pictures_.size()); }

private:
    struct TMemory {
        std::unique_ptr<uchar[]> Data;
        size_t Size = 0;
    };
    void TrimSpares();
    std::vector<TPicture> pictures_;
    // Memory of images, in use while an image holds it beside this list.
    std::vector<std::shared_ptr<TMemory>> memory_;
};
