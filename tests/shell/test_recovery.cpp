// Crash recovery: work files written by the song list's backup of a run that
// was killed are offered at the next start: one copy, three with the second
// chosen, a copy whose song file is missing, a copy that cannot be read and a
// user's song named like a copy; OK, Cancel, Escape, the closed dialog and a
// confirmed discard; a second crash after a recovery; a backup cut between
// its write and its rename; kills at random moments of an editing run; saves
// under new names before the kill; and a song's two copies chosen together.
#include "shellfixture.h"
#include "savegrabs.h"
#include "modaldriver.h"
#include "boxkeys.h"

#include "controls/controlstyle.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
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
#include <QLocale>
#include <QProcess>
#include <QTest>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

namespace {

// How the recovery dialog is left.
enum class TRecoveryExit { Open, Cancel, Escape, CloseBox, Discard };

// The recovery dialog's rows are chosen, then a button pressed (or the dialog closed).
struct TRecoveryAnswer {
    std::vector<int> rows;             // empty: the first row as the dialog selects it
    TRecoveryExit exit;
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
        switch (answer.exit) {
        case TRecoveryExit::Open: QTest::mouseClick(recovery->OKBtn, Qt::LeftButton); break;
        case TRecoveryExit::Cancel: QTest::mouseClick(recovery->CancelBtn, Qt::LeftButton); break;
        case TRecoveryExit::Escape:
            QTest::keyClick(recovery->focusWidget() ? recovery->focusWidget() : recovery, Qt::Key_Escape);
            break;
        case TRecoveryExit::CloseBox: recovery->close(); break;
        case TRecoveryExit::Discard: QTest::mouseClick(recovery->DiscardBtn, Qt::LeftButton); break;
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
    void StartAndAnswer(TRecoveryAnswer answer) { StartAndAnswer(std::vector<TRecoveryAnswer>{answer}); }
    // One answer for each time the dialog comes up.
    void StartAndAnswer(const std::vector<TRecoveryAnswer> &answers)
    {
        Start();
        std::vector<TModalDriver::TStep> steps;
        for (const TRecoveryAnswer &answer : answers)
            steps.push_back(AnswerRecovery(answer));
        TModalDriver driver(steps);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        EXPECT_TRUE(driver.Done() || answers.front().entries->empty());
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
    static int32_t TempoOf(const QString &path)
    {
        std::unique_ptr<TTapeSong> song;
        return OpenSongFile(FromQString(path), song, true) && song ? song->TempoAt(0) : -1;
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
    StartAndAnswer({{}, TRecoveryExit::Open, &entries});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].substr(entries[0].find('%') + 1), song);
    EXPECT_LT(entries[0].find('%'), entries[0].size());
    EXPECT_EQ(Shown(), song);
    EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia - one.tsn");
    TTapeSong &recovered = HeldSong();
    EXPECT_TRUE(recovered.Unsaved);
    EXPECT_EQ(recovered.MasterTempo, changedTempo) << "the change made before the crash";
    EXPECT_EQ(recovered.WorkFileName, FromQString(WorkFolder() + "/Temp00.tsn"));
    EXPECT_EQ(Copies(), QStringList{"Temp00.tsn"}) << "the copy stays until the song is saved or closed";

    CrashAgain();
    StartAndAnswer({{}, TRecoveryExit::Open, &entries});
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
    StartAndAnswer({{1}, TRecoveryExit::Open, &entries});
    ASSERT_EQ(entries.size(), 3u);
    // Each with the time the copy was written (Temp00.tsn to Temp02.tsn in song order).
    for (size_t i = 0; i < 3; ++i) {
        const QDateTime written =
            QFileInfo(WorkFolder() + QStringLiteral("/Temp%1.tsn").arg(i, 2, 10, QLatin1Char('0'))).lastModified();
        const std::string time = FromQString(QLocale::system().toString(written.date(), QLocale::ShortFormat) + " " +
                                             QLocale::system().toString(written.time(), QLocale::LongFormat));
        EXPECT_EQ(entries[i], time + "%" + songs[i]);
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
    StartAndAnswer({{0, 1}, TRecoveryExit::Open, &entries});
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

TEST_F(Recovery, CancelEscapeAndTheCloseBoxKeepEveryCopyAndOnlyAConfirmedDiscardDeletesOne)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    CrashWith({ToQString(song)});
    // Beside the copy: one that cannot be read, and a user's song named like a copy.
    QFile garbage(WorkFolder() + "/Temp07.tsn");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("\x90\x01\x04\x00", 4) + QByteArray(200, '\x55'));
    garbage.close();
    ASSERT_TRUE(QFile::copy(ToQString(song), WorkFolder() + "/Tempo.tsn"));
    const QStringList all{"Temp00.tsn", "Temp07.tsn", "Tempo.tsn"};

    // Each start after one of them offers the copy again.
    for (const TRecoveryExit exit : {TRecoveryExit::Cancel, TRecoveryExit::Escape, TRecoveryExit::CloseBox}) {
        StartAndAnswer({{}, exit, &entries});
        EXPECT_EQ(entries.size(), 1u) << "neither the unreadable copy nor the user's song is listed";
        EXPECT_EQ(session_->Songs().Count(), 0);
        EXPECT_EQ(Copies(), all) << int(exit);
        CrashAgain();
    }

    // Discard asks; a question closed with Escape or answered No deletes nothing and shows the list again.
    for (const TBoxInput input : {TBoxInput::Escape, TBoxInput::No}) {
        TBoxKeys keys({input});
        std::vector<std::string> again;
        StartAndAnswer(std::vector<TRecoveryAnswer>{{{}, TRecoveryExit::Discard, &entries},
                                                    {{}, TRecoveryExit::Cancel, &again}});
        ASSERT_EQ(keys.Shown().size(), 1u);
        EXPECT_EQ(keys.Shown()[0], TranslateE(12997));
        EXPECT_EQ(again, entries);
        EXPECT_EQ(Copies(), all);
        CrashAgain();
    }

    TBoxKeys yes({TBoxInput::Yes});
    StartAndAnswer({{}, TRecoveryExit::Discard, &entries});
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(yes.Shown().size(), 1u);
    EXPECT_EQ(session_->Songs().Count(), 0);
    EXPECT_EQ(Copies(), (QStringList{"Temp07.tsn", "Tempo.tsn"})) << "only the copy listed and confirmed goes";
    EXPECT_NE(window_->StartForm(), nullptr);
}

TEST_F(Recovery, DiscardDeletesOnlyTheSelectedCopiesAndOffersTheRest)
{
    const std::vector<std::string> songs{MakeSongFile("bach_846.mid", "one.tsn"),
                                         MakeSongFile("clair_de_lune.mid", "two.tsn")};
    CrashWith({ToQString(songs[0]), ToQString(songs[1])});
    TBoxKeys yes({TBoxInput::Yes});
    std::vector<std::string> rest;
    StartAndAnswer(std::vector<TRecoveryAnswer>{{{0}, TRecoveryExit::Discard, &entries},
                                                {{}, TRecoveryExit::Open, &rest}});
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], entries[1]);
    EXPECT_EQ(Shown(), songs[1]);
    EXPECT_EQ(Copies(), QStringList{"Temp01.tsn"});
}

TEST_F(Recovery, ABackupCutBetweenItsWriteAndItsRenameIsOfferedAndAnUnreadableOneRemoved)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    CrashWith({ToQString(song)});
    const QString work = WorkFolder() + "/Temp00.tsn";
    const QString cut = WorkFolder() + "/Temp00.tsn.4242-0.tmp";
    const QByteArray newer = QByteArray::fromStdString(ReadFileBytes(FromQString(work)));
    const int32_t newest = TempoOf(work);
    // An earlier backup of the song, its tempo 77.
    std::unique_ptr<TTapeSong> earlier;
    ASSERT_TRUE(OpenSongFile(FromQString(work), earlier, true));
    earlier->UpdateTempo = true;
    earlier->SetTempo(0, 77);
    earlier->MasterTempo = 77;
    SaveSongText(FromQString(Home("earlier.tsn")), *earlier, 1);
    const QByteArray older = QByteArray::fromStdString(ReadFileBytes(FromQString(Home("earlier.tsn"))));

    struct Case {
        const char *name;
        QByteArray workBytes;   // empty: no file of the work file's name
        QByteArray cutBytes;
        bool cutOlder;          // the cut file's time before the work file's
        std::vector<int32_t> tempos;   // of Temp00.tsn, Temp01.tsn, ... afterwards
    };
    const Case cases[] = {
        {"alone", {}, newer, false, {newest}},
        {"beside the earlier backup", older, newer, false, {newest}},
        {"beside a newer file of the name", newer, older, true, {newest, 77}},
        {"unreadable", newer, QByteArray(300, '\x55'), false, {newest}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(WorkFolder()).entryList({QStringLiteral("Temp*")}, QDir::Files))
            QFile::remove(WorkFolder() + "/" + name);
        const QDateTime now = QDateTime::currentDateTime();
        auto place = [](const QString &path, const QByteArray &bytes, const QDateTime &time) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        };
        if (!c.workBytes.isEmpty())
            place(work, c.workBytes, c.cutOlder ? now : now.addSecs(-60));
        place(cut, c.cutBytes, c.cutOlder ? now.addSecs(-60) : now);

        StartAndAnswer({{}, TRecoveryExit::Cancel, &entries});
        EXPECT_EQ(entries.size(), c.tempos.size());
        EXPECT_TRUE(QDir(WorkFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
        const QStringList copies = Copies();
        ASSERT_EQ(size_t(copies.size()), c.tempos.size());
        for (qsizetype i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(copies[i], QStringLiteral("Temp%1.tsn").arg(i, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(TempoOf(WorkFolder() + "/" + copies[i]), c.tempos[size_t(i)]);
        }
        CrashAgain();
    }
}

// A save and a timed backup killed once their new file is written, before
// it takes the old one's name (the file layer's test hook kills the run):
// the next start offers the song as the cut write left it, the song file as
// it was; taken, the copy becomes the song's work file, and nothing stranded
// stays behind.
TEST_F(Recovery, ASaveOrABackupKilledBetweenItsWriteAndItsRenameIsOfferedAndLeavesNothingStranded)
{
    const std::string song = MakeSongFile("bach_846.mid", "cut.tsn");
    // A recent file of an earlier run that ended normally.
    Start(false);
    ASSERT_TRUE(session_->OpenFile(song).Song);
    End();
    const std::string saved = ReadFileBytes(song);
    const int32_t tempo = TempoOf(ToQString(song));
    auto stranded = [&] {
        return QDir(Home("Songs")).entryList({QStringLiteral("*.tmp")}, QDir::Files) +
               QDir(WorkFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files);
    };
    for (const char *mode : {"--cut-save", "--cut-backup"}) {
        SCOPED_TRACE(mode);
        CrashWith({QString::fromLatin1(mode), ToQString(song)});
        ASSERT_EQ(stranded().size(), 1);
        StartAndAnswer({{}, TRecoveryExit::Open, &entries});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].find(song), entries[0].find('%') + 1) << entries[0];
        EXPECT_EQ(Shown(), song);
        TTapeSong &recovered = HeldSong();
        EXPECT_EQ(recovered.MasterTempo, tempo + 1) << "the change the cut write held";
        EXPECT_TRUE(recovered.Unsaved);
        EXPECT_EQ(ReadFileBytes(song), saved);
        EXPECT_TRUE(stranded().isEmpty());
        EXPECT_EQ(Copies(), QStringList{"Temp00.tsn"});
        EXPECT_EQ(recovered.WorkFileName, FromQString(WorkFolder() + "/Temp00.tsn"));
        // A normal end with the song not saved: its copy goes with it.
        TBoxAnswers no({7});
        ASSERT_TRUE(CloseWindow());
        End();
        EXPECT_TRUE(Copies().isEmpty());
    }
}

// A stranded save beside a recent song: one cut short, one older than the
// song (a later save went through) and one the user discards are removed;
// only the last is offered.
TEST_F(Recovery, AStrandedSaveCutShortOrOlderThanItsSongIsRemovedAndADiscardedOneToo)
{
    const std::string song = MakeSongFile("bach_846.mid", "kept.tsn");
    Start(false);
    ASSERT_TRUE(session_->OpenFile(song).Song);
    End();
    // Of a process that runs no more.
    const QString copy = ToQString(song) + ".2147483646-0.tmp";
    const QByteArray complete = QByteArray::fromStdString(ReadFileBytes(song));
    struct Case {
        const char *name;
        QByteArray bytes;
        bool older;
        bool offered;
    };
    const Case cases[] = {
        {"cut short", complete.left(complete.size() / 2), false, false},
        {"older than its song", complete, true, false},
        {"discarded", complete, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
            const QDateTime songTime = QFileInfo(ToQString(song)).lastModified();
            ASSERT_TRUE(file.setFileTime(songTime.addSecs(c.older ? -60 : 60), QFileDevice::FileModificationTime));
        }
        entries.clear();
        TBoxKeys yes({TBoxInput::Yes});
        StartAndAnswer({{}, c.offered ? TRecoveryExit::Discard : TRecoveryExit::Cancel, &entries});
        EXPECT_EQ(entries.size(), c.offered ? 1u : 0u);
        if (c.offered)
            EXPECT_NE(entries[0].find(TranslateE(14179)), std::string::npos) << entries[0];
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_EQ(Shown(), "");
        End();
    }
}

TEST_F(Recovery, KillsAtRandomMomentsOfAnEditingRunLoseNoChangeOlderThanTheBackupDelayAndTearNoCopy)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    constexpr int Delay = 150;
    // The delay, two checks of the backup timer and room for a machine under load.
    constexpr int64_t Bound = Delay + 2 * 250 + 700;
    // Times are the run's own, read off its log of an edit every 30 ms: a
    // pause longer than a check of the backup timer counts as one check's
    // time. In a longer pause another process had the processor: the run
    // neither edits nor backs up, and its timers do not catch up. So a
    // loaded machine does not fail the check, and a quiet one measures the
    // time up to its last edit as it passed.
    static constexpr int64_t Pause = 250;
    // One kill early, one in the middle and one late enough for changes older
    // than the bound, each after that much of the run's time.
    std::mt19937 random(20261214);
    const int moments[] = {std::uniform_int_distribution<int>(100, 700)(random),
                           std::uniform_int_distribution<int>(700, 1500)(random),
                           std::uniform_int_distribution<int>(1500, 2200)(random)};
    constexpr int Runs = 3;
    // Each logged edit's tempo and time in the run's time.
    struct TEdit {
        int32_t tempo;
        int64_t time;
    };
    const auto editsOf = [](const QString &log) {
        std::vector<TEdit> edits;
        std::istringstream lines(ReadFileBytes(FromQString(log)));
        int32_t tempo = 0;
        int64_t at = 0, before = 0, time = 0;
        while (lines >> tempo >> at) {
            if (!edits.empty())
                time += std::min(at - before, Pause);
            edits.push_back({tempo, time});
            before = at;
        }
        return edits;
    };

    // The runs side by side, each in a home of its own.
    struct TRun {
        QString home, log;
        std::unique_ptr<QProcess> child;
        bool killed = false;
    };
    std::vector<TRun> runs(Runs);
    for (int i = 0; i < Runs; ++i) {
        TRun &run = runs[size_t(i)];
        run.home = Home(QStringLiteral("run%1").arg(i));
        run.log = run.home + "/edits.log";
        QDir().mkpath(run.home + "/run");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"},
                                          {"XDG_RUNTIME_DIR", "/run"}})
            environment.insert(QString::fromLatin1(name), run.home + QString::fromLatin1(folder));
        run.child = std::make_unique<QProcess>();
        run.child->setProcessEnvironment(environment);
        run.child->setProgram(SONAVIA_CRASH_CHILD);
        run.child->setArguments({"--edit", ToQString(song), run.log, QString::number(Delay)});
        run.child->start();
        ASSERT_TRUE(run.child->waitForStarted());
    }
    for (TRun &run : runs) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(run.log).size() > 0 || run.child->state() == QProcess::NotRunning, 30000);
        ASSERT_EQ(run.child->state(), QProcess::Running) << run.child->readAllStandardError().toStdString();
    }
    for (int done = 0; done < Runs;) {
        QTest::qWait(2);
        for (int i = 0; i < Runs; ++i) {
            TRun &run = runs[size_t(i)];
            if (const std::vector<TEdit> edits = editsOf(run.log);
                !run.killed && ((!edits.empty() && edits.back().time >= moments[i]) ||
                                run.child->state() == QProcess::NotRunning)) {
                run.killed = true;
                ::kill(pid_t(run.child->processId()), SIGKILL);
                ++done;
            }
        }
    }

    int checked = 0;
    for (TRun &run : runs) {
        ASSERT_TRUE(run.child->state() == QProcess::NotRunning || run.child->waitForFinished(10000));
        // The last edit logged and the last one older than the bound.
        const std::vector<TEdit> edits = editsOf(run.log);
        ASSERT_FALSE(edits.empty());
        const int32_t last = edits.back().tempo;
        int32_t required = 0;
        for (const TEdit &edit : edits)
            if (edit.time <= edits.back().time - Bound)
                required = edit.tempo;
        SCOPED_TRACE("killed " + std::to_string(edits.back().time) + " ms after the first edit; last edit " +
                     std::to_string(last) + ", required " + std::to_string(required));
        // The run's work files in this home's work folder; none is ever cut short.
        const QDir work(run.home + "/.local/share/sonavia");
        QDir().mkpath(WorkFolder());
        for (const QString &name : work.entryList({QStringLiteral("Temp*")}, QDir::Files)) {
            ASSERT_TRUE(QFile::copy(work.filePath(name), WorkFolder() + "/" + name));
            std::unique_ptr<TTapeSong> copy;
            EXPECT_NO_THROW(EXPECT_TRUE(OpenSongFile(FromQString(work.filePath(name)), copy, true)))
                << name.toStdString();
        }
        entries.clear();
        StartAndAnswer({{}, TRecoveryExit::Open, &entries});
        if (required > 0) {
            ++checked;
            ASSERT_EQ(entries.size(), 1u);
            ASSERT_NE(window_->SongWindow(), nullptr);
            const int32_t recovered = window_->SongWindow()->Song().TempoAt(0);
            EXPECT_GE(recovered, required) << "an edit older than the backup delay was lost";
            EXPECT_LE(recovered, last + 1) << "the copy holds an edit never made";
        }
        CrashAgain();
        for (const QString &name : QDir(WorkFolder()).entryList({QStringLiteral("Temp*")}, QDir::Files))
            QFile::remove(WorkFolder() + "/" + name);
    }
    EXPECT_GT(checked, 0) << "no kill came late enough to check";
}

TEST_F(Recovery, ANewSongNeverTakesTheWorkFileOfACopyKeptForTheNextStart)
{
    const std::string song = MakeSongFile("bach_846.mid", "one.tsn");
    CrashWith({ToQString(song)});
    StartAndAnswer({{}, TRecoveryExit::Escape, &entries});
    TModalDriver wizard({FinishWizard()});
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
        if (SavingGrabs()) {
            dialog.show();
            (void)QTest::qWaitForWindowExposed(&dialog);
            SaveGrabs(dialog, QStringLiteral("recovery_%1").arg(name));
        }
    }
    QApplication::setFont(savedFont);
    QApplication::setPalette(savedPalette);
}

TEST_F(Recovery, TheListsPathsStartAfterTheWidestDateAndTheSelectedRowTakesTheHighlight)
{
    Start(false);
    const QFont savedFont = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    QApplication::setPalette(DarkDesktopPalette());
    for (const int points : {9, 14, 20}) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(points);
        QApplication::setFont(font);
        TCtrlTabDlg dialog;
        const std::string date = "28.12.2026 23:59:58";
        dialog.SetSongList({date + "%/home/user/one.tsn", "1.1.26 1:02:03%/two.tsn"});
        TRecording_Canvas canvas;
        dialog.SongListBox->DrawItem(canvas, 0, TRect{0, 0, 530, TRecoveryListBox::ItemHeight}, true);
        // The date as drawn ends before the path begins.
        EXPECT_GT(dialog.SongListBox->PathColumn(canvas), 4 + canvas.TextWidth(date)) << points;
        char brush[32];
        std::snprintf(brush, sizeof brush, "brush=solid,$%06X", unsigned(ControlColors(dialog.SongListBox).Highlight));
        EXPECT_NE(canvas.Text().find(brush), std::string::npos) << canvas.Text();
    }
    QApplication::setFont(savedFont);
    QApplication::setPalette(savedPalette);
}

// A MIDI file imported before the crash: listed by its whole path with the
// copy's date, in a dialog with a title; it comes back under the file's name and
// asks for a song name when it is saved.
TEST_F(Recovery, AnImportedMidiFileIsListedByItsPathAndComesBackUnderItsName)
{
    QDir().mkpath(Home("Music"));
    const std::string midi = FromQString(Home("Music/hymn.mid"));
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("choir_hymn.mid")), ToQString(midi)));
    CrashWith({ToQString(midi)});
    ASSERT_EQ(Copies(), QStringList{"Temp00.tsn"});
    std::string title;
    Start();
    TModalDriver driver({[&](QWidget &dialog) {
        title = FromQString(dialog.windowTitle());
        AnswerRecovery({{}, TRecoveryExit::Open, &entries})(dialog);
    }});
    window_->show();
    QTRY_VERIFY(window_->Ready());
    EXPECT_EQ(title, TranslateE(16301));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].substr(entries[0].find('%') + 1), midi) << "no mark of a missing file";
    const std::string date = FromQString(QLocale::system().toString(
        QFileInfo(WorkFolder() + "/Temp00.tsn").lastModified().date(), QLocale::ShortFormat));
    EXPECT_EQ(entries[0].rfind(date, 0), 0u) << entries[0];
    EXPECT_EQ(Shown(), midi);
    EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia - hymn.mid");
    const TTapeSong &recovered = HeldSong();
    EXPECT_TRUE(recovered.Unsaved);
    EXPECT_TRUE(recovered.Untitled) << "saving asks for a song name, never writes beside the MIDI file";
}

namespace {

// The time of a file as the recovery list shows it.
std::string RecoveryListTime(const QString &path)
{
    const QDateTime when = QFileInfo(path).lastModified();
    const QLocale locale = QLocale::system();
    return FromQString(locale.toString(when.date(), QLocale::ShortFormat) + " " +
                       locale.toString(when.time(), QLocale::LongFormat));
}

int RecoveryNoteCount(const TTapeSong &song)
{
    int count = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int p = 0; p < song.Track(t)->Parts->Count(); ++p)
            for (const TMidiCounter *counter : *song.Track(t)->Parts->Part(p)->Notes)
                for (int m = 0; m < counter->Msgs.Count(); ++m)
                    count += counter->Msgs.Msg(m)->EffectiveStatus() == 0x90;
    return count;
}

int RecoveryFileNotes(const std::string &path)
{
    std::unique_ptr<TTapeSong> song;
    return OpenSongFile(path, song, false) && song ? RecoveryNoteCount(*song) : -1;
}

void RecoverySetFileTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

// An imported song saved as h1.tsn, a note deleted and backed up, saved as
// h2.tsn and the run killed: the save took the backup with it, so nothing
// of h1.tsn comes back in place of h2.tsn, and h1.tsn stays as it was saved.
TEST_F(Recovery, ASaveAsAfterABackupLeavesNoCopyOfTheFileSavedBefore)
{
    QDir().mkpath(Home("Music"));
    const QString midi = Home("Music/import.mid");
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("choir_hymn.mid")), midi));
    const std::string h1 = FromQString(Home("Songs/h1.tsn")), h2 = FromQString(Home("Songs/h2.tsn"));
    CrashWith({"--save-as", midi, ToQString(h1), ToQString(h2)});
    const std::string savedFirst = ReadFileBytes(h1);
    ASSERT_FALSE(savedFirst.empty());
    EXPECT_EQ(RecoveryFileNotes(h2), RecoveryFileNotes(h1) - 1) << "h2.tsn holds the deletion";
    EXPECT_TRUE(Copies().isEmpty()) << "the backup of h1.tsn went with the save as h2.tsn";

    StartAndAnswer({{}, TRecoveryExit::Open, &entries});
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(ReadFileBytes(h1), savedFirst);
}

// The same run with a second note deleted and backed up after the save as
// h2.tsn: the copy names h2.tsn and shows its own time, not the song file's.
// Opened, the song is changed; Ctrl+S writes into h2.tsn while that file is
// as the copy found it, and asks for a name once it was written since.
TEST_F(Recovery, ACopyNamesTheFileLastSavedShowsItsOwnTimeAndSavesThereOnlyWhileThatFileIsUnchanged)
{
    QDir().mkpath(Home("Music"));
    const QString midi = Home("Music/import.mid");
    ASSERT_TRUE(QFile::copy(ToQString(ScoresData("choir_hymn.mid")), midi));
    const std::string h1 = FromQString(Home("Songs/h1.tsn")), h2 = FromQString(Home("Songs/h2.tsn"));
    CrashWith({"--save-as", midi, ToQString(h1), ToQString(h2), "--edit-after"});
    ASSERT_EQ(Copies(), QStringList{"Temp00.tsn"});
    const QString copy = WorkFolder() + "/Temp00.tsn";
    const std::string copyBytes = ReadFileBytes(FromQString(copy)), h1Bytes = ReadFileBytes(h1),
                      h2Bytes = ReadFileBytes(h2);
    const QDateTime copyTime = QFileInfo(copy).lastModified();
    const int savedNotes = RecoveryFileNotes(h2);

    struct Case {
        const char *name;
        int secondsAfterCopy;   // h2.tsn's time against the copy's
        bool asks;
    };
    for (const Case &c : {Case{"unchanged since the copy", -3600, false}, Case{"written since", 60, true}}) {
        SCOPED_TRACE(c.name);
        for (const auto &[path, bytes] : {std::pair{FromQString(copy), copyBytes}, {h2, h2Bytes}}) {
            QFile file(ToQString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes.data(), qint64(bytes.size()));
        }
        RecoverySetFileTime(copy, copyTime);
        RecoverySetFileTime(ToQString(h2), copyTime.addSecs(c.secondsAfterCopy));

        StartAndAnswer({{}, TRecoveryExit::Open, &entries});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], RecoveryListTime(copy) + "%" + h2);
        EXPECT_EQ(Shown(), h2);
        EXPECT_EQ(FromQString(window_->windowTitle()), "Sonavia - h2.tsn");
        TTapeSong &recovered = HeldSong();
        EXPECT_TRUE(recovered.Unsaved);
        EXPECT_EQ(RecoveryNoteCount(recovered), savedNotes - 1) << "the deletion made after the save";

        int asked = 0;
        session_->AskSongFileName = [&](TTapeSong &, int) {
            ++asked;
            return std::string();
        };
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(ReadFileBytes(h2), h2Bytes);
            EXPECT_TRUE(recovered.Unsaved);
        } else {
            EXPECT_EQ(RecoveryFileNotes(h2), savedNotes - 1);
            EXPECT_FALSE(recovered.Unsaved);
            EXPECT_TRUE(Copies().isEmpty()) << "saved, the song needs its copy no more";
        }
        EXPECT_EQ(ReadFileBytes(h1), h1Bytes) << "the file the user left is never written";
        TBoxAnswers no({7});
        ASSERT_TRUE(CloseWindow());
        End();
    }
}

// A song's backup and its cut-off save both chosen: the newer one opens, a
// box says which one it is and that the other is kept, and the next start
// offers the other one again.
TEST_F(Recovery, BothCopiesOfOneSongChosenOpenTheNewerAndKeepTheOtherForTheNextStart)
{
    const std::string song = MakeSongFile("bach_846.mid", "both.tsn");
    const QString stranded = ToQString(song) + ".2147483646-0.tmp";
    struct Case {
        const char *name;
        int strandedSeconds;   // the cut-off save's time against the backup's
        bool strandedOpens;
    };
    for (const Case &c : {Case{"the cut-off save is newer", 60, true}, Case{"the backup is newer", -60, false}}) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(WorkFolder()).entryList({QStringLiteral("Temp*")}, QDir::Files))
            QFile::remove(WorkFolder() + "/" + name);
        CrashWith({ToQString(song)});
        ASSERT_EQ(Copies(), QStringList{"Temp00.tsn"});
        const QString backup = WorkFolder() + "/Temp00.tsn";
        const int32_t backupTempo = TempoOf(backup);
        // The cut-off save holds another tempo.
        std::unique_ptr<TTapeSong> cut;
        ASSERT_TRUE(OpenSongFile(song, cut, false));
        cut->UpdateTempo = true;
        cut->SetTempo(0, 77);
        cut->MasterTempo = 77;
        SaveSongText(FromQString(Home("cut.tsn")), *cut, 1);
        QFile::remove(stranded);
        ASSERT_TRUE(QFile::copy(Home("cut.tsn"), stranded));
        const QDateTime written = QDateTime::currentDateTime().addSecs(-600);
        RecoverySetFileTime(backup, written);
        RecoverySetFileTime(stranded, written.addSecs(c.strandedSeconds));
        RecoverySetFileTime(ToQString(song), written.addSecs(-3600));
        const std::string backupTime = RecoveryListTime(backup), strandedTime = RecoveryListTime(stranded);

        std::vector<std::string> boxes;
        {
            TBoxAnswers ok({1});
            StartAndAnswer({{0, 1}, TRecoveryExit::Open, &entries});
            boxes = ok.Shown();
        }
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].find(TranslateE(14179)), entries[1].size() - TranslateE(14179).size());
        ASSERT_EQ(session_->Songs().Count(), 1);
        EXPECT_EQ(Shown(), song);
        EXPECT_EQ(window_->SongWindow()->Song().TempoAt(0), c.strandedOpens ? 77 : backupTempo);
        const auto described = [](int32_t id, const std::string &time) {
            std::string text = TranslateE(id);
            return text.replace(text.find("%1"), 2, time);
        };
        const std::string backupText = described(18102, backupTime), strandedText = described(18103, strandedTime);
        std::string line = TranslateE(18101);
        line.replace(line.find("%1"), 2, song);
        line.replace(line.find("%2"), 2, c.strandedOpens ? strandedText : backupText);
        line.replace(line.find("%3"), 2, c.strandedOpens ? backupText : strandedText);
        ASSERT_EQ(boxes.size(), 1u);
        // As the box shows it: the path with its break marks, a paragraph a line.
        std::string shown = boxes[0];
        for (size_t at; (at = shown.find("\x1A\xE2\x80\x8B")) != std::string::npos;)
            shown.erase(at, 4);
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_EQ(shown, TranslateE(18100) + "#" + line);
        EXPECT_FALSE(QFileInfo::exists(stranded)) << "the cut-off save waits in the work folder";
        EXPECT_EQ(Copies().size(), 2);

        // The song closed without saving: the copy it was opened from goes
        // with it, the other is offered at the next start.
        {
            TBoxAnswers no({7});
            ASSERT_TRUE(CloseWindow());
        }
        End();
        std::vector<std::string> again;
        StartAndAnswer({{}, TRecoveryExit::Open, &again});
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(window_->SongWindow()->Song().TempoAt(0), c.strandedOpens ? backupTempo : 77);
        TBoxAnswers no({7});
        ASSERT_TRUE(CloseWindow());
        End();
    }
}
