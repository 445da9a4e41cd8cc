/*
 * Lists what a score import reported and turns the way the window closes into the caller's answer.
 * The constructor does all the work in order: it builds the widgets at unscaled positions, fills
 * them from its arguments, sets the captions, and only then scales the form. Since reject() is
 * redirected to accept(), the drop button has to end the dialog by another route.
 */
#include "dialogs/songdialogs/importlogdlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/widgethelpers.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>

namespace {

constexpr uint32_t LogGroupBorderColor = 9739680;   // $949DA0, as the MIDI import's
constexpr int LogFormWidth = 540;
constexpr int LogFormHeight = 330;
constexpr int32_t ImportLogCaption = 7430;
constexpr int32_t ImportLogMessages = 7431;
constexpr int32_t LogDoNotOpenText = 16300;

TC2_WOXGroupBox *LogGroupBox(QWidget *parent, const QRect &place)
{
    auto *box = new TC2_WOXGroupBox(parent);
    box->setGeometry(place);
    box->SetBorderColor(LogGroupBorderColor);
    return box;
}

TC2_BitBttn *LogButton(QWidget *parent, int left, int top)
{
    auto *button = new TC2_BitBttn(parent);
    button->setGeometry(left, top, 100, 27);
    return button;
}

}   // namespace

TImportLogDlg::TImportLogDlg(QWidget *owner, const std::string &path, const std::vector<std::string> &messages)
    : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(LogFormWidth, LogFormHeight);

    FileBox = LogGroupBox(this, QRect(8, 6, 524, 52));
    NameLabel = new QLabel(FileBox);
    NameLabel->setGeometry(12, 24, 110, 17);
    NameOut = new TFileNameField(FileBox);
    NameOut->setGeometry(124, 23, 388, 19);
    NameOut->SetFileName(ToQString(path));

    LogBox = LogGroupBox(this, QRect(8, 64, 524, 220));
    WorkListBox = new QListWidget(LogBox);
    WorkListBox->setGeometry(12, 22, 500, 188);
    SetUpImportLogList(*WorkListBox, font());
    // The messages are UTF-8 and are converted as such; ToQString serves code page text such as
    // the path above.
    for (const std::string &message : messages)
        WorkListBox->addItem(QString::fromStdString(message));
    // Makes the last message current. An empty list gives row -1, which leaves no row current.
    WorkListBox->setCurrentRow(WorkListBox->count() - 1);

    OkBtn = LogButton(this, 326, 294);
    OkBtn->SetDefault(true);
    DropBtn = LogButton(this, 432, 294);
    connect(OkBtn, &TC2_BitBttn::OnClick, this, &QDialog::accept);
    // Calls done() directly, because reject() is overridden here to accept: connected to reject(),
    // this button would take the song.
    connect(DropBtn, &TC2_BitBttn::OnClick, this, [this] { done(QDialog::Rejected); });

    TranslateTexts();
    setAutoFillBackground(true);
    // Scaling comes after the children have their places and TranslateTexts has set the form's
    // font, as it starts from both.
    ScaleForm(this, FontScale(font()));
    setTabOrder(WorkListBox, OkBtn);
    setTabOrder(OkBtn, DropBtn);
    OkBtn->setFocus();
}

TImportLogDlg::~TImportLogDlg() = default;

void TImportLogDlg::reject()
{
    // QDialog sends both Escape and the close box through reject(), so this one redirection covers
    // them.
    accept();
}

void TImportLogDlg::TranslateTexts()
{
    FileBox->SetCaption(TranslateE(7401));
    NameLabel->setText(ToQString(TranslateE(7402)));
    LogBox->SetCaption(TranslateE(ImportLogMessages));
    NameForReaders(*WorkListBox, ImportLogMessages);
    OkBtn->SetCaption(TranslateE(12160));
    DropBtn->SetCaption(TranslateE(LogDoNotOpenText));
    setWindowTitle(ToQString(TranslateE(ImportLogCaption)));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}
