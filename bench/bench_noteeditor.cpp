// The note editor's grid form at 1920 x 1080 on the orchestral song (480
// ticks a quarter), the part with the most notes, every window painted as on
// the screen:
//
// NoteEditorOpen: the part loaded into the form (tabs, top row, start bar,
// grid, ruler and keyboard column) and painted. Goal: under 16 ms.
// NoteEditorScrollStep: the horizontal scroll bar one bar on, the grid and
// the ruler following, painted. Goal: under 8 ms per frame at worst.
// NoteEditorZoomStep: one Ctrl wheel notch over the grid (grid and ruler
// zoomed, the bar under the pointer kept), painted. Goal: under 8 ms.
#include "benchapp.h"
#include "controls/alscrollbar.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "sequencer/keygrid.h"
#include "sequencer/keyroll.h"
#include "sequencer/multigridform.h"
#include "sequencer/notegridundo.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class TNoteEditorBenchHost : public TNoteEditorHost {
public:
    explicit TNoteEditorBenchHost(TTapeSong &song) : song_(song), library_(CreateGMInstrLib("", "bench.lbr")) {}
    const TInstrLib *Library() const override { return library_.get(); }
    void ReplacePartNotes(uint8_t, int track, TPart &part, TNoteList newNotes, TNoteList oldNotes) override
    {
        if (auto record = ::ReplacePartNotes(song_, track, part, newNotes, oldNotes))
            song_.UndoStore.Push(std::move(record));
    }
    void DoPartNoteEdit(int action, uint8_t, int track, TPart &part, TNoteList list) override
    {
        auto record = action == neInsert ? ::ReplacePartNotes(song_, track, part, list, {})
                                         : ::ReplacePartNotes(song_, track, part, {}, list);
        if (record)
            song_.UndoStore.Push(std::move(record));
    }

private:
    TTapeSong &song_;
    std::unique_ptr<TInstrLib> library_;
};

struct TNoteEditorBenchSetup {
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TNoteEditorBenchHost> Host;
    std::unique_ptr<QWidget> Window;
    TMultiGridForm *Form = nullptr;
    TPart *Part = nullptr;
    int TrackNr = -1;

    void Paint()
    {
        Form->VisibleGrid().RenderPictureNow();
        Form->Ruler().RenderPictureNow();
        if (Form->KeyView())
            Form->KeyColumn().RenderPictureNow();
        QApplication::processEvents();
    }
    void Load()
    {
        double zoom = Song->ppQTickerRes / 24.0;
        Form->Load(Song.get(), TrackNr, Part, zoom, Part->PartStart, false);
    }
};

TNoteEditorBenchSetup &NoteEditorBenchSong()
{
    static TNoteEditorBenchSetup *setup = [] {
        EnsureBenchApplication();
        auto *s = new TNoteEditorBenchSetup;
        TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
        s->Song = std::move(opened.Song);
        TTapeSong &song = *s->Song;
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
        song.SelectedParts.ClearItems();
        song.SelectedParts.Add(std::make_unique<TSelListObject>(s->TrackNr, s->Part));
        s->Host = std::make_unique<TNoteEditorBenchHost>(song);
        s->Window = std::make_unique<QWidget>();
        s->Window->resize(1920, 1080);
        s->Form = new TMultiGridForm(s->Window.get(), *s->Host);
        s->Form->setGeometry(0, 0, 1920, 1080);
        s->Window->show();
        s->Load();
        s->Paint();
        return s;
    }();
    return *setup;
}

void NoteEditorOpen(benchmark::State &state)
{
    TNoteEditorBenchSetup &s = NoteEditorBenchSong();
    for (auto _ : state) {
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
    for (auto _ : state) {
        bar.SetPosition(bar.Position() >= first + 40 ? first : bar.Position() + 1);
        s.Paint();
    }
}
BENCHMARK(NoteEditorScrollStep)->Unit(benchmark::kMillisecond);

void NoteEditorZoomStep(benchmark::State &state)
{
    TNoteEditorBenchSetup &s = NoteEditorBenchSong();
    TFirstGridWindow &grid = s.Form->VisibleGrid();
    const QPoint at = s.Form->mapToGlobal(grid.geometry().center());
    bool in = true;
    for (auto _ : state) {
        s.Form->MouseWheel(in ? 1 : -1, at, Qt::ControlModifier);
        in = !in;
        s.Paint();
    }
}
BENCHMARK(NoteEditorZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace
