// The button lookups of the accordion tablature, the edits that move a note
// to another button, the bass labels and the layout preview.
#include "foundation/errors.h"
#include "notation/harmonicalibrary.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

std::string ButtonSourceData(const char *name)
{
    return std::string(SONAVIA_TEST_DATA) + "/../../../data/" + name;
}

// Two rows of a small C/F layout from button 3 on.
THarmonicaLayout SmallLayout()
{
    THarmonicaLayout h("Small");
    h.nDiskantRow = 2;
    const int push1[] = {60, 64, 67, 72}, pull1[] = {62, 65, 69, 71};
    const int push2[] = {65, 69, 72, 77}, pull2[] = {67, 70, 74, 76};
    for (int i = 0; i < 4; ++i) {
        h.Push(1, 3 + i) = push1[i];
        h.Pull(1, 3 + i) = pull1[i];
        h.Push(2, 3 + i) = push2[i];
        h.Pull(2, 3 + i) = pull2[i];
    }
    h.UpdateRowBounds();
    return h;
}

}  // namespace

TEST(HarmonicaButtons, EveryButtonOfTheShippedLayoutsLooksUpBothWays)
{
    THarmonicaLibrary library(ButtonSourceData("HarmonicaMap.ini"));
    int checked = 0;
    for (int i = 0; i < library.Count(); ++i) {
        const THarmonicaLayout &h = *library.GetLayout(i);
        for (int r = 1; r <= h.nDiskantRow; ++r)
            for (int b = 1; b <= 16; ++b)
                for (bool push : {true, false}) {
                    const int pitch = push ? h.Push(r, b) : h.Pull(r, b);
                    if (pitch == 0)
                        continue;
                    // Button to pitch: its tablature position in its row gives its pitch.
                    int row = r - 1;
                    uint8_t key = 0;
                    EXPECT_EQ(h.ButtonToPitch(TabPosition(r, b), row, false, push, key), pitch);
                    EXPECT_EQ(row, r - 1);
                    EXPECT_EQ(key, h.Velocitybase - 2 * (r - 1) - (push ? 1 : 0));
                    bool keyPush = false;
                    int keyRow = -1;
                    h.ControlKeyToRow(key, keyPush, keyRow);
                    if (r <= 4) {
                        EXPECT_EQ(keyRow, r - 1);
                        EXPECT_EQ(keyPush, push);
                    }
                    // Pitch to button: searched in the note's row first, the
                    // first button of that row with the pitch, the same direction.
                    int first = 1;
                    while ((push ? h.Push(r, first) : h.Pull(r, first)) != pitch)
                        ++first;
                    row = r - 1;
                    int marking = -1;
                    bool direction = push;
                    const uint8_t position = h.PitchToButton(pitch, row, marking, direction);
                    EXPECT_EQ(position, TabPosition(r, first)) << h.Name << " " << r << "/" << b;
                    EXPECT_EQ(row, r - 1);
                    EXPECT_EQ(direction, push);
                    constexpr int markings[5] = {0, 0, 2, 1, 4};
                    EXPECT_EQ(marking, markings[r - 1]);
                    int hint = r;
                    EXPECT_EQ(h.PositionToPitch(hint, position, push), pitch);
                    EXPECT_EQ(hint, r);
                    ++checked;
                }
    }
    EXPECT_GT(checked, 300);
}

TEST(HarmonicaButtons, PitchLookupsAndTheirDirections)
{
    const THarmonicaLayout h = SmallLayout();
    int row = 0;
    // 62 sounds only on pull: a push-first search finds it with the flag switched.
    bool push = true;
    EXPECT_EQ(h.PitchToPosition(62, row, push, true), TabPosition(1, 3));
    EXPECT_FALSE(push);
    row = 1;
    int marking = -1;
    push = true;
    EXPECT_EQ(h.PitchToButton(70, row, marking, push), TabPosition(2, 4));
    EXPECT_FALSE(push);
    EXPECT_EQ(row, 1);
    // No such button: 255, marking 4 push-first and 0 pull-first.
    push = true;
    EXPECT_EQ(h.PitchToButton(30, row, marking, push), NoHarmonicaButton);
    EXPECT_EQ(marking, 4);
    push = false;
    EXPECT_EQ(h.PitchToButton(30, row, marking, push), NoHarmonicaButton);
    EXPECT_EQ(marking, 0);
    EXPECT_EQ(h.PitchToButton(128, row, marking, push), NoHarmonicaButton);
    EXPECT_EQ(marking, 4);
    // Positions outside 0..127 give 0; a pull search that fails is repeated from row 1.
    uint8_t key = 0;
    row = 0;
    EXPECT_EQ(h.ButtonToPitch(200, row, false, true, key), 0);
    row = 1;
    EXPECT_EQ(h.ButtonToPitch(TabPosition(1, 4), row, false, false, key), 65);
    EXPECT_EQ(row, 0);
    row = 0;
    EXPECT_EQ(h.ButtonToPitch(TabPosition(2, 5), row, true, true, key), 72);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(key, 97);
    EXPECT_TRUE(h.NthButtonIs(1, 64, 2, true));
    EXPECT_FALSE(h.NthButtonIs(1, 64, 1, true));
    int hint = 6;
    EXPECT_THROW(h.PositionToPitch(hint, 60, true), ERangeError);
}

TEST(HarmonicaButtons, SpecialHeadsMarkTheFirstTwoButtonsOfRowOne)
{
    THarmonicaLayout h = SmallLayout();
    h.ShowSpezHeader = true;
    std::pair<int, int> cases[] = {{60, 13}, {64, 6}, {67, 0}};
    for (auto [pitch, expected] : cases) {
        int row = 0, marking = -1;
        bool push = true;
        h.PitchToButton(pitch, row, marking, push);
        EXPECT_EQ(marking, expected) << pitch;
    }
}

TEST(HarmonicaButtons, StepsAndTablatureEdits)
{
    const THarmonicaLayout h = SmallLayout();
    int row = 0;
    // Neighbouring buttons of one row: 2; the staggered button of the next row: 1 or -1.
    EXPECT_EQ(h.ButtonStep(60, 64, true, 0, row), 2);
    EXPECT_EQ(row, 0);
    row = 1;
    EXPECT_EQ(h.ButtonStep(60, 65, true, 0, row), 1);
    EXPECT_EQ(row, 1);
    row = 0;
    EXPECT_EQ(h.ButtonStep(69, 64, true, 1, row), -1);
    row = 0;
    EXPECT_EQ(h.ButtonStep(61, 64, true, 0, row), 0);

    // One step up from C (position 55) is the next position of the row (59).
    int pitch = 60;
    bool push = true;
    row = 0;
    h.ShiftButton(2, pitch, push, row);
    EXPECT_EQ(pitch, 64);
    // From the top button of a row there is no button further up: the note stays.
    pitch = 72;
    row = 0;
    h.ShiftButton(2, pitch, push, row);
    EXPECT_EQ(pitch, 72);

    // Rows 1 and 2 share no tablature position: moving between them keeps the
    // note; row 3 holds the position of row 1's next button.
    pitch = 64;
    h.MoveToRow(pitch, 0, true, 1);
    EXPECT_EQ(pitch, 64);
    THarmonicaLayout three = h;
    three.nDiskantRow = 3;
    three.Push(3, 3) = 70;
    pitch = 64;
    three.MoveToRow(pitch, 0, true, 2);
    EXPECT_EQ(pitch, 70);
    pitch = 60;
    three.MoveToRow(pitch, 0, true, 2);
    EXPECT_EQ(pitch, 60);
    pitch = 64;
    push = true;
    h.SwitchDirection(pitch, 0, false, push);
    EXPECT_EQ(pitch, 65);
    EXPECT_FALSE(push);
    row = 5;
    push = true;
    h.FindDirection(74, row, false, push);
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(push);
    row = 0;
    h.NextRowWithPitch(72, row, true);
    EXPECT_EQ(row, 1);
    row = 1;
    h.NextRowWithPitch(60, row, true);
    EXPECT_EQ(row, 1);
}

TEST(HarmonicaButtons, BassLabelsAndKeys)
{
    THarmonicaLibrary library(ButtonSourceData("HarmonicaMap.ini"));
    const THarmonicaLayout &h = *library.GetLayout(0);
    const uint8_t v = h.Velocitybase;
    std::string text;
    // The bass G (43) of row 1, by pitch and by its button place.
    h.BassButtonText(43, uint8_t(v - 4), text, 0);
    EXPECT_EQ(text, "G");
    h.BassButtonText(0, uint8_t(v - 4), text, 20 - 8 + 4);
    EXPECT_EQ(text, "C");
    h.BassButtonText(99, uint8_t(v - 4), text, 0);
    EXPECT_EQ(text, "X");
    h.BassButtonTextPlus(58, uint8_t(v - 5), text);
    EXPECT_EQ(text, "b");
    h.BassButtonTextPlus(59, uint8_t(v - 5), text);
    EXPECT_EQ(text, "e");   // g of row 1 and e of row 2 hold it: the last row wins
    h.BassButtonTextPlus(99, uint8_t(v - 5), text);
    EXPECT_EQ(text, "x");
    h.ChordButtonText(57, uint8_t(v - 5), text, 60);
    EXPECT_EQ(text, "a");
    h.ChordButtonText(57, uint8_t(v - 5), text, 57);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(ShiftedKeyChar(51), '*');
    EXPECT_EQ(ShiftedKeyChar(50), '"');
    EXPECT_EQ(ShiftedKeyChar(189), '_');
    EXPECT_EQ(ShiftedKeyChar(65), 'A');

    int row = 0, marking = 0;
    bool push = true;
    uint8_t key = 0;
    EXPECT_EQ(HarmonicaButtonForPitch(nullptr, 61, row, marking, push), 61);
    EXPECT_EQ(HarmonicaPositionForPitch(nullptr, 59, row, false, true, key), 59);
    EXPECT_EQ(HarmonicaButtonForPitch(&h, 55, row, marking, push), h.PitchToButton(55, row, marking, push));
}

TEST(HarmonicaPreview, ShippedLayoutsMatchTheGoldenRecordingAndImage)
{
    THarmonicaLibrary library(ButtonSourceData("HarmonicaMap.ini"));
    TRecording_Canvas canvas;
    for (int i : {0, 3})
        for (bool downwards : {true, false}) {
            canvas.Note(library.GetLayout(i)->Name + (downwards ? ", downwards" : ", upwards"));
            library.GetLayout(i)->DrawPreview(canvas, 1, downwards);
        }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/harmonica_preview.txt"));

    ASSERT_TRUE(RegisterTestFonts());
    QImage sheet = ImageAtDpi(4 * 200, 240, 96);
    {
        TBitmap_Canvas bitmap(&sheet);
        int column = 0;
        for (int i : {0, 3})
            for (bool downwards : {true, false}) {
                QImage cell = ImageAtDpi(200, 240, 96);
                {
                    TBitmap_Canvas cellCanvas(&cell);
                    cellCanvas.SetPen(1, psSolid, 0x000000);
                    library.GetLayout(i)->DrawPreview(cellCanvas, 1, downwards);
                    cellCanvas.EndPaint();
                }
                bitmap.StretchDraw(TRect{column * 200, 0, column * 200 + 200, 240}, cell);
                ++column;
            }
        bitmap.EndPaint();
    }
    EXPECT_TRUE(MatchesGoldenImage(sheet, SONAVIA_TEST_DATA "/harmonica_preview.png"));
}
