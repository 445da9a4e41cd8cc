// Commands on marked notes in the page editor on the orchestral file repeated
// three times (36 tracks), 2,000 notes marked over all of its tracks, the
// view 1200 x 800 at the printed size of a 96-dpi screen:
//   CommandAttribute2000   a note-head change of the marked notes: one undo
//                          step pushed, the touched lines of the pages in
//                          view laid out again (the others when shown or in
//                          idle time), the marks of the notes in view found
//                          and the view repainted
//   CommandStepMove2000    the marked notes one semitone up (then down), the
//                          same way
// Both with the argument 0 as the score opens (its first pages laid out, the
// rest in idle time) and 1 with the whole score laid out before each step
// (not timed), as after the idle time; "refilled" counts the lines the last
// step laid out again.
//   ...Parts               the same with the parts the step changes named
//                          to the pages, each with its song bars (the bars
//                          of its marked notes' starts and ends), before
//                          the step: only those parts' note indexes are
//                          brought up to date, each over its own bars
//   CommandStepMoveHeld    the song position one sixteenth on (then back)
//                          with a four-note chord held in step input
// Marking the notes again before each step is not timed, nor what the
// program's idle time does between two commands of a user: freeing the lines
// the step replaced and the undo record the store dropped (with 0, only that).
#include "benchapp.h"
#include "document/markedlist.h"
#include "engine/partnotes.h"
#include "engine/scorepages.h"
#include "document/song.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr size_t CommandBenchNotes = 2000;

struct TCommandBenchNote {
    int32_t Track, Part, Tick, Key, Staff;
    int32_t Off;   // the song tick of its note-off
};

struct TCommandBench {
    std::unique_ptr<TTapeSong> Song = ImportTiledOrchestralSong(3);
    TBenchScoreEditorHost Host{*Song};
    TScoreEditor Editor{nullptr, Host};
    std::vector<TCommandBenchNote> Notes;
    TCommandBench()
    {
        Editor.resize(1200, 800);
        Editor.SetSong(Song.get(), 0);
        Editor.SetZoom(96.0 / 600);
        const TPrintTrackList &staves = *Editor.Score()->PrintSection->PrintTrackList;
        // The first notes of every staff, round by round, until 2,000.
        std::vector<std::vector<TCommandBenchNote>> perStaff(size_t(staves.Count()));
        for (int s = 0; s < staves.Count(); ++s) {
            const int32_t track = staves.Track(s)->TrackNr;
            const TTrackHeader *header = Song->Track(track);
            for (int p = 0; header && p < header->Parts->Count(); ++p) {
                const TPart &part = *header->Parts->Part(p);
                for (int i = 0; i < part.Notes->Count() && perStaff[size_t(s)].size() < CommandBenchNotes; ++i) {
                    const TMidiCounter &c = *part.Notes->Counter(i);
                    for (int j = 0; j < c.Msgs.Count(); ++j)
                        if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data2 > 0) {
                            int32_t off = c.Tick;
                            NoteStartingIn(*part.Notes, c.Tick, c.Msgs.Msg(j)->Data1, off);
                            perStaff[size_t(s)].push_back(
                                {track, p, part.PartStart + c.Tick, c.Msgs.Msg(j)->Data1, s, part.PartStart + off});
                        }
                }
            }
        }
        for (size_t round = 0; Notes.size() < CommandBenchNotes; ++round) {
            bool any = false;
            for (const auto &staff : perStaff)
                if (round < staff.size() && Notes.size() < CommandBenchNotes) {
                    Notes.push_back(staff[round]);
                    any = true;
                }
            if (!any)
                break;
        }
        (void)Editor.Grab(1);
        std::map<std::pair<int32_t, int32_t>, TScorePages::TChangedPart> parts;
        for (const TCommandBenchNote &n : Notes) {
            int32_t from = 0, to = 0, barStart = 0;
            Song->TaktArtList.TickToBar(n.Tick, from, barStart);
            Song->TaktArtList.TickToBar(n.Off, to, barStart);
            auto [entry, added] = parts.try_emplace({n.Track, n.Part}, TScorePages::TChangedPart{n.Track, n.Part, from, to});
            entry->second.FromSongBar = std::min(entry->second.FromSongBar, from);
            entry->second.ToSongBar = std::max(entry->second.ToSongBar, to);
        }
        for (const auto &[key, part] : parts)
            ChangedParts.push_back(part);
    }
    // The parts of the marked notes, each with the song bars of its notes.
    std::vector<TScorePages::TChangedPart> ChangedParts;
    // The idle time before the next step: everything laid out (whole), or
    // only what the step left to free.
    void BetweenSteps(bool whole)
    {
        if (whole) {
            Editor.LayOutAll();
            return;
        }
        Song->UndoStore.FreeDropped();
        Editor.Pages()->LayOutMore(0);
    }
    void Mark(int keyOffset)
    {
        Editor.UnmarkAll(false);
        for (const TCommandBenchNote &n : Notes) {
            TScoreHitRec hit;
            hit.Track = n.Track;
            hit.PartIndex = n.Part;
            hit.Tick = hit.PositionKey = n.Tick;
            hit.Key = uint8_t(n.Key + keyOffset);
            hit.EditorE = n.Staff;
            auto item = std::make_unique<TMarkedNotenObj>(hit);
            item->Key = hit.Key;
            item->SourceTick = n.Tick;
            Editor.Selection().InsertMarked(std::move(item));
        }
    }
};

TCommandBench &SharedCommandBench()
{
    return BenchFixture<TCommandBench>();
}

void RunCommandAttribute2000(benchmark::State &state, bool nameParts)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TCommandBench &bench = SharedCommandBench();
    int head = 1;
    for (auto _ : state) {
        state.PauseTiming();
        bench.BetweenSteps(state.range(0) == 1);
        bench.Mark(0);
        state.ResumeTiming();
        if (nameParts)
            bench.Editor.Pages()->SetChangedParts(bench.ChangedParts);
        ApplyNoteAttribute(bench.Editor, 2, head);
        benchmark::DoNotOptimize(bench.Editor.Grab(1));
        head = head == 1 ? 2 : 1;
    }
    state.counters["marked"] = double(bench.Notes.size());
    state.counters["refilled"] = double(bench.Editor.Pages()->LinesRefilled());
}

void RunCommandStepMove2000(benchmark::State &state, bool nameParts)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TCommandBench &bench = SharedCommandBench();
    int offset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.BetweenSteps(state.range(0) == 1);
        bench.Mark(offset);
        state.ResumeTiming();
        const int direction = offset == 0 ? 1 : -1;
        if (nameParts)
            bench.Editor.Pages()->SetChangedParts(bench.ChangedParts);
        MoveMarkedVertical(bench.Editor, direction, 0);
        benchmark::DoNotOptimize(bench.Editor.Grab(1));
        offset += direction;
    }
    state.counters["marked"] = double(bench.Notes.size());
    state.counters["refilled"] = double(bench.Editor.Pages()->LinesRefilled());
}

void CommandAttribute2000(benchmark::State &state) { RunCommandAttribute2000(state, false); }
void CommandAttribute2000Parts(benchmark::State &state) { RunCommandAttribute2000(state, true); }
void CommandStepMove2000(benchmark::State &state) { RunCommandStepMove2000(state, false); }
void CommandStepMove2000Parts(benchmark::State &state) { RunCommandStepMove2000(state, true); }

void CommandStepMoveHeld(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TCommandBench &bench = SharedCommandBench();
    const TCommandBenchNote &at = bench.Notes.front();
    SetStepTarget(bench.Editor, at.Track, at.Staff);
    for (const int key : {60, 64, 67, 72})
        StepNote(bench.Editor, true, at.Tick, 90, key);
    const int32_t sixteenth = bench.Song->ppQTickerRes / 4;
    int step = 0;
    for (auto _ : state) {
        step = step == 0 ? 1 : 0;
        StepNotesTo(bench.Editor, at.Tick + (step + 1) * sixteenth);
        benchmark::DoNotOptimize(bench.Editor.Grab(1));
    }
    ResetStepInput(bench.Editor);
}

}  // namespace

// Laying the whole score out before each step takes seconds: a few steps.
BENCHMARK(CommandAttribute2000)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandAttribute2000)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandStepMove2000)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandStepMove2000)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandAttribute2000Parts)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandAttribute2000Parts)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandStepMove2000Parts)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandStepMove2000Parts)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandStepMoveHeld)->Unit(benchmark::kMillisecond);
