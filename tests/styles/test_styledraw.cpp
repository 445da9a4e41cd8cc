// The rows of a style's instrument list: a golden recording of both column
// sets, and pictures at ratio 1 and 2 in the light and the dark palette.
#include "controls/controlstyle.h"
#include "desktoppalettes.h"
#include "platform/canvas/surfaces.h"
#include "styles/model/ownstyle.h"
#include "styles/windows/styledraw.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Rows that show each look: a plain row, a selected one, an instrument
// without patterns, one switched off, the drum channel (its family shown),
// names too long for their columns.
std::unique_ptr<TStyleObject> InstrumentRowStyle()
{
    // The picture test lays two sets of these rows into ten row heights and the recording test
    // takes row 5 as past the end, so both rest on the style having five instruments, 0 to 4.
    auto style = std::make_unique<TStyleObject>("Rows", uint8_t(4), uint8_t(1), TChordRhythmTexts{});
    style->Instruments[2]->Patterns.clear();
    style->Instruments[4]->Name = "A name far too long for its column";
    style->Instruments[4]->Instrument->InstrName = "Electric Grand Piano with a long name";
    style->Instruments[4]->Instrument->DeviceName = "Synthesizer Port 128:0";
    // Channels count from 0, so 15 is the sixteenth and gives a number of two digits.
    style->Instruments[4]->Channel = 15;
    style->Instruments[4]->Volume = 7;
    return style;
}

constexpr int InstrumentRowHeight = 18;
constexpr int SelectedInstrumentRow = 1;

TRect InstrumentRowRect(int index, int width)
{
    // The bottom of one row is the top of the next, so rows touch without a gap: row 2 runs from
    // 36 to 54.
    return TRect{0, index * InstrumentRowHeight, width, (index + 1) * InstrumentRowHeight};
}

void DrawInstrumentRows(TWOX_Canvas &canvas, const TControlColors &colours, const TStyleObject &style, int columnSet,
              int width)
{
    for (int i = 0; i < int(style.Instruments.size()); ++i)
        DrawStyleInstrumentRow(canvas, colours, &style, columnSet, i, i == SelectedInstrumentRow, InstrumentRowRect(i, width));
}

} // namespace

TEST(StyleInstrumentRow, BothColumnSetsMatchTheGoldenRecording)
{
    const auto style = InstrumentRowStyle();
    const TControlColors colours = ControlColors(LightDesktopPalette());
    // Each character is 6 units wide here, so the 34 characters of the long name take 204 units
    // whatever fonts the machine has.
    TFixedMetricsRecording canvas(6, 13);
    for (auto [name, set] : {std::pair{"column set 0: the instruments dialog", int(StyleRowColumnsDialog)},
                             std::pair{"column set 2: the style maker", int(StyleRowColumnsMaker)}}) {
        // The note goes into the same text as the drawing, so its words and its place are part of
        // the golden file.
        canvas.Note(name);
        DrawInstrumentRows(canvas, colours, *style, set, 400);
    }
    canvas.Note("no style, a row past the end: nothing");
    // Both calls come after the note and must add nothing to the text: a null style, and an index
    // equal to the number of instruments.
    DrawStyleInstrumentRow(canvas, colours, nullptr, 0, 0, false, InstrumentRowRect(0, 400));
    DrawStyleInstrumentRow(canvas, colours, style.get(), 0, 5, false, InstrumentRowRect(5, 400));
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/style_instrument_rows.txt"));
}

TEST(StyleInstrumentRow, RowsTakeThePalettesBaseAndText)
{
    const auto style = InstrumentRowStyle();
    const TControlColors dark = ControlColors(DarkDesktopPalette());
    TRecording_Canvas canvas;
    DrawStyleInstrumentRow(canvas, dark, style.get(), 0, 0, false, InstrumentRowRect(0, 400));
    const std::string text = canvas.Text();
    char fill[64];
    // The colour is searched for as six upper-case hex digits with leading zeros, so a base of
    // 0x1E1E1E would be looked for as "$1E1E1E".
    std::snprintf(fill, sizeof fill, "brush=solid,$%06X", unsigned(dark.Base));
    EXPECT_NE(text.find(fill), std::string::npos) << text;
}

TEST(StyleInstrumentRow, PicturesAtRatioOneAndTwoInLightAndDark)
{
    const auto style = InstrumentRowStyle();
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        for (int ratio : {1, 2}) {
            const int width = 400;
            // The size is in device pixels: 400 by 180 at ratio 1, 800 by 360 at ratio 2. With the
            // ratio set on the image, the drawing code uses the same coordinates for both.
            QImage image(QSize(width, InstrumentRowHeight * 10) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            {
                // The inner block ends the canvas before the image is compared, so nothing is
                // still painting on it then.
                TBitmap_Canvas canvas(&image);
                canvas.SetFont("Liberation Sans", 8, 0, 0);
                const TControlColors colours = ControlColors(palette);
                DrawInstrumentRows(canvas, colours, *style, StyleRowColumnsDialog, width);
                // The second column set starts at row 5, directly under the five rows of the
                // first.
                for (int i = 0; i < int(style->Instruments.size()); ++i)
                    DrawStyleInstrumentRow(canvas, colours, style.get(), StyleRowColumnsMaker, i, i == SelectedInstrumentRow,
                                           InstrumentRowRect(i + 5, width));
            }
            const std::string name = std::string("style_instrument_rows_") + look + "_x" + std::to_string(ratio);
            EXPECT_TRUE(MatchesGoldenImage(image, SONAVIA_TEST_DATA "/" + name + ".png")) << name;
        }
    }
}

TEST(StyleInstrumentRow, FitTextToWidthCutsWholeCharactersAndAddsAPoint)
{
    TFixedMetricsRecording canvas(5, 10);
    struct Case {
        const char *text;
        int width;
        const char *fitted;
    };
    // At 5 units a character the point is not counted in the width: "Temp" takes 20 of 24 and the
    // point is added after it. The first character stays even at width 0, while an empty text gets
    // no point. The last case cuts between two one-byte characters.
    for (const Case &c : {Case{"Tempo", 25, "Tempo"}, Case{"Tempo", 24, "Temp."}, Case{"Tempo", 10, "Te."},
                          Case{"Tempo", 0, "T."}, Case{"", 0, ""}, Case{"\xe4\xf6", 5, "\xe4."}})
        EXPECT_EQ(FitTextToWidth(c.text, c.width, canvas), c.fitted) << c.text << " in " << c.width;
}
