#pragma once
// What the shell's tests share: a program session in a home folder of its own
// (HOME and the XDG folders point into a temporary folder), the main window on
// it, message boxes answered as a table says, and songs made from the real
// MIDI files of tests/scores/data.
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"

#include <QString>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TTapeSong;

// Points HOME and the XDG folders into a folder and restores them afterwards.
class TScopedHome {
public:
    explicit TScopedHome(const QString &home);
    ~TScopedHome();

private:
    std::map<std::string, QByteArray> saved_;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The session (engine without ALSA or audio) and, with window, the main window.
    void Start(bool window = true);
    void End();
    // Closes the window as the user would; true when it closed.
    bool CloseWindow();

    QString Home(const QString &relative = QString()) const;
    // A song file (text form) made from a real MIDI file; returns its path.
    std::string MakeSongFile(const std::string &midiName, const std::string &songName);
    // The main window shown and ready, with the song file made from the MIDI
    // file opened through its open path; the song, null when it did not open.
    TTapeSong *OpenInWindow(const std::string &midiName, const std::string &songName);
    // The song the main window shows, as the session holds it (the window
    // holds it const); the test changes it as its owner does.
    TTapeSong &HeldSong() const;

    QTemporaryDir dir_;
    std::unique_ptr<TScopedHome> home_;
    std::unique_ptr<TProgramSession> session_;
    std::unique_ptr<TVanto> window_;

private:
    std::function<bool(const QUrl &)> keptHelpOpener_;
};

// Answers the program's message boxes in order with the given results (1 the
// OK or Yes button, 7 No, 3 Cancel, 2 closing the box) and records the texts
// shown; a box beyond the list is answered with 2 and recorded too.
class TBoxAnswers {
public:
    explicit TBoxAnswers(std::vector<int> answers);
    ~TBoxAnswers();
    const std::vector<std::string> &Shown() const { return shown_; }

private:
    std::vector<int> answers_;
    std::vector<std::string> shown_;
    class QTimer *timer_;
};

std::string ScoresData(const std::string &name);
std::string ReadFileBytes(const std::string &path);
// The bytes SaveSongText writes for the song (its text form, each line ended
// by CR LF, in UTF-8 when a name needs it), made in memory: the states a test compares, without the saver's
// read-back of the whole song and the file each time.
std::string SongTextBytes(const TTapeSong &song);
// The song's state for comparing states: the lines of its text form, which
// hold every value its file holds, without the file's encoding (the saver's
// own tests check that); half the cost of SongTextBytes on a large song.
std::string SongState(TTapeSong &song);
// The song saved to path by SaveSongText (with its read-back check) and the
// file's bytes.
std::string SaveAndReadBytes(const std::string &path, TTapeSong &song);
