// The event list's tool panel: the current row's event with its position as
// bar, beat and tick, one text and up to three value scrollers. Leaving a
// position edit moves the event, leaving the text edit applies it, releasing
// a scroller applies its value: each one undo step through the apply
// operations (eventformapply.cpp), nothing recorded when nothing changed.
#include "sequencer/eventlist/eventform.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/songedit.h"
#include "editing/noteplayer.h"
#include "editing/undocaptions.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/instruments/instrlib.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <optional>

namespace {

// Stored with blue in the high byte and red in the low one: E0 is 224, DE is 222 and D8 is 216.
// ColorFromWin turns it into a Qt colour.
constexpr uint32_t DisabledEditColour = 0xD8DEE0;   // (224,222,216)
// Unscaled pixel rows for the three scrollers, 19 apart; the labels sit 3 pixels lower.
// LayoutToolPanel scales both.
constexpr int PanelScrollerY[3] = {45, 64, 83};
constexpr int PanelLabelY[3] = {48, 67, 86};

QString PanelText(const std::string &text)
{
    return ToQString(text);
}

// An edit's background: the palette's own when enabled; (224,222,216) when
// not, or the button colour in a dark palette, where that grey would hide the text.
QColor EditBase(const QWidget &edit, bool enabled)
{
    // Asks the parent's palette first, because the callers write the result into the edit's own
    // palette. Read from there, a disabled grey would come back as the normal colour.
    const QPalette &p = edit.parentWidget() ? edit.parentWidget()->palette() : edit.palette();
    if (enabled)
        return p.color(QPalette::Base);
    // Lightness runs from 0 to 255, so a base colour below 128 counts as a dark palette.
    return p.color(QPalette::Base).lightness() < 128 ? p.color(QPalette::Button) : ColorFromWin(DisabledEditColour);
}

// A whole number of the edit's text; none for an empty or other text
// ("1,5" is no position).
std::optional<int32_t> WholeNumber(const QLineEdit *edit)
{
    bool ok = false;
    // Blanks around the number are accepted. A number too large for an int fails just like text
    // does and gives no value.
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return int32_t(value);
}

// Letters and blanks typed into a position edit go; digits, a minus and the
// separators stay, so that "1,5" is refused rather than read as 15.
QString CleanPositionText(const QString &text)
{
    QString kept;
    for (QChar c : text)
        if (c.isDigit() || c == u'-' || c == u',' || c == u'.')
            kept += c;
    return kept;
}

}  // namespace

void TEventForm::BuildToolPanel()
{
    labelPosition_ = new QLabel(toolPanel_);
    labelPosition_->setObjectName("LabelPosition");
    const char *posNames[3] = {"PosEdit1", "PosEdit2", "PosEdit3"};
    for (size_t i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(toolPanel_);
        edit->setObjectName(posNames[i]);
        // The filter brings focus and key events of the edits to PanelEditEvent, which applies or
        // cancels what was typed.
        edit->installEventFilter(this);
        // textEdited is sent for the user's typing and not for setText, so writing the cleaned
        // text back does not start this handler again.
        connect(edit, &QLineEdit::textEdited, this, [edit] {
            const QString cleaned = CleanPositionText(edit->text());
            if (cleaned != edit->text()) {
                const int shorter = int(edit->text().size() - cleaned.size());
                // setText puts the caret at the end, so its place is worked out first. Typing a
                // letter after "12" in "123" gives four characters with the caret at 3; one is
                // removed and the caret returns to 2.
                const int caret = std::max(0, edit->cursorPosition() - shorter);
                edit->setText(cleaned);
                edit->setCursorPosition(caret);
            }
        });
        posEdits_[i] = edit;
    }
    auto smallButton = [this](const char *name) {
        // The panel is the parent of its controls and deletes them with itself.
        auto *b = new TC2_SpeedBttn(toolPanel_);
        b->setObjectName(name);
        return b;
    };
    positionBttn_ = smallButton("PositionBttn");
    functionBttn_ = smallButton("FunctionBttn");
    pitchZeroBttn_ = smallButton("PitchZeroBttn");
    insMsbBttn_ = smallButton("InsMSBBttn");
    insLsbBttn_ = smallButton("InsLSBBttn");
    labelEditFunction_ = new QLabel(toolPanel_);
    labelEditFunction_->setObjectName("LabelEditFunction");
    editFunction_ = new QLineEdit(toolPanel_);
    editFunction_->setObjectName("EditFunction");
    editFunction_->installEventFilter(this);
    const char *scrollNames[3] = {"ScrollFunction1", "ScrollFunction2", "ScrollFunction3"};
    for (size_t i = 0; i < 3; ++i) {
        auto *label = new QLabel(toolPanel_);
        label->setObjectName(QStringLiteral("LabelFunction%1").arg(i + 1));
        functionLabels_[i] = label;
        auto *scroller = new TScrollComponent(toolPanel_);
        scroller->setObjectName(scrollNames[i]);
        // The index is captured by value, as the loop variable is gone when the signal arrives. A
        // value is applied on release, so one drag makes one undo step and not one for each
        // position passed.
        connect(scroller, &TScrollComponent::OnMouseUp, this, [this, i] { ScrollerReleased(int(i)); });
        if (i < 2) {
            // Key and velocity sound while they are chosen.
            const auto sound = [this, i] {
                const int current = CurrentRow();
                // The quiet flag keeps SetupPanel silent while it sets the scrollers for another
                // row; rows other than notes make no sound.
                if (panelQuiet_ || current < 0 || current >= int(rows_.size()) || rows_[size_t(current)].Kind != erNote)
                    return;
                const TEditObj &row = rows_[size_t(current)];
                // The scroller being moved gives one of the two values and the row's stored byte
                // the other, so a key is heard at the note's own velocity and a velocity on the
                // note's own key.
                if (i == 0)
                    AuditionNote(scrollers_[0]->GetValue(), row.Data2);
                else
                    AuditionNote(row.Data1, scrollers_[1]->GetValue());
            };
            connect(scroller, &TScrollComponent::LEDValueChanged, this, sound);
            connect(scroller, &TScrollComponent::OnMouseMove, this, sound);
        }
        scrollers_[i] = scroller;
    }
    // The dialog for the event opens from here when exactly one row is selected. The edit button
    // connected below calls it without this check.
    connect(positionBttn_, &TC2_SpeedBttn::OnClick, this, [this] {
        if (SelectedRows().size() == 1)
            EditEventBtnClick();
    });
    connect(functionBttn_, &TC2_SpeedBttn::OnClick, this, [this] {
        if (SelectedRows().size() == 1)
            EditEventBtnClick();
    });
    connect(editSpeed_, &TC2_SpeedBttn::OnClick, this, [this] { EditEventBtnClick(); });
    connect(pitchZeroBttn_, &TC2_SpeedBttn::OnClick, this, [this] { PitchZeroBttnClick(); });
    connect(insMsbBttn_, &TC2_SpeedBttn::OnClick, this, [this] { InsertBankSelect(true); });
    connect(insLsbBttn_, &TC2_SpeedBttn::OnClick, this, [this] { InsertBankSelect(false); });
    ClearToolPanel();
    // Sets names, colours and the disabled state of the edits. It also writes numbers into them,
    // so they are emptied again afterwards.
    ShowPositionEdits(0, false, false);
    for (QLineEdit *edit : posEdits_)
        edit->clear();
}

void TEventForm::LayoutToolPanel()
{
    // A layout request can come before BuildToolPanel has made the controls; there is nothing to
    // place then.
    if (!labelPosition_)
        return;
    const auto s = [this](int pixels) { return ScaledPixels(pixels, scale_); };
    // Half of the info panel's width, less a margin, is the room for the three edits and their
    // button. A width of 210 gives h = 100 and left = 106.
    const int h = (infoPanel_->width() - 10) / 2;
    const int left = h + 6;
    const int buttonWidth = s(21);
    // What the button and the gaps leave is shared by three edits: with h = 100 and a button of 21
    // that is 72 / 3 = 24. In a very narrow panel the width stays at 8 instead of going to zero or
    // below.
    const int e = std::max(8, (h - buttonWidth - 7) / 3);
    labelPosition_->setGeometry(4, s(6), left - 8, s(15));
    for (size_t i = 0; i < 3; ++i)
        posEdits_[i]->setGeometry(left + int(i) * (e + 2), s(4), e, s(19));
    const int buttonLeft = posEdits_[2]->x() + e + 1;
    positionBttn_->setGeometry(buttonLeft, s(4), buttonWidth, s(19));
    labelEditFunction_->setGeometry(4, s(26), left - 8, s(15));
    // The text edit spans the three position edits and ends one pixel before the button column, so
    // the buttons of both lines stand under each other.
    editFunction_->setGeometry(left, s(24), std::max(8, buttonLeft - 1 - left), s(19));
    functionBttn_->setGeometry(buttonLeft, s(24), buttonWidth, s(19));
    const int width = editFunction_->width();
    for (size_t i = 0; i < 3; ++i) {
        functionLabels_[i]->setGeometry(4, s(PanelLabelY[i]), left - 8, s(15));
        scrollers_[i]->setGeometry(left, s(PanelScrollerY[i]), width, s(17));
    }
    const int smallWidth = s(44);
    // The three small buttons stand to the left of the scrollers, over the label column. A bank
    // button shares its line with the scroller that shows the same value once it exists.
    pitchZeroBttn_->setGeometry(left - 5 - smallWidth, s(PanelScrollerY[0]), smallWidth, s(17));
    insMsbBttn_->setGeometry(left - 5 - smallWidth, s(PanelScrollerY[1]), smallWidth, s(17));
    insLsbBttn_->setGeometry(left - 5 - smallWidth, s(PanelScrollerY[2]), smallWidth, s(17));
}

// ---- Filling the panel ----------------------------------------------------------------

void TEventForm::ShowPositionEdits(int32_t tick, bool bar, bool all)
{
    // Named for screen readers: position, then bar, beat or tick.
    for (size_t i = 0; i < 3; ++i)
        posEdits_[i]->setAccessibleName(PanelText(TranslateE(14960) + " " + TranslateE(14970 + int32_t(i))));
    // Without a song the three values stay 0.
    int32_t b = 0, beat = 0, rest = 0;
    if (song_)
        song_->TaktArtList.TickToBarBeatTick(tick, b, beat, rest);
    const int32_t values[3] = {b, beat, rest};
    for (size_t i = 0; i < 3; ++i) {
        QLineEdit *edit = posEdits_[i];
        // With bar alone, the first edit is open and beat and tick are locked, as key signatures
        // need. With all, the three are open; with neither, the position is for reading.
        edit->setEnabled(all || (i == 0 && bar));
        edit->setText(QString::number(values[i]));
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, EditBase(*edit, edit->isEnabled()));
        edit->setPalette(p);
    }
    positionBttn_->setEnabled(all || bar);
}

void TEventForm::ColourPanelEdits()
{
    // Repaints one edit from the form's current palette, so that colours of an earlier theme do
    // not linger. The null check allows a call before the panel is built.
    const auto colour = [this](QLineEdit *edit, bool input) {
        if (!edit)
            return;
        QPalette p = palette();
        p.setColor(QPalette::Base, EditBase(*edit, input));
        edit->setPalette(p);
    };
    for (QLineEdit *edit : posEdits_)
        colour(edit, edit && edit->isEnabled());
    // The text edit is never disabled but made read-only, so that state decides its colour and not
    // isEnabled.
    colour(editFunction_, editFunction_ && !editFunction_->isReadOnly());
}

void TEventForm::ShowEditFunction(bool show, const std::string &label, bool enabled, const std::string &text)
{
    labelEditFunction_->setVisible(show);
    editFunction_->setVisible(show);
    functionBttn_->setVisible(show);
    if (!show)
        return;
    // Read-only instead of disabled: a hex dump or a controller name can still be marked and
    // copied, though not changed.
    editFunction_->setReadOnly(!enabled);
    QPalette p = editFunction_->palette();
    p.setColor(QPalette::Base, EditBase(*editFunction_, enabled));
    editFunction_->setPalette(p);
    editFunction_->setText(PanelText(text));
    labelEditFunction_->setText(PanelText(label));
    editFunction_->setAccessibleName(PanelText(label));
}

void TEventForm::ShowFunction(int index, bool show, const std::string &label, int32_t value, int32_t min,
                              int32_t max)
{
    functionLabels_[size_t(index)]->setVisible(show);
    TScrollComponent *scroller = scrollers_[size_t(index)];
    scroller->setVisible(show);
    // A hidden scroller keeps its old range and value. That is why the range is set anew whenever
    // it is shown.
    if (!show)
        return;
    functionLabels_[size_t(index)]->setText(PanelText(label));
    scroller->setAccessibleName(PanelText(label));
    // The bounds are widened first, so that neither setter clips the other.
    scroller->SetMaxValue(std::max(max, scroller->MaxValue()));
    // Coming from -8192..8191 and going to 30..240, the upper bound stays at 8191 until the lower
    // one is 30, and then drops to 240.
    scroller->SetMinValue(min);
    scroller->SetMaxValue(max);
    // The value is clamped to what the scroller can show, so a tempo of 300 appears as 240.
    // ScrollerReleased takes this into account before it writes a tempo.
    scroller->SetValue(std::clamp(value, min, max));
}

void TEventForm::ClearToolPanel()
{
    // The old flag is put back at the end, not simply cleared, because this also runs inside
    // SetupPanel, which must stay quiet until it is done.
    const bool wasQuiet = panelQuiet_;
    panelQuiet_ = true;
    for (QLineEdit *edit : posEdits_) {
        edit->clear();
        // Disabling an edit that has the focus makes it lose the focus, and PanelEditEvent would
        // apply its now empty text. The quiet flag prevents that.
        edit->setEnabled(false);
    }
    ShowEditFunction(false, {}, false, {});
    for (int i = 0; i < 3; ++i)
        ShowFunction(i, false, {}, 0, 0, 127);
    pitchZeroBttn_->hide();
    insMsbBttn_->hide();
    insLsbBttn_->hide();
    if (song_)
        countLabel_->setText(PanelText(CountText()));
    panelQuiet_ = wasQuiet;
}

// Fills the panel from the current row. Exactly one selected row shows its values; several lock
// the panel; none, or no valid current row, clears it. It runs quiet, so that filling neither
// sounds a note nor applies an edit.
void TEventForm::SetupPanel()
{
    const bool wasQuiet = panelQuiet_;
    panelQuiet_ = true;
    const std::vector<int> selected = SelectedRows();
    const int current = CurrentRow();
    // Hidden for any selection first; SetupRowPanel brings back those that suit the row.
    pitchZeroBttn_->hide();
    insMsbBttn_->hide();
    insLsbBttn_->hide();
    if (!song_ || selected.empty() || current < 0 || current >= int(rows_.size())) {
        ClearToolPanel();
    } else if (selected.size() > 1) {
        // With several rows the position edits are locked but keep their text, as there is no
        // single event to show.
        for (QLineEdit *edit : posEdits_)
            edit->setEnabled(false);
        ShowEditFunction(false, {}, false, {});
        for (int i = 0; i < 3; ++i)
            ShowFunction(i, false, {}, 0, 0, 127);
    } else {
        SetupRowPanel(rows_[size_t(current)]);
    }
    panelQuiet_ = wasQuiet;
}

void TEventForm::SetupRowPanel(const TEditObj &row)
{
    const auto label = [](int32_t id) { return TranslateE(id); };
    // A key signature starts a bar, so only its bar can be changed. The song's sysex messages are
    // locked by a second call further down.
    ShowPositionEdits(row.Tick, true, row.Kind != erKey);
    // All three scrollers are hidden first, so the branches below name just those they use and
    // nothing is left over from the row before.
    for (int i = 0; i < 3; ++i)
        ShowFunction(i, false, {}, 0, 0, 127);
    switch (row.Kind) {
    case erNote:
    case erLoneOn:
    case erLoneOff: {
        // Length and release velocity exist only for a note whose end is known; a negative OffTick
        // means there is none.
        const bool ended = row.Kind == erNote && row.OffTick >= 0;
        if (ended)
            ShowEditFunction(true, label(14961), true, std::to_string(row.OffTick - row.Tick));
        else
            ShowEditFunction(false, {}, false, {});
        // Keys 0..127 as stored: a key 0 is shown as it is.
        ShowFunction(0, true, label(6056) + ":", row.Data1, 0, 127);
        // The lower bound is 1 for a note-on, since in MIDI a note-on with velocity 0 counts as a
        // note-off. An unpaired note-off may have 0.
        ShowFunction(1, true, label(14962), row.Data2, row.Kind == erLoneOff ? 0 : 1, 127);
        if (ended)
            ShowFunction(2, true, label(14963), row.OffVelocity, 0, 127);
        else
            ShowFunction(2, true, label(6040) + " " + label(6059), 0, 0, 127);
        break;
    }
    // A chord's name: its grip, stored after "@", is no text to edit here.
    case erChord:
        ShowEditFunction(true, label(6042) + ":", true, ChordTextNamePart(row.Text ? row.Text->Text : row.Shown));
        break;
    case erLyric: ShowEditFunction(true, label(6085) + ":", true, row.Text ? row.Text->Text : row.Shown); break;
    case erPartSysex:
    case erSongSysex: {
        // Shown read-only; the song's own messages are not moved here.
        std::string hex = row.Sysex && row.Sysex->Msg ? row.Sysex->Msg->GetHexText() : std::string();
        // A message longer than 15 bytes shows a fixed text in place of its hex digits.
        if (row.Length > 15)
            hex = label(6079);
        ShowEditFunction(true, label(6055) + ":", false, hex);
        // Overrides the call at the top, which had opened the position for editing.
        if (row.Kind == erSongSysex)
            ShowPositionEdits(row.Tick, false, false);
        break;
    }
    case erKey: {
        ShowEditFunction(true, label(6080) + ":", false, row.Shown);
        break;
    }
    // The text is the event's data in the form that SetDataText reads back when the edit is
    // applied.
    case erMeta: ShowEditFunction(true, label(6060) + ":", true, row.Meta ? row.Meta->GetDataText() : row.Shown); break;
    case erChannel: {
        if (row.IsTempo()) {
            ShowEditFunction(true, label(14964), false, label(6053));
            // A tempo outside the scroller's range is shown clamped but
            // written only when the user changes it.
            ShowFunction(0, true, label(6046) + ":", row.Msg ? row.Msg->GetFlags() : 120, 30, 240);
            break;
        }
        switch (StatusOf(row.Status)) {
        case 0xA0:
            ShowEditFunction(true, label(14964), false, label(6048));
            ShowFunction(0, true, label(6056) + " Nummer:", row.Data1, 0, 127);
            ShowFunction(1, true, label(6046) + ":", row.Data2, 0, 127);
            break;
        case 0xB0:
            // The controller's name is for reading here; the scroller changes its value, while
            // number and name are left to the dialog.
            ShowEditFunction(true, label(6045) + ":", false, painter_.ControllerText(*song_, row, host_.Library(), true));
            ShowFunction(0, true, label(6045) + " " + label(6046) + ":", row.Data2, 0, 127);
            break;
        case 0xC0: {
            ShowEditFunction(true, label(14964), false, label(6051));
            ShowFunction(0, true, label(6046) + ":", row.Data1, 0, 127);
            const TMidiMsg *msb = nullptr, *lsb = nullptr;
            int32_t msbTick = 0, lsbTick = 0;
            // Looks for the bank selects that belong to this program change. Either may be
            // missing: the one found gets a scroller with its value, the one missing gets its
            // insert button.
            if (FindBankSelects(row, msb, msbTick, lsb, lsbTick)) {
                if (msb)
                    ShowFunction(1, true, label(14965) + std::to_string(msb->Data1), msb->Data2, 0, 127);
                if (lsb)
                    ShowFunction(2, true, label(14966) + std::to_string(lsb->Data1), lsb->Data2, 0, 127);
                insMsbBttn_->setVisible(!msb);
                insLsbBttn_->setVisible(!lsb);
            } else {
                insMsbBttn_->show();
                insLsbBttn_->show();
            }
            break;
        }
        case 0xD0:
            ShowEditFunction(true, label(14964), false, label(6049));
            ShowFunction(0, true, label(6046) + ":", row.Data1, 0, 127);
            break;
        case 0xE0:
            ShowEditFunction(true, label(14964), false, label(6044));
            // The two seven-bit halves are joined and centred: data bytes 0 and 64 give 8192,
            // shown as 0. The range -8192 to 8191 covers all 14-bit values.
            ShowFunction(0, true, label(6046) + ":", Combine14(row.Data2, row.Data1) - 8192, -8192, 8191);
            pitchZeroBttn_->show();
            break;
        default:
            ShowEditFunction(false, {}, false, {});
            break;
        }
        break;
    }
    default:
        ShowEditFunction(false, {}, false, {});
        break;
    }
}

// ---- Keys and focus ---------------------------------------------------------------------

bool TEventForm::IsEditingPanel() const
{
    // Asks whether the keyboard is in one of the panel's text fields; the scrollers do not count.
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == editFunction_ || std::find(posEdits_.begin(), posEdits_.end(), focus) != posEdits_.end());
}

// Finishes an edit by moving the focus to the list. Losing the focus is what applies the text,
// through PanelEditEvent.
void TEventForm::EndPanelEdit()
{
    if (IsEditingPanel())
        list_->setFocus();
}

// Handles focus and keys of the four text fields. The result true means the event is used up;
// false passes it on to the edit.
bool TEventForm::PanelEditEvent(QObject *watched, QEvent *event)
{
    const bool position = std::find(posEdits_.begin(), posEdits_.end(), watched) != posEdits_.end();
    if (!position && watched != editFunction_)
        return false;
    if (event->type() == QEvent::FocusOut && !panelQuiet_) {
        // Going from one position edit to the next is not leaving the position.
        const QWidget *next = QApplication::focusWidget();
        const bool stays = position && std::find(posEdits_.begin(), posEdits_.end(), next) != posEdits_.end();
        // The three position fields are applied together, when the focus leaves the group.
        // Otherwise a bar just typed would move the event before beat and tick were entered.
        if (!stays)
            position ? ApplyPositionEdit() : ApplyFunctionEdit();
        // Not used up, because the edit needs the event for its own caret and selection.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        // Escape gives the row's values back and leaves the edit.
        const bool wasQuiet = panelQuiet_;
        // Held over the focus change as well, which would otherwise apply the values just
        // restored.
        panelQuiet_ = true;
        SetupPanel();
        list_->setFocus();
        panelQuiet_ = wasQuiet;
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        QWidget *next = list_;
        // Enter goes from bar to beat to tick and then to the list, which applies the position.
        // Locked fields are not entered, so for a key signature Enter in the bar field goes
        // straight to the list.
        if (watched == posEdits_[0] && posEdits_[1]->isEnabled())
            next = posEdits_[1];
        else if (watched == posEdits_[1] && posEdits_[2]->isEnabled())
            next = posEdits_[2];
        next->setFocus();
        return true;
    }
    return false;
}

// ---- Applying -----------------------------------------------------------------------------

void TEventForm::RefusePosition()
{
    // The message takes the focus from the edit, which would apply the same bad text and bring up
    // the message again. Quiet breaks that circle, and SetupPanel then restores the stored values.
    const bool wasQuiet = panelQuiet_;
    panelQuiet_ = true;
    ShowMessageBox(this, TranslateE(12150), TranslateE(12243), 0);
    SetupPanel();
    panelQuiet_ = wasQuiet;
}

void TEventForm::ApplyPositionEdit()
{
    const int current = CurrentRow();
    if (!song_ || current < 0 || current >= int(rows_.size()) || SelectedRows().size() != 1)
        return;
    // A copy, because a successful edit rebuilds rows_ before the row's bytes are used again for
    // Reselect.
    const TEditObj row = rows_[size_t(current)];
    if (row.Kind == erSongSysex)
        return;
    const TTaktArtListe &map = song_->TaktArtList;
    int32_t firstBar = 1, lastBar = 5000;
    // An event in a part must stay within the part's bars. Meta events and events without a part
    // get the wide range from 1 to 5000.
    if (row.Part && row.Kind != erMeta) {
        firstBar = map.BarAtTick(row.Part->PartStart);
        // The end is exclusive, so the last tick inside counts: in 4/4 at 480 ticks a quarter a
        // part from 0 to 1920 ends in bar 1, though tick 1920 belongs to bar 2.
        lastBar = std::max(firstBar, map.BarAtTick(std::max(row.Part->PartEnd - 1, row.Part->PartStart)));
    }
    const std::optional<int32_t> bar = WholeNumber(posEdits_[0]);
    // For a key signature the locked fields are not read; it stands on beat 1, tick 0 of the typed
    // bar.
    const std::optional<int32_t> beat = row.Kind == erKey ? std::optional<int32_t>(1) : WholeNumber(posEdits_[1]);
    const std::optional<int32_t> rest = row.Kind == erKey ? std::optional<int32_t>(0) : WholeNumber(posEdits_[2]);
    if (!bar || !beat || !rest || *bar < firstBar || *bar > lastBar) {
        RefusePosition();
        return;
    }
    uint16_t style = 0;
    int32_t barStart = 0;
    // The walk counts bars from 0 and the edit from 1. What is needed from it is the time
    // signature in force in that bar.
    TBarWalk(map).Start(*bar - 1, style, barStart);
    const int32_t numerator = std::max<int32_t>(StyleNumerator(style), 1);
    // At least 1, as the next line divides by it.
    const int32_t denominator = std::max<int32_t>(StyleDenominator(style), 1);
    // In 6/8 at 480 ticks a quarter a beat has 1920 / 8 = 240 ticks, and the typed beat may run
    // from 1 to 6.
    const int32_t beatTicks = TicksPerQuarter() * 4 / denominator;
    // The tick may equal the beat's full length: with 240 ticks a beat, beat 1 and tick 240 give
    // the start of beat 2. Larger values are refused.
    if (*beat < 1 || *beat > numerator || *rest < 0 || *rest > beatTicks) {
        RefusePosition();
        return;
    }
    const int32_t tick = map.BarBeatTickToTick(*bar, *beat, *rest);
    // Leaving the fields unchanged ends here, without an undo step.
    if (tick == row.Tick)
        return;
    switch (row.Kind) {
    case erNote: {
        // A note whose end is missing has no length to carry along and is not moved.
        if (row.OffTick < 0)
            return;
        // The text field holds the length while a note is shown. It is read here too, so a length
        // typed earlier and a new position go into one change.
        const std::optional<int32_t> length = WholeNumber(editFunction_);
        if (!length || *length < 1) {
            RefusePosition();
            return;
        }
        // A note moved close to the part's end is shortened: to 1800 with length 240 in a part
        // ending at 1920, it keeps 120.
        if (ApplyNoteEdit(row, tick, std::min(*length, row.Part->PartEnd - tick), row.Data1, row.Data2,
                          row.OffVelocity))
            Reselect(tick, erNote, 255, row.Data1);
        break;
    }
    case erChord:
    case erLyric:
        if (ApplyTextEdit(row, tick, row.Text ? row.Text->Text : row.Shown))
            Reselect(tick, row.Kind, 255);
        break;
    case erPartSysex:
        if (ApplySysexMove(row, tick, nullptr))
            Reselect(tick, erPartSysex, 255);
        break;
    case erKey:
        if (ApplyKeyEdit(row, tick, row.Key ? row.Key->Tonart : 0))
            Reselect(tick, erKey, 255);
        break;
    case erMeta:
        if (row.Meta && ApplyMetaEdit(row, tick, *row.Meta))
            Reselect(tick, erMeta, 255);
        break;
    case erLoneOn:
    case erLoneOff:
        if (ApplyLoneEdit(row, tick, row.Data1, row.Data2))
            Reselect(tick, row.Kind, 255, row.Data1);
        break;
    case erChannel:
        if (row.IsTempo()) {
            if (ApplyTempoEdit(row, tick, row.Msg ? row.Msg->GetFlags() : 120))
                Reselect(tick, erChannel, 16);
        } else if (StatusOf(row.Status) == 0xC0) {
            if (ApplyProgramChangeEdit(row, tick, row.Data1, -1, 0))
                Reselect(tick, erChannel, 0xC0, row.Data1);
        } else if (ApplyCtrlMove(row, tick)) {
            // Several controllers often share a tick, so both data bytes are given to find the one
            // that was moved.
            Reselect(tick, erChannel, StatusOf(row.Status), row.Data1, row.Data2);
        }
        break;
    default:
        break;
    }
}

void TEventForm::ApplyFunctionEdit()
{
    const int current = CurrentRow();
    if (!song_ || current < 0 || current >= int(rows_.size()) || SelectedRows().size() != 1)
        return;
    const TEditObj row = rows_[size_t(current)];
    switch (row.Kind) {
    case erNote: {
        if (!row.Part || row.OffTick < 0)
            return;
        // Text that is no whole number is refused, while a number too small is raised below.
        const std::optional<int32_t> typed = WholeNumber(editFunction_);
        if (!typed) {
            RefusePosition();
            return;
        }
        const int32_t shortest = std::max(TicksPerQuarter() / 32, 1);
        // At 480 ticks a quarter the shortest length is 15, so a typed 3 becomes 15.
        const int32_t length = std::max(*typed, shortest);
        // Takes length, key, velocity and release velocity from the panel at once. The scrollers
        // of a note therefore need no way of their own: ScrollerReleased calls this method.
        if (ApplyNoteEdit(row, row.Tick, length, scrollers_[0]->GetValue(), scrollers_[1]->GetValue(),
                          scrollers_[2]->GetValue()))
            Reselect(row.Tick, erNote, 255, scrollers_[0]->GetValue());
        else
            SetupPanel();
        break;
    }
    case erChord:
    case erLyric: {
        std::string text = FromQString(editFunction_->text());
        // A chord keeps its grip under the name typed.
        if (std::string grip; row.Kind == erChord && row.Text && ChordTextGripPart(row.Text->Text, grip))
            text += "@" + grip;
        // Compared with the grip included, since the stored text has it too: with "C@" and a grip
        // stored, typing "C" again is no change.
        if (row.Text && text != row.Text->Text && ApplyTextEdit(row, row.Tick, text))
            Reselect(row.Tick, row.Kind, 255);
        break;
    }
    case erMeta: {
        if (!row.Meta)
            return;
        // The change is made on a copy, so the event in the song stays as it was until the
        // operation replaces it.
        auto copy = TMetaStrCounter::CreateCopy(*row.Meta);
        copy->SetDataText(FromQString(editFunction_->text()));
        if (ApplyMetaEdit(row, row.Tick, *copy))
            Reselect(row.Tick, erMeta, 255);
        break;
    }
    default:
        break;
    }
}

void TEventForm::ScrollerReleased(int scroller)
{
    const int current = CurrentRow();
    // The quiet flag also covers scrollers that are being set by the program.
    if (!song_ || current < 0 || current >= int(rows_.size()) || panelQuiet_)
        return;
    const TEditObj row = rows_[size_t(current)];
    const int32_t value = scrollers_[size_t(scroller)]->GetValue();
    if (row.Kind == erNote) {
        if (scroller == 0)
            AuditionNote(value, row.Data2);
        // Applies all values of the note together, whichever of its scrollers was released.
        ApplyFunctionEdit();
        return;
    }
    if (row.Kind == erLoneOn || row.Kind == erLoneOff) {
        // An unpaired note message has two bytes to write, key and velocity. Its third scroller is
        // shown but does not enter here.
        if (ApplyLoneEdit(row, row.Tick, uint8_t(scrollers_[0]->GetValue()), uint8_t(scrollers_[1]->GetValue())))
            Reselect(row.Tick, row.Kind, 255, scrollers_[0]->GetValue());
        return;
    }
    if (row.Kind != erChannel)
        return;
    if (row.IsTempo()) {
        const int32_t tempo = row.Msg ? row.Msg->GetFlags() : 120;
        // A tempo the scroller cannot show stays unless the user moved it.
        const int32_t shown = std::clamp(tempo, 30, 240);
        if (scroller == 0 && value != shown && ApplyTempoEdit(row, row.Tick, value))
            Reselect(row.Tick, erChannel, 16);
        return;
    }
    bool changed = false;
    switch (StatusOf(row.Status)) {
    case 0xA0:
        if (scroller <= 1)
            changed = ApplyCtrlChange(row, uint8_t(scrollers_[0]->GetValue()), uint8_t(scrollers_[1]->GetValue()));
        break;
    case 0xB0:
        if (scroller == 0)
            changed = ApplyCtrlChange(row, row.Data1, uint8_t(value));
        break;
    case 0xC0:
        // The first scroller is the program itself. The other two belong to separate bank select
        // messages near it, and the flag tells whether the high or the low one is meant.
        if (scroller == 0)
            changed = ApplyProgramChangeEdit(row, row.Tick, value, -1, 0);
        else
            changed = ApplyBankValue(row, scroller == 1, uint8_t(value));
        break;
    case 0xD0:
        // Channel pressure's value applies as a change.
        if (scroller == 0)
            changed = ApplyCtrlChange(row, uint8_t(value), row.Data2);
        break;
    case 0xE0:
        // The value is the centred one, from -8192 to 8191, as SetupRowPanel shows it.
        if (scroller == 0)
            changed = ApplyPitchBendEdit(row, row.Tick, value);
        break;
    default:
        break;
    }
    // For a controller, its number helps to find the row again, as others may share the tick. For
    // the other messages the first byte may be what has just changed, so the search goes by status
    // alone.
    if (changed)
        Reselect(row.Tick, erChannel, StatusOf(row.Status), StatusOf(row.Status) == 0xB0 ? row.Data1 : -1);
}

void TEventForm::PitchZeroBttnClick()
{
    const int current = CurrentRow();
    // A bend already at the centre needs no edit.
    if (!song_ || current < 0 || current >= int(rows_.size()) || scrollers_[0]->GetValue() == 0)
        return;
    const TEditObj row = rows_[size_t(current)];
    if (row.Kind != erChannel || StatusOf(row.Status) != 0xE0)
        return;
    // The scroller is set first, so the panel shows the centre even before the row is read again.
    scrollers_[0]->SetValue(0);
    if (ApplyPitchBendEdit(row, row.Tick, 0))
        Reselect(row.Tick, erChannel, 0xE0);
}

void TEventForm::InsertBankSelect(bool msb)
{
    const int current = CurrentRow();
    // Not offered in the style maker, whose changes go to the host and not into a song edit.
    if (!song_ || styleMaker_ || current < 0 || current >= int(rows_.size()))
        return;
    const TEditObj row = rows_[size_t(current)];
    if (row.Kind != erChannel || !row.Part || row.FromNoteList || StatusOf(row.Status) != 0xC0)
        return;
    // Where an insert puts it: 4 (MSB) or 2 (LSB) ticks before, not before the part.
    const int32_t r = row.Tick - row.Part->PartStart;
    // At tick 3 of the part the high part goes to 0 and the low part to 1; from tick 4 on both
    // keep their full distance.
    const int32_t at = std::max(r - (msb ? 4 : 2), 0);
    // Opens its own edit, so that the step gets the id for inserted controllers.
    TSongEdit edit(*song_, ucInsertControllers);
    // The new message is controller 0 or 32 with value 0. The real bank is then chosen with the
    // scroller that takes the button's place.
    edit.Add(DoCtrlEdit(edit.Song(), EventListEditor, leInsert,
                        {TCtrlMsg(0xB0, msb ? 0 : 32, 0, 255, 255, at, TCtrlMsg::ckInserted)}, true,
                        &EditedPart(edit, row.Track, *row.Part), row.Track, host_.Library()));
    // The program change stays current. Reading it again finds the new bank select, so its button
    // goes and its scroller appears.
    if (edit.Commit())
        Reselect(row.Tick, erChannel, 0xC0, row.Data1);
}

void TEventForm::Reselect(int32_t tick, uint8_t kind, uint8_t status, int data1, int data2, int track)
{
    // The first row of the kind and status at the tick is the fallback when no row matches the
    // bytes asked for.
    int row = FindRowFrom(rows_, tick, 0, kind, status);
    // Among the rows of the tick, the one of the event's bytes (and track).
    for (int i = row; data1 >= 0 && i < int(rows_.size()) && rows_[size_t(i)].Tick == tick; ++i) {
        const TEditObj &r = rows_[size_t(i)];
        // A negative data2 or track leaves that value out of the comparison; a negative data1
        // skips the loop altogether.
        if (r.Kind == kind && r.Data1 == data1 && (data2 < 0 || r.Data2 == data2) && (track < 0 || r.Track == track)) {
            row = i;
            break;
        }
    }
    MakeCurrent(row);
    // Called explicitly, as the row may have the same index as before while its values are new.
    SetupPanel();
}

// Sounds a key through the track's instrument. Without a song, library, player, current note or
// usable device it stays silent, so callers need no checks of their own.
void TEventForm::AuditionNote(int key, int velocity)
{
    const int current = CurrentRow();
    const TInstrLib *library = host_.Library();
    TNotePlayer *player = NotePlayer();
    if (!song_ || !library || !player || current < 0 || current >= int(rows_.size()))
        return;
    const TEditObj &row = rows_[size_t(current)];
    const TTrackHeader *track = row.Kind == erNote ? song_->Track(row.Track) : nullptr;
    if (!track || !track->InstrDef)
        return;
    TInstrResolution resolution;
    // Results from irNoDevice upwards mean that no device was found for the instrument. The
    // device's port is needed below, so the pointer is checked as well.
    if (library->ResolveInstrDef(*track->InstrDef, resolution) >= irNoDevice || !resolution.Device)
        return;
    // Values outside the range are replaced by 100 and not clamped to the nearest bound.
    key = key >= 1 && key <= 127 ? key : 100;
    velocity = velocity >= 0 && velocity <= 127 ? velocity : 100;
    player->PlayNote(*track, *library, resolution.Device->DevPort, uint8_t(key), uint8_t(velocity), 64, 100);
}
