#pragma once
// What the page editor draws over its page pictures: the play cursor, the
// bar cursor around the bar under the pointer, the selected bars and the
// step-entry cursor, the anchor line of what is being placed, the insert
// feedback at the pointer, the marks of the selection, the rubber band and
// the ghosts of dragged objects. Each is an item shown, moved or hidden; a paint copies
// the pictures and draws the shown items, so hiding one restores the pixels
// below it.
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class TWOX_Canvas;

struct TScoreOverlay {
    enum TKind : uint8_t {
        PlayCursor, BarCursor, SelectedBar, StepCursor, AnchorLine, Feedback, Mark, RubberBand, DragGhost,
        Handle,        // a frame handle of a marked page object
        MarginLine,    // a margin, head or foot line of margin mode (a line like the anchor line)
        MarginDrag,    // the dragged margin's line across the page
        BarCountBox,   // the bar-count box at a line's end (its top left; pixels fixed at any zoom)
        KeyCursor,     // the keyboard cursor: where Enter puts a note
    };
    TKind Kind = PlayCursor;
    int Page = 0;        // 1-based
    QRect Area;          // page units; a cursor is a rectangle one unit wide, a line from
                         // its top left to one beyond its bottom right; the
                         // feedback stands at its top left
    uint32_t Colour = 0; // 0x00BBGGRR
    int Value = 0;       // a bar-count box: the count shown
    uint8_t Part = 0;    // a bar-count box: the hovered part (1 "-", 2 lock, 3 "+")
    bool Locked = false; // a bar-count box: the line's bar count is fixed
    bool operator==(const TScoreOverlay &) const = default;
};

// One line per item: "play-cursor page 3 (120,400)-(121,900) colour 0000FF".
std::string OverlayText(const std::vector<TScoreOverlay> &items);
const char *OverlayKindName(TScoreOverlay::TKind kind);
