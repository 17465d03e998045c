// SPDX-License-Identifier: MIT
// The heap hook: the process's own malloc and free, replaced for the test
// binary that includes this header (in one source only: it defines them),
// log every heap call of the thread that arms a Watch, in order, can refuse
// a chosen request, and ask a probe thread inside each call to take every
// lock the library has (by fork(), whose handler enters them all). The
// strongest oracle for the lock rules (no library lock held while the heap
// runs) and for the heap's order of calls. Only over glibc's own heap: a
// sanitizer's or valgrind's takes its place, and their checks cover the
// leaks the hook would prove.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#if defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#    define TESSREL_HEAP_SANITIZED 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define TESSREL_HEAP_SANITIZED 1
#endif
#if defined(__GLIBC__) && !defined(TESSREL_HEAP_SANITIZED)
#  define TESSREL_HEAP_HOOK 1
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace heap {

// A small probe thread that, when asked, takes every lock the library has:
// it forks, and the library's fork handler enters every pool's lock and
// every registry shard's before the copy (the child exits at once). Asked
// from inside a heap call, it finishes only if the caller holds none of
// them there.
class LockProbe {
public:
    LockProbe() : thread_([this] { run(); }) {}
    ~LockProbe() {
        state_.store(kQuit);
        thread_.join();
    }
    // False if the probe could not take the locks within a generous bound
    // (a correct caller lets it through at once).
    bool lockIsFree() {
        state_.store(kAsked);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (state_.load() != kDone) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        state_.store(kIdle);
        return true;
    }

private:
    enum { kIdle, kAsked, kDone, kQuit };
    void run() {
        for (int s; (s = state_.load()) != kQuit;) {
            if (s != kAsked) {
                std::this_thread::yield();
                continue;
            }
#ifdef TESSREL_HEAP_HOOK
            const pid_t child = fork();
            if (child == 0) _exit(0);
            if (child > 0) waitpid(child, nullptr, 0);
#endif
            state_.store(kDone);
        }
    }
    std::atomic<int> state_{kIdle};
    std::thread thread_;
};

constexpr size_t kMax = 2048;

// A heap call: a request's size, or a release's index in `taken` (kMax for
// an address the log did not hand out).
struct Event {
    bool release;
    size_t value;
    bool operator==(const Event &) const = default;
};

struct Log {
    void *taken[kMax];    // addresses malloc handed out
    size_t nTaken;
    void *given[kMax];    // addresses free received (null included)
    size_t nGiven;
    size_t requests;      // malloc calls, refused ones included
    size_t lastRequest;   // the size of the latest one
    size_t refuseAbove;   // malloc refuses larger requests
    size_t refuseAt;      // and the request of this number (from 1; 0 none)
    Event events[2 * kMax];  // every call in order
    size_t nEvents;
    LockProbe *probe;     // asked inside every malloc and free
    size_t lockHeld;      // heap calls during which a library lock was held
};

// Only the thread that arms the hook is watched; the hook itself allocates
// nothing.
thread_local bool t_armed = false;
Log g_log;

void reset() {
    g_log = Log{};
    g_log.refuseAbove = SIZE_MAX;
}

void probe() {
    if (g_log.probe && !g_log.probe->lockIsFree()) ++g_log.lockHeld;
}

// Watches the calling thread's heap calls for its lifetime.
struct Watch {
    explicit Watch(bool fresh = true) {
        if (fresh) reset();
        t_armed = true;
    }
    ~Watch() { t_armed = false; }
};

// Addresses taken but never given back.
std::vector<void *> outstanding() {
    std::multiset<void *> live(g_log.taken, g_log.taken + g_log.nTaken);
    for (size_t i = 0; i < g_log.nGiven; ++i) {
        auto it = live.find(g_log.given[i]);
        if (it != live.end()) live.erase(it);
    }
    return {live.begin(), live.end()};
}

}  // namespace heap

#ifdef TESSREL_HEAP_HOOK
extern "C" void *__libc_malloc(size_t size);
extern "C" void __libc_free(void *block);

extern "C" void *malloc(size_t size) noexcept {
    if (!heap::t_armed) return __libc_malloc(size);
    heap::t_armed = false;
    heap::probe();
    heap::Log &log = heap::g_log;
    ++log.requests;
    log.lastRequest = size;
    void *p = size > log.refuseAbove || log.requests == log.refuseAt ? nullptr : __libc_malloc(size);
    if (p && log.nTaken < heap::kMax) log.taken[log.nTaken++] = p;
    if (log.nEvents < 2 * heap::kMax) log.events[log.nEvents++] = {false, size};
    heap::t_armed = true;
    return p;
}

extern "C" void free(void *block) noexcept {
    if (heap::t_armed) {
        heap::t_armed = false;
        heap::probe();
        heap::Log &log = heap::g_log;
        if (log.nGiven < heap::kMax) log.given[log.nGiven++] = block;
        size_t i = 0;
        while (i < log.nTaken && log.taken[i] != block) ++i;
        if (log.nEvents < 2 * heap::kMax) log.events[log.nEvents++] = {true, i < log.nTaken ? i : heap::kMax};
        heap::t_armed = true;
    }
    __libc_free(block);
}
#endif

namespace heap {
// Whether the hook sees this thread's heap calls: not where a sanitizer or
// valgrind puts its own heap in place of glibc's (their leak checks cover
// what the hook would prove).
bool hooked() {
#ifdef TESSREL_HEAP_HOOK
    static const bool seen = [] {
        const Log saved = g_log;
        const bool armed = t_armed;
        void *(*volatile m)(size_t) = std::malloc;
        void (*volatile f)(void *) = std::free;
        bool ok;
        {
            Watch watch;
            f(m(1));
            ok = g_log.requests == 1 && g_log.nGiven == 1;
        }
        g_log = saved;
        t_armed = armed;
        return ok;
    }();
    return seen;
#else
    return false;
#endif
}
}  // namespace heap

#define REQUIRE_HEAP_HOOK()                                                     \
    if (!heap::hooked()) GTEST_SKIP() << "the heap is not glibc's own here; " \
                                         "the leak checker covers this"

