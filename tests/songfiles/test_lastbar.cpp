// A song file holding anything past the last bar a song has (bar 9999) is
// refused with a read error naming the file, what lies there and its bar,
// in both forms, by the program's open path and by songtool; a song that
// reaches into its last bar opens.
#include "songfiles/fixturesong.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int32_t BarTicks = 4 * 96;   // 4/4 at the new song's 96 ticks per quarter
constexpr int32_t Bar10000 = 9999 * BarTicks;

// A new song with a one-bar part on track 2 from tick start, a note at
// noteAt ticks into it.
std::unique_ptr<TTapeSong> SongWithNote(int32_t start, int32_t noteAt)
{
    auto song = std::make_unique<TTapeSong>("lastbar.tsn");
    TTrackHeader &track = *song->Track(2);
    track.Setup("Melody", 2, 1, 0, 90, 0, nullptr, true);
    int index = -1;
    TPart *part = track.CreatePart("Far", start, start + BarTicks - 1, song->BeatStyle, 1, 1, index);
    part->Notes->AddMsg(noteAt, 0x90, 60, 100, 0, nullptr);
    part->Notes->AddMsg(noteAt + 48, 0x80, 60, 0, 0, nullptr);
    return song;
}

struct TLastBarCase {
    const char *Name;
    std::function<std::unique_ptr<TTapeSong>()> Make;
    const char *Refusal;   // nullptr: the song opens
};

std::vector<TLastBarCase> Cases()
{
    return {
        {"a note in the last tick of bar 9999", [] { return SongWithNote(Bar10000 - BarTicks, BarTicks - 60); },
         nullptr},
        {"a part starting in bar 10000", [] { return SongWithNote(Bar10000, 0); }, "Takt 10000"},
        {"a note at bar 209930", [] { return SongWithNote(0, 209929 * BarTicks); }, "Takt 209930"},
        {"a note at the last song tick", [] { return SongWithNote(0, LastSongTick - 96); }, "nach Takt 9999"},
        {"a karaoke text in bar 10000",
         [] {
             auto song = SongWithNote(0, 0);
             song->KaraokeList.AddText(Bar10000, 0, "far", false);
             return song;
         },
         "Karaoke-Text liegt in Takt 10000"},
        {"a tempo in bar 10000",
         [] {
             auto song = SongWithNote(0, 0);
             song->GlobalCtrlColl.AddTempo(Bar10000 + 5, 100);
             return song;
         },
         "Tempo liegt in Takt 10000"},
        {"a lyric in bar 10000",
         [] {
             auto song = SongWithNote(Bar10000 - BarTicks, 0);
             song->Track(2)->Parts->Part(0)->Lyrics->AddText(BarTicks, 0, "far", false);
             return song;
         },
         "Liedtext in Teil 1 der Spur 2 liegt in Takt 10000"},
    };
}

TEST(SongLastBar, SongsPastTheLastBarAreRefusedInBothFormsAndTheRestOpen)
{
    TTestFolder folder;
    for (const TLastBarCase &c : Cases()) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (binary ? " (binary)" : " (text)"));
            const std::string path = folder.Path(binary ? "bin.tsn" : "text.tsn");
            std::unique_ptr<TTapeSong> song = c.Make();
            try {
                if (binary)
                    SaveSongBinary(path, *song);
                else
                    SaveSongText(path, *song, 0);
            } catch (const EWriteError &) {
                // A part's bar number past 9999 does not fit the binary form.
                EXPECT_TRUE(binary && c.Refusal);
                continue;
            }
            const TOpenedFile opened = OpenAnyFile(path);
            if (!c.Refusal) {
                EXPECT_TRUE(opened.Song) << opened.Error;
                continue;
            }
            EXPECT_FALSE(opened.Song);
            EXPECT_NE(opened.Error.find(path), std::string::npos) << opened.Error;
            EXPECT_NE(opened.Error.find(c.Refusal), std::string::npos) << opened.Error;
        }
    }
}

TEST(SongLastBar, SongtoolRefusesTheFarNoteWithItsMessage)
{
    TTestFolder folder;
    const std::string path = folder.Path("far.tsn");
    SaveSongText(path, *SongWithNote(0, 209929 * BarTicks), 0);
    QProcess process;
    process.start(SONGTOOL_PATH, {"dump", QString::fromStdString(path)});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    // In the tool's language, English.
    EXPECT_NE(err.find("lies in bar 209930, after bar 9999"), std::string::npos) << err;
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

} // namespace
