// Readers that consume a text from its front, on texts of 10 KB, 100 KB and
// 1 MB: the time per byte stays the same (linear complexity reported).
#include "foundation/midibytes.h"
#include "foundation/textfuncs.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/metalib.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// "F0 41 10 ..." groups of two hex digits and a blank, about n bytes.
std::string HexText(int64_t n)
{
    std::string text;
    text.reserve(size_t(n) + 3);
    for (int64_t i = 0; int64_t(text.size()) + 3 <= n; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        text += digits[(i / 16) % 16];
        text += digits[i % 16];
        text += ' ';
    }
    return text;
}

void Complexity(benchmark::internal::Benchmark *b)
{
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

void HexTextOfSysexData(benchmark::State &state)
{
    const std::string text = HexText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(HexTextToBytes(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(HexTextOfSysexData)->Apply(Complexity);

void SysexDefinitionElements(benchmark::State &state)
{
    const std::string text = HexText(state.range(0));
    for (auto _ : state) {
        TSysex sysex("Bench", text);
        benchmark::DoNotOptimize(sysex.Elements.Count());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(SysexDefinitionElements)->Apply(Complexity);

// A Metas.ini template: "7F[Byte]" per element.
void MetaEventTemplate(benchmark::State &state)
{
    std::string templateText;
    while (int64_t(templateText.size()) + 8 <= state.range(0))
        templateText += "7F[Byte]";
    for (auto _ : state)
        benchmark::DoNotOptimize(TMetaEvent::Create("Bench", 1, templateText)->Elements.Count());
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(MetaEventTemplate)->Apply(Complexity);

// The worst case of removing a text whose removals join new occurrences.
void RemoveNestedOccurrences(benchmark::State &state)
{
    const size_t half = size_t(state.range(0)) / 2;
    const std::string text = std::string(half, '(') + std::string(half, ')');
    for (auto _ : state)
        benchmark::DoNotOptimize(RemoveAllOf(text, "()"));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(RemoveNestedOccurrences)->Apply(Complexity);

} // namespace
