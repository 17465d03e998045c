// SPDX-License-Identifier: MIT
// The sleep of a lock word where the system has no wait on an address
// (anything but Linux's futex): a sleeper parks on one of a few places, a
// mutex and a condition variable picked by the word's address, until a
// release of the word wakes that place. The check of the word and the
// sleep happen under the place's mutex, and the waker passes through it
// after its release, so no wake-up is lost. Places are shared between
// words: the waker wakes every sleeper of its place, and one that finds its
// own word unchanged sleeps again.
//
// Written once for every system: MutexCond is the system's mutex and
// condition variable, with lock(), unlock(), sleep() (the condition
// variable's wait, under the mutex) and wakeAll(); posix_sleep.cpp and
// win32.cpp give it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base.h"

namespace tessrel::platform {

template <class MutexCond>
struct ParkingPlaces {
    static constexpr unsigned kPlaces = 16;
    struct alignas(kCacheLine) Slot {
        MutexCond place;
    };
    Slot slots[kPlaces];

    MutexCond &of(const std::atomic<uint32_t> &word) noexcept {
        return slots[(reinterpret_cast<uintptr_t>(&word) / kCacheLine) % kPlaces].place;
    }
    void wait(std::atomic<uint32_t> &word, uint32_t value) noexcept {
        MutexCond &p = of(word);
        p.lock();
        while (word.load(std::memory_order_relaxed) == value) p.sleep();
        p.unlock();
    }
    void wake(std::atomic<uint32_t> &word) noexcept {
        MutexCond &p = of(word);
        p.lock();
        p.unlock();
        p.wakeAll();
    }
    template <class Fn>
    void each(Fn fn) noexcept {
        for (Slot &s : slots) fn(s.place);
    }
};

}  // namespace tessrel::platform
