// Free drawing objects: boxes, hit tests, pictures, stored forms and wrapping.
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "layout/freedraw.h"
#include "platform/canvas/pagepicture.h"
#include "support/fixedmetrics.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const std::string Data = SONAVIA_TEST_DATA;

std::unique_ptr<TFreeDrawPaintBoxObject> Box(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return std::make_unique<TFreeDrawPaintBoxObject>(x, y, w, h, "");
}

// One object of every kind with values away from their defaults.
std::unique_ptr<TFreeDrawList> EveryKind()
{
    auto list = std::make_unique<TFreeDrawList>();
    list->Add(std::make_unique<TFreeDrawMainObject>(1, 2, 3, 4, "plain"));
    auto text = std::make_unique<TFreeDrawTextObject>(100, 200, 900, 0, "Zwei Worte\\#und mehr");
    text->SetFont("Liberation Serif", 14, 0x0000C0, 3);
    text->Font.Adjust = 1;
    list->Add(std::move(text));
    auto box = Box(-50, 70, 300, 120);
    box->SetStyle(0x00FF00, 0xFF0000, false, 0x123456, 35);
    list->Add(std::move(box));
    list->Add(std::make_unique<TFreeDrawPictureObject>(10, 20, 250, 250, Data + "/picture.jpg"));
    auto percent = std::make_unique<TFreeDrawPictureObject>(30, 40, 0, 0, Data + "/picture.svg");
    percent->LoadSize(80);
    percent->Kind = fdPicturePercent;
    list->Add(std::move(percent));
    auto guitar = std::make_unique<TFreeDrawGuitarObject>(500, 600, 0, 0, std::string("G7\\#\x03\x01\x02", 7));
    guitar->s = 20;
    guitar->UpdateSize();
    list->Add(std::move(guitar));
    auto line = std::make_unique<TFreeDrawLineObject>(5, 6, 700, 0, "");
    line->FillC = 0xFF;
    line->FrameLine = 40;
    list->Add(std::move(line));
    return list;
}

std::vector<uint8_t> Binary(TFreeDrawList &list)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        list.WriteTo(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

std::unique_ptr<TFreeDrawList> FromBinary(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    auto list = TFreeDrawList::CreateFromReader(reader);
    EXPECT_TRUE(reader.AtEnd());
    return list;
}

std::vector<std::string> Text(const TFreeDrawList &list)
{
    std::vector<std::string> lines{"<FreeDrawList>"};
    list.WriteText(lines, "");
    lines.push_back(" </FreeDrawList>");
    return lines;
}

std::unique_ptr<TFreeDrawList> DrawingsFromText(const std::vector<std::string> &lines)
{
    auto list = std::make_unique<TFreeDrawList>();
    int index = 0;
    list->ReadText(lines, index, " </FreeDrawList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    return list;
}

}  // namespace

TEST(FreeDrawList, FindAtHitsEdgesAndPrefersTheLaterObject)
{
    TFreeDrawList list;
    list.Add(Box(100, 100, 50, 40));
    list.Add(Box(130, 120, 50, 40));
    EXPECT_EQ(list.FindAt(150, 140), list.Object(1));   // both hold it: the later wins
    EXPECT_EQ(list.FindAt(100, 100), list.Object(0));   // top-left corner
    EXPECT_EQ(list.FindAt(150, 110), list.Object(0));   // right edge of the first
    EXPECT_EQ(list.FindAt(180, 160), list.Object(1));   // bottom-right corner
    EXPECT_EQ(list.FindAt(181, 160), nullptr);
    EXPECT_EQ(list.FindAt(99, 100), nullptr);
}

TEST(FreeDrawList, ObjectsInRectReturnsWhollyInsideObjectsLastFirst)
{
    TFreeDrawList list;
    list.Add(Box(10, 10, 20, 20));
    list.Add(Box(50, 10, 20, 20));
    list.Add(Box(90, 10, 20, 20));
    const auto found = list.ObjectsInRect(10, 10, 70, 30);   // edges included; the third sticks out
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], list.Object(1));
    EXPECT_EQ(found[1], list.Object(0));
    EXPECT_TRUE(list.ObjectsInRect(200, 200, 300, 300).empty());
    EXPECT_EQ(list.Count(), 3);
}

TEST(FreeDrawObject, NormalizeBoundsTurnsNegativeSizes)
{
    TFreeDrawMainObject object(100, 50, -40, -20, "");
    object.NormalizeBounds();
    EXPECT_EQ(object.x, 60);
    EXPECT_EQ(object.w, 40);
    EXPECT_EQ(object.y, 30);
    EXPECT_EQ(object.h, 20);
}

TEST(FreeDrawObject, GuitarBoxFollowsItsSize)
{
    TFreeDrawGuitarObject guitar(0, 0, 7, 7, "C\\");
    EXPECT_EQ(guitar.w, 200);
    EXPECT_EQ(guitar.h, 300);
    guitar.s = 20;
    guitar.UpdateSize();
    EXPECT_EQ(guitar.w, 300);
    EXPECT_EQ(guitar.h, 450);
    EXPECT_EQ(guitar.ChordPart(), "C");
    EXPECT_EQ(guitar.GripPart(), "");
    TFreeDrawGuitarObject plain(0, 0, 0, 0, "C");
    EXPECT_EQ(plain.ChordPart(), "");
    EXPECT_EQ(plain.GripPart(), "");
}

TEST(FreeDrawObject, ScaledBoundsKeepTheFixedCorner)
{
    TFreeDrawMainObject object(100, 200, 50, 40, "");
    const TRect moved = object.ScaledBounds(0, 0, 1.0, 1.0);
    EXPECT_EQ(moved, (TRect{100, 200, 150, 240}));
    const TRect grown = object.ScaledBounds(100, 200, 2.0, 0.5);
    EXPECT_EQ(grown, (TRect{100, 200, 200, 220}));
}

struct PictureFit {
    const char *file;
    int32_t w, h;
    int32_t fittedW, fittedH;
};

class PictureInsertion : public testing::TestWithParam<PictureFit> {};

TEST_P(PictureInsertion, KeepsProportionsAndNeverGrowsBeyondItsNaturalSize)
{
    const PictureFit &c = GetParam();
    TFreeDrawPictureObject picture(0, 0, c.w, c.h, Data + "/" + c.file);
    EXPECT_EQ(picture.Kind, fdPicture);
    EXPECT_EQ(picture.PicPercent, 100);
    EXPECT_EQ(picture.w, c.fittedW);
    EXPECT_EQ(picture.h, c.fittedH);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureInsertion,
    testing::Values(PictureFit{"picture.jpg", 250, 250, 250, 125},     // 500 x 250 natural, factors 2 and 1
                    PictureFit{"picture.jpg", 1000, 1000, 500, 250},   // already fits
                    PictureFit{"picture.jpg", 0, 0, 500, 250},
                    PictureFit{"picture.svg", 150, 1000, 150, 100},    // 300 x 200 natural
                    PictureFit{"picture.png", 100, 100, 100, 50},      // 200 x 100 natural
                    PictureFit{"picture.bmp", 0, 0, 150, 50},
                    PictureFit{"oldpicture.wmf", 0, 0, 480, 240},      // 96 x 48 pixels
                    PictureFit{"missing.png", 321, 123, 321, 123}));   // the requested size stays

TEST(FreeDrawObject, LoadSizeTakesAPercentageOfThePixelSize)
{
    TFreeDrawPictureObject picture(0, 0, 250, 250, Data + "/picture.jpg");
    picture.LoadSize(50);
    EXPECT_EQ(picture.w, 50);
    EXPECT_EQ(picture.h, 25);
    EXPECT_EQ(picture.PicPercent, 50);
    TFreeDrawPictureObject missing(0, 0, 10, 20, Data + "/missing.jpg");
    missing.LoadSize(50);
    EXPECT_EQ(missing.w, 10);
    EXPECT_EQ(missing.h, 20);
    EXPECT_EQ(missing.PicPercent, 100);
}

TEST(PagePicture, JpegDecodesThroughLibjpegAndDamagedDataGivesNothing)
{
    QFile file(QString::fromStdString(Data + "/picture.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage image = DecodeJpeg(bytes);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(100, 50));
    const QColor disc = image.pixelColor(70, 25);   // the red disc
    EXPECT_GT(disc.red(), 180);
    EXPECT_LT(disc.blue(), 90);
    EXPECT_TRUE(DecodeJpeg(QByteArray()).isNull());
    EXPECT_TRUE(DecodeJpeg(bytes.left(40)).isNull());
    EXPECT_TRUE(DecodeJpeg(QByteArray(500, '\x55')).isNull());
}

TEST(FreeDrawText, DefaultBoxWritesOnlyItsTagsAndNonZeroBoxLines)
{
    TFreeDrawList list;
    list.Add(Box(0, 30, 0, 40));
    std::vector<std::string> lines;
    list.WriteText(lines, "  ");
    const std::vector<std::string> expected = {"   <FreeDObj=2/>", "    y=30", "    h=40", "   </FreeDObj>"};
    EXPECT_EQ(lines, expected);
    std::vector<std::string> block{"<FreeDrawList>"};
    block.insert(block.end(), lines.begin(), lines.end());
    block.push_back(" </FreeDrawList>");
    auto back = DrawingsFromText(block);
    ASSERT_EQ(back->Count(), 1);
    const auto *box = dynamic_cast<TFreeDrawPaintBoxObject *>(back->Object(0));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->FillBox);
    EXPECT_EQ(box->FrameLine, 20);
    EXPECT_EQ(box->y, 30);
}

TEST(FreeDrawText, PlainObjectsTakeTwoBlanksAndAGripNameIsHashEncoded)
{
    TFreeDrawList list;
    list.Add(std::make_unique<TFreeDrawMainObject>(0, 0, 0, 0, ""));
    list.Add(std::make_unique<TFreeDrawGuitarObject>(0, 0, 0, 0, std::string("C\\%\x01", 4)));
    std::vector<std::string> lines;
    list.WriteText(lines, "");
    const std::vector<std::string> expected = {"  <FreeDObj=0/>", "  </FreeDObj>",      " <FreeDObj=4/>",
                                               "  Name='C\\#37#1'", "  w=200",            "  h=300",
                                               " </FreeDObj>"};
    EXPECT_EQ(lines, expected);
    lines.insert(lines.begin(), "<FreeDrawList>");
    lines.push_back(" </FreeDrawList>");
    auto back = DrawingsFromText(lines);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->Object(1)->Name, std::string("C\\%\x01", 4));
}

TEST(FreeDrawForms, EveryKindRoundTripsThroughTheBinaryForm)
{
    auto list = EveryKind();
    const std::vector<uint8_t> bytes = Binary(*list);
    auto back = FromBinary(bytes);
    EXPECT_TRUE(list->SameStoredData(*back));
    EXPECT_EQ(back->Object(4)->Kind, fdPicturePercent);
    EXPECT_EQ(back->PageIndex, 0);
    EXPECT_EQ(Binary(*back), bytes);
}

TEST(FreeDrawForms, EveryKindRoundTripsThroughTheTextForm)
{
    auto list = EveryKind();
    const std::vector<std::string> lines = Text(*list);
    auto back = DrawingsFromText(lines);
    EXPECT_TRUE(list->SameStoredData(*back));
    EXPECT_EQ(back->Object(4)->Kind, fdPicturePercent);
    EXPECT_EQ(Text(*back), lines);
}

TEST(FreeDrawForms, CopyKeepsEveryObjectAndTheTextLines)
{
    auto list = EveryKind();
    TFixedMetricsRecording canvas;
    static_cast<TFreeDrawTextObject *>(list->Object(1))->WrapText(canvas, false, 1.0);
    auto copy = TFreeDrawList::CreateCopy(*list);
    EXPECT_TRUE(list->SameStoredData(*copy));
    EXPECT_EQ(static_cast<TFreeDrawTextObject *>(copy->Object(1))->TextLines,
              static_cast<TFreeDrawTextObject *>(list->Object(1))->TextLines);
}

TEST(FreeDrawForms, AnUnknownKindStopsTheBinaryReadWithAReadError)
{
    TFreeDrawList list;
    list.Add(Box(1, 2, 3, 4));
    std::vector<uint8_t> bytes = Binary(list);
    bytes[6] = 9;   // the kind byte behind the three header words
    EXPECT_THROW(FromBinary(bytes), EReadError);
    bytes.resize(8);   // a list cut short
    bytes[6] = 2;
    EXPECT_THROW(FromBinary(bytes), SonaviaError);
}

TEST(FreeDrawForms, AnUnknownKindIsPassedOverInTheTextForm)
{
    const std::vector<std::string> lines = {"<FreeDrawList>", " <FreeDObj=9/>", "  x=5", " </FreeDObj>",
                                            " <FreeDObj=5/>", "  x=7", " </FreeDObj>", " </FreeDrawList>"};
    auto list = DrawingsFromText(lines);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Object(0)->Kind, fdLine);
    EXPECT_EQ(list->Object(0)->x, 7);
}

struct WrapCase {
    const char *text;
    int32_t width;   // page units; 10 per character at size 10
    std::vector<std::string> lines;
};

class TextWrapping : public testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapping, BreaksAtBlanksAndMarkers)
{
    const WrapCase &c = GetParam();
    TFixedMetricsRecording canvas(10, 20);
    TFreeDrawTextObject box(0, 0, c.width, 0, c.text);
    box.SetFont("Arial", 12, 0, 0);
    box.WrapText(canvas, false, 1.0);
    EXPECT_EQ(box.TextLines, c.lines);
    EXPECT_EQ(box.h, int32_t(std::nearbyint(double(c.lines.size()) * 12 * 1.7)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrapping,
    testing::Values(WrapCase{"abc defg", 50, {"abc ", "defg"}},            // only the first word fits
                    WrapCase{"a\\#b", 1000, {"a", "b"}},                   // a forced break, whatever the width
                    WrapCase{"\\#", 1000, {""}},                           // a lone marker gives one empty line
                    WrapCase{"", 1000, {}},                                // no text, no lines, height 0
                    WrapCase{"a\\#  b", 1000, {"a", "  b"}},               // blanks after a break stay
                    WrapCase{"abcdefghij", 50, {"abcdefghij"}},            // a long word overflows
                    WrapCase{"ab cd ef gh", 60, {"ab cd ", "ef gh"}},      // words fill the line
                    WrapCase{"ab cd\\#ef", 1000, {"ab cd", "ef"}},
                    WrapCase{"ab   cd", 30, {"ab ", "cd"}}));               // blanks at a soft break go

TEST(FreeDrawText, ThreeLinesAtSizeTwelveAreSixtyOneHigh)
{
    TFixedMetricsRecording canvas;
    TFreeDrawTextObject box(0, 0, 1000, 0, "a\\#b\\#c");
    box.SetFont("Arial", 12, 0, 0);
    box.WrapText(canvas, true, 1.0);
    EXPECT_EQ(box.h, 61);
    EXPECT_EQ(box.w, 10);
}

TEST(FreeDrawText, SplitAtLineBreakAndLineBreakPos)
{
    std::string text = "ab\\#cd";
    bool forced = false;
    std::string head;
    EXPECT_EQ(LineBreakPos(text), 3u);
    SplitAtLineBreak(text, forced, head);
    EXPECT_EQ(head, "ab");
    EXPECT_TRUE(forced);
    EXPECT_EQ(text, "cd");
    SplitAtLineBreak(text, forced, head);
    EXPECT_EQ(head, "cd");
    EXPECT_FALSE(forced);
    EXPECT_EQ(text, "");
    EXPECT_EQ(LineBreakPos("none"), 0u);
}
