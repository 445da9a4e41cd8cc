/*
 * Builds the event list's two small popups: a palette of eleven insert buttons and a list of ten
 * copy increments. The palette takes its buttons from one table, where an entry's place gives the
 * code a click emits. It then scales itself, widens the buttons to the longest caption and fits
 * its own size to them, in that order, since each step measures the one before. EnableButtons
 * later switches the buttons by the number of selected parts. The increment popup turns the chosen
 * row into ticks through ItemValue, keeps them in Increment and closes as accepted.
 */
#include "sequencer/eventlist/eventtooldlg.h"

#include "controls/buttons/speedbttn.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

namespace {

constexpr uint32_t EventPaletteCaption = 0x6A6D6E;   // (110,109,106)

// Left and Top are the place before scaling; Caption is the number of the text that
// TranslateCaptions looks up.
struct TPaletteButton {
    const char *Name;
    int Left;
    int Top;
    int32_t Caption;
};
// By code 1..11, in the groups of notes and controllers, pressures and
// system exclusive messages, and the song's own lists.
constexpr TPaletteButton PaletteButtons[TEventToolDlg::ButtonCount] = {
    {"NotenSpeed", 4, 18, 6025},        {"CtrlSpeed", 4, 38, 6026},       {"PrgChgSpeed", 4, 58, 6027},
    {"PitchBendSpeed", 3, 78, 6031},    {"ChannelPressSpeed", 3, 102, 6033}, {"KeyPressSpeed", 3, 122, 6032},
    {"SysexSpeed", 3, 146, 6034},       {"LyricsSpeed", 4, 171, 6028},    {"ChordsSpeed", 4, 191, 6029},
    {"MetaSpeed", 3, 211, 6035},        {"TempoSpeed", 3, 231, 6036},
};
constexpr int PaletteButtonWidth = 118;
constexpr int PaletteButtonHeight = 20;

}  // namespace

TEventToolDlg::TEventToolDlg(QWidget *owner) : TToolFormBaseDlg(owner)
{
    setObjectName(QStringLiteral("EventTool"));
    // A tool window of its list's window: above that window, but not above
    // the dialogs it opens or the program's other windows.
    for (int i = 0; i < ButtonCount; ++i) {
        const TPaletteButton &b = PaletteButtons[i];
        auto *button = new TC2_SpeedBttn(this);
        button->setObjectName(QString::fromLatin1(b.Name));
        button->setGeometry(b.Left, b.Top, PaletteButtonWidth, PaletteButtonHeight);
        button->SetFlat(true);
        // Codes 8 to 11 start enabled, as EnableButtons leaves them when the number of selected
        // parts is not 1.
        button->setEnabled(i >= 7);
        const int code = i + 1;
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, code] { emit OnBttnMessage(this, 0, code); });
        buttons_[size_t(i)] = button;
    }
    FormCreate();
    if (LeftPanel)
        LeftPanel->hide();
    CaptionColor = EventPaletteCaption;
    TranslateCaptions();
    // The palette grows with the font, its buttons as wide as the widest caption.
    ScaleForm(this, FontScale(font()));
    const QFontMetrics metrics(ControlFont(font()));
    // The search starts from the scaled width, so short captions never narrow the buttons.
    int widest = buttons_.front()->width();
    for (const TC2_SpeedBttn *button : buttons_)
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(button->Caption())) + 2 * (2 + FocusMarkWidth));
    for (TC2_SpeedBttn *button : buttons_)
        button->resize(widest, button->height());
    FitToButtons();
}

TEventToolDlg::~TEventToolDlg()
{
    // Another palette may have been entered since; only the one still entered clears the pointer.
    if (Open == this)
        Open = nullptr;
}

void TEventToolDlg::TranslateCaptions()
{
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[size_t(i)]->SetCaption(Translate(PaletteButtons[i].Caption, ".E."));
    SetCaption(Translate(6087, ".EventTool."));
}

void TEventToolDlg::FitToButtons()
{
    // The last table entry is also the lowest button. Unscaled it gives 3 + 118 + 2 = 123 by 231 +
    // 20 + 2 = 253.
    const TC2_SpeedBttn *last = buttons_.back();
    resize(last->x() + last->width() + 2, last->y() + last->height() + 2);
}

void TEventToolDlg::EnableButtons(int selectedParts, bool styleMaker)
{
    for (int code = 1; code <= ButtonCount; ++code) {
        bool on = code >= 8 || selectedParts == 1;
        // The style maker's rule replaces the one above, so codes 8 to 11 go off too; with two
        // parts selected nothing stays enabled.
        if (styleMaker)
            on = selectedParts == 1 && (code == 1 || code == 2 || code == 4);
        Button(code)->setEnabled(on);
    }
}

// ---- The copy-increment popup ----------------------------------------------------------------

TCopyInc::TCopyInc(QWidget *owner, int32_t ticksPerQuarter)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      quarter_(std::max(ticksPerQuarter, 1))
{
    setObjectName(QStringLiteral("CopyInc"));
    CopyIncBox = new QListWidget(this);
    CopyIncBox->setObjectName(QStringLiteral("CopyIncBox"));
    NameForReaders(*CopyIncBox, 6086);
    CopyIncBox->setUniformItemSizes(true);
    CopyIncBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click chooses; Enter chooses the item the arrow keys reached.
    connect(CopyIncBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { CopyIncBoxClick(CopyIncBox->row(item)); });
    connect(CopyIncBox, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { CopyIncBoxClick(CopyIncBox->row(item)); });
    TranslateItems();
}

void TCopyInc::TranslateItems()
{
    CopyIncBox->clear();
    // The list takes the desktop font: its rows and width fit the texts, and
    // all ten items show in its height.
    const QFontMetrics metrics(CopyIncBox->font());
    const int row = metrics.height() + 2;
    int width = 81;
    // The texts are measured in a pass of their own, because the items' size hints need the final
    // width.
    std::array<QString, ItemCount> texts;
    for (int i = 0; i < ItemCount; ++i) {
        texts[size_t(i)] = ToQString(Translate(6201 + i, ".E."));
        width = std::max(width, metrics.horizontalAdvance(texts[size_t(i)]) + 12);
    }
    CopyIncBox->setGeometry(5, 5, width, row * ItemCount + 2 * CopyIncBox->frameWidth() + 3);
    for (const QString &text : texts) {
        auto *item = new QListWidgetItem(text, CopyIncBox);
        item->setSizeHint(QSize(width - 4, row));
    }
    setFixedSize(CopyIncBox->width() + 10, CopyIncBox->height() + 10);
}

int32_t TCopyInc::ItemValue(int item) const
{
    // With a quarter of 480 the items give 1920, 960, 480, 240, 120, 60, 30, 4, 2 and 1 ticks.
    // Division rounds down, so a quarter of 120 makes item 6 worth 7. Item 6 and any number
    // outside the list take the default.
    switch (item) {
    case 0: return quarter_ * 4;
    case 1: return quarter_ * 2;
    case 2: return quarter_;
    case 3: return quarter_ / 2;
    case 4: return quarter_ / 4;
    case 5: return quarter_ / 8;
    case 7: return 4;
    case 8: return 2;
    case 9: return 1;
    default: return quarter_ / 16;
    }
}

void TCopyInc::SetValue(int32_t ticks)
{
    // The value is kept as given even when no item matches, so GetValue returns it until an item
    // is chosen.
    Increment = ticks;
    // The song's own note lengths decide; the 64th note for any other value.
    int item = 6;
    // The first match wins: with a quarter of 64, items 6 and 7 are both worth 4 ticks and item 6
    // is selected.
    for (int i = 0; i < ItemCount; ++i)
        if (ItemValue(i) == ticks) {
            item = i;
            break;
        }
    const QSignalBlocker quiet(CopyIncBox);
    CopyIncBox->setCurrentRow(item);
}

void TCopyInc::CopyIncBoxClick(int item)
{
    Increment = ItemValue(item < 0 ? 6 : item);
    accept();
}
