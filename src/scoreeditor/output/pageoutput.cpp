/*
 * Lays out a private copy of one score arrangement at 600 units per inch and paints its pages to
 * PDF, printer, SVG or bitmap. All outputs go through TPageOutput::PaintPageTo and differ in the
 * canvas and its scale: PDF is 1:1, the printer scales by its resolution, page pictures are
 * halved. Page indexes count from 0 here and from 1 in the layout's own painting call. Painters
 * are ended before their file, buffer or image is used.
 */
#include "scoreeditor/output/pageoutput.h"

#include "document/arrangement.h"
#include "document/song.h"
#include "editing/score/scoreformedits.h"
#include "engine/rendercontext.h"
#include "engine/scorepages.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/zoomedcanvas.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Pages are laid out at 600 pixels per inch: a pixel of the layout is a page unit.
constexpr int OutputLayoutDpi = 600;
// Page exports are drawn at half the page units.
constexpr double PageExportZoom = 0.5;

// Writes the bytes to the file whole or not at all.
void WriteOutputFile(const std::string &path, const QByteArray &bytes)
{
    TFileStream out(path, TFileStream::Create);
    out.Write(bytes.constData(), size_t(bytes.size()));
    out.Commit();
}

}  // namespace

// ---- The laid-out copy ----

TPageOutput::TPageOutput(const TTapeSong &song, int arrangement)
{
    // Has to come before GetScoreData, which could otherwise find no arrangement to return.
    EnsureShownScore(song);   // a song without arrangements prints its default one
    const TScoreData *source = song.GetScoreData(arrangement);
    // A negative index is refused even if GetScoreData returned something for it. The message
    // counts arrangements from 1.
    if (!source || arrangement < 0)
        throw std::invalid_argument("arrangement " + std::to_string(arrangement + 1) +
                                    " is not a score arrangement of the song");
    // The pages are built on this copy, not on the song's own score data.
    score_ = TScoreData::CreateCopy(*source);
    // No page is drawn into this tiny image; it only gives the measuring canvas a device with the
    // layout's resolution. 600 / 0.0254 + 0.5 truncates to 23622 dots per metre, set before the
    // canvas is made on it.
    measureImage_ = std::make_unique<QImage>(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(OutputLayoutDpi / 0.0254 + 0.5);
    measureImage_->setDotsPerMeterX(dotsPerMeter);
    measureImage_->setDotsPerMeterY(dotsPerMeter);
    measure_ = std::make_unique<TBitmap_Canvas>(measureImage_.get());
    auto context = MakeRenderContext(song, SettingsFile.get());
    pages_ = std::make_unique<TScorePages>(song, *score_, OutputLayoutDpi, *measure_, context,
                                           TScorePages::TFill::Whole);
}

// Defaulted here, where the types held by the unique_ptr members are complete.
TPageOutput::~TPageOutput() = default;

int TPageOutput::PageCount() const
{
    return pages_->PageCount();
}

int32_t TPageOutput::PageWidth() const
{
    // A width of 0 or less counts as one page unit.
    return std::max<int32_t>(1, score_->PWith);
}

int32_t TPageOutput::PageHeight() const
{
    return std::max<int32_t>(1, score_->PHeight);
}

int32_t TPageOutput::PaperType() const
{
    return score_->PT;
}

bool TPageOutput::Portrait() const
{
    return score_->Portrait;
}

QPageLayout TPageOutput::PageLayout() const
{
    // QPageSize expects the upright size, so the shorter side goes first and the orientation turns
    // it. A page of 7016 by 4960 units becomes 8.27 by 11.69 inches, landscape. The orientation
    // comes from the measurements, not from the score's Portrait flag, and FuzzyMatch lets a
    // nearly standard size count as the standard one.
    const double w = PageWidth() / double(OutputLayoutDpi), h = PageHeight() / double(OutputLayoutDpi);
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void TPageOutput::PaintPageTo(TWOX_Canvas &canvas, int index) const
{
    // An index out of range paints nothing.
    if (index >= 0 && index < PageCount())
        pages_->PaintPrintedPage(canvas, index + 1);
}

std::vector<int> ScoreArrangements(const TTapeSong &song)
{
    // The result holds positions in ArrangeList, as TPageOutput's constructor takes them, so gaps
    // are normal: scores at entries 0 and 2 give 0 and 2.
    std::vector<int> list;
    for (int i = 0; i < song.ArrangeList.Count(); ++i) {
        const TRegisterObject *entry = song.ArrangeList.Entry(i);
        if (entry && entry->RegTyp == rkScore && entry->Score)
            list.push_back(i);
    }
    return list;
}

// ---- PDF ----

int WriteArrangementsPdf(const TTapeSong &song, const std::vector<int> &arrangements, const std::string &path,
                         const TOutputProgress &progress)
{
    // Everything is laid out before the file is opened: progress needs the total, and an invalid
    // arrangement throws before any output begins.
    std::vector<std::unique_ptr<TPageOutput>> outputs;
    int total = 0;
    for (const int arrangement : arrangements) {
        outputs.push_back(std::make_unique<TPageOutput>(song, arrangement));
        total += outputs.back()->PageCount();
    }
    if (total == 0)
        throw std::runtime_error("the extracts have no pages");
    // Written into a file beside the target, renamed into place when whole.
    QSaveFile document(QString::fromStdString(path));
    if (!document.open(QIODevice::WriteOnly))
        throw std::runtime_error(path + ": " + document.errorString().toStdString());
    int done = 0;
    {
        // The block destroys canvas and writer before the document's size is checked and
        // committed. An exception inside it skips the commit and leaves the target as it was.
        QPdfWriter pdf(&document);
        pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
        // With the layout's own resolution, page units need no scaling.
        pdf.setResolution(OutputLayoutDpi);
        pdf.setCreator(QStringLiteral("Sonavia"));
        TPDF_Canvas canvas(&pdf);
        canvas.WriteInRuns(true);
        for (const auto &output : outputs)
            for (int page = 0; page < output->PageCount(); ++page) {
                // Each page takes its arrangement's paper before it begins.
                pdf.setPageLayout(output->PageLayout());
                // The writer starts with a page open. done counts across all arrangements, so the
                // first page of the second one gets its new page too.
                if (done > 0)
                    canvas.NewPage();
                output->PaintPageTo(canvas, page);
                ++done;
                if (progress)
                    progress(done, total);
            }
        canvas.EndPaint();
    }
    // A document without bytes is refused before the commit could replace the target with it.
    if (document.size() == 0 || !document.commit())
        throw std::runtime_error(path + ": " +
                                 (document.error() != QFileDevice::NoError ? document.errorString().toStdString()
                                                                           : std::string("the PDF writer made no document")));
    return done;
}

// ---- Printing ----

std::vector<int> PrintSequence(int first, int last, int copies, bool collate)
{
    // Pages 0 to 2 in two copies give 0 1 2 0 1 2 collated and 0 0 1 1 2 2 otherwise. An invalid
    // range gives an empty list, for which PrintPages does nothing.
    std::vector<int> pages;
    if (first < 0 || last < first)
        return pages;
    copies = std::max(1, copies);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p)
                pages.push_back(p);
    } else {
        for (int p = first; p <= last; ++p)
            pages.insert(pages.end(), size_t(copies), p);
    }
    return pages;
}

void PrintPages(QPrinter &printer, const TPageOutput &output, const std::vector<int> &sequence,
                const TOutputProgress &progress)
{
    if (sequence.empty())
        return;
    // The origin becomes the paper's corner instead of the printable area's, matching the zero
    // margins of PageLayout.
    printer.setFullPage(true);
    printer.setPageLayout(output.PageLayout());
    // The sequence already repeats pages for copies; a higher count would multiply them.
    printer.setCopyCount(1);
    // A 1200 dpi printer gives 2, a 300 dpi one 0.5.
    const double scale = printer.resolution() / double(OutputLayoutDpi);
    TTransformedCanvas<TPrinter_Canvas, QPrinter> canvas(&printer, QTransform::fromScale(scale, scale));
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0 && !printer.newPage())
            throw std::runtime_error("the printer refused a new page");
        output.PaintPageTo(canvas, sequence[i]);
        if (progress)
            progress(int(i + 1), int(sequence.size()));
    }
    canvas.EndPaint();
    if (printer.printerState() == QPrinter::Error)
        throw std::runtime_error("the printer reported an error");
}

// ---- Page pictures ----

namespace {

int PageExportIndex(const TPageOutput &output, int index)
{
    // An index outside the pages takes the nearest one. Without pages it is 0, which PaintPageTo
    // ignores, leaving an empty picture.
    return std::clamp(index, 0, std::max(0, output.PageCount() - 1));
}

QSize PageExportSize(const TPageOutput &output)
{
    return QSize(int(std::nearbyint(output.PageWidth() * PageExportZoom)),
                 int(std::nearbyint(output.PageHeight() * PageExportZoom)));
}

}  // namespace

QByteArray PageSvg(const TPageOutput &output, int index)
{
    const QSize size = PageExportSize(output);
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    {
        // The generator must be finished before the buffer is read, hence the block.
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(int(OutputLayoutDpi * PageExportZoom));
        TTransformedCanvas<TMeta_Canvas, QSvgGenerator> canvas(&svg,
                                                             QTransform::fromScale(PageExportZoom, PageExportZoom));
        output.PaintPageTo(canvas, PageExportIndex(output, index));
        // The picture's bounds are the whole page.
        canvas.SetPen(1, psSolid, 0xFFFFFF);
        // The top and right edges touch three corners, enough to span the full page; in white they
        // do not show on a white ground.
        canvas.MoveTo(0, 0);
        canvas.LineTo(output.PageWidth(), 0);
        canvas.LineTo(output.PageWidth(), output.PageHeight());
        canvas.EndPaint();
    }
    return picture.data();
}

QImage PageImage(const TPageOutput &output, int index)
{
    QImage image(PageExportSize(output), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before painting.
    image.fill(Qt::white);
    const int dotsPerMeter = int(OutputLayoutDpi * PageExportZoom / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        TZoomedBitmapCanvas canvas(&image, QTransform::fromScale(PageExportZoom, PageExportZoom));
        output.PaintPageTo(canvas, PageExportIndex(output, index));
        canvas.EndPaint();
    }
    return image;
}

std::string SvgFileName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must belong to the file name and not be its first character after a slash:
    // "/a/song.pdf" gives "/a/song.svg", while "/a.b/song" and "/a/.song" just get ".svg"
    // appended.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? path.substr(0, dot) : path) + ".svg";
}

void ExportPageSvg(const TPageOutput &output, int index, const std::string &path)
{
    const QByteArray svg = PageSvg(output, index);
    // An empty path skips the file and fills only the clipboard.
    if (!path.empty())
        WriteOutputFile(SvgFileName(path), svg);
    // The clipboard takes ownership in setMimeData, so there is no delete. It offers the page both
    // as SVG and as a bitmap, for programs that take only one of them.
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), svg);
    data->setImageData(PageImage(output, index));
    QGuiApplication::clipboard()->setMimeData(data);
}
