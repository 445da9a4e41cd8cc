// Crash recovery: work files written by the song list's backup of a run that
// was killed are offered at the next start: one copy, three with the second
// chosen, a copy whose song file is missing, a copy that cannot be read and a
// user's song named like a copy; OK, Cancel and the closed dialog; and a
// second crash after a recovery.
#include "shellfixture.h"
#include "modaldriver.h"

#include "controls/speedbttn.h"
#include "controls/textbttn.h"
#include "document/files/openanyfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "shell/dialogs/ctrltabdlg.h"
#include "shell/song/songwindow.h"
#include "support/golden.h"

#include "desktoppalettes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// The recovery dialog's rows are chosen, then a button pressed (or the dialog closed).
struct TRecoveryAnswer {
    std::vector<int> rows;             // empty: the first row as the dialog selects it
    TCtrlTabDlg::TAnswer answer;
    std::vector<std::string> *entries;   // receives the list's entries
};

TModalDriver::TStep AnswerRecovery(TRecoveryAnswer answer)
{
    return [answer](QWidget &dialog) {
        auto *recovery = qobject_cast<TCtrlTabDlg *>(&dialog);
        if (!recovery) {
            static_cast<QDialog &>(dialog).reject();
            return;
        }
        *answer.entries = recovery->SongListBox->Items();
        if (!answer.rows.empty()) {
            recovery->SongListBox->clearSelection();
            for (int row : answer.rows)
                recovery->SongListBox->item(row)->setSelected(true);
        }
        switch (answer.answer) {
        case TCtrlTabDlg::Open: QTest::mouseClick(recovery->OKBtn, Qt::LeftButton); break;
        case TCtrlTabDlg::Discard: QTest::mouseClick(recovery->CancelBtn, Qt::LeftButton); break;
        case TCtrlTabDlg::Keep: QTest::keyClick(recovery, Qt::Key_Escape); break;
        }
    };
}

} // namespace

class Recovery : public ShellTest {
protected:
    // A run of the program that changes the songs, backs them up and is killed.
    void CrashWith(const QStringList &arguments)
    {
        QProcess child;
        child.setProgram(SONAVIA_CRASH_CHILD);
        child.setArguments(arguments);
        child.start();
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    }
    QString WorkFolder() const { return Home(".local/share/sonavia"); }
    QStringList Copies() const
    {
        return QDir(WorkFolder()).entryList({QStringLiteral("Temp*.tsn")}, QDir::Files, QDir::Name);
    }
    // The main window's first show with the recovery dialog answered.
    void StartAndAnswer(TRecoveryAnswer answer)
    {
        Start();
        TModalDriver driver({AnswerRecovery(answer)});
        window_->show();
        QTRY_VERIFY(window_->Ready());
        EXPECT_TRUE(driver.Done() || answer.entries->empty());
    }
    // The program ends without its shutdown, as a second crash would end it.
    void CrashAgain()
    {
        window_.reset();
        session_.reset();
    }
    std::string Shown() const
    {
        return window_->SongWindow() ? window_->SongWindow()->Song().SongName : std::string();
    }
    std::vector<std::string> entries;
};

TEST_F(Recovery, OneCopyOpensUnderItsSongsNameAndASecondCrashStillFindsIt)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    // The run before the crash raised the tempo of its first song by one.
    const int32_t changedTempo = OpenAnyFile(song).Song->MasterTempo + 1;
    CrashWith({ToQString(song)});
    ASSERT_EQ(Copies(), QStringList{"Temp00.tsn"});
    StartAndAnswer({{}, TCtrlTabDlg::Open, &entries});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].substr(entries[0].find('%') + 1), song);
    EXPECT_LT(entries[0].find('%'), entries[0].size());
    EXPECT_EQ(Shown(), song);
    EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia - one.tsn");
    TTapeSong &recovered = window_->SongWindow()->Song();
    EXPECT_TRUE(recovered.Unsaved);
    EXPECT_EQ(recovered.MasterTempo, changedTempo) << "the change made before the crash";
    EXPECT_EQ(recovered.WorkFileName, FromQString(WorkFolder() + "/Temp00.tsn"));
    EXPECT_EQ(Copies(), QStringList{"Temp00.tsn"}) << "the copy stays until the song is saved or closed";

    CrashAgain();
    StartAndAnswer({{}, TCtrlTabDlg::Open, &entries});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Shown(), song);
    EXPECT_EQ(window_->SongWindow()->Song().MasterTempo, changedTempo);
    // A normal end with the song not saved: the copy goes with the song.
    TBoxAnswers no({7});
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(Copies().isEmpty());
}

TEST_F(Recovery, ThreeCopiesAreListedAndTheSelectedOneOpens)
{
    const std::vector<std::string> songs{MakeSongFile("bach_846.mid", "one.tsn"),
                                         MakeSongFile("clair_de_lune.mid", "two.tsn"),
                                         MakeSongFile("chamber_septet.mid", "three.tsn")};
    CrashWith({ToQString(songs[0]), ToQString(songs[1]), ToQString(songs[2])});
    ASSERT_EQ(Copies().size(), 3);
    StartAndAnswer({{1}, TCtrlTabDlg::Open, &entries});
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string date = FromQString(QLocale::system().toString(
            QFileInfo(ToQString(songs[i])).lastModified().date(), QLocale::ShortFormat));
        EXPECT_EQ(entries[i].rfind(date, 0), 0u) << entries[i];
        EXPECT_EQ(entries[i].substr(entries[i].find('%') + 1), songs[i]);
    }
    EXPECT_EQ(session_->Songs().Count(), 1);
    EXPECT_EQ(Shown(), songs[1]);
    EXPECT_EQ(Copies().size(), 3) << "the copies not chosen stay for the next start";
}

TEST_F(Recovery, ACopyWhoseSongFileIsMissingIsListedAsMissingAndOpensUnsaved)
{
    const std::string song = MakeSongFile("bach_846.mid", "gone.tsn");
    CrashWith({ToQString(song), "--new"});
    QFile::remove(ToQString(song));
    StartAndAnswer({{0, 1}, TCtrlTabDlg::Open, &entries});
    ASSERT_EQ(entries.size(), 2u);
    for (const std::string &entry : entries)
        EXPECT_NE(entry.find(TranslateE(12987)), std::string::npos) << entry;
    EXPECT_NE(entries[0].find("gone.tsn"), std::string::npos);
    EXPECT_NE(entries[1].find("Noname"), std::string::npos);
    ASSERT_EQ(session_->Songs().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TTapeSong &recovered = *session_->Songs().Song(i);
        EXPECT_TRUE(recovered.Unsaved && recovered.Untitled) << recovered.SongName;
    }
}

TEST_F(Recovery, ClosingTheDialogKeepsTheCopiesAndCancelDiscardsThem)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    CrashWith({ToQString(song)});
    // Beside the copy: one that cannot be read, and a user's song named like a copy.
    QFile garbage(WorkFolder() + "/Temp07.tsn");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("\x90\x01\x04\x00", 4) + QByteArray(200, '\x55'));
    garbage.close();
    ASSERT_TRUE(QFile::copy(ToQString(song), WorkFolder() + "/Tempo.tsn"));

    StartAndAnswer({{}, TCtrlTabDlg::Keep, &entries});
    EXPECT_EQ(entries.size(), 1u) << "neither the unreadable copy nor the user's song is listed";
    EXPECT_EQ(session_->Songs().Count(), 0);
    EXPECT_EQ(Copies(), (QStringList{"Temp00.tsn", "Temp07.tsn", "Tempo.tsn"}));
    CrashAgain();

    StartAndAnswer({{}, TCtrlTabDlg::Discard, &entries});
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(session_->Songs().Count(), 0);
    EXPECT_EQ(Copies(), QStringList{"Tempo.tsn"});
    EXPECT_NE(window_->StartForm(), nullptr);
}

TEST_F(Recovery, ANewSongNeverTakesTheWorkFileOfACopyKeptForTheNextStart)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    CrashWith({ToQString(song)});
    StartAndAnswer({{}, TCtrlTabDlg::Keep, &entries});
    QTest::mouseClick(window_->Button("NewBttn"), Qt::LeftButton);
    ASSERT_NE(window_->SongWindow(), nullptr);
    EXPECT_EQ(window_->SongWindow()->Song().WorkFileName, FromQString(WorkFolder() + "/Temp01.tsn"));
}

TEST_F(Recovery, TheListDrawsTheDateAndThePathOfEachEntryOnEveryDesktop)
{
    Start(false);
    const QFont savedFont = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    const std::vector<std::string> entries{"01.02.26 10:11:12%/home/user/Documents/sonavia/Songs/one.tsn",
                                           "03.04.26 13:14:15%/home/user/two.tsn"};
    for (const auto &[name, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        TCtrlTabDlg dialog;
        dialog.SetSongList(entries);
        TRecording_Canvas canvas;
        for (int row = 0; row < 2; ++row) {
            const int top = row * TRecoveryListBox::ItemHeight;
            dialog.SongListBox->DrawItem(canvas, row, TRect{0, top, 530, top + TRecoveryListBox::ItemHeight},
                                         row == 0);
        }
        EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA) + "/recovery_list_" + name + ".txt"));
        // To look at: SONAVIA_SAVE_GRABS=folder writes the dialog as it shows, at ratio 1 and 2.
        if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS")) {
            dialog.show();
            (void)QTest::qWaitForWindowExposed(&dialog);
            for (const double ratio : {1.0, 2.0}) {
                QPixmap picture(dialog.size() * ratio);
                picture.setDevicePixelRatio(ratio);
                dialog.render(&picture);
                picture.save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") +
                             QStringLiteral("/recovery_%1_%2.png").arg(name).arg(int(ratio)));
            }
        }
    }
    QApplication::setFont(savedFont);
    QApplication::setPalette(savedPalette);
}
