/*
 * Lets the user choose a spacing style and edit the table of values behind the user style. The
 * values live in rows_ and their names in titles_; the list is painted from both, and FillList
 * rebuilds it when the whole table is replaced. Selecting a row puts its value into the edit
 * field, and typing there writes it back to rows_. InitPage supplies the texts, LoadFromConfig
 * reads table and style from a store, and edits stay in the page until SaveToConfig writes them.
 */
#include "settings/spacingpage.h"

#include "controls/controlstyle.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "settings/scoreoptionpage.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

// A name's position is its row index, so the order must stay in step with the tables indexed by
// row. An extra name would not compile, but a missing one would leave a null pointer at the end.
const std::array<const char *, TScoreOption_Abstand_Frame::RowCount> TScoreOption_Abstand_Frame::RowNames = {
    "Dot 1",        "1",           "DoubleDot 2",    "Dot 2",          "2",
    "DoubleDot 4",  "Dot 4",       "Triplet 2",      "4",              "5_4",
    "Dot 8",        "Triplet 4",   "7_4",            "8",              "9_4",
    "10_4",         "Dot 16",      "11_4",           "Triplet 8",      "16",
    "Dot 32",       "Triplet 16",  "32",             "64",             "128",
    "MultiRest",    "minPreSign1", "minPreSign2",    "minPreSign3",    "Smallest Point",
    "HeadShift",    "ShortHeaderLength", "KeyChangeLength", "BarChangeLength", "ShortFooderLength",
    "LongFooderLength", "TuneChangeLength",
};

namespace {

constexpr int SpacingRowHeight = 16;
// The rows' titles: text ids in row order.
constexpr int32_t FirstRowTitle = 18500;
// Colours hold red in the lowest byte: 0x6E is 110 red, 0x6D is 109 green and 0x6A is 106 blue.
constexpr uint32_t SelectedRowBrush = 0x6A6D6E;   // RGB(110, 109, 106)
constexpr uint32_t DisabledRowText = 0x8B9598;    // RGB(152, 149, 139)
constexpr uint32_t RowBlack = 0x000000;
constexpr uint32_t RowWhite = 0xFFFFFF;

template <class Control>
Control *SpacingControl(QWidget *parent, const char *name)
{
    auto *control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Joins the two with a semicolon, so value 12 gives "12;" followed by the title. This is the
// item's text; the painted row comes from rows_ and titles_ instead.
QString RowText(int32_t value, const std::string &title)
{
    return QString::number(value) + QLatin1Char(';') + ToQString(title);
}

}  // namespace

TScoreOption_Abstand_Frame::TScoreOption_Abstand_Frame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScoreOption_Abstand_Frame"));
    auto *outer = new QVBoxLayout(this);
    SpaceGroupBox = SpacingControl<QGroupBox>(this, "SpaceGroupBox");
    outer->addWidget(SpaceGroupBox);
    auto *space = new QVBoxLayout(SpaceGroupBox);
    auto *styles = new QHBoxLayout;
    space->addLayout(styles);
    styleGroup_ = new QButtonGroup(this);
    EngRadioButton = SpacingControl<QRadioButton>(SpaceGroupBox, "EngRadioButton");
    StandardRadioButton = SpacingControl<QRadioButton>(SpaceGroupBox, "StandardRadioButton");
    WeiteRadioButton = SpacingControl<QRadioButton>(SpaceGroupBox, "WeiteRadioButton");
    UserRadioButton = SpacingControl<QRadioButton>(SpaceGroupBox, "UserRadioButton");
    for (QRadioButton *button : StyleButtons()) {
        styles->addWidget(button);
        styleGroup_->addButton(button);
    }

    WerteGroupBox = SpacingControl<QGroupBox>(SpaceGroupBox, "WerteGroupBox");
    space->addWidget(WerteGroupBox);
    auto *values = new QGridLayout(WerteGroupBox);
    AbstandListBox = SpacingControl<QListWidget>(WerteGroupBox, "AbstandListBox");
    // The painter reads the page's arrays through this, so a changed value shows at the next
    // repaint. The list is the delegate's parent and deletes it.
    AbstandListBox->setItemDelegate(new TLibraryRowDelegate(
        AbstandListBox, SpacingRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            if (row < 0 || row >= RowCount)
                return;
            // Black on white, in the dark palette its own field colours.
            const TControlColors colours = ControlColors(AbstandListBox);
            const uint32_t ground = colours.Dark ? colours.Base : RowWhite;
            const uint32_t ink = colours.Dark ? colours.Text : RowBlack;
            const uint32_t grey = colours.Dark ? colours.GrayText : DisabledRowText;
            canvas.SetBrush(bsSolid, selected ? SelectedRowBrush : ground);
            canvas.FillRect(rect);
            const uint32_t text = selected ? RowWhite : AbstandListBox->isEnabled() ? ink : grey;
            // The font has to be set before the titles are measured below, as their widths depend
            // on it.
            canvas.SetFont("MS Sans Serif", 8, text, 0);
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(taLeft | taBaseline);
            const int32_t baseline = rect.Bottom - 4;
            // The values in one column past the longest title.
            if (titleColumn_ < 0)
                for (int r = 0; r < RowCount; ++r)
                    titleColumn_ = std::max(titleColumn_, canvas.TextWidth(titles_[size_t(r)]));
            canvas.TextOut(rect.Left + 2, baseline, titles_[size_t(row)]);
            // Values start two blanks after the widest title: if that measures 100, they begin at
            // the row's left edge plus 102 plus the blanks. titleColumn_ is measured once and kept
            // until InitPage sets it back to -1.
            canvas.TextOut(rect.Left + 2 + titleColumn_ + canvas.TextWidth("  "), baseline,
                           "= " + std::to_string(rows_[size_t(row)]));
            canvas.SetPenColor(colours.Dark ? colours.Frame : RowBlack);
            canvas.MoveTo(rect.Left, rect.Bottom - 1);
            canvas.LineTo(rect.Right, rect.Bottom - 1);
        }));
    values->addWidget(AbstandListBox, 0, 0, 6, 1);
    values->setColumnStretch(0, 1);
    values->setRowStretch(5, 1);
    AbstandListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WertLabel = SpacingControl<QLabel>(WerteGroupBox, "WertLabel");
    Abstandwert = SpacingControl<QLineEdit>(WerteGroupBox, "Abstandwert");
    WertLabel->setBuddy(Abstandwert);
    ReloadEng = SpacingControl<QPushButton>(WerteGroupBox, "ReloadEng");
    ReloadNormal = SpacingControl<QPushButton>(WerteGroupBox, "ReloadNormal");
    ReloadWeit = SpacingControl<QPushButton>(WerteGroupBox, "ReloadWeit");
    values->addWidget(WertLabel, 0, 1);
    values->addWidget(Abstandwert, 1, 1);
    values->addWidget(ReloadEng, 2, 1);
    values->addWidget(ReloadNormal, 3, 1);
    values->addWidget(ReloadWeit, 4, 1);
    // Without this, Enter in the window could press a reset button and replace the table instead
    // of reaching the default button.
    for (QPushButton *button : {ReloadEng, ReloadNormal, ReloadWeit})
        button->setAutoDefault(false);

    // A new page: the list and the reset buttons wait for the user style.
    for (int row = 0; row < RowCount; ++row)
        titles_[size_t(row)] = RowTitle(row);
    // The titles must be set before FillList, which puts them into the item texts. These rows
    // stand until LoadFromConfig or a reset replaces them.
    rows_ = PresetSpacingRows(ssStandard);
    FillList();
    AbstandListBox->setEnabled(false);
    for (QPushButton *button : {ReloadEng, ReloadNormal, ReloadWeit})
        button->setEnabled(false);
    EngRadioButton->setChecked(true);

    connect(ReloadEng, &QPushButton::clicked, this, &TScoreOption_Abstand_Frame::ReloadEngClick);
    connect(ReloadNormal, &QPushButton::clicked, this, &TScoreOption_Abstand_Frame::ReloadNormalClick);
    connect(ReloadWeit, &QPushButton::clicked, this, &TScoreOption_Abstand_Frame::ReloadWeitClick);
    connect(EngRadioButton, &QRadioButton::clicked, this, &TScoreOption_Abstand_Frame::EngRadioButtonClick);
    connect(StandardRadioButton, &QRadioButton::clicked, this,
            &TScoreOption_Abstand_Frame::StandardRadioButtonClick);
    connect(WeiteRadioButton, &QRadioButton::clicked, this, &TScoreOption_Abstand_Frame::WeiteRadioButtonClick);
    connect(UserRadioButton, &QRadioButton::clicked, this, &TScoreOption_Abstand_Frame::UserRadioButtonClick);
    connect(AbstandListBox, &QListWidget::currentRowChanged, this, &TScoreOption_Abstand_Frame::AbstandListBoxClick);
    // textEdited comes from the user's typing and not from setText, so writing a value into the
    // field does not call AbstandwertChange again.
    connect(Abstandwert, &QLineEdit::textEdited, this, &TScoreOption_Abstand_Frame::AbstandwertChange);
}

// Text ids follow the rows without gaps: row 0 is 18500 and row 4 is 18504. A row out of range
// gives an empty title.
std::string TScoreOption_Abstand_Frame::RowTitle(int row)
{
    return row >= 0 && row < RowCount ? TranslateE(FirstRowTitle + row) : std::string();
}

std::array<QRadioButton *, 4> TScoreOption_Abstand_Frame::StyleButtons() const
{
    return {EngRadioButton, StandardRadioButton, WeiteRadioButton, UserRadioButton};
}

void TScoreOption_Abstand_Frame::InitPage()
{
    for (int row = 0; row < RowCount; ++row)
        titles_[size_t(row)] = RowTitle(row);
    // New titles may have other widths, so the value column is measured again at the next paint.
    titleColumn_ = -1;
    FillList();
    // Wide enough for the longest title and its value, as the rows draw them.
    QFont rowFont(QStringLiteral("MS Sans Serif"));
    rowFont.setPointSize(8);
    const QFontMetrics metrics(rowFont);
    int widest = 0;
    for (const std::string &title : titles_)
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(title)));
    // The sample value -250 is as long as a row's value can get, so no row within its limits is
    // cut off. The scroll bar and both frame edges are added because they take room from the rows.
    AbstandListBox->setMinimumWidth(2 + widest + metrics.horizontalAdvance(QStringLiteral("  = -250  ")) +
                                    AbstandListBox->verticalScrollBar()->sizeHint().width() +
                                    2 * AbstandListBox->frameWidth());
    WertLabel->setText(OptionText(1804, ":"));
    WerteGroupBox->setTitle(OptionText(1805));
    NameForReaders(*AbstandListBox, 1805);
    ReloadEng->setText(OptionText(1800));
    EngRadioButton->setText(OptionText(1800));
    ReloadNormal->setText(OptionText(1801));
    StandardRadioButton->setText(OptionText(1801));
    ReloadWeit->setText(OptionText(1802));
    WeiteRadioButton->setText(OptionText(1802));
    UserRadioButton->setText(OptionText(1803));
}

// Rows before SpacingWidthRows are widths from 1 to 255; the others are lengths from -250 to 250
// and may be negative.
int32_t TScoreOption_Abstand_Frame::RowMinimum(int row)
{
    return row < SpacingWidthRows ? 1 : -250;
}

int32_t TScoreOption_Abstand_Frame::RowMaximum(int row)
{
    return row < SpacingWidthRows ? 255 : 250;
}

// Without withStyle the style buttons and the enabled state stay as they are and just the values
// are replaced. The selection is lost either way, because FillList rebuilds the list.
void TScoreOption_Abstand_Frame::LoadFromConfig(TConfigFile &store, bool withStyle)
{
    rows_ = ReadSpacingRows(store);
    FillList();
    if (!withStyle)
        return;
    const int32_t style = store.GetInteger(sidSpacingStyle, ssStandard);
    CheckStyle(style);
}

void TScoreOption_Abstand_Frame::CheckStyle(int32_t style)
{
    const auto buttons = StyleButtons();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // loop and restored afterwards.
    if (style < ssNarrow || style > ssUser) {
        // No button stands for the value: none is checked.
        styleGroup_->setExclusive(false);
        for (QRadioButton *button : buttons)
            button->setChecked(false);
        styleGroup_->setExclusive(true);
        return;
    }
    buttons[size_t(style)]->setChecked(true);
    if (style == ssUser)
        UserRadioButtonClick();
}

int32_t TScoreOption_Abstand_Frame::CheckedStyle() const
{
    const auto buttons = StyleButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return int32_t(i);
    return -1;
}

// The rows are written whichever style is checked. With no button checked the style is left alone,
// so a stored number the page does not know survives saving.
void TScoreOption_Abstand_Frame::SaveToConfig(TConfigFile &store, bool withStyle)
{
    if (withStyle && CheckedStyle() >= 0)
        store.SetInteger(sidSpacingStyle, CheckedStyle());
    WriteSpacingRows(store, rows_);
}

void TScoreOption_Abstand_Frame::ReloadPreset(int32_t style)
{
    rows_ = PresetSpacingRows(style);
    // FillList drops the selection, so the row is remembered first. Setting it again emits
    // currentRowChanged, which puts the new value into the edit field; with no row selected the
    // field stays empty.
    const int row = AbstandListBox->currentRow();
    FillList();
    if (row >= 0)
        AbstandListBox->setCurrentRow(row);
    AbstandListBox->viewport()->update();
}

void TScoreOption_Abstand_Frame::FillList()
{
    // Clearing the list changes the current row and would call AbstandListBoxClick in the middle
    // of the rebuild. The block ends with this method, so a later setCurrentRow is heard again.
    const QSignalBlocker quiet(AbstandListBox);
    AbstandListBox->clear();
    for (int row = 0; row < RowCount; ++row)
        AbstandListBox->addItem(RowText(rows_[size_t(row)], titles_[size_t(row)]));
    Abstandwert->clear();
}

void TScoreOption_Abstand_Frame::UserRadioButtonClick()
{
    AbstandListBox->setEnabled(true);
    for (QPushButton *button : {ReloadEng, ReloadNormal, ReloadWeit})
        button->setEnabled(true);
}

// Because rows_ is kept, going to a preset and back to the user style loses no edits. A list
// already disabled means there is nothing to switch off.
void TScoreOption_Abstand_Frame::PresetChosen()
{
    // The values stay as they are; only the user style edits them.
    if (!AbstandListBox->isEnabled())
        return;
    AbstandListBox->setEnabled(false);
    for (QPushButton *button : {ReloadEng, ReloadNormal, ReloadWeit})
        button->setEnabled(false);
}

void TScoreOption_Abstand_Frame::AbstandListBoxClick()
{
    // The row is -1 when nothing is selected, and the field is then emptied so it shows no value
    // of another row.
    const int row = AbstandListBox->currentRow();
    if (row < 0 || row >= RowCount) {
        Abstandwert->clear();
        return;
    }
    Abstandwert->setText(QString::number(rows_[size_t(row)]));
}

// Runs at each edit, so rows_ follows the typing without a separate confirmation. While a length
// row's field is empty or holds a lone minus, rows_ keeps the previous value.
void TScoreOption_Abstand_Frame::AbstandwertChange()
{
    const int row = AbstandListBox->currentRow();
    if (row < 0 || row >= RowCount)
        return;
    const std::string typed = FromQString(Abstandwert->text());
    // A length being begun with its sign waits for its digits.
    if (RowMinimum(row) < 0 && (typed.empty() || typed == "-"))
        return;
    // The outer clamp guarantees the row's limits whatever the text check returns, so 300 can
    // never be stored in a width row that ends at 255.
    const int32_t value = std::clamp(
        ValidateIntText(typed, RowMinimum(row), RowMaximum(row), Abstandwert->cursorPosition(), 0), RowMinimum(row),
        RowMaximum(row));
    // The row may have been scrolled out of sight while the focus was in the edit field; this
    // brings it back as its value changes.
    ShowRow(row);
    rows_[size_t(row)] = value;
    AbstandListBox->item(row)->setText(RowText(value, titles_[size_t(row)]));
    // The field is rewritten when the accepted number reads differently from what was typed, so it
    // shows what rows_ holds. The cursor then goes to the end, ready for the next digit.
    const QString text = QString::number(value);
    if (Abstandwert->text() != text)
        Abstandwert->setText(text);
    Abstandwert->setCursorPosition(int(text.size()));
}

void TScoreOption_Abstand_Frame::ShowRow(int row)
{
    AbstandListBox->scrollToItem(AbstandListBox->item(row));
}
