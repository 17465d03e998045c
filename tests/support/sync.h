// SPDX-License-Identifier: MIT
// Latch and Barrier for thread tests: std::latch and std::barrier, except in
// the mingw-w64 build, whose libstdc++ 12 waits on atomics without a futex
// and can lose a wake-up (it reads the value before it takes the mutex it
// sleeps on; GCC bug 106183), so that a test hangs now and then under Wine.
// There they are a mutex and a condition variable. Only count_down/wait and
// arrive_and_wait are offered.
//
// SharedMutex is std::shared_mutex, except in the mingw-w64 build, whose
// std::shared_mutex is winpthreads' rwlock: under contention its readers and
// writers can all end up waiting on its inner mutex for ever (seen under
// Wine in the pool stress test). There it is a Windows slim reader/writer
// lock, which std::shared_lock and std::unique_lock take as they are.
#pragma once

#if defined(_WIN32)
#  include <condition_variable>
#  include <cstddef>
#  include <mutex>
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <barrier>
#  include <latch>
#  include <shared_mutex>
#endif

namespace tessrel::test {

#if defined(_WIN32)
class Latch {
public:
    explicit Latch(std::ptrdiff_t count) : count_(count) {}
    void count_down() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--count_ == 0) changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return count_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::ptrdiff_t count_;
};

class Barrier {
public:
    explicit Barrier(std::ptrdiff_t count) : count_(count), waiting_(count) {}
    void arrive_and_wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned long phase = phase_;
        if (--waiting_ == 0) {
            waiting_ = count_;
            ++phase_;
            changed_.notify_all();
            return;
        }
        changed_.wait(lock, [&] { return phase_ != phase; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::ptrdiff_t count_;
    std::ptrdiff_t waiting_;
    unsigned long phase_ = 0;
};
class SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex &) = delete;
    SharedMutex &operator=(const SharedMutex &) = delete;
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    void lock_shared() { AcquireSRWLockShared(&lock_); }
    void unlock_shared() { ReleaseSRWLockShared(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
using Latch = std::latch;
using Barrier = std::barrier<>;
using SharedMutex = std::shared_mutex;
#endif

}  // namespace tessrel::test
