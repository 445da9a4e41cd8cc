#include "foundation/canvaspaint.h"
#include "foundation/colors.h"
#include "foundation/fontsetting.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

QImage Blank(int width = 60, int height = 60)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    return image;
}

// Every pixel a different colour, so that an inverted pixel is recognised.
QImage Patterned(int width = 60, int height = 60)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) % 256));
    return image;
}

bool Inverted(const QImage &before, const QImage &after, int x, int y)
{
    return (after.pixel(x, y) & 0xFFFFFF) == (~before.pixel(x, y) & 0xFFFFFF);
}

// The pixels in which two images differ.
std::vector<QPoint> Changed(const QImage &a, const QImage &b)
{
    std::vector<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                points.emplace_back(x, y);
    return points;
}

template <class Draw> QImage Painted(QImage image, Draw draw)
{
    QPainter painter(&image);
    draw(painter);
    return image;
}

QString MusicFontFamily()
{
    const QString path = QDir::cleanPath(QStringLiteral(SONAVIA_TEST_DATA) + "/../../../data/fonts/Vanto6.ttf");
    if (!QFileInfo::exists(path))
        return {};
    const int id = QFontDatabase::addApplicationFont(path);
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

} // namespace

TEST(Colors, WindowsValuesConvertBothWays)
{
    const struct { uint32_t win; QColor colour; } cases[] = {
        {clRed, QColor(255, 0, 0)},     {clBlue, QColor(0, 0, 255)},   {clLime, QColor(0, 255, 0)},
        {0x00336699, QColor(0x99, 0x66, 0x33)}, {clBlack, QColor(0, 0, 0)}, {clWhite, QColor(255, 255, 255)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColorFromWin(c.win), c.colour) << std::hex << c.win;
        EXPECT_EQ(WinFromColor(c.colour), c.win) << std::hex << c.win;
    }
    EXPECT_EQ(WinFromColor(QColor(1, 2, 3, 0)), 0x030201u);
    EXPECT_EQ(RgbColor(RedOf(0x123456), GreenOf(0x123456), BlueOf(0x123456)), 0x123456u);
}

TEST(Colors, SystemColourCodesTakeThePaletteRoles)
{
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(ColorFromWin(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ColorFromWin(clWindow), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ColorFromWin(clHighlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ColorFromWin(clBtnHighlight), palette.color(QPalette::Active, QPalette::Light));
    EXPECT_EQ(ColorFromWin(clBtnShadow), palette.color(QPalette::Active, QPalette::Dark));
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clWhite));
    EXPECT_TRUE(ColorFromWin(SystemColorFlag | 200).isValid());
}

TEST(CanvasLines, AThinLineCoversItsStartButNotItsEndInEitherDirection)
{
    const QImage image = Painted(Blank(), [](QPainter &p) {
        LineWithColor(p, 2, 5, 10, 5, clRed);
        LineWithColor(p, 10, 7, 2, 7, clBlue);
        LineWithColor(p, 20, 2, 20, 9, clRed);
        LineWithColor(p, 30, 30, 30, 30, clRed);
    });
    EXPECT_EQ(image.pixel(2, 5), Red);
    EXPECT_EQ(image.pixel(9, 5), Red);
    EXPECT_EQ(image.pixel(10, 5), White);
    EXPECT_EQ(image.pixel(10, 7), Blue);
    EXPECT_EQ(image.pixel(3, 7), Blue);
    EXPECT_EQ(image.pixel(2, 7), White);
    EXPECT_EQ(image.pixel(20, 2), Red);
    EXPECT_EQ(image.pixel(20, 8), Red);
    EXPECT_EQ(image.pixel(20, 9), White);
    EXPECT_EQ(image.pixel(30, 30), White);
    EXPECT_EQ(image.pixel(5, 6), White);
}

TEST(CanvasLines, WidthZeroDrawsLikeWidthOne)
{
    const auto line = [](int width) {
        return Painted(Blank(), [width](QPainter &p) { LineWithWidth(p, 5, 10, 40, 10, clBlack, width); });
    };
    EXPECT_EQ(line(0), line(1));
    EXPECT_EQ(line(-3), line(1));
    const QImage wide = line(5);
    EXPECT_EQ(wide.pixel(20, 8), Black);
    EXPECT_EQ(wide.pixel(20, 12), Black);
    EXPECT_EQ(wide.pixel(20, 15), White);
}

TEST(CanvasLines, LinesFollowThePaintersCompositionMode)
{
    const QImage before = Patterned();
    const QImage after = Painted(before, [](QPainter &p) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        LineWithColor(p, 5, 5, 15, 5, clRed);
    });
    EXPECT_TRUE(Inverted(before, after, 5, 5));
    EXPECT_TRUE(Inverted(before, after, 14, 5));
    EXPECT_EQ(after.pixel(15, 5), before.pixel(15, 5));
}

TEST(CanvasXor, FrameRectXorInvertsEachFramePixelOnceAndTwiceRestores)
{
    const QImage before = Patterned();
    QImage image = before;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    FrameRectXor(p, 10, 12, 20, 15, 0xFF0000);
    p.end();
    // Every pixel of the outline from (10, 12) to (30, 27), corners included.
    std::vector<QPoint> outline;
    for (int x = 10; x <= 30; ++x)
        outline.insert(outline.end(), {QPoint(x, 12), QPoint(x, 27)});
    for (int y = 13; y < 27; ++y)
        outline.insert(outline.end(), {QPoint(10, y), QPoint(30, y)});
    const std::vector<QPoint> changed = Changed(before, image);
    EXPECT_EQ(changed.size(), outline.size());
    for (const QPoint &pt : outline)
        EXPECT_TRUE(Inverted(before, image, pt.x(), pt.y())) << pt.x() << "," << pt.y();

    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    FrameRectXor(p, 10, 12, 20, 15, 0xFF0000);
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
    p.end();
    EXPECT_EQ(image, before);
}

TEST(CanvasXor, SelectionHandlesByFlagsAndSize)
{
    const QImage before = Patterned(80, 80);
    const auto handles = [&](int size, uint32_t flags) {
        return Painted(before, [=](QPainter &p) { DrawSelectionHandles(p, 30, 30, size, size, flags); });
    };
    // Probes at the centre of each handle around a rectangle at (30, 30).
    const auto probe = [&](const QImage &image, int size) {
        const int r = 30 + size, b = 30 + size, c = 30 + size / 2;
        return std::vector<bool>{
            Inverted(before, image, 27, 27), Inverted(before, image, r + 3, 27),   // top corners
            Inverted(before, image, 27, b + 3), Inverted(before, image, r + 3, b + 3),
            Inverted(before, image, 27, c), Inverted(before, image, r + 3, c),   // left, right middle
            Inverted(before, image, c, 27), Inverted(before, image, c, b + 3),   // top, bottom middle
        };
    };
    using V = std::vector<bool>;
    EXPECT_EQ(probe(handles(10, 2), 10), (V{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(probe(handles(20, 2), 20), (V{true, true, true, true, true, true, true, true}));
    EXPECT_EQ(probe(handles(20, 8), 20), (V{false, false, false, false, true, true, true, true}));
    EXPECT_EQ(probe(handles(20, 64 | 512), 20), (V{false, false, false, false, true, false, false, true}));
    EXPECT_EQ(Changed(before, handles(10, 2)).size(), 4u * 36u);

    QImage image = before;
    QPainter p(&image);
    DrawSelectionHandles(p, 30, 30, 20, 20, 4);
    DrawSelectionHandles(p, 30, 30, 20, 20, 4);
    EXPECT_EQ(p.pen().color(), QColor(Qt::black));
    EXPECT_EQ(p.brush().style(), Qt::SolidPattern);
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    p.end();
    EXPECT_EQ(image, before);
}

TEST(CanvasBoxes, FillFramedBoxFramesInsideTheRectangleAndLeavesTheBrushClear)
{
    QImage image = Blank();
    QPainter p(&image);
    FillFramedBox(p, 10, 10, 20, 10, clRed, clBlue, 1);
    EXPECT_EQ(p.brush().style(), Qt::NoBrush);
    p.end();
    EXPECT_EQ(image.pixel(10, 10), Blue);
    EXPECT_EQ(image.pixel(29, 19), Blue);
    EXPECT_EQ(image.pixel(15, 15), Red);
    EXPECT_EQ(image.pixel(30, 15), White);
    EXPECT_EQ(image.pixel(15, 20), White);
}

TEST(CanvasBoxes, ButtonFaceEdgesByType)
{
    const auto face = [](int type) {
        return Painted(Blank(), [type](QPainter &p) { DrawButtonFace(p, 10, 10, 20, 20, clRed, type); });
    };
    const QImage fillOnly = face(2);
    EXPECT_EQ(fillOnly.pixel(10, 10), Red);
    EXPECT_EQ(fillOnly.pixel(29, 29), Red);
    EXPECT_EQ(fillOnly.pixel(30, 20), White);
    EXPECT_EQ(face(99), fillOnly);

    const QImage raised = face(1);
    EXPECT_EQ(raised.pixel(15, 10), qRgb(192, 192, 192));   // top silver
    EXPECT_EQ(raised.pixel(30, 15), White);                 // right white
    EXPECT_EQ(raised.pixel(10, 15), qRgb(128, 128, 128));   // left grey
    const QImage black = face(4);
    for (const QPoint pt : {QPoint(15, 10), QPoint(30, 15), QPoint(15, 30), QPoint(10, 15)})
        EXPECT_EQ(black.pixel(pt), Black);
    const QImage etched = face(5);
    EXPECT_EQ(etched.pixel(10, 15), White);                 // outer left
    EXPECT_EQ(etched.pixel(11, 15), qRgb(128, 128, 128));   // inner left
    EXPECT_EQ(etched.pixel(30, 15), qRgb(128, 128, 128));   // outer right
    EXPECT_EQ(etched.pixel(29, 15), White);                 // inner right
}

TEST(CanvasBoxes, Draw3DBoxSwapsItsEdgesWhenSunken)
{
    const auto box = [](bool sunken) {
        return Painted(Blank(), [sunken](QPainter &p) { Draw3DBox(p, 10, 10, 20, 20, clWhite, clBlack, clRed, sunken); });
    };
    const QImage raised = box(false);
    EXPECT_EQ(raised.pixel(20, 10), White);
    EXPECT_EQ(raised.pixel(30, 20), Black);
    EXPECT_EQ(raised.pixel(20, 20), Red);
    const QImage sunken = box(true);
    EXPECT_EQ(sunken.pixel(20, 10), Black);
    EXPECT_EQ(sunken.pixel(10, 20), Black);
    EXPECT_EQ(sunken.pixel(20, 30), White);
}

TEST(CanvasBoxes, GridPatternsTileFromTheDeviceOrigin)
{
    const auto grid = [](int type) {
        return Painted(Blank(), [type](QPainter &p) {
            p.setBrush(Qt::green);
            FillGridPattern(p, 4, 4, 40, 20, type);
            EXPECT_EQ(p.brush().color(), QColor(Qt::green));
        });
    };
    const QImage solid = grid(2);
    EXPECT_EQ(solid.pixel(7, 5), solid.pixel(15, 5));      // grid line every 8 pixels
    EXPECT_NE(solid.pixel(7, 5), solid.pixel(8, 5));
    EXPECT_EQ(solid.pixel(7, 6), solid.pixel(7, 5));       // solid line
    EXPECT_EQ(solid.pixel(40, 10), White);                 // right edge excluded
    const QImage dotted = grid(8);
    EXPECT_NE(dotted.pixel(7, 6), dotted.pixel(7, 5));     // dotted line
    EXPECT_EQ(grid(13), Blank());
    EXPECT_EQ(grid(0), Blank());
}

TEST(CanvasText, FitTextToWidthCutsOneCharacterBeyondTheWidth)
{
    QImage image = Blank(200, 50);
    QPainter p(&image);
    const QFontMetrics metrics(p.font(), &image);
    EXPECT_EQ(FitTextToWidth(p, "short", "...", 1000), "short");
    const std::string text = "a rather long text for a small column";
    const int width = metrics.horizontalAdvance("a rather");
    const std::string fitted = FitTextToWidth(p, text, "...", width);
    ASSERT_GT(fitted.size(), 3u);
    const std::string kept = fitted.substr(0, fitted.size() - 3);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_EQ(text.substr(0, kept.size()), kept);
    EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(kept)), width);
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(kept.substr(0, kept.size() - 1))), width);
}

TEST(CanvasText, FontSizesFollowTheDeviceResolutionAndTheSettingsScale)
{
    QImage screen = Blank();
    QPainter p(&screen);
    SetCanvasFont(p, "Arial", 10, clRed, fsBold | fsUnderline);
    EXPECT_EQ(p.font().pointSize(), 10);
    EXPECT_TRUE(p.font().bold());
    EXPECT_TRUE(p.font().underline());
    EXPECT_FALSE(p.font().italic());
    EXPECT_EQ(p.font().family(), "Arial");
    EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
    p.end();

    QImage fine = Blank();
    fine.setDotsPerMeterX(7559);   // 192 dots per inch
    fine.setDotsPerMeterY(7559);
    p.begin(&fine);
    SetCanvasFontDefault(p, "Arial", 10, clBlack, 0);
    EXPECT_EQ(p.font().pointSize(), 5);

    TFontSetting setting;
    setting.Name = "Vanto6";
    setting.Size = 10;
    setting.Scale = 1.25;   // 12.5 rounds to the even 12
    setting.Style = fsItalic | fsStrikeOut;
    setting.Color = clBlue;
    ApplyFontSetting(p, setting);
    EXPECT_EQ(p.font().pointSize(), 12);
    EXPECT_TRUE(p.font().italic());
    EXPECT_TRUE(p.font().strikeOut());
    EXPECT_EQ(p.font().family(), "Vanto6");
    EXPECT_EQ(p.pen().color(), QColor(0, 0, 255));
    p.end();
}

TEST(CanvasText, DrawTextBoxWritesInThePreviousPenColour)
{
    QImage image = Blank(120, 40);
    QPainter p(&image);
    p.setFont(QFont("Arial", 14));
    p.setPen(QColor(0, 0, 255));
    DrawTextBox(p, 10, 5, 100, 30, clWhite, clBlack, "WWW");
    EXPECT_EQ(p.pen().color(), QColor(0, 0, 0));
    p.end();
    EXPECT_EQ(image.pixel(10, 5), Black);
    bool blueInside = false;
    for (int y = 6; y < 34; ++y)
        for (int x = 11; x < 109; ++x)
            blueInside = blueInside || (qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 80);
    EXPECT_TRUE(blueInside);
}

TEST(CanvasMusic, KeySignatureRowsPlaceEachAccidental)
{
    const QString family = MusicFontFamily();
    const auto row = [&](auto draw) {
        return Painted(Blank(400, 300), [&](QPainter &p) {
            SetCanvasFont(p, family.isEmpty() ? "Arial" : family.toStdString(), 30, clBlack, 0);
            draw(p);
        });
    };
    // Each glyph drawn by hand with the top of its cell at the given point.
    const auto byHand = [&](uint8_t glyph, const std::vector<std::pair<int, int>> &points) {
        return row([&](QPainter &p) {
            const int ascent = QFontMetrics(p.font(), p.device()).ascent();
            for (const auto &[x, y] : points)
                p.drawText(QPoint(x, y + ascent), QString(MusicFontChar(glyph)));
        });
    };
    const QImage flats = row([](QPainter &p) { DrawFlatRow(p, 50, 100, 7, 1.0, true); });
    if (flats == Blank(400, 300))
        GTEST_SKIP() << "no font draws the music-font characters";
    EXPECT_EQ(flats, byHand(70, {{50, 100}, {76, 70}, {102, 110}, {128, 80}, {154, 120}, {180, 90}, {206, 130}}));
    EXPECT_EQ(row([](QPainter &p) { DrawFlatRow(p, 50, 100, 0, 1.0, true); }), Blank(400, 300));
    // Halves round to even: 6.5 gives 6, 7.5 gives 8, -2.5 gives -2.
    EXPECT_EQ(row([](QPainter &p) { DrawSharpRow(p, 50, 100, 7, 0.25, true); }),
              byHand(71, {{50, 100}, {56, 108}, {63, 98}, {70, 105}, {76, 112}, {82, 102}, {89, 110}}));
    EXPECT_EQ(row([](QPainter &p) { DrawSharpRowAlt(p, 50, 150, 3, 1.0, false); }),
              byHand(72, {{50, 150}, {76, 110}, {102, 140}}));
    EXPECT_EQ(row([](QPainter &p) { DrawSharpRow(p, 50, 100, 9, 1.0, true); }),
              row([](QPainter &p) { DrawSharpRow(p, 50, 100, 7, 1.0, true); }));
}

TEST(CanvasMusic, MusicFontCodesMapToThePrivateUseArea)
{
    EXPECT_EQ(MusicFontChar(71).unicode(), 0xF047);
    EXPECT_EQ(MusicFontText("\x46\xFF"), QString(QChar(0xF046)) + QChar(0xF0FF));
}
