// The layout store: note items made while a store is in use live in it and
// go back to it when freed, its free places are used again, and items made
// with no store in use come from the heap.
#include "layout/layoutstore.h"
#include "layout/noteitem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(LayoutStore, ItemsMadeWhileInUseLiveInTheStoreAndComeBackToIt)
{
    TLayoutStore store;
    std::vector<std::unique_ptr<TNoteItem>> items;
    auto bar = std::unique_ptr<TBarNoteObject>();
    {
        const TLayoutStore::TUse use(&store);
        for (int i = 0; i < 1000; ++i)
            items.push_back(std::make_unique<TNoteItem>());
        bar = std::make_unique<TBarNoteObject>(0, 384);
    }
    auto heap = std::make_unique<TNoteItem>();   // made after the store's use ended
    EXPECT_EQ(store.LiveObjects(), 1001u);
    const size_t reserved = store.BytesReserved();
    EXPECT_GT(reserved, 0u);

    items.clear();
    bar.reset();
    heap.reset();
    EXPECT_EQ(store.LiveObjects(), 0u);
    {
        const TLayoutStore::TUse use(&store);
        for (int i = 0; i < 1000; ++i)
            items.push_back(std::make_unique<TNoteItem>());
    }
    EXPECT_EQ(store.LiveObjects(), 1000u);
    EXPECT_EQ(store.BytesReserved(), reserved);   // the freed places, used again
    items.clear();
}
