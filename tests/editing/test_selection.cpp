#include "document/markedlist.h"

#include "song/events/graficcounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::unique_ptr<TMarkedNotenObj> Note(int32_t key, int32_t track = 1, int32_t part = 0)
{
    return std::make_unique<TMarkedNotenObj>(key, track, part, key, 60);
}

std::unique_ptr<TMarkedObjBase> FreeObject(int32_t page)
{
    auto item = std::make_unique<TMarkedObjBase>(mkFreeObject, 0);
    item->GroupKey = page;
    return item;
}

std::vector<int32_t> Keys(const TMarkedList &list)
{
    std::vector<int32_t> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.Marked(i)->Kind == mkFreeObject ? -1 : list.Marked(i)->PositionKey);
    return keys;
}

TGraficCharCounter Symbol(uint8_t glyph, int32_t lengthT, int32_t val2)
{
    return TGraficCharCounter(0, 0, 0, glyph, lengthT, 0, val2);
}

} // namespace

TEST(MarkedList, ItemsStandInPositionOrderAndPageObjectsStayWhereTheyAre)
{
    TMarkedList list;
    list.InsertMarked(Note(30));
    list.InsertMarked(Note(10));
    list.InsertMarked(FreeObject(2));
    list.InsertMarked(Note(20));
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{10, 20, 30, -1}));
}

TEST(MarkedList, NextMarkedTrackAndPart)
{
    TMarkedList list;
    list.InsertMarked(Note(1, 7, 4));
    list.InsertMarked(Note(2, 3, 0));
    list.InsertMarked(Note(3, 3, 2));
    list.InsertMarked(Note(4, 3, 2));
    EXPECT_EQ(list.CountMarkedTracks(), 2);
    EXPECT_EQ(list.NextMarkedTrack(0), 3);
    EXPECT_EQ(list.NextMarkedTrack(3), 7);
    EXPECT_EQ(list.NextMarkedTrack(7), -1);
    EXPECT_EQ(list.CountMarkedParts(3), 2);
    EXPECT_EQ(list.NextMarkedPart(3, -1), 0);
    EXPECT_EQ(list.NextMarkedPart(3, 0), 2);
    EXPECT_EQ(list.NextMarkedPart(3, 2), -1);
}

TEST(MarkedList, CommonKindIsZeroForMixedOrEmptyLists)
{
    TMarkedList list;
    EXPECT_EQ(list.CommonKind(), 0);
    list.InsertMarked(Note(5));
    EXPECT_EQ(list.CommonKind(), mkNote);
    auto symbol = Symbol(150, 0, 0);
    list.InsertMarked(std::make_unique<TMarkedSymbolObj>(mkPartSymbol, 6, &symbol));
    EXPECT_EQ(list.CommonKind(), 0);
    EXPECT_TRUE(list.ContainsKind(mkPartSymbol));
    list.UnmarkKind(mkPartSymbol);
    EXPECT_FALSE(list.ContainsKind(mkPartSymbol));
    list.UnmarkAllButKind(mkPartSymbol);
    EXPECT_FALSE(list.HasItems());
}

TEST(MarkedList, TypeCodesSelectTheKindOfASymbolSearch)
{
    const std::pair<int32_t, uint8_t> rows[] = {{20, 4}, {21, 6}, {22, 5}, {23, 7}, {25, 8}, {26, 10},
                                                {27, 9}, {28, 11}, {29, 3}, {0, 7}};
    for (const auto &[code, kind] : rows)
        EXPECT_EQ(TMarkedList::KindOfTypeCode(code), kind) << code;
}

TEST(MarkedList, UnmarkingTheFocusedItemClearsTheFocus)
{
    TMarkedList list;
    list.InsertMarked(Note(1));
    list.InsertMarked(Note(2));
    list.Focus = list.Marked(1);
    list.UnmarkAt(0);
    EXPECT_NE(list.Focus, nullptr);
    list.UnmarkAt(0);
    EXPECT_EQ(list.Focus, nullptr);
    list.UnmarkAt(5);   // outside: ignored
}

TEST(MarkedList, GroupsOfPageObjects)
{
    TMarkedList list;
    EXPECT_EQ(list.FirstItemGroup(), 0);
    list.InsertMarked(FreeObject(3));
    list.InsertMarked(FreeObject(1));
    list.InsertMarked(FreeObject(3));
    EXPECT_EQ(list.FirstItemGroup(), 3);
    const auto group = list.ItemsOfFirstGroup(mkFreeObject);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0], list.Marked(2));   // collected from the last item
    EXPECT_EQ(group[1], list.Marked(0));
    EXPECT_TRUE(list.ItemsOfFirstGroup(mkNote).empty());
}

TEST(MarkedList, SymbolFrameStateFollowsTheGlyph)
{
    struct Row { uint8_t glyph; int32_t lengthT, val2; uint16_t state; };
    const Row rows[] = {
        {182, -1, 0, fsTop},          {182, 5, 0, fsBottom},
        {190, -1, 0, fsLeft},         {190, 5, 0, fsRight},
        {200, -1, -1, fsLeft | fsTop}, {200, 5, 3, fsRight | fsBottom},
        {155, -1, 0, fsRight},        {187, 0, 0, fsRight},
    };
    for (const Row &row : rows) {
        auto symbol = Symbol(row.glyph, row.lengthT, row.val2);
        TMarkedList list;
        auto item = std::make_unique<TMarkedSymbolObj>(mkPartSymbol, 0, &symbol);
        item->Frame = {5, 6, 40, 20};
        item->Group = 2;
        list.InsertMarked(std::move(item));
        list.UpdateSymbolFrame();
        SCOPED_TRACE(int(row.glyph));
        ASSERT_TRUE(list.FramePresent);
        EXPECT_EQ(list.FrameState, row.state);
        EXPECT_EQ(list.FrameRect, (TRect{5, 6, 45, 26}));
        EXPECT_EQ(list.GroupA, 12);
        EXPECT_EQ(list.GroupB, 4);
    }
}

TEST(MarkedList, SymbolWithoutAResizableGlyphOrMoreThanOneItemHasNoFrame)
{
    auto plain = Symbol(100, 0, 0);
    TMarkedList list;
    list.InsertMarked(std::make_unique<TMarkedSymbolObj>(mkPartSymbol, 0, &plain));
    list.UpdateSymbolFrame();
    EXPECT_FALSE(list.FramePresent);
    auto slur = Symbol(182, 0, 0);
    list.InsertMarked(std::make_unique<TMarkedSymbolObj>(mkPartSymbol, 1, &slur));
    list.UpdateSymbolFrame();
    EXPECT_FALSE(list.FramePresent);
}

TEST(MarkedList, UpdateFrameFramesASingleItemWithAllHandles)
{
    TMarkedList list;
    auto note = Note(1);
    note->HasEvent = true;
    note->Frame = {1, 2, 3, 4};
    list.InsertMarked(std::move(note));
    list.UpdateFrame();
    EXPECT_TRUE(list.FramePresent);
    EXPECT_EQ(list.FrameState, fsAllHandles);
    EXPECT_EQ(list.FrameRect, (TRect{1, 2, 3, 4}));
    list.InsertMarked(Note(2));
    list.UpdateFrame();
    EXPECT_FALSE(list.FramePresent);
    EXPECT_EQ(list.FrameState, fsPlain);
}

TEST(MarkedList, CalcResizeScalesAboutTheOppositeSide)
{
    TMarkedList list;
    list.FrameRect = {0, 0, 100, 50};
    struct Row { int32_t dx, dy; int handle; double xs, ys; int32_t ax, ay; };
    const Row rows[] = {
        {20, 5, 5, 1.2, 1.0, 100, 0},   // left middle: only the width
        {20, 0, 7, 0.8, 1.0, 0, 0},     // right middle
        {0, 10, 6, 1.0, 1.2, 0, 50},    // top middle
        {0, 10, 8, 1.0, 0.8, 0, 0},     // bottom middle
        {10, 10, 1, 1.1, 1.1, 100, 50}, // corners keep the smaller scale
        {10, -10, 3, 0.9, 0.9, 0, 0},
        {100, 0, 5, 2.0, 1.0, 100, 0},
        {100, 0, 7, 1.0, 1.0, 0, 0},    // a zero scale becomes 1
    };
    for (const Row &row : rows) {
        const TResize r = list.CalcResize(row.dx, row.dy, row.handle);
        SCOPED_TRACE(row.handle);
        EXPECT_DOUBLE_EQ(r.XScale, row.xs);
        EXPECT_DOUBLE_EQ(r.YScale, row.ys);
        EXPECT_EQ(r.AnchorX, row.ax);
        EXPECT_EQ(r.AnchorY, row.ay);
    }
    EXPECT_FALSE(list.CalcResize(1, 1, 0).HasAnchor);
}

TEST(MarkedList, HitTestHandlesOfAFrame)
{
    TMarkedList list;
    list.FramePresent = true;
    list.ScreenFrame = {100, 100, 200, 160};
    struct Row { uint16_t state; int32_t x, y; int handle; };
    const Row rows[] = {
        {fsAllHandles, 95, 95, 1}, {fsAllHandles, 205, 95, 2}, {fsAllHandles, 205, 165, 3},
        {fsAllHandles, 95, 165, 4}, {fsAllHandles, 95, 130, 5}, {fsAllHandles, 150, 95, 6},
        {fsAllHandles, 205, 130, 7}, {fsAllHandles, 150, 165, 8}, {fsAllHandles, 150, 130, 0},
        {fsCorners, 95, 95, 1},    {fsCorners, 95, 130, 0},
        {fsTop, 150, 95, 6},       {fsTop, 150, 165, 0},   {fsRight, 205, 130, 7},
        {fsEdgeMiddles, 95, 130, 5}, {fsTopBottom, 150, 165, 8}, {fsLeftRight, 150, 95, 0},
    };
    for (const Row &row : rows) {
        list.FrameState = row.state;
        EXPECT_EQ(list.HitTestHandles(row.x, row.y, false, 10), row.handle)
            << row.state << " " << row.x << "," << row.y;
    }
}

TEST(MarkedList, HitOnANoteControlPointWithReduceKeepsOnlyThatNote)
{
    TMarkedList list;
    for (int32_t key : {1, 2, 3})
        list.InsertMarked(Note(key));
    auto *second = static_cast<TMarkedNotenObj *>(list.Marked(1));
    second->Points[2] = {50, 60};   // handle 11
    EXPECT_EQ(list.HitTestHandles(52, 58, false, 10), 11);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.HitTestHandles(52, 58, true, 10), 11);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Marked(0), second);
    EXPECT_EQ(list.HitTestHandles(0, 0, true, 10), 0);   // unset points are no handles
}

TEST(MarkedList, ItemAtFindsTheSymbolUnderThePoint)
{
    TMarkedList list;
    auto symbol = Symbol(150, 0, 0);
    auto item = std::make_unique<TMarkedSymbolObj>(mkPartSymbol, 0, &symbol);
    item->Frame = {10, 10, 20, 5};
    list.InsertMarked(std::move(item));
    EXPECT_EQ(list.ItemAt(30, 14), list.Marked(0));
    EXPECT_EQ(list.ItemAt(31, 14), nullptr);
    EXPECT_EQ(list.ItemAt(20, 15), nullptr);
}

TEST(MarkedList, ToggleSymbolMarksOnceAndRemovesOnRequest)
{
    TMarkedList list;
    auto first = Symbol(150, 0, 0);
    auto second = Symbol(151, 0, 0);
    EXPECT_EQ(list.ToggleSymbol(&first, 20, false, mkTrackSymbol), 0);
    EXPECT_EQ(list.ToggleSymbol(&second, 10, false, mkTrackSymbol), 0);
    EXPECT_EQ(list.ToggleSymbol(&first, 20, false, mkTrackSymbol), -1);   // marked already
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Marked(1)->State, 1);
    EXPECT_EQ(list.FindSymbol(&first, 25), list.Marked(1));
    EXPECT_EQ(list.FindSymbol(&first, 23), nullptr);   // looks for part symbols
    EXPECT_EQ(list.ToggleSymbol(&first, 20, true, mkTrackSymbol), -1);
    EXPECT_EQ(list.FindSymbol(&first, 25), nullptr);
    list.UnmarkSymbol(&second, mkTrackSymbol);
    EXPECT_FALSE(list.HasItems());
}

TEST(MarkedList, FirstAndLastMarkedNoteByPosition)
{
    TMarkedList list;
    EXPECT_EQ(list.FirstMarkedNoteByPosition(), nullptr);
    list.InsertMarked(Note(40));
    list.InsertMarked(Note(20));
    list.InsertMarked(Note(40, 2));
    EXPECT_EQ(list.FirstMarkedNoteByPosition()->PositionKey, 20);
    EXPECT_EQ(list.LastMarkedNoteByPosition(), list.Marked(2));   // the later of the two at 40
}
