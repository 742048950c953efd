#include "family/quorvis/Quorvis.h"

namespace quorvis {

platform::MutexHandle MathLock() noexcept
{
    // Created on first use (thread-safe static initialisation) and never closed:
    // users keep the handle for as long as the library is loaded.
    try {
        static const platform::MutexHandle handle = platform::CreateMutexHandle();
        return handle;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quorvis
