#pragma once
// The work modes of the score editors and the tables behind their tool
// buttons: what a note-value tool sets as length and grid, which glyph a
// symbol button chooses, what the attribute buttons give new notes.
#include "layout/elementhits.h"

#include <cstdint>
#include <optional>

struct TTickerResolution;

// What a click does.
enum TScreenWorkMode : uint8_t {
    swm_NoWorkMode = 0,
    swm_SelectMode = 1,
    swm_DeleteMode = 2,
    swm_InsertMode = 3,
    swm_AttributMode = 4,
    swm_MarginMode = 5,
    swm_TextMode = 6,
    swm_MoveMode = 7,
    swm_FrameMode = 8,
    swm_StepMode = 9,
};

// What the insert mode inserts.
enum TSubInsertMode : uint8_t {
    sum_None = 0,
    sum_Noten = 1,
    sum_GraficSymbole = 2,
    sum_ArrangeSymbole = 3,
    sum_FreeTextMode = 4,
    sum_GraficInsertSymbole = 5,
    sum_GlobalGraficSymbole = 6,
    sum_GlobalInsertSymbole = 7,
    sum_GlobalTextSymbole = 8,
    sum_GlobalChordSymbole = 9,
    sum_GlobalPianoSymbole = 10,
    sum_FreeTrackText = 11,
    sum_MacroGrafic = 12,
};

// What a press or a drag refers to: the layout's selection kinds, with the
// editors' own handles and bar kinds.
inline constexpr TSubSelectMode ssm_GHotSpot_lt = TSubSelectMode(1);
inline constexpr TSubSelectMode ssm_GHotSpot_rt = TSubSelectMode(2);
inline constexpr TSubSelectMode ssm_GHotSpot_lb = TSubSelectMode(3);
inline constexpr TSubSelectMode ssm_GHotSpot_rb = TSubSelectMode(4);
inline constexpr TSubSelectMode ssm_GHotSpot_lm = TSubSelectMode(5);
inline constexpr TSubSelectMode ssm_GHotSpot_tm = TSubSelectMode(6);
inline constexpr TSubSelectMode ssm_GHotSpot_rm = TSubSelectMode(7);
inline constexpr TSubSelectMode ssm_GHotSpot_bm = TSubSelectMode(8);
inline constexpr TSubSelectMode ssm_BowHotSpot0 = TSubSelectMode(9);
inline constexpr TSubSelectMode ssm_Bow2HotSpot0 = TSubSelectMode(13);
inline constexpr TSubSelectMode ssm_Global = TSubSelectMode(17);
inline constexpr TSubSelectMode ssm_Bars = TSubSelectMode(18);
inline constexpr TSubSelectMode ssm_SystemBars = TSubSelectMode(19);
inline constexpr TSubSelectMode ssm_FreePartText = TSubSelectMode(23);
inline constexpr TSubSelectMode ssm_BarHeader = TSubSelectMode(30);

enum TSubMarginMode : uint8_t {
    smm_None = 0,
    smm_GlobalMargin = 1,
    smm_LineMargin = 2,
    smm_BarSpaceMargin = 3,
    smm_ItemMargin = 4,
};

// The text kinds of the text tool.
enum TTextKind : uint8_t { tkFreeText = 0, tkChords = 1, tkKaraoke = 2, tkLyric1 = 3 };

// A note-value tool's length of new notes and, in the page editor, snap grid
// in ticks; nothing for the tools that change neither (16, 17).
struct TNoteToolValues {
    int32_t Length = 0;
    int32_t Grid = 0;
    bool operator==(const TNoteToolValues &) const = default;
};
std::optional<TNoteToolValues> NoteToolValues(int tool, const TTickerResolution &ticks);

// A symbol tool button's glyph and insert mode; the glyph is nothing where
// the button keeps the glyph as it was.
struct TSymbolTool {
    std::optional<uint8_t> Glyph;
    TSubInsertMode Mode = sum_GraficSymbole;
};
enum class TSymbolGroup { Arrange, Dynamic, Symbol, Ornament, Span, Line, Finger };
TSymbolTool SymbolToolOf(TSymbolGroup group, int button);

// The attribute buttons' values of new notes.
uint8_t ArticulationOfButton(int button);
uint8_t NoteHeadOfButton(int button);
uint8_t VoiceOfButton(int button);
// The text tool's kind for a button; nothing for the free text.
std::optional<uint8_t> TextKindOfButton(int button);
