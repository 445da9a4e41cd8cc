// Every window of the program reads in the desktop's light and dark palette:
// each shown text of every window at least 4.5:1 against what it is drawn
// on and each check mark 3:1, measured from the drawn pixels with and
// without it; the views that draw their rows themselves (the event list,
// the MIDI analyser) each row's text against the row.
#include "sweepprogram.h"
#include "windowchecks.h"

#include "controls/controlstyle.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>

namespace {

class WindowsContrast : public ::testing::TestWithParam<bool> {};

TEST_P(WindowsContrast, EveryTextAndMarkReadsOnItsGround)
{
    const bool dark = GetParam();
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(9, dark);
    const char *palette = dark ? "dark" : "light";
    std::map<std::string, int> seen;
    for (const TWindowEntry &entry : WindowCatalogue()) {
        const int n = ++seen[entry.Name];
        const std::string trouble = MeetWindow(entry, [&](QWidget &window, int page) {
            for (const TContrast &c : WindowContrasts(window))
                if (c.Ratio < (c.Mark ? 3.0 : MinimumTextContrast))
                    ADD_FAILURE() << entry.Name << " #" << n << " page " << page << " " << palette << ": "
                                  << c.Item << " " << c.Ink.toStdString() << " on " << c.Ground.toStdString()
                                  << " is " << c.Ratio << ":1";
            SaveWindowGrabs(window, QStringLiteral("%1-%2-%3-%4")
                                        .arg(QString::fromStdString(entry.Name))
                                        .arg(n)
                                        .arg(page)
                                        .arg(QLatin1String(palette)));
        });
        if (!trouble.empty())
            ADD_FAILURE() << entry.Name << " #" << n << ": " << trouble;
    }
    program.UseDesktop(9, false);
}

INSTANTIATE_TEST_SUITE_P(Palettes, WindowsContrast, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "dark" : "light");
                         });

} // namespace
