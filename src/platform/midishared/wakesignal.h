#pragma once
// Wakes a waiting thread from any other thread without a lock (a POSIX
// semaphore): what a real-time thread can wait on with a precise deadline of
// the steady clock.
#include <chrono>
#include <semaphore.h>

class TWakeSignal {
public:
    TWakeSignal();
    ~TWakeSignal();
    TWakeSignal(const TWakeSignal &) = delete;
    TWakeSignal &operator=(const TWakeSignal &) = delete;

    void Release();
    // Clears the wake-ups that wait.
    void Drain();
    void Wait();
    // False when the deadline passed first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    sem_t Semaphore;
};
