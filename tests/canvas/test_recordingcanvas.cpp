/*
 * Checks the canvas that notes drawing calls as text lines and boxes instead of setting pixels.
 * One routine draws many kinds of operation, and its recording is compared with a stored text,
 * with a recording that keeps boxes alone and with one made on reused memory. Other tests run the
 * same drawing on a bitmap and compare the ink with the recorded box. The stored texts come from a
 * recording with fixed text metrics, while tests that measure real text register the test fonts
 * first. Boxes leave out their right and bottom edges, like the rectangles that are drawn.
 */
#include "foundation/colors.h"
#include "foundation/graficlib.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// An 8 x 8 tile and a 2 x 2 picture of fixed colours.
QImage Tile()
{
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(qRgb(0xCC, 0xE8, 0xCC));
    // The grey column at the right edge marks where one tile ends and the next begins. No pixel of
    // the tile is white, so a filled area counts as ink right up to its edges.
    for (int y = 0; y < 8; ++y)
        tile.setPixel(7, y, qRgb(0x80, 0x80, 0x80));
    return tile;
}

QImage Picture()
{
    QImage picture(2, 2, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before the one red pixel is set. That
    // pixel makes the picture unsymmetrical, so a flipped one is a different picture.
    picture.fill(Qt::black);
    picture.setPixel(1, 1, qRgb(255, 0, 0));
    return picture;
}

const QByteArray SquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30'/></svg>";

// The recorded box of the only operation, and the ink the same drawing
// leaves on a white bitmap.
struct BoxAndInk {
    QRect box;
    QRect ink;
};

// Runs the callback once on each surface. Both start fresh, so the callback has to set every pen,
// brush or font it depends on, and it must issue exactly one operation, or the box would cover
// more than the one meant. Drawing has to stay within 300 x 300: ink beyond that is cut off on the
// bitmap but not in the recorded box. The count is checked with EXPECT because ASSERT cannot be
// used in a function that returns a value.
BoxAndInk Drawn(const std::function<void(TWOX_Canvas &)> &draw)
{
    TRecording_Canvas recording;
    draw(recording);
    EXPECT_EQ(recording.Operations().size(), 1u);
    const TRect box = recording.InkBox();
    QImage image = ImageAtDpi(300, 300, 96);
    {
        // The bitmap canvas ends with this block, before the ink is read from the image.
        TBitmap_Canvas bitmap(&image);
        draw(bitmap);
    }
    return {QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top), InkBox(image)};
}

// Every kind of operation, with the states that change their lines.
void DrawEveryOperation(TRecording_Canvas *canvas)
{
    // The pens, fonts and modes set here stay on the canvas afterwards, so two recordings are
    // alike only if both start from the same state. A change to any call here changes the stored
    // text too.
    canvas->Note("lines: thin, wide, dashed, inverting");
    canvas->DrawLine(5, 10, 20, 10, clBlack);
    canvas->SetPen(3, psSolid, clRed);
    canvas->MoveTo(5, 20);
    canvas->LineTo(40, 30);
    canvas->SetPen(1, psDash, clBlue);
    // Goes on from where the last LineTo ended, so this line runs from 40,30 to 60,30.
    canvas->LineTo(60, 30);
    canvas->SetROP2(r2Not);
    canvas->DrawLine(0, 0, 7, 3, clBlack);
    // Without this the shapes below would be drawn inverting as well.
    canvas->SetROP2(r2CopyPen);

    canvas->Note("shapes");
    canvas->SetPen(1, psSolid, clBlack);
    canvas->SetBrush(bsSolid, clRed);
    canvas->Rectangle(5, 5, 15, 12);
    canvas->SetBrush(bsClear, clRed);
    canvas->RoundRect(0, 6, 200, 100, 6, 6);
    canvas->SetBrush(bsDiagCross, clGreen);
    canvas->Ellipse(12, 12, 28, 28);
    canvas->Circle(50, 50, 8);
    canvas->SetPen(2, psSolid, clNavy);
    canvas->Arc(10, 10, 51, 51, 60, 30, 30, 0);
    const std::array<TPoint, 3> triangle = {{{42, 4}, {80, 76}, {4, 76}}};
    canvas->SetPen(1, psClear, clBlack);
    canvas->SetBrush(bsSolid, clYellow);
    canvas->Polygon(triangle);
    const std::array<TPoint, 6> path = {{{10, 10}, {15, 10}, {25, 10}, {30, 10}, {0, 0}, {39, 39}}};
    canvas->FillPath(path, 6);   // one whole segment
    canvas->SetBrush(bsSolid, clWhite);
    canvas->FillRect(TRect{1, 1, 20, 20});
    canvas->FillPattern(TRect{4, 4, 40, 20}, Tile());
    canvas->SetPixel(3, 4, clBtnFace);
    canvas->StretchDraw(TRect{5, 6, 25, 16}, Picture());
    QSvgRenderer svg(SquareSvg);
    // Twice the drawing's own 40 x 30 in both directions, so its proportions are kept.
    canvas->StretchDraw(TRect{0, 0, 80, 60}, svg);

    canvas->Note("text: code-page text, music codes, rotated");
    canvas->SetFont("Arial", 20, clBlack, fsBold | fsItalic);
    canvas->TextOut(10, 20, "Seite 2");
    canvas->SetBkMode(bkTransparent);
    canvas->SetTextAlign(taCenter | taBaseline);
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the "e" is one. The quotes, tab and backslash are there to show how a recorded line
    // writes such characters.
    canvas->TextOut(100, 60, "Gr\xF6\xDF" "e \"6\"\t\\");
    TFontSetting music;
    music.Name = "Vanto6";
    music.Size = 43;
    music.Scale = 0.16;
    music.Color = clMaroon;
    canvas->SetFontSetting(music);
    canvas->SetTextAlign(taRight | taBottom);
    // The last byte lies above 0x7F, where a signed char is negative.
    canvas->TextOut(20, 60, "=E\x80");
    // Changes the colour alone, after a whole font setting has been applied.
    canvas->SetFontColor(clBlue);
    canvas->TextOutRotated(50, 90, "Arial", "HH", 20, 90);
    // The two rotated texts turn in opposite directions, one by an angle above zero and one by an
    // angle below it.
    canvas->TextOutRotated(50, 90, "Vanto6 Symbole", "d", 30, -45);

    canvas->Note("regions");
    canvas->BeginGroup(3, 0, 0, 20, 20);
    canvas->EndGroup();
}

}  // namespace

TEST(RecordingSurface, HasItsOwnKindAndResolution)
{
    TRecording_Canvas screen;
    EXPECT_EQ(screen.CanvasKind(), ckRecording);
    EXPECT_EQ(screen.PixelsPerInch(), 96);
    EXPECT_EQ(screen.LayoutMarkers(), nullptr);
    TRecording_Canvas printer(600);
    EXPECT_EQ(printer.PixelsPerInch(), 600);
    printer.SetFont("Arial", 30, clBlack, 0);
    // The expected 5 agrees with 30 * 96 / 600 = 4.8, rounded.
    EXPECT_EQ(printer.GetFontSize(), 5);
}

TEST(RecordingSurface, OperationsMatchTheirGoldenRecording)
{
    // With fixed metrics the text boxes do not depend on the fonts of the machine, so one stored
    // file serves everywhere and no fonts are registered here.
    TFixedMetricsRecording canvas;
    DrawEveryOperation(&canvas);
    // The two literals are joined at compile time, so the macro has to be a string literal. After
    // an intended change, a run with SONAVIA_UPDATE_GOLDEN=1 writes the file anew.
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/canvas_operations.txt"));
}

// A recording for hit tests alone keeps the same items and boxes, and the
// text position moves on alike, without writing lines.
TEST(RecordingSurface, BoxesAloneMatchTheFullRecording)
{
    ASSERT_TRUE(RegisterTestFonts());
    TRecording_Canvas full;
    TRecording_Canvas boxes(96, rkBoxes);
    for (TRecording_Canvas *canvas : {&full, &boxes}) {
        // Set before anything is drawn, so that the operations carry the item and its bar can be
        // compared below.
        canvas->SetPaintedItem({pkNote, canvas, 2, 7});
        DrawEveryOperation(canvas);
        canvas->SetFont("Arial", 12, clBlack, 0);
        // With taUpdateCP the text starts at the current position and moves it on, so the 0,0
        // given to TextOut is not used. The recording of boxes alone must therefore still measure
        // text, or "cd" and the final position would be off.
        canvas->SetTextAlign(taLeft | taTop | taUpdateCP);
        canvas->MoveTo(10, 5);
        canvas->TextOut(0, 0, "Ab");
        canvas->TextOut(0, 0, "cd");
    }
    // Has to stop the test on failure, because the loop reads both lists by the same index.
    ASSERT_EQ(boxes.Operations().size(), full.Operations().size());
    for (size_t i = 0; i < full.Operations().size(); ++i) {
        SCOPED_TRACE(full.Operations()[i].Line);
        EXPECT_EQ(boxes.Operations()[i].Box, full.Operations()[i].Box);
        EXPECT_EQ(boxes.Operations()[i].Item.Bar, full.Operations()[i].Item.Bar);
        EXPECT_TRUE(boxes.Operations()[i].Line.empty());
    }
    EXPECT_EQ(boxes.PenPos(), full.PenPos());
    EXPECT_EQ(boxes.InkBox(), full.InkBox());
}

// A recording made on the memory another one handed over records what a
// fresh one does: none of the other's operations stay, whether its memory
// was larger or smaller.
TEST(RecordingSurface, RecordingOnHandedOverMemoryMatchesAFreshOne)
{
    TFixedMetricsRecording fresh;
    DrawEveryOperation(&fresh);
    struct Case {
        const char *name;
        int earlierRounds;   // how often the earlier recording drew everything
    };
    // Three rounds leave more memory than one drawing needs, none leaves nothing to reuse, and one
    // leaves about the right amount.
    for (const Case &c : {Case{"larger", 3}, Case{"smaller", 0}, Case{"same", 1}}) {
        SCOPED_TRACE(c.name);
        TFixedMetricsRecording earlier;
        for (int i = 0; i < c.earlierRounds; ++i)
            DrawEveryOperation(&earlier);
        // The vector arrives empty, so what is passed on is its capacity and not the operations.
        std::vector<TRecordedOperation> memory = earlier.TakeMemory();
        EXPECT_TRUE(memory.empty());
        EXPECT_TRUE(earlier.Operations().empty());
        // A new recording, not the earlier one, since the pens and fonts left over from the
        // earlier drawing would change the lines.
        TFixedMetricsRecording again;
        again.Adopt(std::move(memory));
        EXPECT_TRUE(again.Operations().empty());
        DrawEveryOperation(&again);
        // The text alone would not show a wrong box, so the boxes are compared one by one as well.
        EXPECT_EQ(again.Text(), fresh.Text());
        ASSERT_EQ(again.Operations().size(), fresh.Operations().size());
        for (size_t i = 0; i < fresh.Operations().size(); ++i)
            EXPECT_EQ(again.Operations()[i].Box, fresh.Operations()[i].Box) << fresh.Operations()[i].Line;
    }
}

TEST(RecordingSurface, SharedRoutinesMatchTheirGoldenRecording)
{
    TFixedMetricsRecording canvas;
    canvas.Note("frames");
    canvas.DrawRectFrame(5, 6, 2, 10, 8, clBlack);
    canvas.FrameRectColor(5, 6, 10, 8, clRed);
    canvas.FrameRectXor(5, 6, 10, 8, clRed);
    // Set back after the XOR frame, so that the frames that follow do not depend on the mode it
    // leaves.
    canvas.SetROP2(r2CopyPen);
    canvas.DrawCrossedFrame(clBlue, 30, 30, 10);
    canvas.FillFramedBox(10, 10, 20, 10, clRed, clBlue, 1);
    canvas.SetFont("Arial", 10, clBlue, 0);
    canvas.DrawTextBox(10, 5, 100, 30, clWhite, clBlack, "WWW");

    canvas.Note("boxes with edges");
    canvas.Draw3DBox(10, 10, 20, 20, clWhite, clBlack, clRed, false);
    // The same box as before with only the last flag turned, so the two recorded groups show what
    // that flag changes.
    canvas.Draw3DBox(10, 10, 20, 20, clWhite, clBlack, clRed, true);
    canvas.DrawButtonFace(10, 10, 20, 20, clSilver, 1);
    canvas.DrawButtonFace(10, 10, 20, 20, clSilver, 5);
    canvas.DrawButtonFace(10, 10, 20, 20, clSilver, 2);
    canvas.FillGridPattern(4, 4, 40, 20, 2);
    canvas.FillGridPattern(4, 4, 40, 20, 8);
    canvas.FillGridPattern(4, 4, 40, 20, 13);   // no such pattern: nothing

    canvas.Note("selection handles: corners and middles, then two middles");
    canvas.DrawSelectionHandles(30, 30, 20, 20, 2);
    canvas.DrawSelectionHandles(30, 30, 20, 20, 64 | 512);
    // The handles are followed by a plain mode for the same reason as the XOR frame above.
    canvas.SetROP2(r2CopyPen);

    canvas.Note("key-signature rows");
    canvas.SetFont("Vanto6", 30, clBlack, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.DrawSharpRow(50, 100, 7, 1.0, true);
    canvas.DrawFlatRow(50, 100, 3, 0.5, false);
    canvas.DrawSharpRowAlt(50, 150, 2, 1.0, true);

    canvas.Note("a missing picture-strip cell");
    // The path leads to no file, so the strip has no picture, and the stored text holds what
    // drawing a cell of it records.
    const TGraficLib strip("/nonexistent/DevicePictures.bmp", 50, 29);
    canvas.DrawCell(strip, 10, 10, 1, 0);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/canvas_routines.txt"));
}

TEST(RecordingSurface, BoxesAreWhereTheBitmapIsInked)
{
    ASSERT_TRUE(RegisterTestFonts());
    const std::array<TPoint, 3> triangle = {{{42, 4}, {80, 76}, {4, 76}}};
    // Aliased drawing is recorded to the pixel; antialiased shapes and text
    // within their box.
    const struct {
        const char *name;
        // True asks for a box equal to the ink. False allows the ink one pixel beyond the box and
        // the box up to 4 pixels more in width and height.
        bool exact;
        std::function<void(TWOX_Canvas &)> draw;
    } cases[] = {
        {"thin line", true, [](TWOX_Canvas &c) { c.DrawLine(5, 10, 20, 10, clBlack); }},
        {"thin line upwards", true, [](TWOX_Canvas &c) { c.DrawLine(25, 20, 25, 5, clBlack); }},
        {"thin slope", true, [](TWOX_Canvas &c) { c.DrawLine(50, 40, 40, 45, clBlack); }},
        {"wide line", false, [](TWOX_Canvas &c) { c.DrawLineWidth(10, 15, 60, 40, clBlack, 5); }},
        {"rectangle", true,
         [](TWOX_Canvas &c) {
             c.SetBrush(bsSolid, clRed);
             c.Rectangle(5, 5, 15, 12);
         }},
        {"wide-pen rectangle", true,
         [](TWOX_Canvas &c) {
             c.SetPen(4, psSolid, clBlack);
             // The inside stays white, which does not matter here: the ink is measured by its
             // outermost pixels, and those belong to the pen.
             c.SetBrush(bsClear, clRed);
             c.Rectangle(20, 20, 60, 50);
         }},
        {"round rectangle", true, [](TWOX_Canvas &c) { c.RoundRect(0, 6, 100, 80, 6, 6); }},
        {"ellipse", false,
         [](TWOX_Canvas &c) {
             c.SetBrush(bsSolid, clBlack);
             c.Ellipse(12, 12, 28, 28);
         }},
        {"polygon", false,
         [&](TWOX_Canvas &c) {
             // The slanted edges and the wide pen reach beyond the corner points, so the box
             // cannot be taken from the points alone.
             c.SetPen(5, psSolid, clBlack);
             c.Polygon(triangle);
         }},
        {"arc", false,
         [](TWOX_Canvas &c) {
             c.SetPen(2, psSolid, clBlack);
             c.Arc(10, 10, 51, 51, 60, 30, 30, 0);
         }},
        {"fill", true,
         [](TWOX_Canvas &c) {
             c.SetBrush(bsSolid, clBlue);
             c.FillRect(TRect{1, 2, 20, 30});
         }},
        {"pixel", true, [](TWOX_Canvas &c) { c.SetPixel(3, 4, clBlack); }},
        {"pattern", true, [](TWOX_Canvas &c) { c.FillPattern(TRect{4, 4, 40, 20}, Tile()); }},
        {"picture", true, [](TWOX_Canvas &c) { c.StretchDraw(TRect{5, 6, 25, 16}, Picture()); }},
        {"opaque text", true,
         [](TWOX_Canvas &c) {
             c.SetFont("Arial", 20, clBlack, 0);
             // The yellow background fills the whole text cell. That is why this text can be
             // compared exactly, while the transparent ones below have only their glyph outlines
             // as ink.
             c.SetBrush(bsSolid, clYellow);
             c.TextOut(10, 20, "Seite");
         }},
        {"music text", false,
         [](TWOX_Canvas &c) {
             c.SetFont("Vanto6", 43, clBlack, 0);
             c.SetBkMode(bkTransparent);
             // With the baseline at 200 of 300 rows there is room for the symbol both above and
             // below it.
             c.SetTextAlign(taBaseline);
             c.TextOut(30, 200, "=");
         }},
        {"rotated text", false,
         [](TWOX_Canvas &c) {
             c.SetBkMode(bkTransparent);
             c.TextOutRotated(60, 100, "Arial", "HHHH", 20, 90);
         }},
    };
    for (const auto &c : cases) {
        const BoxAndInk drawn = Drawn(c.draw);
        // Without ink the comparison would prove nothing, for example if a drawing fell outside
        // the bitmap.
        ASSERT_FALSE(drawn.ink.isEmpty()) << c.name;
        if (c.exact) {
            EXPECT_EQ(drawn.box, drawn.ink) << c.name;
        } else {
            // Antialiased edges and glyph outlines may touch one pixel more.
            EXPECT_TRUE(drawn.box.adjusted(-1, -1, 1, 1).contains(drawn.ink)) << c.name;
            // Containing the ink is not enough, as a far too large box would do that too. The
            // limit keeps it tight: ink 16 wide allows a box of at most 20.
            EXPECT_LE(drawn.box.width(), drawn.ink.width() + 4) << c.name;
            EXPECT_LE(drawn.box.height(), drawn.ink.height() + 4) << c.name;
        }
    }
}

TEST(RecordingSurface, DrawingThatInksNothingHasAnEmptyBox)
{
    TRecording_Canvas canvas;
    canvas.SetBrush(bsClear, clRed);
    canvas.FillRect(TRect{0, 0, 10, 10});
    canvas.SetPen(1, psClear, clBlack);
    canvas.Rectangle(0, 0, 10, 10);
    // The colour is given with the call, but the pen style is still clear, so the line leaves no
    // ink.
    canvas.DrawLine(0, 0, 10, 10, clBlack);
    canvas.SetPen(1, psSolid, clBlack);
    canvas.DrawLine(4, 4, 4, 4, clBlack);   // a thin line of no length
    // Pen and brush are solid by the next rectangle; only this mode, which leaves the target as it
    // is, keeps it from inking.
    canvas.SetROP2(r2Nop);
    canvas.SetBrush(bsSolid, clRed);
    canvas.Rectangle(0, 0, 10, 10);
    // Drawing without ink is still recorded: two rectangles, two lines and one fill make five
    // operations. Only their boxes are empty, and the surface's own box stays empty with them.
    ASSERT_EQ(canvas.Operations().size(), 5u);
    for (const TRecordedOperation &operation : canvas.Operations())
        EXPECT_EQ(operation.Box, TRect{}) << operation.Line;
    EXPECT_EQ(canvas.InkBox(), TRect{});
    EXPECT_NE(canvas.Operations().back().Line.find(" rop=nop"), std::string::npos);
}

TEST(RecordingSurface, HitTestingFindsTheTopmostOperation)
{
    TRecording_Canvas canvas;
    canvas.SetBrush(bsSolid, clRed);
    canvas.Rectangle(10, 10, 50, 40);
    canvas.DrawLine(0, 20, 100, 20, clBlack);
    // A note has no box, so although it comes last it hides nothing beneath it.
    canvas.Note("no ink");
    // The result is the operation's index in drawing order, so of several under the point the
    // highest wins; -1 means none.
    EXPECT_EQ(canvas.FindOperationAt(30, 20), 1);   // the line lies on top
    EXPECT_EQ(canvas.FindOperationAt(30, 30), 0);
    EXPECT_EQ(canvas.FindOperationAt(50, 30), -1);  // right edge excluded
    EXPECT_EQ(canvas.FindOperationAt(99, 20), 1);
    EXPECT_EQ(canvas.FindOperationAt(100, 20), -1); // the end pixel is left out
    // The union of both: left 0 and right 100 come from the line, top 10 and bottom 40 from the
    // rectangle.
    EXPECT_EQ(canvas.InkBox(), (TRect{0, 10, 100, 40}));
    canvas.Clear();
    EXPECT_TRUE(canvas.Text().empty());
}

TEST(RecordingSurface, TextWithTheCurrentPositionMovesOnAsOnABitmap)
{
    ASSERT_TRUE(RegisterTestFonts());
    QImage image = ImageAtDpi(300, 60, 96);
    TBitmap_Canvas bitmap(&image);
    TRecording_Canvas recording;
    // Both pointers are cast to the base type because a braced list in a for loop needs a single
    // element type.
    for (TWOX_Canvas *canvas : {static_cast<TWOX_Canvas *>(&bitmap), static_cast<TWOX_Canvas *>(&recording)}) {
        canvas->SetFont("Arial", 12, clBlack, 0);
        canvas->SetTextAlign(taLeft | taTop | taUpdateCP);
        canvas->MoveTo(10, 5);
        canvas->TextOut(0, 0, "Ab");
        canvas->TextOut(0, 0, "cd");
    }
    EXPECT_EQ(recording.PenPos(), bitmap.PenPos());
    // Starting from 10, the position has moved on by the width of each text in turn.
    EXPECT_EQ(recording.PenPos().X, 10 + recording.TextWidth("Ab") + recording.TextWidth("cd"));
    const std::string second = recording.Operations()[1].Line;
    // The line is cut where the quoted text begins, leaving the name and position. The second text
    // starts after "Ab", with y still 5.
    EXPECT_EQ(second.substr(0, second.find(" \"")), "TextOut " + std::to_string(10 + recording.TextWidth("Ab")) + ",5");
}

TEST(RecordingSurface, TextBoxesAreTheSameWhateverWasMeasuredBefore)
{
    ASSERT_TRUE(RegisterTestFonts());
    // Faces, sizes in points and pixels, styles and alignments that share
    // texts, so that a box kept for one could be handed to another.
    const struct {
        const char *face;
        int32_t size;   // points; negative: pixels
        uint8_t style;
        uint16_t align;
        int32_t bk;
        const char *text;
    } cases[] = {
        {"Arial", 12, 0, taLeft | taTop, bkOpaque, "Seite"},
        {"Arial", 12, fsBold, taLeft | taTop, bkOpaque, "Seite"},
        {"Arial", 12, fsUnderline, taLeft | taTop, bkTransparent, "Seite"},
        {"Arial", 20, 0, taCenter | taBaseline, bkTransparent, "Seite"},
        {"Arial", -20, 0, taRight | taBottom, bkOpaque, "Seite"},
        {"Arial", -20, fsItalic, taRight | taBottom, bkOpaque, "Ab"},
        {"Vanto6", 43, 0, taLeft | taBaseline, bkTransparent, "="},
        {"Vanto6", 43, 0, taCenter | taBaseline, bkOpaque, "=E"},
        {"Vanto6", -30, 0, taLeft | taBaseline, bkTransparent, "="},
        {"Vanto6 Symbole", 43, 0, taLeft | taBaseline, bkTransparent, "="},
    };
    const auto draw = [](TRecording_Canvas &canvas, const auto &c) {
        canvas.SetFont(c.face, std::max(c.size, 1), clBlack, c.style);
        if (c.size < 0)
            canvas.SetFontHeight(-c.size);
        canvas.SetTextAlign(c.align);
        canvas.SetBkMode(c.bk);
        canvas.TextOut(40, 50, c.text);
        return canvas.Operations().back().Box;
    };
    std::vector<TRect> alone;
    for (const auto &c : cases) {
        // A new surface for each case has measured nothing before, so its box is the one to
        // compare with.
        TRecording_Canvas fresh(96, rkBoxes);
        alone.push_back(draw(fresh, c));
        // Empty boxes would agree with each other without proving anything.
        EXPECT_GT(alone.back().Right, alone.back().Left) << c.face << " " << c.text;
    }
    // One surface draws every case in turn, three rounds, with more fonts
    // between the rounds than it keeps.
    TRecording_Canvas shared(96, rkBoxes);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Each round starts three cases further on: round 1 with case 3, round 2 with case 6.
            // So a different case comes first after the extra fonts each time, and the remainder
            // wraps round, as in (9 + 6) % 10 = 5.
            const size_t k = (i + size_t(round) * 3) % std::size(cases);
            const TRect box = draw(shared, cases[k]);
            EXPECT_EQ(box.Left, alone[k].Left) << "round " << round << ", case " << k;
            EXPECT_EQ(box.Top, alone[k].Top) << "round " << round << ", case " << k;
            EXPECT_EQ(box.Right, alone[k].Right) << "round " << round << ", case " << k;
            EXPECT_EQ(box.Bottom, alone[k].Bottom) << "round " << round << ", case " << k;
        }
        // Draws 25 sizes, 5 to 29. Sizes 12 and 20 also occur among the cases, here with another
        // text, so a box kept by font alone would show up in the next round.
        for (int32_t size = 5; size < 30; ++size) {
            shared.SetFont("Arial", size, clBlack, 0);
            shared.TextOut(0, 0, "x");
        }
    }
}
