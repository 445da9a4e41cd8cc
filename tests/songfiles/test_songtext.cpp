// The song's text form: the data block, the order of the blocks, the round
// trip of a song holding everything, and how OpenSongFile recognises it.
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/textfuncs.h"
#include "foundation/textfile.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>

namespace {

using Lines = std::vector<std::string>;

// Reports a false return as a non-fatal failure and still hands back the pointer, which may then
// be empty, so callers check it with ASSERT_TRUE before they dereference it.
std::unique_ptr<TTapeSong> OpenText(const std::string &path)
{
    std::unique_ptr<TTapeSong> song;
    EXPECT_TRUE(OpenSongFile(path, song, false)) << path;
    return song;
}

// The dump of the built song is compared with a stored file, so a change to either the text form
// or the fixture song shows up here.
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

    auto read = OpenText(path);
    ASSERT_TRUE(read);
    // ReadSongText leaves the same 5 in SaveFormat, so this value marks a song that came from the
    // text form.
    EXPECT_EQ(read->SaveFormat, 5);
    EXPECT_FALSE(read->Untitled);
    // The second save goes to the same path as the first, so a difference in the bytes can only
    // come from the song that was read, not from another file name.
    SaveSongText(path, *read, 0);
    EXPECT_EQ(FileBytes(path), first);
}

TEST(SongText, DefaultResolutionAndMasterDeltaAreNotWritten)
{
    TTapeSong song("plain.tsn");
    const std::string dump = TextDump(song);
    EXPECT_EQ(dump.find("ppQTickerRes="), std::string::npos);
    EXPECT_EQ(dump.find("MasterDelta="), std::string::npos);
    EXPECT_EQ(dump.find("SwingOne="), std::string::npos);
    EXPECT_EQ(dump.find("<KaraokeList>"), std::string::npos);
    EXPECT_EQ(dump.find("<GlobalCtrlColl>"), std::string::npos);
    EXPECT_EQ(dump.find("<ArrangeList>"), std::string::npos);
    // The search text spans three lines, so it also fixes the indentation of one space per level
    // and that track 1 follows the opening of the list directly.
    EXPECT_NE(dump.find(" <TrackList>\n  <TrackData>\n   TrackNr=1\n"), std::string::npos) << "only the used track 1";
    EXPECT_EQ(dump.find("TrackNr=2"), std::string::npos);

    // Leaving a key out is only right if reading the file gives the same value again, so the
    // second half checks that the absent keys come back as 96 and 0.
    TTestFolder folder;
    SaveSongText(folder.Path("plain.tsn"), song, 0);
    auto read = OpenText(folder.Path("plain.tsn"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ppQTickerRes, 96);
    EXPECT_EQ(read->MasterDelta, 0);
}

TEST(SongText, DataKeysReadTheirValues)
{
    // Each row sets one of the two member pointers and leaves the other null, because the fields
    // have different widths. The loop reads through whichever is set and widens it to 32 bits for
    // the comparison.
    struct {
        const char *Line;
        int32_t TTapeSong::*Int;
        uint8_t TTapeSong::*Byte;
        int32_t Expected;
    } cases[] = {
        {"  SwingType=st_16tel", nullptr, &TTapeSong::SwingType, 1},
        {"  SwingType=st_none", nullptr, &TTapeSong::SwingType, 2},
        {"  SwingType=", nullptr, &TTapeSong::SwingType, 0},
        {"  SwingType=unknown", nullptr, &TTapeSong::SwingType, 0},
        {"  BeatStyle=BS_8tel3", nullptr, &TTapeSong::BeatStyle, 7},
        {"  BeatStyle=", nullptr, &TTapeSong::BeatStyle, 1},
        {"  NotenMin=BS_32tel", nullptr, &TTapeSong::NotenMin, 3},
        {"  MasterTempo=96", &TTapeSong::MasterTempo, nullptr, 96},
        {"  MasterDelta=-20", &TTapeSong::MasterDelta, nullptr, -20},
        {"  ppQTickerRes=480", &TTapeSong::ppQTickerRes, nullptr, 480},
        {"  DataVersion=8", &TTapeSong::DataVersion, nullptr, 8},
    };
    for (const auto &c : cases) {
        TTapeSong song("keys.tsn");
        // 9 is the expected result of no row, so a SwingType row that expects 0 passes only if the
        // key really overwrote the field. MasterTempo is preset for the same reason.
        song.SwingType = 9;
        song.MasterTempo = 9;
        ReadSongDataKey(song, c.Line);
        const int32_t value = c.Int ? song.*c.Int : song.*c.Byte;
        EXPECT_EQ(value, c.Expected) << c.Line;
    }
    // A tempo that is no number reads as 0, which no song plays at.
    for (const char *line : {"  MasterTempo=fast", "  MasterTempo=99999999999", "  MasterTempo=-120"}) {
        // The three lines fail in different ways: letters, a number too large for 32 bits, and a
        // well-formed but negative number. All must end in ERangeError instead of a stored tempo.
        TTapeSong song("keys.tsn");
        EXPECT_THROW(ReadSongDataKey(song, line), ERangeError) << line;
    }
    TTapeSong song("keys.tsn");
    // The value holds an equals sign itself, so the line has to be split at the first one only,
    // and the quotes must not end up in the name.
    ReadSongDataKey(song, "  SongName='a=b.tsn'");
    EXPECT_EQ(song.SongName, "a=b.tsn");
    ReadSongDataKey(song, "  SwingOne=true");
    EXPECT_TRUE(song.SwingOne);
}

TEST(SongText, NewerVersionsAreReportedForAWarning)
{
    // 7.0.0 is the newest version that gives no warning. The last three rows raise one part each
    // by 1, so every part must count on its own: 7.0.1 is newer although its first two numbers are
    // equal.
    struct {
        int32_t Data, Sub, Dec;
        bool Newer;
    } cases[] = {{7, 0, 0, false}, {6, 0, 0, false}, {8, 0, 0, true}, {7, 1, 0, true}, {7, 0, 1, true}};
    for (const auto &c : cases) {
        TTapeSong song("v.tsn");
        song.DataVersion = c.Data;
        song.SubVersion = c.Sub;
        song.DecVersion = c.Dec;
        EXPECT_EQ(IsNewerVersion(song), c.Newer) << c.Data << "." << c.Sub << "." << c.Dec;
    }
}

TEST(SongText, AFileOfANewerVersionIsReadAsFarAsItsKeysAreKnown)
{
    TTestFolder folder;
    const std::string path = folder.Path("newer.tsn");
    // <FutureList> is the seventh entry, which is where the expected line number comes from;
    // adding a line above it changes that number. The block holds a <TrackList>, a name the reader
    // knows, to show that an unknown block is passed over together with its content.
    WriteTextLines(path, {"<WOX Song>", " <Data>", "  DataVersion=8", "  MasterTempo=77", "  FutureKey=1", " </Data>",
                          " <FutureList>", "  <TrackList>", "  </TrackList>", " </FutureList>", "</WOX Song>"});
    std::unique_ptr<TTapeSong> song;
    std::vector<std::string> messages;
    ASSERT_TRUE(OpenSongFile(path, song, false, &messages));
    EXPECT_TRUE(IsNewerVersion(*song));
    EXPECT_EQ(song->MasterTempo, 77);
    // Exactly one message: neither FutureKey nor the nested block adds its own. The check is an
    // ASSERT because the next line indexes the first element.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("<FutureList> at line 7"), std::string::npos) << messages[0];
}

TEST(SongText, TheSongTagMustOpenTheFileForOpenSongFileButNotForTheReader)
{
    TTestFolder folder;
    const std::string path = folder.Path("late.tsn");
    WriteTextLines(path, {"", "", "", "<WOX Song>", " <Data>", "  MasterTempo=77", " </Data>", "</WOX Song>"});
    std::unique_ptr<TTapeSong> opened;
    // A file that does not start with the tag is no error here: the call returns false without
    // throwing and leaves the pointer empty.
    EXPECT_FALSE(OpenSongFile(path, opened, false));
    EXPECT_FALSE(opened);
    // ReadSongText gets no path of its own; it reads the file the song was constructed with, and
    // skips the three empty lines before the tag.
    TTapeSong song(path);
    ReadSongText(song);
    EXPECT_EQ(song.MasterTempo, 77);
    EXPECT_EQ(song.SaveFormat, 5);
}

TEST(SongText, ReadingATextSongSetsTheProgramsResolution)
{
    TTestFolder folder;
    const std::string path = folder.Path("fine.tsn");
    WriteTextLines(path, {"<WOX Song>", " <Data>", "  ppQTickerRes=480", "  NotenMin=BS_8tel", " </Data>",
                          " <TaktArtList>", "  <TaktArtField>", "   beginC=0", "   endC=1", "   FieldStyle=3/4",
                          "   FirstNum=1", "   LastNum=9999", "  </TaktArtField>", " </TaktArtList>", "</WOX Song>"});
    // The resolution is a global, so it is first set to something other than the 480 of the file.
    // Otherwise a value left by an earlier test could pass for the effect of reading.
    TickerResolution.SetPPQ(96);
    auto song = OpenText(path);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->ppQTickerRes, 480);
    EXPECT_EQ(TickerResolution.PPQ, 480);
    EXPECT_EQ(TickerResolution.MinNoteLength, TickerResolution.Eighth);
    // A 3/4 bar is three quarters of 480 ticks, so 1440. At the former resolution of 96 it would
    // be 288, which shows that the bar length follows the resolution in the file.
    EXPECT_EQ(song->TaktArtList.Field(0)->TicksPerBar, 3 * 480);
    EXPECT_EQ(song->SongFolder, folder.Path(""));
    // The file has no track list, yet the song must still have a track 1 with this name.
    EXPECT_EQ(song->Track(1)->TrackName, "RECORD");
    // The global outlives the test, so the resolution goes back to 96 for the tests that follow.
    TickerResolution.SetPPQ(96);
}

// Numbers in the file never follow the desktop's language: a song written
// under a German locale (decimal comma) has the same bytes as one written
// under the C locale, and each reads back as the other.
TEST(SongText, AGermanLocaleWritesTheSameBytesAndReadsThemBack)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("song.tsn"));
    struct Case {
        double NoteSize, LineWidth;
        const char *Written;
    } cases[] = {{2.4, 1.5, "NotSize=2.4\r\n"},
                 {1.85, 0.25, "NotSize=1.85\r\n"},
                 {0.05, 2.0 / 3, "NotSize=0.05\r\n"}};
    const QLocale before;
    // Copied into a string because the pointer setlocale returns may no longer be valid after the
    // next call, and the name is needed for restoring.
    const std::string cNumbers = setlocale(LC_NUMERIC, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.NoteSize);
        TPrintSectionData &section = *song->GetScoreData(0)->PrintSection;
        section.NotSize = c.NoteSize;
        section.LineW = c.LineWidth;
        const std::string path = folder.Path("song.tsn");
        SaveSongText(path, *song, 0);
        const std::string plain = FileBytes(path);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // If the system lacks this locale, setlocale returns null and changes nothing. The Qt
        // default set above is then the only German setting in force.
        setlocale(LC_NUMERIC, "de_DE.UTF-8");   // where the system has it
        // Without a decimal comma in force, the comparison of the two files would prove nothing.
        ASSERT_EQ(LocaleDecimalSeparator(), ',');
        SaveSongText(path, *song, 0);
        const std::string german = FileBytes(path);
        EXPECT_EQ(german, plain);
        // The line end is part of the search text, so 2.4 must be written without further digits.
        // It also shows that files end their lines in CR LF, while TextDump uses a bare line feed.
        EXPECT_NE(german.find(c.Written), std::string::npos);

        // Read under German, written under C: the same bytes again.
        auto read = OpenText(path);
        // Both locale settings are restored before the ASSERT on the read song, since a failing
        // ASSERT leaves the test at once and would carry German numbers into later tests.
        setlocale(LC_NUMERIC, cNumbers.c_str());
        QLocale::setDefault(before);
        ASSERT_TRUE(read);
        EXPECT_DOUBLE_EQ(read->GetScoreData(0)->PrintSection->NotSize, c.NoteSize);
        EXPECT_DOUBLE_EQ(read->GetScoreData(0)->PrintSection->LineW, c.LineWidth);
        SaveSongText(path, *read, 0);
        EXPECT_EQ(FileBytes(path), german);
    }
}

// A damaged message or system exclusive line is refused at its own line;
// nothing of the song is loaded.
TEST(SongText, ADamagedMessageLineIsRefusedWithItsFileAndLine)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    auto fixture = BuildFixtureSong(path);
    SaveSongText(path, *fixture, 0);
    const std::string good = FileBytes(path);
    const size_t sysex = good.find(" data='F0 ");
    ASSERT_NE(sysex, std::string::npos);
    // Cuts out the whole element from the given start up to and including its closing "/>", hence
    // the 2 added. A start that is not found gives an empty string, which the loop below turns
    // into a failure.
    const auto msgLine = [&](const char *start) {
        const size_t at = good.find(start);
        return at == std::string::npos ? std::string() : good.substr(at, good.find("/>", at) + 2 - at);
    };
    // The damages are too few fields, a single field, a letter inside a number, and data that is
    // not hexadecimal. For the last, the search for the closing quote begins at sysex + 8, just
    // past the opening quote at offset 6.
    struct {
        std::string Damaged;
        std::string Found;
    } rows[] = {
        {"<Msg=96,144,64/>", msgLine("<Msg=96,144,64,")},
        {"<Msg=96/>", msgLine("<Msg=0,176,7,100,")},
        {"<Msg=9x6,144,64,90,0/>", msgLine("<Msg=96,144,64,")},
        {" data='GG F7'", good.substr(sysex, good.find('\'', sysex + 8) + 1 - sysex)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Damaged);
        const size_t at = row.Found.empty() ? std::string::npos : good.find(row.Found);
        ASSERT_NE(at, std::string::npos);
        // Each row damages a fresh copy of the good text, so the damages never add up.
        const std::string damaged = good.substr(0, at) + row.Damaged + good.substr(at + row.Found.size());
        PutFileBytes(path, damaged);
        const int line = int(std::count(damaged.begin(), damaged.begin() + std::ptrdiff_t(at), '\n')) + 1;
        std::unique_ptr<TTapeSong> song;
        try {
            OpenSongFile(path, song, false);
            ADD_FAILURE() << "read";
        } catch (const SonaviaError &e) {
            const std::string place = "song.tsn, Zeile " + std::to_string(line) + ")";
            EXPECT_NE(std::string(e.what()).find(place), std::string::npos) << e.what();
        }
        EXPECT_FALSE(song);
    }
}

// A refused file says why in the language of the program, the place included.
TEST(SongText, ARefusedFileSaysWhyInTheLanguageOfTheProgram)
{
    TTestFolder folder;
    const std::string path = folder.Path("song.tsn");
    auto fixture = BuildFixtureSong(path);
    SaveSongText(path, *fixture, 0);
    const std::string good = FileBytes(path);
    const size_t msg = good.find("<Msg=96,144,64,");
    const size_t end = good.rfind("</WOX Song>");
    ASSERT_NE(msg, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The good text ends with a line feed, so text appended to it stands on the line after this
    // count.
    const int lines = int(std::count(good.begin(), good.end(), '\n'));
    // Takes the global language file away for the length of the test and puts it back in the
    // destructor, so it is also restored when an ASSERT or an exception ends the test early.
    struct TKeptLanguage {
        std::unique_ptr<TConfigFile> Saved = std::move(LanguageFile);
        ~TKeptLanguage() { LanguageFile = std::move(Saved); }
    } kept;
    // The first row expects the message with its place, the others only the beginning. In the
    // last, the 7 skipped characters are "<Msg=96", so the tick becomes 9x6 and the rest of the
    // file stays.
    const struct {
        std::string Damaged;
        std::string English, German;
    } rows[] = {
        {good + "more\n", "Text follows the end of the song (</WOX Song>): \"more\" (file " + path + ", line " +
                               std::to_string(lines + 1) + ")",
         "Nach dem Ende des Songs (</WOX Song>) folgt noch Text: \"more\" (Datei " + path + ", Zeile " +
             std::to_string(lines + 1) + ")"},
        {good.substr(0, end), "The block <WOX Song> from line 1 is not closed: the file is incomplete",
         "Der Block <WOX Song> aus Zeile 1 wird nicht geschlossen: die Datei ist unvollst\xC3\xA4ndig"},
        {good.substr(0, msg) + "<Msg=9x6" + good.substr(msg + 7),
         "Not a message line (tick, status, data 1, data 2, flags): \"      <Msg=9x6,",
         "Keine Nachrichtenzeile (Tick, Status, Daten 1, Daten 2, Flags): \"      <Msg=9x6,"},
    };
    for (const auto &row : rows) {
        PutFileBytes(path, row.Damaged);
        for (const char letter : {'e', 'd'}) {
            SCOPED_TRACE(std::string(1, letter) + ": " + (letter == 'e' ? row.English : row.German));
            // The same damaged file is read once per language, with the global replaced in
            // between, so only the language file can account for the different wording.
            LanguageFile = std::make_unique<TConfigFile>(
                std::string(SONAVIA_PROGRAM_DIR) + "/" + LanguageFileOfLetter(letter), LanguageFileVersion);
            LanguageFile->Load();
            std::unique_ptr<TTapeSong> song;
            try {
                OpenSongFile(path, song, false);
                ADD_FAILURE() << "read";
            } catch (const EReadError &e) {
                EXPECT_NE(std::string(e.what()).find(letter == 'e' ? row.English : row.German), std::string::npos)
                    << e.what();
            }
            EXPECT_FALSE(song);
        }
    }
}

} // namespace
