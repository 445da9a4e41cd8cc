#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/stream.h"
#include "foundation/translate.h"
#include "support/songtext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <map>

TScopedHome::TScopedHome(const QString &home)
{
    const std::map<std::string, QString> values{
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_RUNTIME_DIR", home + "/run"},
        {"XDG_DOCUMENTS_DIR", home + "/Documents"},
    };
    for (const auto &[name, value] : values) {
        saved_[name] = qgetenv(name.c_str());
        qputenv(name.c_str(), value.toUtf8());
    }
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TScopedHome::~TScopedHome()
{
    for (const auto &[name, value] : saved_) {
        if (value.isNull())
            qunsetenv(name.c_str());
        else
            qputenv(name.c_str(), value);
    }
}

void ShellTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    home_ = std::make_unique<TScopedHome>(dir_.path());
    // F1 and the help buttons open no browser from a test: the help is taken as shown.
    keptHelpOpener_ = OpenHelpAddress;
    OpenHelpAddress = [](const QUrl &) { return true; };
}

void ShellTest::TearDown()
{
    End();
    home_.reset();
    OpenHelpAddress = keptHelpOpener_;
}

void ShellTest::Start(bool window)
{
    TSessionOptions options;
    options.Engine.UseAlsa = false;
    // Nothing these sessions do plays the synthesizer aloud or renders it:
    // it opens without loading the General MIDI soundfont, the costliest
    // part of a session's start.
    options.Engine.SynthAudio = false;
    options.Engine.SoundFontPath.clear();
    session_ = std::make_unique<TProgramSession>(options);
    if (window)
        window_ = std::make_unique<TVanto>(*session_);
}

void ShellTest::End()
{
    window_.reset();
    session_.reset();
}

bool ShellTest::CloseWindow()
{
    return window_->close();
}

TTapeSong &ShellTest::HeldSong() const
{
    return *session_->OwnSong(window_->SongWindow()->Song());
}

TTapeSong *ShellTest::OpenInWindow(const std::string &midiName, const std::string &songName)
{
    Start();
    window_->resize(1300, 900);
    window_->show();
    if (!QTest::qWaitFor([this] { return window_->Ready(); }) || !window_->OpenFile(MakeSongFile(midiName, songName)))
        return nullptr;
    // The song as the session holds it: tests change it as its owner does.
    return window_->SongWindow() ? session_->OwnSong(window_->SongWindow()->Song()) : nullptr;
}

QString ShellTest::Home(const QString &relative) const
{
    return relative.isEmpty() ? dir_.path() : dir_.path() + "/" + relative;
}

std::string ScoresData(const std::string &name)
{
    return std::string(SONAVIA_SCORES_DATA) + "/" + name;
}

std::string ReadFileBytes(const std::string &path)
{
    // The path is in the code page, as the program holds it.
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string SongTextBytes(const TTapeSong &song)
{
    thread_local std::vector<std::string> lines;
    lines.clear();
    WriteText(song, lines);
    // Room for the whole text at once (and a byte order mark): a large
    // song's text grown piece by piece is copied again at each doubling.
    size_t size = 3;
    for (const std::string &line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    PutSongTextLines(lines, song.SongName, [&](std::string_view piece) { bytes += piece; });
    return bytes;
}

std::string SongState(TTapeSong &song)
{
    return SongTextOf(song, "\r\n");
}

std::string SaveAndReadBytes(const std::string &path, TTapeSong &song)
{
    SaveSongText(path, song, 0);
    return ReadFileBytes(path);
}

std::string ShellTest::MakeSongFile(const std::string &midiName, const std::string &songName)
{
    // Each MIDI file is opened and saved once; a later song made from it gets
    // the bytes that save wrote (the text form does not hold where it is
    // saved), and its resolution becomes the program's as opening made it.
    struct TMade {
        std::string Bytes;
        int32_t Resolution = 0;
    };
    static std::map<std::string, TMade> made;
    const std::string path = FromQString(Home("Songs/")) + songName;
    const std::string target = SongTextFileName(path, 0);
    QDir().mkpath(Home("Songs"));
    if (const auto known = made.find(midiName); known != made.end()) {
        const std::string &bytes = known->second.Bytes;
        WriteFileAtomically(target, [&](TStream &out) { out.Write(bytes.data(), bytes.size()); });
        TTapeSong resolution(path);
        resolution.ppQTickerRes = known->second.Resolution;
        resolution.MakeResolutionCurrent();
        return path;
    }
    TOpenedFile opened = OpenAnyFile(ScoresData(midiName));
    EXPECT_TRUE(opened.Song) << opened.Error;
    if (!opened.Song)
        return path;
    SaveSongText(path, *opened.Song, 0);
    made[midiName] = {ReadFileBytes(target), opened.Song->ppQTickerRes};
    return path;
}

TBoxAnswers::TBoxAnswers(std::vector<int> answers) : answers_(std::move(answers)), timer_(new QTimer)
{
    QObject::connect(timer_, &QTimer::timeout, [this] {
        TWOXMessageDlg *box = WOXMessageDlg;
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        shown_.push_back(FromQString(box->Text1->text() +
                                     (box->Text2->text().isEmpty() ? QString() : "#" + box->Text2->text())));
        const int answer = shown_.size() <= answers_.size() ? answers_[shown_.size() - 1] : 2;
        if (answer == 2)
            box->reject();
        else
            box->done(answer);
    });
    timer_->start(5);
}

TBoxAnswers::~TBoxAnswers()
{
    delete timer_;
}
