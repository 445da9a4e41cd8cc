// The song window's Tools commands: the song analyser, guitar chords, the
// chord scan from a note track and the MIDI analyser. Each change is one
// edit of the song; the views rebuild from its change report.
#include "shell/song/songform.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "editing/song/songanalysis.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songedit.h"
#include "editing/trackoperations.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "shell/dialogs/analysesongdlg.h"
#include "shell/dialogs/gitiscandlg.h"
#include "shell/dialogs/midianalyserdlg.h"
#include "shell/song/songview.h"

#include <QCursor>

namespace {

enum : int32_t {
    sidShowH = 1727,
    txInfoCaption = 12150,
    txNoChords = 12187,
    txScanCaption = 12166,
    txNoBarsSelected = 12193,
    txAnalyserUndo = 17112,
    txGripsUndo = 17113,
    txScanUndo = 13324,
    txNoGripLibrary = 13730,
    txNoBrindoMap = 13731,
    txNoChordTrack = 13732,
    txGripsShownUndo = 13400,
};

// The chord track of the scan: the first track on the second MIDI channel that has parts.
int ScanChordTrack(const TTapeSong &song)
{
    // Tracks count from 1, which leaves 0 free to mean that none fits. A number without a track
    // gives null and is passed over.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (const TTrackHeader *track = song.Track(t); track && track->MidiChannel == 1 && track->Parts->Count() > 0)
            return t;
    return 0;
}

bool ShowH()
{
    // Without a settings file the answer is true, the same as the default for a missing entry.
    return !SettingsFile || SettingsFile->GetBoolean(sidShowH, true);
}

} // namespace

// Whether there is an analysis and how the dialog closed are two separate questions. A finished
// analysis is recorded even when the dialog ends without OK; OK additionally switches the chords
// on for the first staff.
void TSongCommands::RunSongAnalyser()
{
    TAnalyseSongDlg dialog(&form_);
    dialog.move(QCursor::pos());
    dialog.SetSong(form_.Song());
    const bool ok = dialog.exec() == 1;
    if (!dialog.Analysis())
        return;
    TSongEdit edit(form_.Song(), txAnalyserUndo);
    // The analysis is moved out of the dialog, so it must not be read from there after this call.
    RecordSongAnalysis(edit, std::move(*dialog.Analysis()), dialog.SetKey());
    if (ok) {
        // With the tape view showing, this stays 0. ShownScore may set -1 for no arrangement,
        // which the clamp below turns into 0, while a shown arrangement 2 stays 2.
        int arrangement = 0;
        if (TSongView *view = form_.View(); view && form_.ScoreView())
            view->ShownScore(arrangement);
        SwitchChordsOnForFirstStaff(edit, std::max(0, arrangement));
    }
    edit.Commit();
}

void TSongCommands::AddGuitarChords()
{
    if (form_.Song().ChordList.Count() == 0) {
        ShowMessageBoxById(&form_, txInfoCaption, txNoChords, 0);
        return;
    }
    TGitiScanDlg dialog(&form_);
    dialog.move(QCursor::pos());
    if (dialog.exec() != 1)
        return;
    TSongEdit edit(form_.Song(), txGripsUndo);
    std::string file;
    // On failure the name left in file fills the message, and the command leaves before Commit.
    if (!RecordChordGrips(edit, ShowH(), file)) {
        ShowMessageBox(&form_, TranslateE(txInfoCaption), ReplaceXxx(TranslateE(txNoGripLibrary), file), 0);
        return;
    }
    // The grips shown: the tape view's current track in its score, else
    // the first staff of the shown score that shows chords without grips.
    int arrangement = -1, track = -1;
    if (TSongView *view = form_.View()) {
        const TScoreData *score = view->ShownScore(arrangement);
        if (form_.TapeView()) {
            // The tape view works on the song's main score, addressed as -1, so what ShownScore
            // gave is replaced.
            arrangement = -1;
            track = view->PlayInfo().CurrentTrack;
            score = form_.Song().GetScoreData(-1);
        }
        const TPrintTrackList *staves =
            score && score->PrintSection ? score->PrintSection->PrintTrackList.get() : nullptr;
        for (int i = 0; staves && i < staves->Count(); ++i) {
            const TPrintTrackObject &staff = *staves->Track(i);
            // A staff that already has grips is skipped in either case. With current track 4 and
            // staves of tracks 1, 4 and 4, the first of which for track 4 has grips, index 2 is
            // chosen. If the tape view has no current track (-1), the rule for staves showing
            // chords applies there too.
            if (staff.GitCH || (track == -1 ? !staff.Chords : staff.TrackNr != track))
                continue;
            // Both flags are passed because a staff matched by its track may not show chord
            // symbols yet.
            edit.Add(DoSetPrintSectionState(edit.Song(), ssChordSymbols, arrangement, i, {},
                                            svChordSymbols | svGuitarGrips, 0));
            break;
        }
    }
    edit.Commit();
}

// Every check comes before the edit is opened, so a refused scan leaves the song and its undo list
// alone. Names are read from the chord track's notes and written to the selected staff's track.
void TSongCommands::ScanBrindoChords()
{
    TSongView *view = form_.View();
    if (!view)
        return;
    int arrangement = -1;
    const TScoreData *score = nullptr;
    if (form_.ScoreView()) {
        score = view->ShownScore(arrangement);
        // The score view must show a real arrangement here; -1 is accepted only from the tape
        // view's score panel below.
        if (arrangement < 0 || arrangement >= form_.Song().ArrangeList.Count())
            return;
    } else if (form_.TapeView() && view->ActivePanel() == apScorePanel) {
        arrangement = -1;
        score = form_.Song().GetScoreData(-1);
    } else {
        return;
    }
    const TPrintTrackList *staves = score && score->PrintSection ? score->PrintSection->PrintTrackList.get() : nullptr;
    if (!staves || staves->Count() == 0)
        return;
    const TScoreBarRange bars = view->ScoreBars();
    // FirstStaff is used as an index into staves further down, so it must lie within the list of
    // the score found above.
    if (bars.First < 0 || bars.FirstStaff < 0 || bars.FirstStaff >= staves->Count()) {
        ShowMessageBoxById(&form_, txScanCaption, txNoBarsSelected, 0);
        return;
    }
    // Without the map or the chord track the old names would only go: nothing changes.
    const TNotenMapList *maps = NoteMapLibrary.get();
    if (!maps || !maps->FindBrindoMap()) {
        ShowMessageBoxById(&form_, txScanCaption, txNoBrindoMap, 0);
        return;
    }
    const int chordTrack = ScanChordTrack(form_.Song());
    if (chordTrack == 0) {
        ShowMessageBoxById(&form_, txScanCaption, txNoChordTrack, 0);
        return;
    }
    // The selection holds a position in the print-track list, while the edits need the song's
    // track number.
    const int staffTrack = staves->Track(bars.FirstStaff)->TrackNr;
    // A Last below First shrinks the scan to one bar: First 4 with Last -1 gives bars 4 to 4.
    const int32_t last = std::max(bars.First, bars.Last);
    TSongEdit edit(form_.Song(), txScanUndo);
    // The old names go first; in the other order this would delete the ones just written. Both
    // calls take the last bar before the first.
    RemoveLyricsInBars(edit.Record(), edit.Song(), staffTrack, last, bars.First, 1);
    DoNotesToLyrics(edit.Record(), edit.Song(), arrangement, last, bars.First, chordTrack, staffTrack, maps);
    edit.Commit();
}

// No edit is opened here and the dialog's result is not used.
void TSongCommands::RunMidiAnalyser()
{
    TMIDIAnalyserDlg dialog(&form_);
    dialog.SetSong(form_.Song());
    dialog.exec();
}
