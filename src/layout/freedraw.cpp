/*
 * Models the free drawing objects of a page (text boxes, filled boxes, pictures, guitar grips and
 * lines) and the list that owns, stores, finds and paints them. An object is stored in two forms,
 * a binary stream and tagged text lines; in both the list reads the kind number first, creates an
 * object of that kind and lets it read the common part and then its own. Boxes are held in page
 * units and become pixels through the zoom and an origin when painting. A text box paints the
 * lines made by its wrapping step, so wrapping has to come between reading and painting. The
 * helpers at the end split text at blanks and at the inline break code for that wrapping.
 */
#include "layout/freedraw.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/globals.h"
#include "foundation/textfuncs.h"
#include "platform/canvas/pagepicture.h"
#include "notation/chords.h"
#include "notation/gripdiagram.h"
#include "platform/canvas/canvas.h"
#include "song/events/inlinecodes.h"
#include "song/fontblock.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest integer; in the default rounding mode halves go to the even neighbour, so
// 2.5 gives 2 and 3.5 gives 4.
int32_t R(double v)
{
    return int32_t(std::nearbyint(v));
}

// Cuts toward zero instead of rounding; the grip diagram sizes its font and places its grid with
// it.
int32_t TruncDraw(double v)
{
    return int32_t(std::trunc(v));
}

bool HasTag(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

constexpr std::string_view ObjectTag = "<FreeDObj=";
constexpr std::string_view ObjectEndTag = "</FreeDObj>";
// The face of the chord names of grip diagrams (the chord music font).
constexpr const char *ChordFace = "Vanto5a Chords";

// The common part: the name by hand (a grip name has its own text form), the box by table.
using M = TFreeDrawMainObject;
// One table serves both the binary and the text form of the box, so a change here changes both
// forms.
constexpr TField<M> BoxFields[] = {
    {" x=", &M::x, {.Binary = fbTagged}},
    {" y=", &M::y, {.Binary = fbTagged}},
    {" w=", &M::w, {.Binary = fbTagged}},
    {" h=", &M::h, {.Binary = fbTagged}},
};

using PB = TFreeDrawPaintBoxObject;
// Reading, writing and comparing of a filled box go through this table, so a field added here
// takes part in all three. The equals sign belongs to the key and keeps " FillC=" distinct from "
// FillC2=".
constexpr TField<PB> PaintBoxFields[] = {
    {" FillC=", &PB::FillC},
    {" FillC2=", &PB::FillC2},
    {" FillBox=", &PB::FillBox, {.Default = 1}},
    {" FrameC=", &PB::FrameC},
    {" FrameLine=", &PB::FrameLine, {.Default = 20}},
};

using Pic = TFreeDrawPictureObject;
constexpr TField<Pic> PictureFields[] = {
    {" Pic%=", &Pic::PicPercent, {.Default = 100}},
};

using GO = TFreeDrawGuitarObject;
constexpr TField<GO> GuitarFields[] = {
    {" s=", &GO::s, {.Default = 15}},
};

using L = TFreeDrawLineObject;
constexpr TField<L> LineFields[] = {
    {" FillC=", &L::FillC},
    {" FrameLine=", &L::FrameLine, {.Default = 20}},
};

// Compares two objects field by field through the table and stops at the first difference. The
// visitor is generic because the fields of one table may differ in type, as the flag FillBox does
// from the numbers beside it.
template <class T> bool SameFields(const T &a, const T &b, TFields<T> fields)
{
    for (const TField<T> &f : fields) {
        bool same = true;
        VisitField(f, [&](auto member) { same = a.*member == b.*member; });
        if (!same)
            return false;
    }
    return true;
}

// Returns the other object as T, or null when the kinds differ. The class alone would not do: one
// picture class stands for both fdPicture and fdPicturePercent.
template <class T> const T *SameKind(const TFreeDrawMainObject &self, const TFreeDrawMainObject &other)
{
    return self.Kind == other.Kind ? dynamic_cast<const T *>(&other) : nullptr;
}

// Stored font fields: everything but the scale.
bool SameStoredFont(const TFontSetting &a, const TFontSetting &b)
{
    return a.Name == b.Name && a.ColBack == b.ColBack && a.Color == b.Color && a.Grad == b.Grad &&
           a.Size == b.Size && a.SizeTab == b.SizeTab && a.Style == b.Style && a.Frame == b.Frame &&
           a.Adjust == b.Adjust;
}

}  // namespace

// ---- Base object ----

TFreeDrawMainObject::TFreeDrawMainObject(int32_t x_, int32_t y_, int32_t w_, int32_t h_, std::string name)
    : Name(std::move(name)), x(x_), y(y_), w(w_), h(h_)
{
}

// Creates an empty object for the readers to fill and returns null for an unknown kind. The
// callers treat null differently: the binary reader throws, the text reader skips the object.
std::unique_ptr<TFreeDrawMainObject> TFreeDrawMainObject::CreateOfKind(uint8_t kind)
{
    switch (kind) {
    case fdMain: return std::make_unique<TFreeDrawMainObject>(0, 0, 0, 0, std::string());
    case fdText: return std::make_unique<TFreeDrawTextObject>(0, 0, 0, 0, std::string());
    case fdPaintBox: return std::make_unique<TFreeDrawPaintBoxObject>(0, 0, 0, 0, std::string());
    case fdPicture:
    case fdPicturePercent: return std::make_unique<TFreeDrawPictureObject>(kind);
    case fdGuitar: return std::make_unique<TFreeDrawGuitarObject>(0, 0, 0, 0, std::string());
    case fdLine: return std::make_unique<TFreeDrawLineObject>(0, 0, 0, 0, std::string());
    default: return nullptr;
    }
}

// Derived classes override this with their own type; copying through a base pointer without the
// override would cut off the derived fields.
std::unique_ptr<TFreeDrawMainObject> TFreeDrawMainObject::CreateCopy() const
{
    return std::make_unique<TFreeDrawMainObject>(*this);
}

void TFreeDrawMainObject::Paint(TWOX_Canvas &, int32_t, int32_t, std::string_view, double) const {}

// Rounds the far edges from x + w and y + h instead of adding a rounded size, so objects that
// touch in page units also touch in pixels. With x = 10, w = 5 and zoom 0.5 the edges are 5 and 8,
// while the size alone would round to 2. The sum is formed in 64 bits so that it cannot overflow.
TFreeDrawMainObject::TPixelBox TFreeDrawMainObject::PixelBox(int32_t X0, int32_t Y0, double zoom) const
{
    return {R(x * zoom) - X0, R(y * zoom) - Y0, R(double(int64_t(x) + w) * zoom) - X0,
            R(double(int64_t(y) + h) * zoom) - Y0};
}

// DX and DY are pixel offsets added after zooming, whereas PixelBox subtracts its origin.
void TFreeDrawMainObject::DrawSelection(TWOX_Canvas &canvas, int32_t DX, int32_t DY, double zoom) const
{
    canvas.FrameRectXor(DX + R(x * zoom), DY + R(y * zoom), R(w * zoom), R(h * zoom), 0xFF0000);
}

// Scales the box about the fixed point and leaves the object itself unchanged. With x = 100, w =
// 50, fixX = 100 and scaleX = 2 the edges become 100 and 200. A negative scale mirrors the box, so
// Right may come out less than Left.
TRect TFreeDrawMainObject::ScaledBounds(int32_t fixX, int32_t fixY, double scaleX, double scaleY) const
{
    TRect r;
    // A scale of exactly 1 takes the stored values as they are, so dragging in one direction
    // leaves the other direction untouched.
    if (scaleX == 1.0) {
        r.Left = x;
        r.Right = x + w;
    } else {
        r.Left = fixX + R(scaleX * (x - fixX));
        r.Right = fixX + R(scaleX * (double(x) + w - fixX));
    }
    if (scaleY == 1.0) {
        r.Top = y;
        r.Bottom = y + h;
    } else {
        r.Top = fixY + R(scaleY * (y - fixY));
        r.Bottom = fixY + R(scaleY * (double(y) + h - fixY));
    }
    return r;
}

// The scaled box is computed in page units first and zoomed afterwards, so the frame is built from
// the same whole units that ScaledBounds returns.
void TFreeDrawMainObject::DrawDragFrame(TWOX_Canvas &canvas, int32_t DX, int32_t DY, int32_t fixX, int32_t fixY,
                                        double scaleX, double scaleY, double zoom) const
{
    const TRect r = ScaledBounds(fixX, fixY, scaleX, scaleY);
    canvas.FrameRectXor(DX + R(r.Left * zoom), DY + R(r.Top * zoom), R((r.Right - r.Left) * zoom),
                        R((r.Bottom - r.Top) * zoom), 0xFF0000);
}

// Turns negative sizes into positive ones over the same area: x = 100 with w = -30 becomes x = 70
// with w = 30. FindAt depends on this, since no point lies between x and a smaller x + w.
void TFreeDrawMainObject::NormalizeBounds()
{
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
}

// Reads the name before the box, the order in which WriteTo writes them. The kind byte has been
// consumed by the list by then.
void TFreeDrawMainObject::ReadCommon(ValueReader &reader)
{
    Name = reader.ReadString();
    ReadFields(reader, *this, BoxFields);
}

void TFreeDrawMainObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteString(Name);
    WriteFields(writer, *this, BoxFields);
}

// A grip name keeps its chord part as it is and its grip code hash-encoded.
std::string TFreeDrawMainObject::NameText() const
{
    // Splits at the first backslash. The grip code behind it is used as raw byte values when
    // painting, hence the encoding for a text line. Names of other kinds, and grip names shorter
    // than three characters, go out unchanged.
    if (Kind != fdGuitar || Name.size() < 3)
        return Name;
    const size_t cut = Name.find('\\');
    const std::string before = cut == std::string::npos ? std::string() : Name.substr(0, cut);
    const std::string rest = cut == std::string::npos ? Name : Name.substr(cut + 1);
    return before + "\\" + EncodeHashBytes(rest);
}

// Reverses NameText and relies on Kind being set already, which the constructor has done before
// any line is read. A value without a backslash is taken as it stands.
void TFreeDrawMainObject::SetNameFromText(const std::string &value)
{
    const size_t cut = value.find('\\');
    if (Kind != fdGuitar || cut == std::string::npos)
        Name = value;
    else
        Name = value.substr(0, cut) + "\\" + DecodeHashBytes(value.substr(cut + 1));
}

// Writes the kind line, the name, the box, the lines of the kind and the end tag, the frame that
// ReadText expects.
void TFreeDrawMainObject::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    const std::string p = indent + (Kind == fdMain ? "  " : " ");
    lines.push_back(p + std::string(ObjectTag) + std::to_string(Kind) + "/>");
    // An empty name gets no line; on reading, the new object then simply keeps its empty name.
    if (!Name.empty())
        lines.push_back(p + " Name=" + QuotedText(NameText()));
    WriteFieldKeys(lines, p, *this, BoxFields);
    WriteKindText(lines, p);
    lines.push_back(p + std::string(ObjectEndTag));
}

// On entry index stands on the object's kind line, on return on its end tag, so the list's loop
// goes on with the line after the object.
void TFreeDrawMainObject::ReadText(const std::vector<std::string> &lines, int &index)
{
    const int n = int(lines.size());
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (HasTag(line, ObjectEndTag))
            break;
        // A name is read only as a name: its text may hold anything.
        if (HasTag(line, " Name=")) {
            SetNameFromText(KeyQuotedText(line, " Name="));
            continue;
        }
        ReadFieldKeys(line, *this, BoxFields);
        // A kind may take more than one line, as the text box does for its font block; the loop
        // goes on behind the index it returns.
        i = ReadKindTextLine(lines, i);
    }
    // Without an end tag the loop runs to n; the index is then held on the last line, so the
    // caller's next step ends its loop too.
    index = std::min(i, n - 1);
}

// The base kind has no lines of its own and hands the index back unmoved.
int TFreeDrawMainObject::ReadKindTextLine(const std::vector<std::string> &, int index)
{
    return index;
}

// Compares the common part; the overrides call this first and then add the fields of their kind.
bool TFreeDrawMainObject::SameStoredData(const TFreeDrawMainObject &other) const
{
    return Kind == other.Kind && Name == other.Name && x == other.x && y == other.y && w == other.w &&
           h == other.h;
}

// ---- Text box ----

TFreeDrawTextObject::TFreeDrawTextObject(int32_t x_, int32_t y_, int32_t w_, int32_t h_, std::string name)
    : TFreeDrawMainObject(x_, y_, w_, h_, std::move(name))
{
    // Each derived constructor sets Kind itself, because the stored number and SameKind go by it
    // and not by the C++ class.
    Kind = fdText;
    Font.Name = "Arial";
    Font.Color = 0;
    Font.Grad = 0;
    Font.Size = 0;
    Font.SizeTab = 30;
    Font.ColBack = 0;
    Font.Style = 0;
    Font.Scale = 0;
    Font.Frame = false;
    Font.Adjust = 0;
}

std::unique_ptr<TFreeDrawMainObject> TFreeDrawTextObject::CreateCopy() const
{
    return std::make_unique<TFreeDrawTextObject>(*this);
}

// The wrapped lines are not stored. They are dropped here as they may belong to an earlier text,
// and Paint draws nothing until WrapText has built them again.
void TFreeDrawTextObject::ReadKindData(ValueReader &reader)
{
    ReadFontSetting(reader, Font);
    Font.Scale = 0;
    TextLines.clear();
}

void TFreeDrawTextObject::WriteKindData(ValueWriter &writer) const
{
    WriteFontSetting(writer, Font);
}

int TFreeDrawTextObject::ReadKindTextLine(const std::vector<std::string> &lines, int index)
{
    if (HasTag(lines[size_t(index)], "<Font>"))
        ReadFontSettingBlock(lines, index, "</Font>", Font);
    return index;
}

void TFreeDrawTextObject::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFontSettingBlock(lines, prefix, Font);
}

// The wrapped lines and the font scale are left out: both are rebuilt or reset and not part of
// what is stored.
bool TFreeDrawTextObject::SameStoredData(const TFreeDrawMainObject &other) const
{
    const auto *o = SameKind<TFreeDrawTextObject>(*this, other);
    return o && TFreeDrawMainObject::SameStoredData(other) && SameStoredFont(Font, o->Font);
}

// Also sets the background to white; tab size, frame, adjustment and scale keep their values.
void TFreeDrawTextObject::SetFont(const std::string &face, int32_t size, uint32_t colour, uint8_t style)
{
    Font.ColBack = 0xFFFFFF;
    Font.Color = colour;
    Font.Name = face;
    Font.Grad = 0;
    Font.Size = size;
    Font.Style = style;
}

// Shared by WrapText and Paint so that text is measured in the font it is drawn in. The size is
// rounded after zooming, so widths measured at one zoom need not scale exactly to another.
void TFreeDrawTextObject::ApplyFontToSurface(TWOX_Canvas &canvas, double zoom) const
{
    canvas.SetBrush(bsClear, Font.ColBack);
    canvas.SetPenColor(Font.ColBack);
    canvas.SetFontDefaultCharset(Font.Name, R(Font.Size * zoom), Font.Color, Font.Style);
}

void TFreeDrawTextObject::Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view, double zoom) const
{
    ApplyFontToSurface(canvas, zoom);
    const TPixelBox box = PixelBox(X0, Y0, zoom);
    const int32_t px = box.L;
    int32_t py = box.T;
    const uint16_t align = Font.Adjust == 0 ? taLeft : Font.Adjust == 1 ? taCenter : taRight;
    canvas.SetTextAlign(align);
    canvas.SetBkMode(bkTransparent);
    int32_t m = 0;
    // The widest line sets the width for the alignment, not the box. With the left edge at 10 and
    // a widest line of 80 pixels, centred text is anchored at 50 and right-aligned text at 90.
    for (const std::string &line : TextLines)
        m = std::max(m, canvas.TextWidth(line));
    const int32_t tx = align == taLeft ? px : align == taCenter ? px + m / 2 : px + m;
    for (const std::string &line : TextLines) {
        canvas.TextOut(tx, py, line);
        // The line step is 1.7 times the font size, the factor WrapText uses for the height; size
        // 10 at zoom 2 moves down 34 pixels.
        py += R(Font.Size * 1.7 * zoom);
    }
}

// The text is measured with the box font on the canvas (at the canvas's
// resolution, as the text box will be drawn).
void TFreeDrawTextObject::WrapText(TWOX_Canvas &canvas, bool setWidth, double zoom)
{
    // The font has to be on the canvas before the first TextWidth call below, otherwise the widths
    // would be those of whatever font was set last.
    ApplyFontToSurface(canvas, zoom);
    TextLines.clear();
    const int32_t limit = R(w * zoom);
    std::string rest = Name;
    int32_t m = 0;
    bool trim = false;
    while (!rest.empty()) {
        // Blanks left over from an automatic wrap are removed at the start of the next line. After
        // a forced break, and at the start of the text, they stay, since there they are part of
        // the text.
        if (trim)
            TrimLeadingBlanks(rest);
        trim = true;
        if (rest.empty())
            break;
        // Shortcut for a last single word that fits: it holds neither a blank nor a break code, so
        // nothing is left to split.
        if (canvas.TextWidth(rest) <= limit && rest.find(' ') == std::string::npos && LineBreakPos(rest) == 0) {
            m = std::max(m, canvas.TextWidth(rest));
            TextLines.push_back(rest);
            rest.clear();
            break;
        }
        std::string line;
        bool forced = false;
        // The first word is taken whatever its width. A word wider than the box thus gets a line
        // of its own, and rest shrinks on each round, which ends the loop.
        NextWrapWord(rest, forced, line);
        // A forced break right behind the first word ends the line at once; a break code at the
        // very start gives an empty line.
        if (forced) {
            trim = false;
        } else {
            while (!rest.empty() && canvas.TextWidth(line) < limit) {
                std::string word;
                bool wordForced = false;
                NextWrapWord(rest, wordForced, word);
                if (canvas.TextWidth(line + word) <= limit) {
                    line += word;
                    if (wordForced) {
                        trim = false;
                        break;
                    }
                } else {
                    // The word that did not fit goes back to the front of the rest together with
                    // its break code, which NextWrapWord had removed; without the code the forced
                    // break would be lost.
                    rest = word + (wordForced ? "\\#" : "") + rest;
                    break;
                }
            }
        }
        m = std::max(m, canvas.TextWidth(line));
        TextLines.push_back(line);
    }
    // The height is in page units and follows from the line count: three lines of size 10 give 51.
    h = R(double(TextLines.size()) * (Font.Size * 1.7));
    if (setWidth)
        w = m;
}

// ---- Filled box ----

TFreeDrawPaintBoxObject::TFreeDrawPaintBoxObject(int32_t x_, int32_t y_, int32_t w_, int32_t h_, std::string name)
    : TFreeDrawMainObject(x_, y_, w_, h_, std::move(name))
{
    Kind = fdPaintBox;
}

std::unique_ptr<TFreeDrawMainObject> TFreeDrawPaintBoxObject::CreateCopy() const
{
    return std::make_unique<TFreeDrawPaintBoxObject>(*this);
}

void TFreeDrawPaintBoxObject::ReadKindData(ValueReader &reader)
{
    ReadFields(reader, *this, PaintBoxFields);
}

void TFreeDrawPaintBoxObject::WriteKindData(ValueWriter &writer) const
{
    WriteFields(writer, *this, PaintBoxFields);
}

int TFreeDrawPaintBoxObject::ReadKindTextLine(const std::vector<std::string> &lines, int index)
{
    ReadFieldKeys(lines[size_t(index)], *this, PaintBoxFields);
    return index;
}

void TFreeDrawPaintBoxObject::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, PaintBoxFields);
}

bool TFreeDrawPaintBoxObject::SameStoredData(const TFreeDrawMainObject &other) const
{
    const auto *o = SameKind<TFreeDrawPaintBoxObject>(*this, other);
    return o && TFreeDrawMainObject::SameStoredData(other) && SameFields<PB>(*this, *o, PaintBoxFields);
}

void TFreeDrawPaintBoxObject::SetStyle(int32_t fillC, int32_t fillC2, bool fillBox, int32_t frameC,
                                       int32_t frameLine)
{
    FillC = fillC;
    FillC2 = fillC2;
    FillBox = fillBox;
    FrameC = frameC;
    FrameLine = frameLine;
}

void TFreeDrawPaintBoxObject::Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view,
                                    double zoom) const
{
    const TPixelBox b = PixelBox(X0, Y0, zoom);
    canvas.SetBrush(FillBox ? bsSolid : bsClear, uint32_t(FillC));
    // One fill is enough when both colours are equal; the gradient would paint the same colour
    // column by column.
    if (FillC2 == FillC)
        canvas.FillRect(TRect{b.L, b.T, b.Rt, b.B});
    else
        DrawHorizontalGradient(canvas, uint32_t(FillC), uint32_t(FillC2), b.L, b.T, b.Rt, b.B);
    if (FrameLine > 0) {
        canvas.SetPenColor(uint32_t(FrameC));
        // FrameLine counts tenths and the division drops the remainder: 25 at zoom 1.5 gives 2 *
        // 1.5 = 3 pixels. Anything that rounds to 0 is drawn 1 pixel wide, so a positive FrameLine
        // stays visible at small zooms.
        const int32_t width = R((FrameLine / 10) * zoom);
        canvas.SetPenWidth(width == 0 ? 1 : width);
        canvas.MoveTo(b.L, b.T);
        canvas.LineTo(b.Rt, b.T);
        canvas.LineTo(b.Rt, b.B);
        canvas.LineTo(b.L, b.B);
        canvas.LineTo(b.L, b.T);
    }
}

// Paints one column per pixel from left to right, each in its own blended colour. A width of zero
// or less paints nothing.
void DrawHorizontalGradient(TWOX_Canvas &canvas, uint32_t colour1, uint32_t colour2, int32_t left, int32_t top,
                            int32_t right, int32_t bottom)
{
    const int64_t n = int64_t(right) - left;
    if (n <= 0)
        return;
    auto channel = [](uint32_t colour, int shift) { return int32_t((colour >> shift) & 0xFF); };
    for (int64_t i = 0; i < n; ++i) {
        uint32_t colour = 0;
        for (int shift : {0, 8, 16}) {
            const int32_t c1 = channel(colour1, shift);
            const int32_t c2 = channel(colour2, shift);
            // Each colour byte is interpolated separately. From 0 to 200 over four columns the
            // values are 0, 50, 100 and 150, so colour2 itself is approached but not reached.
            const int32_t c = c1 == c2 ? c1 : c1 + R(double(i) * (c2 - c1) / double(n));
            colour |= uint32_t(std::clamp(c, 0, 255)) << shift;
        }
        canvas.SetBrushColor(colour);
        canvas.FillRect(TRect{int32_t(left + i), top, int32_t(left + i + 1), bottom});
    }
}

// ---- Picture ----

TFreeDrawPictureObject::TFreeDrawPictureObject(int32_t x_, int32_t y_, int32_t w_, int32_t h_, std::string name)
    : TFreeDrawMainObject(x_, y_, w_, h_, std::move(name))
{
    Kind = fdPicture;
    // The file is loaded just for its pixel size. If that fails, the box keeps the size passed in.
    const TPagePicture picture = LoadPagePicture(Name);
    if (!picture.Loaded())
        return;
    // Natural size: five page units per pixel; never grown beyond it.
    const double W = double(picture.Width) * 5;
    const double H = double(picture.Height) * 5;
    // A side of zero or less sets no limit. The larger of the two factors shrinks both sides,
    // which keeps the proportions: a picture of 200 by 100 pixels has 1000 by 500 units, and in a
    // box of 500 by 400 the factors are 2 and 1.25, giving 500 by 250.
    const double fw = w > 0 && w < W ? W / w : 1.0;
    const double fh = h > 0 && h < H ? H / h : 1.0;
    const double f = fw >= fh ? fw : fh;
    w = R(W / f);
    h = R(H / f);
}

// Used when reading: no file is loaded, because name and box come from the stored data afterwards.
// The kind is passed in since two kinds share this class.
TFreeDrawPictureObject::TFreeDrawPictureObject(uint8_t kind) : TFreeDrawMainObject(0, 0, 0, 0, std::string())
{
    Kind = kind;
}

std::unique_ptr<TFreeDrawMainObject> TFreeDrawPictureObject::CreateCopy() const
{
    return std::make_unique<TFreeDrawPictureObject>(*this);
}

// Sets the size to a percentage of the pixel counts, with the product in 64 bits and the fraction
// dropped: 33 percent of 50 gives 16. If the picture cannot be loaded, size and PicPercent stay as
// they were.
void TFreeDrawPictureObject::LoadSize(int32_t percent)
{
    const TPagePicture picture = LoadPagePicture(Name);
    if (!picture.Loaded())
        return;
    w = int32_t(int64_t(percent) * picture.Width / 100);
    h = int32_t(int64_t(percent) * picture.Height / 100);
    PicPercent = percent;
}

// Stretches the picture to the box, so its proportions depend on w and h; PicPercent plays no part
// in painting.
void TFreeDrawPictureObject::Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view,
                                   double zoom) const
{
    const TPixelBox b = PixelBox(X0, Y0, zoom);
    canvas.StretchDrawPictureFile(TRect{b.L, b.T, b.Rt, b.B}, Name);
}

void TFreeDrawPictureObject::ReadKindData(ValueReader &reader)
{
    ReadFields(reader, *this, PictureFields);
}

void TFreeDrawPictureObject::WriteKindData(ValueWriter &writer) const
{
    WriteFields(writer, *this, PictureFields);
}

int TFreeDrawPictureObject::ReadKindTextLine(const std::vector<std::string> &lines, int index)
{
    ReadFieldKeys(lines[size_t(index)], *this, PictureFields);
    return index;
}

void TFreeDrawPictureObject::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, PictureFields);
}

bool TFreeDrawPictureObject::SameStoredData(const TFreeDrawMainObject &other) const
{
    const auto *o = SameKind<TFreeDrawPictureObject>(*this, other);
    return o && TFreeDrawMainObject::SameStoredData(other) && PicPercent == o->PicPercent;
}

// ---- Guitar grip ----

TFreeDrawGuitarObject::TFreeDrawGuitarObject(int32_t x_, int32_t y_, int32_t w_, int32_t h_, std::string name)
    : TFreeDrawMainObject(x_, y_, w_, h_, std::move(name))
{
    Kind = fdGuitar;
    // Must be set before UpdateSize, which derives the box from it and so replaces the w and h
    // passed in.
    s = 15;
    UpdateSize();
}

std::unique_ptr<TFreeDrawMainObject> TFreeDrawGuitarObject::CreateCopy() const
{
    return std::make_unique<TFreeDrawGuitarObject>(*this);
}

void TFreeDrawGuitarObject::UpdateSize()
{
    const int32_t unit = R(s / 7.5);
    w = unit * 100;
    h = unit * 150;
}

// A grip name is the chord, a backslash and the grip code. Without a backslash both this and
// GripPart return an empty string.
std::string TFreeDrawGuitarObject::ChordPart() const
{
    const size_t cut = Name.find('\\');
    return cut == std::string::npos ? std::string() : Name.substr(0, cut);
}

std::string TFreeDrawGuitarObject::GripPart() const
{
    const size_t cut = Name.find('\\');
    return cut == std::string::npos ? std::string() : Name.substr(cut + 1);
}

// The diagram is drawn with its own fonts; the shared music fonts of the
// score painters are not touched.
void TFreeDrawGuitarObject::Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view,
                                  double zoom) const
{
    if (Name.empty())
        return;
    const TPixelBox b = PixelBox(X0, Y0, zoom);
    const int32_t px = b.L;
    const int32_t py = b.T;
    // Uses the same rounded step as UpdateSize, so the drawing grows together with the box; s = 15
    // at zoom 1 gives z = 2.
    const double z = zoom * R(s / 7.5);
    canvas.SetFont(ChordFace, TruncDraw(45 * z), 0, 0);
    canvas.SetTextAlign(taCenter);
    canvas.SetBkMode(bkTransparent);
    std::string chord = ChordPart();
    const std::string grip = GripPart();
    int32_t dx = 0;
    // The chord name is centred on this offset, which depends on the first byte of the grip code;
    // with no grip code the name is centred on the left edge.
    if (!grip.empty())
        dx = grip[0] == '%' || grip[0] == '&' ? R(25 * z) : R(40 * z);
    int32_t th = 0;
    TChordSymbolRec rec;
    // A chord that cannot be parsed is not drawn and leaves th at 0, so the grid moves up by the
    // height of the missing name.
    if (ParseChordSymbol(rec, chord, true)) {
        const TChordFormatOptions options =
            SettingsFile ? TChordFormatOptions::FromSettings(*SettingsFile) : TChordFormatOptions{};
        FormatChordSymbol(rec, chord, true, options);
        th = canvas.TextHeight(chord);
        canvas.TextOut(px + dx, py - th / 3, chord);
    }
    if (grip.empty())
        return;
    // The code's first two bytes are passed on separately and the entries start at the third. The
    // array begins zeroed and at most GripArraySize - 1 bytes are copied, so the last entry stays
    // zero however long the code is.
    TGripArray entries{};
    if (grip.size() > 2)
        std::copy_n(grip.begin() + 2, std::min(grip.size() - 2, GripArraySize - 1), entries.begin());
    // A code of a single byte has no fret byte and passes 0.
    const uint8_t fret = grip.size() > 1 ? uint8_t(grip[1]) : 0;
    DrawGuitarGrip(canvas, px, py + th + TruncDraw(80 * z), std::string_view(), uint8_t(grip[0]), fret, entries, 0, z);
}

void TFreeDrawGuitarObject::ReadKindData(ValueReader &reader)
{
    ReadFields(reader, *this, GuitarFields);
}

void TFreeDrawGuitarObject::WriteKindData(ValueWriter &writer) const
{
    WriteFields(writer, *this, GuitarFields);
}

int TFreeDrawGuitarObject::ReadKindTextLine(const std::vector<std::string> &lines, int index)
{
    ReadFieldKeys(lines[size_t(index)], *this, GuitarFields);
    return index;
}

void TFreeDrawGuitarObject::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, GuitarFields);
}

bool TFreeDrawGuitarObject::SameStoredData(const TFreeDrawMainObject &other) const
{
    const auto *o = SameKind<TFreeDrawGuitarObject>(*this, other);
    return o && TFreeDrawMainObject::SameStoredData(other) && s == o->s;
}

// ---- Line ----

TFreeDrawLineObject::TFreeDrawLineObject(int32_t x_, int32_t y_, int32_t w_, int32_t h_, std::string name)
    : TFreeDrawMainObject(x_, y_, w_, h_, std::move(name))
{
    Kind = fdLine;
}

std::unique_ptr<TFreeDrawMainObject> TFreeDrawLineObject::CreateCopy() const
{
    return std::make_unique<TFreeDrawLineObject>(*this);
}

void TFreeDrawLineObject::ReadKindData(ValueReader &reader)
{
    ReadFields(reader, *this, LineFields);
}

void TFreeDrawLineObject::WriteKindData(ValueWriter &writer) const
{
    WriteFields(writer, *this, LineFields);
}

int TFreeDrawLineObject::ReadKindTextLine(const std::vector<std::string> &lines, int index)
{
    ReadFieldKeys(lines[size_t(index)], *this, LineFields);
    return index;
}

void TFreeDrawLineObject::WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const
{
    WriteFieldKeys(lines, prefix, *this, LineFields);
}

bool TFreeDrawLineObject::SameStoredData(const TFreeDrawMainObject &other) const
{
    const auto *o = SameKind<TFreeDrawLineObject>(*this, other);
    return o && TFreeDrawMainObject::SameStoredData(other) && SameFields<L>(*this, *o, LineFields);
}

// ---- List ----

std::unique_ptr<TFreeDrawList> TFreeDrawList::CreateCopy(const TFreeDrawList &source)
{
    auto list = std::make_unique<TFreeDrawList>();
    list->PageIndex = 0;
    for (int i = 0; i < source.Count(); ++i) {
        const TFreeDrawMainObject *object = source.Object(i);
        // Objects with a kind number above fdPicturePercent are left out, so the copy can hold
        // fewer objects than the source.
        if (object->Kind <= fdPicturePercent)
            list->Add(object->CreateCopy());
    }
    return list;
}

std::unique_ptr<TFreeDrawList> TFreeDrawList::CreateFromReader(ValueReader &reader)
{
    auto list = std::make_unique<TFreeDrawList>();
    list->PageIndex = 0;
    // The count comes first, followed by two words that are read just to move past them.
    const uint16_t count = reader.ReadWord();
    reader.ReadWord();   // capacity
    reader.ReadWord();
    // Kind byte, a name and four integers take at least 11 bytes.
    CheckItemCount(reader, count, 11);
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = reader.ReadByte();
        // The form has no length per object: an unknown kind cannot be skipped.
        std::unique_ptr<TFreeDrawMainObject> object = TFreeDrawMainObject::CreateOfKind(kind);
        if (!object)
            throw EReadError("Stream-Lesefehler: unbekannte Zeichenobjektart " + std::to_string(kind));
        // The same order as in WriteTo: kind byte, common part, kind data. Swapping two steps on
        // one side would shift everything read after it.
        object->ReadCommon(reader);
        object->ReadKindData(reader);
        list->Add(std::move(object));
    }
    list->StoredCount = count;
    return list;
}

void TFreeDrawList::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < Count(); ++i) {
        const TFreeDrawMainObject *object = Object(i);
        writer.WriteByte(object->Kind);
        object->WriteTo(writer);
        object->WriteKindData(writer);
    }
}

// Reads objects up to the line with the end tag and ignores lines outside an object. On return
// index stands on that line, or on the last line if the tag is missing.
void TFreeDrawList::ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag)
{
    const int n = int(lines.size());
    int i = index + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (HasTag(line, endTag))
            break;
        const size_t tag = line.find(ObjectTag);
        if (tag == std::string::npos)
            continue;
        // The kind is the text between the tag and the next slash, so "3/>" gives "3".
        std::string kindText = line.substr(tag + ObjectTag.size());
        kindText = kindText.substr(0, kindText.find('/'));
        const std::string digits = CleanIntText(kindText);
        // Empty text and numbers of more than three digits become -1 and are rejected below; the
        // length limit also keeps stoll from overflowing.
        const int64_t kind = digits.empty() || digits.size() > 3 ? -1 : std::stoll(digits);
        std::unique_ptr<TFreeDrawMainObject> object =
            kind >= 0 && kind <= fdPicturePercent ? TFreeDrawMainObject::CreateOfKind(uint8_t(kind)) : nullptr;
        if (!object)
            continue;   // its lines are passed over
        // Moves i to the object's end tag, so its inner lines are not looked at again here.
        object->ReadText(lines, i);
        Add(std::move(object));
    }
    index = std::min(i, n - 1);
}

void TFreeDrawList::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    for (int i = 0; i < Count(); ++i)
        Object(i)->WriteText(lines, indent);
}

// Takes ownership and returns the index of the new object, which is the last one.
int TFreeDrawList::Add(std::unique_ptr<TFreeDrawMainObject> object)
{
    TWoxList::Add(std::move(object));
    return Count() - 1;
}

// Searches from the end because Paint draws in list order: the object found is the one painted on
// top. The edges count as inside, so x = 10 with w = 5 is hit from 10 to 15.
TFreeDrawMainObject *TFreeDrawList::FindAt(int32_t px, int32_t py) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        TFreeDrawMainObject *o = Object(i);
        if (o->x <= px && px <= int64_t(o->x) + o->w && o->y <= py && py <= int64_t(o->y) + o->h)
            return o;
    }
    return nullptr;
}

// Takes objects that lie wholly inside the rectangle, touching edges included, with the topmost
// first. The pointers still belong to the list.
std::vector<TFreeDrawMainObject *> TFreeDrawList::ObjectsInRect(int32_t left, int32_t top, int32_t right,
                                                                int32_t bottom) const
{
    std::vector<TFreeDrawMainObject *> found;
    for (int i = Count() - 1; i >= 0; --i) {
        TFreeDrawMainObject *o = Object(i);
        if (o->x >= left && int64_t(o->x) + o->w <= right && o->y >= top && int64_t(o->y) + o->h <= bottom)
            found.push_back(o);
    }
    return found;
}

void TFreeDrawList::Paint(TWOX_Canvas &canvas, int32_t X0, int32_t Y0, std::string_view, double zoom) const
{
    for (int i = 0; i < Count(); ++i)
        Object(i)->Paint(canvas, X0, Y0, std::string_view(), zoom);
}

// Compares position by position, so the same objects in another order count as different; the
// order decides what covers what.
bool TFreeDrawList::SameStoredData(const TFreeDrawList &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!Object(i)->SameStoredData(*other.Object(i)))
            return false;
    return true;
}

// ---- Wrapping routines ----

void NextWrapWord(std::string &text, bool &forced, std::string &word)
{
    // Takes the next word off the front of text. An ordinary word keeps its trailing blank: "ab
    // cd" gives "ab " and leaves "cd". If a break code comes before the first blank, the word ends
    // there, the code is dropped and forced is set: "ab\#cd" gives "ab" and leaves "cd".
    const size_t b = text.find(' ');
    const size_t k = text.find("\\#");
    forced = false;
    if (k != std::string::npos && (b == std::string::npos || k < b)) {
        word = text.substr(0, k);
        text.erase(0, k + 2);
        forced = true;
    } else if (b == std::string::npos) {
        word = std::move(text);
        // A moved-from string has no defined content, and the wrapping loop ends when the text is
        // empty, so it is cleared explicitly.
        text.clear();
    } else {
        word = text.substr(0, b + 1);
        text.erase(0, b + 1);
    }
}

// Splits at break codes alone and leaves blanks in place. The flag tells "a\#" from "a": both give
// the head "a" and an empty rest, but the first sets forced.
void SplitAtLineBreak(std::string &text, bool &forced, std::string &head)
{
    const size_t k = text.find("\\#");
    if (k != std::string::npos) {
        head = text.substr(0, k);
        text.erase(0, k + 2);
        forced = true;
    } else {
        head = std::move(text);
        text.clear();
        forced = false;
    }
}

// Counts from 1 so that 0 can mean that there is no break code: "ab\#c" gives 3.
size_t LineBreakPos(std::string_view text)
{
    const size_t k = text.find("\\#");
    return k == std::string_view::npos ? 0 : k + 1;
}

void TrimLeadingBlanks(std::string &text)
{
    // For text of blanks alone the search returns npos, which min turns into the full length, so
    // the whole text is removed. Tabs are not removed.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
}
