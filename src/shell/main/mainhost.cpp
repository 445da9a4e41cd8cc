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

void TVanto::ShowPlayPosition(int32_t, int32_t tick, const TTapeSong &song)
{
    transport_.ShowPosition(&song, tick);
}

void TVanto::ShowTempo(int32_t tempo, bool set)
{
    tempo_.Show(tempo, set);
}

void TVanto::CommandStatesChanged()
{
    AskCommandsAgain();
}

void TVanto::UndoCaptionsChanged()
{
    AskUndoItemsAgain();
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

void TVanto::LocatePlayer(const TTapeSong &song, int32_t tick)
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
    // What the command answers now: what it acts on may have changed since
    // its item was asked (as marked notes do).
    return CommandBuilt(name);
}

std::string TVanto::CommandCaption(const std::string &name) const
{
    const QAction *action = Action(name);
    return action ? FromQString(WithoutAccelerators(action->text())) : std::string();
}
