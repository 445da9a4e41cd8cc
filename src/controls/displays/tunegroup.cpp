/*
 * Draws a small staff with clef, key signature, time signature, one note and a line of subdivision
 * text. The setters store values and ask for a repaint; Paint reads them all and works from left
 * to right, with g as the running x position from which the time signature, the note and the text
 * are placed. The note's height comes from DiatonicStep, and the staff chosen earlier in Paint
 * decides where ledger lines begin. Music glyphs are letters in the music font, so that font must
 * be selected before any of them is drawn.
 */
#include "controls/displays/tunegroup.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "platform/canvas/digitrow.h"
#include "platform/canvas/surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The key number indexes this table and AccidentalCounts alike, and FlatKey names the same
// numbers, so a change of order must be made in all three. Key 4, for example, is "Eb" with 3
// signs, and flat.
constexpr std::array<const char *, TTuneGroup::KeyCount> KeyNames = {
    "C ", "C#", "Db", "D ", "Eb", "E ", "F ", "F#", "Gb", "G ", "Ab", "A ", "Bb", "H ", "B ", "Cb"};
constexpr std::array<int, TTuneGroup::KeyCount> AccidentalCounts = {0, 7, 5, 2, 3, 4, 1, 6, 6, 1, 4, 3, 2, 5, 5, 7};
// The index is the number given to SetAllValues: 0 is 2/2, 6 is 4/4 and 24 is 12/8.
constexpr std::array<std::array<int, 2>, TTuneGroup::TimeSignatureCount> TimeSignatures = {{
    {2, 2}, {3, 2}, {4, 2}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}, {10, 4},
    {11, 4}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 8},
}};

int PixelsOf(int points)
{
    // Converts at a fixed 96 dots per inch, because the layout in Paint uses fixed pixel
    // positions: 14 points give 19 pixels, 12 points give 16.
    return int(std::lround(points * 96.0 / 72));
}

}  // namespace

// Takes the naming of B or H from the global setting at creation; SetNoteH can replace it for this
// control.
TTuneGroup::TTuneGroup(QWidget *parent) : QWidget(parent), noteH_(NoteBNamedH())
{
    RegisterAccessibleControls();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    resize(80, 80);
}

std::string TTuneGroup::KeyName(int key)
{
    return key >= 0 && key < KeyCount ? KeyNames[size_t(key)] : "";
}

void TTuneGroup::SetNoteH(bool noteH)
{
    noteH_ = noteH;
    update();
}

int TTuneGroup::Accidentals(int key)
{
    return key >= 0 && key < KeyCount ? AccidentalCounts[size_t(key)] : 0;
}

bool TTuneGroup::FlatKey(int key)
{
    // Key 0 has no signs and counts as not flat, which has no effect because its row is empty.
    return key == 2 || key == 4 || key == 6 || key == 8 || key == 10 || key == 12 || key == 15;
}

// Counts white-key steps from pitch 0, seven to an octave, so that one step is one staff position.
// A black key shares the step of the white key below it, except pitch class 10, which takes the
// step above when showKey is false. Pitch 60 gives 5 * 7 + 0 = 35; pitch 70 gives 40 with showKey
// and 41 without.
int TTuneGroup::DiatonicStep(int pitch, bool showKey)
{
    static const int Steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    const int octave = pitch < 0 ? 0 : pitch / 12;
    // Brings negative pitches into 0..11 as well; their octave counts as 0.
    const int pitchClass = ((pitch % 12) + 12) % 12;
    const int step = pitchClass == 10 ? (showKey ? 5 : 6) : Steps[pitchClass];
    return octave * 7 + step;
}

bool TTuneGroup::HasAccidental(int pitch)
{
    const int pitchClass = ((pitch % 12) + 12) % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

void TTuneGroup::SetAllValues(int key, bool spare, int clef, int lineCount, int timeSignature, bool showKey,
                              bool showTime)
{
    // A key outside the table leaves the previous one in place; the time signature below is
    // treated the same way, while the other values are taken as they come.
    if (key >= 0 && key < KeyCount)
        key_ = uint8_t(key);
    spare_ = spare;
    clef_ = clef;
    lineCount_ = lineCount;
    if (timeSignature >= 0 && timeSignature < TimeSignatureCount) {
        timeSignature_ = timeSignature;
        numerator_ = TimeSignatures[size_t(timeSignature)][0];
        denominator_ = TimeSignatures[size_t(timeSignature)][1];
    }
    showKey_ = showKey;
    showTime_ = showTime;
    update();
}

void TTuneGroup::SetDisplay(bool showKeyName, bool showClef, bool showKey, bool showTime, bool keepText)
{
    showKeyName_ = showKeyName;
    showClef_ = showClef;
    showKey_ = showKey;
    showTime_ = showTime;
    // Without keepText the subdivision text is dropped and has to be set again with
    // SetTaktAufteilung.
    if (!keepText)
        subdivision_.clear();
    update();
}

// Pitch -1 means no note: Paint then skips the head, stem, accidental and ledger lines.
void TTuneGroup::SetNote(int pitch, int value, bool stemDown)
{
    pitch_ = pitch;
    value_ = value;
    stemDown_ = stemDown;
    update();
}

void TTuneGroup::SetAllaBreve(bool allaBreve, int sign)
{
    allaBreve_ = allaBreve;
    allaBreveSign_ = sign;
    update();
}

void TTuneGroup::SetTaktAufteilung(const std::string &text)
{
    subdivision_ = text;
    update();
}

void TTuneGroup::UseMusicFont(TWOX_Canvas &canvas)
{
    QFont font(QStringLiteral("Vanto6"));
    font.setPixelSize(PixelsOf(14));
    SetControlFont(canvas, font, Ink());
}

uint32_t TTuneGroup::Ink() const
{
    // Black as the staff is printed, or light on a dark form, which the
    // control shows through.
    const QWidget *owner = parentWidget() ? parentWidget() : this;
    return ReadableOn(0x000000, WinFromColor(owner->palette().color(owner->backgroundRole())));
}

void TTuneGroup::Paint(TWOX_Canvas &canvas)
{
    const uint32_t ink = Ink();
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    // The top bit of the low byte is masked off, so clef numbers that differ in it alone draw the
    // same.
    const int clef = clef_ & 0x7F;

    // e is the right end of the staff lines: 90 with the key name shown, else 570, and 47 more
    // with a time signature.
    int e = 570;
    if (showKeyName_) {
        e = 90;
        QFont font = ControlFont(this->font());
        font.setBold(true);
        SetControlFont(canvas, font, ink);
        // Keys 13 and 14 are the same key under two names; the naming setting decides which one is
        // shown, not the key number.
        const bool majorB = key_ == 13 || key_ == 14;
        canvas.TextOut(1, 32, majorB ? (noteH_ ? "H " : "B ") : KeyName(key_));
    }
    if (showTime_)
        e += 47;
    // Has to come after the key name, whose bold text font would otherwise still be selected for
    // the glyphs below.
    UseMusicFont(canvas);

    // Clefs 9 and 10 have five lines in the upper staff, and lineCount_ sizes their second staff
    // instead.
    const int lines = clef == 9 || clef == 10 ? 5 : lineCount_;
    // Limits for the note's y at which ledger lines start; the line itself lies 33 pixels below
    // that y. With five lines, 25 + 33 = 58 is one line distance under the lowest line at 52, and
    // -11 + 33 = 22 is one above the top line at 28.
    int upper = -11, lower = 25;
    auto line = [&](int y) { canvas.DrawLine(20, y, e, y, ink); };
    switch (lines) {
    case 1: line(34), upper = -5, lower = 7; break;
    case 2: line(28), line(40), upper = -5, lower = 7; break;
    case 3: line(28), line(40), line(52), upper = -5, lower = 7; break;
    case 4:
        for (int y : {28, 34, 40, 46})
            line(y);
        upper = -11, lower = 19;
        break;
    default:
        for (int y : {28, 34, 40, 46, 52})
            line(y);
        break;
    }

    // Stays 0 except for clef 8 on one, two or four lines, where it lifts the subdivision text by
    // 3 pixels.
    int s = 0;
    if (showClef_) {
        auto glyph = [&](int x, int y, const char *code) { canvas.TextOut(x, y, code); };
        // The second staff starts at y = 75, 47 pixels below the first, with the same line
        // distance of 6.
        auto secondStaff = [&](int count) {
            for (int i = 0; i < count; ++i)
                line(75 + 6 * i);
        };
        switch (clef) {
        case 0: glyph(22, 10, "="); break;
        case 1: glyph(22, 10, "="), secondStaff(5), glyph(22, 61, "<"); break;
        case 2: glyph(22, 14, "<"); break;
        case 3: glyph(22, 10, "="), glyph(24, 33, ">"); break;
        case 4: glyph(22, 10, "="), glyph(29, -22, ">"); break;
        case 5: glyph(22, 14, "<"), glyph(24, 20, ">"); break;
        case 6: glyph(22, 16, "?"); break;
        case 7: glyph(22, 10, "?"); break;
        case 8:
            if (lineCount_ == 1 || lineCount_ == 2 || lineCount_ == 4) {
                s = 3;
                glyph(24, lineCount_ == 4 ? 8 : 6, "@");
            } else {
                glyph(24, 10, "@");
            }
            break;
        case 9: glyph(22, 10, "="), secondStaff(lineCount_ + 1), glyph(22, 72, ";"); break;
        case 10: glyph(22, 14, "<"), secondStaff(lineCount_ + 1), glyph(22, 72, ";"); break;
        case 11: glyph(22, 20, ";"); break;
        default: break;
        }
    }

    const int n = Accidentals(key_);
    if (showKey_) {
        if (clef == 8 || clef > 10) {
            // Clears the member itself, so the steps below also do without the shift of g and the
            // note's accidental. It stays cleared until SetAllValues or SetDisplay sets it again.
            showKey_ = false;
        } else {
            const bool flats = FlatKey(key_);
            auto row = [&](int flatY, int sharpY) {
                if (flats)
                    canvas.DrawFlatRow(44, flatY, n, 0.3, true);
                else if (clef == 7)
                    canvas.DrawSharpRowAlt(44, sharpY, n, 0.3, true);
                else
                    canvas.DrawSharpRow(44, sharpY, n, 0.3, true);
            };
            switch (clef) {
            // With clef 1 the signs are written on both staves.
            case 1: row(8 - s, -s), row(61 - s, 54 - s); break;
            case 2:
            case 5:
            case 10: row(15 - s, -s); break;
            case 6: row(12 - s, -s); break;
            case 7: row(5 - s, -s); break;
            default: row(8 - s, -s); break;
            }
        }
    }

    int g = 44;
    if (showTime_) {
        // The signature stands clear of the key signature's last sign.
        if (showKey_)
            g += n > 0 ? int(std::nearbyint(n * 26 * 0.3)) - 4 : int(std::nearbyint(-26 * 0.3));
        // Centred on the staff's middle: between the lines of a one- or
        // two-line staff, on the middle line of three, four and five.
        const int lift = lines == 1 || lines == 2 ? -6 : lines == 4 ? -3 : 0;
        if (allaBreve_) {
            const char *sign = allaBreveSign_ != 0 ? "A" : "B";
            canvas.TextOut(g + 10, 10 + lift, sign);
            if (clef == 1)
                canvas.TextOut(g + 10, 60 + lift, sign);
        } else {
            // Numerator and denominator of any number of digits, each
            // centred on the wider of the two, the digits a little apart (a
            // 1 reaches beyond its advance); what follows moves right by
            // the width beyond one digit.
            constexpr int digitGap = 2;
            auto digitsWidth = [&](const std::string &digits) { return DigitRowWidth(canvas, digits, digitGap); };
            auto digitsOut = [&](int x, int y, const std::string &digits) {
                DrawDigitRow(canvas, x, y, digits, digitGap);
            };
            const std::string top = std::to_string(numerator_), bottom = std::to_string(denominator_);
            const int topWidth = digitsWidth(top), bottomWidth = digitsWidth(bottom);
            const int width = std::max(topWidth, bottomWidth);
            // The denominator's height comes first in the arguments. A denominator of 0 or less is
            // not drawn, though its width still counts in the centring.
            auto signature = [&](int denominatorY, int numeratorY) {
                if (denominator_ > 0)
                    digitsOut(g + 7 + (width - bottomWidth) / 2, denominatorY + lift, bottom);
                digitsOut(g + 7 + (width - topWidth) / 2, numeratorY + lift, top);
            };
            signature(16, 4);
            if (clef == 1)
                signature(64, 52);
            const int oneDigit = std::max(canvas.TextWidth(top.substr(0, 1)), canvas.TextWidth(bottom.substr(0, 1)));
            g += std::max(0, width - oneDigit);
        }
    }

    if (pitch_ != -1) {
        // One step is 3 pixels, half a line distance, and higher notes have a smaller y. Pitch 60
        // gives 130 - 3 * 35 = 25.
        const int y = 130 - 3 * DiatonicStep(pitch_, showKey_);
        struct TNoteGlyph {
            const char *Code;
            int Dy;
        };
        // Dy evens out the heights of the glyphs. Entry 11 has no head, but its stem and ledger
        // lines are still drawn; values outside 1..14 use entry 0.
        static const TNoteGlyph Glyphs[15] = {{"E", 0},  {"Q", -2}, {"O", -2}, {"P", -3}, {"T", -2},
                                              {"S", -3}, {"R", -3}, {"M", -3}, {"U", -2}, {"V", -2},
                                              {"W", -2}, {"", 0},   {"Y", -2}, {"X", -2}, {"Z", -2}};
        const TNoteGlyph glyph = value_ >= 1 && value_ <= 14 ? Glyphs[value_] : Glyphs[0];
        if (glyph.Code[0] != '\0')
            canvas.TextOut(g + 24, y + glyph.Dy, glyph.Code);
        const bool accidental = showKey_ && HasAccidental(pitch_);
        if (accidental)
            canvas.TextOut(g + 15, y + 6, "G");
        // A downward stem hangs from the left edge of the head, an upward one rises from the right
        // edge, 8 pixels further on.
        if (stemDown_)
            canvas.DrawLine(g + 24, y + 33, g + 24, y + 53, ink);
        else
            canvas.DrawLine(g + 32, y + 13, g + 32, y + 35, ink);
        // With an accidental the ledger lines start 10 pixels further left, so that they run
        // through the sign as well.
        const int from = accidental ? g + 12 : g + 22, to = g + 36;
        // One line at the limit and one more for every 6 pixels beyond it: y = 25 on five lines
        // draws one at 58, y = 31 adds another at 64. A note in the space below the last line adds
        // none, as the division rounds down.
        if (y >= lower)
            for (int i = 0; i < (y - lower) / 6 + 1; ++i)
                canvas.DrawLine(from, lower + 33 + 6 * i, to, lower + 33 + 6 * i, ink);
        if (y <= upper)
            for (int i = 0; i < (upper - y) / 6 + 1; ++i)
                canvas.DrawLine(from, upper + 33 - 6 * i, to, upper + 33 - 6 * i, ink);
    }

    // Selects its own text font, replacing the music font, so music glyphs have to be drawn before
    // this. Its x follows g and so moves right with wide signatures.
    if (!subdivision_.empty()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(PixelsOf(12));
        font.setBold(true);
        SetControlFont(canvas, font, ink);
        canvas.TextOut(g + 28, 31 - s, subdivision_);
    }
}

void TTuneGroup::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}
