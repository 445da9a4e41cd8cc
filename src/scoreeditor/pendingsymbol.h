#pragma once
// What is being placed: a symbol or staff text that stays with the editor
// until its commit, with where it goes (the hit it was begun on) and what
// the anchor line ties together. The song holds it only after the commit.
#include "scoreeditor/scorehit.h"

#include <cstdint>
#include <memory>
#include <string>

class TGraficCharCounter;
class TStrCounter;

struct TPendingSymbol {
    enum TList : uint8_t { None, StaffSymbols, StaffTexts, GlobalSymbols };
    TList List = None;
    std::unique_ptr<TGraficCharCounter> Symbol;   // StaffSymbols, GlobalSymbols
    std::unique_ptr<TStrCounter> Text;            // StaffTexts
    TScoreHit Hit;                                // where it was begun
    int32_t PositionKey = 0;                      // song tick
    std::string EntryText;
    int32_t YPos = 0, XDelta = 0;
    int32_t TrackKey = -1;                        // print track index; -1 global
    int32_t LineIndex = -1;
    // Layout units within the line: the anchor's x (-1 none) and the
    // symbol's reference point.
    int32_t AnchorX = -1, UnitX = 0, UnitY = 0;
    // Page units of the hit's page.
    int32_t LineLeft = 0, StaffTop = 0, SpanHeight = 0;
    // Endings show their staff's volta line once committed.
    bool ShowsEndings = false;
    bool Active() const { return List != None; }
};

// Where a dragged selection's focused item would go: the snapped tick and x
// (layout units in the line) in the hit bar, the line and the print track.
struct TFocusTrack {
    int32_t Tick = -1;
    int Page = 0, Line = -1;
    int32_t PrintTrack = -1;
    int32_t SnappedX = 0;
    bool operator==(const TFocusTrack &) const = default;
};

// A bar alone in the bar selection, as the bar properties dialog takes it.
struct TSingleBarContext {
    int32_t ScoreBar = 0;                 // from 1
    int Page = 0, Line = -1;
    int Position = 2;                     // 0 first bar of its line, 1 last, 2 any other
    const TGraficCharCounter *Settings = nullptr;   // the bar-settings entry at its start
    bool KeyChange = false;               // a key change stands at its start
    bool FromMeta = false;
    uint8_t Key = 0;                      // transposed by the staff
    uint8_t KeyType = 0;
};
