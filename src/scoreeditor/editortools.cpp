/*
 * Turns tool and button numbers into the values the score editors work with: tick lengths and
 * grids, glyph codes, insert modes and attribute codes. The functions keep no state and depend on
 * their arguments alone, so they can be called in any order. SymbolToolOf picks the rule of a
 * symbol group and leaves the Arrange, Symbol and Line groups to local helpers, working out the
 * other groups itself. A number that no table knows raises no error; it ends in a fallback value
 * or in an empty optional.
 */
#include "scoreeditor/editortools.h"

#include "foundation/tickresolution.h"

#include <algorithm>

// An unknown number is not the same as "no change": it gives a quarter with an eighth grid, just
// as tool 8 does, while 16 and 17 give nothing. The grid is never longer than the note, and
// triplet lengths take a triplet grid.
std::optional<TNoteToolValues> NoteToolValues(int tool, const TTickerResolution &t)
{
    switch (tool) {
    case 1: return TNoteToolValues{t.DottedWhole, t.Eighth};
    case 2: return TNoteToolValues{t.Whole, t.Eighth};
    case 3: return TNoteToolValues{t.DottedHalf, t.Eighth};
    case 4: return TNoteToolValues{t.HalfTriplet, t.QuarterTriplet};
    case 5: return TNoteToolValues{t.Half, t.Eighth};
    case 6: return TNoteToolValues{t.DottedQuarter, t.Eighth};
    case 7: return TNoteToolValues{t.QuarterTriplet, t.EighthTriplet};
    case 8: return TNoteToolValues{t.Quarter, t.Eighth};
    case 9: return TNoteToolValues{t.DottedEighth, t.Sixteenth};
    case 10: return TNoteToolValues{t.EighthTriplet, t.EighthTriplet};
    case 11: return TNoteToolValues{t.Eighth, t.Sixteenth};
    case 12: return TNoteToolValues{t.DottedSixteenth, t.ThirtySecond};
    case 13: return TNoteToolValues{t.SixteenthTriplet, t.SixteenthTriplet};
    case 14: return TNoteToolValues{t.Sixteenth, t.Sixteenth};
    case 15: return TNoteToolValues{t.ThirtySecond, t.ThirtySecond};
    case 16:
    case 17: return std::nullopt;
    default: return TNoteToolValues{t.Quarter, t.Eighth};
    }
}

namespace {

uint8_t ArrangeGlyph(int button)
{
    switch (button) {
    case 1: return 130;
    case 2: return 126;
    case 3: return 131;
    case 4: return 127;
    case 5: return 132;
    case 6: return 133;
    case 7: return 134;
    case 8: return 135;
    case 9: return 136;
    case 10: return 110;
    case 11: return 111;
    case 12: return 240;
    case 13: return 112;
    case 14: return 113;
    case 16: return 153;
    default: return 114;
    }
}

uint8_t PlainSymbolGlyph(int button)
{
    // The two leading zeros are padding, so that the button number is the index: button 2 gives 62
    // and button 16 gives 188. The range test keeps the index inside the 17 entries and gives 70
    // to every other button, 1 included.
    static constexpr uint8_t glyphs[] = {0, 0, 62, 72, 73, 74, 67, 76, 68, 77, 78, 79, 69, 80, 81, 82, 188};
    return button >= 2 && button <= 16 ? glyphs[button] : 70;
}

std::optional<uint8_t> LineGlyph(int button)
{
    if (button == 1)
        return 186;
    if (button == 2)
        return 187;
    if (button == 3)
        return 157;
    if (button == 4)
        return 158;
    if (button == 5)
        return 155;
    // Six buttons with consecutive glyphs: 6 gives 189 and 11 gives 194.
    if (button >= 6 && button <= 11)
        return uint8_t(183 + button);
    if (button == 12)
        return 156;
    // 13 gives 210 and 17 gives 214.
    if (button >= 13 && button <= 17)
        return uint8_t(197 + button);
    // 18 gives 38 and 21 gives 41.
    if (button >= 18 && button <= 21)
        return uint8_t(20 + button);
    return std::nullopt;
}

}  // namespace

TSymbolTool SymbolToolOf(TSymbolGroup group, int button)
{
    switch (group) {
    case TSymbolGroup::Arrange:
        return {ArrangeGlyph(button), sum_ArrangeSymbole};
    case TSymbolGroup::Dynamic: {
        // Buttons 1-9 the dynamics, 10 and above the hairpins. A button of 0
        // or below keeps the dynamics' first glyph rather than the
        // bar-settings glyph 138 its sum would give.
        const TSubInsertMode mode = button > 9 ? sum_GraficInsertSymbole : sum_GraficSymbole;
        if (button == 10)
            return {161, mode};
        if (button > 10)
            return {162, mode};
        // The offset starts from the button number itself, so button 1 gives 139 and button 9
        // gives 147.
        return {uint8_t(138 + std::max(button, 1)), mode};
    }
    case TSymbolGroup::Symbol:
        return {PlainSymbolGlyph(button), button == 16 ? sum_GraficInsertSymbole : sum_GraficSymbole};
    case TSymbolGroup::Ornament:
        if (button == 1)
            return {120, sum_GraficSymbole};
        if (button == 2)
            return {119, sum_GraficSymbole};
        // 3 gives 215 and 7 gives 219; the next range starts at 225 for button 8, which is why its
        // offset differs.
        if (button >= 3 && button <= 7)
            return {uint8_t(212 + button), sum_GraficSymbole};
        if (button >= 8 && button <= 13)
            return {uint8_t(217 + button), sum_GraficSymbole};
        return {uint8_t(150 + button), sum_GraficSymbole};
    case TSymbolGroup::Span:
        if (button >= 1 && button <= 6)
            return {uint8_t(179 + button), sum_GraficInsertSymbole};
        if (button == 7)
            return {195, sum_GraficInsertSymbole};
        if (button == 8)
            return {198, sum_GraficInsertSymbole};
        if (button == 9)
            return {196, sum_GraficInsertSymbole};
        // 10 gives 200 and 19 gives 209.
        if (button >= 10 && button <= 19)
            return {uint8_t(190 + button), sum_GraficInsertSymbole};
        // Outside 1 to 19 the glyph stays as it was, but the insert mode is still set.
        return {std::nullopt, sum_GraficInsertSymbole};
    case TSymbolGroup::Line: {
        // A button can have a glyph without counting as drawn: 3, 4 and 13 to 21 have one in
        // LineGlyph and still take the plain symbol mode.
        const bool drawn = button == 1 || button == 2 || (button >= 5 && button <= 12);
        return {LineGlyph(button), drawn ? sum_GraficInsertSymbole : sum_GraficSymbole};
    }
    case TSymbolGroup::Finger:
        return {32, sum_GraficSymbole};
    }
    // Reached only by a group value outside the enumerators; the result has no glyph and the
    // default mode.
    return {};
}

uint8_t ArticulationOfButton(int button)
{
    // Button 2 gives 1 and button 23 gives 22; button 1 and numbers out of range give 0.
    return button >= 2 && button <= 23 ? uint8_t(button - 1) : 0;
}

uint8_t NoteHeadOfButton(int button)
{
    // Indexed by the button like the glyph table above, with two entries of padding. The head
    // codes do not follow the button order, so a new button needs its own entry and a wider range
    // test.
    static constexpr uint8_t heads[] = {0, 0, 7, 2, 1, 5, 6, 3, 4, 8, 9, 10};
    return button >= 2 && button <= 11 ? heads[button] : 0;
}

uint8_t VoiceOfButton(int button)
{
    switch (button) {
    case 2: return 1;
    case 3: return 9;
    case 4: return 2;
    case 5: return 3;
    default: return 0;
    }
}

std::optional<uint8_t> TextKindOfButton(int button)
{
    if (button == 1)
        return tkKaraoke;
    // Buttons 2 to 6 give 3 to 7, starting at tkLyric1; 7 has no kind and ends in the empty
    // result.
    if (button >= 2 && button <= 6)
        return uint8_t(button + 1);
    if (button == 8)
        return tkChords;
    return std::nullopt;
}
