// Keyboard.ini: keyboards, keys and hot keys; the piano and accordion
// assignments of the key rows; key states and the drawing of a key.
#include "notation/computerkeyboard.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/deffile.h"
#include "notation/harmonicalayout.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cctype>
#include <exception>
#include <string_view>

namespace {

constexpr uint32_t KeyPenColour = 11776947;
constexpr uint32_t KeyLabelColour = 0x000000;
constexpr uint32_t BlackKeyLabelColour = 0xFFFFFF;
// Blue is the high byte of a colour value and red the low one, so 0x0000FF is red.
constexpr uint32_t SamePitchLabelColour = 0x0000FF;
constexpr int32_t KeyLabelFontHeight = 18;
// Height of one key row. It also scales Key.row and key.height on loading and numbers the
// accordion rows in SetupLayout, so keys are found by Y being an exact multiple of it.
constexpr int32_t KeyRowPixels = 40;

// The hot-key names of Keyboard.ini, by command 1..19.
constexpr std::array<std::string_view, HotKeyCount> HotKeyNames = {
    "hotkey.NoteGanze=",  "hotkey.NoteHalbe=",     "hotkey.Note4tel=",       "hotkey.Note8tel=",
    "hotkey.Note16tel=",  "hotkey.Note32tel=",     "hotkey.Punktiert=",      "hotkey.Triole=",
    "hotkey.ZugDruck=",   "hotkey.GoToBack=",      "hotkey.GoToNext=",       "hotkey.GoToBarStart=",
    "hotkey.SelectDeselect=", "hotkey.PlayFromCurser=", "hotkey.Delete=",    "hotkey.undo=",
    "hotkey.CleanUp=",    "hotkey.OctaveDown=",    "hotkey.OctaveUp=",
};

// Finds the key anywhere in the line, so indentation before it does not matter. The casts keep
// bytes above 127 from reaching std::tolower as negative values.
bool KbContainsNoCase(std::string_view line, std::string_view key)
{
    return std::search(line.begin(), line.end(), key.begin(), key.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           }) != line.end();
}

bool KbStartsWith(std::string_view line, std::string_view prefix)
{
    // substr stops at the end of the line, so a line shorter than the prefix compares unequal
    // instead of throwing.
    return line.substr(0, prefix.size()) == prefix;
}

// The text after the first "="; empty without one.
std::string KbValueText(std::string_view line)
{
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

// A value that is not wholly a whole number ("abc", "3l7", "1.5"): the line
// is skipped and named with the reason.
class TKbSkipLine : public std::exception {
public:
    explicit TKbSkipLine(std::string reason) : Reason(std::move(reason)) {}
    std::string Reason;
};

// Reads the number after "=" and scales it to pixels, e.g. "Key.row=2" with factor 40 gives 80.
// Both kinds of failure leave as TKbSkipLine, which LoadFromLines catches line by line, so one bad
// value costs one line and not the rest of the file.
int32_t KbNumber(std::string_view line, int32_t factor)
{
    std::string value = KbValueText(line);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    try {
        // Multiplied in 64 bits, so the range check sees the true product: with factor 40 the
        // value 53687091 still fits (2147483640), 53687092 does not.
        const int64_t scaled = int64_t(StrToInt32(value)) * factor;
        if (scaled < INT32_MIN || scaled > INT32_MAX)
            throw ERangeError(ErrorText(14680, "Der Wert %1 liegt nicht im Bereich %2 bis %3", value,
                                        std::to_string(INT32_MIN / factor), std::to_string(INT32_MAX / factor)));
        return int32_t(scaled);
    } catch (const ERangeError &error) {
        throw TKbSkipLine(error.what());
    } catch (const EConvertError &) {
        throw TKbSkipLine(ErrorText(14190, "„%1“ ist keine ganze Zahl", CodePageToUtf8(value)));
    }
}

// The piano's rows: white keys along the second row from the bottom, black
// keys in the row above it, each over the gap between its two white keys.
constexpr int32_t PianoWhiteRow = 40;
constexpr int32_t PianoBlackRow = 80;
// Twelve white keys run from C to the G an octave and a half above it, 19 semitones. The upper
// limit of the base note, 106, depends on this count: 106 + 19 = 125 stays below the MIDI maximum
// of 127.
constexpr int PianoWhiteKeys = 12;
// The key at the place of the US Z: the piano's lowest C on every layout
// (key codes name the US key at each place).
constexpr int32_t PianoFirstKeyCode = 90;
// Semitones above C of the white keys of an octave.
constexpr int WhiteSteps[7] = {0, 2, 4, 5, 7, 9, 11};

// ---- Drawing ----

void DrawKeyArrow(TWOX_Canvas &canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t ink)
{
    canvas.DrawLine(x1, y1, x2, y2, ink);
    // The head strokes run back against the direction of the line, 5 pixels long and 4 to either
    // side. A line with any horizontal part gets the head of a horizontal arrow, so the arrows
    // have to be level or upright.
    const int32_t dx = x2 > x1 ? -5 : x2 < x1 ? 5 : 0;
    const int32_t dy = y2 > y1 ? -5 : y2 < y1 ? 5 : 0;
    if (dx != 0) {
        canvas.DrawLine(x2, y2, x2 + dx, y2 - 4, ink);
        canvas.DrawLine(x2, y2, x2 + dx, y2 + 4, ink);
    } else {
        canvas.DrawLine(x2, y2, x2 - 4, y2 + dy, ink);
        canvas.DrawLine(x2, y2, x2 + 4, y2 + dy, ink);
    }
}

std::string KbLowerWord(std::string_view word)
{
    std::string lower(word);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The note-value glyphs of the music-symbol font by word.
const char *NoteWordGlyph(std::string_view word)
{
    static constexpr std::pair<std::string_view, const char *> glyphs[] = {
        {"ganze", "_"}, {"halbe", "]"}, {"4-tel", "["}, {"8-tel", "?"}, {"16-tel", "<"}, {"32-tel", ";"},
    };
    for (const auto &[name, glyph] : glyphs)
        if (word == name)
            return glyph;
    return nullptr;
}

void DrawSecondLine(TWOX_Canvas &canvas, std::string_view word, int32_t left, int32_t bottom, int32_t top,
                    int32_t length, uint32_t ink)
{
    // Symbol words are compared with regard to case.
    if (word == "enter") {
        DrawKeyArrow(canvas, left + length - 8, bottom - 28, left + length - 8, bottom - 18, ink);
        DrawKeyArrow(canvas, left + length - 8, bottom - 18, left + length - 28, bottom - 18, ink);
        return;
    }
    if (word == "backspace") {
        DrawKeyArrow(canvas, left + 30, bottom - 18, left + 10, bottom - 18, ink);
        return;
    }
    if (word == "shift" || word == "keyup") {
        const int32_t x = left + (word == "shift" ? 10 : 20);
        DrawKeyArrow(canvas, x, bottom - 8, x, bottom - 20, ink);
        return;
    }
    if (word == "keyleft") {
        DrawKeyArrow(canvas, left + 28, bottom - 20, left + 12, bottom - 20, ink);
        return;
    }
    if (word == "keyright") {
        DrawKeyArrow(canvas, left + 12, bottom - 20, left + 28, bottom - 20, ink);
        return;
    }
    if (word == "keydown") {
        DrawKeyArrow(canvas, left + 20, bottom - 28, left + 20, bottom - 12, ink);
        return;
    }
    // Unlike the symbol words above, the note words are lowered first, so "Ganze" and "ganze" give
    // the same glyph.
    if (const char *glyph = NoteWordGlyph(KbLowerWord(word))) {
        // The chord font stays selected afterwards. That works because this is the last text drawn
        // on a key and Draw selects the label font anew for the next one.
        canvas.SetFont("Vanto5a Chords", 24, ink, 0);
        const int32_t mode = canvas.SetBkMode(1);
        canvas.TextOut(left + 13, top + 5, glyph);
        canvas.SetBkMode(mode);
        return;
    }
    canvas.TextOut(left + 3, top + 21, word);
}

} // namespace

// The colour of a key is also its state, and this is the transition table. An ordinary or hot key
// goes down on press and up on release; a piano key toggles its latch on press, ignores release
// and is unlatched by reset. A second press before the release leaves an ordinary key as it is but
// flips a piano key back. Colours outside the table pass unchanged.
uint32_t ChangedKeyColour(uint32_t colour, int change)
{
    switch (change) {
    case kchPress:
        switch (colour) {
        case kcOrdinaryUp: return kcOrdinaryPressed;
        case kcHotKeyUp: return kcHotKeyPressed;
        case kcWhiteUnlatched: return kcWhiteLatched;
        case kcWhiteLatched: return kcWhiteUnlatched;
        case kcBlackUnlatched: return kcBlackLatched;
        case kcBlackLatched: return kcBlackUnlatched;
        default: return colour;
        }
    case kchRelease:
        switch (colour) {
        case kcOrdinaryPressed: return kcOrdinaryUp;
        case kcHotKeyPressed: return kcHotKeyUp;
        default: return colour;
        }
    case kchReset:
        switch (colour) {
        case kcOrdinaryPressed: return kcOrdinaryUp;
        case kcHotKeyPressed: return kcHotKeyUp;
        case kcWhiteLatched: return kcWhiteUnlatched;
        case kcBlackLatched: return kcBlackUnlatched;
        default: return colour;
        }
    default: return colour;
    }
}

// ---- TKeyObj ----

void TKeyObj::Draw(TWOX_Canvas &canvas, int32_t offset, bool pianoLayout, int change)
{
    // The new state is stored before painting, so a key is drawn in the state that the change
    // leads to, and drawing with a change other than kchNone alters the key.
    Colour = ChangedKeyColour(Colour, change);
    const int32_t left = offset + X;
    // Y counts upwards from the base line while canvas coordinates grow downwards, hence the
    // subtraction.
    const int32_t bottom = KeyboardBaseLine - Y;
    const int32_t top = bottom - Height;
    const int32_t right = left + Length;
    canvas.SetBrush(0, Colour);
    canvas.SetPen(1, 0, KeyPenColour);
    // 41 is one pixel more than a single row: a key with key.height=2 (80 pixels) and key.length=5
    // (50 pixels) takes the stepped outline, a wide key of one row such as the space bar does not.
    if (Length >= 41 && Height >= 41) {
        // The two-row Enter key: its upper part reaches further left.
        const int32_t upperLeft = left - 10;
        const TPoint outline[] = {{left + 3, bottom},       {right - 3, bottom},       {right, bottom - 3},
                                  {right, top + 3},          {right - 3, top},          {upperLeft + 3, top},
                                  {upperLeft, top + 3},      {upperLeft, bottom - KeyRowPixels},
                                  {left, bottom - KeyRowPixels}, {left, bottom - 3}};
        canvas.Polygon(outline);
    } else {
        const TPoint outline[] = {{left + 3, bottom}, {right - 3, bottom}, {right, bottom - 3}, {right, top + 3},
                                  {right - 3, top},   {left + 3, top},     {left, top + 3},     {left, bottom - 3}};
        canvas.Polygon(outline);
    }
    // Labels black, on a piano's black key white.
    const uint32_t ink = Colour == kcBlackUnlatched ? BlackKeyLabelColour : KeyLabelColour;
    // Selected for each key, since the key drawn before may have left the chord font on the
    // canvas.
    canvas.SetFont("Arial", 10, ink, 0);
    canvas.SetFontHeight(KeyLabelFontHeight);
    const int32_t mode = canvas.SetBkMode(1);
    // A one-character label is red on an accordion button with one pitch both ways.
    const bool samePitch = !pianoLayout && FirstPitch[0] != 0 && FirstPitch[0] == SecondPitch[0];
    // Puts the ink colour back after the character, so the other line of a two-line label does not
    // turn red with it.
    auto oneCharacter = [&](std::string_view text, int32_t y) {
        canvas.SetFontColor(text.size() == 1 && samePitch ? SamePitchLabelColour : ink);
        canvas.TextOut(left + 3, y, text);
        canvas.SetFontColor(ink);
    };
    const std::string_view text = Text;
    if (text.size() <= 1) {
        if (!text.empty())
            oneCharacter(text, top + 4);
    } else {
        const size_t slash = text.find('\\');
        // A backslash splits the label into an upper and a lower line: "1\!" has "1" above and "!"
        // below. With an empty upper part, as in "\enter", just the lower line shows. A longer
        // label without a backslash goes to the lower line as a whole.
        if (slash != std::string_view::npos && text.size() >= 3) {
            canvas.TextOut(left + 3, top + 4, text.substr(0, slash));
            const std::string_view second = text.substr(slash + 1);
            if (second.size() == 1)
                oneCharacter(second, top + 21);
            else
                DrawSecondLine(canvas, second, left, bottom, top, Length, ink);
        } else {
            DrawSecondLine(canvas, text, left, bottom, top, Length, ink);
        }
    }
    canvas.SetBkMode(mode);
}

// ---- TKeyboardObj ----

int32_t TKeyboardObj::Offset() const
{
    if (!owner_)
        return 0;
    return IsNumberBlock() ? owner_->NumBlockX : owner_->MainKeyboardX;
}

// Finds the first key of the row in list order and counts on from there, position 0 being that
// key. It therefore relies on the keys of a row following one another from left to right in the
// definition file. A negative position, an unknown row or an index past the last key gives null.
TKeyObj *TKeyboardObj::KeyAtRow(int32_t row, int position) const
{
    for (int i = 0; i < KeyCount(); ++i)
        if (Key(i)->Y == row) {
            const int index = i + position;
            return position >= 0 && index < KeyCount() ? Key(index) : nullptr;
        }
    return nullptr;
}

// The two pitches are set independently: one outside 0 to 255 is left as it was while the other is
// still stored. An unknown key or layer is ignored, so SetupLayout need not know how many keys a
// row has.
void TKeyboardObj::SetKeyPitch(int32_t row, int position, int layer, int first, int second)
{
    if (layer < 0 || layer >= KeyLayers)
        return;
    if (TKeyObj *key = KeyAtRow(row, position)) {
        if (first >= 0 && first <= 255)
            key->FirstPitch[size_t(layer)] = uint8_t(first);
        if (second >= 0 && second <= 255)
            key->SecondPitch[size_t(layer)] = uint8_t(second);
    }
}

void TKeyboardObj::SetKeyColour(int32_t row, int position, uint32_t colour)
{
    if (TKeyObj *key = KeyAtRow(row, position))
        key->Colour = colour;
}

// Gives the keys their colours and pitches for the piano (null) or for an accordion. It starts by
// wiping the colours and the pitches of all layers, which also drops latches and the marks of
// MarkHotKeys, so hot keys have to be marked again after it.
void TKeyboardObj::SetupLayout(const THarmonicaLayout *accordion)
{
    for (int i = 0; i < KeyCount(); ++i) {
        TKeyObj &key = *Key(i);
        key.Colour = kcOrdinaryUp;
        key.FirstPitch.fill(0);
        key.SecondPitch.fill(0);
    }
    PianoLayout = false;
    if (!accordion) {
        for (const TPianoKey &piano : PianoKeys())
            piano.Key->Colour = piano.Black ? kcBlackUnlatched : kcWhiteUnlatched;
        PianoLayout = true;
        AssignPianoPitches(BaseNote);
        return;
    }
    // UpdateRowBounds changes the layout it is called on, so the caller's const layout is left
    // alone.
    THarmonicaLayout layout = *accordion;   // the row bounds are worked out on a copy
    layout.UpdateRowBounds();
    const int rows = std::min(layout.nDiskantRow, 4);
    for (int r = 1; r <= rows; ++r) {
        const int32_t o = layout.RowOffset[size_t(r - 1)];
        int32_t k = 0, s = 0;
        // Each row's first key takes the row's first button with a pitch.
        switch (r) {
        case 1: k = 6 - o, s = 7 - o; break;
        case 2: k = 5 - o, s = 6 - o; break;
        case 3: k = s = 6 - o; break;
        default: k = 6 - o, s = 5 - o; break;
        }
        // k is the key position and s the button number just before the first assigned pair.
        // Example for row 1 with offset 5: k = 1 and s = 2, so button 3 lands on position 2,
        // button 4 on position 3 and so on. The lower bounds keep position 0, the first key of the
        // row, without a button and make 2 the lowest button assigned.
        k = std::max(k, 0);
        s = std::max(s, 1);
        const int32_t buttons = layout.RowLast[size_t(r - 1)];
        for (int32_t j = 1; j <= buttons; ++j) {
            // Button numbers can run ahead of j by s, so RowLast alone does not bound them; the
            // break keeps Pull and Push within the treble buttons.
            const int32_t e = k + j, b = s + j;
            if (b > HarmonicaTrebleButtons)
                break;
            // Pull goes into the first pitch and push into the second. PitchOfKey and
            // CollectLatchedKeys rely on this: direction true means pull.
            const int pull = layout.Pull(r, b), push = layout.Push(r, b);
            if (e <= 12) {
                SetKeyColour(KeyRowPixels * r, e, kcWhiteUnlatched);
                SetKeyPitch(KeyRowPixels * r, e, 0, pull, push);
            } else if (r == 1) {
                // Row 1 has one more place beyond position 12: position 7 of the bottom row, at Y
                // 0.
                SetKeyColour(0, 7, kcWhiteUnlatched);
                SetKeyPitch(0, 7, 0, pull, push);
            }
        }
    }
}

// Pairs keys with semitone steps above the base note. It works from key positions and the Z key
// code alone, not from colours or pitches, so SetupLayout can use it for colouring and
// AssignPianoPitches for tuning and both get the same keys. The list is empty when the white row
// is too short.
std::vector<TKeyboardObj::TPianoKey> TKeyboardObj::PianoKeys() const
{
    std::vector<TKeyObj *> row, above;
    for (int i = 0; i < KeyCount(); ++i) {
        if (Key(i)->Y == PianoWhiteRow)
            row.push_back(Key(i));
        else if (Key(i)->Y == PianoBlackRow)
            above.push_back(Key(i));
    }
    // From the Z place, else from the row's second key (its first is Shift).
    size_t first = 1;
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i]->HasCode(PianoFirstKeyCode)) {
            first = i;
            break;
        }
    std::vector<TPianoKey> keys;
    if (first >= row.size())
        return keys;
    const size_t whites = std::min<size_t>(PianoWhiteKeys, row.size() - first);
    // White key 8, counted from 0, is the D of the second octave: 12 * 1 + 2 = 14.
    auto stepOf = [](size_t white) { return int(12 * (white / 7) + WhiteSteps[white % 7]); };
    for (size_t w = 0; w < whites; ++w) {
        keys.push_back({row[first + w], stepOf(w), false});
        // A black key belongs between two whites that are two semitones apart; E to F and B to C
        // are one apart and get none. The last white key has no right neighbour to measure
        // against.
        if (w + 1 == whites || stepOf(w + 1) - stepOf(w) != 2)
            continue;
        // The black key stands over the gap between its two white keys, as on a piano.
        const int32_t gap = row[first + w + 1]->X;
        TKeyObj *black = nullptr;
        int32_t nearest = INT32_MAX;
        for (TKeyObj *key : above) {
            // The key must reach over the gap on both sides; one that just touches it with an edge
            // does not count.
            if (key->X >= gap || key->X + key->Length <= gap)
                continue;
            // Twice the distance between the centre of the key and the gap, doubled to stay in
            // whole numbers. With the gap at 100, a key at 85 of length 40 has its centre at 105
            // and gives |200 - 210| = 10.
            const int32_t off = std::abs(2 * gap - (2 * key->X + key->Length));
            if (off < nearest)
                black = key, nearest = off;
        }
        if (black)
            keys.push_back({black, stepOf(w) + 1, true});
    }
    return keys;
}

// Both pitches are equal because a piano key sounds the same in either direction. Colours are
// untouched, so latched keys stay latched and take the new pitch.
void TKeyboardObj::AssignPianoPitches(int32_t base)
{
    base = std::clamp(base, 0, 106);
    for (const TPianoKey &piano : PianoKeys()) {
        piano.Key->FirstPitch[0] = uint8_t(base + piano.Step);
        piano.Key->SecondPitch[0] = uint8_t(base + piano.Step);
    }
}

// Delta is in semitones, not octaves. The base is held within 0 to 106, so 100 + 12 ends at 106.
// PianoLayout is not consulted: on an accordion layout this would overwrite button pitches, so
// call it for the piano only.
void TKeyboardObj::ShiftOctave(int32_t delta)
{
    BaseNote = std::clamp(BaseNote + delta, 0, 106);
    AssignPianoPitches(BaseNote);
}

uint8_t TKeyboardObj::PitchOfKey(int32_t code, bool direction) const
{
    for (int i = 0; i < KeyCount(); ++i) {
        const TKeyObj &key = *Key(i);
        // A first pitch of 0 means that the key has no note. Such a key is passed over, so a later
        // key with the same code can still answer; 0 is returned when none does.
        if (key.HasCode(code) && key.FirstPitch[0] != 0)
            return direction ? key.FirstPitch[0] : key.SecondPitch[0];
    }
    return 0;
}

// Gathers the latched keys that have a pitch, in list order, and stops at MaxLatchedKeys; further
// latched keys are left out of the result but stay latched.
std::vector<TLatchedKey> TKeyboardObj::CollectLatchedKeys(bool direction) const
{
    std::vector<TLatchedKey> keys;
    for (int i = 0; i < KeyCount() && int(keys.size()) < MaxLatchedKeys; ++i) {
        const TKeyObj &key = *Key(i);
        if (!key.Latched() || key.FirstPitch[0] == 0)
            continue;
        TLatchedKey item;
        item.Pitch = direction ? key.FirstPitch[0] : key.SecondPitch[0];
        item.Direction = direction ? 1 : 0;
        // Rows at Y 0 and 40 share class 0, which fits the extra button of accordion row 1 that
        // SetupLayout puts on the bottom row.
        item.RowClass = key.Y <= 40 ? 0 : key.Y <= 80 ? 1 : key.Y <= 120 ? 2 : 3;
        keys.push_back(item);
    }
    return keys;
}

// Recolours the first key that has the code of a command in use. From then on ChangedKeyColour
// treats it as a hot key, so a piano key marked here goes down and up instead of latching. Run it
// after SetupLayout, which resets the colours.
void TKeyboardObj::MarkHotKeys(const TKeyboardList &list)
{
    for (const THotKeyEntry &entry : list.HotKeys)
        if (entry.Command != 0)
            if (TKeyObj *key = FirstKeyOfCode(entry.KeyCode))
                key->Colour = kcHotKeyUp;
}

TKeyObj *TKeyboardObj::FirstKeyOfCode(int32_t code) const
{
    for (int i = 0; i < KeyCount(); ++i)
        if (Key(i)->HasCode(code))
            return Key(i);
    return nullptr;
}

void TKeyboardObj::DrawKey(TWOX_Canvas &canvas, TKeyObj &key, int change)
{
    // The number block does not count as a piano even when PianoLayout is set, so a one-character
    // label there may turn red.
    key.Draw(canvas, Offset(), !IsNumberBlock() && PianoLayout, change);
}

void TKeyboardObj::Draw(TWOX_Canvas &canvas)
{
    for (int i = 0; i < KeyCount(); ++i)
        DrawKey(canvas, *Key(i), kchNone);
}

void TKeyboardObj::PressKeyCode(TWOX_Canvas &canvas, int32_t code)
{
    if (TKeyObj *key = FirstKeyOfCode(code))
        DrawKey(canvas, *key, kchPress);
}

void TKeyboardObj::ReleaseKeyCode(TWOX_Canvas &canvas, int32_t code)
{
    if (TKeyObj *key = FirstKeyOfCode(code))
        DrawKey(canvas, *key, kchRelease);
}

void TKeyboardObj::ResetLatchedKeys(TWOX_Canvas &canvas)
{
    for (int i = 0; i < KeyCount(); ++i)
        if (Key(i)->Latched())
            DrawKey(canvas, *Key(i), kchReset);
}

// Also sets CurrentKey, to null on a miss, and the drag and release methods work on that key. The
// point is relative to the left edge of the keyboard and measured upwards from the base line,
// unlike the canvas point that Contains takes.
TKeyObj *TKeyboardObj::KeyAt(int32_t x, int32_t y)
{
    CurrentKey = nullptr;
    for (int i = 0; i < KeyCount(); ++i) {
        TKeyObj &key = *Key(i);
        // Left and right edges both belong to the key, so on a border between two neighbours the
        // one earlier in the list wins. The upper edge is excluded and belongs to the row above.
        if (key.X <= x && x <= key.X + key.Length && key.Y <= y && y < key.Y + key.Height) {
            CurrentKey = &key;
            break;
        }
    }
    return CurrentKey;
}

TKeyObj *TKeyboardObj::PressAt(TWOX_Canvas &canvas, int32_t x, int32_t y)
{
    if (TKeyObj *key = KeyAt(x, y)) {
        DrawKey(canvas, *key, kchPress);
        return key;
    }
    return nullptr;
}

// Moves a press from the current key to the one under the pointer. It searches by itself because
// KeyAt would clear CurrentKey over a gap; there, or on the same key, nothing changes and the old
// key stays pressed.
void TKeyboardObj::DragTo(TWOX_Canvas &canvas, int32_t x, int32_t y)
{
    TKeyObj *old = CurrentKey;
    if (!old)
        return;
    TKeyObj *key = nullptr;
    for (int i = 0; i < KeyCount() && !key; ++i) {
        TKeyObj &k = *Key(i);
        if (k.X <= x && x <= k.X + k.Length && k.Y <= y && y < k.Y + k.Height)
            key = &k;
    }
    if (!key || key == old)
        return;
    DrawKey(canvas, *key, kchPress);
    // Reset instead of release: a release would leave a piano key latched, and each key passed in
    // the drag would keep sounding.
    DrawKey(canvas, *old, kchReset);
    CurrentKey = key;
}

// A piano key keeps its latch here, and CurrentKey stays set. ResetCurrent is the counterpart that
// unlatches the key and forgets it.
void TKeyboardObj::ReleaseCurrent(TWOX_Canvas &canvas)
{
    if (CurrentKey)
        DrawKey(canvas, *CurrentKey, kchRelease);
}

void TKeyboardObj::ResetCurrent(TWOX_Canvas &canvas)
{
    if (CurrentKey)
        DrawKey(canvas, *CurrentKey, kchReset);
    CurrentKey = nullptr;
}

bool TKeyboardObj::Contains(int32_t x, int32_t y) const
{
    const int32_t offset = Offset();
    // Width and Height are the furthest key edges found while loading, so gaps between keys count
    // as inside.
    return offset <= x && x <= offset + Width && KeyboardBaseLine - Height <= y && y <= KeyboardBaseLine;
}

// ---- TKeyboardList ----

TKeyboardList::TKeyboardList() = default;

void TKeyboardList::PlaceNumBlock(bool right)
{
    NumBlockX = right ? 660 : 20;
    MainKeyboardX = right ? 20 : 220;
}

// Counts within one kind: index 1 with main set gives the second keyboard that is not a number
// block, wherever number blocks stand in between. The index goes down just for keyboards of the
// wanted kind, because && skips the decrement for the others.
TKeyboardObj *TKeyboardList::KeyboardOfKind(int index, bool main) const
{
    if (index < 0)
        return nullptr;
    for (int i = 0; i < KeyboardCount(); ++i) {
        TKeyboardObj *keyboard = Keyboard(i);
        if (keyboard->IsNumberBlock() != main && index-- == 0)
            return keyboard;
    }
    return nullptr;
}

uint8_t TKeyboardList::HotKeyCommand(int32_t code) const
{
    // Command 0 marks an unused entry, whose key code may be left from an earlier file. Codes are
    // compared by their low 16 bits.
    for (const THotKeyEntry &entry : HotKeys)
        if (entry.Command != 0 && uint16_t(entry.KeyCode) == uint16_t(code))
            return entry.Command;
    return 0;
}

namespace {

// Why bytes that gave no keyboard are no keyboard file.
TKeyboardList::TFault KeyboardBytesFault(std::string_view bytes)
{
    using TFault = TKeyboardList::TFault;
    // Has to come first: an empty text would pass the zero count below as UTF-16, 0 * 3 >= 0.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return TFault::Empty;
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE") || starts("\xFE\xFF"))
        return TFault::Utf16;
    // Zeros are counted by even and odd offset to tell UTF-16 from binary data. "[K" as
    // little-endian UTF-16 is 5B 00 4B 00: half the bytes are zero and none at an even offset.
    // Big-endian text has them at the even ones; mixed offsets point to a binary file.
    size_t zeros = 0, evenZeros = 0, controls = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) {
            ++zeros;
            evenZeros += i % 2 == 0;
        } else if (c < 32 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) {
            ++controls;
        }
    }
    // UTF-16 without its mark: every other byte of Latin text is zero.
    if (zeros * 3 >= bytes.size() && (evenZeros * 10 >= zeros * 9 || evenZeros * 10 <= zeros))
        return TFault::Utf16;
    // One zero byte is enough here, as UTF-16 has been ruled out. Other control characters may
    // make up a twentieth of the file: 5 in 100 bytes pass, 6 do not.
    if (zeros > 0 || controls * 20 > bytes.size())
        return TFault::NotText;
    if (bytes.find('=') == std::string_view::npos)
        return TFault::NoValues;
    return TFault::NoKeyboard;
}

std::string KeyboardFaultText(TKeyboardList::TFault fault)
{
    using TFault = TKeyboardList::TFault;
    switch (fault) {
    case TFault::Empty: return ErrorText(18560, "die Datei ist leer", {});
    case TFault::Utf16:
        return ErrorText(18561, "die Datei ist UTF-16-Text; sie wird als UTF-8- oder Windows-1252-Text gelesen", {});
    case TFault::NotText: return ErrorText(18562, "die Datei ist keine Textdatei", {});
    case TFault::NoValues: return ErrorText(18563, "keine Zeile hält einen Schlüssel, „=“ und einen Wert", {});
    case TFault::NoKeyboard: return ErrorText(18564, "keine Tastatur zwischen „[Keyboard]“ und „[]“", {});
    default: return {};
    }
}

} // namespace

// Switches off the old hot keys and clears the earlier messages, then adds the keyboards of the
// file to those already in the list. A file that does not exist is no fault and leaves faultKind_
// at None; one that cannot be read or leaves the list empty sets kind and text.
void TKeyboardList::LoadFromFile(const std::string &path)
{
    for (THotKeyEntry &entry : HotKeys)
        entry.Command = 0;
    FileName = path;
    problems_.clear();
    fault_.clear();
    faultKind_ = TFault::None;
    if (!TextFileExists(path))
        return;
    std::string bytes;
    try {
        TFileStream stream(path, TFileStream::OpenRead, 4 * 1024 * 1024);
        bytes.resize(size_t(std::max<int64_t>(stream.Size(), 0)));
        // Read may deliver fewer bytes than Size promised; the second resize cuts off the unfilled
        // rest.
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
    } catch (const SonaviaError &error) {
        faultKind_ = TFault::Unreadable;
        fault_ = error.what();
        return;
    }
    LoadFromLines(SplitTextLines(bytes));
    if (KeyboardCount() == 0) {
        faultKind_ = KeyboardBytesFault(bytes);
        fault_ = KeyboardFaultText(faultKind_);
    }
}

// Tries the user's copy first and falls back to the shipped file when that copy exists but yields
// no keyboard. The second load adds to an empty list, so keyboards of the two files do not mix,
// and it switches off hot keys that the user's copy had set.
void TKeyboardList::LoadProgramKeyboards()
{
    const std::string shipped = ProgramFolder + KeyboardFileName;
    const std::string user = DataFolder.empty() ? std::string() : DataFolder + KeyboardFileName;
    notice_.clear();
    if (!user.empty() && TextFileExists(user)) {
        LoadFromFile(user);
        if (KeyboardCount() > 0 || faultKind_ == TFault::None)
            return;
        // A copy of the user's that gives no keyboard: said once, and the shipped keyboards instead.
        WarnDefinitionLine(user, 0, fault_);
        // Composed before the shipped file is loaded, because LoadFromFile clears fault_.
        notice_ = ErrorText(18565, "%1: %2. Die mit dem Programm gelieferten Tastaturen werden verwendet (%3).",
                            CodePageToUtf8(user), fault_, CodePageToUtf8(shipped));
    }
    const std::string kept = notice_;
    LoadFromFile(shipped);
    notice_ = kept;
}

// Reads the lines with two open blocks as state: "[Keyboard" opens a keyboard and "[]" hands it to
// the list, "  {" opens a key and "  {}" hands it to the keyboard. An opening line inside an open
// block of its kind is ignored and the open one goes on being filled. Value lines go to the open
// block; hot keys are read inside blocks and outside.
void TKeyboardList::LoadFromLines(const std::vector<std::string> &lines)
{
    std::unique_ptr<TKeyboardObj> keyboard;
    std::unique_ptr<TKeyObj> key;
    int number = 0;
    for (const std::string &text : lines) {
        // Counted before blank lines are skipped, so the number in a message matches the line in
        // the file.
        ++number;
        const std::string_view line = text;
        if (line.empty())
            continue;
        if (KbStartsWith(line, "[")) {
            if (KbStartsWith(line, "[]")) {
                if (keyboard) {
                    keyboard->SetOwner(this);
                    Add(std::move(keyboard));
                }
                // A key still open at the end of its keyboard is dropped and not carried over into
                // the next one.
                key.reset();
            } else if (KbStartsWith(line, "[Keyboard") && !keyboard) {
                keyboard = std::make_unique<TKeyboardObj>(this);
            }
            continue;
        }
        if (KbStartsWith(line, "  {")) {
            if (KbStartsWith(line, "  {}")) {
                if (keyboard && key) {
                    // The bounds must be taken before the key is moved into the keyboard, as key
                    // is null afterwards.
                    keyboard->Width = std::max(keyboard->Width, key->X + key->Length);
                    keyboard->Height = std::max(keyboard->Height, key->Y + key->Height);
                    keyboard->Add(std::move(key));
                }
            } else if (keyboard && !key) {
                key = std::make_unique<TKeyObj>();
            }
            continue;
        }
        // A line with this mark is skipped whole, even if it holds a value. Block lines have been
        // handled by now, so a mark behind "[]" or "  {}" does no harm.
        if (line.find("<-- ") != std::string_view::npos)
            continue;
        try {
            if (keyboard) {
                if (KbContainsNoCase(line, "keyboard.type=")) {
                    const int32_t kind = KbNumber(line, 1);
                    keyboard->Kind = kind == 1 ? 1 : kind == 2 ? 2 : 0;
                    continue;
                }
                if (KbContainsNoCase(line, "keyboard.orientation=right")) {
                    keyboard->Orientation = 0;
                    continue;
                }
                if (KbContainsNoCase(line, "keyboard.name=")) {
                    keyboard->Name = KbValueText(line);
                    continue;
                }
            }
            if (key) {
                if (KbContainsNoCase(line, "Key.row=")) {
                    // Rows and heights are given in key rows of 40 pixels, positions and lengths
                    // in steps of 10: Key.row=2 gives Y = 80, the piano's black row, and
                    // Key.xpos=3 gives X = 30.
                    key->Y = KbNumber(line, KeyRowPixels);
                    continue;
                }
                if (KbContainsNoCase(line, "Key.xpos=")) {
                    key->X = KbNumber(line, 10);
                    continue;
                }
                if (KbContainsNoCase(line, "key.length=")) {
                    key->Length = KbNumber(line, 10);
                    continue;
                }
                if (KbContainsNoCase(line, "key.height=")) {
                    key->Height = KbNumber(line, KeyRowPixels);
                    continue;
                }
                if (KbContainsNoCase(line, "key.text=")) {
                    key->Text = KbValueText(line);
                    continue;
                }
                if (KbContainsNoCase(line, "key.keycode=")) {
                    key->KeyCode = KbNumber(line, 1);
                    continue;
                }
            }
            for (size_t i = 0; i < HotKeyNames.size(); ++i)
                if (KbContainsNoCase(line, HotKeyNames[i])) {
                    // Read before the command is set: if the number is bad, KbNumber throws and
                    // the entry keeps the command it had, 0 after LoadFromFile unless an earlier
                    // line set it. The command is the place in HotKeyNames counted from 1, so
                    // "hotkey.Note4tel=" gives 3.
                    HotKeys[i].KeyCode = KbNumber(line, 1);
                    HotKeys[i].Command = uint8_t(i + 1);
                    break;
                }
        } catch (const TKbSkipLine &skip) {
            // The loop goes on with the next line, and a key or keyboard that is open stays open,
            // with the skipped value left at what it was.
            WarnDefinitionLine(FileName, number, skip.Reason);
            problems_ += ErrorText(1205, "%1 (Datei %2, Zeile %3)", skip.Reason, CodePageToUtf8(FileName),
                                   std::to_string(number)) +
                         "\n";
        }
    }
    // Blocks left open at the end are dropped.
}

// Chooses by existence alone and does not look inside the file, so a user's copy that yields no
// keyboard is still returned here although LoadProgramKeyboards falls back to the shipped one.
std::string KeyboardFilePath()
{
    const std::string user = DataFolder + KeyboardFileName;
    // Without a data folder the path would be a bare file name, looked up in the current
    // directory, hence the test for an empty folder.
    if (!DataFolder.empty() && TextFileExists(user))
        return user;
    return ProgramFolder + KeyboardFileName;
}
