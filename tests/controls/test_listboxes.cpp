// Drag-to-move list boxes, the font combo box and the drawn pictures of the
// larger controls.
#include "controlfixture.h"
#include "controls/edits/fontcombobox.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/pictures/toolpictures.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace controltest;

namespace {

// The names are distinct, so a lost, doubled or moved entry shows in a comparison. They are not in
// alphabetical order, so a check that ignores positions has to sort a copy.
const std::vector<std::string> Seven = {"Eins", "Zwei", "Drei", "Vier", "Fuenf", "Sechs", "Sieben"};

// The shape is tested first because only a bitmap cursor carries a pixmap. Both images are
// converted to one format, since QImage treats images of different formats as unequal even when
// they look the same.
bool SameCursor(const QWidget *w, bool copy)
{
    return w->cursor().shape() == Qt::BitmapCursor &&
           w->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
               DragCursorPicture(copy).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class ListBoxTest : public ::testing::Test {
protected:
    ShownForm form;
    TWOXScrollListBox *list = new TWOXScrollListBox(&form);
    // Target rows in the order the move events reported them; filled only after MoveOnEachEvent
    // has connected the handler.
    std::vector<int> moved;
    void SetUp() override
    {
        list->setGeometry(10, 10, 150, 200);
        list->SetItems(Seven);
        list->show();
    }
    // In a Qt scroll area the viewport receives the mouse events and shows the cursor, so mouse
    // input and cursor checks go here, while keys go to the list itself.
    QWidget *View() const { return list->viewport(); }
    // The centre is looked up on each call in viewport coordinates, so it fits the current order
    // after a move. The row must exist, as item() returns null for others.
    QPoint Row(int row) const { return list->visualItemRect(list->item(row)).center(); }
    void Press(int row, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(View(), button, {}, Row(row)); }
    // Takes a point instead of a row, so that a test can also drag to places outside the list.
    void DragTo(QPoint p) { Drag(*View(), p, Qt::LeftButton); }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(View(), button, {}, p); }
    // The form's handler: the item travels one place per event.
    void MoveOnEachEvent()
    {
        QObject::connect(list, &TWOXScrollListBox::OnItemMoved, [this] {
            // The target is noted before MoveItems changes the list.
            moved.push_back(list->GetToItem());
            list->MoveItems();
        });
    }
};

// Zwei starts in row 1 and changes places with Drei, Vier and Fuenf in turn, which leaves it in
// row 4 with the three others moved up by one.
TEST_F(ListBoxTest, DraggingAnItemMovesItOnePlacePerItemReached)
{
    MoveOnEachEvent();
    Press(1);
    EXPECT_TRUE(list->GetIsMouseDown());
    EXPECT_TRUE(list->HoldTimer().isActive());
    // Stands in for the hold time running out; the drag cursor is checked only after this tick.
    list->HoldTimerTick();
    EXPECT_TRUE(list->DragShown());
    EXPECT_TRUE(SameCursor(View(), false)) << "the MOVE cursor";
    for (int row : {2, 3, 4})
        DragTo(Row(row));
    // The release is on the row the item already occupies, so no fourth entry may appear in the
    // moved list.
    Release(Row(4));
    EXPECT_EQ(moved, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(list->Items(), (std::vector<std::string>{"Eins", "Drei", "Vier", "Fuenf", "Zwei", "Sechs", "Sieben"}));
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_FALSE(list->GetIsMouseDown());
    EXPECT_EQ(View()->cursor().shape(), Qt::ArrowCursor);
}

// No OnItemMoved handler is connected here, so Moved() is what tells whether the list registered a
// move.
TEST_F(ListBoxTest, ClicksAndQuickReleasesMoveNothing)
{
    struct Case {
        const char *what;
        bool waitForTimer;
        int releaseRow;
    };
    // The quick click has to stay last: the check of GetFromItem after the loop describes the
    // state it leaves.
    for (const Case &c : {Case{"click, held long", true, 2}, Case{"quick click", false, 2}}) {
        Press(2);
        if (c.waitForTimer)
            list->HoldTimerTick();
        Release(Row(c.releaseRow));
        EXPECT_FALSE(list->Moved()) << c.what;
    }
    EXPECT_EQ(list->GetFromItem(), -1) << "a quick release forgets the source";
    EXPECT_EQ(list->Items(), Seven);
}

// The first gesture leaves the list at the bottom and at the side, the second is cut short by
// Escape. Both run with the moving handler connected, so every reported move really changes the
// list.
TEST_F(ListBoxTest, ADropOutsideOrEscapeNeverLosesOrDuplicatesTheItem)
{
    MoveOnEachEvent();
    Press(5);
    list->HoldTimerTick();
    DragTo(Row(6));
    DragTo({60, 400});   // below the list
    DragTo({-80, 50});   // beside it
    Release({-80, 50});
    std::vector<std::string> after = list->Items();
    EXPECT_EQ(after.size(), 7u);
    // The row where the item lands is left open; comparing sorted copies proves only that each
    // name is still there exactly once.
    std::sort(after.begin(), after.end());
    std::vector<std::string> sorted = Seven;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(after, sorted);

    // This gesture works on the order the first one left and relies on Zwei still being in row 1.
    Press(1);
    list->HoldTimerTick();
    DragTo(Row(2));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->GetIsMouseDown());
    EXPECT_FALSE(list->DragShown());
    // No release has been sent yet, so these events continue the old gesture. After Escape they
    // must have no effect: Zwei stays in row 2, where the drag had taken it.
    DragTo(Row(5));
    Release(Row(5));
    EXPECT_EQ(list->Items()[2], "Zwei") << "the drag ended where Escape found it";
    EXPECT_EQ(list->count(), 7);
    EXPECT_FALSE(list->Moved());
}

// Dragging Eins from row 0 to row 3 gives GetFromItem 0 and GetToItem 3, so the release inserts a
// second Eins at index 3, before Vier, and the source stays in place.
TEST_F(ListBoxTest, CopyModeShowsTheCopyCursorAndTheFormCopiesOnRelease)
{
    // The form: in copy mode it leaves the list alone while dragging and
    // inserts a copy where the drag ended.
    bool copying = false;
    QObject::connect(list, &TWOXScrollListBox::OnItemMoved, [&] {
        if (!copying)
            list->MoveItems();
    });
    QObject::connect(list, &TWOXScrollListBox::OnMouseUp, [&] {
        // The handler needs Moved() and both row numbers while the signal is being sent, so the
        // list must not reset them before OnMouseUp. Without the Moved() test a plain click in
        // copy mode would insert a copy too.
        if (copying && list->Moved())
            list->insertItem(list->GetToItem(), list->item(list->GetFromItem())->text());
    });
    list->SetCopy(true);
    EXPECT_FALSE(list->Copying()) << "SetCopy with the button up changes nothing";
    EXPECT_EQ(View()->cursor().shape(), Qt::ArrowCursor);
    Press(0);
    list->HoldTimerTick();
    // The form's flag and the list's copy mode are separate and are switched together, after the
    // press, because SetCopy takes effect only while the button is down.
    copying = true;
    list->SetCopy(true);
    EXPECT_TRUE(SameCursor(View(), true)) << "the COPY cursor";
    DragTo(Row(3));
    Release(Row(3));
    EXPECT_EQ(list->Items(),
              (std::vector<std::string>{"Eins", "Zwei", "Drei", "Eins", "Vier", "Fuenf", "Sechs", "Sieben"}));
    EXPECT_FALSE(list->Copying());
}

TEST_F(ListBoxTest, ARightPressStartsNoDrag)
{
    // Created before the press, so the spy covers the whole gesture including the release.
    QSignalSpy itemMoved(list, &TWOXScrollListBox::OnItemMoved);
    Press(1, Qt::RightButton);
    EXPECT_FALSE(list->GetIsMouseDown());
    EXPECT_FALSE(list->HoldTimer().isActive());
    Release(Row(1), Qt::RightButton);
    EXPECT_EQ(itemMoved.count(), 0);
}

// Neither list is given a parent or shown, so the scroll bar policies checked here come from
// construction alone.
TEST(ListBox, TheListBoxWithoutScrollBar)
{
    TWOXListBox list;
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    TWOXScrollListBox scrolling;
    EXPECT_EQ(scrolling.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(FontComboBox, HoldsTheSortedFontFamiliesWithTheFirstSelected)
{
    TFontComboBox box;
    // Ends the test if there are no fonts; with an empty box the index checks below would have
    // nothing to select.
    ASSERT_GT(box.count(), 0);
    EXPECT_EQ(box.count(), QFontDatabase::families().size());
    EXPECT_EQ(box.currentIndex(), 0);
    for (int i = 1; i < box.count(); ++i)
        EXPECT_LE(box.itemText(i - 1).compare(box.itemText(i), Qt::CaseInsensitive), 0) << i;
    EXPECT_EQ(box.maxVisibleItems(), 8);
    // Selecting the last entry first makes the return to index 0 visible. The count afterwards
    // shows that filling again replaces the entries instead of adding to them.
    box.setCurrentIndex(box.count() - 1);
    box.CreateWnd();
    EXPECT_EQ(box.currentIndex(), 0) << "re-created: filled again, the first selected";
    EXPECT_EQ(box.count(), QFontDatabase::families().size());
}

TEST(FontComboBox, ItemsShowTheMarkerOnlyInTheListAndOnlyForOutlineFonts)
{
    ShownForm form;
    TFontComboBox box(&form);
    box.setFont(form.font());
    // The installed families are replaced by two known names, so the row numbers below do not
    // depend on the machine.
    box.clear();
    box.addItem(QStringLiteral("Liberation Sans"));
    box.addItem(QStringLiteral("Bitmapschrift"));   // no such font: not an outline font
    // The recording needs one font of each sort. Where Liberation Sans is not recognised as an
    // outline font, the test stops here instead of failing on the golden text.
    ASSERT_TRUE(box.IsTrueType(0));
    ASSERT_FALSE(box.IsTrueType(1));
    TRecording_Canvas canvas;
    canvas.Note("edit field of the closed box: the name alone");
    box.DrawItem(canvas, 0, TRect{3, 2, 120, 18}, 0xFFFFFF, 0);
    canvas.Note("list row of an outline font: marker and name");
    // Same item, colour and last argument as the call before; only the rectangle differs between
    // the edit field and the list row.
    box.DrawItem(canvas, 0, TRect{0, 16, 140, 32}, 0xFFFFFF, 0);
    canvas.Note("list row of another font: the name 16 pixels in, no marker");
    box.DrawItem(canvas, 1, TRect{0, 32, 140, 48}, 0xD1B499, 0);
    canvas.Note("the closed box");
    box.setCurrentIndex(1);
    box.resize(140, 21);
    box.Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/font_combo_box.txt"));
}

TEST(ControlPictures, ToolStripIconsAndDragCursors)
{
    EXPECT_EQ(ToolStripIcons().size(), QSize(26 * ToolIconCount, 25));
    // A scale of 2 doubles both sides of an icon, from 26 by 25 to 52 by 50, while the icons stay
    // in one row.
    EXPECT_EQ(ToolStripIcons(2).size(), QSize(52 * ToolIconCount, 50));
    EXPECT_TRUE(MatchesGoldenImage(ToolStripIcons(), SONAVIA_TEST_DATA "/tool_strip_icons.png", 40));
    QImage cursors(64, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the sheet needs a defined background before the
    // figures are copied onto it.
    cursors.fill(Qt::white);
    for (int copy : {0, 1}) {
        const QImage picture = DragCursorPicture(copy == 1);
        EXPECT_EQ(picture.size(), QSize(32, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(picture.pixel(x, y)) > 0)
                    cursors.setPixel(copy * 32 + x, y, picture.pixel(x, y));
        EXPECT_EQ(qAlpha(picture.pixel(31, 0)), 0) << "transparent around the figure";
        EXPECT_EQ(DragCursorPicture(copy == 1, 2).size(), QSize(64, 64));
    }
    EXPECT_TRUE(MatchesGoldenImage(cursors, SONAVIA_TEST_DATA "/drag_cursors.png", 0));
}

// With no rows there is no source or target item, yet the press, hold tick, drag and release must
// all pass through.
TEST(ListBox, AnEmptyListTakesTheWholeGestureWithoutAMove)
{
    ShownForm form;
    TWOXScrollListBox list(&form);
    list.setGeometry(10, 10, 120, 80);
    list.show();
    QSignalSpy itemMoved(&list, &TWOXScrollListBox::OnItemMoved);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, {20, 20});
    list.HoldTimerTick();
    Drag(*list.viewport(), {30, 60}, Qt::LeftButton);
    // Called once with the button down and once after the release; with nothing to move, both
    // calls must leave the empty list alone.
    list.MoveItems();
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, {30, 60});
    list.MoveItems();
    EXPECT_EQ(itemMoved.count(), 0);
    EXPECT_FALSE(list.Moved());
    EXPECT_EQ(list.count(), 0);
}
