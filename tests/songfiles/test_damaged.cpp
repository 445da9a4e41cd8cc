// Damaged and foreign files: OpenSongFile either reads a song, answers
// false for a file that is no song file, or raises a read error naming the
// file; it never adds a song on failure and never crashes.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/stream.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>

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

namespace {

// The lines of a text file with their line ends.
std::vector<std::string> LinesWithEnds(const std::string &bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size() - 1);
        lines.push_back(bytes.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string> &lines, size_t skip = SIZE_MAX, const std::string &instead = {})
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += i == skip ? instead : lines[i];
    return text;
}

struct TDamage {
    std::string Name;
    std::string Bytes;
};

// Damage a text song meets on old disks, in mail and in editors: every tag
// misspelt or missing, every closing tag missing, other line ends, text
// after the song, and a cut at every 97th byte.
std::vector<TDamage> DamagedTexts(const std::string &song)
{
    std::vector<TDamage> damages;
    const std::vector<std::string> lines = LinesWithEnds(song);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const size_t open = line.find('<');
        if (open == std::string::npos || line.find("/>") != std::string::npos)
            continue;
        const std::string place = "line " + std::to_string(i + 1) + " " + line.substr(open, line.find('>') - open + 1);
        damages.push_back({place + " missing", Joined(lines, i)});
        std::string misspelt = line;
        misspelt.erase(open + (line[open + 1] == '/' ? 3 : 2), 1);
        damages.push_back({place + " misspelt", Joined(lines, i, misspelt)});
    }
    std::string crOnly, mixed;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string bare = lines[i].substr(0, lines[i].size() - 1);
        crOnly += bare;
        mixed += i % 7 == 3 ? bare : lines[i];
    }
    damages.push_back({"line ends of CR alone", crOnly});
    damages.push_back({"some line ends of CR alone", mixed});
    damages.push_back({"text after a tag", Joined(lines, 1, " <Data>garbage\r\n")});
    damages.push_back({"a song followed by zero bytes", song + std::string(4096, '\0')});
    damages.push_back({"a song followed by another tag", song + "<WOX Song>\r\n"});
    for (size_t cut = 97; cut < song.size(); cut += 97)
        damages.push_back({"cut after byte " + std::to_string(cut), song.substr(0, cut)});
    return damages;
}

// "(Datei ...song.tsn, Zeile N)" within one line of the message.
bool NamesTheSongFileAndLine(const std::string &message)
{
    const std::string_view head = "(Datei ";
    const std::string_view tail = "song.tsn, Zeile ";
    for (size_t open = message.find(head); open != std::string::npos; open = message.find(head, open + 1)) {
        const size_t lineEnd = std::min(message.find('\n', open), message.find('\r', open));
        for (size_t at = message.find(tail, open + head.size()); at < lineEnd; at = message.find(tail, at + 1)) {
            size_t end = at + tail.size();
            while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end])))
                ++end;
            if (end > at + tail.size() && end < message.size() && message[end] == ')')
                return true;
        }
    }
    return false;
}

} // namespace

TEST(DamagedSongs, DamagedTextSongsAreRefusedWithTheirLineAndNothingIsLoaded)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    auto fixture = BuildFixtureSong(path);
    SaveSongText(path, *fixture, 0);
    const std::string song = FileBytes(path);
    ASSERT_EQ(Outcome(path), TOutcome::Song);
    const std::vector<TDamage> damages = DamagedTexts(song);
    ASSERT_GT(damages.size(), 300u);
    for (const TDamage &damage : damages) {
        SCOPED_TRACE(damage.Name);
        PutFileBytes(path, damage.Bytes);
        std::string message;
        const TOutcome outcome = Outcome(path, &message);
        // Without its song tag the file is no song file at all.
        if (damage.Name.find("<WOX Song> ") != std::string::npos && damage.Name.rfind("line 1 ", 0) == 0) {
            EXPECT_EQ(outcome, TOutcome::NotASong);
            continue;
        }
        ASSERT_EQ(outcome, TOutcome::ReadError);
        EXPECT_TRUE(NamesTheSongFileAndLine(message)) << message;
    }
}

// The tool writes a song into the file it read only when it read it whole.
TEST(DamagedSongs, AConversionOfADamagedTextSongWritesNothing)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    auto fixture = BuildFixtureSong(path);
    SaveSongText(path, *fixture, 0);
    const std::string song = FileBytes(path);
    for (const std::string &bytes : {song.substr(0, song.size() / 2), song.substr(0, song.find(" <Data>")) + " <Dta>\r\n" +
                                                                           song.substr(song.find(" <Data>") + 9)}) {
        PutFileBytes(path, bytes);
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "de_DE.UTF-8");
        tool.setProcessEnvironment(environment);
        tool.start(SONGTOOL_PATH, {QString::fromStdString("convert"), QString::fromStdString(path),
                                   QString::fromStdString(path)});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_NE(tool.readAllStandardError().toStdString().find("Zeile"), std::string::npos);
        EXPECT_EQ(FileBytes(path), bytes);
    }
}
