// SPDX-License-Identifier: MIT
// Fuzz target: everything a user can do in one process, in any order, held
// against a model. Record trees of every type are duplicated and copied
// into, and released from, the system descriptor, pool descriptors and a
// descriptor of the fuzzer's own (which fails a chosen allocation and can
// make every release report a status); raw blocks are made and released
// through descriptors and straight in pools; pool descriptors are destroyed
// with trees and blocks still in them and made again; the process default
// is swapped among all of these and calls name null; slots are set, read
// and used. After every step each pool's enumeration is the model's list of
// its live blocks, oldest first, the own descriptor holds exactly the
// model's blocks, and the default is the model's.
//
// Input: a sequence of steps, each an operation byte and its arguments.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_dsc.h"
#include "fuzz/tree_codec.h"

using namespace tessrel::trees;
using tessrel::fuzz::FuzzDsc;
using tessrel::fuzz::kInjected;
using tessrel::fuzz::kReleaseFails;

namespace {

// ------------------------------------------------------ the type table

struct TypeOps {
    void *(*decode)(Source &);  // a tree on the C heap, never through the library
    void (*discard)(void *);
    uint64_t (*dupBlocks)(const void *);
    DmiStatus (*dup)(void **, const void *, DmiMemDsc *);
    // An empty record of the source's shape, then a copy into it; a failure
    // releases what was made and leaves null.
    DmiStatus (*copy)(void **, const void *, DmiMemDsc *);
    bool (*dupMatches)(const void *src, const void *dup);
    bool (*copyMatches)(const void *src, const void *copy);
    DmiStatus (*free)(void *, DmiMemDsc *);
    bool reportsRelease;
};

template <class T>
struct Typed {
    static void *decode(Source &s) { return root<T>(s); }
    static void discard(void *t) { destroy(static_cast<T *>(t)); }
    static uint64_t dupBlocks(const void *t) { return tessrel::trees::dupBlocks(*static_cast<const T *>(t)); }
    static DmiStatus dup(void **out, const void *src, DmiMemDsc *d) {
        T *r = nullptr;
        const DmiStatus st = Record<T>::dup(&r, static_cast<const T *>(src), d);
        *out = r;
        return st;
    }
    static DmiStatus copy(void **out, const void *src, DmiMemDsc *d) {
        const T &from = *static_cast<const T *>(src);
        *out = nullptr;
        DmiStatus st = 1;
        T *dst = makeLike<T>(from, d, &st);
        if (!dst) return st;
        st = Record<T>::copy(dst, &from, d);
        if (st != DmiErrNone) {
            Record<T>::release(dst, d);
            return st;
        }
        *out = dst;
        return st;
    }
    static bool dupMatches(const void *src, const void *dup) {
        if constexpr (std::is_same_v<T, DmiNodeAddress>)
            return rebuiltAddress(*static_cast<const T *>(src), *static_cast<const T *>(dup));
        else
            return faithful(*static_cast<const T *>(src), *static_cast<const T *>(dup));
    }
    static bool copyMatches(const void *src, const void *copy) {
        return faithful(*static_cast<const T *>(src), *static_cast<const T *>(copy));
    }
    static DmiStatus free(void *t, DmiMemDsc *d) { return Record<T>::release(static_cast<T *>(t), d); }
};

#define MIX_TYPE(Name) MIX_TYPE_OF(Dmi##Name)
#define MIX_TYPE_OF(T)                                                                                        \
    TypeOps{Typed<T>::decode,     Typed<T>::discard,     Typed<T>::dupBlocks, Typed<T>::dup, Typed<T>::copy, \
            Typed<T>::dupMatches, Typed<T>::copyMatches, Typed<T>::free,      freeReportsRelease<T>},
const TypeOps kTypes[] = {TREES_EACH_TYPE(MIX_TYPE)};
#undef MIX_TYPE_OF
#undef MIX_TYPE
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// ------------------------------------------------------------ the model

// Descriptors by number: the system one, kPools pool descriptors, our own.
constexpr int kSys = 0, kPools = 3, kOwn = kPools + 1, kWheres = kPools + 2;
constexpr uint32_t kSlots = 16;

struct Item {
    int where;
    void *tree;          // a record tree, or null for a raw block
    const TypeOps *ops;  // the tree's type
    uint8_t *bytes;      // a raw block: its bytes, all `tag`
    uint32_t size;
    uint8_t tag;
    bool direct;                  // a raw pool block made with DmiPoolAlloc itself
    std::vector<void *> blocks;   // in a pool: the blocks it added, oldest first
    size_t own;                   // in our descriptor: the blocks it holds there
};

struct Slot {
    DmiMemDsc *dsc;
    int where;     // -1: null
    uint32_t gen;  // a pool descriptor's generation when it was parked
};

class Mix {
public:
    Mix() {
        dsc_[kSys] = DmiGetSysMemDsc(nullptr);
        dsc_[kOwn] = own_.dsc();
        for (int p = 1; p <= kPools; ++p) makePool(p);
        setDefault(kSys);
        for (uint32_t i = 0; i < kSlots; ++i) FUZZ_CHECK(DmiSetMemDsc(nullptr, i) == DmiErrNone);
    }
    ~Mix() {
        while (!items_.empty()) release(items_.size() - 1, false);
        setDefault(kSys);
        check();
        for (int p = 1; p <= kPools; ++p) FUZZ_CHECK(DmiDestroyPoolMemDsc(dsc_[p]) == DmiErrNone);
        for (uint32_t i = 0; i < kSlots; ++i) FUZZ_CHECK(DmiSetMemDsc(nullptr, i) == DmiErrNone);
        FUZZ_CHECK(own_.live() == 0 && !own_.misused());
    }

    void step(Source &s) {
        const uint8_t op = s.byte();
        switch (op % 12) {
        case 0: {  // a decoded tree, duplicated into a descriptor
            const TypeOps &t = kTypes[s.byte() % kTypeCount];
            void *src = t.decode(s);
            make(target(s), t, src, false);
            t.discard(src);
            break;
        }
        case 1:  // a live tree duplicated, or copied, into a descriptor
            if (Item *it = pickTree(s)) {
                const TypeOps &t = *it->ops;
                const void *src = it->tree;
                make(target(s), t, src, op & 0x10);
            }
            break;
        case 2:  // a tree or block released
            if (!items_.empty()) {
                // One byte after the other: arguments of one call are read in
                // an order each compiler chooses, and an input must mean the
                // same steps under all of them.
                const size_t which = s.byte() % items_.size();
                const bool throughNull = s.byte() & 1;
                release(which, throughNull);
            }
            break;
        case 3: raw(target(s), s); break;
        case 4: {  // a size whose header overflows 32 bits: refused, pool unchanged
            DmiStatus st = 1;
            const uint32_t size = UINT32_MAX - s.byte() % 16;
            DmiPool into = pool(1 + s.byte() % kPools);
            FUZZ_CHECK(DmiPoolAlloc(size, into, &st) == nullptr);
            FUZZ_CHECK(st == DmiErrOutOfMemory);
            break;
        }
        case 5: setDefault(s.byte() % kWheres); break;
        case 6: destroyPool(1 + s.byte() % kPools); break;
        case 7: {  // park a descriptor, or null
            const uint8_t b = s.byte();
            const int where = b & 0x80 ? -1 : b % kWheres;
            const uint32_t slot = s.byte() % (kSlots + 1);  // 16: refused
            DmiMemDsc *d = where < 0 ? nullptr : dsc_[where];
            if (slot == kSlots) {
                FUZZ_CHECK(DmiSetMemDsc(d, slot) == DmiErrBadSlot);
            } else {
                FUZZ_CHECK(DmiSetMemDsc(d, slot) == DmiErrNone);
                slots_[slot] = {d, where, where < 0 ? 0 : gen_[where]};
            }
            break;
        }
        case 8: {  // read a slot back, and build through what it holds if still alive
            const uint32_t slot = s.byte() % kSlots;
            DmiStatus st = 1;
            DmiMemDsc *d = DmiGetMemDsc(slot, &st);
            FUZZ_CHECK(st == DmiErrNone && d == slots_[slot].dsc);
            const Slot &m = slots_[slot];
            if (m.where >= 0 && m.gen == gen_[m.where]) {
                const TypeOps &t = kTypes[s.byte() % kTypeCount];
                void *src = t.decode(s);
                make(m.where, t, src, false, d);
                t.discard(src);
            }
            break;
        }
        case 9:  // our descriptor fails the k-th allocation from now
            failAt_ = own_.allocations() + 1 + s.byte() % 32;
            own_.failAt(failAt_ - own_.allocations());
            break;
        case 10:
            releaseFails_ = !releaseFails_;
            own_.releaseReports(releaseFails_ ? kReleaseFails : DmiErrNone);
            break;
        case 11: {  // null blocks release nothing, wherever they go
            const int where = target(s);
            FUZZ_CHECK(DmiFree(nullptr, named(where)) == DmiErrNone);
            FUZZ_CHECK(DmiPoolFree(nullptr, pool(1 + s.byte() % kPools)) == DmiErrNone);
            break;
        }
        }
        check();
    }

private:
    FuzzDsc own_;
    DmiMemDsc *dsc_[kWheres] = {};
    uint32_t gen_[kWheres] = {};
    std::vector<void *> poolModel_[kWheres];  // pool descriptors' live blocks, oldest first
    std::vector<Item> items_;
    Slot slots_[kSlots] = {};
    int default_ = kSys;
    uint64_t failAt_ = 0;
    bool releaseFails_ = false;
    uint8_t tag_ = 0;

    static bool isPool(int where) { return where >= 1 && where <= kPools; }
    DmiPool pool(int where) const { return dsc_[where]->context; }

    // Where a step's allocations go; null (the default) or a descriptor.
    int target(Source &s) const {
        const uint8_t b = s.byte();
        return b & 0x80 ? -1 : b % kWheres;
    }
    int resolve(int where) const { return where < 0 ? default_ : where; }
    DmiMemDsc *named(int where) const { return where < 0 ? nullptr : dsc_[where]; }

    Item *pickTree(Source &s) {
        if (items_.empty()) return nullptr;
        Item &it = items_[s.byte() % items_.size()];
        return it.tree ? &it : nullptr;
    }

    void makePool(int p) {
        DmiStatus st = 1;
        dsc_[p] = DmiCreatePoolMemDsc(nullptr, &st);
        FUZZ_CHECK(dsc_[p] && st == DmiErrNone);
        poolModel_[p].clear();
        ++gen_[p];
    }

    void setDefault(int where) {
        FUZZ_CHECK(DmiSetDefaultMemDsc(dsc_[where]) == DmiErrNone);
        default_ = where;
    }

    // The blocks a step added to a pool are the ones after the model's list.
    std::vector<void *> adopt(int where) {
        std::vector<void *> now = enumerate(pool(where));
        std::vector<void *> &model = poolModel_[where];
        FUZZ_CHECK(now.size() >= model.size() && std::equal(model.begin(), model.end(), now.begin()));
        std::vector<void *> added(now.begin() + static_cast<ptrdiff_t>(model.size()), now.end());
        model = std::move(now);
        return added;
    }

    static std::vector<void *> enumerate(DmiPool p) {
        std::vector<void *> blocks;
        DmiStatus st = 1;
        for (void *b = DmiGetFirstPoolBlock(p, &st); b; b = DmiGetNextPoolBlock(b, p, &st)) {
            FUZZ_CHECK(st == DmiErrNone);
            blocks.push_back(b);
        }
        FUZZ_CHECK(st == DmiErrNoMoreBlocks);
        return blocks;
    }

    // A failure of ours: reported once, nothing attempted after it, nothing left.
    void expectInjected(DmiStatus st, size_t liveBefore, size_t errorsBefore) {
        FUZZ_CHECK(st == kInjected);
        FUZZ_CHECK(own_.allocations() == failAt_);
        FUZZ_CHECK(own_.errors().size() == errorsBefore + 1 && own_.errors().back() == kInjected);
        FUZZ_CHECK(own_.live() == liveBefore);
    }

    // A tree duplicated (or copied) from src through `named` (or `via`, a
    // slot's descriptor), made in `where`.
    void make(int named_, const TypeOps &t, const void *src, bool asCopy, DmiMemDsc *via = nullptr) {
        const int where = resolve(named_);
        DmiMemDsc *d = via ? via : named(named_);
        const size_t liveBefore = own_.live(), errorsBefore = own_.errors().size();
        const uint64_t failedBefore = own_.failed();
        void *made = reinterpret_cast<void *>(&own_);  // overwritten on every path
        const DmiStatus st = asCopy ? t.copy(&made, src, d) : t.dup(&made, src, d);
        if (where == kOwn && own_.failed() != failedBefore) {
            expectInjected(st, liveBefore, errorsBefore);
            FUZZ_CHECK(made == nullptr);
            return;
        }
        FUZZ_CHECK(st == DmiErrNone && made);
        FUZZ_CHECK(asCopy ? t.copyMatches(src, made) : t.dupMatches(src, made));
        Item it{where, made, &t, nullptr, 0, 0, false, {}, 0};
        if (isPool(where)) {
            it.blocks = adopt(where);
            if (!asCopy) FUZZ_CHECK(it.blocks.size() == t.dupBlocks(src));
        } else if (where == kOwn) {
            it.own = own_.live() - liveBefore;
            FUZZ_CHECK(own_.holds(made));
            if (!asCopy) FUZZ_CHECK(it.own == t.dupBlocks(src));
        }
        items_.push_back(std::move(it));
    }

    void raw(int named_, Source &s) {
        const int where = resolve(named_);
        const uint32_t size = s.byte() % 4 == 0 ? 0 : s.byte() + 1u;
        const bool direct = isPool(where) && (s.byte() & 1);
        const size_t liveBefore = own_.live(), errorsBefore = own_.errors().size();
        const uint64_t failedBefore = own_.failed();
        DmiStatus st = 1;
        auto *b = static_cast<uint8_t *>(direct ? DmiPoolAlloc(size, pool(where), &st)
                                                : DmiAlloc(size, named(named_), &st));
        if (where == kOwn && own_.failed() != failedBefore) {
            expectInjected(st, liveBefore, errorsBefore);
            FUZZ_CHECK(b == nullptr);
            return;
        }
        FUZZ_CHECK(b && st == DmiErrNone);
        std::memset(b, ++tag_, size);
        Item it{where, nullptr, nullptr, b, size, tag_, direct, {}, 0};
        if (isPool(where)) {
            it.blocks = adopt(where);
            FUZZ_CHECK(it.blocks.size() == 1 && it.blocks[0] == b);
        } else if (where == kOwn) {
            it.own = 1;
            FUZZ_CHECK(own_.holds(b));
        }
        items_.push_back(std::move(it));
    }

    // Release an item through its descriptor, or through null when that is
    // the default and `throughNull` says so.
    void release(size_t i, bool throughNull) {
        Item it = std::move(items_[i]);
        items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
        DmiMemDsc *d = throughNull && it.where == default_ ? nullptr : dsc_[it.where];
        const size_t liveBefore = own_.live();
        const bool fails = it.where == kOwn && releaseFails_;
        DmiStatus st;
        if (it.tree) {
            st = it.ops->free(it.tree, d);
            FUZZ_CHECK(st == (fails && it.ops->reportsRelease ? kReleaseFails : DmiErrNone));
        } else {
            for (uint32_t k = 0; k < it.size; ++k) FUZZ_CHECK(it.bytes[k] == it.tag);
            st = it.direct ? DmiPoolFree(it.bytes, pool(it.where)) : DmiFree(it.bytes, d);
            FUZZ_CHECK(st == (fails ? kReleaseFails : DmiErrNone));
        }
        if (it.where == kOwn) FUZZ_CHECK(own_.live() == liveBefore - it.own);
        if (isPool(it.where)) {
            std::vector<void *> &model = poolModel_[it.where];
            for (void *b : it.blocks) model.erase(std::find(model.begin(), model.end(), b));
        }
    }

    // Destroyed with whatever is in it, and made again; what it held is gone.
    void destroyPool(int p) {
        if (default_ == p) setDefault(kSys);  // the default must outlive its time as default
        FUZZ_CHECK(DmiDestroyPoolMemDsc(dsc_[p]) == DmiErrNone);
        items_.erase(std::remove_if(items_.begin(), items_.end(), [p](const Item &it) { return it.where == p; }),
                     items_.end());
        makePool(p);
    }

    void check() {
        for (int p = 1; p <= kPools; ++p) FUZZ_CHECK(enumerate(pool(p)) == poolModel_[p]);
        size_t own = 0;
        for (const Item &it : items_) own += it.own;
        FUZZ_CHECK(own_.live() == own && !own_.misused());
        FUZZ_CHECK(DmiGetDefaultMemDsc(nullptr) == dsc_[default_]);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Source s(data, size);
    Mix mix;
    // Steps until the input is used up: inputs joined end to end still mean
    // their steps one after another.
    for (int step = 0; step < 4096 && !s.exhausted(); ++step) mix.step(s);
    return 0;
}
