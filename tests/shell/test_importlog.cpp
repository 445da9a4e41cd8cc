// Scores and MIDI files opened through the program's own open path: a file
// read with messages shows them in the import log, which informs (OK,
// Escape and the close box take the song) and drops the song only when "Do
// not open" is chosen; a refused score gives one box naming the file once,
// with the line and column where its XML is damaged.
#include "shellfixture.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "savegrabs.h"
#include "modaldriver.h"

#include "controls/buttons/bitbttn.h"
#include "dialogs/songdialogs/importlogdlg.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "document/files/songlist.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "shell/song/songwindow.h"

#include "desktoppalettes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

namespace {

std::string Score(const std::string &measures)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<score-timewise version=\"3.1\">\n"
           "<movement-title>Log</movement-title>\n" +
           measures + "</score-timewise>\n";
}

std::string MeasureOf(int number, const std::string &content)
{
    return "<measure number=\"" + std::to_string(number) + "\">\n<part id=\"P1\">\n" + content +
           "</part>\n</measure>\n";
}

const std::string NoteC4 = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>\n";

// How a log is left.
enum class TLogExit { Ok, Escape, CloseBox, DoNotOpen };

// Taken is what OpenFile is expected to return after this exit; it also tells whether a song has
// to be closed before the next case.
struct TLogCase {
    const char *What;
    TLogExit Exit;
    bool Taken;
};
const TLogCase LogCases[] = {
    {"OK", TLogExit::Ok, true},
    {"Escape", TLogExit::Escape, true},
    {"the close box", TLogExit::CloseBox, true},
    {"Do not open", TLogExit::DoNotOpen, false},
};

// Serves both logs, whose buttons differ: the score log passes OkBtn and DropBtn, the MIDI import
// StartReadBtn and CancelBtn.
void LeaveLog(QDialog &log, TLogExit exit, QWidget *ok, QWidget *drop)
{
    switch (exit) {
    case TLogExit::Ok: QTest::mouseClick(ok, Qt::LeftButton); break;
    // The key goes where a typed key would, to the widget with the focus, or to the dialog itself
    // when nothing in it has the focus.
    case TLogExit::Escape: QTest::keyClick(log.focusWidget() ? log.focusWidget() : &log, Qt::Key_Escape); break;
    case TLogExit::CloseBox: log.close(); break;
    case TLogExit::DoNotOpen: QTest::mouseClick(drop, Qt::LeftButton); break;
    }
}

// Counts hits that do not overlap, as each search goes on behind the last one: "aa" is found twice
// in "aaaa". The part must not be empty, or the search would stay in one place and never end.
size_t Occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}   // namespace

class ImportLog : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        window_->show();
        QTRY_VERIFY(window_->Ready());
    }
    // Takes the bytes as they are, so a test can write damaged XML. The file is closed on return,
    // before OpenFile reads it, and the returned path is also the song name the tests expect.
    std::string Write(const QString &name, const std::string &bytes)
    {
        QFile file(Home(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return FromQString(file.fileName());
    }
    std::string Shown() const
    {
        return window_->SongWindow() ? window_->SongWindow()->Song().SongName : std::string();
    }
    // Reads the log's lines and leaves it as exit says.
    TModalDriver::TStep AnswerLog(TLogExit exit)
    {
        // The step runs while OpenFile waits for the dialog, after AnswerLog has returned, so exit
        // is captured by value. What it reads goes into the fixture's fields, to be checked once
        // OpenFile is back.
        return [this, exit](QWidget &dialog) {
            auto *log = qobject_cast<TImportLogDlg *>(&dialog);
            if (!log) {
                // Another dialog is closed too, so that OpenFile can return and the checks fail
                // instead of the test waiting.
                static_cast<QDialog &>(dialog).reject();
                return;
            }
            logTitle_ = FromQString(log->windowTitle());
            logName_ = FromQString(log->NameOut->toolTip());
            // To look at: SONAVIA_SAVE_GRABS=folder writes the log as it shows, light and dark, at ratio 1 and 2.
            if (SavingGrabs()) {
                const QPalette saved = QApplication::palette();
                for (const auto &[name, palette] :
                     {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
                    QApplication::setPalette(palette);
                    QCoreApplication::processEvents();
                    SaveGrabs(*log, QStringLiteral("importlog_%1").arg(name));
                }
                QApplication::setPalette(saved);
            }
            // The score test runs this step once for each exit on one fixture; without clearing,
            // the second case would see four lines instead of two.
            logLines_.clear();
            for (int i = 0; i < log->WorkListBox->count(); ++i)
                logLines_.push_back(log->WorkListBox->item(i)->text().toStdString());
            dropCaption_ = log->DropBtn->Caption();
            LeaveLog(*log, exit, log->OkBtn, log->DropBtn);
        };
    }

    std::string logTitle_, logName_, dropCaption_;
    std::vector<std::string> logLines_;
};

TEST_F(ImportLog, AScoreReadWithMessagesShowsThemAndOnlyDoNotOpenDropsIt)
{
    // Divisions of 0 and a key of nine sharps: skipped with a message each.
    const std::string path = Write("damaged.xml", Score(MeasureOf(1, "<attributes><divisions>0</divisions>"
                                                                     "<key><fifths>9</fifths></key></attributes>\n" +
                                                                         NoteC4)));
    // The expected texts come from importing the same file directly, so the log has to show the
    // importer's messages in their order and no wording is fixed here.
    std::vector<std::string> expected;
    for (const TMusicXmlMessage &m : ImportMusicXML(path).Messages)
        expected.push_back(m.Text);
    ASSERT_EQ(expected.size(), 2u) << "one message for each";

    for (const TLogCase &c : LogCases) {
        SCOPED_TRACE(c.What);
        const bool take = c.Taken;
        TBoxAnswers boxes({});
        TModalDriver driver({AnswerLog(c.Exit)});
        EXPECT_EQ(window_->OpenFile(path), take);
        EXPECT_EQ(dropCaption_, TranslateE(16300));
        // The fields keep the values of the case before when no log appears; this check notices
        // that.
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TImportLogDlg"});
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_EQ(logTitle_, TranslateE(7430));
        EXPECT_EQ(logName_, path);
        EXPECT_EQ(logLines_, expected);
        EXPECT_EQ(session_->Songs().Count(), take ? 1 : 0);
        EXPECT_EQ(Shown(), take ? path : std::string());
        // Closing the taken song lets the next case start with none, so the count expected above
        // stays 1 or 0.
        if (take)
            window_->RunCommand("Songschliessen");
    }
}

// The MIDI import's log after a reading with messages (a key struck again
// while it sounds) informs the same way.
TEST_F(ImportLog, AMidiFileReadWithMessagesIsKeptUnlessDoNotOpenIsChosen)
{
    QDir().mkpath(Home("Music"));
    const std::string path = FromQString(Home("Music/entertainer.mid"));
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("the_entertainer.mid")), ToQString(path)));
    for (const TLogCase &c : LogCases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> lines;
        std::string drop;
        TBoxAnswers boxes({});
        TModalDriver driver({[&](QWidget &dialog) {
            auto &import = dynamic_cast<TLoadSMFDlg &>(dialog);
            // The first click reads the file. The dialog then stays open for its messages, and the
            // same button is the OK that LeaveLog clicks.
            QTest::mouseClick(import.StartReadBtn, Qt::LeftButton);
            ASSERT_TRUE(import.isVisible()) << "a reading with messages keeps the log open";
            for (int i = 0; i < import.WorkListBox->count(); ++i)
                lines.push_back(FromQString(import.WorkListBox->item(i)->text()));
            drop = import.CancelBtn->Caption();
            LeaveLog(import, c.Exit, import.StartReadBtn, import.CancelBtn);
        }});
        EXPECT_EQ(window_->OpenFile(path), c.Taken);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string &line) { return line.find("struck again") != std::string::npos; }));
        EXPECT_EQ(drop, TranslateE(16300));
        EXPECT_EQ(session_->Songs().Count(), c.Taken ? 1 : 0);
        if (c.Taken)
            window_->RunCommand("Songschliessen");
    }
}

TEST_F(ImportLog, AScoreReadWithoutMessagesOpensWithoutTheLog)
{
    const std::string path = Write("clean.xml", Score(MeasureOf(1, NoteC4)));
    // Set to drop the song, so a log that came up by mistake would also make OpenFile fail.
    TModalDriver driver({AnswerLog(TLogExit::DoNotOpen)});
    EXPECT_TRUE(window_->OpenFile(path));
    EXPECT_TRUE(driver.Met().empty());
    EXPECT_EQ(Shown(), path);
}

TEST_F(ImportLog, ARefusedScoreGivesOneBoxWithTheFileOnceAndWhereTheXmlIsDamaged)
{
    struct TCase {
        const char *What;
        QString Name;
        std::string Bytes;
        const char *Where;
    };
    const TCase cases[] = {
        {"a closing tag that does not match", "mismatch.xml",
         Score(MeasureOf(1, NoteC4) + "<measure number=\"2\"><part id=\"P1\">\n" + NoteC4 + "</measure>\n"),
         "at line 11, column "},
        {"cut inside a measure", "cut.xml", Score(MeasureOf(1, NoteC4)).substr(0, 140), "at line "},
        {"no XML at all", "text.xml", "just some text\n", "at line 1, column "},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Write(c.Name, c.Bytes);
        TBoxAnswers boxes({});
        TModalDriver driver({AnswerLog(TLogExit::Ok)});
        EXPECT_FALSE(window_->OpenFile(path));
        EXPECT_TRUE(driver.Met().empty()) << "no log for a refused score";
        ASSERT_EQ(boxes.Shown().size(), 1u);
        const std::string &box = boxes.Shown()[0];
        // The box may break the path at its slashes: the file's name counts.
        EXPECT_EQ(Occurrences(box, FromQString(c.Name)), 1u) << box;
        EXPECT_NE(box.find(c.Where), std::string::npos) << box;
        EXPECT_EQ(session_->Songs().Count(), 0);
    }
}
