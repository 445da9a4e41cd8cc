// The tape view's keys: presses, releases and hot-key commands go to the
// panel that holds the focus, step keys of the engine to its editor.
#include "shell/song/tapeview.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"

#include <QApplication>

uint8_t TTapeView::KeyPanel() const
{
    // The panel that holds the focus takes the key; without one, the active panel.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return activePanel_;
    if (arrangement_->isAncestorOf(focus))
        return tpArrangement;
    for (TTapePanel *panel : {eventList_.get(), noteEditor_.get(), scorePanel_.get(), bandPanel_.get()})
        if (panel && panel->Widget() && panel->Widget()->isAncestorOf(focus))
            return panel->Number();
    return activePanel_;
}

void TTapeView::ForwardKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    switch (KeyPanel()) {
    case tpEventList:
        if (eventList_)
            eventList_->KeyDown(key, modifiers);
        break;
    case tpNoteEditor:
        if (noteEditor_)
            noteEditor_->KeyDown(key, modifiers);
        break;
    case tpScore:
        if (scorePanel_)
            scorePanel_->KeyDown(key, modifiers);
        break;
    default: break;
    }
}

void TTapeView::ForwardKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (KeyPanel() == tpScore && scorePanel_)
        scorePanel_->KeyUp(key, modifiers);
}

bool TTapeView::ForwardStepCommand(int code, Qt::KeyboardModifiers modifiers)
{
    if (code == 1)
        return false;
    switch (KeyPanel()) {
    case tpScore: return scorePanel_ && scorePanel_->HotKeyCommand(code);
    // The note editor's arrows mark with Shift.
    case tpNoteEditor:
        return noteEditor_ && noteEditor_->HotKeyCommand(code | (modifiers & Qt::ShiftModifier ? 0x80 : 0));
    default: return false;
    }
}

void TTapeView::StepInputNote(uint32_t packed, bool stepRecording, const TMidiCmdInterpreter *keys)
{
    if (scorePanel_)
        scorePanel_->StepInput(packed, stepRecording, keys);
    else if (noteEditor_)
        noteEditor_->StepInput(packed, stepRecording, keys);
}
