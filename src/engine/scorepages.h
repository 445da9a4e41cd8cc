#pragma once
// A score arrangement laid out on pages and painted page by page, headless:
// lines filled one after another to the paper's usable width, stacked on
// pages down to the bottom margin, and painted in page order on any surface
// (a PDF document, one picture per page, the recording surface of a test).
//
// Paper and margins are page units (600 per inch); the section's note size
// is page units per score unit, so the engine's zoom at d pixels per inch
// is note size x d / 600.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPageLineObject;
class TScoreBase;
class TScoreData;
class TTapeSong;
class TWOX_Canvas;

class TScorePages {
public:
    // Lays the score of the song out for surfaces of dpi pixels per inch;
    // text is measured on measure (the screen reference surface). The song
    // and the score stay referenced. Throws std::invalid_argument for a dpi
    // outside 10..2400.
    TScorePages(TTapeSong &song, TScoreData &score, int dpi, TWOX_Canvas &measure);
    ~TScorePages();
    TScorePages(const TScorePages &) = delete;
    TScorePages &operator=(const TScorePages &) = delete;

    int PageCount() const { return int(pages_.size()); }
    // The paper in pixels at the dpi.
    int32_t PageWidthPixels() const;
    int32_t PageHeightPixels() const;
    double Zoom() const { return zoom_; }
    // One line per page: "page 1: 1-4 5-8", the score bars of each line.
    std::string Summary() const;

    // Paints pages first..last (1-based, in range) in order, each on the
    // surface begin gives for it, then calls end. Keys, accidentals and open
    // slurs carry from line to line, so the pages before first are painted
    // too, on a surface that keeps nothing.
    void PaintPages(int first, int last, const std::function<TWOX_Canvas &(int page)> &begin,
                    const std::function<void(int page)> &end);

private:
    struct TPage {
        std::vector<std::unique_ptr<TPageLineObject>> Lines;
        std::vector<int32_t> Tops;   // page units from the paper's top edge
    };
    void FillLines(TWOX_Canvas &measure);
    void PaintPage(TWOX_Canvas &canvas, const TPage &page, const TPageLineObject *&previous);
    int32_t Pixels(int32_t pageUnits) const;

    TTapeSong &song_;
    TScoreData &score_;
    int dpi_;
    double noteSize_ = 1.0;   // page units per score unit
    double zoom_ = 1.0;       // pixels per score unit
    std::unique_ptr<TScoreBase> engine_;
    std::vector<TPage> pages_;
};
