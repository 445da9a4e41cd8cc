/*
 * Turns one press, drag and release in insert mode into a new note, symbol or text. With the notes
 * tool the candidate lives here as hit, tick and key, and the song is untouched until Release
 * inserts it. With the other tools it lives in the editor's FPending: BeginAt starts it, FollowAt
 * updates it and EndAt commits or discards it. Press, Move and Release have the view locate the
 * point before they read editor_.FHit.
 */
#include "scoreeditor/gestures/insertinput.h"

#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "scoreeditor/inputview.h"
#include "scoreeditor/scoreeditorbase.h"
#include "song/events/graficcounter.h"

#include <QtCore/qnamespace.h>

#include <algorithm>

namespace {

// Symbols drawn out from the press to the release.
bool InsertDrawnOut(uint8_t g)
{
    return g == 156 || g == 161 || g == 162 || (g >= 180 && g <= 209);
}

}  // namespace

bool TInsertInput::NotesTool() const
{
    return editor_.FScreenSubInsertMode == sum_Noten;
}

// A point that yields no note clears noteReady_ but leaves the last tick, key and hit in place, so
// noteReady_ must be tested before those are used.
void TInsertInput::ReadyNoteAt(int page, QPoint at, bool shift, bool start)
{
    int32_t tick = 0;
    int key = -1;
    noteReady_ = editor_.NoteAtStaffPoint(at.x(), at.y(), !shift, tick, key);
    if (!noteReady_) {
        view_.ShowInputFeedback(page, at, false, start);
        return;
    }
    noteTick_ = tick;
    noteKey_ = key;
    // The hit is kept as a copy because Release locates its own point before it inserts, while the
    // note must go where it was last made ready.
    noteHit_ = editor_.FHit;
    editor_.AuditionKey(noteHit_.Track, key);
    view_.ShowInputFeedback(page, editor_.NotePoint(), true, start);
}

// After a press beside the staves, the notes tool can still get a note ready in Move. A symbol
// tool cannot, since Move only follows something already pending.
void TInsertInput::Press(int page, QPoint at, bool shift)
{
    noteReady_ = false;
    noteKey_ = -1;
    noteHit_ = {};
    page_ = page;
    press_ = at;
    view_.ForgetInputSelection();
    view_.ShowInputFeedback(page, at, false, true);
    if (!view_.LocateInputAt(page, at))
        return;
    if (NotesTool()) {
        editor_.ResetAudition();
        ReadyNoteAt(page, at, shift, true);
    } else {
        BeginAt(at.x(), at.y());
    }
    editor_.update();
}

void TInsertInput::Move(int page, QPoint at, bool shift)
{
    // Another page counts as a miss without being located.
    const bool hit = page == page_ && view_.LocateInputAt(page, at);
    if (NotesTool()) {
        if (hit) {
            ReadyNoteAt(page, at, shift, false);
        } else {
            noteReady_ = false;
            view_.ShowInputFeedback(page, at, false, false);
        }
        return;
    }
    // Off the staves the pending object stays at its last place; a release there discards it.
    if (!editor_.FPending.Active() || !hit)
        return;
    FollowAt(at.x(), at.y());
    editor_.update();
}

void TInsertInput::Release(int page, QPoint at)
{
    const bool onTarget = page == page_ && view_.LocateInputAt(page, at);
    view_.ShowInputFeedback(page, at, false, false);
    if (NotesTool()) {
        // The note entered becomes the selection.
        if (onTarget && noteReady_ && editor_.InsertNote(noteHit_, noteTick_, noteKey_, editor_.NoteLength())) {
            view_.ForgetInputSelection();
            editor_.MarkNoteAt(noteHit_.Track, noteTick_, noteKey_);
        }
        noteReady_ = false;
        return;
    }
    if (EndAt(onTarget))
        view_.SymbolPlaced();
}

bool TInsertInput::Repitch(int key)
{
    if (editor_.FScreenWorkMode != swm_InsertMode || !NotesTool() || !noteReady_ ||
        (key != Qt::Key_Shift && key != Qt::Key_Control))
        return false;
    // Two Shift releases take key 60 to 62, one Ctrl release then gives 61, and 127 stays 127. The
    // next Move over a staff takes the key from the pointer again.
    noteKey_ = std::clamp(noteKey_ + (key == Qt::Key_Shift ? 1 : -1), 0, 127);
    editor_.AuditionKey(noteHit_.Track, noteKey_);
    editor_.update();
    return true;
}

void TInsertInput::Abandon()
{
    if (editor_.FPending.Active())
        editor_.DiscardPendingSymbol();
    noteReady_ = false;
}

bool TInsertInput::BeginAt(int32_t x, int32_t y)
{
    const uint8_t g = editor_.FScreenGraficSymbol;
    switch (editor_.FScreenSubInsertMode) {
    case sum_GraficSymbole: case sum_GraficInsertSymbole:
        return editor_.BeginTrackSymbolAt(x, y, 0);
    case sum_ArrangeSymbole:
        // Chars 99 to 107 and 112 to 114 are placed by x and y like track symbols; the rest go in
        // by x alone.
        if ((g >= 99 && g <= 107) || (g >= 112 && g <= 114))
            return editor_.BeginTrackSymbolAt(x, y, 0);
        // The tool filling bar repeats fills at the release.
        return g != 240 && editor_.BeginGlobalSymbolAt(x);
    case sum_FreeTrackText: case sum_MacroGrafic:
        return editor_.BeginTrackTextAt(x, y);
    case sum_FreeTextMode:   // a placeholder until the dialog gives the text
        return editor_.BeginTrackSymbolAt(x, y, 0);
    default:   // page objects are not placed here
        return false;
    }
}

void TInsertInput::FollowAt(int32_t x, int32_t y)
{
    const TPendingSymbol &pending = editor_.FPending;
    if (pending.Symbol && InsertDrawnOut(pending.Symbol->Char)) {
        // The stretch is the travel since the press: from x 100 to x 160 gives 60, while char 182
        // takes the y travel instead.
        const uint8_t g = pending.Symbol->Char;
        // Vertical spans are drawn out downwards.
        editor_.StretchPendingSymbol(x, y, g >= 180 && g <= 185 ? y - press_.y() : x - press_.x());
    } else if (pending.List == TPendingSymbol::GlobalSymbols) {
        // An object without extent is moved by beginning it again at the new point.
        editor_.BeginGlobalSymbolAt(x);
    } else if (pending.List == TPendingSymbol::StaffTexts) {
        editor_.BeginTrackTextAt(x, y);
    } else {
        editor_.BeginTrackSymbolAt(x, y, 0);
    }
}

bool TInsertInput::EndAt(bool onTarget)
{
    const TScoreHit &hit = editor_.FHit;
    // This tool has nothing pending, so it must be handled before the Active test below.
    if (editor_.FScreenSubInsertMode == sum_ArrangeSymbole && editor_.FScreenGraficSymbol == 240) {
        // The repeat bars are filled from the hit staff's bar.
        if (!onTarget || !hit.Found())
            return false;
        const TPageLineObject &line = editor_.Geometry()->Line(hit.Page, hit.Line);
        editor_.FillRepeatBars(line.Bars->Bar(hit.BarIndex)->StartTick);
        return true;
    }
    TPendingSymbol &pending = editor_.FPending;
    if (!pending.Active())
        return false;
    // What is released beside every staff goes, and a hairpin never drawn out.
    if (!onTarget || (pending.Symbol && pending.Symbol->Char == 156 && pending.Symbol->LengthT <= 0)) {
        editor_.DiscardPendingSymbol();
        return false;
    }
    if (pending.Symbol && editor_.FScreenSubInsertMode == sum_FreeTextMode)
        return editor_.ConvertPendingToText(editor_.AskFreeText());
    // Chars 110 to 114 get yPos 60 and no xDelta, 99 to 107 keep both values, and the others lose
    // only xDelta.
    if (pending.Symbol && editor_.FScreenSubInsertMode == sum_ArrangeSymbole) {
        const uint8_t g = pending.Symbol->Char;
        if (g == 110 || g == 111 || (g >= 112 && g <= 114)) {
            pending.Symbol->yPos = 60;
            pending.Symbol->xDelta = 0;
        } else if (!(g >= 99 && g <= 107)) {
            pending.Symbol->xDelta = 0;
        }
    }
    return editor_.CommitPendingSymbol();
}
