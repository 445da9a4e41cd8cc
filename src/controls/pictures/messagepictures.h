#pragma once
// The symbols of the message box on a transparent background. They are
// drawn through the drawing surface at PictureScale times their size and
// reduced smoothly, which gives them soft edges.
#include <QImage>
#include <QSize>

class TWOX_Canvas;

enum class TMessagePicture {
    Information,   // 29 x 53
    Question,      // 32 x 60
    Exclamation,   // 21 x 53
    Band,          // 29 x 31: the accompaniment
    Tape,          // 37 x 26: the sequencer
    Error,         // 32 x 32: an error
};

constexpr int PictureScale = 4;

QSize MessagePictureSize(TMessagePicture picture);
// Draws the picture at PictureScale times its size, its top-left corner at (0, 0).
void DrawMessagePicture(TWOX_Canvas &canvas, TMessagePicture picture);
// The picture at its size, or at scale 2 twice as large (device pixel ratio 2).
QImage MessagePicture(TMessagePicture picture, int scale = 1);
