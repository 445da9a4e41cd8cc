// The control gallery: a window with every control of the library in every
// state, or the same as a PNG written offscreen.
#include "gallery.h"

#include "foundation/globals.h"

#include <QApplication>
#include <QScrollArea>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    std::string png;
    std::string ratio = "1";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--ratio") == 0)
            ratio = argv[++i];
    }
    if (!png.empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(ratio));
    }
    QApplication app(argc, argv);
    RegisterProgramFonts(CONTROLGALLERY_DATA_DIR "/");
    TGallery gallery;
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
