#pragma once
// The drawing surface of the score: every painter draws through a
// TWOX_Canvas. One QPainter-based implementation serves all targets; a
// target class only says where its painter comes from and which kind it is.
//
// The surface keeps the drawing state of the old device context itself (pen,
// brush, font, current position, text alignment, background mode and raster
// operation) and applies it to the painter at each operation, so the state
// persists while the painter behind it changes (pages of a document, a new
// paint event). Coordinates are device pixels; colours are $00BBGGRR values;
// font sizes are points of the device's resolution.
//
// Text drawn in a music face (see IsMusicFace) is a string of glyph codes:
// byte b is the character U+F000 + b. Text in any other face is code-page text.
#include "foundation/fontsetting.h"
#include "foundation/generalfuncs.h"

#include <QFont>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class QImage;
class QPaintDevice;
class QPainter;
class QString;
class QSvgRenderer;
class TWoxList;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint &) const = default;
};

// Surface kinds returned by CanvasKind.
enum : uint8_t {
    ckPrinter = 0,
    ckVcl = 1,
    ckBitmap = 2,
    ckPDF = 3,
    ckMeta = 4,
    ckStructured = 5,   // a surface recording regions and markers; none exists
};

// Pen styles.
enum : int32_t { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Brush styles.
enum : int32_t { bsSolid = 0, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
// Background modes of text output.
enum : int32_t { bkTransparent = 1, bkOpaque = 2 };
// Text alignment flags: one horizontal and one vertical choice, plus the
// flag that takes and advances the current position.
enum : uint16_t {
    taLeft = 0,
    taUpdateCP = 1,
    taRight = 2,
    taCenter = 6,
    taTop = 0,
    taBottom = 8,
    taBaseline = 24,
};
// Raster operations (pen P, destination D).
enum : int32_t {
    r2Black = 1,
    r2NotMergePen,   // not (P or D)
    r2MaskNotPen,    // D and not P
    r2NotCopyPen,    // not P
    r2MaskPenNot,    // P and not D
    r2Not,           // not D
    r2XorPen,        // P xor D
    r2NotMaskPen,    // not (P and D)
    r2MaskPen,       // P and D
    r2NotXorPen,     // not (P xor D)
    r2Nop,           // D
    r2MergeNotPen,   // D or not P
    r2CopyPen,       // P
    r2MergePenNot,   // P or not D
    r2MergePen,      // P or D
    r2White,
};

class TWOX_Canvas {
public:
    TWOX_Canvas();
    virtual ~TWOX_Canvas();
    TWOX_Canvas(const TWOX_Canvas &) = delete;
    TWOX_Canvas &operator=(const TWOX_Canvas &) = delete;

    // The painter of the target, begun when needed; nullptr when the target
    // cannot be painted now (no device, a device that refuses to paint).
    virtual QPainter *GetCanvas() = 0;
    virtual uint8_t CanvasKind();
    // Regions of the page structure; inert on every surface of the program.
    virtual void BeginGroup(uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void EndGroup();
    // The marker list of a structured surface; none on the program's surfaces.
    virtual TWoxList *LayoutMarkers() { return nullptr; }

    virtual void TextOut(int32_t x, int32_t y, std::string_view text);
    virtual int32_t TextWidth(std::string_view text);
    virtual int32_t TextHeight(std::string_view text);
    virtual int32_t SetBkMode(int32_t mode);           // previous mode; 0 for an unknown mode
    virtual int32_t SetROP2(int32_t rop);              // previous operation; 0 for an unknown one
    virtual uint16_t SetTextAlign(uint16_t flags);     // previous flags
    // Text of pixelHeight pixels (character height) in the face, turned
    // counter-clockwise by angle degrees around (x, y), the baseline start.
    // Leaves the text alignment at baseline | left.
    virtual void TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text,
                                int32_t pixelHeight, int32_t angle);
    // Colour, face, size round(Size x Scale) points, style.
    virtual void SetFontSetting(const TFontSetting &setting);
    // Colour, face, size round(96 / PixelsPerInch x size) points, style.
    virtual void SetFont(std::string_view face, int32_t size, uint32_t colour, uint8_t style);
    virtual void SetFontDefaultCharset(std::string_view face, int32_t size, uint32_t colour, uint8_t style);
    virtual void SetFontColor(uint32_t colour);
    virtual void SetFontName(std::string_view face);
    virtual void SetFontSize(int32_t points);
    virtual void SetFontStyle(uint8_t style);
    virtual uint8_t GetFontStyle();
    virtual void SetPen(int32_t width, int32_t style, uint32_t colour);
    virtual void SetPenWidth(int32_t width);
    virtual void SetPenColor(uint32_t colour);
    virtual void MoveTo(int32_t x, int32_t y);
    // A line from the current position to (x, y), the end pixel left out;
    // the current position moves there.
    virtual void LineTo(int32_t x, int32_t y);
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
    virtual void DrawLineWidth(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width);
    virtual void SetBrush(int32_t style, uint32_t colour);
    virtual void SetBrushColor(uint32_t colour);
    virtual void SetBrushStyle(int32_t style);
    // Outlined with the pen and filled with the brush; right column and
    // bottom row of the box excluded.
    virtual void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void Polygon(std::span<const TPoint> points);
    // The first count points as a chain of cubic Bezier segments (a start
    // point, then control, control, end for each segment), closed, stroked
    // and filled. Points beyond the array or an incomplete last segment are
    // left out.
    virtual void FillPath(std::span<const TPoint> points, int32_t count);
    virtual void Circle(int32_t cx, int32_t cy, int32_t r);
    // Elliptic arc in the box (x1, y1)-(x2, y2), counter-clockwise from the
    // ray through (x3, y3) to the ray through (x4, y4).
    virtual void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                     int32_t y4);
    virtual void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void FillRect(const TRect &rect);   // the brush only
    virtual void StretchDraw(const TRect &rect, const QImage &picture);
    virtual void StretchDraw(const TRect &rect, QSvgRenderer &picture);
    virtual int32_t PixelsPerInch();   // the device's horizontal resolution
    virtual int32_t GetFontSize();
    virtual uint32_t GetFontColor();

    // The state as the operations left it.
    int32_t PenWidth() const { return penWidth_; }
    int32_t PenStyle() const { return penStyle_; }
    uint32_t PenColor() const { return penColour_; }
    int32_t BrushStyle() const { return brushStyle_; }
    uint32_t BrushColor() const { return brushColour_; }
    const std::string &FontName() const { return fontFace_; }
    TPoint PenPos() const { return penPos_; }
    uint16_t TextAlign() const { return textAlign_; }
    int32_t BkMode() const { return bkMode_; }
    int32_t ROP2() const { return rop_; }

protected:
    // The device whose resolution and font metrics apply; may be nullptr.
    virtual QPaintDevice *Device() = 0;
    // True where text in a music face is drawn as outlines, so that the
    // target shows it without the music fonts installed.
    virtual bool OutlineMusicText() { return false; }

private:
    QFont CurrentFont();
    QString TextFor(const std::string &face, std::string_view text) const;
    // The painter prepared for an operation: composition mode by the raster
    // operation, antialiasing for curved shapes where the operation copies.
    QPainter *Prepared(bool curved);
    // Wide pens get square ends and mitred joins for rectangles, round ones elsewhere.
    void ApplyPenAndBrush(QPainter &painter, bool wideSquare);
    void RasterLine(QPainter &painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawText(QPainter &painter, int32_t x, int32_t y, const QString &text, const QFont &font, bool music);

    int32_t penWidth_ = 1;
    int32_t penStyle_ = psSolid;
    uint32_t penColour_ = 0;
    int32_t brushStyle_ = bsSolid;
    uint32_t brushColour_ = 0xFFFFFF;
    std::string fontFace_ = "MS Sans Serif";
    int32_t fontSize_ = 8;
    uint32_t fontColour_ = 0;
    uint8_t fontStyle_ = 0;
    uint8_t fontCharset_ = 1;
    TPoint penPos_;
    uint16_t textAlign_ = taLeft | taTop;
    int32_t bkMode_ = bkOpaque;
    uint32_t bkColour_ = 0xFFFFFF;
    int32_t rop_ = r2CopyPen;
    QFont font_;
    bool fontValid_ = false;
};

// The region names of BeginGroup, by kind 0..6.
extern const char *const GroupKindNames[7];

// An unfilled rectangle outline with a solid pen of the width and colour:
// (x, y) → (x + width, y) → (x + width, y + height) → (x, y + height) → (x, y).
// The brush is not touched.
void DrawRectFrame(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t penWidth, int32_t width, int32_t height,
                   uint32_t colour);
// SetPenWidth with the width, or 1 for 0 (negative widths pass unchanged).
void SetPenWidthNonZero(TWOX_Canvas &canvas, int32_t width);
