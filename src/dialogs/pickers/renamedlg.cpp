/*
 * Asks for one line of text and closes with OK only when the name passes Acceptable. The
 * constructor builds the controls and fills in default texts; Setup stores the mode and prompt and
 * runs UpdateTexts again. The Enter and Escape keys both end in done, which holds the single check
 * of the name, so a new way of accepting has to go through it too.
 */
#include "dialogs/pickers/renamedlg.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

QPointer<TRenameDlg> RenameDlg;

int32_t RenameCaptionId(uint8_t mode)
{
    // Modes 1 to 8 index the table, so mode 5 gives 9556. Mode 0 and anything from 9 up give 0,
    // and UpdateTexts then leaves the window title as it is.
    static constexpr int32_t ids[] = {0, 9554, 9551, 9552, 9553, 9556, 9557, 9558, 9559};
    return mode < std::size(ids) ? ids[mode] : 0;
}

TRenameDlg::TRenameDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RenameDlg"));
    ApplyDialogColours(*this);
    setFixedSize(330, 126);

    Panel = new TC2_WOXPanel(this);
    Panel->SetBorderColor(0x949DA0);   // red 160, green 157, blue 148
    Panel->setGeometry(8, 8, 314, 70);
    Label1 = new QLabel(Panel);
    Label1->setGeometry(12, 10, 290, 18);
    Edit = new QLineEdit(Panel);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setGeometry(12, 32, 290, 24);
    Label1->setBuddy(Edit);
    OkBtn = new TC2_TextBttn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(146, 88, 84, 28);
    OkBtn->SetModalResult(QDialog::Accepted);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(238, 88, 84, 28);
    CancelBtn->SetModalResult(QDialog::Rejected);
    setTabOrder(Edit, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    UpdateTexts();
}

void TRenameDlg::Setup(uint8_t mode, const std::string &prompt)
{
    mode_ = mode;
    prompt_ = prompt;
    UpdateTexts();
}

void TRenameDlg::UpdateTexts()
{
    if (const int32_t id = RenameCaptionId(mode_))
        setWindowTitle(ToQString(TranslateE(id)));
    // The default is kept in prompt_, but Setup overwrites it, so an empty prompt passed there
    // brings the default back.
    if (prompt_.empty())
        prompt_ = TranslateE(9555) + ":";
    Label1->setText(ToQString(prompt_));
    OkBtn->SetCaption(Translate(7100, "OK"));
    CancelBtn->SetCaption(TranslateE(7101));
    QFont font = this->font();
    SetLanguageCharset(font, SettingsFile.get());
    setFont(font);
}

std::string TRenameDlg::Text() const
{
    return FromQString(Edit->text());
}

void TRenameDlg::SetText(const std::string &text)
{
    Edit->setText(ToQString(text));
    Edit->selectAll();
}

void TRenameDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The QPointer turns null by itself when the dialog is destroyed.
    RenameDlg = this;
    Edit->setFocus();
}

void TRenameDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(QDialog::Accepted);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TRenameDlg::Acceptable(const QString &name) const
{
    // A name of blanks only is no name; a file or folder name holds no "/".
    if (name.trimmed().isEmpty())
        return false;
    // In mode 6 "a/b" is refused, in mode 1 it is accepted.
    return !(mode_ >= 5 && mode_ <= 7 && name.contains(QLatin1Char('/')));
}

void TRenameDlg::done(int result)
{
    // Only an accepting result is checked, so Escape closes the dialog even with an empty edit.
    if (result == QDialog::Accepted && !Acceptable(Edit->text())) {
        ++beeps_;
        QApplication::beep();
        return;
    }
    QDialog::done(result);
}
