#pragma once
// The pictures of the main window's toolbar buttons, drawn by us in the flat
// style of the controls: 24 x 24 at scale 1, 48 x 48 at scale 2, transparent
// around the figure.
#include <QImage>

#include <string_view>

constexpr int ToolbarPictureSize = 24;

// The picture of a toolbar button by its published name ("NewBttn",
// "PlayBttn", ...); a null image for a name without one. Scale 2 carries a
// device pixel ratio of 2.
QImage ToolbarPicture(std::string_view button, int scale = 1);
