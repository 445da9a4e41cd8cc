/*
 * Lists the program's functions with their keys and lets the user give one a new key, remove it or
 * restore the defaults. Assigning takes two steps: the first press of the assign button starts
 * waiting, an application-wide event filter then passes key presses to CaptureKey, and the second
 * press stores the captured key. The shared state is waiting_ and captured_, where -1 means that
 * no key has been captured. SetWaiting switches the filter, the list and the captions of both
 * buttons together, so the mode should change only through it.
 */
#include "settings/options/keypage.h"

#include "controls/controlstyle.h"
#include "controls/virtualkey.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"
#include "settings/scoreoptionpage.h"
#include "song/document/hotkeys.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text ids for OptionText. The assign and remove buttons each have two of them, one for normal use
// and one for waiting.
enum : int32_t {
    kpGroup = 1900,
    kpPressKey = 1901,
    kpAssign = 1902,
    kpStandard = 1903,
    kpNoKey = 1904,
    kpKeyUsed = 1906,
    kpAccept = 1907,
    kpCancelWaiting = 1908,
};

constexpr uint16_t ShiftKey = 16;
constexpr int CaptionColumn = 48;
constexpr int KeyRowHeight = 16;

}  // namespace

// Paints one row from the text that Line builds, with the key before the first semicolon and the
// caption after it. Without a semicolon the whole line counts as the key and the caption stays
// empty.
void DrawKeyLine(TWOX_Canvas &canvas, const TRect &rect, bool selected, const std::string &line,
                 const TControlColors &colours)
{
    // The background is settled first because the red for a missing key is adjusted to it below.
    const uint32_t ground = selected ? colours.Highlight : colours.Base;
    canvas.SetBrush(bsSolid, ground);
    canvas.FillRect(rect);
    canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, colours.Frame);
    const size_t split = line.find(';');
    const std::string key = line.substr(0, split);
    const std::string caption = split == std::string::npos ? std::string() : line.substr(split + 1);
    const uint32_t text = selected ? colours.HighlightedText : colours.Text;
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taBaseline);
    // A function without a key stands out in red, dark or light enough to read on the row.
    canvas.SetFont("Arial", 8, key == "None" ? ReadableOn(RgbColor(255, 0, 0), ground) : text, 0);
    // The offsets fit the row height of 16: in a row from 0 to 16 the baseline lies at 13 and the
    // dividing line at 15, which leaves room for descenders.
    canvas.TextOut(rect.Left + 2, rect.Bottom - 3, key);
    canvas.SetFontColor(text);
    canvas.TextOut(rect.Left + CaptionColumn, rect.Bottom - 3, caption);
}

TOption_KeySettings_Frame::TOption_KeySettings_Frame(QWidget *parent, TOptionsWork &work)
    : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_KeySettings_Frame"));
    auto *layout = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    auto *grid = new QGridLayout(GroupBox);
    KeyListBox = new QListWidget(GroupBox);
    KeyListBox->setObjectName(QStringLiteral("KeyListBox"));
    KeyListBox->setItemDelegate(new TLibraryRowDelegate(
        KeyListBox, KeyRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // The item is fetched anew at each painting, so rows changed by setText or a refill
            // show their current text, and a row without an item is skipped.
            if (QListWidgetItem *item = KeyListBox->item(row))
                DrawKeyLine(canvas, rect, selected, FromQString(item->text()), ControlColors(KeyListBox));
        }));
    KeyListBox->setUniformItemSizes(true);
    TasteLabel = new QLabel(GroupBox);
    TasteLabel->setObjectName(QStringLiteral("TasteLabel"));
    BeschreibungLabel = new QLabel(GroupBox);
    BeschreibungLabel->setObjectName(QStringLiteral("BeschreibungLabel"));
    BeschreibungLabel->setWordWrap(true);
    SaveHotKeyBttn = new QPushButton(GroupBox);
    SaveHotKeyBttn->setObjectName(QStringLiteral("SaveHotKeyBttn"));
    // In a dialog, an auto-default button with the focus would be pressed by Enter. The three
    // buttons opt out of that.
    SaveHotKeyBttn->setAutoDefault(false);
    NoFuncBttn = new QPushButton(GroupBox);
    NoFuncBttn->setObjectName(QStringLiteral("NoFuncBttn"));
    NoFuncBttn->setAutoDefault(false);
    StandardButton = new QPushButton(GroupBox);
    StandardButton->setObjectName(QStringLiteral("StandardButton"));
    StandardButton->setAutoDefault(false);
    grid->addWidget(KeyListBox, 0, 0, 1, 4);
    grid->addWidget(TasteLabel, 1, 0);
    grid->addWidget(BeschreibungLabel, 1, 1, 1, 3);
    grid->addWidget(SaveHotKeyBttn, 2, 0);
    grid->addWidget(NoFuncBttn, 2, 1);
    grid->addWidget(StandardButton, 2, 3);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(0, 80);
    layout->addWidget(GroupBox);

    connect(KeyListBox, &QListWidget::currentRowChanged, this, [this] { KeyListBoxClick(); });
    connect(KeyListBox, &QListWidget::itemDoubleClicked, this, [this] { KeyListBoxDblClick(); });
    connect(SaveHotKeyBttn, &QPushButton::clicked, this, [this] { SaveHotKeyBttnClick(); });
    connect(NoFuncBttn, &QPushButton::clicked, this, [this] { NoFuncBttnClick(); });
    connect(StandardButton, &QPushButton::clicked, this, [this] { StandardButtonClick(); });
}

// The page can be destroyed while it waits for a key. Removing the filter here keeps the
// application from calling into it during destruction.
TOption_KeySettings_Frame::~TOption_KeySettings_Frame()
{
    qApp->removeEventFilter(this);
}

void TOption_KeySettings_Frame::InitPage()
{
    Retranslate();
}

void TOption_KeySettings_Frame::Retranslate()
{
    GroupBox->setTitle(OptionText(kpGroup));
    NameForReaders(*KeyListBox, kpGroup);
    // The captions follow the mode, so a language change while waiting does not turn the buttons
    // back to their normal texts.
    SaveHotKeyBttn->setText(OptionText(waiting_ ? kpAccept : kpAssign));
    NoFuncBttn->setText(OptionText(waiting_ ? kpCancelWaiting : kpNoKey));
    StandardButton->setText(OptionText(kpStandard));
    KeyListBox->setAccessibleName(GroupBox->title().remove(u'&'));
    // An empty list has not been loaded yet and is left to LoadFromWork.
    if (KeyListBox->count() > 0)
        FillList();
}

QString TOption_KeySettings_Frame::Line(int index) const
{
    std::string caption, key;
    Work.Keys->GetEntry(index, caption, key);
    return ToQString(key + ";" + caption);
}

// Rebuilds the rows so that a row number equals the index used with Work.Keys, and the other
// methods rely on that. The signals are blocked because clearing and reselecting would otherwise
// run KeyListBoxClick. The labels are therefore not refreshed here and callers have to do it.
void TOption_KeySettings_Frame::FillList()
{
    const int row = KeyListBox->currentRow();
    const QSignalBlocker block(KeyListBox);
    KeyListBox->clear();
    // The bound is inclusive, so the list gets Count() + 1 rows.
    for (int i = 0; i <= THotKeys::Count(); ++i)
        KeyListBox->addItem(Line(i));
    if (row >= 0 && row < KeyListBox->count())
        KeyListBox->setCurrentRow(row);
}

void TOption_KeySettings_Frame::LoadFromWork()
{
    FillList();
    SetWaiting(false);
    captured_ = -1;
    SaveHotKeyBttn->setText(OptionText(kpAssign));
}

// Returns -1 unless the current row is also selected, and callers treat that as nothing to work
// on.
int TOption_KeySettings_Frame::Selected() const
{
    const int row = KeyListBox->currentRow();
    return row >= 0 && KeyListBox->item(row)->isSelected() ? row : -1;
}

void TOption_KeySettings_Frame::SetLabelColour(QLabel *label, bool red)
{
    QPalette p = label->palette();
    // The normal colour comes from the page's palette, because the label's own may still hold the
    // red of an earlier call.
    p.setColor(QPalette::WindowText, red ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    label->setPalette(p);
}

void TOption_KeySettings_Frame::ShowEntry(int index, bool red)
{
    std::string caption, key;
    Work.Keys->GetEntry(index, caption, key);
    TasteLabel->setText(ToQString(key));
    BeschreibungLabel->setText(ToQString(caption));
    SetLabelColour(TasteLabel, red);
    SetLabelColour(BeschreibungLabel, red);
}

// Enters or leaves the waiting mode. The list is disabled meanwhile so that the user cannot move
// the selection away from the row the key is meant for. Leaving discards captured_, so a key still
// needed must be copied beforehand.
void TOption_KeySettings_Frame::SetWaiting(bool waiting)
{
    waiting_ = waiting;
    KeyListBox->setEnabled(!waiting);
    SaveHotKeyBttn->setText(OptionText(waiting ? kpAccept : kpAssign));
    NoFuncBttn->setText(OptionText(waiting ? kpCancelWaiting : kpNoKey));
    // While waiting every key of the dialog comes here first.
    qApp->removeEventFilter(this);
    if (waiting)
        qApp->installEventFilter(this);
    else
        captured_ = -1;
}

void TOption_KeySettings_Frame::KeyListBoxClick()
{
    if (waiting_)
        SetWaiting(false);
    const int index = Selected();
    if (index < 0)
        return;
    ShowEntry(index, false);
    // A function without a key has nothing to remove, so the button is disabled for it.
    NoFuncBttn->setEnabled(Work.Keys->KeyAt(index) != 0);
}

void TOption_KeySettings_Frame::KeyListBoxDblClick()
{
    // Ending any waiting first means a double click starts a fresh capture and never confirms an
    // old one.
    SetWaiting(false);
    SaveHotKeyBttnClick();
}

void TOption_KeySettings_Frame::SaveHotKeyBttnClick()
{
    const int index = Selected();
    if (index < 0)
        return;
    TasteLabel->clear();
    // First step: ask for a key and start waiting. The other button must be enabled even for a
    // function without a key, since it now serves as cancel.
    if (!waiting_ && captured_ < 0) {
        BeschreibungLabel->setText(OptionText(kpPressKey));
        SetLabelColour(BeschreibungLabel, true);
        NoFuncBttn->setEnabled(true);
        SetWaiting(true);
        return;
    }
    // Copied because SetWaiting below resets captured_. If no key was captured, the value is -1
    // and the entry stays as it was.
    const int key = captured_;
    if (key >= 0) {
        Work.Keys->SetKey(uint16_t(key), index);
        Work.KeysChanged = true;
        // Updating this one row is enough, since CaptureKey refuses keys that already belong to a
        // function.
        KeyListBox->item(index)->setText(Line(index));
    }
    SetWaiting(false);
    // This must follow SetWaiting, as a disabled list does not accept the focus.
    KeyListBox->setFocus();
    ShowEntry(index, false);
    NoFuncBttn->setEnabled(Work.Keys->KeyAt(index) != 0);
}

// While waiting this cancels and leaves the assignment alone; otherwise it removes the key by
// storing 0 and shows the entry in red.
void TOption_KeySettings_Frame::NoFuncBttnClick()
{
    const int index = Selected();
    if (waiting_) {
        SetWaiting(false);
        KeyListBox->setFocus();
        if (index >= 0) {
            ShowEntry(index, false);
            NoFuncBttn->setEnabled(Work.Keys->KeyAt(index) != 0);
        }
        return;
    }
    if (index < 0)
        return;
    Work.Keys->SetKey(0, index);
    Work.KeysChanged = true;
    KeyListBox->item(index)->setText(Line(index));
    ShowEntry(index, true);
    NoFuncBttn->setEnabled(false);
}

void TOption_KeySettings_Frame::StandardButtonClick()
{
    Work.Keys->SetDefaults();
    Work.KeysChanged = true;
    FillList();
    SetWaiting(false);
    // FillList restored the row with its signals blocked, so the labels still show the old key
    // until ShowEntry runs.
    const int index = Selected();
    if (index >= 0)
        ShowEntry(index, false);
    else {
        SetLabelColour(TasteLabel, false);
        SetLabelColour(BeschreibungLabel, false);
    }
}

void TOption_KeySettings_Frame::CaptureKey(uint16_t key)
{
    const int index = Selected();
    // Shift arrives as a key press of its own before the key it modifies, so it must not count as
    // the choice. 0 is refused because it stands for no key.
    if (!waiting_ || key == ShiftKey || key == 0 || index < 0)
        return;
    // A key in use is refused even if it belongs to the selected function itself.
    if (Work.Keys->IndexOfKey(key) != NoHotKey) {
        BeschreibungLabel->setText(OptionText(kpKeyUsed));
        SetLabelColour(BeschreibungLabel, true);
        return;
    }
    std::string caption, name;
    Work.Keys->GetEntry(index, caption, name);
    BeschreibungLabel->setText(ToQString(KeyName(key) + " - " + caption));
    SetLabelColour(BeschreibungLabel, false);
    captured_ = key;
}

void TOption_KeySettings_Frame::hideEvent(QHideEvent *event)
{
    // A hidden page must not keep the filter installed, or it would go on swallowing the keys
    // typed in the dialog.
    if (waiting_)
        NoFuncBttnClick();
    TOptionsPage::hideEvent(event);
}

bool TOption_KeySettings_Frame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sees the events of the whole application. Objects that are not widgets and
    // widgets of other windows keep their keys.
    if (!waiting_ || !widget || widget->window() != window())
        return false;
    // Shortcuts of the dialog's captions are keys here too.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the combination as an ordinary key press, which
        // then arrives in the branch below.
        event->accept();
        return true;
    }
    const auto &keyEvent = static_cast<const QKeyEvent &>(*event);
    const bool enter = keyEvent.key() == Qt::Key_Return || keyEvent.key() == Qt::Key_Enter;
    if (keyEvent.key() == Qt::Key_Escape)
        NoFuncBttnClick();
    else if (captured_ >= 0 && (enter || keyEvent.key() == Qt::Key_Space))
        SaveHotKeyBttnClick();
    else if (!keyEvent.isAutoRepeat())
        CaptureKey(VirtualKeyOf(keyEvent));
    // Every key press is consumed while waiting, so Escape ends only the waiting and does not
    // close the dialog.
    return true;
}
