// List-box header: border drags within their limits, sort clicks, the face.
#include "controlfixture.h"
#include "controls/lists/listboxheader.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

// Each test gets its own form and a header 700 pixels wide as a child of it. The tests rely on the
// borders a new header starts with: 180, 250, 430 and 550, sorted by column 1 with the flag true.
class ListBoxHeaderTest : public ::testing::Test {
protected:
    ShownForm form;
    TC2_ListBoxHeader *header = new TC2_ListBoxHeader(&form);
    void SetUp() override
    {
        header->setGeometry(0, 0, 700, 16);
        header->show();
    }
    // Onto the border without a button, then pressed, dragged and released.
    void DragBorder(int from, int to)
    {
        Drag(*header, {from, 5}, Qt::NoButton);
        QTest::mousePress(header, Qt::LeftButton, {}, {from, 5});
        Drag(*header, {to, 5}, Qt::LeftButton);
        QTest::mouseRelease(header, Qt::LeftButton, {}, {to, 5});
    }
    // Gives a copy of all four borders, so that one comparison checks the dragged border together
    // with those that moved along or had to stay.
    std::array<int, 4> Borders() const { return header->Borders; }
};

TEST_F(ListBoxHeaderTest, BordersFollowTheDragWithinTheirLimits)
{
    struct Case {
        const char *what;
        int from, to;
        std::array<int, 4> borders;
    };
    // The drags run on one header, so each row starts from the borders the row before it left. The
    // first moves border 2 from 250 to 240, and borders 3 and 4 follow by the same 10 pixels, from
    // 430 and 550 to 420 and 540. A drag past a limit is dropped whole, not cut to the limit:
    // moving border 3 by 10 would put border 4 at 669, beyond 700 - 40 = 660, so neither moves.
    for (const Case &c : {
             Case{"border 2 to 60 right of border 1: 3 and 4 move along", 250, 240, {180, 240, 420, 540}},
             Case{"border 1 left: all move", 180, 100, {100, 160, 340, 460}},
             Case{"column 1 narrower than 71: refused", 100, 60, {100, 160, 340, 460}},
             Case{"grabbed 2 pixels beside the border", 342, 400, {100, 160, 400, 520}},
             Case{"border 4 past 40 pixels before the edge: refused", 520, 665, {100, 160, 400, 520}},
             Case{"border 4 to 40 pixels and one before the edge", 520, 659, {100, 160, 400, 659}},
             Case{"column 2 narrower than 51: refused", 160, 140, {100, 160, 400, 659}},
             Case{"border 3 pushing border 4 too far: refused", 400, 410, {100, 160, 400, 659}},
         }) {
        DragBorder(c.from, c.to);
        EXPECT_EQ(Borders(), c.borders) << c.what;
        // -1 means that no border is held. A refused drag has to end there too, or later moves
        // would go on dragging.
        EXPECT_EQ(header->DraggedBorder, -1) << c.what;
        // The fifth column has no border on its right, so its caption sits 20 pixels after border
        // 4 and has to follow each drag.
        EXPECT_EQ(header->CaptionPos[4], c.borders[3] + 20) << c.what;
    }
}

TEST_F(ListBoxHeaderTest, ClicksChooseTheSortColumnAndFlipTheDirection)
{
    std::vector<std::pair<int, bool>> heard;
    // The values are read inside the handler, so a header that emitted the signal before updating
    // its sort column would be caught here.
    QObject::connect(header, &TC2_ListBoxHeader::OnMouseUp,
                     [&] { heard.emplace_back(header->SortColumn, header->SortFlag); });
    struct Case {
        const char *what;
        int x;
        int column;
        bool flag;
    };
    // The flag starts true and flips on each column click, whether or not the column changes:
    // false, true, false, true. The click at 430 hits border 3 and leaves both values alone.
    for (const Case &c : {Case{"column 3", 300, 3, false}, Case{"column 3 again", 300, 3, true},
                          Case{"column 1 flips too", 20, 1, false}, Case{"column 5", 650, 5, true},
                          Case{"on a border: nothing", 430, 5, true}}) {
        Drag(*header, {c.x, 5}, Qt::NoButton);
        QTest::mouseClick(header, Qt::LeftButton, {}, {c.x, 5});
        EXPECT_EQ(header->SortColumn, c.column) << c.what;
        EXPECT_EQ(header->SortFlag, c.flag) << c.what;
        EXPECT_EQ(heard.back(), std::pair(c.column, c.flag)) << c.what << ": the handler reads the new values";
    }
    // The click on the border expects the same pair as the click before it, so only this count
    // shows that it raised the signal as well.
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(ListBoxHeaderTest, AReleaseAfterThePointerLeftKeepsTheSortColumn)
{
    Drag(*header, {300, 5}, Qt::NoButton);
    QTest::mousePress(header, Qt::LeftButton, {}, {300, 5});
    Leave(*header);
    EXPECT_EQ(header->HotColumn, -1);
    QTest::mouseRelease(header, Qt::LeftButton, {}, {300, 5});
    // Column 1 and true are the values of a new header: the press was over column 3, but with no
    // hot column at the release nothing is chosen.
    EXPECT_EQ(header->SortColumn, 1);
    EXPECT_TRUE(header->SortFlag);
}

TEST_F(ListBoxHeaderTest, CaptionsAreCentredInTheirColumns)
{
    header->LayoutColumns();
    const QFontMetrics metrics(ControlFont(header->font()));
    int left = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int w = metrics.horizontalAdvance(QString::fromStdString(header->Captions[i]));
        // The column and the caption are halved separately, each rounding down. A caption 30
        // pixels wide in the column from 180 to 250 starts at 180 + 35 - 15 = 200.
        EXPECT_EQ(header->CaptionPos[i], left + (header->Borders[i] - left) / 2 - w / 2) << i;
        left = header->Borders[i];
    }
    EXPECT_EQ(header->CaptionPos[4], 570);
}

TEST_F(ListBoxHeaderTest, Faces)
{
    header->resize(400, 16);
    // Writing the borders directly does not go through a drag, so LayoutColumns has to run before
    // the captions are painted.
    header->Borders = {100, 160, 240, 320};
    header->LayoutColumns();
    const std::string recorded = Recorded(
        {
            {"sort column 1 descending", [] {}},
            {"sort column 3 ascending, column 2 hot", [&] {
                 header->SortColumn = 3;
                 header->SortFlag = false;
                 // 130 lies between the borders at 100 and 160, which makes column 2 the hot one.
                 Drag(*header, {130, 5}, Qt::NoButton);
             }},
            {"no hot column, a sort column out of range", [&] {
                 Leave(*header);
                 header->SortColumn = -1;
             }},
        },
        [&](TWOX_Canvas &c) { header->Paint(c); });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/list_box_header.txt"));
}
