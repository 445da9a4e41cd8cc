/*
 * Loads a picture file into a TPagePicture and draws it on a surface. LoadPagePicture picks the
 * decoder by file extension and fills in type and pixel size together, so a failed load comes back
 * as None with a size of zero. Raster pictures are held decoded, SVG as its source bytes, and
 * metafiles by size alone. DrawPagePicture then branches on the type set at loading. JPEG goes
 * through libjpeg, whose errors leave the decoder by a long jump back into DecodeJpeg.
 */
#include "platform/canvas/pagepicture.h"

#include "foundation/codepage.h"
#include "platform/canvas/canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QSvgRenderer>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// Larger pictures are refused rather than decoded (64 megapixels).
constexpr int64_t MaxPicturePixels = int64_t(1) << 26;

// Manager has to stay the first member: JpegErrorExit casts libjpeg's pointer to it back to the
// whole struct.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// libjpeg expects this handler never to return, and its default one ends the process. The jump
// lands in the setjmp branch of DecodeJpeg, which frees everything.
void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError *>(info->err)->Jump, 1);
}

// Replaces the default handler, which prints warnings to stderr; decoding carries on after a
// warning.
void JpegSilent(j_common_ptr, int) {}

bool SizeAccepted(int64_t width, int64_t height)
{
    // 8192 x 8192 is exactly the limit and still accepted; zero and negative sizes are refused.
    return width > 0 && height > 0 && width * height <= MaxPicturePixels;
}

// Little-endian whatever the machine: bytes 34 12 give 0x1234. There is no range check here, so
// callers test the size of the array first.
uint16_t Word(const QByteArray &b, int at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

int32_t Long(const QByteArray &b, int at)
{
    return int32_t(uint32_t(Word(b, at)) | uint32_t(Word(b, at + 2)) << 16);
}

// The pixel size of an enhanced metafile (bounds of record 1) or of a
// placeable Windows metafile (bounding box in units per inch, shown at 96 dpi).
bool MetafileSize(const QByteArray &bytes, int32_t &width, int32_t &height)
{
    if (bytes.size() >= 44 && Long(bytes, 0) == 1 && Long(bytes, 40) == 0x464D4520) {
        // The bounds include both edges, hence the 1 added: left 0 and right 99 make 100 pixels.
        // Widening to 64 bits first keeps the subtraction from overflowing.
        const int64_t w = int64_t(Long(bytes, 16)) - Long(bytes, 8) + 1;
        const int64_t h = int64_t(Long(bytes, 20)) - Long(bytes, 12) + 1;
        if (!SizeAccepted(w, h))
            return false;
        width = int32_t(w);
        height = int32_t(h);
        return true;
    }
    if (bytes.size() >= 22 && uint32_t(Long(bytes, 0)) == 0x9AC6CDD7u) {
        // The corners are signed 16-bit values, so a box may start left of or above zero. With
        // 1440 units per inch, a box 2880 units wide becomes 2880 * 96 / 1440 = 192 pixels.
        const int64_t w = int64_t(int16_t(Word(bytes, 10))) - int16_t(Word(bytes, 6));
        const int64_t h = int64_t(int16_t(Word(bytes, 12))) - int16_t(Word(bytes, 8));
        const int64_t inch = Word(bytes, 14);
        if (inch <= 0 || !SizeAccepted(w * 96 / inch, h * 96 / inch))
            return false;
        width = int32_t(w * 96 / inch);
        height = int32_t(h * 96 / inch);
        return true;
    }
    return false;
}

// Works on complements, where 255 means no ink, and multiplies each colour by the black part.
// Inverted data already comes that way. Plain c = 55, k = 0 turns into 200 and 255, giving red
// 200.
void CmykToRgb(const uint8_t *cmyk, uchar *rgb, int width, bool inverted)
{
    for (int i = 0; i < width; ++i) {
        int c = cmyk[4 * i], m = cmyk[4 * i + 1], y = cmyk[4 * i + 2], k = cmyk[4 * i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[3 * i] = uchar(c * k / 255);
        rgb[3 * i + 1] = uchar(m * k / 255);
        rgb[3 * i + 2] = uchar(y * k / 255);
    }
}

}  // namespace

QImage DecodeJpeg(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    // Zeroed so that the error branch can destroy it even when creating the decompressor is what
    // failed.
    jpeg_decompress_struct info{};
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegSilent;
    // Declared before the jump point so that nothing with a destructor is
    // skipped by the long jump of an error.
    QImage *volatile image = new QImage;
    std::vector<uint8_t> *volatile row = new std::vector<uint8_t>;
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        delete image;
        delete row;
        return {};
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory without copying, so bytes must stay unchanged until
    // decoding ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB, so both are read as
    // four components and converted row by row below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    // Checked before the image is allocated, so an oversized header does not cost its full pixel
    // memory.
    if (!SizeAccepted(info.output_width, info.output_height) ||
        info.output_components != (cmyk ? 4 : 3)) {
        jpeg_destroy_decompress(&info);
        delete image;
        delete row;
        return {};
    }
    *image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    if (image->isNull()) {
        jpeg_destroy_decompress(&info);
        delete image;
        delete row;
        return {};
    }
    row->resize(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        // Taken before reading, because jpeg_read_scanlines advances output_scanline.
        const int line = int(info.output_scanline);
        // RGB rows decode directly into the image; CMYK rows need four bytes a pixel and pass
        // through the buffer.
        JSAMPROW target = cmyk ? row->data() : image->scanLine(line);
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk)
            CmykToRgb(row->data(), image->scanLine(line), int(info.output_width), info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    QImage result = std::move(*image);
    delete image;
    delete row;
    return result;
}

TPagePicture LoadPagePicture(const std::string &path)
{
    TPagePicture picture;
    if (path.empty())
        return picture;
    const QString file = ToQString(path);
    if (!QFileInfo(file).isFile())
        return picture;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return picture;
    const QByteArray bytes = input.readAll();
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe" || suffix == "jfif") {
        picture.Image = DecodeJpeg(bytes);
        picture.Type = TPagePicture::Raster;
    } else if (suffix == "bmp" || suffix == "png" || suffix == "ico") {
        QImage image;
        // With no format named, Qt recognises the content itself, so a PNG file called .bmp still
        // loads.
        if (image.loadFromData(bytes, suffix == "ico" ? "ICO" : nullptr) &&
            SizeAccepted(image.width(), image.height()))
            picture.Image = image;
        // Provisional: the check at the end turns the type back to None if the image stayed null.
        picture.Type = TPagePicture::Raster;
    } else if (suffix == "svg") {
        QSvgRenderer renderer(bytes);
        const QSize size = renderer.defaultSize();
        if (renderer.isValid() && SizeAccepted(size.width(), size.height())) {
            picture.Svg = bytes;
            picture.Width = size.width();
            picture.Height = size.height();
            picture.Type = TPagePicture::Vector;
        }
        return picture;
    } else if (suffix == "wmf" || suffix == "emf") {
        // MetafileSize writes width and height only on success, so an unreadable header leaves the
        // empty picture.
        if (MetafileSize(bytes, picture.Width, picture.Height))
            picture.Type = TPagePicture::Metafile;
        return picture;
    }
    if (picture.Type == TPagePicture::Raster && !picture.Image.isNull()) {
        picture.Width = picture.Image.width();
        picture.Height = picture.Image.height();
    } else {
        picture.Type = TPagePicture::None;
    }
    return picture;
}

void DrawPagePicture(TWOX_Canvas &canvas, const TRect &rect, const TPagePicture &picture)
{
    switch (picture.Type) {
    case TPagePicture::Raster:
        canvas.StretchDraw(rect, picture.Image);
        break;
    case TPagePicture::Vector: {
        // Parsed anew from the stored bytes at every drawing.
        QSvgRenderer renderer(picture.Svg);
        canvas.StretchDraw(rect, renderer);
        break;
    }
    case TPagePicture::Metafile: {
        // A grey frame with both diagonals where the metafile would stand.
        const uint32_t grey = 0x808080;
        canvas.SetPen(1, psSolid, grey);
        canvas.SetBrush(bsClear, grey);
        canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
        // The rectangle's right and bottom edges lie outside it, so for 0,0 to 100,50 the diagonal
        // ends on the corner pixel 99,49.
        canvas.DrawLine(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1, grey);
        canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right - 1, rect.Top, grey);
        break;
    }
    case TPagePicture::None:
        break;
    }
}
