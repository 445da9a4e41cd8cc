// Writes the picture strips of the device lists:
//   picturestrips <folder>
// gives <folder>/DevicePictures.bmp and <folder>/LibMainMultiPic.bmp.
#include "strips.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The platform plugin is picked while QGuiApplication is constructed, so the default has to be
    // set before that. A non-empty value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: picturestrips <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // When the first save fails, the second strip is neither drawn nor written.
    if (!DrawDevicePictureStrip().save(folder + "/DevicePictures.bmp", "BMP") ||
        !DrawLibraryPictureStrip().save(folder + "/LibMainMultiPic.bmp", "BMP")) {
        std::fprintf(stderr, "picturestrips: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
