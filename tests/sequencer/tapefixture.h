#pragma once
// What the tape view tests share: a song window that records what the tape
// view asks of it and runs undo and redo on the song's store (publishing
// their change reports as the song window does), panels that log
// every call the tape view makes on them, and the orchestral song opened
// through the program's own import.
#include "shell/song/tapeview.h"

#include "song/instruments/instrlib.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;
class TTapePanel;

namespace tapetest {

class THostLog : public TTapeViewHost {
public:
    explicit THostLog(TTapeSong &song);
    ~THostLog() override;
    void UndoRedo(bool undo) override;
    bool Playing() const override { return IsPlaying; }
    int32_t PlayPosition() const override { return Position; }
    void LocatePlayer(int32_t tick) override;
    void SendLoopStart(int32_t loopStart) override;
    const TInstrLib *Library() const override { return library_.get(); }
    void PressPlay() override { Calls.push_back("PressPlay"); }
    void UpdateMenusForPanel(uint8_t panel) override { Calls.push_back("Menus " + std::to_string(panel)); }
    void UpdateEditMenus() override { Calls.push_back("EditMenus"); }
    void SetStepRecording(int mode) override { Calls.push_back("StepRecording " + std::to_string(mode)); }
    void SendTempo(int32_t tempo) override { Calls.push_back("Tempo " + std::to_string(tempo)); }
    void SetTrackInstrument(int track, const TInstrResolution &choice) override;

    TTapeSong &Song;
    bool IsPlaying = false;
    int32_t Position = 0;
    std::vector<std::string> Calls;

private:
    std::unique_ptr<TInstrLib> library_;
};

// The calls on every panel the tests register, in order.
std::vector<std::string> &PanelLog();
// Factories of logging panels for the event list, the global-controller
// panel, the note editor, the band and the score panel; none for the given.
void RegisterLoggingPanels(std::vector<uint8_t> without = {});
void UnregisterPanels();

// Answers the program's message boxes in order (1 OK or Yes, 7 No, 2
// closed) and keeps their texts; a box beyond the list is closed.
class TBoxAnswers {
public:
    explicit TBoxAnswers(std::vector<int> answers);
    ~TBoxAnswers();
    const std::vector<std::string> &Shown() const { return shown_; }

private:
    std::vector<int> answers_;
    std::vector<std::string> shown_;
    class QTimer *timer_;
};

// Clicks every enabled, visible button under root as a user does, closing
// each box and dialog a click opens; the texts of the boxes shown.
std::vector<std::string> BoxesOfEveryEnabledButton(QWidget &root);

// The song of a real file of tests/scores/data, read by the program's import,
// the program's resolution set to it as a song window does.
std::unique_ptr<TTapeSong> OpenScore(const std::string &name);
std::string SongText(TTapeSong &song);
std::string FirstDifference(const std::string &a, const std::string &b);

}  // namespace tapetest
