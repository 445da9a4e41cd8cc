/*
 * Keeps the drawing state of a surface and measures and places text for it; the derived surfaces
 * supply the device and do the painting. The font setters only mark the font as changed, and the
 * QFont is built when it is next asked for. A measurement goes from the current metrics to the
 * canvas's own list of fonts, then to a list shared by the thread, and reaches the font engine
 * only when these lack the answer. Width, ascent and descent are then combined with the alignment
 * flags into a left edge and a baseline.
 */
#include "platform/canvas/canvas.h"

#include "foundation/codepage.h"
#include "platform/canvas/musicfaces.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// With is_transparent here and in the comparison, the map can be searched by a string_view without
// building a string first. This works because equal texts hash alike in both types.
struct TCodesHash {
    using is_transparent = void;
    size_t operator()(std::string_view codes) const { return std::hash<std::string_view>{}(codes); }
};

}  // namespace

// Measuring a text shapes it; music glyphs and the short texts of a score
// repeat, so the widths are kept per font and resolution, shared by the
// surfaces of a thread: a page is often painted on a fresh surface. Glyph
// codes read the same under every code page: their widths are kept by the
// codes.
struct TWOX_Canvas::TFontWidths {
    // The font by its attributes (plain data: the list outlives the fonts'
    // engines at the thread's end), the device's kind and resolution.
    QString Key;
    int DeviceType = 0, DeviceDpiX = 0, DeviceDpiY = 0;
    // Asked of the font engine once: every text placed asks them.
    int32_t Ascent = 0, Descent = 0, Height = 0;
    // Keyed by the converted text, since the same bytes may mean other characters under another
    // code page.
    std::unordered_map<QString, int32_t> Widths;
    std::unordered_map<std::string, int32_t, TCodesHash, std::equal_to<>> CodeWidths;
    // The widths of one-code music texts by their code, -1 while unknown.
    std::array<int32_t, 256> CodeWidthOf;
};

// One font on one device, as a single canvas uses it. The device is not owned; it is compared by
// address and resolution and used to make the metrics.
struct TWOX_Canvas::TMetricsCache {
    QFont Font;
    const QPaintDevice *Device = nullptr;
    int DeviceDpiX = 0, DeviceDpiY = 0;
    // Made when a width is not known yet.
    std::optional<QFontMetrics> Metrics;
    // Shared ownership keeps the widths alive for this canvas when the thread's list drops them.
    std::shared_ptr<TFontWidths> Shared;
};

namespace {

// The widths of the fonts a thread's surfaces measured, the latest used first,
// and the fonts' generation they were measured in: fonts added to or taken
// from the program (or the system) measure anew.
thread_local std::vector<std::shared_ptr<TWOX_Canvas::TFontWidths>> sharedWidths;
thread_local uint64_t sharedWidthsGeneration = 0;
// One counter for the whole process, while each thread remembers the value its list was measured
// under. A thread thus notices a change at its next lookup in MetricsOf, and no other thread has
// to touch its list.
std::atomic<uint64_t> fontGeneration{0};
std::atomic<bool> fontsWatched{false};

void WatchFonts()
{
    // Without an application object nothing is connected and the flag stays false, so a later call
    // tries again.
    if (fontsWatched.load(std::memory_order_acquire) || !qGuiApp)
        return;
    // Of several threads arriving together only the one that flips the flag connects. The direct
    // connection counts the change at once in the thread that emits the signal, without waiting
    // for an event loop.
    if (bool expected = false; fontsWatched.compare_exchange_strong(expected, true))
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { ++fontGeneration; },
                         Qt::DirectConnection);
}

// Both forms of size are compared too: QFont reports -1 for the form that was not used to set the
// size.
bool SameFont(const QFont &a, const QFont &b)
{
    return a == b && a.pixelSize() == b.pixelSize() && a.pointSizeF() == b.pointSizeF();
}

// What tells a font's measures apart: its attributes, with those its text
// form leaves out.
QString FontKey(const QFont &font)
{
    // Seventeen significant digits tell any two doubles apart, so sizes that differ only slightly
    // do not share a key.
    return font.toString() + QLatin1Char('|') + font.families().join(QLatin1Char(',')) + QLatin1Char('|') +
           QString::number(int(font.hintingPreference())) + QLatin1Char('|') + QString::number(int(font.kerning())) +
           QLatin1Char('|') + QString::number(font.pixelSize()) + QLatin1Char('|') +
           QString::number(font.pointSizeF(), 'g', 17);
}

}  // namespace

const char *const GroupKindNames[7] = {"Body", "Page", "Header", "System", "Line", "Bar", "Fooder"};

int32_t BezierSegments(std::span<const TPoint> points, int32_t count)
{
    // A negative count is taken as 0 and one beyond the array is cut to its size.
    const int32_t available = int32_t(std::min<size_t>(points.size(), size_t(std::max(count, 0))));
    // One start point and three points for each segment: 7 points give 6 / 3 = 2 segments, and 9
    // points also give 2, with two points left over.
    return available >= 1 ? (available - 1) / 3 : 0;
}

TWOX_Canvas::TWOX_Canvas() = default;
TWOX_Canvas::~TWOX_Canvas() = default;

uint8_t TWOX_Canvas::CanvasKind()
{
    return ckPrinter;
}

void TWOX_Canvas::BeginGroup(uint8_t, int32_t, int32_t, int32_t, int32_t) {}

void TWOX_Canvas::EndGroup() {}

// ---- State ----------------------------------------------------------------------

int32_t TWOX_Canvas::SetBkMode(int32_t mode)
{
    if (mode != bkTransparent && mode != bkOpaque)
        return 0;
    return std::exchange(bkMode_, mode);
}

int32_t TWOX_Canvas::SetROP2(int32_t rop)
{
    if (rop < r2Black || rop > r2White)
        return 0;
    return std::exchange(rop_, rop);
}

uint16_t TWOX_Canvas::SetTextAlign(uint16_t flags)
{
    return std::exchange(textAlign_, flags);
}

void TWOX_Canvas::SetFontSetting(const TFontSetting &setting)
{
    fontColour_ = setting.Color;
    SetFontName(setting.Name);
    // In the default rounding mode nearbyint takes halves to the even neighbour: 10 x 1.25 = 12.5
    // becomes 12.
    SetFontSize(int32_t(std::nearbyint(setting.Size * setting.Scale)));
    SetFontStyle(setting.Style);
    fontCharset_ = 0;
}

void TWOX_Canvas::SetFont(std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    fontColour_ = colour;
    SetFontName(face);
    SetFontSize(int32_t(std::nearbyint(96.0 / PixelsPerInch() * size)));
    SetFontStyle(style);
    fontCharset_ = 0;
}

void TWOX_Canvas::SetFontDefaultCharset(std::string_view face, int32_t size, uint32_t colour, uint8_t style)
{
    SetFont(face, size, colour, style);
    // Must follow SetFont, which sets the character set to 0.
    fontCharset_ = 1;
}

void TWOX_Canvas::SetFontColor(uint32_t colour)
{
    fontColour_ = colour;
}

void TWOX_Canvas::SetFontName(std::string_view face)
{
    if (fontFace_ != face) {
        fontFace_ = std::string(face);
        // Remembered here so that measuring and converting text in the current font need not look
        // the face up each time.
        musicFace_ = IsMusicFace(fontFace_);
        FontChanged();
    }
}

void TWOX_Canvas::SetFontSize(int32_t points)
{
    // The same number of points is still a change while a pixel height is in force. After
    // SetFontHeight(16) at 96 dpi the size reads 12, and SetFontSize(12) must still return to
    // points.
    if (fontSize_ != points || fontPixels_ != 0) {
        fontSize_ = points;
        fontPixels_ = 0;
        FontChanged();
    }
}

void TWOX_Canvas::SetFontHeight(int32_t pixels)
{
    // At least 1, because 0 in fontPixels_ means that the size is in points.
    pixels = std::max(pixels, 1);
    if (fontPixels_ != pixels) {
        fontPixels_ = pixels;
        // Kept for GetFontSize: 16 pixels at 96 dpi read as 12 points. The font itself is built
        // from the pixels.
        fontSize_ = int32_t(std::nearbyint(pixels * 72.0 / PixelsPerInch()));
        FontChanged();
    }
}

void TWOX_Canvas::SetFontStyle(uint8_t style)
{
    // Unknown bits are dropped first, so they cannot pass for a change of the font.
    style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
    if (fontStyle_ != style) {
        fontStyle_ = style;
        FontChanged();
    }
}

// Any change to a value CurrentFont builds from must end here, or the old QFont and its measures
// stay in use. The list of metrics is kept, so going back to an earlier font finds its measures
// again.
void TWOX_Canvas::FontChanged()
{
    fontValid_ = false;
    currentMetrics_ = nullptr;
    ++fontGeneration_;
}

uint8_t TWOX_Canvas::GetFontStyle()
{
    return fontStyle_;
}

int32_t TWOX_Canvas::GetFontSize()
{
    return fontSize_;
}

uint32_t TWOX_Canvas::GetFontColor()
{
    return fontColour_;
}

void TWOX_Canvas::SetPen(int32_t width, int32_t style, uint32_t colour)
{
    SetPenWidth(width);
    penStyle_ = style;
    SetPenColor(colour);
}

void TWOX_Canvas::SetPenWidth(int32_t width)
{
    penWidth_ = width;
}

void TWOX_Canvas::SetPenColor(uint32_t colour)
{
    penColour_ = colour;
}

// A brush change also sets the background of opaque text: its colour is the
// brush colour, and a clear brush makes text transparent.
void TWOX_Canvas::SetBrush(int32_t style, uint32_t colour)
{
    SetBrushColor(colour);
    SetBrushStyle(style);
}

void TWOX_Canvas::SetBrushColor(uint32_t colour)
{
    brushColour_ = colour;
    bkColour_ = colour;
    // Overrides a mode set through SetBkMode, so a caller who wants another mode must set it after
    // the brush.
    bkMode_ = brushStyle_ == bsClear ? bkTransparent : bkOpaque;
}

void TWOX_Canvas::SetBrushStyle(int32_t style)
{
    brushStyle_ = style;
    bkColour_ = brushColour_;
    bkMode_ = style == bsClear ? bkTransparent : bkOpaque;
}

void TWOX_Canvas::MoveTo(int32_t x, int32_t y)
{
    penPos_ = {x, y};
}

int32_t TWOX_Canvas::PixelsPerInch()
{
    const QPaintDevice *device = Device();
    // The result is above 0 with or without a device, which SetFont and SetFontHeight need because
    // they divide by it.
    return device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
}

void TWOX_Canvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    DrawLineWidth(x1, y1, x2, y2, colour, 1);
}

void TWOX_Canvas::DrawLineWidth(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width)
{
    SetPenColor(colour);
    SetPenWidth(width >= 1 ? width : 1);
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TWOX_Canvas::Circle(int32_t cx, int32_t cy, int32_t r)
{
    Ellipse(cx - r, cy - r, cx + r, cy + r);
}

// ---- Fonts and text -------------------------------------------------------------------

double TWOX_Canvas::DevicePixelRatio()
{
    const QPaintDevice *device = Device();
    return device ? device->devicePixelRatioF() : 1.0;
}

// Several setter calls in a row cost one build, made here. The reference is to a member, so its
// content changes at the first call after a font change.
const QFont &TWOX_Canvas::CurrentFont()
{
    if (!fontValid_) {
        font_ = MakeCanvasFont(fontFace_);
        // A pixel height goes before the point size. Points are raised to at least 1, since QFont
        // takes only sizes above 0.
        if (fontPixels_ > 0)
            font_.setPixelSize(fontPixels_);
        else
            font_.setPointSizeF(std::max(fontSize_, 1));
        font_.setBold(fontStyle_ & fsBold);
        font_.setItalic(fontStyle_ & fsItalic);
        font_.setUnderline(fontStyle_ & fsUnderline);
        font_.setStrikeOut(fontStyle_ & fsStrikeOut);
        fontValid_ = true;
    }
    return font_;
}

QString TWOX_Canvas::TextFor(std::string_view face, std::string_view text) const
{
    // The face given need not be the current one, so the remembered musicFace_ cannot be used
    // here.
    return IsMusicFace(face) ? MusicFontText(text) : ToQString(text);
}

QString TWOX_Canvas::CurrentText(std::string_view text) const
{
    return musicFace_ ? MusicFontText(text) : ToQString(text);
}

// Searches the canvas's list, then the thread's, and measures the font only when both fail. The
// entry returned is always at the front of metrics_, which CurrentMetrics relies on. The reference
// ends when newer fonts push the entry out of the list.
TWOX_Canvas::TMetricsCache &TWOX_Canvas::MetricsOf(const QFont &font, const QPaintDevice *device)
{
    // Painters switch between a music font and text fonts all the time.
    constexpr size_t KeptFonts = 8, SharedFonts = 32;
    const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
    for (size_t i = 0; i < metrics_.size(); ++i) {
        const TMetricsCache &cache = *metrics_[i];
        if (cache.Device == device && cache.DeviceDpiX == dpiX && cache.DeviceDpiY == dpiY &&
            SameFont(cache.Font, font)) {
            // Moves the entry found to the front and the ones before it back by one: A B C becomes
            // C A B. Only the owning pointers move, so currentMetrics_ still points at its entry.
            std::rotate(metrics_.begin(), metrics_.begin() + long(i), metrics_.begin() + long(i) + 1);
            return *metrics_.front();
        }
    }
    if (metrics_.size() >= KeptFonts) {
        // The entry dropped may be the one currentMetrics_ points at, which would be left
        // dangling.
        if (metrics_.back().get() == currentMetrics_)
            currentMetrics_ = nullptr;
        metrics_.pop_back();
    }
    auto cache = std::make_unique<TMetricsCache>();
    cache->Font = font;
    cache->Device = device;
    cache->DeviceDpiX = dpiX;
    cache->DeviceDpiY = dpiY;
    // The measures depend on the font, the resolution and the kind of device alone.
    const int type = device ? device->devType() : 0;
    const QString key = FontKey(font);
    const auto same = [&](const std::shared_ptr<TFontWidths> &w) {
        return w->DeviceType == type && w->DeviceDpiX == dpiX && w->DeviceDpiY == dpiY && w->Key == key;
    };
    auto &shared = sharedWidths;
    WatchFonts();
    // Done before the search, so that widths measured under an earlier set of fonts are not handed
    // to a new entry.
    if (const uint64_t generation = fontGeneration.load(); generation != sharedWidthsGeneration) {
        shared.clear();
        sharedWidthsGeneration = generation;
    }
    if (auto kept = std::find_if(shared.begin(), shared.end(), same); kept != shared.end()) {
        std::rotate(shared.begin(), kept, kept + 1);
    } else {
        if (shared.size() >= SharedFonts)
            shared.pop_back();
        auto widths = std::make_shared<TFontWidths>();
        widths->Key = key;
        widths->DeviceType = type;
        widths->DeviceDpiX = dpiX;
        widths->DeviceDpiY = dpiY;
        // Kept in the cache for the widths still to be measured. When the thread's list already
        // has the font, no metrics are made here and AdvanceOf makes them on need.
        cache->Metrics.emplace(device ? QFontMetrics(font, device) : QFontMetrics(font));
        widths->Ascent = cache->Metrics->ascent();
        widths->Descent = cache->Metrics->descent();
        widths->Height = cache->Metrics->height();
        // Zero is a possible width, so unknown ones are marked with -1.
        widths->CodeWidthOf.fill(-1);
        shared.insert(shared.begin(), std::move(widths));
    }
    // Both branches above have put the wanted entry at the front.
    cache->Shared = shared.front();
    metrics_.insert(metrics_.begin(), std::move(cache));
    return *metrics_.front();
}

TWOX_Canvas::TMetricsCache &TWOX_Canvas::CurrentMetrics(const QPaintDevice *device)
{
    const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
    // The kept pointer counts only while its entry is in front; a PlaceText with another font may
    // have moved it back, and the new lookup brings it forward again. When the pointer is set the
    // list is not empty, so front() may be asked.
    if (!currentMetrics_ || metrics_.front().get() != currentMetrics_ || currentMetrics_->Device != device ||
        currentMetrics_->DeviceDpiX != dpiX || currentMetrics_->DeviceDpiY != dpiY)
        currentMetrics_ = &MetricsOf(CurrentFont(), device);
    return *currentMetrics_;
}

int32_t TWOX_Canvas::AdvanceOf(TMetricsCache &cache, std::string_view text, bool music)
{
    constexpr size_t KeptWidths = 4096;
    TFontWidths &metrics = *cache.Shared;
    // Measures with the font and device of the cache entry, which are those its shared widths
    // belong to.
    const auto measured = [&](const QString &characters) {
        if (!cache.Metrics)
            cache.Metrics.emplace(cache.Device ? QFontMetrics(cache.Font, cache.Device) : QFontMetrics(cache.Font));
        return int32_t(cache.Metrics->horizontalAdvance(characters));
    };
    if (music) {
        // Single codes are answered from the array, without hashing.
        if (text.size() == 1 && metrics.CodeWidthOf[uint8_t(text[0])] >= 0)
            return metrics.CodeWidthOf[uint8_t(text[0])];
        if (const auto found = metrics.CodeWidths.find(text); found != metrics.CodeWidths.end())
            return found->second;
        const int32_t width = measured(MusicFontText(text));
        // A negative width cannot go into the array, where it would read as unknown; it is kept in
        // the map instead.
        if (text.size() == 1 && width >= 0) {
            metrics.CodeWidthOf[uint8_t(text[0])] = width;
            return width;
        }
        // The map is emptied as a whole at 4096 texts, which bounds its memory without recording
        // which were used last. Widths of single codes in the array stay.
        if (metrics.CodeWidths.size() >= KeptWidths)
            metrics.CodeWidths.clear();
        metrics.CodeWidths.emplace(text, width);
        return width;
    }
    const QString characters = ToQString(text);
    if (const auto found = metrics.Widths.find(characters); found != metrics.Widths.end())
        return found->second;
    const int32_t width = measured(characters);
    if (metrics.Widths.size() >= KeptWidths)
        metrics.Widths.clear();
    metrics.Widths.emplace(characters, width);
    return width;
}

int32_t TWOX_Canvas::TextWidth(std::string_view text)
{
    // The device is asked for at each call, as the target may have changed since; CurrentMetrics
    // compares it with the one last used.
    return AdvanceOf(CurrentMetrics(Device()), text, musicFace_);
}

int32_t TWOX_Canvas::TextHeight(std::string_view)
{
    // The height belongs to the font, so the text is not looked at and an empty one gives the same
    // value.
    return CurrentMetrics(Device()).Shared->Height;
}

TPoint TWOX_Canvas::TextAnchor(int32_t x, int32_t y) const
{
    return textAlign_ & taUpdateCP ? penPos_ : TPoint{x, y};
}

TWOX_Canvas::TTextPlace TWOX_Canvas::PlaceText(int32_t x, int32_t y, std::string_view text,
                                               const QPaintDevice *device)
{
    TMetricsCache &metrics = CurrentMetrics(device);
    return PlaceMeasured(x, y, AdvanceOf(metrics, text, musicFace_), metrics.Shared->Ascent, metrics.Shared->Descent);
}

TWOX_Canvas::TTextPlace TWOX_Canvas::PlaceText(int32_t x, int32_t y, std::string_view text, bool music,
                                               const QFont &font, const QPaintDevice *device)
{
    // Leaves the current font alone, but may move its entry from the front of the list;
    // CurrentMetrics notices that at its next call.
    TMetricsCache &metrics = MetricsOf(font, device);
    return PlaceMeasured(x, y, AdvanceOf(metrics, text, music), metrics.Shared->Ascent, metrics.Shared->Descent);
}

TWOX_Canvas::TTextPlace TWOX_Canvas::PlaceMeasured(int32_t x, int32_t y, int32_t width, int32_t ascent,
                                                   int32_t descent) const
{
    TTextPlace place;
    place.Width = width;
    place.Ascent = ascent;
    place.Descent = descent;
    // taCenter is 6 and contains the bit of taRight, so as a mask it cuts out the whole horizontal
    // choice: 0, 2 or 6. The halved width is rounded down: 7 pixels centred at 50 start at 47.
    switch (textAlign_ & taCenter) {
    case taRight: place.Left = x - place.Width; break;
    case taCenter: place.Left = x - place.Width / 2; break;
    default: place.Left = x; break;
    }
    // taBaseline is 24 and likewise the mask of the vertical choice. With y = 100, ascent 12 and
    // descent 3 the baseline falls at 112 for top, 97 for bottom and 100 for baseline.
    switch (textAlign_ & taBaseline) {
    case taTop: place.Baseline = y + place.Ascent; break;
    case taBottom: place.Baseline = y - place.Descent; break;
    default: place.Baseline = y; break;
    }
    return place;
}

void TWOX_Canvas::AdvanceTextPosition(int32_t x, int32_t width)
{
    if (!(textAlign_ & taUpdateCP))
        return;
    // The masked value is compared as a whole, since a test of the taRight bit alone would also
    // catch centred text, which leaves the position unchanged. Here x is the anchor: from 100 a
    // width of 30 leads to 130 when left-aligned and to 70 when right-aligned.
    if ((textAlign_ & taCenter) == taLeft)
        penPos_.X = x + width;
    else if ((textAlign_ & taCenter) == taRight)
        penPos_.X = x - width;
}
