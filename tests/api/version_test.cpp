// SPDX-License-Identifier: MIT
// The header's version macros against the project version the build was
// configured with (TESSREL_PROJECT_VERSION, from CMake's project()).
#include <gtest/gtest.h>

#include <string>

#include "tessrel.h"

namespace {

TEST(Version, HeaderMatchesTheProject) {
    EXPECT_STREQ(TESSREL_VERSION_STRING, TESSREL_PROJECT_VERSION);
    const std::string parts = std::to_string(TESSREL_VERSION_MAJOR) + "." + std::to_string(TESSREL_VERSION_MINOR) +
                              "." + std::to_string(TESSREL_VERSION_PATCH);
    EXPECT_EQ(parts, TESSREL_PROJECT_VERSION);
    EXPECT_EQ(TESSREL_VERSION_NUMBER,
              TESSREL_VERSION_MAJOR * 10000 + TESSREL_VERSION_MINOR * 100 + TESSREL_VERSION_PATCH);
}

// Usable in #if, as the number is meant to be.
#if TESSREL_VERSION_NUMBER < 10000
#error "TESSREL_VERSION_NUMBER is not a preprocessor number of version 1 or later"
#endif

}  // namespace
