// The style player of the Tools menu: the song's keyboard style played in
// its dialog; with Record down, Close takes what was played into the song
// as one undo step.
#include "shell/song/songform.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"
#include "shell/song/enginestylesound.h"
#include "shell/song/songformhost.h"
#include "styles/windows/styleplayerdlg.h"
#include "styles/windows/styletakeover.h"

namespace {

enum : int32_t {
    txStylePlayerTitle = 1141,
    txStyleTakeOverUndo = 13385,
    txStyleNotPlayable = 13386,
};

} // namespace

void TSongForm::RunStylePlayer()
{
    // The style plays on the port the song plays on: the song stops first.
    host_.StopPlayback();
    TSTYPlayerDialog dialog(ProgramStyleSound(), StylePlayerPort(host_.Library()), this);
    std::string why;
    if (!dialog.LoadSong(Song(), host_.Library(), why)) {
        const std::string reason = FromQString(QString::fromUtf8(why.data(), qsizetype(why.size())));
        ShowMessageBox(this, TranslateE(txStylePlayerTitle), TranslateE(txStyleNotPlayable) + "#" + reason, 0);
        return;
    }
    PlaceFormAtCursor(dialog);
    if (dialog.exec() != 1 || !dialog.Recording())
        return;
    TSongEdit edit(Song(), txStyleTakeOverUndo);
    DoStyleTakeOver(edit.Record(), Song(), dialog.RecordedEvents());
    edit.Commit();
}
