// SPDX-License-Identifier: MIT
// tessrel.hpp: handles release through the descriptor that made them, a
// null descriptor is resolved once when a handle is made (on every path),
// pools and arenas own the handles made in them and may end first, the
// setters build every subtree through the tree's own descriptor, and the
// text helpers build strings exactly as the C constructors do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/recording.h"
#include "support/trees.h"
#include "tessrel.hpp"
#include "tessrel_arena.hpp"

namespace {

using tessrel::test::kInjected;
using tessrel::test::RecordingDsc;

// Makes the default a recorder for one test, and puts the system one back.
class DefaultIs {
public:
    explicit DefaultIs(DmiMemDsc *dsc) { DmiSetDefaultMemDsc(dsc); }
    ~DefaultIs() { DmiSetDefaultMemDsc(DmiGetSysMemDsc(nullptr)); }
};

template <class T>
class EveryRecord : public ::testing::Test {};
using tessrel::test::RecordTypes;
TYPED_TEST_SUITE(EveryRecord, RecordTypes);

template <class T>
tessrel::Result<T> makeOne(tessrel::DscRef where) {
    if constexpr (tessrel::Record<T>::isList) {
        return tessrel::make<T>(3, where);
    } else {
        return tessrel::make<T>(where);
    }
}

// Made, duplicated and released through one descriptor: every block that
// went out through it comes back through it, and nothing through the default.
TYPED_TEST(EveryRecord, MakeAndDupReleaseThroughTheirDescriptor) {
    RecordingDsc rec;
    RecordingDsc other;
    DefaultIs defaultIs(other);
    {
        auto made = makeOne<TypeParam>(rec);
        ASSERT_EQ(made.status, DmiErrNone);
        ASSERT_TRUE(made.handle);
        EXPECT_EQ(made.handle.dsc(), rec.dsc());
        const size_t blocks = rec.live();
        EXPECT_EQ(blocks, tessrel::Record<TypeParam>::isList ? 2u : 1u);

        auto [copy, status] = tessrel::dup(made.handle, rec);
        EXPECT_EQ(status, DmiErrNone);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), made.handle.get());
        EXPECT_EQ(rec.live(), 2 * blocks);
        EXPECT_EQ(copy.reset(), DmiErrNone);
        EXPECT_FALSE(copy);
        EXPECT_EQ(rec.live(), blocks);
    }
    EXPECT_EQ(rec.live(), 0u);
    EXPECT_EQ(rec.releases().size(), rec.allocations());
    EXPECT_TRUE(other.calls().empty());
}

// A null descriptor is the default at the moment the handle is made, on
// every path (make, dup, the text helpers, adopt and a Handle constructed
// directly): the tree goes back there even after the default has changed.
TEST(Handle, NullDescriptorIsTheDefaultWhenMade) {
    RecordingDsc first;
    RecordingDsc second;
    std::vector<tessrel::Handle<DmiGroupInfo>> groups;
    tessrel::Handle<DmiString> name;
    {
        DefaultIs defaultIs(first);
        groups.push_back(tessrel::make<DmiGroupInfo>().handle);
        groups.push_back(tessrel::make<DmiGroupInfo>(nullptr).handle);
        groups.push_back(tessrel::dup(groups[0]).handle);
        groups.push_back(tessrel::adopt(DmiNewGroupInfo(first, nullptr), nullptr));
        groups.push_back(tessrel::Handle<DmiGroupInfo>(DmiNewGroupInfo(first, nullptr), nullptr));
        name = tessrel::newString("disk").handle;
        DmiSetDefaultMemDsc(second);
        for (auto &g : groups) {
            ASSERT_TRUE(g);
            EXPECT_EQ(g.dsc(), first.dsc());
        }
        EXPECT_EQ(name.dsc(), first.dsc());
        EXPECT_EQ(first.live(), 7u);
        ASSERT_EQ(groups[0].setString(groups[0]->name, "sda"), DmiErrNone);  // the group's descriptor, too
        EXPECT_EQ(first.live(), 9u);
        groups.clear();
        name.reset();
        EXPECT_EQ(first.live(), 0u);
    }
    EXPECT_TRUE(second.calls().empty());
}

// reset() frees now and reports what DmiFree... reports; disown() gives the
// tree up untouched; adopt() takes over a tree made by the C functions.
TEST(Handle, ResetFreesNowDisownGivesUp) {
    RecordingDsc rec;
    auto ids = tessrel::adopt(DmiNewAttributeIds(2, rec, nullptr), rec);
    ASSERT_TRUE(ids);
    rec.releaseReports(kInjected);
    EXPECT_EQ(ids.reset(), kInjected);
    EXPECT_FALSE(ids);
    EXPECT_EQ(ids.dsc(), nullptr);
    EXPECT_EQ(rec.live(), 0u);
    EXPECT_EQ(ids.reset(), DmiErrNone);  // empty: nothing released
    rec.releaseReports(DmiErrNone);

    auto row = tessrel::make<DmiRowData>(rec).handle;
    DmiRowData *raw = row.disown();
    EXPECT_FALSE(row);
    EXPECT_EQ(rec.live(), 1u);  // still there: the caller owns it
    EXPECT_EQ(DmiFreeRowData(raw, rec), DmiErrNone);
    EXPECT_EQ(rec.live(), 0u);
}

// Moves hand the tree over once: it is released exactly once, by the last
// owner.
TEST(Handle, MovesReleaseOnce) {
    RecordingDsc rec;
    tessrel::Handle<DmiRowData> a = tessrel::make<DmiRowData>(rec).handle;
    DmiRowData *tree = a.get();
    tessrel::Handle<DmiRowData> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), tree);
    tessrel::Handle<DmiRowData> c = tessrel::make<DmiRowData>(rec).handle;
    c = std::move(b);  // c's own tree goes first
    EXPECT_EQ(c.get(), tree);
    EXPECT_EQ(rec.live(), 1u);
    tessrel::Handle<DmiRowData> &alias = c;
    c = std::move(alias);  // a move onto itself keeps the tree
    EXPECT_EQ(rec.live(), 1u);
    c.reset();
    EXPECT_EQ(rec.releases().size(), 2u);
}

// A source row of two strings and a list of values, made on the heap.
tessrel::Handle<DmiRowData> sampleRow() {
    auto row = tessrel::make<DmiRowData>(DmiGetSysMemDsc(nullptr)).handle;
    row->compId = 7;
    row.setString(row->className, "Vendor|Disk|1.0");
    row.setList(row->values, 2);
    row.setValue(row->values->list[0].data, "sda");
    row.setValue(row->values->list[1].data, tessrel::Integer{42});
    return row;
}

// Every failed allocation of a duplicate gives an empty handle and the
// failing status, and leaves nothing behind; the successful one is a copy.
TEST(Dup, FailureAtEveryAllocationGivesEmptyHandleAndStatus) {
    const auto source = sampleRow();
    tessrel::Result<DmiRowData> result;
    const uint64_t n = tessrel::test::sweepFailures(
        [&](RecordingDsc &rec) { result = tessrel::dup(source, rec); },
        [&](RecordingDsc &rec, uint64_t k) {
            if (k == 0) {
                ASSERT_EQ(result.status, DmiErrNone);
                ASSERT_TRUE(result.handle);
                EXPECT_EQ(tessrel::text(result.handle->className), "Vendor|Disk|1.0");
                EXPECT_EQ(tessrel::text(result.handle->values->list[0].data.value.string), "sda");
            } else {
                EXPECT_EQ(result.status, kInjected) << "allocation " << k;
                EXPECT_FALSE(result.handle) << "allocation " << k;
            }
            result.handle.reset();
            EXPECT_EQ(rec.live(), 0u);
        });
    EXPECT_EQ(n, 7u);  // the row, its class name (2), the values list (2), "sda" (2)
}

TEST(Dup, NullSourceGivesEmptyHandleAndSuccess) {
    RecordingDsc rec;
    auto r = tessrel::dup<DmiMultiRowData>(nullptr, rec);
    EXPECT_EQ(r.status, DmiErrNone);
    EXPECT_FALSE(r.handle);
    EXPECT_EQ(rec.allocations(), 0u);
}

// ------------------------------------------------------------- setters

// Every setter builds through the handle's descriptor (never the default),
// replaces what the field held (released there), and on a failure leaves the
// field as it was: nothing leaks, nothing is lost.
TEST(Setters, BuildThroughTheTreesDescriptorAndReplace) {
    RecordingDsc rec;
    RecordingDsc other;
    DefaultIs defaultIs(other);
    auto row = tessrel::make<DmiRowData>(rec).handle;
    ASSERT_TRUE(row);
    const auto source = tessrel::newString("copied", DmiGetSysMemDsc(nullptr)).handle;

    struct Case {
        const char *what;
        std::function<DmiStatus()> set;
        std::function<bool()> holds;  // the field holds the new value
        size_t blocks;                // blocks the new value takes
    };
    static const unsigned char octets[] = {1, 0, 2};
    const Case cases[] = {
        {"setString(string_view)", [&] { return row.setString(row->className, std::string_view("a\0b", 3)); },
         [&] { return tessrel::bytes(row->className) == std::string_view("a\0b\0", 4); }, 2},
        {"setString(const char *)", [&] { return row.setString(row->className, "disk"); },
         [&] { return tessrel::text(row->className) == "disk" && row->className->size == 5; }, 2},
        {"setUnicodeString", [&] { return row.setUnicodeString(row->className, u"w"); },
         [&] { return tessrel::unicodeText(row->className) == u"w" && row->className->size == 4; }, 2},
        {"setOctetString", [&] { return row.setOctetString(row->className, 3, octets); },
         [&] { return tessrel::bytes(row->className) == std::string_view("\1\0\2", 3); }, 2},
        {"setList", [&] { return row.setList(row->keyList, 3); },
         [&] { return row->keyList && row->keyList->count == 3; }, 2},
        {"setCopy", [&] { return row.setCopy(row->className, source.get()); },
         [&] { return tessrel::text(row->className) == "copied"; }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Twice: the second replaces the first, which goes back.
        ASSERT_EQ(c.set(), DmiErrNone);
        EXPECT_TRUE(c.holds());
        const size_t once = rec.live();
        ASSERT_EQ(c.set(), DmiErrNone);
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(rec.live(), once);
        EXPECT_EQ(rec.live(), 1 + c.blocks + (row->className && row->keyList ? 2 : 0));
        // Failing at each of its allocations keeps the old value, the same
        // blocks: with a status, and as null without one (a faulty
        // allocator), which is still a failure.
        for (uint64_t k = 1; k <= c.blocks; ++k) {
            for (const DmiStatus injected : {kInjected, DmiErrNone}) {
                SCOPED_TRACE(injected == kInjected ? "with a status" : "null without a status");
                const size_t before = rec.live();
                DmiString *const className = row->className;
                DmiAttributeValues *const keyList = row->keyList;
                rec.failAt(k, injected);
                EXPECT_EQ(c.set(), injected == kInjected ? kInjected : DmiErrOutOfMemory);
                EXPECT_TRUE(c.holds());
                EXPECT_EQ(row->className, className);
                EXPECT_EQ(row->keyList, keyList);
                EXPECT_EQ(rec.live(), before);
                rec.failAt(0, DmiErrNone);
            }
        }
    }
    EXPECT_TRUE(other.calls().empty());
}

// setCopy duplicates into the tree; attach takes a subtree of the same
// descriptor over as it is, and duplicates one of another descriptor
// (releasing the original there), so a tree never mixes descriptors.
TEST(Setters, CopyAndAttachKeepOneDescriptor) {
    RecordingDsc rec;
    RecordingDsc elsewhere;
    auto row = tessrel::make<DmiRowData>(rec).handle;
    const auto source = sampleRow();

    ASSERT_EQ(row.setCopy(row->values, source->values), DmiErrNone);
    EXPECT_EQ(rec.live(), 5u);  // the row, the list (2), "sda" (2)
    ASSERT_EQ(row.setCopy(row->values, static_cast<const DmiAttributeValues *>(nullptr)), DmiErrNone);
    EXPECT_EQ(row->values, nullptr);
    EXPECT_EQ(rec.live(), 1u);

    auto same = tessrel::make<DmiAttributeValues>(2, row).handle;  // the row's descriptor
    DmiAttributeValues *list = same.get();
    const uint64_t allocations = rec.allocations();
    ASSERT_EQ(row.attach(row->keyList, std::move(same)), DmiErrNone);
    EXPECT_EQ(row->keyList, list);  // taken over, not copied
    EXPECT_EQ(rec.allocations(), allocations);
    EXPECT_FALSE(same);

    auto foreign = tessrel::make<DmiAttributeValues>(4, elsewhere).handle;
    ASSERT_EQ(row.attach(row->values, std::move(foreign)), DmiErrNone);
    EXPECT_FALSE(foreign);
    EXPECT_EQ(elsewhere.live(), 0u);  // released where it was made
    ASSERT_NE(row->values, nullptr);
    EXPECT_EQ(row->values->count, 4u);
    EXPECT_TRUE(rec.isLive(row->values));

    // A failed duplicate leaves both the field and the subtree as they were.
    auto kept = tessrel::make<DmiAttributeValues>(1, elsewhere).handle;
    rec.failAt(1, kInjected);
    EXPECT_EQ(row.attach(row->values, std::move(kept)), kInjected);
    EXPECT_TRUE(kept);
    EXPECT_EQ(row->values->count, 4u);
}

// newString(text, parent) and make<T>(..., parent) build where the parent
// lives, owner included.
TEST(Setters, ParentHandleGivesItsDescriptor) {
    tessrel::PoolMemDsc pool;
    auto row = tessrel::make<DmiRowData>(pool).handle;
    auto name = tessrel::newString("x", row);
    ASSERT_TRUE(name.handle);
    EXPECT_EQ(name.handle.dsc(), pool.dsc());
    EXPECT_EQ(pool.handles(), 2u);
}

// -------------------------------------------------------------- owners

// A handle made in a pool may outlive it, whatever the declaration order:
// the pool's end empties it, and its own end then releases nothing (under
// ASan and valgrind a release into the gone pool would be reported).
TEST(PoolMemDsc, OwnsItsHandlesAndMayEndFirst) {
    tessrel::Handle<DmiRowData> declaredBefore;
    tessrel::Handle<DmiString> text;
    {
        tessrel::PoolMemDsc pool;
        ASSERT_TRUE(pool);
        declaredBefore = tessrel::dup(sampleRow(), pool).handle;
        text = tessrel::newString("kept", pool).handle;
        auto inner = tessrel::make<DmiRowData>(pool).handle;
        ASSERT_TRUE(declaredBefore && text && inner);
        EXPECT_EQ(pool.handles(), 3u);
        inner.reset();
        EXPECT_EQ(pool.handles(), 2u);
    }
    EXPECT_FALSE(declaredBefore);
    EXPECT_FALSE(text);
    EXPECT_EQ(declaredBefore.reset(), DmiErrNone);
}

// Moving the pool hands its handles over; destroy() empties them at once;
// a disowned tree stays in the pool and ends with it; an empty pool makes
// nothing.
TEST(PoolMemDsc, MoveDestroyAndDisown) {
    DmiStatus status = kInjected;
    tessrel::PoolMemDsc pool(nullptr, &status);
    ASSERT_TRUE(pool);
    EXPECT_EQ(status, DmiErrNone);
    auto count = [](const tessrel::PoolMemDsc &p) {
        size_t n = 0;
        for (void *block : p.blocks()) n += block != nullptr;
        return n;
    };
    auto copy = tessrel::dup(sampleRow(), pool).handle;
    EXPECT_EQ(*pool.blocks().begin(), copy.get());  // the row was made first
    EXPECT_EQ(count(pool), 7u);
    auto name = tessrel::newString("spare", pool).handle;
    std::vector<void *> walked(pool.blocks().begin(), pool.blocks().end());
    EXPECT_EQ(walked.back(), name->body);  // the newest block last
    EXPECT_EQ(copy.reset(), DmiErrNone);
    EXPECT_EQ(count(pool), 2u);

    tessrel::PoolMemDsc moved(std::move(pool));
    EXPECT_FALSE(pool);
    EXPECT_EQ(pool.handles(), 0u);
    EXPECT_EQ(moved.handles(), 1u);
    auto failed = tessrel::make<DmiEnumInfo>(pool);  // the moved-from pool makes nothing
    EXPECT_EQ(failed.status, DmiErrOutOfMemory);
    EXPECT_FALSE(failed.handle);

    DmiEnumInfo *left = tessrel::make<DmiEnumInfo>(moved).handle.disown();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(moved.handles(), 1u);
    EXPECT_EQ(count(moved), 3u);
    EXPECT_EQ(moved.destroy(), DmiErrNone);  // the string and the disowned record
    EXPECT_FALSE(name);
    EXPECT_FALSE(moved);
    EXPECT_EQ(moved.destroy(), DmiErrNone);

    tessrel::PoolMemDsc assigned;
    auto kept = tessrel::make<DmiRowData>(moved).handle;  // nothing: moved is gone
    EXPECT_FALSE(kept);
    tessrel::PoolMemDsc source;
    auto inSource = tessrel::make<DmiRowData>(source).handle;
    auto inAssigned = tessrel::make<DmiRowData>(assigned).handle;
    assigned = std::move(source);  // assigned's own pool and handle go first
    EXPECT_FALSE(inAssigned);
    EXPECT_TRUE(inSource);
    EXPECT_EQ(assigned.handles(), 1u);
}

// The arena owns its handles too: reset() and its end empty them.
TEST(ArenaMemDsc, OwnsItsHandles) {
    tessrel::Handle<DmiRowData> declaredBefore;
    {
        tessrel::ArenaMemDsc arena;
        declaredBefore = tessrel::dup(sampleRow(), arena).handle;
        auto text = tessrel::newString("x", arena).handle;
        ASSERT_TRUE(declaredBefore && text);
        EXPECT_EQ(arena.handles(), 2u);
        arena.reset();
        EXPECT_FALSE(declaredBefore);
        EXPECT_FALSE(text);
        declaredBefore = tessrel::make<DmiRowData>(arena).handle;
        EXPECT_TRUE(declaredBefore);
    }
    EXPECT_FALSE(declaredBefore);
}

// However a handle was made through an owner's descriptor (by name, its
// bare dsc(), a pointer kept elsewhere, the default set to it, adopt), the
// owner's end empties it: a handle declared first never releases into the
// gone pool or arena (ASan and valgrind would see it).
TEST(Owners, HandlesOfTheBareDescriptorAreOwnedToo) {
    struct Case {
        const char *what;
        std::function<tessrel::Handle<DmiString>(DmiMemDsc *)> make;
    };
    const Case cases[] = {
        {"make", [](DmiMemDsc *d) {
             auto h = tessrel::newString(std::string_view("text"), d).handle;
             return h;
         }},
        {"newString(const char *)", [](DmiMemDsc *d) { return tessrel::newString("text", d).handle; }},
        {"dup", [](DmiMemDsc *d) {
             auto src = tessrel::newString("text", DmiGetSysMemDsc(nullptr)).handle;
             return tessrel::dup(src.get(), d).handle;
         }},
        {"adopt", [](DmiMemDsc *d) { return tessrel::adopt(DmiNewString("text", d, nullptr), d); }},
        {"the default", [](DmiMemDsc *d) {
             DefaultIs defaultIs(d);
             return tessrel::newString("text").handle;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tessrel::Handle<DmiString> fromPool;
        tessrel::Handle<DmiString> fromArena;
        tessrel::Handle<DmiRowData> subtreeParent;
        {
            tessrel::PoolMemDsc pool;
            tessrel::ArenaMemDsc arena;
            DmiMemDsc *kept = pool.dsc();
            fromPool = c.make(kept);
            fromArena = c.make(static_cast<DmiMemDsc *>(arena));
            ASSERT_TRUE(fromPool && fromArena);
            EXPECT_EQ(pool.handles(), 1u);
            EXPECT_EQ(arena.handles(), 1u);
            // A handle made from a bare-descriptor handle is the owner's too.
            subtreeParent = tessrel::make<DmiRowData>(kept).handle;
            ASSERT_EQ(subtreeParent.setString(subtreeParent->className, "x"), DmiErrNone);
            EXPECT_EQ(pool.handles(), 2u);
        }
        EXPECT_FALSE(fromPool);
        EXPECT_FALSE(fromArena);
        EXPECT_FALSE(subtreeParent);
    }
    // A descriptor no owner holds (any more) gives a handle of no owner.
    RecordingDsc rec;
    auto plain = tessrel::newString("x", rec.dsc()).handle;
    EXPECT_TRUE(plain);
}

// The lists of handles take no lock: each owner and its handles stay on one
// thread at a time, while owners of different threads live at once (their
// registry is shared: TSan checks it). A pool and its handles handed over
// by a join belong to the pool as before.
TEST(Owners, OwnersOnManyThreadsAndAHandOver) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&wrong] {
            for (int round = 0; round < kRounds; ++round) {
                tessrel::Handle<DmiRowData> early;
                {
                    tessrel::PoolMemDsc pool;
                    tessrel::ArenaMemDsc arena;
                    early = tessrel::make<DmiRowData>(pool.dsc()).handle;
                    auto late = tessrel::newString("x", static_cast<DmiMemDsc *>(arena)).handle;
                    tessrel::PoolMemDsc moved(std::move(pool));
                    if (!early || !late || moved.handles() != 1 || arena.handles() != 1) ++wrong;
                    if (early.dsc() != moved.dsc()) ++wrong;
                }
                if (early) ++wrong;
            }
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);

    tessrel::PoolMemDsc pool;
    tessrel::Handle<DmiRowData> row;
    std::thread([&] {
        row = tessrel::make<DmiRowData>(pool.dsc()).handle;
        (void)row.setString(row->className, "made elsewhere");
    }).join();
    ASSERT_TRUE(row);
    EXPECT_EQ(pool.handles(), 1u);
    EXPECT_EQ(pool.destroy(), DmiErrNone);
    EXPECT_FALSE(row);
}

// --------------------------------------------------------------- texts

// The text helpers make what DmiNewString / DmiNewUnicodeString make: the
// same allocations, the same size and bytes.
TEST(Text, StringsMatchTheCConstructors) {
    struct Case {
        std::string_view text;
        const char *cText;  // the same text for DmiNewString, or null when it holds a zero byte
    };
    const Case cases[] = {{"abc", "abc"}, {"", ""}, {std::string_view("a\0b", 3), nullptr}};
    for (const Case &c : cases) {
        RecordingDsc rec;
        auto s = tessrel::newString(c.text, rec);
        ASSERT_EQ(s.status, DmiErrNone);
        ASSERT_TRUE(s.handle);
        EXPECT_EQ(s.handle->size, c.text.size() + 1);
        EXPECT_EQ(tessrel::bytes(s.handle.get()).substr(0, c.text.size()), c.text);
        EXPECT_EQ(s.handle->body[c.text.size()], '\0');
        EXPECT_EQ(tessrel::text(s.handle.get()), c.text.substr(0, c.text.find('\0')));
        if (c.cText) {
            RecordingDsc cRec;
            DmiString *expected = DmiNewString(c.cText, cRec, nullptr);
            EXPECT_EQ(tessrel::bytes(s.handle.get()), tessrel::bytes(expected));
            ASSERT_EQ(rec.calls().size(), cRec.calls().size());
            for (size_t i = 0; i < rec.calls().size(); ++i) EXPECT_EQ(rec.calls()[i].size, cRec.calls()[i].size);
            DmiFreeString(expected, cRec);
        }
    }

    auto none = tessrel::newString(static_cast<const char *>(nullptr));
    ASSERT_TRUE(none.handle);
    EXPECT_EQ(none.handle->size, 0u);
    EXPECT_EQ(tessrel::text(none.handle.get()), "");
    EXPECT_EQ(tessrel::text(nullptr), "");
}

TEST(Text, UnicodeStringsMatchTheCConstructor) {
    const std::u16string_view text = u"h\u00e9llo\u4e16";
    const uint16_t cText[] = {u'h', 0xe9, u'l', u'l', u'o', 0x4e16, 0};
    auto s = tessrel::newUnicodeString(text);
    ASSERT_TRUE(s.handle);
    DmiString *expected = DmiNewUnicodeString(cText, nullptr, nullptr);
    EXPECT_EQ(s.handle->size, 14u);
    EXPECT_EQ(tessrel::bytes(s.handle.get()), tessrel::bytes(expected));
    EXPECT_EQ(tessrel::unicodeText(s.handle.get()), text);
    EXPECT_EQ(tessrel::unicodeText(expected), text);
    DmiFreeString(expected, nullptr);
}

// newOctetString takes (size, bytes), as DmiNewOctetString does.
TEST(Text, OctetStringsTakeSizeThenBytes) {
    RecordingDsc rec;
    auto s = tessrel::newOctetString(3, "\xff\0x", rec);
    ASSERT_TRUE(s.handle);
    EXPECT_EQ(tessrel::bytes(s.handle.get()), std::string_view("\xff\0x", 3));
    EXPECT_EQ(rec.live(), 2u);
}

// Every builder fails at each of its allocations, with the status given or,
// for null without a status (a faulty allocator), DmiErrOutOfMemory: an
// empty handle, nothing left allocated.
TEST(Text, FailuresLeaveNothingAllocated) {
    static const unsigned char octets[] = {1, 2};
    const auto source = sampleRow();
    struct Case {
        const char *what;
        std::function<bool(DmiMemDsc *, DmiStatus &)> build;  // true: a tree was made
    };
    auto of = [](auto result, DmiStatus &st) {
        st = result.status;
        return static_cast<bool>(result.handle);
    };
    const Case cases[] = {
        {"newString(string_view)", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::newString(std::string_view("abc"), d), st); }},
        {"newString(const char *)", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::newString("abc", d), st); }},
        {"newUnicodeString", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::newUnicodeString(u"abc", d), st); }},
        {"newOctetString", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::newOctetString(2, octets, d), st); }},
        {"newNodeAddress", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::newNodeAddress("a", "b", "c", d), st); }},
        {"make", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::make<DmiRowData>(d), st); }},
        {"make(count)", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::make<DmiAttributeValues>(2, d), st); }},
        {"dup", [&](DmiMemDsc *d, DmiStatus &st) { return of(tessrel::dup(source.get(), d), st); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t n = 0;
        {
            RecordingDsc rec;
            DmiStatus st = kInjected;
            EXPECT_TRUE(c.build(rec, st));
            EXPECT_EQ(st, DmiErrNone);
            n = rec.allocations();
        }
        ASSERT_GT(n, 0u);
        for (uint64_t k = 1; k <= n; ++k) {
            for (const DmiStatus injected : {kInjected, DmiErrNone}) {
                SCOPED_TRACE(::testing::Message() << "allocation " << k << (injected ? " fails" : " is null"));
                RecordingDsc rec;
                rec.failAt(k, injected);
                DmiStatus st = DmiErrNone;
                EXPECT_FALSE(c.build(rec, st));
                EXPECT_EQ(st, injected ? kInjected : DmiErrOutOfMemory);
                EXPECT_EQ(rec.live(), 0u);
            }
        }
    }
    {
        // A size that does not fit 32 bits is refused before any allocation
        // (the text is never read).
        RecordingDsc rec;
        static const char one[1] = {'x'};
        auto s = tessrel::newString(std::string_view(one, UINT32_MAX), rec);
        EXPECT_EQ(s.status, DmiErrOutOfMemory);
        EXPECT_FALSE(s.handle);
        EXPECT_EQ(rec.allocations(), 0u);
    }
}

}  // namespace
