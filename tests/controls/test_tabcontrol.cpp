// Tab control: tab sizes, hits, the choice by mouse and keyboard, the faces.
#include "controlfixture.h"
#include "controls/panels/tabcontrol.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

namespace {

// Numbers the captions from 1, as SetActivTab and TabAt number the tabs. A count of 0 gives the
// empty list that the cases without tabs need.
std::vector<std::string> Captions(int count)
{
    std::vector<std::string> tabs;
    for (int i = 1; i <= count; ++i)
        tabs.push_back("Seite " + std::to_string(i));
    return tabs;
}

}  // namespace

TEST(TabControl, TabSizesAreSettledByEveryPaint)
{
    struct Case {
        TWOXTabPosition position;
        int tabs, width, height, tabWidth, tabHeight, wantWidth, wantHeight;
    };
    // A size of -1 asks for an even share: 332 / 4 gives 83 wide, and the height is the control's
    // 20. Given sizes stay where they fit (2 * 80 in 449) and are cut where they don't: 6 * 80
    // exceeds 300, so each tab gets 50, and a height of 40 drops to 20. At the left and right the
    // share is taken from the height, 200 / 4 = 50. No tabs must give 0 along the row, not a
    // division by the count.
    for (const Case &c : {Case{tpTop, 4, 332, 20, -1, -1, 83, 20}, Case{tpTop, 2, 449, 20, 80, 18, 80, 18},
                          Case{tpTop, 6, 300, 20, 80, 40, 50, 20}, Case{tpBottom, 0, 300, 20, -1, -1, 0, 20},
                          Case{tpLeft, 4, 60, 200, -1, -1, 60, 50}, Case{tpRight, 4, 60, 200, 90, 70, 60, 50},
                          Case{tpLeft, 0, 60, 200, -1, -1, 60, 0}}) {
        TC2_WOXTabControl tabs;
        tabs.resize(c.width, c.height);
        tabs.SetTabPosition(c.position);
        tabs.SetTabs(Captions(c.tabs));
        tabs.SetTabWidth(c.tabWidth);
        tabs.SetTabHeight(c.tabHeight);
        TRecording_Canvas canvas;
        tabs.Paint(canvas);
        EXPECT_EQ(tabs.TabWidth(), c.wantWidth) << c.tabs << " tabs in " << c.width;
        EXPECT_EQ(tabs.TabHeight(), c.wantHeight) << c.tabs << " tabs in " << c.width;
        // Paint has put the settled numbers in place of -1, so this paint starts from 83 rather
        // than from -1. The result must not shrink or drift from paint to paint.
        tabs.Paint(canvas);
        EXPECT_EQ(tabs.TabWidth(), c.wantWidth) << "a second paint keeps it";
        EXPECT_EQ(tabs.FirstShift(), 10);
    }
}

TEST(TabControl, PointsHitTabsByTheirPlaceAndNothingWithoutTabs)
{
    TC2_WOXTabControl tabs;
    tabs.resize(332, 20);
    tabs.SetTabs(Captions(4));
    tabs.SetTabWidth(-1);
    tabs.SetTabHeight(-1);
    // Settles the sizes without a paint; TabAt works with the stored width and height, which are
    // still -1 before this call.
    tabs.SettleTabSize();
    struct Case {
        int x, y, tab;
    };
    // Tabs are 83 wide and start after the shift of 10. The first bound is exclusive, so x = 10
    // misses and 11 hits. 92 is still tab 1, while (93 - 10) / 83 = 1 leads to tab 2. Height 20 is
    // exclusive as well: y = 19 hits, 20 does not.
    for (const Case &c : {Case{10, 5, -1}, Case{11, 5, 1}, Case{92, 5, 1}, Case{93, 5, 2}, Case{330, 5, 4},
                          Case{50, 20, -1}, Case{50, 19, 1}}) {
        EXPECT_EQ(tabs.TabAt(c.x, c.y), c.tab) << c.x << "," << c.y;
    }
    // The resize alone leaves the tab width at 83, so (400 - 10) / 83 = 4 leads to tab 5 of 4.
    // Whoever uses the number has to compare it with TabCount().
    tabs.resize(500, 20);
    EXPECT_EQ(tabs.TabAt(400, 5), 5) << "beyond the last tab the number exceeds the count";
    // At the left the tabs run downwards without the shift of 10: 31 / 30 = 1 gives tab 2, where a
    // shift would still give tab 1. The first bound is exclusive here too, so y = 0 misses.
    tabs.SetTabPosition(tpLeft);
    tabs.SetTabHeight(30);
    EXPECT_EQ(tabs.TabAt(5, 0), -1);
    EXPECT_EQ(tabs.TabAt(5, 31), 2);
    // A size of zero in either direction must end in a miss before anything is divided by it.
    for (auto [width, height] : {std::pair{0, 20}, {83, 0}}) {
        tabs.SetTabPosition(tpTop);
        tabs.SetTabWidth(width);
        tabs.SetTabHeight(height);
        EXPECT_EQ(tabs.TabAt(50, 5), -1) << width << "x" << height;
    }
    tabs.ResetTabs();
    tabs.SettleTabSize();
    EXPECT_EQ(tabs.TabAt(50, 5), -1);
    TRecording_Canvas canvas;
    // No output is checked here; the paint only has to get through with no tabs to share the
    // width.
    tabs.Paint(canvas);
}

TEST(TabControl, ActivTabSetRightAfterTheCaptionsHolds)
{
    TC2_WOXTabControl tabs;
    tabs.SetTabs(Captions(3));
    // Starting with 3 lets the refused values show: 0, 4 and -1 lie outside 1..3 and leave the 3
    // standing, where a fall back to 1 would fail. Nothing has been painted yet, so the range must
    // come from the captions alone.
    for (auto [value, want] : {std::pair{3, 3}, {0, 3}, {4, 3}, {-1, 3}, {2, 2}}) {
        tabs.SetActivTab(value);
        EXPECT_EQ(tabs.ActivTab(), want) << value;
    }
    // The added caption widens the range at once, so the 4 refused above is now taken.
    tabs.AddTab("Seite 4");
    tabs.SetActivTab(4);
    EXPECT_EQ(tabs.ActivTab(), 4);
    tabs.ResetTabs();
    // After a reset the active number is 1 although there is no tab 1, so it may index the
    // captions only after a look at the count.
    EXPECT_EQ(tabs.ActivTab(), 1);
    EXPECT_EQ(tabs.TabCount(), 0);
}

TEST(TabControl, TabsAreChosenByMouseAndKeyboard)
{
    ShownForm form;
    TC2_WOXTabControl tabs(&form);
    tabs.setGeometry(0, 0, 332, 20);
    tabs.SetTabs(Captions(4));
    tabs.SetTabWidth(-1);
    tabs.SetTabHeight(-1);
    tabs.SettleTabSize();
    std::vector<int> changes;
    // The slot reads ActivTab() instead of an argument, so the new number must be stored before
    // the signal goes out.
    QObject::connect(&tabs, &TC2_WOXTabControl::OnTabChanged, [&] { changes.push_back(tabs.ActivTab()); });
    struct Step {
        const char *what;
        std::function<void()> act;
        int active;
        std::vector<int> changes;
    };
    // The steps build on each other, and changes holds the whole history so far. x = 180 lies in
    // tab 3, since (180 - 10) / 83 = 2. The press makes the choice; the release, a click on the
    // active tab and the Right key at the last tab add no entry.
    const std::vector<Step> steps = {
        {"left press on tab 3", [&] { QTest::mousePress(&tabs, Qt::LeftButton, {}, {180, 5}); }, 3, {3}},
        {"its release", [&] { QTest::mouseRelease(&tabs, Qt::LeftButton, {}, {180, 5}); }, 3, {3}},
        {"the active tab again", [&] { QTest::mouseClick(&tabs, Qt::LeftButton, {}, {180, 5}); }, 3, {3}},
        {"right press on tab 1", [&] { QTest::mouseClick(&tabs, Qt::RightButton, {}, {20, 5}); }, 1, {3, 1}},
        {"middle press on tab 2", [&] { QTest::mouseClick(&tabs, Qt::MiddleButton, {}, {100, 5}); }, 1, {3, 1}},
        {"left of the first tab", [&] { QTest::mouseClick(&tabs, Qt::LeftButton, {}, {8, 5}); }, 1, {3, 1}},
        {"Right key", [&] { QTest::keyClick(&tabs, Qt::Key_Right); }, 2, {3, 1, 2}},
        {"End key", [&] { QTest::keyClick(&tabs, Qt::Key_End); }, 4, {3, 1, 2, 4}},
        {"Right key at the last tab", [&] { QTest::keyClick(&tabs, Qt::Key_Right); }, 4, {3, 1, 2, 4}},
        {"Left key", [&] { QTest::keyClick(&tabs, Qt::Key_Left); }, 3, {3, 1, 2, 4, 3}},
        {"Home key", [&] { QTest::keyClick(&tabs, Qt::Key_Home); }, 1, {3, 1, 2, 4, 3, 1}},
    };
    tabs.setFocus();
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(tabs.ActivTab(), step.active) << step.what;
        EXPECT_EQ(changes, step.changes) << step.what;
    }
}

TEST(TabControl, HoverFollowsThePointerAndEndsWhenItLeaves)
{
    ShownForm form;
    TC2_WOXTabControl tabs(&form);
    tabs.setGeometry(0, 0, 332, 20);
    tabs.SetTabs(Captions(4));
    tabs.SetTabWidth(-1);
    tabs.SetTabHeight(-1);
    tabs.SettleTabSize();
    Enter(tabs);
    EXPECT_TRUE(tabs.MouseInside());
    Drag(tabs, {100, 5}, Qt::NoButton);
    EXPECT_EQ(tabs.HoveredTab(), 2);
    Drag(tabs, {332, 5}, Qt::NoButton);
    EXPECT_EQ(tabs.HoveredTab(), 4) << "the right edge counts as inside";
    Leave(tabs);
    EXPECT_FALSE(tabs.MouseInside());
    // No hover is 0 here, unlike the -1 that TabAt returns for a miss.
    EXPECT_EQ(tabs.HoveredTab(), 0);
}

TEST(TabControl, Faces)
{
    ShownForm form;
    TC2_WOXTabControl tabs(&form);
    tabs.setGeometry(0, 0, 300, 22);
    tabs.SetTabs({"Seite 1", "Seite 2", "Seite 3"});
    tabs.SetTabWidth(-1);
    tabs.SetTabHeight(-1);
    tabs.SetActivTab(2);
    // Each state changes only what differs from the one before, so the order is part of the
    // expected text. Three tabs in 300 are 100 wide, which puts x = 250 on tab 3.
    const std::string recorded = Recorded(
        {
            {"top, tab 2 active", [] {}},
            {"top, hover over tab 3", [&] {
                 Enter(tabs);
                 Drag(tabs, {250, 5}, Qt::NoButton);
             }},
            {"top, gradient faces, tab 1 active and focused", [&] {
                 Leave(tabs);
                 tabs.SetTab3D(true);
                 tabs.SetActivTab(1);
                 tabs.setFocus();
             }},
            {"bottom, tab 3 active", [&] {
                 tabs.clearFocus();
                 tabs.SetTab3D(false);
                 tabs.SetTabPosition(tpBottom);
                 tabs.SetActivTab(3);
             }},
            {"left: plain bars", [&] {
                 tabs.resize(60, 90);
                 tabs.SetTabPosition(tpLeft);
                 // The earlier paints stored the sizes of the top strip. Without the -1 the height
                 // of 22 would stay, because 3 * 22 fits into 90, instead of the even share of 30.
                 tabs.SetTabWidth(-1);
                 tabs.SetTabHeight(-1);
             }},
            {"no tabs: the background only", [&] { tabs.ResetTabs(); }},
        },
        [&](TWOX_Canvas &c) { tabs.Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/tab_controls.txt"));
}
