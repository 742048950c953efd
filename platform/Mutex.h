// Mutex handles shared between libraries: create, wait without limit, release.
// Like the platform's mutex objects they are re-entrant for the owning thread.
#pragma once

namespace platform {

using MutexHandle = void*;

MutexHandle CreateMutexHandle();
// Waits without time limit; false when the handle is null (the wait failed).
bool WaitMutex(MutexHandle mutex);
void ReleaseMutex(MutexHandle mutex);
void CloseMutexHandle(MutexHandle mutex);

}  // namespace platform
