// SPDX-License-Identifier: MIT
// Against an independent implementation: the routines rpcgen makes from
// tessrel.x, with libtirpc. For every record type, rich trees (every field,
// null and empty parts, every union code 0-12 and more): the generated
// routines read tessrel's bytes to the end and write them back identical,
// and tessrel reads what they wrote to a tree equal to the first.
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

}  // namespace
