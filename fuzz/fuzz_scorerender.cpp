// Imports a standard MIDI file, or reads a song's text form as the program
// opens it, and lays out and paints its whole score on the recording
// surface, as `songtool render` does: whatever the file holds, the engine may
// only lay out and paint, within the paper. A long score is laid out and
// painted through its third page.
//
// Input: one selector byte (bit 0: a karaoke file, bit 1: a song's text
// form), then the file. The seeds in corpus/fuzz_scorerender/ are those of
// fuzz_smf (the MIDI fixtures of tests/midifiles/data with a selector byte in
// front) and songs with ticks at the edges of the bounds (tools/fuzzseeds).
#include "document/files/songbounds.h"
#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>

namespace {

// Text measured at fixed sizes: the fonts installed play no part.
class TFuzzRecording : public TRecording_Canvas {
public:
    int32_t TextWidth(std::string_view text) override { return 10 * int32_t(text.size()); }
    int32_t TextHeight(std::string_view) override { return 20; }
};

// The song's text form read and checked as the program's open path does;
// false for a song it refuses.
bool ReadSongText(TTapeSong &song, const uint8_t *data, size_t size)
{
    song.DataVersion = SongDataVersion;
    song.SubVersion = 0;
    song.DecVersion = 0;
    song.SaveFormat = 5;
    try {
        const std::string_view text(reinterpret_cast<const char *>(data), size);
        ReadSongTextLines(song, SplitTextLines(text), "fuzz.tsn");
        CheckSongWithinLastBar(song, "fuzz.tsn");
    } catch (const SonaviaError &) {
        return false;
    }
    SetUpRecordTrack(*song.Track(1));
    song.MakeResolutionCurrent();
    return true;
}

}  // namespace

// The painters measure with the program's fonts: a GUI application without a
// display.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    TTapeSong song("fuzz.mid");
    if (data[0] & 2) {
        if (!ReadSongText(song, data + 1, size - 1))
            return 0;
    } else {
        TSmfImportOptions options;
        options.Read.KaraokeFile = (data[0] & 1) != 0;
        TSmfImport reader(song, options, nullptr);
        if (!reader.ImportMemory(std::span<const uint8_t>(data + 1, size - 1)).Ok())
            return 0;
    }
    TScoreData *score = nullptr;
    try {
        song.EnsureScoreData();
        score = song.GetScoreData(0);
    } catch (const std::exception &) {
        return 0;   // an arrangement the song cannot build is refused with a message
    }
    if (!score)
        return 0;
    TFuzzRecording measure, canvas;
    const bool whole = score->FieldList->TotalBars() <= 200;
    TScorePages pages(song, *score, 96, measure, nullptr,
                      whole ? TScorePages::TFill::Whole : TScorePages::TFill::FirstPageFirst);
    if (!whole)
        pages.LayOutThroughPage(3);
    const int last = whole ? pages.PageCount() : std::min(3, pages.PageCount());
    if (last < 1)
        abort();
    const int32_t width = pages.PageWidthPixels(), height = pages.PageHeightPixels();
    pages.PaintPages(
        1, last, [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int) {
            // Nothing is painted off the paper.
            const TRect box = canvas.InkBox();
            if (box.Right > box.Left && (box.Left < -width || box.Right > 2 * width || box.Top < -height ||
                                   box.Bottom > 2 * height))
                abort();
            canvas.Clear();
        });
    return 0;
}
