// Reading graphic macro codes of 11 KB to 1.1 MB: the parse must take time
// in proportion to the length of the code.
#include "notation/macro.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A macro of n items, about 22 bytes each, mixing the kinds.
std::string MacroCode(int64_t items)
{
    std::string code = "Big@[m;mw=40;mh=30;mf=9;";
    for (int64_t i = 0; i < items; ++i) {
        const std::string n = std::to_string(i % 1000);
        switch (i % 4) {
        case 0: code += "<l;x=" + n + ";y=2;x=3;y=" + n + ";>"; break;
        case 1: code += "<r;x=0;y=0;x=" + n + ";y=9;bc=clRed;>"; break;
        case 2: code += "<t;x=1;y=1;ca=Fine;fn=Arial;fh=20;>"; break;
        default: code += "<b;x=0;y=0;x=9;y=9;x=90;y=" + n + ";>"; break;
        }
    }
    return code + "]";
}

void ParseMacroCode(benchmark::State &state)
{
    const std::string code = MacroCode(state.range(0));
    for (auto _ : state) {
        auto macro = TMacroObject::CreateFromCode(code);
        benchmark::DoNotOptimize(macro->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(code.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(ParseMacroCode)->RangeMultiplier(10)->Range(500, 50000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
