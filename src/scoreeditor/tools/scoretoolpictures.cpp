/*
 * Draws the pictures of the tool buttons at run time with the score's own music fonts and
 * painters. A strip's cells are a list of draw functions in button order, so the order of each
 * list is part of its meaning. StripsOf runs each function on one large transparent board under
 * TToolFonts, InkBox finds what was drawn, and FitInk shrinks that into the cell of a strip at
 * scale 1 and again at scale 2. The public functions keep finished strips and hand out copies, and
 * MakeScoreToolStrip puts them on a button widget.
 */
#include "scoreeditor/tools/scoretoolpictures.h"

#include "controls/buttons/toolbttn.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"
#include "render/barsymbols.h"
#include "render/graphicsymbols.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "scoreeditor/editortools.h"
#include "song/events/graficcounter.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ToolInk = 0x202020;
constexpr uint32_t ToolRed = 0x2020C8;    // $00BBGGRR
// Blue stands in the high byte and red in the low one, so 0x2020C8 is red C8 with green and blue
// 20.
constexpr uint32_t ToolBlue = 0xC06020;
constexpr int Board = 360;                // the drawing board of one picture
constexpr int Mid = Board / 2;
// A staff space of 20 units becomes 30 pixels, and the board reaches 120 units from its middle to
// each side; ink beyond that is cut off.
constexpr double BoardZoom = 1.5;         // layout units to board pixels
constexpr const char *TextFace = "Liberation Sans";

// A picture drawn on the board with its origin at the board's middle.
using TToolDraw = std::function<void(TWOX_Canvas &)>;

// The score painters draw with this thread's music fonts; the pictures set
// their own and give the old ones back.
class TToolFonts {
public:
    // The fonts are saved before SetupMusicFonts replaces them, and the destructor puts them back.
    // The object has to live as long as cells are being drawn, since they read the global fonts at
    // that time.
    TToolFonts()
        : main_(MainMusicFont), symbols_(SymbolMusicFont), chords_(ChordMusicFont), notes_(NoteMusicFont)
    {
        SetupMusicFonts(43, 115, 96, BoardZoom);
    }
    ~TToolFonts()
    {
        MainMusicFont = main_;
        SymbolMusicFont = symbols_;
        ChordMusicFont = chords_;
        NoteMusicFont = notes_;
    }

private:
    TFontSetting main_, symbols_, chords_, notes_;
};

// lround rounds halves away from zero, so U(5) is 8 and U(-5) is -8 and mirrored figures stay
// symmetric.
int32_t U(double units)
{
    return int32_t(std::lround(units * BoardZoom));
}

// x and y are units from the board's middle, with y growing downwards and giving the glyph's
// baseline, not its top.
void Glyph(TWOX_Canvas &c, const TFontSetting &font, uint8_t code, double x, double y)
{
    c.SetFontSetting(font);
    c.SetFontColor(ToolInk);
    c.SetBkMode(bkTransparent);
    c.SetTextAlign(taBaseline | taLeft);
    c.TextOut(Mid + U(x), Mid + U(y), std::string(1, char(code)));
}

void Label(TWOX_Canvas &c, const std::string &text, double x, double y, double height, bool bold = true,
           uint32_t colour = ToolInk)
{
    c.SetFontName(TextFace);
    c.SetFontHeight(U(height));
    c.SetFontStyle(bold ? 1 : 0);
    c.SetFontColor(colour);
    c.SetBkMode(bkTransparent);
    c.SetTextAlign(taBaseline | taLeft);
    c.TextOut(Mid + U(x), Mid + U(y), text);
}

void Stroke(TWOX_Canvas &c, double width, std::initializer_list<std::pair<double, double>> points,
            uint32_t colour = ToolInk)
{
    // At least one pixel, however thin the line. The solid pen stays set on the canvas, so a
    // figure that needs another pen must set it after its last Stroke.
    c.SetPen(std::max(1, U(width)), psSolid, colour);
    bool first = true;
    for (const auto &[x, y] : points) {
        if (first)
            c.MoveTo(Mid + U(x), Mid + U(y));
        else
            c.LineTo(Mid + U(x), Mid + U(y));
        first = false;
    }
}

void Frame(TWOX_Canvas &c, double x1, double y1, double x2, double y2, double width = 3, bool filled = false)
{
    c.SetPen(std::max(1, U(width)), psSolid, ToolInk);
    c.SetBrush(filled ? bsSolid : bsClear, 0xD0D0D0);
    c.Rectangle(Mid + U(x1), Mid + U(y1), Mid + U(x2), Mid + U(y2));
}

// The two ends must differ, as the direction is divided by their distance. The head reaches 6
// units past the end: for (-40, 0) to (40, 0) its tip is at (46, 0) and its corners at (32, 7) and
// (32, -7).
void Arrow(TWOX_Canvas &c, double x1, double y1, double x2, double y2, uint32_t colour = ToolInk)
{
    Stroke(c, 4, {{x1, y1}, {x2, y2}}, colour);
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    c.SetPen(1, psSolid, colour);
    c.SetBrush(bsSolid, colour);
    const TPoint head[] = {{Mid + U(x2 + ux * 6), Mid + U(y2 + uy * 6)},
                           {Mid + U(x2 - ux * 8 - uy * 7), Mid + U(y2 - uy * 8 + ux * 7)},
                           {Mid + U(x2 - ux * 8 + uy * 7), Mid + U(y2 - uy * 8 - ux * 7)}};
    c.Polygon(head);
}

// A parabola in 16 straight pieces that rises from y at both ends to y - rise in the middle. From
// -30 to 30 with y 10 and rise 24, point 8 lies at (0, -14). A negative rise would bend it
// downwards.
void Slur(TWOX_Canvas &c, double x1, double x2, double y, double rise, uint32_t colour = ToolInk)
{
    c.SetPen(U(3), psSolid, colour);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        points.emplace_back(x1 + (x2 - x1) * t, y - rise * 4 * t * (1 - t));
    }
    c.MoveTo(Mid + U(points[0].first), Mid + U(points[0].second));
    for (size_t i = 1; i < points.size(); ++i)
        c.LineTo(Mid + U(points[i].first), Mid + U(points[i].second));
}

void Staff(TWOX_Canvas &c, double left, double right)
{
    // Lines at -40, -20, 0, 20 and 40, so the board's middle lies on the middle line.
    for (int line = 0; line < 5; ++line)
        Stroke(c, 1, {{left, -40.0 + 20 * line}, {right, -40.0 + 20 * line}}, 0x909090);
}

// A note of the chord face's note glyphs (quarter 91 ...), with a small
// triplet figure or a dot.
void NoteValue(TWOX_Canvas &c, uint8_t code, bool triplet, bool dot)
{
    Glyph(c, ChordMusicFont, code, -20, 30);
    if (triplet)
        Label(c, "3", 14, -22, 26);
    if (dot)
        Glyph(c, ChordMusicFont, '.', 22, 30);
}

bool SpanFigure(TWOX_Canvas &c, uint8_t code);
bool IsFingering(uint8_t code);
void Fingering(TWOX_Canvas &c, uint8_t code);

void Symbol(TWOX_Canvas &c, uint8_t code, int32_t length = 50, int32_t val2 = 0)
{
    // Spans and fingerings are taken out first because they have drawing code of their own here;
    // the remaining codes go to the score's symbol painter with length and val2.
    if (SpanFigure(c, code))
        return;
    if (IsFingering(code)) {
        Fingering(c, code);
        return;
    }
    // The symbol painter draws a few glyphs far right of their point.
    const int32_t shift = code == 110 || code == 111 || code == 240 ? U(-60) : 0;
    TGraficCharCounter entry(0, 0, 0, code, length, 0, val2);
    PaintGraficSymbol(c, entry, false, SymbolMusicFont, Mid + shift, Mid, BoardZoom, false, ToolInk);
}

bool IsFingering(uint8_t code)
{
    return (code >= 163 && code <= 172) || (code >= 210 && code <= 219) || (code >= 225 && code <= 234);
}

void Fingering(TWOX_Canvas &c, uint8_t code)
{
    TGraficCharCounter entry(0, 0, 0, code, 0, 0, 0);
    PaintFingeringSymbol(c, entry, false, "Liberation Serif", 1, 40, Mid, Mid, BoardZoom, false, ToolInk);
}

// A row of the symbol face's wave segment.
void Waves(TWOX_Canvas &c, double x, double y, int count)
{
    c.SetFontSetting(SymbolMusicFont);
    c.SetFontColor(ToolInk);
    c.SetBkMode(bkTransparent);
    c.SetTextAlign(taBaseline | taLeft);
    c.TextOut(Mid + U(x), Mid + U(y), std::string(size_t(count), 'v'));
}

// The lines, spans and bends the score draws with strokes, as short figures.
bool SpanFigure(TWOX_Canvas &c, uint8_t code)
{
    // True means the figure is drawn. With false nothing was drawn, and Symbol goes on to the
    // other painters.
    switch (code) {
    case 156: case 195: Stroke(c, 3, {{-40, 10}, {40, -10}}); return true;
    case 198:
        Stroke(c, 3, {{-40, 10}, {40, -10}});
        Label(c, "SL", -20, -10, 24, false);
        return true;
    case 186: case 187:
        Glyph(c, SymbolMusicFont, code == 186 ? ';' : '<', -50, 10);
        c.SetPen(U(2), psDash, ToolInk);
        c.MoveTo(Mid, Mid - U(code == 186 ? 6 : -6));
        c.LineTo(Mid + U(50), Mid - U(code == 186 ? 6 : -6));
        Stroke(c, 2, {{50, code == 186 ? -6.0 : 6.0}, {50, code == 186 ? 8.0 : -8.0}});
        return true;
    case 188:
        Glyph(c, SymbolMusicFont, '=', -50, 10);
        Waves(c, -18, 10, 3);
        return true;
    case 189: Arrow(c, -40, 0, 40, 0); return true;
    case 190: Stroke(c, 3, {{-40, 0}, {40, 0}}); return true;
    case 191: Stroke(c, 3, {{-40, 12}, {-40, 0}, {40, 0}}); return true;
    case 192: Stroke(c, 3, {{-40, 0}, {40, 0}, {40, -12}}); return true;
    case 193: case 194:
        // Dashes of 10 units every 17, from -40 to 38; code 194 adds a closing stroke at 40.
        for (int dash = 0; dash < 5; ++dash)
            Stroke(c, 3, {{-40.0 + 17 * dash, 0}, {-30.0 + 17 * dash, 0}});
        if (code == 194)
            Stroke(c, 5, {{40, -12}, {40, 10}});
        return true;
    case 196: Waves(c, -40, 10, 4); return true;
    case 197:
        c.SetFontSetting(SymbolMusicFont);
        c.SetFontColor(ToolInk);
        c.TextOutRotated(Mid - U(36), Mid + U(20), SymbolMusicFont.Name, "vvvv", U(48), 25);
        return true;
    default:
        break;
    }
    if (code >= 200 && code <= 209) {
        // Two runs of five codes share these labels, the second with a release stroke back down.
        // Code 207 gives (207 - 200) % 5 = 2, so the label is 1, and the release is drawn.
        static const char *const labels[5] = {"1/4", "1/2", "1", "full", "1 1/2"};
        const bool release = code >= 205;
        c.SetPen(U(3), psSolid, ToolInk);
        c.SetBrushStyle(bsClear);
        Stroke(c, 3, {{-40, 30}, {-20, 28}, {-6, 16}, {0, -14}});
        Arrow(c, 0, -8, 0, -22);
        if (release)
            Stroke(c, 3, {{2, -14}, {8, 16}, {22, 28}, {40, 30}});
        Label(c, labels[(code - 200) % 5], -12, -30, 22, false);
        return true;
    }
    return false;
}

bool IsBarSymbol(uint8_t code)
{
    return code == 126 || code == 127 || code == 130 || code == 131 || code == 153 || (code >= 132 && code <= 136);
}

void BarSymbol(TWOX_Canvas &c, uint8_t code)
{
    // Endings 132 to 136 are numbered 1 to 5 by code - 131, and are drawn here without the bar
    // painter.
    if (code >= 132 && code <= 136) {
        // An ending: its bracket over the bar with its number.
        Stroke(c, 3, {{-30, 30}, {-30, -30}, {34, -30}});
        Label(c, std::to_string(code - 131) + ".", -24, 6, 40);
        return;
    }
    Staff(c, -30, 30);
    TBarSymbolPlace place;
    // Top and bottom are the outer lines of the staff drawn just before, 40 units from the middle;
    // both must change together.
    place.X = Mid;
    place.Y = Mid - U(40);
    place.Top = Mid - U(40);
    place.Bottom = Mid + U(40);
    place.EndingLength = U(50);
    place.EndingOffset = -U(30);
    PaintBarSymbol(c, place, code, ToolInk, BoardZoom, TextFace, TScoreLineWidths{});   // the default widths
}

// ---- The strips' cells ----

std::vector<TToolDraw> NoteModeCells()
{
    // A note with a plus, with an arrow and crossed out, in the order in which
    // NotenModeToolBttnBttnChecked handles insert, step and delete.
    return {[](TWOX_Canvas &c) {
                NoteValue(c, 91, false, false);
                Stroke(c, 5, {{22, -30}, {22, -6}}, ToolBlue);
                Stroke(c, 5, {{10, -18}, {34, -18}}, ToolBlue);
            },
            [](TWOX_Canvas &c) {
                NoteValue(c, 91, false, false);
                Arrow(c, 8, 20, 40, 20, ToolBlue);
            },
            [](TWOX_Canvas &c) {
                NoteValue(c, 91, false, false);
                Stroke(c, 5, {{-24, -30}, {24, 30}}, ToolRed);
                Stroke(c, 5, {{24, -30}, {-24, 30}}, ToolRed);
            }};
}

std::vector<TToolDraw> NoteValueCells()
{
    struct TValue {
        uint8_t Code;
        bool Triplet, Dot;
    };
    static const TValue values[] = {{96, false, false}, {95, false, false}, {94, false, false}, {93, true, false},
                                    {93, false, false}, {92, false, false}, {91, true, false},  {91, false, false},
                                    {64, false, false}, {63, true, false},  {63, false, false}, {60, false, true},
                                    {60, true, false},  {60, false, false}, {59, false, false}};
    // Each cell copies its table entry, as it is run later by StripsOf when this loop is long
    // over. The place in the table is the button's place in the strip.
    std::vector<TToolDraw> cells;
    for (const TValue &v : values)
        cells.push_back([v](TWOX_Canvas &c) { NoteValue(c, v.Code, v.Triplet, v.Dot); });
    return cells;
}

std::vector<TToolDraw> NoteHeadCells()
{
    // Head shapes of the buttons and the main face's head of each shape.
    static const int shapes[] = {0, 7, 2, 1, 5, 6, 3, 4, 8, 9, 10, 11};
    // Indexed by shape, not by button: the second button has shape 7 and so the letter M. There
    // are eleven letters for shapes 0 to 10; shape 11 is drawn as a dotted oval and must return
    // before the lookup, which would run past the end.
    static const char heads[] = {'E', 'Q', 'O', 'P', 'T', 'S', 'R', 'M', 'U', 'V', 'W'};
    std::vector<TToolDraw> cells;
    for (int shape : shapes)
        cells.push_back([shape](TWOX_Canvas &c) {
            Stroke(c, 3, {{14, 0}, {14, -60}});
            if (shape == 11) {
                c.SetPen(U(2), psDot, ToolInk);
                c.SetBrushStyle(bsClear);
                c.Ellipse(Mid - U(10), Mid - U(8), Mid + U(14), Mid + U(8));
                return;
            }
            Glyph(c, MainMusicFont, uint8_t(heads[shape]), -10, 0);
        });
    return cells;
}

std::vector<TToolDraw> LabelCells(const std::vector<std::string> &labels)
{
    std::vector<TToolDraw> cells;
    for (const std::string &label : labels)
        cells.push_back([label](TWOX_Canvas &c) { Label(c, label, -20, 14, 40); });
    return cells;
}

std::vector<TToolDraw> VoiceCells()
{
    // The labels are the values that ApplyVoiceToMarked sets for buttons 1 to 5, and the last
    // cell's +1 is the step of button 7.
    std::vector<TToolDraw> cells = LabelCells({"0", "1", "9", "2", "3"});
    cells.push_back([](TWOX_Canvas &c) {
        Staff(c, -30, 30);
        Arrow(c, 0, -50, 0, 50, ToolBlue);
    });
    cells.push_back([](TWOX_Canvas &c) { Label(c, "+1", -20, 14, 40); });
    return cells;
}

std::vector<TToolDraw> NoteChangeCells()
{
    auto head = [](TWOX_Canvas &c, double x) { Glyph(c, MainMusicFont, 'E', x, 10); };
    return {
        [=](TWOX_Canvas &c) { Glyph(c, MainMusicFont, 'G', -30, 10); head(c, 0); },            // accidental
        [=](TWOX_Canvas &c) {                                                                  // shown accidental
            Label(c, "(", -44, 20, 50, false);
            Glyph(c, MainMusicFont, 'G', -30, 10);
            Label(c, ")", -8, 20, 50, false);
        },
        [=](TWOX_Canvas &c) {                                                                  // in brackets
            Glyph(c, MainMusicFont, '{', -24, 10);
            head(c, -12);
            Glyph(c, MainMusicFont, '}', 12, 10);
        },
        [](TWOX_Canvas &c) { NoteValue(c, 63, false, false); },                                // single note
        [](TWOX_Canvas &c) {                                                                   // stem direction
            Arrow(c, -14, 30, -14, -30);
            Arrow(c, 14, -30, 14, 30);
        },
        [](TWOX_Canvas &c) {                                                                   // triplet direction
            Label(c, "3", -26, 14, 40);
            Arrow(c, 16, 26, 16, -26);
        },
        [](TWOX_Canvas &c) { Label(c, "-1", -20, 14, 40); },                                   // string / row - 1
        [=](TWOX_Canvas &c) {                                                                  // shifted
            head(c, -6);
            Arrow(c, -30, 26, 30, 26, ToolBlue);
        },
        [=](TWOX_Canvas &c) {                                                                  // hidden
            c.SetPen(U(2), psDot, ToolInk);
            c.SetBrushStyle(bsClear);
            c.Ellipse(Mid - U(14), Mid - U(8), Mid + U(10), Mid + U(8));
        },
        [=](TWOX_Canvas &c) { head(c, -30); head(c, 16); Slur(c, -26, 28, -10, 18); },        // slur
        [=](TWOX_Canvas &c) {                                                                  // dashed slur
            head(c, -30);
            head(c, 16);
            c.SetPen(U(3), psDash, ToolInk);
            Stroke(c, 3, {{-26, -12}, {0, -24}, {28, -12}});
        },
        [=](TWOX_Canvas &c) { Slur(c, -30, 30, 10, 24); Label(c, "2", -8, -20, 24); },
        [=](TWOX_Canvas &c) {
            Slur(c, -30, 30, 10, 24);
            Stroke(c, 4, {{-20, -20}, {20, 20}}, ToolRed);
        },
        [=](TWOX_Canvas &c) { Slur(c, -30, 30, 10, 24); Label(c, "3", -8, -20, 24); },
    };
}

std::vector<TToolDraw> TextKindCells()
{
    std::vector<TToolDraw> cells = LabelCells({"K", "1", "2", "3", "4", "5", "7"});
    cells.push_back([](TWOX_Canvas &c) { Label(c, "C7", -30, 14, 36); });
    cells.push_back([](TWOX_Canvas &c) {
        Glyph(c, MainMusicFont, 'G', -34, 14);
        Label(c, "/", -8, 16, 40, false);
        Glyph(c, MainMusicFont, 'F', 10, 14);
    });
    return cells;
}

std::vector<TToolDraw> GraphicCells()
{
    // The order follows Bttn_GrafikBttnChecked: text box, paint box, picture, guitar grip, piano
    // picture, selection. SelectArrowCell picks the last one by its index, so a cell inserted
    // before it would change the palette too.
    return {
        [](TWOX_Canvas &c) { Frame(c, -36, -30, 36, 30); Label(c, "T", -12, 14, 40); },
        [](TWOX_Canvas &c) { Frame(c, -36, -30, 36, 30, 3, true); },
        [](TWOX_Canvas &c) {
            Frame(c, -36, -30, 36, 30);
            c.SetPen(1, psSolid, ToolInk);
            c.SetBrush(bsSolid, ToolInk);
            const TPoint hill[] = {{Mid - U(30), Mid + U(24)}, {Mid - U(8), Mid - U(8)}, {Mid + U(6), Mid + U(10)},
                                   {Mid + U(16), Mid}, {Mid + U(30), Mid + U(24)}};
            c.Polygon(hill);
        },
        [](TWOX_Canvas &c) {
            // Six strings from -25 to 25 and five frets 16 units apart, the first one thick as the
            // nut.
            for (int s = 0; s < 6; ++s)
                Stroke(c, 2, {{-25.0 + 10 * s, -30}, {-25.0 + 10 * s, 34}});
            for (int f = 0; f < 5; ++f)
                Stroke(c, f == 0 ? 6 : 2, {{-25, -30.0 + 16 * f}, {25, -30.0 + 16 * f}});
            c.SetBrush(bsSolid, ToolInk);
            c.Circle(Mid - U(5), Mid - U(6), U(5));
        },
        [](TWOX_Canvas &c) {
            Frame(c, -36, -26, 36, 30);
            for (int k = 1; k < 6; ++k)
                Stroke(c, 2, {{-36.0 + 12 * k, -26}, {-36.0 + 12 * k, 30}});
            for (int k : {1, 2, 4}) {
                // Frame left a clear brush behind, so the black keys need a solid one.
                c.SetBrush(bsSolid, ToolInk);
                c.Rectangle(Mid + U(-36.0 + 12 * k - 4), Mid - U(26), Mid + U(-36.0 + 12 * k + 4), Mid + U(6));
            }
        },
        [](TWOX_Canvas &c) {
            c.SetPen(1, psSolid, ToolInk);
            c.SetBrush(bsSolid, ToolInk);
            const TPoint arrow[] = {{Mid - U(20), Mid - U(36)}, {Mid - U(20), Mid + U(24)}, {Mid - U(6), Mid + U(10)},
                                    {Mid + U(6), Mid + U(34)},  {Mid + U(14), Mid + U(30)}, {Mid + U(2), Mid + U(6)},
                                    {Mid + U(20), Mid + U(6)}};
            c.Polygon(arrow);
        },
    };
}

// The articulation signs of the note face: codes 1-17 at code + 68, the
// tremolo icon for 18-21, the stem sign for 22 and above.
uint8_t ArticulationGlyph(int code)
{
    // Code 1 gives 69 and code 17 gives 85. GroupToolCell passes button - 2, so the codes run from
    // 1 to 22 and the last one takes the stem sign.
    return code <= 17 ? uint8_t(code + 68) : code <= 21 ? 86 : 87;
}

// The signs of the grace kinds 1..23 in the note face.
uint8_t GraceGlyph(int kind)
{
    // Entry 0 is filler, as kinds count from 1, and several kinds share a sign: 1 and 4 both use
    // 89. For a kind outside the table the answer is 0, which the caller replaces with 87.
    static const uint8_t glyphs[] = {0,  89, 90, 91, 89, 92, 93, 93, 92, 96,  97,  98,
                                     99, 100, 101, 102, 103, 94, 95, 95, 94, 104, 105, 106};
    return kind >= 1 && kind <= 23 ? glyphs[kind] : 0;
}

TToolDraw GroupToolCell(int group, int button)
{
    // The glyph code is looked up now and the drawing done later. Groups 1, 2, 3 and 6 use Glyph
    // without a test, so each of their buttons must have one; groups 7 and 8 put 118 in place of a
    // missing glyph.
    switch (group) {
    case 1: {
        const uint8_t code = *SymbolToolOf(TSymbolGroup::Arrange, button).Glyph;
        if (IsBarSymbol(code))
            return [code](TWOX_Canvas &c) { BarSymbol(c, code); };
        return [code](TWOX_Canvas &c) { Symbol(c, code); };
    }
    case 2: {
        const uint8_t code = *SymbolToolOf(TSymbolGroup::Dynamic, button).Glyph;
        if (code == 161 || code == 162)
            return [code](TWOX_Canvas &c) {
                // Crescendo opens to the right, decrescendo to the left.
                const double d = code == 161 ? 1 : -1;
                Stroke(c, 3, {{40 * d, -12}, {-40 * d, 0}, {40 * d, 12}});
            };
        return [code](TWOX_Canvas &c) { Symbol(c, code); };
    }
    case 3: {
        const uint8_t code = *SymbolToolOf(TSymbolGroup::Symbol, button).Glyph;
        return [code](TWOX_Canvas &c) { Symbol(c, code); };
    }
    case 4:
        if (button == 1)
            return [](TWOX_Canvas &c) { Glyph(c, MainMusicFont, 'E', -10, 0); };
        if (button == 2)
            return [](TWOX_Canvas &c) {
                Glyph(c, MainMusicFont, 'E', -10, 0);
                Glyph(c, NoteMusicFont, 86, -4, -30);
            };
        // button - 2 is the value that MultiToolBttnChecked applies to marked notes, so the
        // picture shows the sign the notes get.
        return [button](TWOX_Canvas &c) { Glyph(c, NoteMusicFont, ArticulationGlyph(button - 2), 0, 0); };
    case 5:
        if (button == 1)
            return [](TWOX_Canvas &c) { Glyph(c, MainMusicFont, 'E', -10, 0); };
        return [button](TWOX_Canvas &c) {
            // The grace kind is button - 1, as in MultiToolBttnChecked; button 1 is the plain note
            // without a grace.
            const uint8_t glyph = GraceGlyph(button - 1);
            Glyph(c, NoteMusicFont, glyph ? glyph : 87, -30, 0);
            Glyph(c, MainMusicFont, 'E', 10, 0);
        };
    case 6: {
        const uint8_t code = *SymbolToolOf(TSymbolGroup::Ornament, button).Glyph;
        return [code](TWOX_Canvas &c) { Symbol(c, code); };
    }
    case 7: {
        const auto glyph = SymbolToolOf(TSymbolGroup::Span, button).Glyph;
        const uint8_t code = glyph ? *glyph : 118;
        return [code](TWOX_Canvas &c) { Symbol(c, code, 60); };
    }
    case 8: {
        const auto glyph = SymbolToolOf(TSymbolGroup::Line, button).Glyph;
        const uint8_t code = glyph ? *glyph : 118;
        return [code](TWOX_Canvas &c) { Symbol(c, code, 60); };
    }
    default:
        // The register symbol with the dots of the button.
        return [button](TWOX_Canvas &c) {
            c.SetFontSetting(NoteMusicFont);
            Symbol(c, 32, 0, 112 + button);
        };
    }
}

std::vector<TToolDraw> ToolGroupCells()
{
    // Pairs of group and button: each group is shown by one of its own tools, for instance group 9
    // by button 8. The buttons must lie within their group's count.
    static const int representative[][2] = {{1, 2}, {2, 5}, {3, 1}, {4, 3}, {5, 14}, {6, 1}, {7, 1}, {8, 1}, {9, 8}};
    std::vector<TToolDraw> cells;
    for (const auto &[group, button] : representative)
        cells.push_back(GroupToolCell(group, button));
    return cells;
}

// Two cells with opposite arrows: the first points right or down, the second left or up. The cells
// keep the label pointers and use them later, so the labels have to be string literals or live as
// long.
std::vector<TToolDraw> TwoArrows(bool vertical, const char *first, const char *second)
{
    auto cell = [vertical](const char *label, bool forward) {
        return [vertical, label, forward](TWOX_Canvas &c) {
            const double d = forward ? 1 : -1;
            if (vertical)
                Arrow(c, -20, -24 * d, -20, 24 * d);
            else
                Arrow(c, -28 * d, 20, 28 * d, 20);
            Label(c, label, vertical ? 0 : -10, vertical ? 14 : -8, 34);
        };
    };
    return {cell(first, true), cell(second, false)};
}

std::vector<TToolDraw> PaletteViewCells()
{
    // The page comes first and the staff second, matching LeftToolButton, where button 1 asks for
    // the page editor.
    return {[](TWOX_Canvas &c) {
                Frame(c, -28, -36, 28, 36);
                for (int line = 0; line < 4; ++line)
                    Stroke(c, 2, {{-20, -24.0 + 14 * line}, {20, -24.0 + 14 * line}});
            },
            [](TWOX_Canvas &c) {
                Staff(c, -44, 44);
                for (int line = 0; line < 5; ++line)
                    Stroke(c, 2, {{-44, -40.0 + 20 * line}, {44, -40.0 + 20 * line}});
                Stroke(c, 3, {{0, -40}, {0, 40}});
            }};
}

TToolDraw SelectArrowCell()
{
    return GraphicCells()[5];
}

TToolDraw GlobalMarginCell()
{
    return [](TWOX_Canvas &c) {
        Frame(c, -28, -36, 28, 36);
        c.SetPen(U(2), psDot, ToolBlue);
        c.SetBrushStyle(bsClear);
        c.Rectangle(Mid - U(18), Mid - U(26), Mid + U(18), Mid + U(26));
    };
}

std::vector<TToolDraw> PaletteModeCells(bool lineMargins)
{
    std::vector<TToolDraw> cells{SelectArrowCell(), GlobalMarginCell()};
    // The page editor's strip has this third mode; the line editor's strip stops after the first
    // two.
    if (lineMargins)
        cells.push_back([](TWOX_Canvas &c) {
            Staff(c, -30, 30);
            Stroke(c, 4, {{-40, -50}, {-40, 50}}, ToolBlue);
            Arrow(c, -38, 0, -16, 0, ToolBlue);
        });
    return cells;
}

std::vector<TToolDraw> DisplayOptionCells()
{
    std::vector<TToolDraw> cells;
    cells.push_back([](TWOX_Canvas &c) {
        Frame(c, -28, -36, 28, 36);
        Label(c, "...", -18, 10, 36);
    });
    // The number is the options page that Bttn_EigenschaftenBttnChecked opens for that button: the
    // fourth cell shows 3 and button 4 opens page 3.
    for (int page = 1; page <= 5; ++page)
        cells.push_back([page](TWOX_Canvas &c) {
            Frame(c, -28, -36, 28, 36);
            Label(c, std::to_string(page), -12, 16, 40);
        });
    cells.push_back([](TWOX_Canvas &c) {
        c.SetBrushStyle(bsClear);
        for (int k = 0; k < 3; ++k)
            Frame(c, -36 + 8 * k, -30 + 8 * k, 12 + 8 * k, 18 + 8 * k, 2);
    });
    cells.push_back([](TWOX_Canvas &c) { Label(c, "Aa", -30, 14, 40); });
    cells.push_back([](TWOX_Canvas &c) {
        Frame(c, -30, -30, 30, 30);
        Stroke(c, 2, {{-30, 0}, {30, 0}});
        Stroke(c, 2, {{0, -30}, {0, 30}});
    });
    return cells;
}

std::vector<TToolDraw> CellsOf(TScoreToolStrip strip)
{
    switch (strip) {
    case TScoreToolStrip::NoteMode: return NoteModeCells();
    case TScoreToolStrip::NoteValues: return NoteValueCells();
    case TScoreToolStrip::NoteHeads: return NoteHeadCells();
    case TScoreToolStrip::Voices: return VoiceCells();
    case TScoreToolStrip::NoteChanges: return NoteChangeCells();
    case TScoreToolStrip::TextKinds: return TextKindCells();
    case TScoreToolStrip::Graphics: return GraphicCells();
    case TScoreToolStrip::ToolGroups: return ToolGroupCells();
    case TScoreToolStrip::GroupTools: {
        // Nine rows of 24 cells. Shorter groups are filled up with empty functions, which StripsOf
        // skips, so button b of group g stays at index 24 * (g - 1) + b - 1: button 3 of group 2
        // is cell 26. The counts must agree with GroupButtonCount.
        std::vector<TToolDraw> cells;
        static const int counts[] = {16, 11, 16, 24, 24, 22, 19, 21, 15};
        for (int group = 1; group <= 9; ++group)
            for (int button = 1; button <= 24; ++button)
                cells.push_back(button <= counts[group - 1] ? GroupToolCell(group, button) : TToolDraw());
        return cells;
    }
    case TScoreToolStrip::PushPull: return TwoArrows(false, "", "");
    case TScoreToolStrip::SecondBellows: return TwoArrows(false, "2", "2");
    case TScoreToolStrip::BellowsRow3: return TwoArrows(true, "3", "3");
    case TScoreToolStrip::BellowsRow4: return TwoArrows(true, "4", "4");
    case TScoreToolStrip::PaletteViews: return PaletteViewCells();
    case TScoreToolStrip::PaletteModes: return PaletteModeCells(true);
    case TScoreToolStrip::LineModes: return PaletteModeCells(false);
    case TScoreToolStrip::DisplayOptions: return DisplayOptionCells();
    }
    return {};
}

// Whether pixels [from, to) of a board line hold ink. Most of the board is
// zero pixels, passed over by one memcmp; the rest is checked pixel by pixel.
bool HasInk(const QRgb *line, int from, int to)
{
    // The comparison array is as long as a board line, so the range may not be wider than Board.
    // An empty range has no ink, which InkBox relies on once its box reaches the edge.
    static const std::array<QRgb, Board> clear{};
    if (from >= to || std::memcmp(line + from, clear.data(), size_t(to - from) * sizeof(QRgb)) == 0)
        return false;
    for (int x = from; x < to; ++x)
        if (qAlpha(line[x]) > 0)
            return true;
    return false;
}

QRect InkBox(const QImage &board)
{
    // The board is read as 32-bit pixels, so it must have the ARGB32 format that StripsOf gives
    // it. A blank board gives an empty rectangle.
    const int width = board.width();
    auto line = [&board](int y) { return reinterpret_cast<const QRgb *>(board.constScanLine(y)); };
    int top = 0, bottom = board.height() - 1;
    while (top <= bottom && !HasInk(line(top), 0, width))
        ++top;
    if (top > bottom)
        return {};
    // Needs no lower bound, because the loop above has already found a line with ink.
    while (!HasInk(line(bottom), 0, width))
        --bottom;
    // Both start outside the board and move outwards only: each line is searched left of the best
    // left edge and right of the best right edge, so later lines cost less and less.
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb *pixels = line(y);
        if (HasInk(pixels, 0, left))
            for (int x = 0; x < left; ++x)
                if (qAlpha(pixels[x]) > 0) {
                    left = x;
                    break;
                }
        if (HasInk(pixels, right + 1, width))
            for (int x = width - 1; x > right; --x)
                if (qAlpha(pixels[x]) > 0) {
                    right = x;
                    break;
                }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The ink of a board fitted into the cell at (x0, y0) of the strip: at most
// a staff space (20 units) of ten pixels a scale, hard edges on the silver
// key colour, coloured strokes kept.
void FitInk(QImage &strip, int x0, int y0, int scale, const QImage &board, const QRect &box)
{
    const int margin = 3 * scale;
    // The largest factor at which the ink fits inside the margins. In a cell of 26 x 25 a box of
    // 120 x 90 pixels gets 20 / 120, and comes out 20 x 15. The box must not be empty, as its
    // sides are divisors.
    const double room = std::min(double(ScoreToolCellWidth * scale - 2 * margin) / box.width(),
                                 double(ScoreToolCellHeight * scale - 2 * margin) / box.height());
    // The cap of 1/3 at scale 1 and 2/3 at scale 2 keeps small signs small beside large ones
    // instead of blowing each up to fill its cell.
    const double factor = std::min(room, 10.0 * scale / (20 * BoardZoom));
    // A thin stroke could round to 0 pixels, and the scaled picture would be empty.
    const int w = std::max(1, int(std::lround(box.width() * factor)));
    const int h = std::max(1, int(std::lround(box.height() * factor)));
    const QImage ink = board.copy(box).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int left = x0 + (ScoreToolCellWidth * scale - w) / 2;
    const int top = y0 + (ScoreToolCellHeight * scale - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor pixel = ink.pixelColor(x, y);
            // Faint edge pixels are dropped instead of being blended with the silver ground, where
            // they would leave a colour that is no longer the key.
            if (pixel.alpha() <= 90)
                continue;
            QColor shown = pixel;
            if (pixel.hsvSaturation() <= 60) {
                // Weakly coloured pixels get a grey from their opacity alone, whatever shade was
                // drawn: alpha 255 gives 32, alpha 91 gives 32 + 164 * 128 / 255 = 114. Red and
                // blue strokes are saturated enough to skip this.
                const int grey = 0x20 + (255 - pixel.alpha()) * (0xA0 - 0x20) / 255;
                shown = QColor(grey, grey, grey);
            }
            shown.setAlpha(255);
            strip.setPixelColor(left + x, top + y, shown);
        }
}

// The strip at scales 1 and 2, each picture drawn once on the board.
std::array<QImage, 2> StripsOf(const std::vector<TToolDraw> &cells, int columns, int rows)
{
    std::array<QImage, 2> strips;
    for (int s = 1; s <= 2; ++s) {
        strips[size_t(s - 1)] =
            QImage(ScoreToolCellWidth * columns * s, ScoreToolCellHeight * rows * s, QImage::Format_RGB32);
        strips[size_t(s - 1)].fill(QColor(0xC0, 0xC0, 0xC0));
    }
    // Holds the picture fonts for the whole loop and gives the old ones back when the function
    // returns.
    const TToolFonts fonts;
    QImage board(Board, Board, QImage::Format_ARGB32);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i])
            continue;
        // Clears the previous cell's picture. Transparent pixels are zero, which is what lets
        // HasInk pass over them with one comparison.
        board.fill(Qt::transparent);
        {
            // The canvas lives in a block of its own, so painting has ended before the board's
            // pixels are read.
            TBitmap_Canvas canvas(&board);
            cells[i](canvas);
            canvas.EndPaint();
        }
        const QRect box = InkBox(board);
        if (box.isEmpty())
            continue;
        // Cells fill the strip row by row; columns times rows must be at least the number of
        // cells, or pixels would land outside the image.
        const int column = int(i) % columns, row = int(i) / columns;
        for (int s = 1; s <= 2; ++s)
            FitInk(strips[size_t(s - 1)], column * ScoreToolCellWidth * s, row * ScoreToolCellHeight * s, s, board,
                   box);
    }
    return strips;
}

void KeyboardCell(TWOX_Canvas &c)
{
    Frame(c, -40, -26, 40, 26);
    for (int k = 1; k < 8; ++k)
        Stroke(c, 2, {{-40.0 + 10 * k, -26}, {-40.0 + 10 * k, 26}});
    c.SetBrush(bsSolid, ToolInk);
    for (int k : {1, 2, 4, 5, 6})
        c.Rectangle(Mid + U(-40.0 + 10 * k - 3), Mid - U(26), Mid + U(-40.0 + 10 * k + 3), Mid + U(4));
}

void MenuArrowCell(TWOX_Canvas &c)
{
    c.SetPen(1, psSolid, ToolInk);
    c.SetBrush(bsSolid, ToolInk);
    const TPoint down[] = {{Mid - U(20), Mid - U(8)}, {Mid + U(20), Mid - U(8)}, {Mid, Mid + U(12)}};
    c.Polygon(down);
}

}  // namespace

int ScoreToolPictureCells(TScoreToolStrip strip)
{
    // GroupTools is answered without its list, which would count 216 cells over nine rows instead
    // of 24 in one.
    return strip == TScoreToolStrip::GroupTools ? 24 : int(CellsOf(strip).size());
}

int ScoreToolPictureRows(TScoreToolStrip strip)
{
    return strip == TScoreToolStrip::GroupTools ? 9 : 1;
}

QImage ScoreToolPicture(TScoreToolStrip strip, int scale)
{
    // Drawn once per strip and scale.
    static std::map<int, std::array<QImage, 2>> drawn;
    auto it = drawn.find(int(strip));
    if (it == drawn.end())
        it = drawn.emplace(int(strip), StripsOf(CellsOf(strip), ScoreToolPictureCells(strip),
                                                ScoreToolPictureRows(strip))).first;
    // Scales above 1 share the second strip, so there is no picture finer than scale 2. QImage
    // shares its pixels until written to, so handing out a copy is cheap and a caller's changes do
    // not reach the stored one.
    return it->second[scale <= 1 ? 0 : 1];
}

QImage ScoreKeyboardPicture(int scale)
{
    static const std::array<QImage, 2> drawn = StripsOf({KeyboardCell}, 1, 1);
    return drawn[scale <= 1 ? 0 : 1];
}

QImage FreeTextMenuPicture(int scale)
{
    static const std::array<QImage, 2> drawn = StripsOf({MenuArrowCell}, 1, 1);
    return drawn[scale <= 1 ? 0 : 1];
}

TC2_MultiToolBttn *MakeScoreToolStrip(QWidget *parent, TScoreToolStrip strip, int count, int columns, bool check,
                                      bool allowAllUp)
{
    // The parent widget owns the new strip and deletes it with itself, by Qt's rules.
    auto *bttn = new TC2_MultiToolBttn(parent);
    bttn->SetToolBttnKind(check ? bkCheckBttn : bkPushBttn);
    bttn->SetAllowAllUp(allowAllUp);
    bttn->SetBitmap(ScoreToolPicture(strip, 1), ScoreToolPicture(strip, 2));
    bttn->SetnBttn(count);
    bttn->SetnColl(columns);
    bttn->SetShowHint(true);
    // The state bitmap gives the cell size: the faces of 26 x 25.
    QImage faces(ScoreToolCellWidth, 3 * ScoreToolCellHeight, QImage::Format_RGB32);
    // Three plain faces stacked in one image, each the size of a cell.
    faces.fill(Qt::white);
    bttn->SetBttnBitmap(faces);
    bttn->Loaded();
    return bttn;
}
