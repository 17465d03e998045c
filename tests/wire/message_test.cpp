// SPDX-License-Identifier: MIT
// Messages: the header byte for byte, round trips of every record type,
// what a message decoder refuses (each with its status, offset and field,
// the type it found and nothing left), a stream read message by message
// with an unknown type skipped by its size, the allocation-failure sweep,
// and the C++ visitor.
#include <gtest/gtest.h>

#include <cstring>

#include "samples.h"
#include "support/recording.h"

namespace {

using namespace tessrel::test;

// The left side is taken by value, so appending never changes the caller's bytes and an expression
// such as stream = stream + x works.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Spelling the number out here keeps the expected bytes independent of the library's own constant.
// Units go out high byte first, so the letters read in order in the stream.
constexpr uint32_t kMagic = 0x444D4957;  // "DMIW"

TEST(WireMessage, IsHeaderThenRecord) {
    RecordingDsc rec;
    DmiStatus st = DmiErrNone;
    auto info = tessrel::make<DmiEnumInfo>(rec.dsc());
    info.handle->name = DmiNewOctetString(2, "ab", rec, &st);
    info.handle->value = -2;
    // The units are the flag saying that a name is present, its length 2, "ab" padded with two
    // zero bytes to a whole unit, and -2 in two's complement.
    const Bytes record = units({1, 2, 0x61620000, 0xFFFFFFFE});
    // After the magic come version 1, type 4 and a body length of 16, the size in bytes of the
    // four units above.
    const Bytes message = units({kMagic, 1, 4, 16}) + record;
    EXPECT_EQ(tessrel::encodeMessage(info.handle).bytes, message);
    EXPECT_EQ(std::string(message.begin(), message.begin() + 4), "DMIW");
    // The buffer function agrees, refuses one byte too few, and says the size.
    Bytes buf(message.size());
    size_t length = 0;
    // The message takes 32 bytes and 31 are offered. The length is still set to 32, so a caller
    // can learn the size from a refused call and try again.
    EXPECT_EQ(DmiWireEncodeMessage(DMI_WIRE_ENUM_INFO, info.handle.get(), buf.data(), buf.size() - 1, &length),
              DmiWireErrNoRoom);
    EXPECT_EQ(length, message.size());
    ASSERT_EQ(DmiWireEncodeMessage(DMI_WIRE_ENUM_INFO, info.handle.get(), buf.data(), buf.size(), &length),
              DmiErrNone);
    EXPECT_EQ(buf, message);
    // An octet string goes out under its own number.
    DmiOctetString *octets = DmiNewOctetString(1, "z", rec, &st);
    // The string is the record itself here, so no presence flag precedes its length. The body is 8
    // bytes: the length 1, then "z" and three bytes of padding.
    EXPECT_EQ(tessrel::encodeMessage(octets, DMI_WIRE_OCTET_STRING).bytes,
              units({kMagic, 1, 2, 8, 1, 0x7A000000}));
    DmiFreeOctetString(octets, rec);
}

template <class T>
class WireMessageTypes : public ::testing::Test {};
TYPED_TEST_SUITE(WireMessageTypes, WireTypes, WireTypeNames);

// Every type: a message decodes to its type and an equal tree, using every
// byte; its size is the header's 16 and DmiWireSize of the record.
TYPED_TEST(WireMessageTypes, RoundTrip) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        const Sample<T> s(b);
        const uint32_t number = tessrel::Wire<T>::number;
        const tessrel::Encoded m = tessrel::encodeMessage(s.tree.p);
        ASSERT_TRUE(m.ok()) << DmiWireStatusText(m.status);
        uint64_t size = 0;
        // DmiWireSize counts the record without the message header, hence the 16 added below.
        ASSERT_EQ(DmiWireSize(number, s.tree.p, &size), DmiErrNone);
        EXPECT_EQ(size, s.bytes.size());
        ASSERT_EQ(m.bytes.size(), 16 + size);
        EXPECT_EQ(Bytes(m.bytes.begin() + 16, m.bytes.end()), s.bytes);

        uint32_t type = 99, peeked = 99;
        uint64_t whole = 0;
        // Peek is given the header alone, yet reports the size of the whole message, because it
        // works that out from the body length and does not need the body.
        ASSERT_EQ(DmiWirePeekMessage(m.bytes.data(), 16, &peeked, &whole), DmiErrNone);
        EXPECT_EQ(peeked, number);
        EXPECT_EQ(whole, m.bytes.size());
        void *back = nullptr;
        size_t used = 0;
        ASSERT_EQ(DmiWireDecodeMessage(&type, &back, m.bytes.data(), m.bytes.size(), &used, rec, nullptr),
                  DmiErrNone);
        EXPECT_EQ(type, number);
        EXPECT_EQ(used, m.bytes.size());
        expectSame<T>(s.tree.p, static_cast<const T *>(back));
        // The tree is freed under the number the decoder found, as a reader would do who did not
        // know the type beforehand.
        EXPECT_EQ(DmiWireFree(type, back, rec), DmiErrNone);
    }
}

// Each allocation of a message's decode fails in turn: the status comes
// back, nothing is left, the type is still reported.
TYPED_TEST(WireMessageTypes, AllocationFailureSweep) {
    using T = TypeParam;
    // The message is built in an inner scope with its own recorder, so the allocations made for
    // the source tree are not among those the sweep makes fail.
    Bytes message;
    {
        RecordingDsc rec;
        TreeBuilder b(rec);
        Tree<T> tree{sample<T>(b, 3), rec};
        message = tessrel::encodeMessage(tree.p).bytes;
    }
    const uint64_t n = sweepFailures(
        [&](RecordingDsc &rec) {
            uint32_t type = 99;
            // The pointer starts out non-null, so the null expected after a failure must have been
            // stored by the decoder.
            void *back = &rec;
            const DmiStatus st = DmiWireDecodeMessage(&type, &back, message.data(), message.size(), nullptr, rec, nullptr);
            // This is checked before the status because the type comes from the header and must be
            // reported even when building the tree fails.
            EXPECT_EQ(type, tessrel::Wire<T>::number);
            if (st == DmiErrNone) {
                DmiWireFree(type, back, rec);
                return;
            }
            EXPECT_EQ(st, kInjected);
            EXPECT_EQ(back, nullptr);
        },
        [&](RecordingDsc &rec, uint64_t k) {
            // For a nonzero k the recorder must hold exactly one error, the injected one, so a
            // failure is neither lost nor reported twice.
            if (k) {
                EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected}) << "failing allocation " << k;
            }
        });
    // A count of zero would mean that no allocation was ever tried and the checks above proved
    // nothing.
    EXPECT_GT(n, 0u);
}

// One refused input with everything the decoder must report about it. The offset counts from the
// start of the message, so 16 is the first byte of the body. The record is DmiWireMessage for a
// fault in the header or body length, and the inner record's name for a fault found while reading
// the body.
struct Refusal {
    const char *what;
    Bytes input;
    DmiStatus status;
    uint32_t type;  // what the decoder reports finding
    size_t offset;
    const char *record;
    const char *field;
};

TEST(WireMessage, RefusesWhatIsNotAMessage) {
    // The count and two ids take 12 bytes, so a correct header for them has type 13 and length 12,
    // and the message ends at byte 28.
    const Bytes ids = units({2, 7, 8});  // a DmiAttributeIds of two
    // Header fields are checked in order at offsets 0, 4, 8 and 12. The type stays
    // DMI_WIRE_TYPE_COUNT until magic and version pass; after that the number read is reported,
    // even an unknown 26. With length 16 or 13 the ids end at 16 + 12 = 28 with body bytes left
    // over, so the fault is there. With length 8 the body holds the count 2 and one id: the record
    // is truncated at 16 although the input has more bytes, because the body is the limit. In the
    // last case a flag of 2 is not a boolean.
    const Refusal cases[] = {
        {"nothing", {}, DmiWireErrTruncated, DMI_WIRE_TYPE_COUNT, 0, "DmiWireMessage", "magic"},
        {"a record without a header", ids, DmiWireErrMagic, DMI_WIRE_TYPE_COUNT, 0, "DmiWireMessage", "magic"},
        {"the magic backwards", units({0x57494D44, 1, 13, 12}) + ids, DmiWireErrMagic, DMI_WIRE_TYPE_COUNT, 0,
         "DmiWireMessage", "magic"},
        {"version 0", units({kMagic, 0, 13, 12}) + ids, DmiWireErrVersion, DMI_WIRE_TYPE_COUNT, 4, "DmiWireMessage",
         "version"},
        {"version 2", units({kMagic, 2, 13, 12}) + ids, DmiWireErrVersion, DMI_WIRE_TYPE_COUNT, 4, "DmiWireMessage",
         "version"},
        {"type 26", units({kMagic, 1, 26, 12}) + ids, DmiWireErrType, 26, 8, "DmiWireMessage", "type"},
        {"type 2^32 - 1", units({kMagic, 1, 0xFFFFFFFF, 12}) + ids, DmiWireErrType, 0xFFFFFFFF, 8, "DmiWireMessage",
         "type"},
        {"a header cut in its length", units({kMagic, 1, 13}), DmiWireErrTruncated, 13, 12, "DmiWireMessage", "body"},
        {"a body past the input", units({kMagic, 1, 13, 16}) + ids, DmiWireErrTruncated, 13, 12, "DmiWireMessage",
         "body"},
        {"a body longer than its record", units({kMagic, 1, 13, 16}) + ids + units({0}), DmiWireErrLength, 13, 28,
         "DmiWireMessage", "body"},
        {"a body of an odd length", units({kMagic, 1, 13, 13}) + ids + units({0}), DmiWireErrLength, 13, 28,
         "DmiWireMessage", "body"},
        {"a record longer than its body", units({kMagic, 1, 13, 8}) + ids, DmiWireErrTruncated, 13, 16,
         "DmiAttributeIds", "count"},
        {"a fault inside the body", units({kMagic, 1, DMI_WIRE_ENUM_INFO, 8, 2, 0}), DmiWireErrBoolean, 4, 16,
         "DmiEnumInfo", "name"},
    };
    for (const Refusal &c : cases) {
        RecordingDsc rec;
        // The outputs start with values that no case expects, so an output the decoder left alone
        // would fail the checks below.
        uint32_t type = 99;
        void *tree = &rec;
        size_t used = 99;
        DmiWireFault fault{};
        EXPECT_EQ(DmiWireDecodeMessage(&type, &tree, c.input.data(), c.input.size(), &used, rec, &fault), c.status)
            << c.what;
        EXPECT_EQ(tree, nullptr) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        // On a refusal the used output carries the fault's offset instead of a number of bytes
        // consumed.
        EXPECT_EQ(used, c.offset) << c.what;
        EXPECT_EQ(fault.offset, c.offset) << c.what;
        EXPECT_STREQ(fault.record, c.record) << c.what;
        EXPECT_STREQ(fault.field, c.field) << c.what;
    }
}

// Messages back to back, one of a type no reader knows: peeked, skipped by
// its size, and every other read in order.
TEST(WireMessage, StreamWithAnUnknownType) {
    RecordingDsc rec;
    TreeBuilder b(rec);
    Tree<DmiRowData> row{b.build<DmiRowData>(3), rec};
    Tree<DmiNodeAddress> node{b.nodeAddress(), rec};
    Bytes stream;
    // This overload appends to the vector, which is how the three messages end up back to back.
    ASSERT_EQ(tessrel::encodeMessage(row.p, stream), DmiErrNone);
    // A body length of 6 is followed by two bytes of padding, so the message takes 16 + 8 = 24
    // bytes. A skip by 22 would land inside the padding and the next peek would not find the
    // magic.
    stream = stream + units({kMagic, 1, 1000, 6, 0x01020304, 0x05060000});  // a later type, a padded body
    ASSERT_EQ(tessrel::encodeMessage(node.p, stream), DmiErrNone);

    std::vector<uint32_t> seen;
    size_t at = 0;
    while (at < stream.size()) {
        uint32_t type = 0;
        uint64_t size = 0;
        // Peek accepts the unknown type 1000, which DmiWireDecodeMessage would refuse, and that
        // makes skipping possible. The assertion also leaves the test on failure; otherwise a size
        // of 0 would keep the loop at the same place.
        ASSERT_EQ(DmiWirePeekMessage(stream.data() + at, stream.size() - at, &type, &size), DmiErrNone);
        seen.push_back(type);
        if (type < DMI_WIRE_TYPE_COUNT) {
            void *tree = nullptr;
            size_t used = 0;
            ASSERT_EQ(DmiWireDecodeMessage(&type, &tree, stream.data() + at, stream.size() - at, &used, rec, nullptr),
                      DmiErrNone);
            // Decoding must consume just what peek announced, since both known and skipped
            // messages advance by the peeked size.
            EXPECT_EQ(used, size);
            if (type == DMI_WIRE_ROW_DATA) expectSame(row.p, static_cast<const DmiRowData *>(tree));
            if (type == DMI_WIRE_NODE_ADDRESS) expectSame(node.p, static_cast<const DmiNodeAddress *>(tree));
            DmiWireFree(type, tree, rec);
        }
        at += size_t(size);
    }
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(seen, (std::vector<uint32_t>{DMI_WIRE_ROW_DATA, 1000, DMI_WIRE_NODE_ADDRESS}));

    // A header alone is enough to peek; less is not.
    EXPECT_EQ(DmiWirePeekMessage(stream.data(), 16, nullptr, nullptr), DmiErrNone);
    // Both outputs may be null when the caller just wants the header checked.
    EXPECT_EQ(DmiWirePeekMessage(stream.data(), 15, nullptr, nullptr), DmiWireErrTruncated);
    const Bytes bad = units({kMagic, 7, 1, 0});
    EXPECT_EQ(DmiWirePeekMessage(bad.data(), bad.size(), nullptr, nullptr), DmiWireErrVersion);
}

// The C++ visitor gets the header's type and a handle of that record type.
TEST(WireMessage, VisitorGetsTheTypeAndAHandle) {
    tessrel::PoolMemDsc pool;
    TreeBuilder b(pool.dsc());
    tessrel::Handle<DmiGroupList> groups = tessrel::adopt(b.build<DmiGroupList>(2), pool);
    DmiStatus st = DmiErrNone;
    // The length is passed explicitly because the first octet is zero and would end a C string at
    // once.
    tessrel::Handle<DmiString> octets = tessrel::adopt(DmiNewOctetString(2, "\x00\x01", pool.dsc(), &st), pool);
    Bytes stream;
    ASSERT_EQ(tessrel::encodeMessage(groups.get(), stream), DmiErrNone);
    // Octet strings and DmiString share one C++ type, so the number has to be given for the header
    // to say octet string.
    ASSERT_EQ(tessrel::encodeMessage(octets.get(), stream, DMI_WIRE_OCTET_STRING), DmiErrNone);

    // This handle lives outside the visitor, so the tree moved into it can be compared after the
    // decode call has returned.
    tessrel::Handle<DmiGroupList> kept;
    std::vector<uint32_t> types;
    size_t at = 0, used = 0;
    // The generic lambda is compiled for each record type's handle. The if constexpr tests are
    // needed because the move and the comparison would not compile for the other types.
    const auto visit = [&](uint32_t type, auto handle) {
        types.push_back(type);
        using H = decltype(handle);
        if constexpr (std::is_same_v<H, tessrel::Handle<DmiGroupList>>) kept = std::move(handle);
        if constexpr (std::is_same_v<H, tessrel::Handle<DmiString>>) expectSame(octets.get(), handle.get());
        // The move above may have left the handle empty, so its descriptor is read only while it
        // still holds a tree.
        EXPECT_EQ(handle ? handle.dsc() : pool.dsc(), pool.dsc());
    };
    // The step uses the value of used that the decode in the body has just set, so the second pass
    // starts at the octet string.
    for (int i = 0; i < 2; ++i, at += used) {
        const tessrel::MessageResult r = tessrel::decodeMessage(stream.data() + at, stream.size() - at, visit, pool, &used);
        ASSERT_TRUE(r.ok()) << DmiWireStatusText(r.status);
    }
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(types, (std::vector<uint32_t>{DMI_WIRE_GROUP_LIST, DMI_WIRE_OCTET_STRING}));
    expectSame(groups.get(), kept.get());

    bool called = false;
    // Twenty bytes hold the header and one unit of the body. The type can be reported from the
    // header, but the visitor must not run because there is no complete tree to hand it.
    const tessrel::MessageResult bad =
        tessrel::decodeMessage(Bytes(stream.begin(), stream.begin() + 20), [&](uint32_t, auto) { called = true; });
    EXPECT_EQ(bad.status, DmiWireErrTruncated);
    EXPECT_EQ(bad.type, uint32_t{DMI_WIRE_GROUP_LIST});
    EXPECT_FALSE(called);
}

}  // namespace
