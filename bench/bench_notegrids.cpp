// The note grids at 1920 x 1080: the key grid, the drum grid and the
// velocity lane on the densest part of the orchestral song (480 ticks a
// quarter) and on a part of 20,000 notes, every frame painted as on the
// screen:
//
// NoteGridScrollStep/<grid>/<part>: the view one bar on and painted
// (grid 0 key grid, 1 drum grid, 2 lane; part 0 orchestral, 1 the 20,000 notes).
// NoteGridZoomStep/<grid>/<part>: one wheel step of zoom and painted.
// NoteGridDragFrame/<part>: a move drag's pointer step with its ghosts shown.
// NoteGridDrop/<part>: a drag of 32 marked notes dropped a sixteenth on,
// merged, recorded as an undo step and painted.
//
// Goals: a scroll or zoom frame under 8 ms, a drag frame under 1 ms, a drop
// with its push under 16 ms.
#include "benchapp.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "foundation/tickresolution.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Times scrolling, zooming, dragging and dropping in the note grids on two songs. Each song is
// opened or generated once and kept with its grids for the rest of the run, so the benchmarks
// share these grids and whatever state the last one left. That is why a benchmark first shows the
// grid it needs and puts it at a known bar, then times a change together with the rendering and
// event handling that follow. Edits reported to the owner class go into the song and leave an undo
// record, and the drop benchmark pops a record after each drop to restore the notes.
class TGridBenchOwner : public TNoteGridOwner {
public:
    explicit TGridBenchOwner(TTapeSong &song) : song_(song), library_(CreateGMInstrLib("", "bench.lbr")) {}
    const TInstrLib *Library() const override { return library_.get(); }
    void ScrollToBar(int32_t) override {}
    void ScrollToRow(int32_t) override {}
    void ReplaceNotes(uint8_t, int track, TNoteList newNotes, TNoteList oldNotes, const TPart *part) override
    {
        // Only an edit that yields a record is pushed; a null result leaves the undo store as it
        // was.
        if (auto record = ReplacePartNotes(song_, track, *part, newNotes, oldNotes))
            song_.UndoStore.Push(std::move(record));
    }
    void NoteEdit(int action, uint8_t, bool, TNoteList list, const TPart *part, int track) override
    {
        // An insert replaces nothing by the list; every other action counts as a deletion and
        // replaces the list by nothing.
        auto record = action == neInsert ? ReplacePartNotes(song_, track, *part, list, {})
                                         : ReplacePartNotes(song_, track, *part, {}, list);
        if (record)
            song_.UndoStore.Push(std::move(record));
    }

private:
    TTapeSong &song_;
    std::unique_ptr<TInstrLib> library_;
};

// One song shown in the three grids of 1920 x 1080.
struct TGridWindows {
    // The part must belong to the song passed in. Moving the unique_ptr hands over ownership but
    // leaves the song where it is, so the part pointer stays valid; the parameter is empty
    // afterwards, so the body uses the member Song.
    explicit TGridWindows(std::unique_ptr<TTapeSong> song, int trackNr, TPart *part) : Song(std::move(song))
    {
        TickerResolution.SetPPQ(Song->ppQTickerRes);
        Owner = std::make_unique<TGridBenchOwner>(*Song);
        Window = std::make_unique<QWidget>();
        Window->resize(1920, 1080);
        const double zoom = Song->ppQTickerRes / 24.0;
        Keys = std::make_unique<TMultiGrid>(Window.get(), 8);
        Drums = std::make_unique<TDrumGrid>(Window.get(), 14);
        Lane = std::make_unique<TCtrlRoll>(Window.get());
        for (TFirstGridWindow *grid : Grids()) {
            // All three grids cover the same rectangle, so a benchmark has to call Show to bring
            // up the one it measures.
            grid->setGeometry(0, 0, 1920, 1080);
            grid->SetOwner(Owner.get());
            grid->SetPart(Song.get(), trackNr, part, zoom, 40, 127);
        }
        Window->show();
        // Handles the events of the first showing here, so that they do not fall into the first
        // timed frame.
        QApplication::processEvents();
        Part = part;
        TrackNr = trackNr;
    }
    std::vector<TFirstGridWindow *> Grids() { return {Keys.get(), Drums.get(), Lane.get()}; }
    TFirstGridWindow &Grid(int64_t index) { return *Grids()[size_t(index)]; }
    void Show(int64_t index)
    {
        for (size_t i = 0; i < 3; ++i)
            Grids()[i]->setVisible(int64_t(i) == index);
    }

    // Members are destroyed from last to first: the grids go before the window that is their Qt
    // parent, which would otherwise delete them a second time, and the owner goes before the song
    // it refers to.
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TGridBenchOwner> Owner;
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TMultiGrid> Keys;
    std::unique_ptr<TDrumGrid> Drums;
    std::unique_ptr<TCtrlRoll> Lane;
    TPart *Part = nullptr;
    int TrackNr = -1;
};

// The orchestral song's part with the most notes, its track on the drum kit
// so that the drum grid shows its notes too.
TGridWindows &Orchestral()
{
    // Built on the first call and never deleted, so no widget is destroyed at program exit after
    // the application object has gone.
    static TGridWindows *windows = [] {
        EnsureBenchApplication();
        TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
        TTapeSong &song = *opened.Song;
        TPart *best = nullptr;
        // Starting at -1 lets even a part with an empty note list be chosen; among parts with
        // equal counts the first one found stays.
        int bestTrack = -1, most = -1;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; song.Track(t) && i < song.Track(t)->Parts->Count(); ++i) {
                TPart *part = song.Track(t)->Parts->Part(i);
                if (part->Notes && part->Notes->Count() > most) {
                    most = part->Notes->Count();
                    best = part;
                    bestTrack = t;
                }
            }
        return new TGridWindows(std::move(opened.Song), bestTrack, best);
    }();
    return *windows;
}

// One part of 500 bars with 20,000 notes of random keys and lengths.
TGridWindows &Dense()
{
    static TGridWindows *windows = [] {
        EnsureBenchApplication();
        auto song = std::make_unique<TTapeSong>("dense");
        TickerResolution.SetPPQ(480);
        song->ppQTickerRes = 480;
        song->TaktArtList.RecalcTicks(480);
        song->TaktArtList.ResetFrom(0, 4, 4);
        TTrackHeader &track = *song->Track(1);
        const auto drums = TInstrDef::CreateDrums();
        track.Setup("Dense", 2, 0, 0, 100, 0, drums.get(), true);
        int index = -1;
        TPart *part = track.CreatePart("D", 0, song->TaktArtList.BarToTick(501) - 1, 2, 4, 0, index);
        // The fixed seed gives the same keys and lengths on every run, which keeps the timings
        // comparable.
        std::mt19937 random(7);
        const int32_t length = part->PartEnd - part->PartStart + 1;
        for (int i = 0; i < 20000; ++i) {
            // Spreads the starts evenly and in rising order. In a part of 960,000 ticks they lie
            // about 48 ticks apart, and the 2,000 ticks held back leave room for the last note, as
            // a length is at most 229. The product reaches about 19 billion, hence the 64-bit
            // step.
            const int32_t start = int32_t(int64_t(i) * (length - 2000) / 20000);
            const uint8_t key = uint8_t(35 + random() % 50);
            InsertNoteRecord(*song, *part, TNoteMsg(key, 90, 0, start, 30 + int32_t(random() % 200), 0, nullptr, -1));
        }
        // Drops the history of the setup, so that whatever NoteGridDrop pops was pushed after the
        // part was filled.
        song->UndoStore.Clear();
        return new TGridWindows(std::move(song), 1, part);
    }();
    return *windows;
}

TGridWindows &Windows(int64_t part)
{
    return part == 0 ? Orchestral() : Dense();
}

void NoteGridScrollStep(benchmark::State &state)
{
    TGridWindows &w = Windows(state.range(1));
    w.Show(state.range(0));
    TFirstGridWindow &grid = w.Grid(state.range(0));
    const int32_t first = w.Part->StartTaktNr + 1;
    int32_t bar = first;
    for (auto _ : state) {
        // Walks from the second bar of the range to the 41st, then jumps back to the first, so
        // long runs stay in the same 41 bars.
        bar = bar >= first + 40 ? first : bar + 1;
        grid.SetStartBar(bar);
        grid.RenderPictureNow();
        QApplication::processEvents();
    }
}
BENCHMARK(NoteGridScrollStep)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void NoteGridZoomStep(benchmark::State &state)
{
    TGridWindows &w = Windows(state.range(1));
    w.Show(state.range(0));
    TFirstGridWindow &grid = w.Grid(state.range(0));
    grid.SetStartBar(w.Part->StartTaktNr + 1);
    const double q = w.Song->ppQTickerRes;
    bool in = true;
    for (auto _ : state) {
        // Switches between two values instead of zooming on and on: at 480 ticks a quarter 17.6
        // and 20, starting with 17.6. Every step is thus a real change.
        grid.SetZoom(q / 24 + (in ? -q / 200 : 0));
        in = !in;
        grid.RenderPictureNow();
        QApplication::processEvents();
    }
}
BENCHMARK(NoteGridZoomStep)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void SendPointer(QWidget &w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    // sendEvent calls the widget's handler directly, so the pointer step has been handled when
    // this function returns.
    QMouseEvent event(type, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Marks the first notes that start in view.
void MarkNotesInView(TKeyGrid &grid, int count)
{
    // Marks left by an earlier step or benchmark would otherwise add to the count.
    grid.UnmarkAll(false);
    int marked = 0;
    for (const TNoteSpan &s : grid.Spans().All()) {
        // Span starts count from the start of the part, while ColumnOf is given a song tick, so
        // the part's start is added first.
        if (grid.ColumnOf(int64_t(grid.PartStartTick()) + s.Start) < 100)
            continue;
        grid.MarkNote(s.Start, s.End, s.Key, s.Velocity);
        // Fewer notes are marked when the spans run out first. The count must be at least 1: with
        // 0 this test never holds and every remaining note would be marked.
        if (++marked == count)
            break;
    }
}

void NoteGridDragFrame(benchmark::State &state)
{
    TGridWindows &w = Windows(state.range(0));
    w.Show(0);
    TKeyGrid &grid = *w.Keys;
    grid.SetStartBar(w.Part->StartTaktNr + 1);
    grid.SetTopRow(20);
    MarkNotesInView(grid, 32);
    const std::vector<TGridMark> marks = grid.MarkedNotes();
    if (marks.empty()) {
        state.SkipWithError("no notes in view");
        return;
    }
    // Aims just inside the first marked note. Rows count down from key 127, so with top row 20 a
    // note of key 60 lies in row 47 of the view, and the pointer goes 2 pixels below that row's
    // upper edge.
    const QPoint down(grid.ColumnOf(int64_t(grid.PartStartTick()) + marks[0].Start) + 1,
                      (127 - marks[0].Key - grid.TopRow) * grid.RowHeight + 2);
    SendPointer(grid, QEvent::MouseButtonPress, down, Qt::LeftButton);
    // Calls the hold timer's tick by hand, so that the benchmark need not wait for the timer after
    // the press.
    grid.TimerTick(HoldTimerId);
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Cycles through 40 offsets from the press point: step 1 is 3 right and 8 down, step 5 is
        // 15 right and 0 down, step 39 is 117 right and 32 down. Successive offsets always differ,
        // so no move repeats the last position.
        step = (step + 1) % 40;
        SendPointer(grid, QEvent::MouseMove, down + QPoint(step * 3, (step % 5) * 8), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Releases at the press point, so the drag ends with no offset and the button is up for the
    // benchmarks that follow.
    SendPointer(grid, QEvent::MouseButtonRelease, down, Qt::NoButton);
    QApplication::processEvents();
}
BENCHMARK(NoteGridDragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void NoteGridDrop(benchmark::State &state)
{
    TGridWindows &w = Windows(state.range(0));
    w.Show(0);
    TKeyGrid &grid = *w.Keys;
    grid.SetStartBar(w.Part->StartTaktNr + 1);
    const int32_t sixteenth = w.Song->ppQTickerRes / 4;
    for (auto _ : state) {
        // Marking is kept out of the time; it has to be done anew for each drop, as the notes have
        // been changed and restored since.
        state.PauseTiming();
        MarkNotesInView(grid, 32);
        state.ResumeTiming();
        grid.MoveMarkedNotesBy(sixteenth, 0, true);
        grid.RenderPictureNow();
        QApplication::processEvents();
        state.PauseTiming();
        // Back to the song as it was.
        if (TUndoBasisObject *record = w.Song->UndoStore.PopUndo()) {
            ApplyUndoRecord(*record, *w.Song, *w.Song, true, {});
            // The undo changes the song behind the grid's back, so the grid has to be told before
            // the next notes are marked from its spans.
            grid.NotesChanged();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(NoteGridDrop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
