// The re-entrant process-wide lock: a thread that holds it may take it again.
#pragma once

#include <mutex>

namespace platform {

class ReentrantLock {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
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
