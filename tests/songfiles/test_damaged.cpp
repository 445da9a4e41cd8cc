// Damaged and foreign files: OpenSongFile either reads a song, answers
// false for a file that is no song file, or raises a read error naming the
// file; it never adds a song on failure and never crashes.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace {

enum class TOutcome { Song, NotASong, ReadError, OtherError };

TOutcome Outcome(const std::string &path, std::string *message = nullptr)
{
    std::unique_ptr<TTapeSong> song = std::make_unique<TTapeSong>("left over");
    try {
        const bool read = OpenSongFile(path, song, false);
        if (read != bool(song))
            return TOutcome::OtherError;
        return read ? TOutcome::Song : TOutcome::NotASong;
    } catch (const EReadError &e) {
        if (message)
            *message = e.what();
        return song ? TOutcome::OtherError : TOutcome::ReadError;
    } catch (...) {
        return TOutcome::OtherError;
    }
}

std::string BinaryFixture()
{
    TTestFolder folder;
    auto song = BuildFixtureSong("fixture.tsn");
    SaveSongBinary(folder.Path("f.tsn"), *song);
    return FileBytes(folder.Path("f.tsn"));
}

std::string WithByte(std::string bytes, size_t at, uint8_t value)
{
    bytes[at] = char(value);
    return bytes;
}

TEST(DamagedSongs, EachCaseGivesItsOutcome)
{
    const std::string binary = BinaryFixture();
    const std::string type3 = OldSongType3();
    struct {
        const char *Name;
        std::string File;
        std::string Bytes;
        TOutcome Expected;
    } cases[] = {
        {"empty file", "a.tsn", "", TOutcome::NotASong},
        {"text without the song tag", "a.tsn", "<WOX Son>\r\n", TOutcome::NotASong},
        {"song tag after blank lines", "a.tsn", "\r\n\r\n\r\n<WOX Song>\r\n</WOX Song>\r\n", TOutcome::NotASong},
        {"another extension", "a.mid", binary, TOutcome::NotASong},
        {"only the leading word", "a.tsn", binary.substr(0, 2), TOutcome::ReadError},
        {"header cut short", "a.tsn", binary.substr(0, 40), TOutcome::ReadError},
        {"record cut short", "a.tsn", binary.substr(0, binary.size() / 2), TOutcome::ReadError},
        {"last byte missing", "a.tsn", binary.substr(0, binary.size() - 1), TOutcome::ReadError},
        {"another file kind", "a.tsn", WithByte(binary, 2, 8), TOutcome::ReadError},
        {"header type 0", "a.tsn", WithByte(binary, 3, 0), TOutcome::ReadError},
        {"header type 5", "a.tsn", WithByte(binary, 3, 5), TOutcome::ReadError},
        {"header type 9", "a.tsn", WithByte(binary, 3, 9), TOutcome::ReadError},
        {"old layout cut short", "a.tsn", type3.substr(0, type3.size() - 3), TOutcome::ReadError},
        {"a whole binary song", "a.tsn", binary, TOutcome::Song},
        {"a template", "a.tsnv", "<WOX Song>\r\n</WOX Song>\r\n", TOutcome::Song},
        {"text with bad numbers", "a.tsn", "<WOX Song>\r\n <Data>\r\n  MasterTempo=x1y\r\n </Data>\r\n</WOX Song>\r\n",
         TOutcome::Song},
        {"text with a resolution of 0", "a.tsn",
         "<WOX Song>\r\n <Data>\r\n  ppQTickerRes=0\r\n </Data>\r\n</WOX Song>\r\n", TOutcome::ReadError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFolder folder;
        const std::string path = folder.Path(c.File);
        PutFileBytes(path, c.Bytes);
        std::string message;
        EXPECT_EQ(Outcome(path, &message), c.Expected);
        if (c.Expected == TOutcome::ReadError) {
            EXPECT_NE(message.find(path), std::string::npos) << "the message names the file: " << message;
        }
    }
}

TEST(DamagedSongs, AMissingFileRaisesAReadError)
{
    TTestFolder folder;
    EXPECT_EQ(Outcome(folder.Path("none.tsn")), TOutcome::ReadError);
}

TEST(DamagedSongs, AnUnknownVersionSaysSo)
{
    TTestFolder folder;
    const std::string path = folder.Path("a.tsn");
    PutFileBytes(path, WithByte(BinaryFixture(), 3, 9));
    std::string message;
    ASSERT_EQ(Outcome(path, &message), TOutcome::ReadError);
    EXPECT_NE(message.find("Version"), std::string::npos) << message;
}

// Every prefix of a binary song and of an old layout, and every byte of the
// header and the head of the record replaced: only read errors, never a crash.
TEST(DamagedSongs, CutOrChangedBinaryFilesOnlyRaiseReadErrors)
{
    TTestFolder folder;
    const std::string path = folder.Path("d.tsn");
    for (const std::string &bytes : {BinaryFixture(), OldSongType2(5), OldSongType1()}) {
        for (size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
            PutFileBytes(path, bytes.substr(0, n));
            const TOutcome outcome = Outcome(path);
            EXPECT_TRUE(outcome == TOutcome::ReadError || outcome == TOutcome::NotASong) << "prefix " << n;
        }
        for (size_t at = 0; at < std::min<size_t>(bytes.size(), 600); ++at)
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)}) {
                PutFileBytes(path, WithByte(bytes, at, value));
                EXPECT_NE(Outcome(path), TOutcome::OtherError) << "byte " << at << " = " << int(value);
            }
    }
}

} // namespace
