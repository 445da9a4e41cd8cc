// The bar ruler: what it draws at each zoom in both hosts, clicks and
// dragged ranges through real pointer events, and following the play position.
#include "seqfixture.h"
#include "sequencer/barroll.h"

#include "foundation/tickresolution.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/golden.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

using namespace seqtest;

namespace {

// Stores the host callbacks as text in call order, so one vector comparison checks which calls
// came, with what arguments, how often and in what order. Nothing empties the list by itself; a
// test that goes on to a second gesture clears it first.
class TRulerLog : public TBarRollHost {
public:
    std::vector<std::string> Calls;
    void RulerClicked(int32_t tick) override { Calls.push_back("Clicked " + std::to_string(tick)); }
    void RulerRangeChanged(int32_t s, int32_t e) override
    {
        Calls.push_back("Range " + std::to_string(s) + " " + std::to_string(e));
    }
    void ShowMarkerMenu(int32_t x, int32_t y) override
    {
        Calls.push_back("MarkerMenu " + std::to_string(x) + " " + std::to_string(y));
    }
    void RulerDoubleClick(int32_t x, int32_t y) override
    {
        Calls.push_back("DoubleClick " + std::to_string(x) + " " + std::to_string(y));
    }
    void WOXFarbverlaufClick() override { Calls.push_back("Active"); }
};

class BarRollTest : public ::testing::Test {
protected:
    // The resolution is shared state outside the fixture. Setting it before and after the test
    // keeps a changed value from reaching a neighbour, and 96 matches the value the songs here are
    // built with.
    void SetUp() override { TickerResolution.SetPPQ(96); }
    void TearDown() override { TickerResolution.SetPPQ(96); }

    // A ruler of the width on the host, showing the song at pixels per quarter.
    std::unique_ptr<TBarRoll> Ruler(QWidget &host, TTapeSong &song, double pixelsPerQuarter, uint8_t kind,
                                    int width = 800)
    {
        // The ruler is a child widget of the host and also owned by the pointer returned. It must
        // go before the host, or the host would delete it a second time; the tests ensure this by
        // declaring the host first.
        auto ruler = std::make_unique<TBarRoll>(&host);
        ruler->setGeometry(0, 0, width, TBarRoll::RulerHeight);
        ruler->SetHost(&log_, kind);
        // The ruler takes ticks per pixel, so the zoom is inverted here: 96 ticks a quarter at 16
        // pixels a quarter gives 6.
        ruler->SetSongAndPart(&song, nullptr, song.ppQTickerRes / pixelsPerQuarter);
        ruler->show();
        return ruler;
    }

    // GoogleTest builds a new fixture for each test, so the log starts empty. As a member it
    // outlives the rulers local to a test body that keep reporting to it.
    TRulerLog log_;
};

// Pixels per quarter; at 96 ticks a quarter they come to 96, 24, 6 and 1.92 ticks a pixel.
const double Zooms[] = {1, 4, 16, 50};

// Paints the whole ruler into a canvas that writes down the drawing calls, so tests can search for
// entries such as "LineTo 40,8 -> 40,11" instead of comparing pixels.
std::string Recorded(TBarRoll &ruler)
{
    TRecording_Canvas canvas;
    ruler.PaintAll(canvas);
    return canvas.Text();
}

QImage Painted(TBarRoll &ruler, double ratio)
{
    // The image has ratio times the pixels in both directions, while the device pixel ratio set
    // next lets the ruler go on painting in its own coordinates.
    QImage image(QSize(ruler.width(), ruler.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    TBitmap_Canvas canvas(&image);
    ruler.PaintAll(canvas);
    // The canvas works on the local image through a pointer, so painting is ended before that
    // image is handed back.
    canvas.EndPaint();
    return image;
}

}  // namespace

TEST_F(BarRollTest, DrawsBarsSignaturesMarksAndMarkersAtEachZoom)
{
    for (const auto &[kind, name] : {std::pair{TBarRoll::SequencerHost, "sequencer"},
                                    std::pair{TBarRoll::NoteEditorHost, "noteeditor"}}) {
        THost host;
        auto song = MarkSong(96);
        std::string all;
        for (double zoom : Zooms) {
            auto ruler = Ruler(host, *song, zoom, kind);
            ruler->SetSelection(BarTick(*song, 2), BarTick(*song, 3));
            // 48 ticks is half a quarter, which puts the play position between two beats rather
            // than on a bar line.
            ruler->SetPlayPosition(BarTick(*song, 4) + 48);
            // The four zooms go into one text for the host kind, with a heading before each, so a
            // difference in the golden file can be traced to its zoom.
            all += "# " + std::to_string(int(zoom)) + " pixels per quarter\n" + Recorded(*ruler);
        }
        EXPECT_TRUE(MatchesGoldenText(all, SONAVIA_TEST_DATA "/ruler_" + std::string(name) + ".txt"));
    }
}

TEST_F(BarRollTest, PicturesToLookAt)
{
    // The test asserts nothing; it exists to write files, so it is skipped when no folder is set.
    if (!WritingPictures())
        GTEST_SKIP() << "SONAVIA_PNG_DIR names no folder for the pictures";
    for (bool dark : {false, true}) {
        for (double ratio : {1.0, 2.0}) {
            for (uint8_t kind : {TBarRoll::SequencerHost, TBarRoll::NoteEditorHost}) {
                THost host(dark);
                auto song = MarkSong(96);
                // Four strips under one another, one for each entry of Zooms, with 6 lines of
                // background below each. The 4 must grow with that array, or the copy below would
                // run past the last line of the sheet.
                QImage sheet(QSize(800, 4 * (TBarRoll::RulerHeight + 6)) * ratio, QImage::Format_ARGB32_Premultiplied);
                sheet.fill(dark ? Qt::black : Qt::white);
                int row = 0;
                for (double zoom : Zooms) {
                    auto ruler = Ruler(host, *song, zoom, kind);
                    ruler->SetSelection(BarTick(*song, 2), BarTick(*song, 3));
                    ruler->SetPlayPosition(BarTick(*song, 4) + 48);
                    const QImage one = Painted(*ruler, ratio);
                    // Both images are 800 times ratio pixels wide and share a format, so a whole
                    // line can be copied as bytes. The copy counts device pixels, which is why row
                    // advances by the scaled height.
                    for (int y = 0; y < one.height(); ++y)
                        std::memcpy(sheet.scanLine(row + y), one.constScanLine(y), size_t(one.bytesPerLine()));
                    row += int((TBarRoll::RulerHeight + 6) * ratio);
                }
                WritePicture(sheet, std::string("ruler_") + (kind == TBarRoll::SequencerHost ? "seq" : "note") +
                                        (dark ? "_dark" : "_light") + (ratio > 1 ? "_x2" : "_x1"));
            }
        }
    }
}

TEST_F(BarRollTest, BarsTwentyPixelsWideAreNumberedEveryFourth)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    auto ruler = Ruler(host, *song, 5, TBarRoll::NoteEditorHost, 200);   // 384 ticks a bar, 20 pixels
    const std::string text = Recorded(*ruler);
    // Bars 1, 5 and 9 start at 0, 80 and 160 and carry numbers. Between them bar 3 at 40 and bar 7
    // at 120 get the long tick, bars 2 and 4 at 20 and 60 the short one. The quotes keep a digit
    // inside a coordinate from matching.
    for (const char *expected : {"\"1\"", "\"5\"", "\"9\"", "LineTo 40,8 -> 40,11", "LineTo 120,8 -> 120,11",
                                 "LineTo 20,10 -> 20,11", "LineTo 60,10 -> 60,11"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    for (const char *absent : {"\"2\"", "\"3\"", "LineTo 80,"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

TEST_F(BarRollTest, ASixEightBarOfTheNoteEditorHasFiveBeatTicksTheThirdLong)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(6, 8));
    auto ruler = Ruler(host, *song, 24, TBarRoll::NoteEditorHost, 80);   // 4 ticks a pixel, 72 pixels a bar
    const std::string text = Recorded(*ruler);
    // An eighth is 48 ticks, so 12 pixels. The tick at 36 marks the middle of the bar and starts
    // at 8 instead of 10.
    for (const char *expected : {"LineTo 12,10 -> 12,11", "LineTo 24,10 -> 24,11", "LineTo 36,8 -> 36,11",
                                 "LineTo 48,10 -> 48,11", "LineTo 60,10 -> 60,11"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The next bar starts at 72, still inside the 80 pixels, and must not get a beat tick.
    EXPECT_EQ(text.find("LineTo 72,"), std::string::npos) << text;
}

TEST_F(BarRollTest, AtAQuarterAPixelSignaturesAreNotWrittenButTheirLinesAre)
{
    THost host;
    auto song = MarkSong(96);
    auto ruler = Ruler(host, *song, 1, TBarRoll::SequencerHost);
    const std::string text = Recorded(*ruler);
    EXPECT_EQ(ruler->DetailLevel, 0);
    EXPECT_EQ(text.find("\"3/4\""), std::string::npos);
    const int32_t x = BarTick(*song, 5) / 96;   // a pixel a quarter
    EXPECT_NE(text.find("LineTo " + std::to_string(x) + ",21 -> " + std::to_string(x) + ",37"), std::string::npos)
        << text;
    // The same song at a closer zoom does show the text, which proves that its absence above comes
    // from the zoom and not from the song.
    auto closer = Ruler(host, *song, 16, TBarRoll::SequencerHost);
    EXPECT_NE(Recorded(*closer).find("\"3/4\""), std::string::npos);
}

TEST_F(BarRollTest, AClickPlacesThePositionOnTheBeatOfThePressPoint)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    auto ruler = Ruler(host, *song, 16, TBarRoll::SequencerHost);   // 6 ticks a pixel
    Press(*ruler, QPoint(29, 20));   // tick 174, nearest beat 192
    // Two pixels of movement must still count as a click, and the tick reported is that of the
    // press.
    Move(*ruler, QPoint(31, 22));
    Release(*ruler, QPoint(31, 22));
    EXPECT_EQ(log_.Calls, (std::vector<std::string>{"Clicked 192", "Active"}));
    EXPECT_EQ(ruler->CursorTick, 192);
    EXPECT_EQ(ruler->LastDragMode(), dmPress);
    // With Ctrl held at the press, nothing snaps.
    log_.Calls.clear();
    Press(*ruler, QPoint(29, 20), Qt::LeftButton, Qt::ControlModifier);
    Release(*ruler, QPoint(29, 20), Qt::LeftButton, Qt::ControlModifier);
    // 29 pixels times 6 ticks, passed on unrounded.
    EXPECT_EQ(log_.Calls.front(), "Clicked 174");
}

TEST_F(BarRollTest, DraggedRangesAndTheirFeedback)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    // 96 / 7 ticks a pixel: beat columns are not whole, the range keeps the beats.
    auto ruler = Ruler(host, *song, 7, TBarRoll::SequencerHost);
    Press(*ruler, QPoint(13, 20));   // tick 178, beat 192
    Move(*ruler, QPoint(20, 20));
    Move(*ruler, QPoint(48, 20));
    ASSERT_TRUE(ruler->HasOverlay(TOverlayKind::DragFeedback));
    Move(*ruler, QPoint(57, 20));    // tick 782, beat 768
    Release(*ruler, QPoint(57, 20));
    // The host hears of the range once, after the release, although the pointer moved three times.
    EXPECT_EQ(log_.Calls, (std::vector<std::string>{"Range 192 768", "Active"}));
    EXPECT_EQ(ruler->SelStart, 192);
    EXPECT_EQ(ruler->SelEnd, 768);
    EXPECT_FALSE(ruler->HasOverlay(TOverlayKind::DragFeedback));
    // An assertion that stops the test, because the next line indexes the first overlay.
    ASSERT_TRUE(ruler->HasOverlay(TOverlayKind::Range));
    // The edges come from the snapped ticks, not from the pointer at 13 and 57: 192 * 7 / 96 is 14
    // and 768 * 7 / 96 is 56.
    EXPECT_EQ(ruler->Overlay()[0].Rects[0], (TRect{14, 0, 56, TBarRoll::RulerHeight}));

    // A drag from right to left drops it and says so once.
    log_.Calls.clear();
    Press(*ruler, QPoint(50, 20));
    Move(*ruler, QPoint(40, 20));
    Move(*ruler, QPoint(20, 20));
    Release(*ruler, QPoint(20, 20));
    // -1 stands for no range, since 0 is a valid tick, the start of bar 1.
    EXPECT_EQ(log_.Calls, (std::vector<std::string>{"Range -1 -1", "Active"}));
    EXPECT_EQ(ruler->SelStart, -1);
    EXPECT_TRUE(ruler->Overlay().empty());
    // Without a range, nothing to tell.
    log_.Calls.clear();
    Press(*ruler, QPoint(50, 20));
    Move(*ruler, QPoint(40, 20));
    Move(*ruler, QPoint(20, 20));
    Release(*ruler, QPoint(20, 20));
    EXPECT_EQ(log_.Calls, (std::vector<std::string>{"Active"}));
}

TEST_F(BarRollTest, TheRightButtonAndTheDoubleClickGoToTheHost)
{
    THost host;
    auto song = MarkSong(96);
    auto ruler = Ruler(host, *song, 4, TBarRoll::SequencerHost);
    Press(*ruler, QPoint(30, 30), Qt::RightButton);
    Release(*ruler, QPoint(30, 30), Qt::RightButton);
    DoubleClick(*ruler, QPoint(40, 5));
    Release(*ruler, QPoint(40, 5));
    // The positions arrive as pixels, unsnapped. The release after the double click adds no
    // "Clicked" entry.
    EXPECT_EQ(log_.Calls, (std::vector<std::string>{"MarkerMenu 30 30", "Active", "DoubleClick 40 5", "Active"}));
    log_.Calls.clear();
    // The same ruler is switched to the other host kind, where the right button opens no marker
    // menu but still reports "Active".
    ruler->SetHost(&log_, TBarRoll::NoteEditorHost);
    Press(*ruler, QPoint(30, 30), Qt::RightButton);
    Release(*ruler, QPoint(30, 30), Qt::RightButton);
    EXPECT_EQ(log_.Calls, (std::vector<std::string>{"Active"}));
}

TEST_F(BarRollTest, FollowingThePlayPosition)
{
    THost host;
    auto song = PlainSong(96, MakeFieldStyle(4, 4));
    auto ruler = Ruler(host, *song, 4, TBarRoll::SequencerHost, 400);   // 16 pixels a bar, 25 bars
    // Bar 10 starts at tick 9 * 384, because bars count from 1, and the window reaches to bar 34.
    ruler->SetStartBar(10);
    const int32_t bar = 384;
    struct {
        const char *Name;
        int32_t Tick;
        int32_t Step;
        // Expected is the bar the window should start with, 0 meaning that it can stay. Tick 33 *
        // 384 + 10 lies in bar 34, the last one shown: step 16 gives 26, step 30 gives 11.
        int32_t Expected;
    } const cases[] = {
        {"inside the window", 12 * bar, 16, 0},
        {"near the right edge: a page on", 9 * bar + 24 * bar + 10, 16, 26},
        {"near the right edge, few bars shown: one bar on", 9 * bar + 24 * bar + 10, 30, 11},
        {"far right: straight to its bar", 200 * bar + 5, 16, 201},
        {"left of the window, in the last beat of the bar before: that bar", 9 * bar - 10, 16, 9},
        {"far left", 2 * bar, 16, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one ruler and all assume a start at bar 10, so the call must return the
        // new bar without scrolling to it.
        EXPECT_EQ(ruler->FollowPlayStep(c.Tick, c.Step), c.Expected);
    }
    // The note editor's way: a cursor left of the window shows its own bar.
    EXPECT_EQ(ruler->FollowPlay(9 * bar - 10, true), 9);
    EXPECT_EQ(ruler->FollowPlay(12 * bar, true), 0);
}

TEST_F(BarRollTest, AScrolledPictureEqualsOneDrawnAfresh)
{
    THost host;
    auto song = MarkSong(96);
    auto ruler = Ruler(host, *song, 4, TBarRoll::SequencerHost);
    // Paints once first, so that there is a picture to shift when the first scroll comes.
    ruler->grab();
    // Single steps back, longer jumps both ways and a repeated bar, which must leave the picture
    // as it is.
    for (int32_t bar : {3, 2, 10, 9, 9, 1, 12}) {
        SCOPED_TRACE(bar);
        // Read before the scroll, so that painting done by SetStartBar counts as well as that done
        // by the grab.
        const int before = ruler->PictureRenders();
        ruler->SetStartBar(bar);
        const QImage scrolled = ruler->grab().toImage();
        // A new ruler has no earlier picture to reuse, so its image is the reference for the
        // shifted one.
        auto fresh = Ruler(host, *song, 4, TBarRoll::SequencerHost);
        fresh->SetStartBar(bar);
        const QImage drawn = fresh->grab().toImage();
        EXPECT_TRUE(scrolled == drawn);
        // Shifted: at most the uncovered strip and the edges are painted.
        EXPECT_LE(ruler->PictureRenders() - before, 2);
    }
}
