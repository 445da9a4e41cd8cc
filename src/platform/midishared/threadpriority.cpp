/*
 * Moves a thread to SCHED_FIFO, a given number of steps above that policy's lowest priority.
 */
#include "platform/midishared/threadpriority.h"

#include <pthread.h>
#include <sched.h>

void RaiseToRealTimePriority(std::thread &thread, int aboveMinimum)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + aboveMinimum;
    // The result is dropped on purpose of the contract: a refused request leaves the thread's
    // scheduling as it was.
    pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param);
}
