/*
 * Builds the band tool window from a table of eight buttons and keeps their pressed state in step
 * with one band bar. A click is only passed on, as OnBttnMessage with the button's code; the
 * window itself writes no marks. ShowMarks reads the bar's mark bits into the buttons. The table,
 * the codes 1 to 8 and buttons_ share one order, so code n sits at index n - 1 in both arrays.
 */
#include "styles/windows/bandtooldlg.h"

#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "foundation/translate.h"
#include "song/document/banddata.h"

namespace {

constexpr uint32_t BandToolCaptionColour = 0x6A6D6E;
constexpr int BandToolButtonWidth = 118;
constexpr int BandToolButtonHeight = 20;

struct TBandToolButton {
    const char *Name;
    int32_t Text;
};
// By code 1..8.
constexpr TBandToolButton BandToolButtons[TBandToolDlg::ButtonCount] = {
    {"PTool_IntroButton", 5416},       {"PTool_PartButton", 5417},  {"PTool_RepeatBeginButton", 5418},
    {"PTool_RepeatEndButton", 5419},   {"PTool_HausButton", 5450},  {"PTool_AlCodaButton", 5451},
    {"PTool_CodaButton", 5452},        {"PTool_FineButton", 5453},
};

}  // namespace

TBandToolDlg::TBandToolDlg(QWidget *owner) : TToolFormBaseDlg(owner)
{
    setObjectName(QStringLiteral("BandTool"));
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new TC2_SpeedBttn(this);
        button->setObjectName(QString::fromLatin1(BandToolButtons[i].Name));
        // Buttons are stacked 21 pixels apart: the first at y 18, the last at 18 + 7 * 21 = 165.
        button->setGeometry(4, 18 + i * (BandToolButtonHeight + 1), BandToolButtonWidth, BandToolButtonHeight);
        button->SetFlat(true);
        // Each its own toggle.
        button->SetGroupIndex(i + 1);
        button->SetAllowAllUp(true);
        button->SetTabStop(true);
        // Stays disabled until ShowMarks is given a bar that exists.
        button->setEnabled(false);
        const int code = i + 1;
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, code] { emit OnBttnMessage(this, 0, code); });
        buttons_[size_t(i)] = button;
    }
    FormCreate();
    if (LeftPanel)
        LeftPanel->hide();
    CaptionColor = BandToolCaptionColour;
    // The last button sets the window's size: 4 + 118 + 2 = 124 wide, 165 + 20 + 2 = 187 high.
    const TC2_SpeedBttn *fine = Button(btFine);
    resize(fine->x() + fine->width() + 2, fine->y() + fine->height() + 2);
    TranslateCaptions();
}

void TBandToolDlg::TranslateCaptions()
{
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[size_t(i)]->SetCaption(Translate(BandToolButtons[i].Text, ".E."));
    SetCaption("BandTool");
}

void TBandToolDlg::ShowMarks(const TTapeSong *song, int32_t barIndex)
{
    // The index is tested before Bar is called, so -1 or an index past the end gives null.
    const TBandBar *bar = song && song->BandSong && barIndex >= 0 && barIndex < song->BandSong->BarCount()
                              ? song->BandSong->Bar(barIndex)
                              : nullptr;
    for (TC2_SpeedBttn *button : buttons_) {
        button->setEnabled(bar != nullptr);
        // Released before the early return below, so no mark of the bar shown before stays
        // pressed.
        button->SetDown(false);
    }
    if (!bar)
        return;
    // The loop has enabled every button; on bar 3, say, this one is disabled again, and its bit is
    // not shown either.
    Button(btIntro)->setEnabled(barIndex == 0);
    const auto show = [this](int code, bool down) { Button(code)->SetDown(down); };
    show(btIntro, barIndex == 0 && (bar->StartMarks & TBandBar::bmIntro));
    show(btSectionStart, bar->StartMarks & TBandBar::bmPartStart);
    show(btRepeatBegin, bar->StartMarks & TBandBar::bmRepeatBegin);
    show(btFirstEnding, bar->StartMarks & TBandBar::bmFirstEnding);
    show(btCoda, bar->StartMarks & TBandBar::bmCoda);
    show(btFine, bar->EndMarks & TBandBar::bmFine);
    show(btRepeatEnd, bar->EndMarks & TBandBar::bmRepeatEnd);
    show(btAlCoda, bar->EndMarks & TBandBar::bmAlCoda);
}
