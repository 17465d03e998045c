// SPDX-License-Identifier: MIT
// Fuzz target: decoding of any record type from hostile bytes, with one
// allocation failing at an input-chosen point (or none). A refusal must
// leave a null result and nothing live; a success must encode back to
// exactly the bytes it consumed (the round-trip oracle), and those bytes
// must decode again to an equal tree.
//
// Streams of messages too: each message in turn, until one is refused. A
// message read must encode back to its bytes and agree with what
// DmiWirePeekMessage says of its header; a type the library does not know
// is skipped by the size the header gives.
//
// Input: [type] [failing allocation, 0 for none] encoding..., or
//        [0x80 or above] [failing allocation] messages...
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_dsc.h"
#include "tessrel_tree.hpp"
#include "tessrel_wire.hpp"

using tessrel::fuzz::FuzzDsc;
using tessrel::fuzz::kInjected;

namespace {

template <class T>
void decodeOne(const uint8_t *bytes, size_t size, uint64_t failAt) {
    FuzzDsc rec;
    rec.failAt(failAt);
    T *tree = reinterpret_cast<T *>(&rec);  // must be overwritten on every path
    size_t used = 0;
    const DmiStatus st = tessrel::Wire<T>::decode(&tree, bytes, size, &used, rec.dsc());
    if (st != DmiErrNone) {
        FUZZ_CHECK(tree == nullptr);
        FUZZ_CHECK(rec.live() == 0);
        FUZZ_CHECK(st != kInjected || rec.errors().size() == 1);
        return;
    }
    FUZZ_CHECK(used <= size && used % 4 == 0);
    const tessrel::Encoded again = tessrel::encode(tree);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.bytes.size() == used && std::equal(again.bytes.begin(), again.bytes.end(), bytes));
    rec.failAt(0);  // a failure the first decode did not reach must not meet the second
    T *second = nullptr;
    FUZZ_CHECK(tessrel::Wire<T>::decode(&second, again.bytes.data(), used, nullptr, rec.dsc()) == DmiErrNone);
    FUZZ_CHECK(tessrel::equal<T>(tree, second));
    tessrel::Record<T>::release(second, rec.dsc());
    tessrel::Record<T>::release(tree, rec.dsc());
    FUZZ_CHECK(rec.live() == 0);
}

void decodeMessages(const uint8_t *bytes, size_t size, uint64_t failAt) {
    FuzzDsc rec;
    rec.failAt(failAt);
    while (size) {
        uint32_t type = 0xBAD, peeked = 0xBAD;
        uint64_t whole = 0;
        void *tree = &rec;  // must be overwritten on every path
        size_t used = 0;
        const DmiStatus peek = DmiWirePeekMessage(bytes, size, &peeked, &whole);
        const DmiStatus st = DmiWireDecodeMessage(&type, &tree, bytes, size, &used, rec.dsc(), nullptr);
        if (peek == DmiErrNone) FUZZ_CHECK(type == peeked);
        if (st != DmiErrNone) {
            FUZZ_CHECK(tree == nullptr);
            FUZZ_CHECK(rec.live() == 0);
            FUZZ_CHECK(used <= size);
            FUZZ_CHECK(peek == DmiErrNone || st == peek);
            if (st != DmiWireErrType || whole > size) return;
            FUZZ_CHECK(type >= DMI_WIRE_TYPE_COUNT);
            bytes += whole;  // a message of a later type: skipped
            size -= size_t(whole);
            continue;
        }
        FUZZ_CHECK(peek == DmiErrNone && used == whole && used <= size && type < DMI_WIRE_TYPE_COUNT);
        std::vector<uint8_t> again(used);
        size_t length = 0;
        FUZZ_CHECK(DmiWireEncodeMessage(type, tree, again.data(), again.size(), &length) == DmiErrNone);
        FUZZ_CHECK(length == used && std::equal(again.begin(), again.end(), bytes));
        FUZZ_CHECK(DmiWireFree(type, tree, rec.dsc()) == DmiErrNone);
        FUZZ_CHECK(rec.live() == 0);
        bytes += used;
        size -= used;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    if (data[0] >= 0x80) {
        decodeMessages(data + 2, size - 2, data[1]);
        return 0;
    }
#define TESSREL_WIRE_FUZZ_COUNT(Name) +1
    constexpr uint32_t kTypes = 0 TESSREL_RECORD_TYPES(TESSREL_WIRE_FUZZ_COUNT, TESSREL_WIRE_FUZZ_COUNT,
                                                       TESSREL_WIRE_FUZZ_COUNT, TESSREL_WIRE_FUZZ_COUNT,
                                                       TESSREL_WIRE_FUZZ_COUNT);
#undef TESSREL_WIRE_FUZZ_COUNT
    const uint32_t type = data[0] % kTypes;
    const uint64_t failAt = data[1];
    data += 2;
    size -= 2;
    uint32_t number = 0;
#define TESSREL_WIRE_FUZZ_TYPE(Name) \
    if (type == number++) decodeOne<Dmi##Name>(data, size, failAt);
    // The types in the order of TESSREL_RECORD_TYPES (the octet string is the string).
    TESSREL_RECORD_TYPES(TESSREL_WIRE_FUZZ_TYPE, TESSREL_WIRE_FUZZ_TYPE, TESSREL_WIRE_FUZZ_TYPE,
                         TESSREL_WIRE_FUZZ_TYPE, TESSREL_WIRE_FUZZ_TYPE)
#undef TESSREL_WIRE_FUZZ_TYPE
    return 0;
}
