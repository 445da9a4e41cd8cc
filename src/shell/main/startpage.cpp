/*
 * Fills the whole page with one colour, chosen from the palette at each paint, so a repaint is
 * enough to follow a changed palette.
 */
#include "shell/main/startpage.h"

#include "controls/controlstyle.h"
#include "platform/canvas/surfaces.h"

namespace {

// The program's form colour, the one the light forms share.
constexpr uint32_t StartPageLight = 0xD8DEE0;

}  // namespace

uint32_t StartPageColor(const QPalette &palette)
{
    const TControlColors colours = ControlColors(palette);
    return colours.Dark ? colours.Window : StartPageLight;
}

TStartPage::TStartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AuswahlForm"));
    // Tells Qt not to clear the background first; Paint must therefore cover the full area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStartPage::Paint(TWOX_Canvas &canvas)
{
    canvas.SetBrush(bsSolid, StartPageColor(palette()));
    canvas.FillRect(TRect{0, 0, width(), height()});
}

void TStartPage::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}
