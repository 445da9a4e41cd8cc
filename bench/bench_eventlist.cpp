// The event list on the orchestral song (36 tracks) with every part selected:
//
// EventListBuildRows: the rows of every part and of the song's own lists.
// EventListNoteEdit: a note's velocity changed through one edit of the song,
// committed; the list rebuilds from the change report.
// EventListPaintScreen: a screen of rows (40) drawn into a picture.
// EventListDeleteRows: 1,000 selected rows deleted as one undo step (and the
// step undone outside the timing).
// EventListScrollerRelease: a controller row's value scroller released with a
// new value: the change applied as one edit, the rows rebuilt, the row made
// current again and the tool panel filled.
//
// Goals: rows built within a frame (16 ms), the edit with the rebuild within
// a frame, a screen of rows within 4 ms, the scroller's release within a frame.
#include "benchapp.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/tickresolution.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrows.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "controls/sliders/scrollcomponent.h"
#include "song/events/collections.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace eventlistbench {

class TListHost : public TEventListHost {
public:
    bool IsSequencer() const override { return true; }
};

// The song with every part of every used track selected.
std::unique_ptr<TTapeSong> OrchestralSong()
{
    EnsureBenchApplication();
    TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
    std::unique_ptr<TTapeSong> song = std::move(opened.Song);
    TickerResolution.SetPPQ(song->ppQTickerRes);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song->Track(t) && !song->Track(t)->IsUnused() && i < song->Track(t)->Parts->Count(); ++i) {
            TPart *part = song->Track(t)->Parts->Part(i);
            part->Selected = true;
            song->SelectedParts.Add(std::make_unique<TSelListObject>(t, part));
        }
    return song;
}

void EventListBuildRows(benchmark::State &state)
{
    auto song = OrchestralSong();
    size_t rows = 0;
    for (auto _ : state) {
        TEventRows built = BuildEventRows(*song, AllEventFilters);
        rows = built.Rows.size();
        benchmark::DoNotOptimize(built.Rows.data());
    }
    state.counters["rows"] = double(rows);
}

void EventListNoteEdit(benchmark::State &state)
{
    auto song = OrchestralSong();
    TListHost host;
    TEventForm form(nullptr, host);
    form.resize(283, 700);
    form.SetSong(song.get());
    int track = 0, index = 0;
    TPart *part = nullptr;
    song->NextSelectedPart(track, index, part);
    TNoteList notes;
    const TMidiMsg *on = nullptr;
    int32_t tick = 0;
    part->Notes->FindNextMsg(0x90, -1, 0, on, tick);
    uint8_t velocity = on->Data2;
    for (auto _ : state) {
        velocity = velocity == 90 ? 91 : 90;
        TNoteList change;
        const TMidiMsg *off = nullptr;
        int32_t offTick = 0;
        part->Notes->FindNextMsg(0x80, on->Data1, tick + 1, off, offTick);
        change.push_back(std::make_unique<TNoteMsg>(on->Data1, velocity, 0, tick, offTick - tick, on->Flags, nullptr, 0));
        TSongEdit edit(*song, DoNoteListEdit(*song, 3, change, part, track));
        edit.Commit();
    }
    state.counters["rows"] = double(form.Rows().size());
}

void EventListPaintScreen(benchmark::State &state)
{
    auto song = OrchestralSong();
    const std::vector<TEditObj> rows = BuildEventRows(*song, AllEventFilters).Rows;
    TEventRowPainter painter;
    QImage image(278, 40 * TEventRowPainter::RowHeight, QImage::Format_ARGB32_Premultiplied);
    {
        TBitmap_Canvas canvas(&image);
        painter.Measure(canvas);
    }
    size_t first = rows.size() / 2;
    for (auto _ : state) {
        TBitmap_Canvas canvas(&image);
        for (size_t i = 0; i < 40; ++i) {
            const int32_t top = int32_t(i) * TEventRowPainter::RowHeight;
            painter.Paint(canvas, *song, rows[first + i], TRect{0, top, 278, top + TEventRowPainter::RowHeight},
                          i == 3, nullptr);
        }
    }
}

void EventListDeleteRows(benchmark::State &state)
{
    auto song = OrchestralSong();
    TListHost host;
    TEventForm form(nullptr, host);
    form.resize(283, 700);
    form.SetSong(song.get());
    for (auto _ : state) {
        std::vector<int> rows;
        for (int i = 0; i < 1000; ++i)
            rows.push_back(i * 13);
        form.SelectRows(rows, rows.front());
        form.BuildMultiUndoObject();
        state.PauseTiming();
        TUndoBasisObject *record = song->UndoStore.PopUndo();
        ApplyUndoRecord(*record, *song, *song, true, {}, nullptr);
        song->Changes.Publish(ChangeOfRecord(*song, *record, TSongChangeCause::Undo));
        state.ResumeTiming();
    }
}

void EventListScrollerRelease(benchmark::State &state)
{
    auto song = OrchestralSong();
    TListHost host;
    TEventForm form(nullptr, host);
    form.resize(283, 700);
    form.SetSong(song.get());
    int row = -1;
    for (size_t i = 0; i < form.Rows().size() && row < 0; ++i) {
        const TEditObj &r = form.Rows()[i];
        if (r.Kind == erChannel && r.Part && !r.FromNoteList && (r.Status & 0xF0) == 0xB0)
            row = int(i);
    }
    if (row < 0) {
        state.SkipWithError("no controller row");
        return;
    }
    form.SelectRows({row}, row);
    int value = form.ScrollFunction(0)->GetValue();
    for (auto _ : state) {
        value = value == 60 ? 61 : 60;
        form.ScrollFunction(0)->SetValue(value);
        form.ScrollerReleased(0);
    }
    state.counters["rows"] = double(form.Rows().size());
    state.counters["steps"] = double(song->UndoStore.UndoList().Count());
}

BENCHMARK(EventListBuildRows)->Unit(benchmark::kMillisecond);
BENCHMARK(EventListNoteEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(EventListPaintScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(EventListDeleteRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EventListScrollerRelease)->Unit(benchmark::kMillisecond);

}  // namespace eventlistbench
