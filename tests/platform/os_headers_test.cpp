// SPDX-License-Identifier: MIT
// Only the platform layer may include an operating-system header: every
// other library source includes nothing but the C and C++ standard headers
// and the library's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The C headers the library may use; C++ standard headers have no suffix.
const std::set<std::string> kStandardC = {"assert.h", "limits.h", "stdarg.h", "stddef.h", "stdint.h",
                                          "stdlib.h", "string.h", "stdbool.h", "stdio.h"};

bool isStandard(const std::string &name) {
    bool cxx = !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos;
    return cxx || kStandardC.count(name) != 0;
}

// The name of a system include (#include <name>) on this line, or "".
std::string systemInclude(const std::string &line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
    size_t open = line.find_first_not_of(" \t", i + 7);
    if (open == std::string::npos || line[open] != '<') return "";
    size_t close = line.find('>', open);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

}  // namespace

TEST(Platform, OnlyThePlatformLayerIncludesOsHeaders) {
    // This file lives in <root>/tests/platform/.
    const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
    if (!fs::is_directory(root / "src") || !fs::is_directory(root / "include"))
        GTEST_SKIP() << "source tree not found from " << __FILE__;
    int files = 0;
    for (const char *dir : {"src", "include"}) {
        for (const auto &entry : fs::recursive_directory_iterator(root / dir)) {
            const fs::path &p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp" && p.extension() != ".hpp"))
                continue;
            // platform.h is the layer's face to the rest: it stays clean too.
            if (p.parent_path() == root / "src" / "platform" && p.filename() != "platform.h") continue;
            ++files;
            std::ifstream in(p);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                const std::string name = systemInclude(line);
                if (!name.empty()) {
                    EXPECT_TRUE(isStandard(name)) << p.lexically_relative(root).string() << ":" << n << " includes <"
                                                  << name << ">";
                }
            }
        }
    }
    EXPECT_GT(files, 5);
}
