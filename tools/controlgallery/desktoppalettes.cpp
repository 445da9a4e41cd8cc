/*
 * Turns two fixed sets of colours into complete Qt palettes. Each public function lists its
 * colours once as a TScheme, and PaletteOf spreads them over the active, inactive and disabled
 * groups, so the two palettes differ in their colours and not in how the roles are filled. Nothing
 * is kept between calls; each call builds a fresh QPalette.
 */
#include "desktoppalettes.h"

#include <QColor>

namespace {

// Filled by position from the brace lists below, so the order of the members is a contract:
// swapping two of them compiles without complaint and swaps the colours in both palettes.
struct TScheme {
    QColor Window, WindowText, Base, AlternateBase, Text, Button, ButtonText, Highlight, HighlightedText;
    QColor Light, Midlight, Mid, Dark, Shadow, DisabledText, ToolTipBase, ToolTipText, Link;
};

QPalette PaletteOf(const TScheme &s)
{
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, s.Window);
        p.setColor(group, QPalette::WindowText, s.WindowText);
        p.setColor(group, QPalette::Base, s.Base);
        p.setColor(group, QPalette::AlternateBase, s.AlternateBase);
        p.setColor(group, QPalette::Text, s.Text);
        p.setColor(group, QPalette::Button, s.Button);
        p.setColor(group, QPalette::ButtonText, s.ButtonText);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, s.Highlight);
        p.setColor(group, QPalette::HighlightedText, s.HighlightedText);
        p.setColor(group, QPalette::Light, s.Light);
        p.setColor(group, QPalette::Midlight, s.Midlight);
        p.setColor(group, QPalette::Mid, s.Mid);
        p.setColor(group, QPalette::Dark, s.Dark);
        p.setColor(group, QPalette::Shadow, s.Shadow);
        p.setColor(group, QPalette::ToolTipBase, s.ToolTipBase);
        p.setColor(group, QPalette::ToolTipText, s.ToolTipText);
        p.setColor(group, QPalette::PlaceholderText, s.DisabledText);
        p.setColor(group, QPalette::Link, s.Link);
    }
    // Runs after the loop because it overrides what the loop wrote for the disabled group. In the
    // light palette a disabled caption thus turns from 2E3436 to 929595, about halfway to the
    // window's F6F5F4; the highlight colours stay as in the other groups.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, s.DisabledText);
    return p;
}

}  // namespace

QPalette LightDesktopPalette()
{
    return PaletteOf({QColor(0xF6, 0xF5, 0xF4), QColor(0x2E, 0x34, 0x36), Qt::white, QColor(0xF6, 0xF5, 0xF4),
                      QColor(0x2E, 0x34, 0x36), QColor(0xED, 0xED, 0xED), QColor(0x2E, 0x34, 0x36),
                      QColor(0x35, 0x84, 0xE4), Qt::white, Qt::white, QColor(0xF2, 0xF2, 0xF2),
                      QColor(0xC0, 0xBF, 0xBC), QColor(0x9A, 0x99, 0x96), QColor(0x5E, 0x5C, 0x64),
                      QColor(0x92, 0x95, 0x95), QColor(0xFF, 0xFF, 0xE1), Qt::black, QColor(0x1A, 0x5F, 0xB4)});
}

QPalette DarkDesktopPalette()
{
    return PaletteOf({QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x2A, 0x2A, 0x2A), QColor(0x42, 0x42, 0x42),
                      Qt::white, QColor(0x3C, 0x3C, 0x3C), Qt::white, QColor(0x2A, 0x82, 0xDA), Qt::white,
                      QColor(0x5A, 0x5A, 0x5A), QColor(0x48, 0x48, 0x48), QColor(0x2E, 0x2E, 0x2E),
                      QColor(0x23, 0x23, 0x23), QColor(0x14, 0x14, 0x14), QColor(0x7F, 0x7F, 0x7F),
                      QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x5C, 0xA0, 0xE8)});
}
