/*
 * Tests the tick-ordered event collection from its storage upwards: first the indexed sequence
 * that holds the entries, then the pool that gives out their memory, then tick search, edits,
 * message searches and the stored forms. The storage tests run the same random edits on the
 * sequence and on a plain vector and compare the two after each step. The collection tests add
 * messages by tick and compare a text dump or the list of ticks with the expected result.
 * Throughout, the counters must stay in tick order, and the message-level edits must leave one
 * counter per tick. Random generators have fixed seeds, so a failure repeats.
 */
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/counterseq.h"
#include "song/events/eventpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

namespace {

// "tick:status,data1,data2,flags ..." of every message in collection order.
std::string Dump(const TMidiCounterColl &coll)
{
    std::ostringstream out;
    for (const TMidiCounter *c : coll) {
        out << c->Tick << ':';
        // Messages sharing a tick are joined by a bar and each counter ends with a space, so a
        // counter without messages still shows, as "3: ".
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            // The casts make the bytes print as numbers; a uint8_t would be streamed as a
            // character.
            out << (j ? "|" : "") << int(m->Status) << ',' << int(m->Data1) << ',' << int(m->Data2) << ','
                << m->Flags;
        }
        out << ' ';
    }
    return out.str();
}

std::vector<int32_t> Ticks(const TMidiCounterColl &coll)
{
    std::vector<int32_t> ticks;
    for (const TMidiCounter *c : coll)
        ticks.push_back(c->Tick);
    return ticks;
}

// Adds the same note-on at each tick. AddMsg drops an equal message on the same tick, so a
// repeated tick in the list would add nothing.
TMidiCounterColl &Fill(TMidiCounterColl &coll, std::initializer_list<int32_t> ticks)
{
    for (int32_t t : ticks)
        coll.AddMsg(t, 0x90, 60, 100, 0, nullptr);
    return coll;
}

std::vector<uint8_t> WriteBinary(TMidiCounterColl &coll)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        coll.WriteTo(writer);
        // The writer is flushed, and gone, before the stream's bytes are read, so nothing is left
        // behind in its buffer.
        writer.Flush();
    }
    return stream.Bytes();
}

// The sequence's item in its own tests: one type for all of them, so that
// the sequence is compiled once.
struct TSeqItem {
    int Tick;
};

}   // namespace

// ---- The indexed sequence under every collection ----

TEST(CounterSeq, RandomEditsMatchAVectorModel)
{
    std::mt19937 rng(7);
    TCounterSeq<TSeqItem> seq;
    std::vector<int> model;
    for (int round = 0; round < 60000; ++round) {
        unsigned op = rng() % 10;
        // Of ten operations five insert and three remove, so the sequence grows by about a fifth
        // of the rounds, to some 12000 items. An empty model forces an insert, which also keeps
        // the modulo below from dividing by zero.
        if (op < 5 || model.empty()) {
            // One more than the size, so that inserting at the very end is tried too.
            size_t i = rng() % (model.size() + 1);
            int v = int(rng() % 100000);
            seq.insert(i, std::make_unique<TSeqItem>(TSeqItem{v}));
            model.insert(model.begin() + std::ptrdiff_t(i), v);
        } else if (op < 8) {
            size_t i = rng() % model.size();
            // extract hands the item over, so it is still alive for the comparison after it has
            // left the sequence.
            ASSERT_EQ(seq.extract(i)->Tick, model[i]);
            model.erase(model.begin() + std::ptrdiff_t(i));
        } else if (op < 9) {
            size_t i = rng() % model.size();
            ASSERT_EQ(seq.at(i)->Tick, model[i]);
        } else {
            size_t i = rng() % model.size();
            int v = int(rng() % 100000);
            // replace gives back the item that was there before, which must match the model's old
            // value.
            ASSERT_EQ(seq.replace(i, std::make_unique<TSeqItem>(TSeqItem{v}))->Tick, model[i]);
            model[i] = v;
        }
        ASSERT_EQ(seq.size(), model.size());
    }
    size_t k = 0;
    for (TSeqItem *e : seq)
        ASSERT_EQ(e->Tick, model[k++]);
    ASSERT_EQ(k, model.size());
    // The test comes before the decrement, so the unsigned index stops at 0 and does not wrap
    // round.
    for (size_t i = model.size(); i-- > 0;)   // walking backwards by index
        ASSERT_EQ(seq.at(i)->Tick, model[i]);
}

TEST(CounterSeq, WalksOfferTheItemsOfARangeInOrderUntilOneIsRefused)
{
    // Leaves of uneven fill (inserts in the middle, removals) and the walks
    // over each range start and end near their boundaries, with and without
    // a refusal, against the items by index.
    std::mt19937 rng(13);
    TCounterSeq<TSeqItem> seq;
    std::vector<int> model;
    for (int i = 0; i < 2000; ++i) {
        seq.push_back(std::make_unique<TSeqItem>(TSeqItem{i}));
        model.push_back(i);
    }
    // One round in three removes and two insert: 2000 - 500 + 1000 leaves 2500 items.
    for (int round = 0; round < 1500; ++round) {
        const size_t i = rng() % model.size();
        if (round % 3 == 0) {
            seq.erase(i);
            model.erase(model.begin() + std::ptrdiff_t(i));
        } else {
            seq.insert(i, std::make_unique<TSeqItem>(TSeqItem{10000 + round}));
            model.insert(model.begin() + std::ptrdiff_t(i), 10000 + round);
        }
    }
    const size_t n = model.size();
    struct TCase {
        size_t From, To, RefuseAt;   // RefuseAt n: none refused
    };
    // The fixed cases cover the whole sequence, empty ranges at both ends and inside, a reversed
    // range (7, 3), a single item at either end, and refusals at the first item, the last item and
    // either side of the 256th.
    std::vector<TCase> cases = {{0, n, n}, {0, 0, n}, {5, 5, n}, {n, n, n}, {7, 3, n}, {0, 1, n},
                                {n - 1, n, n}, {0, n, 0}, {0, n, n - 1}, {0, n, 255}, {0, n, 256}};
    for (int round = 0; round < 300; ++round) {
        size_t a = rng() % (n + 1), b = rng() % (n + 1);
        if (a > b)
            std::swap(a, b);
        // Even rounds refuse an item inside the range. The test for a < b comes first, since an
        // empty range would make the modulo divide by zero.
        cases.push_back({a, b, round % 2 == 0 && a < b ? a + rng() % (b - a) : n});
    }
    for (const TCase &c : cases) {
        std::vector<size_t> forward, backward;
        const size_t stoppedForward = seq.walk_forward(c.From, c.To, [&](size_t i, const TSeqItem &item) {
            EXPECT_EQ(item.Tick, model[i]) << "at " << i;
            forward.push_back(i);
            // Returning false stops the walk. The refused item has been offered by then, so it is
            // still the last one recorded.
            return i != c.RefuseAt;
        });
        const size_t stoppedBackward = seq.walk_backward(c.From, c.To, [&](size_t i, const TSeqItem &item) {
            EXPECT_EQ(item.Tick, model[i]) << "at " << i;
            backward.push_back(i);
            return i != c.RefuseAt;
        });
        // A refusal takes effect only if its index lies in the range; n lies outside every range.
        const bool refused = c.From < c.To && c.RefuseAt >= c.From && c.RefuseAt < c.To;
        std::vector<size_t> wantForward, wantBackward;
        for (size_t i = c.From; i < c.To && (wantForward.empty() || wantForward.back() != c.RefuseAt); ++i)
            wantForward.push_back(i);
        // Here i is one past the item offered, so the loop can end at From = 0 without going below
        // zero.
        for (size_t i = c.To; i > c.From && (wantBackward.empty() || wantBackward.back() != c.RefuseAt); --i)
            wantBackward.push_back(i - 1);
        const std::string range = std::to_string(c.From) + ".." + std::to_string(c.To);
        EXPECT_EQ(forward, wantForward) << range;
        EXPECT_EQ(backward, wantBackward) << range;
        // A forward walk returns the index of the refused item, or the end of the range if none
        // was refused. The maximum covers the reversed range: (7, 3) returns 7, where the walk
        // began.
        EXPECT_EQ(stoppedForward, refused ? c.RefuseAt : std::max(c.From, c.To)) << range;
        // Backwards the result is one past the refused item: a refusal at 255 gives 256. Without
        // one it is From, and for the reversed range (7, 3) it is 3, again the place where the
        // walk began.
        EXPECT_EQ(stoppedBackward, refused ? c.RefuseAt + 1 : (c.From < c.To ? c.From : c.To)) << range;
    }
}

TEST(CounterSeq, PartitionPointFindsTheBoundaryInSortedData)
{
    std::mt19937 rng(11);
    TCounterSeq<TSeqItem> seq;
    std::vector<int> model;
    for (int i = 0; i < 20000; ++i) {
        int v = int(rng() % 5000);
        // With <= the boundary lies behind all equal values, so a new item goes after its equals.
        // 20000 draws from 5000 values give plenty of equal runs.
        size_t at = seq.partition_point([v](const TSeqItem *e) { return e->Tick <= v; });
        ASSERT_EQ(at, size_t(std::upper_bound(model.begin(), model.end(), v) - model.begin()));
        seq.insert(at, std::make_unique<TSeqItem>(TSeqItem{v}));
        model.insert(model.begin() + std::ptrdiff_t(at), v);
    }
    while (!model.empty()) {   // shrinking keeps the tree consistent down to empty
        size_t i = rng() % model.size();
        seq.erase(i);
        model.erase(model.begin() + std::ptrdiff_t(i));
        int v = int(rng() % 5000);
        // The strict comparison finds the first of the equal values. The last pass searches an
        // empty sequence and must get 0.
        ASSERT_EQ(seq.partition_point([v](const TSeqItem *e) { return e->Tick < v; }),
                  size_t(std::lower_bound(model.begin(), model.end(), v) - model.begin()));
    }
    EXPECT_TRUE(seq.empty());
}

TEST(CounterSeq, SearchesNearTheLastOneFindTheBoundaryOfEachLeafAndItsNeighbours)
{
    // Searches that start from the leaf of the last lookup, on a sequence
    // whose shape stays: runs of equal ticks across leaf boundaries, ticks
    // changed in place, and another sequence's searches in between.
    TCounterSeq<TSeqItem> seq, other;
    std::vector<int> model;
    for (int i = 0; i < 3000; ++i) {
        // Seven items share each tick and the ticks are even: items 0 to 6 have 0, items 7 to 13
        // have 2. Odd values are therefore missing, and for them both bounds must coincide.
        model.push_back(i / 7 * 2);
        seq.push_back(std::make_unique<TSeqItem>(TSeqItem{model.back()}));
        other.push_back(std::make_unique<TSeqItem>(TSeqItem{i}));
    }
    seq.insert(10, std::make_unique<TSeqItem>(TSeqItem{model[10]}));   // leaves no longer full
    model.insert(model.begin() + 10, model[10]);
    // Compares the lower and the upper bound of v with the vector's. A failed ASSERT leaves only
    // this lambda, not the whole test, so the rounds go on after it.
    const auto check = [&](int v) {
        ASSERT_EQ(seq.partition_point([v](const TSeqItem *e) { return e->Tick < v; }),
                  size_t(std::lower_bound(model.begin(), model.end(), v) - model.begin()))
            << "lower bound of " << v;
        ASSERT_EQ(seq.partition_point([v](const TSeqItem *e) { return e->Tick <= v; }),
                  size_t(std::upper_bound(model.begin(), model.end(), v) - model.begin()))
            << "upper bound of " << v;
    };
    std::mt19937 rng(3);
    for (int round = 0; round < 20000; ++round) {
        const int last = model.back();
        switch (rng() % 6) {
        case 0:   // anywhere, also before the first and after the last
            // Gives values from -2 to last + 2, so both ends are overshot.
            check(int(rng() % unsigned(last + 5)) - 2);
            break;
        case 1:   // near a leaf boundary
            // Takes an item at a multiple of 128 and looks up to two ticks to either side of its
            // value.
            check(model[(rng() % (model.size() / 128)) * 128] + int(rng() % 5) - 2);
            break;
        case 2: {   // a lookup by index moves the finger
            const size_t i = rng() % model.size();
            ASSERT_EQ(seq.at(i)->Tick, model[i]);
            check(model[i] + int(rng() % 3) - 1);
            break;
        }
        case 3: {   // another sequence's search in between
            const int v = int(rng() % 3000);
            // The other sequence holds 0 to 2999 in order, so the position of v is v itself.
            ASSERT_EQ(other.partition_point([v](const TSeqItem *e) { return e->Tick < v; }), size_t(v));
            check(int(rng() % unsigned(last + 1)));
            break;
        }
        case 4: {   // a tick raised in place, kept in order
            const size_t i = rng() % (model.size() - 1);
            // The tick is raised just to its neighbour's value, which keeps the order. The
            // sequence is not told of the change, so a search must read the items as they are now
            // and not rely on remembered ticks. The index stops one short of the end so that i + 1
            // exists.
            if (model[i] < model[i + 1]) {
                model[i] = model[i + 1];
                seq.at(i)->Tick = model[i];
            }
            check(model[i]);
            break;
        }
        default:
            check(0);
            check(last);
            check(last + 1);
        }
    }
}

TEST(CounterSeq, AppendsOverSeveralTreeLevelsThenEditsMatchAVectorModel)
{
    TCounterSeq<TSeqItem> seq;
    std::vector<int> model;
    // Past 256 x 64 x 64 items the appends have filled whole inner nodes on
    // two levels and grown the root twice.
    const int appended = 1100000;
    // 256 x 64 x 64 is 1048576, which 1100000 appends exceed. The extra 5000 leave the model room
    // for the 4000 edits that follow.
    model.reserve(appended + 5000);
    for (int i = 0; i < appended; ++i) {
        seq.push_back(std::make_unique<TSeqItem>(TSeqItem{2 * i}));
        model.push_back(2 * i);
    }
    ASSERT_EQ(seq.size(), model.size());
    EXPECT_EQ(seq.back()->Tick, model.back());
    // Ticks are twice their index, so 777 is missing and its lower bound is index 389, where the
    // tick is 778. The other values try the first and last items and both outsides.
    for (int v : {-1, 0, 777, 2 * appended - 2, 2 * appended})
        ASSERT_EQ(seq.partition_point([v](const TSeqItem *e) { return e->Tick < v; }),
                  size_t(std::lower_bound(model.begin(), model.end(), v) - model.begin()));
    std::mt19937 rng(5);
    for (int round = 0; round < 4000; ++round) {
        unsigned op = rng() % 4;
        if (op == 0) {
            size_t i = rng() % (model.size() + 1);
            // The negative ticks break the sorting on purpose; from here on items are reached by
            // index alone and no boundary search is made.
            seq.insert(i, std::make_unique<TSeqItem>(TSeqItem{-round}));
            model.insert(model.begin() + std::ptrdiff_t(i), -round);
        } else if (op == 1) {
            size_t i = rng() % model.size();
            ASSERT_EQ(seq.extract(i)->Tick, model[i]);
            model.erase(model.begin() + std::ptrdiff_t(i));
        } else if (op == 2) {
            seq.push_back(std::make_unique<TSeqItem>(TSeqItem{round}));
            model.push_back(round);
        } else {
            size_t i = rng() % model.size();
            ASSERT_EQ(seq.at(i)->Tick, model[i]);
        }
        ASSERT_EQ(seq.size(), model.size());
        // The last item is compared after each edit because an insert or removal may have hit the
        // end of the sequence.
        ASSERT_EQ(seq.back()->Tick, model.back());
    }
    size_t k = 0;
    for (const TSeqItem *e : std::as_const(seq))
        ASSERT_EQ(e->Tick, model[k++]);
    ASSERT_EQ(k, model.size());
    for (size_t i = model.size(); i-- > 0;)
        ASSERT_EQ(seq.at(i)->Tick, model[i]);
    // take_all hands the items to the caller and leaves the sequence empty.
    auto all = seq.take_all();
    ASSERT_EQ(all.size(), model.size());
    EXPECT_TRUE(seq.empty());
    seq.push_back(std::make_unique<TSeqItem>(TSeqItem{9}));   // usable again after being emptied
    EXPECT_EQ(seq.at(0)->Tick, 9);
}

TEST(CounterSeq, ConstReadsFromSeveralThreadsAgree)
{
    TMidiCounterColl coll;
    for (int32_t i = 0; i < 60000; ++i)
        coll.AddMsg(i * 3, 0x90, uint8_t(i % 128), 100, 0, nullptr);
    // The threads read through a const reference. Whatever lookups remember for speed must
    // therefore not disturb another thread's lookups.
    const TMidiCounterColl &shared = coll;
    // Readers alternate between ascending and descending index order, so the threads are at
    // different places of the same collection at the same time.
    auto reader = [&shared](bool backwards, int &errors) {
        for (int pass = 0; pass < 3; ++pass) {
            for (int k = 0; k < shared.Count(); ++k) {
                int i = backwards ? shared.Count() - 1 - k : k;
                const TMidiCounter *c = shared.Item(i);
                if (c->Tick != i * 3 || c->Msgs.Msg(0)->Data1 != i % 128)
                    ++errors;
            }
            // The last tick is 59999 * 3 = 179997, so each search finds a counter at or after t.
            for (int32_t t = 0; t <= 179997; t += 7) {
                const TMidiCounter *c = nullptr;
                int index = 0;
                shared.FindTick(t, c, index);
                // (t + 2) / 3 is t / 3 rounded up: for t = 7 it is 3, the counter at tick 9.
                if (!c || index != (t + 2) / 3 || c->Tick != index * 3)
                    ++errors;
            }
        }
    };
    // Each thread counts in an element of its own, so no lock is needed; the totals are read after
    // all have been joined.
    int errors[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(reader, t % 2 == 1, std::ref(errors[t]));
    for (auto &t : threads)
        t.join();
    for (int e : errors)
        EXPECT_EQ(e, 0);
}

TEST(CounterSeq, EntriesOutliveTheThreadThatMadeThem)
{
    std::unique_ptr<TMidiCounterColl> made;
    std::thread maker([&made] {
        made = std::make_unique<TMidiCounterColl>();
        for (int32_t i = 0; i < 5000; ++i)
            made->AddMsg(i, 0xB0, 7, uint8_t(i % 128), 0, nullptr);
    });
    maker.join();   // the maker's free slots now go to other threads
    ASSERT_EQ(made->Count(), 5000);
    EXPECT_EQ(made->Item(4999)->Msgs.Msg(0)->Data2, 4999 % 128);
    // Frees on this thread what the other one allocated. The collection filled next must come out
    // complete after that.
    made.reset();
    TMidiCounterColl again;
    for (int32_t i = 0; i < 5000; ++i)
        again.AddMsg(i, 0x90, 60, 1, 0, nullptr);
    EXPECT_EQ(again.Count(), 5000);
    EXPECT_EQ(again.LastTick(), 4999);
}

TEST(EventPool, SlotsAreDistinctAlignedAndHoldTheirBytes)
{
    std::mt19937 rng(9);
    // Remembers each slot's size, which Free needs again, and the byte it was filled with.
    struct Held {
        unsigned char *p;
        size_t size;
        unsigned char fill;
    };
    std::vector<Held> held;
    for (int round = 0; round < 20000; ++round) {
        // Two rounds in three allocate, so many slots are held at once and an overlap has a good
        // chance to show.
        if (held.empty() || rng() % 3 != 0) {
            size_t size = 1 + rng() % 600;   // past the largest slot too
            auto p = static_cast<unsigned char *>(EventPool::Allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
            unsigned char fill = static_cast<unsigned char>(rng());
            // Fills every byte asked for. If two slots overlapped, the later fill would overwrite
            // the earlier one and the check before freeing would find a foreign byte.
            std::fill(p, p + size, fill);
            held.push_back({p, size, fill});
        } else {
            size_t i = rng() % held.size();
            const Held &h = held[i];
            ASSERT_TRUE(std::all_of(h.p, h.p + h.size, [&h](unsigned char b) { return b == h.fill; }));
            EventPool::Free(h.p, h.size);
            held.erase(held.begin() + std::ptrdiff_t(i));
        }
    }
    for (const Held &h : held) {
        ASSERT_TRUE(std::all_of(h.p, h.p + h.size, [&h](unsigned char b) { return b == h.fill; }));
        EventPool::Free(h.p, h.size);
    }
}

// On a thread of its own, whose free slots are only these: slots of one size
// taken, then freed in the order the function puts them in, then taken again.
// Whether the pool served them, the slots freed and the slots taken again.
struct TSlotsAgain {
    bool Pooled = true;
    std::vector<uintptr_t> Freed, Again;
};
TSlotsAgain FreeAndTakeAgain(size_t size, size_t count, const std::function<void(std::vector<void *> &)> &order)
{
    TSlotsAgain result;
    std::thread([&] {
        std::vector<void *> taken;
        for (size_t i = 0; i < count; ++i)
            taken.push_back(EventPool::Allocate(size));
        // The function may reorder the slots but must keep each exactly once: a lost one would
        // leak and a doubled one would be freed twice.
        order(taken);
        for (void *slot : taken) {
            result.Freed.push_back(reinterpret_cast<uintptr_t>(slot));
            EventPool::Free(slot, size);
        }
        // Asked before anything is taken again: if the pool served the slots, at least as many as
        // were freed are available now.
        result.Pooled = EventPool::Available(size) >= result.Freed.size();
        for (size_t i = 0; i < result.Freed.size(); ++i)
            result.Again.push_back(reinterpret_cast<uintptr_t>(EventPool::Allocate(size)));
        for (uintptr_t slot : result.Again)
            EventPool::Free(reinterpret_cast<void *>(slot), size);
    }).join();
    // Again is left in the order in which the slots were handed out. Sorting Freed alone lets one
    // comparison check both the order and that they are the same slots.
    std::sort(result.Freed.begin(), result.Freed.end());
    return result;
}

// The slots come back to the lists built next in address order, the slots
// given back and no others: after lists freed one after another, each last
// to first (runs of slots), and after slots freed in no order (a list built
// in random order, then freed).
TEST(EventPool, FreedSlotsAreHandedOutAgainInAddressOrder)
{
    // Three lists of 3000 slots, each freed from its last slot to its first.
    const TSlotsAgain runs = FreeAndTakeAgain(488, 9000, [](std::vector<void *> &taken) {
        for (size_t list = 0; list < 3; ++list)
            std::reverse(taken.begin() + std::ptrdiff_t(list * 3000), taken.begin() + std::ptrdiff_t(list * 3000 + 3000));
    });
    const TSlotsAgain shuffled = FreeAndTakeAgain(40, 20000, [](std::vector<void *> &taken) {
        std::shuffle(taken.begin(), taken.end(), std::mt19937(5));
    });
    // A list whose slots lie in two places with another list's between them.
    const TSlotsAgain apart = FreeAndTakeAgain(40, 12000, [](std::vector<void *> &taken) {
        // Slots 0 to 3999 and 8000 to 11999 form the outer list and are freed first, the 4000
        // between them afterwards, both from last to first. The two copies let taken be
        // overwritten safely.
        std::vector<void *> outer(taken.begin(), taken.begin() + 4000);
        outer.insert(outer.end(), taken.begin() + 8000, taken.end());
        std::vector<void *> inner(taken.begin() + 4000, taken.begin() + 8000);
        taken.assign(outer.rbegin(), outer.rend());
        taken.insert(taken.end(), inner.rbegin(), inner.rend());
    });
    // The ordinary heap promises no order, so there is nothing to check without the pool.
    if (!runs.Pooled)
        GTEST_SKIP() << "objects take the ordinary heap in this build";
    for (const TSlotsAgain *result : {&runs, &shuffled, &apart}) {
        EXPECT_TRUE(std::is_sorted(result->Again.begin(), result->Again.end()));
        EXPECT_EQ(result->Again, result->Freed);
    }
}

// ---- Tick search ----

TEST(TickSearch, ResultsOnATableOfTicks)
{
    TMidiCounterColl five;
    Fill(five, {0, 96, 192, 288, 384});
    TMidiCounterColl four;
    Fill(four, {0, 96, 192, 288});
    TMidiCounterColl empty;
    // FindTick returns 1 for an exact hit, 2 for the next later counter and -1 when none follows.
    // After a miss the index depends on the collection: 0 with five counters, NoIndex with four or
    // none. A caller should test the result before using the index.
    struct Case {
        const TMidiCounterColl *coll;
        int32_t tick;
        TTickSearchResult result;
        int index;
        int32_t foundTick;   // -1: no entry
    } cases[] = {
        {&empty, 0, -1, NoIndex, -1},   {&five, 192, 1, 2, 192}, {&five, 200, 2, 3, 288},
        {&five, -5, 2, 0, 0},           {&five, 500, -1, 0, -1}, {&five, 0, 1, 0, 0},
        {&five, 384, 1, 4, 384},        {&five, 383, 2, 4, 384}, {&four, 300, -1, NoIndex, -1},
        {&four, 96, 1, 1, 96},          {&four, 1, 2, 1, 96},
    };
    for (const Case &c : cases) {
        // A pointer that is not null and an index of -7 go in, so the checks show that both
        // outputs are written even on a miss.
        const TMidiCounter *entry = reinterpret_cast<const TMidiCounter *>(1);
        int index = -7;
        EXPECT_EQ(c.coll->FindTick(c.tick, entry, index), c.result) << c.tick;
        EXPECT_EQ(index, c.index) << c.tick;
        if (c.foundTick < 0) {
            EXPECT_EQ(entry, nullptr);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->Tick, c.foundTick);
        }
    }
}

TEST(TickSearch, AgreesWithALinearSearchOnLargeCollections)
{
    std::mt19937 rng(3);
    TMidiCounterColl coll;
    std::vector<int32_t> ticks;
    for (int i = 0; i < 5000; ++i) {
        int32_t t = int32_t(rng() % 100000);
        coll.AddMsg(t, 0x90, 60, 1, 0, nullptr);
    }
    ticks = Ticks(coll);
    // Probes start before tick 0 and run on past 100000, so all three results come up.
    for (int probe = -10; probe < 100010; probe += 37) {
        auto it = std::lower_bound(ticks.begin(), ticks.end(), probe);
        TMidiCounter *entry = nullptr;
        int index = 0;
        TTickSearchResult r = coll.FindTick(probe, entry, index);
        if (it == ticks.end()) {
            EXPECT_EQ(r, -1);
        } else {
            // The index is compared for hits only; after a miss it has no fixed meaning.
            EXPECT_EQ(r, *it == probe ? 1 : 2);
            EXPECT_EQ(index, it - ticks.begin());
        }
    }
}

// ---- Adding, merging, deleting ----

TEST(MidiCounterColl, AddMsgKeepsTheFirstOfEqualMessagesAndDescendingKeys)
{
    TMidiCounterColl coll;
    // The second message differs from the first in its flags alone and is dropped, so flags 1
    // remain. Within a tick the higher key comes first, so 64 ends up before 60.
    coll.AddMsg(10, 0x90, 60, 100, 1, nullptr);
    coll.AddMsg(10, 0x90, 60, 100, 2, nullptr);
    coll.AddMsg(10, 0x90, 64, 100, 0, nullptr);
    coll.AddMsg(5, 0xB0, 7, 90, 0, nullptr);
    EXPECT_EQ(Dump(coll), "5:176,7,90,0 10:144,64,100,0|144,60,100,1 ");
}

TEST(MidiCounterColl, BulkFillEqualsAddingEachMessage)
{
    // The sets hold equal messages, ticks that already exist, a negative tick and ticks out of
    // order. Despite the name of AddMsgsInTickOrder the result must match single adds for all of
    // them.
    struct Case {
        std::vector<int32_t> before;   // counters already there
        std::vector<TTimedMsg> msgs;
    } cases[] = {
        {{}, {}},
        {{}, {{0, 0x90, 60, 100, 0}, {0, 0x90, 64, 90, 0}, {10, 0x80, 60, 0, 0}, {20, 0xB0, 7, 1, 3}}},
        {{}, {{5, 0x90, 60, 100, 0}, {5, 0x90, 60, 100, 7}, {5, 0x90, 72, 1, 0}, {5, 0x90, 48, 1, 0}}},
        {{0, 100}, {{100, 0x90, 61, 1, 0}, {150, 0x90, 62, 1, 0}, {150, 0x80, 62, 0, 0}}},
        {{0, 100}, {{50, 0x90, 61, 1, 0}, {200, 0x90, 62, 1, 0}, {-5, 0x80, 62, 0, 0}, {200, 0x80, 62, 0, 0}}},
        {{}, {{30, 0x90, 1, 1, 0}, {20, 0x90, 2, 1, 0}, {30, 0x90, 3, 1, 0}, {10, 0x90, 4, 1, 0}}},
    };
    for (const Case &c : cases) {
        TMidiCounterColl bulk, single;
        for (int32_t t : c.before) {
            bulk.AddMsg(t, 0xC0, 1, 0, 0, nullptr);
            single.AddMsg(t, 0xC0, 1, 0, 0, nullptr);
        }
        bulk.AddMsgsInTickOrder(c.msgs);
        for (const TTimedMsg &m : c.msgs)
            single.AddMsg(m.Tick, m.Status, m.Data1, m.Data2, m.Flags, nullptr);
        EXPECT_EQ(Dump(bulk), Dump(single));
    }
}

TEST(MidiCounterColl, MergeCounterMovesOnlyNewMessagesToTheEnd)
{
    TMidiCounterColl coll;
    coll.AddMsg(10, 0x90, 60, 100, 0, nullptr);
    auto counter = std::make_unique<TMidiCounter>(10);
    counter->Msgs.Append(std::make_unique<TMidiMsg>(0x90, 60, 100, 9, nullptr));
    counter->Msgs.Append(std::make_unique<TMidiMsg>(0x90, 70, 100, 0, nullptr));
    // Key 60 is already present and its copy with flags 9 is dropped. Key 70 is appended behind
    // it, not sorted by key as AddMsg would do.
    coll.MergeCounter(std::move(counter));
    // A counter without messages is taken in as well when its tick is new.
    coll.MergeCounter(std::make_unique<TMidiCounter>(3));
    EXPECT_EQ(Dump(coll), "3: 10:144,60,100,0|144,70,100,0 ");
}

TEST(MidiCounterColl, DeleteMsgsAtRemovesMatchesButNeverSystemMessages)
{
    TMidiCounterColl coll;
    for (uint8_t key : {60, 64, 67})
        coll.AddMsg(0, 0x90, key, 100, 0, nullptr);
    // -1 matches any value. Once its last message is gone the counter itself is removed, so the
    // count is 0.
    coll.DeleteMsgsAt(0, 0x90, -1, -1);
    EXPECT_EQ(coll.Count(), 0);

    coll.AddMsg(5, 0xF0, 1, 2, 0, nullptr);
    coll.AddMsg(5, 0xB0, 1, 2, 0, nullptr);
    // Even with every condition open the 0xF0 message stays, and with it its counter.
    coll.DeleteMsgsAt(5, -1, -1, -1);
    EXPECT_EQ(Dump(coll), "5:240,1,2,0 ");
}

TEST(MidiCounterColl, MergeEqualTicksJoinsCountersInTheirOrder)
{
    TMidiCounterColl coll;
    // Each message gets a key of its own, so the dump shows the order in which the counters were
    // joined.
    uint8_t key = 50;
    for (int32_t t : {10, 10, 10, 20}) {
        auto c = std::make_unique<TMidiCounter>(t);
        c->Msgs.Append(std::make_unique<TMidiMsg>(0x90, key++, 1, 0, nullptr));
        // Add, unlike AddMsg, leaves counters of equal tick side by side, which is the state
        // MergeEqualTicks has to resolve.
        coll.Add(std::move(c));
    }
    coll.Insert(1, std::make_unique<TMidiCounter>(10));   // an empty counter goes too
    coll.MergeEqualTicks();
    EXPECT_EQ(Dump(coll), "10:144,50,1,0|144,51,1,0|144,52,1,0 20:144,53,1,0 ");
}

TEST(MidiCounterColl, DeleteTimeMovesLaterCountersBackAndKeepsTickOrderWithOneCounterATick)
{
    TMidiCounterColl coll;
    Fill(coll, {100, 120, 130});
    // Counters after tick 100 move back by 50: 120 becomes 70 and 130 becomes 80. The one at
    // exactly 100 stays, so it now comes last and the order has to be restored.
    coll.DeleteTime(100, 50);
    EXPECT_EQ(Ticks(coll), (std::vector<int32_t>{70, 80, 100}));
    // The counters at 70 and 80 both come to tick 0: one counter holds their messages.
    coll.DeleteTime(0, 90);
    // 70 and 80 would fall below zero and stop at 0, while 100 becomes 10.
    EXPECT_EQ(Ticks(coll), (std::vector<int32_t>{0, 10}));
    // Both messages are kept although they are equal; joining counters here does not drop
    // duplicates as AddMsg does.
    EXPECT_EQ(coll.Counter(0)->Msgs.Count(), 2);
}

TEST(MidiCounterColl, InsertTimeMovesCountersAtAndAfterTheTick)
{
    TMidiCounterColl coll;
    Fill(coll, {0, 96, 192});
    coll.InsertTime(96, 100);
    EXPECT_EQ(Ticks(coll), (std::vector<int32_t>{0, 196, 292}));
    // 196 + 2147483600 is more than an int32_t can hold. The error has to come before the first
    // counter moves, or the collection would be left half shifted.
    EXPECT_THROW(coll.InsertTime(0, 2147483600), ERangeError);
    EXPECT_EQ(Ticks(coll), (std::vector<int32_t>{0, 196, 292}));   // nothing moved
}

TEST(MidiCounterColl, RepeatIntoMergesShiftedCopies)
{
    TMidiCounterColl source, coll;
    Fill(source, {0, 96});
    // Places two copies 384 ticks apart, starting at 1000, each with the source's own ticks 0 and
    // 96 added.
    coll.RepeatInto(1000, 384, source, 2);
    EXPECT_EQ(Ticks(coll), (std::vector<int32_t>{1000, 1096, 1384, 1480}));
    // The copies are shifted by 0 and 96. The first falls on the existing counters; the second
    // adds 1192 and 1576, while 1096 and 1480 are already there.
    coll.RepeatInto(0, 96, coll, 2);   // repeating a collection into itself ends
    EXPECT_EQ(Ticks(coll), (std::vector<int32_t>{1000, 1096, 1192, 1384, 1480, 1576}));
}

TEST(MidiCounterColl, ScaleTicksMergeRoundsHalfToEvenAndMerges)
{
    TMidiCounterColl coll;
    uint8_t key = 60;
    for (int32_t t : {1, 3, 5, 6})
        coll.AddMsg(t, 0x90, key++, 1, 0, nullptr);
    coll.ScaleTicksMerge(0.5);   // 0.5, 1.5, 2.5, 3 -> 0, 2, 2, 3
    // Ticks 3 and 5 both round to 2, and their messages stay in their old order, 61 before 62, not
    // by descending key.
    EXPECT_EQ(Dump(coll), "0:144,60,1,0 2:144,61,1,0|144,62,1,0 3:144,63,1,0 ");
}

// ---- Searches ----

TEST(MidiCounterColl, MessageSearchesCompareEffectiveOrStoredStatus)
{
    TMidiCounterColl coll;
    coll.AddMsg(0, 0x90, 60, 0, 0, nullptr);   // a note-on of velocity 0
    coll.AddMsg(10, 0xB0, 40, 1, 0, nullptr);
    coll.AddMsg(20, 0xB0, 7, 1, 0, nullptr);
    TMidiMsg *m = nullptr;
    int32_t t = 0;
    // FindNextMsg goes by the effective status, so a note-on of velocity 0 is found as a note-off.
    // FindPrevMsg below compares the stored status and finds the same message under 0x90 and not
    // under 0x80.
    EXPECT_EQ(coll.FindNextMsg(0x80, 60, 0, m, t), 1);
    EXPECT_EQ(coll.FindPrevMsg(0x80, 60, 100, m, t), -1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(t, NoTick);
    EXPECT_EQ(coll.FindPrevMsg(0x90, 60, 100, m, t), 1);
    // Status 0 and key -1 match anything, so the first message from tick 5 on is the one at 10. A
    // miss, as from 21, sets the tick to NoTick.
    EXPECT_EQ(coll.FindNextMsg(0, -1, 5, m, t), 1);
    EXPECT_EQ(t, 10);
    EXPECT_EQ(coll.FindNextMsg(0, -1, 21, m, t), -1);
    EXPECT_EQ(t, NoTick);
    // Controller 40 belongs to group 0, which also means "any".
    EXPECT_EQ(coll.FindNextMsg(32, 40, 0, m, t), -1);
    EXPECT_EQ(coll.FindNextMsg(0, 40, 0, m, t), 1);
    EXPECT_EQ(coll.FindNextMsg(32, 7, 0, m, t), 1);
    EXPECT_EQ(t, 20);
    // These two also compare the second data byte; -1 leaves a byte open. Looking back from 15
    // reaches the controller at 10.
    EXPECT_EQ(coll.FindPrev(0xB0, -1, -1, 15, m, t), 1);
    EXPECT_EQ(t, 10);
    EXPECT_EQ(coll.FindNext(0xB0, 7, 1, 0, m, t), 1);
    EXPECT_EQ(t, 20);
}

TEST(MidiCounterColl, FindProgramAtKeepsBankSelectsOfTheLastProgram)
{
    TMidiCounterColl coll;
    coll.AddMsg(0, 0xB0, 0, 1, 0, nullptr);
    coll.AddMsg(1, 0xB0, 32, 2, 0, nullptr);
    coll.AddMsg(2, 0xC0, 5, 0, 0, nullptr);
    coll.AddMsg(384, 0xC0, 7, 0, 0, nullptr);
    const TMidiMsg *program, *msb, *lsb;
    int32_t programTick, msbTick, lsbTick;
    coll.FindProgramAt(300, program, programTick, msb, msbTick, lsb, lsbTick);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Data1, 5);
    EXPECT_EQ(programTick, 2);
    EXPECT_NE(msb, nullptr);
    EXPECT_NE(lsb, nullptr);
    // The bank selects came before program 5 and do not carry over to program 7, so both pointers
    // are null. Their ticks still read 0 and 1, so test the pointers and not the ticks.
    coll.FindProgramAt(500, program, programTick, msb, msbTick, lsb, lsbTick);
    EXPECT_EQ(program->Data1, 7);
    EXPECT_EQ(programTick, 384);
    EXPECT_EQ(msb, nullptr);
    EXPECT_EQ(lsb, nullptr);
    EXPECT_EQ(msbTick, 0);
    EXPECT_EQ(lsbTick, 1);
}

TEST(MidiCounterColl, SmallQueriesOnAFixture)
{
    TMidiCounterColl coll;
    coll.AddMsg(0, 0x90, 60, 95, 0, nullptr);
    coll.AddMsg(96, 0x80, 60, 10, 0, nullptr);
    coll.AddMsg(96, 0x92, 61, 95, 0, nullptr);
    EXPECT_EQ(coll.FirstTick(), 0);
    EXPECT_EQ(coll.LastTick(), 96);
    EXPECT_EQ(coll.CountNoteChannels(), 2);
    EXPECT_EQ(coll.CountChannels(), 2);
    EXPECT_TRUE(coll.HasVelocityCoding());
    TMidiMsg *on = coll.Counter(0)->Msgs.Msg(0);
    int32_t onTick, offTick;
    // Pairs the note-on at 0 with the note-off of key 60 at 96.
    EXPECT_EQ(coll.FindMsgTicks(on, onTick, offTick), 1);
    EXPECT_EQ(offTick, 96);
    EXPECT_TRUE(coll.HasEventBefore(1, 100));
    EXPECT_FALSE(coll.HasEventBefore(1, 96));   // the next event is a note-on at 96

    TMidiCounterColl empty;
    // An empty collection answers differently at its two ends: NoTick for the first tick, but 0
    // for the last.
    EXPECT_EQ(empty.FirstTick(), NoTick);
    EXPECT_EQ(empty.LastTick(), 0);
    int32_t tick = 0;
    int index = 0;
    EXPECT_EQ(empty.FindFirstWithMsgs(tick, index), -1);
    EXPECT_EQ(tick, NoTick);
}

TEST(MidiCounterColl, TransposeKeepsKeysInOneTo127)
{
    TMidiCounterColl coll;
    coll.AddMsg(0, 0x90, 5, 1, 0, nullptr);
    coll.AddMsg(0, 0x90, 120, 1, 0, nullptr);
    coll.Transpose(-5);   // 0 is no result: 5 stays
    coll.Transpose(10);   // 125 beyond 127: stays 115 + 10 = 125
    // Key 5 was left alone by the first call and then went to 15; key 120 went to 115 and then to
    // 125.
    EXPECT_EQ(Dump(coll), "0:144,125,1,0|144,15,1,0 ");
}

TEST(MidiCounterColl, RemovePartAttrsRenumbersHigherPartsAndDropsEmptyLists)
{
    TMidiCounterColl coll;
    TAttributeList attrs;
    attrs.SetHeader(2, 5);
    attrs.SetHeader(3, 6);
    coll.AddMsg(0, 0x90, 60, 1, 0, &attrs);
    // Removing part 2 drops its entry and moves part 3 down to number 2. That is why the second
    // call with the same number finds something to remove, and the list, now empty, is released.
    coll.RemovePartAttrs(2);
    TMidiMsg *m = coll.Counter(0)->Msgs.Msg(0);
    ASSERT_TRUE(m->Attributes);
    ASSERT_EQ(m->Attributes->Count(), 1);
    EXPECT_EQ(m->Attributes->Attr(0)->PartNr, 2);
    coll.RemovePartAttrs(2);
    EXPECT_FALSE(m->Attributes);
}

TEST(MidiCounterColl, CopyCountersInRangeTakesSelectedStatusesRelativeToFrom)
{
    TMidiCounterColl coll, out;
    coll.AddMsg(10, 0x90, 60, 1, 0, nullptr);
    coll.AddMsg(20, 0xB0, 7, 1, 0, nullptr);
    coll.AddMsg(20, 0x90, 61, 1, 0, nullptr);
    coll.AddMsg(30, 0x90, 62, 1, 0, nullptr);
    TByteTable notes{};
    notes[0x90] = 1;
    // The range is half open: tick 30 is left out, and 10 and 20 become 0 and 10. The table is
    // indexed by the status byte, so the controller at 20 does not pass.
    CopyCountersInRange(coll, 10, 30, notes, out);
    EXPECT_EQ(Dump(out), "0:144,60,1,0 10:144,61,1,0 ");
}

TEST(MidiCounterColl, EventBlockTakesRecordsThatPassTheFilter)
{
    // Records take eight bytes each and need not be sorted: ticks 10, 5 and 20 come out in order.
    const uint8_t block[] = {0x90, 60, 100, 0, 10, 0, 0, 0,    //
                             0xB0, 7, 1, 0, 5, 0, 0, 0,        //
                             0x80, 60, 0, 0, 20, 0, 0, 0};
    auto all = TMidiCounterColl::CreateFromEventBlock(block, 3, nullptr);
    EXPECT_EQ(Dump(*all), "5:176,7,1,0 10:144,60,100,0 20:128,60,0,0 ");
    TStatusFilter filter{};
    // The filter holds one bit per status from 128 on. For 0x90 that is (144 - 128) / 8 = byte 2
    // and bit 0.
    filter[(0x90 - 128) / 8] |= 1 << ((0x90 - 128) % 8);
    auto notes = TMidiCounterColl::CreateFromEventBlock(block, 3, &filter);
    EXPECT_EQ(Dump(*notes), "10:144,60,100,0 ");
    // A count beyond the block reads only what the block holds.
    auto shortBlock = TMidiCounterColl::CreateFromEventBlock(std::span(block, 12), 3, nullptr);
    // Twelve bytes hold one whole record and half of the next; the half is not read.
    EXPECT_EQ(shortBlock->Count(), 1);
}

// ---- Binary and text forms ----

TEST(MidiCounterColl, BinaryAndTextFormsRoundTrip)
{
    TMidiCounterColl coll;
    TAttributeList attrs;
    attrs.SetVoice(1, 2, false);
    // The flags go up to 65535, the most that 16 bits hold, so a form that stored them in fewer
    // bits would fail here.
    coll.AddMsg(0, 0x10, 0, 0, 300, nullptr);
    coll.AddMsg(96, 0x90, 60, 100, 4096, &attrs);
    coll.AddMsg(96, 0x90, 64, 90, 0, nullptr);
    coll.AddMsg(192, 0x80, 60, 0, 65535, nullptr);

    std::vector<uint8_t> bytes = WriteBinary(coll);
    TMemoryStream in(bytes);
    ValueReader reader(in);
    TMidiCounterColl back(reader);
    EXPECT_EQ(Dump(back), Dump(coll));
    ASSERT_TRUE(back.Counter(1)->Msgs.Msg(1)->Attributes);
    // Message 1 is key 60, the one with attributes, because the higher key 64 comes first on its
    // tick.
    EXPECT_EQ(back.Counter(1)->Msgs.Msg(1)->GetVoice(1), 2);

    std::vector<std::string> lines{" <NoteList>"};
    coll.WriteMsgs(lines, " ");
    lines.push_back(" </NoteList>");
    TMidiCounterColl fromText;
    // The index starts on the opening line and must end on the closing tag, so a caller can go on
    // reading from there.
    int index = 0;
    fromText.ReadMsgs(lines, index, "</NoteList>");
    EXPECT_EQ(index, int(lines.size()) - 1);
    EXPECT_EQ(Dump(fromText), Dump(coll));
    EXPECT_EQ(fromText.Counter(1)->Msgs.Msg(1)->GetVoice(1), 2);
}

TEST(MidiCounterColl, MessagesOfATickInAnEditsOrderReadBackAsWritten)
{
    // Edits may leave a tick's messages in any order; the text form must read back as written.
    TMidiCounterColl coll;
    TMidiCounter *c = coll.AddMsg(96, 0x80, 76, 0, 0, nullptr);
    // Msgs.Add puts the messages in as they come, without the ordering by key that AddMsg applies.
    c->Msgs.Add(std::make_unique<TMidiMsg>(0x90, 78, 100, 0, nullptr));
    c->Msgs.Add(std::make_unique<TMidiMsg>(0x80, 60, 0, 0, nullptr));
    c->Msgs.Add(std::make_unique<TMidiMsg>(0x90, 60, 90, 0, nullptr));
    c->Msgs.Add(std::make_unique<TMidiMsg>(0x90, 78, 100, 0, nullptr));

    std::vector<std::string> lines{" <NoteList>"};
    coll.WriteMsgs(lines, " ");
    lines.push_back(" </NoteList>");
    TMidiCounterColl back;
    int index = 0;
    back.ReadMsgs(lines, index, "</NoteList>");
    std::vector<std::string> again{" <NoteList>"};
    back.WriteMsgs(again, " ");
    again.push_back(" </NoteList>");
    // Writing what was read gives the same lines, so the written form is already stable.
    EXPECT_EQ(again, lines);
    // Five messages went in and four come back, since the second note-on of key 78 equals the
    // first. They return with the higher keys first.
    ASSERT_EQ(back.Counter(0)->Msgs.Count(), 4);
    EXPECT_EQ(back.Counter(0)->Msgs.Msg(0)->Data1, 78);
    // A key's note-off stays before its note-on struck again on the same tick.
    EXPECT_EQ(back.Counter(0)->Msgs.Msg(2)->Status, 0x80);
    EXPECT_EQ(back.Counter(0)->Msgs.Msg(3)->Status, 0x90);
}

TEST(MidiCounterColl, TruncatedBinaryInputKeepsWhatWasRead)
{
    TMidiCounterColl coll;
    Fill(coll, {0, 10, 20, 30});
    std::vector<uint8_t> bytes = WriteBinary(coll);
    // Each cut is shorter than the full form, so each read must fail, wherever the data breaks
    // off, and leave a usable collection of at most the four counters.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream in(bytes.data(), cut);
        ValueReader reader(in);
        TMidiCounterColl back;
        EXPECT_THROW(back.ReadFrom(reader), EReadError) << cut;
        EXPECT_LE(back.Count(), 4);
        EXPECT_TRUE(back.InTickOrder());
    }
}

TEST(MidiCounterColl, GarbageInputNeitherCrashesNorBreaksTheOrder)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(rng() % 200);
        for (auto &b : bytes)
            b = uint8_t(rng());
        if (bytes.size() > 2)
            bytes[1] = 0;   // keep stored counts small
        TMemoryStream in(bytes);
        ValueReader reader(in);
        TMidiCounterColl coll;
        try {
            // Random bytes may be refused or may happen to read well. Either is accepted, as long
            // as the collection stays in order.
            coll.ReadFrom(reader);
        } catch (const SonaviaError &) {
        }
        EXPECT_TRUE(coll.InTickOrder());
    }
    // One line breaks off after the tag, one lacks fields and has a data value of 999, and one has
    // flags of 70000, beyond 16 bits.
    for (const char *damaged : {"<Msg=", "<Msg=-5,999,1", "<Msg=12,144,60,1,70000/>"}) {
        std::vector<std::string> lines{"<x>", "  <Msg=1,2,3,4,5/>", "<Msg>", damaged, " <Attr>", " Type=4"};
        TMidiCounterColl coll;
        int index = 0;
        EXPECT_THROW(coll.ReadMsgs(lines, index, "</NoteList>"), SonaviaError) << damaged;
        EXPECT_TRUE(coll.InTickOrder());
        EXPECT_EQ(coll.Count(), 1) << "what was read before the damaged line is kept";
    }
}

// ---- Many edits keep the order ----

TEST(MidiCounterColl, RandomEditsKeepTickOrderAndOneCounterPerTick)
{
    std::mt19937 rng(2024);
    TMidiCounterColl coll;
    auto tick = [&] { return int32_t(rng() % 20000); };
    for (int round = 0; round < 20000; ++round) {
        switch (rng() % 12) {
        case 0: case 1: case 2: case 3:
            coll.AddMsg(tick(), 0x90, uint8_t(rng() % 128), uint8_t(rng() % 128), 0, nullptr);
            break;
        case 4: case 5:
            coll.DeleteMsgsAt(tick(), 0x90, -1, -1);
            break;
        case 6:
            // Picks the tick of an existing counter so that the deletion surely meets one. An
            // empty collection is skipped, since the modulo would divide by zero.
            if (!coll.Empty())
                coll.DeleteMsgsAt(coll.Counter(int(rng() % unsigned(coll.Count())))->Tick, -1, -1, -1);
            break;
        case 7: {
            auto c = TMidiCounter::CreateWithMsg(tick(), 0xB0, 7, 1, 0, nullptr);
            coll.MergeCounter(std::move(c));
            break;
        }
        case 8:
            coll.InsertTime(tick(), int32_t(rng() % 50));
            // Merging after each shift keeps one counter per tick, which the check below demands.
            coll.MergeEqualTicks();
            break;
        case 9:
            coll.DeleteTime(tick(), int32_t(rng() % 50));
            coll.MergeEqualTicks();
            break;
        case 10:
            coll.DeleteCounterAt(tick());
            break;
        case 11:
            // Rescaling comes up about once in 600 rounds. Halving makes neighbouring ticks
            // collide, which tests the merging.
            if (rng() % 50 == 0)
                coll.ScaleTicksMerge(rng() % 2 ? 0.5 : 2.0);
            break;
        }
        if (round % 500 == 0) {
            std::vector<int32_t> ticks = Ticks(coll);
            // Looks for a neighbour pair whose first tick is greater than or equal to the second.
            // Finding none proves the ticks strictly increasing, which covers both the order and
            // the single counter per tick.
            ASSERT_TRUE(std::adjacent_find(ticks.begin(), ticks.end(), std::greater_equal<>()) == ticks.end())
                << "round " << round;
        }
    }
    // Checks once more for the rounds after 19500, the last one tested inside the loop.
    std::vector<int32_t> ticks = Ticks(coll);
    EXPECT_TRUE(std::adjacent_find(ticks.begin(), ticks.end(), std::greater_equal<>()) == ticks.end());
}
