/*
 * Shows one dialog for editing a song event: a marker, lyric or chord with its text, or a key
 * signature chosen by scroll bar. A Setup method must run first; it stores the map, the permitted
 * tick range and the start position, which the bar, beat and tick fields then show. Whatever is
 * typed there goes through the map to a tick, is clamped to the range and is written back to the
 * fields. After the dialog ends with 1, the caller collects the result through the Get methods,
 * which read the controls again; Cancel and Escape end it with 3.
 */
#include "sequencer/eventdlg.h"

#include "controls/alscrollbar.h"
#include "controls/controlstyle.h"
#include "controls/textbttn.h"
#include "controls/tunegroup.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int FormWidth = 356;
constexpr int FormHeight = 168;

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

// The digits of a field as a number (the position edits clean what was typed).
int32_t CleanNumber(const QLineEdit *edit)
{
    // Everything but digits is dropped, so "1a2" gives 12 and an empty field gives 0. Nine digits
    // at most reach the conversion, which keeps it from overflowing, and the result is capped:
    // 70000 becomes 65535.
    std::string digits;
    for (QChar c : edit->text())
        if (c.isDigit())
            digits += char(c.unicode());
    if (digits.empty())
        return 0;
    return int32_t(std::min<long long>(std::stoll(digits.substr(0, 9)), 65535));
}

// The strict counterpart of CleanNumber: an empty, non-numeric or out-of-range field throws
// instead of being repaired.
int32_t FieldNumber(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 65535)
        throw std::runtime_error(FromQString(edit->text()) + " is no number from 0 to 65535");
    return value;
}

}  // namespace

TEventDlg::TEventDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(FormWidth, FormHeight);
    PositionLabel = MakeLabel(this, 12, 12, 90);
    BarEditTop = MakeEdit(this, 104, 10, 52);
    BeatEditTop = MakeEdit(this, 160, 10, 40);
    TickerEditTop = MakeEdit(this, 204, 10, 52);
    BarLabel = MakeLabel(this, 104, 36, 150);
    TickLabel = MakeLabel(this, 260, 36, 90);
    TextLabel = MakeLabel(this, 12, 70, 90);
    EditTextChord = MakeEdit(this, 104, 68, 240);
    // The key display and its scroll bar occupy the same area as the text row, so they start
    // hidden and SetupKeySignature swaps the two.
    KeyDisplay = new TTuneGroup(this);
    KeyDisplay->setGeometry(104, 62, 160, 60);
    KeyDisplay->hide();
    TonartScrollBar = new TALScrollBar(this);
    TonartScrollBar->setObjectName(QStringLiteral("TonartScrollBar"));
    TonartScrollBar->setGeometry(12, 100, 86, 20);
    TonartScrollBar->SetMin(0);
    TonartScrollBar->SetMax(TTuneGroup::KeyCount - 1);
    TonartScrollBar->hide();
    connect(TonartScrollBar, &TALScrollBar::OnChange, this,
            [this] { KeyDisplay->SetAllValues(GetKeySignature(), true, 1, 5, 0, true, false); });
    EventOk = new TC2_TextBttn(this);
    EventOk->setGeometry(104, 128, 75, 25);
    EventCancel = new TC2_TextBttn(this);
    EventCancel->setGeometry(186, 128, 75, 25);
    EventCancel->SetCancel(true);
    EventHelp = new TC2_TextBttn(this);
    EventHelp->setGeometry(268, 128, 75, 25);
    // Only backspace and digits reach the bar edit.
    BarEditTop->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // The filter lets the dialog see these edits lose the focus, which is when a typed position is
    // applied.
    for (QLineEdit *edit : {BarEditTop, BeatEditTop, TickerEditTop})
        edit->installEventFilter(this);
    connect(EventOk, &TC2_TextBttn::OnClick, this, [this] {
        ApplyPositionEdits();
        done(1);
    });
    connect(EventCancel, &TC2_TextBttn::OnClick, this, [this] { done(3); });
    connect(EventHelp, &TC2_TextBttn::OnClick, this, [this] { ShowHelpPage(helpTopic_); });
    setAutoFillBackground(true);
    // Must come before ScaleForm, because it may change the form's font and the scale is computed
    // from that font.
    TranslateCaptions();
    ScaleForm(this, FontScale(font()));
    QWidget *const order[] = {BarEditTop, BeatEditTop, TickerEditTop, EditTextChord, TonartScrollBar, EventOk, EventCancel, EventHelp};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

TEventDlg::~TEventDlg() = default;

void TEventDlg::TranslateCaptions()
{
    setWindowTitle(ToQString(TranslateE(7950)));
    PositionLabel->setText(ToQString(TranslateE(7951) + ":"));
    TextLabel->setText(ToQString(TranslateE(7953) + ":"));
    EventOk->SetCaption(TranslateE(7100));
    EventCancel->SetCaption(TranslateE(7101));
    EventHelp->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// The map is kept by pointer, not copied, so it must outlive the use of the dialog. The upper
// limit is raised to minTick if it lies below, since std::clamp needs an ordered range.
// ShowPosition converts through the map and therefore follows its assignment.
void TEventDlg::SetupMarker(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                            const std::string &text)
{
    setWindowTitle(ToQString(TranslateE(7970)));
    helpTopic_ = "?7.10.3_7,a7,a7.10";
    map_ = &map;
    MinTick = minTick;
    MaxTick = std::max(minTick, maxTick);
    EditTextChord->setText(ToQString(text));
    ShowPosition(tick);
    EditTextChord->setFocus();
}

// The text is split: only the name part is editable, while the grip part waits in GripCode for
// GetChord. Title and grip are set after SetupLyric, which would otherwise overwrite the one and
// clear the other.
void TEventDlg::SetupChord(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                           const std::string &text)
{
    SetupLyric(map, minTick, maxTick, tick, ChordTextNamePart(text));
    setWindowTitle(ToQString(TranslateE(7964)));
    ChordTextGripPart(text, GripCode);
}

void TEventDlg::SetupLyric(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick,
                           const std::string &text)
{
    SetupMarker(map, minTick, maxTick, tick, text);
    setWindowTitle(ToQString(TranslateE(7965)));
    GripCode.clear();
}

void TEventDlg::GetText(int32_t &tick, std::string &text)
{
    tick = GetEventTick();
    text = FromQString(EditTextChord->text());
}

// Joins the edited name and the kept grip again with "@"; without a grip the name stands alone.
void TEventDlg::GetChord(int32_t &tick, std::string &text)
{
    GetText(tick, text);
    if (!GripCode.empty())
        text += "@" + GripCode;
}

// A negative tick is shown as 0. Only the low four bits of the key are used, so 0x13 selects
// position 3. The text setups do not bring the hidden text row back, so a dialog prepared here
// stays a key dialog.
void TEventDlg::SetupKeySignature(TTaktArtListe &map, int32_t minTick, int32_t maxTick, int32_t tick, uint8_t key)
{
    helpTopic_ = "?7.10.3_5,a7,a7.10";
    map_ = &map;
    MinTick = minTick;
    MaxTick = std::max(minTick, maxTick);
    ShowPosition(tick < 0 ? 0 : tick);
    // Only the bar is chosen: a key change stands at a bar line.
    BeatEditTop->setEnabled(false);
    TickerEditTop->setEnabled(false);
    TextLabel->hide();
    EditTextChord->hide();
    KeyDisplay->show();
    TonartScrollBar->show();
    TonartScrollBar->SetPosition(key & 0x0F);
    KeyDisplay->SetAllValues(key & 0x0F, true, 1, 5, 0, true, false);
    TonartScrollBar->setFocus();
}

uint8_t TEventDlg::GetKeySignature() const
{
    return uint8_t(std::clamp(TonartScrollBar->Position(), 0, TTuneGroup::KeyCount - 1));
}

// Without a map the bar, beat and rest all show as 0, though the tick itself is still stored and
// displayed.
void TEventDlg::ShowPosition(int32_t tick)
{
    EventTick = tick;
    int32_t bar = 0, beat = 0, rest = 0;
    if (map_)
        map_->TickToBarBeatTick(tick, bar, beat, rest);
    BarLabel->setText(QStringLiteral("Bar: %1:%2:%3").arg(bar).arg(beat).arg(rest));
    TickLabel->setText(QStringLiteral("Tick: %1").arg(tick));
    BarEditTop->setText(QString::number(bar));
    BeatEditTop->setText(QString::number(beat));
    TickerEditTop->setText(QString::number(rest));
}

// Rewriting the fields is what makes clamping visible: with MaxTick 1000, a position that converts
// to 1500 is replaced by the bar, beat and rest of tick 1000.
void TEventDlg::ApplyPositionEdits()
{
    if (!map_)
        return;
    const int32_t tick =
        map_->BarBeatTickToTick(CleanNumber(BarEditTop), CleanNumber(BeatEditTop), CleanNumber(TickerEditTop));
    ShowPosition(std::clamp(tick, MinTick, MaxTick));
}

// Reads the fields, not EventTick, and does not clamp; the range comes from ApplyPositionEdits
// having run before. The fields are parsed even without a map, so a bad one throws before the 0 is
// returned.
int32_t TEventDlg::GetEventTick()
{
    const int32_t bar = FieldNumber(BarEditTop);
    const int32_t beat = FieldNumber(BeatEditTop);
    const int32_t rest = FieldNumber(TickerEditTop);
    return map_ ? map_->BarBeatTickToTick(bar, beat, rest) : 0;
}

// The caller owns the new marker; an invalid position field throws out of GetEventTick.
std::unique_ptr<TMetaStrCounter> TEventDlg::GetMarker()
{
    auto marker = std::make_unique<TMetaStrCounter>(GetEventTick());
    marker->MetaType = TMetaStrCounterColl::MarkerType;
    marker->SetDataText(FromQString(EditTextChord->text()));
    return marker;
}

// The event is passed on, not consumed, so the edit still handles its own loss of focus.
bool TEventDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut &&
        (watched == BarEditTop || watched == BeatEditTop || watched == TickerEditTop))
        ApplyPositionEdits();
    return QDialog::eventFilter(watched, event);
}

// Enter can arrive while a position edit still has the focus, so no FocusOut has applied its text
// yet; hence the explicit call. Escape is caught here because QDialog would reject with 0 instead
// of 3.
void TEventDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ApplyPositionEdits();
        done(1);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        done(3);
        return;
    }
    QDialog::keyPressEvent(event);
}
