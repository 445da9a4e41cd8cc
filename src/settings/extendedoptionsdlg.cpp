/*
 * Builds the three option frames up front in a stacked widget inside a scroll area and switches
 * between them by index. The page type is that index: it picks the frame, the title, the note
 * below and the help page, and ShowFrame is the one place that changes it after construction. The
 * constructor sets the captions and starts on the chords; a caller then picks a frame with
 * ShowFrame before running the dialog. OK and Cancel only end the dialog with a result, and
 * nothing here stores a value.
 */
#include "settings/extendedoptionsdlg.h"

#include "controls/widgethelpers.h"
#include "foundation/translate.h"
#include "settings/chordpage.h"
#include "settings/extnotationpage.h"
#include "settings/scoreoptionpage.h"
#include "settings/spacingpage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Indexed by the page type, so the order follows TPageType: ptSpacing, 2, gives 1833.
constexpr int FrameTitles[] = {1831, 1832, 1833};
constexpr int SharedTableNote = 1806;

}  // namespace

TD_ExtendetOptions::TD_ExtendetOptions(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ExtendetOptions"));
    auto *outer = new QVBoxLayout(this);
    PageTitel = new QLabel(this);
    PageTitel->setObjectName(QStringLiteral("PageTitel"));
    QFont title = PageTitel->font();
    title.setBold(true);
    PageTitel->setFont(title);
    outer->addWidget(PageTitel);
    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("FrameScroller"));
    Scroller->setWidgetResizable(true);
    Scroller->setFrameShape(QFrame::NoFrame);
    Frames = new QStackedWidget(Scroller);
    ChordsFrame = new TScoreOption_Chords_Frame(Frames);
    NotationFrame = new TScoreOption_ExtNotation_Frame(Frames);
    SpacingFrame = new TScoreOption_Abstand_Frame(Frames);
    // The order of adding gives a frame its index in the stack, which must equal its TPageType
    // value because ShowFrame passes that value on as the index.
    for (QWidget *frame : std::initializer_list<QWidget *>{ChordsFrame, NotationFrame, SpacingFrame})
        Frames->addWidget(frame);
    NotationFrame->InitPage();
    SpacingFrame->InitPage();
    ChordsFrame->InitPage();
    Scroller->setWidget(Frames);
    outer->addWidget(Scroller, 1);
    NoteLabel = new QLabel(OptionText(SharedTableNote), this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    outer->addWidget(NoteLabel);
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch();
    OkBtn = new QPushButton(OptionText(7100), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(OptionText(7101), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without this a focused Cancel would become the default button and Enter would press it
    // instead of OK.
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(OptionText(7106), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    for (QPushButton *button : {OkBtn, CancelBtn, HelpBtn})
        buttons->addWidget(button);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TD_ExtendetOptions::HelpBtnClick);
    ShowFrame(ptChords);
}

void TD_ExtendetOptions::ShowFrame(int type)
{
    // Any other number, such as 7 or -1, falls back to the chords, which keeps the index valid for
    // both the stack and FrameTitles.
    pageType_ = type == ptNotation || type == ptSpacing ? type : ptChords;
    Frames->setCurrentIndex(pageType_);
    // The frame shown alone sets the size the window asks for.
    for (int i = 0; i < Frames->count(); ++i)
        Frames->widget(i)->setSizePolicy(i == pageType_ ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                         i == pageType_ ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    Frames->updateGeometry();
    PageTitel->setText(OptionText(FrameTitles[pageType_]));
    setWindowTitle(PageTitel->text());
    NoteLabel->setVisible(pageType_ == ptSpacing);
    // Before the first show, as in the constructor, nothing grows here; showEvent does it then.
    if (isVisible())
        GrowToShowPane(*this, *Scroller);
}

void TD_ExtendetOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    GrowToShowPane(*this, *Scroller);
}

void TD_ExtendetOptions::HelpBtnClick()
{
    ShowHelpPage(pageType_ == ptChords ? "?13.1_2,a13,a13.1" : "?3.3.2,a3,a3.3");
}
