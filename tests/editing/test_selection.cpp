// The selection list: order, queries, marking, frames and handles as tables.
#include "document/markedlist.h"

#include "layout/freedraw.h"
#include "layout/noteitem.h"
#include "platform/canvas/surfaces.h"
#include "song/document/part.h"
#include "song/events/graficcounter.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A hit on a note at the position key (a hit record as the score editors make it).
TScoreHitRec NoteHit(int32_t position, int32_t track = 1, int32_t part = 0, TNoteItem *item = nullptr)
{
    // Only the fields below are set, the rest keep the defaults of the record. Tick and
    // PositionKey are the same number, so one argument places the note. Key is fixed at 60; tests
    // that look a note up in a part set hit.Key themselves.
    TScoreHitRec hit;
    hit.PositionKey = position;
    hit.Tick = position;
    hit.Track = track;
    hit.PartIndex = part;
    hit.Key = 60;
    hit.NoteItem = item;
    return hit;
}

// Has no layout item, so such a mark has no highlight flag to set or clear. It serves tests about
// order, tracks and parts.
std::unique_ptr<TMarkedNotenObj> Note(int32_t key, int32_t track = 1, int32_t part = 0)
{
    return std::make_unique<TMarkedNotenObj>(NoteHit(key, track, part));
}

// The record keeps the address of the caller's symbol, not a copy, so changes made through a mark
// show in the caller's variable.
TScoreHitRec SymbolHit(TGraficCharCounter &symbol, int32_t position = 0)
{
    TScoreHitRec hit;
    hit.PositionKey = position;
    hit.Element = &symbol;
    return hit;
}

std::unique_ptr<TMarkedSymbolObj> SymbolItem(uint8_t kind, int32_t position, TGraficCharCounter &symbol)
{
    return std::make_unique<TMarkedSymbolObj>(kind, SymbolHit(symbol, position));
}

std::unique_ptr<TMarkedObjBase> FreeObject(int32_t page)
{
    // A bare base item without an object behind it: enough where only the kind and the page in
    // GroupKey count. Tests that need a real box use ToggleFreeObject instead.
    auto item = std::make_unique<TMarkedObjBase>(mkFreeObject, 0);
    item->GroupKey = page;
    return item;
}

std::vector<int32_t> Keys(const TMarkedList &list)
{
    std::vector<int32_t> keys;
    // Page objects are written as -1, so one list of numbers shows both the sorted notes and the
    // places of the page objects.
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
    struct Case {
        const char *name;
        std::vector<int32_t> inserted;   // position keys, -1 a page object
        std::vector<int32_t> order;
    };
    // A new note goes directly in front of the first note with a greater key, or to the end if
    // there is none. In the second case the last 30 therefore lands in front of 31, behind the
    // page object, and not beside the first 30. In the third case 55 goes between the page object
    // and 60, and 75 to the very end.
    const Case cases[] = {
        {"a page object stays last", {30, 10, -1, 20}, {10, 20, 30, -1}},
        {"notes after a page object", {30, -1, 10, 40, 35, 31, 30},
         {10, 30, -1, 30, 31, 35, 40}},
        {"page objects between every note", {50, -1, 60, -1, 70, -1, 55, 65, 75, 45},
         {45, 50, -1, 55, 60, -1, 65, 70, -1, 75}},
        {"descending", {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMarkedList list;
        // Both branches convert to a pointer to the base class, which lets one call insert either
        // sort of item.
        for (int32_t key : c.inserted)
            list.InsertMarked(key < 0 ? FreeObject(1) : Note(key));
        EXPECT_EQ(Keys(list), c.order);
    }
    // Equal positions keep the order they came in.
    TMarkedList list;
    // The three notes share position 20 and differ only in their track, so the tracks read back
    // show the order of arrival.
    for (int32_t track : {1, 2, 3})
        list.InsertMarked(Note(20, track));
    list.InsertMarked(Note(10));
    std::vector<int32_t> tracks;
    // Starts at 1 because the note at 10, though inserted last, now stands first.
    for (int i = 1; i < list.Count(); ++i)
        tracks.push_back(static_cast<const TMarkedNotenObj *>(list.Marked(i))->Track());
    EXPECT_EQ(tracks, (std::vector<int32_t>{1, 2, 3}));
}

TEST(MarkedList, NextMarkedTrackAndPart)
{
    // The steppers go by number and not by list order: track 7 stands first in the list, yet the
    // step from 0 gives 3. Each call returns the smallest marked number above its argument, and -1
    // when there is none. The counts are of distinct numbers, so the parts 0, 2 and 2 on track 3
    // count as two.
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

// The pairs as the two steppers walk them.
std::vector<std::pair<int32_t, int32_t>> SteppedNoteParts(const TMarkedList &list)
{
    std::vector<std::pair<int32_t, int32_t>> parts;
    // Both walks begin at -1 because a step returns only numbers above its argument; beginning at
    // 0 would skip track 0 and part 0.
    for (int32_t track = list.NextMarkedTrack(-1); track >= 0; track = list.NextMarkedTrack(track))
        for (int32_t part = list.NextMarkedPart(track, -1); part >= 0; part = list.NextMarkedPart(track, part))
            parts.emplace_back(track, part);
    return parts;
}

TEST(MarkedList, MarkedNotePartsWalkThePairsAsTheSteppersDo)
{
    struct Case {
        const char *name;
        std::vector<std::array<int32_t, 3>> notes;   // position, track, part
        std::vector<std::pair<int32_t, int32_t>> parts;
    };
    // The expected pairs are sorted by track, then by part, without repeats. In the last row track
    // 64 is still counted and 65 is not, and part -1 drops out because a walk that begins at -1
    // can never return it.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one part twice", {{1, 3, 2}, {2, 3, 2}}, {{3, 2}}},
        {"tracks and parts out of order", {{1, 7, 4}, {2, 3, 2}, {3, 3, 0}, {4, 7, 1}}, {{3, 0}, {3, 2}, {7, 1}, {7, 4}}},
        {"part indexes above a hundred", {{1, 3, 150}, {2, 3, 101}}, {{3, 101}, {3, 150}}},
        {"tracks the steppers leave out", {{1, 65, 0}, {2, 64, 0}, {3, 0, 1}, {4, 5, -1}}, {{0, 1}, {64, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMarkedList list;
        for (const auto &[position, track, part] : c.notes)
            list.InsertMarked(Note(position, track, part));
        // The page object must add no pair, which also makes the first case a list that isn't
        // empty but has no notes.
        list.InsertMarked(FreeObject(1));
        // The table fixes the result itself; the second check ties it to the steppers, so the two
        // ways of walking the parts can't drift apart.
        EXPECT_EQ(list.MarkedNoteParts(), c.parts);
        EXPECT_EQ(list.MarkedNoteParts(), SteppedNoteParts(list));
    }
}

TEST(MarkedList, MarkedNotesByPartGroupEachPartsItemsInListOrder)
{
    struct Case {
        const char *name;
        std::vector<std::array<int32_t, 3>> notes;   // position, track, part
    };
    // The interleaved case has 7/4 at positions 1 and 3 and 3/2 at positions 2 and 6, so a group
    // has to collect items that aren't neighbours in the list.
    const std::vector<Case> cases = {
        {"none", {}},
        {"one part twice", {{1, 3, 2}, {2, 3, 2}}},
        {"tracks and parts interleaved", {{1, 7, 4}, {2, 3, 2}, {3, 7, 4}, {4, 3, 0}, {5, 7, 1}, {6, 3, 2}}},
        {"tracks the steppers leave out", {{1, 65, 0}, {2, 64, 0}, {3, 0, 1}, {4, 5, -1}, {5, 64, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMarkedList list;
        for (const auto &[position, track, part] : c.notes)
            list.InsertMarked(Note(position, track, part));
        list.InsertMarked(FreeObject(1));
        const auto groups = list.MarkedNotesByPart();
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (const auto &group : groups) {
            pairs.emplace_back(group.Track, group.PartIndex);
            // Rebuilt by a plain scan from the front, so the comparison covers the order inside
            // the group as well as its members.
            std::vector<TMarkedNotenObj *> expected;
            for (int i = 0; i < list.Count(); ++i)
                if (list.Marked(i)->Kind == mkNote) {
                    auto *note = static_cast<TMarkedNotenObj *>(list.Marked(i));
                    if (note->Track() == group.Track && note->PartIndex() == group.PartIndex)
                        expected.push_back(note);
                }
            EXPECT_EQ(group.Items, expected) << group.Track << "/" << group.PartIndex;
        }
        // The loop above checks only groups that were returned. This comparison catches a missing,
        // doubled or misplaced group.
        EXPECT_EQ(pairs, list.MarkedNoteParts());
    }
}

TEST(MarkedList, CommonKindIsZeroForMixedOrEmptyLists)
{
    TMarkedList list;
    EXPECT_EQ(list.CommonKind(), 0);
    list.InsertMarked(Note(5));
    EXPECT_EQ(list.CommonKind(), mkNote);
    // A second kind beside the note turns the answer from mkNote to 0, the same answer as for the
    // empty list. A caller can't tell the two apart by CommonKind alone.
    auto symbol = Symbol(150, 0, 0);
    list.InsertMarked(SymbolItem(mkPartSymbol, 6, symbol));
    EXPECT_EQ(list.CommonKind(), 0);
    EXPECT_TRUE(list.ContainsKind(mkPartSymbol));
    list.UnmarkKind(mkPartSymbol);
    EXPECT_FALSE(list.ContainsKind(mkPartSymbol));
    // No item of this kind is left, so keeping only that kind removes the note too and empties the
    // list.
    list.UnmarkAllButKind(mkPartSymbol);
    EXPECT_FALSE(list.HasItems());
}

TEST(MarkedList, TypeCodesSelectTheKindOfASymbolSearch)
{
    // The kinds don't rise with the codes: 21 gives 6 but 22 gives 5, and 26 gives 10 but 27 gives
    // 9. A fixed offset could not replace the mapping. Code 0 gives the same kind as 23.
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
    // The focus is on the second item. Removing the first moves it to index 0 but must leave the
    // focus alone; the second call with index 0 then removes the focused item itself.
    list.Focus = list.Marked(1);
    list.UnmarkAt(0);
    EXPECT_NE(list.Focus, nullptr);
    list.UnmarkAt(0);
    EXPECT_EQ(list.Focus, nullptr);
    list.UnmarkAt(5);   // outside: ignored
}

TEST(MarkedList, UnmarkingSeveralAtOnceTakesWhatUnmarkingEachTakes)
{
    // The index lists are ascending and cover nothing, the first, the last, a gap, everything and
    // a run up to the end. The focus is on item 3, so the last three cases must clear it and the
    // others must keep it.
    const std::vector<std::vector<int>> cases = {{}, {0}, {4}, {1, 3}, {0, 1, 2, 3, 4}, {2, 3, 4}};
    for (const std::vector<int> &indexes : cases) {
        std::array<TNoteItem, 5> items{};
        std::array<std::vector<int32_t>, 2> kept;
        std::array<bool, 2> focused{};
        // The flag also serves as array index: 0 holds the result of single calls, 1 that of the
        // call with the whole index list.
        for (const bool atOnce : {false, true}) {
            TMarkedList list;
            for (int i = 0; i < 5; ++i)
                list.InsertMarked(std::make_unique<TMarkedNotenObj>(NoteHit(10 * i, 1, 0, &items[size_t(i)])));
            list.Focus = list.Marked(3);
            // The single calls run from the highest index down, because each removal shifts the
            // items behind it. For {1, 3}, taking 1 first would move item 3 to index 2, and the
            // second call would remove item 4.
            if (atOnce)
                list.UnmarkAt(indexes);
            else
                for (auto i = indexes.rbegin(); i != indexes.rend(); ++i)
                    list.UnmarkAt(*i);
            for (int i = 0; i < list.Count(); ++i)
                kept[atOnce].push_back(list.Marked(i)->PositionKey);
            focused[atOnce] = list.Focus != nullptr;
            // Marking sets Selected on each of the five layout items, and unmarking must clear it
            // on exactly the items listed, in both ways of removing.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(items[size_t(i)].Selected, std::count(indexes.begin(), indexes.end(), i) ? 0 : 1)
                    << i << " of " << indexes.size();
        }
        EXPECT_EQ(kept[1], kept[0]) << indexes.size();
        EXPECT_EQ(focused[1], focused[0]) << indexes.size();
    }
}

TEST(MarkedList, GroupsOfPageObjects)
{
    TMarkedList list;
    // An empty list answers 0 instead of failing, so callers may ask without checking for items
    // first.
    EXPECT_EQ(list.FirstItemGroup(), 0);
    list.InsertMarked(FreeObject(3));
    list.InsertMarked(FreeObject(1));
    list.InsertMarked(FreeObject(3));
    EXPECT_EQ(list.FirstItemGroup(), 3);
    // The first item sets the group, here page 3, so the object on page 1 is left out although its
    // kind fits.
    const auto group = list.ItemsOfFirstGroup(mkFreeObject);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0], list.Marked(2));   // collected from the last item
    EXPECT_EQ(group[1], list.Marked(0));
    // The kind has to match as well: the first group has no notes, so the result is empty.
    EXPECT_TRUE(list.ItemsOfFirstGroup(mkNote).empty());
}

TEST(MarkedList, SymbolFrameStateFollowsTheGlyph)
{
    struct Row { uint8_t glyph; int32_t lengthT, val2; uint16_t state; };
    // For glyph 182 the sign of lengthT picks top or bottom, for 190 left or right. Glyph 200 uses
    // both values: lengthT picks left or right and val2 top or bottom, so -1 and -1 give the upper
    // left. Glyph 155 stays at the right even with a negative lengthT.
    const Row rows[] = {
        {182, -1, 0, fsTop},          {182, 5, 0, fsBottom},
        {190, -1, 0, fsLeft},         {190, 5, 0, fsRight},
        {200, -1, -1, fsLeft | fsTop}, {200, 5, 3, fsRight | fsBottom},
        {155, -1, 0, fsRight},        {187, 0, 0, fsRight},
    };
    for (const Row &row : rows) {
        auto symbol = Symbol(row.glyph, row.lengthT, row.val2);
        TMarkedList list;
        auto item = SymbolItem(mkPartSymbol, 0, symbol);
        // A symbol's Frame holds left, top, width and height, while FrameRect holds edges: 5 + 40
        // = 45 and 6 + 20 = 26 in the check below.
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
    list.InsertMarked(SymbolItem(mkPartSymbol, 0, plain));
    list.UpdateSymbolFrame();
    EXPECT_FALSE(list.FramePresent);
    // This glyph does get a frame when it is marked alone, so here it is the count of two items
    // that keeps the frame away, not the glyph.
    auto slur = Symbol(182, 0, 0);
    list.InsertMarked(SymbolItem(mkPartSymbol, 1, slur));
    list.UpdateSymbolFrame();
    EXPECT_FALSE(list.FramePresent);
}

TEST(MarkedList, UpdateFrameFramesASingleItemWithAllHandles)
{
    TMarkedList list;
    auto note = Note(1);
    TMidiMsg event(0x90, 60, 80, 0, nullptr);
    note->Event = &event;
    note->Frame = {1, 2, 3, 4};
    list.InsertMarked(std::move(note));
    list.UpdateFrame();
    EXPECT_TRUE(list.FramePresent);
    EXPECT_EQ(list.FrameState, fsAllHandles);
    // The note's four numbers arrive unchanged, unlike a symbol's, whose width and height are
    // added to its corner. Read in that way, this frame would have ended at 4 and 6.
    EXPECT_EQ(list.FrameRect, (TRect{1, 2, 3, 4}));
    list.InsertMarked(Note(2));
    // With a second item the frame must go and FrameState must fall back too, so no handles of the
    // former single item stay behind.
    list.UpdateFrame();
    EXPECT_FALSE(list.FramePresent);
    EXPECT_EQ(list.FrameState, fsPlain);
}

TEST(MarkedList, CalcResizeScalesAboutTheOppositeSide)
{
    TMarkedList list;
    list.FrameRect = {0, 0, 100, 50};
    struct Row { int32_t dx, dy; int handle; double xs, ys; int32_t ax, ay; };
    // A positive dx widens the frame at a left handle and narrows it at a right one: (100 + 20) /
    // 100 = 1.2 at handle 5, (100 - 20) / 100 = 0.8 at handle 7. dy works alike for top and bottom
    // with the height of 50. At corner 1 a drag of 10, 10 gives 1.1 and 1.2, and the smaller 1.1
    // is used for both, which keeps the proportions. The anchor is the side or corner that stays
    // in place.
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
    // Handle 0 means no handle was hit, so there is no side to scale about.
    EXPECT_FALSE(list.CalcResize(1, 1, 0).HasAnchor);
}

TEST(MarkedList, HitTestHandlesOfAFrame)
{
    TMarkedList list;
    // The frame is set by hand, without any item, so the test depends only on the screen rectangle
    // and the state.
    list.FramePresent = true;
    list.ScreenFrame = {100, 100, 200, 160};
    struct Row { uint16_t state; int32_t x, y; int handle; };
    // Corners count 1 to 4 clockwise from the upper left, middles 5 to 8 clockwise from the left.
    // The points lie 5 outside the frame, such as 95 for the edge at 100, and the middles are at
    // 150 and 130. A handle answers only if the state shows it: the left middle gives 5 with all
    // handles and 0 with fsCorners. The centre of the frame is no handle.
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
    // The pointer is kept to show later that the remaining item is this very object and not a copy
    // of it.
    auto *second = static_cast<TMarkedNotenObj *>(list.Marked(1));
    second->Points[2] = {50, 60};   // handle 11
    // The point is 2 away from the handle in each direction, within the size of 10. Without the
    // reduce flag a hit leaves the selection as it is.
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
    auto item = SymbolItem(mkPartSymbol, 0, symbol);
    // The frame covers x from 10 to 30 with the right edge still included, but y only up to 14: 10
    // + 5 = 15 already misses.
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
    // The result is 0 only when a mark is added. An existing mark and a removal both give -1, so
    // the result alone doesn't tell those two apart.
    EXPECT_EQ(list.ToggleSymbol(SymbolHit(first, 20), 1.0, false, mkTrackSymbol), 0);
    EXPECT_EQ(list.ToggleSymbol(SymbolHit(second, 10), 1.0, false, mkTrackSymbol), 0);
    EXPECT_EQ(list.ToggleSymbol(SymbolHit(first, 20), 1.0, false, mkTrackSymbol), -1);   // marked already
    EXPECT_EQ(list.Count(), 2);
    // The first symbol stands at index 1 because the second one, at position 10, was sorted in
    // front of it.
    EXPECT_EQ(list.Marked(1)->State, 1);
    EXPECT_EQ(first.EditFlag, 1);
    // The search record has position 0 while the mark stands at 20, so the symbol is found by its
    // element. The second argument is a type code as in KindOfTypeCode, where 25 and 23 give
    // different kinds.
    EXPECT_EQ(list.FindSymbol(SymbolHit(first), 25), list.Marked(1));
    EXPECT_EQ(list.FindSymbol(SymbolHit(first), 23), nullptr);   // looks for part symbols
    EXPECT_EQ(list.ToggleSymbol(SymbolHit(first, 20), 1.0, true, mkTrackSymbol), -1);
    EXPECT_EQ(list.FindSymbol(SymbolHit(first), 25), nullptr);
    EXPECT_EQ(first.EditFlag, 0);
    list.UnmarkSymbol(SymbolHit(second), mkTrackSymbol);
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
    // Both notes at 40 are last by position; the tie goes to the one further back in the list,
    // which is the one inserted later.
    EXPECT_EQ(list.LastMarkedNoteByPosition(), list.Marked(2));   // the later of the two at 40
}

TEST(MarkedList, PartIndexesAboveAHundredCount)
{
    TMarkedList list;
    list.InsertMarked(Note(1, 3, 150));
    list.InsertMarked(Note(2, 3, 101));
    EXPECT_EQ(list.CountMarkedParts(3), 2);
    EXPECT_EQ(list.NextMarkedPart(3, 101), 150);
    EXPECT_EQ(list.NextMarkedPart(3, 150), -1);
}

TEST(MarkedList, MarkingANoteMarksItsTiedPiecesAndUnmarkingClearsThem)
{
    // Two pieces of one held note: the head covers ticks 96 to 191 and the tail goes on at 192.
    // Only the hit on the head lists the tail in TieItems.
    TNoteItem head(60, 96, 96, 191, 8, nfNoteStart | nfTiedToNext, 0, 0);
    TNoteItem tail(60, 192, 96, 287, 8, nfTiedFromPrevious, 0, 0);
    TScoreHitRec hit = NoteHit(96, 2, 0, &head);
    hit.TieItems = {&tail};
    TMarkedList list;
    EXPECT_EQ(list.ToggleNote(TScoreHitRec(), false), nullptr);   // no note
    TMarkedNotenObj *item = list.ToggleNote(hit, false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(head.Selected, 1);
    EXPECT_EQ(tail.Selected, 1);
    // This record has another position and no tied pieces of its own. The existing mark must still
    // be found through its tied piece, or a click on the tail would mark the same note twice.
    TScoreHitRec onTail = NoteHit(192, 2, 0, &tail);
    EXPECT_EQ(list.ToggleNote(onTail, false), item);   // a tied piece finds the note
    EXPECT_EQ(list.FindNote(onTail), item);
    EXPECT_EQ(list.SingleMarkedNote(), item);
    // Removal returns nullptr because the item is gone; the pointer in item must not be used from
    // here on.
    EXPECT_EQ(list.ToggleNote(hit, true), nullptr);
    EXPECT_FALSE(list.HasItems());
    EXPECT_EQ(head.Selected, 0);
    EXPECT_EQ(tail.Selected, 0);
    list.ToggleNote(hit, false);
    list.ReleaseNoteLinks();
    list.UnmarkAll();   // the layout items may be gone: nothing is touched
    // The flag left at 1 is the proof: once the links are released, unmarking no longer writes to
    // the layout items.
    EXPECT_EQ(head.Selected, 1);
}

TEST(MarkedList, NoteHighlightsClearAndComeBackWhileTheNotesStayMarked)
{
    TNoteItem head(60, 96, 96, 191, 8, nfNoteStart | nfTiedToNext, 0, 0);
    TNoteItem tail(60, 192, 96, 287, 8, nfTiedFromPrevious, 0, 0);
    TNoteItem other(64, 96, 96, 191, 8, nfNoteStart, 0, 0);
    TScoreHitRec hit = NoteHit(96, 2, 0, &head);
    hit.TieItems = {&tail};
    TMarkedList list;
    list.ToggleNote(hit, false);
    // This mark has no layout item to write to, so both clearing and highlighting have to pass
    // over it.
    list.InsertMarked(Note(1, 3, 0));   // a marked note without a layout item
    list.ClearNoteHighlights();
    EXPECT_EQ(head.Selected + tail.Selected + other.Selected, 0);
    EXPECT_EQ(list.Count(), 2);
    // The highlights are rebuilt from the marks alone, tied pieces included. The third note was
    // never marked and must stay plain.
    list.HighlightNotes();
    EXPECT_EQ(head.Selected, 1);
    EXPECT_EQ(tail.Selected, 1);
    EXPECT_EQ(other.Selected, 0);
}

TEST(MarkedList, TextsAreMeasuredAndMarkedOnce)
{
    // Every character is 10 wide and 20 high, which makes the text frame computable by hand.
    TFixedMetricsRecording canvas(10, 20);
    auto entry = TStrCounter::CreateText(96, "Hallo", 0, 7, false);
    entry->yDelta = 3;
    TScoreHitRec hit;
    hit.PositionKey = 96;
    hit.Element = entry.get();
    hit.Owner = 2;
    hit.X = 100;
    hit.Y = 40;
    TMarkedList list;
    EXPECT_EQ(list.ToggleText(canvas, hit, mkLyric, 1.0, false, 12, 0, "Arial"), 0);
    auto *item = static_cast<TMarkedStringObj *>(list.Marked(0));
    // Left is 100 + 7 and top is 40 + 3, the hit position plus the offsets of the text. The width
    // is five characters of 10, the height one line of 20.
    EXPECT_EQ(item->Frame, (TRect{107, 43, 50, 20}));
    EXPECT_EQ(item->State, 1);
    EXPECT_TRUE(list.IsTextMarked(*entry));
    EXPECT_EQ(list.FindTextItem(hit), item);
    EXPECT_EQ(list.ToggleText(canvas, hit, mkLyric, 1.0, false, 12, 0, "Arial"), -1);
    auto other = TStrCounter::CreateText(192, "du", 0, 0, false);
    // The copied record keeps owner 2, so the list then holds two texts of the same owner, which
    // is what IsTextPair asks for.
    TScoreHitRec second = hit;
    second.PositionKey = 192;
    second.Element = other.get();
    list.ToggleText(canvas, second, mkLyric, 1.0, false, 12, 0, "Arial");
    EXPECT_TRUE(list.IsTextPair(2));
    EXPECT_FALSE(list.IsTextPair(3));
    const auto copies = list.CopyMarkedStrings(2);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->Frame, item->Frame);
    list.UnmarkOutside(3, 0);   // texts of another owner go
    EXPECT_FALSE(list.HasItems());
}

TEST(MarkedList, CopiesOfTheMarkedKaraokeAndChordTexts)
{
    TFixedMetricsRecording canvas;
    auto karaoke = TStrCounter::CreateText(0, "Sing", 0, 0, false);
    auto chord = TStrCounter::CreateText(0, "Am", 0, 0, false);
    TMarkedList list;
    TScoreHitRec hit;
    hit.Element = karaoke.get();
    list.ToggleText(canvas, hit, mkKaraoke, 1.0, false, 10, 0, "Arial");
    hit.Element = chord.get();
    list.ToggleText(canvas, hit, mkChordText, 1.0, false, 10, 0, "Arial");
    // The flag picks the kind: true copies the karaoke texts, false the chord texts. Both are
    // marked at once, so a copy that ignored the kind would return two.
    const auto texts = list.CopyMarkedTexts(true);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "Sing");
    EXPECT_EQ(list.CopyMarkedTexts(false)[0]->Text, "Am");
}

TEST(MarkedList, MarkedNotesCopiedAsNotesOfTheirPart)
{
    // The part starts at tick 960 and its messages count from there. The note at 96 is therefore
    // at 1056 in the song, and its end at 180 gives the last tick 960 + 180 - 1 = 1139.
    TPart part("Part", 960, 1919, 0, 2, 4, 1);
    part.Notes->AddMsg(96, 0x90, 64, 70, 0, nullptr);
    part.Notes->AddMsg(180, 0x80, 64, 12, 0, nullptr);
    TNoteItem item(64, 1056, 1056, 1139, 8, nfNoteStart, 0, 0);
    TScoreHitRec hit = NoteHit(1056, 2, 1, &item);
    // Replaces the default key of 60, which would not agree with the note of key 64 in the part.
    hit.Key = 64;
    TMarkedList list;
    list.ToggleNote(hit, false);
    list.InsertMarked(Note(5, 3, 1));   // another track
    const auto notes = list.CopyMarkedNotes(2, 1, part);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->Key, 64);
    // The copy is in part time again: start 96 and length 180 - 96 = 84. The off velocity of 12
    // comes from the note-off message.
    EXPECT_EQ(notes[0]->StartTick, 96);
    EXPECT_EQ(notes[0]->Length, 84);
    EXPECT_EQ(notes[0]->Velocity, 70);
    EXPECT_EQ(notes[0]->OffVelocity, 12);
    EXPECT_NE(list.FindNote(hit)->Event, nullptr);
    // The track fits but the part index doesn't, and both are needed for a note to be copied.
    EXPECT_TRUE(list.CopyMarkedNotes(2, 0, part).empty());
}

TEST(MarkedList, MarkedNotesCopiedFromTheirPartsItemsAsFromTheWholeList)
{
    TPart part("Part", 960, 1919, 0, 2, 4, 1);
    part.Notes->AddMsg(96, 0x90, 64, 70, 0, nullptr);
    part.Notes->AddMsg(180, 0x80, 64, 12, 0, nullptr);
    part.Notes->AddMsg(192, 0x90, 67, 80, 0, nullptr);
    part.Notes->AddMsg(200, 0x80, 67, 0, 0, nullptr);
    TNoteItem first(64, 1056, 1056, 1139, 8, nfNoteStart, 0, 0), second(67, 1152, 1152, 1159, 8, nfNoteStart, 0, 0);
    TMarkedList list;
    // Marked in reverse order on purpose: the list sorts them to 1056 and 1152.
    for (TNoteItem *item : {&second, &first}) {
        TScoreHitRec hit = NoteHit(item->SourceTick, 2, 1, item);
        hit.Key = uint8_t(item->Key);
        list.ToggleNote(hit, false);
    }
    list.InsertMarked(Note(5, 3, 1));   // another track
    const auto groups = list.MarkedNotesByPart();
    // One group is for track 2, one for track 3. Groups go by track, so groups[0] is track 2
    // although the note of track 3 stands first in the list at position 5.
    ASSERT_EQ(groups.size(), 2u);
    const auto whole = list.CopyMarkedNotes(2, 1, part);
    const auto alone = TMarkedList::CopyNotes(groups[0].Items, part);
    // Guards against two empty results, which would agree with each other and prove nothing.
    ASSERT_EQ(alone.size(), 2u);
    ASSERT_EQ(whole.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(alone[i]->Key, whole[i]->Key);
        EXPECT_EQ(alone[i]->StartTick, whole[i]->StartTick);
        EXPECT_EQ(alone[i]->Length, whole[i]->Length);
        EXPECT_EQ(alone[i]->Velocity, whole[i]->Velocity);
        EXPECT_EQ(alone[i]->OffVelocity, whole[i]->OffVelocity);
    }
}

TEST(MarkedList, PageObjectsToggleAndFrameAlone)
{
    TFreeDrawMainObject object(10, 20, 100, 50, "box");
    TMarkedList list;
    // The result 255 comes both for a new mark and for one that exists already; only a removal
    // gives 1.
    EXPECT_EQ(list.ToggleFreeObject(2, false, &object), 255);
    EXPECT_EQ(list.SingleFreeObject()->Object, &object);
    EXPECT_EQ(list.FirstItemGroup(), 2);
    // ToggleFreeObject brings the frame up to date by itself, with no call of UpdateFrame, and
    // takes it away again on removal. The right and bottom edges are 10 + 100 and 20 + 50.
    EXPECT_TRUE(list.FramePresent);
    EXPECT_EQ(list.FrameRect, (TRect{10, 20, 110, 70}));
    EXPECT_EQ(list.ItemAt(9, 19), list.Marked(0));   // one unit around the box
    EXPECT_EQ(list.ItemAt(8, 19), nullptr);
    EXPECT_EQ(list.ToggleFreeObject(2, false, &object), 255);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ToggleFreeObject(2, true, &object), 1);
    EXPECT_FALSE(list.HasItems());
    EXPECT_FALSE(list.FramePresent);
}

TEST(MarkedList, NoteHandlesAndMidiMarks)
{
    TMarkedList list;
    list.InsertMarked(Note(10));
    std::array<TControlPoint, 4> points{TControlPoint{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // No layout item is given, so the note is found by its position 10; position 11 below finds
    // nothing and gives false. With these flags the first point is stored at Points[4], and
    // Points[0] stays unset.
    EXPECT_TRUE(list.SetNoteHandles(nullptr, 10, true, false, points, {9, 8, 7, 6}, 0));
    auto *note = static_cast<TMarkedNotenObj *>(list.Marked(0));
    EXPECT_EQ(note->Points[4], (TControlPoint{1, 2}));
    EXPECT_EQ(note->Points[0], TControlPoint());
    EXPECT_EQ(note->SlurValues[0], 9);
    EXPECT_FALSE(list.SetNoteHandles(nullptr, 11, false, false, points, {}, 0));

    TMidiMsg event(0x90, 62, 80, 0, nullptr), controller(0xB0, 7, 100, 0, nullptr);
    list.InsertMarked(std::make_unique<TMarkedMidiObj>(mkMidi, 20, &event, 0, 480, 5));
    auto ctrl = std::make_unique<TMarkedMidiObj>(uint8_t(13), 30, &controller, 4, 480);
    // Taken before the move, because the unique pointer is empty afterwards while the list keeps
    // the object alive.
    TMarkedMidiObj *ctrlItem = ctrl.get();
    list.InsertMarked(std::move(ctrl));
    EXPECT_EQ(list.FindMarkedMidiObj(5, &event, 9), list.Marked(1));   // owner 0 takes any owner
    EXPECT_EQ(list.FindMarkedMidiObj(6, &event, 9), nullptr);
    struct Row { int32_t tick, length, tolerance; bool found; };
    // The marked event is at 480. The tolerance bridges a gap, so 470 with 10 reaches it and 469
    // doesn't. The length reaches back from the tick: 500 - 20 = 480 is found, 501 - 20 = 481 is
    // not.
    for (const Row &row : {Row{480, 0, 0, true}, Row{470, 0, 10, true}, Row{469, 0, 10, false},
                           Row{500, 20, 0, true}, Row{501, 20, 0, false}})
        EXPECT_EQ(list.IsMarkedMidiEventAt(row.tick, 62, row.length, row.tolerance), row.found) << row.tick;
    // Holds the same message values as the old controller but is another object. Relinking for
    // owner 4 must move the mark's pointer to it.
    TMidiMsg replaced(0xB0, 7, 100, 0, nullptr);
    list.RelinkMarkedMidiEvents(4, &replaced);
    EXPECT_EQ(ctrlItem->Event, &replaced);
}

namespace {

// A marked lyric, chord text, two symbols and a page object.
struct TMarkScene {
    std::unique_ptr<TStrCounter> Lyric = TStrCounter::CreateText(0, "Lied", 0, 0, false);
    std::unique_ptr<TStrCounter> Chord = TStrCounter::CreateText(0, "Am7", 0, 0, false);
    TGraficCharCounter Hairpin{0, 0, 0, 182, 120, 0, 0};
    TGraficCharCounter Fermata{0, 0, 0, 110, 0, 0, 0};
    TFreeDrawMainObject Box{220, 150, 90, 40, "box"};
    // Declared last so that it is destroyed first, while the texts, symbols and box that its marks
    // point to still exist.
    TMarkedList List;

    explicit TMarkScene(TWOX_Canvas &measure)
    {
        // One record is reused: each toggle sees only the position and element set just before it,
        // so the assignments have to come ahead of their call.
        TScoreHitRec hit;
        hit.X = 20;
        hit.Y = 120;
        hit.Element = Lyric.get();
        List.ToggleText(measure, hit, mkLyric, 1.0, false, 12, 0, "Arial");
        hit.X = 20;
        hit.Y = 10;
        hit.Element = Chord.get();
        List.ToggleText(measure, hit, mkChordText, 1.0, false, 12, 0, "Arial");
        List.ToggleSymbol(SymbolAt(Hairpin, 120, 60), 1.0, false, mkPartSymbol);
        List.ToggleSymbol(SymbolAt(Fermata, 200, 40), 1.0, false, mkScoreSymbol);
        List.ToggleFreeObject(1, false, &Box);
    }

    static TScoreHitRec SymbolAt(TGraficCharCounter &symbol, int32_t x, int32_t y)
    {
        // The x coordinate doubles as position key, so the two symbols sort from left to right.
        TScoreHitRec hit = SymbolHit(symbol, x);
        hit.X = x;
        hit.Y = y;
        return hit;
    }
};

// Marks at the top; below them a marked box with the handles of each frame
// state; at the bottom the drag feedback of a marked symbol 30 x 20 at each
// of the eight handles, dragged 18 across and 12 down.
void DrawSelectionScene(TWOX_Canvas &canvas, TWOX_Canvas &measure, double zoom, int32_t x0, int32_t y0)
{
    // Scales and rounds a length in page units. The origin x0, y0 is added outside and is not
    // scaled, so callers pass it in device units already.
    const auto at = [&](int32_t units) { return int32_t(std::nearbyint(units * zoom)); };
    TMarkScene scene(measure);
    scene.List.DrawMarks(canvas, x0, zoom, y0);

    // The box lies at the origin, so the same mark can be drawn in five places by moving only the
    // drawing origin, from 20 in steps of 70.
    TFreeDrawMainObject box(0, 0, 40, 30, "box");
    TMarkedList framed;
    framed.ToggleFreeObject(1, false, &box);
    const uint16_t states[] = {fsAllHandles, fsCorners, fsEdgeMiddles, fsLeft | fsTop, fsRight | fsBottom};
    for (int i = 0; i < int(std::size(states)); ++i) {
        const int32_t x = x0 + at(20 + 70 * i), y = y0 + at(230);
        // Replaces the state that marking the box has set, so that one mark shows each set of
        // handles in turn.
        framed.FrameState = states[i];
        framed.DrawMarks(canvas, x, zoom, y);
        // DrawFrame is given no position; the screen frame has to be placed for this origin and
        // zoom before it is drawn.
        framed.PlaceScreenFrame(x, zoom, y);
        framed.DrawFrame(canvas);
        // Puts the pen back to plain copying, so that the next marks don't depend on the raster
        // mode in use before.
        canvas.SetROP2(r2CopyPen);
    }

    TMarkedList single;
    single.ToggleSymbol(TMarkScene::SymbolAt(scene.Hairpin, 0, 0), 1.0, false, mkPartSymbol);
    auto &symbol = static_cast<TMarkedSymbolObj &>(*single.Marked(0));
    // A fixed size in place of the measured one, so the feedback doesn't vary with the glyph. It
    // has to be set before UpdateFrame, which takes the frame from here.
    symbol.Frame = {0, 0, 30, 20};
    single.UpdateFrame();
    for (int handle = 1; handle <= 8; ++handle) {
        const int32_t x = x0 + at(20 + 50 * (handle - 1)), y = y0 + at(310);
        single.DrawDragFeedback(canvas, x, handle, zoom, at(12), at(18), y);
    }
    canvas.SetROP2(r2CopyPen);
}

}   // namespace

TEST(SelectionDrawing, MarksHandlesAndDragFeedbackAgainstTheirRecording)
{
    // One canvas both measures and draws. With its fixed metrics the recorded text doesn't depend
    // on installed fonts.
    TFixedMetricsRecording canvas;
    DrawSelectionScene(canvas, canvas, 1.0, 10, 5);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/selection_marks.txt"));
}

// The same on pictures at ratio 1 and 2 on a light and a dark page; the
// pictures are left in the temporary folder to be looked at.
TEST(SelectionDrawing, MarksShowOnLightAndDarkPagesAtBothRatios)
{
    ASSERT_TRUE(RegisterTestFonts());
    for (const int ratio : {1, 2})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::to_string(ratio) + (dark ? " dark" : " light"));
            const QColor page = dark ? QColor(0x20, 0x20, 0x24) : QColor(Qt::white);
            // The size is in page units times the ratio and leaves room for the whole scene: the
            // last feedback starts at 10 + 370 = 380 across and 5 + 310 = 315 down, in a picture
            // of 440 by 380.
            QImage image = ImageAtDpi(440 * ratio, 380 * ratio, 96 * ratio);
            image.fill(page);
            {
                // The block ends the life of the canvas before the picture is read below.
                TBitmap_Canvas canvas(&image);
                // Text is measured with fixed metrics scaled by the ratio, apart from the canvas
                // that draws, so the text frames keep their proportions at both ratios.
                TFixedMetricsRecording measure(10 * ratio, 20 * ratio, 96 * ratio);
                DrawSelectionScene(canvas, measure, ratio, 10 * ratio, 5 * ratio);
                canvas.EndPaint();
            }
            // Checks only that something differs from the page colour, separately for each page
            // and ratio. Exact shapes are covered by the recording test.
            EXPECT_FALSE(InkBox(image, page).isEmpty());
            image.save(QDir::temp().filePath(QString("sonavia-selection-%1-%2.png").arg(ratio).arg(dark ? "dark" : "light")));
        }
}
