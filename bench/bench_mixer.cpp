// The global-controller panel of a tape view at 1920 x 1080 on the orchestral
// song (36 tracks):
//
// MixerPaint: the mixer's whole picture painted (every strip). Goal: 8 ms.
// MixerPlaybackFrame: one playback timer frame of the mixer: every used
// track's note through the activity ring (the meter at 100), the decay of
// all meters, a played volume and pan on one track, and the picture brought
// up to date. Goal: 1 ms.
// TempoStrokeCommit: a pencil stroke of the tempo lane committed as one undo
// step (and undone again outside the timing), the views rebuilt from the
// change report. Goal: 16 ms.
#include "benchapp.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/globalpanel/globalctrlform.h"
#include "sequencer/mixer/mixerwin.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapeview.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace mixerbench {

class TMixerHost : public TTapeViewHost {
public:
    TMixerHost() : library_(CreateGMInstrLib("", "bench.lbr")) {}
    void UndoRedo(bool) override {}
    bool Playing() const override { return false; }
    int32_t PlayPosition() const override { return 0; }
    void LocatePlayer(int32_t) override {}
    void SendLoopStart(int32_t) override {}
    const TInstrLib *Library() const override { return library_.get(); }

private:
    std::unique_ptr<TInstrLib> library_;
};

struct TMixerScene {
    TMixerScene(int lane)
    {
        EnsureBenchApplication();
        RegisterGlobalCtrlPanel();
        SetSeqIntSetting(sidGlobalCtrlLane, lane);
        TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
        Song = std::move(opened.Song);
        if (!Song)
            throw std::runtime_error("the orchestral song did not open");
        TickerResolution.SetPPQ(Song->ppQTickerRes);
        EventListOpen(Song->ViewState) = false;
        SplitOpen(Song->ViewState) = false;
        Window = std::make_unique<QWidget>();
        Window->resize(1920, 1080);
        Tape = std::make_unique<TTapeView>(Window.get(), Host, *Song);
        Tape->resize(1920, 1080);
        Window->show();
        Tape->RestoreViewState(Song.get());
        Tape->ShowSplitView(skGlobalCtrl);
        Panel = dynamic_cast<TGlobalCtrlForm *>(Tape->LowerPanel());
        if (!Panel)
            throw std::runtime_error("the global-controller panel did not open");
        // Without a settings store the lane setting keeps its default.
        Panel->SelectLane(lane, false);
        QApplication::processEvents();
    }

    TMixerHost Host;
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TTapeView> Tape;
    TGlobalCtrlForm *Panel = nullptr;
};

void MixerPaint(benchmark::State &state)
{
    TMixerScene scene(glMixer);
    TMixerWin &mixer = *scene.Panel->Mixer();
    for (auto _ : state) {
        mixer.RepaintAll();
        mixer.RenderPictureNow();
    }
    state.counters["strips"] = mixer.Strips();
}
BENCHMARK(MixerPaint)->Unit(benchmark::kMillisecond);

void MixerPlaybackFrame(benchmark::State &state)
{
    TMixerScene scene(glMixer);
    TMixerWin &mixer = *scene.Panel->Mixer();
    std::vector<int> used;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (!scene.Song->Track(t)->IsUnused())
            used.push_back(t);
    const int played = used.empty() ? 1 : used.front();
    int value = 0;
    for (auto _ : state) {
        for (int t : used)
            scene.Song->ActivityRing.Put(uint16_t(t), 90);
        mixer.DecayMeters();
        TActivity slot;
        while (scene.Song->ActivityRing.TakeNext(slot))
            scene.Panel->ShowTrackActivity(slot.Track, 100);
        value = (value + 7) % 128;
        scene.Song->Track(played)->CurVolume = uint8_t(value);
        scene.Song->Track(played)->CtrlStates[0].Value = uint8_t(value);
        scene.Tape->RefreshTrackVolume(played);
        scene.Tape->RefreshMixerController(played, value);
        mixer.RenderPictureNow();
    }
}
BENCHMARK(MixerPlaybackFrame)->Unit(benchmark::kMicrosecond);

void TempoStrokeCommit(benchmark::State &state)
{
    TMixerScene scene(glTempo);
    TCtrlRoll &lane = *scene.Panel->TempoLane();
    const int h = lane.height();
    // Two strokes in turn, so that each commit changes the map.
    TPointList strokes[2];
    for (int x = 0; x < 400; x += 4) {
        strokes[0].push_back({x, (h - 15) * (60 + x % 120) / 240});
        strokes[1].push_back({x, (h - 15) * (180 - x % 120) / 240});
    }
    size_t turn = 0;
    for (auto _ : state) {
        scene.Panel->InsertDrawnTempo(strokes[turn++ % 2], lane.StartTickValue(), lane.TicksPerPixel,
                                      (h - 15) / 240.0);
        QApplication::processEvents();
    }
}
BENCHMARK(TempoStrokeCommit)->Unit(benchmark::kMillisecond);

}  // namespace mixerbench
