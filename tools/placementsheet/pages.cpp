/*
 * Draws the test pages: notes, clefs and staves with signs placed around them, and the measured
 * distances printed beside them. Rows, columns and labels are laid out in layout units as doubles;
 * s.Px, s.Rnd and s.Trunc turn them into the integer pixels at which glyphs are placed. Drawing a
 * glyph or line yields its Ink, and the page functions feed pairs of inks to Clearance, convert
 * the result with s.Units and hand it to s.Note together with a limit. The table at the end ties a
 * page name and size to its function.
 */
#include "pages.h"

#include "sheet.h"

#include "foundation/colors.h"
#include "render/cleffigures.h"
#include "render/scorefonts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The treble entry of the painters' clef table.
constexpr int TrebleReference = 390;
// A step is 10 units, half a staff space. Step 38 is the top line and step 30 the bottom line, so
// the first ledger lines lie at 40 above and 28 below.
constexpr int FirstLedgerAbove = 40;
constexpr int LastLedgerBelow = 28;

// Clearances below these (layout units) are marked: a sign to its head, a
// glyph to a staff line or to a neighbouring glyph.
constexpr double HeadRoom = 3;
constexpr double LineRoom = 2;
constexpr double GlyphRoom = 2;
constexpr double NoLimit = 0;

// Left margin of the rows (layout units).
constexpr double RowLeft = 20;

constexpr uint32_t Guide = 0xC8C8C8;
constexpr uint32_t BoxColour = 0xE0A060;

// A glyph position in device pixels, after rounding.
struct Point {
    int32_t x = 0, y = 0;
};

// What DrawChord drew, in pixels, for placing a sign and measuring against it. The stem stays
// empty for a 'C' head.
struct Chord {
    int32_t x = 0;    // left edge of a head on the normal side
    int32_t yh = 0;   // head baseline
    Ink head;
    Ink stem;
    Ink lines;        // staff and ledger lines around the chord
};

// The centre may fall on a half: a box starting at 10 and 5 wide has its centre at 12.5.
// Differences between two centres keep that half pixel.
double CentreX(const Ink &ink)
{
    return ink.Box().left() + ink.Box().width() / 2.0;
}

double CentreY(const Ink &ink)
{
    return ink.Box().top() + ink.Box().height() / 2.0;
}

// Callers unpack this by position as staffTop, y and staff, so the order of the fields matters.
struct Section {
    double staffTop = 0;   // layout units
    int32_t y = 0;         // the staff's top line in pixels
    Ink staff;
};

// A section heading and a five-line staff staffOffset below it, width long.
Section BeginSection(Sheet &s, double top, const std::string &heading, double staffOffset, double width)
{
    s.Label(RowLeft, top, heading, clBlack, 8, true);
    Section section;
    section.staffTop = top + staffOffset;
    // Rounded once here; glyphs in the section are offset from this pixel, while labels are offset
    // from staffTop.
    section.y = s.Px(section.staffTop);
    section.staff = s.Staff(s.Px(RowLeft), s.Px(RowLeft + width), section.y);
    return section;
}

// A one-note chord of the step on the treble staff whose top line is y: its
// ledger lines, the head and a stem of 70 units.
Chord DrawChord(Sheet &s, const Ink &staff, int32_t x, int32_t y, int step, bool stemUp, uint8_t head = 'E')
{
    Chord chord;
    chord.x = x;
    // The baseline lies 10 units below the centre of the head: step 34, the middle line at 40,
    // gets its baseline at 50.
    chord.yh = y + s.Rnd(TrebleReference - 10 * step);
    // Keeps the part of the staff from 60 units left of the chord to 100 right of it, so the
    // clearance search stays local. A sign placed beyond this window would be measured against
    // cut-off lines.
    chord.lines = staff.Within(QRect(x - s.Px(60), y - s.Px(200), s.Px(160), s.Px(480)));
    auto ledger = [&](int line) {
        const int32_t ly = y + s.Rnd(380 - 10 * line);
        chord.lines.Add(s.Line(x - s.Trunc(6), ly, x + s.Trunc(35), ly, s.Rnd(1.5)));
    };
    for (int line = LastLedgerBelow; line >= step; line -= 2)
        ledger(line);
    for (int line = FirstLedgerAbove; line <= step; line += 2)
        ledger(line);
    // Shape heads are drawn 7 units higher, but chord.yh stays the plain baseline, so stems and
    // signs do not shift with them.
    const bool shaped = head != 'C' && head != 'D' && head != 'E';
    chord.head = s.Glyph(MainMusicFont, head, x, chord.yh - (shaped ? s.Trunc(7) : 0));
    if (head == 'C')
        return chord;   // whole notes have no stem
    const int32_t centre = chord.yh - s.Rnd(10);
    // The stem starts at the height of the head's centre, near its right edge when it goes up and
    // near its left edge when it goes down. y grows downwards, hence -70 for up.
    const int32_t stemX = x + s.Rnd(stemUp ? 26.3 : 0.7);
    chord.stem = s.Line(stemX, centre, stemX, centre + s.Rnd(stemUp ? -70 : 70), s.Rnd(2));
    return chord;
}

// ---- Articulations ----------------------------------------------------------------

struct Articulation {
    int code;
    const char *name;
};

constexpr Articulation Articulations[] = {
    {1, "accent"}, {2, "staccatissimo"}, {3, "staccato"}, {4, "marcato"}, {5, "accent + staccato"},
    {6, "portato"}, {7, "tenuto"}, {8, "marcato + staccato"}, {9, "accent + tenuto"}, {10, "up-bow"},
    {11, "down-bow"}, {12, "left-hand pizz."}, {13, "harmonic"}, {14, "stress"}, {15, "unstress"},
    {16, "snap pizz."}, {17, "soft accent"},
};

struct ArticulationCase {
    int step;
    bool stemUp;
};

// Below stem-up notes: off the staff (steps up to 30) and inside; above
// stem-down notes: inside (steps below 37) and off the staff.
constexpr ArticulationCase ArticulationCases[] = {
    {28, true}, {29, true}, {30, true}, {31, true}, {34, true},
    {33, false}, {36, false}, {37, false}, {38, false}, {40, false},
};

// The point of the articulation sign of the code (1-17) under or over the
// chord, the direction not changed.
Point ArticulationPoint(const Sheet &s, int code, const Chord &chord, int step, bool stemUp, int32_t y)
{
    // Codes 3 and 7 may stand inside the staff, close to the head; the others are moved outside
    // it. The tall codes get 10 units more, which is applied below the note and not above it.
    const bool close = code == 3 || code == 7;
    const bool tall = (code >= 8 && code <= 13) || code == 16 || code == 17;
    const int32_t q = tall ? s.Trunc(10) : 0;
    const int32_t ax = chord.x + s.Rnd(2);
    if (stemUp) {
        // Heads above the bottom line. A close sign needs 29 units from a head on a line and 19
        // from one in a space, so that both reach the same space: steps 34 and 33 have baselines
        // at 50 and 60, and both signs land at 79. Other signs go to a fixed height, 108 units
        // below the top line.
        if (step > LastLedgerBelow + 2)
            return {ax, close ? chord.yh + s.Trunc(step % 2 == 0 ? 29 : 19) : y + q + s.Trunc(108)};
        // From the bottom line downwards the staff is no longer in the way, so the sign follows
        // the head.
        return {ax, chord.yh + q + s.Trunc(close ? 20 : 26)};
    }
    // The mirror case for heads below step 37: steps 34 and 35 have baselines at 50 and 40, and
    // subtracting 32 and 22 puts both close signs at 18. Other signs stand 10 units above the top
    // line.
    if (step < FirstLedgerAbove - 3)
        return {ax, close ? chord.yh - s.Trunc(step % 2 != 0 ? 22 : 32) : y - s.Trunc(10)};
    return {ax, chord.yh - s.Trunc(close ? 22 : 28)};
}

constexpr double StaffLeft = 190;
constexpr double ArticulationColumn = 52;
constexpr double ArticulationRow = 300;

// Draws one row for each code from first to last, both included. A skipped code takes no space,
// because top advances after a drawn row.
void DrawArticulationRows(Sheet &s, int first, int last)
{
    double top = 70;
    for (const Articulation &art : Articulations) {
        if (art.code < first || art.code > last)
            continue;
        // The glyphs follow the codes without gaps: code 1 is 'E' (69) and code 17 is 'U' (85).
        const uint8_t glyph = uint8_t(art.code + 68);
        const double staffTop = top + 120;
        const int32_t y = s.Px(staffTop);
        const std::string heading = std::string(1, char(glyph)) + "  (" + std::to_string(art.code) + ")";
        s.Label(RowLeft, staffTop - 20, heading, clBlack, 12, true);
        s.Label(RowLeft, staffTop + 2, art.name, clBlack, 8);
        s.Glyph(NoteMusicFont, glyph, s.Px(RowLeft + 10), s.Px(staffTop + 60));
        // Grows with the number of cases: ten columns of 52 units from 190 end at 720 with the
        // margin of 10.
        const double right = StaffLeft + std::size(ArticulationCases) * ArticulationColumn + 10;
        const Ink staff = s.Staff(s.Px(StaffLeft - 10), s.Px(right), y);
        double column = StaffLeft + 14;
        for (const ArticulationCase &c : ArticulationCases) {
            // The chord comes first, since the point of the sign is worked out from its rounded
            // pixel position and not from the layout column.
            const Chord chord = DrawChord(s, staff, s.Px(column), y, c.step, c.stemUp);
            const Point at = ArticulationPoint(s, art.code, chord, c.step, c.stemUp, y);
            const Ink sign = s.Glyph(NoteMusicFont, glyph, at.x, at.y, 0x900000);
            const std::string item = std::string(1, char(glyph));
            const std::string where = std::string(c.stemUp ? "below " : "above ") + std::to_string(c.step);
            const double labels = staffTop + 180;
            s.Label(column - 6, labels - 10, where, 0x606060, 6);
            s.Note(item, where, "head", s.Units(Clearance(sign, chord.head)), column - 6, labels, HeadRoom);
            // chord.lines holds ledger lines too, so for steps 28 and 40 the nearest line may be
            // one of them.
            s.Note(item, where, "line", s.Units(Clearance(sign, chord.lines)), column - 6, labels + 9, LineRoom);
            s.Note(item, where, "dx", s.Units(CentreX(sign) - CentreX(chord.head)), column - 6, labels + 18, NoLimit);
            s.Note(item, where, "h", s.Units(sign.Box().height()), column - 6, labels + 27, NoLimit);
            column += ArticulationColumn;
        }
        top += ArticulationRow;
    }
}

// The 17 codes are split into 1-6, 7-12 and 13-17 over three pages that share the same row
// drawing.
void ArticulationsA(Sheet &s)
{
    s.Title("Articulations of \"Vanto6 Noten\" (1)",
            "Signs below stem-up and above stem-down notes as the articulation painter places them. head, line: "
            "clearance to the head and to the nearest staff or ledger line; dx: sign centre right of the head "
            "centre; h: height (layout units, 20 per staff space).");
    DrawArticulationRows(s, 1, 6);
}

void ArticulationsB(Sheet &s)
{
    s.Title("Articulations of \"Vanto6 Noten\" (2)", "Codes 8-13 get 10 units more room below the note.");
    DrawArticulationRows(s, 7, 12);
}

void ArticulationsC(Sheet &s)
{
    s.Title("Articulations of \"Vanto6 Noten\" (3)", "Codes 16 and 17 get 10 units more room below the note.");
    DrawArticulationRows(s, 13, 17);
}

// ---- Grace and ornament signs -------------------------------------------------------

struct GraceSign {
    int kind;       // the note's Vor value
    uint8_t glyph;
    double dx;      // from xs; 1000 = the "after" column xf
    double dy;      // from the head baseline
    bool rounded;   // offsets rounded to the nearest pixel, not truncated
};

// A marker, not a distance: it is compared exactly and replaced by an offset of 100 units, so no
// real dx may have this value.
constexpr double After = 1000;

constexpr GraceSign GraceSigns[] = {
    {1, 'Y', 26, 8, false},  {2, 'Z', 26, -8, false},  {3, '[', After, 8, false},  {4, 'Y', After, -8, false},
    {5, '\\', 26, 10, false}, {6, ']', 26, -8, false},  {7, ']', After, 10, false}, {8, '\\', After, -8, false},
    {9, '`', 4, 0, true},    {10, 'a', 4, 0, true},     {11, 'b', 4, 0, true},     {12, 'c', 4, 0, true},
    {13, 'd', 4, -18, true}, {14, 'e', 4, -18, true},   {15, 'f', 4, -18, true},   {16, 'g', 4, -18, true},
    {17, '^', 20, 8, false}, {18, '_', 20, -8, false},  {19, '_', After, 8, false}, {20, '^', After, -8, false},
    {21, 'h', 6, -8, true},  {22, 'i', 3, -8, true},    {23, 'j', -19, -8, true},
};

void GraceAndOrnaments(Sheet &s)
{
    s.Title("Grace and ornament signs",
            "Signs of \"Vanto6 Noten\" before and after a head (stem up, no accidental, no dot) as the head "
            "painter places them; below, the ornaments of \"Vanto6 Symbole\" standing 14 units above the staff "
            "with the ink starting at the head's left edge (w, h: ink width and height).");
    constexpr int PerRow = 6;
    constexpr double Column = 150;
    double top = 70;
    // Six signs to a row; the std::min below ends the last row early, as 23 signs leave five for
    // it.
    for (size_t first = 0; first < std::size(GraceSigns); first += PerRow) {
        const double staffTop = top + 70;
        const int32_t y = s.Px(staffTop);
        const Ink staff = s.Staff(s.Px(StaffLeft - 10 - 150), s.Px(StaffLeft - 150 + PerRow * Column + 10), y);
        double column = StaffLeft - 150 + 90;
        for (size_t i = first; i < std::min(first + PerRow, std::size(GraceSigns)); ++i) {
            const GraceSign &g = GraceSigns[i];
            // Alternates between the middle line (34) and the space below it (33) along the table.
            // Inserting an entry therefore changes the step at which the later signs are measured.
            const int step = 34 - int(i % 2);
            const Chord chord = DrawChord(s, staff, s.Px(column), y, step, true);
            // The offsets count from a column 66.5 units left of the head. A dx of 26 puts the
            // sign about 40.5 units left of the head's origin, and the After column lies about
            // 33.5 units right of it.
            const int32_t xs = chord.x - s.Trunc(66.5);
            const int32_t x = xs + (g.dx == After ? s.Trunc(100) : g.rounded ? s.Rnd(g.dx) : s.Trunc(g.dx));
            // Converts the amount without its sign and applies the direction afterwards, so 8 up
            // and 8 down move by the same number of pixels.
            const int32_t dy = g.rounded ? s.Rnd(std::abs(g.dy)) : s.Trunc(std::abs(g.dy));
            const Ink sign = s.Glyph(NoteMusicFont, g.glyph, x, chord.yh + (g.dy < 0 ? -dy : dy), 0x900000);
            const std::string item = "Vor " + std::to_string(g.kind);
            const std::string where = std::string(1, char(g.glyph)) + " step " + std::to_string(step);
            const double labels = staffTop + 110;
            s.Label(column - 60, labels - 10, item + "  \"" + std::string(1, char(g.glyph)) + "\"", 0x606060, 6);
            s.Note(item, where, "head", s.Units(Clearance(sign, chord.head)), column - 60, labels, HeadRoom);
            s.Note(item, where, "line", s.Units(Clearance(sign, chord.lines)), column - 60, labels + 9, NoLimit);
            column += Column;
        }
        top += 170;
    }
    // Ornaments and signs of the symbol face over notes on the top line.
    const std::vector<std::vector<uint8_t>> rows = {{61, 65, 66, 67, 69, 70, 71, 72, 73, 74},
                                                    {75, 76, 78, 79, 80, 81, 82, 119, 120}};
    // The symbol rows continue below the sign rows: four rows of 170 units move top from 70 to
    // 750.
    constexpr double SymbolColumn = 90;
    for (const std::vector<uint8_t> &symbols : rows) {
        const double staffTop = top + 90;
        const int32_t y = s.Px(staffTop);
        const Ink staff = s.Staff(s.Px(RowLeft), s.Px(RowLeft + symbols.size() * SymbolColumn + 20), y);
        double column = RowLeft + 24;
        for (uint8_t code : symbols) {
            // With the stem down, nothing of the note but the head lies near the sign above the
            // staff.
            const Chord chord = DrawChord(s, staff, s.Px(column), y, 38, false);
            // The height counts from the top line and not from the head, so it would be the same
            // for a note at another step.
            const Ink sign = s.Glyph(SymbolMusicFont, code, chord.x - s.Rnd(2), y - s.Trunc(14), 0x900000);
            const std::string item = "symbol " + std::to_string(code);
            const double labels = staffTop + 100;
            s.Label(column - 4, labels - 10, std::to_string(code), 0x606060, 6);
            s.Note(item, "over the top line", "w", s.Units(sign.Box().width()), column - 4, labels, NoLimit);
            s.Note(item, "over the top line", "h", s.Units(sign.Box().height()), column - 4, labels + 9, NoLimit);
            column += SymbolColumn;
        }
        top += 160;
    }
}

// ---- Clefs and octave figures -------------------------------------------------------

struct ClefCase {
    uint8_t staffType;
    const char *name;
    bool earlier;   // the bass octave figure at its earlier place, t - 29, for comparison
};

// The clef painter's glyphs: offsets from (x + 14, y + 120) for a clef at x
// on the staff whose top line is y.
struct ClefPlace {
    uint8_t staffType;
    uint8_t glyph;
    double dx, dy;
};

// The lookup below dereferences its result at once, so a staff type used in the rows needs an
// entry here. The offsets combine with the 120 units added later: the treble clef's baseline lies
// at 120 - 59 = 61 units below the top line.
constexpr ClefPlace ClefPlaces[] = {
    {0, '=', 0, -59}, {3, '=', 0, -59}, {4, '=', 0, -59}, {13, '=', 0, -59}, {14, '=', 0, -59},
    {2, '<', 0, -50}, {5, '<', 0, -50}, {6, '?', 0, -41}, {7, '?', 0, -60},  {8, '@', 10, -38},
};

void ClefsAndFigures(Sheet &s)
{
    s.Title("Clefs and octave figures",
            "Clefs of \"Vanto6\" at the clef painter's points, the octave figures \"8\" and \"15\" where "
            "ClefOctaveFigure puts them. clef, line: clearance of the figure to the clef and to the nearest staff "
            "line; dx: figure centre right of the clef centre.");
    const std::vector<std::vector<ClefCase>> rows = {
        {{0, "0 treble", false}, {3, "3 treble 8vb", false}, {4, "4 treble 8va", false}, {13, "13 treble 15mb", false},
         {14, "14 treble 15ma", false}},
        {{2, "2 bass", false}, {5, "5 bass 8vb", false}, {5, "5 figure at t - 29 (earlier)", true}, {6, "6 alto", false},
         {7, "7 tenor", false}, {8, "8 percussion", false}},
    };
    constexpr double Segment = 135;
    double top = 70;
    for (const std::vector<ClefCase> &row : rows) {
        const double staffTop = top + 110;
        const int32_t y = s.Px(staffTop);
        double left = RowLeft;
        for (const ClefCase &c : row) {
            // A clef gets its own staff, 125 units long, so the line clearance is taken against
            // the lines drawn around it.
            const Ink staff = s.Staff(s.Px(left), s.Px(left + Segment - 10), y);
            s.Label(left, staffTop - 100, c.name, clBlack, 7, true);
            const ClefPlace &place = *std::find_if(std::begin(ClefPlaces), std::end(ClefPlaces),
                                                   [&](const ClefPlace &p) { return p.staffType == c.staffType; });
            // The clef painter raises the drum clef 23 units, centring it on the staff.
            const int32_t clefY = c.staffType == 8 ? y - s.Rnd(23) : y;
            // The offsets are rounded one by one before they are added; rounding their sum instead
            // could move the clef by a pixel.
            const Point at{s.Px(left) + s.Rnd(14) + s.Rnd(place.dx), clefY + s.Rnd(120) + s.Rnd(place.dy)};
            const Ink clef = s.Glyph(MainMusicFont, place.glyph, at.x, at.y);
            TClefFigure figure = ClefOctaveFigure(c.staffType, s.Px(left), y, s.Z());
            // Replaces the computed figure with '>' at 120 - 29 = 91 units below the top line, so
            // the two bass entries of type 5 can be compared side by side.
            if (c.earlier)
                figure = {'>', at.x + s.Rnd(18), y + s.Rnd(120) - s.Rnd(29)};
            // A zero glyph means the staff type has no octave figure; the clef is then drawn
            // without measurements.
            if (figure.Glyph) {
                const Ink ink = s.Glyph(MainMusicFont, figure.Glyph, figure.X, figure.Y, 0x900000);
                // The name and not the staff type identifies the row in the report, since type 5
                // occurs twice.
                const std::string item = c.name;
                const double labels = staffTop + 160;
                s.Note(item, "figure", "clef", s.Units(Clearance(ink, clef)), left, labels, GlyphRoom);
                s.Note(item, "figure", "line", s.Units(Clearance(ink, staff)), left, labels + 9, LineRoom);
                s.Note(item, "figure", "dx", s.Units(CentreX(ink) - CentreX(clef)), left, labels + 18, NoLimit);
            }
            left += Segment;
        }
        top += 330;
    }
}

// ---- Main font: accidentals, brackets, heads, time signatures ----------------------

struct Accidental {
    uint8_t glyph;
    double dx;   // left of xl
    double dy;   // below the head baseline
    const char *name;
};

// HeadBrackets refers to these entries by index, so their order matters: 0 sharp, 1 flat, 2
// natural.
constexpr Accidental Accidentals[] = {{'G', 28, 18, "sharp"}, {'F', 27, 5, "flat"}, {'H', 24, 18, "natural"}};

void BracketedAccidentals(Sheet &s, double top)
{
    constexpr double Column = 92;
    const char *heading = "Bracketed accidentals (\"I\"): L left bracket to the sign, R sign to the right bracket, "
                          "head right bracket to the head";
    // Nine columns, three heads by three accidentals; the width must follow if either list grows.
    const auto [staffTop, y, staff] = BeginSection(s, top, heading, 80, 9 * Column + 30);
    double column = RowLeft + 60;
    for (uint8_t head : {'C', 'D', 'E'})
        for (const Accidental &a : Accidentals) {
            const int32_t x = s.Px(column);
            // A 'C' head is drawn 4 units further left. The accidental and brackets start from
            // chord.x and move with it.
            const Chord chord = DrawChord(s, staff, head == 'C' ? x - s.Trunc(4) : x, y, 34, true, head);
            const int32_t xl = chord.x - s.Rnd(3);
            // A sharp ends up 3 + 28 = 31 units left of the head's origin and 18 below its
            // baseline.
            const Point at{xl - s.Trunc(a.dx), chord.yh + s.Trunc(a.dy)};
            const Ink sign = s.Glyph(MainMusicFont, a.glyph, at.x, at.y);
            // Both brackets are one glyph, drawn at the accidental's point and 2 units further
            // right for a sharp. Its ink is separate from the accidental's, so LeftPart and
            // RightPart can split it at the blank columns between the brackets.
            const Ink brackets = s.Glyph(MainMusicFont, 'I', at.x + (a.glyph == 'G' ? s.Rnd(2) : 0), at.y, 0x900000);
            const std::string item = std::string("I ") + a.name + " " + char(head);
            const double labels = staffTop + 100;
            s.Label(column - 50, labels - 10, std::string(a.name) + " \"" + char(head) + "\"", 0x606060, 6);
            s.Note(item, "column 1", "L", s.Units(Clearance(brackets.LeftPart(), sign)), column - 50, labels,
                   GlyphRoom);
            s.Note(item, "column 1", "R", s.Units(Clearance(sign, brackets.RightPart())), column - 50, labels + 9,
                   GlyphRoom);
            s.Note(item, "column 1", "head", s.Units(Clearance(brackets.RightPart(), chord.head)), column - 50,
                   labels + 18, GlyphRoom);
            column += Column;
        }
}

void HeadBrackets(Sheet &s, double top)
{
    constexpr double Column = 110;
    const char *heading = "Head brackets \"{\" \"}\": L, R clearance to the accidental or head and stem; dy bracket "
                          "centre below the head centre";
    const auto [staffTop, y, staff] = BeginSection(s, top, heading, 80, 7 * Column + 20);
    struct Case {
        uint8_t head;
        const Accidental *accidental;
    };
    const Case cases[] = {{'C', nullptr}, {'D', nullptr}, {'E', nullptr}, {'E', &Accidentals[0]},
                          {'E', &Accidentals[1]}, {'E', &Accidentals[2]}, {'C', &Accidentals[0]}};
    double column = RowLeft + 60;
    for (const Case &c : cases) {
        const int32_t x = s.Px(column);
        const Chord chord = DrawChord(s, staff, c.head == 'C' ? x - s.Trunc(4) : x, y, 33, true, c.head);
        // xa and left describe the leftmost element, which the opening bracket must clear: the
        // head itself, or the accidental when there is one.
        int32_t xa = chord.x;
        Ink left = chord.head;
        std::string item = std::string("{} ") + char(c.head);
        if (c.accidental) {
            xa = chord.x - s.Trunc(c.accidental->dx);
            left = s.Glyph(MainMusicFont, c.accidental->glyph, xa, chord.yh + s.Trunc(c.accidental->dy));
            item += std::string(" ") + c.accidental->name;
        }
        const int32_t by = chord.yh + s.Trunc(16);
        // The closing bracket is placed from the head, 4 units further out for 'C', while the
        // opening one is placed from xa. An accidental therefore moves only the opening bracket.
        const Ink close = s.Glyph(MainMusicFont, '}', chord.x + s.Trunc(c.head == 'C' ? 34 : 30), by, 0x900000);
        const Ink open = s.Glyph(MainMusicFont, '{', xa - s.Trunc(14), by, 0x900000);
        Ink right = chord.head;
        // The stem of an up-stem note stands at the right of the head, so the closing bracket has
        // to clear both. For 'C' the stem is empty and Add changes nothing.
        right.Add(chord.stem);
        const double labels = staffTop + 100;
        // Drops the leading "{} " from the label: "{} E sharp" is shown as "E sharp".
        s.Label(column - 40, labels - 10, item.substr(3), 0x606060, 6);
        s.Note(item, "step 33", "L", s.Units(Clearance(open, left)), column - 40, labels, GlyphRoom);
        s.Note(item, "step 33", "R", s.Units(Clearance(right, close)), column - 40, labels + 9, GlyphRoom);
        s.Note(item, "step 33", "dy{", s.Units(CentreY(open) - CentreY(chord.head)), column - 40, labels + 18, NoLimit);
        s.Note(item, "step 33", "dy}", s.Units(CentreY(close) - CentreY(chord.head)), column - 40, labels + 27,
               NoLimit);
        column += Column;
    }
}

void ShapeHeads(Sheet &s, double top)
{
    const uint8_t heads[] = {'E', 'D', 'Q', 'o', 'O', 'n', 'P', 'R', 'S', 'T', 'U', 'V',
                             'W', 'X', 'Z', 'M', 'N', 'Y', 't', 'u', 'v', 'w', 'x'};
    constexpr double Column = 42;
    const char *heading = "Heads at the head painter's point (shapes 7 units higher): dx, dy centre right of and below "
                          "the centre of \"E\" (x + 13.5, baseline - 10); grey lines: the stems";
    const auto [staffTop, y, staff] = BeginSection(s, top, heading, 60, std::size(heads) * Column + 20);
    double column = RowLeft + 14;
    for (uint8_t head : heads) {
        const int32_t x = s.Px(column);
        // The same baseline that DrawChord works out for step 34, needed here before the chord
        // exists.
        const int32_t yh = y + s.Rnd(TrebleReference - 340);
        // Marks both stem positions, for stem down and stem up. The lines are drawn before the
        // head so that it lies over them.
        for (double stem : {0.7, 26.3})
            s.Line(x + s.Rnd(stem), yh - s.Rnd(40), x + s.Rnd(stem), yh + s.Rnd(20), 1, Guide);
        const Chord chord = DrawChord(s, staff, x, y, 34, true, head);
        const std::string item = std::string("head ") + char(head);
        const double labels = staffTop + 110;
        s.Label(column, labels - 10, std::string(1, char(head)), 0x606060, 6);
        // Zero means the centre is 13.5 units right of the drawing point; a centre at 15 gives
        // 1.5.
        s.Note(item, "step 34", "dx", s.Units(CentreX(chord.head) - x) - 13.5, column - 4, labels, NoLimit);
        // Measured from the plain baseline, so the 7 units by which shape heads are raised are
        // included in the value.
        s.Note(item, "step 34", "dy", s.Units(CentreY(chord.head) - (chord.yh - s.Rnd(10))), column - 4, labels + 9,
               NoLimit);
        column += Column;
    }
}

void TimeSignatures(Sheet &s, double top)
{
    constexpr double Column = 76;
    const char *heading = "Time signatures 1-12 over 4: gap between the two digits of 10-12, dx numerator centre right "
                          "of the denominator centre";
    const auto [staffTop, y, staff] = BeginSection(s, top, heading, 70, 12 * Column + 40);
    double column = RowLeft + 30;
    for (int number = 1; number <= 12; ++number) {
        const int32_t x = s.Px(column);
        // The two truncated offsets put the numerator's baseline about 40 units below the top line
        // and the denominator's about 81, near the middle and bottom lines.
        const int32_t numerator = y - s.Trunc(65) + s.Trunc(105);
        const int32_t denominator = y - s.Trunc(24) + s.Trunc(105);
        Ink digits;
        Ink first, second;
        if (number >= 10) {
            first = s.Glyph(MainMusicFont, '1', x - s.Trunc(10), numerator);
            // The second digit's offset depends on the digit: with the first one at -10, the
            // drawing points lie 34, 26 and 28 units apart for 10, 11 and 12.
            const int32_t dx = number == 10 ? 24 : number == 11 ? 16 : 18;
            second = s.Glyph(MainMusicFont, uint8_t('0' + number - 10), x + s.Trunc(dx), numerator);
            // The joined ink gives the centre of the whole number, while first and second stay
            // separate for the gap.
            digits = first;
            digits.Add(second);
        } else {
            // The digits 1 and 5 are moved right by 5 and 3 units; the denominator stays at x, so
            // dx shows the effect.
            const int32_t dx = number == 1 ? 5 : number == 5 ? 3 : 0;
            digits = s.Glyph(MainMusicFont, uint8_t('0' + number), x + s.Trunc(dx), numerator);
        }
        const Ink four = s.Glyph(MainMusicFont, '4', x, denominator);
        const std::string item = std::to_string(number) + "/4";
        const double labels = staffTop + 100;
        s.Label(column, labels - 10, item, 0x606060, 6);
        s.Note(item, "staff", "dx", s.Units(CentreX(digits) - CentreX(four)), column, labels, NoLimit);
        // Numbers of one digit leave first and second empty, and their clearance would be
        // infinite.
        if (number >= 10)
            s.Note(item, "staff", "gap", s.Units(Clearance(first, second)), column, labels + 9, NoLimit);
        column += Column;
    }
}

void MainFont(Sheet &s)
{
    s.Title("\"Vanto6\": accidentals, brackets, heads, time signatures",
            "Bracketed accidentals and head brackets as the head painter draws them (stem up, accidental column 1), "
            "the head shapes, and the numbers of the time-signature painter.");
    // The starting heights are set by hand and must leave room for the section above: the last
    // values of the four sections stand at 268, 537, 769 and 979. A taller section means moving
    // the ones below it.
    BracketedAccidentals(s, 70);
    HeadBrackets(s, 330);
    ShapeHeads(s, 590);
    TimeSignatures(s, 800);
}

// ---- Symbol font --------------------------------------------------------------------

void BoxedSymbols(Sheet &s, double top)
{
    constexpr double Column = 130;
    const char *heading = "Arpeggios and vertical signs with the glyph box of codes 38/39 (0, -46, 24, 44): ink edge "
                          "inside the box edge (negative: outside)";
    const auto [staffTop, y, staff] = BeginSection(s, top, heading, 80, 4 * Column + 20);
    double column = RowLeft + 40;
    for (uint8_t code : {38, 39, 40, 41}) {
        // The drawing point lies 45 units below the top line, so the box reaches from 1 unit above
        // the staff to 9 below its bottom line.
        const int32_t n = s.Px(column), k = y + s.Rnd(45);
        s.Frame(n, k - s.Trunc(46), n + s.Trunc(24), k + s.Trunc(44), BoxColour);
        const Ink ink = s.Glyph(SymbolMusicFont, code, n, k, 0x900000);
        const std::string item = "symbol " + std::to_string(code);
        const double labels = staffTop + 110;
        const QRect box = ink.Box();
        s.Label(column, labels - 10, std::to_string(code), 0x606060, 6);
        s.Note(item, "box", "left", s.Units(box.left() - n), column, labels, NoLimit);
        // QRect::right() is the last pixel inside, so the ink's edge is one further. With the box
        // edge at pixel 250 and the last ink pixel at 244, 5 pixels remain, or 0.8 units at 600
        // dpi. The bottom is measured the same way.
        s.Note(item, "box", "right", s.Units(n + s.Trunc(24) - (box.right() + 1)), column, labels + 9, NoLimit);
        s.Note(item, "box", "top", s.Units(box.top() - (k - s.Trunc(46))), column, labels + 18, NoLimit);
        s.Note(item, "box", "bottom", s.Units(k + s.Trunc(44) - (box.bottom() + 1)), column, labels + 27, NoLimit);
        column += Column;
    }
}

void StandingSymbols(Sheet &s, double top, const std::string &title, const std::vector<uint8_t> &codes,
                     double column)
{
    s.Label(RowLeft, top, title, clBlack, 8, true);
    const double baseline = top + 110;
    // One rounded baseline for the whole row, so the heights can be compared between symbols.
    const int32_t y = s.Px(baseline);
    double x = RowLeft + 10;
    s.Line(s.Px(RowLeft), y, s.Px(RowLeft + codes.size() * column), y, 1, Guide);
    for (uint8_t code : codes) {
        const Ink ink = s.Glyph(SymbolMusicFont, code, s.Px(x), y);
        const std::string item = "symbol " + std::to_string(code);
        const double labels = baseline + 20;
        s.Label(x, labels - 10, std::to_string(code), 0x606060, 6);
        s.Note(item, "on the baseline", "h", s.Units(ink.Box().height()), x, labels, NoLimit);
        s.Note(item, "on the baseline", "w", s.Units(ink.Box().width()), x, labels + 9, NoLimit);
        // Together with h this shows how far a symbol hangs below the baseline: h 40 and top 30
        // mean 10 units below it.
        s.Note(item, "on the baseline", "top", s.Units(y - ink.Box().top()), x, labels + 18, NoLimit);
        x += column;
    }
}

void SymbolFont(Sheet &s)
{
    s.Title("\"Vanto6 Symbole\": arpeggios, segni and codas, directions",
            "Symbols drawn at their point as the symbol painter does; h, w: ink height and width, top: ink top above "
            "the baseline.");
    BoxedSymbols(s, 70);
    StandingSymbols(s, 330, "Segno, codas and the ornament-tool signs 119, 120", {100, 101, 107, 108, 119, 120}, 110);
    // The same function with columns twice as wide, since these symbols are lettering.
    StandingSymbols(s, 510, "Directions: the same lettering for all", {102, 103, 104, 105, 106}, 220);
}

}  // namespace

// The order here sets the order of the PNG files, the PDF pages and the rows of the report. The
// name becomes part of the PNG's file name, so it must be unique and fit for a path; width and
// height are in layout units.
const Page Pages[] = {
    {"articulations-1", 760, 1880, ArticulationsA},
    {"articulations-2", 760, 1880, ArticulationsB},
    {"articulations-3", 760, 1580, ArticulationsC},
    {"ornaments", 1000, 1150, GraceAndOrnaments},
    {"clefs", 860, 760, ClefsAndFigures},
    {"vanto6", 1000, 1000, MainFont},
    {"symbole", 1140, 700, SymbolFont},
};
// Taken from the table, so a new page needs no change here or in the loops that use it.
const int PageCount = int(std::size(Pages));
