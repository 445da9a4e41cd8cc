// The song tool: its output and its exit statuses.
#include "songfiles/fixturesong.h"
#include "songfiles/oldsongs.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Status stays -1 unless the tool ended by itself in time. Exit codes are not negative, so a hang
// or a crash cannot be mistaken for one of the tool's own statuses.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// locale: the language variables of the tool's environment ("LANG=C", ...);
// none given: the test's own environment.
TRun RunTool(const QStringList &args, const QStringList &locale = {})
{
    QProcess process;
    if (!locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All four are removed first, because an inherited LC_ALL, for example, would outrank the
        // LANG=C a test asks for.
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            environment.remove(name);
        // Split at the first equals sign only, so a value may contain more of them, and
        // "LANGUAGE=" sets an empty value. Nothing limits the names to language variables.
        for (const QString &setting : locale)
            environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        process.setProcessEnvironment(environment);
    }
    process.start(SONGTOOL_PATH, args);
    TRun run;
    // A run that takes longer than 60 seconds or crashes returns the untouched TRun, with status
    // -1 and no output. If the tool is still running, the QProcess destructor kills it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process.exitCode();
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

// Converts from UTF-8, the encoding QString::fromStdString expects, for building argument lists.
QString Q(const std::string &text) { return QString::fromStdString(text); }

TEST(SongTool, DumpPrintsTheTextFormOfEveryKindOfSongFile)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("text.tsn"));
    SaveSongText(folder.Path("text.tsn"), *song, 0);
    PutFileBytes(folder.Path("old.tsn"), OldSongType2(5));
    // An arrangement the reading builds takes the page word of the tool's
    // language, English here: read in English too.
    std::unique_ptr<TConfigFile> texts = std::move(LanguageFile);
    LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                 LanguageFileVersion);
    LanguageFile->Load();
    for (const char *name : {"text.tsn", "old.tsn"}) {
        std::unique_ptr<TTapeSong> read;
        ASSERT_TRUE(OpenSongFile(folder.Path(name), read, false));
        const TRun run = RunTool({"dump", Q(folder.Path(name))}, {"LANG=C"});
        EXPECT_EQ(run.Status, 0) << name << run.Err;
        // The tool's standard output must equal the dump made in this process byte for byte, so a
        // stray message on that stream would fail the test.
        EXPECT_EQ(run.Out, TextDump(*read)) << name;
    }
    // Gives the global back its former language file for the tests that follow.
    LanguageFile = std::move(texts);
}

TEST(SongTool, ConvertWritesTheTextOrTheBinaryForm)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("in.tsn"));
    SaveSongText(folder.Path("in.tsn"), *song, 0);
    // The two conversions form a chain: the binary file written here is the input of the next one,
    // so the tool must also be able to read what it wrote.
    EXPECT_EQ(RunTool({"convert", Q(folder.Path("in.tsn")), Q(folder.Path("bin.tsn")), "--binary"}).Status, 0);
    EXPECT_EQ(SongFileVersionText(folder.Path("bin.tsn")), "Version 6");
    EXPECT_EQ(RunTool({"convert", Q(folder.Path("bin.tsn")), Q(folder.Path("text.tsn"))}).Status, 0);
    EXPECT_EQ(SongFileVersionText(folder.Path("text.tsn")), "Version 7");
}

TEST(SongTool, StandardMidiFilesAreDumpedAndWritten)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("in.tsn"));
    SaveSongText(folder.Path("in.tsn"), *song, 0);
    EXPECT_EQ(RunTool({"convert", Q(folder.Path("in.tsn")), Q(folder.Path("out.mid"))}).Status, 0);
    uint8_t format = 0;
    int64_t length = 0;
    uint16_t tracks = 0, division = 0;
    ASSERT_TRUE(ProbeMidiFile(folder.Path("out.mid"), format, length, tracks, division));
    EXPECT_EQ(format, 1);
    const TRun run = RunTool({"dump", Q(folder.Path("out.mid"))});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // output begins with the tag.
    EXPECT_EQ(run.Out.rfind("<WOX Song>\n", 0), 0u);
    EXPECT_NE(run.Out.find("TrackName='Melody'"), std::string::npos);
    // A MIDI file has no binary song form, so the option contradicts the output name and counts as
    // wrong usage, status 2, although the input is fine.
    EXPECT_EQ(RunTool({"convert", Q(folder.Path("in.tsn")), Q(folder.Path("out.mid")), "--binary"}).Status, 2);
    // The header chunk of a MIDI file takes 14 bytes, so 16 bytes leave it whole and break off
    // inside the name of the first track chunk.
    PutFileBytes(folder.Path("cut.mid"), FileBytes(folder.Path("out.mid")).substr(0, 16));
    const int cut = RunTool({"dump", Q(folder.Path("cut.mid"))}).Status;
    // Both outcomes are accepted, but a crash or a hang is not: RunTool reports those as -1.
    EXPECT_TRUE(cut == 0 || cut == 1) << "a cut file imports what it holds or is refused: " << cut;
}

// A MIDI text in UTF-8 with a combining accent needs Unicode normalisation,
// which songtool leaves to songtool-render: the dump is the same, the accent
// joined to its letter.
TEST(SongTool, AMidiTextThatNeedsNormalisingIsDumpedComposed)
{
    TTestFolder folder;
    // The accent is a code point of its own after the plain e, two bytes in UTF-8, so the name is
    // 6 bytes long.
    const std::string name = "Cafe\xCC\x81";
    // The lengths are given explicitly because the data contains zero bytes, at which a plain C
    // string would end. The track holds its name, one note of 96 ticks and the end mark; the
    // name's length fits in one byte as long as it stays below 128.
    std::string track = std::string("\x00\xFF\x03", 3) + char(name.size()) + name +
                        std::string("\x00\x90\x3C\x50\x60\x80\x3C\x00\x00\xFF\x2F\x00", 12);
    // Chunk lengths in a MIDI file are 32 bits with the highest byte first: 22 becomes 00 00 00
    // 16.
    const auto be32 = [](size_t n) {
        return std::string{char(n >> 24), char(n >> 16 & 0xFF), char(n >> 8 & 0xFF), char(n & 0xFF)};
    };
    // The header declares format 0, one track and 0x60, so 96, ticks per quarter. The track length
    // is computed, so the name can be changed without correcting it by hand.
    PutFileBytes(folder.Path("accent.mid"), "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x00\x60", 6) + "MTrk" +
                                                be32(track.size()) + track);
    const TRun run = RunTool({"dump", Q(folder.Path("accent.mid"))});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The dump holds the letter as the single byte E9, its Latin-1 code, not as UTF-8. The next
    // check makes sure that the decomposed spelling does not appear as well.
    EXPECT_NE(run.Out.find("'Caf\xE9'"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find(name), std::string::npos);
}

TEST(SongTool, MusicXmlScoresAreDumped)
{
    TTestFolder folder;
    // In this form of MusicXML the measures enclose the parts. With one division per quarter, the
    // duration of 4 makes a whole note.
    PutFileBytes(folder.Path("score.xml"),
                 "<?xml version=\"1.0\"?>\n<score-timewise>\n <movement-title>Tune</movement-title>\n"
                 " <measure number=\"1\"><part id=\"P1\"><attributes><divisions>1</divisions></attributes>"
                 "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>"
                 "</part></measure>\n</score-timewise>\n");
    const TRun run = RunTool({"dump", Q(folder.Path("score.xml"))});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("<WOX Song>\n", 0), 0u);
    EXPECT_NE(run.Out.find("Tune"), std::string::npos);
    // The text breaks off with its elements still open, which must give status 1 and a message
    // instead of a partial song.
    PutFileBytes(folder.Path("broken.xml"), "<?xml version=\"1.0\"?>\n<score-timewise><measure number=\"1\">");
    const TRun broken = RunTool({"dump", Q(folder.Path("broken.xml"))});
    EXPECT_EQ(broken.Status, 1);
    EXPECT_FALSE(broken.Err.empty());
}

TEST(SongTool, FilesItCannotReadGiveAMessageAndStatusOne)
{
    TTestFolder folder;
    PutFileBytes(folder.Path("cut.tsn"), OldSongType3().substr(0, 150));
    PutFileBytes(folder.Path("plain.tsn"), "just text\n");
    // Status 1 means that the input could not be read, 2 that the command line is wrong. The last
    // row names an unreadable input as well and still expects 2, so the output name has to be
    // checked before the input is opened.
    struct {
        const char *Name;
        QStringList Args;
        int Status;
    } cases[] = {
        {"missing file", {"dump", Q(folder.Path("none.tsn"))}, 1},
        {"damaged file", {"dump", Q(folder.Path("cut.tsn"))}, 1},
        {"no song file", {"dump", Q(folder.Path("plain.tsn"))}, 1},
        {"damaged input", {"convert", Q(folder.Path("cut.tsn")), Q(folder.Path("out.tsn"))}, 1},
        {"no arguments", {}, 2},
        {"unknown command", {"show", Q(folder.Path("plain.tsn"))}, 2},
        {"unknown option", {"convert", "a.tsn", "b.tsn", "--fast"}, 2},
        {"output of another kind", {"convert", Q(folder.Path("plain.tsn")), Q(folder.Path("out.txt"))}, 2},
    };
    for (const auto &c : cases) {
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Name;
        EXPECT_FALSE(run.Err.empty()) << c.Name;
        // Nothing may reach standard output on a failure, so a caller who redirects it does not
        // take a message for a song.
        EXPECT_TRUE(run.Out.empty()) << c.Name;
    }
}

// German where the locale asks for it, else English: the C locale, no
// locale at all and any other language.
TEST(SongTool, MessagesComeInTheLanguageOfTheLocale)
{
    TTestFolder folder;
    const QString missing = Q(folder.Path("none.tsn"));
    // LC_ALL outranks LC_MESSAGES, which outranks LANG: de_AT with LC_MESSAGES=C therefore gives
    // English, and C with LC_ALL=de_CH gives German. The row with the empty LANGUAGE stands for no
    // locale at all, since a list that is not empty makes RunTool clear the inherited variables.
    const struct {
        QStringList Locale;
        const char *Text;
    } rows[] = {
        {{"LANG=C"}, "Cannot open file "},
        {{"LANG=C.UTF-8"}, "Cannot open file "},
        {{"LANGUAGE="}, "Cannot open file "},
        {{"LANG=fr_FR.UTF-8"}, "Cannot open file "},
        {{"LANG=de_DE.UTF-8"}, "Datei kann nicht geöffnet werden: "},
        {{"LANG=de_AT.UTF-8", "LC_MESSAGES=C"}, "Cannot open file "},
        {{"LANG=C", "LC_ALL=de_CH.UTF-8"}, "Datei kann nicht geöffnet werden: "},
    };
    for (const auto &row : rows) {
        const TRun run = RunTool({"dump", missing}, row.Locale);
        EXPECT_EQ(run.Status, 1) << row.Locale.join(' ').toStdString();
        EXPECT_NE(run.Err.find(row.Text), std::string::npos) << row.Locale.join(' ').toStdString() << ": " << run.Err;
    }
}

// A damaged language file is named on standard error when the first text is
// needed; the job is done all the same, in the readers' own texts.
TEST(SongTool, ADamagedLanguageFileIsNamedAndTheJobGoesOn)
{
    TTestFolder folder;
    ASSERT_TRUE(QDir().mkpath(Q(folder.Path("program"))));
    // The length is passed because the bytes include zeros. The file takes the name of the English
    // one, which is the one LANG=C selects.
    PutFileBytes(folder.Path("program/" + LanguageFileOfLetter('e')), std::string("\x03\xBC\x04\x00\x00", 5));
    auto song = BuildFixtureSong(folder.Path("in.tsn"));
    SaveSongText(folder.Path("in.tsn"), *song, 0);
    // The program folder travels in the locale list, which accepts any variable, and points the
    // tool to the folder with the damaged file.
    const TRun run =
        RunTool({"dump", Q(folder.Path("in.tsn"))}, {"LANG=C", "SONAVIA_PROGRAM_DIR=" + Q(folder.Path("program"))});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("<WOX Song>\n", 0), 0u);
    EXPECT_NE(run.Err.find(LanguageFileOfLetter('e')), std::string::npos) << run.Err;
}

// A pipe, a device or a folder where the output would go is refused at once
// and left as it is.
TEST(SongTool, AnOutputThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("in.tsn"));
    SaveSongText(folder.Path("in.tsn"), *song, 0);
    // Opening a pipe for writing normally blocks until someone reads from it, and nobody does
    // here, so the tool has to look at the kind of file before it opens it.
    ASSERT_EQ(mkfifo(folder.Path("pipe.pdf").c_str(), 0644), 0);
    // Images are written one file per page with the page number added, so the output pipe.png
    // arrives at pipe-1.png, and that is where the obstacle must be.
    ASSERT_EQ(mkfifo(folder.Path("pipe-1.png").c_str(), 0644), 0);
    // The link leads to a device, and the expected reason speaks of a device, so the tool has to
    // judge the target and not the link.
    ASSERT_EQ(symlink("/dev/zero", folder.Path("zero.tsn").c_str()), 0);
    ASSERT_TRUE(QDir().mkpath(Q(folder.Path("dir.mid"))));
    const struct {
        QStringList Args;
        const char *Reason;
    } rows[] = {
        {{"render", Q(folder.Path("in.tsn")), Q(folder.Path("pipe.pdf"))}, "is a named pipe (FIFO)"},
        {{"render", Q(folder.Path("in.tsn")), Q(folder.Path("pipe.png"))}, "is a named pipe (FIFO)"},
        {{"convert", Q(folder.Path("in.tsn")), Q(folder.Path("zero.tsn"))}, "is a device"},
        {{"convert", Q(folder.Path("in.tsn")), Q(folder.Path("dir.mid"))}, "is a folder"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Args.join(' ').toStdString());
        const TRun run = RunTool(row.Args, {"LANG=C"});   // a tool that waits fails with status -1
        EXPECT_EQ(run.Status, 3) << run.Err;
        EXPECT_NE(run.Err.find(row.Reason), std::string::npos) << run.Err;
    }
    struct stat info {};
    EXPECT_TRUE(stat(folder.Path("pipe.pdf").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    // lstat looks at the link itself, so it would notice if the tool had replaced the link with a
    // regular file.
    EXPECT_TRUE(lstat(folder.Path("zero.tsn").c_str(), &info) == 0 && S_ISLNK(info.st_mode));
}

TEST(SongTool, AFileThatCannotBeWrittenGivesStatusThree)
{
    TTestFolder folder;
    PutFileBytes(folder.Path("old.tsn"), OldSongType2(5));
    // The folder "no" is never created. The input is readable, so the failure belongs to the
    // output and gives 3 instead of 1.
    const TRun run = RunTool({"convert", Q(folder.Path("old.tsn")), Q(folder.Path("no/out.tsn"))});
    EXPECT_EQ(run.Status, 3);
    EXPECT_FALSE(run.Err.empty());
}

TEST(SongTool, RenderWritesThePagesAsPdfPngOrSvgAndRefusesWrongRanges)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("in.tsn"));
    SaveSongText(folder.Path("in.tsn"), *song, 0);
    const QString in = Q(folder.Path("in.tsn"));

    TRun run = RunTool({"render", in, Q(folder.Path("out.pdf"))});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FileBytes(folder.Path("out.pdf")).substr(0, 5), "%PDF-");

    run = RunTool({"render", in, Q(folder.Path("out.png")), "--dpi", "50", "--pages", "1-1"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const QImage page(Q(folder.Path("out-1.png")));
    // 210 mm / 25.4 * 50 is 413.4 and 297 mm / 25.4 * 50 is 584.6, rounded to 413 and 585.
    EXPECT_EQ(page.size(), QSize(413, 585));   // A4 at 50 dpi
    // The range 1-1 must stop after the first page.
    EXPECT_FALSE(QFileInfo::exists(Q(folder.Path("out-2.png"))));

    run = RunTool({"render", in, Q(folder.Path("out.svg")), "--pages", "1"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(FileBytes(folder.Path("out-1.svg")).find("<svg"), std::string::npos);

    // Wrong options and ranges give 2, a missing input 1 and an output folder that does not exist
    // 3. The range 1-999 begins with a valid page, so it has to be checked against the score
    // before anything is written.
    struct {
        const char *Name;
        QStringList Args;
        int Status;
    } refused[] = {
        {"pages backwards", {"render", in, Q(folder.Path("r.png")), "--pages", "2-1"}, 2},
        {"page 0", {"render", in, Q(folder.Path("r.png")), "--pages", "0-1"}, 2},
        {"pages past the score", {"render", in, Q(folder.Path("r.png")), "--pages", "1-999"}, 2},
        {"range that is no number", {"render", in, Q(folder.Path("r.png")), "--pages", "a-b"}, 2},
        {"resolution out of range", {"render", in, Q(folder.Path("r.png")), "--dpi", "5"}, 2},
        {"no such arrangement", {"render", in, Q(folder.Path("r.png")), "--arrangement", "99"}, 2},
        {"output of another kind", {"render", in, Q(folder.Path("r.txt"))}, 2},
        {"option without a value", {"render", in, Q(folder.Path("r.png")), "--dpi"}, 2},
        {"missing input", {"render", Q(folder.Path("none.tsn")), Q(folder.Path("r.png"))}, 1},
        {"folder that does not exist", {"render", in, Q(folder.Path("no/r.pdf"))}, 3},
    };
    for (const auto &c : refused) {
        run = RunTool(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Name;
        EXPECT_FALSE(run.Err.empty()) << c.Name;
    }
    // None of the refused runs may have left a first page behind.
    EXPECT_FALSE(QFileInfo::exists(Q(folder.Path("r-1.png"))));
}

// The render writes its output whole or not at all: a kill at any moment
// leaves the old output as it was, or the new one complete, and no other file.
TEST(SongTool, AKillDuringARenderLeavesTheOldOutputWhole)
{
    TTestFolder folder;
    auto song = BuildFixtureSong(folder.Path("in.tsn"));
    SaveSongText(folder.Path("in.tsn"), *song, 0);
    const QStringList args = {"render", Q(folder.Path("in.tsn")), Q(folder.Path("out.pdf"))};
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(RunTool(args).Status, 0);
    // One complete run gives the time over which the kills are spread. The lower limit of 50 ms
    // keeps the steps apart when a render is very fast.
    const qint64 whole = std::max<qint64>(clock.elapsed(), 50);
    // The old content starts like a PDF but lacks the end mark, so it passes the check below only
    // by being unchanged.
    const std::string old = "%PDF-old output";
    constexpr int Kills = 8;
    for (int k = 0; k < Kills; ++k) {
        PutFileBytes(folder.Path("out.pdf"), old);
        QProcess tool;
        tool.start(SONGTOOL_PATH, args);
        ASSERT_TRUE(tool.waitForStarted(10000));
        // With a render time of 400 ms the kills come after 0, 50, 100 and so on up to 350 ms.
        // Multiplying before dividing keeps the integer division from cutting the steps to 0.
        QThread::msleep(unsigned(whole * k / Kills));
        tool.kill();
        // The process must be gone before the folder is examined, or it could still change the
        // files.
        tool.waitForFinished(10000);
        const std::string out = FileBytes(folder.Path("out.pdf"));
        SCOPED_TRACE("killed after " + std::to_string(whole * k / Kills) + " ms");
        // The end mark is searched in the last 8 bytes only, which leaves room for a line end
        // after it. A run that finished before its kill passes as the new output.
        EXPECT_TRUE(out == old || (out.starts_with("%PDF-") && out.find("%%EOF", out.size() - 8) != std::string::npos))
            << out.size() << " bytes";
        // The two files are the song and the output. Hidden files are counted too, so a temporary
        // file left by the killed tool would show.
        EXPECT_EQ(QDir(Q(folder.Path(""))).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

} // namespace
