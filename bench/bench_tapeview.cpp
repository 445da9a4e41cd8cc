// The tape view at 1920 x 1080 on the orchestral song (36 tracks, 480 ticks
// a quarter), every frame painted through the event loop as on the screen:
//
// TapeViewRulerPicture/<pixels per quarter>: the bar ruler's picture painted
// whole at the zoom (1, 4, 16 and 50 pixels per quarter).
// TapeViewCursorFrame: the play cursor one step on in the ruler and the part
// view, and the frame that shows it.
// TapeViewScrollStep: the arrangement scrolled by one scroll step and shown.
// TapeViewZoomStep: the arrangement zoomed by one wheel step and shown.
// TapeViewTransparentScroll/<pixels per quarter>: with the parts' contents
// shown, a scroll step across the song and the frame that shows it.
// TapeViewTransparentZoom: with contents, one zoom step in or out and shown.
// TapeViewTransparentPicture/<pixels per quarter>: the part view's whole
// picture painted with contents, the song's parts gathered again first.
// TapeViewPartDragFrame: a move drag of four selected parts one step on and
// the frame that shows its outlines.
// TapeViewPartMoveDrop: a selected part dragged one bar on and dropped
// (alternately back): the song edit, its push onto the undo store and the
// frame that shows it.
//
// Goals: a frame under 8 ms, the cursor and drag frames under 1 ms, a drop
// with its push under 16 ms.
#include "benchapp.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "foundation/tickresolution.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapeview.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/document/undostore.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class TBenchHost : public TTapeViewHost {
public:
    TBenchHost() : library_(CreateGMInstrLib("", "bench.lbr")) {}
    void UndoRedo(bool) override {}
    bool Playing() const override { return true; }
    int32_t PlayPosition() const override { return 0; }
    void LocatePlayer(int32_t) override {}
    void SendLoopStart(int32_t) override {}
    const TInstrLib *Library() const override { return library_.get(); }

    TTapeSong *Song = nullptr;

private:
    std::unique_ptr<TInstrLib> library_;
};

// The song window: the orchestral song in a tape view of 1920 x 1080, shown.
struct TTapeWindow {
    TTapeWindow()
    {
        EnsureBenchApplication();
        TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
        Song = std::move(opened.Song);
        Host.Song = Song.get();
        TickerResolution.SetPPQ(Song->ppQTickerRes);
        EventListOpen(Song->ViewState) = false;
        SplitOpen(Song->ViewState) = false;
        Window = std::make_unique<QWidget>();
        Window->resize(1920, 1080);
        View = std::make_unique<TTapeView>(Window.get(), Host, *Song);
        View->resize(1920, 1080);
        Window->show();
        View->RestoreViewState(Song.get());
        QApplication::processEvents();
    }

    TSequenzerForm &Form() const { return View->Arrangement(); }

    std::unique_ptr<TTapeSong> Song;
    TBenchHost Host;
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TTapeView> View;
};

TTapeWindow &Window()
{
    return BenchFixture<TTapeWindow>();
}

void TapeViewRulerPicture(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    form.SetZoom(w.Song->ppQTickerRes / double(state.range(0)));
    form.ScrollToBar(1);
    for (auto _ : state) {
        form.BarRuler->SetSong(w.Song.get());   // the song changed: the whole picture again
        form.BarRuler->RenderPictureNow();
    }
}
BENCHMARK(TapeViewRulerPicture)->Arg(1)->Arg(4)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);

void TapeViewCursorFrame(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    form.SetZoom(w.Song->ppQTickerRes / 16.0);
    form.ScrollToBar(1);
    QApplication::processEvents();
    int32_t tick = 0;
    for (auto _ : state) {
        tick = (tick + 60) % (w.Song->ppQTickerRes * 40);
        w.View->SetPlayPosition(tick, false);
        QApplication::processEvents();
    }
}
BENCHMARK(TapeViewCursorFrame)->Unit(benchmark::kMicrosecond);

void TapeViewScrollStep(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    form.SetZoom(w.Song->ppQTickerRes / 4.0);
    form.ScrollToBar(1);
    QApplication::processEvents();
    const int32_t step = form.ScrollStepBars();
    int32_t bar = 1;
    for (auto _ : state) {
        bar = bar + step > 400 ? 1 : bar + step;
        form.ScrollToBar(bar);
        QApplication::processEvents();
    }
}
BENCHMARK(TapeViewScrollStep)->Unit(benchmark::kMillisecond);

void TapeViewZoomStep(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    const double q = w.Song->ppQTickerRes;
    form.ScrollToBar(1);
    bool in = true;
    for (auto _ : state) {
        form.SetZoom(q / 4 + (in ? -q / 60 : 0));
        in = !in;
        QApplication::processEvents();
    }
}
BENCHMARK(TapeViewZoomStep)->Unit(benchmark::kMillisecond);

void TapeViewTransparentScroll(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    form.PartView->SetTransparent(true);
    form.SetZoom(w.Song->ppQTickerRes / double(state.range(0)));
    form.ScrollToBar(1);
    QApplication::processEvents();
    const int32_t step = form.ScrollStepBars();
    const int32_t last = std::max<int32_t>(2, w.Song->UsedBarCount());
    int32_t bar = 1;
    for (auto _ : state) {
        bar = bar + step > last ? 1 : bar + step;
        form.ScrollToBar(bar);
        QApplication::processEvents();
    }
}
BENCHMARK(TapeViewTransparentScroll)->Arg(1)->Arg(4)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);

void TapeViewTransparentZoom(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    form.PartView->SetTransparent(true);
    const double q = w.Song->ppQTickerRes;
    form.ScrollToBar(1);
    int i = 0;
    static const double zooms[] = {q / 1, q / 2, q / 4, q / 8, q / 16, q / 32, q / 50, q / 32, q / 16, q / 8, q / 4, q / 2};
    for (auto _ : state) {
        form.SetZoom(zooms[i]);
        i = (i + 1) % 12;
        QApplication::processEvents();
    }
}
BENCHMARK(TapeViewTransparentZoom)->Unit(benchmark::kMillisecond);

void TapeViewTransparentPicture(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TSequenzerForm &form = w.Form();
    form.PartView->SetTransparent(true);
    form.SetZoom(w.Song->ppQTickerRes / double(state.range(0)));
    form.ScrollToBar(1);
    QApplication::processEvents();
    for (auto _ : state) {
        form.PartView->RefreshParts();
        form.PartView->RenderPictureNow();
    }
}
BENCHMARK(TapeViewTransparentPicture)->Arg(1)->Arg(4)->Arg(16)->Arg(50)->Unit(benchmark::kMillisecond);

void SendBenchMouse(QWidget &w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(p), w.mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// The part view with contents at 16 ticks a pixel from bar 1 and track 1, shown.
TPartRoll &DragView(TTapeWindow &w)
{
    TSequenzerForm &form = w.Form();
    form.PartView->SetTransparent(true);
    form.SetZoom(w.Song->ppQTickerRes / 16.0);
    form.ScrollToBar(1);
    form.SetTopTrack(1);
    QApplication::processEvents();
    return *form.PartView;
}

void TapeViewPartDragFrame(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TPartRoll &view = DragView(w);
    for (int t = 2; t <= 5; ++t)
        if (TPart *part = w.Song->Track(t)->Parts->Count() > 0 ? w.Song->Track(t)->Parts->Part(0) : nullptr)
            part->Selected = true;
    const TRect box = view.PartBox(*w.Song->Track(2)->Parts->Part(0), 2);
    const QPoint from(box.Left + 6, box.Top + 8);
    SendBenchMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 7) % 400;
        SendBenchMouse(view, QEvent::MouseMove, from + QPoint(10 + dx, dx / 20), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Released at the press point: no edit.
    SendBenchMouse(view, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(TapeViewPartDragFrame)->Unit(benchmark::kMicrosecond);

void TapeViewPartMoveDrop(benchmark::State &state)
{
    TTapeWindow &w = Window();
    TPartRoll &view = DragView(w);
    view.DeselectAllParts(true);
    TPart &part = *w.Song->Track(2)->Parts->Part(0);
    part.Selected = true;
    const int32_t bar = int32_t(w.Song->TaktArtList.BarLengthTicks(1) / view.TicksPerPixel);
    bool back = false;
    for (auto _ : state) {
        const TRect box = view.PartBox(part, 2);
        const QPoint from(box.Left + 6, box.Top + 8);
        const QPoint to = from + QPoint(back ? -bar : bar, 0);
        SendBenchMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        SendBenchMouse(view, QEvent::MouseMove, from + (to - from) / 2, Qt::NoButton, Qt::LeftButton);
        SendBenchMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        SendBenchMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        back = !back;
    }
    w.Song->UndoStore.Clear();
}
BENCHMARK(TapeViewPartMoveDrop)->Unit(benchmark::kMillisecond);

}  // namespace
