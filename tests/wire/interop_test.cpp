// SPDX-License-Identifier: MIT
// Against an independent implementation: the routines rpcgen makes from
// tessrel.x, with libtirpc. For every record type, rich trees (every field,
// null and empty parts, every union code 0-12 and more): the generated
// routines read tessrel's bytes to the end and write them back identical,
// and tessrel reads what they wrote to a tree equal to the first. So for
// messages, read and rebuilt by rpcgen's routines of the prefixed
// description, which share a file with tessrel's headers (meet.c).
#include <gtest/gtest.h>

#include "peer_api.h"
#include "samples.h"
#include "support/recording.h"

namespace {

using namespace tessrel::test;

template <class T>
class WireInterop : public ::testing::Test {};
TYPED_TEST_SUITE(WireInterop, WireTypes, WireTypeNames);

template <class T>
void exchange(const T *tree, uint32_t number, DmiMemDsc *dsc) {
    const std::vector<uint8_t> ours = encoded(tree);
    std::vector<uint8_t> theirs(ours.size() + 64);
    unsigned consumed = 0, written = 0;
    ASSERT_TRUE(wire_peer_reencode(number, ours.data(), unsigned(ours.size()), &consumed, theirs.data(),
                                   unsigned(theirs.size()), &written))
        << "rpcgen's routine refused tessrel's bytes";
    EXPECT_EQ(consumed, ours.size());
    theirs.resize(written);
    ASSERT_EQ(theirs, ours);
    auto back = tessrel::decode<T>(theirs, dsc);
    ASSERT_TRUE(back.ok()) << DmiWireStatusText(back.status);
    expectSame<T>(tree, back.handle.get());
}

TYPED_TEST(WireInterop, BothWaysAgree) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t count : {0u, 1u, TreeBuilder::kDefaultCount})
        for (uint32_t v = 0; v < kVariants<T>; ++v) {
            Tree<T> tree{sample<T>(b, count), rec};
            exchange(tree.p, tessrel::Wire<T>::number, rec);
            if constexpr (std::is_same_v<T, DmiString>) exchange(tree.p, DMI_WIRE_OCTET_STRING, rec);
        }
}

template <class T>
void exchangeMessage(const T *tree, uint32_t number, DmiMemDsc *dsc) {
    const tessrel::Encoded ours = tessrel::encodeMessage(tree, number);
    ASSERT_TRUE(ours.ok());
    std::vector<uint8_t> theirs(ours.bytes.size() + 64);
    unsigned consumed = 0, written = 0, type = 99;
    ASSERT_TRUE(wire_peer_message(ours.bytes.data(), unsigned(ours.bytes.size()), &consumed, &type, theirs.data(),
                                  unsigned(theirs.size()), &written))
        << "rpcgen's routines refused tessrel's message";
    EXPECT_EQ(consumed, ours.bytes.size());
    EXPECT_EQ(type, number);
    theirs.resize(written);
    ASSERT_EQ(theirs, ours.bytes);
    uint32_t found = 99;
    void *back = nullptr;
    ASSERT_EQ(DmiWireDecodeMessage(&found, &back, theirs.data(), theirs.size(), nullptr, dsc, nullptr), DmiErrNone);
    EXPECT_EQ(found, number);
    expectSame<T>(tree, static_cast<const T *>(back));
    DmiWireFree(found, back, dsc);
}

TYPED_TEST(WireInterop, MessagesBothWays) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        Tree<T> tree{sample<T>(b), rec};
        exchangeMessage(tree.p, tessrel::Wire<T>::number, rec);
        if constexpr (std::is_same_v<T, DmiString>) exchangeMessage(tree.p, DMI_WIRE_OCTET_STRING, rec);
    }
}

}  // namespace
