/*
 * Builds the analyser dialog, runs the analysis inside the click on OKBtn and keeps the result for
 * the caller. The constructor lays the controls out at design size, then scales them and settles
 * scale_ and baseHeight_, from which ShowOptions computes the form's size whenever the options
 * open or close. The mode and the open state of the options are kept in SettingsFile, which may be
 * null. SetSong must come before the click; the dialog ends with 1 for Close and 2 for Cancel.
 */
#include "shell/dialogs/analysesongdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

// Settings ids: the mode as 0, 1 or 2, and whether the options were left open.
enum : int32_t {
    sidAnalysisMode = 1728,
    sidAnalyserOptionsShown = 1231,
};

// Room for the open options: the 96 pixels of AnalyserGroupBox and 11 below it.
constexpr int OptionsHeight = 107;

} // namespace

TAnalyseSongDlg::TAnalyseSongDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AnalyseSongDlg"));
    ApplyDialogColours(*this);
    baseHeight_ = 184;

    Label1 = new QLabel(this);
    Label1->setGeometry(12, 8, 376, 56);
    Label1->setWordWrap(true);
    TonartCheckBox = new TC2_CheckBox(this);
    TonartCheckBox->setObjectName(QStringLiteral("TonartCheckBox"));
    TonartCheckBox->setGeometry(12, 70, 376, 20);
    TonartCheckBox->SetChecked(true);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(12, 98, 376, 18);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    const auto button = [this](const char *name, int x) {
        auto *b = new TC2_TextBttn(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 138, 90, 28);
        return b;
    };
    OptionenButton = button("OptionenButton", 12);
    OKBtn = button("OKBtn", 106);
    CancelBtn = button("CancelBtn", 200);
    HelpBtn = button("HelpBtn", 294);
    // CloseBtn lies on the place of CancelBtn, so it stays hidden until OKBtnClick has hidden that
    // one.
    CloseBtn = button("CloseBtn", 200);
    CloseBtn->hide();

    AnalyserGroupBox = new TC2_WOXGroupBox(this);
    AnalyserGroupBox->setObjectName(QStringLiteral("AnalyserGroupBox"));
    AnalyserGroupBox->SetBorderColor(0x949DA0);
    // The box starts at the closed dialog's bottom edge, so showing it needs the extra height that
    // ShowOptions adds.
    AnalyserGroupBox->setGeometry(12, baseHeight_, 376, 96);
    const auto radio = [this](const char *name, int y) {
        auto *r = new TC2_RadioBttn(AnalyserGroupBox);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(12, y, 350, 20);
        return r;
    };
    Analyse3Button = radio("Analyse3Button", 20);
    Analyse4Button = radio("Analyse4Button", 44);
    AnalyseFullButton = radio("AnalyseFullButton", 68);

    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(2); });
    connect(CloseBtn, &TC2_TextBttn::OnClick, this, [this] { done(1); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.7.4,a1,a1.7"); });
    connect(OptionenButton, &TC2_TextBttn::OnClick, this, [this] { OptionenButtonClick(); });

    setWindowTitle(ToQString(TranslateE(7570)));
    Label1->setText(ToQString(TranslateE(7571)));
    OKBtn->SetCaption(TranslateE(7572));
    TonartCheckBox->SetCaption(TranslateE(7574));
    OptionenButton->SetCaption(TranslateE(7573) + "...");
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    CloseBtn->SetCaption(TranslateE(7102));
    AnalyserGroupBox->SetCaption(TranslateE(7575));
    Analyse3Button->SetCaption(TranslateE(7576));
    Analyse4Button->SetCaption(TranslateE(7577));
    AnalyseFullButton->SetCaption(TranslateE(7578));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);

    // Without settings the mode is 1. A stored value other than 0 and 1 selects AnalyseFullButton,
    // which Mode() gives back as 2.
    const int mode = SettingsFile ? SettingsFile->GetInteger(sidAnalysisMode, 1) : 1;
    (mode == 0 ? Analyse3Button : mode == 1 ? Analyse4Button : AnalyseFullButton)->SetChecked(true);
    // The form grows with the font; the explanation takes the lines it needs.
    scale_ = FontScale(font());
    setFixedSize(400, baseHeight_);
    ScaleForm(this, scale_);
    // Measured after ScaleForm, since width and font decide how the text wraps. At scale 1, a text
    // that needs 80 pixels gives grow = 80 - 56 = 24; baseHeight_ becomes 208, and the form is 315
    // high with the options open.
    const int textHeight = Label1->heightForWidth(Label1->width());
    if (textHeight > Label1->height()) {
        const int grow = textHeight - Label1->height();
        Label1->resize(Label1->width(), textHeight);
        // Only the dialog's own children move; the radio buttons go along with their group box.
        for (QWidget *w : findChildren<QWidget *>())
            if (w->parentWidget() == this && w != Label1)
                w->move(w->x(), w->y() + grow);
        baseHeight_ = ScaledPixels(baseHeight_, scale_) + grow;
    } else {
        baseHeight_ = ScaledPixels(baseHeight_, scale_);
    }
    ShowOptions(SettingsFile && SettingsFile->GetBoolean(sidAnalyserOptionsShown, false));
}

bool TAnalyseSongDlg::SetKey() const
{
    return TonartCheckBox->Checked();
}

int TAnalyseSongDlg::Mode() const
{
    return Analyse3Button->Checked() ? 0 : Analyse4Button->Checked() ? 1 : 2;
}

void TAnalyseSongDlg::ShowOptions(bool shown)
{
    // Hidden, the options are out of the keyboard's reach too.
    AnalyserGroupBox->setVisible(shown);
    setFixedSize(ScaledPixels(400, scale_), baseHeight_ + (shown ? ScaledPixels(OptionsHeight, scale_) : 0));
}

void TAnalyseSongDlg::OptionenButtonClick()
{
    // isVisibleTo tells whether the box would show within the dialog, so it is right even before
    // the dialog is on screen.
    const bool shown = !AnalyserGroupBox->isVisibleTo(this);
    if (SettingsFile)
        SettingsFile->SetBoolean(sidAnalyserOptionsShown, shown);
    ShowOptions(shown);
}

// Stores the mode, runs the analysis at most once and leaves Close as the one button. Without a
// song Analysis() stays empty, but the buttons change just the same.
void TAnalyseSongDlg::OKBtnClick()
{
    if (SettingsFile)
        SettingsFile->SetInteger(sidAnalysisMode, Mode());
    if (song_ && !analysis_) {
        // The analysis runs here; the bar repaints at each new percent.
        analysis_ = AnalyseSong(*song_, Mode(), [this](int percent) {
            ProgressBar->setValue(percent);
            // Draws at once, as the event loop does not run again until this click handler
            // returns.
            ProgressBar->repaint();
        });
    }
    ProgressBar->setValue(100);
    for (QWidget *w : {static_cast<QWidget *>(OKBtn), static_cast<QWidget *>(CancelBtn),
                       static_cast<QWidget *>(HelpBtn), static_cast<QWidget *>(OptionenButton)})
        w->hide();
    CloseBtn->show();
    CloseBtn->setFocus();
}

void TAnalyseSongDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // After an analysis Escape counts as Close, before it as Cancel.
        done(analysis_ ? 1 : 2);
        return;
    }
    QDialog::keyPressEvent(event);
}
