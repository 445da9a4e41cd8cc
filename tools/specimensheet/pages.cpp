/*
 * Draws three specimen pages, on note values, chords with beams and rests, and marks with slurs
 * and ties, and builds the table of all pages that the program prints. Each page function works
 * down the sheet row by row: it sets a staff position y, writes a label in the left margin, draws
 * the staff, then places chords at hand-chosen x positions through the Engraver it is given.
 * Nothing is kept between pages, so they can be drawn in any order and repeatedly, once per
 * resolution. The furniture pages come from another header and join the others only in the table.
 */
#include "pages.h"

#include "engraver.h"
#include "furniturepages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// At the view zoom of 0.5 these give 794 by 1123 pixels at 96 dpi, which is A4 portrait. Rows are
// placed by fixed numbers, so a new row has to end above 2246 by hand.
constexpr double PageWidth = 1588, PageHeight = 2246;
// Left is where the music starts, not the page edge: staves begin 20 before it, row labels 110
// before it (x = 40) and titles 60 before it. Right is the end of the staves and the place of the
// closing bar line.
constexpr double Left = 150, Right = 1520;

// Builds a one-note chord. Direction 1 is stem up and 2 is stem down; fields not set here keep the
// defaults of ChordSpec, and callers add shape, articulation, grace or small afterwards.
ChordSpec Note(int32_t step, uint8_t code, uint8_t direction, uint8_t accidental = 0)
{
    ChordSpec c;
    c.notes = {{step, accidental}};
    c.valueCode = code;
    c.direction = direction;
    return c;
}

// Takes up the page down to about y = 80, so the first staff of a page has to start well below
// that; the tightest one here is at 170.
void Title(Engraver &e, const std::string &title, const std::string &note)
{
    e.Label(Left - 60, 40, title, 12, true);
    e.Label(Left - 60, 80, note, 7);
}

void ValuesAndShapes(Engraver &e)
{
    Title(e, "Note values and head shapes",
          "Rows: head shapes 0..14. Columns: whole, half, quarter, 8th, 16th, 32nd, 64th, 128th, dotted whole, dotted half, "
          "dotted quarter, dotted 8th, dotted 16th, double-dotted half.");
    // The order has to match the column list in the title above, and the loop bound 14 has to
    // match the count. Code 0 is a real value, the dotted whole, so it can't serve as "no value".
    const uint8_t codes[] = {1, 4, 8, 13, 19, 22, 23, 24, 0, 3, 6, 10, 16, 2};
    for (int shape = 0; shape <= 14; ++shape) {
        // The last row, shape 14, lands at 170 + 135 * 14 = 2060, still inside the page height of
        // 2246.
        const double y = 170 + 135 * shape;
        e.Label(Left - 110, y + 20, "shape " + std::to_string(shape), 7);
        e.Staff(Left - 20, Right, y);
        for (int i = 0; i < 14; ++i) {
            // Alternating between two neighbouring steps puts heads both on a line and in a space
            // in every row; the last column stands at 170 + 97 * 13 = 1431, short of Right.
            ChordSpec c = Note(i % 2 ? 33 : 32, codes[i], 1);
            c.shape = uint8_t(shape);
            e.Chord(Left + 20 + 97 * i, y, c);
        }
        e.BarLine(Right, y);
    }
}

void ChordsBeamsRests(Engraver &e)
{
    Title(e, "Chords, seconds, accidentals, ledger lines, beams and rests",
          "Stems up and down; seconds beside the stem; accidentals in three columns; beamed groups of 8ths to 64ths; "
          "rests of every value.");
    double y = 220;
    e.Label(Left - 110, y + 20, "chords", 7);
    e.Staff(Left - 20, Right, y);
    // The braces fill ChordSpec by position: the notes as step and accidental pairs, then value
    // code, then direction. Steps one apart form a second, so the first entry, 28 and 29, is a
    // quarter-note second with stem up. Reordering the leading fields of ChordSpec would change
    // these entries' meaning.
    const std::vector<ChordSpec> chords = {
        {{{28, 0}, {29, 0}}, 8, 1},
        {{{30, 0}, {31, 0}, {32, 0}}, 8, 1},
        {{{36, 0}, {37, 0}}, 8, 2},
        {{{33, 0}, {34, 0}, {35, 0}}, 4, 2},
        {{{29, 4}, {31, 1}, {33, 0}}, 8, 1},
        {{{35, 2}, {37, 5}, {39, 0}}, 8, 2},
        {{{30, 1}, {32, 5}, {34, 9}}, 4, 1},
        {{{34, 3}, {35, 5}}, 6, 2},
        {{{30, 0}, {34, 0}, {37, 0}}, 1, 1},
        {{{31, 0}, {32, 0}}, 0, 1},
    };
    double x = Left + 40;
    for (const ChordSpec &c : chords) {
        e.Chord(x, y, c);
        x += 130;
    }
    e.BarLine(Right, y);

    y = 480;
    e.Label(Left - 110, y + 20, "ledger lines", 7);
    e.Staff(Left - 20, Right, y);
    const std::vector<ChordSpec> ledgers = {
        Note(40, 8, 2), Note(42, 8, 2), Note(45, 4, 2), Note(47, 13, 2), Note(28, 8, 1), Note(26, 8, 1),
        Note(23, 4, 1), Note(21, 13, 1), Note(42, 1, 1), Note(24, 1, 1),
        {{{41, 0}, {42, 0}, {44, 0}}, 8, 2},
        {{{23, 0}, {24, 0}, {26, 0}}, 8, 1},
    };
    x = Left + 30;
    for (const ChordSpec &c : ledgers) {
        e.Chord(x, y, c);
        x += 110;
    }
    e.BarLine(Right, y);

    y = 760;
    e.Label(Left - 110, y + 20, "beams up", 7);
    e.Staff(Left - 20, Right, y);
    // Pairs steps with value codes by index and gives the whole group one stem direction. The loop
    // runs over steps and reads codes unchecked, so codes needs at least as many entries.
    auto group = [](std::vector<int32_t> steps, std::vector<uint8_t> codes, uint8_t dir) {
        std::vector<ChordSpec> out;
        for (size_t i = 0; i < steps.size(); ++i)
            out.push_back(Note(steps[i], codes[i], dir));
        return out;
    };
    // The list after the group has one entry per note, in the same order, and the direction is
    // given twice: to the notes and to the beam call. Keep both in agreement when changing a
    // group.
    e.Beamed(Left + 20, 60, y, group({30, 32, 31, 33}, {13, 13, 13, 13}, 1), {0, 0, 0, 0}, 1);
    e.Beamed(Left + 290, 60, y, group({30, 31, 32, 33}, {19, 19, 19, 19}, 1), {7, 7, 7, 10}, 1);
    e.Beamed(Left + 560, 55, y, group({29, 31, 30, 32}, {22, 22, 22, 22}, 1), {15, 15, 15, 18}, 1);
    e.Beamed(Left + 820, 55, y, group({29, 30, 31, 32}, {23, 23, 23, 23}, 1), {15, 15, 15, 18}, 1);
    e.Beamed(Left + 1080, 60, y, group({30, 31, 32}, {13, 19, 19}, 1), {0, 7, 10}, 1);
    // A dotted 8th and a 16th fill one quarter; the down-stem row has the mirrored order, 16th
    // first.
    e.Beamed(Left + 1280, 70, y, group({31, 33}, {10, 19}, 1), {0, 13}, 1);
    e.BarLine(Right, y);

    y = 1020;
    e.Label(Left - 110, y + 20, "beams down", 7);
    e.Staff(Left - 20, Right, y);
    e.Beamed(Left + 20, 60, y, group({37, 35, 36, 34}, {13, 13, 13, 13}, 2), {0, 0, 0, 0}, 2);
    e.Beamed(Left + 290, 60, y, group({38, 37, 36, 35}, {19, 19, 19, 19}, 2), {7, 7, 7, 10}, 2);
    e.Beamed(Left + 560, 55, y, group({38, 36, 37, 35}, {22, 22, 22, 22}, 2), {15, 15, 15, 18}, 2);
    e.Beamed(Left + 820, 55, y, group({38, 37, 36, 35}, {19, 19, 22, 22}, 2), {7, 7, 15, 18}, 2);
    e.Beamed(Left + 1080, 70, y, group({36, 34}, {19, 10}, 2), {7, 0}, 2);
    e.Beamed(Left + 1200, 55, y, group({35, 37, 39}, {13, 13, 13}, 2), {0, 0, 0}, 2, 1);
    e.BarLine(Right, y);

    y = 1280;
    e.Label(Left - 110, y + 20, "slanted", 7);
    e.Staff(Left - 20, Right, y);
    e.Beamed(Left + 20, 60, y, group({30, 32, 34, 35}, {13, 13, 13, 13}, 1), {0, 0, 0, 0}, 1, 2);
    e.Beamed(Left + 320, 60, y, group({35, 33, 31, 30}, {19, 19, 19, 19}, 1), {7, 7, 7, 10}, 1, 1);
    e.Beamed(Left + 620, 60, y, group({36, 37, 38}, {13, 13, 13}, 2), {0, 0, 0}, 2, 1);
    e.Beamed(Left + 880, 60, y, group({40, 38, 37, 36}, {19, 19, 19, 19}, 2), {7, 7, 7, 10}, 2, 2);
    e.Beamed(Left + 1150, 55, y, group({29, 30, 31, 32}, {22, 22, 22, 22}, 1), {15, 15, 15, 18}, 1, 2);
    e.BarLine(Right, y);

    y = 1540;
    e.Label(Left - 110, y + 20, "rests", 7);
    e.Staff(Left - 20, Right, y);
    const uint8_t restCodes[] = {1, 0, 4, 3, 8, 6, 5, 13, 10, 19, 16, 22, 20};
    x = Left;
    for (uint8_t code : restCodes) {
        // Each rest gets a span of 100 units and the next starts 105 further on, leaving a gap of
        // 5. The thirteenth span ends at 150 + 12 * 105 + 100 = 1510, just before Right.
        e.Rest(x, x + 100, y, code);
        x += 105;
    }
    e.BarLine(Right, y);

    y = 1800;
    e.Label(Left - 110, y + 20, "small staff", 7);
    e.Staff(Left - 20, Right, y, 0.7);
    x = Left + 30;
    for (uint8_t code : {1, 4, 8, 13, 19, 22, 6, 10}) {
        // Odd codes go to step 40 with stem down, even ones to step 33 with stem up, so the one
        // list covers both directions. Code 13, for example, gives a stem-down 8th on step 40 with
        // accidental 2.
        ChordSpec c = Note(code % 2 ? 40 : 33, code, code % 2 ? 2 : 1, code == 8 ? 1 : code == 13 ? 2 : 0);
        // The reduced staff size is passed to Staff alone; each chord on this row has to be marked
        // small separately.
        c.small = true;
        e.Chord(x, y, c);
        x += 90;
    }
    ChordSpec second{{{30, 0}, {31, 2}, {34, 0}}, 8, 1};
    second.small = true;
    e.Chord(x + 20, y, second);
}

void MarksSlursTies(Engraver &e)
{
    Title(e, "Articulations, tremolo strokes, grace signs, slurs and ties",
          "Articulation codes 1..17 below stem-up notes and above stem-down notes; tremolo 18..21; stem sign 22; "
          "grace and ornament signs 1..23; slurs and ties above and below.");
    for (int row = 0; row < 2; ++row) {
        const double y = 220 + 260 * row;
        const uint8_t dir = row == 0 ? 1 : 2;
        e.Label(Left - 110, y + 20, row == 0 ? "marks below" : "marks above", 7);
        e.Staff(Left - 20, Right, y);
        for (int code = 1; code <= 17; ++code) {
            // Steps 31 and 37 go with stem up and stem down, so the same 17 codes are shown once
            // for each side of the note.
            ChordSpec c = Note(row == 0 ? 31 : 37, 8, dir);
            c.articulation = uint8_t(code);
            e.Chord(Left + 10 + 78 * (code - 1), y, c);
        }
        e.BarLine(Right, y);
    }
    double y = 760;
    e.Label(Left - 110, y + 20, "tremolo", 7);
    e.Staff(Left - 20, Right, y);
    double x = Left + 20;
    for (uint8_t dir : {1, 2}) {
        for (int code = 18; code <= 22; ++code) {
            // Code 22 is the stem sign and gets an 8th; the tremolo codes 18 to 21 get half notes,
            // whose stems carry no flags. x runs on across both directions, giving ten notes in a
            // row.
            ChordSpec c = Note(dir == 1 ? 31 : 37, code == 22 ? 13 : 4, dir);
            c.articulation = uint8_t(code);
            e.Chord(x, y, c);
            x += 120;
        }
    }
    e.BarLine(Right, y);
    // Strokes on flagged stems stand between the head and the flags.
    y = 905;
    e.Label(Left - 110, y + 20, "on flags", 7);
    e.Staff(Left - 20, Right, y);
    x = Left + 20;
    for (uint8_t dir : {1, 2}) {
        for (uint8_t value : {13, 19, 22}) {
            for (int code : {18, 20}) {
                ChordSpec c = Note(dir == 1 ? 31 : 37, value, dir);
                c.articulation = uint8_t(code);
                e.Chord(x, y, c);
                x += 110;
            }
        }
    }
    e.BarLine(Right, y);

    for (int row = 0; row < 2; ++row) {
        y = 1085 + 150 * row;
        e.Label(Left - 110, y + 20, "grace signs", 7);
        e.Staff(Left - 20, Right, y);
        // Row 0 covers codes 1 to 12 and row 1 covers 13 to 23; the min stops the second row one
        // short of a full twelve.
        for (int code = 1 + 12 * row; code <= std::min(23, 12 + 12 * row); ++code) {
            // Varies the main note under the signs: every third code is dotted and codes 1, 5, 9
            // and so on have an accidental. Codes 9 and 21 get both.
            ChordSpec c = Note(33, code % 3 == 0 ? 6 : 8, 1, code % 4 == 1 ? 2 : 0);
            c.grace = uint8_t(code);
            // The remainder restarts the columns on the second row, so code 13 stands under code
            // 1.
            e.Chord(Left + 100 + 112 * ((code - 1) % 12), y, c);
        }
        e.BarLine(Right, y);
    }

    y = 1360;
    e.Label(Left - 110, y + 20, "slurs", 7);
    e.Staff(Left - 20, Right, y);
    // Stem-up notes: slur below; stem-down notes: slur above.
    e.Chord(Left + 20, y, Note(30, 8, 1));
    e.Chord(Left + 260, y, Note(32, 8, 1));
    // Position, step and direction of both end notes are repeated by hand from the two Chord
    // calls, so moving a note means changing its slur too.
    e.Slur(Left + 20, 30, 1, Left + 260, 32, 1, y, 0);
    e.Chord(Left + 360, y, Note(37, 8, 2));
    e.Chord(Left + 600, y, Note(35, 8, 2));
    e.Slur(Left + 360, 37, 2, Left + 600, 35, 2, y, 0);
    e.Chord(Left + 700, y, Note(31, 8, 1));
    e.Chord(Left + 1000, y, Note(34, 8, 1));
    e.Slur(Left + 700, 31, 1, Left + 1000, 34, 1, y, 2);
    e.Chord(Left + 1100, y, Note(33, 8, 1));
    e.Chord(Left + 1180, y, Note(33, 8, 1));
    e.Slur(Left + 1100, 33, 1, Left + 1180, 33, 1, y, 0);
    e.Chord(Left + 1230, y, Note(36, 8, 2));
    e.Chord(Left + 1340, y, Note(34, 8, 2));
    e.Slur(Left + 1230, 36, 2, Left + 1340, 34, 2, y, 3);
    e.BarLine(Right, y);

    y = 1640;
    e.Label(Left - 110, y + 20, "ties", 7);
    e.Staff(Left - 20, Right, y);
    e.Chord(Left + 20, y, Note(31, 4, 1));
    e.Chord(Left + 220, y, Note(31, 8, 1));
    // The tie starts 26 right of the first chord's x and ends 10 left of the second's, so it runs
    // between the heads. The close pair further on, 80 apart, leaves a tie of only 44 units.
    e.Tie(Left + 20 + 26, Left + 220 - 10, 31, 1, y);
    e.Chord(Left + 360, y, Note(37, 4, 2));
    e.Chord(Left + 560, y, Note(37, 8, 2));
    e.Tie(Left + 360 + 26, Left + 560 - 10, 37, 2, y);
    e.Chord(Left + 700, y, Note(33, 8, 1));
    e.Chord(Left + 780, y, Note(33, 8, 1));
    e.Tie(Left + 700 + 26, Left + 780 - 10, 33, 1, y);
    e.Chord(Left + 900, y, {{{30, 0}, {34, 0}}, 4, 1});
    e.Chord(Left + 1100, y, {{{30, 0}, {34, 0}}, 8, 1});
    // A chord needs one Tie call per note; here steps 30 and 34 are tied separately, and only the
    // upper one passes the extra true.
    e.Tie(Left + 900 + 26, Left + 1100 - 10, 30, 1, y);
    e.Tie(Left + 900 + 26, Left + 1100 - 10, 34, 1, y, true);
    e.BarLine(Right, y);
}

}  // namespace

const SpecimenPage SpecimenPages[] = {
    {"values", PageWidth, PageHeight, ValuesAndShapes},
    {"chords", PageWidth, PageHeight, ChordsBeamsRests},
    {"marks", PageWidth, PageHeight, MarksSlursTies},
    {"clefs-keys", FurniturePageWidth, ClefsKeysPageHeight, ClefsAndKeysPage},
    {"bars-repeats", FurniturePageWidth, BarsRepeatsPageHeight, BarsAndRepeatsPage},
    {"symbols-texts", FurniturePageWidth, SymbolsTextsPageHeight, SymbolsAndTextsPage},
};
// Has to be computed here, where the array's size is known; pages.h declares it without a bound,
// so other files can't use sizeof on it. Adding a table entry updates the count by itself.
const int SpecimenPageCount = int(sizeof(SpecimenPages) / sizeof(SpecimenPages[0]));
