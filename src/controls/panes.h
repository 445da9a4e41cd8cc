#pragma once
// The panes of a window that F6 and Shift+F6 go between: the toolbar and the
// working views. A pane is marked once where it is made; the order is the
// window's focus chain.
class QWidget;

void MarkAsPane(QWidget &widget);
bool IsPane(const QWidget &widget);
// The shown pane after (or before) the one holding the focus widget, round
// the window's panes; nullptr when the window has none.
QWidget *NextPane(QWidget &window, const QWidget *focus, bool back);
// The focus into a pane: the pane itself when it takes focus, else its first
// shown and enabled child that draws a focus mark, in the focus chain.
void FocusPane(QWidget &pane);
