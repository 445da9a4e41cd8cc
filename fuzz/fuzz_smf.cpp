// Feeds the standard MIDI file import (RIFF wrapper, track chunks and the
// style-section chunk included), as the program opens a MIDI file. Whatever
// the bytes, the import may only report, and a refusal says why. A song it
// read makes the full round trip of the text form (its text read again gives
// the same text, what a text save checks before it writes), and it must write
// as a MIDI file (with its style sections) that reads again.
//
// Input: one selector byte (bit 0 off: notes, bit 1: controllers, bit 2:
// lyrics and chords, bit 3: meta events, bit 4: system exclusive, bit 5:
// lyric tabs, bit 6: write format 1), then the file. The seeds in
// corpus/fuzz_smf/ are the MIDI fixtures of tests/midifiles/data with a
// selector byte in front.
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "textform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    TSmfImportOptions options;
    options.Read.LoadNotes = !(selector & 1);
    options.Read.LoadCtrl = !(selector & 2);
    options.Read.LoadPrgChange = !(selector & 2);
    options.Read.LoadPitchWheel = !(selector & 2);
    options.Read.LoadLyrics = !(selector & 4);
    options.Read.LoadChords = !(selector & 4);
    options.Read.LoadMetaEvents = !(selector & 8);
    options.Read.LoadSysex = !(selector & 16);
    options.Read.LyricTabs = !(selector & 32);
    const int format = selector & 64 ? 1 : 0;

    TTapeSong song("fuzz.mid");
    TSmfImport reader(song, options, nullptr);
    int calls = 0;
    reader.OnProgress = [&](double fraction) {
        if (fraction < 0 || fraction > 1)
            abort();
        return ++calls < 1000;
    };
    const TSmfReadResult result = reader.ImportMemory(std::span<const uint8_t>(data + 1, size - 1));
    if (result.Refused && result.Messages.empty())
        abort();
    if (!result.Ok())
        return 0;

    const std::vector<std::string> text = TextForm(song);
    TTapeSong again("fuzz.tsn");
    ReadSongTextLines(again, text, "fuzz.tsn");
    SameText(text, TextForm(again));

    const std::vector<uint8_t> written = TSaveSMFObject(song).BuildFile(format, true);
    TTapeSong back("back.mid");
    TSmfReader reread(back, {});
    if (reread.ReadMemory(written).Refused)
        abort();
    return 0;
}
