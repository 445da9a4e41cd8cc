// Articulation and symbol placement sheet: the glyphs of the music fonts
// placed with the score painters' formulas around notes, clefs and staves,
// with the clearances an engraver looks at measured beside them. Writes one
// PNG per page, all pages as one PDF, and placement.tsv with every measured
// value (layout units, 20 per staff space).
//
// Usage: placementsheet [output folder [dpi]]; defaults ./glyphsheets/placement
// (beside the glyph sheets) and 600 dpi, where one layout unit is 6.25 pixels.
#include "pages.h"
#include "sheet.h"

#include "render/scorefonts.h"
#include "platform/canvas/surfaces.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Both outputs go through here, so PNG and PDF share the same placement. WritePdf passes a null
// report, which keeps the second pass from adding its measurements to the list again.
void DrawPage(TWOX_Canvas &canvas, const Page &page, int dpi, std::vector<Measurement> *report)
{
    // Runs before the page function draws any glyph, with the same scale as the pixel sizes: 600 /
    // 96 = 6.25.
    SetupMusicFonts(43, 115, dpi, dpi / 96.0);
    Sheet sheet(canvas, dpi, page.name, report);
    sheet.Clear(page.width, page.height);
    page.draw(sheet);
}

void WritePng(const QString &folder, const Page &page, int dpi, std::vector<Measurement> &report)
{
    // Page sizes are in units of 1/96 inch: 760 x 1880 becomes 4750 x 11750 pixels at 600 dpi.
    const double k = dpi / 96.0;
    QImage image(int(std::lround(page.width * k)), int(std::lround(page.height * k)), QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        // The canvas is destroyed at the end of this scope, before the image is saved.
        TBitmap_Canvas canvas(&image);
        DrawPage(canvas, page, dpi, &report);
    }
    const QString path = folder + "/placement-" + QString::fromStdString(page.name) + ".png";
    if (!image.save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
}

void WritePdf(const QString &folder, int dpi)
{
    const QString path = folder + "/placement.pdf";
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    // Without margins the drawing origin is the corner of the page, as it is in the PNG.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    TPDF_Canvas canvas(&writer);
    for (int i = 0; i < PageCount; ++i) {
        const Page &page = Pages[i];
        const QPageSize size(QSizeF(page.width / 96.0, page.height / 96.0), QPageSize::Inch);
        // The size has to be set before newPage, which starts the next page with it. The first
        // page exists already and needs no newPage.
        writer.setPageSize(size);
        if (i > 0)
            writer.newPage();
        DrawPage(canvas, page, dpi, nullptr);
    }
    canvas.EndPaint();
}

void WriteReport(const QString &folder, const std::vector<Measurement> &report)
{
    QFile out(folder + "/placement.tsv");
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error("cannot write the report");
    // The header names the columns in the order in which the loop joins the fields.
    std::string text = "page\titem\tcase\tmeasure\tunits\n";
    for (const Measurement &m : report)
        text += m.page + "\t" + m.item + "\t" + m.where + "\t" + m.what + "\t" + Fixed(m.units) + "\n";
    if (out.write(text.data(), qint64(text.size())) != qint64(text.size()))
        throw std::runtime_error("cannot write the report");
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this must come first.
    // A value already set in the environment is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // value() returns an empty string for a missing argument, so args[1] is read only when it
    // exists.
    const QString folder = args.value(1).isEmpty() ? QStringLiteral("glyphsheets/placement") : args[1];
    // toInt gives 0 for text that is no number, which the range check below rejects.
    const int dpi = args.value(2).isEmpty() ? 600 : args[2].toInt();
    try {
        if (dpi < 96 || dpi > 1200)
            throw std::runtime_error("the resolution must lie between 96 and 1200 dpi");
        const QString fonts = QStringLiteral(PLACEMENTSHEET_DATA_DIR) + "/fonts";
        // The fonts must be registered before the first page is drawn; addApplicationFont reports
        // a failure as -1.
        for (const QFileInfo &file : QDir(fonts).entryInfoList({"*.ttf"}, QDir::Files))
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) < 0)
                throw std::runtime_error("cannot load " + file.fileName().toStdString());
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        std::vector<Measurement> report;
        // Fills the report in page order, so it must run before WriteReport.
        for (int i = 0; i < PageCount; ++i)
            WritePng(folder, Pages[i], dpi, report);
        WritePdf(folder, dpi);
        WriteReport(folder, report);
        std::printf("%d pages and %zu measurements in %s\n", PageCount, report.size(), qPrintable(folder));
    } catch (const std::exception &error) {
        // Reports the failure and returns 1; pages written before it stay in the folder.
        std::fprintf(stderr, "placementsheet: %s\n", error.what());
        return 1;
    }
    return 0;
}
