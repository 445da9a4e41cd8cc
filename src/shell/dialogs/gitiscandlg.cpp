/*
 * Builds a small modal form, lets the user pick one grip library and hands the answer back in two
 * ways. The constructor fills the list from the settings and preselects the stored choice;
 * SelectedLibrary reads the number attached to the current item, and OKBtnClick writes it back.
 * The dialog's result tells the caller how it ended: 1 for OK or Return, 2 for the Cancel button,
 * 3 for Escape.
 */
#include "shell/dialogs/gitiscandlg.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

namespace {

enum : int32_t {
    sidGuitarLibrary = 1443,
    sidUkuleleLibrary = 1447,
    sidActiveLibrary = 1451,
};

} // namespace

TGitiScanDlg::TGitiScanDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GitiScanDlg"));
    ApplyDialogColours(*this);
    setFixedSize(420, 190);

    Picture = new QLabel(this);
    Picture->setGeometry(12, 12, 48, 48);
    Picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(40, 40));
    Label1 = new QLabel(this);
    Label1->setGeometry(72, 12, 336, 64);
    Label1->setWordWrap(true);
    ActLibComboBox = new QComboBox(this);
    ActLibComboBox->setObjectName(QStringLiteral("ActLibComboBox"));
    ActLibComboBox->setGeometry(12, 90, 396, 26);
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(130, 148, 88, 28);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(224, 148, 88, 28);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(318, 148, 88, 28);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(2); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.7.4_0,a1,a1.7"); });

    setWindowTitle(ToQString(TranslateE(7580)));
    Label1->setText(ToQString(TranslateE(7581)));
    OKBtn->SetCaption(TranslateE(7582));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);

    // Without settings the list stays empty, so SelectedLibrary gives -1 and OK closes without
    // storing.
    if (!SettingsFile)
        return;
    // An empty guitar setting stands for the data folder's library, as the grip assignment reads it.
    std::string guitar = SettingsFile->GetString(sidGuitarLibrary, DataFolder + "GitLib.glb");
    if (guitar.empty())
        guitar = DataFolder + "GitLib.glb";
    // An empty ukulele setting gets no fallback, unlike the guitar's: its item is simply left out.
    const std::string ukulele = SettingsFile->GetString(sidUkuleleLibrary, DataFolder + "Ukulele.glb");
    if (!guitar.empty())
        ActLibComboBox->addItem(ToQString(guitar), 0);
    if (!ukulele.empty())
        ActLibComboBox->addItem(ToQString(ukulele), 1);
    // A stored 1 without a ukulele item makes findData return -1, which leaves nothing selected.
    ActLibComboBox->setCurrentIndex(ActLibComboBox->findData(SettingsFile->GetInteger(sidActiveLibrary, 0)));
}

int TGitiScanDlg::SelectedLibrary() const
{
    // With nothing selected the QVariant is invalid and toInt would give 0, the guitar library,
    // hence the check.
    const QVariant library = ActLibComboBox->currentData();
    return library.isValid() ? library.toInt() : -1;
}

void TGitiScanDlg::OKBtnClick()
{
    if (SettingsFile && SelectedLibrary() >= 0)
        SettingsFile->SetInteger(sidActiveLibrary, SelectedLibrary());
    done(1);
}

void TGitiScanDlg::keyPressEvent(QKeyEvent *event)
{
    // Handled before QDialog sees it, whose own Escape handling would end with result 0 instead of
    // 3.
    if (event->key() == Qt::Key_Escape) {
        done(3);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OKBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
