// The song window's commands on the whole song from the main window's Edit,
// Tools and Notation menus: the initial key and key changes, the global
// transposition, the chord scan and the deletion of an arrangement. Each
// command that changes the song asks through its dialog first, applies one
// edit operation and pushes its record as one undo step; the views refresh
// from the record.
#include "shell/song/songcommands.h"

#include "shell/song/songform.h"

#include "controls/buttons/checkbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/arrangementrecords.h"
#include "editing/bandbars.h"
#include "editing/globaloperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undowindow.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "shell/dialogs/resolutiondlg.h"
#include "shell/dialogs/transposedlg.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/scoreeditorbase.h"
#include "shell/song/songformhost.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QCursor>
#include <QPointer>

#include <string_view>

namespace {

enum : int32_t {
    txInitialKeyCaption = 1114,
    txFindPrompt = 18300,
    txDeleteArrangementQuestion = 1190,
    txDeleteArrangementCaption = 1191,
};

// Runs a dialog modal at the mouse cursor; true on OK.
bool RunAtCursor(QDialog &dialog)
{
    PlaceFormAtCursor(dialog);
    return dialog.exec() == QDialog::Accepted || dialog.result() == 1;
}

} // namespace

TSongCommands::TSongCommands(TSongForm &form) : form_(form) {}

void TSongCommands::FindInScore()
{
    TScoreEditorForm &editors = *ScoreFormOf(form_.View())->EditorForm();
    editors.StartFind();
    // The status bar says what the find waits for until the frame is drawn or Escape takes it back.
    if (TScoreEditorBase *editor = editors.ActiveEditor(); editor && editor->FindArmed())
        form_.Host().ShowPrompt(TranslateE(txFindPrompt), *editor, [editor = QPointer<TScoreEditorBase>(editor)] {
            return editor && editor->FindArmed();
        });
}

void TSongCommands::PushCommandRecord(const TCommandOperation &operation)
{
    CommitOperation(form_.Song(), operation);
}

int32_t TSongCommands::BarAtPlayPosition(int32_t *barStart) const
{
    int32_t bar = 1, start = 0;
    form_.Song().TaktArtList.TickToBar(std::max(0, form_.Host().PlayPosition()), bar, start);
    if (barStart)
        *barStart = start;
    return std::max(1, bar);
}

void TSongCommands::SetInitialKey()
{
    // The dialog counts bars with the cursor of the map it is given: a copy.
    TTaktArtListe map;
    map.CopyFrom(form_.Song().TaktArtList);
    TEventDlg dialog(&form_);
    dialog.SetupKeySignature(map, 0, 0, 0, form_.Song().TuneList.GetFirstKey());
    dialog.setWindowTitle(ToQString(TranslateE(txInitialKeyCaption)));
    if (!RunAtCursor(dialog))
        return;
    const uint8_t key = dialog.GetKeySignature();
    PushCommandRecord([&](TTapeSong &song) { return DoChangeTonart(song, 0, -1, key); });
}

void TSongCommands::InsertKeyChange()
{
    int32_t barStart = 0;
    const int32_t bar = BarAtPlayPosition(&barStart);
    const uint8_t current = form_.Song().TuneList.KeyAtBar(bar);
    TTransponierenDlg dialog(&form_);
    dialog.SetupKeyInsert(current, bar);
    if (!RunAtCursor(dialog))
        return;
    const uint8_t chosen = dialog.SelectedKey();
    const TTonartObj entry(bar, barStart, chosen);
    int mode = 0;
    if (chosen != current)
        mode = leInsert;
    else if (const TTonartObj *change = form_.Song().TuneList.KeyChangeAtBar(bar);
             bar > 1 && change && change->BarNr == bar)
        // The key of the change standing at this bar is chosen again: the change goes.
        mode = leDelete;
    if (mode != 0)
        PushCommandRecord([&](TTapeSong &song) { return DoTonartEdit(song, mode, entry, 0, 0, chosen); });
}

void TSongCommands::DeleteKeyChange()
{
    const int32_t bar = BarAtPlayPosition(nullptr);
    const TTonartObj *change = form_.Song().TuneList.KeyChangeAtBar(bar);
    if (!change)
        return;
    const TTonartObj entry(change->BarNr, change->Tick, change->Tonart);
    const uint8_t previous =
        entry.BarNr < 2 ? form_.Song().TuneList.GetFirstKey() : form_.Song().TuneList.KeyAtBar(entry.BarNr - 1);
    TTransponierenDlg dialog(&form_);
    dialog.SetupKeyDelete(previous, entry.Tonart, entry.BarNr);
    if (!RunAtCursor(dialog))
        return;
    PushCommandRecord([&](TTapeSong &song) { return DoTonartEdit(song, leDelete, entry, 0, 0, entry.Tonart); });
}

void TSongCommands::AskTransposeTarget(bool &song, bool &band)
{
    song = band = false;
    if (!form_.BandSplitOpen()) {
        song = true;
        return;
    }
    // With the band panel open the user says which of the two is meant.
    if (form_.BandPanelActive())
        band = ShowMessageBoxById(&form_, 12167, 12191, 127) == 1;
    else
        song = ShowMessageBoxById(&form_, 12168, 12192, 127) == 1;
}

void TSongCommands::TransposeSong()
{
    bool notes = false, band = false;
    AskTransposeTarget(notes, band);
    if (!notes && !band)
        return;
    TTransponierenDlg dialog(&form_);
    dialog.SetupTranspose(form_.Song().TuneList.GetFirstKey());
    if (!RunAtCursor(dialog) || dialog.GetTransposition() == 0)
        return;
    const int semitones = dialog.GetTransposition();
    if (notes) {
        const bool chords = dialog.ChordsCheckBox->Checked();
        PushCommandRecord([&](TTapeSong &song) { return DoTransposeSong(song, semitones, chords); });
    }
    if (band) {
        const bool showH = !SettingsFile || SettingsFile->GetBoolean(1727, true);
        PushCommandRecord([&](TTapeSong &song) {
            std::unique_ptr<TUndoBasisObject> record = DoTransposeBand(song, semitones, showH);
            if (record)
                song.BandModified = true;
            return record;
        });
    }
}

void TSongCommands::DeleteArrangement()
{
    const int index = form_.CurrentArrangement();
    if (!form_.ScoreView() || index <= 0 || index >= form_.Song().ArrangeList.Count())
        return;
    const std::string question = ReplaceXxx(TranslateE(txDeleteArrangementQuestion), form_.ScoreTitleText());
    const QPoint at = QCursor::pos();
    if (ShowMessageBoxAt(&form_, TranslateE(txDeleteArrangementCaption), question, 4, at.x(), at.y()) != 1)
        return;
    form_.Host().ClickScoreMenuItem(index - 1);
    // One undo step: undo puts the arrangement back with its note attributes.
    PushCommandRecord([&](TTapeSong &song) { return DoDeleteArrangement(song, index); });
    form_.Host().RebuildScoreMenu(form_.Song());
}

void TSongCommands::ChangeResolutionCommand()
{
    TChange_ppQ_Dlg dialog(&form_);
    dialog.SetSong(form_.Song());
    const int32_t before = form_.Song().ppQTickerRes;
    // The dialog rescales the song itself, whose change report refreshes the
    // undo captions (the store was emptied) and the play snapshot; the view is
    // built anew only after a real change.
    if (!RunAtCursor(dialog) || form_.Song().ppQTickerRes == before)
        return;
    if (TSongView *view = form_.View())
        form_.SwitchView(view->Kind(), true);
}
