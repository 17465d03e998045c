// SPDX-License-Identifier: MIT
#include "trees.h"

#include "recording.h"

namespace tessrel::test {
namespace {

// A value area no union of a code without a value may treat as a pointer.
constexpr uint64_t kJunk = 0xDEADBEEFFEEDF00Dull;

}  // namespace

// The remainder keeps a chooser's answer below n even if it returns more. Without a chooser each
// kind has its own counter, so an extra string does not shift which union variant comes next; with
// n = 18 the 19th union is variant 0 again.
uint32_t TreeBuilder::pick(Kind kind, uint32_t n) {
    if (choose_) return choose_(n) % n;
    return turn_[kind]++ % n;
}

DmiString *TreeBuilder::string() {
    static const uint16_t kWide[] = {'w', 'i', 'd', 'e', 0};
    DmiStatus st = DmiErrNone;
    switch (pick(kString, kStringVariants)) {
    // The length is passed explicitly, so both bytes after the embedded zero belong to the value.
    case 0: return check(DmiNewOctetString(5, "ab\0cd", dsc_, &st), "bytes after a zero byte");
    // Returned without check(), which would count the intended null as a failed allocation.
    case 1: return nullptr;
    case 2: return check(DmiNewString(nullptr, dsc_, &st), "empty string");
    case 3: return check(DmiNewString("", dsc_, &st), "one-byte text");
    case 4: return check(DmiNewString(("text-" + std::to_string(number())).c_str(), dsc_, &st), "text");
    case 5: return check(DmiNewUnicodeString(kWide, dsc_, &st), "16-bit text");
    default: return check(DmiNewOctetString(3, "\x01\xff\x7f", dsc_, &st), "bytes without a zero byte");
    }
}

DmiTimestamp *TreeBuilder::timestamp() {
    DmiStatus st = DmiErrNone;
    DmiTimestamp *ts = check(DmiNewTimestamp(dsc_, &st), "timestamp");
    if (ts) {
        const uint32_t n = number();
        // Every fifth byte is zero, the others are digits running on from n. For n = 4097 the text
        // starts 7, 8, 9, 0, a zero byte, then 2, so a copy that stops at a zero byte loses the
        // rest.
        for (size_t i = 0; i < sizeof ts->text; ++i) ts->text[i] = char(i % 5 == 4 ? 0 : '0' + (n + i) % 10);
    }
    return ts;
}

void TreeBuilder::unionValue(DmiDataUnion &u) {
    DmiStatus st = DmiErrNone;
    // Clears the pointer too; variants 14 to 16 rely on this for their null.
    std::memset(&u, 0, sizeof u);
    const uint32_t v = pick(kUnion, kUnionVariants);
    // Indexed by variant, not by code: 0 to 12 stand for themselves, while the last four repeat
    // owning codes for the null pointers and the empty string.
    static constexpr uint32_t kCodes[kUnionVariants] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFFFFFFFFu,
                                                        7, 8, 11, 8};
    u.type = kCodes[v];
    switch (v) {
    case 1:
    case 3:
    case 5:
        // The four bytes after a 32-bit number are no part of it.
        std::memset(u.value.bytes, 0xEE, sizeof u.value.bytes);
        u.value.counter = number() | 0x80000000u;
        break;
    case 2:
    // Both halves are nonzero, so a copy of only four bytes shows up as a difference.
    case 6: u.value.counter64 = (uint64_t{number()} << 32) | 0x0102A0B0u; break;
    case 7: u.value.octetString = check(DmiNewOctetString(4, "x\0y\xff", dsc_, &st), "union octets"); break;
    case 8: u.value.string = check(DmiNewString(("value-" + std::to_string(number())).c_str(), dsc_, &st), "union text"); break;
    case 11: u.value.date = timestamp(); break;
    case 14:
    case 15:
    case 16: break;  // an owning code with a null pointer
    case 17: u.value.string = check(DmiNewString(nullptr, dsc_, &st), "union empty string"); break;
    default: u.value.counter64 = kJunk; break;  // a code without a value
    }
}

DmiNodeAddress *TreeBuilder::nodeAddress() {
    // Holds the characters that ptrs points into, so it must outlive the constructor call below.
    std::string texts[3];
    const char *ptrs[3];
    for (int i = 0; i < 3; ++i) {
        switch (pick(kText, 3)) {
        case 0:
            texts[i] = "node-" + std::to_string(number());
            ptrs[i] = texts[i].c_str();
            break;
        case 1: ptrs[i] = ""; break;
        default: ptrs[i] = nullptr; break;
        }
    }
    DmiStatus st = DmiErrNone;
    return check(DmiNewNodeAddress(ptrs[0], ptrs[1], ptrs[2], dsc_, &st), "node address");
}

// Only the owning codes are followed, because under the others the value area may hold junk. Octet
// strings and texts are both DmiString, so one branch serves them; a null pointer adds no block.
void BlockCollector::value(const DmiDataUnion &u) {
    switch (u.type) {
    case DMI_TYPE_OCTETSTRING:
    case DMI_TYPE_STRING: ptr(u.value.string); break;
    case DMI_TYPE_DATE: ptr(u.value.date); break;
    default: break;
    }
}

std::vector<void *> poolBlocks(DmiPool pool) {
    std::vector<void *> out;
    DmiStatus st = DmiErrNone;
    for (void *b = DmiGetFirstPoolBlock(pool, &st); b; b = DmiGetNextPoolBlock(b, pool, &st)) out.push_back(b);
    return out;
}

// Comparable entry by entry with blocksOf taken before the release.
std::vector<const void *> releasedBlocks(const RecordingDsc &rec) {
    std::vector<const void *> out;
    for (const Call &c : rec.calls())
        if (c.kind == Call::Release) out.push_back(c.block);
    return out;
}

// An address can appear twice if the heap hands out a freed block again.
std::vector<const void *> allocatedBlocks(const RecordingDsc &rec) {
    std::vector<const void *> out;
    for (const Call &c : rec.calls())
        if (c.kind == Call::Alloc && c.block) out.push_back(c.block);
    return out;
}

}  // namespace tessrel::test
