/*
 * Shows 16 speed buttons of one group, eight in a row, whose down state is the sole record of the
 * chosen channel. The constructor creates them and then has FitToFont place them; SetChannel
 * writes the down state and GetChannel reads it back. A click presses its button and then,
 * depending on popup_, accepts the dialog or emits OnChange, so a modal caller reads GetChannel
 * after exec returns.
 */
#include "sequencer/midichannel.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/buttons/speedbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// Square buttons of 18 pixels, larger where the font needs it for "16".
int ChannelButtonSize(const QFont &font)
{
    const QFontMetrics metrics(ControlFont(font));
    // The text gets one pixel and the focus mark's width on both sides, and two pixels above and
    // below.
    return std::max({18, metrics.horizontalAdvance(QStringLiteral("16")) + 2 * (1 + FocusMarkWidth),
                     metrics.height() + 4});
}

}  // namespace

TMIDIChannel::TMIDIChannel(QWidget *owner, bool popup) : QDialog(owner, popup ? Qt::Tool : Qt::Widget), popup_(popup)
{
    setObjectName(QStringLiteral("MIDIChannel"));
    // A dialog is a window of its own unless told otherwise.
    if (!popup)
        setWindowFlags(Qt::Widget);
    setWindowTitle(ToQString(TranslateE(5600)));
    for (int i = 0; i < 16; ++i) {
        auto *button = new TC2_SpeedBttn(this);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        button->SetCaption(std::to_string(i + 1));
        button->SetTabStop(true);
        button->setAccessibleName(ToQString(TranslateE(14914) + " " + std::to_string(i + 1)));
        button->SetGroupIndex(1);
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, button] {
            // A click presses the button, also one that was down already.
            button->SetDown(true);
            if (popup_)
                accept();
            else
                emit OnChange();
        });
        buttons_[size_t(i)] = button;
    }
    // Comes last because it moves the buttons, which must all exist by then.
    FitToFont();
}

void TMIDIChannel::FitToFont()
{
    const int size = ChannelButtonSize(font());
    // Index 9, the button "10", lands in column 1 of row 1, so at size 18 at (18, 18).
    for (int i = 0; i < 16; ++i)
        buttons_[size_t(i)]->setGeometry((i % 8) * size, (i / 8) * size, size, size);
    const int w = 8 * size, h = 2 * size;
    // A popup is 7 pixels wider and higher than the grid; embedded, the form ends with the
    // buttons.
    setFixedSize(w + (popup_ ? 7 : 0), h + (popup_ ? 7 : 0));
}

int TMIDIChannel::GetChannel() const
{
    for (int i = 15; i >= 0; --i)
        if (buttons_[size_t(i)]->Down())
            return i;
    return 0;
}

void TMIDIChannel::SetChannel(int channel)
{
    if (channel < 0 || channel > 15)
        return;
    buttons_[size_t(channel)]->SetDown(true);
}

void TMIDIChannel::EnableChannels(uint16_t mask)
{
    // A mask of 0x0200 has bit 9 set and leaves just the button "10" enabled.
    for (int i = 0; i < 16; ++i)
        buttons_[size_t(i)]->setEnabled((mask >> i) & 1);
}

void TMIDIChannel::SetFlat(bool flat)
{
    for (TC2_SpeedBttn *button : buttons_)
        button->SetFlat(flat);
}

void TMIDIChannel::PlaceAtPointer(QPoint screenPoint)
{
    move(screenPoint.x(), screenPoint.y() - 20);
}

void TMIDIChannel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
