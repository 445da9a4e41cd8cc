#pragma once
// Pictures of the larger controls, drawn by us in the style of the control
// pictures: the icon strip of the note-value tool strip and the drag cursors
// of the drag-to-move list boxes.
#include <QCursor>
#include <QImage>

// Eight 26 x 25 icon cells in a row on silver ($C0C0C0, the tool strips'
// transparent colour): whole, half, quarter, eighth, sixteenth and
// thirty-second note, quarter and eighth rest. Scale 2 is twice as large.
constexpr int ToolIconCount = 8;
QImage ToolStripIcons(int scale = 1);

// The 32 x 32 cursor picture "MOVE" (an arrow with an item box) or "COPY"
// (the same with a plus sign); transparent around the figure, hot spot (1, 1).
QImage DragCursorPicture(bool copy, int scale = 1);
// The cursor of that picture at the device pixel ratio.
QCursor DragCursor(bool copy, double devicePixelRatio = 1.0);
