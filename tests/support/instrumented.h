// SPDX-License-Identifier: MIT
// Whether a test runs under a tool that makes it too slow or too large:
// TSan (four shadow words per word read) or valgrind.
#pragma once

#if __has_include(<valgrind/valgrind.h>)
#  include <valgrind/valgrind.h>
#endif

#if defined(__SANITIZE_THREAD__)
#  define TESSREL_TEST_TSAN 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define TESSREL_TEST_TSAN 1
#  endif
#endif

namespace tessrel::test {

#if defined(TESSREL_TEST_TSAN)
inline constexpr bool kUnderTsan = true;
#else
inline constexpr bool kUnderTsan = false;
#endif

inline bool underValgrind() {
#if defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

}  // namespace tessrel::test
