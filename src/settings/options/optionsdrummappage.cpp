/*
 * Edits the note maps held in Work: a list of maps at the left, the chosen map's settings, key
 * rows and staff preview at the right. Choosing a map sets map_, fills the row list and selects
 * its first row; choosing a row sets row_, fills the row controls and plays the key. Both pointers
 * point into Work.NoteMaps and are cleared before what they point to is deleted. Names, line
 * count, keys, positions, heads, voices and colours are written as they are edited, while the tick
 * boxes wait for StoreFlags, which must run before another map is shown.
 */
#include "settings/options/optionsdrummappage.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/displays/tunegroup.h"
#include "controls/widgethelpers.h"
#include "editing/noteplayer.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "notation/notemap.h"
#include "settings/colordlg.h"
#include "settings/scoreoptionpage.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Shared by all frames and replaceable, since it is a static function object. The colour goes in
// and comes out through the reference, and true means a choice was made. EditColour does nothing
// when it is empty.
std::function<bool(QWidget *, uint32_t &)> TOption_DrumMap_Frame::PickColour = TDlg_Color::PickColour;

namespace {

// Head type h is shown with button DrumHeadButtons[h].
constexpr std::array<int, 15> DrumHeadButtons = {1, 4, 3, 7, 8, 5, 6, 2, 9, 10, 11, 12, 13, 14, 15};
// Text id of the caption that all three message boxes of this page use.
constexpr int DrumMessageCaption = 12150;
constexpr uint8_t DrumVelocity = 64;
constexpr uint16_t DrumSoundMs = 1000;

// The colour goes into the palette's Window role, which shows only on a widget that fills its own
// background; DrumPanel turns that on.
void ShowDrumColour(QWidget *panel, uint32_t colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ColorFromWin(colour));
    panel->setPalette(p);
}

// The text of a question id with the name put in at its "xxx" (the
// character after the placeholder is dropped).
std::string DrumQuestion(int32_t textId, const std::string &name)
{
    const std::string text = TranslateE(textId);
    std::string after = TextAfterXxx(text);
    if (!after.empty())
        after.erase(0, 1);
    // With a text such as "Delete xxx ?" and the name "<Snare>", the blank after the placeholder
    // goes and the result is "Delete <Snare>?". A caller that wants a blank there brings it in the
    // name, as DelMapBttnClick does.
    return TextBeforeXxx(text) + name + after;
}

// Both drum kinds count as a drum staff; ShowStaff picks the preview's staff argument by this.
bool DrumIsDrumStaff(const TNotenMap &map)
{
    return map.Kind == nmkDrum || map.Kind == nmkColorDrum;
}

}   // namespace

// The list shows only what follows the first semicolon: "5;Rock" appears as "Rock", "a;b;c" as
// "b;c", and a name without a semicolon appears whole. MapEdit shows and edits the full name,
// prefix included.
QString DrumMapListText(const std::string &name)
{
    const size_t semicolon = name.find(';');
    return ToQString(semicolon == std::string::npos ? name : name.substr(semicolon + 1));
}

// Searches the table backwards, from button to head type: button 4 stands at index 1, so it gives
// head 1. The table holds each number from 1 to 15 once, so this exactly undoes ButtonOfHead for
// heads 0 to 14. An unknown button gives head 0.
int TOption_DrumMap_Frame::HeadOfButton(int button)
{
    for (size_t head = 0; head < DrumHeadButtons.size(); ++head)
        if (DrumHeadButtons[head] == button)
            return int(head);
    return 0;
}

// The result is 1 to 15 for every input, as a head outside the table gives button 1. ShowRow
// relies on this when it indexes HeadBttns with the result less one.
int TOption_DrumMap_Frame::ButtonOfHead(int head)
{
    return head >= 0 && head < int(DrumHeadButtons.size()) ? DrumHeadButtons[size_t(head)] : 1;
}

namespace {

QLabel *DrumLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QCheckBox *DrumCheck(QWidget *parent, const char *name)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton *DrumPushButton(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog a push button is auto-default unless told otherwise, and Enter in one of the
    // name fields could then press New or Delete.
    b->setAutoDefault(false);
    return b;
}

QToolButton *DrumColourButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    // Tool buttons take the focus only by Tab by default; this lets a click give it too.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QWidget *DrumPanel(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setFixedSize(40, 18);
    // Without this the palette colour set by ShowDrumColour would not be painted.
    w->setAutoFillBackground(true);
    return w;
}

}   // namespace

// The controls are built and given their start values before anything is connected, so no handler
// runs during construction. ConnectControls must stay last, because it uses every control and the
// button group. Captions are left to InitPage and data to LoadFromWork.
TOption_DrumMap_Frame::TOption_DrumMap_Frame(QWidget *parent, TOptionsWork &work) : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_DrumMap_Frame"));
    BuildMapList();
    BuildMapBox();
    auto *outer = new QHBoxLayout(this);
    outer->addWidget(DrumListBox);
    outer->addWidget(MapBox, 1);
    ConnectControls();
}

void TOption_DrumMap_Frame::BuildMapList()
{
    DrumListBox = new QGroupBox(this);
    DrumListBox->setObjectName(QStringLiteral("DrumListBox"));
    auto *maps = new QVBoxLayout(DrumListBox);
    MapListBox = new QListWidget(DrumListBox);
    MapListBox->setObjectName(QStringLiteral("MapListBox"));
    MapListBox->setMinimumWidth(150);
    maps->addWidget(MapListBox);
    auto *mapButtons = new QHBoxLayout;
    NeuMapBttn = DrumPushButton(DrumListBox, "NeuMapBttn");
    DelMapBttn = DrumPushButton(DrumListBox, "DelMapBttn");
    mapButtons->addWidget(NeuMapBttn);
    mapButtons->addWidget(DelMapBttn);
    maps->addLayout(mapButtons);
}

void TOption_DrumMap_Frame::BuildMapBox()
{
    MapBox = new QGroupBox(this);
    MapBox->setObjectName(QStringLiteral("MapBox"));
    auto *grid = new QGridLayout(MapBox);
    MapNameLabel = DrumLabel(MapBox, "MapNameLabel");
    MapEdit = new QLineEdit(MapBox);
    MapEdit->setObjectName(QStringLiteral("MapEdit"));
    grid->addWidget(MapNameLabel, 0, 0);
    grid->addWidget(MapEdit, 0, 1, 1, 3);
    VorzeichenCheck = DrumCheck(MapBox, "VorzeichenCheck");
    BalkenHorizCheckBox = DrumCheck(MapBox, "BalkenHorizCheckBox");
    NotenbeschriftungCheckBox = DrumCheck(MapBox, "NotenbeschriftungCheckBox");
    PolyCheckBox = DrumCheck(MapBox, "PolyCheckBox");
    DrumSoundCheck = DrumCheck(MapBox, "DrumSoundCheck");
    DrumShortNeck = DrumCheck(MapBox, "DrumShortNeck");
    grid->addWidget(VorzeichenCheck, 1, 0, 1, 2);
    grid->addWidget(BalkenHorizCheckBox, 2, 0, 1, 2);
    grid->addWidget(NotenbeschriftungCheckBox, 3, 0, 1, 2);
    grid->addWidget(PolyCheckBox, 1, 2, 1, 2);
    grid->addWidget(DrumSoundCheck, 2, 2, 1, 2);
    grid->addWidget(DrumShortNeck, 3, 2, 1, 2);
    AnzahlLinienLabel = DrumLabel(MapBox, "AnzahlLinienLabel");
    LinienSpin = new QSpinBox(MapBox);
    LinienSpin->setObjectName(QStringLiteral("LinienSpin"));
    // The spin box bounds the line count to 1 to 5, and starts at 5 while no map is chosen.
    LinienSpin->setRange(1, 5);
    LinienSpin->setValue(5);
    grid->addWidget(AnzahlLinienLabel, 4, 0);
    grid->addWidget(LinienSpin, 4, 1, Qt::AlignLeft);
    Preview = new TTuneGroup(MapBox);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFixedSize(130, 90);
    Preview->SetDisplay(false, true, false, false, false);
    grid->addWidget(Preview, 4, 2, 3, 2);

    KeyListBox = new QListWidget(MapBox);
    KeyListBox->setObjectName(QStringLiteral("KeyListBox"));
    grid->addWidget(KeyListBox, 5, 0, 6, 2);
    auto *keyButtons = new QHBoxLayout;
    NeuKeyBttn = DrumPushButton(MapBox, "NeuKeyBttn");
    DelKeyBttn = DrumPushButton(MapBox, "DelKeyBttn");
    keyButtons->addWidget(NeuKeyBttn);
    keyButtons->addWidget(DelKeyBttn);
    grid->addLayout(keyButtons, 11, 0, 1, 2);

    KeyNameLabel = DrumLabel(MapBox, "KeyNameLabel");
    KeyEdit = new QLineEdit(MapBox);
    KeyEdit->setObjectName(QStringLiteral("KeyEdit"));
    grid->addWidget(KeyNameLabel, 7, 2);
    grid->addWidget(KeyEdit, 7, 3);
    KeyNumLabel = DrumLabel(MapBox, "KeyNumLabel");
    KeyScroller = new TScrollComponent(MapBox);
    KeyScroller->setObjectName(QStringLiteral("KeyScroller"));
    // The slider covers the MIDI key numbers 0 to 127, the same range PlayKey clamps to.
    KeyScroller->SetMaxValue(127);
    KeyScroller->SetMinValue(0);
    KeyScroller->setFixedHeight(22);
    KeyScroller->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(KeyNumLabel, 8, 2);
    grid->addWidget(KeyScroller, 8, 3);
    HeightLabel = DrumLabel(MapBox, "HeightLabel");
    KeyPosSpin = new QSpinBox(MapBox);
    KeyPosSpin->setObjectName(QStringLiteral("KeyPosSpin"));
    KeyPosSpin->setRange(0, 127);
    grid->addWidget(HeightLabel, 9, 2);
    grid->addWidget(KeyPosSpin, 9, 3, Qt::AlignLeft);
    HeadLabel = DrumLabel(MapBox, "HeadLabel");
    KopfToolBttn = new QWidget(MapBox);
    KopfToolBttn->setObjectName(QStringLiteral("KopfToolBttn"));
    auto *heads = new QGridLayout(KopfToolBttn);
    heads->setContentsMargins(0, 0, 0, 0);
    heads->setSpacing(1);
    // A button group is exclusive by default, so checking one head unchecks the one before it.
    heads_ = new QButtonGroup(KopfToolBttn);
    for (int n = 1; n <= 15; ++n) {
        auto *b = new QToolButton(KopfToolBttn);
        b->setObjectName(QStringLiteral("KopfBttn%1").arg(n));
        b->setText(QString::number(n));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFixedSize(24, 22);
        // The group id is the button's own number, counted from 1; idClicked hands it to
        // KopfToolBttnBttnChecked, which turns it into a head type.
        heads_->addButton(b, n);
        // Three rows of five: button 7 lands in row 6 / 5 = 1, column 6 % 5 = 1.
        heads->addWidget(b, (n - 1) / 5, (n - 1) % 5);
        HeadBttns[size_t(n - 1)] = b;
    }
    grid->addWidget(HeadLabel, 10, 2);
    grid->addWidget(KopfToolBttn, 10, 3, Qt::AlignLeft);
    TextFarbeLabel = DrumLabel(MapBox, "TextFarbeLabel");
    TextFarbePanel = DrumPanel(MapBox, "TextFarbePanel");
    NameColorBttn = DrumColourButton(MapBox, "NameColorBttn");
    NotenFarbeLabel = DrumLabel(MapBox, "NotenFarbeLabel");
    HeadColorPanel = DrumPanel(MapBox, "HeadColorPanel");
    HeadColorBttn = DrumColourButton(MapBox, "HeadColorBttn");
    auto *colours = new QGridLayout;
    colours->addWidget(TextFarbeLabel, 0, 0);
    colours->addWidget(TextFarbePanel, 0, 1);
    colours->addWidget(NameColorBttn, 0, 2);
    colours->addWidget(NotenFarbeLabel, 1, 0);
    colours->addWidget(HeadColorPanel, 1, 1);
    colours->addWidget(HeadColorBttn, 1, 2);
    grid->addLayout(colours, 11, 2, 1, 2);
    FirstVoiceRadioButton = new QRadioButton(MapBox);
    FirstVoiceRadioButton->setObjectName(QStringLiteral("FirstVoiceRadioButton"));
    SecondVoiceRadioButton = new QRadioButton(MapBox);
    SecondVoiceRadioButton->setObjectName(QStringLiteral("SecondVoiceRadioButton"));
    auto *voices = new QHBoxLayout;
    voices->addWidget(FirstVoiceRadioButton);
    voices->addWidget(SecondVoiceRadioButton);
    grid->addLayout(voices, 12, 2, 1, 2);
    // The voice choice stays hidden until a map with PolyOn has a row shown, or PolyCheckBox is
    // ticked.
    ShowVoices(false);
}

// Name fields, tick boxes, radio buttons and head buttons are wired to signals that only user
// action sends (textEdited, clicked, idClicked), so filling them from a map writes nothing back.
// The lists and spin boxes also signal changes made by code, which is why those changes are
// wrapped in signal blockers elsewhere.
void TOption_DrumMap_Frame::ConnectControls()
{
    connect(MapListBox, &QListWidget::currentRowChanged, this, &TOption_DrumMap_Frame::MapListBoxClick);
    connect(KeyListBox, &QListWidget::currentRowChanged, this, &TOption_DrumMap_Frame::KeyListBoxClick);
    connect(NeuMapBttn, &QPushButton::clicked, this, &TOption_DrumMap_Frame::NeuMapBttnClick);
    connect(DelMapBttn, &QPushButton::clicked, this, &TOption_DrumMap_Frame::DelMapBttnClick);
    connect(NeuKeyBttn, &QPushButton::clicked, this, &TOption_DrumMap_Frame::NeuKeyBttnClick);
    connect(DelKeyBttn, &QPushButton::clicked, this, &TOption_DrumMap_Frame::DelKeyBttnClick);
    connect(heads_, &QButtonGroup::idClicked, this, &TOption_DrumMap_Frame::KopfToolBttnBttnChecked);
    connect(NameColorBttn, &QToolButton::clicked, this, &TOption_DrumMap_Frame::NameColorBttnClick);
    connect(HeadColorBttn, &QToolButton::clicked, this, &TOption_DrumMap_Frame::HeadColorBttnClick);
    connect(MapEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!map_)
            return;
        map_->MapName = FromQString(text);
        Work.NoteMapsChanged = true;
        // The list entry follows the typing, cut by the same rule as when the list was filled.
        if (QListWidgetItem *item = MapListBox->currentItem())
            item->setText(DrumMapListText(map_->MapName));
    });
    connect(KeyEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!row_)
            return;
        row_->Name = FromQString(text);
        Work.NoteMapsChanged = true;
        if (QListWidgetItem *item = KeyListBox->currentItem())
            item->setText(text);
    });
    // The line count goes into the map at once because the preview draws from map_->nLines;
    // StoreFlags writes it again along with the tick boxes.
    connect(LinienSpin, &QSpinBox::valueChanged, this, [this](int lines) {
        if (!map_)
            return;
        map_->nLines = lines;
        Work.NoteMapsChanged = true;
        ShowStaff();
    });
    // The position only decides where the note stands in the preview; the key that sounds is
    // row_->Key, set by the slider.
    connect(KeyPosSpin, &QSpinBox::valueChanged, this, [this](int position) {
        if (!row_)
            return;
        row_->MapKey = position;
        Work.NoteMapsChanged = true;
        ShowNote();
    });
    // The slider tells a release for the mouse and for every key that moves it.
    connect(KeyScroller, &TScrollComponent::OnMouseUp, this, [this] { KeyChanged(true); });
    // While the value moves, the key is stored but not played; the note sounds on release.
    connect(KeyScroller, &TScrollComponent::LEDValueChanged, this, [this] { KeyChanged(false); });
    // Shows or hides the voice buttons straight from the tick, before PolyOn itself is stored in
    // the map.
    connect(PolyCheckBox, &QCheckBox::clicked, this, [this](bool on) { ShowVoices(on); });
    // Writes the voice into the current row: 0 for the first, 1 for the second. The two
    // connections below capture this lambda by value, as it is a local that is gone when the
    // buttons are clicked.
    const auto voice = [this](uint8_t v) {
        if (!row_)
            return;
        row_->Voice = v;
        Work.NoteMapsChanged = true;
        ShowNote();
    };
    connect(FirstVoiceRadioButton, &QRadioButton::clicked, this, [voice] { voice(0); });
    connect(SecondVoiceRadioButton, &QRadioButton::clicked, this, [voice] { voice(1); });
    // The flags reach the map when it is stored; any tick counts as an edit.
    for (QCheckBox *c : {VorzeichenCheck, BalkenHorizCheckBox, NotenbeschriftungCheckBox, PolyCheckBox,
                         DrumSoundCheck, DrumShortNeck})
        connect(c, &QCheckBox::clicked, this, [this] {
            if (map_)
                Work.NoteMapsChanged = true;
        });
}

// Sets captions only and touches no map data. Some text ids serve two controls, such as 1721 for
// both name labels and 1727 and 1728 for the buttons of both lists, so a change to one of those
// texts shows in both places.
void TOption_DrumMap_Frame::InitPage()
{
    DrumListBox->setTitle(OptionText(1720));
    NameForReaders(*MapListBox, 1720);
    MapNameLabel->setText(OptionText(1721, ":"));
    KeyNameLabel->setText(OptionText(1721, ":"));
    VorzeichenCheck->setText(OptionText(1722));
    BalkenHorizCheckBox->setText(OptionText(1723));
    AnzahlLinienLabel->setText(OptionText(1724));
    NotenbeschriftungCheckBox->setText(OptionText(1725));
    PolyCheckBox->setText(OptionText(1726));
    NeuMapBttn->setText(OptionText(1727));
    NeuKeyBttn->setText(OptionText(1727));
    DelMapBttn->setText(OptionText(1728));
    DelKeyBttn->setText(OptionText(1728));
    DrumSoundCheck->setText(OptionText(1729));
    MapBox->setTitle(OptionText(1730));
    NameForReaders(*KeyListBox, 1730);
    TextFarbeLabel->setText(OptionText(1731, ":"));
    NotenFarbeLabel->setText(OptionText(1732, ":"));
    KeyNumLabel->setText(OptionText(1733, ":"));
    HeightLabel->setText(OptionText(1734, ":"));
    HeadLabel->setText(OptionText(1735, ":"));
    FirstVoiceRadioButton->setText(OptionText(1736));
    SecondVoiceRadioButton->setText(OptionText(1737));
    DrumShortNeck->setText(OptionText(1738));
}

// Rebuilds the map list from the working copy and leaves no map chosen. Until the user picks one,
// map_ is null and the edit handlers and StoreFlags do nothing.
void TOption_DrumMap_Frame::LoadFromWork()
{
    // Cleared first, as the maps and rows these pointed to may no longer be the ones in Work.
    map_ = nullptr;
    row_ = nullptr;
    {
        // Clearing the lists would otherwise change their current row and run the click handlers
        // in the middle of the reload.
        const QSignalBlocker blockMaps(MapListBox);
        const QSignalBlocker blockRows(KeyListBox);
        MapListBox->clear();
        KeyListBox->clear();
        if (TNotenMapList *list = Work.NoteMaps.get())
            for (int i = 0; i < list->Count(); ++i)
                MapListBox->addItem(DrumMapListText(list->GetMap(i)->MapName));
    }
    MapEdit->clear();
    KeyEdit->clear();
}

// Only the flags are still waiting in the controls at this point; the other edits were written to
// the working map when they were made.
void TOption_DrumMap_Frame::SaveToWork()
{
    StoreFlags();
}

// Copies the tick boxes and the line count from the controls into map_. The controls must still
// show that same map, so this has to run before map_ is pointed elsewhere or ShowMap refills them.
void TOption_DrumMap_Frame::StoreFlags()
{
    if (!map_)
        return;
    // Compared before the writes below, so that merely looking through the maps does not mark them
    // as changed.
    const bool changed = map_->NoSign != VorzeichenCheck->isChecked() ||
                         map_->SteamHoriz != BalkenHorizCheckBox->isChecked() ||
                         map_->NoteText != NotenbeschriftungCheckBox->isChecked() ||
                         map_->PolyOn != PolyCheckBox->isChecked() || map_->DrumSound != DrumSoundCheck->isChecked() ||
                         map_->ShortNeck != DrumShortNeck->isChecked() || map_->nLines != LinienSpin->value();
    map_->NoSign = VorzeichenCheck->isChecked();
    map_->SteamHoriz = BalkenHorizCheckBox->isChecked();
    map_->NoteText = NotenbeschriftungCheckBox->isChecked();
    map_->PolyOn = PolyCheckBox->isChecked();
    map_->DrumSound = DrumSoundCheck->isChecked();
    map_->ShortNeck = DrumShortNeck->isChecked();
    map_->nLines = LinienSpin->value();
    if (changed)
        Work.NoteMapsChanged = true;
}

// Moves the selection without running the list's click handler. Callers then call the handler
// themselves, so it runs exactly once, even if the row was already the current one and no signal
// would have come.
void TOption_DrumMap_Frame::SelectRow(QListWidget *list, int row)
{
    const QSignalBlocker block(list);
    list->setCurrentRow(row);
}

void TOption_DrumMap_Frame::MapListBoxClick()
{
    TNotenMapList *list = Work.NoteMaps.get();
    TNotenMap *chosen = list ? list->GetMap(MapListBox->currentRow()) : nullptr;
    // With no working list, or no map for the current row, the page is emptied and both pointers
    // are dropped, so later edits have nothing to write to.
    if (!chosen) {
        map_ = nullptr;
        row_ = nullptr;
        MapEdit->clear();
        const QSignalBlocker block(KeyListBox);
        KeyListBox->clear();
        KeyEdit->clear();
        return;
    }
    // Saves the flags of the map being left. It must come before map_ changes, or the old map's
    // ticks would be written into the new one.
    StoreFlags();
    map_ = chosen;
    // The old row belongs to the map being left; FillRows picks the first row of the new map, if
    // it has one.
    row_ = nullptr;
    ShowMap();
    FillRows();
}

// Fills the map controls from map_, which must not be null; MapListBoxClick sets it just before.
void TOption_DrumMap_Frame::ShowMap()
{
    MapEdit->setText(ToQString(map_->MapName));
    VorzeichenCheck->setChecked(map_->NoSign);
    BalkenHorizCheckBox->setChecked(map_->SteamHoriz);
    NotenbeschriftungCheckBox->setChecked(map_->NoteText);
    PolyCheckBox->setChecked(map_->PolyOn);
    DrumSoundCheck->setChecked(map_->DrumSound);
    DrumShortNeck->setChecked(map_->ShortNeck);
    // Without the block, loading a map with another line count would run the LinienSpin handler
    // and mark the maps as changed.
    const QSignalBlocker block(LinienSpin);
    LinienSpin->setValue(map_->nLines);
    ShowStaff();
}

void TOption_DrumMap_Frame::ShowStaff()
{
    if (!map_)
        return;
    // Drum and colour drum maps pass 8 here, other kinds 0; the line count comes straight from the
    // map.
    Preview->SetAllValues(0, true, DrumIsDrumStaff(*map_) ? 8 : 0, map_->nLines, 0, false, false);
    const QSignalBlocker block(LinienSpin);
    LinienSpin->setValue(map_->nLines);
}

// Rebuilds the row list in the order of map_->Values, so a list row and its index in Values stay
// the same. A map with rows gets its first one selected and therefore heard, since KeyListBoxClick
// plays it.
void TOption_DrumMap_Frame::FillRows()
{
    {
        const QSignalBlocker block(KeyListBox);
        KeyListBox->clear();
        for (int i = 0; map_ && i < map_->Values->Count(); ++i)
            KeyListBox->addItem(ToQString(map_->Values->Row(i)->Name));
    }
    if (KeyListBox->count() > 0) {
        SelectRow(KeyListBox, 0);
        KeyListBoxClick();
    } else {
        KeyEdit->clear();
    }
}

void TOption_DrumMap_Frame::KeyListBoxClick()
{
    const int index = KeyListBox->currentRow();
    if (!map_ || index < 0 || index >= map_->Values->Count()) {
        KeyEdit->clear();
        return;
    }
    row_ = map_->Values->Row(index);
    ShowRow();
    PlayKey();
}

// Fills the row controls from row_ and needs both map_ and row_ set, which KeyListBoxClick has
// checked.
void TOption_DrumMap_Frame::ShowRow()
{
    KeyEdit->setText(ToQString(row_->Name));
    ShowDrumColour(TextFarbePanel, uint32_t(row_->NColor));
    KeyScroller->SetValue(row_->Key);
    {
        // Keeps the spin box handler from writing the value back into the row and marking the maps
        // as changed just because a row was selected.
        const QSignalBlocker block(KeyPosSpin);
        KeyPosSpin->setValue(row_->MapKey);
    }
    ShowDrumColour(HeadColorPanel, uint32_t(row_->Color));
    ShowNote();
    HeadBttns[size_t(ButtonOfHead(row_->Value) - 1)]->setChecked(true);
    ShowVoices(map_->PolyOn);
}

void TOption_DrumMap_Frame::ShowVoices(bool shown)
{
    FirstVoiceRadioButton->setVisible(shown);
    SecondVoiceRadioButton->setVisible(shown);
    // Voice 1 checks the second button, any other value the first. Without a row only the
    // visibility changes.
    if (shown && row_)
        (row_->Voice == 1 ? SecondVoiceRadioButton : FirstVoiceRadioButton)->setChecked(true);
}

// Puts the row's note on the preview staff by its position, head type and voice; without a row the
// preview stays as it is.
void TOption_DrumMap_Frame::ShowNote()
{
    if (row_)
        Preview->SetNote(row_->MapKey, row_->Value, row_->Voice == 1);
}

// Sounds the row's key on the current output device. It stays silent without a player, instrument
// library, device, map or row.
void TOption_DrumMap_Frame::PlayKey()
{
    TNotePlayer *player = NotePlayer();
    if (!map_ || !row_ || !InstrLib || !player)
        return;
    const TOutDevice *device = InstrLib->CurrentOutDevice();
    if (!device)
        return;
    // The map's stored DrumSound flag decides between the device's first drum channel and its
    // first instrument channel.
    const uint8_t channel = map_->DrumSound ? device->FirstDrumChannel() : device->FirstInstrChannel();
    // MIDI has the channels 0 to 15; with a higher number nothing is played.
    if (channel > 15)
        return;
    // Only the played key is clamped, so a stored 130 sounds as 127 and the row keeps its value.
    player->PlayOnChannel(device->DevPort, channel, uint8_t(std::clamp(row_->Key, 0, 127)), DrumVelocity,
                          DrumVelocity, DrumSoundMs);
}

// Takes the slider's value into the row. The preview needs no redraw, because it places the note
// by MapKey and not by Key.
void TOption_DrumMap_Frame::KeyChanged(bool play)
{
    if (!row_)
        return;
    row_->Key = KeyScroller->GetValue();
    Work.NoteMapsChanged = true;
    if (play)
        PlayKey();
}

void TOption_DrumMap_Frame::KopfToolBttnBttnChecked(int button)
{
    if (!map_ || !row_)
        return;
    // The row stores the head type, not the button number: clicking button 2 stores 7.
    row_->Value = HeadOfButton(button);
    Work.NoteMapsChanged = true;
    ShowNote();
}

// Serves both colours of a row: Color with the head panel when head is true, NColor with the text
// panel otherwise.
void TOption_DrumMap_Frame::EditColour(bool head)
{
    if (!map_ || !row_ || !PickColour)
        return;
    uint32_t colour = uint32_t(head ? row_->Color : row_->NColor);
    // A refused choice leaves the row, the panel and the changed mark untouched.
    if (!PickColour(head ? HeadColorBttn : NameColorBttn, colour))
        return;
    (head ? row_->Color : row_->NColor) = int32_t(colour);
    Work.NoteMapsChanged = true;
    ShowDrumColour(head ? HeadColorPanel : TextFarbePanel, colour);
}

void TOption_DrumMap_Frame::NameColorBttnClick()
{
    EditColour(false);
}

void TOption_DrumMap_Frame::HeadColorBttnClick()
{
    EditColour(true);
}

// Adds a map at the end of the list and selects it. With a map chosen, the user is asked first
// whether to copy it.
void TOption_DrumMap_Frame::NeuMapBttnClick()
{
    TNotenMapList *list = Work.NoteMaps.get();
    if (!list)
        return;
    std::unique_ptr<TNotenMap> made;
    if (map_) {
        // The flags shown belong to the map: they are kept before it is left.
        StoreFlags();
        const std::string question = TextBeforeXxx(TranslateE(1740)) + "<" + map_->MapName + ">" +
                                     TextAfterXxx(TranslateE(1740));
        // Answer 1 makes a copy under the old name with "2" added, "Rock" becoming "Rock2". Any
        // other answer still adds a map, the default one below.
        if (ShowMessageBox(this, TranslateE(DrumMessageCaption), question, 4) == 1) {
            made = map_->CreateCopy();
            made->MapName += "2";
        }
    }
    if (!made) {
        made = std::make_unique<TNotenMap>();
        made->MapName = "Noname";
        made->Kind = TNotenMap::KindOfTypeText("COLORDRUM");
        made->nLines = 5;
        made->NoSign = true;
        made->SteamHoriz = true;
        made->DrumSound = true;
    }
    // Taken now because made is empty once it has been moved into the list.
    const std::string name = made->MapName;
    list->Add(std::move(made));
    Work.NoteMapsChanged = true;
    // The old map's flags were stored above; with map_ null, the StoreFlags call in
    // MapListBoxClick has nothing to write.
    map_ = nullptr;
    row_ = nullptr;
    MapListBox->addItem(DrumMapListText(name));
    SelectRow(MapListBox, MapListBox->count() - 1);
    MapListBoxClick();
}

// Adds a row at the end of the map, modelled on the current row or, when none is selected, on the
// last one.
void TOption_DrumMap_Frame::NeuKeyBttnClick()
{
    if (!map_)
        return;
    TMapList &rows = *map_->Values;
    if (!row_ && rows.Count() > 0)
        row_ = rows.Row(rows.Count() - 1);
    std::unique_ptr<TMapValue> made;
    if (row_) {
        made = row_->CreateCopy();
        // The copy moves one key and one position up, each stopping at 127: key 38 at position 60
        // gives 39 at 61, while key 127 stays 127.
        if (made->Key < 127)
            ++made->Key;
        if (made->MapKey < 127)
            ++made->MapKey;
    } else {
        // An empty map has no row to copy, so its first one starts from fixed values.
        made = std::make_unique<TMapValue>(36, 62, 0, "", 0, 0xFFFFFF, 0);
    }
    made->Name = "new";
    rows.Add(std::move(made));
    Work.NoteMapsChanged = true;
    KeyListBox->addItem(QStringLiteral("new"));
    SelectRow(KeyListBox, KeyListBox->count() - 1);
    // Makes the new row current, so row_ points at it before the name field gets the focus and the
    // user types a name.
    KeyListBoxClick();
    KeyEdit->setFocus();
}

void TOption_DrumMap_Frame::DelMapBttnClick()
{
    TNotenMapList *list = Work.NoteMaps.get();
    const int index = MapListBox->currentRow();
    // The list's current row must be the very map the page is editing; otherwise the user hears a
    // beep and nothing is deleted.
    if (!map_ || !list || index < 0 || index >= list->Count() || list->GetMap(index) != map_) {
        QApplication::beep();
        return;
    }
    if (ShowMessageBox(this, TranslateE(DrumMessageCaption), DrumQuestion(1741, map_->MapName + " "), 1) != 1)
        return;
    // Dropped before the deletion, so neither pointer is left on a freed map or on one of its
    // rows.
    map_ = nullptr;
    row_ = nullptr;
    list->DeleteItem(index);
    Work.NoteMapsChanged = true;
    {
        const QSignalBlocker blockMaps(MapListBox);
        const QSignalBlocker blockRows(KeyListBox);
        // takeItem hands the entry over to the caller, which has to delete it.
        delete MapListBox->takeItem(index);
        // Taking out the current entry can make a neighbour current. The selection is cleared
        // because map_ is null and the page shows no map after a deletion.
        MapListBox->setCurrentRow(-1);
        KeyListBox->clear();
    }
    MapEdit->clear();
    KeyEdit->clear();
}

void TOption_DrumMap_Frame::DelKeyBttnClick()
{
    const int index = KeyListBox->currentRow();
    if (!map_ || !row_ || index < 0 || index >= map_->Values->Count() || map_->Values->Row(index) != row_) {
        QApplication::beep();
        return;
    }
    if (ShowMessageBox(this, TranslateE(DrumMessageCaption), DrumQuestion(1741, "<" + row_->Name + ">"), 1) != 1)
        return;
    // Cleared before the row it points to is deleted.
    row_ = nullptr;
    map_->Values->DeleteItem(index);
    Work.NoteMapsChanged = true;
    {
        const QSignalBlocker block(KeyListBox);
        delete KeyListBox->takeItem(index);
    }
    if (KeyListBox->count() > 0) {
        // Selects the row that moved into the gap, or the new last one: of three rows, deleting
        // index 2 leaves two and selects min(2, 1) = 1, while deleting index 0 selects the former
        // second row.
        SelectRow(KeyListBox, std::min(index, KeyListBox->count() - 1));
        KeyListBoxClick();
    } else {
        KeyEdit->clear();
    }
}
