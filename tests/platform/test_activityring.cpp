// The activity ring between the playing engine and the level meters.
#include "platform/midishared/activityring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ActivityRing, AClearedRingHasNothingToTake)
{
    TActivityList ring;
    ring.Put(3, 1);
    ring.Clear();
    TActivity slot;
    EXPECT_FALSE(ring.TakeNext(slot));
    // Positions count from 1, and clearing brings both back there although one entry had been put.
    EXPECT_EQ(ring.ReadPos(), 1);
    EXPECT_EQ(ring.WritePos(), 1);
}

TEST(ActivityRing, SlotsAreTakenInOrderAndThePositionWrapsAfterTheLast)
{
    TActivityList ring;
    TActivity slot;
    for (int round = 0; round < 3; ++round)
        for (uint16_t track = 1; track <= 20; ++track) {
            ASSERT_TRUE(ring.Put(track, track * 10));
            ASSERT_TRUE(ring.TakeNext(slot));
            EXPECT_EQ(slot.Track, track);
            EXPECT_EQ(slot.Value, track * 10);
        }
    // Sixty entries went through 32 slots: one full round and 28 steps more, which ends at
    // position 29.
    EXPECT_EQ(ring.ReadPos(), 60 % 32 + 1);
}

TEST(ActivityRing, ASlotWithTrackZeroAndAValueCountsAsFilled)
{
    TActivityList ring;
    // Track 0 with value 0 is what an empty slot looks like, so it can't be stored; either number
    // alone being nonzero is enough.
    EXPECT_FALSE(ring.Put(0, 0));
    EXPECT_TRUE(ring.Put(0, 7));
    TActivity slot;
    EXPECT_TRUE(ring.TakeNext(slot));
    EXPECT_EQ(slot.Track, 0);
}

TEST(ActivityRing, AFullRingDropsWhatIsPutAndTheDrainEnds)
{
    TActivityList ring;
    int accepted = 0;
    for (int i = 0; i < 100; ++i)
        accepted += ring.Put(uint16_t(i % 64 + 1), 1) ? 1 : 0;
    // One slot stays free, since a ring with no free slot could not be told from an empty one by
    // its positions.
    EXPECT_EQ(accepted, TActivityList::SlotCount - 1);
    std::vector<uint16_t> tracks;
    EXPECT_EQ(ring.Drain([&](const TActivity &slot) { tracks.push_back(slot.Track); }), accepted);
    ASSERT_EQ(int(tracks.size()), accepted);
    EXPECT_EQ(tracks.front(), 1);
    // Put number i carries track i + 1, so the last one accepted has the track number equal to the
    // count. The later puts were dropped and did not overwrite older entries.
    EXPECT_EQ(tracks.back(), accepted);
    EXPECT_EQ(ring.Drain([](const TActivity &) {}), 0);
}

// The engine's thread puts while the GUI's thread drains: every entry the
// ring accepted arrives once and in order.
TEST(ActivityRing, OneProducerAndOneConsumerOnTwoThreads)
{
    TActivityList ring;
    constexpr int32_t Count = 20000;
    // The producer alone fills accepted and this thread alone fills taken; accepted is read here
    // after the join.
    std::vector<int32_t> accepted, taken;
    std::atomic<bool> finished{false};
    std::thread producer([&] {
        for (int32_t i = 1; i <= Count; ++i)
            if (ring.Put(uint16_t(i % 64 + 1), i))
                accepted.push_back(i);
        finished.store(true, std::memory_order_release);
    });
    auto take = [&](const TActivity &slot) { taken.push_back(slot.Value); };
    while (!finished.load(std::memory_order_acquire)) {
        ring.Drain(take);
        std::this_thread::yield();
    }
    producer.join();
    // Takes what was put between the last drain in the loop and the end of the producer.
    ring.Drain(take);
    EXPECT_EQ(taken, accepted);
}

} // namespace
