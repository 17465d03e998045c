// SPDX-License-Identifier: MIT
// The 16-bit text routines. Destinations are guard-filled buffers, so a
// byte written outside what a routine may write shows up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "types/records.h"

#if defined(_WIN32)
#  include <windows.h>
#elif defined(__linux__)
#  include <sys/mman.h>
#  include <unistd.h>
#endif
#include "support/instrumented.h"
#include "support/recording.h"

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

// Each scan of a huge text reads gigabytes: hours under valgrind, and more
// shadow memory than the machine has under TSan.
bool tooSlowForHugeTexts() { return tessrel::test::underValgrind() || tessrel::test::kUnderTsan; }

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
        const int64_t n = DmiWcsToAscii(dst.data(), src.data(), bound);
        if (bound == 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(dst, std::string(12, kGuard8));
            continue;
        }
        const uint32_t stored = std::min<uint32_t>(5, bound - 1);
        EXPECT_EQ(n, static_cast<int64_t>(stored));
        EXPECT_EQ(dst.substr(0, stored), std::string("hello", stored));
        EXPECT_EQ(dst[stored], '\0');
        EXPECT_EQ(dst.substr(stored + 1), std::string(12 - stored - 1, kGuard8));
    }
    // Two characters in a five-byte destination: both, then a zero byte.
    std::string dst(5, kGuard8);
    EXPECT_EQ(DmiWcsToAscii(dst.data(), w(u"o\u00E9").data(), 5), 2);
    EXPECT_EQ(dst, std::string("o\xE9\0", 3) + std::string(2, kGuard8));
}

// A text of 2^k + 1 characters, then its terminator, without gigabytes of
// memory: one small shared block of 'A's mapped again and again at
// consecutive addresses, then a private page holding the last 'A', the
// terminator and room behind it.
//
// The block's pages are in memory once, but every mapping of them that a
// scan reads counts in the process's resident size: 8.4 GB at the end of
// a scan of 2^32 characters, which the OOM killer and ctest's neighbours
// see. On Linux a thread drops the text's page-table entries every few
// milliseconds (the shared block keeps its bytes; a read maps them again),
// which holds the resident size to tens of MB (55 MB measured).
class HugeText {
public:
    static constexpr size_t kTailSize = 64 << 10;  // a Windows allocation granule

    explicit HugeText(unsigned log2Length) : bytes_(uint64_t{2} << log2Length) { map(); }
    ~HugeText() { unmap(); }
    HugeText(const HugeText &) = delete;
    HugeText &operator=(const HugeText &) = delete;

    uint64_t length() const { return bytes_ / 2 + 1; }
    uint16_t *text() const { return base_; }
    uint16_t *tail() const { return base_ + bytes_ / 2; }  // the last 'A'
    const char *failure() const { return failure_; }

private:
    static constexpr size_t kBlock = 16 << 20;

    const uint64_t bytes_;  // before the tail
    uint16_t *base_ = nullptr;
    const char *failure_ = nullptr;

    size_t copies() const { return size_t(bytes_ / kBlock); }  // of the block, before the tail
    void fillTail() {
        std::fill_n(tail(), kTailSize / 2, kGuard16);
        tail()[0] = 'A';
        tail()[1] = 0;
    }

#if defined(__linux__) && UINTPTR_MAX > UINT32_MAX
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread trimmer_;

    void trim() {
        while (!stop_.load(std::memory_order_relaxed)) {
            madvise(base_, bytes_, MADV_DONTNEED);  // the shared pieces only, never the private tail
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void map() {
        fd_ = memfd_create("hugetext", 0);
        if (fd_ < 0 || ftruncate(fd_, kBlock) != 0) {
            failure_ = "no memory file";
            return;
        }
        void *block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (block == MAP_FAILED) {
            failure_ = "cannot map the memory file";
            return;
        }
        std::fill_n(static_cast<uint16_t *>(block), kBlock / 2, uint16_t{'A'});
        munmap(block, kBlock);
        // One reservation, then every piece mapped over it in place.
        void *range = mmap(nullptr, bytes_ + kTailSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED) {
            failure_ = "no 8 GiB address range";
            return;
        }
        base_ = static_cast<uint16_t *>(range);
        auto *at = static_cast<char *>(range);
        for (size_t i = 0; i < copies(); ++i, at += kBlock)
            if (mmap(at, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, 0) == MAP_FAILED) {
                failure_ = "cannot map the memory file in place";
                return;
            }
        if (mmap(at, kTailSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
            failure_ = "cannot map the tail";
            return;
        }
        fillTail();
        trimmer_ = std::thread([this] { trim(); });
    }
    void unmap() {
        if (trimmer_.joinable()) {
            stop_ = true;
            trimmer_.join();
        }
        if (base_) munmap(base_, bytes_ + kTailSize);
        if (fd_ >= 0) close(fd_);
    }
#elif defined(_WIN32) && UINTPTR_MAX > UINT32_MAX
    HANDLE mapping_ = nullptr;
    size_t views_ = 0;
    bool tailMapped_ = false;

    void map() {
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlock, nullptr);
        if (!mapping_) {
            failure_ = "no file mapping";
            return;
        }
        void *block = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, kBlock);
        if (!block) {
            failure_ = "cannot map a view";
            return;
        }
        std::fill_n(static_cast<uint16_t *>(block), kBlock / 2, uint16_t{'A'});
        UnmapViewOfFile(block);
        // Find a free range, give it back, and map the views into it at
        // once; another thread may take part of it first, so try again.
        for (int attempt = 0; attempt < 8 && !tailMapped_; ++attempt) {
            void *range = VirtualAlloc(nullptr, bytes_ + kTailSize, MEM_RESERVE, PAGE_NOACCESS);
            if (!range) {
                failure_ = "no 8 GiB address range";
                return;
            }
            VirtualFree(range, 0, MEM_RELEASE);
            base_ = static_cast<uint16_t *>(range);
            auto *at = static_cast<char *>(range);
            for (views_ = 0; views_ < copies(); ++views_, at += kBlock)
                if (!MapViewOfFileEx(mapping_, FILE_MAP_WRITE, 0, 0, kBlock, at)) break;
            if (views_ == copies() && VirtualAlloc(at, kTailSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
                tailMapped_ = true;
            else
                unmapViews();
        }
        if (!tailMapped_) {
            base_ = nullptr;
            failure_ = "cannot map views at consecutive addresses";
            return;
        }
        failure_ = nullptr;
        fillTail();
    }
    void unmapViews() {
        auto *at = reinterpret_cast<char *>(base_);
        for (size_t i = 0; i < views_; ++i, at += kBlock) UnmapViewOfFile(at);
        views_ = 0;
    }
    void unmap() {
        if (tailMapped_) {
            VirtualFree(tail(), 0, MEM_RELEASE);
            unmapViews();
        }
        if (mapping_) CloseHandle(mapping_);
    }
#else
    void map() { failure_ = "needs a 64-bit address space"; }
    void unmap() {}
#endif
};

// Counted past 32 bits: 2^32 + 1 characters (the 32-bit count wrapped and
// never reached the terminator). Each scan reads 8 GiB, so there are few.
TEST(Wcs, TextsBeyond32Bits) {
    if (tooSlowForHugeTexts()) GTEST_SKIP() << "gigabytes of reads under valgrind or TSan";
    HugeText huge(32);
    if (huge.failure()) GTEST_SKIP() << huge.failure();
    uint16_t *text = huge.text();

    EXPECT_EQ(uint64_t{DmiWcsLen(text)}, huge.length());

    // Refused before anything is allocated.
    {
        tessrel::test::RecordingDsc rec;
        DmiStatus st = DmiErrNone;
        EXPECT_EQ(DmiNewUnicodeString(text, rec.dsc(), &st), nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
        EXPECT_EQ(rec.allocations(), 0u);
    }

    // Appended after the last character, not over the first ones.
    const auto xy = w(u"xy");
    EXPECT_EQ(DmiWcsNCat(text, xy.data(), 2), text);
    EXPECT_EQ(text[1], 'A');
    const uint16_t *tail = huge.tail();
    EXPECT_EQ(tail[0], 'A');
    EXPECT_EQ(tail[1], 'x');
    EXPECT_EQ(tail[2], 'y');
    EXPECT_EQ(tail[3], 0);
    EXPECT_EQ(tail[4], kGuard16);
}

// Twice 2^30 + 1 characters is past INT32_MAX: still a positive count.
TEST(Wcs, ToAsciiMeasuresPast31Bits) {
    if (tooSlowForHugeTexts()) GTEST_SKIP() << "gigabytes of reads under valgrind or TSan";
    HugeText huge(30);
    if (huge.failure()) GTEST_SKIP() << huge.failure();
    EXPECT_EQ(DmiWcsToAscii(nullptr, huge.text(), 0), static_cast<int64_t>(2 * huge.length()));
}
