// The button lookups of the accordion tablature: sounding pitches, buttons,
// tablature positions and control keys, the edits that move a tablature
// note to another button, and the labels of bass buttons.
#include "notation/harmonicalayout.h"

#include "foundation/errors.h"

#include <algorithm>

namespace {

// Positions rise within a row, so each occurs at most once there, but they recur across rows: 52
// is button 2 of row 1 and button 1 of row 3. Rows 1 and 2 share no position, nor do rows 3 and 4,
// so a row pair is enough to make a position unique.
constexpr uint8_t TabPositionTable[HarmonicaTrebleRows][HarmonicaTrebleButtons] = {
    {48, 52, 55, 59, 62, 65, 69, 72, 76, 79, 83, 86, 89, 93, 96, 100},
    {50, 53, 57, 60, 64, 67, 71, 74, 77, 81, 84, 88, 91, 95, 98, 101},
    {52, 55, 59, 62, 65, 69, 72, 76, 79, 83, 86, 89, 93, 96, 100, 103},
    {53, 57, 60, 64, 67, 71, 74, 77, 81, 84, 88, 91, 95, 98, 101, 105},
    {55, 59, 62, 65, 69, 72, 76, 79, 83, 86, 89, 93, 96, 100, 103, 107},
};

// Diatonic steps of staff type 0 (seven per octave, step 0 the C of pitch
// 12); tablature positions are natural notes.
constexpr int StepOfPitchClass[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int PitchClassOfStep[7] = {0, 2, 4, 5, 7, 9, 11};

// Needs a pitch of 0 or more. Sharps fall on the step of the natural below: 60 and 61 both give 4
// * 7 + 0 = 28. Pitches below 12 share octave 0 with 12..23.
int DiatonicStep(int pitch)
{
    const int octave = pitch < 12 ? 0 : pitch / 12 - 1;
    return octave * 7 + StepOfPitchClass[pitch % 12];
}

// The way back from DiatonicStep for natural notes from 12 up: step 28 gives (4 + 1) * 12 + 0 =
// 60. A negative step would index outside the table.
int NaturalPitch(int step)
{
    return (step / 7 + 1) * 12 + PitchClassOfStep[step % 7];
}

// The rows a position hint searches: 0..2 rows 1 and 2, 3..4 rows 3 and 4, 5 row 5.
std::pair<int, int> HintRows(int hint)
{
    if (hint < 0 || hint > HarmonicaTrebleRows)
        throw ERangeError(ErrorText(14255, "Reihenhinweis außerhalb 0..5: %1", std::to_string(hint)));
    // Hint 0, no known row, is treated like rows 1 and 2.
    if (hint <= 2)
        return {1, 2};
    if (hint <= 4)
        return {3, 4};
    return {5, 5};
}

// The other row of a row's pair: 1 and 2, 3 and 4; row 5 pairs with 4.
int PairedRow(int row)
{
    switch (row) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    default: return row == 4 ? 3 : 4;
    }
}

}  // namespace

// Row and button count from 1. Unlike the lookups of the layout, which answer NoHarmonicaButton,
// this one throws for a button that does not exist.
uint8_t TabPosition(int row, int button)
{
    if (row < 1 || row > HarmonicaTrebleRows || button < 1 || button > HarmonicaTrebleButtons)
        throw ERangeError(ErrorText(14256, "Knopf %1/%2 gibt es nicht", std::to_string(row), std::to_string(button)));
    return TabPositionTable[row - 1][button - 1];
}

// ---- Basic lookups ----------------------------------------------------------------

uint8_t THarmonicaLayout::PitchToPositionInRow(int row, int pitch, bool push) const
{
    // Rows count from 1 here; 0 stands for an unknown row and is read as row 1.
    if (row == 0)
        row = 1;
    // A 0 in the pitch tables is an empty place, so pitch 0 must not be looked up, or it would
    // match one.
    if (row < 0 || row > HarmonicaTrebleRows || pitch <= 0)
        return NoHarmonicaButton;
    const auto &buttons = Table(push)[size_t(row - 1)];
    // When a pitch lies on several buttons of the row, the lowest button wins.
    for (int b = 0; b < HarmonicaTrebleButtons; ++b)
        if (buttons[size_t(b)] == pitch)
            return TabPositionTable[row - 1][b];
    return NoHarmonicaButton;
}

// The lowest row holding the pitch wins. row is written only on success, so callers can keep their
// own value after a failure.
uint8_t THarmonicaLayout::PitchToPositionAnyRow(int pitch, int &row, bool push) const
{
    for (int r = 1; r <= HarmonicaTrebleRows; ++r) {
        const uint8_t position = PitchToPositionInRow(r, pitch, push);
        if (position != NoHarmonicaButton) {
            row = r;
            return position;
        }
    }
    return NoHarmonicaButton;
}

uint8_t THarmonicaLayout::PositionToPitch(int &rowHint, int position, bool push) const
{
    const auto [first, last] = HintRows(rowHint);
    for (int r = first; r <= last; ++r)
        for (int b = 0; b < HarmonicaTrebleButtons; ++b)
            if (TabPositionTable[r - 1][b] == position) {
                // The hint becomes the row that holds the position: hint 3 with position 57 finds
                // button 2 of row 4 and returns 4. It changes even when that button turns out to
                // be empty and the result is NoHarmonicaButton.
                rowHint = r;
                const int32_t pitch = Table(push)[size_t(r - 1)][size_t(b)];
                return pitch > 0 && pitch < NoHarmonicaButton ? uint8_t(pitch) : NoHarmonicaButton;
            }
    return NoHarmonicaButton;
}

bool THarmonicaLayout::NthButtonIs(int row, int pitch, int n, bool push) const
{
    if (row < 1 || row > HarmonicaTrebleRows)
        return false;
    int seen = 0;
    // Empty places are not counted: in a row starting 0, 55, 59 the first button is 55.
    for (int32_t p : Table(push)[size_t(row - 1)])
        if (p != 0 && ++seen == n)
            return p == pitch;
    return false;
}

// Tries three places in turn: the given row in the preferred direction, any row in that direction,
// then any row in the opposite one. Only a hit in the last reverses push. When all fail, row keeps
// its value and push holds the preferred direction.
uint8_t THarmonicaLayout::PitchToPosition(int pitch, int &row, bool &push, bool pushFirst) const
{
    push = pushFirst;
    uint8_t position = PitchToPositionInRow(row, pitch, pushFirst);
    if (position != NoHarmonicaButton) {
        // Row 0 was searched as row 1, so it is reported as 1.
        row = std::max(row, 1);
        return position;
    }
    position = PitchToPositionAnyRow(pitch, row, pushFirst);
    if (position != NoHarmonicaButton)
        return position;
    position = PitchToPositionAnyRow(pitch, row, !pushFirst);
    if (position != NoHarmonicaButton)
        push = !pushFirst;
    return position;
}

// ---- Pitches and tablature positions ---------------------------------------------------

uint8_t THarmonicaLayout::PitchToButton(int pitch, int &row, int &marking, bool &push) const
{
    if (pitch < 0 || pitch > 127) {
        marking = 4;
        return NoHarmonicaButton;
    }
    marking = 0;
    // On entry push is the preferred direction; PitchToPosition overwrites it with the one found,
    // so the wish is kept apart. The caller's row counts from 0, the lookup's from 1.
    const bool pushFirst = push;
    int r = row + 1;
    const uint8_t position = PitchToPosition(pitch, r, push, pushFirst);
    if (position == NoHarmonicaButton) {
        marking = pushFirst ? 4 : 0;
        return NoHarmonicaButton;
    }
    row = r - 1;
    switch (row) {
    case 0:
        // With this option on, the lowest two occupied buttons of the first row get markings of
        // their own.
        if (ShowSpezHeader) {
            if (NthButtonIs(1, pitch, 1, pushFirst))
                marking = 13;
            else if (NthButtonIs(1, pitch, 2, pushFirst))
                marking = 6;
        }
        break;
    case 2: marking = 2; break;
    case 3: marking = 1; break;
    case 4: marking = 4; break;
    default: break;
    }
    return position;
}

uint8_t THarmonicaLayout::ButtonToPitch(int position, int &row, bool searchOn, bool push, uint8_t &key) const
{
    // An impossible position gives 0, whereas a possible one without a button gives
    // NoHarmonicaButton.
    if (position < 0 || position > 127)
        return 0;
    // Returns row and button index packed into one number: row 3, index 4 is 304, split again
    // below. Without searchOn only the starting row is examined; with it the search runs on to the
    // last treble row in use.
    auto search = [&](int from) -> int {
        const int to = searchOn ? std::max(from, std::min(nDiskantRow, HarmonicaTrebleRows)) : from;
        for (int r = from; r <= to && r <= HarmonicaTrebleRows; ++r)
            for (int b = 0; b < HarmonicaTrebleButtons; ++b)
                if (TabPositionTable[r - 1][b] == position)
                    return r * 100 + b;
        return -1;
    };
    int found = search(std::max(row + 1, 1));
    // On pull a failed search starts over at row 1, because the first one began at the note's own
    // row and passed over those before it. On push there is no second try.
    if (found < 0 && !push)
        found = search(1);
    if (found < 0)
        return NoHarmonicaButton;
    const int r = found / 100, b = found % 100;
    row = r - 1;
    // Control keys: push v-1, v-3, ... and pull v, v-2, ... for rows 1..5.
    key = uint8_t(Velocitybase - 2 * (r - 1) - (push ? 1 : 0));
    const int32_t pitch = Table(push)[size_t(r - 1)][size_t(b)];
    return pitch > 0 && pitch < NoHarmonicaButton ? uint8_t(pitch) : NoHarmonicaButton;
}

void THarmonicaLayout::ControlKeyToRow(uint8_t key, bool &push, int &row) const
{
    // An even offset is pull and an odd one push: offset 5 gives row 2, counted from 0, on push.
    // Keys outside 0..7 fall back to the first row on push.
    const int offset = Velocitybase - key;
    if (offset < 0 || offset > 7) {
        row = 0;
        push = true;
        return;
    }
    row = offset / 2;
    push = offset % 2 == 1;
}

void THarmonicaLayout::DecodeStepVelocity(int key, int velocity, bool &push, int &row) const
{
    push = true;
    row = 0;
    // KeyTable 0..9: row 1 pull, row 1 push, ..., row 5 push.
    for (int i = 0; i < 2 * HarmonicaTrebleRows; ++i)
        if (KeyTable[size_t(i)] == velocity) {
            row = i / 2;
            push = i % 2 == 1;
            break;
        }
    // The velocity may name a row that lacks the pitch. Then the row is corrected to the first one
    // that has it in the same direction; push itself does not change.
    if (key > 0 && key < 128 && PitchToPositionInRow(row + 1, key, push) == NoHarmonicaButton)
        FindDirection(key, row, push, push);
}

// Measures the way from the button of pitchA to that of pitchB. Within a row it is even, across
// rows odd: from button 3 to button 5 it is 4 in the same row, 3 in a lower-numbered row and 5 in
// a higher one. 0 means the same button or that one was not found; row is updated only when both
// were.
int THarmonicaLayout::ButtonStep(int pitchA, int pitchB, bool push, int rowA, int &row) const
{
    const int fromRow = rowA + 1;
    if (fromRow < 1 || fromRow > HarmonicaTrebleRows)
        return 0;
    // Buttons count from 1 here, so that 0 can mean not found.
    auto firstButton = [&](int r, int pitch) {
        if (r < 1 || r > HarmonicaTrebleRows || pitch <= 0)
            return 0;
        const auto &buttons = Table(push)[size_t(r - 1)];
        for (int b = 0; b < HarmonicaTrebleButtons; ++b)
            if (buttons[size_t(b)] == pitch)
                return b + 1;
        return 0;
    };
    const int bA = firstButton(fromRow, pitchA);
    if (bA == 0)
        return 0;
    const int searchRow = row + 1;
    int rowB = searchRow;
    int bB = firstButton(searchRow, pitchB);
    if (bB == 0 && pitchB > 0 && searchRow >= 1 && searchRow <= HarmonicaTrebleRows) {
        const int other = PairedRow(searchRow);
        // Goes left from the button of pitchA, so the nearest match that is not to its right wins.
        for (int l = bA; l >= 1 && bB == 0; --l)
            for (int r : {other, searchRow})
                if (Table(push)[size_t(r - 1)][size_t(l - 1)] == pitchB) {
                    bB = l;
                    rowB = r;
                    break;
                }
    }
    if (bB == 0)
        return 0;
    row = rowB - 1;
    const int d = bB - bA;
    if (rowB == fromRow)
        return 2 * d;
    return rowB < fromRow ? 2 * d - 1 : 2 * d + 1;
}

void THarmonicaLayout::ShiftButton(int steps, int &pitch, bool &push, int &row) const
{
    // Rows 0 to 3 become hints 1 to 4; any row beyond them becomes 0, which searches rows 1 and 2.
    int hint = row > 3 ? 0 : row + 1;
    bool direction = push;
    int found = hint;
    const uint8_t position = PitchToPosition(pitch, found, direction, push);
    if (position == NoHarmonicaButton || position + steps < 1 || position + steps > 254)
        return;
    // Works in natural steps, not semitones: position 60 is step 28, two steps up is step 30,
    // position 64. In row 2 that is the next button; one step, to 62, would land in row 1.
    const int step = DiatonicStep(position) + steps;
    if (step < 0)
        return;
    const int natural = NaturalPitch(step);
    if (natural > 255)
        return;
    const uint8_t shifted = PositionToPitch(hint, natural, direction);
    if (shifted == 0 || shifted == NoHarmonicaButton)
        return;
    // The outputs are written only here, so each early return leaves the note as it was.
    pitch = shifted;
    push = direction;
    row = hint > 0 ? hint - 1 : 0;
}

// ---- Tablature edits --------------------------------------------------------------------

void THarmonicaLayout::MoveToRow(int &pitch, int row, bool push, int targetRow) const
{
    // Keeps the tablature position and takes the pitch it has in the target row's pair. The
    // direction found is used for the lookup but not handed back, and without a sounding button
    // there the pitch stays.
    int r = row + 1;
    bool direction = push;
    const uint8_t position = PitchToPosition(pitch, r, direction, push);
    if (position == NoHarmonicaButton)
        return;
    int hint = std::clamp(targetRow + 1, 0, HarmonicaTrebleRows);
    const uint8_t moved = PositionToPitch(hint, position, direction);
    if (moved != 0 && moved != NoHarmonicaButton)
        pitch = moved;
}

void THarmonicaLayout::SwitchDirection(int &pitch, int row, bool newPush, bool &push) const
{
    // Finds the button in the old direction and reads the pitch the same button has in the new
    // one. The button search may replace r, which then serves as the hint for the way back.
    int r = std::clamp(row + 1, 1, HarmonicaTrebleRows);
    uint8_t position = PitchToPositionInRow(r, pitch, push);
    if (position == NoHarmonicaButton)
        position = PitchToPositionAnyRow(pitch, r, push);
    // Set before the checks, so the direction changes even when no pitch is found for it.
    push = newPush;
    if (position == NoHarmonicaButton)
        return;
    const uint8_t switched = PositionToPitch(r, position, newPush);
    if (switched != 0 && switched != NoHarmonicaButton)
        pitch = switched;
}

// Despite two direction arguments only one is tested; row and push are written together, and only
// when some row has the pitch.
void THarmonicaLayout::FindDirection(int pitch, int &row, bool direction, bool &push) const
{
    int r = 0;
    if (PitchToPositionAnyRow(pitch, r, direction) != NoHarmonicaButton) {
        row = r - 1;
        push = direction;
    }
}

void THarmonicaLayout::NextRowWithPitch(int pitch, int &row, bool push) const
{
    // The rows after the note's own row.
    for (int r = row + 2; r <= HarmonicaTrebleRows; ++r)
        if (PitchToPositionInRow(r, pitch, push) != NoHarmonicaButton) {
            row = r - 1;
            return;
        }
}

// ---- Bass labels ------------------------------------------------------------------------------

namespace {

// The bass row (from 1) and table a control key selects.
std::pair<int, bool> BassRowOfKey(uint8_t v, uint8_t key)
{
    // With v = 100, key 93 has offset 7, which is row 2 on push. Other offsets than 5 to 9 mean
    // row 1 on pull.
    const int offset = v - key;
    switch (offset) {
    case 5: return {1, true};
    case 6: return {2, false};
    case 7: return {2, true};
    case 8: return {3, false};
    case 9: return {3, true};
    default: return {1, false};
    }
}

}  // namespace

void THarmonicaLayout::BassButtonText(int pitch, uint8_t key, std::string &text, int position) const
{
    text = "X";
    const auto [c, push] = BassRowOfKey(Velocitybase, key);
    const auto &table = push ? BassPush : BassPull;
    const int count = std::clamp(nBass[size_t(c - 1)], 0, HarmonicaBassButtons);
    // The positions count the last nBass of 20 places.
    if (nBassRow >= c && position >= 21 - count && position <= HarmonicaBassButtons) {
        // The used buttons sit at the end of the row: with 8 of them, positions 13 to 20 become
        // buttons 1 to 8, as 13 + 8 - 20 = 1.
        const int h = position + count - HarmonicaBassButtons;
        // Flag 0 selects the buttons labelled here; BassButtonTextPlus and ChordButtonText look
        // only at those with flag 1.
        if (h >= 1 && BassFlag[size_t(c - 1)][size_t(h - 1)] == 0) {
            text = BassText[size_t(c - 1)][size_t(h - 1)];
            return;
        }
    }
    // Without a usable position the pitch decides. The loop does not stop at a match, so the last
    // button with the pitch gives the label.
    for (int r = 0; r < std::min(nBassRow, HarmonicaBassRows); ++r)
        for (int b = 0; b < HarmonicaBassButtons; ++b)
            if (BassFlag[size_t(r)][size_t(b)] == 0 && table[size_t(r)][size_t(b)] == pitch)
                text = BassText[size_t(r)][size_t(b)];
}

void THarmonicaLayout::BassButtonTextPlus(int pitch, uint8_t key, std::string &text) const
{
    text = "x";
    const bool push = BassRowOfKey(Velocitybase, key).second;
    const auto &table = push ? BassPush : BassPull;
    for (int r = 0; r < std::min(nBassRow, HarmonicaBassRows); ++r) {
        // Reset for each row: the first match counts within a row, but a match in a later row
        // replaces it.
        bool found = false;
        for (int b = 0; b < HarmonicaBassButtons && !found; ++b) {
            if (BassFlag[size_t(r)][size_t(b)] != 1)
                continue;
            for (int voice = 0; voice < HarmonicaBassVoices && !found; ++voice)
                if (table[size_t(r)][size_t(b + HarmonicaBassButtons * voice)] == pitch) {
                    text = BassText[size_t(r)][size_t(b)];
                    found = true;
                }
        }
    }
}

void THarmonicaLayout::ChordButtonText(int pitchA, uint8_t key, std::string &text, int pitchB) const
{
    text = "x";
    const int offset = Velocitybase - key;
    // These are the offsets that BassRowOfKey maps to push; the row the key names is not used, and
    // the rows in use are searched for both pitches.
    const bool push = offset == 5 || offset == 7 || offset == 9;
    const auto &table = push ? BassPush : BassPull;
    for (int r = 0; r < std::min(nBassRow, HarmonicaBassRows); ++r)
        for (int b = 0; b < HarmonicaBassButtons; ++b) {
            if (BassFlag[size_t(r)][size_t(b)] != 1)
                continue;
            int a = -1, c = -1;
            for (int voice = 0; voice < 3; ++voice) {
                const int32_t p = table[size_t(r)][size_t(b + HarmonicaBassButtons * voice)];
                // A voice is credited to one pitch only, so equal pitches need two voices. A
                // button must hold both within its first three voices, and the last such button
                // wins.
                if (p == pitchA && a < 0)
                    a = voice;
                else if (p == pitchB && c < 0)
                    c = voice;
            }
            if (a >= 0 && c >= 0)
                text = BassText[size_t(r)][size_t(b)];
        }
}

// ---- Free helpers -----------------------------------------------------------------------------

uint8_t HarmonicaButtonForPitch(const THarmonicaLayout *layout, int pitch, int &row, int &marking, bool &push)
{
    // Without a layout the pitch itself, held to 0..255, is the answer, and row, marking and push
    // stay untouched. HarmonicaPositionForPitch does the same with a position.
    if (layout)
        return layout->PitchToButton(pitch, row, marking, push);
    return uint8_t(std::clamp(pitch, 0, 255));
}

uint8_t HarmonicaPositionForPitch(const THarmonicaLayout *layout, int position, int &row, bool searchOn, bool push,
                                  uint8_t &key)
{
    if (layout)
        return layout->ButtonToPitch(position, row, searchOn, push, key);
    return uint8_t(std::clamp(position, 0, 255));
}

char ShiftedKeyChar(int keyCode)
{
    static constexpr char digits[9] = {'!', '"', '*', '$', '%', '&', '/', '(', ')'};
    // Codes 49 to 57 are the digit keys 1 to 9, so 51 gives index 2, the asterisk. Codes handled
    // neither here nor in the switch are returned cut to a char.
    if (keyCode >= 49 && keyCode <= 57)
        return digits[keyCode - 49];
    switch (keyCode) {
    case 188: return ';';
    case 189: return '_';
    case 190: return ':';
    default: return char(keyCode);
    }
}
