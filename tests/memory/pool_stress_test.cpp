// SPDX-License-Identifier: MIT
// Pools shared between threads: allocation, release and enumeration racing
// on the same pools (directly and through a pool descriptor), while each
// thread also works a pool of its own, parked in one of its slots, and
// other pools are created and destroyed, and short-lived threads make and
// drop slot tables; bounded by operation and thread counts. Afterwards each
// pool's enumeration must hold exactly the blocks still allocated, each
// thread's in its own allocation order, with their bytes intact.
//
// The one rule callers must keep is that nobody releases the block an
// enumeration stands on: each enumeration step publishes its position under
// the pool's walk lock (exclusive), and a release checks the positions under
// the same lock (shared), so releases still race each other and every
// allocation races everything.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "support/sync.h"
#include "tessrel.h"

namespace {

constexpr int kThreads = 8;
constexpr int kOps = 3000;         // per thread
constexpr size_t kMaxLive = 48;    // per thread, to keep walks short
constexpr size_t kMaxBlocks = kThreads * kOps;
constexpr int kChurnThreads = 100;

struct Shared {
    DmiPool pool = nullptr;
    DmiMemDsc *dsc = nullptr;  // when set, blocks go through DmiAlloc/DmiFree
    tessrel::test::SharedMutex walk;
    std::array<void *, kThreads> standing{};  // where each thread's walk is
};

struct Block {
    void *p;
    uint32_t size;
    uint32_t seq;  // the owner's allocation count
    int pool;
};

unsigned char tagOf(int thread, uint32_t seq) { return static_cast<unsigned char>(thread * 31 + seq); }

// A small deterministic generator per thread.
struct Rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(s >> 33);
    }
};

class Worker {
public:
    Worker(int id, std::vector<Shared> &pools) : id_(id), pools_(pools), rng_{0x9E3779B9u * (id + 1)} {}

    void run() {
        // A pool of the thread's own, reached through its slot each time.
        const uint32_t slot = static_cast<uint32_t>(id_) % 16;
        DmiMemDsc *own = DmiCreatePoolMemDsc(nullptr, nullptr);
        if (!own || DmiSetMemDsc(own, slot) != DmiErrNone) {
            ++failures;
            return;
        }
        std::vector<void *> ownLive;  // oldest first
        for (int op = 0; op < kOps; ++op) {
            const uint32_t r = rng_.next() % 100;
            if (r < 2)
                privatePool();
            else if (r < 30)
                ownStep(ownLive, slot);
            else if (r < 35)
                walk(static_cast<int>(rng_.next() % pools_.size()));
            else if (r < 68 && live_.size() < kMaxLive)
                allocate();
            else if (!live_.empty())
                release(rng_.next() % live_.size());
        }
        // Whatever the walks deferred, the final check has a block of ours
        // to look for.
        if (live_.empty()) allocate();
        // The thread's own pool holds exactly its blocks, in order.
        std::vector<void *> met;
        for (void *b = DmiGetFirstPoolBlock(own->context, nullptr); b && met.size() <= ownLive.size();
             b = DmiGetNextPoolBlock(b, own->context, nullptr))
            met.push_back(b);
        if (met != ownLive) ++failures;
        if (DmiSetMemDsc(nullptr, slot) != DmiErrNone || DmiDestroyPoolMemDsc(own) != DmiErrNone) ++failures;
    }

    const std::vector<Block> &live() const { return live_; }
    int id() const { return id_; }
    int failures = 0;

private:
    void allocate() {
        const int which = static_cast<int>(rng_.next() % pools_.size());
        Shared &s = pools_[which];
        const uint32_t size = rng_.next() % 4 == 0 ? 0 : rng_.next() % 96;
        DmiStatus st = 0xBAD;
        void *p = s.dsc ? DmiAlloc(size, s.dsc, &st) : DmiPoolAlloc(size, s.pool, &st);
        if (!p || st != DmiErrNone) {
            ++failures;
            return;
        }
        std::memset(p, tagOf(id_, seq_), size);
        live_.push_back({p, size, seq_++, which});
    }

    void release(size_t i) {
        const Block b = live_[i];
        Shared &s = pools_[b.pool];
        if (!intact(b)) ++failures;
        std::shared_lock lock(s.walk);
        for (void *at : s.standing)
            if (at == b.p) return;  // an enumeration stands on it: later
        const DmiStatus st = s.dsc ? DmiFree(b.p, s.dsc) : DmiPoolFree(b.p, s.pool);
        if (st != DmiErrNone) ++failures;
        live_.erase(live_.begin() + static_cast<ptrdiff_t>(i));
    }

    // One whole enumeration, a step at a time; it must end, and every step
    // reports success until the last.
    void walk(int which) {
        Shared &s = pools_[which];
        size_t steps = 0;
        for (void *b = nullptr;;) {
            DmiStatus st = 0xBAD;
            {
                std::unique_lock lock(s.walk);
                b = b ? DmiGetNextPoolBlock(b, s.pool, &st) : DmiGetFirstPoolBlock(s.pool, &st);
                s.standing[id_] = b;
            }
            if (!b) {
                if (st != DmiErrNoMoreBlocks) ++failures;
                break;
            }
            if (st != DmiErrNone || ++steps > kMaxBlocks) {
                ++failures;
                std::unique_lock lock(s.walk);
                s.standing[id_] = nullptr;
                break;
            }
        }
    }

    // A block more in the thread's own pool, through the descriptor in its
    // slot; past a few, the oldest goes.
    void ownStep(std::vector<void *> &ownLive, uint32_t slot) {
        DmiMemDsc *own = DmiGetMemDsc(slot, nullptr);
        void *p = own ? DmiAlloc(16, own, nullptr) : nullptr;
        if (!p) {
            ++failures;
            return;
        }
        ownLive.push_back(p);
        if (ownLive.size() > 8) {
            if (DmiFree(ownLive.front(), own) != DmiErrNone) ++failures;
            ownLive.erase(ownLive.begin());
        }
    }

    // Creation and destruction race the other pools' use and each other.
    void privatePool() {
        DmiPool p = DmiCreatePool();
        if (!p) {
            ++failures;
            return;
        }
        for (uint32_t i = 0; i < 4; ++i)
            if (!DmiPoolAlloc(i * 8, p, nullptr)) ++failures;
        if (DmiDestroyPool(p) != DmiErrNone) ++failures;
    }

    bool intact(const Block &b) const {
        const auto *bytes = static_cast<const unsigned char *>(b.p);
        for (uint32_t k = 0; k < b.size; ++k)
            if (bytes[k] != tagOf(id_, b.seq)) return false;
        return true;
    }

    int id_;
    std::vector<Shared> &pools_;
    Rng rng_;
    uint32_t seq_ = 0;
    std::vector<Block> live_;

    friend void checkPool(int, DmiPool, const std::vector<Worker> &);
};

void checkPool(int which, DmiPool pool, const std::vector<Worker> &workers) {
    SCOPED_TRACE(which);
    std::map<void *, const Block *> owned;
    std::map<void *, int> owner;
    for (const Worker &w : workers)
        for (const Block &b : w.live())
            if (b.pool == which) {
                owned[b.p] = &b;
                owner[b.p] = w.id();
                EXPECT_TRUE(w.intact(b)) << "a block's bytes were overwritten";
            }

    std::array<int64_t, kThreads> lastSeq;
    lastSeq.fill(-1);
    size_t met = 0;
    std::map<void *, int> seen;
    DmiStatus st = 0xBAD;
    for (void *b = DmiGetFirstPoolBlock(pool, &st); b; b = DmiGetNextPoolBlock(b, pool, &st)) {
        ASSERT_EQ(st, DmiErrNone);
        ASSERT_TRUE(owned.count(b)) << "the pool holds a block nobody owns";
        ASSERT_EQ(seen[b]++, 0) << "a block met twice";
        const int t = owner[b];
        EXPECT_GT(static_cast<int64_t>(owned[b]->seq), lastSeq[t]) << "thread " << t << "'s blocks out of order";
        lastSeq[t] = owned[b]->seq;
        ++met;
    }
    EXPECT_EQ(st, DmiErrNoMoreBlocks);
    EXPECT_EQ(met, owned.size()) << "blocks still allocated are missing from the pool";
}

TEST(PoolStress, SharedPoolsHoldExactlyTheLiveBlocks) {
    std::vector<Shared> pools(3);
    pools[0].pool = DmiCreatePool();
    pools[1].pool = DmiCreatePool();
    DmiStatus st = 0xBAD;
    pools[2].dsc = DmiCreatePoolMemDsc(nullptr, &st);
    ASSERT_EQ(st, DmiErrNone);
    ASSERT_TRUE(pools[0].pool && pools[1].pool && pools[2].dsc);
    pools[2].pool = pools[2].dsc->context;

    std::vector<Worker> workers;
    workers.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) workers.emplace_back(i, pools);
    std::atomic<int> churnFailures{0};
    {
        std::vector<std::thread> threads;
        for (Worker &w : workers) threads.emplace_back([&w] { w.run(); });
        // Slot tables come and go: each short thread parks a pool
        // descriptor, allocates through it and ends, giving its table back
        // to the slot pool that the workers' tables live in.
        threads.emplace_back([&churnFailures] {
            for (int i = 0; i < kChurnThreads; ++i)
                std::thread([&churnFailures, i] {
                    DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, nullptr);
                    const auto slot = static_cast<uint32_t>(i % 16);
                    if (!dsc || DmiSetMemDsc(dsc, slot) != DmiErrNone) {
                        ++churnFailures;
                        return;
                    }
                    for (int k = 0; k < 20; ++k)
                        if (!DmiAlloc(24, DmiGetMemDsc(slot, nullptr), nullptr)) ++churnFailures;
                    if (DmiSetMemDsc(nullptr, slot) != DmiErrNone || DmiDestroyPoolMemDsc(dsc) != DmiErrNone)
                        ++churnFailures;
                }).join();
        });
        for (std::thread &t : threads) t.join();
    }
    EXPECT_EQ(churnFailures.load(), 0);
    size_t live = 0;
    for (const Worker &w : workers) {
        EXPECT_EQ(w.failures, 0) << "worker " << w.id();
        live += w.live().size();
    }
    EXPECT_GE(live, size_t(kThreads));
    for (int i = 0; i < 3; ++i) checkPool(i, pools[i].pool, workers);

    EXPECT_EQ(DmiDestroyPool(pools[0].pool), DmiErrNone);
    EXPECT_EQ(DmiDestroyPool(pools[1].pool), DmiErrNone);
    EXPECT_EQ(DmiDestroyPoolMemDsc(pools[2].dsc), DmiErrNone);
}

}  // namespace
