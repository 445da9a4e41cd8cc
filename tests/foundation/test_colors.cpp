#include "foundation/colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

TEST(Colors, WindowsValuesConvertBothWays)
{
    const struct { uint32_t win; QColor colour; } cases[] = {
        {clRed, QColor(255, 0, 0)},     {clBlue, QColor(0, 0, 255)},   {clLime, QColor(0, 255, 0)},
        {0x00336699, QColor(0x99, 0x66, 0x33)}, {clBlack, QColor(0, 0, 0)}, {clWhite, QColor(255, 255, 255)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColorFromWin(c.win), c.colour) << std::hex << c.win;
        EXPECT_EQ(WinFromColor(c.colour), c.win) << std::hex << c.win;
    }
    EXPECT_EQ(WinFromColor(QColor(1, 2, 3, 0)), 0x030201u);
    EXPECT_EQ(RgbColor(RedOf(0x123456), GreenOf(0x123456), BlueOf(0x123456)), 0x123456u);
}

TEST(Colors, SystemColourCodesTakeThePaletteRoles)
{
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(ColorFromWin(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ColorFromWin(clWindow), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ColorFromWin(clHighlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ColorFromWin(clBtnHighlight), palette.color(QPalette::Active, QPalette::Light));
    EXPECT_EQ(ColorFromWin(clBtnShadow), palette.color(QPalette::Active, QPalette::Dark));
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clWhite));
    EXPECT_TRUE(ColorFromWin(SystemColorFlag | 200).isValid());
}
