#include "shell/application.h"
#include "shell/main/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// The window sweep runs in the program's application object on a screen of
// 1280 x 800 at 96 dpi, or with SONAVIA_SWEEP_RATIO=2 on one of 1920 x 1080
// pixels at 200 %: the offscreen platform reads that screen from a
// configuration file (another platform, such as xcb under Xvfb, keeps its
// own screen). With SONAVIA_SWEEP_DPI=120 the screen has a font dpi of 120,
// which Qt takes as a scale of 125 % (1024 x 640 in the windows' units, as
// QT_FONT_DPI=120 gives on X11); with SONAVIA_SWEEP_DPI=120-fonts only the
// fonts are drawn at 120 dpi on the screen of 1280 x 800. The run has a home folder of
// its own from the start. The desktop's association tool is a stand-in answering as a desktop without
// defaults: the sweep looks at the association dialog, not at the desktop
// (the shell tests run the real tool), and the real tool starts a few dozen
// processes for each of the dialog's five queries.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "windows_tests: cannot make a temporary home folder\n");
        return 1;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QFile screen(home.path() + "/screen.json");
        const bool doubled = qgetenv("SONAVIA_SWEEP_RATIO") == "2";
        // 120: the desktop's 125 % as Qt takes a font dpi of 120 (the windows
        // scale with the fonts); 120-fonts: only the fonts drawn larger.
        const QByteArray raised = qgetenv("SONAVIA_SWEEP_DPI");
        const QByteArray dpi = raised.startsWith("120") ? "120" : "96";
        const QByteArray baseDpi = raised == "120-fonts" ? "120" : "96";
        // The platform takes the size in the windows' units: 1920 x 1080 pixels at 200 %.
        const QByteArray size = doubled ? R"("width": 960, "height": 540, "dpr": 2)"
                                        : R"("width": 1280, "height": 800, "dpr": 1)";
        if (!screen.open(QIODevice::WriteOnly) ||
            screen.write(R"({"screens": [{"name": "Sweep", "x": 0, "y": 0, "logicalDpi": )" + dpi +
                         R"(, "logicalBaseDpi": )" + baseDpi + ", " + size + "}]}") < 0) {
            std::fprintf(stderr, "windows_tests: cannot write the screen configuration\n");
            return 1;
        }
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toUtf8());
    }
    const QByteArray path = home.path().toUtf8();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_RUNTIME_DIR", path + "/run");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(home.path() + "/bin");
    QFile tool(home.path() + "/bin/xdg-mime");
    if (!tool.open(QIODevice::WriteOnly) || tool.write("#!/bin/sh\n") < 0 ||
        !tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "windows_tests: cannot make the desktop tool's stand-in\n");
        return 1;
    }
    tool.close();
    qputenv("PATH", path + "/bin:" + qgetenv("PATH"));
    TSonaviaApplication app(argc, argv);
    TVanto::OfferFirstStartPage = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
