// The 16-bit text routines. Destinations are guard-filled buffers, so a
// byte written outside what a routine may write shows up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"

namespace {

constexpr uint16_t kGuard16 = 0xCDCD;
constexpr char kGuard8 = static_cast<char>(0xCC);

// A terminated 16-bit text.
std::vector<uint16_t> w(std::u16string_view s) {
    std::vector<uint16_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

std::vector<uint16_t> guarded16(size_t n) { return std::vector<uint16_t>(n, kGuard16); }

}  // namespace

TEST(Wcs, Len) {
    EXPECT_EQ(DmiWcsLen(nullptr), 0u);
    EXPECT_EQ(DmiWcsLen(w(u"").data()), 0u);
    EXPECT_EQ(DmiWcsLen(w(u"abc").data()), 3u);
    EXPECT_EQ(DmiWcsLen(w(u"\uFFFF\u8000x").data()), 3u);
    const uint16_t inner[] = {'a', 'b', 0, 'c', 0};
    EXPECT_EQ(DmiWcsLen(inner), 2u);
}

TEST(Wcs, CpyCopiesThroughTheTerminatorOnly) {
    auto src = w(u"h\u00E9\uFFFF");
    auto dst = guarded16(8);
    EXPECT_EQ(DmiWcsCpy(dst.data(), src.data()), dst.data());
    EXPECT_EQ(std::vector<uint16_t>(dst.begin(), dst.begin() + 4), src);
    for (size_t i = 4; i < dst.size(); ++i) EXPECT_EQ(dst[i], kGuard16) << i;
}

TEST(Wcs, CmpIsUnsignedAndOrdersPrefixesFirst) {
    struct Case {
        std::u16string_view a, b;
        int32_t expected;
    };
    const Case cases[] = {
        {u"", u"", 0},
        {u"abc", u"abc", 0},
        {u"ab", u"abc", -1},
        {u"abc", u"ab", 1},
        {u"", u"a", -1},
        {u"abd", u"abc", 1},
        {u"abc", u"abd", -1},
        // A character with its top bit set is larger than any without.
        {u"\u8000", u"\u7FFF", 1},
        {u"a\uFFFF", u"a\u0001", 1},
        {u"\u0041", u"\uFFFF", -1},
        {u"\uFFFE", u"\uFFFF", -1},
    };
    for (const Case &c : cases) {
        auto a = w(c.a), b = w(c.b);
        EXPECT_EQ(DmiWcsCmp(a.data(), b.data()), c.expected)
            << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
    }
}

TEST(Wcs, NCat) {
    struct Case {
        uint32_t count;
        std::u16string_view result;
    };
    // "ab" + "cde", at most `count` characters.
    const Case cases[] = {{0, u"ab"}, {1, u"abc"}, {2, u"abcd"}, {3, u"abcde"}, {4, u"abcde"}, {100, u"abcde"}};
    const auto src = w(u"cde");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        auto dst = guarded16(10);
        dst[0] = 'a';
        dst[1] = 'b';
        dst[2] = 0;
        EXPECT_EQ(DmiWcsNCat(dst.data(), src.data(), c.count), dst.data());
        const auto expected = w(c.result);
        EXPECT_EQ(std::vector<uint16_t>(dst.begin(), dst.begin() + expected.size()), expected);
        // Nothing after the terminator is touched, even with a large count.
        for (size_t i = expected.size(); i < dst.size(); ++i) EXPECT_EQ(dst[i], kGuard16) << i;
    }
}

TEST(Wcs, ToAsciiWithoutDestinationMeasures) {
    EXPECT_EQ(DmiWcsToAscii(nullptr, w(u"abc").data(), 100), 6);
    EXPECT_EQ(DmiWcsToAscii(nullptr, w(u"").data(), 0), 0);
    EXPECT_EQ(DmiWcsToAscii(nullptr, w(u"\u1234z").data(), 1), 4);
}

TEST(Wcs, ToAsciiRefusesWideCharacters) {
    // First character too wide: -1 and nothing written.
    std::string dst(8, kGuard8);
    EXPECT_EQ(DmiWcsToAscii(dst.data(), w(u"\u0100ab").data(), 8), -1);
    EXPECT_EQ(dst, std::string(8, kGuard8));
    // Later: what was stored stays, with no zero byte after it.
    EXPECT_EQ(DmiWcsToAscii(dst.data(), w(u"a\u00FFb\u4E2Dc").data(), 8), -1);
    EXPECT_EQ(dst, std::string("a\xFF" "b") + std::string(5, kGuard8));
}

// The bound is the destination's size in bytes, terminator included.
TEST(Wcs, ToAsciiNeverWritesPastTheBound) {
    const auto src = w(u"hello");
    for (uint32_t bound = 0; bound <= 9; ++bound) {
        SCOPED_TRACE(bound);
        std::string dst(12, kGuard8);
        const int32_t n = DmiWcsToAscii(dst.data(), src.data(), bound);
        if (bound == 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(dst, std::string(12, kGuard8));
            continue;
        }
        const uint32_t stored = std::min<uint32_t>(5, bound - 1);
        EXPECT_EQ(n, static_cast<int32_t>(stored));
        EXPECT_EQ(dst.substr(0, stored), std::string("hello", stored));
        EXPECT_EQ(dst[stored], '\0');
        EXPECT_EQ(dst.substr(stored + 1), std::string(12 - stored - 1, kGuard8));
    }
    // Two characters in a five-byte destination: both, then a zero byte.
    std::string dst(5, kGuard8);
    EXPECT_EQ(DmiWcsToAscii(dst.data(), w(u"o\u00E9").data(), 5), 2);
    EXPECT_EQ(dst, std::string("o\xE9\0", 3) + std::string(2, kGuard8));
}
