#pragma once
// Colours as the program stores them: the Windows value $00BBGGRR (red in the
// low byte), or a system colour code $800000nn whose low byte is the index of
// a system colour. This is the one place where they become QColors.
#include <QColor>

#include <cstdint>

// Plain colours by their usual names.
constexpr uint32_t clBlack = 0x000000;
constexpr uint32_t clMaroon = 0x000080;
constexpr uint32_t clGreen = 0x008000;
constexpr uint32_t clOlive = 0x008080;
constexpr uint32_t clNavy = 0x800000;
constexpr uint32_t clPurple = 0x800080;
constexpr uint32_t clTeal = 0x808000;
constexpr uint32_t clGray = 0x808080;
constexpr uint32_t clSilver = 0xC0C0C0;
constexpr uint32_t clRed = 0x0000FF;
constexpr uint32_t clLime = 0x00FF00;
constexpr uint32_t clYellow = 0x00FFFF;
constexpr uint32_t clBlue = 0xFF0000;
constexpr uint32_t clFuchsia = 0xFF00FF;
constexpr uint32_t clAqua = 0xFFFF00;
constexpr uint32_t clWhite = 0xFFFFFF;

// System colour codes: $80000000 + the index of the system colour.
constexpr uint32_t SystemColorFlag = 0x80000000u;
constexpr uint32_t clScrollBar = SystemColorFlag | 0;
constexpr uint32_t clBackground = SystemColorFlag | 1;
constexpr uint32_t clActiveCaption = SystemColorFlag | 2;
constexpr uint32_t clInactiveCaption = SystemColorFlag | 3;
constexpr uint32_t clMenu = SystemColorFlag | 4;
constexpr uint32_t clWindow = SystemColorFlag | 5;
constexpr uint32_t clWindowFrame = SystemColorFlag | 6;
constexpr uint32_t clMenuText = SystemColorFlag | 7;
constexpr uint32_t clWindowText = SystemColorFlag | 8;
constexpr uint32_t clCaptionText = SystemColorFlag | 9;
constexpr uint32_t clActiveBorder = SystemColorFlag | 10;
constexpr uint32_t clInactiveBorder = SystemColorFlag | 11;
constexpr uint32_t clAppWorkSpace = SystemColorFlag | 12;
constexpr uint32_t clHighlight = SystemColorFlag | 13;
constexpr uint32_t clHighlightText = SystemColorFlag | 14;
constexpr uint32_t clBtnFace = SystemColorFlag | 15;
constexpr uint32_t clBtnShadow = SystemColorFlag | 16;
constexpr uint32_t clGrayText = SystemColorFlag | 17;
constexpr uint32_t clBtnText = SystemColorFlag | 18;
constexpr uint32_t clInactiveCaptionText = SystemColorFlag | 19;
constexpr uint32_t clBtnHighlight = SystemColorFlag | 20;
constexpr uint32_t cl3DDkShadow = SystemColorFlag | 21;
constexpr uint32_t cl3DLight = SystemColorFlag | 22;
constexpr uint32_t clInfoText = SystemColorFlag | 23;
constexpr uint32_t clInfoBk = SystemColorFlag | 24;
constexpr uint32_t clHotLight = SystemColorFlag | 26;
constexpr uint32_t clGradientActiveCaption = SystemColorFlag | 27;
constexpr uint32_t clGradientInactiveCaption = SystemColorFlag | 28;
constexpr uint32_t clMenuHighlight = SystemColorFlag | 29;
constexpr uint32_t clMenuBar = SystemColorFlag | 30;

constexpr bool IsSystemColor(uint32_t colour) { return (colour & SystemColorFlag) != 0; }

// $00BBGGRR to an opaque QColor. A system colour code gives the colour of the
// matching role of the application's palette (the default palette before a
// QGuiApplication exists); an unknown index gives the window colour.
QColor ColorFromWin(uint32_t colour);

// The $00BBGGRR value of a QColor; alpha is dropped.
uint32_t WinFromColor(const QColor &colour);

// The red, green and blue channels of a plain colour value.
constexpr uint8_t RedOf(uint32_t colour) { return uint8_t(colour & 0xFF); }
constexpr uint8_t GreenOf(uint32_t colour) { return uint8_t((colour >> 8) & 0xFF); }
constexpr uint8_t BlueOf(uint32_t colour) { return uint8_t((colour >> 16) & 0xFF); }
constexpr uint32_t RgbColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}
