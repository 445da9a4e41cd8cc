#pragma once
// A mutex with priority inheritance: a thread of normal priority that holds
// it runs at the priority of the real-time engine thread waiting for it, so
// a busy system cannot keep the engine waiting behind it.
#include <pthread.h>

class TPiMutex {
public:
    TPiMutex();
    ~TPiMutex();
    TPiMutex(const TPiMutex &) = delete;
    TPiMutex &operator=(const TPiMutex &) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t Mutex;
};
