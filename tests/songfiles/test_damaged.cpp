// Damaged and foreign files: OpenSongFile either reads a song, answers
// false for a file that is no song file, or raises a read error naming the
// file; it never adds a song on failure and never crashes.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/stream.h"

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

// Where a cut or a changed byte meets each field of the file header and the
// head of the record (every byte there), and points spread evenly over the
// rest of the file. The fuzz target searches every cut and change; this
// sample keeps the cases that once went wrong: counts and lengths read from
// changed bytes, records ending inside a value.
constexpr size_t HeadBytes = 96;
constexpr size_t ChangedHeadBytes = 64;   // a changed byte mostly reads the whole song: dearer than a cut
constexpr size_t SpreadPoints = 12;

std::vector<size_t> SampleCuts(size_t size)
{
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min(size, HeadBytes); ++n)
        cuts.push_back(n);
    for (size_t k = 0; k < SpreadPoints && size > HeadBytes; ++k)
        cuts.push_back(HeadBytes + (size - HeadBytes) * k / SpreadPoints);
    for (size_t back = 1; back <= 2 && back < size; ++back)
        cuts.push_back(size - back);
    return cuts;
}

struct TChange {
    size_t At;
    uint8_t Value;
};

// The values take turns, so that every field of one to four bytes gets a
// zero, a top byte of 0xFF (huge or negative) and one of 0x80.
std::vector<TChange> SampleChanges(size_t size)
{
    const uint8_t values[] = {0x00, 0xFF, 0x80};
    std::vector<TChange> changes;
    for (size_t at = 0; at < std::min(size, ChangedHeadBytes); ++at)
        changes.push_back({at, values[at % 3]});
    for (size_t k = 0; k < SpreadPoints && size > ChangedHeadBytes; ++k)
        changes.push_back({ChangedHeadBytes + (size - ChangedHeadBytes) * k / SpreadPoints, values[k % 3]});
    return changes;
}

// The binary reader as OpenSongFile calls it, on bytes in memory.
TOutcome BinaryOutcome(const std::string &bytes)
{
    TMemoryStream stream(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    try {
        return ReadBinarySong(stream, "d.tsn") ? TOutcome::Song : TOutcome::OtherError;
    } catch (const EReadError &) {
        return TOutcome::ReadError;
    } catch (...) {
        return TOutcome::OtherError;
    }
}

TEST(DamagedSongs, CutOrChangedBinaryFilesOnlyRaiseReadErrors)
{
    const std::pair<const char *, std::string> files[] = {
        {"header type 4", BinaryFixture()}, {"header type 2", OldSongType2(5)}, {"header type 1", OldSongType1()}};
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        for (size_t n : SampleCuts(bytes.size()))
            EXPECT_EQ(BinaryOutcome(bytes.substr(0, n)), TOutcome::ReadError) << "prefix " << n;
        for (const TChange &change : SampleChanges(bytes.size()))
            EXPECT_NE(BinaryOutcome(WithByte(bytes, change.At, change.Value)), TOutcome::OtherError)
                << "byte " << change.At << " = " << int(change.Value);
    }
}

} // namespace
