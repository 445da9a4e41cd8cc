// The staff ink a line measures, column by column, from the boxes its
// painting left; and the text widths the drawing surfaces of a thread share.
#include "engine/painting.h"
#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

TRecordedOperation Op(int staff, uint8_t kind, TRect box)
{
    TRecordedOperation op;
    op.Box = box;
    op.Item.Staff = staff;
    op.Item.Kind = kind;
    return op;
}

// Each column's highest and lowest ink of each staff, from its top line,
// the operations taken one by one.
std::vector<int32_t> ReferenceInk(const std::vector<TRecordedOperation> &ops, const std::vector<int32_t> &topLines,
                                  int32_t column, int staff, bool top)
{
    int32_t right = 0;
    for (const TRecordedOperation &op : ops)
        right = std::max(right, op.Box.Right);
    std::vector<int32_t> ink(size_t(std::max(0, right) / column + 1), TPageLineObject::NoInk);
    for (const TRecordedOperation &op : ops) {
        if (op.Item.Staff != staff || op.Item.Kind == pkBarLine || op.Box.Right <= 0 || op.Box.Right <= op.Box.Left ||
            op.Box.Bottom <= op.Box.Top)
            continue;
        const int32_t value = (top ? op.Box.Top : op.Box.Bottom) - topLines[size_t(staff)];
        for (int32_t c = std::max(0, op.Box.Left) / column; c <= (op.Box.Right - 1) / column && size_t(c) < ink.size();
             ++c) {
            int32_t &v = ink[size_t(c)];
            v = v == TPageLineObject::NoInk ? value : top ? std::min(v, value) : std::max(v, value);
        }
    }
    return ink;
}

}  // namespace

TEST(StaffInkColumns, EachColumnTakesTheExtremesOfItsStaffsInk)
{
    const std::vector<int32_t> topLines = {100, 400};
    const std::vector<TRecordedOperation> ops = {
        Op(0, pkNote, {5, 80, 25, 120}),      // over the top line, two columns
        Op(0, pkNote, {12, 90, 18, 200}),     // lower in the same columns
        Op(0, pkBarLine, {0, 0, 200, 1000}),  // bar lines never count
        Op(1, pkRest, {50, 390, 70, 410}),
        Op(1, pkSlur, {45, 700, 75, 760}),    // under the rest
        Op(2, pkNote, {0, 0, 100, 100}),      // a staff the line does not have
        Op(-1, pkNone, {0, 0, 100, 100}),
        Op(0, pkNote, {30, 50, 30, 60}),      // empty: no ink
        Op(1, pkNote, {-40, 300, -10, 320}),  // left of the line
        Op(0, pkTie, {-5, 95, 3, 130}),       // from left of the line into column 0
        Op(1, pkNote, {118, 500, 121, 520}),  // the last column, alone
    };
    std::vector<int32_t> store(7, 42);   // left over from a line before
    const TStaffInk ink(ops, topLines, 20, store);
    for (int staff = 0; staff < 2; ++staff) {
        SCOPED_TRACE(staff);
        const std::vector<int32_t> top = ReferenceInk(ops, topLines, 20, staff, true);
        const std::vector<int32_t> bottom = ReferenceInk(ops, topLines, 20, staff, false);
        EXPECT_EQ(std::vector<int32_t>(ink.Top(staff).begin(), ink.Top(staff).end()), top);
        EXPECT_EQ(std::vector<int32_t>(ink.Bottom(staff).begin(), ink.Bottom(staff).end()), bottom);
    }
    EXPECT_EQ(ink.Top(0)[0], -20);
    EXPECT_EQ(ink.Bottom(0)[0], 100);
    EXPECT_EQ(ink.Top(0)[2], TPageLineObject::NoInk);   // a column without ink
    EXPECT_EQ(ink.Bottom(1)[6], 120);
    // Staff 0 inks columns 0 and 1, staff 1 columns 2, 3, 5 and 6: no column
    // holds both.
    EXPECT_EQ(ink.NeededDistance(0, 1.0), -1);
}

// Surfaces made one after another share what they measured; each width is
// the one a surface measuring alone (a thread of its own) finds, for every
// resolution, face and size.
TEST(SharedTextWidths, EverySurfaceMeasuresAsAFreshOne)
{
    struct Font {
        const char *Face;
        int32_t Size;
    };
    const Font fonts[] = {{"Arial", 10}, {"Times New Roman", 12}, {"Vanto6", 20}, {"Vanto6", 14}};
    const std::vector<std::string> texts = {"Allegro", "ff", "12", std::string(1, 'C'), std::string(1, 'D'),
                                            std::string(1, char(0xC8)), "CD"};
    const int dpis[] = {96, 300, 96, 600};
    auto measure = [&](int dpi) {
        QImage image(64, 64, QImage::Format_ARGB32);
        const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        TBitmap_Canvas canvas(&image);
        std::vector<int32_t> widths;
        for (const Font &font : fonts) {
            canvas.SetFont(font.Face, font.Size, 0, 0);
            for (const std::string &text : texts)
                widths.push_back(canvas.TextWidth(text));
            widths.push_back(canvas.TextHeight("x"));
        }
        return widths;
    };
    for (const int dpi : dpis) {
        SCOPED_TRACE(dpi);
        std::vector<int32_t> alone;
        std::thread([&] { alone = measure(dpi); }).join();
        EXPECT_EQ(measure(dpi), alone);
    }
}
