#include "engine/layoutworkers.h"

#include <algorithm>
#include <utility>

TLayoutWorkers::TLayoutWorkers(int threads)
{
    for (int i = 1; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { Work(); });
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
    // Beyond four the tasks of a step are too small to gain.
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores / 2, 1u, 4u));
}

void TLayoutWorkers::Drain(uint64_t round)
{
    std::unique_lock lock(mutex_);
    while (round_ == round && next_ < count_) {
        const int index = next_++;
        const std::function<void(int)> &task = *task_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task(index);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_)
            failure_ = failure;
        if (++finished_ == count_)
            done_.notify_one();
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
    uint64_t round = 0;
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = finished_ = 0;
        failure_ = nullptr;
        round = ++round_;
    }
    start_.notify_all();
    Drain(round);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished_ == count_; });
    task_ = nullptr;
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TLayoutWorkers::Work()
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_)
                return;
            seen = round_;
        }
        Drain(seen);
    }
}
