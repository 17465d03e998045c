// Latch and Barrier for thread tests: std::latch and std::barrier, except in
// the mingw-w64 build, whose libstdc++ 12 waits on atomics without a futex
// and can lose a wake-up (it reads the value before it takes the mutex it
// sleeps on; GCC bug 106183), so that a test hangs now and then under Wine.
// There they are a mutex and a condition variable. Only count_down/wait and
// arrive_and_wait are offered.
#pragma once

#if defined(_WIN32)
#  include <condition_variable>
#  include <cstddef>
#  include <mutex>
#else
#  include <barrier>
#  include <latch>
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
#else
using Latch = std::latch;
using Barrier = std::barrier<>;
#endif

}  // namespace tessrel::test
