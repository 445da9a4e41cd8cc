#pragma once
// Pictures placed on score pages, decoded from their files: bitmaps and PNG
// through Qt, JPEG through libjpeg, SVG as a vector picture. An old metafile
// (.wmf, .emf) keeps its file untouched; only its size is read from its
// header, and it is drawn as a framed placeholder.
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

class TWOX_Canvas;
struct TRect;

struct TPagePicture {
    enum Kind : uint8_t { None, Raster, Vector, Metafile };
    Kind Type = None;
    QImage Image;        // Raster
    QByteArray Svg;      // Vector
    int32_t Width = 0;   // pixels
    int32_t Height = 0;

    bool Loaded() const { return Type != None && Width > 0 && Height > 0; }
};

// The picture of the file, chosen by its extension; None for a missing,
// unknown or damaged file.
TPagePicture LoadPagePicture(const std::string &path);
// A JPEG file's bytes as an RGB picture; a null image for damaged data or a
// picture larger than the program accepts.
QImage DecodeJpeg(const QByteArray &bytes);
// The picture stretched into the rectangle (a placeholder for a metafile).
void DrawPagePicture(TWOX_Canvas &canvas, const TRect &rect, const TPagePicture &picture);
