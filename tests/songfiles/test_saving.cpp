// Saving is atomic for every song form: a failed save raises a write error
// and leaves the old file as it was.
#include "songfiles/fixturesong.h"

#include "document/files/bandsongfiles.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "song/events/inlinecodes.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

int SavedFilesIn(const std::string &folder)
{
    return int(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size());
}

TEST(SongSaving, AWriteThatStopsHalfwayLeavesTheOldFile)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    auto failing = [](TStream &out) {
        out.Write("new", 3);
        throw EReadError("the stream broke");
    };
    EXPECT_THROW(WriteFileAtomically(path, failing), EWriteError);
    EXPECT_EQ(FileBytes(path), "old contents");
    EXPECT_EQ(SavedFilesIn(folder.Path("")), 1) << "no temporary file is left behind";
}

// The disk fills up or the writer is stopped midway: the old file stays
// whole, no temporary file is left, and the save reports the error.
TEST(SongSaving, EveryFormThatCannotBeWrittenWholeLeavesTheOldFile)
{
    auto song = BuildFixtureSong("song.tsn");
    song->Track(3)->Setup("Many", 2, 2, 0, 100, 0, nullptr, true);
    int index = -1;
    TPart *part = song->Track(3)->CreatePart("Long", 0, 80 * 384 - 1, song->BeatStyle, 4, 1, index);
    for (int32_t tick = 0; tick < 80 * 384; tick += 48) {
        part->Notes->AddMsg(tick, 0x90, 60, 100, 0, nullptr);
        part->Notes->AddMsg(tick + 40, 0x80, 60, 0, 0, nullptr);
    }
    struct {
        const char *Form;
        void (*Save)(const std::string &, TTapeSong &);
    } cases[] = {
        {"text", [](const std::string &path, TTapeSong &s) { SaveSongText(path, s, 0); }},
        {"binary", [](const std::string &path, TTapeSong &s) { SaveSongBinary(path, s); }},
        {"track file", [](const std::string &path, TTapeSong &s) { SaveTrackFile(path, s, 3); }},
    };
    // Below the file sizes (the text form's whole, the binary form's
    // buffered write), above the old contents.
    for (rlim_t limit : {rlim_t(1000), rlim_t(20000)}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Form) + ", limit " + std::to_string(limit));
            TTestFolder folder;
            const std::string path = folder.Path("song.tsn");
            PutFileBytes(path, "old contents");
            {
                TFileSizeLimit sizeLimit(limit);
                EXPECT_THROW(c.Save(path, *song), EWriteError);
            }
            EXPECT_EQ(FileBytes(path), "old contents");
            EXPECT_EQ(SavedFilesIn(folder.Path("")), 1) << "no temporary file is left behind";
            c.Save(path, *song);
            EXPECT_GT(FileBytes(path).size(), size_t(limit)) << "written whole without the limit";
        }
    }
}

TEST(SongSaving, BothFormsReplaceTheFileWhole)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    SaveSongBinary(path, *song);
    EXPECT_EQ(FileBytes(path).substr(0, 2), std::string("\x90\x01", 2));
    SaveSongText(path, *song, 0);
    EXPECT_EQ(FileBytes(path).substr(0, 12), "<WOX Song>\r\n");
    EXPECT_EQ(SavedFilesIn(folder.Path("")), 1);
}

TEST(SongSaving, ASongTheBinaryFormCannotHoldIsNotSavedAndTheOldFileStays)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    for (int32_t tick = 0; tick < 70000; ++tick)
        song->KaraokeList.AddText(tick, 0, "la", false);
    song->Modified = true;
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    EXPECT_THROW(SaveSongBinary(path, *song), EWriteError);
    EXPECT_EQ(FileBytes(path), "old contents");
    EXPECT_TRUE(song->Modified) << "a failed save does not count as saved";
    EXPECT_EQ(song->ArrangeList.Count(), 2);
    EXPECT_EQ(song->MetaEvents.Count(), 2) << "the control texts are taken out again";
    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(path, read, false));
    EXPECT_EQ(read->KaraokeList.Count(), 70002) << "the text form holds it whole";
}

TEST(SongSaving, ALyricWhoseVerseTheBinaryFormWouldLoseStopsTheBinarySave)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    song->Track(2)->Parts->Part(0)->Lyrics->AddText(200, 3, BuildFontCode("la", 1, true, false, false, false, 8, "Arial"),
                                                    false);
    const std::string path = folder.Path("song.tsn");
    PutFileBytes(path, "old contents");
    try {
        SaveSongBinary(path, *song);
        ADD_FAILURE() << "saved with the verse dropped";
    } catch (const EWriteError &e) {
        EXPECT_NE(std::string(e.what()).find("'la'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FileBytes(path), "old contents");
    SaveSongText(path, *song, 0);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(path, read, false));
    const TStrCounterColl &lyrics = *read->Track(2)->Parts->Part(0)->Lyrics;
    ASSERT_EQ(lyrics.Count(), 3);
    EXPECT_EQ(lyrics.Entry(2)->GetSuffixCode(), 3) << "the text form keeps it";
}

TEST(SongSaving, ATrackTheBinaryReaderWouldRefuseStopsTheBinarySave)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    WriteTextLines(path, {"<WOX Song>", " <Data>", " </Data>", " <TrackList>", "  <TrackData>", "   TrackNr=3", "   TrackName='Odd'",
                          "   MidiChannel=98", "  </TrackData>", " </TrackList>", "</WOX Song>"});
    std::unique_ptr<TTapeSong> song;
    ASSERT_TRUE(OpenSongFile(path, song, false));
    if (song->Track(3)->MidiChannel <= 15)
        GTEST_SKIP() << "the track reader keeps channels within 0..15";
    const std::string before = FileBytes(path);
    EXPECT_THROW(SaveSongBinary(path, *song), EWriteError);
    EXPECT_EQ(FileBytes(path), before);
}

TEST(SongSaving, AFileThatCannotBeCreatedRaisesAWriteError)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    EXPECT_THROW(SaveSongText(folder.Path("missing/song.tsn"), *song, 0), EWriteError);
    EXPECT_THROW(SaveSongBinary(folder.Path("missing/song.tsn"), *song), EWriteError);
}

TEST(SongSaving, TheTextFormTakesTheExtensionOfItsMode)
{
    struct {
        const char *Given;
        int Mode;
        const char *Written;
    } cases[] = {
        {"/s/a.tsn", 0, "/s/a.tsn"},
        {"/s/a.mid", 0, "/s/a.tsn"},
        {"/s/a", 0, "/s/a.tsn"},
        {"/s/a.tsn", 9, "/s/a.tsnv"},
        {"/s.d/a", 9, "/s.d/a.tsnv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SongTextFileName(c.Given, c.Mode), c.Written) << c.Given;
}

TEST(SongSaving, ATemplateOpensUntitled)
{
    TTestFolder folder;
    auto song = BuildFixtureSong("song.tsn");
    SaveSongText(folder.Path("song"), *song, 9);
    std::unique_ptr<TTapeSong> read;
    ASSERT_TRUE(OpenSongFile(folder.Path("song.tsnv"), read, false));
    EXPECT_TRUE(read->Untitled);
    EXPECT_EQ(read->SongName, folder.Path("song.tsnv"));
}

} // namespace
