/*
 * Checks the file name helpers, the wildcard matcher, text replacement and the MIDI header probe
 * against fixed tables of inputs and expected results. The probe tests build their files byte by
 * byte: small helpers produce the integers, these are joined into a MIDI file, and that can in
 * turn be wrapped in a RIFF form. The bytes are then written to a temporary folder that lives as
 * long as the test, and the probe reads them back from disk. Failures in the table loops carry the
 * input, so a broken row can be told from its neighbours.
 */
#include "foundation/filetypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns the full path of the written file. The QFile is closed when the function ends, so the
// bytes are on disk before the caller opens the path. EXPECT is used since ASSERT cannot stand in
// a function that returns a value.
std::string WriteFile(const QTemporaryDir &dir, const char *name, const std::string &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path.toStdString();
}

// Highest byte first, as MIDI headers store numbers: 6 becomes 00 00 00 06. The braces build the
// string from four chars, so zero bytes are kept.
std::string BigEndian32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Lowest byte first, as RIFF sizes are stored: 400 is 0x190 and becomes 90 01 00 00.
std::string LittleEndian32(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A standard MIDI file of the given header values with one empty track.
std::string Smf(uint16_t format, uint16_t tracks, uint16_t division)
{
    // The 6 is the byte length of the three 16-bit values that follow. With the 12 bytes of the
    // track, the result is 26 bytes long.
    std::string header = "MThd" + BigEndian32(6);
    for (uint16_t v : {format, tracks, division})
        header += {char(v >> 8), char(v)};
    // The explicit length of 4 is needed because the data starts with a zero byte, which would end
    // a plain C string at once.
    const std::string track = std::string("MTrk") + BigEndian32(4) + std::string("\x00\xFF\x2F\x00", 4);
    return header + track;
}

// The MIDI data in a RIFF "RMID" form, after the chunks given (id and
// contents each, padded to an even length).
std::string Rmid(const std::string &smf, const std::vector<std::pair<std::string, std::string>> &before = {})
{
    // The RIFF size counts from the form name on, so the name belongs to the body while "RIFF" and
    // the size itself do not.
    std::string body = "RMID";
    // The size field holds the length without padding: contents of 3 bytes are recorded as 3 but
    // take up 4, and a reader has to skip the extra byte to find the next chunk.
    for (const auto &[id, contents] : before)
        body += id + LittleEndian32(uint32_t(contents.size())) + contents + std::string(contents.size() % 2, '\0');
    body += "data" + LittleEndian32(uint32_t(smf.size())) + smf;
    return "RIFF" + LittleEndian32(uint32_t(body.size())) + body;
}

} // namespace

// The order matters because ".tsnv" contains ".tsn": if songs were tested first, layout.tsnv would
// come out as a song. Since the search covers the whole path, a folder called old.mid.files makes
// notes.txt a MIDI file.
TEST(FileTypes, FileTypeOfNameTestsTheExtensionsInOrderAnywhereInTheName)
{
    const struct { const char *name; int32_t code; } cases[] = {
        {"/home/u/layout.tsnv", ftTemplate},       // not taken for a song
        {"/home/u/SONG.TSN", ftSong},
        {"/data/old.mid.files/notes.txt", ftMidi},  // searched anywhere
        {"band.bsn", ftBandSong},
        {"x.kar", ftKaraoke},
        {"lib.LBR", ftLibrary},
        {"a.sty", ftStyle},
        {"page.lot", ftLayout},
        {"score.xml", ftMusicXml},
        {"a.ust", ftUst},
        {"readme", ftNone},
        {"song.tsx", ftNone},
        {"", ftNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileTypeOfName(c.name), c.code) << c.name;
}

// The answer can differ from FileTypeOfName: x.tsnv counts as a song here although that function
// reports a template for such a name. The codes 24 and -1 give false.
TEST(FileTypes, HasFileTypeComparesWithoutCase)
{
    EXPECT_TRUE(HasFileType("x.MID", ftMidi));
    EXPECT_TRUE(HasFileType("x.midi", ftMidi));
    EXPECT_FALSE(HasFileType("x.tsn", ftTemplate));
    EXPECT_TRUE(HasFileType("x.tsnv", ftSong));
    EXPECT_FALSE(HasFileType("x.mid", 24));
    EXPECT_FALSE(HasFileType("x.mid", -1));
}

// The length is counted without the point, so ".h" with one character and ".jpeg2" with five both
// stay.
TEST(FileTypes, RemoveShortExtRemovesOnlyThreeOrFourCharacterExtensions)
{
    const struct { const char *in, *out; } cases[] = {
        {"/a/song.mid", "/a/song"},
        {"/a/song.tsnv", "/a/song"},
        {"/a/song.h", "/a/song.h"},
        {"/a/song.jpeg2", "/a/song.jpeg2"},
        {"/a/song", "/a/song"},
        {"/a/dir.abc/song", "/a/dir.abc/song"},   // a point in a folder name is no extension
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveShortExt(c.in), c.out) << c.in;
}

// The new extension replaces the old one when both have equal length, and is appended otherwise:
// ".mid" gives way to ".tsn", but song.tsnv becomes song.tsnv.tsn. An unknown code such as 99
// leaves the name as it is.
TEST(FileTypes, ForceFileTypeExtReplacesAnExtensionOfTheSameLengthOnly)
{
    const struct { const char *in; int32_t code; const char *out; } cases[] = {
        {"/a/song.mid", ftSong, "/a/song.tsn"},
        {"/a/song.tsnv", ftSong, "/a/song.tsnv.tsn"},
        {"/a/song", ftSong, "/a/song.tsn"},
        {"/a/style.xyz", ftStyle, "/a/style.sty"},
        {"/a/x.a/ab", ftTemplate, "/a/x.a/ab.tsnv"},   // ".a/ab" is no extension
        {"/a/song.mid", 99, "/a/song.mid"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ForceFileTypeExt(c.in, c.code), c.out) << c.in;
}

// Here "?" stands for exactly one character and "*" for none or more, and case counts. An empty
// mask matches just the empty name.
TEST(FileTypes, MatchWildcardMatchesTheWholeName)
{
    const struct { const char *name, *mask; bool match; } cases[] = {
        {"song.tsn", "*.tsn", true},
        {"song.tsnv", "*.tsn", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        {"aXbYc", "a*b*c", true},
        {"abd", "a*c", false},
        {"ABC", "abc", false},
        {"mississippi", "m*iss*ppi", true},
        {"abc", "abc**", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

// The name has no "b", so the first mask fails only after the search is exhausted. A matcher that
// tried each way of sharing 2000 characters among the stars would not finish within the second
// allowed for both calls.
TEST(FileTypes, MatchWildcardStaysFastOnManyStars)
{
    const std::string name(2000, 'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MatchWildcard(name, "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchWildcard(name, "*a*a*a*a*a*a*a*a*a*a*a*a"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// The scan goes on behind the inserted text. That keeps "-" to "--" from running forever, and
// turns "aaa" into "aa": the first pair becomes one "a", which is not joined with the remaining
// one for another match. An empty search text changes nothing.
TEST(FileTypes, ReplaceAllTextReplacesEveryOccurrenceOnce)
{
    EXPECT_EQ(ReplaceAllText("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(ReplaceAllText("aaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAllText("abc", "abc", ""), "");
}

TEST(FileTypes, FileExistsBIsTrueForFilesOnly)
{
    QTemporaryDir dir;
    const std::string file = WriteFile(dir, "x.tsn", "x");
    EXPECT_TRUE(FileExistsB(file));
    EXPECT_FALSE(FileExistsB(dir.path().toStdString()));
    EXPECT_FALSE(FileExistsB(file + ".missing"));
    EXPECT_FALSE(FileExistsB(""));
}

// The length reported is that of the whole file, wrapper included: wrapped.rmi gives 46, which is
// 26 bytes of MIDI data, 12 for the RIFF head and 8 for the data chunk's head. The division comes
// back as the raw 16 bits, even with the top bit set.
TEST(ProbeMidi, ReadsTheHeaderOfPlainAndRmidFiles)
{
    QTemporaryDir dir;
    const struct { const char *name; std::string bytes; uint8_t format; uint16_t tracks, division; } cases[] = {
        {"plain.mid", Smf(1, 3, 480), 1, 3, 480},
        {"wrapped.rmi", Rmid(Smf(0, 1, 96)), 0, 1, 96},
        {"chunks-first.rmi",
         Rmid(Smf(1, 2, 192), {{"LIST", "INFOINAM" + LittleEndian32(5) + "Song\0"}, {"DISP", std::string(3, 'x')}}), 1,
         2, 192},
        {"smpte.mid", Smf(2, 2, 0xE728), 2, 2, 0xE728},
    };
    for (const auto &c : cases) {
        const std::string path = WriteFile(dir, c.name, c.bytes);
        // No row expects format 9, so a probe that left the value alone would be noticed.
        uint8_t format = 9;
        int64_t length = 0;
        uint16_t tracks = 0, division = 0;
        ASSERT_TRUE(ProbeMidiFile(path, format, length, tracks, division)) << c.name;
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(tracks, c.tracks);
        EXPECT_EQ(division, c.division);
        EXPECT_EQ(length, int64_t(c.bytes.size()));
    }
}

// A refusal must also clear format, length and tracks, so callers never see leftovers from an
// earlier probe.
TEST(ProbeMidi, RefusesWhatIsNoStandardMidiFile)
{
    QTemporaryDir dir;
    std::string hugeFormat = Smf(0, 1, 96);
    // Byte 8 follows the 4-byte id and the 4-byte length and is the high half of the format. Cut
    // to 8 bits, 256 would pass as the valid format 0.
    hugeFormat[8] = 1;   // format 256
    // The RIFF rows show that a data chunk with a complete MIDI file does not count inside a WAVE
    // form, and that a chunk claiming 400 bytes is not skipped over to reach MIDI data lying
    // behind it.
    const struct { const char *name; std::string bytes; } cases[] = {
        {"wave.wav", "RIFF" + LittleEndian32(36) + "WAVEfmt " + std::string(28, '\0')},
        {"riff-midi.mid", "RIFF" + LittleEndian32(30) + "WAVEdata" + LittleEndian32(22) + Smf(0, 1, 96)},
        {"short.mid", "MThd\x00\x00"},
        {"header-only.mid", std::string("MThd\x00\x00\x00\x06\x00\x01", 10)},
        {"empty.mid", ""},
        {"text.mid", "hello world, no midi here"},
        {"format256.mid", hugeFormat},
        {"rmid-cut.rmi", "RIFF" + LittleEndian32(4) + "RMIDdata"},
        {"rmid-without-data.rmi", "RIFF" + LittleEndian32(16) + "RMIDLIST" + LittleEndian32(4) + "INFO"},
        {"rmid-chunk-past-end.rmi", "RIFF" + LittleEndian32(16) + "RMIDLIST" + LittleEndian32(400) + "INFO" + Smf(0, 1, 96)},
    };
    for (const auto &c : cases) {
        const std::string path = WriteFile(dir, c.name, c.bytes);
        // Nonzero start values, so that the zeros checked below must come from the probe.
        uint8_t format = 9;
        int64_t length = 9;
        uint16_t tracks = 9, division = 0;
        EXPECT_FALSE(ProbeMidiFile(path, format, length, tracks, division)) << c.name;
        EXPECT_EQ(format, 0) << c.name;
        EXPECT_EQ(length, 0) << c.name;
        EXPECT_EQ(tracks, 0) << c.name;
    }
    uint8_t format;
    int64_t length;
    uint16_t tracks, division;
    EXPECT_FALSE(ProbeMidiFile(dir.filePath("missing.mid").toStdString(), format, length, tracks, division));
    EXPECT_FALSE(ProbeMidiFile(dir.path().toStdString(), format, length, tracks, division));
}
