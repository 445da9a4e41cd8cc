/*
 * Checks button, check box and group box painting and behaviour by comparing single pixels, getter
 * results and raised signals with fixed expectations. The face and frame tests draw straight into
 * an image through a canvas, while the widget tests grab a widget and read pixels from the grab.
 * States are entered through setters or synthetic mouse events. The check box tests share a
 * fixture that builds a new shown form for each test; the others set up what they need themselves.
 * Several tests walk through states without resetting in between, so their steps depend on their
 * order.
 */
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/controlfixture.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "foundation/colors.h"
#include "platform/canvas/surfaces.h"

#include <QDialog>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

namespace {

// Grabbing runs the widget's painting at once, so a state set just before is already in the
// picture. The fixed format without alpha lets pixels be compared by colour alone.
QImage Rendered(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The button face painted over the whole image.
void PaintFace(QImage &face, int cellTop)
{
    // The canvas ends with this function, so painting is finished before a caller reads the image.
    TBitmap_Canvas canvas(&face);
    DrawBitmapButtonFace(canvas, face.width(), face.height(), cellTop, controltest::LightColours());
}

}  // namespace

// ---- Painting helpers ----

TEST(BitmapButtonFace, AFaceOfCellSizeIsTheCellItself)
{
    // These are the top rows of three cells stacked in one picture, each 26 wide and 25 high.
    for (int cellTop : {0, 25, 50}) {
        QImage face(26, 25, QImage::Format_RGB32);
        // Magenta serves as a marker: a pixel the painting leaves out keeps it and fails the
        // comparison.
        face.fill(Qt::magenta);
        PaintFace(face, cellTop);
        EXPECT_EQ(face, ButtonFaceCells(controltest::LightColours()).copy(0, cellTop, 26, 25)) << "cell " << cellTop;
    }
}

TEST(BitmapButtonFace, ALargerFaceKeepsCornersAndStretchesTheInside)
{
    const QImage &source = ButtonFaceCells(controltest::LightColours());
    QImage face(80, 40, QImage::Format_RGB32);
    face.fill(Qt::magenta);
    PaintFace(face, 25);
    // Source row 25 is the first and row 49 the last of the cell that starts at 25. Corners keep
    // their distance from the nearest edges: x = 79 of 80 maps to column 25 of 26, y = 39 of 40 to
    // row 49.
    EXPECT_EQ(face.pixel(0, 0), source.pixel(0, 25));
    EXPECT_EQ(face.pixel(79, 39), source.pixel(25, 49));
    // On an edge only the direction along it is stretched. Column 1 stays column 1 here, and in
    // the next check row 38, second from the bottom of 40, comes from row 48, second from the
    // bottom of the cell.
    EXPECT_EQ(face.pixel(1, 20), source.pixel(1, 27));     // left edge
    EXPECT_EQ(face.pixel(40, 38), source.pixel(2, 48));    // bottom edge
    EXPECT_EQ(face.pixel(40, 20), source.pixel(2, 27));    // inside
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_NE(face.pixelColor(x, y), QColor(Qt::magenta)) << x << "," << y;
}

TEST(BitmapButtonFace, BitmapsOfFivePixelsOrLessStayUnchanged)
{
    // One small side is enough: 5 x 40 and 40 x 5 must both be left alone although the other side
    // is large.
    for (auto [w, h] : {std::pair{5, 40}, std::pair{40, 5}}) {
        QImage face(w, h, QImage::Format_RGB32);
        face.fill(Qt::magenta);
        const QImage before = face;
        PaintFace(face, 0);
        EXPECT_EQ(face, before);
    }
}

TEST(DotFrame, SetsThePixelsAtEvenCoordinatesOfItsEdges)
{
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block closes the canvas before the image is read below.
        TBitmap_Canvas canvas(&image);
        DrawDotFrame(canvas, clBlack, 3, 2, 8, 7);
    }
    // Only the coordinate running along an edge has to be even, so row 7 and column 3 carry dots
    // too. The corner (8, 2) belongs to two edges and the set keeps it once, which leaves 11
    // points; the corner (3, 7) stays empty because both its coordinates are odd.
    std::set<std::pair<int, int>> expected;
    for (int x : {4, 6, 8})
        for (int y : {2, 7})
            expected.insert({x, y});
    for (int y : {2, 4, 6})
        for (int x : {3, 8})
            expected.insert({x, y});
    // Comparing over the whole image also catches dots set outside the frame, not just missing
    // ones.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(image.pixelColor(x, y) == Qt::black, expected.count({x, y}) == 1) << x << "," << y;
}

TEST(FitText, KeepsAFittingTextAndShortensOthersBelowTheLimit)
{
    const QFontMetrics metrics(QFont(QStringLiteral("Liberation Sans"), 10));
    const QString text = QStringLiteral("Abbrechen");
    const int full = metrics.horizontalAdvance(text);
    // The full text may be exactly as wide as the limit, but a shortened one must be strictly
    // narrower than it. The result is thus the longest beginning below the limit: one more
    // character would reach or pass it.
    EXPECT_EQ(FitText(metrics, text, full), text);
    const QString shorter = FitText(metrics, text, full - 1);
    EXPECT_LT(metrics.horizontalAdvance(shorter), full - 1);
    EXPECT_TRUE(text.startsWith(shorter));
    EXPECT_GE(metrics.horizontalAdvance(text.left(shorter.size() + 1)), full - 1);   // no character too many
    EXPECT_EQ(FitText(metrics, text, 0), QString());
}

// ---- Glyph button ----

TEST(GlyphLayout, PlacesGlyphAndCaptionForEachLayout)
{
    // A margin of -1 asks for the pair to be placed around the middle; other values are the
    // distance from the edge the layout names. For the right layout with margin 4, the glyph
    // starts at 100 - 4 - 16 = 80 and the caption at 80 - 2 - 30 = 48.
    struct Case {
        TButtonLayout layout;
        int margin;
        TGlyphPlacement expected;
    };
    // Face 100 x 40, caption 30 x 10, glyph 16 x 12, 2 pixels between them.
    const Case cases[] = {
        {blGlyphLeft, -1, {27, 14, 45, 15}},
        {blGlyphLeft, 4, {4, 14, 22, 15}},
        {blGlyphRight, -1, {57, 14, 25, 15}},
        {blGlyphRight, 4, {80, 14, 48, 15}},
        {blGlyphTop, -1, {42, 9, 35, 23}},
        {blGlyphTop, 3, {42, 3, 35, 17}},
        {blGlyphBottom, -1, {42, 19, 35, 7}},
        {blGlyphBottom, 3, {42, 25, 35, 13}},
    };
    for (const Case &c : cases) {
        const TGlyphPlacement p = PlaceGlyphAndCaption(c.layout, 100, 40, 30, 10, 16, 12, c.margin, 2);
        EXPECT_EQ((std::array{p.gx, p.gy, p.tx, p.ty}),
                  (std::array{c.expected.gx, c.expected.gy, c.expected.tx, c.expected.ty}))
            << "layout " << c.layout << " margin " << c.margin;
    }
    // Without a glyph the caption is centred and does not move.
    const TGlyphPlacement bare = PlaceGlyphAndCaption(blGlyphLeft, 80, 25, 20, 13, 0, 0, -1, 2);
    // (80 - 20) / 2 = 30 across and (25 - 13) / 2 = 6 down: the spacing of 2 must not count when
    // the glyph is 0 x 0.
    EXPECT_EQ(bare.tx, 30);
    EXPECT_EQ(bare.ty, 6);
}

TEST(BitBttn, ShowsTheGlyphCellOfItsState)
{
    QWidget form;
    TC2_BitBttn button(&form);
    // Four glyphs share the strip, so each cell is 64 / 4 = 16 pixels wide.
    QImage strip(64, 16, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    button.SetGlyph(strip);
    button.SetNumGlyphs(4);
    EXPECT_EQ(button.GlyphCell(), 0);
    Enter(button);
    EXPECT_TRUE(button.MouseOver());
    EXPECT_EQ(button.GlyphCell(), 2);
    button.setEnabled(false);
    // The test sends no leave event first, so the disabled cell has to win over the mouse-over
    // cell.
    EXPECT_EQ(button.GlyphCell(), 1);
    button.setEnabled(true);
    button.SetNumGlyphs(1);
    EXPECT_EQ(button.GlyphCell(), 0);   // cell 2 does not exist
}

TEST(BitBttn, ModalResultClosesTheDialogAfterTheClickHandlers)
{
    QDialog dialog;
    TC2_BitBttn button(&dialog);
    button.setGeometry(10, 10, 80, 25);
    button.SetModalResult(7);
    std::vector<std::string> events;
    QObject::connect(&button, &TC2_BitBttn::OnClick, [&] {
        // The handler reads the result while it runs, so the recorded text shows whether the modal
        // result had been set by then.
        events.push_back(dialog.result() == 7 ? "click after close" : "click");
    });
    // This handler does not look at the dialog, so the test fixes only that the change follows the
    // click.
    QObject::connect(&button, &TC2_BitBttn::OnChange, [&] { events.push_back("change"); });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change"}));
    EXPECT_EQ(dialog.result(), 7);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(BitBttn, TheFirstVisibleCancelButtonInCreationOrderTakesEscape)
{
    // The form is never shown, so isVisible() would be false for all three buttons. What counts is
    // whether a button itself has been hidden.
    QWidget form;
    TC2_BitBttn ok(&form);
    TC2_BitBttn no(&form);
    TC2_BitBttn cancel(&form);
    no.SetCancel(true);
    cancel.SetCancel(true);
    EXPECT_EQ(FindCancelButton(&form), &no);
    no.hide();
    EXPECT_EQ(FindCancelButton(&form), &cancel);
    cancel.hide();
    EXPECT_EQ(FindCancelButton(&form), nullptr);
}

TEST(BitBttn, PaintsTheFaceOfItsState)
{
    QWidget form;
    form.resize(120, 60);
    TC2_BitBttn button(&form);
    button.setGeometry(10, 10, 80, 25);
    button.SetCaption("&OK");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage &cells = ButtonFaceCells(ControlColors(&button));
    // Pixel (1, 1) of the button is row 1 of the current cell: 0 + 1, then 25 + 1 = 26 under the
    // mouse and 50 + 1 = 51 when down. The mouse is still over the button in the last case, so
    // down takes precedence.
    EXPECT_EQ(Rendered(button).pixel(1, 1), cells.pixel(1, 1));
    Enter(button);
    EXPECT_EQ(Rendered(button).pixel(1, 1), cells.pixel(1, 26));
    button.setDown(true);
    EXPECT_EQ(Rendered(button).pixel(1, 1), cells.pixel(1, 51));
}

// ---- Check box ----

class CheckBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(200, 60);
        // The form owns the box as its Qt parent, so the fixture must not delete it.
        box = new TC2_CheckBox(&form);
        box->setGeometry(10, 10, 120, 17);
        box->SetCaption("Option");
        form.show();
        // A failed assertion here makes the test framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QWidget form;
    TC2_CheckBox *box = nullptr;
};

TEST_F(CheckBoxTest, ClickHandlerSeesTheOldStateAndChangeHandlerTheNew)
{
    std::vector<std::pair<std::string, bool>> events;
    QObject::connect(box, &TC2_CheckBox::OnClick, [&] { events.push_back({"click", box->Checked()}); });
    QObject::connect(box, &TC2_CheckBox::OnChange, [&] { events.push_back({"change", box->Checked()}); });
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>>{{"click", false}, {"change", true}}));
}

TEST_F(CheckBoxTest, ReleasePointDecidesTheToggleButChangeIsAlwaysRaised)
{
    struct Case {
        QPoint release;
        bool toggles;
    };
    const int w = box->width();
    const int h = box->height();
    // With the box 120 x 17, a release at x = 119 toggles and at 120 does not, while y = 17 still
    // toggles and 18 does not.
    const Case cases[] = {
        {{w - 1, 5}, true},
        {{w, 5}, false},   // just outside the right edge
        {{5, h}, true},    // the bottom row counts as inside
        {{5, h + 1}, false},
        {{-1, 5}, false},
    };
    for (const Case &c : cases) {
        box->SetChecked(false);
        // Created after the reset and anew in each round, the spy counts only this press and
        // release.
        QSignalSpy changes(box, &TC2_CheckBox::OnChange);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(box, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(box->Checked(), c.toggles) << c.release.x() << "," << c.release.y();
        EXPECT_EQ(changes.count(), 1);
    }
}

TEST_F(CheckBoxTest, SetCheckedRaisesNothing)
{
    QSignalSpy changes(box, &TC2_CheckBox::OnChange);
    box->SetChecked(true);
    box->SetChecked(false);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(CheckBoxTest, DrawsItsBoxAtTheSideOfItsAlignment)
{
    // The frame gets a colour the other three arguments do not use, so finding it identifies the
    // frame.
    box->SetColors(clBlack, clMaroon, clGray, clBlue);
    const QColor frame = ColorFromWin(clBlue);
    EXPECT_EQ(Rendered(*box).pixelColor(0, 8), frame);
    box->SetAlignment(TAlignment::taRightJustify);
    const QImage right = Rendered(*box);
    // The box is 13 pixels wide, so at a width of 120 its frame columns are 107 and 119.
    EXPECT_EQ(right.pixelColor(box->width() - 13, 8), frame);
    EXPECT_EQ(right.pixelColor(box->width() - 1, 8), frame);
    EXPECT_NE(right.pixelColor(0, 8), frame);
}

TEST_F(CheckBoxTest, ADisabledBoxLosesItsPressedStateWhenPainted)
{
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(box->Pressed());
    box->setEnabled(false);
    // The picture is thrown away; the grab is there because painting is what drops the pressed
    // state.
    Rendered(*box);
    EXPECT_FALSE(box->Pressed());
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box->Checked());
}

// ---- Group box ----

TEST(GroupBox, FrameStartsSixPixelsBelowTheTopAndTheCaptionBreaksIt)
{
    QWidget form;
    form.resize(220, 140);
    TC2_WOXGroupBox group(&form);
    group.setGeometry(10, 10, 200, 100);
    group.SetBorderColor(clBlack);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QImage image = Rendered(group);
    const QColor back = group.palette().color(group.backgroundRole());
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(image.pixelColor(100, y), back) << y;
    EXPECT_EQ(image.pixelColor(100, 6), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, 50), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(100, 99), QColor(Qt::black));
    // The same pixel is read again once a caption is set, which shows that the caption makes the
    // gap.
    EXPECT_EQ(image.pixelColor(8, 6), QColor(Qt::black));   // unbroken without caption

    group.SetCaption("Tempo");
    image = Rendered(group);
    EXPECT_EQ(image.pixelColor(8, 6), back);   // behind the caption's first letter
}

TEST(GroupBox, HideAllControlsHidesTheDirectChildrenOnly)
{
    TC2_WOXGroupBox empty;
    empty.HideAllControls();   // nothing to do

    TC2_WOXGroupBox group;
    auto *first = new QWidget(&group);
    auto *panel = new QWidget(&group);
    auto *nested = new QWidget(panel);
    group.HideAllControls();
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(panel->isHidden());
    // isHidden() reports a widget's own flag. Nothing here is shown, so isVisible() would be false
    // for the nested widget as well and could not tell the cases apart.
    EXPECT_FALSE(nested->isHidden());
}
