// Tool-button strips: the grid, the faces and the choice by the mouse.
#include "controlfixture.h"
#include "controls/buttons/toolbttn.h"
#include "controls/pictures/toolpictures.h"
#include "support/golden.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace controltest;

namespace {

// The height holds three cells one above the other, so 75 gives cells 25 high; a height under 3
// gives cells of height 0. The picture is plain white because only its size matters here.
QImage StateBitmap(int width = 26, int height = 75)
{
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    return bitmap;
}

// A strip as a form loads it: cells of 26 x 25, the note-value icons.
template <class Strip>
void Load(Strip &strip, int buttons, int columns, TToolBttnKind kind = bkCheckBttn, bool allowAllUp = false)
{
    strip.SetToolBttnKind(kind);
    strip.SetAllowAllUp(allowAllUp);
    strip.SetBttnBitmap(StateBitmap());
    strip.SetBitmap(ToolStripIcons());
    // The number of columns is held to the number of buttons, so the buttons are set first. Loaded
    // comes last because it picks the first checked button from the kind and the all-up setting.
    strip.SetnBttn(buttons);
    strip.SetnColl(columns);
    strip.Loaded();
}

void Press(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(&w, button, {}, p);
}

void Release(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(&w, button, {}, p);
}

// Buttons count from 1, so the face of button n is at index n - 1. In the expected lists 0 is up,
// 1 is lit by the pointer and 2 is held or checked.
std::vector<int> Faces(const TC2_ToolBttnBase &strip)
{
    std::vector<int> faces;
    for (int n = 1; n <= strip.nBttn(); ++n)
        faces.push_back(strip.FaceOf(n));
    return faces;
}

}  // namespace

TEST(ToolStrips, CountsAreKeptInTheirBounds)
{
    struct Case {
        int buttons, columns, wantButtons, wantColumns, wantRows;
    };
    // Both counts have a minimum of 1, and there are no more columns than buttons: 3 buttons in 8
    // columns become 3 in one row. Rows are rounded up, so 7 buttons in 2 columns take 4.
    for (const Case &c : {Case{0, 1, 1, 1, 1}, Case{5, 0, 5, 1, 5}, Case{5, -3, 5, 1, 5}, Case{3, 8, 3, 3, 1},
                          Case{24, 8, 24, 8, 3}, Case{7, 2, 7, 2, 4}}) {
        TC2_MultiToolBttn strip;
        strip.SetnBttn(c.buttons);
        strip.SetnColl(c.columns);
        EXPECT_EQ(strip.nBttn(), c.wantButtons) << c.buttons << "/" << c.columns;
        EXPECT_EQ(strip.nColl(), c.wantColumns) << c.buttons << "/" << c.columns;
        EXPECT_EQ(strip.Rows(), c.wantRows) << c.buttons << "/" << c.columns;
    }
}

TEST(ToolStrips, HitTestClampsToTheGridAndMissesTheEmptyCell)
{
    TC2_MultiToolBttn strip;
    Load(strip, 7, 2);
    EXPECT_EQ(strip.size(), QSize(52, 100));
    struct Case {
        QPoint p;
        int button;
    };
    // Cells are 26 x 25 in two columns. The point 30, 74 is column 1, row 2, hence 2 * 2 + 1 + 1 =
    // 6. Points outside are first pulled to the nearest cell, so 10, 900 lands in row 3 on button
    // 7. The point 30, 80 would be button 8 of 7 and misses.
    for (const Case &c : {Case{{0, 0}, 1}, Case{{27, 0}, 2}, Case{{5, 30}, 3}, Case{{30, 74}, 6},
                          Case{{5, 80}, 7}, Case{{30, 80}, -1}, Case{{-40, -9}, 1}, Case{{500, 10}, 2},
                          Case{{10, 900}, 7}}) {
        EXPECT_EQ(strip.HitTest(c.p.x(), c.p.y()), c.button) << c.p.x() << "," << c.p.y();
    }
}

TEST(ToolStrips, IconSetsAreRowsOfTheIconBitmap)
{
    ShownForm form;
    TC2_MultiToolBttn strip(&form);
    // One set is one row as high as a cell, so 225 / 25 gives 9 sets.
    QImage icons(624, 225, QImage::Format_RGB32);
    icons.fill(Qt::gray);
    strip.SetBttnBitmap(StateBitmap());
    strip.SetBitmap(icons);
    strip.Loaded();
    EXPECT_EQ(strip.IconSets(), 9);
    // Numbers outside 1..9 leave the last good one: 0 and 10 keep the 3, and -1 keeps the 9.
    for (auto [tool, want] : {std::pair{3, 3}, {0, 3}, {10, 3}, {9, 9}, {-1, 9}}) {
        strip.SetActualToolNr(tool);
        EXPECT_EQ(strip.ActualToolNr(), want) << tool;
    }
    // The arguments are, in order, the tool number, the number of buttons and the checked button.
    strip.Setup(2, 5, 4);
    EXPECT_EQ(strip.ActualToolNr(), 2);
    EXPECT_EQ(strip.nBttn(), 5);
    EXPECT_EQ(strip.GetCheckedBttn(), 4);
}

TEST(ToolStrips, ACheckStripWithoutAllUpStartsWithButtonOne)
{
    TC2_MultiToolBttn fixed, free;
    // Exactly one button must be down when all up is not allowed, so loading checks button 1.
    // Otherwise the strip starts with -1, which stands for no checked button.
    Load(fixed, 4, 4, bkCheckBttn, false);
    Load(free, 4, 4, bkCheckBttn, true);
    EXPECT_EQ(fixed.GetCheckedBttn(), 1);
    EXPECT_EQ(Faces(fixed), (std::vector<int>{2, 0, 0, 0}));
    EXPECT_EQ(free.GetCheckedBttn(), -1);
    EXPECT_EQ(Faces(free), (std::vector<int>{0, 0, 0, 0}));
    // A push strip always allows all up.
    TC2_MultiToolBttn push;
    // No kind is set, so this counts on a new strip being a push strip; the setter's false then
    // has no effect.
    push.SetAllowAllUp(false);
    EXPECT_TRUE(push.AllowAllUp());
}

TEST(MultiToolBttn, PressHoldAndReleaseChooseTheButtonUnderThePointer)
{
    struct Step {
        const char *what;
        std::function<void(TC2_MultiToolBttn &)> act;
        int checked;
        std::vector<int> faces;
        std::vector<int> events;
    };
    // Both kinds run through the same steps on a fresh form, since the checked number and the
    // events carry over from step to step.
    for (TToolBttnKind kind : {bkPushBttn, bkCheckBttn}) {
        ShownForm form;
        TC2_MultiToolBttn strip(&form);
        Load(strip, 4, 2, kind, true);
        std::vector<int> events;
        QObject::connect(&strip, &TC2_ToolBttnBase::OnBttnChecked, [&](int n) { events.push_back(n); });
        // Only the face after the release differs: a check strip keeps the button down, a push
        // strip lets it come up. GetCheckedBttn() still returns the number in both.
        const int up = kind == bkCheckBttn ? 2 : 0;
        // The checked number follows the pointer from the press on, but OnBttnChecked comes only
        // with the release. So passing over 3 leaves no event, and 90, 90, beyond the 52 x 50
        // grid, is pulled to button 4 and reported once.
        const std::vector<Step> steps = {
            {"hover over 2", [](auto &s) { Drag(s, {30, 5}, Qt::NoButton); }, -1, {0, 1, 0, 0}, {}},
            {"press on 2", [](auto &s) { Press(s, {30, 5}); }, 2, {0, 2, 0, 0}, {}},
            {"held over 3", [](auto &s) { Drag(s, {5, 30}, Qt::LeftButton); }, 3, {0, 0, 2, 0}, {}},
            {"held beyond the bottom right", [](auto &s) { Drag(s, {90, 90}, Qt::LeftButton); }, 4, {0, 0, 0, 2}, {}},
            {"released there", [](auto &s) { Release(s, {90, 90}); }, 4, {0, 0, 0, up}, {4}},
            {"middle button ignored", [](auto &s) {
                 Press(s, {5, 5}, Qt::MiddleButton);
                 Release(s, {5, 5}, Qt::MiddleButton);
             }, 4, {0, 0, 0, up}, {4}},
            {"right button chooses too", [](auto &s) {
                 Press(s, {5, 5}, Qt::RightButton);
                 Release(s, {5, 5}, Qt::RightButton);
             }, 1, {up, 0, 0, 0}, {4, 1}},
        };
        for (const Step &step : steps) {
            step.act(strip);
            EXPECT_EQ(strip.GetCheckedBttn(), step.checked) << step.what << " kind " << kind;
            EXPECT_EQ(Faces(strip), step.faces) << step.what << " kind " << kind;
            EXPECT_EQ(events, step.events) << step.what << " kind " << kind;
        }
        Leave(strip);
        EXPECT_EQ(strip.HoveredBttn(), -1);
    }
}

TEST(MultiToolBttn, APressInTheEmptyCellChoosesNothing)
{
    ShownForm form;
    TC2_MultiToolBttn strip(&form);
    // All up is allowed so that the strip starts with -1; a button 1 checked by loading would blur
    // the result. The point 40, 90 is column 1, row 3, the place of an eighth button.
    Load(strip, 7, 2, bkCheckBttn, true);
    QSignalSpy checked(&strip, &TC2_ToolBttnBase::OnBttnChecked);
    Press(strip, {40, 90});
    Release(strip, {40, 90});
    EXPECT_EQ(strip.GetCheckedBttn(), -1);
    EXPECT_EQ(checked.count(), 0);
}

// A button disabled alone is chosen neither by the pointer nor by the
// keyboard; the others are, and the button comes back when enabled.
TEST(MultiToolBttn, ADisabledButtonIsNotChosen)
{
    ShownForm form;
    TC2_MultiToolBttn strip(&form);
    Load(strip, 4, 2, bkCheckBttn, true);
    strip.SetBttnEnabled(2, false);
    std::vector<int> events;
    QObject::connect(&strip, &TC2_ToolBttnBase::OnBttnChecked, [&](int n) { events.push_back(n); });
    struct TStep {
        const char *What;
        std::function<void()> Act;
        std::vector<int> Events;
    };
    // Events holds the history of all steps so far. The point 30, 5 lies on button 2 and 5, 30 on
    // button 3, so the refused click and the refused keys must leave the list empty until the 3
    // arrives.
    const TStep steps[] = {
        {"clicked", [&] { Press(strip, {30, 5}); Release(strip, {30, 5}); }, {}},
        {"by the keyboard", [&] {
             strip.setFocus();
             QTest::keyClick(&strip, Qt::Key_Right);
             QTest::keyClick(&strip, Qt::Key_Space);
         }, {}},
        {"the next one clicked", [&] { Press(strip, {5, 30}); Release(strip, {5, 30}); }, {3}},
        {"enabled again", [&] {
             strip.SetBttnEnabled(2, true);
             Press(strip, {30, 5});
             Release(strip, {30, 5});
         }, {3, 2}},
    };
    for (const TStep &step : steps) {
        step.Act();
        EXPECT_EQ(events, step.Events) << step.What;
    }
}

TEST(MultiToolBttn, HintsComeFromTheHintListLines)
{
    ShownForm form;
    TC2_MultiToolBttn strip(&form);
    Load(strip, 4, 4);
    strip.SetHintList({"Ganze", "Halbe"});
    Drag(strip, {30, 5}, Qt::NoButton);
    EXPECT_TRUE(strip.toolTip().isEmpty()) << "hints only with ShowHint";
    strip.SetShowHint(true);
    // Line n of the list belongs to button n. Button 3, at x = 60, has no line; coming after
    // button 2 it also shows that the old hint is cleared rather than left standing.
    for (auto [x, hint] : {std::pair{5, "Ganze"}, {30, "Halbe"}, {60, ""}}) {
        Drag(strip, {x, 5}, Qt::NoButton);
        EXPECT_EQ(strip.toolTip(), QString::fromLatin1(hint)) << x;
    }
}

TEST(ToolStrips, AStateBitmapUnderThreePixelsHighHitsAndDrawsNothing)
{
    ShownForm form;
    TC2_MultiToolBttn strip(&form);
    strip.SetBitmap(ToolStripIcons());
    // 2 / 3 rounds down to a cell height of 0. Hit test, icon sets, mouse and paint would all have
    // to divide by it or draw nothing, so each needs to stop first.
    strip.SetBttnBitmap(StateBitmap(26, 2));
    strip.SetnBttn(4);
    EXPECT_EQ(strip.CellHeight(), 0);
    EXPECT_EQ(strip.HitTest(5, 5), -1);
    EXPECT_EQ(strip.IconSets(), 0);
    Press(strip, {5, 5});
    Release(strip, {5, 5});
    TRecording_Canvas canvas;
    strip.Paint(canvas);
    EXPECT_TRUE(canvas.Text().empty());
}

// Fixture for a strip of 8 buttons in 2 columns that shows one cell until it is pressed. The form
// is declared before the strip because the strip's initializer takes its address, and as parent it
// also deletes the strip.
class SingleToolBttnTest : public ::testing::Test {
protected:
    ShownForm form;
    TC2_SingleToolBttn *strip = new TC2_SingleToolBttn(&form);
    std::vector<std::string> events;
    void SetUp() override
    {
        Load(*strip, 8, 2, bkCheckBttn, false);
        // A place away from 0, 0 lets the tests notice when unfolding moves the strip and folding
        // does not bring it back.
        strip->move(100, 50);
        strip->show();
        // The text is built while the signal is handled, so it records the choice that was already
        // in force at that moment.
        QObject::connect(strip, &TC2_ToolBttnBase::OnClick, [this] { events.push_back("click " + Checked()); });
    }
    std::string Checked() const { return std::to_string(strip->GetCheckedBttn()); }
};

TEST_F(SingleToolBttnTest, UnfoldsWhileHeldAndChoosesOnRelease)
{
    // With this setting the strip itself grows into the grid, 2 * 26 by 4 * 25, and shrinks back
    // on release. Mouse events therefore go to the strip throughout, and the point 40, 60 is
    // column 1, row 2: button 6.
    strip->SetMovesPointer(true);
    EXPECT_EQ(strip->size(), QSize(26, 25));
    EXPECT_EQ(strip->ExpandedSize(), QSize(52, 100));
    Press(*strip, {10, 10});
    EXPECT_TRUE(strip->Expanded());
    EXPECT_EQ(strip->size(), QSize(52, 100));
    EXPECT_EQ(strip->pos(), QPoint(100, 50)) << "button 1 already lies under the pointer";
    Drag(*strip, {40, 60}, Qt::LeftButton);
    EXPECT_EQ(strip->GetCheckedBttn(), 6);
    EXPECT_EQ(strip->FaceOf(6), 2);
    Release(*strip, {40, 60});
    EXPECT_FALSE(strip->Expanded());
    EXPECT_EQ(strip->size(), QSize(26, 25));
    EXPECT_EQ(strip->pos(), QPoint(100, 50));
    EXPECT_EQ(strip->FaceFrame(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"click 6"}));
}

TEST_F(SingleToolBttnTest, WithoutPointerMovingTheGridOpensAsAPopupUnderThePointer)
{
    strip->SetMovesPointer(false);
    strip->SetCheckedBttn(6);   // column 1, row 2
    Press(*strip, {10, 10});
    ASSERT_NE(strip->GridPopup(), nullptr);
    // The reference is used again after the release and after a second press, so closing has to
    // hide the popup and not delete it.
    QWidget &popup = *strip->GridPopup();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.isWindow());
    // The popup is shifted by the place of the checked cell, 1 * 26 and 2 * 25, so that button 6
    // lies exactly over the face and a press without a move keeps the choice.
    EXPECT_EQ(popup.geometry(), QRect(strip->mapToGlobal(QPoint(0, 0)) - QPoint(26, 50), QSize(52, 100)));
    EXPECT_EQ(strip->size(), QSize(26, 25)) << "the face stays";
    EXPECT_EQ(strip->HitTest(26 + 10, 50 + 10), 6) << "the press point lies on the checked cell";
    Drag(popup, {5, 80}, Qt::LeftButton);
    EXPECT_EQ(strip->GetCheckedBttn(), 7);
    EXPECT_EQ(strip->FaceOf(7), 2);
    Release(popup, {5, 80});
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(strip->Expanded());
    EXPECT_EQ(strip->GetCheckedBttn(), 7);
    EXPECT_EQ(events, (std::vector<std::string>{"click 7"}));

    // A release that reaches the face counts at its place in the grid.
    Press(*strip, {10, 10});
    // Button 7 is checked now, in column 0, row 3, so the face stands for the grid's offset 0, 75.
    // The point 36, -40 becomes 36, 35 in the grid: column 1, row 1, button 4.
    Drag(*strip, {10 + 26, 10 - 50}, Qt::LeftButton);   // over button 4
    Release(*strip, {10 + 26, 10 - 50});
    EXPECT_EQ(strip->GetCheckedBttn(), 4);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(SingleToolBttnTest, EscapeClosesThePopupAndKeepsTheOldChoice)
{
    strip->SetMovesPointer(false);
    strip->SetCheckedBttn(2);
    Press(*strip, {10, 10});
    QWidget &popup = *strip->GridPopup();
    Drag(popup, {5, 80}, Qt::LeftButton);
    EXPECT_EQ(strip->GetCheckedBttn(), 7);
    // The drag has already changed the checked number to 7, so the strip must remember the 2 from
    // before the press to be able to return to it. Escape reports no click.
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(strip->Expanded());
    EXPECT_EQ(strip->GetCheckedBttn(), 2);
    EXPECT_TRUE(events.empty());
}

TEST_F(SingleToolBttnTest, WithPointerMovingThePointerGoesToTheCheckedCell)
{
    strip->SetMovesPointer(true);
    strip->SetCheckedBttn(4);   // column 1, row 1
    QCursor::setPos(strip->mapToGlobal(QPoint(10, 10)));
    const QPoint before = QCursor::pos();
    Press(*strip, {10, 10});
    EXPECT_EQ(strip->pos(), QPoint(100, 50));
    if (QCursor::pos() != before) {   // platforms that refuse it leave the pointer
        // The strip stays where it is and the pointer moves instead, by one cell to the right and
        // one down, to the same spot inside button 4.
        EXPECT_EQ(QCursor::pos() - before, QPoint(26, 25));
    }
    // The press point 10, 10 plus that way of 26, 25, so the release falls on the checked button
    // and leaves the choice as it was.
    Release(*strip, {36, 35});
    EXPECT_EQ(strip->GetCheckedBttn(), 4);
}

TEST_F(SingleToolBttnTest, EveryReleaseThatChangesTheChoiceIsReported)
{
    strip->SetMovesPointer(false);
    struct Case {
        const char *what;
        int start;
        Qt::MouseButton button;
        QPoint release;   // in the unfolded grid
        int checked;
        bool reported;
    };
    // A left release inside the grid is reported even without a change; a right one, or a left one
    // outside, only when the choice differs from the start. The point 300, 300 is pulled to the
    // last cell, so starting from 2 it changes to 8 and starting from 8 it does not.
    for (const Case &c : {Case{"left inside, no change", 1, Qt::LeftButton, {5, 5}, 1, true},
                          Case{"right, changed", 1, Qt::RightButton, {30, 5}, 2, true},
                          Case{"right, no change", 2, Qt::RightButton, {30, 5}, 2, false},
                          Case{"left outside, changed", 2, Qt::LeftButton, {300, 300}, 8, true},
                          Case{"left outside, no change", 8, Qt::LeftButton, {300, 300}, 8, false}}) {
        events.clear();
        strip->SetCheckedBttn(c.start);
        Press(*strip, {5, 5}, c.button);
        // The release goes to the popup, whose points are grid points; the place of the checked
        // cell under the face therefore plays no part in them.
        Release(*strip->GridPopup(), c.release, c.button);
        EXPECT_EQ(strip->GetCheckedBttn(), c.checked) << c.what;
        EXPECT_EQ(events.size(), c.reported ? 1u : 0u) << c.what;
        EXPECT_FALSE(strip->Expanded()) << c.what;
    }
}

TEST_F(SingleToolBttnTest, HoverShowsTheCheckedButtonLit)
{
    Enter(*strip);
    EXPECT_EQ(strip->FaceFrame(), 1);
    Leave(*strip);
    EXPECT_EQ(strip->FaceFrame(), 1) << "a check strip stays lit";
    TC2_SingleToolBttn push(&form);
    Load(push, 4, 1, bkPushBttn);
    EXPECT_EQ(push.GetCheckedBttn(), -1);
    Enter(push);
    // A loaded push strip has nothing checked, so entering it picks button 1 to have a face to
    // light. Leaving puts the face back to 0, where a check strip keeps 1.
    EXPECT_EQ(push.GetCheckedBttn(), 1);
    Leave(push);
    EXPECT_EQ(push.FaceFrame(), 0);
}

TEST(ToolStrips, Faces)
{
    ShownForm form;
    TC2_MultiToolBttn multi(&form);
    Load(multi, 8, 4, bkCheckBttn, false);
    TC2_SingleToolBttn single(&form);
    Load(single, 4, 2, bkCheckBttn, false);
    single.SetMovesPointer(false);
    TRecording_Canvas canvas;
    // All states go into one canvas, each under its note, so the order of the calls fixes the
    // expected text. The base reference lets both kinds of strip share the helper.
    auto record = [&](const char *state, TC2_ToolBttnBase &strip) {
        canvas.Note(state);
        strip.Paint(canvas);
    };
    record("multi: loaded, button 1 checked", multi);
    // Four columns here: 60, 30 is column 2, row 1, hence 4 + 2 + 1 = 7.
    Drag(multi, {60, 30}, Qt::NoButton);
    record("multi: hover over 7", multi);
    Press(multi, {60, 30});
    record("multi: held on 7", multi);
    Release(multi, {60, 30});
    record("multi: released, 7 checked and lit", multi);
    record("single: collapsed", single);
    Press(single, {5, 5});
    Drag(*single.GridPopup(), {30, 30}, Qt::LeftButton);
    canvas.Note("single: its popup grid, held over 4");
    // The popup's grid has its own paint method, as Paint draws the collapsed face. It has to be
    // recorded before the release, which closes the popup.
    single.PaintGrid(canvas);
    Release(*single.GridPopup(), {30, 30});
    record("single: collapsed on 4", single);
    // Two paints stand under this note, the first at the default scale and the next at scale 2.
    record("multi at scale 2", multi);
    multi.Paint(canvas, 2);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/tool_strips.txt"));
}
