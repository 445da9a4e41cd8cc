// Specimen sheet of the note painters: every note value with every head
// shape, chords with seconds and accidentals, ledger lines, beamed groups,
// rests, articulations, tremolo strokes, grace signs, slurs and ties, drawn
// through the painters as the score engine calls them. Writes each page as a
// PNG at screen resolution (96 dpi) and at 600 dpi, and all pages as one PDF.
//
// Usage: specimensheet [output folder]; default ./glyphsheets/specimen.
#include "engraver.h"
#include "pages.h"

#include "platform/canvas/surfaces.h"
#include "render/scorefonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Layout units per staff space are 20; at this view zoom a staff space is
// 10 pixels on a 96-dpi screen (2.6 mm on paper).
constexpr double ViewZoom = 0.5;

void DrawPage(TWOX_Canvas &canvas, const SpecimenPage &page, int dpi)
{
    const double z = dpi / 96.0 * ViewZoom;
    SetupMusicFonts(43, 115, dpi, z);
    Engraver engraver(canvas, z, dpi);
    page.draw(engraver);
}

void WritePng(const QString &folder, const SpecimenPage &page, int dpi)
{
    const double k = dpi / 96.0 * ViewZoom;
    QImage image(int(std::lround(page.width * k)), int(std::lround(page.height * k)), QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        TBitmap_Canvas canvas(&image);
        DrawPage(canvas, page, dpi);
    }
    const QString path = folder + QString("/specimen-%1-%2dpi.png").arg(QString::fromStdString(page.name)).arg(dpi);
    if (!image.save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
}

void WritePdf(const QString &folder)
{
    constexpr int Dpi = 600;
    QPdfWriter writer(folder + "/specimen.pdf");
    writer.setResolution(Dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    TPDF_Canvas canvas(&writer);
    for (int i = 0; i < SpecimenPageCount; ++i) {
        const SpecimenPage &page = SpecimenPages[i];
        writer.setPageSize(QPageSize(QSizeF(page.width * ViewZoom / 96.0, page.height * ViewZoom / 96.0),
                                     QPageSize::Inch));
        if (i > 0)
            writer.newPage();
        DrawPage(canvas, page, Dpi);
    }
    canvas.EndPaint();
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1).isEmpty() ? QStringLiteral("glyphsheets/specimen") : args[1];
    try {
        const QString fonts = QStringLiteral(SPECIMENSHEET_DATA_DIR) + "/fonts";
        for (const QFileInfo &file : QDir(fonts).entryInfoList({"*.ttf"}, QDir::Files))
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) < 0)
                throw std::runtime_error("cannot load " + file.fileName().toStdString());
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        for (int i = 0; i < SpecimenPageCount; ++i) {
            WritePng(folder, SpecimenPages[i], 96);
            WritePng(folder, SpecimenPages[i], 600);
        }
        WritePdf(folder);
        std::printf("%d pages in %s\n", SpecimenPageCount, qPrintable(folder));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "specimensheet: %s\n", error.what());
        return 1;
    }
    return 0;
}
