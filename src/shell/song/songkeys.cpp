// The song window's keys: the edit keys with Insert and Delete, the hot keys
// of transport, zoom and note values, and what reaches the views.
#include "shell/song/songform.h"

#include "controls/virtualkey.h"
#include "foundation/tickresolution.h"
#include "shell/song/songformhost.h"
#include "song/document/hotkeys.h"

#include <QKeyEvent>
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
    hkBackToStart = 33,
    hkZoomIn = 42,
    hkZoomOut = 43,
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

bool IsShortcutLetter(const QKeyEvent &event)
{
    const int key = event.key();
    const bool letter = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    return letter && (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool IsEnter(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

} // namespace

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
    return false;
}

bool TSongForm::FormKeyUp(QKeyEvent &event)
{
    if (keyboardLayout_)
        return true;
    int index = HotKeys ? HotKeys->IndexOfKey(VirtualKeyOf(event)) : NoHotKey;
    // Ctrl or Alt with a letter or digit is a shortcut, never the letter's hot key.
    if (IsShortcutLetter(event))
        index = NoHotKey;
    if (ScoreView())
        index = ScoreView()->MapHotKey(VirtualKeyOf(event), index);
    const TTextEntry entry = view_ ? view_->TextEntry() : TTextEntry::None;
    if (index == NoHotKey) {
        if (!view_)
            return false;
        const bool tapeText = TapeView() && (entry == TTextEntry::BandEditor || entry == TTextEntry::ScorePanel);
        const bool scoreText = ScoreView() && entry == TTextEntry::ScoreEditor;
        if ((tapeText || scoreText) && IsEnter(event))
            view_->FinishTextEntry();
        else if (!tapeText)
            view_->KeyUp(event);
        return false;
    }
    // A hot key while a text is entered is a plain key for the text.
    if (entry == TTextEntry::ScoreEditor || entry == TTextEntry::BandEditor || entry == TTextEntry::EventList)
        index = NoHotKey;
    DispatchHotKey(index, event);
    return true;
}

void TSongForm::DispatchHotKey(int index, QKeyEvent &event)
{
    switch (index) {
    case hkPlay:
    case hkPlay2:
        playing_ ? host_.StopPlayback() : host_.PlayBttnClick();
        return;
    case hkRecord:
        playing_ ? host_.StopPlayback() : host_.RecordBttnClick();
        return;
    case hkDot:
    case hkTriplet:
        PrepareStepFunktions(index, false);
        return;
    case hkBackToStart:
        host_.BackToStartBttnClick();
        return;
    case hkZoomIn:
        host_.Zoom(true);
        return;
    case hkZoomOut:
        host_.Zoom(false);
        return;
    default:
        break;
    }
    if (index >= hkFirstNoteValue && index <= hkLastNoteValue) {
        PrepareStepFunktions(index, false);
        return;
    }
    if (!view_)
        return;
    const TTextEntry entry = view_->TextEntry();
    if (entry == TTextEntry::ScoreEditor || entry == TTextEntry::BandEditor) {
        if (IsEnter(event))
            view_->FinishTextEntry();
        return;
    }
    if (entry == TTextEntry::ScorePanel)
        return;
    view_->StepCommand(index, event.modifiers());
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
        if (stepMode_ != 0 || explicitly) {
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
