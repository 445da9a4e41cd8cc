// What the song window asks of the main window: captions, enabled and
// checked commands, the transport's buttons and positions, the clips.
#include "shell/main/mainwindow.h"
#include "shell/main/menuaccel.h"
#include "shell/song/songcommands.h"

#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <string_view>

void TVanto::PlayBttnClick()
{
    transport_.PlayBttnClick();
}

void TVanto::RecordBttnClick()
{
    transport_.RecordBttnClick();
}

void TVanto::BackToStartBttnClick()
{
    transport_.BackToStartBttnClick();
}

void TVanto::StopPlayback()
{
    transport_.StopPlaying();
}

int32_t TVanto::PlayStart() const
{
    return transport_.PlayStart();
}

void TVanto::SetPlayStart(int32_t tick)
{
    transport_.SetPlayStart(tick);
}

void TVanto::ShowPlayPosition(int32_t, int32_t tick, TTapeSong &song)
{
    transport_.ShowPosition(&song, tick);
}

void TVanto::ShowTempo(int32_t tempo, bool set)
{
    tempo_.Show(tempo, set);
}

void TVanto::CommandStatesChanged()
{
    // The song window's commands, and the main window's that ask the song
    // window, are enabled as their commands say now.
    for (const TCommandText &command : SongWindowCommandTexts())
        Enable(command.Id, std::string_view(command.Id) != "CASMEditor" || mainState_ == 1);
    for (const char *name : {"ExportPDF", "ExportAsYamahaSTY", "ShowPrintBttn", "UndoMenu", "dummyRck", "UndoBttn",
                             "RedoMenu", "dummywWiederrufen1", "RedoBttn"})
        Enable(name, true);
}

void TVanto::RebuildWindowMenu()
{
    songList_.RebuildWindowMenu();
}

void TVanto::SetCaption(const std::string &title)
{
    setWindowTitle(ToQString(Translate(1000, "Sonavia") + " - " + title));
}

int32_t TVanto::PlayPosition() const
{
    return SeqGetPosition();
}

void TVanto::LocatePlayer(TTapeSong &song, int32_t tick)
{
    (void)song;
    if (MidiEngine())
        SeqLocate(tick, nullptr);
}

bool TVanto::ClipHolds(TClipKind kind) const
{
    return ProgramClipHolds(kind);
}

bool TVanto::CommandEnabled(const std::string &name) const
{
    if (const auto it = buttons_.find(name); it != buttons_.end())
        return it->second->isEnabled();
    const QAction *action = Action(name);
    if (!action)
        return false;
    // The song window's commands answer now what their items show once asked
    // again (what they act on may have changed since, as marked notes do).
    for (const TCommandText &command : SongWindowCommandTexts())
        if (name == command.Id && name != "CASMEditor")
            return CommandBuilt(name);
    return action->isEnabled();
}

void TVanto::CheckCommand(const std::string &name, bool checked)
{
    if (QAction *action = Action(name)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void TVanto::ShowCommand(const std::string &name, bool shown)
{
    if (QAction *action = Action(name))
        action->setVisible(shown);
}

void TVanto::SetCommandCaption(const std::string &name, const std::string &caption)
{
    QAction *action = Action(name);
    if (!action)
        return;
    action->setText(ToQString(caption));
    // The letters of the menus that show the item.
    for (QObject *holder : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(holder))
            MarkMenuAccelerators(*menu);
        else if (qobject_cast<QMenuBar *>(holder))
            MarkAccelerators();
    }
}

std::string TVanto::CommandCaption(const std::string &name) const
{
    const QAction *action = Action(name);
    return action ? FromQString(WithoutAccelerators(action->text())) : std::string();
}

void TVanto::SetCommandHint(const std::string &name, const std::string &hint)
{
    if (TC2_SpeedBttn *button = Button(name))
        button->setToolTip(ToQString(hint));
}
