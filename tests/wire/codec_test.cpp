// SPDX-License-Identifier: MIT
// The codec over every record type: round trips of rich trees, every
// prefix refused as truncated, every single-byte corruption either refused
// or decoded to a tree that encodes back to the bytes it consumed, and the
// allocation-failure sweep, each with nothing left allocated.
#include <gtest/gtest.h>

#include <cstring>

#include "samples.h"
#include "support/recording.h"
#include "tessrel_check.h"

namespace {

using namespace tessrel::test;

// A quiet checker whose live-block count is read between decodes.
class Checker {
public:
    Checker() : check_(DmiCheckCreate(nullptr, "wire", nullptr)) {}
    ~Checker() {
        EXPECT_EQ(live(), 0u);
        DmiCheckDestroy(check_);
    }
    DmiMemDsc *dsc() const { return DmiCheckMemDsc(check_); }
    uint64_t live() const {
        DmiCheckCounts c;
        DmiCheckGetCounts(check_, &c);
        return c.liveBlocks;
    }
    uint64_t allocations() const {
        DmiCheckCounts c;
        DmiCheckGetCounts(check_, &c);
        return c.allocations;
    }

private:
    DmiCheck *check_;
};

template <class T>
class WireCodec : public ::testing::Test {};
TYPED_TEST_SUITE(WireCodec, WireTypes, WireTypeNames);

// A rich tree (each leaf variant) decodes to an equal tree, consuming every
// byte, and that tree encodes to the same bytes.
TYPED_TEST(WireCodec, RoundTripIsExact) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        const Sample<T> s(b);
        const std::vector<uint8_t> &bytes = s.bytes;
        ASSERT_EQ(bytes.size() % 4, 0u);
        T *back = nullptr;
        size_t used = 0;
        ASSERT_EQ(tessrel::Wire<T>::decode(&back, bytes.data(), bytes.size(), &used, rec), DmiErrNone);
        Tree<T> got{back, rec};
        EXPECT_EQ(used, bytes.size());
        expectSame<T>(s.tree.p, back);
        EXPECT_EQ(encoded(back), bytes) << "variant " << v;
    }
}

// Every prefix is refused as truncated, with a null result, nothing left,
// and a fault offset inside the prefix.
TYPED_TEST(WireCodec, EveryPrefixIsTruncated) {
    using T = TypeParam;
    Checker check;
    TreeBuilder b(check.dsc());
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        const std::vector<uint8_t> bytes = Sample<T>(b, 2).bytes;
        const uint64_t before = check.live();
        for (size_t n = 0; n < bytes.size(); ++n) {
            T *back = reinterpret_cast<T *>(uintptr_t{0xB0B0B0B0u});
            size_t at = SIZE_MAX;
            ASSERT_EQ(tessrel::Wire<T>::decode(&back, bytes.data(), n, &at, check.dsc()), DmiWireErrTruncated)
                << "prefix of " << n << " of " << bytes.size();
            EXPECT_EQ(back, nullptr);
            EXPECT_LE(at, n);
            ASSERT_EQ(check.live(), before) << "prefix of " << n;
        }
    }
}

// Each byte of a small encoding, set to each other value: refused with
// nothing left, or a tree that encodes to exactly the bytes it consumed.
TYPED_TEST(WireCodec, EveryByteCorruptionIsRefusedOrExact) {
    using T = TypeParam;
    Checker check;
    TreeBuilder b(check.dsc());
    std::vector<uint8_t> bytes = Sample<T>(b, 1).bytes;
    const uint64_t before = check.live();
    size_t refused = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t original = bytes[i];
        for (unsigned v = 0; v < 256; ++v) {
            if (v == original) continue;
            bytes[i] = uint8_t(v);
            T *back = nullptr;
            size_t used = 0;
            const DmiStatus st = tessrel::Wire<T>::decode(&back, bytes.data(), bytes.size(), &used, check.dsc());
            if (st != DmiErrNone) {
                ++refused;
                ASSERT_EQ(back, nullptr);
                ASSERT_EQ(check.live(), before) << "byte " << i << " = " << v;
                continue;
            }
            ASSERT_NE(back, nullptr);
            const std::vector<uint8_t> again = encoded(back);
            tessrel::Record<T>::release(back, check.dsc());
            ASSERT_EQ(again, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(used)))
                << "byte " << i << " = " << v;
        }
        bytes[i] = original;
    }
    // A timestamp is 28 bytes of any value; everything else has units to refuse.
    if (!std::is_same_v<T, DmiTimestamp>) {
        EXPECT_GT(refused, 0u);
    }
}

// Each allocation of a decode fails in turn: the descriptor's status comes
// back unchanged, the result is null, onError ran once, nothing was tried
// after the failure, and no block is left (the recorder checks).
TYPED_TEST(WireCodec, AllocationFailureSweep) {
    using T = TypeParam;
    std::vector<uint8_t> bytes;
    {
        RecordingDsc rec;
        TreeBuilder b(rec);
        bytes = Sample<T>(b, 3).bytes;
    }
    sweepReads<T>([&](RecordingDsc &rec, T **back) {
        return tessrel::Wire<T>::decode(back, bytes.data(), bytes.size(), nullptr, rec);
    });
}

// A tree encodes to nothing past the capacity it is given: a null buffer or
// one byte too few reports the size needed and leaves the buffer as it was.
TYPED_TEST(WireCodec, EncodeNeverWritesPastCapacity) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    Tree<T> tree{sample<T>(b, 2), rec};
    size_t need = 0;
    ASSERT_EQ(tessrel::Wire<T>::encode(tree.p, nullptr, 0, &need), DmiWireErrNoRoom);
    std::vector<uint8_t> buf(need + 8, 0x5A);
    size_t length = 0;
    ASSERT_EQ(tessrel::Wire<T>::encode(tree.p, buf.data(), need - 1, &length), DmiWireErrNoRoom);
    EXPECT_EQ(length, need);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t c) { return c == 0x5A; }));
    ASSERT_EQ(tessrel::Wire<T>::encode(tree.p, buf.data(), need, &length), DmiErrNone);
    EXPECT_EQ(length, need);
    EXPECT_TRUE(std::all_of(buf.begin() + std::ptrdiff_t(need), buf.end(), [](uint8_t c) { return c == 0x5A; }));
}

}  // namespace
