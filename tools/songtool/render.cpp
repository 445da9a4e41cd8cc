// songtool-render render IN OUT [--arrangement N] [--pages A-B] [--dpi D]
//     The program songtool starts in its place with its arguments (main.cpp)
//     for a render, and for a dump or a conversion that needs Qt Core. Lays the
//     score of IN out on pages and writes the pages by the extension of OUT:
//     .pdf one document with a page per score page (vector drawing, text as
//     text); .png or .svg one file per page, named by OUT's stem, "-", the
//     page number and the extension ("out.png" gives "out-1.png",
//     "out-2.png", ...). The score is arrangement N (1 the first of the
//     song's list), by default the first, which a song without arrangements
//     builds from its tracks. --pages writes pages A to B (or only A); --dpi
//     sets the resolution (default 150 for pictures, 600 for PDF). Each page
//     is painted as printed, with its head and foot texts (title, composer,
//     page number).
#include "songtool.h"

#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/heapkeeping.h"
#include "foundation/stream.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "platform/canvas/surfaces.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

enum class RenderFormat { Pdf, Png, Svg };

struct TRenderArguments {
    std::string In, Out;
    RenderFormat Format = RenderFormat::Pdf;
    int Arrangement = 1;
    int FirstPage = 0, LastPage = 0;   // 0: every page
    int Dpi = 0;                       // 0: the format's default
};

// A whole positive number, or nothing.
std::optional<int> PositiveNumber(const std::string &text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::atoi(text.c_str());
    if (value < 1)
        return std::nullopt;
    return value;
}

bool ReadPageRange(const std::string &text, TRenderArguments &a)
{
    const size_t dash = text.find('-');
    const std::optional<int> first = PositiveNumber(text.substr(0, dash));
    const std::optional<int> last = dash == std::string::npos ? first : PositiveNumber(text.substr(dash + 1));
    if (!first || !last || *last < *first)
        return false;
    a.FirstPage = *first;
    a.LastPage = *last;
    return true;
}

// False after a message.
bool ReadArguments(const std::vector<std::string> &args, TRenderArguments &a)
{
    if (args.size() < 2) {
        std::fputs("usage: songtool render IN OUT [--arrangement N] [--pages A-B] [--dpi D]   (OUT: .pdf, .png or "
                   ".svg)\n",
                   stderr);
        return false;
    }
    a.In = args[0];
    a.Out = args[1];
    const QString suffix = QFileInfo(QString::fromStdString(a.Out)).suffix().toLower();
    if (suffix == "pdf")
        a.Format = RenderFormat::Pdf;
    else if (suffix == "png")
        a.Format = RenderFormat::Png;
    else if (suffix == "svg")
        a.Format = RenderFormat::Svg;
    else {
        std::fprintf(stderr, "songtool: %s: the output must be a .pdf, .png or .svg file\n", a.Out.c_str());
        return false;
    }
    for (size_t i = 2; i < args.size(); i += 2) {
        const std::string &option = args[i];
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "songtool: %s needs a value\n", option.c_str());
            return false;
        }
        const std::string &value = args[i + 1];
        if (option == "--arrangement") {
            const std::optional<int> n = PositiveNumber(value);
            if (!n) {
                std::fprintf(stderr, "songtool: --arrangement %s: not an arrangement number (1 is the first)\n",
                             value.c_str());
                return false;
            }
            a.Arrangement = *n;
        } else if (option == "--pages") {
            if (!ReadPageRange(value, a)) {
                std::fprintf(stderr, "songtool: --pages %s: not a page range (A-B with 1 <= A <= B, or A)\n",
                             value.c_str());
                return false;
            }
        } else if (option == "--dpi") {
            const std::optional<int> d = PositiveNumber(value);
            if (!d || *d < 10 || *d > 2400) {
                std::fprintf(stderr, "songtool: --dpi %s: the resolution must be 10 to 2400\n", value.c_str());
                return false;
            }
            a.Dpi = *d;
        } else {
            std::fprintf(stderr, "songtool: unknown option %s\n", option.c_str());
            return false;
        }
    }
    if (a.Dpi == 0)
        a.Dpi = a.Format == RenderFormat::Pdf ? 600 : 150;
    return true;
}

// OUT's stem, "-", the page number and OUT's extension.
QString PageFileName(const std::string &out, int page)
{
    const QFileInfo info(QString::fromStdString(out));
    const QString name = info.completeBaseName() + "-" + QString::number(page) + "." + info.suffix();
    return info.dir().filePath(name);
}

// The output file can be created: a missing folder or a read-only place
// shows before any page is painted. A pipe, a device or a folder where the
// file would go is refused before it is opened: opening a pipe waits.
bool CanCreate(const QString &path)
{
    if (const std::string reason = NotAFileReason(FromQString(path)); !reason.empty()) {
        std::fprintf(stderr, "songtool: %s: %s\n", path.toLocal8Bit().constData(), reason.c_str());
        return false;
    }
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.close();
    if (!existed)
        file.remove();
    return true;
}

void RegisterFonts()
{
    const QByteArray program = qgetenv("SONAVIA_PROGRAM_DIR");
    const std::string folder = program.isEmpty() ? std::string(SONGTOOL_DATA_DIR) : program.toStdString();
    if (RegisterProgramFonts(folder + "/") == 0)
        std::fprintf(stderr, "songtool: no music fonts in %s/fonts; the notes are drawn with substitutes\n",
                     folder.c_str());
}

// Drum staves take their note map from the program's note-map library. The
// tool loads the library's default content, as the program's first start
// writes it.
void LoadNoteMaps() { LoadDefaultMidiMaps(NoteMapLibrary); }

// The file written whole or not at all: an interrupted render leaves the
// old output as it was.
bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    try {
        TFileStream out(FromQString(path), TFileStream::Create);
        out.Write(bytes.constData(), size_t(bytes.size()));
        out.Commit();
        return true;
    } catch (const SonaviaError &e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return false;
    }
}

int WritePdf(TScorePages &pages, const TRenderArguments &a, int first, int last)
{
    const QString path = QString::fromStdString(a.Out);
    if (!CanCreate(path)) {
        std::fprintf(stderr, "songtool: %s: cannot be written\n", a.Out.c_str());
        return CannotWrite;
    }
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&document);
        const double inchWidth = pages.PageWidthPixels() / double(a.Dpi);
        const double inchHeight = pages.PageHeightPixels() / double(a.Dpi);
        pdf.setPageSize(QPageSize(QSizeF(inchWidth, inchHeight), QPageSize::Inch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(a.Dpi);
        pdf.setCreator("Sonavia songtool");
        TPDF_Canvas canvas(&pdf);
        canvas.WriteInRuns(true);
        for (int page = first; page <= last; ++page) {
            if (page > first)
                canvas.NewPage();
            pages.PaintPrintedPage(canvas, page);
        }
        canvas.EndPaint();
    }
    if (document.data().isEmpty()) {
        std::fprintf(stderr, "songtool: %s: the PDF writer made no document\n", a.Out.c_str());
        return CannotWrite;
    }
    return WriteWhole(path, document.data()) ? Done : CannotWrite;
}

int WritePages(TScorePages &pages, const TRenderArguments &a, int first, int last)
{
    const int width = pages.PageWidthPixels(), height = pages.PageHeightPixels();
    int status = Done;
    std::unique_ptr<QImage> image;
    std::unique_ptr<QSvgGenerator> svg;
    std::unique_ptr<QBuffer> picture;
    std::unique_ptr<TDevice_Canvas> canvas;
    auto begin = [&]() -> TWOX_Canvas & {
        picture = std::make_unique<QBuffer>();
        picture->open(QIODevice::WriteOnly);
        if (a.Format == RenderFormat::Png) {
            image = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
            const int dotsPerMeter = int(a.Dpi / 0.0254 + 0.5);
            image->setDotsPerMeterX(dotsPerMeter);
            image->setDotsPerMeterY(dotsPerMeter);
            image->fill(Qt::white);
            canvas = std::make_unique<TBitmap_Canvas>(image.get());
        } else {
            svg = std::make_unique<QSvgGenerator>();
            svg->setOutputDevice(picture.get());
            svg->setSize(QSize(width, height));
            svg->setViewBox(QRect(0, 0, width, height));
            svg->setResolution(a.Dpi);
            svg->setTitle(QFileInfo(QString::fromStdString(a.In)).fileName());
            canvas = std::make_unique<TMeta_Canvas>(svg.get());
        }
        return *canvas;
    };
    auto end = [&](int page) {
        const QString path = PageFileName(a.Out, page);
        bool made = true;
        if (a.Format == RenderFormat::Png) {
            static_cast<TBitmap_Canvas &>(*canvas).EndPaint();
            canvas.reset();
            made = image->save(picture.get(), "PNG");
        } else {
            static_cast<TMeta_Canvas &>(*canvas).EndPaint();
            canvas.reset();
            svg.reset();
            made = !picture->data().isEmpty();
        }
        if (status != Done)
            return;
        if (!made) {
            std::fprintf(stderr, "songtool: %s: the page could not be encoded\n", path.toLocal8Bit().constData());
            status = CannotWrite;
        } else if (!WriteWhole(path, picture->data())) {
            status = CannotWrite;
        }
    };
    if (!CanCreate(PageFileName(a.Out, first))) {
        std::fprintf(stderr, "songtool: %s: cannot be written\n", PageFileName(a.Out, first).toLocal8Bit().constData());
        return CannotWrite;
    }
    // Each page is written as soon as its lines are laid out (to the last
    // page there is when none is asked for). A system further on too tall for
    // the page makes the notes smaller for the whole score: the pages are
    // then written again.
    for (int page = first; last > 0 ? page <= last : true; ++page) {
        const double noteSize = pages.NoteSize();
        pages.LayOutThroughPage(page);
        if (pages.NoteSize() != noteSize)
            page = first;
        if (page > pages.PageCount())
            break;
        pages.PaintPrintedPage(begin(), page);
        end(page);
    }
    return status;
}

}  // namespace

int Render(const std::vector<std::string> &args)
{
    TRenderArguments a;
    if (!ReadArguments(args, a))
        return WrongArguments;
    // Laying out and painting a page allocate and free many small objects:
    // what was freed serves the next page.
    KeepFreedHeap(size_t(512) << 20);
    LoadNoteMaps();
    std::unique_ptr<TTapeSong> song = Open(a.In);
    if (!song)
        return CannotRead;
    TScoreData *score = nullptr;
    try {
        song->EnsureScoreData();
        score = song->GetScoreData(a.Arrangement - 1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s: %s\n", a.In.c_str(), e.what());
        return CannotRead;
    }
    if (!score) {
        std::fprintf(stderr, "songtool: %s: arrangement %d is not a score arrangement of the song\n", a.In.c_str(),
                     a.Arrangement);
        return WrongArguments;
    }
    RegisterFonts();
    QImage reference(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(a.Dpi / 0.0254 + 0.5);
    reference.setDotsPerMeterX(dotsPerMeter);
    reference.setDotsPerMeterY(dotsPerMeter);
    TBitmap_Canvas measure(&reference);
    // A PDF is written when the score is laid out whole; pictures page by
    // page as their lines are laid out.
    std::unique_ptr<TScorePages> pages;
    const int first = a.FirstPage ? a.FirstPage : 1;
    try {
        pages = std::make_unique<TScorePages>(*song, *score, a.Dpi, measure, nullptr,
                                              a.Format == RenderFormat::Pdf ? TScorePages::TFill::Whole
                                                                            : TScorePages::TFill::FirstPageFirst);
        pages->LayOutThroughPage(std::max(first, a.LastPage));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s: the score cannot be laid out: %s\n", a.In.c_str(), e.what());
        return CannotRead;
    }
    const int last = a.LastPage ? a.LastPage : pages->Complete() ? pages->PageCount() : 0;
    if (last > pages->PageCount() || first > std::max(last, pages->PageCount())) {
        std::fprintf(stderr, "songtool: --pages %d-%d: the score has %d page%s\n", first, last, pages->PageCount(),
                     pages->PageCount() == 1 ? "" : "s");
        return WrongArguments;
    }
    try {
        return a.Format == RenderFormat::Pdf ? WritePdf(*pages, a, first, last) : WritePages(*pages, a, first, last);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s: the score cannot be painted: %s\n", a.In.c_str(), e.what());
        return CannotRead;
    }
}

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    LoadLocaleLanguage();
    // A dump or a conversion that songtool handed over needs no windowing system.
    if (args.empty() || args[0] != "render")
        return DumpOrConvert(args);
    // Pages are painted with fonts, which need the windowing system's font
    // database; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int status = Render(std::vector<std::string>(args.begin() + 1, args.end()));
    // The output is written whole (or not at all) and the messages are out:
    // the process ends without taking the layout, the song and the font
    // database apart.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
