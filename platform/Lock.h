// The re-entrant process-wide lock: a thread that holds it may take it again.
// On Windows it is a critical section, initialised when the lock is constructed
// and deleted when it is destroyed.
#pragma once

#ifndef _WIN32
#include <mutex>
#endif

namespace platform {

class ReentrantLock {
public:
#ifdef _WIN32
    ReentrantLock();
    ~ReentrantLock();
    ReentrantLock(const ReentrantLock&) = delete;
    ReentrantLock& operator=(const ReentrantLock&) = delete;
    void Enter();
    void Leave();
#else
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
#endif

private:
#ifdef _WIN32
    // The CRITICAL_SECTION itself (40 bytes on 64-bit Windows), kept opaque so that
    // this header does not bring in <windows.h>.
    alignas(8) unsigned char section_[40];
#else
    std::recursive_mutex mutex_;
#endif
};

// Holds a ReentrantLock for the lifetime of the guard; Release() gives it up early.
class LockGuard {
public:
    explicit LockGuard(ReentrantLock& lock) : lock_(&lock) { lock_->Enter(); }
    ~LockGuard() { Release(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

    void Release()
    {
        if (lock_ != nullptr) {
            lock_->Leave();
            lock_ = nullptr;
        }
    }

private:
    ReentrantLock* lock_;
};

}  // namespace platform
