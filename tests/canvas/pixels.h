#pragma once
// Pixel values the canvas tests compare with.
#include <QColor>

inline constexpr QRgb White = 0xFFFFFFFF;
inline constexpr QRgb Black = 0xFF000000;
