/*
 * Asks for one number and judges it on each change of the text. Setup stores the mode code, the
 * bar and the bar count, from which MaxCount derives the upper limit; GetBarCount checks the text
 * against it, and CountChanged turns the verdict into the state of OK and the message line. The
 * constructor leaves the title and the count label without text, so Setup has to run before the
 * dialog is of use.
 */
#include "dialogs/songdialogs/deleteinsertbandbarsdlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <string>

namespace bandbarsdlg {

constexpr uint32_t BandPanelBorder = 9739680;   // $949DA0
constexpr int BandFormWidth = 300;
constexpr int BandFormHeight = 176;
constexpr int32_t MostBandBars = 65535;
constexpr int32_t MostBandRepetitions = 49;
constexpr const char *BandHelpTopic = "?9.1.1_0,a9,a9.1";

struct TBandModeTexts {
    int Mode;
    int32_t Caption, Count;
};
constexpr TBandModeTexts BandModes[] = {{27, 8880, 8881}, {28, 8882, 8883}, {29, 8884, 8885}, {30, 8886, 8887}};

// "%1" in the text replaced by the number.
std::string WithNumber(std::string text, int32_t number)
{
    // Replaces the first "%1" only; a text without one comes back unchanged.
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

}   // namespace bandbarsdlg

using namespace bandbarsdlg;

TDeleteInsertBandBarsDlg::TDeleteInsertBandBarsDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(BandFormWidth, BandFormHeight);
    setAutoFillBackground(true);
    VonPanel = new TC2_WOXGroupBox(this);
    VonPanel->setGeometry(8, 6, BandFormWidth - 16, 124);
    VonPanel->SetBorderColor(BandPanelBorder);
    VorTaktLabel = new QLabel(VonPanel);
    VorTaktLabel->setGeometry(12, 20, 150, 19);
    TaktNrLabel = new QLabel(VonPanel);
    TaktNrLabel->setGeometry(168, 20, 96, 19);
    TaktNrLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TaktNrLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TaktNrLabel->setIndent(4);
    TaktNrLabel->setTextFormat(Qt::PlainText);
    InsertLabel = new QLabel(VonPanel);
    InsertLabel->setGeometry(12, 50, 150, 19);
    nTakteEdit = new QLineEdit(VonPanel);
    nTakteEdit->setGeometry(168, 48, 96, 23);
    nTakteEdit->setAlignment(Qt::AlignRight);
    nTakteEdit->setMaxLength(12);
    InsertLabel->setBuddy(nTakteEdit);
    VorTaktLabel->setBuddy(nTakteEdit);
    InfoPanel = new QLabel(VonPanel);
    InfoPanel->setGeometry(12, 80, BandFormWidth - 40, 34);
    InfoPanel->setTextFormat(Qt::PlainText);
    InfoPanel->setWordWrap(true);

    OKBtn = new TC2_BitBttn(this);
    OKBtn->setGeometry(BandFormWidth - 3 * 96 - 4, 138, 92, 27);
    OKBtn->SetModalResult(1);
    OKBtn->SetDefault(true);
    CancelBtn = new TC2_BitBttn(this);
    CancelBtn->setGeometry(BandFormWidth - 2 * 96 - 4, 138, 92, 27);
    CancelBtn->SetModalResult(2);
    CancelBtn->SetCancel(true);
    HelpBtn = new TC2_BitBttn(this);
    HelpBtn->setGeometry(BandFormWidth - 96 - 4, 138, 92, 27);
    connect(HelpBtn, &TC2_BitBttn::OnClick, this, &TDeleteInsertBandBarsDlg::HelpBtnClick);
    // Connected before Setup fills the field, so CountChanged also runs for text set from code.
    connect(nTakteEdit, &QLineEdit::textChanged, this, &TDeleteInsertBandBarsDlg::CountChanged);

    VorTaktLabel->setText(ToQString(TranslateE(8888)));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
    // Laid out for the 8-point form font: the form grows with the desktop's.
    ScaleForm(this, FontScale(font()));
    setTabOrder(nTakteEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
    nTakteEdit->setFocus();
}

TDeleteInsertBandBarsDlg::~TDeleteInsertBandBarsDlg() = default;

void TDeleteInsertBandBarsDlg::Setup(int mode, int32_t bar, int32_t count, int32_t barCount)
{
    // A mode outside the table leaves code 0, with which MaxCount uses the limit of delete and
    // copy and HelpBtnClick does nothing. Otherwise the code is the mode less 26: 27 becomes 1, 30
    // becomes 4.
    modeCode_ = 0;
    for (const TBandModeTexts &texts : BandModes)
        if (texts.Mode == mode) {
            modeCode_ = texts.Mode - 26;
            setWindowTitle(ToQString(TranslateE(texts.Caption)));
            InsertLabel->setText(ToQString(TranslateE(texts.Count)));
        }
    // Both values must be in place before setText, whose textChanged signal already runs
    // CountChanged and with it MaxCount.
    bar_ = std::max(1, bar);
    barCount_ = std::max(0, barCount);
    TaktNrLabel->setText(QString::number(bar_));
    nTakteEdit->setText(QString::number(count));
    nTakteEdit->selectAll();
    // Called directly as well: setText with the text already shown sends no signal, though the
    // mode or the limits may have changed.
    CountChanged();
}

int32_t TDeleteInsertBandBarsDlg::MaxCount() const
{
    // In a song of 20 bars an insert may add 65535 - 20 = 65515 bars. A delete or copy from bar 18
    // can take 20 - 18 + 1 = 3. A paste may start at bar 21, right behind the last one, but gets 0
    // at bar 22, which no count satisfies.
    switch (modeCode_) {
    case 1:
        return std::max(0, MostBandBars - barCount_);
    case 4:
        return barCount_ + 1 >= bar_ ? MostBandRepetitions : 0;
    default:
        return std::max(0, barCount_ - bar_ + 1);
    }
}

int32_t TDeleteInsertBandBarsDlg::GetBarCount() const
{
    const std::string text = FromQString(nTakteEdit->text().trimmed());
    // Signs, points and inner spaces are refused. At most nine digits keep the value at 999999999,
    // within int32_t, so stoi can't throw.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int32_t count = std::stoi(text);
    return count >= 1 && count <= MaxCount() ? count : -1;
}

void TDeleteInsertBandBarsDlg::CountChanged()
{
    const bool good = GetBarCount() >= 1;
    OKBtn->setEnabled(good);
    // A bad count shows the largest allowed number, or another text when even 1 is too many. A
    // good one leaves the line empty except in paste mode.
    std::string info;
    if (!good)
        info = MaxCount() >= 1 ? WithNumber(TranslateE(8889), MaxCount()) : TranslateE(8891);
    else if (modeCode_ == 4)
        info = WithNumber(TranslateE(8890), MostBandRepetitions);
    InfoPanel->setText(ToQString(info));
    QPalette palette = InfoPanel->palette();
    // A window colour of lightness below 128 counts as dark and gets the paler red, which stays
    // readable there.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::WindowText, good ? palette.color(QPalette::Text)
                                                : (dark ? QColor(255, 110, 110) : QColor(192, 0, 0)));
    InfoPanel->setPalette(palette);
}

void TDeleteInsertBandBarsDlg::HelpBtnClick()
{
    if (modeCode_ >= 1)
        ShowHelpPage(BandHelpTopic);
}
