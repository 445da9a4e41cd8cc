#include "shell/application.h"
#include "shell/main/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// The shell's tests run in the program's application object. Each run (each
// shard of the test command) has a home folder of its own from the start, so
// the runs beside it share no settings, single-instance socket or recovery
// copies; the fixture gives every test a further home inside it. The cache
// folder stays: the font cache is read at start. The desktop is named as one
// of no particular kind: the desktop's tools the program starts (xdg-mime)
// then read the XDG files alone instead of probing the display and the
// session bus on every call, and no desktop the run starts from chooses Qt's
// theme.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "shell_tests: cannot make a temporary home folder\n");
        return 1;
    }
    const QByteArray path = home.path().toUtf8();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_RUNTIME_DIR", path + "/run");
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TSonaviaApplication app(argc, argv);
    // Every test starts in a fresh home; the first-start page is its own test's.
    TVanto::OfferFirstStartPage = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
