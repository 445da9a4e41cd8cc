#pragma once
// Palettes as Linux desktops hand them to the program, for the tests and the
// control gallery: a light one and a dark one in the manner of the common
// GTK themes and of qt6ct's dark scheme.
#include <QPalette>

QPalette LightDesktopPalette();
QPalette DarkDesktopPalette();
