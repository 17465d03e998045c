// SPDX-License-Identifier: MIT
// The C++ side (tessrel_wire.hpp) and the functions that take a type by
// number: they give what the typed C pair gives.
#include <gtest/gtest.h>

#include "samples.h"
#include "support/recording.h"

namespace {

using namespace tessrel::test;

// The pool is declared before the handles that take memory from it, so it outlives them when the
// scope unwinds.
TEST(WireHpp, EncodeAndDecodeThroughHandles) {
    tessrel::PoolMemDsc pool;
    TreeBuilder b(pool.dsc());
    tessrel::Handle<DmiRowData> row = tessrel::adopt(b.build<DmiRowData>(), pool);
    tessrel::Encoded sent = tessrel::encode(row);
    ASSERT_TRUE(sent.ok());
    size_t used = 0;
    // Four bytes that belong to no record follow the encoding. Decode still succeeds and used
    // stops at the record's end, which is how a caller finds where the next data starts.
    std::vector<uint8_t> withTail = sent.bytes;
    withTail.insert(withTail.end(), {1, 2, 3, 4});
    auto got = tessrel::decode<DmiRowData>(withTail.data(), withTail.size(), pool, &used);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(used, sent.bytes.size());
    EXPECT_EQ(got.handle.dsc(), pool.dsc());
    expectSame<DmiRowData>(row.get(), got.handle.get());

    // Dropping four bytes removes the last unit, so the status is truncated and the handle stays
    // empty.
    auto bad = tessrel::decode<DmiRowData>(std::vector<uint8_t>(sent.bytes.begin(), sent.bytes.end() - 4));
    EXPECT_EQ(bad.status, DmiWireErrTruncated);
    EXPECT_FALSE(bad.handle);

    // A span reads only the bytes it views: a record behind a 4-byte header
    // decodes, the same span cut short of its last unit does not.
    static_assert(TESSREL_WIRE_HPP_SPAN, "C++20 tests have std::span");
    std::vector<uint8_t> framed = {9, 9, 9, 9};
    framed.insert(framed.end(), sent.bytes.begin(), sent.bytes.end());
    auto sliced = tessrel::decode<DmiRowData>(std::span<const uint8_t>(framed).subspan(4), pool, &used);
    ASSERT_TRUE(sliced.ok());
    EXPECT_EQ(used, sent.bytes.size());
    expectSame<DmiRowData>(row.get(), sliced.handle.get());
    // The second argument is a length counted after the header is skipped, so this view ends one
    // unit before the record does.
    auto short_ = tessrel::decode<DmiRowData>(std::span<const uint8_t>(framed).subspan(4, sent.bytes.size() - 4));
    EXPECT_EQ(short_.status, DmiWireErrTruncated);
    EXPECT_FALSE(short_.handle);

    // A count of two with a null list cannot be encoded, and the refusal leaves no partial bytes
    // behind.
    DmiAttributeIds broken{2, nullptr};
    tessrel::Encoded none = tessrel::encode(&broken);
    EXPECT_EQ(none.status, DmiWireErrNullList);
    EXPECT_TRUE(none.bytes.empty());
}

// Every number names its type; DmiWireEncode, DmiWireDecode and
// DmiWireFree are the typed functions; the octet string shares the form.
TEST(WireHpp, TypesByNumber) {
    for (uint32_t i = 0; i < DMI_WIRE_TYPE_COUNT; ++i) {
        const char *name = DmiWireTypeName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(DmiWireTypeFind(name), i);
        // Adding 3 steps over the leading Dmi, so a lookup has to accept a name with or without
        // it.
        EXPECT_EQ(DmiWireTypeFind(name + 3), i);
    }
    // The count is one past the last valid number. It has no name, and DmiWireTypeFind returns it
    // to say that a name is unknown.
    EXPECT_EQ(DmiWireTypeName(DMI_WIRE_TYPE_COUNT), nullptr);
    EXPECT_EQ(DmiWireTypeFind("RowDatum"), DMI_WIRE_TYPE_COUNT);
    EXPECT_STREQ(DmiWireTypeName(tessrel::Wire<DmiMultiRowData>::number), "DmiMultiRowData");

    RecordingDsc rec;
    TreeBuilder b(rec);
    Tree<DmiGroupList> groups{b.build<DmiGroupList>(3), rec};
    const std::vector<uint8_t> bytes = encoded(groups.p);
    size_t length = 0;
    std::vector<uint8_t> viaNumber(bytes.size());
    ASSERT_EQ(DmiWireEncode(DMI_WIRE_GROUP_LIST, groups.p, viaNumber.data(), viaNumber.size(), &length), DmiErrNone);
    EXPECT_EQ(viaNumber, bytes);
    void *back = nullptr;
    ASSERT_EQ(DmiWireDecode(DMI_WIRE_GROUP_LIST, &back, bytes.data(), bytes.size(), &length, rec, nullptr),
              DmiErrNone);
    // The decoder hands back a void pointer, so the number passed to it decides which type this
    // cast and the free below must use.
    expectSame(groups.p, static_cast<const DmiGroupList *>(back));
    EXPECT_EQ(DmiWireFree(DMI_WIRE_GROUP_LIST, back, rec), DmiErrNone);

    DmiStatus st = DmiErrNone;
    DmiOctetString *octets = DmiNewOctetString(3, "\x01\x02\x03", rec, &st);
    // Eight bytes fit exactly: a 4-byte length, the three octets and one byte of padding.
    uint8_t a[8], c[8];
    size_t la = 0, lc = 0;
    EXPECT_EQ(DmiEncodeOctetString(octets, a, sizeof a, &la), DmiErrNone);
    EXPECT_EQ(DmiEncodeString(octets, c, sizeof c, &lc), DmiErrNone);
    // The arrays are compared up to the lengths reported, since bytes past those were never set.
    EXPECT_EQ(std::vector<uint8_t>(a, a + la), std::vector<uint8_t>(c, c + lc));
    DmiOctetString *again = nullptr;
    EXPECT_EQ(DmiDecodeOctetString(&again, a, la, nullptr, rec), DmiErrNone);
    expectSame<DmiString>(octets, again);
    DmiFreeOctetString(again, rec);
    DmiFreeOctetString(octets, rec);
}

}  // namespace
