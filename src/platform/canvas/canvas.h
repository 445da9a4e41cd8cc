#pragma once
// The drawing surface: every painter (glyphs, score lines, pages, editors,
// controls) draws through a TWOX_Canvas, and only the surfaces touch a
// QPainter. The surfaces over Qt paint devices share one QPainter-based
// implementation (devicecanvas.h); the recording surface (recordingcanvas.h)
// lists what was drawn instead.
//
// The surface keeps the drawing state of the old device context itself (pen,
// brush, font, current position, text alignment, background mode and raster
// operation), so the state persists while the target behind it changes (pages
// of a document, a new paint event). Coordinates are device pixels; colours
// are $00BBGGRR values or system colour codes (colors.h); font sizes are
// points of the device's resolution.
//
// Text drawn in a music face (see IsMusicFace) is a string of glyph codes:
// byte b is the character U+F000 + b. Text in any other face is code-page text.
//
// Lines of pen width 1 follow the raster rule: a line from A to B covers A but
// not B, so a frame drawn as four lines covers every pixel once.
#include "foundation/fontsetting.h"
#include "foundation/generalfuncs.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPaintDevice;
class QString;
class QSvgRenderer;
class TGraficLib;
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
    ckRecording = 6,    // the recording surface of the tests; painters treat it as a screen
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

// What the operations drawn next show, for the surfaces that keep it (the
// recording surface): the kind of layout item, the item itself (a note item,
// the song's text or symbol entry, a staff's print track) and where it stands
// in the score.
enum TPaintedKind : uint8_t {
    pkNone,
    pkNote,
    pkRest,
    pkTie,
    pkSlur,
    pkBeam,
    pkClef,
    pkKeySignature,
    pkTimeSignature,
    pkBarLine,
    pkLyricSyllable,
    pkChordSymbol,
    pkText,          // a karaoke text line's text
    pkSymbol,        // a symbol of the score or a staff
    pkPageObject,    // a free text placed on the page
    pkStaffText,     // a staff's free text or macro
};

struct TPaintedItem {
    uint8_t Kind = pkNone;
    const void *Object = nullptr;
    int32_t Staff = -1;   // the staff on its line
    int32_t Bar = 0;      // the score bar
    int32_t Tick = -1;    // song ticks, where it has one
    int32_t Key = -1;     // a note's key
    bool operator==(const TPaintedItem &) const = default;
};

class TWOX_Canvas {
public:
    TWOX_Canvas();
    virtual ~TWOX_Canvas();
    TWOX_Canvas(const TWOX_Canvas &) = delete;
    TWOX_Canvas &operator=(const TWOX_Canvas &) = delete;

    virtual uint8_t CanvasKind();
    // Regions of the page structure; inert on the surfaces that draw.
    virtual void BeginGroup(uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void EndGroup();
    // The marker list of a structured surface; none on the program's surfaces.
    virtual TWoxList *LayoutMarkers() { return nullptr; }
    // The layout item the next operations draw (see TPaintedItem).
    void SetPaintedItem(const TPaintedItem &item) { paintedItem_ = item; }
    const TPaintedItem &PaintedItem() const { return paintedItem_; }

    // ---- Text ----
    // The text at (x, y) placed by the text alignment; with taUpdateCP at the
    // current position, which then moves past the text. An opaque background
    // fills the text cell first.
    virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;
    virtual int32_t TextWidth(std::string_view text);
    virtual int32_t TextHeight(std::string_view text);
    virtual int32_t SetBkMode(int32_t mode);           // previous mode; 0 for an unknown mode
    virtual int32_t SetROP2(int32_t rop);              // previous operation; 0 for an unknown one
    virtual uint16_t SetTextAlign(uint16_t flags);     // previous flags
    // Text of pixelHeight pixels (character height) in the face, turned
    // counter-clockwise by angle degrees around (x, y), the baseline start.
    // Leaves the text alignment at baseline | left.
    virtual void TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text,
                                int32_t pixelHeight, int32_t angle) = 0;

    // ---- Font, pen and brush state ----
    // Colour, face, size round(Size x Scale) points, style.
    virtual void SetFontSetting(const TFontSetting &setting);
    // Colour, face, size round(96 / PixelsPerInch x size) points, style: a
    // size of a 96-dpi screen, the same apparent size on every device.
    virtual void SetFont(std::string_view face, int32_t size, uint32_t colour, uint8_t style);
    virtual void SetFontDefaultCharset(std::string_view face, int32_t size, uint32_t colour, uint8_t style);
    virtual void SetFontColor(uint32_t colour);
    virtual void SetFontName(std::string_view face);
    virtual void SetFontSize(int32_t points);
    // The size as a character height in pixels of the device, as a control's
    // font may give it; SetFontSize returns to sizes in points.
    void SetFontHeight(int32_t pixels);
    int32_t FontHeight() const { return fontPixels_; }   // 0 while the size is in points
    virtual void SetFontStyle(uint8_t style);
    virtual uint8_t GetFontStyle();
    virtual void SetPen(int32_t width, int32_t style, uint32_t colour);
    virtual void SetPenWidth(int32_t width);
    virtual void SetPenColor(uint32_t colour);
    virtual void MoveTo(int32_t x, int32_t y);
    virtual void SetBrush(int32_t style, uint32_t colour);
    virtual void SetBrushColor(uint32_t colour);
    virtual void SetBrushStyle(int32_t style);
    virtual int32_t PixelsPerInch();   // the device's horizontal resolution
    // The target's pixels per unit drawn: a zoomed surface's scale.
    virtual double PixelsPerUnit() const { return 1.0; }
    // The device pixel ratio of the target (a control on a dense screen, a
    // picture made at a ratio): what a picture for DrawImage is made at to
    // land pixel for pixel. 1 where there is no device.
    double DevicePixelRatio();
    // The target's pixel row (its top edge as 0) where unit row 0 falls: a
    // zoomed surface's vertical shift.
    virtual double PixelRowOrigin() const { return 0.0; }
    virtual int32_t GetFontSize();
    virtual uint32_t GetFontColor();

    // ---- Lines and shapes ----
    // A line from the current position to (x, y), the end pixel left out;
    // the current position moves there.
    virtual void LineTo(int32_t x, int32_t y) = 0;
    // Pen colour, pen width 1 (DrawLine) or the width (1 for 0 or less), then
    // MoveTo (x1, y1) and LineTo (x2, y2).
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
    virtual void DrawLineWidth(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width);
    // Outlined with the pen and filled with the brush; right column and
    // bottom row of the box excluded.
    virtual void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // Rectangle with corners rounded by an ellipse of the given width and
    // height; drawn without antialiasing, like Rectangle.
    virtual void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ellipseWidth,
                           int32_t ellipseHeight) = 0;
    virtual void Polygon(std::span<const TPoint> points) = 0;
    // The first count points as a chain of cubic Bezier segments (a start
    // point, then control, control, end for each segment), closed, stroked
    // and filled. Points beyond the array or an incomplete last segment are
    // left out.
    virtual void FillPath(std::span<const TPoint> points, int32_t count) = 0;
    virtual void Circle(int32_t cx, int32_t cy, int32_t r);   // Ellipse (cx - r, cy - r, cx + r, cy + r)
    // Elliptic arc in the box (x1, y1)-(x2, y2), counter-clockwise from the
    // ray through (x3, y3) to the ray through (x4, y4).
    virtual void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                     int32_t y4) = 0;
    virtual void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void FillRect(const TRect &rect) = 0;   // the brush only
    // One pixel in the colour, by the raster operation.
    virtual void SetPixel(int32_t x, int32_t y, uint32_t colour) = 0;
    // The rectangle filled with the picture repeated from the device origin;
    // the brush is not touched.
    virtual void FillPattern(const TRect &rect, const QImage &tile) = 0;
    virtual void StretchDraw(const TRect &rect, const QImage &picture) = 0;
    virtual void StretchDraw(const TRect &rect, QSvgRenderer &picture) = 0;
    // The part of the picture (in its pixels, cut to the picture) at its own
    // size with its top-left corner at (x, y): a unit holds as many of its
    // pixels as its device pixel ratio gives, so that a picture made at the
    // target's ratio lands pixel for pixel. Drawn over what lies beneath, as
    // StretchDraw; nothing for an empty part.
    virtual void DrawImagePart(int32_t x, int32_t y, const QImage &picture, const TRect &part) = 0;
    // The whole picture so.
    void DrawImage(int32_t x, int32_t y, const QImage &picture);
    // The picture file of a score page (pagepicture.h) stretched into the
    // rectangle; nothing for a missing or damaged file. Virtual, so that code
    // which reads pages without drawing them links no picture decoder.
    virtual void StretchDrawPictureFile(const TRect &rect, const std::string &path);

    // ---- Shared painting routines, made of the operations above ----
    // An unfilled rectangle outline with a solid pen of the width and colour:
    // (x, y) → (x + width, y) → (x + width, y + height) → (x, y + height) → (x, y).
    // The brush is not touched.
    void DrawRectFrame(int32_t x, int32_t y, int32_t penWidth, int32_t width, int32_t height, uint32_t colour);
    // The same outline with the pen colour set and the pen width unchanged.
    void FrameRectColor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // The outline with pen width 1 in the colour and the inverting raster
    // operation, which stays set; drawing it twice restores the picture.
    void FrameRectXor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // The square outline of FrameRectColor, then its two diagonals inset by two pixels.
    void DrawCrossedFrame(uint32_t colour, int32_t x, int32_t y, int32_t size);
    // Solid pen and brush, the rectangle (x, y)-(x + width, y + height) framed
    // and filled; afterwards the brush is left clear.
    void FillFramedBox(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour,
                       uint32_t penColour, int32_t penWidth);
    // FillFramedBox with pen width 1, then the text in the font colour,
    // centred horizontally with its top at y + 1.
    void DrawTextBox(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t brushColour, uint32_t penColour,
                     std::string_view text);
    // Filled box; left and top edge light, right and bottom edge dark
    // (exchanged when sunken).
    void Draw3DBox(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t light, uint32_t dark, uint32_t fill,
                   bool sunken);
    // Filled box with edges by type: 1 raised (silver, white, white, grey),
    // 3 white, 4 black, 5 etched; any other type only fills.
    void DrawButtonFace(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t fill, int32_t type);
    // Fills the rectangle with an 8 x 8 grid tile from the device origin:
    // 1 to 6 grid lines on white, teal, silver, green, grey, blue; 7 to 12 the
    // same with dotted lines. Any other type paints nothing.
    void FillGridPattern(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type);
    // Inverted 6 x 6 handles around the rectangle: flags 2 or 4 give the
    // corners (and the side middles when the rectangle is large enough);
    // otherwise the middles of the sides by the bits 8, 16, 32, 64, 128, 256,
    // 512. Leaves a black pen of width 1, a solid brush and the inverting
    // raster operation. Drawing the same handles twice restores the picture.
    void DrawSelectionHandles(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    // The text when it fits into width; otherwise the shortest start of it
    // that is wider than width, followed by the suffix.
    std::string FitTextToWidth(std::string_view text, std::string_view suffix, int32_t width);
    // Key-signature rows in the music font the caller has put on the canvas,
    // at the text position by the current alignment: the i-th of count (0..7)
    // accidentals at x + round(26 i scale) and y + round(offset of i x scale).
    // Sharps (71) or naturals (72) at offsets 0, 30, -10, 20, 50, 10, 40;
    // flats (70) or naturals at 0, -30, 10, -20, 20, -10, 30; the rising sharp
    // row at 0, -40, -10, -60, -20, -70, -30.
    void DrawSharpRow(int32_t x, int32_t y, int32_t count, double scale, bool accidentals);
    void DrawFlatRow(int32_t x, int32_t y, int32_t count, double scale, bool accidentals);
    void DrawSharpRowAlt(int32_t x, int32_t y, int32_t count, double scale, bool accidentals);
    // The cell (column from 1, row from 0) of the picture strip at (x, y),
    // unscaled; a box of the cell size filled grey (the brush left grey)
    // when the strip has no such cell.
    void DrawCell(const TGraficLib &strip, int32_t x, int32_t y, int32_t column, int32_t row);
    // SetPenWidth with the width, or 1 for 0 (negative widths pass unchanged).
    void SetPenWidthNonZero(int32_t width);

    // ---- The state as the operations left it ----
    int32_t PenWidth() const { return penWidth_; }
    int32_t PenStyle() const { return penStyle_; }
    uint32_t PenColor() const { return penColour_; }
    int32_t BrushStyle() const { return brushStyle_; }
    uint32_t BrushColor() const { return brushColour_; }
    const std::string &FontName() const { return fontFace_; }
    TPoint PenPos() const { return penPos_; }
    uint16_t TextAlign() const { return textAlign_; }
    int32_t BkMode() const { return bkMode_; }
    uint32_t BkColor() const { return bkColour_; }
    int32_t ROP2() const { return rop_; }

protected:
    // Where a text lands: its cell starts at Left and its baseline is at Baseline.
    struct TTextPlace {
        int32_t Left = 0;
        int32_t Baseline = 0;
        int32_t Width = 0;
        int32_t Ascent = 0;
        int32_t Descent = 0;
    };

    // The device whose resolution and font metrics apply; may be nullptr.
    virtual QPaintDevice *Device() = 0;

    const QFont &CurrentFont();
    // Changes with every change of the font: what a surface found for the
    // current font holds while the generation stays.
    uint64_t FontGeneration() const { return fontGeneration_; }
    QString TextFor(std::string_view face, std::string_view text) const;
    // The text in the current face, as TextFor gives it.
    QString CurrentText(std::string_view text) const;
    bool MusicFace() const { return musicFace_; }
    // The text point of TextOut: (x, y), or the current position with taUpdateCP.
    TPoint TextAnchor(int32_t x, int32_t y) const;
    // The text placed at (x, y) by the text alignment, measured on the device:
    // in the current font and face, or in the font given (music: the text is
    // glyph codes).
    TTextPlace PlaceText(int32_t x, int32_t y, std::string_view text, const QPaintDevice *device);
    TTextPlace PlaceText(int32_t x, int32_t y, std::string_view text, bool music, const QFont &font,
                         const QPaintDevice *device);
    // A text of the width in a font of the ascent and descent, placed alike.
    TTextPlace PlaceMeasured(int32_t x, int32_t y, int32_t width, int32_t ascent, int32_t descent) const;
    // With taUpdateCP, moves the current position past a text of the width
    // drawn at x (left- or right-aligned texts only).
    void AdvanceTextPosition(int32_t x, int32_t width);
    void SetPenPos(TPoint position) { penPos_ = position; }

public:
    // The measures of a font at a resolution, shared by a thread's surfaces.
    struct TFontWidths;

private:
    struct TMetricsCache;
    // The metrics of the font on the device, kept for the last few fonts.
    TMetricsCache &MetricsOf(const QFont &font, const QPaintDevice *device);
    // Those of the current font, looked up again only when the font, the
    // device or its resolution changed, or other fonts were asked since.
    TMetricsCache &CurrentMetrics(const QPaintDevice *device);
    int32_t AdvanceOf(TMetricsCache &metrics, std::string_view text, bool music);
    void FontChanged();

    void FrameLines(int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawAccidentalRow(int32_t x, int32_t y, int32_t count, double scale, uint8_t glyph,
                           std::span<const int32_t, 7> offsets);

    TPaintedItem paintedItem_;
    int32_t penWidth_ = 1;
    int32_t penStyle_ = psSolid;
    uint32_t penColour_ = 0;
    int32_t brushStyle_ = bsSolid;
    uint32_t brushColour_ = 0xFFFFFF;
    std::string fontFace_ = "MS Sans Serif";
    bool musicFace_ = false;
    int32_t fontSize_ = 8;
    int32_t fontPixels_ = 0;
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
    uint64_t fontGeneration_ = 1;
    std::vector<std::unique_ptr<TMetricsCache>> metrics_;   // the latest first
    TMetricsCache *currentMetrics_ = nullptr;                // of the current font; nullptr when unknown
};

// Sets the item the operations draw for its lifetime, then the one before.
class TPaintingItem {
public:
    TPaintingItem(TWOX_Canvas &canvas, const TPaintedItem &item) : canvas_(canvas), before_(canvas.PaintedItem())
    {
        canvas.SetPaintedItem(item);
    }
    TPaintingItem(const TPaintingItem &) = delete;
    TPaintingItem &operator=(const TPaintingItem &) = delete;
    ~TPaintingItem() { canvas_.SetPaintedItem(before_); }

private:
    TWOX_Canvas &canvas_;
    TPaintedItem before_;
};

// The region names of BeginGroup, by kind 0..6.
extern const char *const GroupKindNames[7];

// The number of whole Bezier segments FillPath takes from the first count points.
int32_t BezierSegments(std::span<const TPoint> points, int32_t count);
