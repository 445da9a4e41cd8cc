#pragma once
// The main window as the song window sees it: the main state, the commands
// of its menus and toolbar by their published names, the tempo and position
// display, transport and the clips. The main window implements it; tests of
// the song window give one that records the calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TEditSender;
class TInstrLib;
class TMidiCmdInterpreter;
class TTapeSong;
struct TBandServices;

// The process-wide clips the edit menu pastes from.
enum class TClipKind : uint8_t { SongBars, PartRange, ScoreBars, BandBars };

// Whether the program's clip of the kind holds something to paste.
bool ProgramClipHolds(TClipKind kind);

class TSongFormHost {
public:
    virtual ~TSongFormHost();

    virtual void SetMainState(int state) = 0;
    // The view buttons show the view of the kind; the print button asks the
    // song window whether it can print.
    virtual void SetViewButtons(int kind) = 0;
    virtual void ShowTempo(int32_t tempo, bool set) = 0;
    virtual void ShowPlayPosition(int32_t tempo, int32_t tick, const TTapeSong &song) = 0;
    virtual void RebuildScoreMenu(const TTapeSong &song) = 0;
    virtual void ClickScoreMenuItem(int index) = 0;
    virtual void RebuildWindowMenu() = 0;
    virtual void SetCaption(const std::string &title) = 0;
    virtual void FocusMainPanel() = 0;
    virtual void OpenArrangeMenu(int x, int y) = 0;

    // ---- Commands by their published names ----
    // Whether the command may run now, as its command answers.
    virtual bool CommandEnabled(const std::string &name) const = 0;
    // Runs the command as its menu item or button would.
    virtual void RunCommand(const std::string &name) = 0;
    // What the window's commands act on or are called changed (the view,
    // the active panel, the selection, the undo steps): the menus and the
    // toolbar ask the commands again.
    virtual void CommandStatesChanged() {}
    // The song's undo store changed: the undo and redo items and buttons
    // ask their states and captions again (they read the store alone).
    virtual void UndoCaptionsChanged() {}
    // A prompt on the status bar while a mode of the view waits for the user,
    // shown until stillOn answers false.
    virtual void ShowPrompt(const std::string &text, QWidget &view, std::function<bool()> stillOn)
    {
        (void)text, (void)view, (void)stillOn;
    }

    // ---- Transport ----
    virtual void PlayBttnClick() = 0;
    virtual void RecordBttnClick() = 0;
    virtual void BackToStartBttnClick() = 0;
    virtual void StopPlayback() = 0;
    virtual void Zoom(bool in) = 0;
    virtual void SetPlayStart(int32_t tick) = 0;
    virtual int32_t PlayStart() const = 0;
    // The engine's play position (SeqGetPosition).
    virtual int32_t PlayPosition() const = 0;
    // Moves the player to the tick (SeqLocate).
    virtual void LocatePlayer(const TTapeSong &song, int32_t tick) = 0;
    // The remote command a packed short message matches (-1 none).
    virtual int RemoteCommand(uint32_t packed) const { (void)packed; return -1; }
    // The remote key patterns the step input of the editors matches; null without.
    virtual const TMidiCmdInterpreter *RemoteKeys() const { return nullptr; }
    // The session's instrument library, through which the editors sound notes; null without.
    virtual const TInstrLib *Library() const { return nullptr; }
    // The session's sender of what edits send; null without.
    virtual TEditSender *EditSender() const { return nullptr; }
    // The program's lyrics text kept while no lyrics text tool window is open; null without.
    virtual std::vector<std::string> *LyricsBuffer() { return nullptr; }
    // What the band panels take from the program; null without.
    virtual std::shared_ptr<TBandServices> BandServices() { return nullptr; }

    virtual bool ClipHolds(TClipKind kind) const = 0;
};
