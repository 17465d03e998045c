// SPDX-License-Identifier: MIT
// The shared object loaded and unloaded again and again while threads park
// descriptors: each load starts with empty slots, ending threads give their
// tables back, and a thread that outlives the unload must not call into the
// unmapped library when it ends. Run under ASan or valgrind, this also
// holds every load to leaving nothing behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "support/dl.h"
#include "tessrel.h"

namespace {

struct Api {
    decltype(&DmiSetMemDsc) setMemDsc;
    decltype(&DmiGetMemDsc) getMemDsc;
    decltype(&DmiCreatePoolMemDsc) createPoolMemDsc;
    decltype(&DmiDestroyPoolMemDsc) destroyPoolMemDsc;
    decltype(&DmiAlloc) alloc;
    decltype(&DmiFree) free;
    decltype(&DmiNewString) newString;
    decltype(&DmiFreeString) freeString;
};

using tessrel::test::bind;

Api resolve(void *handle) {
    Api api{};
    bind(handle, "DmiSetMemDsc", api.setMemDsc);
    bind(handle, "DmiGetMemDsc", api.getMemDsc);
    bind(handle, "DmiCreatePoolMemDsc", api.createPoolMemDsc);
    bind(handle, "DmiDestroyPoolMemDsc", api.destroyPoolMemDsc);
    bind(handle, "DmiAlloc", api.alloc);
    bind(handle, "DmiFree", api.free);
    bind(handle, "DmiNewString", api.newString);
    bind(handle, "DmiFreeString", api.freeString);
    return api;
}

DmiMemDsc idle = {};  // parked only, never called

// A thread's work: park a descriptor, use what it fetches back, and leave
// another one parked when it ends, so that it ends with a table.
void parkAndUse(const Api &api, DmiMemDsc *pool, uint32_t slot) {
    DmiStatus st = 0xDEAD;
    EXPECT_EQ(api.getMemDsc(slot, &st), nullptr);
    EXPECT_EQ(st, DmiErrNone);
    ASSERT_EQ(api.setMemDsc(pool, slot), DmiErrNone);
    DmiMemDsc *dsc = api.getMemDsc(slot, &st);
    ASSERT_EQ(dsc, pool);
    DmiString *s = api.newString("parked", dsc, &st);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(api.freeString(s, dsc), DmiErrNone);
    ASSERT_EQ(api.setMemDsc(&idle, (slot + 1) % 16), DmiErrNone);
}

TEST(Unload, RepeatedLoadsWithThreadsThatParked) {
    constexpr int kRounds = 20, kThreads = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        void *handle = dlopen(TESSREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        Api api = resolve(handle);
        if (HasFatalFailure()) return;

        // A new load sees nothing of the last one's slots.
        parkAndUse(api, nullptr, 0);
        DmiStatus st = 0xDEAD;
        DmiMemDsc *pool = api.createPoolMemDsc(nullptr, &st);
        ASSERT_NE(pool, nullptr);

        // Parkers end before the unload; the straggler parks, outlives it
        // and ends only afterwards.
        std::latch straggled(1), unloaded(1);
        std::thread straggler([&] {
            parkAndUse(api, pool, 5);
            straggled.count_down();
            unloaded.wait();
        });
        std::barrier together(kThreads);
        std::vector<std::thread> parkers;
        for (int i = 0; i < kThreads; ++i) {
            parkers.emplace_back([&, i] {
                parkAndUse(api, pool, static_cast<uint32_t>(i));
                together.arrive_and_wait();
            });
        }
        for (auto &t : parkers) t.join();
        straggled.wait();
        EXPECT_EQ(api.destroyPoolMemDsc(pool), DmiErrNone);

        EXPECT_EQ(dlclose(handle), 0) << dlerror();
        void *still = dlopen(TESSREL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "dlclose did not unload the library";
        if (still) dlclose(still);
        unloaded.count_down();
        straggler.join();
    }
}

}  // namespace
