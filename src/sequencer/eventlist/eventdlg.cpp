/*
 * Builds a fixed-size modal dialog that edits one song event: a position row of bar, beat and tick
 * edits above a stack of pages, one per kind of event. A Setup method picks the page, stores the
 * time map and tick range, and fills the fields. While the dialog is open, leaving a position edit
 * reads all three back, limits the tick and shows it again. OK first checks the raw text, then
 * applies the position, then closes with 1. The matching Get method is meant to run after that,
 * because it reads the widgets themselves and expects the limited position in the edits.
 */
#include "sequencer/eventlist/eventdlg.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/controlstyle.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/gitidlg.h"
#include "controls/buttons/textbttn.h"
#include "controls/displays/tunegroup.h"
#include "dialogs/midisetup/hexform.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/midibytes.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "notation/gripdiagram.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QStackedWidget>

#include <algorithm>
#include <stdexcept>

namespace {

// Sizes and positions here are the values before the constructor passes the form to ScaleForm. The
// buttons start at 60 + 232 + 6 = 298 and the form is 298 + 25 + 10 = 333 high, so changing
// PagesHeight moves the button row and the bottom edge with it.
constexpr int EventFormWidth = 420;
constexpr int PagesTop = 60;
constexpr int PagesHeight = 232;
constexpr int EventButtonsTop = PagesTop + PagesHeight + 6;
constexpr int EventFormHeight = EventButtonsTop + 25 + 10;
constexpr int GripImageWidth = 96, GripImageHeight = 100;

QLineEdit *MakeEdit(QWidget *parent, int x, int y, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(x, y, width, 21);
    return edit;
}

QLabel *MakeLabel(QWidget *parent, int x, int y, int width)
{
    auto *label = new QLabel(parent);
    label->setGeometry(x, y, width, 17);
    return label;
}

TScrollComponent *MakeScroller(QWidget *parent, const char *name, int x, int y, int32_t min, int32_t max)
{
    auto *scroller = new TScrollComponent(parent);
    scroller->setObjectName(QLatin1String(name));
    scroller->SetScrollKind(gkHorizontalBar);
    scroller->SetMaxValue(max);
    scroller->SetMinValue(min);
    scroller->setGeometry(x, y, 250, 24);
    return scroller;
}

// The digits of a field as a number (the position edits clean what was typed).
int32_t CleanNumber(const QLineEdit *edit)
{
    // Characters that are no digits are dropped, not treated as an end: "12x3" becomes 123 and
    // "-5" becomes 5. This is the lenient reading used while editing; FieldNumber is the strict
    // one.
    std::string digits;
    for (QChar c : edit->text())
        if (c.isDigit())
            digits += char(c.unicode());
    // An empty field, or one without a digit, counts as 0, and std::stoll is not called on an
    // empty string, where it would throw.
    if (digits.empty())
        return 0;
    // At most nine digits are converted, so the conversion cannot overflow however much was typed;
    // the result is then capped at 65535. "70000" gives 65535, the upper limit that FieldNumber
    // also accepts.
    return int32_t(std::min<long long>(std::stoll(digits.substr(0, 9)), 65535));
}

bool IsFieldNumber(const QLineEdit *edit, int min, int max, int *result = nullptr)
{
    // The whole field must be one number; only blanks around it are ignored. " 12 " passes, "12a"
    // and an empty field fail. Both limits belong to the range.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    // The value is handed out even when the check fails (0 when the text is no number), so a
    // caller must look at the return value before using it.
    if (result)
        *result = value;
    return ok && value >= min && value <= max;
}

int32_t FieldNumber(const QLineEdit *edit)
{
    // Throws instead of correcting, so that a Get method called with a faulty field cannot hand
    // back a made-up position. CheckFields tests the same limits before OK closes the dialog.
    int value = 0;
    if (!IsFieldNumber(edit, 0, 65535, &value))
        throw std::runtime_error(FromQString(edit->text()) + " is no number from 0 to 65535");
    return value;
}

std::string Colon(int32_t id)
{
    return TranslateE(id) + ":";
}

}  // namespace

TEventDlg::TEventDlg(QWidget *owner) : QDialog(owner)
{
    // CustomizeWindowHint switches off the default window decorations, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(EventFormWidth, EventFormHeight);
    PositionLabel = MakeLabel(this, 12, 12, 90);
    BarEditTop = MakeEdit(this, 104, 10, 52);
    BeatEditTop = MakeEdit(this, 160, 10, 40);
    TickerEditTop = MakeEdit(this, 204, 10, 52);
    BarLabel = MakeLabel(this, 104, 36, 150);
    TickLabel = MakeLabel(this, 260, 36, 150);
    Pages = new QStackedWidget(this);
    Pages->setGeometry(0, PagesTop, EventFormWidth, PagesHeight);
    // The pages must exist before TranslateCaptions runs, because that method writes to their
    // labels and buttons without testing the pointers.
    BuildPages();
    EventOk = new TC2_TextBttn(this);
    EventOk->setObjectName(QStringLiteral("EventOk"));
    EventOk->setGeometry(EventFormWidth - 3 * 83, EventButtonsTop, 75, 25);
    EventCancel = new TC2_TextBttn(this);
    EventCancel->setGeometry(EventFormWidth - 2 * 83, EventButtonsTop, 75, 25);
    EventCancel->SetCancel(true);
    EventHelp = new TC2_TextBttn(this);
    EventHelp->setGeometry(EventFormWidth - 83, EventButtonsTop, 75, 25);
    // Only backspace and digits reach the bar edit.
    BarEditTop->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // The dialog watches the three edits itself, because eventFilter needs their FocusOut events
    // to normalise the position.
    for (QLineEdit *edit : {BarEditTop, BeatEditTop, TickerEditTop})
        edit->installEventFilter(this);
    connect(EventOk, &TC2_TextBttn::OnClick, this, &TEventDlg::EventOkClick);
    // Cancel closes with 3 and OK with 1. The window's close button goes through QDialog's own
    // reject, which gives 0, so a caller should test for 1 and not for "not 3".
    connect(EventCancel, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    // The topic is read at the moment of the click, so help follows the page that ShowPage chose
    // last.
    connect(EventHelp, &TC2_TextBttn::OnClick, this, [this] { ShowHelpPage(helpTopic_); });
    setAutoFillBackground(true);
    // Captions come before scaling: TranslateCaptions may change the dialog's font, and the scale
    // on the next line is worked out from that font.
    TranslateCaptions();
    ScaleForm(this, FontScale(font()));
    // Tab order is chained pairwise, each widget to the one after it, and follows the layout from
    // top to bottom: position, page, buttons.
    QWidget *const order[] = {BarEditTop, BeatEditTop, TickerEditTop, Pages, EventOk, EventCancel, EventHelp};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

TEventDlg::~TEventDlg() = default;

void TEventDlg::BuildPages()
{
    // Sheets are added in index order, so a page's index in the stack equals its TEventPage value.
    // ShowPage and CurrentPage rely on this; a new page needs its enum value before PageCount.
    for (QWidget *&sheet : Sheets) {
        sheet = new QWidget(Pages);
        Pages->addWidget(sheet);
    }
    // Note.
    QWidget *page = Sheets[pgNote];
    LengthLabel = MakeLabel(page, 12, 10, 120);
    LengthEdit = MakeEdit(page, 140, 8, 80);
    LengthEdit->setObjectName(QStringLiteral("LengthEdit"));
    KeyLabel = MakeLabel(page, 12, 44, 120);
    KeyScroller = MakeScroller(page, "KeyScroller", 140, 40, 0, 127);
    VelocityLabel = MakeLabel(page, 12, 78, 120);
    // Velocity starts at 1 because in MIDI a note-on with velocity 0 means note-off. Key and
    // release velocity use the full data byte range from 0 to 127.
    VelocityScroller = MakeScroller(page, "VelocityScroller", 140, 74, 1, 127);
    ReleaseLabel = MakeLabel(page, 12, 112, 120);
    ReleaseScroller = MakeScroller(page, "ReleaseScroller", 140, 108, 0, 127);
    // Program change.
    page = Sheets[pgProgramChange];
    DeviceLabel = MakeLabel(page, 12, 10, 120);
    DeviceEdit = MakeEdit(page, 140, 8, 260);
    DeviceEdit->setReadOnly(true);
    InstrLabel = MakeLabel(page, 12, 40, 120);
    InstrEdit = MakeEdit(page, 140, 38, 260);
    InstrEdit->setReadOnly(true);
    PrgChnBttn = new TC2_TextBttn(page);
    PrgChnBttn->setGeometry(140, 70, 100, 25);
    connect(PrgChnBttn, &TC2_TextBttn::OnClick, this, &TEventDlg::PrgChnBttnClick);
    // Pitch bend and tempo.
    page = Sheets[pgPitchBend];
    PitchBendLabel = MakeLabel(page, 12, 14, 120);
    // The 14-bit bend value is shown signed with 0 as the centre: 16384 steps from -8192 to 8191.
    PitchBendScroller = MakeScroller(page, "PitchBendScroller", 140, 10, -8192, 8191);
    page = Sheets[pgTempo];
    TempoLabel = MakeLabel(page, 12, 14, 120);
    TempoScroller = MakeScroller(page, "TempoScroller", 140, 10, 30, 240);
    // Text, chord and marker.
    page = Sheets[pgTextChord];
    TextLabel = MakeLabel(page, 12, 10, 90);
    EditTextChord = MakeEdit(page, 104, 8, 300);
    EditTextChord->setObjectName(QStringLiteral("EditTextChord"));
    HexMemo = MakeEdit(page, 104, 36, 270);
    HexMemo->setObjectName(QStringLiteral("HexMemo"));
    HexLabel = MakeLabel(page, 12, 38, 90);
    HexLabel->setObjectName(QStringLiteral("HexLabel"));
    HexLabel->setBuddy(HexMemo);
    // Backspace, blank, 0-9 and A-F; letters are made upper case as typed.
    HexMemo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f ]*")), this));
    // The signal textEdited comes only from user input, so the setText inside does not call this
    // handler again. The caret is saved and put back because setText moves it to the end, which
    // would disturb typing in the middle of the field.
    connect(HexMemo, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int caret = HexMemo->cursorPosition();
            HexMemo->setText(text.toUpper());
            HexMemo->setCursorPosition(caret);
        }
    });
    InsertMemoBtn = new TC2_TextBttn(page);
    InsertMemoBtn->setGeometry(378, 36, 26, 21);
    InsertMemoBtn->SetCaption("^");
    // The focus goes to the text edit only if the hex text was accepted; otherwise HexMemoExit has
    // already put it on the faulty group.
    connect(InsertMemoBtn, &TC2_TextBttn::OnClick, this, [this] {
        if (HexMemoExit())
            EditTextChord->setFocus();
    });
    // The hex view follows the text on each change, also when a Setup method sets it. The opposite
    // direction runs only through HexMemoExit, so half-typed hex does not touch the text.
    connect(EditTextChord, &QLineEdit::textChanged, this,
            [this](const QString &text) { HexMemo->setText(ToQString(BytesToHexText(FromQString(text)))); });
    GripImage = new QLabel(page);
    GripImage->setGeometry(EventFormWidth - 12 - GripImageWidth, 64, GripImageWidth, GripImageHeight);
    ChordChangeButton = new TC2_TextBttn(page);
    ChordChangeButton->setGeometry(GripImage->x(), 170, GripImageWidth, 25);
    ChordDeleteButton = new TC2_TextBttn(page);
    ChordDeleteButton->setGeometry(GripImage->x(), 198, GripImageWidth, 25);
    connect(ChordChangeButton, &TC2_TextBttn::OnClick, this, &TEventDlg::ChordChangeButtonClick);
    connect(ChordDeleteButton, &TC2_TextBttn::OnClick, this, &TEventDlg::ChordDeleteButtonClick);
    // Meta event.
    page = Sheets[pgMetaEvent];
    MetaTypeLabel = MakeLabel(page, 12, 4, 390);
    MetaListBox = new QListWidget(page);
    MetaListBox->setObjectName(QStringLiteral("MetaListBox"));
    MetaListBox->setGeometry(12, 22, 396, 78);
    MetaTextLabel = MakeLabel(page, 12, 104, 390);
    connect(MetaListBox, &QListWidget::currentRowChanged, this, &TEventDlg::MetaListBoxClick);
    connect(MetaListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { MetaListBoxDblClick(MetaListBox->row(item)); });
    // Controller.
    page = Sheets[pgController];
    CtrlListBox = new QListWidget(page);
    CtrlListBox->setObjectName(QStringLiteral("CtrlListBox"));
    CtrlListBox->setGeometry(12, 8, 130, 216);
    CtrlNameLabel = MakeLabel(page, 150, 10, 260);
    MsbLabel = MakeLabel(page, 150, 44, 100);
    MsbScroller = MakeScroller(page, "MsbScroller", 150, 62, 0, 127);
    LsbLabel = MakeLabel(page, 150, 100, 100);
    LsbScroller = MakeScroller(page, "LsbScroller", 150, 118, 0, 127);
    // A row change on a disabled list is ignored, so selecting a row in code while the list is
    // locked does not run the click handler.
    connect(CtrlListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (CtrlListBox->isEnabled())
            CtrlListBoxClick(row);
    });
    // Key.
    page = Sheets[pgKey];
    KeyDisplay = new TTuneGroup(page);
    KeyDisplay->SetNoteH(NoteBNamedH());
    KeyDisplay->setGeometry(104, 2, 160, 60);
    TonartScrollBar = new TALScrollBar(page);
    TonartScrollBar->setObjectName(QStringLiteral("TonartScrollBar"));
    TonartScrollBar->setGeometry(12, 40, 86, 20);
    TonartScrollBar->SetMin(0);
    TonartScrollBar->SetMax(TTuneGroup::KeyCount - 1);
    // The display is redrawn from GetKeySignature, so what is seen while scrolling is the same
    // limited value that the caller gets later.
    connect(TonartScrollBar, &TALScrollBar::OnChange, this,
            [this] { KeyDisplay->SetAllValues(GetKeySignature(), true, 1, 5, 0, true, false); });
    // System exclusive message.
    page = Sheets[pgSysex];
    SysexLabel = MakeLabel(page, 12, 4, 390);
    SysexListBox = new QListWidget(page);
    SysexListBox->setObjectName(QStringLiteral("SysexListBox"));
    SysexListBox->setGeometry(12, 22, 396, 84);
    connect(SysexListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { SysexListBoxDblClick(SysexListBox->row(item)); });
    SysexSaveBtn = new TC2_TextBttn(page);
    SysexSaveBtn->setObjectName(QStringLiteral("SysexSaveBtn"));
    SysexSaveBtn->setGeometry(268, 114, 100, 25);
    connect(SysexSaveBtn, &TC2_TextBttn::OnClick, this, &TEventDlg::SysexSaveBtnClick);
    // Pressure.
    page = Sheets[pgPressure];
    PressTypeLabel = MakeLabel(page, 12, 8, 390);
    Press1Label = MakeLabel(page, 12, 44, 120);
    Press1Scroller = MakeScroller(page, "Press1Scroller", 140, 40, 0, 127);
    Press2Label = MakeLabel(page, 12, 78, 120);
    Press2Scroller = MakeScroller(page, "Press2Scroller", 140, 74, 0, 127);
}

void TEventDlg::TranslateCaptions()
{
    setWindowTitle(ToQString(TranslateE(7950)));
    PositionLabel->setText(ToQString(Colon(7951)));
    LengthLabel->setText(ToQString(Colon(7979)));
    KeyLabel->setText(ToQString(Colon(7961)));
    VelocityLabel->setText(ToQString(Colon(7962)));
    ReleaseLabel->setText(ToQString(Colon(7984)));
    DeviceLabel->setText(ToQString(Colon(7980)));
    InstrLabel->setText(ToQString(Colon(7981)));
    PrgChnBttn->SetCaption(TranslateE(7982) + "...");
    PitchBendLabel->setText(ToQString(Colon(7952)));
    TempoLabel->setText(ToQString(Colon(7954)));
    TextLabel->setText(ToQString(Colon(7953)));
    MetaTypeLabel->setText(ToQString(TranslateE(7983)));
    MetaTextLabel->setText(ToQString(Colon(7955)));
    SysexLabel->setText(ToQString(Colon(7957)));
    NameForReaders(*MetaListBox, 7983);
    NameForReaders(*SysexListBox, 7957);
    NameForReaders(*CtrlListBox, 7956);
    SysexSaveBtn->SetCaption(TranslateE(7959));
    SysexSaveBtn->setToolTip(ToQString(TranslateE(7978)));
    ChordChangeButton->SetCaption(TranslateE(18569) + "...");
    ChordDeleteButton->SetCaption(TranslateE(18568));
    HexLabel->setText(ToQString(Colon(18570)));
    HexMemo->setToolTip(ToQString(TranslateE(18571)));
    InsertMemoBtn->setToolTip(ToQString(TranslateE(18571)));
    PressTypeLabel->setText(ToQString(TranslateE(7960)));
    EventOk->SetCaption(TranslateE(7100));
    EventCancel->SetCaption(TranslateE(7101));
    EventHelp->SetCaption(TranslateE(7106));
    // The font is set on the dialog, and child widgets without a font of their own inherit it.
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

int TEventDlg::CurrentPage() const
{
    return Pages->currentIndex();
}

void TEventDlg::ShowPage(int page, int32_t caption, const char *helpTopic)
{
    setWindowTitle(ToQString(TranslateE(caption)));
    helpTopic_ = helpTopic;
    Pages->setCurrentIndex(page);
}

void TEventDlg::StorePosition(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick)
{
    // Only the address of the map is kept. The map has to stay alive as long as the position is
    // edited or read.
    map_ = &map;
    MinTick = minTick;
    // Keeps MinTick <= MaxTick, which std::clamp requires in ApplyPositionEdits. With a minimum of
    // 960 and a maximum of 480 the range becomes the single tick 960.
    MaxTick = std::max(minTick, maxTick);
    // All three edits are enabled again because SetupKeySignature disables two of them and the
    // same dialog may be set up for another page afterwards.
    BarEditTop->setEnabled(true);
    BeatEditTop->setEnabled(true);
    TickerEditTop->setEnabled(true);
    // Comes last because ShowPosition converts with the map stored above. The given tick is shown
    // as it is; the range is applied only when the edits are read back.
    ShowPosition(tick);
}

// ---- Note, pitch bend, tempo, pressure ----

void TEventDlg::SetupNote(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, int32_t length,
                          int32_t key, int32_t velocity, int32_t releaseVelocity)
{
    ShowPage(pgNote, 7963, "?7.10.3_0,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    LengthEdit->setText(QString::number(length));
    KeyScroller->SetValue(key);
    VelocityScroller->SetValue(velocity);
    ReleaseScroller->SetValue(releaseVelocity);
}

void TEventDlg::GetNoteValues(int32_t &tick, int32_t &length, int32_t &key, int32_t &velocity,
                              int32_t &releaseVelocity)
{
    // The position is read first and throws on a faulty field, before any output is written. If
    // the length is faulty, tick has already been set but the other outputs are untouched.
    tick = GetEventTick();
    int value = 0;
    // A length of 0 is refused, so a note read from here lasts at least one tick.
    if (!IsFieldNumber(LengthEdit, 1, std::numeric_limits<int>::max(), &value))
        throw std::runtime_error(FromQString(LengthEdit->text()) + " is no length");
    length = value;
    key = KeyScroller->GetValue();
    velocity = VelocityScroller->GetValue();
    releaseVelocity = ReleaseScroller->GetValue();
}

void TEventDlg::SetupPitchBend(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, int32_t value)
{
    ShowPage(pgPitchBend, 7967, "?7.10.3_3,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    PitchBendScroller->SetValue(value);
}

void TEventDlg::GetPitchBend(int32_t &tick, int32_t &value)
{
    tick = GetEventTick();
    value = PitchBendScroller->GetValue();
}

void TEventDlg::SetupTempo(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, int32_t tempo)
{
    ShowPage(pgTempo, 7969, "?7.10.3_9,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    // Not clipped to the scroller's range: an untouched tempo comes back as it was.
    TempoScroller->SetValue(tempo);
}

void TEventDlg::GetTempo(int32_t &tick, int32_t &tempo)
{
    tick = GetEventTick();
    tempo = TempoScroller->GetValue();
}

void TEventDlg::SetupPressure(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, uint8_t status,
                              int32_t data1, int32_t data2)
{
    // The mask drops the channel in the low four bits: 0xA3 becomes 0xA0, pressure for a single
    // key. A status such as 0xD3 becomes 0xD0 and is shown with one value.
    const bool polyphonic = (status & 0xF0) == 0xA0;
    ShowPage(pgPressure, polyphonic ? 7972 : 7973, "?7.10.3_4,a7,a7.10");
    StorePosition(map, minTick, maxTick, tick);
    PressTypeLabel->setText(ToQString(TranslateE(polyphonic ? 7972 : 7973)));
    // The first scroller changes its meaning with the status: the key for polyphonic pressure,
    // otherwise the pressure value itself. GetPressure returns it as first in both cases.
    Press1Label->setText(ToQString(Colon(polyphonic ? 7961 : 7962)));
    Press1Scroller->SetValue(data1);
    Press2Label->setText(ToQString(Colon(7962)));
    Press2Label->setVisible(polyphonic);
    Press2Scroller->setVisible(polyphonic);
    Press2Scroller->SetValue(polyphonic ? data2 : 0);
}

void TEventDlg::GetPressure(int32_t &tick, int32_t &first, int32_t &second)
{
    tick = GetEventTick();
    first = Press1Scroller->GetValue();
    // Asks whether the scroller would show if the dialog did. Plain isVisible would be false once
    // the dialog has closed, and the second value would be lost when the caller reads it after OK.
    second = Press2Scroller->isVisibleTo(this) ? Press2Scroller->GetValue() : 0;
}

// ---- Text, chord, marker ----

void TEventDlg::ShowTextPage(bool gripPanel, bool hexView)
{
    // Three layouts share this page: a marker has neither panel, a lyric has the hex view, and a
    // chord has both the grip panel and the hex view.
    GripImage->setVisible(gripPanel);
    ChordChangeButton->setVisible(gripPanel);
    ChordDeleteButton->setVisible(gripPanel);
    HexMemo->setVisible(hexView);
    HexLabel->setVisible(hexView);
    InsertMemoBtn->setVisible(hexView);
    // The edit ends beside the grip panel when it is shown.
    const int right = gripPanel ? GripImage->x() - 5 : EventFormWidth - 12;
    EditTextChord->setGeometry(EditTextChord->x(), EditTextChord->y(), right - EditTextChord->x(),
                               EditTextChord->height());
    // The button moves before the hex field is sized, because the field's width is measured up to
    // the button's new left edge, less a gap of 4.
    InsertMemoBtn->move(right - InsertMemoBtn->width(), InsertMemoBtn->y());
    HexMemo->setGeometry(HexMemo->x(), HexMemo->y(), InsertMemoBtn->x() - 4 - HexMemo->x(), HexMemo->height());
}

void TEventDlg::SetupMarker(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                            const std::string &text)
{
    // This is also the base of the other two text setups: SetupChord calls SetupLyric, which calls
    // this, and each then replaces the title and the panel layout.
    ShowPage(pgTextChord, 7970, "?7.10.3_7,a7,a7.10");
    ShowTextPage(false, false);
    StorePosition(map, minTick, maxTick, tick);
    EditTextChord->setText(ToQString(text));
    EditTextChord->setFocus();
}

void TEventDlg::SetupChord(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                           const std::string &text)
{
    // Has to run before the grip is read, because SetupLyric clears GripCode and hides the grip
    // panel.
    SetupLyric(map, minTick, maxTick, tick, ChordTextNamePart(text));
    setWindowTitle(ToQString(TranslateE(7964)));
    ShowTextPage(true, true);
    ChordTextGripPart(text, GripCode);
    DrawGrip();
}

void TEventDlg::SetupLyric(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                           const std::string &text)
{
    SetupMarker(map, minTick, maxTick, tick, text);
    setWindowTitle(ToQString(TranslateE(7965)));
    ShowTextPage(false, true);
    // Drops a grip left from an earlier chord, which GetChord would otherwise append.
    GripCode.clear();
}

void TEventDlg::DrawGrip()
{
    // The image is made in device pixels so that the grip stays sharp on scaled screens: a label
    // of 96 by 100 at ratio 1.5 gets 144 by 150 pixels. Setting the ratio on the image before
    // drawing lets the drawing code use label coordinates.
    const double ratio = std::max(1.0, devicePixelRatioF());
    QImage image(QSize(GripImage->width(), GripImage->height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Without a grip the image takes the button colour of the palette, so no white box is left
    // standing.
    image.fill(GripCode.empty() ? palette().color(QPalette::Button) : QColor(Qt::white));
    if (!GripCode.empty())
        DrawGuitarGripOnCanvas(&image, 18, 62, GripCode, 0.5);
    GripImage->setPixmap(QPixmap::fromImage(image));
    // Only a grip there is can be removed.
    ChordDeleteButton->setEnabled(!GripCode.empty());
}

void TEventDlg::ChordChangeButtonClick()
{
    std::string code;
    // An installed PickGrip reports a cancel by returning false, the built-in picker by an empty
    // code. The answer goes into a local string first, so a cancel leaves GripCode and the picture
    // as they were.
    if (PickGrip ? !PickGrip(*this, code) : (code = PickGuitarGripCode(this)).empty())
        return;
    GripCode = code;
    DrawGrip();
}

void TEventDlg::ChordDeleteButtonClick()
{
    GripCode.clear();
    DrawGrip();
}

bool TEventDlg::HexMemoExit()
{
    std::string text = FromQString(HexMemo->text());
    // A closing blank is added so that the last byte has the same three-character shape as the
    // others and the search below finds a blank for each group. Empty text is left alone, skips
    // the loop and is accepted.
    if (!text.empty() && text.back() != ' ') {
        text += ' ';
        HexMemo->setText(ToQString(text));
    }
    // Two hex digits and a blank per byte.
    for (size_t offset = 0; offset < text.size(); offset += 3) {
        // Checks only the spacing; the validator limits typing to hex digits and blanks. In "41 4
        // " the group at offset 3 has its blank at 4 instead of 5, so it is refused, and so is a
        // doubled blank.
        const size_t blank = text.find(' ', offset);
        if (blank != offset + 2) {
            ShowMessageBox(this, TranslateE(12150), TranslateE(7975), 0);
            HexMemo->setFocus();
            // Selects the faulty group with its blank: for "41 4 " that is two characters from
            // position 3.
            HexMemo->setSelection(int(offset), int(blank - offset + 1));
            return false;
        }
    }
    // Without the blocker the textChanged handler would write the hex field anew from the text
    // just taken out of it. The signals come back when the function returns.
    const QSignalBlocker quiet(EditTextChord);
    EditTextChord->setText(ToQString(HexTextToBytes(text)));
    return true;
}

void TEventDlg::GetText(int32_t &tick, std::string &text)
{
    tick = GetEventTick();
    text = FromQString(EditTextChord->text());
}

void TEventDlg::GetChord(int32_t &tick, std::string &text)
{
    GetText(tick, text);
    // The "@" is added only together with a code, so a chord without a grip comes back as its
    // plain name.
    if (!GripCode.empty())
        text += "@" + GripCode;
}

std::unique_ptr<TMetaStrCounter> TEventDlg::GetMarker()
{
    // The tick is read through GetEventTick, so a faulty position field throws here. The caller
    // owns the new entry; nothing is added to the song.
    auto marker = std::make_unique<TMetaStrCounter>(GetEventTick());
    marker->MetaType = TMetaStrCounterColl::MarkerType;
    marker->SetDataText(FromQString(EditTextChord->text()));
    return marker;
}

// ---- Key ----

void TEventDlg::SetupKeySignature(const TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, uint8_t key)
{
    ShowPage(pgKey, 7974, "?7.11.2,a7,a7.11");
    // StorePosition enables all three edits, so beat and tick can be disabled only after it.
    StorePosition(map, minTick, maxTick, tick < 0 ? 0 : tick);
    // Only the bar is chosen: a key change stands at a bar line.
    BeatEditTop->setEnabled(false);
    TickerEditTop->setEnabled(false);
    // Only the low four bits are used, giving 0 to 15: a key of 0x13 is shown as 3.
    TonartScrollBar->SetPosition(key & 0x0F);
    // Drawn here as well, so that the staff is right even if setting the position raises no change
    // signal.
    KeyDisplay->SetAllValues(key & 0x0F, true, 1, 5, 0, true, false);
    TonartScrollBar->setFocus();
}

uint8_t TEventDlg::GetKeySignature() const
{
    return uint8_t(std::clamp(TonartScrollBar->Position(), 0, TTuneGroup::KeyCount - 1));
}

// ---- Position ----

void TEventDlg::ShowPosition(int32_t tick)
{
    // EventTick, both labels and the three edits are all set from the same tick, so they agree
    // after this call. Without a map, bar, beat and rest stay 0.
    EventTick = tick;
    int32_t bar = 0, beat = 0, rest = 0;
    if (map_)
        map_->TickToBarBeatTick(tick, bar, beat, rest);
    BarLabel->setText(QStringLiteral("%1: %2:%3:%4").arg(ToQString(TranslateE(14970))).arg(bar).arg(beat).arg(rest));
    TickLabel->setText(QStringLiteral("%1: %2").arg(ToQString(TranslateE(14972))).arg(tick));
    BarEditTop->setText(QString::number(bar));
    BeatEditTop->setText(QString::number(beat));
    TickerEditTop->setText(QString::number(rest));
}

void TEventDlg::ApplyPositionEdits()
{
    if (!map_)
        return;
    // Uses the lenient reading because this also runs when the focus leaves a half-typed field;
    // there the text is tidied and no message appears.
    const int32_t tick =
        map_->BarBeatTickToTick(CleanNumber(BarEditTop), CleanNumber(BeatEditTop), CleanNumber(TickerEditTop));
    // With a range of 0 to 1920, an entry that comes to tick 4000 is shown again as 1920.
    ShowPosition(std::clamp(tick, MinTick, MaxTick));
}

int32_t TEventDlg::GetEventTick()
{
    // The range is not applied here. After OK it holds because ApplyPositionEdits has written the
    // limited position back into the edits; a caller that reads earlier gets the position as
    // typed.
    const int32_t bar = FieldNumber(BarEditTop);
    const int32_t beat = FieldNumber(BeatEditTop);
    const int32_t rest = FieldNumber(TickerEditTop);
    return map_ ? map_->BarBeatTickToTick(bar, beat, rest) : 0;
}

// ---- OK ----

void TEventDlg::Refuse(int32_t textId, const std::string &detail, QWidget *field)
{
    // Opening the message takes the focus from the edit, and eventFilter would then replace the
    // faulty text with a cleaned number. The flag holds that back, so the user finds the field as
    // typed.
    refusing_ = true;
    ShowMessageBox(this, TranslateE(12150), TranslateE(textId) + detail, 0);
    refusing_ = false;
    if (field) {
        field->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
    }
}

bool TEventDlg::CheckFields()
{
    // The first fault ends the check, so one message appears at a time. The position is tested on
    // every page, the other fields only on their own.
    for (QLineEdit *edit : {BarEditTop, BeatEditTop, TickerEditTop})
        if (!IsFieldNumber(edit, 0, 65535)) {
            Refuse(7986, "", edit);
            return false;
        }
    if (CurrentPage() == pgNote && !IsFieldNumber(LengthEdit, 1, std::numeric_limits<int>::max())) {
        Refuse(7987, "", LengthEdit);
        return false;
    }
    // On OK the hex view is taken over as the text, so hex that was typed but not yet inserted
    // still counts. For a marker the view is hidden and the step is skipped. HexMemoExit shows its
    // own message.
    if (CurrentPage() == pgTextChord && HexMemo->isVisibleTo(this) && !HexMemoExit())
        return false;
    if (CurrentPage() == pgSysex && !CheckSysexBytes())
        return false;
    return true;
}

void TEventDlg::EventOkClick()
{
    if (!CheckFields())
        return;
    // Needed although leaving an edit does the same: with Enter the focus may still be in the
    // edit. It must follow the checks, because it would clean faulty text before they could see
    // it.
    ApplyPositionEdits();
    done(1);
}

bool TEventDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and then passed on, so the edit still handles its own loss of
    // focus.
    if (event->type() == QEvent::FocusOut && !refusing_ &&
        (watched == BarEditTop || watched == BeatEditTop || watched == TickerEditTop))
        ApplyPositionEdits();
    return QDialog::eventFilter(watched, event);
}

void TEventDlg::keyPressEvent(QKeyEvent *event)
{
    // Handled here instead of in QDialog, which would look for a default push button. Both Enter
    // keys run the same checks as a click on OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        EventOkClick();
        return;
    }
    // Gives the same result 3 as the Cancel button; QDialog's own handling of Escape would close
    // with 0.
    if (event->key() == Qt::Key_Escape) {
        done(3);
        return;
    }
    QDialog::keyPressEvent(event);
}
