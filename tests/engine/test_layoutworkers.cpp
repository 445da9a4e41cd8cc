// The pool that lays out the staves of a bar together: every task runs once
// per round, whatever the number of threads, rounds follow each other without
// a task of one leaking into the next, and a task's exception reaches the
// caller once the round is over.
#include "engine/layoutworkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(LayoutWorkers, RunEveryTaskOnceARoundWithAnyNumberOfThreads)
{
    for (const int threads : {1, 2, 4, 7}) {
        TLayoutWorkers workers(threads);
        EXPECT_EQ(workers.Threads(), threads);
        for (const int count : {0, 1, 2, 3, 36, 200}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", tasks " + std::to_string(count));
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            for (int round = 0; round < 20; ++round)
                workers.Run(count, [&](int i) { runs[size_t(i)].fetch_add(1); });
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(runs[size_t(i)].load(), 20) << "task " << i;
        }
    }
}

TEST(LayoutWorkers, ThrowAFailedTaskAfterTheOthersEnded)
{
    TLayoutWorkers workers(3);
    std::atomic<int> ended{0};
    EXPECT_THROW(workers.Run(30,
                             [&](int i) {
                                 if (i == 7)
                                     throw std::runtime_error("task 7");
                                 ended.fetch_add(1);
                             }),
                 std::runtime_error);
    // The others either ran or were not handed out; none runs after Run.
    const int after = ended.load();
    EXPECT_LE(after, 29);
    // The pool is still usable.
    std::atomic<int> again{0};
    workers.Run(10, [&](int) { again.fetch_add(1); });
    EXPECT_EQ(again.load(), 10);
    EXPECT_EQ(ended.load(), after);
}
