#pragma once
// The program's cursors: the registry the editors take them from
// (ScreenCursor), and their pictures, the arrow with a badge beside its tip
// and the pen. RegisterCursors puts the pictures into the registry; whoever
// starts the program calls it once the graphical application exists, and
// ClearScreenCursors at its end.
#include <QCursor>
#include <QImage>
#include <QPoint>

class TWOX_Canvas;

enum TCursorId : int {
    crMove = 1,
    crCopy = 2,
    crPlusMinusSmall = 3,
    crInsert = -20,   // no picture: the default arrow
    crCopyIn = 5,
    crCut = 6,
    crDelete = 7,
    crStamp = 8,
    crDeleteGom = 9,
    crMelt = 10,
    crMultiSelect = 11,
    crSelect = 12,
    crInsertPen = 13,
    crPlusMinus = 14,
};
// The cursor registered under an id; the arrow for an id without a cursor.
QCursor ScreenCursor(int id);
void SetScreenCursor(int id, const QCursor &cursor);
// Empties the registry (before the graphical application ends).
void ClearScreenCursors();

inline constexpr int CursorSize = 32;          // pictures of 32 x 32 pixels
inline constexpr int CursorPictureScale = 4;   // drawn this many times as large

// True for the ids (TCursorId) that have a picture of their own.
bool HasCursorPicture(int id);
// The picture of the cursor at CursorPictureScale times its size, its
// top-left corner at (0, 0); nothing for an id without a picture.
void DrawCursorPicture(TWOX_Canvas &canvas, int id);
// The picture reduced to CursorSize on a transparent background; a null
// image for an id without a picture.
QImage CursorPicture(int id);
// The pixel of the picture that points.
QPoint CursorHotSpot(int id);

// Registers the move cursor and every cursor picture with SetScreenCursor.
// Without a graphical application nothing is registered.
void RegisterCursors();
