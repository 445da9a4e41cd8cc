/*
 * Builds a small modal-style frame around one settings page, chosen by the kind given to the
 * constructor, and reports OK or Cancel through the usual dialog result. Neither button stores
 * anything: the caller fills the page before showing the window and reads it after acceptance.
 */
#include "settings/settingsdetaildlg.h"

#include "foundation/translate.h"
#include "settings/chordpage.h"
#include "settings/scoreoptionpage.h"
#include "settings/spacingpage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ChordsTitle = 1831;
constexpr int SpacingTitle = 1833;
constexpr int SharedTableNote = 1806;

}  // namespace

// Creates just the page that matches the kind; the other frame pointer stays null, so callers must
// check Kind or the pointer first. InitPage sets up the page here, but its values are still to be
// loaded by the caller.
TSettingsDetailDlg::TSettingsDetailDlg(QWidget *owner, TKind kind) : QDialog(owner), kind_(kind)
{
    setObjectName(QStringLiteral("SettingsDetailDlg"));
    auto *outer = new QVBoxLayout(this);
    PageTitel = new QLabel(this);
    PageTitel->setObjectName(QStringLiteral("PageTitel"));
    QFont title = PageTitel->font();
    title.setBold(true);
    PageTitel->setFont(title);
    outer->addWidget(PageTitel);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    if (kind == TKind::Chords) {
        ChordsFrame = new TScoreOption_Chords_Frame(this);
        ChordsFrame->InitPage();
        outer->addWidget(ChordsFrame);
        PageTitel->setText(OptionText(ChordsTitle));
        NoteLabel->hide();
    } else {
        SpacingFrame = new TScoreOption_Abstand_Frame(this);
        SpacingFrame->InitPage();
        outer->addWidget(SpacingFrame);
        PageTitel->setText(OptionText(SpacingTitle));
        NoteLabel->setText(OptionText(SharedTableNote));
    }
    outer->addWidget(NoteLabel);
    // Taken from the label, so it has to follow the branch that sets the title.
    setWindowTitle(PageTitel->text());
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch();
    OkBtn = new QPushButton(OptionText(7100), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // Enter goes to OK. Cancel and Help give up autoDefault, since a focused button that has it
    // would take Enter for itself.
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(OptionText(7101), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(OptionText(7106), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    for (QPushButton *button : {OkBtn, CancelBtn, HelpBtn})
        buttons->addWidget(button);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TSettingsDetailDlg::HelpBtnClick);
}

void TSettingsDetailDlg::HelpBtnClick()
{
    // The page shown depends on the kind alone, not on the field that has the focus.
    ShowHelpPage(kind_ == TKind::Chords ? "?3.3.4,a3,a3.3" : "?3.3.2,a3,a3.3");
}
