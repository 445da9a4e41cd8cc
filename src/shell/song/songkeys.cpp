// The song window's keys: the edit keys with Insert and Delete, the hot keys
// of transport, zoom and note values, and what reaches the views.
#include "shell/song/songform.h"

#include "controls/virtualkey.h"
#include "foundation/tickresolution.h"
#include "shell/song/songformhost.h"
#include "song/document/hotkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

namespace {

// Hot-key indexes the song window handles itself.
enum : int {
    hkPlay = 0,
    hkPlay2 = 1,
    hkRecord = 2,
    hkFirstNoteValue = 14,
    hkLastNoteValue = 23,
    hkDot = 26,
    hkTriplet = 27,
    hkMoveUp = 28,
    hkMoveLeft = 31,
    hkBackToStart = 33,
    hkZoomIn = 42,
    hkZoomOut = 43,
    hkPageUp = 44,
    hkPageDown = 45,
    hkUndo = 46,
};

// Note values by code 14..23: plain, dotted, triplet.
constexpr int NoteValues[10][3] = {
    {2, 1, 2},  {3, 3, 3},   {5, 3, 4},    {6, 6, 6},    {8, 6, 7},
    {9, 9, 9},  {11, 9, 10}, {12, 12, 12}, {14, 12, 13}, {15, 15, 15},
};

// The tick length of a note value 1..15 at the program's resolution.
int32_t NoteValueLength(int value)
{
    const TTickerResolution &r = TickerResolution;
    switch (value) {
    case 1: return r.DottedWhole;
    case 2: return r.Whole;
    case 3: return r.DottedHalf;
    case 4: return r.HalfTriplet;
    case 5: return r.Half;
    case 6: return r.DottedQuarter;
    case 7: return r.QuarterTriplet;
    case 9: return r.DottedEighth;
    case 10: return r.EighthTriplet;
    case 11: return r.Eighth;
    case 12: return r.DottedSixteenth;
    case 13: return r.SixteenthTriplet;
    case 14: return r.Sixteenth;
    case 15: return r.ThirtySecond;
    default: return r.Quarter;
    }
}

// Ctrl, Alt and Meta make a key a shortcut of the desktop or a menu: never a hot key.
constexpr Qt::KeyboardModifiers ChordModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool IsEnter(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// A key that types a character: a field that takes text keeps it.
bool TypesText(const QKeyEvent &event)
{
    return !event.text().isEmpty() && event.text().at(0).isPrint();
}

bool TakesText(const QWidget *widget)
{
    if (!widget)
        return false;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// Hot keys whose held key repeats its command: the moves and page keys.
bool Repeats(int index)
{
    return (index >= hkMoveUp && index <= hkMoveLeft) || index == hkPageUp || index == hkPageDown;
}

} // namespace

int TSongForm::HotKeyIndex(const QKeyEvent &event)
{
    if (!HotKeys || (event.modifiers() & ChordModifiers))
        return NoHotKey;
    // Shift with Insert or Delete is an edit key of the Edit menu.
    if ((event.key() == Qt::Key_Insert || event.key() == Qt::Key_Delete) && (event.modifiers() & Qt::ShiftModifier))
        return NoHotKey;
    return HotKeys->IndexOfKey(VirtualKeyOf(event));
}

// A hot key acts on its press, once; its release and keys pressed as part of
// a Ctrl, Alt or Meta chord run nothing.
bool TSongForm::KeyDown(QKeyEvent &event)
{
    // The keyboard-layout window's key filter has handed it the key.
    if (keyboardLayout_)
        return true;
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const char *item = nullptr;
    if (event.key() == Qt::Key_Insert)
        item = mods == Qt::ControlModifier ? "CopyMenu" : mods == Qt::ShiftModifier ? "InsertMenu" : nullptr;
    else if (event.key() == Qt::Key_Delete)
        item = mods == Qt::ControlModifier ? "DeleteCopyMenu" : mods == Qt::ShiftModifier ? "DeleteBarsMenu" : nullptr;
    if (item && host_.CommandEnabled(item)) {
        host_.RunCommand(item);
        return true;
    }
    if (view_)
        view_->KeyDown(event);
    if (event.modifiers() & ChordModifiers) {
        chordKeys_.insert(event.key());
        return false;
    }
    // A key held on after its chord's modifier was let go stays the chord's.
    if (event.isAutoRepeat() && chordKeys_.count(event.key()))
        return false;
    return HotKeyDown(event);
}

bool TSongForm::FormKeyUp(QKeyEvent &event)
{
    if (keyboardLayout_)
        return true;
    if (!event.isAutoRepeat())
        chordKeys_.erase(event.key());
    // Releases only end what a press began (a held modifier): they run no command.
    if (view_)
        view_->KeyUp(event);
    return false;
}

bool TSongForm::HotKeyDown(QKeyEvent &event)
{
    int index = HotKeyIndex(event);
    const TTextEntry entry = view_ ? view_->TextEntry() : TTextEntry::None;
    // A hot key while a text is entered is a plain key for the text.
    if (entry == TTextEntry::ScoreEditor || entry == TTextEntry::BandEditor || entry == TTextEntry::EventList ||
        (TypesText(event) && TakesText(QApplication::focusWidget())))
        index = NoHotKey;
    if (index == NoHotKey) {
        const bool tapeText = TapeView() && (entry == TTextEntry::BandEditor || entry == TTextEntry::ScorePanel);
        const bool scoreText = ScoreView() && entry == TTextEntry::ScoreEditor;
        if ((tapeText || scoreText) && IsEnter(event) && !event.isAutoRepeat()) {
            view_->FinishTextEntry();
            return true;
        }
        return false;
    }
    // A held key runs its command once, but for the moves.
    if (event.isAutoRepeat() && !Repeats(index))
        return true;
    if (ScoreView())
        index = ScoreView()->MapHotKey(VirtualKeyOf(event), index);
    if (index == NoHotKey)
        return true;
    return DispatchHotKey(index, event);
}

bool TSongForm::DispatchHotKey(int index, QKeyEvent &event)
{
    switch (index) {
    case hkPlay:
    case hkPlay2:
        playback_.Playing() ? host_.StopPlayback() : host_.PlayBttnClick();
        return true;
    case hkRecord:
        playback_.Playing() ? host_.StopPlayback() : host_.RecordBttnClick();
        return true;
    case hkDot:
    case hkTriplet:
        PrepareStepFunktions(index, false);
        return true;
    case hkBackToStart:
        host_.BackToStartBttnClick();
        return true;
    case hkZoomIn:
        host_.Zoom(true);
        return true;
    case hkZoomOut:
        host_.Zoom(false);
        return true;
    default:
        break;
    }
    if (index >= hkFirstNoteValue && index <= hkLastNoteValue) {
        PrepareStepFunktions(index, false);
        return true;
    }
    if (!view_ || view_->TextEntry() == TTextEntry::ScorePanel)
        return false;
    return view_->StepCommand(index, event.modifiers());
}

int TSongForm::NoteValueOf(int code, bool dot, bool triplet)
{
    if (code < hkFirstNoteValue || code > hkLastNoteValue)
        return 8;
    const int *values = NoteValues[code - hkFirstNoteValue];
    return triplet ? values[2] : dot ? values[1] : values[0];
}

void TSongForm::PrepareStepFunktions(int code, bool explicitly)
{
    switch (code) {
    case hkPlay:
        host_.PlayBttnClick();
        return;
    case hkDot:
        dotPending_ = true;
        return;
    case hkTriplet:
        tripletPending_ = true;
        return;
    case hkUndo:
        UndoRedo(true);
        return;
    default:
        break;
    }
    const int value = NoteValueOf(code, dotPending_, tripletPending_);
    if (view_) {
        if (playback_.StepMode() != 0 || explicitly) {
            // The keys held in the keyboard-layout window go in with the value.
            if (keyboardLayout_ && ScoreView())
                InsertLayoutChord(NoteValueLength(value));
            view_->StepNote(NoteValueLength(value), value, explicitly);
        }
        else
            view_->SelectNoteValue(value);
    }
    dotPending_ = tripletPending_ = false;
}

void TSongForm::MouseWheel(QWheelEvent &event)
{
    if (view_)
        view_->MouseWheel(event);
}
