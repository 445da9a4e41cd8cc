// What the flat controls and the message-box pictures draw, against golden
// recordings. The controls measure their captions in Liberation Sans, a
// system font of the build, so the recordings hold its real text sizes.
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/controlfixture.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/pictures/messagepictures.h"
#include "foundation/colors.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"

#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Paints controls and pictures into a recording or an image and compares the result with a stored
// golden file. Recorded takes a control through a list of states, writes each state's name and
// calls Paint directly, so a form need not be shown unless focus is involved. The states share one
// control and one canvas: each starts from what the one before left, and moving or removing one
// changes the recordings after it. MessagePictures and FlatPainting call the drawing functions
// without a control.
constexpr TMessagePicture Pictures[] = {TMessagePicture::Information, TMessagePicture::Question,
                                        TMessagePicture::Exclamation, TMessagePicture::Band,
                                        TMessagePicture::Tape};
// Runs parallel to Pictures and is read by the same index, so both need the same order and length.
const char *const PictureNames[] = {"information", "question", "exclamation", "band", "tape"};

// A form with the font and the light desktop palette the recordings assume.
class Form : public QWidget {
public:
    // Sets font and palette before a control is made, for its children to inherit. It does not
    // show itself; tests that need focus do that.
    Form()
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        setFont(font);
        setPalette(LightDesktopPalette());
        resize(300, 200);
    }
};

// A strip of two 16 x 16 glyph cells: a red and a grey square on a magenta
// background, the colour the button takes as transparent.
QImage GlyphStrip()
{
    // This format has no alpha, so transparency has to come from the magenta background.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    // A square of 10 x 10 pixels, from 3 to 12 both ways, leaves a magenta margin of 3 in each
    // cell. The second cell is the same square 16 pixels further right.
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) {
            strip.setPixel(x, y, qRgb(200, 30, 30));
            strip.setPixel(16 + x, y, qRgb(128, 128, 128));
        }
    return strip;
}

// Records each state of a control, each after a line naming it.
template <class Control>
std::string Recorded(Control &control, const std::vector<std::pair<std::string, std::function<void()>>> &states)
{
    TRecording_Canvas canvas;
    for (const auto &[name, enter] : states) {
        // The state is entered before its name is written, so the name stands directly before the
        // drawing it belongs to.
        enter();
        canvas.Note(name);
        control.Paint(canvas);
    }
    return canvas.Text();
}

}  // namespace

TEST(MessagePictures, DrawingsMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    for (size_t i = 0; i < std::size(Pictures); ++i) {
        const QSize size = MessagePictureSize(Pictures[i]);
        // The size and the scale go into the note, so a change to either fails the comparison even
        // when the drawing calls stay the same.
        canvas.Note(std::string(PictureNames[i]) + ", " + std::to_string(size.width()) + " x " +
                    std::to_string(size.height()) + " drawn " + std::to_string(PictureScale) + " times as large");
        DrawMessagePicture(canvas, Pictures[i]);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/message_pictures.txt"));
}

TEST(MessagePictures, PicturesMatchTheGoldenImage)
{
    // The five pictures side by side on a transparent sheet.
    QImage sheet(5 * 40, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill the gaps between pictures would differ
    // from run to run.
    sheet.fill(Qt::transparent);
    {
        // The inner block ends the canvas before the sheet is compared, so that painting on the
        // image is over by then.
        TBitmap_Canvas canvas(&sheet);
        int x = 0;
        for (TMessagePicture picture : Pictures) {
            const QImage image = MessagePicture(picture);
            EXPECT_EQ(image.size(), MessagePictureSize(picture));
            // The target has the picture's own size, so nothing is scaled.
            canvas.StretchDraw(TRect{x, 0, x + image.width(), image.height()}, image);
            // Pictures start at 0, 40, 80, 120 and 160, which uses up the sheet's 5 x 40 pixels. A
            // sixth picture would need a wider sheet.
            x += 40;
        }
    }
    EXPECT_TRUE(MatchesGoldenImage(sheet, SONAVIA_TEST_DATA "/message_pictures.png"));
}

TEST(BitBttnPaint, StatesMatchTheGoldenRecording)
{
    Form form;
    TC2_BitBttn button(&form);
    button.setGeometry(10, 10, 75, 25);
    button.SetCaption("&OK");
    const std::string recorded = Recorded(
        button, {
                    {"caption with an accelerator", [] {}},
                    {"lit by the mouse", [&] { Enter(button); }},
                    {"down", [&] { button.setDown(true); }},
                    {"glyph left, caption with \"&&\"",
                     [&] {
                         // Lets the button up again, or the glyph states would be recorded
                         // pressed.
                         button.setDown(false);
                         button.resize(110, 25);
                         // The single ampersand marks the b as accelerator; the double one stands
                         // for an ampersand in the text.
                         button.SetCaption("Ab&brechen && mehr");
                         button.SetGlyph(GlyphStrip());
                         // Splits the 32 pixel strip into two cells of 16; the disabled state
                         // after this one shows the second.
                         button.SetNumGlyphs(2);
                     }},
                    {"disabled: the second glyph cell, grey caption", [&] { button.setEnabled(false); }},
                    {"glyph on top with a margin of 3",
                     [&] {
                         // Enabled again, so that the first glyph cell returns for the layout with
                         // the glyph on top.
                         button.setEnabled(true);
                         button.resize(60, 50);
                         button.SetLayout(blGlyphTop);
                         button.SetMargin(3);
                         button.SetCaption("Ja");
                     }},
                    {"too small to paint", [&] { button.resize(5, 25); }},
                });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/buttons.txt"));
}

TEST(BitBttnPaint, AFocusedButtonIsFramed)
{
    Form form;
    TC2_BitBttn button(&form);
    button.setGeometry(10, 10, 75, 25);
    form.show();
    // A widget gets the focus only in an active window, so the wait must come before setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    button.setFocus();
    // Without focus there is no frame to look for, so the test ends here instead of failing on
    // each band.
    ASSERT_TRUE(button.hasFocus());
    TRecording_Canvas canvas;
    button.Paint(canvas);
    const std::string text = canvas.Text();
    // The focus mark: two pixels wide, three inside the face, in the highlight.
    char highlight[16];
    // Takes the colour from the button's own palette and writes it as the recording does, a dollar
    // sign and six hex digits.
    std::snprintf(highlight, sizeof highlight, "$%06X", unsigned(ControlColors(&button).Highlight));
    // On a face of 75 x 25 the frame runs from 3 to 72 and from 3 to 22. The side bands go from 5
    // to 20, between the top and bottom ones, so no corner is painted twice.
    for (const char *band : {"FillRect 3,3 72,5", "FillRect 3,20 72,22", "FillRect 3,5 5,20", "FillRect 70,5 72,20"})
        EXPECT_NE(text.find(std::string(band) + " brush=solid," + highlight), std::string::npos) << band << "\n" << text;
}

TEST(CheckBoxPaint, StatesMatchTheGoldenRecording)
{
    Form form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TC2_CheckBox box(&form);
    box.setGeometry(10, 10, 90, 17);
    box.SetCaption("Option");
    // The form is already on screen, and a child added after that stays hidden until shown itself;
    // a hidden box could not take the focus later.
    box.show();
    const std::string recorded = Recorded(
        box, {
                 {"unchecked", [] {}},
                 {"ticked", [&] { box.SetChecked(true); }},
                 {"crossed", [&] { box.SetCross(true); }},
                 {"mouse over and pressed",
                  [&] {
                      // Goes back from the cross to the tick before the mouse states.
                      box.SetCross(false);
                      Enter(box);
                      // The press has no release here, so the box is painted while held down.
                      QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
                  }},
                 {"disabled", [&] {
                      // Ends the held press before the box is disabled. The point lies below the
                      // box, which is 17 pixels high.
                      QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(50, 50));
                      box.setEnabled(false);
                  }},
                 {"right-aligned", [&] {
                      box.setEnabled(true);
                      box.SetAlignment(TAlignment::taRightJustify);
                  }},
                 {"focused: a dotted frame round the caption", [&] {
                      box.SetAlignment(TAlignment::taLeftJustify);
                      box.SetTabStop(true);
                      box.setFocus();
                  }},
             });
    // Checked after the recording because its last state sets the focus; a failure here explains a
    // missing dotted frame in the text.
    EXPECT_TRUE(box.hasFocus());
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/check_boxes.txt"));
}

TEST(GroupBoxPaint, FramesMatchTheGoldenRecording)
{
    Form form;
    TC2_WOXGroupBox group(&form);
    group.setGeometry(10, 10, 200, 100);
    // An explicit colour, so the recording does not hang on the control's default.
    group.SetBorderColor(clGray);
    const std::string recorded = Recorded(group, {
                                                     {"without caption", [] {}},
                                                     {"with caption", [&] { group.SetCaption("Tempo"); }},
                                                 });
    EXPECT_TRUE(MatchesGoldenText(recorded, SONAVIA_TEST_DATA "/group_boxes.txt"));
}

TEST(FlatPainting, FacesAndDotFramesMatchTheGoldenRecording)
{
    TRecording_Canvas canvas;
    // The cell tops go in steps of 25, the height of the face.
    for (int cellTop : {0, 25, 50}) {
        canvas.Note("button face of cell " + std::to_string(cellTop) + ", 80 x 25");
        DrawBitmapButtonFace(canvas, 80, 25, cellTop, controltest::LightColours());
    }
    canvas.Note("a face of 5 pixels is not painted");
    // Leaves no drawing in the recording, so its note is followed directly by the next one.
    DrawBitmapButtonFace(canvas, 5, 25, 0, controltest::LightColours());
    canvas.Note("dotted frame from (3, 2) to (8, 7)");
    DrawDotFrame(canvas, clBlack, 3, 2, 8, 7);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/flat_painting.txt"));
}
