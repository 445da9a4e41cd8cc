// A keyboard style opened through the program's open path, exported from
// the File menu as a style file and read again.
#include "stylemodel/stylefixture.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

namespace {

// HOME and the XDG folders in a temporary folder for the session's life.
class StyleExport : public ::testing::Test {
protected:
    // The environment must be in place before the session is built, and the session before the
    // window, which takes a reference to it.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString home = dir_.path();
        for (const auto &[name, value] : std::map<std::string, QString>{
                 {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"}, {"XDG_DOCUMENTS_DIR", home + "/Documents"}}) {
            // A variable that was not set comes back as a null array, which TearDown tells apart
            // from one that was set but empty.
            saved_[name] = qgetenv(name.c_str());
            qputenv(name.c_str(), value.toUtf8());
        }
        QDir().mkpath(home + "/run");
        // The XDG standard wants the runtime folder open to its owner alone.
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TSessionOptions options;
        // Without ALSA, synthesizer audio and a sound font the session needs no sound hardware on
        // the test machine.
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.SoundFontPath.clear();
        session_ = std::make_unique<TProgramSession>(options);
        TVanto::OfferFirstStartPage = false;   // a fresh home, no first-start page
        window_ = std::make_unique<TVanto>(*session_);
    }
    // Runs against the order of SetUp: the window goes before the session it refers to, and the
    // old environment returns once both are gone.
    void TearDown() override
    {
        window_.reset();
        session_.reset();
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }
    std::string Path(const QString &relative) const { return FromQString(dir_.path() + "/" + relative); }

    // The style written to a file and opened as the user opens a file.
    TTapeSong *OpenStyle(const Bytes &bytes, const QString &name)
    {
        // A failed opening is recorded here but still returns null, so each caller has to assert
        // the song before using it.
        Put(Path(name), bytes);
        const TOpenResult opening = session_->OpenFile(Path(name));
        EXPECT_TRUE(opening.Song) << opening.Error;
        if (opening.Song)
            window_->ShowSong(*opening.Song);
        return opening.Song;
    }
    // File > Export > keyboard style, clicked; the texts of the message
    // boxes it showed (each closed).
    std::vector<std::string> ExportThroughTheMenu()
    {
        // A modal message box would hold up the mouse click below until someone closes it. The
        // timer fires inside the box's own event loop, takes its text and rejects it, so the click
        // can return.
        std::vector<std::string> shown;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            TWOXMessageDlg *box = WOXMessageDlg;
            // The property marks a box already dealt with, so a later tick that still finds it
            // visible does not list its text twice.
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            shown.push_back(FromQString(box->Text1->text()));
            box->reject();
        });
        answer.start(5);
        QMenu *menu = window_->Menu("Exportals");
        QAction *action = window_->Action("ExportAsYamahaSTY");
        EXPECT_TRUE(action->isEnabled());
        // The menu is really popped up and waited for because the action's rectangle, and so the
        // place to click, exists only in a laid-out menu.
        menu->popup(QPoint(0, 0));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        menu->hide();
        return shown;
    }
    static void Put(const std::string &path, const Bytes &bytes)
    {
        // The stream closes when the function returns, so the bytes are on disk before the caller
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    static Bytes Get(const std::string &path)
    {
        // A file that is missing reads as no bytes, so a test that needs the file has to check for
        // empty.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The CASM chunk of a file (empty without one).
    static Bytes CasmOf(const Bytes &bytes)
    {
        // TrackEnd counts from the start of the file, and everything from there to the end is
        // returned, so whatever follows the track is compared too.
        const auto file = ReadStyleFile(bytes);
        return Bytes(bytes.begin() + std::ptrdiff_t(file->TrackEnd), bytes.end());
    }

    // Declared first so that it is destroyed last, after the session and window that work inside
    // the folder.
    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
    std::unique_ptr<TProgramSession> session_;
    std::unique_ptr<TVanto> window_;
};

// "section:channel" of each entry of the song's style sections.
std::string Entries(const TTapeSong &song)
{
    // Section 2 with source channel 9 adds "2:9 ", so a failed comparison shows at a glance which
    // entry differs.
    std::string text;
    const TCASM_CtabList &list = *song.StyleSections;
    for (int i = 0; i < list.Count(); ++i)
        text += std::to_string(list.Entry(i)->SectionIndex) + ":" + std::to_string(list.Entry(i)->SourceChn) + " ";
    return text;
}

TEST_F(StyleExport, AnOpenedStyleIsWrittenBackWithItsSectionsAndTables)
{
    // The division of 480 is given here so that the written file can be checked for the same value
    // below.
    const Bytes original = KeyboardStyleBytes(480);
    TTapeSong *song = OpenStyle(original, "in.sty");
    ASSERT_TRUE(song);
    ASSERT_TRUE(song->HasStyleSections);
    const std::string songName = song->SongName;
    int askedMode = 0;
    // Takes the place of the file dialog: it notes the save mode asked for and answers with the
    // target path.
    session_->AskSongFileName = [&](TTapeSong &, int mode) {
        askedMode = mode;
        return Path("out.sty");
    };
    // An empty list means that no message box appeared, so the export reported no trouble.
    EXPECT_TRUE(ExportThroughTheMenu().empty());
    EXPECT_EQ(askedMode, SaveModeStyle);
    EXPECT_EQ(SaveModeExtension(askedMode), ".sty");
    // The export leaves the song's name and place.
    EXPECT_EQ(song->SongName, songName);

    const Bytes written = Get(Path("out.sty"));
    ASSERT_FALSE(written.empty());
    // The player's stream, built in memory, is the file the export writes.
    EXPECT_EQ(BuildStyleStream(*song, session_->Library()), written);
    // No segment merges: the style section comes back byte for byte.
    EXPECT_EQ(CasmOf(written), CasmOf(original));
    const auto before = ReadStyleFile(original);
    const auto after = ReadStyleFile(written);
    EXPECT_EQ(after->Division, 480);
    EXPECT_EQ(after->TableCount, before->TableCount);
    // Every section the original marks is marked again, in the same order.
    std::vector<std::pair<size_t, int>> order, orderBefore;
    // A slot whose position equals TrackStart counts as not marked and is left out. The others are
    // kept as position and slot, so sorting puts them in file order: slot 4 at 300 and slot 0 at
    // 120 become 0, 4. Only the slots are compared afterwards, because the positions may move.
    for (int slot = 0; slot < StyleSlotCount; ++slot) {
        if (before->SectionPos[size_t(slot)] != before->TrackStart)
            orderBefore.emplace_back(before->SectionPos[size_t(slot)], slot);
        if (after->SectionPos[size_t(slot)] != after->TrackStart)
            order.emplace_back(after->SectionPos[size_t(slot)], slot);
    }
    std::sort(order.begin(), order.end());
    std::sort(orderBefore.begin(), orderBefore.end());
    ASSERT_EQ(order.size(), orderBefore.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i].second, orderBefore[i].second) << i;

    // Opened again, the song holds the same entries.
    TTapeSong *again = OpenStyle(written, "again.sty");
    ASSERT_TRUE(again);
    // The first song has to be still open here, since both are read side by side. The short texts
    // come first for a readable failure, then each entry is compared in full.
    EXPECT_EQ(Entries(*again), Entries(*song));
    ASSERT_EQ(again->StyleSections->Count(), song->StyleSections->Count());
    for (int i = 0; i < song->StyleSections->Count(); ++i)
        EXPECT_TRUE(TCtab_Data::SameAs(*again->StyleSections->Entry(i), *song->StyleSections->Entry(i))) << i;
}

TEST_F(StyleExport, ATargetThatCannotBeWrittenGivesAMessageAndKeepsTheOldFile)
{
    TTapeSong *song = OpenStyle(KeyboardStyleBytes(), "in.sty");
    ASSERT_TRUE(song);
    struct Target {
        const char *what;
        QString folder;       // made first
        bool readOnly;        // the folder made read-only (not for root)
        QString file;         // the old file, kept
        QString target;
    };
    // The second target has an ordinary file where its folder should be, which fails for root as
    // well, so one case remains when the first is passed over.
    const Target targets[] = {
        {"a read-only folder", "ro", true, "ro/old.sty", "ro/old.sty"},
        {"a folder that is a file", "", false, "blocker", "blocker/old.sty"},
    };
    for (const Target &t : targets) {
        SCOPED_TRACE(t.what);
        // Root may write into a folder in spite of its permissions, so the export would not fail
        // there.
        if (t.readOnly && geteuid() == 0)
            continue;
        if (!t.folder.isEmpty())
            QDir().mkpath(dir_.path() + "/" + t.folder);
        const Bytes old = {'o', 'l', 'd'};
        // The old file is written while the folder still takes new files, then the folder is
        // closed. The file itself keeps its write permission, so this case counts on the export
        // having to create something in the folder.
        Put(Path(t.file), old);
        if (t.readOnly)
            QFile::setPermissions(dir_.path() + "/" + t.folder, QFile::ReadOwner | QFile::ExeOwner);
        session_->AskSongFileName = [&](TTapeSong &, int) { return Path(t.target); };
        const std::vector<std::string> shown = ExportThroughTheMenu();
        // The permissions return before the first assertion that can leave the test; otherwise the
        // temporary folder could not be emptied.
        if (t.readOnly)
            QFile::setPermissions(dir_.path() + "/" + t.folder,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Exactly one message, and an assertion that stops here, because the next check reads the
        // first text.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(FromQString(QFileInfo(dir_.path() + "/" + t.target).fileName())), std::string::npos)
            << shown[0];
        // In the second case this is the file standing in the folder's place, which must survive
        // as well.
        EXPECT_EQ(Get(Path(t.file)), old);
    }
}

TEST_F(StyleExport, ASongWithoutStyleSectionsOffersNoExport)
{
    // A plain MIDI file with one track and one note, key 60, held for 96 ticks: one beat at this
    // division.
    TTapeSong *song = OpenStyle(SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().Ev(0, {0x90, 60, 100}).Ev(96, {0x80, 60, 0}).End()).bytes,
                                "plain.mid");
    ASSERT_TRUE(song);
    EXPECT_FALSE(song->HasStyleSections);
    EXPECT_FALSE(window_->Action("ExportAsYamahaSTY")->isEnabled());
}

} // namespace
