/*
 * Runs a frameless tool window that paints its own caption bar and close box. A derived palette
 * puts its tool boxes on LeftPanel and then calls FormCreate; MenuMoved restacks them later and
 * fits the window's height. A left press decides between a drag and a close box hit, moves shift
 * the window, and the release ends either one. Close box and Escape meet in Close, which ends the
 * dialog or leaves the decision to the owner by signal.
 */
#include "controls/panels/toolformbase.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/menutoolbox.h"
#include "foundation/codepage.h"
#include "platform/canvas/surfaces.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr uint32_t FormWhite = 0xFFFFFF;
constexpr int CloseBoxSize = 10;

}  // namespace

TToolFormBaseDlg::TToolFormBaseDlg(QWidget *owner) : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    resize(120, 386);
    LeftPanel = new QWidget(this);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setGeometry(1, 1, 93, 72);
    setFocusPolicy(Qt::StrongFocus);
}

// Writes caption style, caption colour and close mode afresh, so a palette that wants other values
// must set them after this call.
void TToolFormBaseDlg::FormCreate()
{
    LeftPanel->resize(93, LeftPanel->height());
    resize(LeftPanel->width() + 2, height());
    LeftPanel->setGeometry(LeftPanel->x(), 20, LeftPanel->width(), std::max(0, height() - 22));
    dragging_ = false;
    closeBoxHit_ = false;
    StackToolBoxes(LeftPanel, 1);
    CaptionStyle = 1;
    CaptionColor = 0x5F549A;
    CloseFiresEvent = 1;
}

void TToolFormBaseDlg::SetCaption(const std::string &caption)
{
    caption_ = caption;
    setWindowTitle(ToQString(caption));
    update();
}

int TToolFormBaseDlg::CaptionBarHeight() const
{
    return std::max(17, QFontMetrics(ControlFont(font())).height() + 2);
}

void TToolFormBaseDlg::MenuMoved()
{
    StackToolBoxes(LeftPanel, 1);
    // The panel starts at 20, so with a panel height of 200 and a bar of 17 the window becomes
    // 221, one row more than the panel needs, for the frame.
    resize(width(), LeftPanel->height() + CaptionBarHeight() + 4);
}

bool TToolFormBaseDlg::InCloseBox(QPoint p) const
{
    // The same sum as in Paint, so the hit rows follow the drawn square when a larger font makes
    // the bar higher. A bar of 17 puts the top at 5.
    const int top = 2 + (CaptionBarHeight() - CloseBoxSize) / 2;
    return p.x() >= width() - 17 && p.x() <= width() - 7 && p.y() >= top && p.y() <= top + CloseBoxSize - 1;
}

void TToolFormBaseDlg::Paint(TWOX_Canvas &canvas)
{
    const TControlColors colours = ControlColors(this);
    const int w = width();
    const int h = height();
    canvas.SetBrush(bsSolid, colours.Window);
    canvas.FillRect({0, 0, w, h});
    canvas.FrameRectColor(0, 0, w - 1, h - 1, colours.Frame);
    canvas.SetPen(1, psSolid, CaptionColor);
    canvas.SetBrush(bsSolid, CaptionColor);
    const int bar = CaptionBarHeight();
    canvas.RoundRect(2, 2, w - 2, 2 + bar, 6, 6);
    if (CloseBoxShown()) {
        const int x = w - 18;
        const int y = 2 + (bar - CloseBoxSize) / 2;
        const int last = CloseBoxSize - 1;   // the square's last pixel from its corner
        canvas.FrameRectColor(x, y, last, last, FormWhite);
        canvas.SetPen(1, psSolid, FormWhite);
        canvas.MoveTo(x + 2, y + 2);
        canvas.LineTo(x + last, y + last);
        canvas.MoveTo(x + last - 2, y + 2);
        canvas.LineTo(x, y + last);
    }
    SetControlFont(canvas, ControlFont(font()), FormWhite);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    // Text starts at 5 and stops 2 pixels before the close box: a width of 95 leaves 70, or 86
    // without the box.
    const int room = CloseBoxShown() ? w - 18 - 5 - 2 : w - 5 - 4;
    canvas.TextOut(5, 2 + (bar - QFontMetrics(ControlFont(font())).height()) / 2, FitText(canvas, caption_, room));
}

void TToolFormBaseDlg::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TToolFormBaseDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || dragging_)
        return;
    const QPoint p = event->position().toPoint();
    if (CaptionStyle == 1) {
        dragging_ = true;
        closeBoxHit_ = false;
    }
    // A close box that is not drawn cannot be hit.
    if (CloseBoxShown() && InCloseBox(p))
        closeBoxHit_ = true;
    if (dragging_ && !closeBoxHit_) {
        dragOrigin_ = p;
        lastScreenPoint_ = event->globalPosition().toPoint();
    }
}

void TToolFormBaseDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_ || closeBoxHit_)
        return;
    const QPoint screen = event->globalPosition().toPoint();
    // Moving the window under a still mouse can bring move events with new local points. Comparing
    // screen points drops them; otherwise the window could jitter.
    if (screen == lastScreenPoint_)
        return;
    const QPoint p = event->position().toPoint();
    move(pos() + (p - dragOrigin_));
    lastScreenPoint_ = screen;
}

void TToolFormBaseDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging_ && !closeBoxHit_)
        move(pos() + (event->position().toPoint() - dragOrigin_));
    // The drag is over before handlers of OnDeleteFocus run, and closing comes last.
    dragging_ = false;
    emit OnDeleteFocus();
    if (closeBoxHit_) {
        closeBoxHit_ = false;
        Close();
    }
}

void TToolFormBaseDlg::keyPressEvent(QKeyEvent *event)
{
    // Returns before QDialog sees the key, as it would reject the dialog without raising
    // OnCloseToolDlg.
    if (event->key() == Qt::Key_Escape && CloseBoxShown()) {
        Close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TToolFormBaseDlg::Close()
{
    // With the signal nothing is hidden here; that is left to the receiver.
    if (CloseFiresEvent == 0)
        done(1);
    else
        emit OnCloseToolDlg();
}
