#pragma once
// A small pool of threads that lays out independent pieces of one step
// together: Run hands out the tasks 0..count-1 to the pool and the calling
// thread, and returns once all are done (a pool thread that wakes late finds
// nothing left and is not waited for). Tasks must not depend on each other
// or on which thread runs them; what one writes, another does not touch.
// Objects made on a pool thread come from the layout store given for it,
// or from the heap.
//
// Between rounds the pool threads sleep; while a TAwake lives they first wait
// for the next round spinning a short while, since waking a thread costs more
// than the tasks of a round when rounds follow each other closely.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TLayoutStore;

class TLayoutWorkers {
public:
    // threads counts the calling thread: 1 runs every task on it. Pool
    // thread i makes its objects in stores[i] (missing or nil: the heap);
    // the stores outlive what is made in them.
    explicit TLayoutWorkers(int threads, const std::vector<TLayoutStore *> &stores = {});
    ~TLayoutWorkers();
    TLayoutWorkers(const TLayoutWorkers &) = delete;
    TLayoutWorkers &operator=(const TLayoutWorkers &) = delete;

    int Threads() const { return int(threads_.size()) + 1; }
    // The threads the score pages lay out with unless told otherwise.
    static int DefaultThreads();

    // An exception a task throws is thrown here after all tasks ended.
    void Run(int count, const std::function<void(int)> &task);

    // Keeps the pool threads spinning a while between rounds while it lives
    // (nil: nothing).
    class TAwake {
    public:
        explicit TAwake(TLayoutWorkers *workers);
        ~TAwake();
        TAwake(const TAwake &) = delete;
        TAwake &operator=(const TAwake &) = delete;

    private:
        TLayoutWorkers *workers_;
    };

private:
    void Work(TLayoutStore *store);
    // Runs tasks of the round until none is left to hand out.
    void Drain(uint64_t round);

    std::vector<std::thread> threads_;
    std::mutex mutex_;                  // for sleeping and waking, and the failure
    std::condition_variable start_, done_;
    std::atomic<const std::function<void(int)> *> task_{nullptr};
    std::atomic<int> count_{0};
    // The round in the high half and the next task to hand out in the low:
    // a thread late for a round cannot take a task of the next one.
    std::atomic<uint64_t> handout_{0};
    std::atomic<int> finished_{0};      // tasks of the round done
    std::atomic<int> awake_{0};
    std::atomic<bool> stop_{false};
    int sleepers_ = 0;
    std::exception_ptr failure_;
};
