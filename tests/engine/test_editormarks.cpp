/*
 * Paints range markers through the engine onto a recording canvas and checks the recorded
 * operations: the four kinds against a golden text, the marker's height against the bar number
 * height and the zoom, and unknown kinds for drawing nothing. Zoom and section settings are read
 * at painting time, so each test sets them before it paints. One painting helper serves both the
 * golden text and the optional picture.
 */
#include "linesfixture.h"

#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace linesfixture;

namespace {

const char *const OneBar = R"(
    time 4/4
    track 2: C5 w
)";

// The markers of the four kinds at the staff's top line, at two zooms.
void PaintMarkers(TScoreBase &engine, TWOX_Canvas &canvas)
{
    // The step grows with the zoom to keep the markers apart: x runs 40, 120, 200, 280 at zoom 1,
    // then 360, 520, 680, 840 at zoom 2.
    int32_t x = 40;
    for (double zoom : {1.0, 2.0}) {
        engine.Zoom = zoom;
        for (uint8_t kind : {0, 1, 2, 3}) {
            engine.PaintRangeMarker(canvas, x, int32_t(100 * zoom), kind);
            x += int32_t(80 * zoom);
        }
    }
    engine.Zoom = 1.0;
}

} // namespace

TEST(EditorMarks, TheFourRangeMarkers)
{
    TLineScore s = MakeLineScore(OneBar);
    TRecording_Canvas canvas;
    PaintMarkers(*s.Engine, canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/lines_rangemarkers.txt"));
    // Outline and fill of every marker; pen and brush colour back to black.
    for (const TRecordedOperation &op : canvas.Operations()) {
        EXPECT_NE(op.Line.find("pen=1,solid,$0000FF"), std::string::npos) << op.Line;
        EXPECT_NE(op.Line.find("brush=solid,$C0C0C0"), std::string::npos) << op.Line;
    }
    EXPECT_EQ(canvas.PenColor(), 0u);
    EXPECT_EQ(canvas.BrushColor(), 0u);

    // The picture is for looking at only and is written when the variable names a folder; the
    // checks above do not depend on it.
    if (const char *folder = std::getenv("SONAVIA_LINE_PICTURES"); folder && *folder) {
        QImage image = ImageAtDpi(720, 140, 96);
        {
            // The canvas paints into the image, so its block ends before the image is saved.
            TBitmap_Canvas bitmap(&image);
            for (int l = 0; l < 5; ++l)
                bitmap.DrawLine(0, 100 + 20 * l, 320, 100 + 20 * l, 0);
            PaintMarkers(*s.Engine, bitmap);
            bitmap.EndPaint();
        }
        QDir().mkpath(folder);
        image.save(QString::fromLocal8Bit(folder) + "/rangemarkers_96.png");
    }
}

TEST(EditorMarks, TheMarkerIsAsHighAsTheBarNumbers)
{
    struct TCase {
        int32_t NumberHeight;
        double Zoom;
        int32_t Height;
    };
    // Up to a number height of 18 the marker is 40 high times the zoom; from 19 on it is the
    // number height plus 30, each scaled and rounded by itself. At 1.5, 19 gives 28.5, rounded to
    // the even 28, plus 45.
    const TCase cases[] = {
        {0, 1.0, 40}, {18, 1.0, 40}, {19, 1.0, 49}, {30, 1.0, 60}, {18, 1.5, 60}, {19, 1.5, 28 + 45},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.NumberHeight << " at " << c.Zoom);
        TLineScore s = MakeLineScore(OneBar);
        s.Section().TNrHigh = c.NumberHeight;
        s.Engine->Zoom = c.Zoom;
        TRecording_Canvas canvas;
        // The start marker: its top edge is the height above the base.
        s.Engine->PaintRangeMarker(canvas, 10, 200, 0);
        ASSERT_EQ(canvas.Operations().size(), 1u);
        const int32_t a = int32_t(std::nearbyint(30 * c.Zoom));
        // For height 49 at zoom 1 this reads "Polygon 40,200 40,151 10,176": the tip lies at half
        // the height, and 49 / 2 drops its fraction to 24.
        const std::string expected = "Polygon " + std::to_string(10 + a) + ",200 " + std::to_string(10 + a) + "," +
                                     std::to_string(200 - c.Height) + " 10," + std::to_string(200 - c.Height / 2);
        // Only the start of the line is compared, which leaves pen and brush to the golden text.
        EXPECT_EQ(canvas.Operations()[0].Line.substr(0, expected.size()), expected);
    }
}

// Kind 4 is the first past the known ones and 255 the largest a byte holds.
TEST(EditorMarks, AnUnknownMarkerKindDrawsNothing)
{
    TLineScore s = MakeLineScore(OneBar);
    TRecording_Canvas canvas;
    s.Engine->PaintRangeMarker(canvas, 10, 100, 4);
    s.Engine->PaintRangeMarker(canvas, 10, 100, 255);
    EXPECT_TRUE(canvas.Operations().empty());
}
