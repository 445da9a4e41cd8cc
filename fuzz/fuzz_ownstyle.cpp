// Feeds the program's own style files to the style reader as the band panel
// and the style maker load them. Whatever the bytes, reading may only refuse;
// a style it read is written, read again and written again, and the two
// writings must be the same bytes (what a save checks before it writes).
//
// Input: the file itself. The seeds in corpus/fuzz_ownstyle/ are styles
// written by the program's own writer (tools/fuzzseeds).
#include "foundation/errors.h"
#include "styles/model/stylefiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TChordRhythmTexts rhythms = {"1-", "1,3-", "1,2,3,4-", "1L-", "1,3L-"};
    std::unique_ptr<TStyleObject> style;
    try {
        style = StyleFromBytes(std::vector<uint8_t>(data, data + size), rhythms);
    } catch (const SonaviaError &) {
        return 0;
    }
    if (!style)
        return 0;
    const std::vector<uint8_t> written = StyleFileBytes(*style);
    std::unique_ptr<TStyleObject> again;
    try {
        again = StyleFromBytes(written, rhythms);
    } catch (const SonaviaError &error) {
        std::fprintf(stderr, "a written style does not read back: %s\n", error.what());
        abort();
    }
    if (!again || StyleFileBytes(*again) != written) {
        std::fprintf(stderr, "a written style reads back as another\n");
        abort();
    }
    return 0;
}
