// SPDX-License-Identifier: MIT
// The exports of tessrel_wire: one pair per record type, each an
// instantiation of the codec (codec.h), and the same by type number.
#include "wire/codec.h"

using namespace tessrel::detail::wire;

namespace {

// The record types by number (DMI_WIRE_...): export order, the octet
// string after the string it shares its form with.
struct Entry {
    const char *name;
    DmiStatus (*encode)(const void *, void *, size_t, size_t *) noexcept;
    DmiStatus (*decode)(void **, const void *, size_t, size_t *, DmiMemDsc *, DmiWireFault *) noexcept;
    DmiStatus (*release)(void *, DmiMemDsc *) noexcept;
};
template <class T>
constexpr Entry entry(const char *name) noexcept {
    return {
        name,
        [](const void *rec, void *buf, size_t cap, size_t *len) noexcept {
            return encode(*static_cast<const T *>(rec), buf, cap, len);
        },
        [](void **result, const void *bytes, size_t length, size_t *used, DmiMemDsc *dsc,
           DmiWireFault *fault) noexcept {
            T *tree = nullptr;
            const DmiStatus st = decode(&tree, bytes, length, used, dsc, fault);
            *result = tree;
            return st;
        },
        [](void *rec, DmiMemDsc *dsc) noexcept { return Type<T>::release(static_cast<T *>(rec), dsc); },
    };
}
#define TESSREL_WIRE_ENTRY_(Name) entry<Dmi##Name>("Dmi" #Name),
#define TESSREL_WIRE_LEAF_ENTRY_(Name) TESSREL_WIRE_LEAF_ENTRY_##Name
#define TESSREL_WIRE_LEAF_ENTRY_Timestamp TESSREL_WIRE_ENTRY_(Timestamp)
#define TESSREL_WIRE_LEAF_ENTRY_String TESSREL_WIRE_ENTRY_(String) entry<DmiOctetString>("DmiOctetString"),
#define TESSREL_WIRE_LEAF_ENTRY_DataUnion TESSREL_WIRE_ENTRY_(DataUnion)
constexpr Entry kTypes[] = {TESSREL_RECORD_TYPES(TESSREL_WIRE_LEAF_ENTRY_, TESSREL_WIRE_ENTRY_, TESSREL_WIRE_ENTRY_,
                                                 TESSREL_WIRE_ENTRY_, TESSREL_WIRE_ENTRY_)};
static_assert(sizeof kTypes / sizeof kTypes[0] == DMI_WIRE_TYPE_COUNT, "a number for every record type");

}  // namespace

extern "C" {

#define TESSREL_WIRE_PAIR_(Name, T)                                                                           \
    TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncode##Name(const T *record, void *buffer, size_t capacity,   \
                                                            size_t *length) {                                 \
        return encode(*record, buffer, capacity, length);                                                     \
    }                                                                                                         \
    TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecode##Name(T **result, const void *bytes, size_t length,     \
                                                            size_t *used, DmiMemDsc *dsc) {                   \
        return decode(result, bytes, length, used, dsc, nullptr);                                             \
    }
#define TESSREL_WIRE_EXPORT_(Name) TESSREL_WIRE_PAIR_(Name, Dmi##Name)
TESSREL_RECORD_TYPES(TESSREL_WIRE_EXPORT_, TESSREL_WIRE_EXPORT_, TESSREL_WIRE_EXPORT_, TESSREL_WIRE_EXPORT_,
                     TESSREL_WIRE_EXPORT_)
TESSREL_WIRE_PAIR_(OctetString, DmiOctetString)

const char *DmiWireTypeName(uint32_t type) {
    return type < DMI_WIRE_TYPE_COUNT ? kTypes[type].name : nullptr;
}

uint32_t DmiWireTypeFind(const char *name) {
    for (uint32_t i = 0; i < DMI_WIRE_TYPE_COUNT; ++i)
        if (strcmp(name, kTypes[i].name) == 0 || strcmp(name, kTypes[i].name + 3) == 0) return i;
    return DMI_WIRE_TYPE_COUNT;
}

DmiStatus DmiWireEncode(uint32_t type, const void *record, void *buffer, size_t capacity, size_t *length) {
    return kTypes[type].encode(record, buffer, capacity, length);
}

DmiStatus DmiWireDecode(uint32_t type, void **result, const void *bytes, size_t length, size_t *used,
                        DmiMemDsc *dsc, DmiWireFault *fault) {
    return kTypes[type].decode(result, bytes, length, used, dsc, fault);
}

DmiStatus DmiWireFree(uint32_t type, void *record, DmiMemDsc *dsc) { return kTypes[type].release(record, dsc); }

}  // extern "C"
