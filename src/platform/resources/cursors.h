#pragma once
// The pictures of the program's cursors: the arrow with a badge beside its
// tip, and the pen. RegisterCursors puts them into the cursor registry of the
// foundation (ScreenCursor); whoever starts the program calls it once the
// graphical application exists.
#include <QImage>
#include <QPoint>

class TWOX_Canvas;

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
