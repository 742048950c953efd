/*
 * Wraps a heap-allocated recursive mutex in an opaque handle that its creator must close.
 */
#include "platform/Mutex.h"

#include <mutex>

namespace platform {

namespace {
struct MutexObject {
    std::recursive_mutex mutex;
};
}  // namespace

MutexHandle CreateMutexHandle() { return new MutexObject; }

bool WaitMutex(MutexHandle mutex)
{
    if (mutex == nullptr)
        return false;
    static_cast<MutexObject*>(mutex)->mutex.lock();
    return true;
}

// Must run on the thread that holds the mutex, once for each successful WaitMutex.
void ReleaseMutex(MutexHandle mutex)
{
    if (mutex != nullptr)
        static_cast<MutexObject*>(mutex)->mutex.unlock();
}

void CloseMutexHandle(MutexHandle mutex) { delete static_cast<MutexObject*>(mutex); }

}  // namespace platform
