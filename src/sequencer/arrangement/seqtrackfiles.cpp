// The sequencer form's track files and the buttons of its palettes.
#include "sequencer/arrangement/sequenzerform.h"

#include "controls/dialogs/messagedlg.h"
#include "document/files/bandsongfiles.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/filetypes.h"
#include "foundation/translate.h"
#include "sequencer/arrangement/partroll.h"
#include "editing/tape/tapeedits.h"
#include "sequencer/tapeform.h"

#include <QApplication>
#include <QFileInfo>

#include <exception>

namespace {

// The hourglass while a file is written or read.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Runs at the end of the try block even when an exception leaves it, so the error box already
    // appears under the normal cursor.
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

int TSequenzerForm::FirstFileTrack() const
{
    if (!Song)
        return -1;
    const int track = Song->NextSelectedTrack(1);
    // A result of 1 or less counts as no track, so callers only test for a negative number.
    return track > 1 ? track : -1;
}

void TSequenzerForm::ExportTrack()
{
    const int track = FirstFileTrack();
    if (track < 0)
        return;
    const std::string songFile = FromQString(QFileInfo(ToQString(Song->SongName)).completeBaseName());
    // The suggested name: a song file Ballad and track 3 give Ballad_3 with the track extension.
    std::string fileName = ForceFileTypeExt(songFile + "_" + std::to_string(track), ftTrack);
    if (!AskTrackFile(fileName, false))
        return;
    // Forced again because the dialog may have changed the name.
    fileName = ForceFileTypeExt(fileName, ftTrack);
    try {
        TWaitCursor wait;
        SaveTrackFile(fileName, *Song, track);
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(12150), error.what(), MessageKindError);
        return;
    }
    // Reached only after a successful save.
    TrackColumn->SelectTrack(track);
}

void TSequenzerForm::ImportTrack()
{
    const int track = FirstFileTrack();
    if (track < 0)
        return;
    std::string fileName;
    // A cancelled dialog and a file of another type both end here without a message.
    if (!AskTrackFile(fileName, true) || !HasFileType(fileName, ftTrack))
        return;
    // The edit starts without an undo object and adopts the one the import returns. If the import
    // throws, the method returns before Commit.
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    try {
        TWaitCursor wait;
        edit.Adopt(ImportTrackWithUndo(edit.Song(), track, fileName));
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(12150), error.what(), MessageKindError);
        return;
    }
    edit.Commit();
}
