// The song window's commands on the whole song from the main window's Edit,
// Tools and Notation menus: the initial key and key changes, the global
// transposition, the chord scan and the deletion of an arrangement. Each
// command that changes the song asks through its dialog first, applies one
// edit operation and pushes its record as one undo step; the views refresh
// from the record.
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
#include "shell/song/songformhost.h"
#include "shell/song/songscoreview.h"
#include "song/document/undostore.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QCursor>

#include <string_view>

namespace {

enum : int32_t {
    txInitialKeyCaption = 1115,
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

bool TSongForm::SongCommand(const std::string &name)
{
    if (BarCommand(name))
        return true;
    // The menu items the song window runs: the item's name, its handler.
    struct TCommand {
        std::string_view Name;
        void (TSongForm::*Run)();
    };
    static const TCommand commands[] = {
        {"Tonart", &TSongForm::SetInitialKey},
        {"TonartInsert", &TSongForm::InsertKeyChange},
        {"TonartDelete", &TSongForm::DeleteKeyChange},
        {"GlobalesTranspose", &TSongForm::TransposeSong},
        {"Change_ppQ_Menu", &TSongForm::ChangeResolutionCommand},
        {"ArrangelschenMenu", &TSongForm::DeleteArrangement},
        {"LayoutDelete", &TSongForm::DeleteArrangement},
        {"Songanalyser", &TSongForm::RunSongAnalyser},
        {"Guitarchords", &TSongForm::AddGuitarChords},
        {"ScanforBrindoChords", &TSongForm::ScanBrindoChords},
        {"MIDIAnalyserMenu", &TSongForm::RunMidiAnalyser},
        {"CASMPlayer", &TSongForm::RunStylePlayer},
        {"CASMEditor", &TSongForm::EditCasm},
        {"FindInScore", &TSongForm::FindInScore},
    };
    for (const TCommand &command : commands)
        if (command.Name == name) {
            (this->*command.Run)();
            return true;
        }
    return false;
}

void TSongForm::FindInScore()
{
    if (TScoreForm *score = ScoreFormOf(view_.get()); score && score->EditorForm() && !Playing())
        score->EditorForm()->StartFind();
}

void TSongForm::PushCommandRecord(std::unique_ptr<TUndoBasisObject> record)
{
    if (!record)
        return;
    TSongEdit(Song(), std::move(record)).Commit();
}

int32_t TSongForm::BarAtPlayPosition(int32_t *barStart) const
{
    int32_t bar = 1, start = 0;
    Song().TaktArtList.TickToBar(std::max(0, host_.PlayPosition()), bar, start);
    if (barStart)
        *barStart = start;
    return std::max(1, bar);
}

void TSongForm::SetInitialKey()
{
    TEventDlg dialog(this);
    dialog.SetupKeySignature(Song().TaktArtList, 0, 0, 0, Song().TuneList.GetFirstKey());
    dialog.setWindowTitle(ToQString(TranslateE(txInitialKeyCaption)));
    if (!RunAtCursor(dialog))
        return;
    PushCommandRecord(DoChangeTonart(Song(), 0, -1, dialog.GetKeySignature()));
}

void TSongForm::InsertKeyChange()
{
    int32_t barStart = 0;
    const int32_t bar = BarAtPlayPosition(&barStart);
    const uint8_t current = Song().TuneList.KeyAtBar(bar);
    TTransponierenDlg dialog(this);
    dialog.SetupKeyInsert(current, bar);
    if (!RunAtCursor(dialog))
        return;
    const uint8_t chosen = dialog.SelectedKey();
    const TTonartObj entry(bar, barStart, chosen);
    std::unique_ptr<TUndoBasisObject> record;
    if (chosen != current)
        record = DoTonartEdit(Song(), 1, entry, 0, 0, chosen);
    else if (const TTonartObj *change = Song().TuneList.KeyChangeAtBar(bar); bar > 1 && change && change->BarNr == bar)
        // The key of the change standing at this bar is chosen again: the change goes.
        record = DoTonartEdit(Song(), 2, entry, 0, 0, chosen);
    PushCommandRecord(std::move(record));
}

void TSongForm::DeleteKeyChange()
{
    const int32_t bar = BarAtPlayPosition(nullptr);
    const TTonartObj *change = Song().TuneList.KeyChangeAtBar(bar);
    if (!change)
        return;
    const TTonartObj entry(change->BarNr, change->Tick, change->Tonart);
    const uint8_t previous =
        entry.BarNr < 2 ? Song().TuneList.GetFirstKey() : Song().TuneList.KeyAtBar(entry.BarNr - 1);
    TTransponierenDlg dialog(this);
    dialog.SetupKeyDelete(previous, entry.Tonart, entry.BarNr);
    if (!RunAtCursor(dialog))
        return;
    PushCommandRecord(DoTonartEdit(Song(), 2, entry, 0, 0, entry.Tonart));
}

void TSongForm::AskTransposeTarget(bool &song, bool &band)
{
    song = band = false;
    if (!BandSplitOpen()) {
        song = true;
        return;
    }
    // With the band panel open the user says which of the two is meant.
    if (BandPanelActive())
        band = ShowMessageBoxById(this, 12167, 12191, 127) == 1;
    else
        song = ShowMessageBoxById(this, 12168, 12192, 127) == 1;
}

void TSongForm::TransposeSong()
{
    bool notes = false, band = false;
    AskTransposeTarget(notes, band);
    if (!notes && !band)
        return;
    TTransponierenDlg dialog(this);
    dialog.SetupTranspose(Song().TuneList.GetFirstKey());
    if (!RunAtCursor(dialog) || dialog.GetTransposition() == 0)
        return;
    const int semitones = dialog.GetTransposition();
    if (notes) {
        std::unique_ptr<TUndoBasisObject> record =
            DoTransposeSong(Song(), semitones, dialog.ChordsCheckBox->Checked());
        PushCommandRecord(std::move(record));
    }
    if (band) {
        const bool showH = !SettingsFile || SettingsFile->GetBoolean(1727, true);
        if (std::unique_ptr<TUndoBasisObject> record = DoTransposeBand(Song(), semitones, showH)) {
            Song().BandModified = true;
            PushCommandRecord(std::move(record));
        }
    }
}

void TSongForm::DeleteArrangement()
{
    const int index = CurrentArrangement();
    if (!ScoreView() || index <= 0 || index >= Song().ArrangeList.Count())
        return;
    const std::string question = ReplaceXxx(TranslateE(txDeleteArrangementQuestion), ScoreTitleText());
    const QPoint at = QCursor::pos();
    if (ShowMessageBoxAt(this, TranslateE(txDeleteArrangementCaption), question, 4, at.x(), at.y()) != 1)
        return;
    host_.ClickScoreMenuItem(index - 1);
    // One undo step: undo puts the arrangement back with its note attributes.
    PushCommandRecord(DoDeleteArrangement(Song(), index));
    host_.RebuildScoreMenu(Song());
}

void TSongForm::ChangeResolutionCommand()
{
    TChange_ppQ_Dlg dialog(this);
    dialog.SetSong(Song());
    const int32_t before = Song().ppQTickerRes;
    // The dialog rescales the song itself, whose change report refreshes the
    // undo captions (the store was emptied) and the play snapshot; the view is
    // built anew only after a real change.
    if (!RunAtCursor(dialog) || Song().ppQTickerRes == before)
        return;
    if (view_)
        SwitchView(view_->Kind(), true);
}
