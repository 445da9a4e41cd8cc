// Every window of the program fits a screen of 1280 x 800 at the desktop
// fonts of 9 and 13 points, and one of 1920 x 1080 at 200 % (a run of its
// own): the window lies on the screen, its buttons are on it, no control is
// cut by what holds it and no caption or label is cut without an ellipsis;
// pages that need more room scroll. No text of the English program is
// German. Every list has a name a reader speaks and no name holds a
// mnemonic's "&". The windows ask only
// for texts the language file has. Pictures of each at ratio 1 and 2, light
// and dark, when SONAVIA_SAVE_GRABS names a folder.
#include "germantexts.h"
#include "sweepprogram.h"
#include "windowchecks.h"

#include "sequencer/arrangement/sequenzerform.h"
#include "shell/main/mainwindow.h"
#include "shell/song/tapeview.h"

#include <QWidget>

#include <QApplication>
#include <QScreen>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

// Meets every window at the desktop font of the points and reports what
// does not fit the screen.
void SweepFits(int points, const QString &tag)
{
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(points, false);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    std::map<std::string, int> seen;
    for (const TWindowEntry &entry : WindowCatalogue()) {
        const int n = ++seen[entry.Name];
        const std::string trouble = MeetWindow(entry, [&](QWidget &window, int page) {
            for (const std::string &misfit : FitTroubles(window, screen))
                ADD_FAILURE() << entry.Name << " #" << n << " page " << page << " at " << tag.toStdString() << ": "
                              << misfit;
            for (const std::string &misread : ReaderTroubles(window))
                ADD_FAILURE() << entry.Name << " #" << n << " page " << page << ": " << misread;
            if (points == 9)
                for (const std::string &german : GermanTexts(window))
                    ADD_FAILURE() << entry.Name << " #" << n << " page " << page << " shows German: " << german;
            SaveWindowGrabs(window, QStringLiteral("%1-%2-%3-%4")
                                        .arg(QString::fromStdString(entry.Name))
                                        .arg(n)
                                        .arg(page)
                                        .arg(tag));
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
    ASSERT_EQ(QApplication::primaryScreen()->availableGeometry().size(), QSize(1280, 800));
    SweepFits(GetParam(), QStringLiteral("%1pt").arg(GetParam()));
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
