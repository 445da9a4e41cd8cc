/*
 * Turns a command line into a running main window and returns the exit status. Help, version and
 * option errors are answered first, so they work on a bare console. After that the order matters:
 * a display check, the application object, the session, the claim to be the single instance, and
 * last the window with its event loop. A start that loses the claim passes its file to the running
 * program and ends without a window.
 */
#include "shell/main/runprogram.h"

#include "foundation/errors.h"
#include "shell/application.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "shell/main/singleinstance.h"

#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifndef SONAVIA_VERSION
#define SONAVIA_VERSION "0.1"
#endif

namespace {

const char *const HelpText =
    "Usage: sonavia [FILE]\n"
    "\n"
    "Sonavia writes, arranges, plays and prints music through MIDI.\n"
    "\n"
    "FILE      a song (.tsn, .tsnv), a MIDI file (.mid, .kar, .rmi) or a\n"
    "          MusicXML score to open; when Sonavia runs already, the file\n"
    "          opens in the running program.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the version and exit\n";

enum class TCommandLine { Run, Help, Version, Unknown };

// The first deciding argument wins: "song.mid --help" gives Help, while "--bad --help" gives
// Unknown with unknown set to "--bad". With no file argument, file stays empty and the result is
// Run.
TCommandLine ParseCommandLine(int argc, char **argv, std::string &file, std::string &unknown)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))
            return TCommandLine::Help;
        if (!std::strcmp(arg, "--version") || !std::strcmp(arg, "-v"))
            return TCommandLine::Version;
        // The argument after "--" is taken as it stands, so "-- -take.mid" opens "-take.mid". A
        // file named earlier is kept.
        if (!std::strcmp(arg, "--")) {
            if (i + 1 < argc && file.empty())
                file = argv[i + 1];
            break;
        }
        // A lone "-" is not an option and falls through as a file name.
        if (arg[0] == '-' && arg[1] != '\0') {
            unknown = arg;
            return TCommandLine::Unknown;
        }
        // Only the first file counts; further ones are ignored.
        if (file.empty())
            file = arg;
    }
    return TCommandLine::Run;
}

// Whether a windowing system can be reached: a platform named outright, a
// Wayland or an X11 display.
bool HaveDisplay()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    // A variable set to an empty string counts as unset, here and below.
    if (platform && *platform)
        return true;
    for (const char *variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("sonavia"));
    QApplication::setApplicationVersion(QString::fromLatin1(SONAVIA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("sonavia"));
    // No display name: the platform would append it to every window title,
    // and the main window's title already begins with the program's name.
}

std::string ProgramVersion()
{
    return SONAVIA_VERSION;
}

std::string ProgramVersionText()
{
    return "sonavia " + ProgramVersion() + "\n";
}

int RunProgram(int argc, char **argv, const TRunHooks &hooks)
{
    std::string file, unknown;
    switch (ParseCommandLine(argc, argv, file, unknown)) {
    case TCommandLine::Help:
        std::fputs(HelpText, stdout);
        return 0;
    case TCommandLine::Version:
        std::fputs(ProgramVersionText().c_str(), stdout);
        return 0;
    case TCommandLine::Unknown:
        std::fprintf(stderr, "sonavia: unknown option %s\n%s", unknown.c_str(), HelpText);
        return 2;
    case TCommandLine::Run:
        break;
    }
    // This must come before the application is built, because Qt ends the process itself when it
    // can't load a platform plugin, and no exit status could be returned.
    if (!HaveDisplay()) {
        std::fputs("sonavia: no display: set DISPLAY or WAYLAND_DISPLAY to start the program\n", stderr);
        return 1;
    }

    std::unique_ptr<TSonaviaApplication> ownApp;
    // An application the caller already made is reused, since Qt allows only one at a time. It may
    // be a plain QCoreApplication, which can't show windows; the cast below catches that.
    if (!QCoreApplication::instance())
        ownApp = std::make_unique<TSonaviaApplication>(argc, argv);
    NameApplication();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        std::fputs("sonavia: the display cannot be opened\n", stderr);
        return 1;
    }

    std::unique_ptr<TProgramSession> session;
    try {
        session = std::make_unique<TProgramSession>();
    } catch (const SonaviaError &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Sonavia"), QString::fromUtf8(error.what()));
        return 1;
    }

    // One program per user: a later start hands its file over and ends
    // without writing anything.
    TSingleInstance instance;
    if (!instance.Claim()) {
        session->WriteNothingAtEnd = true;
        // An empty file is sent too, as an empty path. SendToRunning makes a relative path
        // absolute, since the other process may have a different working directory.
        if (!instance.SendToRunning(QString::fromLocal8Bit(file.c_str())))
            std::fputs("sonavia: the running program did not answer\n", stderr);
        return 0;
    }

    int result = 0;
    {
        // The inner block destroys the window before the session it refers to.
        TVanto window(*session, QString::fromLocal8Bit(file.c_str()));
        // With the window as context object, the connection ends when the window does, so the
        // captured reference can't be used afterwards, although instance lives longer.
        QObject::connect(&instance, &TSingleInstance::PathReceived, &window,
                         [&window](const QString &path) { window.OpenFromInstance(path); });
        window.show();
        // The hook is empty by default, and calling an empty std::function throws.
        if (hooks.WindowShown)
            hooks.WindowShown(window);
        result = QApplication::exec();
    }
    // The session ends here explicitly, while the application object still exists.
    session.reset();
    return result;
}
