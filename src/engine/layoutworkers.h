#pragma once
// A small pool of threads that lays out independent pieces of one step
// together: Run hands out the tasks 0..count-1 to the pool and the calling
// thread, and returns once all are done. Tasks must not depend on each other
// or on which thread runs them; what one writes, another does not touch.
// Objects made on a pool thread come from the heap, not from a layout store.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TLayoutWorkers {
public:
    // threads counts the calling thread: 1 runs every task on it.
    explicit TLayoutWorkers(int threads);
    ~TLayoutWorkers();
    TLayoutWorkers(const TLayoutWorkers &) = delete;
    TLayoutWorkers &operator=(const TLayoutWorkers &) = delete;

    int Threads() const { return int(threads_.size()) + 1; }
    // The threads worth using on this machine.
    static int DefaultThreads();

    // An exception a task throws is thrown here after all tasks ended.
    void Run(int count, const std::function<void(int)> &task);

private:
    void Work();
    // Runs tasks of the round until none is left to hand out.
    void Drain(uint64_t round);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int)> *task_ = nullptr;
    int count_ = 0;
    int next_ = 0;          // the next task to hand out
    int finished_ = 0;      // tasks of the round done
    uint64_t round_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};
