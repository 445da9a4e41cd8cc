// MIDI and MusicXML files that are legal or nearly so but ask for more than a
// song holds: fewer or more track chunks than declared, no header, formats
// that do not exist, a style chunk claiming four gigabytes, delta times that
// reach far beyond the song's last bar. Each opens with what it holds and a
// message saying what was left out, and its score lays out within the song's
// bars.
#include "songfiles/fixturesong.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/scoredata.h"
#include "song/maps/timesigmap.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Be16(uint16_t v)
{
    return {char(v >> 8), char(v)};
}

std::string HeaderChunk(uint16_t format, uint16_t tracks, uint16_t division = 96)
{
    return "MThd" + Be32(6) + Be16(format) + Be16(tracks) + Be16(division);
}

std::string TrackChunk(const std::string &events)
{
    return "MTrk" + Be32(uint32_t(events.size())) + events;
}

const std::string EndOfTrack("\x00\xFF\x2F\x00", 4);
// A quarter note C4 at the chunk's time.
const std::string Quarter("\x00\x90\x3C\x40\x60\x80\x3C\x00", 8);
// The largest delta time: 0x0FFFFFFF ticks.
const std::string FarDelta("\xFF\xFF\xFF\x7F", 4);
const std::string FarNote = FarDelta + std::string("\x90\x3C\x40\x60\x80\x3C\x00", 7);

std::string Repeated(const std::string &text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

struct THostileCase {
    const char *Name;
    std::string Bytes;
    const char *Says;   // a phrase of the message that says what was left out ("": none needed)
};

int PagesOf(TTapeSong &song)
{
    TScoreData *score = song.GetScoreData(0);
    if (!score)
        return 0;
    TFixedMetricsRecording measure;
    TScorePages pages(song, *score, 96, measure);
    return pages.PageCount();
}

TEST(HostileFiles, OpenWithWhatTheyHoldSayWhatWasLeftOutAndStayWithinTheSong)
{
    const THostileCase cases[] = {
        {"one of two declared track chunks", HeaderChunk(1, 2) + TrackChunk(Quarter + EndOfTrack),
         "declares 2 track chunks, but the file holds 1"},
        {"a header only", HeaderChunk(0, 1), "declares 1 track chunk, but the file holds 0"},
        {"a track chunk without a header", TrackChunk(Quarter + EndOfTrack), "no header chunk"},
        {"format 300", HeaderChunk(300, 1) + TrackChunk(Quarter + EndOfTrack), "format 300"},
        {"format 65535", HeaderChunk(65535, 1) + TrackChunk(Quarter + EndOfTrack), "format 65535"},
        {"65535 tracks declared, one present", HeaderChunk(1, 65535) + TrackChunk(Quarter + EndOfTrack),
         "declares 65535 track chunks, but the file holds 1"},
        {"a style chunk whose section claims 0xFFFFFFF0 bytes",
         HeaderChunk(0, 1) + TrackChunk(Quarter + EndOfTrack) + "CASM" + Be32(12) + "CSEG" + Be32(0xFFFFFFF0) +
             "Sdec",
         "claims 4294967280 bytes"},
        {"one delta time of 0x0FFFFFFF (37 bytes)", HeaderChunk(0, 1) + TrackChunk(FarNote + EndOfTrack),
         "the song's last"},
        {"twenty such delta times after a note", HeaderChunk(0, 1) + TrackChunk(Quarter + Repeated(FarNote, 20) + EndOfTrack),
         "the song's last"},
        {"a key signature at tick 0 in the second track equal to a later one in the first",
         HeaderChunk(1, 2) + TrackChunk(std::string("\x83\x60\xFF\x59\x02\x03\x00", 7) + EndOfTrack) +
             TrackChunk(std::string("\x00\xFF\x59\x02\x03\x00", 6) + Quarter + EndOfTrack),
         ""},
        {"a far delta in the second of two tracks",
         HeaderChunk(1, 2) + TrackChunk(Quarter + EndOfTrack) + TrackChunk(FarNote + Quarter + EndOfTrack),
         "the song's last"},
    };
    TTestFolder folder;
    for (const THostileCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.Path("hostile.mid");
        PutFileBytes(path, c.Bytes);
        TOpenedFile opened = OpenAnyFile(path);
        ASSERT_TRUE(opened.Song) << opened.Error;
        EXPECT_EQ(opened.Kind, TOpenedKind::Midi);
        std::string all;
        for (const std::string &message : opened.Messages)
            all += message + "\n";
        EXPECT_NE(all.find(c.Says), std::string::npos) << all;
        // Nothing beyond the last bar; the score has the pages of a short song.
        const int32_t end = opened.Song->TaktArtList.BarToTick(TTaktArtListe::LastImportBar + 1);
        const int32_t last = opened.Song->LastTick();
        EXPECT_TRUE(last == TTapeSong::EmptySongLastTick || last <= end) << last;
        EXPECT_LE(PagesOf(*opened.Song), 3);
        // The song saves: its text form reads back into the same text.
        std::vector<std::string> text, again;
        WriteText(*opened.Song, text);
        TTapeSong back("back.tsn");
        ReadSongTextLines(back, text, "back.tsn");
        WriteText(back, again);
        EXPECT_EQ(again, text);
    }
}

} // namespace
