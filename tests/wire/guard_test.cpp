// SPDX-License-Identifier: MIT
// Reads stay in bounds: an input that ends at the last readable byte before
// a page that cannot be read decodes, and each of its prefixes placed the
// same way is refused, without touching that page (a read there faults).
#include <gtest/gtest.h>

#include <cstring>

#include "samples.h"
#include "support/recording.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace {

using namespace tessrel::test;

// Pages of readable memory followed by one that cannot be read.
class Guarded {
public:
    explicit Guarded(size_t bytes) {
#if defined(_WIN32)
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
        size_ = (bytes / page_ + 2) * page_;
        base_ = static_cast<unsigned char *>(VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        if (base_) VirtualProtect(base_ + size_ - page_, page_, PAGE_NOACCESS, &old);
#else
        page_ = size_t(sysconf(_SC_PAGESIZE));
        size_ = (bytes / page_ + 2) * page_;
        void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char *>(p);
        if (base_) mprotect(base_ + size_ - page_, page_, PROT_NONE);
#endif
    }
    ~Guarded() {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, size_);
#endif
    }
    // `bytes` copied so that their last one is the last readable byte.
    const unsigned char *place(const uint8_t *bytes, size_t n) {
        unsigned char *at = base_ + size_ - page_ - n;
        if (n) std::memcpy(at, bytes, n);
        return at;
    }
    bool ok() const { return base_ != nullptr; }

private:
    unsigned char *base_ = nullptr;
    size_t page_ = 0, size_ = 0;
};

template <class T>
class WireGuard : public ::testing::Test {};
TYPED_TEST_SUITE(WireGuard, WireTypes, WireTypeNames);

TYPED_TEST(WireGuard, ReadsEndAtTheInput) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    const std::vector<uint8_t> bytes = Sample<T>(b, 2).bytes;
    Guarded mem(bytes.size());
    ASSERT_TRUE(mem.ok());
    for (size_t n = 0; n <= bytes.size(); ++n) {
        T *back = nullptr;
        const DmiStatus st = tessrel::Wire<T>::decode(&back, mem.place(bytes.data(), n), n, nullptr, rec);
        ASSERT_EQ(st, n == bytes.size() ? DmiErrNone : DmiWireErrTruncated) << n;
        tessrel::Record<T>::release(back, rec);
    }
}

}  // namespace
