// The whole note editor (piano-roll form over the controller form with its
// velocity lane) at 1920 x 1080 on the orchestral song (480 ticks a
// quarter), the part with the most notes, every window painted as on the
// screen:
//
// NoteEditorOpen: the part opened in the editor (tabs, top row, start bar,
// grid, ruler, keyboard column and lane) and painted. Goal: under 16 ms.
// NoteEditorScrollStep: the horizontal scroll bar one bar on, the grid, the
// ruler and the lane following, painted. Goal: under 8 ms per frame at worst.
// NoteEditorZoomStep: one Ctrl wheel notch over the grid (grid, ruler and
// lane zoomed, the bar under the pointer kept), painted. Goal: under 8 ms.
#include "benchapp.h"
#include "controls/sliders/alscrollbar.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "sequencer/noteeditor/ctrlroll.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "sequencer/noteeditor/keygrid.h"
#include "sequencer/tapeviewstate.h"
#include "sequencer/noteeditor/keyroll.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Stands between the editor and the song: note edits are turned into undo records on the song's
// own undo store. The song is held by reference and must outlive the host.
class TNoteEditorBenchHost : public TNoteEditorHost {
public:
    explicit TNoteEditorBenchHost(TTapeSong &song) : song_(song), library_(CreateGMInstrLib("", "bench.lbr")) {}
    const TInstrLib *Library() const override { return library_.get(); }
    void ReplacePartNotes(uint8_t, int track, const TPart &part, TNoteList newNotes, TNoteList oldNotes) override
    {
        // The leading :: calls the free function; without it the name would find this method. It
        // may return no record, and then nothing is pushed.
        if (auto record = ::ReplacePartNotes(song_, track, part, newNotes, oldNotes))
            song_.UndoStore.Push(std::move(record));
    }
    void DoPartNoteEdit(int action, uint8_t, int track, const TPart &part, TNoteList list) override
    {
        // An insert passes the list as the new notes with no old ones. Any other action passes it
        // as the old notes with no new ones, which removes them.
        auto record = action == neInsert ? ::ReplacePartNotes(song_, track, part, list, {})
                                         : ::ReplacePartNotes(song_, track, part, {}, list);
        if (record)
            song_.UndoStore.Push(std::move(record));
    }

private:
    TTapeSong &song_;
    std::unique_ptr<TInstrLib> library_;
};

// Song, Host and Window are owned here. Editor belongs to Window as its Qt parent, and Part points
// into the song, so both are plain pointers.
struct TNoteEditorBenchSetup {
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TNoteEditorBenchHost> Host;
    std::unique_ptr<QWidget> Window;
    TEditorForm *Editor = nullptr;
    TMultiGridForm *Form = nullptr;
    TPart *Part = nullptr;
    int TrackNr = -1;

    // Renders the picture of each window directly instead of waiting for paint events, then lets
    // the event loop deliver what is pending. The keyboard column and the controller lane are
    // optional and are skipped when absent. Form must be set before the first call.
    void Paint()
    {
        Form->VisibleGrid().RenderPictureNow();
        Form->Ruler().RenderPictureNow();
        if (Form->KeyView())
            Form->KeyColumn().RenderPictureNow();
        if (Editor->CtrlForm())
            Editor->CtrlForm()->Lane().RenderPictureNow();
        QApplication::processEvents();
    }
    void Load() { Editor->SetSong(Song.get(), Part->PartStart, -1, -1, false); }
};

// Built on the first call and shared by the three benchmarks, so each starts from the scroll
// position and zoom the one before it left. The setup is never deleted, so its widgets are not
// torn down among the static objects at exit.
TNoteEditorBenchSetup &NoteEditorBenchSong()
{
    static TNoteEditorBenchSetup *setup = [] {
        EnsureBenchApplication();
        auto *s = new TNoteEditorBenchSetup;
        TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
        s->Song = std::move(opened.Song);
        TTapeSong &song = *s->Song;
        // Starting at -1 lets even an empty note list be chosen. The strict comparison keeps the
        // first of equals: with counts of 120, 300 and 300 the second part wins.
        int most = -1;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; song.Track(t) && i < song.Track(t)->Parts->Count(); ++i) {
                TPart *part = song.Track(t)->Parts->Part(i);
                if (part->Notes && part->Notes->Count() > most) {
                    most = part->Notes->Count();
                    s->Part = part;
                    s->TrackNr = t;
                }
            }
        song.Track(s->TrackNr)->TrackType = 2;
        // The chosen part becomes the only selected one.
        song.SelectedParts.ClearItems();
        song.SelectedParts.Add(std::make_unique<TSelListObject>(s->TrackNr, s->Part));
        s->Host = std::make_unique<TNoteEditorBenchHost>(song);
        s->Window = std::make_unique<QWidget>();
        s->Window->resize(1920, 1080);
        CurrentTrackNr(song.ViewState) = s->TrackNr;
        // The view state stores the part by its index, so the index is found again by comparing
        // pointers.
        for (int i = 0; i < song.Track(s->TrackNr)->Parts->Count(); ++i)
            if (song.Track(s->TrackNr)->Parts->Part(i) == s->Part)
                CurrentPartIndex(song.ViewState) = i;
        song.ViewState.Byte3 = 1;   // the controller lanes open
        s->Editor = new TEditorForm(s->Window.get(), *s->Host);
        s->Editor->setGeometry(0, 0, 1920, 1080);
        s->Window->show();
        s->Load();
        // Fetched after the song is loaded and before Paint, which works through this pointer.
        s->Form = s->Editor->GridForm();
        s->Paint();
        return s;
    }();
    return *setup;
}

void NoteEditorOpen(benchmark::State &state)
{
    TNoteEditorBenchSetup &s = NoteEditorBenchSong();
    for (auto _ : state) {
        // Resets the scroll position kept on the track, so that one left by an earlier pass or
        // benchmark does not carry over into this opening.
        s.Song->Track(s.TrackNr)->GridScrollPos = -1;
        s.Load();
        s.Paint();
    }
}
BENCHMARK(NoteEditorOpen)->Unit(benchmark::kMillisecond);

void NoteEditorScrollStep(benchmark::State &state)
{
    TNoteEditorBenchSetup &s = NoteEditorBenchSong();
    TALScrollBar &bar = s.Form->HorzScrollbar();
    const int first = bar.Position();
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Goes one bar on until 40 past the start, then jumps back: from 5 it runs up to 45 and
        // returns to 5. The jump is timed like any other step and can be the worst one.
        bar.SetPosition(bar.Position() >= first + 40 ? first : bar.Position() + 1);
        s.Paint();
        // The benchmark itself reports an average, which would hide a single slow frame, so the
        // longest step is kept as a counter of its own.
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(NoteEditorScrollStep)->Unit(benchmark::kMillisecond);

void NoteEditorZoomStep(benchmark::State &state)
{
    TNoteEditorBenchSetup &s = NoteEditorBenchSong();
    TFirstGridWindow &grid = s.Form->VisibleGrid();
    // The middle of the grid in screen coordinates, taken once so that every notch zooms about the
    // same point.
    const QPoint at = s.Form->mapToGlobal(grid.geometry().center());
    bool in = true;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // In and out alternate, so the zoom does not drift towards a limit however many passes
        // run. The reported time is the mean of both directions.
        s.Editor->MouseWheel(in ? 1 : -1, at, Qt::ControlModifier);
        in = !in;
        s.Paint();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(NoteEditorZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace
