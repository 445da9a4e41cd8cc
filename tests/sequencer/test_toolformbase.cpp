// The tool palette base: its look, its size after its tool boxes, dragging
// by the caption and the close box, through real pointer events.
#include "seqfixture.h"

#include "controls/panels/menutoolbox.h"
#include "controls/panels/toolformbase.h"
#include "platform/canvas/recordingcanvas.h"
#include "support/golden.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace seqtest;

namespace {

// A palette with two tool boxes, as a derived palette builds itself.
class TPalette : public TToolFormBaseDlg {
public:
    explicit TPalette(QWidget *owner) : TToolFormBaseDlg(owner)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        // A fixed pixel size keeps the text metrics, and so the painted caption, from following
        // the screen's resolution.
        font.setPixelSize(11);
        setFont(font);
        for (int i = 0; i < 2; ++i) {
            auto *box = new TWOXMenuToolBox(LeftPanel);
            // The tops are 100 and 40 and the heights 40 and 50. The box made second starts above
            // the first and they overlap no row of the final layout by chance, so the stacking has
            // to come from the form. The heights add up to 90, which leaves 2 of the panel's 92
            // pixels for the gaps.
            box->setGeometry(0, 100 - 60 * i, 93, 40 + 10 * i);
        }
        FormCreate();
        SetCaption("Tools");
        // The two signals are counted rather than flagged, so that one fired twice fails a case as
        // surely as one not fired.
        connect(this, &TToolFormBaseDlg::OnCloseToolDlg, [this] { ++Closes; });
        connect(this, &TToolFormBaseDlg::OnDeleteFocus, [this] { ++Releases; });
    }
    int Closes = 0;
    int Releases = 0;
};

}  // namespace

TEST(ToolFormBaseTest, SizeAndLook)
{
    THost host;
    TPalette palette(&host);
    EXPECT_EQ(palette.width(), 95);
    EXPECT_EQ(palette.LeftPanel->geometry(), QRect(1, 20, 93, 92));   // the boxes stacked with a gap of 1
    palette.MenuMoved();
    // The panel starts at 20 and one more pixel lies below it: 20 + 92 + 1 = 113. The width has a
    // border of 1 on both sides in the same way, 93 + 2 = 95.
    EXPECT_EQ(palette.height(), 92 + 21);
    TRecording_Canvas canvas;
    // Both paints go into one recording, and the notes mark in the golden text where each begins.
    canvas.Note("caption style 1");
    palette.Paint(canvas);
    palette.CaptionStyle = 2;
    canvas.Note("caption style 2: no close box");
    palette.Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/toolformbase.txt"));
}

TEST(ToolFormBaseTest, DragAndCloseBox)
{
    struct {
        const char *Name;
        uint8_t Style;
        uint8_t CloseFires;
        Qt::MouseButton Button;
        QPoint Press, To, Release;
        int Closes, Releases, Result;
        QPoint Moved;
    } const cases[] = {
        // The window follows the pointer: released, the pointer is where it was pressed.
        {"a drag by the caption", 1, 1, Qt::LeftButton, {40, 8}, {70, 28}, {40, 8}, 0, 1, 0, {30, 20}},
        {"the close box", 1, 1, Qt::LeftButton, {84, 8}, {84, 8}, {84, 8}, 1, 1, 0, {}},
        {"the close box, released elsewhere", 1, 1, Qt::LeftButton, {84, 8}, {20, 60}, {20, 60}, 1, 1, 0, {}},
        {"the close box ends a modal palette", 1, 0, Qt::LeftButton, {84, 8}, {84, 8}, {84, 8}, 0, 1, 1, {}},
        {"style 0: no drag, the close box works", 0, 1, Qt::LeftButton, {40, 8}, {70, 28}, {70, 28}, 0, 1, 0, {}},
        {"style 0, close box", 0, 1, Qt::LeftButton, {84, 8}, {84, 8}, {84, 8}, 1, 1, 0, {}},
        {"style 2: neither drag nor close box", 2, 1, Qt::LeftButton, {84, 8}, {60, 30}, {60, 30}, 0, 1, 0, {}},
        {"the right button does nothing", 1, 1, Qt::RightButton, {40, 8}, {70, 28}, {70, 28}, 0, 0, 0, {}},
    };
    THost host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new palette for each case starts the counters at zero and carries no drag over.
        TPalette palette(&host);
        palette.CaptionStyle = c.Style;
        palette.CloseFiresEvent = c.CloseFires;
        palette.move(200, 100);
        palette.show();
        // Taken after show, so that a shift made by showing the window is not counted as part of
        // the drag.
        const QPoint start = palette.pos();
        int result = 0;
        // Finishing with 1 is what tells the modal case apart; 0 also stands for a palette that
        // did not finish.
        QObject::connect(&palette, &QDialog::finished, [&result](int r) { result = r; });
        Press(palette, c.Press, c.Button);
        Move(palette, c.To, c.Button);
        Release(palette, c.Release, c.Button);
        EXPECT_EQ(palette.Closes, c.Closes);
        EXPECT_EQ(palette.Releases, c.Releases);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(palette.pos() - start, c.Moved);
        // Checked for every case, also those where no drag could begin.
        EXPECT_FALSE(palette.Dragging());
    }
}

TEST(ToolFormBaseTest, EscapeWorksAsTheCloseBox)
{
    THost host;
    TPalette palette(&host);
    palette.show();
    QTest::keyClick(&palette, Qt::Key_Escape);
    EXPECT_EQ(palette.Closes, 1);
}
