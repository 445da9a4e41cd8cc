// The style maker's lists keep the rows a user chooses among, on the
// sweep's screen of 1280 x 800 and on the one of 1920 x 1080 at 200 %
// (960 x 540 in the windows' units): what the screen cannot hold of the
// style's lists and codes scrolls, and each list shows whole once scrolled to.
#include "sweepprogram.h"

#include "document/song.h"
#include "sequencer/tapeviewstate.h"
#include "shell/song/tapeview.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct TListRoom {
    const char *List;
    int Rows;   // or all its items when it has fewer
};
const TListRoom MakerListRooms[] = {
    {"StyleInstrumentListe", 5}, {"PatternList", 6}, {"GenerierBereichList", 3},
    {"AnwendungsList", 5},       {"ChordRhythmList", 5},
};

int WholeRows(const QListWidget &list)
{
    int whole = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.viewport()->rect().contains(list.visualItemRect(list.item(i))))
            ++whole;
    return whole;
}

// Meets the style maker as the band panel opens it and, for each of its
// instruments, checks every list it shows.
void CheckMakerListRooms(const std::string &screen)
{
    const TWindowEntry *maker = nullptr;
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == "TStyleMakerDlg")
            maker = &entry;
    ASSERT_NE(maker, nullptr);
    const TTapeViewKept kept(TSweepProgram::Get().Tape());
    bool met = false;
    const std::string trouble = MeetWindow(*maker, [&](QWidget &window, int) {
        met = true;
        auto *scroller = window.findChild<QScrollArea *>(QStringLiteral("StylePanelScroller"));
        auto *instruments = window.findChild<QListWidget *>(QStringLiteral("StyleInstrumentListe"));
        auto *ok = window.findChild<QPushButton *>(QStringLiteral("OkBtn"));
        ASSERT_TRUE(instruments && ok);
        EXPECT_NE(scroller, nullptr) << "the style's lists and codes do not scroll";
        // OK is in view without scrolling.
        EXPECT_TRUE(window.rect().contains(QRect(ok->mapTo(&window, QPoint(0, 0)), ok->size()))) << screen;
        for (int instrument = 0; instrument < instruments->count(); ++instrument) {
            instruments->setCurrentRow(instrument);
            QApplication::processEvents();
            for (const TListRoom &room : MakerListRooms) {
                auto *list = window.findChild<QListWidget *>(QString::fromLatin1(room.List));
                ASSERT_NE(list, nullptr) << room.List;
                if (!list->isVisible())
                    continue;
                const std::string where = screen + ", instrument " + std::to_string(instrument) + ", " + room.List;
                EXPECT_GE(WholeRows(*list), std::min(room.Rows, list->count())) << where;
                if (!scroller)
                    continue;
                scroller->ensureWidgetVisible(list, 0, 0);
                QApplication::processEvents();
                const QRect shown(list->mapTo(scroller->viewport(), QPoint(0, 0)), list->size());
                EXPECT_TRUE(scroller->viewport()->rect().contains(shown)) << where << " is not whole in view";
            }
        }
    });
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(met);
}

bool MakerScreenDoubled()
{
    return QApplication::primaryScreen()->devicePixelRatio() == 2;
}

TEST(StyleMakerRoom, TheListsShowTheirRowsOnAScreenOf1280x800)
{
    if (MakerScreenDoubled())
        GTEST_SKIP() << "the screen of this run is the one at 200 %";
    CheckMakerListRooms("1280x800");
}

// Runs with the 200 % sweep (SONAVIA_SWEEP_RATIO=2).
TEST(WindowsFitDoubled, TheStyleMakersListsShowTheirRowsAt200Percent)
{
    if (!MakerScreenDoubled())
        GTEST_SKIP() << "needs the screen at 200 % (SONAVIA_SWEEP_RATIO=2)";
    CheckMakerListRooms("960x540 at 200 %");
}

} // namespace
