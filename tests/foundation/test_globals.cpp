/*
 * Runs program start and end against a throwaway home folder, and cuts picture cells out of small
 * bitmaps. The first fixture redirects the environment; a test then usually calls
 * FoundationStartup or InitializeGlobals and checks the folder names, settings and file history
 * that the call filled in. Ending with FinalizeGlobals and starting again on the same files plays
 * through two runs of the program. InitializeGlobals alone leaves SettingsFile null, so tests that
 * read or store settings go through FoundationStartup. The second fixture only needs a folder to
 * save bitmaps in.
 */
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "foundation/graficlib.h"
#include "foundation/recentfiles.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// A home of its own: HOME and the XDG folders point into a temporary folder
// for the test's lifetime, and the globals are ended afterwards.
class StartupTest : public ::testing::Test {
protected:
    // The old values must be saved before any variable is overwritten, and all of it has to happen
    // before a test makes its first start.
    void SetUp() override
    {
        // An invalid QTemporaryDir has an empty path, and the folders below would then begin at
        // the root of the file system. A failed assert here makes gtest skip the test body, while
        // TearDown still runs and finds nothing saved.
        ASSERT_TRUE(home.isValid());
        // qgetenv gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. TearDown needs that difference to choose between unsetting and
        // writing back.
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "SONAVIA_PROGRAM_DIR"})
            saved[name] = qgetenv(name);
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("SONAVIA_PROGRAM_DIR", (home.path() + "/program").toUtf8());
        // Only the program folder is made by hand. The data and config folders stay unmade,
        // because tests check that the start creates them.
        QDir().mkpath(home.path() + "/program");
    }
    void TearDown() override
    {
        // A ProgramFolder that is not empty is taken as the sign that a start is still open, so a
        // test that ended its globals itself passes straight through. The bound of 4 keeps the
        // loop from hanging if the name is never cleared.
        for (int i = 0; i < 4 && !ProgramFolder.empty(); ++i)
            EndQuietly();
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
        }
    }
    // Holds back what the end throws: an exception leaving TearDown would skip the loop that
    // restores the environment, and the next test would inherit this home.
    static void EndQuietly()
    {
        try {
            FinalizeGlobals();
        } catch (const std::exception &) {
        }
    }
    QString Path(const QString &relative) const { return home.path() + "/" + relative; }
    // The folder globals are std::string while Qt's file classes take QString, so global values
    // are compared with this form and files are looked up with Path.
    std::string PathText(const QString &relative) const { return FromQString(Path(relative)); }
    // Parent folders are not created, so callers make them first. The content is a single byte
    // because only the file's presence counts. A failed assert leaves this helper alone; the
    // calling test goes on.
    static void PutFile(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // Deleted with its contents when the fixture is destroyed, which is after TearDown, so a late
    // end can still write its files here.
    QTemporaryDir home;
    std::map<std::string, QByteArray> saved;
};

}  // namespace

TEST_F(StartupTest, EachSongsFolderIsMadeByTheFirstFileSavedIntoItNotAtStart)
{
    FoundationStartup();
    EXPECT_TRUE(QFileInfo(Path(".local/share/sonavia")).isDir());
    EXPECT_TRUE(QFileInfo(Path(".config/sonavia")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path("Documents/sonavia")));
    // Creating the TFileStream is the step that makes a missing folder. A plain QFile would fail
    // to open there and prove nothing.
    const auto save = [](const std::string &path) {
        TFileStream file(path, TFileStream::Create);
        file.Write("x", 1);
        file.Commit();
    };
    // Each save makes the folder it goes into, and only that one.
    const struct {
        const char *File;
        // After the save, There must exist and Missing must still be absent.
        std::vector<const char *> There, Missing;
    } saves[] = {
        {"Documents/sonavia/first.txt", {"Documents/sonavia"},
         {"Documents/sonavia/Songs", "Documents/sonavia/Songs_Midi", "Documents/sonavia/Songs_Band",
          "Documents/sonavia/Layout", ".local/share/sonavia/Styles/User"}},
        {"Documents/sonavia/Songs/a.tsn", {"Documents/sonavia/Songs"},
         {"Documents/sonavia/Songs_Midi", "Documents/sonavia/Songs_Band", "Documents/sonavia/Layout"}},
        {"Documents/sonavia/Layout/b.lot", {"Documents/sonavia/Layout"},
         {"Documents/sonavia/Songs_Midi", "Documents/sonavia/Songs_Band"}},
        {".local/share/sonavia/Styles/User/c.sty", {".local/share/sonavia/Styles/User"}, {"Documents/sonavia/Songs_Midi"}},
    };
    // The rows build on one another and must run in this order, since a folder made by one row
    // stays for the next. Layout is still missing after the Songs row, for example, and leaves the
    // Missing lists once its own row has saved b.lot.
    for (const auto &s : saves) {
        SCOPED_TRACE(s.File);
        save(PathText(s.File));
        EXPECT_TRUE(QFileInfo(Path(s.File)).isFile());
        for (const char *folder : s.There)
            EXPECT_TRUE(QFileInfo(Path(folder)).isDir()) << folder;
        for (const char *folder : s.Missing)
            EXPECT_FALSE(QFileInfo::exists(Path(folder))) << folder;
    }
    // SongsFolder, DataFolder, ConfigFolder and ProgramFolder end in a slash, so a bare file name
    // can be appended to them. DataFolderNoSeparator and UserStylesFolder have none, and joining a
    // name to those needs a slash of its own.
    EXPECT_EQ(SongsFolder, PathText("Documents/sonavia/"));
    EXPECT_EQ(DataFolder, PathText(".local/share/sonavia/"));
    EXPECT_EQ(DataFolderNoSeparator, PathText(".local/share/sonavia"));
    EXPECT_EQ(UserStylesFolder, PathText(".local/share/sonavia/Styles/User"));
    EXPECT_EQ(AppDataFolder, DataFolder);
    EXPECT_EQ(ConfigFolder, PathText(".config/sonavia/"));
    EXPECT_EQ(ProgramFolder, PathText("program/"));
    EXPECT_FALSE(ProgramFileName.empty());
    // An assert, because the checks below dereference the pointer.
    ASSERT_NE(SettingsFile, nullptr);
    EXPECT_EQ(SettingsFile->Path(), ConfigFolder + "Vanto7.cfd");
    EXPECT_EQ(SettingsFile->Version(), 998);
}

TEST_F(StartupTest, SettingsAndHistoryAreWrittenAtTheEndAndReadAtTheNextStart)
{
    FoundationStartup();
    SettingsFile->SetInteger(4711, 42);
    FileHistory->AddToTop("/songs/one.txt");
    FileHistory->AddToTop("/songs/two.txt");
    FinalizeGlobals();
    EXPECT_TRUE(SettingsFile == nullptr && FileHistory == nullptr);
    EXPECT_TRUE(QFileInfo(Path(".config/sonavia/Vanto7.cfd")).isFile());
    EXPECT_TRUE(QFileInfo(Path(".config/sonavia/FileHistory.ini")).isFile());
    EXPECT_FALSE(QFileInfo::exists(Path("Documents")));   // only songs go there

    // Both pointers were null after the end, so the values read now come from the two files and
    // not from memory of the first run.
    FoundationStartup();
    EXPECT_EQ(SettingsFile->GetInteger(4711, 0), 42);
    // The count must be right before the entries are read by index. The path added last stands
    // first, so two.txt is at 0 and one.txt at 1.
    ASSERT_EQ(FileHistory->Count(), 2);
    EXPECT_EQ(FileHistory->FileNameAt(0), "/songs/two.txt");
    EXPECT_EQ(FileHistory->FileNameAt(1), "/songs/one.txt");
}

// An earlier version's settings (in the data folder) and libraries (in the
// songs folder) move to their places once; the settings that name a moved
// file follow it; songs stay and nothing is moved over a file already there.
TEST_F(StartupTest, AnEarlierVersionsFilesMoveToTheirPlacesOnce)
{
    // This first run only serves to produce a real settings file and history, which are then
    // carried to their old places by renaming.
    FoundationStartup();
    const std::string oldLibrary = PathText("Documents/sonavia/Mine.lbr");
    const std::string oldStyle = PathText("Documents/sonavia/Styles/User/Own.sty");
    // Two settings name files that will move and the third names a song that stays. The update
    // therefore has to follow the single file: Documents/sonavia/Mine.lbr becomes
    // .local/share/sonavia/Mine.lbr, while the path of Songs/a.tsn must come back unchanged,
    // although both begin with the same folder.
    SettingsFile->SetString(4711, oldLibrary);
    SettingsFile->SetString(4712, oldStyle);
    SettingsFile->SetString(4713, PathText("Documents/sonavia/Songs/a.tsn"));
    FileHistory->AddToTop("/songs/old.tsn");
    FinalizeGlobals();
    // Put back as an earlier version left them.
    QDir().mkpath(Path("Documents/sonavia/Songs"));
    // Neither rename nor PutFile makes folders, so the songs side is built here. The data folder
    // is still there from the first start.
    QDir().mkpath(Path("Documents/sonavia/Styles/User"));
    // Renamed and not copied: a file left in the config folder would count as already there, and
    // the old one would then stay where it is.
    ASSERT_TRUE(QFile::rename(Path(".config/sonavia/Vanto7.cfd"), Path(".local/share/sonavia/Vanto7.cfd")));
    ASSERT_TRUE(QFile::rename(Path(".config/sonavia/FileHistory.ini"), Path("Documents/sonavia/FileHistory.ini")));
    // Keyboard.ini is put into both folders, so its move finds the target taken and both files
    // must still exist afterwards.
    for (const char *file : {"Documents/sonavia/Mine.lbr", "Documents/sonavia/Metas.ini",
                             "Documents/sonavia/Styles/User/Own.sty", "Documents/sonavia/Songs/a.tsn",
                             "Documents/sonavia/b.tsn", "Documents/sonavia/Keyboard.ini",
                             ".local/share/sonavia/Keyboard.ini"})
        PutFile(Path(file));

    FoundationStartup();
    EXPECT_EQ(SettingsFile->Path(), PathText(".config/sonavia/Vanto7.cfd"));
    EXPECT_EQ(SettingsFile->GetString(4711, ""), PathText(".local/share/sonavia/Mine.lbr"));
    EXPECT_EQ(SettingsFile->GetString(4712, ""), PathText(".local/share/sonavia/Styles/User/Own.sty"));
    EXPECT_EQ(SettingsFile->GetString(4713, ""), PathText("Documents/sonavia/Songs/a.tsn"));
    EXPECT_EQ(FileHistory->LastFileName(), "/songs/old.tsn");
    for (const char *file : {".local/share/sonavia/Mine.lbr", ".local/share/sonavia/Metas.ini",
                             ".local/share/sonavia/Styles/User/Own.sty", "Documents/sonavia/Songs/a.tsn",
                             "Documents/sonavia/b.tsn", "Documents/sonavia/Keyboard.ini",
                             ".local/share/sonavia/Keyboard.ini"})
        EXPECT_TRUE(QFileInfo(Path(file)).isFile()) << file;
    // Styles is checked as a folder: Own.sty was all it held, so the emptied Styles/User and
    // Styles have to go along with the moved file.
    for (const char *gone : {"Documents/sonavia/Mine.lbr", "Documents/sonavia/Metas.ini", "Documents/sonavia/Styles",
                             ".local/share/sonavia/Vanto7.cfd", "Documents/sonavia/FileHistory.ini"})
        EXPECT_FALSE(QFileInfo::exists(Path(gone))) << gone;
}

TEST_F(StartupTest, ADamagedSettingsFileDoesNotStopTheStart)
{
    QDir().mkpath(Path(".local/share/sonavia"));
    // No start has run yet in this home and QFile does not make parent folders, so the config
    // folder must exist before the file can be opened.
    QDir().mkpath(Path(".config/sonavia"));
    QFile file(Path(".config/sonavia/Vanto7.cfd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x03\x05", 2);   // a header cut short
    // Closing writes the buffered bytes out, so the start meets the damaged file and not an empty
    // one.
    file.close();
    FoundationStartup();
    ASSERT_NE(SettingsFile, nullptr);
    // Getting the fallback of 5 shows that the store can be used after the failed read and holds
    // nothing under this id.
    EXPECT_EQ(SettingsFile->GetInteger(4711, 5), 5);
}

TEST_F(StartupTest, AFolderThatCannotBeCreatedRaisesTheStartError)
{
    // The documents folder is made by the first save: blocked, that save fails.
    QDir().mkpath(Path("Documents"));
    // A plain file under the folder's name stops the folder from being made. Taking away write
    // rights would not do, since root ignores them.
    PutFile(Path("Documents/sonavia"));
    // This start succeeds although the songs folder is blocked, because that folder is only made
    // by the first save.
    InitializeGlobals();
    EXPECT_THROW(TFileStream(SongsFolder + "first.txt", TFileStream::Create), EDataFolderError);
    FinalizeGlobals();
    QFile::remove(Path("Documents/sonavia"));
    for (const char *blocked : {".local/share/sonavia", ".config/sonavia"}) {
        // The start above already made this folder, so it must go before a file can take its name.
        // The next line keeps the parent in place, .local/share in the first pass.
        QDir(Path(blocked)).removeRecursively();
        QDir().mkpath(QFileInfo(Path(blocked)).path());
        PutFile(Path(blocked));
        // Written out instead of EXPECT_THROW because the state and the message are checked while
        // the error is at hand.
        try {
            InitializeGlobals();
            ADD_FAILURE() << "no error for " << blocked;
        } catch (const EDataFolderError &error) {
            // A failed start has to leave the names empty. TearDown reads ProgramFolder to decide
            // whether anything needs ending, and the retry below begins from nothing.
            EXPECT_TRUE(ProgramFolder.empty() && DataFolder.empty());
            // The path in the message carries no trailing slash, unlike DataFolder and
            // ConfigFolder.
            EXPECT_EQ(std::string(error.what()),
                      "Verzeichnis " + Path(blocked).toStdString() + " kann nicht erstellt werden");
        }
        // The blocking file has to go first, or the retry would fail in the same way.
        QFile::remove(Path(blocked));
        // The start can be tried again once the way is clear.
        InitializeGlobals();
        EXPECT_TRUE(QFileInfo(Path(blocked)).isDir());
        FinalizeGlobals();
    }
}

TEST_F(StartupTest, StartSetsFontsZoomLimitsColoursAndStrips)
{
    InitializeGlobals();
    const std::pair<const TFontSetting *, const char *> fonts[] = {{&MusicFontMain, "Vanto6"},
                                                                   {&MusicFontSymbols, "Vanto6 Symbole"},
                                                                   {&MusicFontChords, "Vanto5a Chords"},
                                                                   {&MusicFontNotes, "Vanto6 Noten"}};
    for (const auto &[font, name] : fonts) {
        EXPECT_EQ(font->Name, name);
        EXPECT_EQ(font->ColBack, 16777215u);
        EXPECT_EQ(font->Color, 0u);
        EXPECT_EQ(font->Size, 10);
        EXPECT_EQ(font->SizeTab, 10);
        EXPECT_EQ(font->Scale, 1.0);
    }
    // Both lists pair up by position, a minimum followed by its maximum, so a new limit must go
    // into the same place in each. The pairs 5 to 200 and 32 to 81 are the ones the zoom test
    // below runs into.
    EXPECT_EQ((std::array{KeyRowHeightMin, KeyRowHeightMax, NotePixelsPerQuarterMin, NotePixelsPerQuarterMax,
                          WidePixelsPerQuarterMin, WidePixelsPerQuarterMax, PartPixelsPerQuarterMin,
                          PartPixelsPerQuarterMax, TrackRowHeightMin, TrackRowHeightMax}),
              (std::array{3, 28, 5, 200, 32, 81, 1, 50, 19, 40}));
    EXPECT_EQ(PanelColor, 14212832u);
    EXPECT_EQ(SettingsFile, nullptr);
    // The program folder holds no pictures here. The strips are still created with their file
    // names, so a missing bitmap does not stop the start.
    ASSERT_NE(DevicePictureStrip(), nullptr);
    ASSERT_NE(LibraryPictureStrip(), nullptr);
    EXPECT_EQ(DevicePictureStrip()->FileName, ProgramFolder + "DevicePictures.bmp");
    EXPECT_EQ(LibraryPictureStrip()->FileName, ProgramFolder + "LibMainMultiPic.bmp");
    EXPECT_FALSE(DevicePictureStrip()->HasBitmap());
    // Unlike the settings, the history already exists after InitializeGlobals alone.
    ASSERT_NE(FileHistory, nullptr);
    EXPECT_EQ(FileHistory->Count(), 0);
    FinalizeGlobals();
    EXPECT_EQ(DevicePictureStrip(), nullptr);
}

TEST_F(StartupTest, TicksPerPixelLimitsTheZoomSetting)
{
    FoundationStartup();
    struct Case {
        int32_t id;
        double setting;
        bool wide;
        // Chooses TicksPerPixelGrid, which reads settings of its own: 1258 and 1287 in place of
        // 1256 and 1285.
        bool grid;
        double expected;
    };
    // The setting is in pixels per quarter. It is held within 5 to 200, or 32 to 81 when wide, and
    // the 96 ticks are divided by it. So 2.5 is raised to 5 and gives 96 / 5 = 19.2, 250 is
    // lowered to 200 and gives 0.48, and a wide 10 is raised to 32 and gives 3.0.
    const Case cases[] = {
        {1256, 2.5, false, false, 19.2}, {1256, 250, false, false, 0.48}, {1256, 48, false, false, 2.0},
        {1285, 100, true, false, 96.0 / 81}, {1285, 10, true, false, 3.0}, {1258, 96, false, true, 1.0},
        {1287, 1, true, true, 3.0},
    };
    for (const Case &c : cases) {
        SettingsFile->SetReal(c.id, c.setting);
        const double result = c.grid ? TicksPerPixelGrid(96, c.wide) : TicksPerPixel(96, c.wide);
        EXPECT_DOUBLE_EQ(result, c.expected) << c.id << " = " << c.setting;
    }
}

TEST_F(StartupTest, TicksPerPixelStoresItsDefaults)
{
    FoundationStartup();
    // With nothing stored, 96 ticks at the default of 24 pixels give 4.0, and at the wide default
    // of 48 they give 2.0.
    EXPECT_DOUBLE_EQ(TicksPerPixel(96, false), 4.0);
    EXPECT_DOUBLE_EQ(TicksPerPixel(96, true), 2.0);
    // The fallback of 0 would come back if the calls above had used their defaults without storing
    // them.
    EXPECT_DOUBLE_EQ(SettingsFile->GetReal(1256, 0), 24.0);
    EXPECT_DOUBLE_EQ(SettingsFile->GetReal(1285, 0), 48.0);
}

TEST_F(StartupTest, DefaultFontSettingsReadBackUnderTheirIds)
{
    FoundationStartup();
    // Must be set before the defaults are written, as the entries at 3010 and 3120 take their face
    // from it. The other three cases have fixed faces.
    TextFontName = "Times New Roman";
    WriteDefaultFontSettings(*SettingsFile);
    struct Case {
        int32_t base;
        const char *face;
        int32_t size;
        uint8_t style;
    };
    const Case cases[] = {{3010, "Times New Roman", 168, 0}, {3120, "Times New Roman", 36, 8},
                          {3040, "Vanto5a Chords", 42, 0},   {3150, "Arial", 24, 0},
                          {3140, "Vanto6 Veldo", 30, 0}};
    for (const Case &c : cases) {
        std::string face;
        // The outputs start at values that no case expects, so one left unwritten shows up as a
        // failure.
        uint8_t style = 255;
        int32_t size = 0, scale = 0;
        ReadFontSettingIds(c.base, face, "Default", style, size, 12, scale);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(scale, 100);
    }
    // Single settings lie at fixed distances from the base: for 3020, the flags at +2 and +3
    // together give the style bits 1 and 2, and +6 holds the scale.
    SettingsFile->SetBoolean(3022, true);
    SettingsFile->SetBoolean(3023, true);
    SettingsFile->SetInteger(3026, 80);
    std::string face;
    uint8_t style = 0;
    int32_t size = 0, scale = 0;
    ReadFontSettingIds(3020, face, "Default", style, size, 12, scale);
    EXPECT_EQ(style, 1 | 2);
    EXPECT_EQ(scale, 80);
    // Nothing is stored from 3900 on, so the face and size handed in as defaults come back.
    ReadFontSettingIds(3900, face, "Default", style, size, 12, scale);
    EXPECT_EQ(face, "Default");
    EXPECT_EQ(size, 12);
    // A global outlives the fixture, so the name is cleared for the tests that follow in the same
    // process.
    TextFontName.clear();
}

TEST_F(StartupTest, ReadColorPairResetsEqualColoursAndStoresThem)
{
    FoundationStartup();
    uint32_t fore = 1, back = 1;
    // The fore colour lies at the given id and the back colour at the next one. Equal values would
    // make the two indistinguishable, so both are replaced, in the store as well as in the
    // outputs.
    SettingsFile->SetInteger(5000, 255);
    SettingsFile->SetInteger(5001, 255);
    ReadColorPair(fore, back, 5000);
    EXPECT_EQ(fore, 0u);
    EXPECT_EQ(back, 16777215u);
    EXPECT_EQ(SettingsFile->GetInteger(5000, -1), 0);
    EXPECT_EQ(SettingsFile->GetInteger(5001, -1), 16777215);

    // Only the fore colour is stored here. It is kept, and the missing back colour is filled with
    // its default and written to 5011.
    SettingsFile->SetInteger(5010, 255);
    ReadColorPair(fore, back, 5010);
    EXPECT_EQ(fore, 255u);
    EXPECT_EQ(back, 16777215u);
    EXPECT_EQ(SettingsFile->GetInteger(5011, -1), 16777215);
}

TEST_F(StartupTest, ProgramFontsAreRegisteredFromTheFontsFolder)
{
    const QString system = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The count below needs a font that really loads, so a machine without this file skips the
    // test.
    if (!QFileInfo::exists(system))
        GTEST_SKIP() << "no font file to copy";
    EXPECT_EQ(RegisterProgramFonts(PathText("program/")), 0);   // no fonts folder
    QDir().mkpath(Path("program/fonts"));
    ASSERT_TRUE(QFile::copy(system, Path("program/fonts/Test.ttf")));
    // Broken.ttf has the right ending but no font in it, and readme.txt has the wrong ending.
    // Neither may be counted, which leaves the one copied font.
    PutFile(Path("program/fonts/Broken.ttf"));
    PutFile(Path("program/fonts/readme.txt"));
    EXPECT_EQ(RegisterProgramFonts(PathText("program/")), 1);
}

// ---- Picture strip ----

namespace {

class PictureStripTest : public ::testing::Test {
protected:
    // Uses EXPECT because a fatal assert cannot stand in a function that returns a value. The path
    // is returned even if saving failed.
    QString Save(const QImage &image, const char *name)
    {
        const QString path = folder.path() + "/" + name;
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(PictureStripTest, AMissingFileHasNoCells)
{
    TGraficLib strip(FromQString(folder.path() + "/missing.bmp"), 50, 29);
    EXPECT_FALSE(strip.HasBitmap());
    EXPECT_EQ(strip.Rows, 0);
    EXPECT_EQ(strip.Columns, 0);
    // Without a bitmap to fit them to, the cell sizes stay as they were asked for.
    EXPECT_EQ(strip.CellWidth, 50);
    EXPECT_EQ(strip.CellHeight, 29);
    EXPECT_TRUE(strip.Cell(1, 0).isNull());
}

TEST_F(PictureStripTest, CellsStretchToFillTheBitmap)
{
    // 510 x 58 with cells of 50 x 29: 10 columns of 51 pixels, 2 rows.
    const QImage image = CellStrip(10, 2, 51, 29);
    TGraficLib strip(FromQString(Save(image, "strip.bmp")), 50, 29);
    EXPECT_EQ(strip.Columns, 10);
    EXPECT_EQ(strip.CellWidth, 51);
    EXPECT_EQ(strip.Rows, 2);
    EXPECT_EQ(strip.CellHeight, 29);
    // Columns count from 1 and rows from 0, so this is the third column of the second row, from x
    // = 102 and y = 29. Checking two opposite corners shows that no pixel of a neighbouring cell
    // slips in.
    const QImage cell = strip.Cell(3, 1);
    ASSERT_EQ(cell.size(), QSize(51, 29));
    EXPECT_EQ(cell.pixelColor(0, 0), QColor(40, 20, 200));
    EXPECT_EQ(cell.pixelColor(50, 28), QColor(40, 20, 200));
}

TEST_F(PictureStripTest, CellsOutsideTheBitmapAreNull)
{
    const QImage image = CellStrip(2, 2, 33, 29);
    TGraficLib strip(FromQString(Save(image, "lib.bmp")), 33, 29);
    // In a strip of 2 by 2, {1, 2} is one row too far and {3, 0} one column too far, while {0, 0}
    // lies before the first column and {1, -1} before the first row.
    for (auto [column, row] : {std::pair{1, 2}, {3, 0}, {0, 0}, {1, -1}})
        EXPECT_TRUE(strip.Cell(column, row).isNull()) << column << "," << row;
    EXPECT_FALSE(strip.Cell(2, 1).isNull());
}

TEST_F(PictureStripTest, SmallOrDamagedPicturesGiveNoCells)
{
    TGraficLib one(FromQString(Save(CellStrip(1, 1, 50, 29), "one.bmp")), 50, 29);
    EXPECT_EQ(one.Columns, 1);
    EXPECT_EQ(one.Rows, 1);

    // A width of 40 does not hold one whole cell of 50, so there are no columns and even the first
    // cell is null.
    TGraficLib small(FromQString(Save(CellStrip(1, 1, 40, 29), "small.bmp")), 50, 29);
    EXPECT_EQ(small.Columns, 0);
    EXPECT_TRUE(small.Cell(1, 0).isNull());

    QFile damaged(folder.path() + "/damaged.bmp");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Begins with the BMP signature and goes on with nonsense, so the file is found but cannot be
    // decoded.
    damaged.write("BM\xff\xff\xff\xff garbage");
    damaged.close();
    TGraficLib broken(FromQString(damaged.fileName()), 50, 29);
    EXPECT_FALSE(broken.HasBitmap());

    // The same picture gave one column above. A cell width of 0 must end in 0 columns and not in a
    // division by zero.
    TGraficLib zero(FromQString(Save(CellStrip(1, 1, 50, 29), "zero.bmp")), 0, 29);
    EXPECT_EQ(zero.Columns, 0);
}
