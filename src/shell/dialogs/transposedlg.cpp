/*
 * Builds all the widgets once in the constructor and then lets one Setup call shape them for the
 * task at hand. That call stores sourceKey_, keyMode_ and helpMode_, which later decide how a
 * scroll bar position is read and which help page opens. Moving the bar runs
 * TransposeScrollBarChange, which redraws the right-hand key from the stored source key. The Setup
 * calls do not show again what another one has hidden or reset a changed range, so one dialog
 * object is prepared for one mode.
 */
#include "shell/dialogs/transposedlg.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/checkbox.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/displays/tunegroup.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "song/maps/keysigmap.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

// The scroll bar counts 0..48, so this position stands for no transposition: 27 means +3 and 0
// means -24.
constexpr int TransposeCenter = 24;

} // namespace

TTransponierenDlg::TTransponierenDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TransponierenDlg"));
    ApplyDialogColours(*this);
    setFixedSize(372, 262);

    Panel = new TC2_WOXPanel(this);
    Panel->SetBorderColor(0x949DA0);
    Panel->setGeometry(8, 8, 356, 206);
    TonartLabel = new QLabel(Panel);
    TonartLabel->setGeometry(12, 8, 160, 18);
    TransposeLabel = new QLabel(Panel);
    TransposeLabel->setGeometry(184, 8, 160, 18);
    VonTune = new TTuneGroup(Panel);
    VonTune->setGeometry(12, 28, 160, 96);
    NachTune = new TTuneGroup(Panel);
    NachTune->setGeometry(184, 28, 160, 96);
    TransposeScrollBar = new TALScrollBar(Panel);
    TransposeScrollBar->setObjectName(QStringLiteral("TransposeScrollBar"));
    TransposeScrollBar->setGeometry(12, 134, 332, 20);
    TransposeScrollBar->SetMin(0);
    TransposeScrollBar->SetMax(2 * TransposeCenter);
    TransposeScrollBar->SetPosition(TransposeCenter);
    TransposeScrollBar->SetLargeChange(6);
    TransposeScrollBar->SetScrollerWidth(20);
    PlusMinusLabel = new QLabel(QStringLiteral("-/+"), Panel);
    PlusMinusLabel->setGeometry(12, 162, 40, 20);
    TransposePanel = new QLabel(QStringLiteral("0"), Panel);
    TransposePanel->setObjectName(QStringLiteral("TransposePanel"));
    TransposePanel->setGeometry(60, 162, 70, 20);
    ChordsCheckBox = new TC2_CheckBox(Panel);
    ChordsCheckBox->setObjectName(QStringLiteral("ChordsCheckBox"));
    ChordsCheckBox->setGeometry(134, 162, 214, 20);
    ChordsCheckBox->SetChecked(true);
    // Only SetupTranspose shows the box again; in the other modes it stays hidden and keeps its
    // tick.
    ChordsCheckBox->hide();

    OkBtn = new TC2_TextBttn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(104, 224, 84, 28);
    OkBtn->SetModalResult(QDialog::Accepted);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(192, 224, 84, 28);
    CancelBtn->SetModalResult(QDialog::Rejected);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(280, 224, 84, 28);
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [this] {
        if (helpMode_ == 1)
            ShowHelpPage("?5.2,a5,a5.2");
        else if (helpMode_ == 2)
            ShowHelpPage("?3.3.16_0,a3,a3.3");
    });
    // Connected after the range and start position are set, because the handler writes to
    // TransposePanel, which does not exist yet when SetPosition runs above.
    connect(TransposeScrollBar, &TALScrollBar::OnChange, this, [this] { TransposeScrollBarChange(); });
    setTabOrder(TransposeScrollBar, ChordsCheckBox);
    setTabOrder(ChordsCheckBox, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);

    setWindowTitle(ToQString(TranslateE(8330)));
    TransposeLabel->setText(ToQString(TranslateE(8332)));
    TonartLabel->setText(ToQString(TranslateE(8334)));
    ChordsCheckBox->SetCaption(TranslateE(8333));
    OkBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    ShowKey(*VonTune, 0);
    ShowKey(*NachTune, 0);
    TransposeScrollBar->setFocus();
}

// Both displays go through here, so they differ in nothing but the key.
void TTransponierenDlg::ShowKey(TTuneGroup &display, uint8_t key)
{
    display.SetAllValues(key, true, 0, 5, 0, true, false);
}

void TTransponierenDlg::SetupTransposeLayout(uint8_t key)
{
    // Only the low four bits count, which keeps the key in 0..15: 0x13 becomes 3.
    sourceKey_ = key & 0x0F;
    keyMode_ = false;
    ShowKey(*VonTune, sourceKey_);
    ShowKey(*NachTune, sourceKey_);
    TransposeLabel->setText(ToQString(TranslateE(8332)));
    TonartLabel->setText(ToQString(TranslateE(8334)));
    setWindowTitle(ToQString(TranslateE(8330)));
    helpMode_ = 1;
}

void TTransponierenDlg::SetupTranspose(uint8_t key)
{
    SetupTransposeLayout(key);
    ChordsCheckBox->show();
    TransposePanel->setText(QStringLiteral("0"));
}

// The chord option stays hidden here, unlike in SetupTranspose.
void TTransponierenDlg::SetupPartTranspose(uint8_t key)
{
    SetupTransposeLayout(key);
}

void TTransponierenDlg::SetupKeyInsert(uint8_t key, int32_t bar)
{
    sourceKey_ = key & 0x0F;
    // Set before the range and position change, so that a change reported by the bar is read as a
    // key. Otherwise position 5 would count as 5 - 24 = -19 semitones and overwrite the panel
    // text.
    keyMode_ = true;
    PlusMinusLabel->hide();
    TransposeScrollBar->SetMin(0);
    TransposeScrollBar->SetMax(TTuneGroup::KeyCount - 1);
    TransposeScrollBar->SetScrollerWidth(30);
    TransposeScrollBar->SetPosition(sourceKey_);
    TransposePanel->move(24, TransposePanel->y());
    TransposePanel->setText(ToQString(TranslateE(8335) + " " + std::to_string(bar)));
    ShowKey(*VonTune, sourceKey_);
    ShowKey(*NachTune, sourceKey_);
    TransposeLabel->setText(ToQString(TranslateE(8336)));
    setWindowTitle(ToQString(TranslateE(8336)));
    TonartLabel->setText(ToQString(TranslateE(8331)));
    helpMode_ = 2;
}

void TTransponierenDlg::SetupKeyDelete(uint8_t previousKey, uint8_t key, int32_t bar)
{
    sourceKey_ = previousKey & 0x0F;
    keyMode_ = false;
    PlusMinusLabel->hide();
    // TransposeScrollBarChange returns early for a disabled bar, so the keys and the bar number
    // shown here stay.
    TransposeScrollBar->SetEnabled(false);
    ShowKey(*VonTune, sourceKey_);
    ShowKey(*NachTune, key & 0x0F);
    TransposePanel->setText(ToQString(TranslateE(8335) + " " + std::to_string(bar)));
    TransposeLabel->setText(ToQString(TranslateE(8337)));
    setWindowTitle(ToQString(TranslateE(8337)));
    TonartLabel->setText(ToQString(TranslateE(8331)));
    helpMode_ = 2;
    // The constructor gave the focus to the scroll bar, which is disabled in this mode.
    OkBtn->setFocus();
}

int TTransponierenDlg::GetTransposition() const
{
    return TransposeScrollBar->Position() - TransposeCenter;
}

// A position beyond the last key gives the last key, so the centre position 24 of the
// transposition modes would not give a key out of range.
uint8_t TTransponierenDlg::SelectedKey() const
{
    // The scroll bar offers keys only in the key-insert mode; a key is 0..15.
    return uint8_t(std::clamp(TransposeScrollBar->Position(), 0, TTuneGroup::KeyCount - 1));
}

void TTransponierenDlg::TransposeScrollBarChange()
{
    if (keyMode_) {
        ShowKey(*NachTune, SelectedKey());
        return;
    }
    if (!TransposeScrollBar->isEnabled())
        return;
    const int semitones = GetTransposition();
    // Counted from the source key each time, not from the key last shown, so repeated moves of the
    // bar do not add up.
    ShowKey(*NachTune, TransposeKey(sourceKey_, semitones, false));
    TransposePanel->setText(QString::number(semitones));
}

void TTransponierenDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels whatever modifier keys are held; other keys keep the usual handling of
    // QDialog.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
