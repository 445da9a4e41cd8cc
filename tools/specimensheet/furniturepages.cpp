/*
 * Draws three specimen pages of score furniture: clefs with key signatures, bar lines with
 * endings, time signatures and triplets, and symbols with texts and tablature. Each public page
 * function takes only the canvas and the zoom from the engraver and hands them to a drawing
 * function, which wraps them in a Sheet that turns layout units into device pixels. The drawing
 * functions work down the page from fixed y positions, setting up staves, heads and stems
 * themselves and calling the engine's painters for the element on show. Many painters take a
 * reference point that differs from the visible position, so the small helpers at the top and the
 * literal offsets in the calls must fit those painters. The pages share no changing state and can
 * be drawn in any order.
 */
#include "furniturepages.h"

#include "engraver.h"

#include "foundation/fontsetting.h"
#include "layout/noteitem.h"
#include "notation/macro.h"
#include "platform/canvas/canvas.h"
#include "render/barheadpreview.h"
#include "render/barsymbols.h"
#include "render/brindotext.h"
#include "render/clefkeys.h"
#include "render/graphicsymbols.h"
#include "render/keytables.h"
#include "render/scorefonts.h"
#include "render/tabnumbers.h"
#include "render/textentries.h"
#include "render/timesigs.h"
#include "render/triplets.h"
#include "song/events/attributekinds.h"
#include "song/events/counters.h"
#include "song/events/graficcounter.h"
#include "song/events/inlinecodes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Fret numbers stand on y + 25 k + 12 (string k of a tablature whose top is
// y); the sheet's string lines pass through the middle of the digits of its
// tablature font (size 20).
constexpr double TabLineOffset = 2;
constexpr int32_t TabFontSize = 20;

// The tablature clefs are drawn from a reference that centres them on the
// sheet's tablature lines: the large clef of a staff with tablature (types 9,
// 10, 15) stands 56 above a baseline 130 below the reference, that of a
// tablature staff (type 11) 56 above a baseline (h + 125) div 2 - 120 above it.
double TabClefReference(uint8_t type, double tabTop, int strings)
{
    // The lines are 25 apart, so half the height of the tablature is 12.5 for each gap. Six
    // strings with tabTop 0 have their middle at 2 + 62.5 = 64.5.
    const double middle = tabTop + TabLineOffset + 12.5 * (strings - 1);
    const int h = 25 * strings;
    // For six strings and tabTop 0, type 11 gives 64.5 + 56 + 137 - 120 = 137.5 and the other
    // types 64.5 + 56 - 130 = -9.5. The 137 is 275 / 2 in whole numbers, which is why h is an int;
    // a floating division would shift the clef by half a unit.
    return type == 11 ? middle + 56 + (h + 125) / 2 - 120 : middle + 56 - 130;
}

// The second staff distance that puts a tablature's repeat dots (centred 50
// below the distance) on the middle of its lines.
double TabDotDistance(double staffY, double tabTop, int strings)
{
    // The result is relative to the upper staff: with staffY 560, tabTop 720 and six strings it is
    // 720 + 2 + 62.5 - 50 - 560 = 174.5.
    return tabTop + TabLineOffset + 12.5 * (strings - 1) - 50 - staffY;
}

constexpr uint32_t Black = 0;
constexpr uint32_t Grey = 0x808080;
constexpr double FurnitureWidth = FurniturePageWidth;

// Sheet drawing in layout units (20 per staff space); z device pixels per unit.
struct Sheet {
    // The canvas is only borrowed and must outlive the sheet.
    TWOX_Canvas &c;
    double z;

    // Every position is rounded by itself from its layout value, so two elements given the same
    // coordinate meet on the same pixel at any zoom.
    int32_t U(double units) const { return int32_t(std::lround(units * z)); }

    // The text stands on the baseline y, and its size grows with the zoom: 8 points at z = 2 ask
    // for size 24.
    void Label(double x, double y, const std::string &text, int points = 8, bool bold = false,
               uint32_t colour = Grey)
    {
        c.SetBkMode(bkTransparent);
        c.SetTextAlign(taLeft | taBaseline);
        // Labels a little larger than the notation around them.
        c.SetFont("Arial", int32_t(std::lround(points * z * 1.5)), colour, bold ? fsBold : 0);
        c.TextOut(U(x), U(y), text);
    }
    void Title(const std::string &text, const std::string &note)
    {
        Label(40, 40, text, 14, true, Black);
        Label(40, 58, note, 8);
    }
    void HLine(double x1, double x2, double y, double width = 1.3)
    {
        // The lower limit of one pixel keeps thin lines visible: at z = 0.3 a width of 1.3 would
        // round to 0.
        c.DrawLineWidth(U(x1), U(y), U(x2), U(y), Black, std::max(1, U(width)));
    }
    // count lines spacing units apart below the top line y.
    void Staff(double x1, double x2, double y, int count = 5, double spacing = 20)
    {
        for (int i = 0; i < count; ++i)
            HLine(x1, x2, y + spacing * i);
    }
    // The top line lies TabLineOffset below y, so callers pass the same y here as to the fret and
    // stem painters, and the lines still meet the digits.
    void TabStaff(double x1, double x2, double y, int count) { Staff(x1, x2, y + TabLineOffset, count, 25); }
    void Bar(double x, double top, double bottom)
    {
        DrawBarLine(c, U(x), U(top), U(bottom), Black, std::max(1, U(2)));
    }
    // A filled head whose centre lies at (x + 13.5, cy).
    void Head(double x, double cy, uint8_t glyph = 'E')
    {
        c.SetFontSetting(MainMusicFont);
        c.SetBkMode(bkTransparent);
        c.SetTextAlign(taLeft | taBaseline);
        c.TextOut(U(x), U(cy + 10), std::string(1, char(glyph)));
    }
    void Stem(double x, double y1, double y2) { c.DrawLineWidth(U(x), U(y1), U(x), U(y2), Black, std::max(1, U(2))); }
    // The y values give the upper edge, and the beam is 8 units thick below it. Callers that want
    // the lower edge on the stem ends have to subtract 8 themselves.
    void Beam(double x1, double y1, double x2, double y2)
    {
        // The polygon is outlined with the pen and filled with the brush, so both are set to black
        // first.
        c.SetPen(0, psSolid, Black);
        c.SetBrush(bsSolid, Black);
        const TPoint beam[] = {{U(x1), U(y1)}, {U(x2), U(y2)}, {U(x2), U(y2 + 8)}, {U(x1), U(y1 + 8)}};
        c.Polygon(beam);
    }
};

// ---- Page 1: clefs and key signatures ----

void DrawClefStaff(Sheet &s, double x, double y, uint8_t type, const char *label)
{
    // The staff type decides how many staves are drawn and where the clef's reference point lies.
    // All forms share the left edge x, the width and the label above the upper staff.
    const double w = 110;
    switch (type) {
    case 1: {
        // Grand staff: treble and bass staff with the brace.
        s.Staff(x, x + w, y);
        s.Staff(x, x + w, y + 160);
        // The bar line joins both staves: the second starts 160 below the first and is 80 high,
        // which gives 240.
        s.Bar(x, y, y + 240);
        PaintClef(s.c, s.U(x), s.U(y), true, 0, true, 1, 120, false, 80, s.z, Black, false);
        PaintClef(s.c, s.U(x), s.U(y + 160), true, 2, true, 2, 120, false, 80, s.z, Black, false);
        break;
    }
    case 9: case 10: case 15: {
        // Staff with its tablature below.
        const uint8_t upper = type == 9 ? 3 : type == 10 ? 2 : 0;
        s.Staff(x, x + w, y);
        s.TabStaff(x, x + w, y + 160, 6);
        PaintClef(s.c, s.U(x), s.U(y), true, upper, false, 1, 0, false, 0, s.z, Black, false);
        // The tablature clef is passed its computed reference instead of the top of the lines,
        // since the painter places it relative to a staff.
        PaintClef(s.c, s.U(x), s.U(TabClefReference(type, y + 160, 6)), true, type, false, 1, 0, false, 150, s.z,
                  Black, false);
        break;
    }
    case 11:
        s.TabStaff(x, x + w, y, 6);
        PaintClef(s.c, s.U(x), s.U(TabClefReference(type, y, 6)), true, type, false, 1, 0, false, 150, s.z, Black,
                  false);
        break;
    case 8:
        s.Staff(x, x + w, y);
        PaintClef(s.c, s.U(x), s.U(y), true, type, false, 1, 0, false, 0, s.z, Black, false);
        break;
    default:
        s.Staff(x, x + w, y);
        PaintClef(s.c, s.U(x), s.U(y), true, type, false, 1, 0, false, 0, s.z, Black, false);
        break;
    }
    s.Label(x, y - 82, std::to_string(type) + " " + label, 7);
}

double KeyWidth(int count)
{
    // At least one accidental's room is reserved, so a count of 0 or 1 gives 22 + 26 + 14 = 62;
    // seven accidentals give 218.
    return 22 + 26 * std::max(count, 1) + 14;
}

int KeyCount(int k)
{
    // Number of accidentals for each key code. The mask keeps the index inside the 16 entries
    // whatever is passed.
    static const int Counts[16] = {0, 7, 5, 2, 3, 4, 1, 6, 6, 1, 4, 3, 2, 5, 5, 7};
    return Counts[k & 15];
}

// Rows of key signatures on staves of the clef (staff type), with a clef at
// every row start and a bar line after every key.
double DrawKeyRows(Sheet &s, double y, uint8_t clefType, uint8_t keyType, const std::vector<int> &codes,
                   const char *title)
{
    s.Label(40, y - 66, title, 9, true, Black);
    const double left = 40, right = FurnitureWidth - 40;
    // Starting at the right edge makes the first key open a row, and starting rowY one row too
    // high puts that row exactly at y. With an empty list only the title is drawn and y itself is
    // returned.
    double x = right;
    double rowY = y - 150;
    for (int code : codes) {
        // Codes from 16 on stand for cancelling a key, and 16 is taken off for the count and the
        // name. The painter further down gets the code unchanged.
        const int count = KeyCount(code >= 16 ? code - 16 : code);
        const double w = KeyWidth(count);
        // A key that would pass the right edge starts a new row, so a signature is not split. The
        // test is made once per key; one wider than a whole row would be drawn over the edge.
        if (x + w > right) {
            rowY += 150;
            s.Staff(left, right, rowY);
            s.Bar(left, rowY, rowY + 80);
            PaintClef(s.c, s.U(left), s.U(rowY), true, clefType, false, 1, 0, false, 0, s.z, Black, false);
            // The clef takes the first 62 units of the row. A key with one accidental then runs
            // from 102 to its bar line at 164, and the next begins at 170.
            x = left + 62;
        }
        PaintKeySignature(s.c, s.U(x), s.U(rowY), uint8_t(code), keyType, s.z, Black, false);
        std::string name;
        GetKeyName(code >= 16 ? code - 16 : code, 0, name);
        // Trailing blanks of the name are removed so that the suffix for code 14 follows after a
        // single space.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (code == 14)
            name += " (14)";
        s.Label(x + 10, rowY - 40, code >= 16 ? "cancel " + name : name, 7);
        x += w;
        s.Bar(x, rowY, rowY + 80);
        x += 6;
    }
    // The top of the row that would come next. Callers add 40 more to make room for the title,
    // which stands 66 above the first staff.
    return rowY + 150;
}

void DrawClefsAndKeys(TWOX_Canvas &canvas, double zoom)
{
    Sheet s{canvas, zoom};
    s.Title("Clefs and key signatures",
            "Clef of every staff type (the number is the staff type); key signatures of every key in treble "
            "and bass clef, with cancelling naturals; alto, tenor and percussion rows.");
    // Indexed by staff type, not by the position on the page.
    static const char *const names[16] = {"treble",      "grand staff", "bass",       "treble 8vb", "treble 8va",
                                          "bass 8vb",    "alto",        "tenor",      "percussion", "treble 8vb + TAB",
                                          "bass + TAB",  "TAB",         "no clef",    "treble 15mb", "treble 15ma",
                                          "treble + TAB"};
    const double colWidth = 130;
    for (int type = 0; type < 16; ++type) {
        // The position on the page picks the type from this list. The types with two staves, 1, 9,
        // 10 and 15, are in the second row, where the space below is free. Position 8, for
        // instance, is type 5 at x = 40, y = 410.
        static const int order[16] = {0, 2, 6, 7, 3, 4, 13, 14, 5, 8, 12, 11, 1, 9, 10, 15};
        const int t = order[type];
        // Eight columns of 130 units; the staves are 110 wide, which leaves a gap of 20.
        const double x = 40 + colWidth * (type % 8);
        const double y = type < 8 ? 180 : 410;
        DrawClefStaff(s, x, y, uint8_t(t), names[t]);
    }
    std::vector<int> keys;
    // Every code but 0, in two runs of rising accidental counts: 9 to 1 goes from one to seven
    // with five twice (13 and 14), and 6 to 15 goes from one to seven again.
    for (int k : {9, 3, 11, 5, 13, 14, 7, 1, 6, 12, 4, 10, 2, 8, 15})
        keys.push_back(k);
    double y = 880;
    // Each block begins where the last one ended, so a block that needs another row pushes the
    // following ones down.
    y = DrawKeyRows(s, y, 0, 0, keys, "Treble clef");
    y = DrawKeyRows(s, y + 40, 2, 2, keys, "Bass clef");
    y = DrawKeyRows(s, y + 40, 0, 0, {16 + 9, 16 + 3, 16 + 13, 16 + 6, 16 + 4, 16 + 15}, "Cancelling naturals");
    y = DrawKeyRows(s, y + 40, 6, 6, {9, 11, 13, 6, 10, 15}, "Alto clef");
    DrawKeyRows(s, y + 40, 7, 7, {9, 11, 13, 7, 6, 10, 15}, "Tenor clef");
}

// ---- Page 2: bar lines, repeats, endings, time signatures, triplets ----

TBarSymbolPlace BarPlace(Sheet &s, double x, double y, double top, double bottom, uint8_t type = 0,
                         int32_t tabLines = 0, double second = 0, double endingLength = 0)
{
    // Converts all distances to device pixels, since the bar symbol painter takes them that way;
    // the staff type and the number of tablature lines pass through as they are. The defaults
    // describe a bar on a single staff without an ending.
    TBarSymbolPlace place;
    place.X = s.U(x);
    place.Y = s.U(y);
    place.Top = s.U(top);
    place.Bottom = s.U(bottom);
    place.StaffType = type;
    place.TabLines = tabLines;
    place.SecondStaffDistance = s.U(second);
    place.EndingLength = s.U(endingLength);
    // Negative, so the offset points above the staff: 70 units up, the same for every symbol on
    // the page.
    place.EndingOffset = s.U(-70);
    return place;
}

void DrawTimeSignature(Sheet &s, double x, double y, int numerator, int denominator)
{
    // The two numbers lie 40 units apart, half the height of the staff. The painter's reference is
    // 105 above the positions 40 and 80 in the staff, so y - 65 and y - 25 are passed.
    DrawTimeSignatureNumber(s.c, s.U(x), s.U(y + 40 - 105), uint8_t(numerator), s.z, Black, false);
    DrawTimeSignatureNumber(s.c, s.U(x), s.U(y + 80 - 105), uint8_t(denominator), s.z, Black, false);
}

void DrawBarsAndRepeats(TWOX_Canvas &canvas, double zoom)
{
    Sheet s{canvas, zoom};
    s.Title("Bar lines, repeats, endings, time signatures and triplets",
            "Thin, final and repeat bar lines; first and second endings; repeat dots on a grand staff and a staff "
            "with tablature; time signatures with common and cut time; triplet numbers and brackets over beamed "
            "and separate notes.");
    const std::string face = "Times New Roman";

    // Bar lines and repeats on one staff.
    double y = 150;
    s.Label(40, y - 50, "Bar lines and repeats", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    s.Bar(40, y, y + 80);
    // Entries at the same x are drawn over each other: 127 and 126 at 640 make the double repeat,
    // and the empty name of the second keeps the label from being written twice. Code 2 is not
    // sent to the symbol painter but drawn as a plain line.
    const struct {
        double x;
        uint8_t code;
        const char *name;
    } bars[] = {{150, 126, "start repeat"}, {330, 127, "end repeat"}, {470, 130, "thin"},     {520, 2, "single"},
                {640, 127, "end + start"},  {640, 126, ""},            {820, 153, "with mark"}, {1050, 131, "final"}};
    for (const auto &b : bars) {
        if (b.code == 2)
            s.Bar(b.x, y, y + 80);
        else
            PaintBarSymbol(s.c, BarPlace(s, b.x, y, y, y + 80), b.code, Black, s.z, face, {});
        if (*b.name)
            s.Label(b.x - 30, y + 105, b.name, 7);
    }
    for (double x : {190.0, 230.0, 270.0, 370.0, 410.0, 680.0, 720.0, 760.0, 860.0, 900.0, 960.0})
        s.Head(x, y + 50);

    // Endings.
    y = 360;
    s.Label(40, y - 90, "First and second endings", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    s.Bar(40, y, y + 80);
    PaintBarSymbol(s.c, BarPlace(s, 120, y, y, y + 80), 126, Black, s.z, face, {});
    s.Bar(340, y, y + 80);
    // Each ending's length reaches the next bar line: 340 + 260 = 600, 600 + 240 = 840 and 840 +
    // 220 = 1060. Moving a bar here means changing the length before it as well.
    PaintBarSymbol(s.c, BarPlace(s, 340, y, y, y + 80, 0, 0, 0, 260), 132, Black, s.z, face, {});
    // Three symbols share x = 600: the repeat that closes the first ending, and the codes 133 and
    // 136 with the same length.
    PaintBarSymbol(s.c, BarPlace(s, 600, y, y, y + 80), 127, Black, s.z, face, {});
    PaintBarSymbol(s.c, BarPlace(s, 600, y, y, y + 80, 0, 0, 0, 240), 133, Black, s.z, face, {});
    PaintBarSymbol(s.c, BarPlace(s, 600, y, y, y + 80, 0, 0, 0, 240), 136, Black, s.z, face, {});
    s.Bar(840, y, y + 80);
    PaintBarSymbol(s.c, BarPlace(s, 840, y, y, y + 80, 0, 0, 0, 220), 134, Black, s.z, face, {});
    PaintBarSymbol(s.c, BarPlace(s, 1050, y, y, y + 80), 131, Black, s.z, face, {});
    for (double x : {170.0, 230.0, 290.0, 390.0, 460.0, 530.0, 650.0, 720.0, 790.0, 890.0, 960.0})
        s.Head(x, y + 40);

    // Repeats on a grand staff and on a staff with tablature.
    y = 560;
    s.Label(40, y - 50, "Repeats on a grand staff and on a staff with tablature", 9, true, Black);
    s.Staff(40, 500, y);
    s.Staff(40, 500, y + 160);
    s.Bar(40, y, y + 240);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, true, 1, 120, false, 80, s.z, Black, false);
    PaintClef(s.c, s.U(40), s.U(y + 160), true, 2, true, 2, 120, false, 80, s.z, Black, false);
    // The second pair of dots lands 80 above the distance passed: the
    // sheet passes the second staff's top + 80 for the grand staff.
    PaintBarSymbol(s.c, BarPlace(s, 130, y, y, y + 240, 1, 0, 160 + 80), 126, Black, s.z, face, {});
    PaintBarSymbol(s.c, BarPlace(s, 490, y, y, y + 240, 1, 0, 160 + 80), 127, Black, s.z, face, {});
    // Six lines have five gaps of 25, so with tabTop 720 the lowest line is at 720 + 2 + 125 =
    // 847. The bar lines and repeats of this system run down to it.
    const double tabTop = y + 160, tabBottom = tabTop + TabLineOffset + 125;
    s.Staff(580, 1060, y);
    s.TabStaff(580, 1060, tabTop, 6);
    s.Bar(580, y, tabBottom);
    PaintClef(s.c, s.U(580), s.U(y), true, 3, false, 1, 0, false, 0, s.z, Black, false);
    PaintClef(s.c, s.U(580), s.U(TabClefReference(9, tabTop, 6)), true, 9, false, 1, 0, false, 150, s.z, Black,
              false);
    // The distance for the dots comes from TabDotDistance here, 174.5 for these positions, because
    // the middle of the tablature is not where that of a second staff would be.
    PaintBarSymbol(s.c, BarPlace(s, 670, y, y, tabBottom, 9, 6, TabDotDistance(y, tabTop, 6)), 126, Black, s.z, face,
                   {});
    PaintBarSymbol(s.c, BarPlace(s, 1050, y, y, tabBottom, 9, 6, TabDotDistance(y, tabTop, 6)), 127, Black, s.z,
                   face, {});

    // Time signatures.
    y = 950;
    s.Label(40, y - 50, "Time signatures", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    const int sigs[][2] = {{2, 4}, {3, 4}, {4, 4}, {6, 8}, {12, 8}, {5, 4}, {9, 8}, {3, 2}, {11, 4}, {10, 8}, {7, 8}};
    double x = 110;
    for (const auto &sig : sigs) {
        DrawTimeSignature(s, x, y, sig[0], sig[1]);
        // Each signature takes 78 units, 60 up to its bar line and 18 after it. The eleven
        // signatures therefore move x from 110 to 968, where the common time symbol follows.
        x += 60;
        s.Bar(x, y, y + 80);
        x += 18;
    }
    // Common and cut time: the symbols centred on the middle line.
    DrawTimeSignatureNumber(s.c, s.U(x - 12), s.U(y + 61 - 45), tsCommonTime, s.z, Black, false);
    x += 60;
    s.Bar(x, y, y + 80);
    DrawTimeSignatureNumber(s.c, s.U(x + 6), s.U(y + 61 - 45), tsCutTime, s.z, Black, false);

    // Triplets.
    y = 1150;
    s.Label(40, y - 60, "Triplets over beamed and separate notes", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    // Draws a beamed group by hand and records the same geometry for the triplet painter. centres
    // holds the y of each head from left to right; at least two are needed, since the slope is
    // divided by their number less one.
    auto beamed = [&](double x0, std::initializer_list<double> centres, bool up, bool swap, bool flat = false) {
        TStemGroupRec group;
        int i = 0;
        std::vector<double> cys(centres);
        // The outer stems are 70 units long, and their ends fix the line of the beam.
        const double first = up ? cys.front() - 70 : cys.front() + 70;
        const double last = up ? cys.back() - 70 : cys.back() + 70;
        const double n = double(cys.size() - 1);
        for (double cy : cys) {
            ++i;
            const double hx = x0 + 45 * (i - 1);
            s.Head(hx, cy);
            const double stemX = up ? hx + 26 : hx + 1;
            // Inner stems end on the straight line between the outer ends. For centres at 60, 50
            // and 40 with stems up the ends are at -10, -20 and -30.
            const double end = first + (last - first) * (i - 1) / n;
            s.Stem(stemX, up ? cy - 3 : cy + 3, end);
            // The group counts its stems from 1 and takes the left edge of the head as StemX, not
            // the x of the stem line drawn above.
            group.StemX[size_t(i)] = s.U(hx);
            group.StemDirection[size_t(i)] = up ? 1 : 2;
            group.StemMark[size_t(i)] = 2;
            group.StemStartY[size_t(i)] = s.U(up ? cy - 3 : cy + 3);
            group.StemEndY[size_t(i)] = s.U(end);
        }
        const double x1 = up ? x0 + 26 : x0 + 1, x2 = x1 + 45 * n;
        // The beam lies on the head side of the stem ends. With stems down its upper edge is 8
        // less than the ends: ends at 100 and 80 give edges at 92 and 72. It is one unit longer on
        // both sides to cover the stems.
        s.Beam(x1 - 1, up ? first : last - 8 + (first - last), x2 + 1, up ? last : last - 8);
        group.LastStem = uint8_t(i);
        group.FlatBeam = flat;
        // The painter reads the stem positions and ends, so the group has to be complete before
        // this call.
        PaintBeamedTriplet(s.c, s.U(y), s.U(y + 80), group, 1, i, swap, 0, s.z, face, Black, {});
    };
    // Level, rising and stems-down groups; the last one has swap set and a middle head that lies
    // higher than the outer two, so its stem is shorter than the others.
    beamed(110, {y + 50, y + 50, y + 50}, true, false);
    beamed(270, {y + 60, y + 50, y + 40}, true, false);
    beamed(430, {y + 30, y + 20, y + 10}, false, false);
    beamed(590, {y + 50, y + 40, y + 50}, true, true);
    s.Bar(760, y, y + 80);
    // Separate quarter notes: bracket above (stems up) and below (stems down).
    auto separate = [&](double x0, bool up, bool bracket) {
        // Only the x positions and the last stem are recorded here; the vertical place of the
        // bracket comes from the staff top, the side and the line count passed to the painter.
        TStemGroupRec group;
        for (int i = 1; i <= 3; ++i) {
            const double hx = x0 + 50 * (i - 1);
            const double cy = up ? y + 60 : y + 20;
            s.Head(hx, cy);
            s.Stem(up ? hx + 26 : hx + 1, up ? cy - 3 : cy + 3, up ? cy - 70 : cy + 70);
            group.StemX[size_t(i)] = s.U(hx);
        }
        group.LastStem = 3;
        // Below: the sheet counts three lines of 25 units to clear the stems.
        PaintTripletBracket(s.c, s.U(y), group, 1, 3, up ? 1 : 2, 3, s.z, bracket, face, Black, {});
    };
    separate(790, true, true);
    separate(920, false, false);
    s.Bar(1060, y, y + 80);
}

// ---- Page 3: symbols, texts, tablature and previews ----

void Symbol(Sheet &s, double x, double y, uint8_t code, int32_t lengthT = 0, int32_t val2 = 0, int32_t yPos = 0)
{
    // The entry carries the code and its values, while the place on the sheet is given to the
    // painter in pixels. It lives only for this one call.
    TGraficCharCounter entry(0, yPos, 0, code, lengthT, 0, val2);
    PaintGraficSymbol(s.c, entry, false, SymbolMusicFont, s.U(x), s.U(y), s.z, false, Black);
}

void DrawSymbolsAndTexts(TWOX_Canvas &canvas, double zoom)
{
    Sheet s{canvas, zoom};
    const std::string face = "Times New Roman";
    s.Title("Dynamics, graphic symbols, texts and tablature numbers",
            "Dynamics and graphic symbols of the symbol painter; fingerings; text entries with font codes and "
            "a graphic macro; framed bar numbers; guitar tablature numbers with their stems; accordion "
            "tablature tokens; bar-head previews of the option dialogs.");

    // Dynamics under a staff.
    double y = 130;
    s.Label(40, y - 45, "Dynamics", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    // Nine codes in a row, 139 to 147, each 100 units further right and 50 below the lowest staff
    // line.
    for (int i = 0; i < 9; ++i) {
        const double x = 130 + 100 * i;
        s.Head(x, y + 40);
        Symbol(s, x - 10, y + 130, uint8_t(139 + i));
    }

    // Graphic symbols.
    y = 330;
    s.Label(40, y - 60, "Graphic symbols", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    // Arpeggios and an arrow beside chords.
    for (int i = 0; i < 3; ++i) {
        const double x = 130 + 80 * i;
        for (double cy : {y + 70, y + 50, y + 30})
            s.Head(x, cy);
    }
    Symbol(s, 116, y + 20, 183, 65);
    Symbol(s, 196, y + 20, 181, 65);
    // The same symbol as before with the sign of its length reversed. The start moves to y + 85,
    // so that start plus length is y + 20 again, the start of the other two.
    Symbol(s, 276, y + 85, 181, -65);
    Symbol(s, 330, y + 20, 184, 65);
    Symbol(s, 395, y + 20, 185, 65);
    // One chord between two symbols, code 184 on its left and 185 on its right.
    for (double cy : {y + 70, y + 50, y + 30})
        s.Head(350, cy);
    Symbol(s, 430, y - 30, 180, 50);
    s.Bar(470, y, y + 80);
    // One-bar repeat in its bar, two-bar repeat across the bar line.
    Symbol(s, 520, y + 60, 113);
    s.Bar(620, y, y + 80);
    Symbol(s, 740, y + 60, 114);
    s.Bar(740, y, y + 80);
    Symbol(s, 742, y + 60, 154);
    s.Bar(860, y, y + 80);
    // Clef change.
    Symbol(s, 960, y, 158);
    s.Head(960, y + 50);
    s.Bar(1060, y, y + 80);
    // Register symbols and plain glyphs above a staff.
    y = 540;
    s.Label(40, y - 90, "Register symbols, ornaments, fingerings", 9, true, Black);
    s.Staff(40, 1060, y);
    double x = 80;
    // One symbol code, 32, drawn with different second values; the number below each is that
    // value. x runs on into the next loop, so the plain glyphs follow in the same row.
    for (int val2 : {112, 113, 114, 116, 118, 120, 123, 127}) {
        Symbol(s, x, y - 34, 32, 0, val2);
        s.Label(x + 16, y + 100, std::to_string(val2), 7);
        x += 70;
    }
    for (int code : {65, 38, 161}) {
        Symbol(s, x, y - 20, uint8_t(code));
        x += 70;
    }
    // Fingerings: digits, letters, string numbers.
    x = 80;
    for (int code : {225, 226, 227, 228, 229, 210, 215, 216, 217, 218, 163, 164, 165, 166, 167, 168}) {
        // The fingering painter gets the font name and size as arguments, so the entry needs
        // nothing but its code. Sixteen codes at 50 units each end at x = 830.
        TGraficCharCounter entry(0, 0, 0, uint8_t(code), 0, 0, 0);
        PaintFingeringSymbol(s.c, entry, false, "Arial", 0, 14, s.U(x), s.U(y + 150), s.z, false, Black);
        x += 50;
    }
    s.Label(40, y + 172, "fingerings 225-229, letters 210 and 215-218, string numbers 163-168", 7);

    // Text entries.
    y = 860;
    s.Label(40, y - 90, "Text entries with font codes and a graphic macro; framed texts", 9, true, Black);
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    // One entry serves all four texts: its Text is replaced and painted at once, before the next
    // text takes its place.
    TStrCounter entry(0);
    entry.Text = BuildFontCode("Allegro", 0, true, false, false, false, 5, "Times New Roman");
    PaintTextEntry(s.c, entry, false, s.U(110), s.U(y - 20), s.z, s.z, Black);
    entry.Text = BuildFontCode("dolce", 0, false, true, false, false, 4, "Times New Roman");
    PaintTextEntry(s.c, entry, false, s.U(110), s.U(y + 130), s.z, s.z, Black);
    entry.Text = BuildFontCode("Fine", 1, true, false, false, true, 4, "Arial");
    PaintTextEntry(s.c, entry, false, s.U(420), s.U(y - 30), s.z, s.z, Black);
    entry.Text = BuildFontCode("D.S. al Coda", 2, false, true, false, false, 4, "Times New Roman");
    PaintTextEntry(s.c, entry, false, s.U(700), s.U(y - 20), s.z, s.z, Black);
    // A second entry holds the macro, so that the text left in the first one is not drawn along
    // with it.
    TStrCounter macroEntry(0);
    macroEntry.Macro = TMacroObject::CreateFromCode(
        "Coda box@[m;mw=80;mh=40;<r;x=0;y=0;x=80;y=40;lw=2;><t;x=8;y=10;ca=Coda;fn=Times New Roman;fh=22;fs=b;>]");
    PaintTextEntry(s.c, macroEntry, false, s.U(760), s.U(y - 15), s.z, s.z, Black);
    DrawFramedText(s.c, s.U(950), s.U(y - 15), "23", "Arial", s.U(9), 8, Black, s.z, 6, {});
    DrawFramedText(s.c, s.U(880), s.U(y + 125), "Intro", "Arial", s.U(10), 8 | fsBold, Black, s.z, 0, {});
    for (double hx : {200.0, 300.0, 500.0, 600.0, 900.0, 1000.0})
        s.Head(hx, y + 40);
    s.Bar(860, y, y + 80);

    // Guitar tablature.
    y = 1090;
    s.Label(40, y - 60, "Guitar tablature numbers and stems; accordion tokens", 9, true, Black);
    // The fret table below keeps pointers to these three attributes, so they have to stay in scope
    // until the numbers are painted.
    TNotenAttribut slideAfter, graceAttr, plopBefore;
    slideAfter.Vor = 3;
    graceAttr.Vor = 9;
    plopBefore.Vor = 2;
    // string counts from 0 at the top and is also the index into lineGaps, so it must stay within
    // 0 to 5. attr is null for notes without an attribute, and grace is -1 except for the one note
    // that uses graceAttr.
    struct Fret {
        double x;
        int string;
        int fret;
        uint8_t valueCode;
        TNotenAttribut *attr;
        int grace;
    };
    const Fret frets[] = {
        {110, 0, 0, 13, nullptr, -1},  {110, 1, 1, 13, nullptr, -1},  {110, 2, 0, 13, nullptr, -1},
        {170, 3, 2, 13, nullptr, -1},  {230, 4, 3, 13, nullptr, -1},  {290, 2, 12, 6, nullptr, -1},
        {290, 3, 10, 6, nullptr, -1},  {390, 1, 5, 13, &slideAfter, -1}, {490, 0, 7, 13, &graceAttr, 5},
        {570, 2, 9, 10, &plopBefore, -1}, {650, 5, 3, 19, nullptr, -1}, {700, 4, 2, 19, nullptr, -1},
        {780, 3, -1, 4, nullptr, -1},  {860, 1, 15, 1, nullptr, -1},  {930, 2, 4, 13, nullptr, -1},
        {970, 2, 5, 13, nullptr, -1},  {1010, 2, 6, 13, nullptr, -1},
    };
    std::vector<std::vector<TTabExtent>> gaps(6);
    std::vector<std::vector<double>> gapX(6);
    // Numbers first on a white background, then the string lines between them.
    std::vector<std::pair<double, TTabExtent>> lineGaps[6];
    // Painting comes first because the width of a number is known only from what PaintTabFret
    // returns. The extent is kept with its x under the string it belongs to.
    for (const Fret &f : frets) {
        TNoteItem item(60, 0, 0, 120, f.valueCode, nfNoteStart, 0, 0);
        item.NoteAttr = f.attr;
        const TTabExtent extent = PaintTabFret(s.c, s.U(f.x), s.U(y), f.fret, f.string, f.grace, f.valueCode, s.z,
                                               item, "Arial", TabFontSize, Black, 0);
        lineGaps[f.string].push_back({f.x, extent});
    }
    for (int k = 0; k < 6; ++k) {
        // The pieces of line are drawn from left to right, so the numbers of a string must be in
        // order of x, whatever the order of the table.
        std::sort(lineGaps[k].begin(), lineGaps[k].end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        double from = 40;
        const double ly = y + 25 * k + TabLineOffset;
        for (const auto &[gx, e] : lineGaps[k]) {
            // Extents are in device pixels and are divided by the zoom to get back to layout
            // units. At z = 2 a number at 110 with Left 8 and Right 10 stops the line at 106 and
            // lets it go on at 115.
            s.HLine(from, gx - e.Left / s.z, ly);
            from = gx + e.Right / s.z;
        }
        // The rest of the line after the last number; a string without numbers would get its whole
        // line from this call.
        s.HLine(from, 1060, ly);
    }
    PaintClef(s.c, s.U(40), s.U(TabClefReference(11, y, 6)), true, 11, false, 1, 0, false, 150, s.z, Black, false);
    s.Bar(40, y + TabLineOffset, y + TabLineOffset + 125);
    // Stems below the tablature: eighths, a dotted quarter pair, sixteenths beamed.
    PaintTabStem(s.c, s.U(110), s.U(y), 1, 2, 6, 13, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(170), s.U(y), 1, 3, 6, 13, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(230), s.U(y), 1, 4, 6, 13, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(290), s.U(y), 1, 3, 6, 6, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(390), s.U(y), 1, 1, 6, 13, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(490), s.U(y), 1, 0, 6, 13, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(570), s.U(y), 1, 2, 6, 10, true, s.z, Black, {});
    // These two stems are passed false where the single ones have true, and the beams drawn next
    // join them.
    PaintTabStem(s.c, s.U(650), s.U(y), 1, 5, 6, 19, false, s.z, Black, {});
    PaintTabStem(s.c, s.U(700), s.U(y), 1, 4, 6, 19, false, s.z, Black, {});
    // The beams start 8 units right of the notes at 650 and 700. Their upper edges are at y + 169
    // and y + 157, which leaves a gap of 4 between two beams of 8.
    s.Beam(658, y + 25 * 6 + 12 + 15 - 8, 708, y + 25 * 6 + 12 + 15 - 8);
    s.Beam(658, y + 25 * 6 + 12 + 15 - 20, 708, y + 25 * 6 + 12 + 15 - 20);
    PaintTabStem(s.c, s.U(780), s.U(y), 2, 3, 6, 4, true, s.z, Black, {});
    PaintTabStem(s.c, s.U(860), s.U(y), 1, 1, 6, 1, true, s.z, Black, {});
    s.Bar(1060, y + TabLineOffset, y + TabLineOffset + 125);
    // A triplet of separate notes below the tablature stems.
    {
        TStemGroupRec group;
        for (int i = 1; i <= 3; ++i) {
            // The positions 930, 970 and 1010 are those of the last three frets in the table and
            // have to move with them.
            const double hx = 930 + 40 * (i - 1);
            PaintTabStem(s.c, s.U(hx), s.U(y), 1, 2, 6, 13, false, s.z, Black, {});
            group.StemX[size_t(i)] = s.U(hx);
        }
        group.LastStem = 3;
        s.Beam(937, y + 162 - 8, 1018, y + 162 - 8);
        // The same call as for the notes on a staff, but with six lines counted instead of three,
        // so that the bracket clears the tablature.
        PaintTripletBracket(s.c, s.U(y), group, 1, 3, 2, 6, s.z, true, face, Black, {});
    }

    // Accordion tokens under a staff.
    y = 1400;
    s.Staff(40, 1060, y);
    PaintClef(s.c, s.U(40), s.U(y), true, 0, false, 1, 0, false, 0, s.z, Black, false);
    x = 150;
    for (const char *text : {"5 7 ", "\"1b", ":4 6 ", "'3 \"2x :5 ", "12x 8 ", "G7 m "}) {
        s.Head(x - 20, y + 50);
        // Turns the scaled size back into one for the canvas resolution: 36 pixels at 288 per inch
        // give 12. Multiplying before dividing keeps the whole-number result exact enough, and the
        // max guards against a division by zero.
        s.c.SetFont("Arial", s.U(12) * 96 / std::max(1, s.c.PixelsPerInch()), Black, 0);
        PaintBrindoText(s.c, s.U(x), s.U(y + 120), "Arial", 12, s.z, Black, 0, text);
        x += 150;
    }

    // Bar-head previews.
    y = 1570;
    s.Label(40, y - 10, "Bar-head previews (option dialogs)", 9, true, Black);
    // One row per preview. Entries that leave out the last value get five staff lines; the
    // percussion examples of type 8 set one and two lines and then leave it at five.
    const struct {
        uint8_t key;
        int type;
        int ts;
        int style;
        bool name;
        int lines = 5;
    } heads[] = {{3, 0, TimeSignatureIndex(4, 4), 0, true},  {12, 2, TimeSignatureIndex(3, 4), 0, true},
                 {11, 1, TimeSignatureIndex(6, 8), 0, true},  {4, 7, TimeSignatureIndex(12, 8), 0, true},
                 {0, 0, 0, 1, true},                          {10, 6, 0, 2, true},
                 {4, 6, TimeSignatureIndex(12, 8), 0, false}, {1, 0, TimeSignatureIndex(4, 4), 0, false},
                 {15, 2, TimeSignatureIndex(9, 8), 0, false}, {0, 8, TimeSignatureIndex(4, 4), 0, false, 1},
                 {0, 8, TimeSignatureIndex(2, 2), 0, false, 2}, {0, 8, TimeSignatureIndex(3, 4), 0, false}};
    x = 40;
    for (size_t i = 0; i < std::size(heads); ++i) {
        const auto &h = heads[i];
        // Six previews fill a row; the seventh goes back to the left edge, 150 units lower.
        if (i == 6) {
            x = 40;
            y += 150;
        }
        // Every preview gets a fresh header, so no setting carries over from the one before.
        TBarHeader header;
        header.Setup(&s.c, s.U(x), s.U(y + 20), s.U(y + 140), 3, 3);
        header.SetFlags(true, false, false, false, false, false);
        // The previews are drawn at their dialog size, scaled with the sheet.
        header.VerticalDivisor = header.HorizontalDivisor = 1.0 / s.z;
        header.Paint(h.key, 1, h.type, h.lines, h.ts, h.name, 1, h.style);
        x += 170;
    }
}

}  // namespace

// Like the two pages after it, uses the engraver just as the source of the canvas and the zoom;
// its resolution and line widths play no part.
void ClefsAndKeysPage(Engraver &engraver)
{
    DrawClefsAndKeys(engraver.Canvas(), engraver.Z());
}

void BarsAndRepeatsPage(Engraver &engraver)
{
    DrawBarsAndRepeats(engraver.Canvas(), engraver.Z());
}

void SymbolsAndTextsPage(Engraver &engraver)
{
    DrawSymbolsAndTexts(engraver.Canvas(), engraver.Z());
}
