// The keyboard-layout window: a piano key of the computer keyboard pressed
// through the window's key handling, its note sent to the engine's memory
// port (velocity 64, 250 ms) and the picture repainted, then released.
//
// KeyboardLayoutKeyToNote: one press and release, the key's note on the
// port and the window's picture painted. Goal: 2 ms.
#include "benchapp.h"

#include "foundation/globals.h"
#include "notation/harmonicalibrary.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiengine.h"
#include "shell/dialogs/keyboardlayoutdlg.h"

#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace keyboardlayoutbench {

// The song window as the tool window sees it: its audition goes straight to the engine.
class TBenchKeyboardOwner : public TKeyboardLayoutOwner {
public:
    explicit TBenchKeyboardOwner(TMidiEngine &engine) : engine_(engine) {}
    uint16_t KeyCodeOf(const QKeyEvent &event) const override { return uint16_t(event.key()); }
    QWidget *KeyWindow() override { return nullptr; }
    void PlayLayoutKey(int, int key) override
    {
        engine_.PlayNote(engine_.MemoryPortNumber(), 0, uint8_t(key), 64, 0, 250);
    }
    void PrepareStepFunktions(int, bool) override {}
    void ScoreStepCommand(int) override {}
    void RefreshScore() override {}
    void CloseKeyboardLayout(bool) override {}

private:
    TMidiEngine &engine_;
};

void KeyboardLayoutKeyToNote(benchmark::State &state)
{
    EnsureBenchApplication();
    // The shipped keyboards; the accordion library in a folder of its own.
    QTemporaryDir data;
    const std::string program = ProgramFolder, dataFolder = DataFolder;
    ProgramFolder = std::string(SONAVIA_BENCH_DATA_DIR) + "/";
    DataFolder = data.path().toStdString() + "/";
    const std::unique_ptr<TMidiEngine> engine = MemoryPortEngine();
    TBenchKeyboardOwner owner(*engine);
    TKeyboardLayoutDLG window(nullptr, &owner);
    ProgramFolder = program;
    DataFolder = dataFolder;
    window.PlaceWindow(0, 0);
    window.show();
    if (!window.MainKeyboard())
        throw std::runtime_error("Keyboard.ini gives no main keyboard");
    const size_t sentBefore = engine->MemoryPort()->Entries().size();
    for (auto _ : state) {
        // Z: the piano's first key, latched by the press and unlatched by the next.
        window.KeyDown(90);
        window.KeyboardImage->repaint();
        window.KeyUp(90);
        window.KeyboardImage->repaint();
    }
    if (engine->MemoryPort()->Entries().size() <= sentBefore)
        throw std::runtime_error("no note reached the port");
    window.StopKeyFilter();
    FreeHarmonicaLibrary();
}
BENCHMARK(KeyboardLayoutKeyToNote)->Unit(benchmark::kMicrosecond);

} // namespace keyboardlayoutbench
