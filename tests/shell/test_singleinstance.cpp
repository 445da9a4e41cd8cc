// One program per user, with real processes: later starts hand their file to
// the running program and end without writing anything.
#include "shellfixture.h"

#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "shell/main/singleinstance.h"
#include "shell/song/songwindow.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

// Every file under a folder with its size and time, to see that nothing was written.
std::map<QString, QString> Snapshot(const QString &folder)
{
    std::map<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.path().contains("/run") || info.path().contains("/.cache"))
            continue;
        files[info.filePath()] = QString::number(info.size()) + " " +
                                 QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    return files;
}

// A start of the program with an argument, in the folder given.
std::unique_ptr<QProcess> StartProgram(const QStringList &arguments, const QString &folder)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(SONAVIA_PROGRAM);
    process->setArguments(arguments);
    process->setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SONAVIA_PROGRAM_DIR", SONAVIA_PROGRAM_DIR);
    process->setProcessEnvironment(environment);
    process->start();
    return process;
}

bool EndsAlone(QProcess &process)
{
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(20000);
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class SingleInstance : public ShellTest {
protected:
    // This test is the running program: a session, the main window and the
    // guard that receives the hand-overs.
    void StartRunning()
    {
        Start();
        instance = std::make_unique<TSingleInstance>();
        ASSERT_TRUE(instance->Claim());
        QObject::connect(instance.get(), &TSingleInstance::PathReceived, window_.get(),
                         [this](const QString &path) {
                             window_->OpenFromInstance(path);
                             ++received;
                         });
        window_->show();
        QTRY_VERIFY(window_->Ready());
    }
    // A second start: it must end by itself at once and write nothing.
    void SecondStart(const QStringList &arguments, const QString &folder)
    {
        const int before = received;
        const auto files = Snapshot(Home());
        auto process = StartProgram(arguments, folder);
        // The event loop runs meanwhile: this program answers the hand-over.
        QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::NotRunning, 20000);
        ASSERT_TRUE(EndsAlone(*process)) << process->readAllStandardError().toStdString();
        QTRY_COMPARE_WITH_TIMEOUT(received, before + 1, 10000);
        EXPECT_EQ(Snapshot(Home()), files);
    }
    std::string Shown() const
    {
        return window_->SongWindow() ? window_->SongWindow()->Song().SongName : std::string();
    }

    std::unique_ptr<TSingleInstance> instance;
    int received = 0;
};

TEST_F(SingleInstance, LaterStartsHandTheirFileOverAndEnd)
{
    StartRunning();
    const std::string song = MakeSongFile("bach_846.mid", "bach.tsn");
    const std::string other = MakeSongFile("clair_de_lune.mid", "clair.tsn");
    // A path of 300 characters.
    QString deep = Home("long");
    while (deep.size() < 280)
        deep += "/folder_of_a_long_path";
    QDir().mkpath(deep);
    const QString longPath = deep + "/" + QString(300 - deep.size() - 5, 'x') + ".tsn";
    QFile::copy(ToQString(other), longPath);
    ASSERT_EQ(longPath.size(), 300);
    QFile layout(Home("Songs/preset.lot"));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.close();

    struct Case {
        const char *what;
        QStringList arguments;
        QString folder;
        std::string shown;   // the song shown afterwards
        int songs;
    };
    const Case cases[] = {
        {"no argument", {}, Home(), "", 0},
        {"a relative path", {"bach.tsn"}, Home("Songs"), song, 1},
        {"a 300-character path", {longPath}, Home(), FromQString(longPath), 2},
        {"a layout file", {"preset.lot"}, Home("Songs"), FromQString(longPath), 2},
        {"an open song's path", {ToQString(song)}, Home(), song, 2},
    };
    // The question whether to close the open songs is answered by closing it.
    TBoxAnswers keep({});
    for (const Case &c : cases) {
        SecondStart(c.arguments, c.folder);
        EXPECT_EQ(Shown(), c.shown) << c.what;
        EXPECT_EQ(session_->Songs().Count(), c.songs) << c.what;
    }
}

TEST_F(SingleInstance, ASocketLeftByAProgramThatDiedIsTakenOver)
{
    auto first = StartProgram({}, Home());
    QLocalSocket probe;
    const QString socket = TSingleInstance().SocketPath();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
    ::kill(pid_t(first->processId()), SIGKILL);
    first->waitForFinished(5000);
    EXPECT_TRUE(QFileInfo::exists(socket));
    TSingleInstance instance;
    EXPECT_TRUE(instance.Claim());
    EXPECT_TRUE(instance.Listening());
}

TEST_F(SingleInstance, TwoStartsAtOnceLeaveOneRunning)
{
    auto a = StartProgram({}, Home());
    auto b = StartProgram({}, Home());
    // One of them ends by itself; the other runs and answers.
    QTRY_VERIFY_WITH_TIMEOUT(a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning, 20000);
    QProcess &ended = a->state() == QProcess::NotRunning ? *a : *b;
    QProcess &running = &ended == a.get() ? *b : *a;
    EXPECT_EQ(ended.exitCode(), 0);
    QTest::qWait(300);
    EXPECT_EQ(running.state(), QProcess::Running);
    TSingleInstance third;
    EXPECT_FALSE(third.Claim());
    EXPECT_TRUE(third.SendToRunning(QString()));
    running.terminate();
    running.waitForFinished(10000);
}
