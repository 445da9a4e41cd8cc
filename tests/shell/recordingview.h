/*
 * Stands in for both sides of a song window, so that a test can drive the window without real
 * editors or a real main window. Calls that ask for an action are mostly turned into log lines,
 * while queries are answered from public fields the test sets beforehand. The views write to a log
 * passed in from outside, the host to its own list, so the order between the two is not recorded.
 * A guard object installs the views for the length of a test.
 */
#pragma once
// A song view and a main window that record what the song window asks of
// them, one line per call, and answer as the test sets them up. Given its
// song, the view hears the song's change reports as every view does and
// writes down what each says changed ("heard notes, parts").
#include "shell/song/songformhost.h"
#include "shell/song/songview.h"

#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TRecordingView : public TSongView {
public:
    // Without a song the view subscribes to nothing and logs only direct calls. Kind 2 logs as
    // "tape: ", every other kind as "score: ".
    TRecordingView(int kind, QWidget *parent, std::vector<std::string> &log, const TTapeSong *song = nullptr);
    ~TRecordingView() override;

    QWidget *Widget() override { return widget_; }
    int Kind() const override { return kind_; }

    void RestoreViewState() override { Log("restore state"); }
    void StoreViewState() override { Log("store state"); }
    int ActivePanel() const override { return Panel; }
    // Both ends are written even when the answer is false. The default -1 to -1 is no loop, 0 to
    // 480 is one, and 480 to 480 is not, since the end must lie past the start.
    bool LoopRange(int32_t &start, int32_t &end) const override
    {
        start = LoopStart;
        end = LoopEnd;
        return LoopStart >= 0 && LoopEnd > LoopStart;
    }
    bool BarSelection(bool &hasBars, bool &severalStaves) const override;
    bool FullScoreStaffSelection() const override { return FullScore; }
    TScoreBarRange ScoreBars() const override { return Bars; }
    TScoreData *ShownScore(int &arrangement) const override
    {
        arrangement = ScoreArrangement;
        return Score;
    }
    // Only the first bar decides whether there is a selection: from 1 up there is one, and the
    // default -1 means none. The count is passed on unchecked.
    bool BandSelection(int32_t &firstBar, int32_t &count) const override
    {
        firstBar = BandFirst;
        count = BandCount;
        return BandFirst >= 1;
    }
    TViewPlayInfo PlayInfo() const override { return Info; }
    int ScoreMode() const override { return Mode; }
    // Mode starts at 4, so the view is a page editor until the test sets another mode.
    bool IsPageEditor() const override { return Mode == 4; }
    void SetPosition(int32_t tick, bool playing, bool seek) override;
    void RefreshTrackVolume(int track) override { Log("track volume " + std::to_string(track)); }
    void SelectTrackInSequencer(int track) override { Log("select track " + std::to_string(track)); }
    int CurrentArrangement() const override { return Arrangement; }
    // Stores the index as well as logging it, so that later queries agree with the call: after 2,
    // the current arrangement is 2 and the title is "Score 2". ScoreArrangement, reported with the
    // shown score, is a separate field and stays as it was.
    void SelectScoreArrangement(int index) override
    {
        Arrangement = index;
        Log("select arrangement " + std::to_string(index));
    }
    std::string ScoreTitleText() const override { return "Score " + std::to_string(Arrangement); }
    void ZoomIn() override { Log("zoom in"); }
    void ZoomOut() override { Log("zoom out"); }
    TTextEntry TextEntry() const override { return Entry; }
    void FinishTextEntry() override { Log("finish text"); }
    int MapHotKey(uint16_t key, int index) override;
    void KeyDown(QKeyEvent &event) override;
    void KeyUp(QKeyEvent &event) override;
    bool StepCommand(int index, Qt::KeyboardModifiers modifiers) override;
    void SelectNoteValue(int value) override { Log("note value " + std::to_string(value)); }
    void StepNote(int32_t length, int value, bool explicitly) override;
    void HideSelection() override { Log("hide selection"); }
    void SetBandUndoButtons(bool undo, bool redo) override;
    void SetSongPosition(int32_t tick) override { Log("song position " + std::to_string(tick)); }

    int Panel = 3;
    int32_t LoopStart = -1, LoopEnd = -1;
    int Mode = 4;
    int Arrangement = -1;
    TTextEntry Entry = TTextEntry::None;
    bool HasBars = false, Several = false, Whole = false, FullScore = false;
    TScoreBarRange Bars;
    TScoreData *Score = nullptr;
    int ScoreArrangement = -1;
    int32_t BandFirst = -1, BandCount = 0;
    TViewPlayInfo Info;
    std::map<int, int> HotKeyMap;   // the score editor's own mapping

private:
    void Log(const std::string &line);
    int kind_;
    QWidget *widget_;
    std::vector<std::string> &log_;
    // Declared last and so destroyed first among the members, while the kind and log reference its
    // callback uses are still there.
    TSongChangeSubscription heard_;
};

// Registers recording views for kinds 2 and 3 writing to the log (with
// heard, what they hear of their song's change reports), and puts the
// factories back that were registered before.
class TRecordingViews {
public:
    // Guards for the same kind must end in reverse order of creation, since each puts back the
    // factory it found.
    explicit TRecordingViews(std::vector<std::string> &log, std::set<int> kinds = {2, 3}, bool heard = false);
    ~TRecordingViews();
    // The view the window shows now (the last one made).
    TRecordingView *Last() const { return last_; }

private:
    std::set<int> kinds_;
    std::map<int, TSongViewFactory> previous_;
    // Not owned: the window holds the view, so this pointer is good only until the window lets
    // that view go. It is null until a first view is made.
    TRecordingView *last_ = nullptr;
};

// Keeps state in two ways: commands and notices are added to Calls, while tempo, caption and play
// start only overwrite a field, so just their latest value can be checked. A few menu and focus
// calls leave no trace at all.
class TRecordingHost : public TSongFormHost {
public:
    void SetMainState(int state) override { Log("main state " + std::to_string(state)); }
    void SetViewButtons(int kind) override;
    void ShowTempo(int32_t tempo, bool) override { Tempo = tempo; }
    // Logs the tick but leaves Position alone. PlayPosition goes on answering what the test put
    // there, and LocatePlayer doesn't move it either.
    void ShowPlayPosition(int32_t, int32_t tick, const TTapeSong &) override
    {
        Log("position " + std::to_string(tick));
    }
    void RebuildScoreMenu(const TTapeSong &) override { Log("score menu"); }
    void ClickScoreMenuItem(int index) override { Log("arrangement " + std::to_string(index)); }
    void RebuildWindowMenu() override {}
    void SetCaption(const std::string &title) override { Caption = title; }
    void FocusMainPanel() override {}
    void OpenArrangeMenu(int, int) override {}
    // What the test says of each command (none: off).
    bool CommandEnabled(const std::string &name) const override;
    void RunCommand(const std::string &name) override { Log("run " + name); }
    void CommandStatesChanged() override { Log("command states"); }
    void PlayBttnClick() override { Log("play"); }
    void RecordBttnClick() override { Log("record"); }
    void BackToStartBttnClick() override { Log("back to start"); }
    void StopPlayback() override { Log("stop"); }
    void Zoom(bool in) override { Log(in ? "zoom in" : "zoom out"); }
    void SetPlayStart(int32_t tick) override { Start = tick; }
    int32_t PlayStart() const override { return Start; }
    int32_t PlayPosition() const override { return Position; }
    void LocatePlayer(const TTapeSong &, int32_t tick) override { Log("locate " + std::to_string(tick)); }
    // The clips the test names; without, the program's own.
    bool ClipHolds(TClipKind kind) const override { return Clips ? Clips->count(kind) > 0 : ProgramClipHolds(kind); }

    std::vector<std::string> Calls;
    std::map<std::string, bool> Enabled;
    // Unset and empty differ: unset asks the program's own clips, while an empty set says that no
    // kind of clip is held.
    std::optional<std::set<TClipKind>> Clips;
    int32_t Tempo = 0, Start = 0, Position = 0;
    std::string Caption;

private:
    void Log(const std::string &line) { Calls.push_back(line); }
};
