/*
 * Builds, copies, resets and draws accordion layouts, and derives the values that depend on other
 * fields. KeyTable follows from Velocitybase through UpdateKeyTable; RowLast and RowOffset follow
 * from Druck, Zug and nDiskantRow through UpdateRowBounds. Neither runs by itself when a field is
 * assigned, so code that changes the inputs has to call them. DrawPreview works from the stored
 * bounds alone and never looks at the pitches, so they must be current before it is called.
 */
#include "notation/harmonicalayout.h"

#include "foundation/colors.h"
#include "foundation/errors.h"
#include "platform/canvas/canvas.h"

#include <algorithm>

namespace {

std::string GeneralMidi()
{
    return "General Midi";
}

THarmonicaDeviceSource DeviceSource = &GeneralMidi;

}  // namespace

void SetHarmonicaDeviceSource(THarmonicaDeviceSource source)
{
    // Null brings back the built-in source, so HarmonicaDefaultDevice can call the pointer
    // untested. Layouts that already exist keep their device names.
    DeviceSource = source ? source : &GeneralMidi;
}

std::string HarmonicaDefaultDevice()
{
    return DeviceSource();
}

// ---- Construction ------------------------------------------------------------

THarmonicaLayout::THarmonicaLayout(std::string name) : Name(std::move(name))
{
    DiskantDevice = ChordDevice = BassDevice = HarmonicaDefaultDevice();
    SetDefaultBassTexts();
    UpdateKeyTable();
}

// The starting point of CreateFromReader. The key table stays zero here because UpdateKeyTable
// would throw for a Velocitybase of 0; the stream supplies the table instead.
THarmonicaLayout::THarmonicaLayout(TZeroed)
    : nDiskantRow(0), RowLast{}, RowOffset{}, nBassRow(0), nBass{}, BassDelta(0), Basschannel(0), Chordchannel(0),
      Velocitybase(0), Pausen(false), SpaceBassChord(0), StoredBytes{}, DiskantVolume(0), AkkordVolume(0),
      BassVolume(0), DiskantFamily(), ChordFamily(), BassFamily(), DiskantInstr(), ChordInstr(), BassInstr()
{
}

size_t THarmonicaLayout::Treble(int row)
{
    if (row < 1 || row > HarmonicaTrebleRows)
        throw ERangeError(ErrorText(14257, "Diskantreihe außerhalb 1..5: %1", std::to_string(row)));
    return size_t(row - 1);
}

size_t THarmonicaLayout::Button(int button)
{
    if (button < 1 || button > HarmonicaTrebleButtons)
        throw ERangeError(ErrorText(14258, "Knopf außerhalb 1..16: %1", std::to_string(button)));
    return size_t(button - 1);
}

// Writes all six rows, which is why Reset sets rows 3..6 aside first. A button without a label
// holds one space, not an empty string.
void THarmonicaLayout::SetDefaultBassTexts()
{
    static constexpr const char *row1[10] = {"g", "G", "c", "C", "f", "F", "b", "B", "s", "E"};
    static constexpr const char *row2[10] = {"W", "e", "E", "a", "A", "d", "D", "g", "G", "?"};
    for (auto &row : BassText)
        row.fill(" ");
    for (size_t b = 0; b < 10; ++b) {
        BassText[0][b] = row1[b];
        BassText[1][b] = row2[b];
    }
}

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateCopy() const
{
    auto copy = std::make_unique<THarmonicaLayout>(*this);
    constexpr size_t last = HarmonicaBassRows - 1;
    copy->nBass[last] = 0;
    copy->BassFlag[last].fill(0);
    copy->BassText[last].fill(" ");
    copy->BassPush[last].fill(0);
    copy->BassPull[last].fill(0);
    for (auto &row : copy->BassTextExt)
        row.fill({});
    copy->StoredFlag = false;
    // Recomputed from Velocitybase, so the copy can differ from a source whose table was read from
    // a stream. A base below 9 throws here and no copy is returned.
    copy->UpdateKeyTable();
    return copy;
}

void THarmonicaLayout::Reset()
{
    nDiskantRow = 3;
    // All sixteen buttons: a sixteenth pitch left behind would outlive the reset.
    for (auto *table : {&Druck, &Zug})
        for (auto &row : *table)
            row.fill(0);
    for (size_t r = 0; r < 5; ++r) {
        BassFlag[r].fill(0);
        BassPush[r].fill(0);
        BassPull[r].fill(0);
    }
    // The default labels of rows 1 and 2; rows 3..6 keep theirs.
    const auto upper = std::to_array({BassText[2], BassText[3], BassText[4], BassText[5]});
    SetDefaultBassTexts();
    std::copy(upper.begin(), upper.end(), BassText.begin() + 2);
    nBass[0] = 8;
    nBass[1] = 7;
    nBassRow = 2;
    BassDelta = 1;
    // A fresh layout supplies the member initialisers, so the default values are written down only
    // in the class.
    const THarmonicaLayout defaults;
    DiskantVolume = defaults.DiskantVolume;
    AkkordVolume = defaults.AkkordVolume;
    BassVolume = defaults.BassVolume;
    Taktstriche = defaults.Taktstriche;
    Pausen = defaults.Pausen;
    Michlbauer = defaults.Michlbauer;
    ShowSpezHeader = defaults.ShowSpezHeader;
    AlternateScore = defaults.AlternateScore;
    CapitelLetterDown = defaults.CapitelLetterDown;
    SpaceBassChord = defaults.SpaceBassChord;
    DruckBalkenDelta = defaults.DruckBalkenDelta;
    StoredBytes = defaults.StoredBytes;
    DiskantDevice = ChordDevice = BassDevice = HarmonicaDefaultDevice();
    DiskantFamily = ChordFamily = BassFamily = "Organ";
    // Differs from a newly constructed layout, whose instruments are "Tango Accordion".
    DiskantInstr = ChordInstr = BassInstr = "Harmonica";
}

// ---- Derived values --------------------------------------------------------------

void THarmonicaLayout::UpdateKeyTable()
{
    // The largest step subtracted below is 9, so a smaller base would wrap around in the unsigned
    // bytes.
    if (Velocitybase < 9)
        throw ERangeError(ErrorText(14259, "Velocitybase unter 9: %1", std::to_string(Velocitybase)));
    const uint8_t v = Velocitybase;
    for (int i = 0; i < 10; ++i)
        KeyTable[size_t(i)] = uint8_t(v - i);
    // With a base of 100, entries 0..9 hold 100 down to 91 and entries 10..13 hold 96 down to 93.
    // The last four therefore repeat the values of entries 4..7.
    for (int i = 0; i < 4; ++i)
        KeyTable[size_t(10 + i)] = uint8_t(v - 4 - i);
}

void THarmonicaLayout::UpdateRowBounds()
{
    for (int r = 1; r <= HarmonicaTrebleRows; ++r) {
        const size_t i = size_t(r - 1);
        const bool inUse = r <= nDiskantRow;
        if (r > 3 && !inUse) {
            RowLast[i] = RowOffset[i] = 0;
            continue;
        }
        // A button counts as used when it has a pitch in either direction; 0 means no pitch.
        auto used = [&](int b) { return Druck[i][size_t(b)] != 0 || Zug[i][size_t(b)] != 0; };
        int lead = 0;
        int top = 0;
        if (inUse) {
            while (lead < HarmonicaTrebleButtons && !used(lead))
                ++lead;
            top = 1;
            for (int b = HarmonicaTrebleButtons - 1; b >= 0; --b)
                if (used(b)) {
                    top = b + 1 == HarmonicaTrebleButtons ? HarmonicaTrebleButtons : b + 2;
                    break;
                }
        }
        // If the first used button of row 1 has index 1 and the last index 10, lead is 1 and top
        // is 12, giving RowLast 10 and RowOffset 6. A row in use without pitches has lead 16 and
        // top 1, so RowLast is negative and the preview draws nothing for it.
        RowLast[i] = top - lead - 1;
        RowOffset[i] = (r == 1 ? 7 : r <= 3 ? 6 : 5) - lead;
    }
}

// ---- Preview ---------------------------------------------------------------------------------

void THarmonicaLayout::DrawPreview(TWOX_Canvas &canvas, int32_t d, bool downwards) const
{
    // The divisor scales the drawing down; zero or less would break the divisions, so it counts as
    // 1.
    if (d <= 0)
        d = 1;
    auto square = [&](int32_t x, int32_t y) { canvas.Rectangle(x / d, y / d, (x + 6) / d, (y + 6) / d); };
    for (int32_t y = 123; y <= 163; y += 10)
        canvas.DrawLineWidth(160 / d, y / d, 190 / d, y / d, clBlack, 2);
    // The squares take a thin pen again: a wide one fills them black.
    canvas.SetPenWidth(1);
    for (int i = 0; i < HarmonicaTrebleRows; ++i) {
        const int32_t x = 160 - 10 * i;
        const int32_t offset = RowOffset[size_t(i)];
        const bool even = i % 2 == 0;
        // The two directions mirror each other about y = 140. With offset 5, row 1 starts at 95
        // and runs down, or starts at 185 and runs up.
        const int32_t start = downwards ? (even ? 145 : 140) - 10 * offset : (even ? 135 : 140) + 10 * offset;
        for (int32_t k = 0; k < RowLast[size_t(i)]; ++k) {
            // In row 2, start and offset cancel out: the red square sits at y = 140 in both
            // directions, whatever the offset.
            canvas.SetBrushColor(i == 1 && k == RowOffset[1] ? clRed : clBtnFace);
            square(x, downwards ? start + 10 * k : start - 10 * k);
        }
    }
    canvas.SetBrushColor(clBtnFace);
    const int32_t first = std::clamp(nBass[0], 0, HarmonicaBassButtons);
    const int32_t second = std::clamp(nBass[1], 0, HarmonicaBassButtons);
    // With 8 buttons half is 4, so the column covers 110 to 180 in both directions.
    const int32_t half = first / 2;
    for (int32_t k = 0; k < first; ++k)
        square(40, downwards ? 70 + 10 * half + 10 * k : 140 + 10 * half - 10 * k);
    // The second column is staggered against the first by BassDelta.
    const int32_t delta = std::clamp(BassDelta, 0, 2);
    // The clamped delta is the index into these three start positions, so it must stay within
    // 0..2.
    const int32_t start2 = downwards ? std::array{70, 75, 85}[size_t(delta)] : std::array{135, 140, 150}[size_t(delta)];
    for (int32_t k = 0; k < second; ++k)
        square(50, downwards ? start2 + 10 * half + 10 * k : start2 + 10 * half - 10 * k);
}
