// The song's text form: the data block, the order of the blocks, the round
// trip of a song holding everything, and how OpenSongFile recognises it.
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/tickresolution.h"
#include "support/golden.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<TTapeSong> Open(const std::string &path)
{
    std::unique_ptr<TTapeSong> song;
    EXPECT_TRUE(OpenSongFile(path, song, false)) << path;
    return song;
}

TEST(SongText, TheFixtureSongIsWrittenAsTheGoldenText)
{
    auto song = BuildFixtureSong("fixture.tsn");
    EXPECT_TRUE(MatchesGoldenText(TextDump(*song), SONAVIA_TEST_DATA "/fixture.txt"));
}

TEST(SongText, ATextSongReadBackIsWrittenAgainByteIdentical)
{
    TTestFolder folder;
    const std::string path = folder.Path("fixture.tsn");
    auto song = BuildFixtureSong(path);
    SaveSongText(path, *song, 0);
    const std::string first = FileBytes(path);

    auto read = Open(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->SaveFormat, 5);
    EXPECT_FALSE(read->Untitled);
    SaveSongText(path, *read, 0);
    EXPECT_EQ(FileBytes(path), first);
}

} // namespace
