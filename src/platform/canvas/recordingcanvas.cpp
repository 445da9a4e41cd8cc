/*
 * Turns drawing calls into a list of operations instead of an image. The drawing methods read the
 * surface's current pen, brush, font and text state, work out the box of pixels the call would
 * ink, and pass it with a line of text to Record, which appends both to operations_ along with the
 * item being painted. Queries by position, by object or for the whole text then walk that list.
 * When lines_ is off, the text is skipped and boxes and items remain. Text boxes rest on measures
 * cached per font and shared by the surfaces of a thread.
 */
#include "platform/canvas/recordingcanvas.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvasgeometry.h"
#include "platform/canvas/musicfaces.h"

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QSvgRenderer>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

// ---- Fields ------------------------------------------------------------------------------

std::string Point(int32_t x, int32_t y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// System colours show all eight digits, so that they stay distinct from plain colours, which show
// six.
std::string Colour(uint32_t colour)
{
    char text[12];
    std::snprintf(text, sizeof text, IsSystemColor(colour) ? "$%08X" : "$%06X", unsigned(colour));
    return text;
}

// A value outside the table is written as its number, so an unknown style still shows up in the
// line.
template <size_t N> std::string NameOf(const std::array<const char *, N> &names, int32_t value)
{
    return value >= 0 && size_t(value) < N ? names[size_t(value)] : std::to_string(value);
}

const std::array<const char *, 7> PenStyleNames = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear",
                                                   "insideframe"};
const std::array<const char *, 8> BrushStyleNames = {"solid",     "clear",     "horizontal", "vertical",
                                                     "fdiagonal", "bdiagonal", "cross",      "diagcross"};
// Indexed by the raster operation's value. The blank first entry shifts the names so that they
// count from 1; the order must not change.
const std::array<const char *, 17> RopNames = {
    "",           "black",   "notmergepen", "masknotpen", "notcopypen",  "maskpennot", "not",      "xorpen", "notmaskpen",
    "maskpen",    "notxorpen", "nop",       "mergenotpen", "copypen",    "mergepennot", "mergepen", "white",
};

std::string StyleBits(uint8_t style)
{
    std::string text;
    const std::pair<uint8_t, const char *> bits[] = {
        {fsBold, "bold"}, {fsItalic, "italic"}, {fsUnderline, "underline"}, {fsStrikeOut, "strikeout"}};
    for (const auto &[bit, name] : bits)
        if (style & bit)
            text += (text.empty() ? "" : "+") + std::string(name);
    return text.empty() ? "plain" : text;
}

std::string Alignment(uint16_t flags)
{
    // taCenter and taBaseline serve as masks here as well as values: they cover the bits of the
    // other horizontal and vertical settings. That is why the results are compared for equality
    // and not just tested for non-zero.
    const uint16_t horizontal = flags & taCenter;
    const uint16_t vertical = flags & taBaseline;
    std::string text = horizontal == taCenter ? "center" : horizontal == taRight ? "right" : "left";
    text += vertical == taTop ? "+top" : vertical == taBottom ? "+bottom" : "+baseline";
    if (flags & taUpdateCP)
        text += "+cp";
    return text;
}

// UTF-8 between double quotes; quotes, backslashes and control characters escaped.
std::string Quoted(std::string_view codePageText)
{
    // Escaping works on the UTF-8 bytes. Bytes from 0x80 up pass through unchanged, so letters
    // outside ASCII stay readable, while a line feed becomes \x0A and cannot break the
    // one-line-per-operation form.
    const QByteArray utf8 = ToQString(codePageText).toUtf8();
    std::string text = "\"";
    for (char c : utf8) {
        const uint8_t b = uint8_t(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (b < 0x20 || b == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Bytes 0x41 and 0x0A give "codes=41,0A"; an empty string gives just "codes=".
std::string Codes(std::string_view codes)
{
    std::string text = "codes=";
    for (size_t i = 0; i < codes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", unsigned(uint8_t(codes[i])));
        if (i)
            text += ',';
        text += hex;
    }
    return text;
}

std::string TextField(std::string_view face, std::string_view text)
{
    // Bytes in a music face name glyphs, so reading them through the code page would show
    // unrelated letters.
    return IsMusicFace(face) ? Codes(text) : Quoted(text);
}

// The size and a checksum (FNV-1a over the 32-bit pixels, row by row).
std::string PictureName(const QImage &picture)
{
    // Brought to one pixel format first, so that equal pixels held in different formats get the
    // same name.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    uint32_t hash = 2166136261u;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *row = pixels.constScanLine(y);
        // Runs over the bytes of the pixels, four to each, and the multiplication wraps at 32 bits
        // as the hash needs.
        for (qsizetype i = 0; i < qsizetype(pixels.width()) * 4; ++i)
            hash = (hash ^ row[i]) * 16777619u;
    }
    char name[48];
    std::snprintf(name, sizeof name, "%dx%d#%08X", pixels.width(), pixels.height(), unsigned(hash));
    return name;
}

// Fields joined by blanks, empty ones left out.
std::string Joined(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string &field : fields)
        if (!field.empty())
            line += (line.empty() ? "" : " ") + field;
    return line;
}

// ---- Boxes -------------------------------------------------------------------------------

bool IsEmpty(const TRect &box)
{
    return box.Right <= box.Left || box.Bottom <= box.Top;
}

// The corners may come in any order; the result has left before right and top before bottom.
TRect Normalized(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TRect Inflated(const TRect &box, int32_t by)
{
    return {box.Left - by, box.Top - by, box.Right + by, box.Bottom + by};
}

TRect Union(const TRect &a, const TRect &b)
{
    // An empty box adds nothing. Without this test, a default box at 0,0 would stretch the union
    // to the origin.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// The pixels an area touches; pixel x spans x to x + 1 here.
TRect Covered(const QRectF &area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    // Rounded outwards: an area from 2.3 to 5.1 touches pixels 2 to 5 and gives left 2, right 6.
    return {int32_t(std::floor(area.left())), int32_t(std::floor(area.top())), int32_t(std::ceil(area.right())),
            int32_t(std::ceil(area.bottom()))};
}

// The pixels of the points, both ends included.
TRect PointsBox(std::span<const TPoint> points)
{
    TRect box;
    // A point counts as a box one pixel wide and high, because right and bottom are exclusive.
    // Points 3,4 and 7,4 give 3,4 to 8,5.
    for (size_t i = 0; i < points.size(); ++i)
        box = Union(box, TRect{points[i].X, points[i].Y, points[i].X + 1, points[i].Y + 1});
    return box;
}

std::string PointList(std::span<const TPoint> points)
{
    std::string text;
    for (const TPoint &p : points) {
        if (!text.empty())
            text += ' ';
        text += Point(p.X, p.Y);
    }
    return text;
}

}  // namespace

// The image is one pixel in size because nothing is painted on it; it serves as the device whose
// resolution fonts are measured at.
TRecording_Canvas::TRecording_Canvas(int32_t pixelsPerInch, TRecordKeeps keeps)
    : device_(std::make_unique<QImage>(1, 1, QImage::Format_ARGB32)), lines_(keeps == rkLinesAndBoxes)
{
    // An inch is 0.0254 metres, so 96 pixels per inch become 3780 dots per metre. Zero and
    // negative resolutions count as 1.
    const int dotsPerMeter = int(std::lround(std::max(pixelsPerInch, 1) / 0.0254));
    device_->setDotsPerMeterX(dotsPerMeter);
    device_->setDotsPerMeterY(dotsPerMeter);
}

TRecording_Canvas::~TRecording_Canvas() = default;

QPaintDevice *TRecording_Canvas::Device()
{
    return device_.get();
}

// ---- The record -----------------------------------------------------------------------------

void TRecording_Canvas::Record(std::string line, const TRect &box)
{
    // Made in place: a surface keeping boxes alone records millions a layout.
    TRecordedOperation &op = operations_.emplace_back();
    // The entry exists even when both line and box are empty. The same calls therefore give the
    // same operation indices whether or not lines are kept.
    if (!line.empty())
        op.Line = std::move(line);
    if (!IsEmpty(box))
        op.Box = box;
    op.Item = PaintedItem();
}

// The union of the boxes recorded while the object was the painted item. A null object, or one
// that inked nothing, gives an empty box.
TRect TRecording_Canvas::WhereDrawn(const void *object) const
{
    TRect where{};
    for (const TRecordedOperation &op : operations_) {
        if (op.Item.Object != object || !object || IsEmpty(op.Box))
            continue;
        where = Union(where, op.Box);
    }
    return where;
}

// Walks from the last operation to the first, so the item drawn on top comes first. An item that
// drew several times at the point is listed once, at its topmost place.
std::vector<TPaintedItem> TRecording_Canvas::ItemsAt(int32_t x, int32_t y) const
{
    std::vector<TPaintedItem> items;
    for (auto op = operations_.rbegin(); op != operations_.rend(); ++op)
        if (op->Item.Kind != pkNone && x >= op->Box.Left && x < op->Box.Right && y >= op->Box.Top &&
            y < op->Box.Bottom && std::find(items.begin(), items.end(), op->Item) == items.end())
            items.push_back(op->Item);
    return items;
}

void TRecording_Canvas::Note(std::string_view text)
{
    Record(lines_ ? "# " + std::string(text) : std::string(), {});
}

void TRecording_Canvas::Clear()
{
    operations_.clear();
}

// Hands over the storage, not the operations: clearing keeps the capacity, so another surface can
// Adopt it and record without growing its own list again.
std::vector<TRecordedOperation> TRecording_Canvas::TakeMemory()
{
    std::vector<TRecordedOperation> memory = std::move(operations_);
    memory.clear();
    operations_.clear();
    return memory;
}

void TRecording_Canvas::Adopt(std::vector<TRecordedOperation> memory)
{
    memory.clear();
    // Taken only while nothing is recorded here and only if it is larger than the present storage;
    // otherwise the memory is simply released.
    if (operations_.empty() && memory.capacity() > operations_.capacity())
        operations_ = std::move(memory);
}

// One line for each operation, in drawing order; an operation recorded without a line leaves a
// blank one.
std::string TRecording_Canvas::Text() const
{
    std::string text;
    for (const TRecordedOperation &operation : operations_)
        text += operation.Line + "\n";
    return text;
}

TRect TRecording_Canvas::InkBox() const
{
    TRect box;
    for (const TRecordedOperation &operation : operations_)
        box = Union(box, operation.Box);
    return box;
}

// Searches backwards, so where boxes overlap the latest drawing wins. The result is an index into
// the recorded operations, or -1 where none covers the point.
int TRecording_Canvas::FindOperationAt(int32_t x, int32_t y) const
{
    for (int i = int(operations_.size()) - 1; i >= 0; --i) {
        const TRect &box = operations_[size_t(i)].Box;
        if (x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom)
            return i;
    }
    return -1;
}

// A dashed red pen three pixels wide, with colour value 0x0000FF, reads "pen=3,dash,$0000FF".
std::string TRecording_Canvas::PenField() const
{
    return "pen=" + std::to_string(PenWidth()) + "," + NameOf(PenStyleNames, PenStyle()) + "," + Colour(PenColor());
}

std::string TRecording_Canvas::BrushField() const
{
    return "brush=" + NameOf(BrushStyleNames, BrushStyle()) + "," + Colour(BrushColor());
}

std::string TRecording_Canvas::RopField() const
{
    // The usual copy operation gives an empty field, which Joined leaves out, so lines mention the
    // operation just where it differs.
    return ROP2() == r2CopyPen ? std::string() : "rop=" + NameOf(RopNames, ROP2());
}

std::string TRecording_Canvas::BkField() const
{
    // The background colour has no effect in transparent mode and is therefore not written there.
    return BkMode() == bkOpaque ? "bk=opaque," + Colour(BkColor()) : "bk=transparent";
}

TRect TRecording_Canvas::ShapeBox(const TRect &box, bool antialiased) const
{
    const bool outlined = PenStyle() != psClear;
    const bool filled = BrushStyle() != bsClear;
    // A shape with neither outline nor fill leaves no ink, yet the caller still records its line
    // with the empty box returned here.
    if (!Inks() || (!outlined && !filled))
        return {};
    // A pen up to one pixel wide stays inside the shape's box, and without an outline the width
    // does not count.
    const int32_t width = PenWidth();
    if (!outlined || width <= 1)
        return box;
    // A wide pen is centred on the outline through the edge pixels; aliased
    // it covers width / 2 pixels outside on the left and top and one fewer
    // on the right and bottom, antialiased it touches one more there.
    if (antialiased)
        return Inflated(box, (width + 1) / 2);
    // For a box from 10,10 to 20,20 and a pen of 4, this gives 8,8 to 21,21; the antialiased case
    // above gives 8,8 to 22,22.
    return {box.Left - width / 2, box.Top - width / 2, box.Right + (width - 1) / 2, box.Bottom + (width - 1) / 2};
}

// ---- Operations ----------------------------------------------------------------------------

void TRecording_Canvas::BeginGroup(uint8_t kind, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!lines_) {
        // Still recorded, as an empty entry, to keep the count of operations the same as with
        // lines.
        Record({}, {});
        return;
    }
    // Kinds from 7 up have no name in the table and are written as numbers.
    const std::string name = kind < 7 ? GroupKindNames[kind] : std::to_string(kind);
    Record(Joined({"BeginGroup", name, Point(x, y), std::to_string(width) + "x" + std::to_string(height)}), {});
}

void TRecording_Canvas::EndGroup()
{
    Record(lines_ ? "EndGroup" : std::string(), {});
}

// The measures of one font at one resolution. The fields from Face to Style are the key that
// CurrentFontMeasures compares; the text measures fill up as MeasureText is asked for them.
struct TRecording_Canvas::TFontMeasures {
    struct THash {
        using is_transparent = void;
        // Hashes a view directly and, with is_transparent, lets the map be searched without
        // building a std::string for each lookup.
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::string Face;
    int32_t Size = 0, Pixels = 0, Dpi = 0;
    uint8_t Style = 0;
    std::unordered_map<std::string, TTextMeasure, THash, std::equal_to<>> Texts;
    // The measures of one-byte texts (a music sign) by their byte, found
    // without hashing; they point into Texts and go when it is cleared.
    std::array<const TTextMeasure *, 256> Bytes{};
};

namespace {

// Shared by the surfaces of a thread: a page is recorded on a new surface
// each time, and measuring its texts again costs more than recording them.
thread_local std::vector<std::unique_ptr<TRecording_Canvas::TFontMeasures>> sharedMeasures;   // latest used first
// Counts the fonts dropped from sharedMeasures: a surface's pointer to the
// measures of its font holds while the count stays.
thread_local uint64_t sharedMeasuresDropped = 0;

}  // namespace

// Looks in the byte table first, then in the map, and measures only when both miss. The reference
// returned points into the shared cache: a later call may clear the texts or drop the font, so use
// it before measuring again.
const TRecording_Canvas::TTextMeasure &TRecording_Canvas::MeasureText(std::string_view text)
{
    constexpr size_t KeptTexts = 4096;
    auto &measures = sharedMeasures;
    // The font stays (its generation), the resolution is the surface's own.
    if (!fontMeasures_ || fontMeasuresGeneration_ != FontGeneration() ||
        fontMeasuresDropped_ != sharedMeasuresDropped || measures.front().get() != fontMeasures_) {
        // Looked up again also when another surface has moved its font to the front, so that the
        // order by last use stays right and a font in use is not the next one dropped.
        fontMeasures_ = &CurrentFontMeasures();
        fontMeasuresGeneration_ = FontGeneration();
        fontMeasuresDropped_ = sharedMeasuresDropped;
    }
    auto &texts = fontMeasures_->Texts;
    auto &bytes = fontMeasures_->Bytes;
    if (text.size() == 1)
        if (const TTextMeasure *known = bytes[uint8_t(text[0])])
            return *known;
    if (const auto found = texts.find(text); found != texts.end())
        return found->second;
    if (texts.size() >= KeptTexts) {
        // A full cache is emptied in one go. The byte table must be reset with it, since its
        // pointers lead to entries that no longer exist.
        texts.clear();
        bytes.fill(nullptr);
    }
    // Measured at the origin so that the result holds for any position; TextOut shifts it to where
    // the text goes.
    const TTextPlace cell = PlaceText(0, 0, text, device_.get());
    TTextMeasure measure;
    measure.Width = cell.Width;
    measure.Ascent = cell.Ascent;
    measure.Descent = cell.Descent;
    measure.Outline = TextOutlineExtent(CurrentFont(), device_.get(), CurrentText(text));
    // Entries of an unordered_map keep their address when it grows, which is what allows the byte
    // table and the callers to hold on to them.
    const TTextMeasure &kept = texts.emplace(std::string(text), measure).first->second;
    if (text.size() == 1)
        bytes[uint8_t(text[0])] = &kept;
    return kept;
}

TRecording_Canvas::TFontMeasures &TRecording_Canvas::CurrentFontMeasures()
{
    constexpr size_t KeptFonts = 16;
    // What decides a font's measures: face, size, style and the surface's resolution.
    const int32_t size = GetFontSize(), pixels = FontHeight(), dpi = device_->logicalDpiY();
    const uint8_t style = GetFontStyle();
    // The numbers are compared before the face name, so most mismatches end without a string
    // comparison.
    const auto current = [&](const std::unique_ptr<TFontMeasures> &m) {
        return m->Size == size && m->Pixels == pixels && m->Dpi == dpi && m->Style == style && m->Face == FontName();
    };
    auto &measures = sharedMeasures;
    if (measures.empty() || !current(measures.front())) {
        auto kept = std::find_if(measures.begin(), measures.end(), current);
        if (kept != measures.end()) {
            // Moves the found font to the front and the ones before it back by one, so A, B, C
            // with C wanted becomes C, A, B.
            std::rotate(measures.begin(), kept, kept + 1);
        } else {
            if (measures.size() >= KeptFonts) {
                // The last font is the one unused for longest. Surfaces may still hold a plain
                // pointer to it; raising the count makes them look their font up again before
                // using that pointer.
                measures.pop_back();
                ++sharedMeasuresDropped;
            }
            auto made = std::make_unique<TFontMeasures>();
            made->Face = FontName();
            made->Size = size;
            made->Pixels = pixels;
            made->Style = style;
            made->Dpi = dpi;
            // The vector holds owning pointers, so shifting its elements leaves the addresses of
            // the measures unchanged.
            measures.insert(measures.begin(), std::move(made));
        }
    }
    return *measures.front();
}

void TRecording_Canvas::TextOut(int32_t x, int32_t y, std::string_view text)
{
    // The anchor is settled before measuring, and the record and the later advance of the text
    // position both start from it.
    const TPoint at = TextAnchor(x, y);
    const TTextMeasure &measure = MeasureText(text);
    const TTextPlace place = PlaceMeasured(at.X, at.Y, measure.Width, measure.Ascent, measure.Descent);
    TRect box;
    if (Inks()) {
        // The ink comes from the glyph outlines, which may reach beyond the text cell. A string of
        // blanks has no outline and inks nothing unless its background is opaque.
        box = Covered(measure.Outline.At(place.Left, place.Baseline));
        if (BkMode() == bkOpaque && place.Width > 0)
            box = Union(box, TRect{place.Left, place.Baseline - place.Ascent, place.Left + place.Width,
                                   place.Baseline + place.Descent});
    }
    std::string line;
    if (lines_) {
        // A font set by pixel height is written with "px", as in "12px"; otherwise the plain font
        // size stands there.
        const std::string size = FontHeight() > 0 ? std::to_string(FontHeight()) + "px" : std::to_string(GetFontSize());
        const std::string fontField =
            "font=" + Quoted(FontName()) + "," + size + "," + StyleBits(GetFontStyle()) + "," + Colour(GetFontColor());
        line = Joined({"TextOut", Point(at.X, at.Y), TextField(FontName(), text), fontField,
                       "align=" + Alignment(TextAlign()), BkField(), RopField()});
    }
    Record(std::move(line), box);
    // By TextWidth, so that a surface measuring its own way moves on alike.
    if (TextAlign() & taUpdateCP)
        AdvanceTextPosition(at.X, TextWidth(text));
}

void TRecording_Canvas::TextOutRotated(int32_t x, int32_t y, std::string_view face, std::string_view text,
                                       int32_t pixelHeight, int32_t angle)
{
    if (text.empty())
        return;
    // Rotated text hangs on its baseline start. The surface keeps this alignment after the call.
    SetTextAlign(taBaseline | taLeft);
    QFont font = MakeCanvasFont(face);
    // Qt accepts only pixel sizes above zero, so smaller heights are measured as 1; the line still
    // shows the height asked for.
    font.setPixelSize(std::max(pixelHeight, 1));
    const QString characters = TextFor(face, text);
    TRect box;
    if (Inks()) {
        // Bounds are taken unturned, with the baseline starting at 0,0, so that the turn below
        // goes around that point.
        QRectF ink = TextOutlineBounds(font, device_.get(), 0, 0, characters);
        if (BkMode() == bkOpaque) {
            const QFontMetrics metrics(font, device_.get());
            ink |= QRectF(0, -metrics.ascent(), metrics.horizontalAdvance(characters), metrics.height());
        }
        QTransform turn;
        turn.translate(x, y);
        // The shift is set before the turn because Qt applies the later step to the points first.
        // Qt turns clockwise for positive angles, so the sign is flipped: at angle 90 a point 100
        // along the text ends up 100 above y.
        turn.rotate(-angle);
        box = Covered(turn.mapRect(ink));
    }
    Record(lines_ ? Joined({"TextOutRotated", Point(x, y), TextField(face, text), "face=" + Quoted(face),
                            "height=" + std::to_string(pixelHeight), "angle=" + std::to_string(angle),
                            "colour=" + Colour(GetFontColor()), BkField(), RopField()})
                  : std::string(),
           box);
}

void TRecording_Canvas::LineTo(int32_t x, int32_t y)
{
    const TPoint from = PenPos();
    // The pen moves even when nothing is inked, since the next line starts from here.
    SetPenPos({x, y});
    TRect box;
    if (Inks() && PenStyle() != psClear) {
        if (PenWidth() > 1) {
            // Widened at both ends by half the pen, rounded up: a pen of 5 adds 3 pixels on each
            // side.
            box = Inflated(PointsBox(std::array{from, TPoint{x, y}}), (PenWidth() + 1) / 2);
        } else if ((PenStyle() == psSolid || PenStyle() == psInsideFrame) && (from.X == x) != (from.Y == y)) {
            // Along a row or a column: every pixel from the start up to the end's.
            const int32_t endX = from.X == x ? x : x - (x > from.X ? 1 : -1);
            const int32_t endY = from.Y == y ? y : y - (y > from.Y ? 1 : -1);
            // The end pixel itself is not drawn. From 10,5 to 20,5 the box spans columns 10 to 19;
            // going back from 20 to 10 it spans 11 to 20.
            box = PointsBox(std::array{from, TPoint{endX, endY}});
        } else if (PenStyle() == psSolid || PenStyle() == psInsideFrame) {
            // Slanted thin lines are stepped pixel by pixel, so the box holds exactly the pixels
            // visited. A line of no length comes here too, as both coordinates match.
            StepThinLine(from.X, from.Y, x, y,
                         [&](int32_t px, int32_t py) { box = Union(box, TRect{px, py, px + 1, py + 1}); });
        } else {
            // Thin broken lines get the box of both end points, the end pixel included, whatever
            // gaps the pattern leaves.
            box = PointsBox(std::array{from, TPoint{x, y}});
        }
    }
    Record(lines_ ? Joined({"LineTo", Point(from.X, from.Y), "->", Point(x, y), PenField(), RopField()})
                  : std::string(),
           box);
}

void TRecording_Canvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Record(lines_ ? Joined({"Rectangle", Point(x1, y1), Point(x2, y2), PenField(), BrushField(), RopField()})
                  : std::string(),
           ShapeBox(Normalized(x1, y1, x2, y2), false));
}

void TRecording_Canvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ellipseWidth,
                                  int32_t ellipseHeight)
{
    Record(lines_ ? Joined({"RoundRect", Point(x1, y1), Point(x2, y2), "corner=" + Point(ellipseWidth, ellipseHeight),
                            PenField(), BrushField(), RopField()})
                  : std::string(),
           ShapeBox(Normalized(x1, y1, x2, y2), false));
}

void TRecording_Canvas::Polygon(std::span<const TPoint> points)
{
    // Without points nothing is recorded, not even an empty entry.
    if (points.empty())
        return;
    Record(lines_ ? Joined({"Polygon", PointList(points), PenField(), BrushField(), RopField()}) : std::string(),
           ShapeBox(PointsBox(points), true));
}

void TRecording_Canvas::FillPath(std::span<const TPoint> points, int32_t count)
{
    const int32_t segments = BezierSegments(points, count);
    if (segments == 0)
        return;
    // One starting point and three more for each curve: two segments use 7 points, and points left
    // over after them appear in neither line nor box.
    const auto used = points.first(size_t(1 + 3 * segments));
    // The box of all control points is enough, as a Bezier curve never leaves the hull of its
    // control points. It can be larger than the curve itself.
    Record(lines_ ? Joined({"FillPath", PointList(used), PenField(), BrushField(), RopField()}) : std::string(),
           ShapeBox(PointsBox(used), true));
}

void TRecording_Canvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                            int32_t y4)
{
    TRect box;
    const QRect ellipse = BoxOf(x1, y1, x2, y2);
    // The brush is not asked about, since an arc is a line and has no inside to fill.
    if (Inks() && PenStyle() != psClear && !ellipse.isEmpty()) {
        const QRectF outline = EllipseOutline(ellipse);
        // A pen of width 0 counts as one pixel, so half is at least 0.5. With an outline edge at
        // 10, the stroke covers 9.5 to 10.5, and after the shift by 0.5 exactly pixel 10.
        const double half = std::max(PenWidth(), 1) / 2.0;
        // Antialiased arcs are drawn through the pixel centres.
        box = Covered(ArcBounds(outline, ArcSweep(outline, x3, y3, x4, y4))
                          .adjusted(-half, -half, half, half)
                          .translated(0.5, 0.5));
    }
    Record(lines_ ? Joined({"Arc", Point(x1, y1), Point(x2, y2), "from=" + Point(x3, y3), "to=" + Point(x4, y4),
                            PenField(), RopField()})
                  : std::string(),
           box);
}

void TRecording_Canvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Record(lines_ ? Joined({"Ellipse", Point(x1, y1), Point(x2, y2), PenField(), BrushField(), RopField()})
                  : std::string(),
           ShapeBox(Normalized(x1, y1, x2, y2), true));
}

void TRecording_Canvas::FillRect(const TRect &rect)
{
    // The pen plays no part: a clear brush alone leaves the box empty.
    const bool inks = Inks() && BrushStyle() != bsClear;
    Record(lines_ ? Joined({"FillRect", Point(rect.Left, rect.Top), Point(rect.Right, rect.Bottom), BrushField(),
                            RopField()})
                  : std::string(),
           inks ? rect : TRect{});
}

void TRecording_Canvas::SetPixel(int32_t x, int32_t y, uint32_t colour)
{
    Record(lines_ ? Joined({"SetPixel", Point(x, y), Colour(colour), RopField()}) : std::string(),
           Inks() ? TRect{x, y, x + 1, y + 1} : TRect{});
}

void TRecording_Canvas::FillPattern(const TRect &rect, const QImage &tile)
{
    // The picture's name takes a pass over its pixels, so it is worked out just where lines are
    // kept.
    Record(lines_ ? Joined({"FillPattern", Point(rect.Left, rect.Top), Point(rect.Right, rect.Bottom),
                            "tile=" + PictureName(tile), RopField()})
                  : std::string(),
           Inks() && !tile.isNull() ? rect : TRect{});
}

void TRecording_Canvas::StretchDraw(const TRect &rect, const QImage &picture)
{
    // A rectangle with swapped edges is written as given in the line, but its box is put in order
    // so that searches by position find it.
    Record(lines_ ? Joined({"StretchDraw", Point(rect.Left, rect.Top), Point(rect.Right, rect.Bottom),
                            "image=" + PictureName(picture), RopField()})
                  : std::string(),
           Inks() && !picture.isNull() ? Normalized(rect.Left, rect.Top, rect.Right, rect.Bottom) : TRect{});
}

void TRecording_Canvas::DrawImagePart(int32_t x, int32_t y, const QImage &picture, const TRect &part)
{
    // Cut to the picture, so a part reaching outside is recorded with what exists of it. If
    // nothing is left, the call leaves no record.
    const TRect cut{std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, picture.width()),
                    std::min(part.Bottom, picture.height())};
    if (cut.Right <= cut.Left || cut.Bottom <= cut.Top)
        return;
    const double ratio = picture.devicePixelRatio();
    std::string ratioField, partField;
    if (ratio != 1) {
        // Written in short form, such as "ratio=1.5", and left out at the usual ratio of 1.
        char text[32];
        std::snprintf(text, sizeof text, "ratio=%g", ratio);
        ratioField = text;
    }
    if (cut != TRect{0, 0, picture.width(), picture.height()})
        partField = "part=" + Point(cut.Left, cut.Top) + " " + Point(cut.Right, cut.Bottom);
    // Part sizes are in image pixels, the box in surface units. At a ratio of 2, 101 pixels take
    // 50.5 units and are rounded up to 51.
    const auto units = [ratio](int32_t pixels) { return int32_t(std::ceil(pixels / ratio)); };
    Record(lines_ ? Joined({"DrawImage", Point(x, y), "image=" + PictureName(picture), ratioField, partField,
                            RopField()})
                  : std::string(),
           Inks() ? TRect{x, y, x + units(cut.Right - cut.Left), y + units(cut.Bottom - cut.Top)} : TRect{});
}

void TRecording_Canvas::StretchDraw(const TRect &rect, QSvgRenderer &picture)
{
    // A vector picture has no pixels to hash, so its default size stands in the line instead; two
    // drawings of equal size read the same.
    const QSize size = picture.defaultSize();
    Record(lines_ ? Joined({"StretchDraw", Point(rect.Left, rect.Top), Point(rect.Right, rect.Bottom),
                            "svg=" + std::to_string(size.width()) + "x" + std::to_string(size.height()), RopField()})
                  : std::string(),
           Inks() && picture.isValid() ? Normalized(rect.Left, rect.Top, rect.Right, rect.Bottom) : TRect{});
}
