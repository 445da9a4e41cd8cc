/*
 * Gives drawing tests the same fonts and canvases on each run, and measures or fakes pictures
 * pixel by pixel. The functions share no state apart from the remembered result of the font
 * registration.
 */
#include "support/renderfixtures.h"

#include "foundation/globals.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <cmath>

bool RegisterTestFonts()
{
    // The static runs the lambda on the first call only; a failure is remembered as well and not
    // tried again.
    static const bool registered = [] {
        // The source tree's fonts are the newest; the staged copy is a fallback.
        const QString source = QDir::cleanPath(QStringLiteral(SONAVIA_SOURCE_DIR "/data"));
        const QString folder = QFileInfo::exists(source + "/fonts/Vanto6.ttf")
                                   ? source
                                   : QDir::cleanPath(QStringLiteral(SONAVIA_PROGRAM_DIR));
        RegisterProgramFonts((folder + "/").toStdString());
        const QStringList families = QFontDatabase::families();
        for (const char *face :
             {"Vanto6", "Vanto6 Symbole", "Vanto5a Chords", "Vanto6 Noten", "Vanto6 Harmonika", "Vanto6 Veldo"})
            if (!families.contains(QString::fromLatin1(face)))
                return false;
        return true;
    }();
    return registered;
}

QImage ImageAtDpi(int width, int height, int dpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Qt keeps the resolution per metre: 96 dpi / 0.0254 is 3779.53, rounded to 3780.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

QRect InkBox(const QImage &image, QColor background)
{
    // rgb() carries alpha 255, as pixel() does for an RGB32 image, so whole values can be
    // compared.
    const QRgb bg = background.rgb();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != bg)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage CellStrip(int columns, int rows, int cellWidth, int cellHeight)
{
    QImage image(columns * cellWidth, rows * cellHeight, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x)
                    image.setPixel(c * cellWidth + x, r * cellHeight + y, qRgb(c * 20, r * 20, 200));
    // Indices up to 12 fit a colour channel (240); qRgb masks larger products, so 13 gives 260 and
    // is stored as 4.
    return image;
}
