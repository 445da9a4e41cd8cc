#pragma once
// What several benchmarks share.
#include "editing/undowindow.h"
#include "scoreeditor/scoreeditorhost.h"
#include "scoreeditor/forms/scoreformservices.h"
#include "song/document/undostore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TMidiEngine;
class TTapeSong;

// The application object the benchmarks that measure or paint text or
// widgets need is created by main (benchapp.cpp) on the offscreen platform, so
// that it ends before Qt's own globals do; this checks that it is there.
void EnsureBenchApplication();
// Registers what main releases before the application object ends, in the
// reverse order of registration.
void ReleaseBeforeExit(std::function<void()> release);
// The one object of type T that the benchmarks share, made on first use and
// freed by main while the application object still exists (widgets and fonts
// must not outlive it).
template <class T>
T &BenchFixture()
{
    static T *fixture = [] {
        auto *made = new T;
        ReleaseBeforeExit([made] { delete made; });
        return made;
    }();
    return *fixture;
}
// The value below which the share p (0..1) of the values lies; 0 for none.
double Percentile(std::vector<double> values, double p);
// An engine on the steady clock with only its own ports, the memory port open.
std::unique_ptr<TMidiEngine> MemoryPortEngine();

// The song window of the undo and edit benchmarks: the captions alone, an
// error thrown.
class TBenchUndoWindow : public TUndoWindow {
public:
    explicit TBenchUndoWindow(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &text) override { throw std::runtime_error(text); }

private:
    TTapeSong &song_;
};

// The orchestral song (36 tracks) imported, with an undo store of the depth;
// its resolution is made the program's, as the program's open does.
std::unique_ptr<TTapeSong> ImportOrchestralSong(int32_t undoDepth);

// The orchestral file repeated `copies` times end to end (see benchtiling.h)
// and imported from memory: the long song of the score editor benchmarks.
std::unique_ptr<TTapeSong> ImportTiledOrchestralSong(int copies);
// The program's fonts registered once for the benchmarks that paint music;
// false when none were found.
bool RegisterBenchFonts();

// The score editor's host in the benchmarks (the editor's edits commit on
// the song itself): errors are thrown, everything else is ignored.
class TBenchScoreEditorHost : public TScoreEditorHost {
public:
    explicit TBenchScoreEditorHost(TTapeSong &) {}
    void PagesChanged(int, bool) override { ++Relayouts; }
    void CurrentPageChanged(int) override {}
    void ScrollChanged(QSize, int32_t, int32_t) override {}
    void ZoomStepChanged(int) override {}
    void BarsSelected(bool) override {}
    void ShowMessage(int, int) override {}
    void ShowError(const std::string &text) override { throw std::runtime_error(text); }
    void PointerOver(const TScoreHit &) override {}
    int Relayouts = 0;   // how often the pages were laid out again
};

// The score form's host in the benchmarks: everything is ignored.
class TBenchScoreFormHost : public TScoreFormHost {
public:
    explicit TBenchScoreFormHost(TTapeSong &) {}
    bool IsPlaying() const override { return false; }
    int32_t StartTick() const override { return 0; }
    void SetStartPosition(int32_t) override {}
    int32_t PlayPosition() const override { return 0; }
    void Locate(int32_t) override {}
    void UpdateEditMenus() override {}
    void SetStepRecording(int) override {}
    void UndoLastStep() override {}
    void BarCommand(int) override {}
    void EditorModeChanged(int) override {}
    void UpdateLayoutMenus(int, bool) override {}
    void FocusMainPanel() override {}
};
