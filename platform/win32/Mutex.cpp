// Mutex handles on Windows: the platform's own mutex objects, which are
// re-entrant for the owning thread.
#include "platform/Mutex.h"

#include <windows.h>

namespace platform {

MutexHandle CreateMutexHandle() { return CreateMutexW(nullptr, FALSE, nullptr); }

bool WaitMutex(MutexHandle mutex)
{
    if (mutex == nullptr)
        return false;
    // A mutex whose owner ended without releasing it is still granted (WAIT_ABANDONED).
    const DWORD result = WaitForSingleObject(mutex, INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void ReleaseMutex(MutexHandle mutex)
{
    if (mutex != nullptr)
        ::ReleaseMutex(mutex);
}

void CloseMutexHandle(MutexHandle mutex)
{
    if (mutex != nullptr)
        CloseHandle(mutex);
}

}  // namespace platform
