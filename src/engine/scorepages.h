#pragma once
// A score arrangement laid out on pages and painted page by page, headless:
// lines filled one after another to the paper's usable width, stacked on
// pages down to the bottom margin, and painted in page order on any surface
// (a PDF document, one picture per page, the recording surface of a test).
//
// Paper and margins are page units (600 per inch); the section's note size
// is page units per score unit, so the engine's zoom at d pixels per inch
// is note size x d / 600.
//
// A line the arrangement keeps a line info for takes it (hidden staves,
// offsets, bar count); any other line hides the staves without a note on
// it, unless every staff is empty. A system taller than the page's room
// is laid out again with smaller notes until it fits.
#include "layout/layoutstore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLineInfoObject;
class TPageLineObject;
class TPrintTrackObject;
class TRenderContext;
class TScoreBase;
class TScoreData;
class TTapeSong;
class TWOX_Canvas;

class TScorePages {
public:
    // Lays the score of the song out for surfaces of dpi pixels per inch;
    // text is measured on measure (the screen reference surface). The song
    // and the score stay referenced. The render context of the score: made
    // for the song's own resolution with the default settings when none is
    // given. Throws std::invalid_argument for a dpi outside 10..2400.
    TScorePages(TTapeSong &song, TScoreData &score, int dpi, TWOX_Canvas &measure,
                std::shared_ptr<TRenderContext> context = nullptr);
    ~TScorePages();
    TScorePages(const TScorePages &) = delete;
    TScorePages &operator=(const TScorePages &) = delete;

    int PageCount() const { return int(pages_.size()); }
    // The paper in pixels at the dpi.
    int32_t PageWidthPixels() const;
    int32_t PageHeightPixels() const;
    double Zoom() const { return zoom_; }
    // Page units per score unit: the section's note size, or less where a
    // system would not fit on the paper at it.
    double NoteSize() const { return noteSize_; }
    // The system lines of a page (1-based), top to bottom.
    int LineCount(int page) const;
    const TPageLineObject &Line(int page, int line) const;
    // The paper rectangle a line's staves take, in page units (left, top,
    // right, bottom).
    struct TLineBox {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    TLineBox LineBox(int page, int line) const;
    // One line per page: "page 1: 1-4 5-8", the score bars of each line.
    std::string Summary() const;

    // Paints pages first..last (1-based, in range) in order, each on the
    // surface begin gives for it, then calls end. Each line keeps what it
    // takes over from the lines before it, so a page paints alone: only its
    // own lines are laid out and painted.
    void PaintPages(int first, int last, const std::function<TWOX_Canvas &(int page)> &begin,
                    const std::function<void(int page)> &end);
    // The drawings of every line are made anew when the line is next painted
    // (after a change to how notes are shown, a selection or a colour).
    void ForgetDrawings();
    // How many lines were laid out (their drawings made) and painted.
    int64_t LinesLaidOut() const;
    int64_t LinesPainted() const;

private:
    struct TPage {
        std::vector<std::unique_ptr<TPageLineObject>> Lines;
        std::vector<int32_t> Tops;    // page units from the paper's top edge
        std::vector<int32_t> Lefts;   // page units from the paper's left edge
        std::vector<const TLineInfoObject *> Infos;   // nullptr: every staff shown
    };
    void PrepareEngine(TWOX_Canvas &measure);
    void FillLines(TWOX_Canvas &measure);
    // Fills the pages; stops at the first system taller than room and
    // returns its height (0 when every system fits).
    int32_t FillPages(TWOX_Canvas &measure, int32_t room);
    std::unique_ptr<TPageLineObject> NewLine(int32_t bar, const TLineInfoObject *info) const;
    std::unique_ptr<TLineInfoObject> HideEmptyStaves(const TPageLineObject &line) const;
    int32_t LineHeight(const TPageLineObject &line) const;   // page units
    // Page units from the paper's top edge: where a page's first line may
    // start (below the first or the next pages' head) and where the lines end.
    int32_t PageTop(bool firstHead) const;
    int32_t PageBottom() const;
    int32_t PageRoom(bool firstHead) const;                  // page units
    void PaintPage(TWOX_Canvas &canvas, const TPage &page);
    int32_t Pixels(int32_t pageUnits) const;

    TTapeSong &song_;
    TScoreData &score_;
    int dpi_;
    std::shared_ptr<TRenderContext> context_;
    // The bar notes, note items and bar structures of the layout; outlives them.
    std::unique_ptr<TLayoutStore> store_ = std::make_unique<TLayoutStore>();
    double noteSize_ = 1.0;   // page units per score unit
    double zoom_ = 1.0;       // pixels per score unit
    std::unique_ptr<TScoreBase> engine_;
    std::vector<TPage> pages_;
    std::vector<std::unique_ptr<TLineInfoObject>> ownInfos_;   // the infos of lines that hide empty staves
};
