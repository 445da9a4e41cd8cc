// Every window of the program fits a screen of 1280 x 800 at the desktop
// fonts of 9 and 13 points, at a desktop of 13 points made by a font dpi of
// 120 (runs of their own, where the fonts the controls set for themselves
// grow too), and on one of 1920 x 1080 at 200 % (a run of its own): the
// window with the title bar and border a window manager puts around it lies
// on the screen, its buttons are on it, no control is cut by what holds it
// and no caption or label is cut without an ellipsis; pages that need more
// room scroll. No text of the English program is German. Every list has a
// name a reader speaks and no name holds a mnemonic's "&". The windows ask
// only for texts the language file has. Pictures of each at ratio 1 and 2
// when SONAVIA_SAVE_GRABS names a folder (dark with SONAVIA_SWEEP_DARK=1).
#include "germantexts.h"
#include "sweepprogram.h"
#include "windowchecks.h"

#include "sequencer/arrangement/sequenzerform.h"
#include "shell/main/mainwindow.h"
#include "shell/song/tapeview.h"

#include <QWidget>

#include <QApplication>
#include <QFontMetrics>
#include <QMargins>
#include <QScreen>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

// The frame a window manager puts around a window: a title bar as high as
// a line of the desktop's font with room above and below it, and a thin
// border; the platform's own frame where it is larger (the offscreen
// platform draws a border of 2 pixels and no title bar). A window's
// position is its frame's: the window itself lies the title bar lower.
QMargins WindowManagerFrame(const QWidget &window)
{
    const QRect inner = window.geometry(), outer = window.frameGeometry();
    const QMargins platform(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
    const Qt::WindowType type = window.windowType();
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
        type == Qt::SplashScreen)
        return platform;
    const int line = QFontMetrics(QApplication::font()).height();
    return {std::max(platform.left(), 2), std::max(platform.top(), std::max(28, line + 16)),
            std::max(platform.right(), 2), std::max(platform.bottom(), 2)};
}

// The window as the user meets it, its frame around it.
QRect FramedWindow(const QWidget &window)
{
    return QRect(window.pos(), window.size().grownBy(WindowManagerFrame(window)));
}

std::string FrameText(const QRect &r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

// Meets every window at the desktop font of the points and reports what
// does not fit the screen.
void SweepFits(double points, const QString &tag)
{
    TSweepProgram &program = TSweepProgram::Get();
    // SONAVIA_SWEEP_DARK=1 sweeps in the dark palette (for its pictures).
    const bool dark = qEnvironmentVariableIsSet("SONAVIA_SWEEP_DARK");
    program.UseDesktop(9, dark);
    QFont desktop = QApplication::font();
    desktop.setPointSizeF(points);
    QApplication::setFont(desktop);
    QApplication::processEvents();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    std::map<std::string, int> seen;
    for (const TWindowEntry &entry : WindowCatalogue()) {
        const int n = ++seen[entry.Name];
        const std::string trouble = MeetWindow(entry, [&](QWidget &window, int page) {
            const std::string where = entry.Name + " #" + std::to_string(n) + " page " + std::to_string(page) +
                                      " at " + tag.toStdString();
            if (window.isMaximized()) {
                // The window manager gives a maximised window the screen less
                // its frame, which the window's least size must fit.
                const QSize room = screen.size().shrunkBy(WindowManagerFrame(window));
                const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
                if (least.width() > room.width() || least.height() > room.height())
                    ADD_FAILURE() << where << ": maximised, the window needs " << least.width() << "x"
                                  << least.height() << " where its frame leaves " << room.width() << "x"
                                  << room.height();
            } else if (const QRect framed = FramedWindow(window); !screen.contains(framed)) {
                ADD_FAILURE() << where << ": the window of " << FrameText(window.geometry()) << " in its frame of "
                              << FrameText(framed) << " reaches beyond the screen " << FrameText(screen);
            }
            for (const std::string &misfit : FitTroubles(window, screen))
                ADD_FAILURE() << entry.Name << " #" << n << " page " << page << " at " << tag.toStdString() << ": "
                              << misfit;
            for (const std::string &misread : ReaderTroubles(window))
                ADD_FAILURE() << entry.Name << " #" << n << " page " << page << ": " << misread;
            if (points == 9 && !tag.contains(QLatin1String("dpi")))
                for (const std::string &german : GermanTexts(window))
                    ADD_FAILURE() << entry.Name << " #" << n << " page " << page << " shows German: " << german;
            SaveWindowGrabs(window, QStringLiteral("%1-%2-%3-%4%5")
                                        .arg(QString::fromStdString(entry.Name))
                                        .arg(n)
                                        .arg(page)
                                        .arg(tag, dark ? QStringLiteral("-dark") : QString()));
        });
        if (!trouble.empty())
            ADD_FAILURE() << entry.Name << " #" << n << ": " << trouble;
    }
    EXPECT_EQ(MissingTextIds(), std::vector<int>{});
    program.UseDesktop(9, false);
}

bool DoubledScreen()
{
    return QApplication::primaryScreen()->devicePixelRatio() == 2;
}

class WindowsFit : public ::testing::TestWithParam<int> {};

TEST_P(WindowsFit, EveryWindowLiesOnTheScreenWithItsControlsWhole)
{
    if (DoubledScreen())
        GTEST_SKIP() << "the screen of this run is the one at 200 %";
    if (!qEnvironmentVariableIsEmpty("SONAVIA_SWEEP_DPI"))
        GTEST_SKIP() << "the screen of this run draws fonts at another dpi";
    ASSERT_EQ(QApplication::primaryScreen()->availableGeometry().size(), QSize(1280, 800));
    SweepFits(GetParam(), QStringLiteral("%1pt").arg(GetParam()));
}

// The runs with SONAVIA_SWEEP_DPI: a desktop of 13 points as a font dpi of
// 120 makes it. With 120 Qt scales the windows to 125 % (a screen of
// 1024 x 640 in the windows' units, as QT_FONT_DPI=120 gives on X11); with
// 120-fonts only the fonts grow, those the controls set for themselves with
// the desktop's. The application font of 10.4 points shows as high as one of
// 13 at 96 dpi.
TEST(WindowsFitRaisedDpi, EveryWindowFitsWhenTheDesktopDrawsItsFontsLarger)
{
    const QString dpi = qEnvironmentVariable("SONAVIA_SWEEP_DPI");
    if (dpi.isEmpty())
        GTEST_SKIP() << "needs a screen at a font dpi of 120 (SONAVIA_SWEEP_DPI=120 or 120-fonts)";
    const QScreen &screen = *QApplication::primaryScreen();
    if (dpi == QLatin1String("120")) {
        ASSERT_EQ(screen.availableGeometry().size(), QSize(1024, 640));
        ASSERT_EQ(screen.devicePixelRatio(), 1.25);
    } else {
        ASSERT_EQ(screen.availableGeometry().size(), QSize(1280, 800));
        ASSERT_EQ(screen.logicalDotsPerInch(), 120);
    }
    SweepFits(13.0 * 96 / 120, QStringLiteral("13pt-dpi%1").arg(dpi));
}

// The main window in each of the song's views: its menus, tool bars and
// panels speak English.
TEST(WindowsInEnglish, TheMainWindowShowsNoGerman)
{
    if (DoubledScreen())
        GTEST_SKIP() << "the screen of this run is the one at 200 %";
    TSweepProgram &program = TSweepProgram::Get();
    for (int view : {2, 3}) {
        program.ShowView(view);
        for (const std::string &german : GermanTexts(program.Window()))
            ADD_FAILURE() << "view " << view << " shows German: " << german;
    }
    program.ShowView(2);
}

// The run with SONAVIA_SWEEP_RATIO=2: a screen of 1920 x 1080 pixels at
// 200 %, 960 x 540 in the windows' units. Every window fits it as it fits
// 1280 x 800, and the tape view shows more than one track row.
TEST(WindowsFitDoubled, EveryWindowFitsAt200PercentAndTheTapeShowsTracks)
{
    if (!DoubledScreen())
        GTEST_SKIP() << "needs the screen at 200 % (SONAVIA_SWEEP_RATIO=2)";
    ASSERT_EQ(QApplication::primaryScreen()->size(), QSize(960, 540));
    TSweepProgram &program = TSweepProgram::Get();
    program.ShowView(2);
    SaveWindowGrabs(program.Window(), QStringLiteral("main-tape-200"));
    const TSequenzerForm &arrangement = program.Tape().Arrangement();
    EXPECT_GT((arrangement.height() - TSequenzerForm::HeadHeight) / arrangement.RowHeight(), 1)
        << "arrangement " << arrangement.height() << " px high";
    SweepFits(9, QStringLiteral("200"));
}

// The sweep reaches every dialog class of the sources; the base of the tool
// palettes is met through the palettes made from it.
TEST(WindowCatalogue, HoldsEveryDialogOfTheProgram)
{
    std::set<std::string> met;
    for (const TWindowEntry &entry : WindowCatalogue())
        met.insert(entry.Name);
    const QRegularExpression dialogClass(
        QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:QDialog|TToolFormBaseDlg)\b)"));
    std::vector<std::string> missing;
    QDirIterator files(QStringLiteral(SONAVIA_SOURCE_DIR "/src"), {QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = dialogClass.globalMatch(text); it.hasNext();) {
            const std::string name = it.next().captured(1).toStdString();
            if (name != "TToolFormBaseDlg" && !met.count(name))
                missing.push_back(name);
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowsFit, ::testing::Values(9, 13),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "pt";
                         });

} // namespace
