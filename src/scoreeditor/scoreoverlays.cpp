/*
 * Writes overlay items out as plain text, one newline-ended line each in list order, so an empty
 * list gives an empty string.
 */
#include "scoreeditor/scoreoverlays.h"

#include <cstdio>

const char *OverlayKindName(TOverlayItem::TKind kind)
{
    switch (kind) {
    case TOverlayItem::PlayCursor: return "play-cursor";
    case TOverlayItem::BarCursor: return "bar-cursor";
    case TOverlayItem::SelectedBar: return "selected-bar";
    case TOverlayItem::StepCursor: return "step-cursor";
    }
    return "?";
}

std::string OverlayText(const std::vector<TOverlayItem> &items)
{
    std::string text;
    char line[160];
    for (const TOverlayItem &item : items) {
        // right() and bottom() name the last pixel inside, so 1 is added: left 10 with width 5
        // prints 10 and 15.
        std::snprintf(line, sizeof line, "%s page %d (%d,%d)-(%d,%d) colour %06X\n", OverlayKindName(item.Kind),
                      item.Page, item.Area.left(), item.Area.top(), item.Area.right() + 1, item.Area.bottom() + 1,
                      unsigned(item.Colour));
        text += line;
    }
    return text;
}
