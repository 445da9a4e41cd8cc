/*
 * Counts wake-ups in a semaphore: each Release adds one and each successful wait takes one, so a
 * Release that comes before the wait is kept.
 */
#include "platform/midishared/wakesignal.h"

#include <cerrno>
#include <ctime>
#include <system_error>

TWakeSignal::TWakeSignal()
{
    if (sem_init(&Semaphore, 0, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "sem_init");
}

TWakeSignal::~TWakeSignal()
{
    sem_destroy(&Semaphore);
}

void TWakeSignal::Release()
{
    sem_post(&Semaphore);
}

void TWakeSignal::Drain()
{
    while (sem_trywait(&Semaphore) == 0) {
    }
}

void TWakeSignal::Wait()
{
    // A signal handler can break off the wait with EINTR, which is no wake-up.
    while (sem_wait(&Semaphore) != 0 && errno == EINTR) {
    }
}

bool TWakeSignal::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    // The steady clock counts on CLOCK_MONOTONIC.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    // A time before the clock's epoch has passed already and would give a negative tv_nsec, so
    // only a wake-up already counted is taken.
    if (ns < 0)
        return sem_trywait(&Semaphore) == 0;
    timespec until{};
    until.tv_sec = time_t(ns / 1'000'000'000);
    until.tv_nsec = long(ns % 1'000'000'000);
    for (;;) {
        if (sem_clockwait(&Semaphore, CLOCK_MONOTONIC, &until) == 0)
            return true;
        // The deadline is absolute, so going round again after EINTR does not lengthen the wait.
        if (errno != EINTR)
            return false;
    }
}
