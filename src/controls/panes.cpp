/*
 * Moves the keyboard focus between marked areas of a window. A dynamic property marks a widget as
 * a pane; NextPane collects the shown ones, finds the one around the focus and steps on from it,
 * and FocusPane picks the widget that takes the focus.
 */
#include "controls/panes.h"

#include <QWidget>

#include <vector>

namespace {

constexpr const char *PaneProperty = "sonaviaPane";

bool Shown(const QWidget &widget)
{
    return widget.isVisible() && widget.isEnabled();
}

// The panes of the window, in focus-chain order.
std::vector<QWidget *> PanesOf(QWidget &window)
{
    std::vector<QWidget *> panes;
    QWidget *w = &window;
    // The focus chain is a ring, so the walk ends on coming back to the window.
    do {
        if (IsPane(*w) && Shown(*w) && w->window() == &window)
            panes.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != &window);
    return panes;
}

const QWidget *PaneHolding(const std::vector<QWidget *> &panes, const QWidget *focus)
{
    // Climbs from the focus upwards, so of nested panes the innermost wins.
    for (const QWidget *w = focus; w; w = w->parentWidget())
        for (const QWidget *pane : panes)
            if (pane == w)
                return pane;
    return nullptr;
}

}   // namespace

void MarkAsPane(QWidget &widget)
{
    widget.setProperty(PaneProperty, true);
}

bool IsPane(const QWidget &widget)
{
    return widget.property(PaneProperty).toBool();
}

QWidget *NextPane(QWidget &window, const QWidget *focus, bool back)
{
    const std::vector<QWidget *> panes = PanesOf(window);
    if (panes.empty())
        return nullptr;
    const QWidget *current = PaneHolding(panes, focus);
    size_t index = 0;
    while (index < panes.size() && panes[index] != current)
        ++index;
    if (index == panes.size())
        return back ? panes.back() : panes.front();
    // Adding the size first keeps the unsigned index from wrapping: back from 0 of 3 panes gives
    // 2.
    return back ? panes[(index + panes.size() - 1) % panes.size()] : panes[(index + 1) % panes.size()];
}

// Tries the pane itself, then its first usable descendant in the chain, and falls back to the
// pane.
void FocusPane(QWidget &pane)
{
    if (pane.focusPolicy() & Qt::TabFocus) {
        pane.setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget *w = pane.nextInFocusChain(); w && w != &pane; w = w->nextInFocusChain()) {
        if (!pane.isAncestorOf(w))
            continue;
        if (Shown(*w) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    pane.setFocus(Qt::TabFocusReason);
}
