/*
 * Gives overlay items a plain text form, one line each, in the order of the list. OverlayText
 * builds each line and takes the kind's word from OverlayKindName.
 */
#include "scoreeditor/page/scoreoverlays.h"

#include <cstdio>

const char *OverlayKindName(TScoreOverlay::TKind kind)
{
    switch (kind) {
    case TScoreOverlay::PlayCursor: return "play-cursor";
    case TScoreOverlay::BarCursor: return "bar-cursor";
    case TScoreOverlay::SelectedBar: return "selected-bar";
    case TScoreOverlay::StepCursor: return "step-cursor";
    case TScoreOverlay::AnchorLine: return "anchor-line";
    case TScoreOverlay::Feedback: return "feedback";
    case TScoreOverlay::Mark: return "mark";
    case TScoreOverlay::RubberBand: return "rubber-band";
    case TScoreOverlay::DragGhost: return "drag-ghost";
    case TScoreOverlay::Handle: return "handle";
    case TScoreOverlay::MarginLine: return "margin-line";
    case TScoreOverlay::MarginDrag: return "margin-drag";
    case TScoreOverlay::BarCountBox: return "bar-count-box";
    case TScoreOverlay::KeyCursor: return "key-cursor";
    }
    // Reached by a value outside the enumerators, which a cast from a number can give.
    return "?";
}

std::string OverlayText(const std::vector<TScoreOverlay> &items)
{
    std::string text;
    char line[160];
    for (const TScoreOverlay &item : items) {
        // QRect's right() and bottom() name the last unit inside, so one is added to print the
        // edge beyond: a cursor at x 120, one unit wide, prints 120 to 121.
        std::snprintf(line, sizeof line, "%s page %d (%d,%d)-(%d,%d) colour %06X\n", OverlayKindName(item.Kind),
                      item.Page, item.Area.left(), item.Area.top(), item.Area.right() + 1, item.Area.bottom() + 1,
                      unsigned(item.Colour));
        text += line;
        if (item.Kind == TScoreOverlay::BarCountBox) {
            // Takes off the newline so the count joins its item's line; the text added next brings
            // its own.
            text.pop_back();
            std::snprintf(line, sizeof line, " count %d%s part %d\n", item.Value, item.Locked ? " locked" : "",
                          int(item.Part));
            text += line;
        }
    }
    return text;
}
