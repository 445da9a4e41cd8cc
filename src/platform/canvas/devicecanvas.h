#pragma once
// The drawing surface over a Qt paint device: one QPainter-based
// implementation of the operations for every target. A target class
// (surfaces.h) only says where its painter comes from, which device it is
// and which kind.
#include "platform/canvas/canvas.h"

#include <QColor>

#include <memory>
#include <optional>

class QLineF;
class QPen;
class QPointF;
class QRect;

class QPainter;

// A painter begun on a device on demand.
class TDevicePainter {
public:
    TDevicePainter();
    ~TDevicePainter();
    TDevicePainter(const TDevicePainter &) = delete;
    TDevicePainter &operator=(const TDevicePainter &) = delete;
    // The active painter on the device; nullptr when the device refuses to paint.
    QPainter *Begin(QPaintDevice *device);
    void End();
    bool Active() const;

private:
    std::unique_ptr<QPainter> painter_;
};

class TDevice_Canvas : public TWOX_Canvas {
public:
    TDevice_Canvas();
    ~TDevice_Canvas() override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    void TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text, int32_t pixelHeight,
                        int32_t angle) override;
    void LineTo(int32_t x, int32_t y) override;
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ellipseWidth,
                   int32_t ellipseHeight) override;
    void Polygon(std::span<const TPoint> points) override;
    void FillPath(std::span<const TPoint> points, int32_t count) override;
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
             int32_t y4) override;
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void FillRect(const TRect &rect) override;
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override;
    void FillPattern(const TRect &rect, const QImage &tile) override;
    void StretchDraw(const TRect &rect, const QImage &picture) override;
    void StretchDraw(const TRect &rect, QSvgRenderer &picture) override;
    void DrawImagePart(int32_t x, int32_t y, const QImage &picture, const TRect &part) override;

protected:
    // The painter of the target, begun when needed; nullptr when the target
    // cannot be painted now (no device, a device that refuses to paint).
    virtual QPainter *Painter() = 0;
    // True where text in a music face is drawn as outlines, so that the
    // target shows it without the music fonts installed.
    virtual bool OutlineMusicText() { return false; }
    // Music glyphs, filled boxes and solid lines of one colour kept as a run
    // and written together (see TPDF_Canvas::WriteInRuns); off by default.
    void SetRuns(bool on);
    // Writes the kept run, if any; before the page changes or painting ends.
    void FlushRun();

private:
    struct TPaintCache;
    TPaintCache &Cache();
    // The rectangle filled with the colour, the pen left clear on targets
    // that keep pen and brush as drawing state.
    void FillBox(QPainter &painter, const QRect &box, const QColor &colour);
    // The painter prepared for an operation: composition mode by the raster
    // operation, antialiasing for curved shapes where the operation copies.
    // ink is the one colour the operation paints with, where it has one: a
    // kept glyph run of that colour may then stay kept over it.
    QPainter *Prepared(bool curved, const std::optional<QColor> &ink = std::nullopt);
    // The one colour of the pen (lines) or of pen and brush (shapes).
    std::optional<QColor> LineInk();
    std::optional<QColor> ShapeInk();
    // Writes the kept glyph run unless the coming drawing paints only in its colour.
    void KeepRunUnder(QPainter &painter, const std::optional<QColor> &ink);
    // Music glyphs as glyph runs on vector targets: no text shaping, and
    // several glyphs to one text object. False where the text takes the
    // general way.
    // current: the font is the surface's current font.
    bool DrawMusicGlyphs(QPainter &painter, const QPointF &origin, std::string_view codes, const QFont &font,
                         bool current, const QColor &colour);
    void DrawRun(QPainter &painter);
    void DrawRunBoxes(QPainter &painter);
    void DrawRunLines(QPainter &painter);
    void StrokeLine(QPainter &painter, const QPen &pen, const QLineF &line);
    void DrawRunGlyphs(QPainter &painter);
    // Wide pens get square ends and mitred joins for rectangles, round ones elsewhere.
    void ApplyPenAndBrush(QPainter &painter, bool wideSquare);
    // Prepared with pen and brush for a shape in the box; nullptr for an empty box.
    QPainter *PreparedShape(const QRect &box, bool curved, bool wideSquare);
    void RasterLine(QPainter &painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Draws the text where it was placed from x; an opaque background fills
    // the text cell first. music: the text is glyph codes; current: the font
    // is the surface's current font.
    void DrawText(QPainter &painter, int32_t x, const TTextPlace &place, std::string_view text, const QFont &font,
                  bool music, bool current);

    std::unique_ptr<TPaintCache> cache_;
};
