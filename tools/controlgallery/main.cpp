// The control gallery: a window with every control of the library in every
// state, or the same as a PNG written offscreen.
#include "desktoppalettes.h"
#include "gallery.h"

#include "foundation/globals.h"

#include <QApplication>
#include <QScrollArea>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    std::string png;
    std::string ratio = "1";
    bool dark = false, longCaptions = false;
    double points = 0;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--png") == 0 && more)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--ratio") == 0 && more)
            ratio = argv[++i];
        else if (std::strcmp(argv[i], "--points") == 0 && more)
            points = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--dark") == 0)
            dark = true;
        else if (std::strcmp(argv[i], "--long") == 0)
            longCaptions = true;
    }
    if (!png.empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(ratio));
    }
    QApplication app(argc, argv);
    RegisterProgramFonts(CONTROLGALLERY_DATA_DIR "/");
    // Offscreen there is no desktop to ask: the palettes and font size of
    // the options stand in for it. In a window the desktop's own apply.
    if (!png.empty() || dark)
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
    if (!png.empty() || points > 0) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(points > 0 ? points : 11);
        QApplication::setFont(font);
    }
    TGallery gallery(longCaptions);
    if (png.empty()) {
        QScrollArea area;
        area.setWidget(&gallery);
        area.setWindowTitle(QStringLiteral("Controls"));
        area.resize(gallery.width() + 24, std::min(gallery.height() + 4, 900));
        area.show();
        return app.exec();
    }
    gallery.show();
    const QImage sheet = gallery.Sheet();
    if (!sheet.save(QString::fromStdString(png))) {
        std::fprintf(stderr, "cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("%s: %d x %d pixels, device pixel ratio %g\n", png.c_str(), sheet.width(), sheet.height(),
                sheet.devicePixelRatio());
    return 0;
}
