/*
 * Refuses maximised or undersized rectangles before looking at the screens; a rectangle straddling
 * two screens lies wholly on neither and falls back too.
 */
#include "shell/main/placement.h"

TMainPlacement ChooseMainPlacement(const QRect &stored, bool storedMaximized, const QList<QRect> &screens)
{
    const TMainPlacement fallback{QRect(0, 0, 1250, 760), true};
    if (storedMaximized || stored.width() < MainMinWidth || stored.height() < MainMinHeight)
        return fallback;
    for (const QRect &screen : screens)
        if (screen.contains(stored))
            return {stored, false};
    return fallback;
}
