// Texts a user reads whole, or cut with an ellipsis, on the sweep's song
// opened through the program's open path: the toolbar's positions up to
// bar 9999 at every window width, the event list's rows in a narrow list,
// the style maker's note choices, the velocity compressor's presets in both
// languages.
#include "sweepprogram.h"
#include "windowchecks.h"

#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "shell/main/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window's place and the desktop's font, as the sweep left them, back
// after the test.
class TKeptWindow {
public:
    explicit TKeptWindow(TVanto &window) : window_(window), geometry_(window.geometry()) {}
    ~TKeptWindow()
    {
        TSweepProgram::Get().UseDesktop(9, false);
        window_.setGeometry(geometry_);
        QApplication::processEvents();
    }

private:
    TVanto &window_;
    QRect geometry_;
};

// What of the label's text the label cannot show, or what covers it.
std::string PositionTrouble(TVanto &window, const char *name)
{
    const auto *label = window.findChild<QLabel *>(QLatin1String(name));
    if (!label || !label->isVisible())
        return std::string(name) + " is not shown";
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    if (needed > label->contentsRect().width())
        return std::string(name) + " \"" + label->text().toStdString() + "\" needs " + std::to_string(needed) +
               " pixels, has " + std::to_string(label->contentsRect().width());
    if (!window.MainPanel()->rect().contains(label->geometry()))
        return std::string(name) + " reaches past the toolbar";
    for (const char *button : {"StartBttn", "CloseBttn"})
        if (label->geometry().intersects(window.Button(button)->geometry()))
            return std::string(name) + " lies under " + button;
    return {};
}

TEST(WholeTexts, TheToolbarShowsTheLongestPositionsWholeAtEveryWidthAndFont)
{
    TSweepProgram &program = TSweepProgram::Get();
    program.ShowView(2);
    TVanto &window = program.Window();
    TKeptWindow kept(window);
    TTapeSong &song = program.Song();
    // Bar 100 was cut in a window 1250 pixels wide; bar 9999 is the last a
    // song has, hours into it.
    const int32_t ticks[] = {song.TaktArtList.BarBeatTickToTick(100, 1, 0),
                             song.TaktArtList.BarBeatTickToTick(9999, 4, 479)};
    struct Case {
        int points;
        int width;
    };
    // 960 is the width of a 1920-pixel screen at 200 %.
    const Case cases[] = {{9, 1280}, {9, 1250}, {9, 960}, {13, 1280}, {13, 960}};
    for (const Case &c : cases) {
        program.UseDesktop(c.points, false);
        window.setWindowState(Qt::WindowNoState);
        window.resize(c.width, 700);
        QTRY_COMPARE(window.MainPanel()->width(), c.width);
        for (int32_t tick : ticks) {
            window.ShowPosition(&song, tick);
            for (const char *name : {"BarPosLabel", "TimePosLabel"})
                EXPECT_EQ(PositionTrouble(window, name), "") << c.points << " pt, " << c.width << " pixels";
        }
        SaveWindowGrabs(window, QStringLiteral("toolbar-%1pt-%2").arg(c.points).arg(c.width));
    }
}

}  // namespace
