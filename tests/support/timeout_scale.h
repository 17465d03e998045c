// SPDX-License-Identifier: MIT
// The factor of this run's time limits: the build's TESSREL_TEST_TIMEOUT_SCALE
// (tests/timeouts.cmake), which ctest hands every test in its environment
// and which valgrind and Wine runs raise. A bound that a test waits for
// (a child of fork() that must end, say) is scaled by it, as the test's own
// timeout is, so that a slow run is not taken for a hang.
#pragma once

#include <cstdlib>

namespace tessrel::test {

inline int timeoutScale() {
    const char *text = std::getenv("TESSREL_TEST_TIMEOUT_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 0 ? scale : 1;
}

}  // namespace tessrel::test
