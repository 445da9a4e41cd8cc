/*
 * Shows a song's tick resolution and lets the user pick another from a fixed set of radio buttons.
 * The constructor builds the controls, SetSong then binds the song and checks the matching button,
 * and OK passes the choice on to the song edit. The dialog keeps just a pointer, so the song must
 * stay alive while the dialog is used. It ends with 1 for OK, whether or not anything changed, and
 * with 3 for Cancel or Escape.
 */
#include "shell/dialogs/resolutiondlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "editing/tape/tapeformedits.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>

TChange_ppQ_Dlg::TChange_ppQ_Dlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Change_ppQ_Dlg"));
    ApplyDialogColours(*this);
    setFixedSize(300, 250);

    MainGroupBox = new TC2_WOXGroupBox(this);
    MainGroupBox->SetBorderColor(0x949DA0);
    MainGroupBox->setGeometry(8, 8, 284, 194);
    ppQLabel = new QLabel(MainGroupBox);
    ppQLabel->setGeometry(12, 24, 150, 18);
    FormatOut = new QLabel(MainGroupBox);
    FormatOut->setObjectName(QStringLiteral("FormatOut"));
    FormatOut->setGeometry(170, 24, 100, 18);
    auto *unit = new QLabel(QStringLiteral("ppQ Res."), MainGroupBox);
    unit->setGeometry(12, 52, 100, 18);
    for (size_t i = 0; i < Resolutions.size(); ++i) {
        auto *radio = new TC2_RadioBttn(MainGroupBox);
        radio->setObjectName(QStringLiteral("Radio_%1").arg(Resolutions[i]));
        // Fills columns of four from top to bottom: index 5 lands in column 1, row 1, at x 142 and
        // y 106.
        radio->setGeometry(12 + int(i / 4) * 130, 80 + int(i % 4) * 26, 110, 20);
        radio->SetCaption(std::to_string(Resolutions[i]));
        Radios[i] = radio;
    }
    OkBtn = new TC2_TextBttn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(32, 212, 84, 28);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(120, 212, 84, 28);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(208, 212, 84, 28);
    connect(OkBtn, &TC2_TextBttn::OnClick, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.7.4_4,a1,a1.7"); });
    setTabOrder(Radios.back(), OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);

    setWindowTitle(ToQString(TranslateE(14000)));
    MainGroupBox->SetCaption(TranslateE(14001));
    ppQLabel->setText(ToQString(TranslateE(14002)));
    OkBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    // Comes last, because the scale is taken from the language font set just above and the
    // controls must already have their places.
    ScaleForm(this, FontScale(font()));
}

void TChange_ppQ_Dlg::SetSong(const TTapeSong &song)
{
    song_ = &song;
    FormatOut->setText(QString::number(song.ppQTickerRes));
    // If the song's resolution is not among the choices, no button is checked here.
    for (size_t i = 0; i < Resolutions.size(); ++i)
        if (Resolutions[i] == song.ppQTickerRes)
            Radios[i]->SetChecked(true);
}

// Returns 0 when no button is checked, which OkBtnClick relies on as its sign for no choice.
int32_t TChange_ppQ_Dlg::ChosenResolution() const
{
    int32_t chosen = 0;
    for (size_t i = 0; i < Resolutions.size(); ++i)
        if (Radios[i]->Checked())
            chosen = Resolutions[i];
    return chosen;
}

void TChange_ppQ_Dlg::OkBtnClick()
{
    const int32_t chosen = ChosenResolution();
    // Without a choice, a song or a different value, OK just closes the dialog and the song stays
    // untouched.
    if (chosen == 0 || !song_ || chosen == song_->ppQTickerRes) {
        done(1);
        return;
    }
    const int lost = ChangeSongResolution(*song_, chosen);
    // The message appears before the dialog closes, and only for a count above zero.
    if (lost > 0)
        ShowMessageBox(this, Translate(12150, "Info"), std::to_string(lost) + " " + TranslateE(12248), 0);
    done(1);
}

void TChange_ppQ_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Handled here so that Escape gives the same result as Cancel; QDialog's own handling would
    // reject with 0.
    if (event->key() == Qt::Key_Escape) {
        done(3);
        return;
    }
    QDialog::keyPressEvent(event);
}
