// SPDX-License-Identifier: MIT
// Sizing and output: DmiWireSize against the encoding, the streaming
// encoder's chunks against the buffer's bytes (a 10^6-row tree included),
// a writer that refuses, files, the C++ append, and the numbered functions
// given a number that names no type or a count no decoder takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "samples.h"
#include "support/recording.h"

namespace {

using namespace tessrel::test;

// Records what a streaming encoder hands over.
struct Sink {
    Bytes bytes;
    size_t calls = 0, largest = 0, smallest = SIZE_MAX;
    uint64_t total = 0;
    uint64_t hash = 1469598103934665603u;  // FNV-1a, for streams not kept
    bool keep = true;
    size_t refuseAt = 0;  // the call (1-based) that refuses, 0 for none
    bool calledAfterRefusal = false;

    static DmiStatus TESSREL_CALL write(void *context, const void *bytes, size_t count) {
        auto *s = static_cast<Sink *>(context);
        if (s->refuseAt && s->calls >= s->refuseAt) s->calledAfterRefusal = true;
        ++s->calls;
        s->largest = std::max(s->largest, count);
        s->smallest = std::min(s->smallest, count);
        s->total += count;
        const auto *p = static_cast<const uint8_t *>(bytes);
        for (size_t i = 0; i < count; ++i) s->hash = (s->hash ^ p[i]) * 1099511628211u;
        if (s->keep) s->bytes.insert(s->bytes.end(), p, p + count);
        return s->calls == s->refuseAt ? 0x5EEDu : DmiErrNone;
    }
};

template <class T>
class WireOutput : public ::testing::Test {};
TYPED_TEST_SUITE(WireOutput, WireTypes, WireTypeNames);

// For every type: the size is the encoding's, and the streamed bytes are
// the encoding's, in chunks of 1 to 4096; so for a message.
TYPED_TEST(WireOutput, SizeAndStreamAgreeWithTheBuffer) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    const uint32_t number = tessrel::Wire<T>::number;
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        const Sample<T> s(b);
        uint64_t size = 0;
        ASSERT_EQ(DmiWireSize(number, s.tree.p, &size), DmiErrNone);
        EXPECT_EQ(size, s.bytes.size());
        Sink out;
        ASSERT_EQ(DmiWireWrite(number, s.tree.p, Sink::write, &out), DmiErrNone);
        EXPECT_EQ(out.bytes, s.bytes);
        EXPECT_GE(out.smallest, 1u);
        EXPECT_LE(out.largest, 4096u);
        Sink message;
        ASSERT_EQ(DmiWireWriteMessage(number, s.tree.p, Sink::write, &message), DmiErrNone);
        EXPECT_EQ(message.bytes, tessrel::encodeMessage(s.tree.p).bytes);
    }
}

// Bodies longer than a chunk, and a tree of 200,000 rows (more than 2^17;
// 16.8 MB, some 4,100 chunks), pass in chunks of at most 4096 bytes, the
// same bytes as the buffer encoding's.
TEST(WireOutput, LargeTreesStreamInChunks) {
    std::string big(10001, 'q');
    DmiString text{uint32_t(big.size()), big.data()};
    DmiString *slots[] = {&text, nullptr, &text};
    DmiStringList strings{3, slots};
    Sink small;
    ASSERT_EQ(DmiWireWrite(DMI_WIRE_STRING_LIST, &strings, Sink::write, &small), DmiErrNone);
    EXPECT_EQ(small.bytes, tessrel::encode(&strings).bytes);
    EXPECT_LE(small.largest, 4096u);

    // Rows sharing their parts: the records are the caller's, the library
    // only reads them.
    DmiString name{5, const_cast<char *>("disk")};
    DmiAttributeData values[3] = {};
    values[0].id = 1;
    values[0].data.type = DMI_TYPE_INTEGER64;
    values[0].data.value.integer64 = -5;
    values[1].id = 2;
    values[1].data.type = DMI_TYPE_STRING;
    values[1].data.value.string = &name;
    values[2].id = 3;
    DmiAttributeValues list{3, values};
    std::vector<DmiRowData> rows(200000);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {uint32_t(i), 7, &name, nullptr, &list};
    DmiMultiRowData tree{uint32_t(rows.size()), rows.data()};

    uint64_t size = 0;
    ASSERT_EQ(DmiWireSize(DMI_WIRE_MULTI_ROW_DATA, &tree, &size), DmiErrNone);
    Sink streamed;
    streamed.keep = false;
    ASSERT_EQ(DmiWireWrite(DMI_WIRE_MULTI_ROW_DATA, &tree, Sink::write, &streamed), DmiErrNone);
    EXPECT_EQ(streamed.total, size);
    EXPECT_LE(streamed.largest, 4096u);
    Sink buffered;
    buffered.keep = false;
    const tessrel::Encoded whole = tessrel::encode(&tree);
    ASSERT_TRUE(whole.ok());
    Sink::write(&buffered, whole.bytes.data(), whole.bytes.size());
    EXPECT_EQ(streamed.hash, buffered.hash);
}

// A writer's refusal ends the encoding with its status, and the writer is
// not called again; a tree without a form reaches no writer at all.
TEST(WireOutput, WriterRefusalAndTreesWithoutAForm) {
    RecordingDsc rec;
    TreeBuilder b(rec);
    Tree<DmiMultiRowData> rows{b.build<DmiMultiRowData>(300), rec};
    Sink all;
    ASSERT_EQ(DmiWireWrite(DMI_WIRE_MULTI_ROW_DATA, rows.p, Sink::write, &all), DmiErrNone);
    ASSERT_GT(all.calls, 3u);
    for (size_t k : {size_t{1}, size_t{2}, all.calls}) {
        Sink out;
        out.refuseAt = k;
        EXPECT_EQ(DmiWireWriteMessage(DMI_WIRE_MULTI_ROW_DATA, rows.p, Sink::write, &out), 0x5EEDu) << k;
        EXPECT_EQ(out.calls, k);
        EXPECT_FALSE(out.calledAfterRefusal);
    }

    DmiAttributeIds noArray{3, nullptr};
    DmiGroupInfo group{};
    group.keyList = &noArray;
    Sink none;
    EXPECT_EQ(DmiWireWrite(DMI_WIRE_GROUP_INFO, &group, Sink::write, &none), DmiWireErrNullList);
    EXPECT_EQ(DmiWireWriteMessage(DMI_WIRE_GROUP_INFO, &group, Sink::write, &none), DmiWireErrNullList);
    uint64_t size = 99;
    EXPECT_EQ(DmiWireSize(DMI_WIRE_GROUP_INFO, &group, &size), DmiWireErrNullList);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(none.calls, 0u);
}

TEST(WireOutput, Files) {
    RecordingDsc rec;
    TreeBuilder b(rec);
    Tree<DmiComponentList> list{b.build<DmiComponentList>(40), rec};
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(DmiWireWriteMessageFile(DMI_WIRE_COMPONENT_LIST, list.p, f), DmiErrNone);
    ASSERT_EQ(DmiWireWriteFile(DMI_WIRE_COMPONENT_LIST, list.p, f), DmiErrNone);
    std::rewind(f);
    Bytes got;
    for (int c; (c = std::fgetc(f)) != EOF;) got.push_back(uint8_t(c));
    std::fclose(f);
    const tessrel::Encoded message = tessrel::encodeMessage(list.p);
    const tessrel::Encoded record = tessrel::encode(list.p);
    Bytes want = message.bytes;
    want.insert(want.end(), record.bytes.begin(), record.bytes.end());
    EXPECT_EQ(got, want);
#if defined(__linux__)
    // A file that refuses: the write error is the wire library's.
    std::FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(DmiWireWriteFile(DMI_WIRE_COMPONENT_LIST, list.p, full), DmiWireErrOutput);
    EXPECT_EQ(DmiWireWriteMessageFile(DMI_WIRE_COMPONENT_LIST, list.p, full), DmiWireErrOutput);
    std::fclose(full);
#endif
}

// A buffer that cannot grow past a limit.
struct Capped {
    std::vector<uint8_t> v;
    size_t cap;
    uint8_t *data() { return v.data(); }
    size_t size() const { return v.size(); }
    void resize(size_t n) {
        if (n > cap) throw std::bad_alloc();
        v.resize(n);
    }
};

TEST(WireOutput, CxxAppends) {
    RecordingDsc rec;
    TreeBuilder b(rec);
    Tree<DmiRowData> row{b.build<DmiRowData>(4), rec};
    const Bytes record = tessrel::encode(row.p).bytes;
    const Bytes message = tessrel::encodeMessage(row.p).bytes;

    Bytes out = {1, 2, 3};
    ASSERT_EQ(tessrel::encode(row.p, out), DmiErrNone);
    ASSERT_EQ(tessrel::encodeMessage(row.p, out), DmiErrNone);
    Bytes want = {1, 2, 3};
    want.insert(want.end(), record.begin(), record.end());
    want.insert(want.end(), message.begin(), message.end());
    EXPECT_EQ(out, want);

    std::string text = "x";  // any contiguous buffer of bytes
    ASSERT_EQ(tessrel::encode(row.p, text), DmiErrNone);
    EXPECT_EQ(text.substr(1), std::string(record.begin(), record.end()));

    Capped capped{{9}, record.size()};  // one byte short
    EXPECT_EQ(tessrel::encode(row.p, capped), DmiErrOutOfMemory);
    EXPECT_EQ(capped.v, Bytes{9});
    DmiAttributeIds broken{2, nullptr};
    EXPECT_EQ(tessrel::encodeMessage(&broken, out), DmiWireErrNullList);
    EXPECT_EQ(out, want);
}

// Numbers that name no type - a peer's, say - are refused by every
// numbered function, which writes and reads nothing.
TEST(WireOutput, UnknownTypeNumbersAreRefused) {
    DmiAttributeIds ids{0, nullptr};
    const uint8_t input[8] = {0, 0, 0, 0};
    for (uint32_t type : {26u, 27u, 1000u, 0x80000000u, 0xFFFFFFFFu}) {
        uint8_t buf[16];
        std::memset(buf, 0x5A, sizeof buf);
        size_t length = 99;
        EXPECT_EQ(DmiWireEncode(type, &ids, buf, sizeof buf, &length), DmiWireErrType) << type;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(DmiWireEncodeMessage(type, &ids, buf, sizeof buf, &length), DmiWireErrType) << type;
        EXPECT_EQ(length, 0u);
        for (uint8_t c : buf) ASSERT_EQ(c, 0x5A);
        uint64_t size = 99;
        EXPECT_EQ(DmiWireSize(type, &ids, &size), DmiWireErrType);
        EXPECT_EQ(size, 0u);
        Sink out;
        EXPECT_EQ(DmiWireWrite(type, &ids, Sink::write, &out), DmiWireErrType);
        EXPECT_EQ(DmiWireWriteMessage(type, &ids, Sink::write, &out), DmiWireErrType);
        EXPECT_EQ(out.calls, 0u);
        RecordingDsc rec;
        void *tree = &ids;
        size_t used = 99;
        DmiWireFault fault{};
        EXPECT_EQ(DmiWireDecode(type, &tree, input, sizeof input, &used, rec, &fault), DmiWireErrType);
        EXPECT_EQ(tree, nullptr);
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(fault.record, nullptr);
        EXPECT_EQ(rec.allocations(), 0u);
        EXPECT_EQ(DmiWireFree(type, &ids, rec), DmiWireErrType);
        EXPECT_EQ(DmiWireTypeName(type), nullptr);
    }
}

// A list count above 2^31 - 1 has no form that decodes: refused by every
// encoder before a byte is written (the elements are never read).
TEST(WireOutput, CountsNoDecoderTakesAreRefused) {
    uint32_t one = 1;
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
        DmiAttributeIds ids{count, &one};
        DmiGroupInfo group{};
        group.keyList = &ids;
        uint8_t buf[64];
        std::memset(buf, 0x5A, sizeof buf);
        size_t length = 99;
        EXPECT_EQ(DmiEncodeAttributeIds(&ids, buf, sizeof buf, &length), DmiWireErrRange) << count;
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(DmiEncodeGroupInfo(&group, buf, sizeof buf, &length), DmiWireErrRange) << count;
        EXPECT_EQ(DmiWireEncodeMessage(DMI_WIRE_GROUP_INFO, &group, buf, sizeof buf, &length), DmiWireErrRange);
        for (uint8_t c : buf) ASSERT_EQ(c, 0x5A);
        uint64_t size = 99;
        EXPECT_EQ(DmiWireSize(DMI_WIRE_GROUP_INFO, &group, &size), DmiWireErrRange);
        Sink out;
        EXPECT_EQ(DmiWireWrite(DMI_WIRE_GROUP_INFO, &group, Sink::write, &out), DmiWireErrRange);
        EXPECT_EQ(out.calls, 0u);
    }
}

}  // namespace
