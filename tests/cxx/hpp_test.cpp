// tessrel.hpp: handles release through the descriptor that made them (a
// pool's included), duplicates hand back handle and status, the text helpers
// build strings exactly as the C constructors do.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "support/recording.h"
#include "tessrel.hpp"

namespace {

using tessrel::test::kInjected;
using tessrel::test::RecordingDsc;

template <class T>
class EveryRecord : public ::testing::Test {};
using RecordTypes =
    ::testing::Types<DmiTimestamp, DmiString, DmiDataUnion, DmiEnumInfo, DmiAttributeInfo, DmiAttributeData,
                     DmiGroupInfo, DmiComponentInfo, DmiFileDataInfo, DmiClassNameInfo, DmiRowRequest, DmiRowData,
                     DmiNodeAddress, DmiAttributeIds, DmiAttributeValues, DmiEnumList, DmiAttributeList,
                     DmiGroupList, DmiComponentList, DmiFileDataList, DmiClassNameList, DmiStringList,
                     DmiFileTypeList, DmiMultiRowRequest, DmiMultiRowData>;
TYPED_TEST_SUITE(EveryRecord, RecordTypes);

template <class T>
tessrel::Result<T> makeOne(DmiMemDsc *dsc) {
    if constexpr (tessrel::Record<T>::isList) {
        return tessrel::make<T>(3, dsc);
    } else {
        return tessrel::make<T>(dsc);
    }
}

// Made, duplicated and released through one descriptor: every block that
// went out through it comes back through it, and nothing through the default.
TYPED_TEST(EveryRecord, MakeAndDupReleaseThroughTheirDescriptor) {
    RecordingDsc rec;
    RecordingDsc other;
    ASSERT_EQ(DmiSetDefaultMemDsc(other), DmiErrNone);
    {
        auto made = makeOne<TypeParam>(rec);
        ASSERT_EQ(made.status, DmiErrNone);
        ASSERT_TRUE(made.handle);
        EXPECT_EQ(made.handle.get_deleter().dsc, rec.dsc());
        const size_t blocks = rec.live();
        EXPECT_EQ(blocks, tessrel::Record<TypeParam>::isList ? 2u : 1u);

        auto [copy, status] = tessrel::dup(made.handle, rec);
        EXPECT_EQ(status, DmiErrNone);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), made.handle.get());
        EXPECT_EQ(rec.live(), 2 * blocks);
        copy.reset();
        EXPECT_EQ(rec.live(), blocks);
    }
    EXPECT_EQ(rec.live(), 0u);
    EXPECT_EQ(rec.releases().size(), rec.allocations());
    EXPECT_TRUE(other.calls().empty());
    DmiSetDefaultMemDsc(DmiGetSysMemDsc(nullptr));
}

// A null descriptor is the default at the moment the handle is made: the
// tree goes back there even after the default has changed.
TEST(Handle, NullDescriptorIsTheDefaultWhenMade) {
    RecordingDsc first;
    RecordingDsc second;
    DmiSetDefaultMemDsc(first);
    auto group = tessrel::make<DmiGroupInfo>();
    auto name = tessrel::newString("disk");
    auto copy = tessrel::dup(name.handle);
    DmiSetDefaultMemDsc(second);
    ASSERT_TRUE(group.handle && name.handle && copy.handle);
    EXPECT_EQ(first.live(), 5u);
    group.handle->name = name.handle.release();  // the group now owns the string
    group.handle.reset();
    copy.handle.reset();
    EXPECT_EQ(first.live(), 0u);
    EXPECT_TRUE(second.calls().empty());
    DmiSetDefaultMemDsc(DmiGetSysMemDsc(nullptr));
}

// release() reports what DmiFree... reports; adopt() takes a C-made tree.
TEST(Handle, ReleaseReportsTheDestructorsStatus) {
    RecordingDsc rec;
    auto ids = tessrel::adopt(DmiNewAttributeIds(2, rec, nullptr), rec);
    ASSERT_TRUE(ids);
    rec.releaseReports(kInjected);
    EXPECT_EQ(tessrel::release(ids), kInjected);
    EXPECT_FALSE(ids);
    EXPECT_EQ(rec.live(), 0u);
    EXPECT_EQ(tessrel::release(ids), DmiErrNone);  // empty: nothing released
}

// A source row of two strings and a list of values, made on the heap.
tessrel::Handle<DmiRowData> sampleRow() {
    auto row = tessrel::make<DmiRowData>(DmiGetSysMemDsc(nullptr)).handle;
    row->compId = 7;
    row->className = DmiNewString("Vendor|Disk|1.0", DmiGetSysMemDsc(nullptr), nullptr);
    row->values = DmiNewAttributeValues(2, DmiGetSysMemDsc(nullptr), nullptr);
    row->values->list[0].data.type = DMI_TYPE_STRING;
    row->values->list[0].data.value.string = DmiNewString("sda", DmiGetSysMemDsc(nullptr), nullptr);
    row->values->list[1].data.type = DMI_TYPE_INTEGER;
    row->values->list[1].data.value.integer = 42;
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

// A handle made through a pool descriptor gives its blocks back to that
// pool; the pool's blocks walk as a range, oldest first.
TEST(PoolMemDsc, HandlesReleaseIntoTheirPool) {
    DmiStatus status = kInjected;
    tessrel::PoolMemDsc pool(nullptr, &status);
    ASSERT_TRUE(pool);
    EXPECT_EQ(status, DmiErrNone);
    auto count = [&] {
        size_t n = 0;
        for (void *block : pool.blocks()) n += block != nullptr;
        return n;
    };
    EXPECT_EQ(count(), 0u);

    const auto source = sampleRow();
    auto copy = tessrel::dup(source, pool);
    ASSERT_TRUE(copy.handle);
    EXPECT_EQ(copy.handle.get_deleter().dsc, pool.dsc());
    EXPECT_EQ(*pool.blocks().begin(), copy.handle.get());  // the row was made first
    EXPECT_EQ(count(), 7u);

    auto name = tessrel::newString("spare", pool);
    EXPECT_EQ(count(), 9u);
    std::vector<void *> walked(pool.blocks().begin(), pool.blocks().end());
    EXPECT_EQ(walked.back(), name.handle->body);  // the newest block last

    copy.handle.reset();
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(tessrel::release(name.handle), DmiErrNone);
    EXPECT_EQ(count(), 0u);

    // Moving hands the pool over; destroy() releases it at once.
    tessrel::PoolMemDsc moved(std::move(pool));
    EXPECT_FALSE(pool);
    EXPECT_EQ(pool.blocks().begin(), pool.blocks().end());
    ASSERT_TRUE(tessrel::make<DmiEnumInfo>(moved).handle.release());  // left for the pool to release
    EXPECT_EQ(moved.destroy(), DmiErrNone);
    EXPECT_FALSE(moved);
    EXPECT_EQ(moved.destroy(), DmiErrNone);
}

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

TEST(Text, FailuresLeaveNothingAllocated) {
    for (uint64_t k : {1, 2}) {
        RecordingDsc rec;
        rec.failAt(k, kInjected);
        auto s = tessrel::newString(std::string_view("abc"), rec);
        EXPECT_EQ(s.status, kInjected);
        EXPECT_FALSE(s.handle);
        EXPECT_EQ(rec.live(), 0u);
    }
    {
        // Null without a status still fails, and the record goes back.
        RecordingDsc rec;
        rec.nullWithoutStatusAt(2);
        auto s = tessrel::newUnicodeString(u"abc", rec);
        EXPECT_EQ(s.status, DmiErrOutOfMemory);
        EXPECT_FALSE(s.handle);
        EXPECT_EQ(rec.live(), 0u);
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
