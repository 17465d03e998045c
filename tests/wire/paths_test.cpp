// SPDX-License-Identifier: MIT
// The decoder's two ways of making a part, against each other: from a view
// (its records in the decoder's scratch) by tessrel's duplicate or copy,
// and as it is read, which every part too large for the scratch takes.
// With no scratch every part is made as it is read; with a little, some
// parts are views and others are read again after their view ran out of
// room. Every way must refuse the same inputs with the same fault, and
// make trees that encode to the same bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "samples.h"
#include "support/recording.h"
#include "wire/codec.h"

namespace {

using namespace tessrel::test;
using tessrel::detail::wire::decode;

// What one decode reported, and the tree's form on a success.
struct Outcome {
    DmiStatus status;
    size_t used;
    DmiWireFault fault;
    std::vector<uint8_t> form;
};

template <class T, size_t Scratch>
Outcome decodeWith(const uint8_t *bytes, size_t n, RecordingDsc &rec) {
    T *tree = reinterpret_cast<T *>(&rec);
    Outcome o{};
    o.status = decode<T, Scratch>(&tree, bytes, n, &o.used, rec, &o.fault);
    if (o.status != DmiErrNone) {
        EXPECT_EQ(tree, nullptr);
        return o;
    }
    o.form = encoded(tree);
    tessrel::Record<T>::release(tree, rec);
    return o;
}

// The same input through no scratch, 64 bytes of it and the decoder's own.
template <class T>
void expectSameWays(const uint8_t *bytes, size_t n, const char *what) {
    RecordingDsc rec;
    const Outcome whole = decodeWith<T, tessrel::detail::wire::kScratch>(bytes, n, rec);
    const Outcome parts[] = {decodeWith<T, 0>(bytes, n, rec), decodeWith<T, 64>(bytes, n, rec)};
    for (const Outcome &o : parts) {
        ASSERT_EQ(o.status, whole.status) << what;
        EXPECT_EQ(o.used, whole.used) << what;
        EXPECT_EQ(o.fault.offset, whole.fault.offset) << what;
        EXPECT_STREQ(o.fault.record, whole.fault.record) << what;
        EXPECT_STREQ(o.fault.field, whole.fault.field) << what;
        EXPECT_EQ(o.form, whole.form) << what;
    }
    if (whole.status == DmiErrNone) {
        EXPECT_EQ(whole.form, std::vector<uint8_t>(bytes, bytes + whole.used)) << what;
    }
    EXPECT_EQ(rec.live(), 0u) << what;
}

template <class T>
class WirePaths : public ::testing::Test {};
TYPED_TEST_SUITE(WirePaths, WireTypes, WireTypeNames);

// Rich trees, each of their prefixes and each single-byte corruption of a
// small one: the same outcome every way.
TYPED_TEST(WirePaths, EveryWayReadsAlike) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        const std::vector<uint8_t> bytes = Sample<T>(b).bytes;
        expectSameWays<T>(bytes.data(), bytes.size(), "whole");
        for (size_t n = 0; n < bytes.size(); ++n) expectSameWays<T>(bytes.data(), n, "prefix");
    }
    std::vector<uint8_t> bytes = Sample<T>(b, 2).bytes;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t original = bytes[i];
        for (uint8_t v : {uint8_t(original ^ 1), uint8_t(original ^ 0x80), uint8_t(0), uint8_t(2), uint8_t(0xFF)}) {
            if (v == original) continue;
            bytes[i] = v;
            expectSameWays<T>(bytes.data(), bytes.size(), "corrupted");
            if (::testing::Test::HasFailure()) return;
        }
        bytes[i] = original;
    }
}

// Each allocation fails in turn on the ways that read parts again: the
// descriptor's status, a null result, onError once, nothing tried after
// the failure, nothing left.
template <class T, size_t Scratch>
void sweep(const std::vector<uint8_t> &bytes) {
    sweepReads<T>([&](RecordingDsc &rec, T **back) {
        return decode<T, Scratch>(back, bytes.data(), bytes.size(), nullptr, rec, nullptr);
    });
}
TYPED_TEST(WirePaths, AllocationFailureSweep) {
    using T = TypeParam;
    std::vector<uint8_t> bytes;
    {
        RecordingDsc rec;
        TreeBuilder b(rec);
        bytes = Sample<T>(b, 3).bytes;
    }
    sweep<T, 0>(bytes);
    sweep<T, 64>(bytes);
}

}  // namespace
