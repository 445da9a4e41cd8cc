#include "foundation/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette role that plays the part of each system colour index.
SystemRole RoleOfSystemColor(uint32_t index)
{
    using P = QPalette;
    switch (index) {
    case 0: return {P::Active, P::Button};                 // scroll bar
    case 1: return {P::Active, P::Window};                 // desktop
    case 2: return {P::Active, P::Highlight};              // active caption
    case 3: return {P::Inactive, P::Button};               // inactive caption
    case 4: return {P::Active, P::Window};                 // menu
    case 5: return {P::Active, P::Base};                   // window
    case 6: return {P::Active, P::Shadow};                 // window frame
    case 7: return {P::Active, P::WindowText};             // menu text
    case 8: return {P::Active, P::Text};                   // window text
    case 9: return {P::Active, P::HighlightedText};        // caption text
    case 10: return {P::Active, P::Window};                // active border
    case 11: return {P::Inactive, P::Window};              // inactive border
    case 12: return {P::Active, P::Dark};                  // application work space
    case 13: return {P::Active, P::Highlight};             // highlight
    case 14: return {P::Active, P::HighlightedText};       // highlight text
    case 15: return {P::Active, P::Button};                // button face
    case 16: return {P::Active, P::Dark};                  // button shadow
    case 17: return {P::Disabled, P::Text};                // grey text
    case 18: return {P::Active, P::ButtonText};            // button text
    case 19: return {P::Inactive, P::ButtonText};          // inactive caption text
    case 20: return {P::Active, P::Light};                 // button highlight
    case 21: return {P::Active, P::Shadow};                // 3D dark shadow
    case 22: return {P::Active, P::Midlight};              // 3D light
    case 23: return {P::Active, P::ToolTipText};           // info text
    case 24: return {P::Active, P::ToolTipBase};           // info background
    case 26: return {P::Active, P::Link};                  // hot light
    case 27: return {P::Active, P::Highlight};             // gradient of the active caption
    case 28: return {P::Inactive, P::Button};              // gradient of the inactive caption
    case 29: return {P::Active, P::Highlight};             // menu highlight
    case 30: return {P::Active, P::Window};                // menu bar
    default: return {P::Active, P::Window};
    }
}

QPalette ApplicationPalette()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
}

} // namespace

QColor ColorFromWin(uint32_t colour)
{
    if (IsSystemColor(colour)) {
        const SystemRole r = RoleOfSystemColor(colour & 0xFF);
        QColor c = ApplicationPalette().color(r.group, r.role);
        c.setAlpha(255);
        return c;
    }
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

uint32_t WinFromColor(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return RgbColor(uint8_t(rgb.red()), uint8_t(rgb.green()), uint8_t(rgb.blue()));
}
