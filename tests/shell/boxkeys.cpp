/*
 * Polls every 5 ms for the program's current message box, notes its text and answers it with the
 * next input of the list. The timer runs from construction to destruction, so the object has to
 * outlive the boxes it should answer.
 */
#include "boxkeys.h"

#include "controls/buttons/bitbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "foundation/codepage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

TBoxKeys::TBoxKeys(std::vector<TBoxInput> inputs) : inputs_(std::move(inputs)), timer_(new QTimer)
{
    QObject::connect(timer_, &QTimer::timeout, [this] {
        TWOXMessageDlg *box = WOXMessageDlg;
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        // Marked before the input is sent, so a box still visible at the next tick is not answered
        // twice.
        box->setProperty("answered", true);
        shown_.push_back(FromQString(box->Text1->text() +
                                     (box->Text2->isHidden() ? QString() : "#" + box->Text2->text())));
        // The text is already recorded, so with two inputs the second box takes inputs_[1] and a
        // third gets Escape.
        const TBoxInput input = shown_.size() <= inputs_.size() ? inputs_[shown_.size() - 1] : TBoxInput::Escape;
        switch (input) {
        case TBoxInput::Escape: {
            // The key goes where the user's key would: the box's focus.
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        }
        case TBoxInput::CloseBox: box->close(); break;
        case TBoxInput::Yes: QTest::mouseClick(box->OKBtn, Qt::LeftButton); break;
        case TBoxInput::No: QTest::mouseClick(box->NoBtn, Qt::LeftButton); break;
        case TBoxInput::Cancel: QTest::mouseClick(box->CancelBtn, Qt::LeftButton); break;
        }
    });
    timer_->start(5);
}

TBoxKeys::~TBoxKeys()
{
    delete timer_;
}
