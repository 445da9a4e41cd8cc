// Building and searching tick-sorted note collections of 10 000 to 1 000 000
// note events: appending in tick order, the bulk fill of the readers,
// inserting in random order, editing, walking by index, and the searches the
// editors and the score engine run on them. The First... benchmarks build a
// million events once in a fresh process each time: the first pass.
#include "freshprocess.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>

namespace {

// Event i lies at tick 10 i; events 2k and 2k + 1 are the note-on and the
// note-off of one note, the keys running through four octaves.
uint8_t KeyOf(int32_t tick) { return uint8_t(36 + (tick / 20) % 48); }

void AddNoteEvent(TMidiCounterColl &coll, int32_t tick)
{
    bool on = (tick / 10) % 2 == 0;
    coll.AddMsg(tick, on ? 0x90 : 0x80, KeyOf(tick), on ? 100 : 0, 0, nullptr);
}

std::vector<int32_t> ShuffledTicks(int64_t n)
{
    std::vector<int32_t> ticks(static_cast<size_t>(n));
    std::iota(ticks.begin(), ticks.end(), 0);
    for (auto &t : ticks)
        t *= 10;
    std::shuffle(ticks.begin(), ticks.end(), std::mt19937(42));
    return ticks;
}

void BuildInTickOrder(benchmark::State &state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        TMidiCounterColl coll;
        for (int64_t i = 0; i < n; ++i)
            AddNoteEvent(coll, int32_t(i * 10));
        benchmark::DoNotOptimize(coll.Count());
        state.PauseTiming();
        coll.ClearItems();   // freeing is not part of building
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// The readers' way: messages already in tick order, handed over at once.
void BulkFillInTickOrder(benchmark::State &state)
{
    const int64_t n = state.range(0);
    std::vector<TTimedMsg> msgs;
    msgs.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        int32_t tick = int32_t(i * 10);
        bool on = i % 2 == 0;
        msgs.push_back({tick, uint8_t(on ? 0x90 : 0x80), KeyOf(tick), uint8_t(on ? 100 : 0), 0});
    }
    for (auto _ : state) {
        TMidiCounterColl coll;
        coll.AddMsgsInTickOrder(msgs);
        benchmark::DoNotOptimize(coll.Count());
        state.PauseTiming();
        coll.ClearItems();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BuildInRandomOrder(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const std::vector<int32_t> ticks = ShuffledTicks(n);
    for (auto _ : state) {
        TMidiCounterColl coll;
        for (int32_t t : ticks)
            AddNoteEvent(coll, t);
        benchmark::DoNotOptimize(coll.Count());
        state.PauseTiming();
        coll.ClearItems();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// Inserts and deletes in the middle of a full collection, one after the other.
void EditInTheMiddle(benchmark::State &state)
{
    const int64_t n = state.range(0);
    TMidiCounterColl coll;
    for (int64_t i = 0; i < n; ++i)
        AddNoteEvent(coll, int32_t(i * 10));
    std::mt19937 rng(1);
    for (auto _ : state) {
        int32_t tick = int32_t(rng() % uint32_t(n)) * 10 + 5;
        coll.AddMsg(tick, 0xB0, 7, 100, 0, nullptr);
        coll.DeleteMsgsAt(tick, 0xB0, 7, -1);
    }
    state.SetComplexityN(n);
}

// n tick searches in a collection of n note events: n log n in all.
void SearchEveryTick(benchmark::State &state)
{
    const int64_t n = state.range(0);
    TMidiCounterColl coll;
    for (int64_t i = 0; i < n; ++i)
        AddNoteEvent(coll, int32_t(i * 10));
    const std::vector<int32_t> probes = ShuffledTicks(n);
    for (auto _ : state) {
        int64_t found = 0;
        for (int32_t t : probes) {
            TMidiCounter *entry = nullptr;
            int index = 0;
            found += coll.FindTick(t + 3, entry, index);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// Every entry by index, first to last, through a const collection.
void WalkByIndex(benchmark::State &state)
{
    const int64_t n = state.range(0);
    TMidiCounterColl coll;
    for (int64_t i = 0; i < n; ++i)
        AddNoteEvent(coll, int32_t(i * 10));
    const TMidiCounterColl &view = coll;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < view.Count(); ++i)
            sum += view.Item(i)->Tick;
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

// The message searches from a tick, forwards and backwards, and the notes
// sounding at a tick.
void SearchMessages(benchmark::State &state)
{
    const int64_t n = state.range(0);
    TMidiCounterColl coll;
    for (int64_t i = 0; i < n; ++i)
        AddNoteEvent(coll, int32_t(i * 10));
    std::mt19937 rng(2);
    std::vector<std::unique_ptr<TNoteMsg>> sounding;
    for (auto _ : state) {
        int32_t tick = int32_t(rng() % uint32_t(n)) * 10;
        TMidiMsg *msg = nullptr;
        int32_t at = 0;
        benchmark::DoNotOptimize(coll.FindNextMsg(0x80, -1, tick, msg, at));
        benchmark::DoNotOptimize(coll.FindPrevMsg(0x90, -1, tick, msg, at));
        benchmark::DoNotOptimize(coll.FindNoteAtTick(tick, KeyOf(tick), msg, msg, at, at));
    }
    state.SetComplexityN(n);
}

// Texts arriving in random order, as a reader of a damaged or foreign file
// may deliver them.
void BuildTextsInRandomOrder(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const std::vector<int32_t> ticks = ShuffledTicks(n);
    for (auto _ : state) {
        TStrCounterColl texts;
        for (int32_t t : ticks)
            texts.AddText(t, 0, "la", false);
        benchmark::DoNotOptimize(texts.Count());
        state.PauseTiming();
        texts.ClearItems();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

constexpr int64_t FirstPassEvents = 1'000'000;

template <class Build>
double TimeFirstBuild(Build build)
{
    TMidiCounterColl coll;
    const auto start = std::chrono::steady_clock::now();
    build(coll);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(coll.Count());
    return took.count();
}

const bool firstPassRegistered = [] {
    RegisterFreshProcessBenchmark("FirstBuildInTickOrder/1000000", [] {
        return TimeFirstBuild([](TMidiCounterColl &coll) {
            for (int64_t i = 0; i < FirstPassEvents; ++i)
                AddNoteEvent(coll, int32_t(i * 10));
        });
    }, FirstPassEvents);
    RegisterFreshProcessBenchmark("FirstBulkFillInTickOrder/1000000", [] {
        std::vector<TTimedMsg> msgs;
        msgs.reserve(size_t(FirstPassEvents));
        for (int64_t i = 0; i < FirstPassEvents; ++i) {
            const int32_t tick = int32_t(i * 10);
            const bool on = i % 2 == 0;
            msgs.push_back({tick, uint8_t(on ? 0x90 : 0x80), KeyOf(tick), uint8_t(on ? 100 : 0), 0});
        }
        return TimeFirstBuild([&](TMidiCounterColl &coll) { coll.AddMsgsInTickOrder(msgs); });
    }, FirstPassEvents);
    return true;
}();

}   // namespace

// A warm-up run first: the first build of a million events mostly measures the
// system handing out fresh memory.
BENCHMARK(BuildInTickOrder)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)->Complexity(benchmark::oN);
BENCHMARK(BulkFillInTickOrder)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)->Complexity(benchmark::oN);
BENCHMARK(BuildInRandomOrder)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)->Complexity(benchmark::oNLogN);
BENCHMARK(EditInTheMiddle)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oLogN);
BENCHMARK(SearchEveryTick)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(WalkByIndex)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(SearchMessages)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oLogN);
BENCHMARK(BuildTextsInRandomOrder)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.2)->Complexity(benchmark::oNLogN);
