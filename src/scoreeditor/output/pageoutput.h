#pragma once
// Score pages for output: a copy of one arrangement laid out headless by the
// engine, the same pages the page editor shows, painted one at a time onto
// any surface in page units; with the outputs built on it: several
// arrangements into one PDF document, printing with copies and collation,
// and one page as an SVG picture (file and clipboard).
//
// The copy is the layout's own, so output never changes the song or its
// arrangements, and nothing program-wide: each surface gets its scale from
// its own resolution. Files are written beside the target and renamed into
// place, so a failed write leaves the old file as it was. GUI thread only.
#include <QPageLayout>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QPrinter;
class TBitmap_Canvas;
class TScoreData;
class TScorePages;
class TTapeSong;
class TWOX_Canvas;

class TPageOutput {
public:
    // Copies the arrangement's layout (a song without arrangements builds
    // its default one first, as the editors do) and lays it out whole.
    // Throws std::invalid_argument when the arrangement is no score
    // arrangement, and what the engine throws for a layout it refuses.
    TPageOutput(const TTapeSong &song, int arrangement);
    ~TPageOutput();
    TPageOutput(const TPageOutput &) = delete;
    TPageOutput &operator=(const TPageOutput &) = delete;

    int PageCount() const;
    // The paper in page units (600 per inch).
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    // The arrangement's paper type and orientation.
    int32_t PaperType() const;
    bool Portrait() const;
    // The paper as a page layout without margins; standard sizes take their
    // standard point sizes (A4 595 x 842).
    QPageLayout PageLayout() const;
    const TScoreData &Score() const { return *score_; }

    // Paints page index (from 0) in page units through the engine's printed
    // page: the page texts (head, foot, number), the lines, then the page's
    // free drawing objects. An empty first page ("FirstEmpty") shows only its
    // objects. Nothing for an index beyond the pages.
    void PaintPageTo(TWOX_Canvas &canvas, int index) const;

private:
    std::unique_ptr<TScoreData> score_;
    std::unique_ptr<QImage> measureImage_;
    std::unique_ptr<TBitmap_Canvas> measure_;
    std::unique_ptr<TScorePages> pages_;
};

// The score arrangements of the song (list positions from 0) in list order.
std::vector<int> ScoreArrangements(const TTapeSong &song);

// ---- PDF ----

// Called after each page written: pages done, pages in all.
using TOutputProgress = std::function<void(int done, int total)>;

// Writes every page of the arrangements, in the order given, into one PDF
// (version 1.4, compressed, text as text) at 600 pixels per inch, each page
// the size and orientation of its arrangement. Throws std::runtime_error
// when there is no page at all or the file cannot be written (the old file
// kept); returns the number of pages written.
int WriteArrangementsPdf(const TTapeSong &song, const std::vector<int> &arrangements, const std::string &path,
                         const TOutputProgress &progress = {});

// ---- Printing ----

// The pages (from 0) of a print job over pages first..last (from 0) in the
// order printed: the range once; with several copies the whole range once
// per copy (collate) or each page copies times before the next.
std::vector<int> PrintSequence(int first, int last, int copies, bool collate);

// Prints the pages of the sequence on the printer, a new sheet between
// them; the printer takes the arrangement's paper and orientation and
// draws from the paper's corner, so page coordinates keep their place.
// Throws std::runtime_error when the printer cannot be painted on.
void PrintPages(QPrinter &printer, const TPageOutput &output, const std::vector<int> &sequence,
                const TOutputProgress &progress = {});

// ---- Page pictures ----

// The SVG picture of page index (from 0; beyond the last: the last) at zoom
// 0.5: an A4 page gives 2480 x 3508. White lines along the top and the right
// edge make the picture's bounds the whole page.
QByteArray PageSvg(const TPageOutput &output, int index);
// The same page as a bitmap at zoom 0.5.
QImage PageImage(const TPageOutput &output, int index);
// The file name with ".svg" in place of its extension (appended when it has none).
std::string SvgFileName(const std::string &path);
// Writes the page's SVG to the file (".svg" forced) when the name is not
// empty, and always puts it on the clipboard as SVG and PNG. Throws
// std::runtime_error when the file cannot be written (the old file kept).
void ExportPageSvg(const TPageOutput &output, int index, const std::string &path);
