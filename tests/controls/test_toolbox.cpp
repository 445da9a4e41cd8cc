// Tool-box panels: toggling by the header arrow, dragging inside the
// parent, stacking, the faces.
#include "controlfixture.h"
#include "controls/panels/menutoolbox.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

namespace {

TWOXMenuToolBox *Box(QWidget *parent, TPanelType type, QRect geometry)
{
    // The parent owns the box and deletes it with itself, so the tests never free it.
    auto *box = new TWOXMenuToolBox(parent);
    box->setGeometry(geometry);
    box->SetPanelType(type);
    box->ClosedSize = 20;
    // The open size is measured along the direction in which the box folds: for 100 x 120 that is
    // 100 with the left types and 120 with the top types.
    box->OpendSize = type == ptLeftMoveHeader || type == ptLeftMoveLine ? geometry.width() : geometry.height();
    box->BorderColor = 10331048;
    box->HeaderColor = 6247578;
    box->SetCaption("Noten");
    // A child added to a form that is already visible stays hidden until it is shown itself.
    box->show();
    return box;
}

}  // namespace

TEST(MenuToolBox, TheHeaderArrowTogglesWithoutMoving)
{
    struct Case {
        TPanelType type;
        QPoint arrow;
        QSize closed;
    };
    // Two points per type probe the arrow's area, which lies at the right end of a top header and
    // at the top of a left one. Closing cuts only the folding direction to ClosedSize: 100 x 120
    // becomes 100 x 20 or 20 x 120.
    for (const Case &c : {Case{ptTopMoveHeader, {100 - 16, 4}, {100, 20}}, Case{ptTopMoveHeader, {100 - 6, 15}, {100, 20}},
                          Case{ptLeftMoveHeader, {4, 6}, {20, 120}}, Case{ptLeftMoveHeader, {16, 15}, {20, 120}}}) {
        ShownForm form;
        TWOXMenuToolBox *box = Box(&form, c.type, {30, 40, 100, 120});
        QSignalSpy moved(box, &TWOXMenuToolBox::OnItemMoved);
        QTest::mousePress(box, Qt::LeftButton, {}, c.arrow);
        // A press on the arrow must not begin a drag, so this move of 40, 30 with the button held
        // has to leave pos() alone.
        Drag(*box, c.arrow + QPoint(40, 30), Qt::LeftButton);
        QTest::mouseRelease(box, Qt::LeftButton, {}, c.arrow + QPoint(40, 30));
        EXPECT_FALSE(box->IsToolOpen()) << c.arrow.x() << "," << c.arrow.y();
        EXPECT_EQ(box->size(), c.closed);
        EXPECT_EQ(box->pos(), QPoint(30, 40)) << "not moved";
        EXPECT_EQ(moved.count(), 1);
        // The same point works again because it also lies inside the closed box, for example 94,
        // 15 in 100 x 20.
        QTest::mouseClick(box, Qt::LeftButton, {}, c.arrow);
        EXPECT_TRUE(box->IsToolOpen());
        EXPECT_EQ(box->size(), QSize(100, 120));
        EXPECT_EQ(moved.count(), 2);
    }
}

TEST(MenuToolBox, DragsStayInsideTheParentByTheMargins)
{
    struct Case {
        const char *what;
        TPanelType type;
        QPoint press, to;
        QPoint pos;
    };
    // The box moves by the pointer's way from the press: 20, 8 to 60, 28 adds 40, 20 to 30, 40.
    // Beyond an edge it stops at the margin, at the right and bottom one pixel earlier: 400 - 100
    // - 5 - 1 = 294. In the last case y = 16 already drags, whereas y = 15 still belongs to the
    // arrow.
    for (const Case &c : {Case{"a header box by its header", ptTopMoveHeader, {20, 8}, {60, 28}, {70, 60}},
                          Case{"past the right edge", ptTopMoveHeader, {20, 8}, {900, 8}, {400 - 100 - 5 - 1, 40}},
                          Case{"past the top left", ptTopMoveHeader, {20, 8}, {-500, -500}, {5, 3}},
                          Case{"past the bottom", ptTopMoveLine, {50, 50}, {50, 900}, {30, 300 - 120 - 3 - 1}},
                          Case{"a line box, pressed anywhere", ptLeftMoveLine, {90, 110}, {80, 100}, {20, 30}},
                          Case{"just below the arrow of a header box", ptTopMoveHeader, {100 - 10, 16}, {100 - 10, 26}, {30, 50}}}) {
        ShownForm form;
        TWOXMenuToolBox *box = Box(&form, c.type, {30, 40, 100, 120});
        box->MarginLeftRight = 5;
        box->MarginTopBottom = 3;
        QSignalSpy moved(box, &TWOXMenuToolBox::OnItemMoved);
        QTest::mousePress(box, Qt::LeftButton, {}, c.press);
        Drag(*box, c.to, Qt::LeftButton);
        // Mouse positions are relative to the box, which has moved meanwhile. Taking its way off
        // keeps the pointer at the same place of the form: in the first case 60, 28 less 40, 20 is
        // the press point 20, 8 again.
        QTest::mouseRelease(box, Qt::LeftButton, {}, c.to - (box->pos() - QPoint(30, 40)));
        EXPECT_EQ(box->pos(), c.pos) << c.what;
        EXPECT_TRUE(box->IsToolOpen()) << c.what;
        EXPECT_EQ(moved.count(), 1) << c.what;
    }
}

TEST(MenuToolBox, StackToolBoxesSkipsHiddenBoxesAndKeepsTheOrderOfTops)
{
    ShownForm form;
    // The panel gets no show() of its own, and a child's isVisible() is false while its parent is
    // not visible. Skipping therefore has to go by the hidden state of the box itself.
    QWidget panel(&form);
    panel.setGeometry(0, 0, 120, 400);
    TWOXMenuToolBox *first = Box(&panel, ptTopMoveHeader, {0, 50, 100, 79});
    TWOXMenuToolBox *hidden = Box(&panel, ptTopMoveHeader, {0, 10, 100, 100});
    hidden->hide();
    StackToolBoxes(&panel, 2);
    EXPECT_EQ(first->y(), 0);
    EXPECT_EQ(hidden->y(), 10) << "hidden boxes keep their place";
    // The gap also follows the last box: 79 + 2 = 81. Had the hidden box counted, it would have
    // come first with its top of 10 and pushed the other down to 102.
    EXPECT_EQ(panel.height(), 81);

    hidden->show();
    TWOXMenuToolBox *third = Box(&panel, ptTopMoveHeader, {0, 0, 100, 30});   // same top as first
    first->move(0, 0);
    hidden->move(0, -5);
    // The box at -5 comes first, then the two with top 0 in the order of their creation, which a
    // sort must preserve. With a gap of 1 the tops are 0, 0 + 100 + 1 = 101 and 101 + 79 + 1 =
    // 181, and the height is 181 + 30 + 1 = 212.
    StackToolBoxes(&panel, 1);
    EXPECT_EQ(hidden->y(), 0);
    EXPECT_EQ(first->y(), 101) << "equal tops keep the child order";
    EXPECT_EQ(third->y(), 181);
    EXPECT_EQ(panel.height(), 212);
}

TEST(MenuToolBox, Faces)
{
    ShownForm form;
    TWOXMenuToolBox *box = Box(&form, ptTopMoveLine, {0, 0, 90, 60});
    const std::string recorded = Recorded(
        {
            {"grip lines on top", [] {}},
            {"header on top, open", [&] { box->SetPanelType(ptTopMoveHeader); }},
            {"header on top, closed", [&] { box->CloseTool(); }},
            {"grip lines on the left", [&] {
                 // The state before left the box closed. It is opened while still a top type, so
                 // that the height is restored before the folding direction changes to the width.
                 box->OpenTool();
                 box->SetPanelType(ptLeftMoveLine);
             }},
            {"header on the left, open", [&] { box->SetPanelType(ptLeftMoveHeader); }},
            {"header on the left, closed", [&] { box->CloseTool(); }},
        },
        [&](TWOX_Canvas &c) { box->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/tool_boxes.txt"));
}
