#include "platform/canvas/devicecanvas.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvasgeometry.h"
#include "platform/canvas/musicfaces.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

int32_t RoundHalfEven(double value)
{
    return int32_t(std::nearbyint(value));
}

QPainter::CompositionMode CompositionOf(int32_t rop)
{
    switch (rop) {
    case r2Black: return QPainter::RasterOp_ClearDestination;
    case r2NotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case r2MaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case r2NotCopyPen: return QPainter::RasterOp_NotSource;
    case r2MaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case r2Not: return QPainter::RasterOp_NotDestination;
    case r2XorPen: return QPainter::RasterOp_SourceXorDestination;
    case r2NotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case r2MaskPen: return QPainter::RasterOp_SourceAndDestination;
    case r2NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case r2Nop: return QPainter::CompositionMode_Destination;
    case r2MergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case r2MergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case r2MergePen: return QPainter::RasterOp_SourceOrDestination;
    case r2White: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

Qt::PenStyle QtPenStyle(int32_t style, int32_t width)
{
    // Styled pens exist only one pixel wide; wider ones draw solid.
    if (style == psClear)
        return Qt::NoPen;
    if (width > 1)
        return Qt::SolidLine;
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(int32_t style)
{
    switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// Pixel centres lie on whole coordinates here, half-way in Qt: antialiased
// shapes are drawn half a pixel on. Others are drawn as they are, without
// saving the painter, which a vector target would write out as new state.
template <class Draw> void DrawOnPixelCentres(QPainter &painter, Draw draw)
{
    if (!painter.testRenderHint(QPainter::Antialiasing)) {
        draw();
        return;
    }
    painter.save();
    painter.translate(0.5, 0.5);
    draw();
    painter.restore();
}

// A one-pixel line along a row or a column: its pixels from the start
// towards the end, the end left out.
QRect ThinLineRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (y0 == y1)
        return x0 < x1 ? QRect(x0, y0, x1 - x0, 1) : QRect(x1 + 1, y0, x0 - x1, 1);
    return y0 < y1 ? QRect(x0, y0, 1, y1 - y0) : QRect(x0, y1 + 1, 1, y0 - y1);
}

// A slanted one-pixel line as runs of neighbouring pixels in one row or
// column, each pixel once; fill(run) paints a run.
template <class Fill> void StepThinLineRuns(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fill fill)
{
    QRect run;
    StepThinLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (!run.isNull()) {
            const bool alongRow = run.height() == 1 && y == run.top() && (x == run.right() + 1 || x == run.left() - 1);
            const bool alongColumn =
                run.width() == 1 && x == run.left() && (y == run.bottom() + 1 || y == run.top() - 1);
            if (alongRow || alongColumn) {
                run |= QRect(x, y, 1, 1);
                return;
            }
            fill(run);
        }
        run = QRect(x, y, 1, 1);
    });
    if (!run.isNull())
        fill(run);
}

struct TGlyphCodesHash {
    using is_transparent = void;
    size_t operator()(std::string_view codes) const { return std::hash<std::string_view>{}(codes); }
};

// Targets that keep the drawing as shapes rather than pixels.
bool IsVectorEngine(const QPaintEngine *engine)
{
    return engine && (engine->type() == QPaintEngine::Pdf || engine->type() == QPaintEngine::SVG);
}

// Whether the painter's transform draws a unit smaller than a pixel.
bool ShrinksBelowPixels(const QPainter &painter)
{
    const QTransform &t = painter.worldTransform();
    return std::abs(t.m11()) + std::abs(t.m21()) < 1.0 || std::abs(t.m22()) + std::abs(t.m12()) < 1.0;
}

void SetRenderHint(QPainter &painter, QPainter::RenderHint hint, bool on)
{
    if (painter.testRenderHint(hint) != on)
        painter.setRenderHint(hint, on);
}

}  // namespace

// ---- Pens and brushes -----------------------------------------------------------------

// Pens and brushes are kept between operations and handed to the painter as
// the same objects while they stay the same: the painter then sees no
// change, and a vector target writes no new drawing state.
//
// Music glyphs are drawn as glyph runs of the face at the device's
// resolution, their indexes and offsets kept per text (its glyph codes); the
// face of the surface's current font is kept while the font stays. Where runs
// are kept, glyphs, filled boxes and solid lines of one colour wait while
// the drawing between them inks in that colour only (which then looks the
// same in any order), and are written together: the glyphs as one text
// object, the lines of a pen with one pen setting, the boxes joined where
// they continue each other along a row.
struct TDevice_Canvas::TPaintCache {
    struct TGlyphText {
        std::vector<quint32> Glyphs;
        std::vector<QPointF> Offsets;   // from the text's baseline start
    };
    struct TGlyphFace {
        QFont Font;
        int Dpi = 0;
        QRawFont Raw;
        std::unordered_map<std::string, TGlyphText, TGlyphCodesHash, std::equal_to<>> Texts;
    };

    QPen Pen;
    QPen TextPen;
    QBrush Brush;
    std::vector<std::unique_ptr<TGlyphFace>> Faces;
    bool KeepRuns = false;
    const TGlyphFace *RunFace = nullptr;
    QColor RunColour;
    std::vector<quint32> RunGlyphs;
    std::vector<QPointF> RunPositions;
    QGlyphRun Run;   // reads RunGlyphs and RunPositions where they are when drawn
    // The face of the current font: the font generation, device and
    // resolution it was found for.
    uint64_t CurrentGeneration = 0;
    const QPaintDevice *CurrentDevice = nullptr;
    int CurrentDpi = 0;
    TGlyphFace *CurrentFace = nullptr;
    std::vector<QRect> RunBoxes;
    struct TLineGroup {
        QPen Pen;
        std::vector<QLineF> Lines;
    };
    std::vector<TLineGroup> RunLines;   // lines by pen

    bool RunEmpty() const { return RunGlyphs.empty() && RunBoxes.empty() && RunLines.empty(); }

    // The face of the font on the device; nullptr where no single font file
    // serves it.
    TGlyphFace *FaceOf(const QFont &font, const QPaintDevice *device)
    {
        const int dpi = device ? device->logicalDpiY() : 0;
        for (const auto &face : Faces)
            if (face->Dpi == dpi && face->Font == font && face->Font.pixelSize() == font.pixelSize() &&
                face->Font.pointSizeF() == font.pointSizeF())
                return face->Raw.isValid() ? face.get() : nullptr;
        constexpr size_t KeptFaces = 32;
        if (Faces.size() >= KeptFaces) {
            FlushNeeded = !RunGlyphs.empty();
            if (FlushNeeded)
                return nullptr;
            Faces.clear();
            CurrentGeneration = 0;
        }
        auto face = std::make_unique<TGlyphFace>();
        face->Font = font;
        face->Dpi = dpi;
        face->Raw = QRawFont::fromFont(device ? QFont(font, device) : font);
        Faces.push_back(std::move(face));
        return Faces.back()->Raw.isValid() ? Faces.back().get() : nullptr;
    }
    // FaceOf for the surface's current font of the generation.
    TGlyphFace *CurrentFaceOf(uint64_t generation, const QFont &font, const QPaintDevice *device)
    {
        const int dpi = device ? device->logicalDpiY() : 0;
        if (generation == CurrentGeneration && device == CurrentDevice && dpi == CurrentDpi)
            return CurrentFace;
        TGlyphFace *face = FaceOf(font, device);
        if (!FlushNeeded) {
            CurrentGeneration = generation;
            CurrentDevice = device;
            CurrentDpi = dpi;
            CurrentFace = face;
        }
        return face;
    }
    // The glyphs of the glyph codes, or nullptr when the face lacks one of them.
    const TGlyphText *TextOf(TGlyphFace &face, std::string_view codes)
    {
        if (const auto found = face.Texts.find(codes); found != face.Texts.end())
            return found->second.Glyphs.empty() ? nullptr : &found->second;
        constexpr size_t KeptTexts = 4096;
        if (face.Texts.size() >= KeptTexts && RunGlyphs.empty())
            face.Texts.clear();
        TGlyphText &glyphs = face.Texts[std::string(codes)];
        const QString text = MusicFontText(codes);
        const QList<quint32> indexes = face.Raw.glyphIndexesForString(text);
        if (indexes.size() != text.size() || indexes.contains(0u))
            return nullptr;
        const QList<QPointF> advances = face.Raw.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
        QPointF at;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            glyphs.Offsets.push_back(at);
            at += advances.value(i);
        }
        glyphs.Glyphs.assign(indexes.begin(), indexes.end());
        return &glyphs;
    }
    bool FlushNeeded = false;

    const QPen &PenOf(const QColor &colour, int32_t width, Qt::PenStyle style, Qt::PenCapStyle cap,
                      Qt::PenJoinStyle join, bool cosmetic)
    {
        if (Pen.color() != colour || Pen.width() != width || Pen.style() != style || Pen.capStyle() != cap ||
            Pen.joinStyle() != join || Pen.isCosmetic() != cosmetic) {
            Pen = QPen(colour, width, style, cap, join);
            Pen.setCosmetic(cosmetic);
        }
        return Pen;
    }
    const QPen &TextPenOf(const QColor &colour)
    {
        if (TextPen.color() != colour)
            TextPen = QPen(colour);
        return TextPen;
    }
    const QBrush &BrushOf(Qt::BrushStyle style, const QColor &colour)
    {
        if (Brush.style() != style || (style != Qt::NoBrush && Brush.color() != colour))
            Brush = style == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(colour, style);
        return Brush;
    }
};

TDevice_Canvas::TDevice_Canvas() = default;

TDevice_Canvas::~TDevice_Canvas() = default;

TDevice_Canvas::TPaintCache &TDevice_Canvas::Cache()
{
    if (!cache_)
        cache_ = std::make_unique<TPaintCache>();
    return *cache_;
}

void TDevice_Canvas::SetRuns(bool on)
{
    if (!on)
        FlushRun();
    Cache().KeepRuns = on;
}

void TDevice_Canvas::FlushRun()
{
    if (!cache_ || cache_->RunEmpty())
        return;
    QPainter *painter = Painter();
    if (painter && painter->isActive())
        DrawRun(*painter);
    cache_->RunGlyphs.clear();
    cache_->RunPositions.clear();
    cache_->RunFace = nullptr;
    cache_->RunBoxes.clear();
    cache_->RunLines.clear();
}

void TDevice_Canvas::DrawRun(QPainter &painter)
{
    DrawRunBoxes(painter);
    DrawRunLines(painter);
    DrawRunGlyphs(painter);
}

void TDevice_Canvas::DrawRunLines(QPainter &painter)
{
    TPaintCache &cache = Cache();
    for (const TPaintCache::TLineGroup &group : cache.RunLines) {
        painter.setPen(group.Pen);
        for (const QLineF &line : group.Lines)
            painter.drawLine(line);
    }
    cache.RunLines.clear();
}

// Solid lines join the kept run, a group of lines per pen.
void TDevice_Canvas::StrokeLine(QPainter &painter, const QPen &pen, const QLineF &line)
{
    TPaintCache &cache = Cache();
    const QPaintEngine *engine = painter.paintEngine();
    if (!cache.KeepRuns || !engine || engine->type() != QPaintEngine::Pdf || pen.style() != Qt::SolidLine ||
        pen.brush().style() != Qt::SolidPattern) {
        painter.setPen(pen);
        painter.drawLine(line);
        return;
    }
    if (!cache.RunEmpty() && cache.RunColour != pen.color())
        DrawRun(painter);
    cache.RunColour = pen.color();
    for (TPaintCache::TLineGroup &group : cache.RunLines)
        if (group.Pen == pen) {
            group.Lines.push_back(line);
            return;
        }
    cache.RunLines.push_back({pen, {line}});
}

namespace {

constexpr int NarrowBox = 8;

// Whether a narrow box covers the gap; narrow holds the boxes at most
// NarrowBox wide, sorted by left edge and top. Of the boxes at one left edge
// only the last one starting above the gap is asked, which is the one that
// covers it when the boxes of a column do not overlap; a miss only leaves two
// boxes apart.
bool GapCovered(const std::vector<QRect> &narrow, const QRect &gap)
{
    if (gap.width() > NarrowBox)
        return false;
    const auto byLeftTop = [](const QRect &a, const QRect &b) {
        return std::pair(a.left(), a.top()) < std::pair(b.left(), b.top());
    };
    for (int left = gap.left() - NarrowBox; left <= gap.left(); ++left) {
        auto after = std::upper_bound(narrow.begin(), narrow.end(), QRect(left, gap.top(), 1, 1), byLeftTop);
        if (after == narrow.begin())
            continue;
        const QRect &box = *std::prev(after);
        if (box.left() == left && box.contains(gap))
            return true;
    }
    return false;
}

}  // namespace

// Boxes of one row and height that continue each other, or are parted only
// by a gap another box fills (a staff line broken at a bar line), become one.
void TDevice_Canvas::DrawRunBoxes(QPainter &painter)
{
    TPaintCache &cache = Cache();
    std::vector<QRect> &boxes = cache.RunBoxes;
    if (boxes.empty())
        return;
    std::vector<QRect> narrow;
    for (const QRect &box : boxes)
        if (box.width() <= NarrowBox)
            narrow.push_back(box);
    std::sort(narrow.begin(), narrow.end(), [](const QRect &a, const QRect &b) {
        return std::tuple(a.left(), a.top(), a.bottom(), a.right()) <
               std::tuple(b.left(), b.top(), b.bottom(), b.right());
    });
    std::stable_sort(boxes.begin(), boxes.end(), [](const QRect &a, const QRect &b) {
        return std::tuple(a.top(), a.height(), a.left()) < std::tuple(b.top(), b.height(), b.left());
    });
    std::vector<QRect> joined;
    joined.reserve(boxes.size());
    for (const QRect &box : boxes) {
        if (!joined.empty()) {
            QRect &last = joined.back();
            if (last.top() == box.top() && last.height() == box.height() &&
                (box.left() <= last.right() + 1 ||
                 GapCovered(narrow, QRect(QPoint(last.right() + 1, box.top()), QPoint(box.left() - 1, box.bottom()))))) {
                last.setRight(std::max(last.right(), box.right()));
                continue;
            }
        }
        joined.push_back(box);
    }
    // One fill per box: viewers widen a thin box to a whole screen pixel
    // only when it is filled on its own.
    painter.setPen(Qt::NoPen);
    painter.setBrush(cache.BrushOf(Qt::SolidPattern, cache.RunColour));
    for (const QRect &box : joined)
        painter.drawRect(box);
    boxes.clear();
}

void TDevice_Canvas::DrawRunGlyphs(QPainter &painter)
{
    TPaintCache &cache = Cache();
    if (cache.RunGlyphs.empty())
        return;
    const QPen &pen = painter.pen();
    if (!(pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color() == cache.RunColour))
        painter.setPen(cache.TextPenOf(cache.RunColour));
    cache.Run.setRawFont(cache.RunFace->Raw);
    cache.Run.setRawData(cache.RunGlyphs.data(), cache.RunPositions.data(), int(cache.RunGlyphs.size()));
    painter.drawGlyphRun(QPointF(0, 0), cache.Run);
    cache.RunGlyphs.clear();
    cache.RunPositions.clear();
    cache.RunFace = nullptr;
}

void TDevice_Canvas::KeepRunUnder(QPainter &painter, const std::optional<QColor> &ink)
{
    if (!cache_ || cache_->RunEmpty())
        return;
    if (!ink || *ink != cache_->RunColour)
        DrawRun(painter);
}

bool TDevice_Canvas::DrawMusicGlyphs(QPainter &painter, const QPointF &origin, std::string_view codes,
                                     const QFont &font, bool current, const QColor &colour)
{
    const QPaintEngine *engine = painter.paintEngine();
    // PDF has no raster operations: every one draws as a copy, runs too.
    // Pictures draw each text's glyphs at once, shaped once per face.
    const bool pdf = engine && engine->type() == QPaintEngine::Pdf && painter.transform().isIdentity();
    const bool raster = engine && engine->type() == QPaintEngine::Raster;
    if (!pdf && !raster)
        return false;
    TPaintCache &cache = Cache();
    const auto faceOf = [&] {
        return current ? cache.CurrentFaceOf(FontGeneration(), font, painter.device())
                       : cache.FaceOf(font, painter.device());
    };
    TPaintCache::TGlyphFace *face = faceOf();
    if (cache.FlushNeeded) {
        DrawRunGlyphs(painter);
        cache.FlushNeeded = false;
        face = faceOf();
    }
    const TPaintCache::TGlyphText *glyphs = face ? cache.TextOf(*face, codes) : nullptr;
    if (!glyphs)
        return false;
    if (!cache.RunEmpty() && cache.RunColour != colour)
        DrawRun(painter);
    else if (cache.RunFace && cache.RunFace != face)
        DrawRunGlyphs(painter);
    cache.RunFace = face;
    cache.RunColour = colour;
    cache.RunGlyphs.insert(cache.RunGlyphs.end(), glyphs->Glyphs.begin(), glyphs->Glyphs.end());
    for (const QPointF &offset : glyphs->Offsets)
        cache.RunPositions.push_back(origin + offset);
    if (!cache.KeepRuns)
        DrawRun(painter);
    return true;
}

std::optional<QColor> TDevice_Canvas::LineInk()
{
    return ColorFromWin(PenColor());
}

std::optional<QColor> TDevice_Canvas::ShapeInk()
{
    const QColor pen = ColorFromWin(PenColor()), brush = ColorFromWin(BrushColor());
    if (BrushStyle() == bsClear)
        return pen;
    if (BrushStyle() == bsSolid && (PenStyle() == psClear || pen == brush))
        return brush;
    return std::nullopt;
}

// Raster painters fill without touching their state; the others fill with
// the brush and pen, which are then set once for a run of fills.
void TDevice_Canvas::FillBox(QPainter &painter, const QRect &box, const QColor &colour)
{
    if (box.isEmpty())
        return;
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->isExtended()) {
        // Shrunk below a pixel (a page on screen at a zoom step), a box
        // could fall between pixel centres and vanish: it covers at least
        // the pixel row and column its middle falls in.
        if (engine && !IsVectorEngine(engine) && ShrinksBelowPixels(painter)) {
            const QRectF shrunk = painter.worldTransform().mapRect(QRectF(box));
            if (shrunk.width() < 1 || shrunk.height() < 1) {
                const auto span = [](double from, double size) {
                    const int first = int(std::floor(size < 1 ? from + size / 2 : from + 0.5));
                    return std::pair{first, size < 1 ? 1 : std::max(1, int(std::floor(from + size + 0.5)) - first)};
                };
                const auto [x, w] = span(shrunk.left(), shrunk.width());
                const auto [y, h] = span(shrunk.top(), shrunk.height());
                painter.save();
                painter.resetTransform();
                painter.fillRect(QRect(x, y, w, h), colour);
                painter.restore();
                return;
            }
        }
        painter.fillRect(box, colour);
        return;
    }
    TPaintCache &cache = Cache();
    if (cache.KeepRuns && engine->type() == QPaintEngine::Pdf) {
        if (!cache.RunEmpty() && cache.RunColour != colour)
            DrawRun(painter);
        cache.RunColour = colour;
        cache.RunBoxes.push_back(box);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Cache().BrushOf(Qt::SolidPattern, colour));
    painter.drawRect(box);
}

// ---- Painter on demand ----------------------------------------------------------------

TDevicePainter::TDevicePainter() = default;

TDevicePainter::~TDevicePainter()
{
    End();
}

QPainter *TDevicePainter::Begin(QPaintDevice *device)
{
    if (painter_ && painter_->isActive())
        return painter_.get();
    if (!device)
        return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        return nullptr;
    painter_ = std::move(painter);
    return painter_.get();
}

void TDevicePainter::End()
{
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
}

bool TDevicePainter::Active() const
{
    return painter_ && painter_->isActive();
}

// ---- Text -------------------------------------------------------------------------------

void TDevice_Canvas::DrawText(QPainter &painter, int32_t x, const TTextPlace &place, std::string_view text,
                              const QFont &font, bool music, bool current)
{
    const QColor colour = ColorFromWin(GetFontColor());
    const bool filled = BkMode() == bkOpaque && place.Width > 0;
    KeepRunUnder(painter, filled ? std::nullopt : std::optional<QColor>(colour));
    if (filled)
        FillBox(painter, QRect(place.Left, place.Baseline - place.Ascent, place.Width, place.Ascent + place.Descent),
                ColorFromWin(BkColor()));
    if (music && OutlineMusicText()) {
        painter.fillPath(TextOutline(font, painter.device(), place.Left, place.Baseline, MusicFontText(text)), colour);
    } else if (music && DrawMusicGlyphs(painter, QPointF(place.Left, place.Baseline), text, font, current, colour)) {
    } else {
        KeepRunUnder(painter, colour);   // a kept background box goes first
        if (!(painter.font() == font))
            painter.setFont(font);
        // Text is filled with the pen's colour; on targets that keep the pen
        // as drawing state, a solid pen of that colour serves as it is.
        const QPen &pen = painter.pen();
        const QPaintEngine *engine = painter.paintEngine();
        const bool penServes = engine && !engine->isExtended() && pen.style() == Qt::SolidLine &&
                               pen.brush().style() == Qt::SolidPattern && pen.color() == colour;
        if (!penServes)
            painter.setPen(Cache().TextPenOf(colour));
        painter.drawText(QPoint(place.Left, place.Baseline), music ? MusicFontText(text) : ToQString(text));
    }
    AdvanceTextPosition(x, place.Width);
}

void TDevice_Canvas::TextOut(int32_t x, int32_t y, std::string_view text)
{
    const TPoint at = TextAnchor(x, y);
    QPainter *painter = Prepared(false, ColorFromWin(GetFontColor()));
    if (!painter)
        return;
    DrawText(*painter, at.X, PlaceText(at.X, at.Y, text, painter->device()), text, CurrentFont(), MusicFace(), true);
}

void TDevice_Canvas::TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text,
                                    int32_t pixelHeight, int32_t angle)
{
    if (text.empty())
        return;
    QFont font = MakeCanvasFont(face);
    font.setPixelSize(std::max(pixelHeight, 1));
    SetTextAlign(taBaseline | taLeft);
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->save();
    painter->translate(x, y);
    painter->rotate(-angle);
    const bool music = IsMusicFace(face);
    DrawText(*painter, 0, PlaceText(0, 0, text, music, font, painter->device()), text, font, music, false);
    painter->restore();
}

// ---- Lines and shapes ---------------------------------------------------------------------

QPainter *TDevice_Canvas::Prepared(bool curved, const std::optional<QColor> &ink)
{
    QPainter *painter = Painter();
    if (!painter || !painter->isActive())
        return nullptr;
    KeepRunUnder(*painter, ink);
    const QPaintEngine *engine = painter->paintEngine();
    const bool raster = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    if (raster)
        painter->setCompositionMode(CompositionOf(ROP2()));
    else if (ROP2() == r2Nop)
        return nullptr;
    else
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    SetRenderHint(*painter, QPainter::Antialiasing, curved && ROP2() == r2CopyPen);
    SetRenderHint(*painter, QPainter::SmoothPixmapTransform, true);
    return painter;
}

void TDevice_Canvas::ApplyPenAndBrush(QPainter &painter, bool wideSquare)
{
    const int32_t width = std::max(PenWidth(), 1);
    const bool wide = width > 1;
    TPaintCache &cache = Cache();
    painter.setPen(cache.PenOf(ColorFromWin(PenColor()), width, QtPenStyle(PenStyle(), width),
                               wide ? (wideSquare ? Qt::SquareCap : Qt::RoundCap) : Qt::FlatCap,
                               wide ? (wideSquare ? Qt::MiterJoin : Qt::RoundJoin) : Qt::BevelJoin, !wide));
    painter.setBrush(cache.BrushOf(QtBrushStyle(BrushStyle()), ColorFromWin(BrushColor())));
}

QPainter *TDevice_Canvas::PreparedShape(const QRect &box, bool curved, bool wideSquare)
{
    if (box.isEmpty())
        return nullptr;
    QPainter *painter = Prepared(curved, ShapeInk());
    if (painter)
        ApplyPenAndBrush(*painter, wideSquare);
    return painter;
}

// One-pixel solid lines cover exactly the pixels from the start towards the
// end, whichever the direction: a row or a column as one box, a slanted line
// as runs of pixels, or on vector targets as one stroke through them.
// Styled and wider lines are Qt's; wider ones have round ends.
void TDevice_Canvas::RasterLine(QPainter &painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QPen pen = painter.pen();
    if (pen.style() == Qt::NoPen || (x1 == x2 && y1 == y2 && pen.width() <= 1))
        return;
    if (pen.width() > 1 || pen.style() != Qt::SolidLine) {
        StrokeLine(painter, pen, QLineF(x1, y1, x2, y2));
        return;
    }
    const QColor colour = pen.color();
    // Shrunk by the painter's transform (a page on screen at a small zoom), a
    // one-pixel run could fall between pixel centres and vanish: the line
    // stays a pixel wide.
    if (!IsVectorEngine(painter.paintEngine()) && ShrinksBelowPixels(painter)) {
        StrokeLine(painter, Cache().PenOf(colour, 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin, true),
                   QLineF(x1, y1, x2, y2));
        return;
    }
    if (x1 == x2 || y1 == y2) {
        FillBox(painter, ThinLineRun(x1, y1, x2, y2), colour);
        return;
    }
    if (IsVectorEngine(painter.paintEngine())) {
        TPoint last{x1, y1};
        StepThinLine(x1, y1, x2, y2, [&](int32_t x, int32_t y) { last = {x, y}; });
        StrokeLine(painter, Cache().PenOf(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin, false),
                   QLineF(x1 + 0.5, y1 + 0.5, last.X + 0.5, last.Y + 0.5));
        return;
    }
    StepThinLineRuns(x1, y1, x2, y2, [&](const QRect &run) { FillBox(painter, run, colour); });
}

void TDevice_Canvas::LineTo(int32_t x, int32_t y)
{
    const TPoint from = PenPos();
    SetPenPos({x, y});
    QPainter *painter = Prepared(false, LineInk());
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    RasterLine(*painter, from.X, from.Y, x, y);
}

void TDevice_Canvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, false, true);
    if (!painter)
        return;
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    const bool outlined = pen.style() != Qt::NoPen;
    if (outlined && (pen.width() > 1 || pen.style() != Qt::SolidLine)) {
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        return;
    }
    // Outline and filling of one colour: each pixel once in one box.
    if (outlined && brush.style() == Qt::SolidPattern && brush.color() == pen.color()) {
        FillBox(*painter, box, brush.color());
        return;
    }
    const QRect inside = outlined ? box.adjusted(1, 1, -1, -1) : box;
    if (brush.style() == Qt::SolidPattern)
        FillBox(*painter, inside, brush.color());
    else if (brush.style() != Qt::NoBrush)
        painter->fillRect(inside, brush);
    if (!outlined)
        return;
    // Each edge pixel once, so that an inverting outline inverts every pixel once.
    const QColor colour = pen.color();
    FillBox(*painter, QRect(box.left(), box.top(), box.width(), 1), colour);
    if (box.height() > 1)
        FillBox(*painter, QRect(box.left(), box.bottom(), box.width(), 1), colour);
    if (box.height() > 2) {
        FillBox(*painter, QRect(box.left(), box.top() + 1, 1, box.height() - 2), colour);
        if (box.width() > 1)
            FillBox(*painter, QRect(box.right(), box.top() + 1, 1, box.height() - 2), colour);
    }
}

// Without antialiasing, like a rectangle, so that the frames of the
// controls keep their exact pixels: a thin outline runs through the pixels
// of the box's edges, a wide one is centred on their left and top sides,
// as Rectangle draws it.
void TDevice_Canvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ellipseWidth,
                               int32_t ellipseHeight)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, false, false);
    if (!painter)
        return;
    const double inset = PenWidth() > 1 ? 0 : 0.5;
    const QRectF outline(box.left() + inset, box.top() + inset, box.width() - 1, box.height() - 1);
    const double rx = std::clamp(std::abs(ellipseWidth) / 2.0, 0.0, outline.width() / 2);
    const double ry = std::clamp(std::abs(ellipseHeight) / 2.0, 0.0, outline.height() / 2);
    painter->drawRoundedRect(outline, rx, ry);
}

void TDevice_Canvas::Polygon(std::span<const TPoint> points)
{
    if (points.empty())
        return;
    QPainter *painter = Prepared(true, ShapeInk());
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    QPolygonF polygon;
    polygon.reserve(qsizetype(points.size()));
    for (const TPoint &p : points)
        polygon << QPointF(p.X, p.Y);
    DrawOnPixelCentres(*painter, [&] { painter->drawPolygon(polygon, Qt::OddEvenFill); });
}

void TDevice_Canvas::FillPath(std::span<const TPoint> points, int32_t count)
{
    const int32_t segments = BezierSegments(points, count);
    if (segments == 0)
        return;
    QPainter *painter = Prepared(true, ShapeInk());
    if (!painter)
        return;
    ApplyPenAndBrush(*painter, false);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(points[0].X, points[0].Y);
    for (int32_t s = 0; s < segments; ++s) {
        const TPoint &c1 = points[size_t(1 + 3 * s)];
        const TPoint &c2 = points[size_t(2 + 3 * s)];
        const TPoint &end = points[size_t(3 + 3 * s)];
        path.cubicTo(c1.X, c1.Y, c2.X, c2.Y, end.X, end.Y);
    }
    path.closeSubpath();
    DrawOnPixelCentres(*painter, [&] { painter->drawPath(path); });
}

void TDevice_Canvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, true, false);
    if (!painter)
        return;
    const QRectF outline = EllipseOutline(box);
    DrawOnPixelCentres(*painter, [&] { painter->drawEllipse(outline); });
}

void TDevice_Canvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                         int32_t y4)
{
    const QRect box = BoxOf(x1, y1, x2, y2);
    QPainter *painter = PreparedShape(box, true, false);
    if (!painter)
        return;
    const QRectF outline = EllipseOutline(box);
    const TArcSweep sweep = ArcSweep(outline, x3, y3, x4, y4);
    DrawOnPixelCentres(*painter, [&] {
        painter->drawArc(outline, RoundHalfEven(sweep.Start * 16), RoundHalfEven(sweep.Span * 16));
    });
}

void TDevice_Canvas::FillRect(const TRect &rect)
{
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || BrushStyle() == bsClear)
        return;
    QPainter *painter = Prepared(false, BrushStyle() == bsSolid ? std::optional<QColor>(ColorFromWin(BrushColor()))
                                                                : std::nullopt);
    if (!painter)
        return;
    const QRect box(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    if (BrushStyle() == bsSolid)
        FillBox(*painter, box, ColorFromWin(BrushColor()));
    else
        painter->fillRect(box, Cache().BrushOf(QtBrushStyle(BrushStyle()), ColorFromWin(BrushColor())));
}

void TDevice_Canvas::SetPixel(int32_t x, int32_t y, uint32_t colour)
{
    QPainter *painter = Prepared(false, ColorFromWin(colour));
    if (!painter)
        return;
    FillBox(*painter, QRect(x, y, 1, 1), ColorFromWin(colour));
}

void TDevice_Canvas::FillPattern(const TRect &rect, const QImage &tile)
{
    if (tile.isNull() || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), QBrush(tile));
}

void TDevice_Canvas::StretchDraw(const TRect &rect, const QImage &picture)
{
    if (picture.isNull() || rect.Right == rect.Left || rect.Bottom == rect.Top)
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->drawImage(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), picture);
}

void TDevice_Canvas::DrawImagePart(int32_t x, int32_t y, const QImage &picture, const TRect &part)
{
    if (part.Right <= part.Left || part.Bottom <= part.Top)
        return;
    const QRect source = QRect(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top) & picture.rect();
    if (source.isEmpty())
        return;
    QPainter *painter = Prepared(false);
    if (!painter)
        return;
    painter->drawImage(QPoint(x, y), picture, source);
}

void TDevice_Canvas::StretchDraw(const TRect &rect, QSvgRenderer &picture)
{
    if (!picture.isValid() || rect.Right == rect.Left || rect.Bottom == rect.Top)
        return;
    QPainter *painter = Prepared(true);
    if (!painter)
        return;
    picture.render(painter, QRectF(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top));
}
