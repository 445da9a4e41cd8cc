#include "render/cleffigures.h"

#include <gtest/gtest.h>

TEST(ClefOctaveFigure, StaffTypesPlaceTheirFigureFromTheClefPoint)
{
    const struct {
        uint8_t staffType;
        double zoom;
        uint8_t glyph;
        int32_t x, y;
    } cases[] = {
        // Clef at x = 100 on a staff whose top line is y = 1000: the clef
        // glyph stands at x + 14, the reference t at y + 120.
        {3, 1.0, '>', 132, 1131},   // treble, octave below: (x' + 18, t + 11)
        {4, 1.0, '>', 140, 966},    // treble, octave above: (x' + 26, t - 154)
        {13, 1.0, '|', 126, 1131},  // double octave below
        {14, 1.0, '|', 134, 966},   // double octave above
        {5, 1.0, '>', 132, 1099},   // bass, octave below: under the bottom line, t - 21
        // Each offset is rounded on its own, halves to even.
        {3, 1.5, '>', 148, 1196},   // x' = 121, t = 1180; 16.5 gives 16
        {5, 1.5, '>', 148, 1148},   // -31.5 gives -32
        {4, 0.5, '>', 120, 983},    // x' = 107, t = 1060
    };
    for (const auto &c : cases) {
        const TClefFigure figure = ClefOctaveFigure(c.staffType, 100, 1000, c.zoom);
        EXPECT_EQ(figure.Glyph, c.glyph) << int(c.staffType) << " at zoom " << c.zoom;
        EXPECT_EQ(figure.X, c.x) << int(c.staffType) << " at zoom " << c.zoom;
        EXPECT_EQ(figure.Y, c.y) << int(c.staffType) << " at zoom " << c.zoom;
    }
}

TEST(ClefOctaveFigure, ClefsWithoutAnOctaveHaveNoFigure)
{
    for (int staffType : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 15, 16, 255})
        EXPECT_EQ(ClefOctaveFigure(uint8_t(staffType), 100, 1000, 1.0).Glyph, 0) << staffType;
}
