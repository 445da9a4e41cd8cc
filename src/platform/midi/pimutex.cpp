/*
 * Wraps a pthread mutex with the priority inheritance protocol behind lock, try_lock and unlock,
 * the names std::lock_guard and std::unique_lock call.
 */
#include "platform/midi/pimutex.h"

#include <system_error>

TPiMutex::TPiMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    const int error = pthread_mutex_init(&Mutex, &attributes);
    // Destroyed before the error check, so a throw leaves no attributes behind.
    pthread_mutexattr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_mutex_init");
}

TPiMutex::~TPiMutex()
{
    pthread_mutex_destroy(&Mutex);
}

void TPiMutex::lock()
{
    const int error = pthread_mutex_lock(&Mutex);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_mutex_lock");
}

bool TPiMutex::try_lock()
{
    // Any error counts as not locked and does not throw.
    return pthread_mutex_trylock(&Mutex) == 0;
}

void TPiMutex::unlock()
{
    pthread_mutex_unlock(&Mutex);
}
