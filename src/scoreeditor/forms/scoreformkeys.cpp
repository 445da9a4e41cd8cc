// The score editor form's snap grid, the hot-key codes the song window
// passes on, the repeat of the remembered tool and the remote-control
// messages of step input, each a table from code to handler.
#include "scoreeditor/forms/scoreformkeys.h"

#include "editing/noteoperations.h"
#include "controls/buttons/toolbttn.h"
#include "foundation/midibytes.h"
#include "foundation/tickresolution.h"
#include "engine/rendercontext.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace {

// FilterToolKey returns this in place of the code once it has dealt with a key itself.
// FormKeyTable has no row 48, so HandleStepKey would find nothing to run for it. Keep the number
// out of that table.
constexpr int ConsumedKey = 48;

// ---- Snap lengths ----

int32_t SnapQuarter(const TTickerResolution &t) { return t.Quarter; }
int32_t SnapQuarterTriplet(const TTickerResolution &t) { return t.QuarterTriplet; }
int32_t SnapEighth(const TTickerResolution &t) { return t.Eighth; }
int32_t SnapEighthTriplet(const TTickerResolution &t) { return t.EighthTriplet; }
int32_t SnapSixteenth(const TTickerResolution &t) { return t.Sixteenth; }
int32_t SnapSixteenthTriplet(const TTickerResolution &t) { return t.SixteenthTriplet; }
int32_t SnapThirtySecond(const TTickerResolution &t) { return t.ThirtySecond; }

// The row number is the item number used by SnapItemClick, ApplySnapGrid and the menu's Snap array
// of seven, so a new or moved row must be matched there. Lengths are functions because the ticks
// depend on the resolution in force when an item is applied.
constexpr TSnapItem SnapItemTable[] = {
    {"Snap4tel", 5635, SnapQuarter},         {"Snap4telT", 5636, SnapQuarterTriplet},
    {"Snap8tel", 5637, SnapEighth},          {"Snap8telT", 5638, SnapEighthTriplet},
    {"Snap16tel", 5639, SnapSixteenth},      {"Snap16telT", 5640, SnapSixteenthTriplet},
    {"Snap32tel", 5641, SnapThirtySecond},
};

// ---- Hot-key handlers ----

void KeyRepeatTool(TScoreEditorForm &form, TScoreEditorBase &editor, int, uint8_t)
{
    const TScoreToolFields &fields = form.ToolBoxes().Fields;
    // A button of -1 means that no tool is remembered, and the key then does nothing.
    if (fields.MultiToolButton == -1)
        return;
    for (const TRepeatCommand &command : RepeatCommands())
        if (command.Kind == fields.MultiToolKind) {
            // The first row of the remembered kind runs with the remembered button. A kind without
            // a row in RepeatTable is passed over silently.
            command.Run(form, editor, fields.MultiToolButton);
            return;
        }
}

// Changes between insert and select mode. ChangeMode runs first, and the mode is read after it, so
// the branch follows what that call left behind. Both code and shift are ignored, which lets
// StartFind call this with zeros.
void KeyInsertSelectToggle(TScoreEditorForm &form, TScoreEditorBase &editor, int, uint8_t)
{
    TScoreToolBoxes &tools = form.ToolBoxes();
    tools.ChangeMode();
    if (editor.ScreenWorkMode() == swm_InsertMode) {
        editor.SetWorkMode(swm_SelectMode);
        editor.unsetCursor();
        // Outside the global sub-mode the tool buttons have to be brought in line by hand. The
        // palette may be missing, hence the test, and which of its two strips is set depends on
        // whether the form has a page editor.
        if (editor.ScreenSubSelectMode() != ssm_Global) {
            if (TScoreLeftToolDlg *palette = tools.LeftToolDlg())
                (form.PageEditor() ? palette->ScoreEditorTool : palette->LineEditorTool)->SetCheckedBttn(1);
            tools.NotenModeToolBttn->SetCheckedBttn(-1);
        }
        form.SetStepRecording(false);
    } else {
        // The insert button's action turns step recording off itself.
        tools.NotenModeToolBttnBttnChecked(1);
    }
}

void KeyUnmarkAll(TScoreEditorForm &, TScoreEditorBase &editor, int, uint8_t) { editor.UnmarkAll(true); }

// The left tool is refreshed after the deletion, so that it is brought up to date with the marks
// already gone. The object menu's DeleteMenu command keeps the same order.
void KeyDeleteSelection(TScoreEditorForm &form, TScoreEditorBase &editor, int, uint8_t)
{
    editor.DeleteSelection();
    form.ToolBoxes().RefreshLeftTool();
}

// Having a row for it makes HandleStepKey return true, so code 11 counts as handled although
// nothing happens.
void KeyNothing(TScoreEditorForm &, TScoreEditorBase &, int, uint8_t) {}

void KeySlur(TScoreEditorForm &, TScoreEditorBase &editor, int, uint8_t) { SlurMarkedNotes(editor, 0); }

// The first press saves the work mode and enters the global margins, the next one leaves them and
// goes back. Entered from select mode, it returns to select mode; any other saved mode returns
// through the insert button.
void KeyMarginToggle(TScoreEditorForm &form, TScoreEditorBase &editor, int, uint8_t)
{
    if (form.UseWorkingScore())
        return;
    TScoreToolBoxes &tools = form.ToolBoxes();
    if (editor.ScreenMarginMode() == smm_GlobalMargin) {
        tools.ChangeMode();
        if (tools.Fields.SavedWorkMode == swm_SelectMode)
            editor.SetWorkMode(swm_SelectMode);
        else
            tools.NotenModeToolBttnBttnChecked(1);
        return;
    }
    // The work mode is saved before the margin mode is set, so that the way back reads the mode
    // that was in force before the margins.
    tools.Fields.SavedWorkMode = editor.ScreenWorkMode();
    editor.SetMarginMode(smm_GlobalMargin, true);
    form.SetTrackRollEditMode(1);
}

// The editor's state is read twice, before and after the button's handler. With the change on,
// button 2 is sent; once the handler has turned it off, the second reading gives 2 for the strip
// as well. The strip therefore shows the state reached and not the one asked for.
void KeyBellows(TScoreEditorForm &form, TScoreEditorBase &editor, int, uint8_t)
{
    TScoreToolBoxes &tools = form.ToolBoxes();
    tools.AkkordeonToolBttnChecked(editor.BellowsChange() ? 2 : 1);
    tools.AkkordeonTool->SetCheckedBttn(editor.BellowsChange() ? 1 : 2);
}

// The same double reading as in KeyBellows, but with the buttons the other way round: here 2 is
// shown while the option is set and 1 while it is not.
void KeySecondBellows(TScoreEditorForm &form, TScoreEditorBase &editor, int, uint8_t)
{
    TScoreToolBoxes &tools = form.ToolBoxes();
    tools.AkkordeonToolSecondBttnChecked(editor.SecondBellowsOption() ? 1 : 2);
    tools.AkkordeonToolSecond->SetCheckedBttn(editor.SecondBellowsOption() ? 2 : 1);
}

// Nothing marked, or Shift while the keyboard cursor shows: the arrows move the cursor.
bool KeyCursorMove(TScoreEditorBase &editor, int steps, int positions, uint8_t shift)
{
    // With marks present, Shift (bit 0) and a visible cursor are both needed to reach the cursor.
    // A false from here or from MoveKeyCursor sends the callers on to move the marked notes
    // instead.
    if (editor.Selection().Count() > 0 && !((shift & 1) && editor.KeyCursorShown()))
        return false;
    return editor.MoveKeyCursor(steps, positions, shift & 1);
}

// The two movements count in opposite directions: for up, code 28, the cursor gets -1 position
// while the marked notes get +1. Code 29 reverses both signs.
void KeyMoveVertical(TScoreEditorForm &, TScoreEditorBase &editor, int code, uint8_t shift)
{
    if (KeyCursorMove(editor, 0, code == 28 ? -1 : 1, shift))
        return;
    MoveMarkedVertical(editor, code == 28 ? 1 : -1, shift);
    editor.KeepMarksInView();
}

// Unlike the vertical keys, the cursor and the marks share one sign here: +1 for code 30, -1 for
// code 31.
void KeyMoveHorizontal(TScoreEditorForm &, TScoreEditorBase &editor, int code, uint8_t shift)
{
    if (KeyCursorMove(editor, code == 30 ? 1 : -1, 0, shift))
        return;
    MoveMarkedHorizontal(editor, code == 30 ? 1 : -1, shift);
    editor.KeepMarksInView();
}

void KeyVoice(TScoreEditorForm &form, TScoreEditorBase &editor, int code, uint8_t)
{
    // The voice is derived from the code, 36 giving 1 and 39 giving 4, so the four codes have to
    // stay consecutive in FormKeyTable.
    form.ToolBoxes().ApplyVoiceToMarked(code - 35);
    editor.update();
}

void KeyAccidental(TScoreEditorForm &, TScoreEditorBase &editor, int code, uint8_t)
{
    ApplyNoteAttribute(editor, 8, code == 40 ? 1 : -1);
}

// Page Up and Page Down: an open text edit closes; the page editor turns
// its pages. The editor keeps the focus.
void KeyPage(TScoreEditorForm &form, TScoreEditorBase &editor, int code, uint8_t)
{
    // Whether a text is being edited must be read before HideInlineEdit closes it. Otherwise the
    // key press that closes the text would turn the page too.
    const bool editing = editor.InplaceEditVisible();
    form.HideInlineEdit();
    // CurrentPage counts from 1 and SetActivePage from 0. Page Down on page 3 passes 3 - 1 + 1 =
    // 3, the fourth page; Page Up on page 1 would pass -1 and is held at 0.
    if (!editing)
        if (TScoreEditor *page = form.PageEditor(); page && &editor == page)
            form.SetActivePage(std::max(0, page->CurrentPage() - 1 + (code == 45 ? 1 : -1)));
    // HideInlineEdit ends by giving the focus to the form, so the editor has to take it back
    // afterwards.
    editor.setFocus(Qt::OtherFocusReason);
}

// Codes 13 and 41 share the default key M: the hot-key table gives the
// lower code, so M toggles the margins until 41 gets a key of its own.
constexpr TFormKeyCommand FormKeyTable[] = {
    {6, "repeat tool", KeyRepeatTool},
    {7, "insert/select", KeyInsertSelectToggle},
    {8, "insert/select", KeyInsertSelectToggle},
    {9, "unmark all", KeyUnmarkAll},
    {10, "delete selection", KeyDeleteSelection},
    {11, "nothing", KeyNothing},
    {12, "slur", KeySlur},
    {13, "margins", KeyMarginToggle},
    {24, "bellows", KeyBellows},
    {25, "second bellows", KeySecondBellows},
    {28, "move up", KeyMoveVertical},
    {29, "move down", KeyMoveVertical},
    {30, "move right", KeyMoveHorizontal},
    {31, "move left", KeyMoveHorizontal},
    {36, "voice 1", KeyVoice},
    {37, "voice 2", KeyVoice},
    {38, "voice 3", KeyVoice},
    {39, "voice 4", KeyVoice},
    {40, "sharpen", KeyAccidental},
    {41, "flatten", KeyAccidental},
    {44, "page up", KeyPage},
    {45, "page down", KeyPage},
};

// ---- Repeat ----

bool RepeatNotesMarked(TScoreEditorBase &editor) { return HasMarkedKind(editor, 3); }

void RepeatMarkedNotes(TScoreEditorForm &form, TScoreEditorBase &, int button)
{
    form.ToolBoxes().MultiToolBttn1BttnChecked(button);
}

// Button 1 has an attribute of its own, 18. The others share attribute 7 and pass their number
// less one, so button 3 sets the value 2.
void RepeatArticulation(TScoreEditorForm &, TScoreEditorBase &editor, int button)
{
    if (!RepeatNotesMarked(editor))
        return;
    if (button == 1)
        ApplyNoteAttribute(editor, 18, 1);
    else
        ApplyNoteAttribute(editor, 7, button - 1);
}

// The buttons count from 1 and the attribute's values from 0, so button 1 sets 0.
void RepeatGrace(TScoreEditorForm &, TScoreEditorBase &editor, int button)
{
    if (RepeatNotesMarked(editor))
        ApplyNoteAttribute(editor, 6, button - 1);
}

void RepeatNoteHead(TScoreEditorForm &form, TScoreEditorBase &, int button)
{
    form.ToolBoxes().Bttns_NotenkopfBttnChecked(button);
}

void RepeatVoice(TScoreEditorForm &form, TScoreEditorBase &, int button) { form.ToolBoxes().ApplyVoiceToMarked(button); }

void RepeatPushPull(TScoreEditorForm &, TScoreEditorBase &editor, int button)
{
    if (RepeatNotesMarked(editor))
        ChangeMarkedBellows(editor, button == 1 ? 1 : 0, tmDirection);
}

void RepeatSecondBellows(TScoreEditorForm &, TScoreEditorBase &editor, int button)
{
    if (RepeatNotesMarked(editor))
        ChangeMarkedBellows(editor, button == 1 ? -1 : 1, tmRowPair);
}

// This one asks for marks of kind 4 where its neighbours ask for notes, and the remembered button
// plays no part.
void RepeatChordSpelling(TScoreEditorForm &, TScoreEditorBase &editor, int)
{
    if (HasMarkedKind(editor, 4))
        ApplyChordAttribute(editor, 3, 0, 0);
}

void RepeatBellowsRow4(TScoreEditorForm &, TScoreEditorBase &editor, int button)
{
    if (RepeatNotesMarked(editor))
        ChangeMarkedBellows(editor, button == 1 ? -1 : 1, tmRow);
}

void RepeatBellowsRow3(TScoreEditorForm &, TScoreEditorBase &editor, int button)
{
    if (RepeatNotesMarked(editor))
        ChangeMarkedBellows(editor, button == 1 ? 1 : 0, tmDirectionAnyRow);
}

// KeyRepeatTool searches by kind, so the order of rows is free, but a kind listed twice would
// reach its first row alone.
constexpr TRepeatCommand RepeatTable[] = {
    {rtkMarkedNotes, "marked notes", RepeatMarkedNotes},
    {rtkArticulation, "articulation", RepeatArticulation},
    {rtkGrace, "grace", RepeatGrace},
    {rtkNoteHead, "note head", RepeatNoteHead},
    {rtkVoice, "voice", RepeatVoice},
    {rtkPushPull, "push/pull", RepeatPushPull},
    {rtkSecondBellows, "second bellows", RepeatSecondBellows},
    {rtkChordSpelling, "chord spelling", RepeatChordSpelling},
    {rtkBellowsRow4, "bellows row 4", RepeatBellowsRow4},
    {rtkBellowsRow3, "bellows row 3", RepeatBellowsRow3},
};

// ---- Remote commands ----

int32_t RemoteEnginePosition(TScoreEditorForm &form)
{
    TScoreFormHost *host = form.Owner().Host();
    return host ? host->PlayPosition() : 0;
}

// The -1 leaves the chosen note value as it is. StepMove turns the direction round while Shift is
// held, so this message then steps forward.
void RemoteStepBack(TScoreEditorForm &form, TScoreEditorBase &editor, uint32_t)
{
    form.StepMove(-editor.NoteLength(), -1);
}

void RemoteStepForward(TScoreEditorForm &form, TScoreEditorBase &editor, uint32_t)
{
    form.StepMove(editor.NoteLength(), -1);
}

// A step note struck or released at the engine position: with every key
// released the play position shows the tick, while keys are held the hit
// line follows them.
void RemoteStepNote(TScoreEditorForm &form, TScoreEditorBase &editor, bool on, uint32_t message)
{
    // The tick is taken once, so the note and the play position agree. Of the message, bits 16 to
    // 23 go to StepNote before bits 8 to 15: 0x643C90 passes 100 and then 60.
    const int32_t tick = RemoteEnginePosition(form);
    StepNote(editor, on, tick, int32_t((message >> 16) & 0xFF), int32_t((message >> 8) & 0xFF));
    // The held notes are counted after StepNote, so the release of the last key already gives 0
    // here.
    if (StepNotesHeld(editor) == 0) {
        form.SetPlayPosition(tick, false);
    } else {
        editor.RebuildHitLineBars();
        editor.update();
    }
}

void RemoteNoteOn(TScoreEditorForm &form, TScoreEditorBase &editor, uint32_t message)
{
    RemoteStepNote(form, editor, true, message);
}

void RemoteNoteOff(TScoreEditorForm &form, TScoreEditorBase &editor, uint32_t message)
{
    RemoteStepNote(form, editor, false, message);
}

// The numbers are positions in the interpreter's pattern list, not MIDI values. A match without a
// row, such as 1, is ignored by HandleRemoteCommand.
constexpr TRemoteStepCommand RemoteTable[] = {
    {0, "step back", RemoteStepBack},
    {2, "step forward", RemoteStepForward},
    {7, "note on", RemoteNoteOn},
    {8, "note off", RemoteNoteOff},
};

}  // namespace

std::span<const TSnapItem> SnapItems() { return SnapItemTable; }
std::span<const TFormKeyCommand> FormKeyCommands() { return FormKeyTable; }
std::span<const TRepeatCommand> RepeatCommands() { return RepeatTable; }
std::span<const TRemoteStepCommand> RemoteStepCommands() { return RemoteTable; }

// The bits add up, so Shift with Ctrl gives 1 + 4 = 5. The arrow keys' handlers test bit 0 of this
// byte for Shift.
uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    return uint8_t((modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::AltModifier ? 2 : 0) |
                   (modifiers & Qt::ControlModifier ? 4 : 0));
}

int DigitToolButton(int symbol, int key)
{
    if (key < '0' || key > '9')
        return 0;
    const int digit = key - '0';
    // The digits run backwards in this group: 1 gives button 7 and 5 gives button 3. The remaining
    // digits choose 8.
    if (symbol >= 215 && symbol <= 219)
        return digit >= 1 && digit <= 5 ? 8 - digit : 8;
    // Here 0 gives button 8, while 1 to 9 give 14 to 22.
    if (symbol >= 163 && symbol <= 172)
        return digit == 0 ? 8 : 13 + digit;
    // The digits 1 to 5 give buttons 9 to 13, the others 8.
    if (symbol >= 225 && symbol <= 230)
        return digit >= 1 && digit <= 5 ? 8 + digit : 8;
    if (symbol == 119 || symbol == 120)
        return digit == 7 ? 2 : 1;
    // Zero tells FilterToolKey that the digit is not used by this symbol, and the key's code
    // passes on unchanged.
    return 0;
}

// ---- The form's commands ----

void TScoreEditorForm::StartFind()
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor)
        return;
    // The select mode, shown in the palette, as its key gives it.
    if (editor->ScreenWorkMode() == swm_InsertMode)
        KeyInsertSelectToggle(*this, *editor, 0, 0);
    // The mode is read again, as the toggle may not have ended in select mode and the form may
    // have been in some third mode. The find is armed in select mode alone.
    if (editor->ScreenWorkMode() != swm_SelectMode)
        return;
    editor->ArmFind();
    editor->setFocus(Qt::ShortcutFocusReason);
}

void TScoreFormMenus::UncheckSnapItems()
{
    for (QAction *item : Snap)
        item->setChecked(false);
}

// Without a line editor, or with a number outside the table, this returns before touching the
// checks, so the old item stays checked. Otherwise the checks are cleared first, leaving one item
// checked.
void TScoreFormMenus::SnapItemClick(int item)
{
    auto *editor = dynamic_cast<TLineEditor *>(form_.ActiveEditor());
    if (!editor || item < 0 || item >= int(std::size(SnapItemTable)))
        return;
    UncheckSnapItems();
    // The ticks come from the resolution of the editor's own context; the global one stands in
    // when there is no context.
    const TTickerResolution &ticks = editor->Context() ? editor->Context()->Ticks() : TickerResolution;
    editor->SetSnapTicks(SnapItemTable[item].Ticks(ticks));
    Snap[size_t(item)]->setChecked(true);
}

// Sets the checked item's length again on the line editor, worked out from the current resolution.
// The page editor takes no snap length here and has its score rebuilt instead.
void TScoreEditorForm::ApplySnapGrid()
{
    if (pageEditor_) {
        RebuildScore();
        return;
    }
    if (!lineEditor_)
        return;
    const TTickerResolution &ticks = lineEditor_->Context() ? lineEditor_->Context()->Ticks() : TickerResolution;
    for (size_t item = 0; item < std::size(SnapItemTable); ++item)
        if (Menus().Snap[item]->isChecked())
            lineEditor_->SetSnapTicks(SnapItemTable[item].Ticks(ticks));
    RefreshLineView();
}

// Gives the tool in hand the first say over a key. The result is the unchanged code for the usual
// handling, or ConsumedKey when the tool boxes have already acted on it.
int TScoreEditorForm::FilterToolKey(int key, int code)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor)
        return code;
    TScoreToolBoxes &tools = ToolBoxes();
    if (editor->ScreenWorkMode() == swm_InsertMode && editor->ScreenSubInsertMode() == sum_GraficSymbole)
        if (const int button = DigitToolButton(editor->ScreenGraficSymbol(), key)) {
            tools.MultiToolBttn->SetCheckedBttn(button);
            tools.MultiToolBttnChecked(button);
            return ConsumedKey;
        }
    // While tool 9 is chosen, these codes flip the strip from its own checked button, 1 to 2 and
    // anything else to 1. KeyBellows and KeySecondBellows, which go by the editor's state, are
    // then bypassed.
    if ((code == 24 || code == 25) && tools.ToolWahlBttn->GetCheckedBttn() == 9) {
        TC2_MultiToolBttn *strip = code == 24 ? tools.AkkordeonTool : tools.AkkordeonToolSecond;
        const int button = strip->GetCheckedBttn() == 1 ? 2 : 1;
        if (code == 24)
            tools.AkkordeonToolBttnChecked(button);
        else
            tools.AkkordeonToolSecondBttnChecked(button);
        strip->SetCheckedBttn(button);
        return ConsumedKey;
    }
    return code;
}

// The result tells the caller whether the code was known and an editor was there to take it, not
// whether anything changed.
bool TScoreEditorForm::HandleStepKey(int code, uint8_t shift)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor)
        return false;
    for (const TFormKeyCommand &command : FormKeyTable)
        if (command.Code == code) {
            command.Run(*this, *editor, code, shift);
            return true;
        }
    return false;
}

void TScoreEditorForm::StepMove(int32_t ticks, int noteValue)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor)
        return;
    // Shift is asked from the keyboard at this moment, since remote messages carry no modifiers.
    // It reverses the sign that the caller gave.
    const bool back = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    const int32_t position = RemoteEnginePosition(*this);
    // The start of the song is the lower limit: from 100, a step back of 480 ends at 0. No upper
    // limit is set here.
    const int32_t target = std::max(0, back ? position - ticks : position + ticks);
    // The score view's own editors set the song window's position; any
    // other goes the sequencer view's way.
    if (editorMode_ == 4 || editorMode_ == 6)
        owner_.MoveStartPosition(target);
    else if (TScoreFormHost *host = owner_.Host())
        host->GotoPosition(target);
    if (noteValue != -1)
        ToolBoxes().SetNoteValue(noteValue);
    // The position is read again instead of using target, so held notes are stretched to where the
    // song really went.
    StepNotesTo(*editor, RemoteEnginePosition(*this));
    if (StepNotesHeld(*editor) > 0) {
        editor->RebuildHitLineBars();
        editor->update();
    }
}

void TScoreEditorForm::HandleRemoteCommand(uint32_t message, bool active, const TMidiCmdInterpreter *patterns)
{
    TScoreEditorBase *editor = ActiveEditor();
    if (!editor || !active || !patterns)
        return;
    const int command = patterns->Match(message);
    for (const TRemoteStepCommand &entry : RemoteTable)
        if (entry.Command == command) {
            entry.Run(*this, *editor, message);
            return;
        }
}

// The focus ends on the form even when no text was open. A caller that wants it on the editor must
// set it afterwards, as KeyPage does.
void TScoreEditorForm::HideInlineEdit()
{
    if (pageEditor_)
        pageEditor_->HideInplaceEdit();
    setFocus();
}
