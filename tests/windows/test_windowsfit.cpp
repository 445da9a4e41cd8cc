// Every window of the program fits a screen of 1280 x 800 at the desktop
// fonts of 9 and 13 points: the window lies on the screen, its buttons are on
// it, no control is cut by what holds it and no caption or label is cut
// without an ellipsis; pages that need more room scroll. The windows ask only
// for texts the language file has. Pictures of each at ratio 1 and 2, light
// and dark, when SONAVIA_SAVE_GRABS names a folder.
#include "sweepprogram.h"
#include "windowchecks.h"

#include <QApplication>
#include <QScreen>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

class WindowsFit : public ::testing::TestWithParam<int> {};

TEST_P(WindowsFit, EveryWindowLiesOnTheScreenWithItsControlsWhole)
{
    const int points = GetParam();
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(points, false);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1280, 800));
    std::map<std::string, int> seen;
    for (const TWindowEntry &entry : WindowCatalogue()) {
        const int n = ++seen[entry.Name];
        const std::string trouble = MeetWindow(entry, [&](QWidget &window, int page) {
            for (const std::string &misfit : FitTroubles(window, screen))
                ADD_FAILURE() << entry.Name << " #" << n << " page " << page << " at " << points << " pt: " << misfit;
            SaveWindowGrabs(window, QStringLiteral("%1-%2-%3-%4pt")
                                        .arg(QString::fromStdString(entry.Name))
                                        .arg(n)
                                        .arg(page)
                                        .arg(points));
        });
        if (!trouble.empty())
            ADD_FAILURE() << entry.Name << " #" << n << ": " << trouble;
    }
    EXPECT_EQ(MissingTextIds(), std::vector<int>{});
    program.UseDesktop(9, false);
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
