#include "engine/layoutworkers.h"

#include "layout/layoutstore.h"

#include <algorithm>
#include <utility>

namespace {

// About a tenth of a millisecond.
constexpr int SpinsBeforeSleep = 4000;

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

TLayoutWorkers::TLayoutWorkers(int threads, const std::vector<TLayoutStore *> &stores)
{
    for (int i = 1; i < std::max(1, threads); ++i) {
        TLayoutStore *store = size_t(i - 1) < stores.size() ? stores[size_t(i - 1)] : nullptr;
        threads_.emplace_back([this, store] { Work(store); });
    }
}

TLayoutWorkers::~TLayoutWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

int TLayoutWorkers::DefaultThreads()
{
    // Measured on the orchestral score on a shared eight-core machine kept
    // busy by other work: building each staff's bars of a line on a second
    // thread gained nothing there (EditOnPage40 in the benchmarks compares
    // 1, 2 and 4).
    return 1;
}

TLayoutWorkers::TAwake::TAwake(TLayoutWorkers *workers) : workers_(workers)
{
    if (workers_)
        workers_->awake_.fetch_add(1);
}

TLayoutWorkers::TAwake::~TAwake()
{
    if (workers_)
        workers_->awake_.fetch_sub(1);
}

void TLayoutWorkers::Drain(uint64_t round)
{
    for (;;) {
        uint64_t handout = handout_.load(std::memory_order_acquire);
        const int count = count_.load(std::memory_order_acquire);
        if ((handout >> 32) != round || int(handout & 0xFFFFFFFFu) >= count)
            return;
        if (!handout_.compare_exchange_weak(handout, handout + 1, std::memory_order_acq_rel))
            continue;
        // Taken: the round lasts until this task is done.
        const int index = int(handout & 0xFFFFFFFFu);
        try {
            (*task_.load(std::memory_order_acquire))(index);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            { const std::lock_guard lock(mutex_); }
            done_.notify_one();
        }
    }
}

void TLayoutWorkers::Run(int count, const std::function<void(int)> &task)
{
    if (count <= 0)
        return;
    if (threads_.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    const uint64_t round = (handout_.load() >> 32) + 1;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        failure_ = nullptr;
        task_.store(&task, std::memory_order_release);
        count_.store(count, std::memory_order_release);
        finished_.store(0, std::memory_order_release);
        handout_.store(round << 32, std::memory_order_release);
        wake = sleepers_ > 0;
    }
    if (wake)
        start_.notify_all();
    Drain(round);
    // The tasks still running on pool threads are short: waited for spinning
    // while the pool is awake.
    if (awake_.load() > 0)
        while (finished_.load(std::memory_order_acquire) != count)
            Pause();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == count; });
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TLayoutWorkers::Work(TLayoutStore *store)
{
    const TLayoutStore::TUse pooled(store);
    uint64_t seen = 0;
    int spins = 0;
    for (;;) {
        if (const uint64_t round = handout_.load(std::memory_order_acquire) >> 32; round != seen) {
            seen = round;
            Drain(seen);
            spins = 0;
            continue;
        }
        if (stop_.load())
            return;
        // Awake, a thread spins a while for the next bar, then sleeps: on a
        // busy machine spinning would take the time the caller needs.
        if (awake_.load() > 0 && ++spins < SpinsBeforeSleep) {
            Pause();
            continue;
        }
        spins = 0;
        std::unique_lock lock(mutex_);
        ++sleepers_;
        start_.wait(lock, [&] { return stop_.load() || (handout_.load() >> 32) != seen; });
        --sleepers_;
    }
}
