// The style tools of the Tools menu: the style player, the song's keyboard
// style played in its dialog (with Record down, Close takes what was played
// into the song as one undo step), and the style-section editor.
#include "shell/song/songcommands.h"

#include "shell/song/songform.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "editing/songedit.h"
#include "editing/styletakeover.h"
#include "editing/stylesectionedit.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"
#include "shell/song/enginestylesound.h"
#include "shell/song/songformhost.h"
#include "styles/windows/stylesectioneditor.h"
#include "styles/windows/styleplayerdlg.h"

namespace {

enum : int32_t {
    txStylePlayerTitle = 1141,
    txStyleTakeOverUndo = 13385,
    txStyleNotPlayable = 13386,
    txEditStyleSections = 1140,
};

} // namespace

void TSongCommands::RunStylePlayer()
{
    // The style plays on the port the song plays on: the song stops first.
    form_.Host().StopPlayback();
    TSTYPlayerDialog dialog(ProgramStyleSound(), StylePlayerPort(form_.Host().Library()), &form_);
    std::string why;
    if (!dialog.LoadSong(form_.Song(), form_.Host().Library(), why)) {
        const std::string reason = FromQString(QString::fromUtf8(why.data(), qsizetype(why.size())));
        ShowMessageBox(&form_, TranslateE(txStylePlayerTitle), TranslateE(txStyleNotPlayable) + "#" + reason, 0);
        return;
    }
    PlaceFormAtCursor(dialog);
    if (dialog.exec() != 1 || !dialog.Recording())
        return;
    TSongEdit edit(form_.Song(), txStyleTakeOverUndo);
    DoStyleTakeOver(edit.Record(), edit.Song(), dialog.RecordedEvents(), form_.Host().Library());
    edit.Commit();
}

void TSongCommands::EditCasm()
{
    const TTapeSong &song = form_.Song();
    std::unique_ptr<TCASM_CtabList> list = TCASM_CtabList::CreateCopy(song.StyleSections.get());
    TCASMForm form(&form_);
    form.SetCtabList(list.get());
    if (form.exec() != 1)
        return;
    TSongEdit edit(song, txEditStyleSections);
    DoReplaceStyleSections(edit, std::move(list));
    edit.Commit();
}
