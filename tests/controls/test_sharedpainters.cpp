// The flat button face, the free painters and the controls' pictures.
#include "controlfixture.h"
#include "controls/pictures/controlpictures.h"
#include "controls/displays/sharedpainters.h"
#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "platform/canvas/surfaces.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

using namespace controltest;

// Runs the free painters and the picture functions and checks what they draw in two ways. Painters
// with many states draw each state in turn onto one recording canvas, with a note before each, and
// the collected text is compared once with a golden file. Where the pixels themselves matter, such
// as corner copies, transparency and the doubled scale, the test draws into a QImage or takes one
// from the picture functions and reads it. A recording holds its states in table order, so a table
// and its golden file have to change together.
TEST(FlatButton, FacesCaptionsAndTheMinusBarMatchTheGoldenRecording)
{
    // Text is measured by the numbers given here and not by an installed font, so centring and
    // shortening captions give the same coordinates on every machine.
    TFixedMetricsRecording canvas(6, 13);
    struct Face {
        const char *name;
        int w, h;
        const char *caption;
        bool lit, pressed, down, enabled;
    };
    const Face faces[] = {
        {"17 x 9: the small drawn face", 17, 9, "", false, false, false, true},
        {"17 x 10: the bitmap face", 17, 10, "", false, false, false, true},
        {"small, lit", 17, 9, "", true, false, false, true},
        {"small, pressed and lit: the pressed colours win", 17, 9, "", true, true, false, true},
        {"bitmap, lit and down: the down cell", 40, 20, "", true, false, true, true},
        {"\"&OK\" on 25 pixels, centred without the &", 25, 20, "&OK", false, false, false, true},
        {"a caption wider than the face loses characters from its end", 30, 20, "Abbrechen", false, false, false,
         true},
        {"one character stays", 8, 20, "Abbrechen", false, false, false, true},
        {"disabled caption", 40, 20, "Aus", false, false, false, false},
        {"\"-\": a black minus bar", 17, 9, "-", false, false, false, true},
    };
    // The faces form one column with a gap of 2: the first lies at y = 0, the second at 9 + 2 =
    // 11, the third at 11 + 10 + 2 = 23. These positions are part of the recording, so a case
    // inserted in the middle moves all the later ones.
    int y = 0;
    for (const Face &f : faces) {
        canvas.Note(f.name);
        DrawFlatButton(canvas, 3, y, f.w, f.h, f.caption, f.lit, f.pressed, f.down, f.enabled, controltest::LightColours());
        y += f.h + 2;
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/flat_buttons.txt"));
}

TEST(FlatButton, ASmallFaceLeavesItsCornerPixels)
{
    TRecording_Canvas canvas;
    DrawFlatButton(canvas, 0, 0, 17, 9, "", false, false, false, true, controltest::LightColours());
    // A face of 17 x 9 ends at column 16 and row 8. An index of -1 means that no recorded
    // operation touched the pixel, so the background shows through there.
    for (auto [x, y] : {std::pair{0, 0}, {16, 0}, {0, 8}, {16, 8}})
        EXPECT_EQ(canvas.FindOperationAt(x, y), -1) << x << "," << y;
    // Guards the loop above: a painter that drew nothing at all would also leave the four corners
    // alone.
    EXPECT_NE(canvas.FindOperationAt(1, 0), -1);
}

TEST(FlatPainting, PointInRectCountsTheRightEdgeButNotTheBottom)
{
    // The two far edges are treated differently: x may be equal to the right edge, while y has to
    // stay below the bottom. Hit tests that rely on this shift by a pixel if the comparison is
    // made uniform.
    const TRect r{0, 0, 10, 10};
    EXPECT_TRUE(PointInRect(r, 10, 0));
    EXPECT_FALSE(PointInRect(r, 0, 10));
}

TEST(FlatPainting, FitTextOnTheCanvasKeepsAnExactFit)
{
    TFixedMetricsRecording canvas(5, 10);
    // Five characters of 5 pixels need 25, so the whole text passes when it fills the width
    // exactly.
    EXPECT_EQ(FitText(canvas, "Tempo", 25), "Tempo");
    EXPECT_EQ(FitText(canvas, "Tempo", 24), "Temp");
    // A shortened text has to stay below the width: "Temp" takes exactly 20 and is still cut,
    // which leaves "Tem" with 15. The exact fit counts for the uncut text alone.
    EXPECT_EQ(FitText(canvas, "Tempo", 20), "Tem");
    // With no width even the last character goes, whereas the flat button's table above has a
    // narrow face on which one character stays.
    EXPECT_EQ(FitText(canvas, "Tempo", 0), "");
}

TEST(RotaryButton, PointerIndexFollowsTheValueAroundTheDial)
{
    // The indices rise clockwise and start again at the top: 37 at value 0, 48 at 32, back to 0 at
    // 64, then 11 at 96 and 22 at 127. The negative values check that the result stays a usable
    // index however far below zero the value lies.
    struct Case {
        int32_t value, index;
    };
    // 0 points down-left, 127 down-right, 64 straight up; angles below
    // zero are taken round to 0..359.
    for (const Case &c : {Case{0, 37}, Case{127, 22}, Case{64, 0}, Case{32, 48}, Case{96, 11}, Case{-106, 0},
                          Case{-200, 26}, Case{-1000, 43}})
        EXPECT_EQ(RotaryPointerIndex(c.value), c.index) << "value " << c.value;
}

TEST(RotaryButton, StylesAndValuesMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    struct Knob {
        const char *name;
        // The value also selects what is drawn: the table has 255 for a knob without its pointer
        // and -1 for the bare picture, so these two are no positions on the dial.
        int32_t style, value;
        bool noMarker, strong, highlighted;
    };
    const Knob knobs[] = {
        {"style 1 at 0: pointer at index 37", 1, 0, false, false, false},
        {"at 127: index 22", 1, 127, false, false, false},
        {"at 64: index 0", 1, 64, false, false, false},
        {"255: picture and marker only", 1, 255, false, false, false},
        {"-1: the picture alone", 2, -1, false, false, false},
        {"highlighted, no marker", 2, 30, true, false, true},
        {"strong", 3, 100, false, true, true},
    };
    for (const Knob &k : knobs) {
        canvas.Note(k.name);
        // All knobs are drawn at the same place, so their recordings differ by the arguments and
        // not by coordinates.
        DrawRotaryButton(canvas, 10, 20, k.style, k.value, k.noMarker, k.strong, k.highlighted, 0x174DD9);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/rotary_buttons.txt"));
}

TEST(SkinButton, FacesAndGlyphsMatchTheGoldenRecording)
{
    QImage glyph(10, 8, QImage::Format_RGB32);
    glyph.fill(Qt::magenta);
    // One pixel differs from the fill, so the glyph cannot be mistaken for a plain magenta square.
    glyph.setPixel(5, 4, qRgb(0, 0, 0));
    TRecording_Canvas canvas;
    canvas.Note("5 x 30: nothing");
    DrawSkinButton(canvas, 0, 0, 5, 30, glyph, false, false);
    canvas.Note("24 x 20, normal, with a glyph: corner pieces just meet");
    // The upper left piece is 4 x 10, as the size table below shows. With lower pieces of the same
    // height, 20 rows leave 20 - 10 - 10 = 0 between them.
    DrawSkinButton(canvas, 0, 0, 24, 20, glyph, false, false);
    canvas.Note("active");
    DrawSkinButton(canvas, 0, 0, 24, 18, glyph, false, true);
    canvas.Note("strong, a glyph wider than the face is not drawn");
    // The glyph is 10 wide and the face 8, so the face is drawn and the glyph left out.
    DrawSkinButton(canvas, 0, 0, 8, 18, glyph, true, true);
    canvas.Note("a glyph of the face's size at (0, 0)");
    // The equal size is the limit at which a glyph still appears; centring gives (10 - 10) / 2 = 0
    // and (8 - 8) / 2 = 0.
    DrawSkinButton(canvas, 0, 0, 10, 8, glyph, false, false);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/skin_buttons.txt"));
}

TEST(SkinButton, CornersAreCopiedAndTheMiddleStretchedWithoutSmoothing)
{
    QImage face(30, 24, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    {
        // The canvas lives in its own block so that it is destroyed, and its drawing finished,
        // before the image is read.
        TBitmap_Canvas canvas(&face);
        DrawSkinButton(canvas, 0, 0, 30, 24, QImage(), false, false);
    }
    const QImage &corner = ControlPicture("SBTTN_1_LEFTUP");
    const QImage &middle = ControlPicture("SBTTN_1_MIDMID");
    EXPECT_EQ(face.pixelColor(1, 1), corner.pixelColor(1, 1));
    // Columns 15 and 20 and rows 11 and 12 lie beyond the 4 x 10 corner piece, in the stretched
    // middle. Both points must have the exact source colour, since smoothing could mix in a
    // neighbouring one.
    EXPECT_EQ(face.pixelColor(15, 12), middle.pixelColor(0, 0));
    EXPECT_EQ(face.pixelColor(20, 11), middle.pixelColor(0, 0));
}

TEST(LockButton, OpenClosedAndHotMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    // The tuples hold name, hot and open, in the order in which the painter takes the two flags.
    // The hot lock is drawn closed.
    for (auto [name, hot, open] : {std::tuple{"open", false, true}, {"closed", false, false}, {"hot", true, false}}) {
        canvas.Note(name);
        DrawLockButton(canvas, 0, 0, 25, 20, hot, open, controltest::LightColours());
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/lock_buttons.txt"));
}

TEST(ListItemText, ASelectedItemTakesTheSelectedColourAndOthersKeepTheBrush)
{
    TRecording_Canvas canvas;
    canvas.SetBrush(bsSolid, 0x00FFEE);
    DrawListItemText(canvas, 0, TRect{0, 0, 100, 16}, "Klavier", 0xC3CCD0);
    EXPECT_EQ(canvas.BrushColor(), 0x00FFEEu);
    DrawListItemText(canvas, 1, TRect{0, 16, 100, 32}, "Gitarre", 0xC3CCD0);
    // The selected colour is passed in both calls but reaches the brush only in the second. It
    // also stays there after the call, so a caller that draws an unselected item next has to set
    // its own brush again.
    EXPECT_EQ(canvas.BrushColor(), 0xC3CCD0u);
    const std::string text = canvas.Text();
    EXPECT_NE(text.find("FillRect 0,0 100,16 brush=solid,$00FFEE"), std::string::npos) << text;
    // The text starts 10 pixels right of the rectangle's left edge and at its top, here 0 + 10 and
    // 16.
    EXPECT_NE(text.find("TextOut 10,16 \"Gitarre\""), std::string::npos) << text;
}

TEST(ControlPictures, EveryNamedPictureHasItsSizeAtBothScales)
{
    struct Case {
        const char *name;
        int w, h;
    };
    const Case cases[] = {
        {"TESTPIANO", 161, 29},     {"Scroller_HLED", 24, 19},
        {"Scroller_H5LED", 38, 19}, {"Scroller_VLED", 23, 16},  {"Knopf_h", 11, 17},
        {"Knopf_v", 17, 11},        {"Knopf_r", 11, 11},        {"DREHBTTN1_1", 36, 40},
        {"DREHBTTN2_3", 36, 40},    {"DREHBTTN3_4", 36, 40},    {"SBTTN_1_LEFTUP", 4, 10},
        {"SBTTN_3_MIDUP", 1, 10},   {"SBTTN_4_LEFTMID", 4, 1},  {"SBTTN_4_MIDMID", 1, 1},
        {"START_NEW", 256, 66},     {"START_LOAD", 256, 66},    {"START_LAST", 256, 66},
        {"START_LAYOUT", 256, 66},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ControlPicture(c.name, 1).size(), QSize(c.w, c.h)) << c.name;
        // Scale 2 doubles both sides exactly, so a caller can work out positions at scale 1 and
        // multiply them.
        EXPECT_EQ(ControlPicture(c.name, 2).size(), QSize(2 * c.w, 2 * c.h)) << c.name;
    }
    // An unknown name yields a null image and no error. DREHBTTN1_2 is unknown although
    // DREHBTTN1_1 exists, so names cannot be put together freely from their parts.
    for (const char *unknown : {"DREHBTTN4_1", "DREHBTTN1_2", "SBTTN_2_MIDMID", "SBTTN_1_CENTRE", "Knopf_x"})
        EXPECT_TRUE(ControlPicture(unknown).isNull()) << unknown;
    // The sheet holds three cells one above the other, each 75 / 3 = 25 high. The scale tests
    // below therefore pass 0, 25 and 50 as cell tops.
    EXPECT_EQ(ButtonFaceCells(controltest::LightColours(), 1).size(), QSize(26, 75));
    EXPECT_EQ(ButtonFaceCells(controltest::LightColours(), 2).size(), QSize(52, 150));
}

TEST(ControlPictures, TheTestPianoIsSilverAroundItsKeys)
{
    const QImage &piano = ControlPicture("TESTPIANO");
    EXPECT_EQ(piano.pixelColor(0, 0), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(piano.pixelColor(160, 28), QColor(0xC0, 0xC0, 0xC0));
    const QImage shown = WithTransparentColour(piano, clSilver);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    // This pixel lies among the keys and has to stay opaque, otherwise a function that cleared the
    // whole picture would pass.
    EXPECT_EQ(qAlpha(shown.pixel(80, 20)), 255);
}

TEST(ControlPictures, TransparentFormsFollowThePicturesPixelsAndTheColour)
{
    // Forms of large pictures are kept between calls: each step asks again
    // after a change that a kept form must not hide.
    for (int side : {3, 96}) {
        // The same steps run for a small and a large picture, because the answers must not depend
        // on whether a form was kept.
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(qRgb(0x00, 0x80, 0x00));
        picture.setPixel(0, 0, qRgb(0xC0, 0xC0, 0xC0));
        picture.setPixel(1, 0, qRgb(0xFF, 0x00, 0x00));
        picture.setPixel(2, 0, qRgb(0x00, 0x00, 0xFF));
        // Reads the three marked pixels in the order silver, red, blue. {0, 255, 255} thus means
        // that the silver one alone became transparent.
        const auto alphas = [](const QImage &image) {
            return std::vector<int>{qAlpha(image.pixel(0, 0)), qAlpha(image.pixel(1, 0)), qAlpha(image.pixel(2, 0))};
        };
        SCOPED_TRACE(side);
        EXPECT_EQ(alphas(WithTransparentColour(picture, clSilver)), (std::vector<int>{0, 255, 255}));
        QImage form = WithTransparentColour(picture, clSilver);
        EXPECT_EQ(alphas(WithTransparentColour(form, clSilver)), (std::vector<int>{0, 255, 255})) << "a second pass";
        // The form already lost its silver pixel, and the blue one now goes too, so transparency
        // adds up over passes. The untouched picture, asked for blue below, keeps its silver pixel
        // opaque.
        EXPECT_EQ(alphas(WithTransparentColour(form, clBlue)), (std::vector<int>{0, 255, 0}))
            << "a form in another colour";
        EXPECT_EQ(alphas(WithTransparentColour(picture, clBlue)), (std::vector<int>{255, 255, 0})) << "another colour";
        // QImage shares its data until it is written to, so this changes the test's own form and
        // leaves one kept for the picture intact.
        form.setPixel(1, 0, qRgb(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(alphas(WithTransparentColour(form, clSilver)), (std::vector<int>{0, 0, 255})) << "a changed form";
        EXPECT_EQ(alphas(WithTransparentColour(picture, clSilver)), (std::vector<int>{0, 255, 255}))
            << "the form kept for the picture";
        picture.setPixel(2, 0, qRgb(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(alphas(WithTransparentColour(picture, clSilver)), (std::vector<int>{0, 255, 0}))
            << "a changed picture";
        QImage copy = picture;
        // The pixels are the same and the ratio alone differs, so a lookup that compared only
        // pixels would hand back a form with the wrong ratio. The original is asked for again to
        // check the other direction.
        copy.setDevicePixelRatio(2);
        EXPECT_EQ(WithTransparentColour(copy, clSilver).devicePixelRatio(), 2) << "a copy at another ratio";
        EXPECT_EQ(WithTransparentColour(picture, clSilver).devicePixelRatio(), 1);
    }
}

TEST(ControlPictures, PicturesMatchTheGoldenImage)
{
    // Every picture at scale 1 on one transparent sheet.
    const char *names[] = {"TESTPIANO",   "Scroller_HLED", "Scroller_H5LED", "Scroller_VLED",
                           "Knopf_h",     "Knopf_v",     "Knopf_r",       "DREHBTTN1_1",    "DREHBTTN2_3",
                           "DREHBTTN3_4", "START_NEW",   "START_LOAD",    "START_LAST",     "START_LAYOUT"};
    QImage sheet(540, 340, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    {
        TBitmap_Canvas canvas(&sheet);
        int x = 0, y = 0, rowHeight = 0;
        for (const char *name : names) {
            const QImage &picture = ControlPicture(name);
            // A picture that would cross the right edge opens a new row. The first ten end at x =
            // 433, and 433 + 256 is beyond 540, so START_NEW goes to x = 0 and y = 40 + 4 = 44,
            // below the 40 pixels of the tallest picture so far.
            if (x + picture.width() > sheet.width()) {
                x = 0;
                y += rowHeight + 4;
                rowHeight = 0;
            }
            canvas.StretchDraw(TRect{x, y, x + picture.width(), y + picture.height()}, picture);
            x += picture.width() + 4;
            rowHeight = std::max(rowHeight, picture.height());
        }
    }
    EXPECT_TRUE(MatchesGoldenImage(sheet, SONAVIA_TEST_DATA "/control_pictures.png"));
}

TEST(DoubleRatio, AFaceAtScaleTwoIsTheFaceOfScaleOneDoubledAndDrawnPixelForPixel)
{
    for (int cellTop : {0, 25, 50}) {
        const QImage single = BitmapButtonFace(40, 20, cellTop, controltest::LightColours(), 1);
        const QImage doubled = BitmapButtonFace(40, 20, cellTop, controltest::LightColours(), 2);
        // The fast transformation repeats pixels without blending, so each pixel of the single
        // face has to appear as a 2 x 2 block.
        EXPECT_EQ(doubled, single.scaled(80, 40, Qt::IgnoreAspectRatio, Qt::FastTransformation)) << cellTop;
    }
    // On a device of ratio 2 the face lands on its pixels unchanged.
    QImage device(80, 40, QImage::Format_RGB32);
    // At ratio 2 the 80 x 40 pixels count as 40 x 20 units for drawing, which is the size passed
    // to the painter.
    device.setDevicePixelRatio(2);
    // Magenta makes a pixel that the face fails to cover show up in the comparison.
    device.fill(Qt::magenta);
    {
        TBitmap_Canvas canvas(&device);
        DrawBitmapButtonFace(canvas, 40, 20, 25, controltest::LightColours(), 2);
    }
    device.setDevicePixelRatio(1);
    EXPECT_EQ(device, BitmapButtonFace(40, 20, 25, controltest::LightColours(), 2));
}

TEST(DoubleRatio, PicturesAtScaleTwoKeepTheirHotSpotsAndTransparentColour)
{
    const QImage &piano = ControlPicture("TESTPIANO", 2);
    EXPECT_EQ(piano.pixelColor(0, 0), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(piano.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
    // The first black key (note 30) over its two pixels, four at scale 2.
    EXPECT_EQ(ControlPicture("TESTPIANO", 1).pixelColor(1, 5), piano.pixelColor(3, 11));
}
