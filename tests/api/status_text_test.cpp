// SPDX-License-Identifier: MIT
// DmiStatusText: each status of the library has a text of its own, every
// other value (a descriptor's own code) the one generic text.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tessrel.h"

namespace {

TEST(StatusText, EveryLibraryStatusHasItsOwnText) {
    const DmiStatus library[] = {DmiErrNone, DmiErrOutOfMemory, DmiErrBadSlot, DmiErrThreadStorage,
                                 DmiErrNoMoreBlocks};
    const std::string generic = DmiStatusText(0x7fffu);
    std::set<std::string> texts;
    for (DmiStatus s : library) {
        const char *text = DmiStatusText(s);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(text, generic) << "status 0x" << std::hex << s;
        EXPECT_FALSE(std::string(text).empty());
        EXPECT_TRUE(texts.insert(text).second) << "status 0x" << std::hex << s << " shares its text";
    }
    EXPECT_EQ(std::string(DmiStatusText(DmiErrNone)), "success");
}

TEST(StatusText, ADescriptorsOwnCodesShareTheGenericText) {
    const std::string generic = DmiStatusText(1);
    EXPECT_FALSE(generic.empty());
    // Neighbours of the library's codes and the extremes are not the library's.
    for (DmiStatus s : {1u, 0x0203u, 0x0205u, 0x0804u, 0x0808u, 0xffffffffu}) {
        EXPECT_EQ(generic, DmiStatusText(s)) << "status 0x" << std::hex << s;
    }
}

}  // namespace
