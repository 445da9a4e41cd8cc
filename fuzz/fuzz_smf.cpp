// Feeds the standard MIDI file reader (RIFF wrapper, track chunks and the
// style-section chunk included). Whatever the bytes, the reader may only
// report; a song it read must write as a MIDI file (with its style sections)
// and that file must read again.
//
// Input: one selector byte (bit 0 off: notes, bit 1: controllers, bit 2:
// lyrics and chords, bit 3: meta events, bit 4: system exclusive, bit 5:
// lyric tabs, bit 6: write format 1), then the file. The seeds in
// corpus/fuzz_smf/ are the MIDI fixtures of tests/midifiles/data with a
// selector byte in front.
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    TSmfReadOptions options;
    options.LoadNotes = !(selector & 1);
    options.LoadCtrl = !(selector & 2);
    options.LoadPrgChange = !(selector & 2);
    options.LoadPitchWheel = !(selector & 2);
    options.LoadLyrics = !(selector & 4);
    options.LoadChords = !(selector & 4);
    options.LoadMetaEvents = !(selector & 8);
    options.LoadSysex = !(selector & 16);
    options.LyricTabs = !(selector & 32);
    const int format = selector & 64 ? 1 : 0;

    TTapeSong song("fuzz.mid");
    TSmfReader reader(song, options);
    int calls = 0;
    reader.OnProgress = [&](double fraction) {
        if (fraction < 0 || fraction > 1)
            abort();
        return ++calls < 1000;
    };
    const TSmfReadResult result = reader.ReadMemory(std::span<const uint8_t>(data + 1, size - 1));
    if (!result.Ok())
        return 0;

    const std::vector<uint8_t> written = TSaveSMFObject(song).BuildFile(format, true);
    TTapeSong back("back.mid");
    TSmfReader again(back, {});
    if (again.ReadMemory(written).Refused)
        abort();
    return 0;
}
