// SPDX-License-Identifier: MIT
// Fuzz target: parsing the text form of any record type from hostile text,
// with one allocation failing at an input-chosen point (or none). A refusal
// must leave a null result, nothing live, and a fault inside the text. A
// success is held to the round-trip oracle: the tree prints (C printer,
// the same as tessrel::to_string) to a text that parses, reading all of it,
// to an equal tree that prints the same text again; and the tree encodes to
// XDR that decodes to an equal tree printing that text too. Text after the
// record is refused when the caller asks for the record alone.
//
// Input: [type number] [failing allocation, 0 for none] text...
#include <string>

#include "fuzz/fuzz_dsc.h"
#include "tessrel_tree.hpp"
#include "tessrel_wire.hpp"

using tessrel::fuzz::FuzzDsc;
using tessrel::fuzz::kInjected;

namespace {

std::string printed(uint32_t type, const void *tree) {
    size_t need = 0;
    FUZZ_CHECK(DmiWirePrint(type, tree, nullptr, 0, &need) == DmiWireErrNoRoom && need > 0);
    std::string text(need, '\0');
    size_t length = 0;
    FUZZ_CHECK(DmiWirePrint(type, tree, text.data(), need, &length) == DmiErrNone && length == need);
    FUZZ_CHECK(text.back() == '\0');
    text.pop_back();
    return text;
}

template <class T>
void parseOne(uint32_t type, const char *text, size_t size, uint64_t failAt) {
    FuzzDsc rec;
    rec.failAt(failAt);
    void *tree = &rec;  // must be overwritten on every path
    size_t used = SIZE_MAX;
    DmiWireTextFault fault{};
    const DmiStatus st = DmiWireParse(type, &tree, text, size, &used, rec.dsc(), &fault);
    if (st != DmiErrNone) {
        FUZZ_CHECK(tree == nullptr);
        FUZZ_CHECK(rec.live() == 0);
        FUZZ_CHECK(st != kInjected || rec.errors().size() == 1);
        FUZZ_CHECK(used == fault.offset && fault.offset <= size);
        FUZZ_CHECK(fault.line >= 1 && fault.column >= 1 && fault.column <= fault.offset + 1);
        return;
    }
    FUZZ_CHECK(used <= size);
    T *first = static_cast<T *>(tree);
    const std::string text2 = printed(type, first);
    FUZZ_CHECK(text2 == tessrel::to_string(first));
    rec.failAt(0);  // a failure the first parse did not reach must not meet the others
    if (used < size) {  // without `used`, the text after the record is refused
        const size_t live = rec.live();
        void *whole = &rec;
        FUZZ_CHECK(DmiWireParse(type, &whole, text, size, nullptr, rec.dsc(), &fault) == DmiWireErrSyntax);
        FUZZ_CHECK(whole == nullptr && fault.offset == used && rec.live() == live);
    }

    void *again = nullptr;
    used = 0;
    FUZZ_CHECK(DmiWireParse(type, &again, text2.data(), text2.size(), &used, rec.dsc(), nullptr) == DmiErrNone);
    T *second = static_cast<T *>(again);
    FUZZ_CHECK(used == text2.size());
    FUZZ_CHECK(tessrel::equal<T>(first, second));
    FUZZ_CHECK(printed(type, second) == text2);

    const tessrel::Encoded bytes = tessrel::encode(first);
    FUZZ_CHECK(bytes.ok());
    void *decoded = nullptr;
    FUZZ_CHECK(DmiWireDecode(type, &decoded, bytes.bytes.data(), bytes.bytes.size(), nullptr, rec.dsc(), nullptr) ==
               DmiErrNone);
    T *third = static_cast<T *>(decoded);
    FUZZ_CHECK(tessrel::equal<T>(first, third));
    FUZZ_CHECK(printed(type, third) == text2);

    tessrel::Record<T>::release(third, rec.dsc());
    tessrel::Record<T>::release(second, rec.dsc());
    tessrel::Record<T>::release(first, rec.dsc());
    FUZZ_CHECK(rec.live() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    // One number past the types: the refusal of a type that is none.
    const uint32_t type = data[0] % (DMI_WIRE_TYPE_COUNT + 1);
    const uint64_t failAt = data[1];
    const char *text = reinterpret_cast<const char *>(data + 2);
    size -= 2;
    if (type == DMI_WIRE_TYPE_COUNT) {
        FuzzDsc rec;
        void *tree = &rec;
        FUZZ_CHECK(DmiWireParse(type, &tree, text, size, nullptr, rec.dsc(), nullptr) == DmiWireErrNoType);
        FUZZ_CHECK(tree == nullptr && rec.allocations() == 0);
        return 0;
    }
    // DMI_WIRE_OCTET_STRING is parsed as the string it shares its type with.
    if (type == DMI_WIRE_OCTET_STRING) parseOne<DmiString>(type, text, size, failAt);
#define TESSREL_TEXT_FUZZ_TYPE(Name) \
    if (type == tessrel::Wire<Dmi##Name>::number) parseOne<Dmi##Name>(type, text, size, failAt);
    TESSREL_RECORD_TYPES(TESSREL_TEXT_FUZZ_TYPE, TESSREL_TEXT_FUZZ_TYPE, TESSREL_TEXT_FUZZ_TYPE,
                         TESSREL_TEXT_FUZZ_TYPE, TESSREL_TEXT_FUZZ_TYPE)
#undef TESSREL_TEXT_FUZZ_TYPE
    return 0;
}
