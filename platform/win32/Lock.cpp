/*
 * Runs a CRITICAL_SECTION in place in the lock's own bytes, section_. The owning thread may Enter
 * again, and each Enter needs its own Leave.
 */
#include "platform/Lock.h"

#include <windows.h>

namespace platform {

namespace {
// 40 bytes is the size on 64-bit Windows; a 32-bit build stops here.
static_assert(sizeof(CRITICAL_SECTION) == 40 && alignof(CRITICAL_SECTION) <= 8,
              "ReentrantLock keeps a CRITICAL_SECTION in 40 bytes");
CRITICAL_SECTION* Section(unsigned char* storage) { return reinterpret_cast<CRITICAL_SECTION*>(storage); }
}  // namespace

ReentrantLock::ReentrantLock() { InitializeCriticalSection(Section(section_)); }
ReentrantLock::~ReentrantLock() { DeleteCriticalSection(Section(section_)); }
void ReentrantLock::Enter() { EnterCriticalSection(Section(section_)); }
void ReentrantLock::Leave() { LeaveCriticalSection(Section(section_)); }

}  // namespace platform
