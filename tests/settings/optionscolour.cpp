// The colour dialog: bars, value labels and panel agree; the grid's cells;
// everything by keys; placed at the button that opened it and kept on its
// screen.
#include "shellfixture.h"

#include "controls/buttons/bitbttn.h"
#include "foundation/colors.h"
#include "settings/colordlg.h"

#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

uint32_t PanelColour(const TDlg_Color &dlg)
{
    return WinFromColor(dlg.ColorPanel->palette().color(QPalette::Window));
}

// Bars, value labels and panel all say the colour.
void ExpectShows(const TDlg_Color &dlg, uint32_t colour)
{
    EXPECT_EQ(dlg.Color(), colour);
    EXPECT_EQ(PanelColour(dlg), colour);
    EXPECT_EQ(dlg.ScrollRed->value(), RedOf(colour));
    EXPECT_EQ(dlg.ScrollGreen->value(), GreenOf(colour));
    EXPECT_EQ(dlg.ScrollBlue->value(), BlueOf(colour));
    EXPECT_EQ(dlg.LabelRed->text(), QStringLiteral("%1").arg(RedOf(colour), 3));
    EXPECT_EQ(dlg.LabelGreen->text(), QStringLiteral("%1").arg(GreenOf(colour), 3));
    EXPECT_EQ(dlg.LabelBlue->text(), QStringLiteral("%1").arg(BlueOf(colour), 3));
}

// The program's session on a home of its own: texts in the session's language.
class ColourDialog : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(false);
    }
};

}  // namespace

TEST_F(ColourDialog, SetColorMovesBarsLabelsAndPanel)
{
    TDlg_Color dlg(nullptr);
    dlg.SetColor(RgbColor(10, 20, 30));
    ExpectShows(dlg, RgbColor(10, 20, 30));
    EXPECT_EQ(dlg.LabelRed->text(), QStringLiteral(" 10"));
    dlg.SetColor(RgbColor(0, 255, 7));
    EXPECT_EQ(dlg.LabelGreen->text(), QStringLiteral("255"));
    EXPECT_EQ(dlg.LabelBlue->text(), QStringLiteral("  7"));
    // One bar moved changes only its part of the colour.
    dlg.ScrollGreen->setValue(100);
    ExpectShows(dlg, RgbColor(0, 100, 7));
    // A system colour code stands for its colour, never for the code.
    dlg.SetColor(clWindowText);
    EXPECT_FALSE(IsSystemColor(dlg.Color()));
    ExpectShows(dlg, WinFromColor(ColorFromWin(clWindowText)));
}

TEST_F(ColourDialog, GridCellsGiveTheirColours)
{
    struct TCase {
        int Index;
        uint32_t Colour;
    };
    const TCase cases[] = {{0, RgbColor(0, 0, 0)},       {1, RgbColor(128, 0, 0)},     {6, RgbColor(0, 128, 128)},
                           {7, RgbColor(192, 192, 192)}, {8, RgbColor(128, 128, 128)}, {9, RgbColor(255, 0, 0)},
                           {12, RgbColor(0, 0, 255)},    {15, RgbColor(255, 255, 255)}};
    TDlg_Color dlg(nullptr);
    dlg.show();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(TDlgColorGrid::CellColor(c.Index), c.Colour);
        // Clicked in the middle of the cell.
        QTest::mouseClick(dlg.ColorGrid, Qt::LeftButton, {},
                          QPoint((c.Index % 4) * 22 + 11, (c.Index / 4) * 22 + 11));
        EXPECT_EQ(dlg.ColorGrid->ForegroundIndex(), c.Index);
        ExpectShows(dlg, c.Colour);
    }
    for (int outside : {-1, 16, 100})
        EXPECT_EQ(TDlgColorGrid::CellColor(outside), RgbColor(0, 0, 0)) << outside;
    // A click beside the cells chooses nothing.
    dlg.SetColor(RgbColor(1, 2, 3));
    QTest::mouseClick(dlg.ColorGrid, Qt::LeftButton, {}, QPoint(4 * 22 + 5, 5));
    ExpectShows(dlg, RgbColor(1, 2, 3));
}

TEST_F(ColourDialog, ByKeysAlone)
{
    TDlg_Color dlg(nullptr);
    dlg.SetColor(RgbColor(50, 60, 70));
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.ColorGrid->setFocus();
    // The arrows walk the grid from its first cell and stop at its edges.
    QTest::keyClick(dlg.ColorGrid, Qt::Key_Left);
    ExpectShows(dlg, TDlgColorGrid::CellColor(0));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(dlg.ColorGrid, Qt::Key_Right);
    QTest::keyClick(dlg.ColorGrid, Qt::Key_Down);
    EXPECT_EQ(dlg.ColorGrid->ForegroundIndex(), 7);
    ExpectShows(dlg, RgbColor(192, 192, 192));
    QTest::keyClick(dlg.ColorGrid, Qt::Key_End);
    EXPECT_EQ(dlg.ColorGrid->ForegroundIndex(), 15);

    // Tab reaches the red bar; its keys move it.
    QTest::keyClick(dlg.ColorGrid, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dlg.ScrollRed);
    QTest::keyClick(dlg.ScrollRed, Qt::Key_Home);
    ExpectShows(dlg, RgbColor(0, 255, 255));
    QTest::keyClick(dlg.ScrollRed, Qt::Key_Right);
    ExpectShows(dlg, RgbColor(1, 255, 255));
    // The caption's accelerator reaches the blue bar.
    QTest::keyClick(&dlg, Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), dlg.ScrollBlue);
    QTest::keyClick(dlg.ScrollBlue, Qt::Key_PageDown);
    ExpectShows(dlg, RgbColor(1, 255, 239));

    // Enter is OK with the colour; Escape is Cancel.
    QTest::keyClick(dlg.ScrollBlue, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    dlg.show();
    QTest::keyClick(dlg.ColorGrid, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(ColourDialog, PlacedAtTheAnchorAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(300, 200);
    struct TCase {
        const char *Name;
        QRect Anchor;
        QPoint At;
    };
    const TCase cases[] = {
        {"room above and left", QRect(500, 400, 40, 20), QPoint(200, 200)},
        {"near the top-left corner", QRect(10, 10, 40, 20), QPoint(0, 0)},
        {"near the top-right corner", QRect(990, 5, 10, 10), QPoint(690, 0)},
        {"beyond the bottom-right corner", QRect(1500, 1200, 40, 20), QPoint(700, 600)},
        {"left of the screen", QRect(-400, 300, 40, 20), QPoint(0, 100)},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TDlg_Color::PositionAtAnchor(c.Anchor, size, screen), c.At) << c.Name;
    // A screen away from the origin.
    EXPECT_EQ(TDlg_Color::PositionAtAnchor(QRect(1930, 10, 20, 20), size, QRect(1920, 0, 1280, 1024)),
              QPoint(1920, 0));
    // A dialog larger than the screen keeps its top-left corner on it.
    EXPECT_EQ(TDlg_Color::PositionAtAnchor(QRect(50, 50, 20, 20), QSize(1200, 900), screen), QPoint(0, 0));
}

TEST_F(ColourDialog, PickColourTakesTheChoiceOnlyOnOk)
{
    QWidget owner;
    owner.setGeometry(0, 0, 400, 300);
    auto *button = new QWidget(&owner);
    button->setGeometry(5, 5, 20, 20);
    owner.show();
    const QRect screen = owner.screen()->availableGeometry();

    struct TCase {
        const char *Name;
        int Result;
        uint32_t Expected;
        bool Taken;
    };
    const TCase cases[] = {{"OK", QDialog::Accepted, RgbColor(255, 0, 255), true},
                           {"Cancel", QDialog::Rejected, RgbColor(9, 8, 7), false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDlg_Color::RunDialog = [&](TDlg_Color &dlg) {
            ExpectShows(dlg, RgbColor(9, 8, 7));
            EXPECT_TRUE(screen.contains(QRect(dlg.pos(), dlg.size()))) << "on the screen";
            EXPECT_EQ(dlg.parentWidget(), &owner);
            QTest::mouseClick(dlg.ColorGrid, Qt::LeftButton, {}, QPoint(1 * 22 + 11, 3 * 22 + 11));
            return c.Result;
        };
        uint32_t colour = RgbColor(9, 8, 7);
        EXPECT_EQ(TDlg_Color::PickColour(button, colour), c.Taken);
        EXPECT_EQ(colour, c.Expected);
    }
    TDlg_Color::RunDialog = nullptr;
}
