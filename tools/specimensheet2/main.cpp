// Specimen sheet of the staff furniture painters: writes one PNG per page and
// all pages as one PDF.
//
// Usage: specimensheet2 [output folder [dpi]]; defaults ./glyphsheets/specimen2
// and 600 dpi.
#include "furniturepages.h"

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

// WritePng and WritePdf both draw through here, so a page gets the same scale and white ground in
// either output.
void DrawPage(TWOX_Canvas &canvas, const FurniturePage &page, int dpi)
{
    // At 600 dpi the zoom is 6.25, which makes a page 100 units wide 625 pixels wide.
    const double zoom = dpi / 96.0;
    SetupMusicFonts(43, 115, dpi, zoom);
    canvas.SetBrush(bsSolid, 0xFFFFFF);
    canvas.FillRect(TRect{0, 0, int32_t(std::lround(page.width * zoom)), int32_t(std::lround(page.height * zoom))});
    page.draw(canvas, zoom);
}

void WritePng(const QString &folder, const FurniturePage &page, int dpi)
{
    const double k = dpi / 96.0;
    QImage image(int(std::lround(page.width * k)), int(std::lround(page.height * k)), QImage::Format_RGB32);
    // PNG stores its resolution in dots per metre and an inch is 0.0254 m, so 600 dpi becomes
    // 23622.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    {
        // The inner block ends the canvas's life before the image is saved.
        TBitmap_Canvas canvas(&image);
        DrawPage(canvas, page, dpi);
    }
    const QString path = folder + "/specimen2-" + page.name + "-" + QString::number(dpi) + ".png";
    if (!image.save(path))
        throw std::runtime_error("cannot write " + path.toStdString());
}

void WritePdf(const QString &folder, int dpi)
{
    const QString path = folder + "/specimen2-" + QString::number(dpi) + ".pdf";
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    TPDF_Canvas canvas(&writer);
    for (int i = 0; i < FurniturePageCount; ++i) {
        const FurniturePage &page = FurniturePages[i];
        // The size goes in inches, 96 units each, so at the writer's resolution a page measures as
        // many dots as its PNG has pixels.
        writer.setPageSize(QPageSize(QSizeF(page.width / 96.0, page.height / 96.0), QPageSize::Inch));
        // The writer starts out with a page, so newPage is called from the second one on; the size
        // is set first because it applies to the page that newPage starts.
        if (i > 0)
            writer.newPage();
        DrawPage(canvas, page, dpi);
    }
    canvas.EndPaint();
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform while QGuiApplication is constructed, so this must come first. A
    // platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1).isEmpty() ? QStringLiteral("glyphsheets/specimen2") : args[1];
    // A missing argument and an empty one both give the default. Text that is no number becomes 0,
    // which the range check below turns down.
    const int dpi = args.value(2).isEmpty() ? 600 : args[2].toInt();
    try {
        if (dpi < 96 || dpi > 1200)
            throw std::runtime_error("the resolution must lie between 96 and 1200 dpi");
        const QString fonts = QStringLiteral(SPECIMENSHEET2_DATA_DIR) + "/fonts";
        for (const QFileInfo &file : QDir(fonts).entryInfoList({"*.ttf"}, QDir::Files))
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) < 0)
                throw std::runtime_error("cannot load " + file.fileName().toStdString());
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        for (int i = 0; i < FurniturePageCount; ++i)
            WritePng(folder, FurniturePages[i], dpi);
        WritePdf(folder, dpi);
        std::printf("%d pages in %s\n", FurniturePageCount, qPrintable(folder));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "specimensheet2: %s\n", error.what());
        return 1;
    }
    return 0;
}
