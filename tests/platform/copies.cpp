// SPDX-License-Identifier: MIT
// Second copies of the library in one process, beside the one this program
// links: a renamed copy of the shared object and a plugin linked from the
// static archive, each loaded RTLD_LOCAL, reached through its own handle.
// Each copy starts and ends itself and keeps its own slots; the functions a
// copy's descriptors store are the canonical ones, the first copy's, and
// they serve the copy's pools. Unloading a copy leaves the first working,
// while it unloads and after.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <thread>

#include "support/dl.h"
#include "tessrel.h"

namespace {

struct Api {
    decltype(&DmiSetMemDsc) setMemDsc;
    decltype(&DmiGetMemDsc) getMemDsc;
    decltype(&DmiCreatePool) createPool;
    decltype(&DmiDestroyPool) destroyPool;
    decltype(&DmiPoolAlloc) poolAlloc;
    decltype(&DmiPoolFree) poolFree;
    decltype(&DmiGetFirstPoolBlock) firstPoolBlock;
    decltype(&DmiCreatePoolMemDsc) createPoolMemDsc;
    decltype(&DmiDestroyPoolMemDsc) destroyPoolMemDsc;
    decltype(&DmiAlloc) alloc;
    decltype(&DmiFree) free;
};

// The copy this program is linked with.
const Api kFirst = {DmiSetMemDsc,        DmiGetMemDsc,         DmiCreatePool,   DmiDestroyPool,
                    DmiPoolAlloc,        DmiPoolFree,          DmiGetFirstPoolBlock,
                    DmiCreatePoolMemDsc, DmiDestroyPoolMemDsc, DmiAlloc,        DmiFree};

using tessrel::test::bind;

// The functions of the copy behind `handle`: dlsym on a handle finds that
// object's own definitions first.
Api resolve(void *handle) {
    Api api{};
    bind(handle, "DmiSetMemDsc", api.setMemDsc);
    bind(handle, "DmiGetMemDsc", api.getMemDsc);
    bind(handle, "DmiCreatePool", api.createPool);
    bind(handle, "DmiDestroyPool", api.destroyPool);
    bind(handle, "DmiPoolAlloc", api.poolAlloc);
    bind(handle, "DmiPoolFree", api.poolFree);
    bind(handle, "DmiGetFirstPoolBlock", api.firstPoolBlock);
    bind(handle, "DmiCreatePoolMemDsc", api.createPoolMemDsc);
    bind(handle, "DmiDestroyPoolMemDsc", api.destroyPoolMemDsc);
    bind(handle, "DmiAlloc", api.alloc);
    bind(handle, "DmiFree", api.free);
    return api;
}

DmiMemDsc parked[2] = {};  // parked only, never called

// On the calling thread, which has no table of `api`'s yet: slots, a pool,
// and a pool descriptor, made, used and given back.
void use(const Api &api) {
    DmiStatus st = 0xDEAD;
    EXPECT_EQ(api.getMemDsc(0, &st), nullptr);
    EXPECT_EQ(st, DmiErrNone);
    for (uint32_t slot : {0u, 15u}) {
        ASSERT_EQ(api.setMemDsc(&parked[0], slot), DmiErrNone) << "slot " << slot;
        EXPECT_EQ(api.getMemDsc(slot, &st), &parked[0]);
        EXPECT_EQ(st, DmiErrNone);
    }

    DmiPool pool = api.createPool();
    ASSERT_NE(pool, nullptr);
    void *block = api.poolAlloc(24, pool, &st);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(api.firstPoolBlock(pool, &st), block);
    EXPECT_EQ(api.poolFree(block, pool), DmiErrNone);
    EXPECT_EQ(api.firstPoolBlock(pool, &st), nullptr);
    EXPECT_EQ(api.destroyPool(pool), DmiErrNone);

    // Whichever copy made it, a pool descriptor holds the canonical
    // functions, which work on any copy's pool.
    DmiMemDsc *dsc = api.createPoolMemDsc(nullptr, &st);
    ASSERT_NE(dsc, nullptr);
    EXPECT_EQ(dsc->allocate, &DmiPoolAlloc);
    EXPECT_EQ(dsc->release, &DmiPoolFree);
    ASSERT_EQ(api.setMemDsc(dsc, 1), DmiErrNone);
    ASSERT_EQ(api.getMemDsc(1, nullptr), dsc);
    void *a = api.alloc(40, dsc, &st);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(api.firstPoolBlock(dsc->context, &st), a);
    EXPECT_EQ(api.free(a, dsc), DmiErrNone);
    EXPECT_EQ(api.destroyPoolMemDsc(dsc), DmiErrNone);
}

// Both copies on one new thread: each has a table of its own there.
void useBoth(const Api &first, const Api &copy) {
    std::thread([&] {
        use(first);
        use(copy);
        ASSERT_EQ(first.setMemDsc(&parked[0], 2), DmiErrNone);
        ASSERT_EQ(copy.setMemDsc(&parked[1], 2), DmiErrNone);
        EXPECT_EQ(first.getMemDsc(2, nullptr), &parked[0]);
        EXPECT_EQ(copy.getMemDsc(2, nullptr), &parked[1]);
    }).join();
}

// The same in a child of fork(), on the forking thread and on a new one.
void useBothInChild(const Api &first, const Api &copy) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        use(first);
        use(copy);
        useBoth(first, copy);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

void useOnNewThread(const Api &api) { std::thread([&] { use(api); }).join(); }

// Load `file`, use both copies, unload it while another thread uses the
// first copy, and use the first copy again.
void round(const char *file) {
    void *handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const Api copy = resolve(handle);
    ASSERT_NE(copy.setMemDsc, kFirst.setMemDsc) << "not a copy of its own";
    useOnNewThread(copy);
    useOnNewThread(kFirst);
    useBoth(kFirst, copy);
    useBothInChild(kFirst, copy);

    std::atomic<bool> unloaded{false};
    std::latch running(1);
    std::thread busy([&] {
        std::thread([&] { use(kFirst); }).join();
        running.count_down();
        while (!unloaded.load() && !::testing::Test::HasFatalFailure()) std::thread([&] { use(kFirst); }).join();
    });
    running.wait();
    EXPECT_EQ(dlclose(handle), 0);
    unloaded.store(true);
    busy.join();
    EXPECT_EQ(dlopen(file, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the copy stayed loaded";
    useOnNewThread(kFirst);
}

TEST(Copies, RenamedSharedObjectLoadedAndUnloadedThreeTimes) {
    useOnNewThread(kFirst);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        round(TESSREL_COPY);
    }
}

TEST(Copies, PluginFromTheStaticArchiveBesideTheSharedLibrary) {
    useOnNewThread(kFirst);
    round(TESSREL_PLUGIN);
}

}  // namespace
