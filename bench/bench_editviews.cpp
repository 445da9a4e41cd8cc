// One edit on the orchestral song (36 tracks) with every view open on it, each
// in a window of its own at 1920 x 1080, shown: the tape view with its score
// panel (the line editor), the note editor on the part with the most notes
// and the score view's page editor, each hearing the song's change reports.
// The rounds start once the page editor has laid the whole song out in idle
// time (while it still does, a round also holds one idle step):
//
// EditViewsVelocity: a note's velocity changed as the note editor changes it
// (one step through TSongEdit), committed; the views rebuild from the change
// report, then the event loop delivers what they left pending and paints.
// EditViewsNoteInserted: the same for a note inserted into the part (and
// deleted again on the next round).
//
// Argument 1: the tape view's event list open as well, on the edited part.
//
// Goal: the commit until every view has rebuilt and painted within a frame
// (16 ms) at the 90th percentile (counter p90_ms).
#include "benchapp.h"
#include "document/files/openanyfile.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "foundation/tickresolution.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/notegridundo.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapescorepanel.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace editviews {

class TTapeHost : public TTapeViewHost {
public:
    TTapeHost() : library_(CreateGMInstrLib("", "bench.lbr")) {}
    void UndoRedo(bool) override {}
    bool Playing() const override { return false; }
    int32_t PlayPosition() const override { return 0; }
    void LocatePlayer(int32_t) override {}
    void SendLoopStart(int32_t) override {}
    const TInstrLib *Library() const override { return library_.get(); }

private:
    std::unique_ptr<TInstrLib> library_;
};

// The note editor's host: the benchmark makes the edits itself.
class TNotesHost : public TNoteEditorHost {
public:
    explicit TNotesHost(const TInstrLib *library) : library_(library) {}
    const TInstrLib *Library() const override { return library_; }
    void ReplacePartNotes(uint8_t, int, const TPart &, TNoteList, TNoteList) override {}
    void DoPartNoteEdit(int, uint8_t, int, const TPart &, TNoteList) override {}

private:
    const TInstrLib *library_;
};

struct TAllViews {
    std::unique_ptr<TTapeSong> Song;
    TTapeHost TapeHost;
    std::unique_ptr<QWidget> TapeWindow;
    std::unique_ptr<TTapeView> Tape;
    std::unique_ptr<TBenchScoreFormHost> ScoreHost;
    std::unique_ptr<TScoreForm> Score;
    std::unique_ptr<TNotesHost> NotesHost;
    std::unique_ptr<QWidget> NotesWindow;
    TEditorForm *Notes = nullptr;
    TPart *Part = nullptr;
    int Track = -1;

    TAllViews()
    {
        EnsureBenchApplication();
        if (!RegisterBenchFonts())
            throw std::runtime_error("no music fonts");
        RegisterTapeScorePanel();
        RegisterEventListPanel();
        TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid");
        Song = std::move(opened.Song);
        TickerResolution.SetPPQ(Song->ppQTickerRes);
        Song->EnsureScoreData();
        FindFullestPart();
        OpenTapeView();
        OpenNoteEditor();
        OpenScoreView();
        QApplication::processEvents();
        // Settled as before a user's edit: the page editor lays the pages
        // after those in view out in idle time, a step at a time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        TScoreEditor *pages = Score->EditorForm()->PageEditor();
        while (pages && pages->Pages() && pages->Pages()->IdleWork()) {
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("the page editor's idle layout did not end");
            QApplication::processEvents();
        }
    }
    ~TAllViews()
    {
        NotesWindow.reset();
        Score.reset();
        Tape.reset();
        TapeWindow.reset();
    }

    void FindFullestPart()
    {
        int most = -1;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; Song->Track(t) && i < Song->Track(t)->Parts->Count(); ++i)
                if (TPart *part = Song->Track(t)->Parts->Part(i); part->Notes && part->Notes->Count() > most) {
                    most = part->Notes->Count();
                    Part = part;
                    Track = t;
                }
    }
    void OpenTapeView()
    {
        EventListOpen(Song->ViewState) = false;
        SplitOpen(Song->ViewState) = false;
        TapeWindow = std::make_unique<QWidget>();
        TapeWindow->resize(1920, 1080);
        Tape = std::make_unique<TTapeView>(TapeWindow.get(), TapeHost, *Song);
        Tape->resize(1920, 1080);
        TapeWindow->show();
        Tape->RestoreViewState(Song.get());
        Tape->ShowSplitView(skScore);
        if (!Tape->LowerPanel() || Tape->LowerPanel()->Number() != tpScore)
            throw std::runtime_error("the score panel did not open");
    }
    void OpenNoteEditor()
    {
        Song->SelectedParts.ClearItems();
        Song->SelectedParts.Add(std::make_unique<TSelListObject>(Track, Part));
        Part->Selected = true;
        CurrentTrackNr(Song->ViewState) = Track;
        CurrentPartIndex(Song->ViewState) = Song->Track(Track)->Parts->IndexOf(Part);
        NotesHost = std::make_unique<TNotesHost>(TapeHost.Library());
        NotesWindow = std::make_unique<QWidget>();
        NotesWindow->resize(1920, 1080);
        Notes = new TEditorForm(NotesWindow.get(), *NotesHost);
        Notes->setGeometry(0, 0, 1920, 1080);
        NotesWindow->show();
        Notes->SetSong(Song.get(), Part->PartStart, -1, -1, false);
        if (!Notes->GridForm())
            throw std::runtime_error("the note editor did not open");
    }
    void OpenScoreView()
    {
        ScoreHost = std::make_unique<TBenchScoreFormHost>(*Song);
        Score = std::make_unique<TScoreForm>(nullptr, ScoreHost.get(), 4);
        Score->resize(1920, 1080);
        Score->LayoutEditorForm(true);
        Score->SetSong(Song.get(), true, false);
        Score->show();
    }
    TMultiGridForm *Grid() const
    {
        return Notes->GridForm();
    }
    // A key no note of the part plays: an inserted note overlaps none.
    uint8_t UnusedKey() const
    {
        TNoteList notes;
        Grid()->GetPartNotes(notes);
        for (uint8_t key = 108; key > 21; --key)
            if (std::none_of(notes.begin(), notes.end(), [key](const auto &n) { return n->Key == key; }))
                return key;
        throw std::runtime_error("the part plays every key");
    }
    // The first note of the part in the note editor's list.
    std::unique_ptr<TNoteMsg> FirstNote() const
    {
        TNoteList notes;
        Grid()->GetPartNotes(notes);
        if (notes.empty())
            throw std::runtime_error("the part has no notes");
        return std::move(notes.front());
    }
};

TAllViews &Views()
{
    return BenchFixture<TAllViews>();
}

// The event list open beside the other views while the run lasts.
class TEventListShown {
public:
    TEventListShown(TAllViews &views, bool shown) : views_(views), shown_(shown)
    {
        if (shown_) {
            views_.Tape->ShowEventList(true, false);
            if (!views_.Tape->EventList())
                throw std::runtime_error("the event list did not open");
            QApplication::processEvents();
        }
    }
    ~TEventListShown()
    {
        if (shown_) {
            views_.Tape->HideEventList(true);
            QApplication::processEvents();
        }
    }

private:
    TAllViews &views_;
    bool shown_;
};

// The step committed as the note editor commits it, then the event loop run
// once: what it delivers includes the paints the rebuilt views asked for.
void CommitAndShow(TTapeSong &song, std::unique_ptr<TUndoBasisObject> record)
{
    if (!record)
        throw std::runtime_error("the edit changed nothing");
    TSongEdit edit(song, std::move(record));
    edit.Commit();
    QApplication::processEvents();
}

// The rounds' times, each from the edit's start until the views have painted.
class TRoundTimes {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    void Stop()
    {
        times_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count());
    }
    void Report(benchmark::State &state) const
    {
        if (!times_.empty()) {
            state.counters["median_ms"] = Percentile(times_, 0.5);
            state.counters["p90_ms"] = Percentile(times_, 0.9);
        }
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::vector<double> times_;
};

void RunVelocity(benchmark::State &state)
{
    TAllViews &v = Views();
    const TEventListShown eventList(v, state.range(0) != 0);
    auto note = v.FirstNote();
    const uint8_t velocities[2] = {uint8_t(note->Velocity == 40 ? 41 : 40), note->Velocity};
    int round = 0;
    TRoundTimes times;
    for (auto _ : state) {
        times.Start();
        TNoteList notes;
        notes.push_back(TNoteMsg::CreateCopy(*note));
        notes.front()->Velocity = velocities[round++ % 2];
        CommitAndShow(*v.Song, ChangePartNotes(*v.Song, v.Track, *v.Part, notes));
        times.Stop();
    }
    times.Report(state);
    v.Song->UndoStore.Clear();
}

void RunInsert(benchmark::State &state)
{
    TAllViews &v = Views();
    const TEventListShown eventList(v, state.range(0) != 0);
    auto note = v.FirstNote();
    note->Key = v.UnusedKey();
    bool inserted = false;
    TRoundTimes times;
    for (auto _ : state) {
        times.Start();
        TNoteList notes;
        notes.push_back(TNoteMsg::CreateCopy(*note));
        CommitAndShow(*v.Song, inserted ? ReplacePartNotes(*v.Song, v.Track, *v.Part, {}, notes)
                                        : ReplacePartNotes(*v.Song, v.Track, *v.Part, notes, {}));
        inserted = !inserted;
        times.Stop();
    }
    times.Report(state);
    v.Song->UndoStore.Clear();
}

}  // namespace editviews

static void EditViewsVelocity(benchmark::State &state)
{
    editviews::RunVelocity(state);
}

static void EditViewsNoteInserted(benchmark::State &state)
{
    editviews::RunInsert(state);
}

BENCHMARK(EditViewsVelocity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EditViewsNoteInserted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
