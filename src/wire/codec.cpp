// SPDX-License-Identifier: MIT
// The exports of tessrel_wire: one pair per record type, each an
// instantiation of the codec (codec.h), and the same by type number.
#include "wire/codec.h"

using namespace tessrel::detail::wire;

namespace {

// The record types by number (DMI_WIRE_...): export order, the octet
// string after the string it shares its form with.
struct Entry {
    // Begins with the three letters "Dmi", which DmiWireTypeFind skips to match the short form.
    const char *name;
    // The last argument is the type number to put in a message header, or kNoMessage for the
    // record alone; stream takes the same in its second.
    DmiStatus (*encode)(const void *, void *, size_t, size_t *, uint32_t) noexcept;
    DmiStatus (*size)(const void *, uint64_t *) noexcept;
    DmiStatus (*stream)(const void *, uint32_t, DmiWireWriteFn, void *) noexcept;
    DmiStatus (*decode)(void **, const void *, size_t, size_t *, DmiMemDsc *, DmiWireFault *) noexcept;
    DmiStatus (*release)(void *, DmiMemDsc *) noexcept;
};
// Turns the typed codec into plain function pointers. The lambdas capture nothing, so they
// convert, and they must be noexcept because the member types are. Each casts its void pointer
// straight to T: the caller's type number is all that ties a record to its entry.
template <class T>
constexpr Entry entry(const char *name) noexcept {
    return {
        name,
        [](const void *rec, void *buf, size_t cap, size_t *len, uint32_t message) noexcept {
            return encode(*static_cast<const T *>(rec), buf, cap, len, message);
        },
        [](const void *rec, uint64_t *bytes) noexcept { return measure(*static_cast<const T *>(rec), kNoMessage, bytes); },
        [](const void *rec, uint32_t message, DmiWireWriteFn write, void *context) noexcept {
            return stream(*static_cast<const T *>(rec), message, write, context);
        },
        [](void **result, const void *bytes, size_t length, size_t *used, DmiMemDsc *dsc,
           DmiWireFault *fault) noexcept {
            // A typed local, because a void ** cannot stand in for a T **. On failure decode
            // leaves it null, so the caller's pointer becomes null too.
            T *tree = nullptr;
            const DmiStatus st = decode(&tree, bytes, length, used, dsc, fault);
            *result = tree;
            return st;
        },
        [](void *rec, DmiMemDsc *dsc) noexcept { return Type<T>::release(static_cast<T *>(rec), dsc); },
    };
}
#define TESSREL_WIRE_ENTRY_(Name) entry<Dmi##Name>("Dmi" #Name),
// Leaves are dispatched by name, so that String alone can expand to two entries. Both instantiate
// the same T and differ only in the name they carry.
#define TESSREL_WIRE_LEAF_ENTRY_(Name) TESSREL_WIRE_LEAF_ENTRY_##Name
#define TESSREL_WIRE_LEAF_ENTRY_Timestamp TESSREL_WIRE_ENTRY_(Timestamp)
#define TESSREL_WIRE_LEAF_ENTRY_String TESSREL_WIRE_ENTRY_(String) entry<DmiOctetString>("DmiOctetString"),
#define TESSREL_WIRE_LEAF_ENTRY_DataUnion TESSREL_WIRE_ENTRY_(DataUnion)
// The index in this table is the type number, and messages carry it: moving an entry changes the
// meaning of messages already written.
constexpr Entry kTypes[] = {TESSREL_RECORD_TYPES(TESSREL_WIRE_LEAF_ENTRY_, TESSREL_WIRE_ENTRY_, TESSREL_WIRE_ENTRY_,
                                                 TESSREL_WIRE_ENTRY_, TESSREL_WIRE_ENTRY_)};
static_assert(sizeof kTypes / sizeof kTypes[0] == DMI_WIRE_TYPE_COUNT, "a number for every record type");

// A type number from a caller, or from a peer.
bool known(uint32_t type) noexcept { return type < DMI_WIRE_TYPE_COUNT; }

// A decode of `type` through its entry; a fault in an octet string is
// named as such, though it is read as the string it shares its form with.
DmiStatus decodeAs(uint32_t type, void **result, const void *bytes, size_t length, size_t *used, DmiMemDsc *dsc,
                   DmiWireFault *fault) noexcept {
    // Indexes without a check, so both callers test known(type) first.
    const DmiStatus st = kTypes[type].decode(result, bytes, length, used, dsc, fault);
    if (st != DmiErrNone && fault && type == DMI_WIRE_OCTET_STRING) fault->record = kTypes[type].name;
    return st;
}

}  // namespace

extern "C" {

// Name and T are separate parameters so that the octet string, absent from the list, can be added
// by hand below. The encoder leaves the type at its default, kNoMessage; the decoder passes no
// fault, so its callers learn only the status and the offset in used.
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

// Takes "DmiString" or "String", case-sensitively. With no match it returns DMI_WIRE_TYPE_COUNT,
// which known() refuses, so the result can go straight into the other calls.
uint32_t DmiWireTypeFind(const char *name) {
    for (uint32_t i = 0; i < DMI_WIRE_TYPE_COUNT; ++i)
        if (strcmp(name, kTypes[i].name) == 0 || strcmp(name, kTypes[i].name + 3) == 0) return i;
    return DMI_WIRE_TYPE_COUNT;
}

DmiStatus DmiWireEncode(uint32_t type, const void *record, void *buffer, size_t capacity, size_t *length) {
    if (!known(type)) {
        *length = 0;
        return DmiWireErrType;
    }
    // The length is set even when the buffer is null or too small. A string of 5 bytes needs 4 for
    // its count and 8 for its padded body: *length becomes 12 with DmiWireErrNoRoom, and a second
    // call can bring that much.
    return kTypes[type].encode(record, buffer, capacity, length, kNoMessage);
}

DmiStatus DmiWireDecode(uint32_t type, void **result, const void *bytes, size_t length, size_t *used,
                        DmiMemDsc *dsc, DmiWireFault *fault) {
    // Fills the outputs as a failed decode would, so a caller never reads them unset. Here used
    // and fault may be null, result may not.
    if (!known(type)) {
        *result = nullptr;
        if (used) *used = 0;
        if (fault) *fault = {0, nullptr, nullptr};
        return DmiWireErrType;
    }
    return decodeAs(type, result, bytes, length, used, dsc, fault);
}

DmiStatus DmiWireFree(uint32_t type, void *record, DmiMemDsc *dsc) {
    // The type must be the one the record was made as, since the entry casts to it before
    // releasing.
    return known(type) ? kTypes[type].release(record, dsc) : DmiWireErrType;
}

// ------------------------------------------------------ sizing and output

DmiStatus DmiWireSize(uint32_t type, const void *record, uint64_t *bytes) {
    if (!known(type)) {
        *bytes = 0;
        return DmiWireErrType;
    }
    // Counts the record alone; a message takes kHeaderBytes more.
    return kTypes[type].size(record, bytes);
}

DmiStatus DmiWireWrite(uint32_t type, const void *record, DmiWireWriteFn write, void *context) {
    return known(type) ? kTypes[type].stream(record, kNoMessage, write, context) : DmiWireErrType;
}

}  // extern "C"

namespace {
DmiStatus TESSREL_CALL toFile(void *file, const void *bytes, size_t count) {
    // A short write becomes an error that the Streamer keeps, after which it calls this no more.
    // Success means only that stdio took the bytes: flushing and closing stay with the file's
    // owner.
    return fwrite(bytes, 1, count, static_cast<FILE *>(file)) == count ? DmiErrNone : DmiWireErrOutput;
}

uint32_t unit(const unsigned char *p) noexcept {
    // Each byte is widened before its shift, so a first byte of 0x80 or more does not land in the
    // sign bit of an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A message's header, checked unit by unit as far as the input goes: the
// first unit found wrong or missing is the fault.
struct Header {
    // Stays at this unknown number if the header fails before its third unit.
    uint32_t type = DMI_WIRE_TYPE_COUNT;
    uint32_t body = 0;
    DmiStatus status = DmiErrNone;
    DmiWireFault fault = {};

    Header(const void *bytes, size_t length) noexcept {
        const auto *p = static_cast<const unsigned char *>(bytes);
        // Every has() comes before the read it covers, and the first failure ends the chain. With
        // 6 bytes the magic is compared, then has(6, 1) wants 8 and reports "version" truncated at
        // offset 4.
        if (has(length, 0) && right(unit(p) == DMI_WIRE_MAGIC, DmiWireErrMagic, 0) && has(length, 1) &&
            right(unit(p + 4) == DMI_WIRE_VERSION, DmiWireErrVersion, 1) && has(length, 2)) {
            // Not looked up here: a peek can report a type this table lacks, and decoding refuses
            // it later.
            type = unit(p + 8);
            if (has(length, 3)) body = unit(p + 12);
        }
    }
    bool has(size_t length, uint32_t at) noexcept { return length >= 4 * (at + 1) || fail(DmiWireErrTruncated, at); }
    bool right(bool good, DmiStatus s, uint32_t at) noexcept { return good || fail(s, at); }
    // Returns false so that it can end a condition. The unit index gives both offset and name: 2
    // is offset 8, "type".
    bool fail(DmiStatus s, uint32_t at) noexcept {
        static const char *const kFields[] = {"magic", "version", "type", "body"};
        status = s;
        fault = {4 * size_t{at}, "DmiWireMessage", kFields[at]};
        return false;
    }
};
}  // namespace

extern "C" {

DmiStatus DmiWireWriteFile(uint32_t type, const void *record, FILE *file) {
    return DmiWireWrite(type, record, toFile, file);
}

// --------------------------------------------------------------- messages

DmiStatus DmiWireEncodeMessage(uint32_t type, const void *record, void *buffer, size_t capacity, size_t *length) {
    if (!known(type)) {
        *length = 0;
        return DmiWireErrType;
    }
    // The type serves twice, choosing the entry and going into the header. Being known, it cannot
    // equal kNoMessage.
    return kTypes[type].encode(record, buffer, capacity, length, type);
}

DmiStatus DmiWireWriteMessage(uint32_t type, const void *record, DmiWireWriteFn write, void *context) {
    return known(type) ? kTypes[type].stream(record, type, write, context) : DmiWireErrType;
}

DmiStatus DmiWireWriteMessageFile(uint32_t type, const void *record, FILE *file) {
    return DmiWireWriteMessage(type, record, toFile, file);
}

DmiStatus DmiWirePeekMessage(const void *bytes, size_t length, uint32_t *type, uint64_t *size) {
    // Needs only the 16 header bytes, so a reader can learn how much more to fetch. On failure
    // neither output is written.
    const Header h(bytes, length);
    if (h.status != DmiErrNone) return h.status;
    if (type) *type = h.type;
    // Summed in 64 bits, so a body length near the 32-bit limit does not wrap. A body of 5 gives
    // 16 + 8 = 24.
    if (size) *size = kHeaderBytes + padded(h.body);
    return DmiErrNone;
}

DmiStatus DmiWireDecodeMessage(uint32_t *type, void **result, const void *bytes, size_t length, size_t *used,
                               DmiMemDsc *dsc, DmiWireFault *fault) {
    *result = nullptr;
    Header h(bytes, length);
    *type = h.type;
    if (h.status == DmiErrNone && !known(h.type)) h.fail(DmiWireErrType, 2);
    // The body must be all there: the record is read from it alone.
    if (h.status == DmiErrNone && padded(h.body) > length - kHeaderBytes) h.fail(DmiWireErrTruncated, 3);
    if (h.status != DmiErrNone) {
        if (used) *used = h.fault.offset;
        if (fault) *fault = h.fault;
        return h.status;
    }
    const unsigned char *body = static_cast<const unsigned char *>(bytes) + kHeaderBytes;
    size_t consumed = 0;
    DmiWireFault inner = {};
    // The decoder's input ends with the body, so a record cannot run on into whatever follows. The
    // fault goes to a local even if the caller wants none, because used is computed from it.
    DmiStatus st = decodeAs(h.type, result, body, h.body, &consumed, dsc, &inner);
    // A record that ends early is refused as well: a body of 16 holding a 12-byte record is
    // released and reported at offset 12 + 16 = 28.
    if (st == DmiErrNone && consumed != h.body) {
        kTypes[h.type].release(*result, dsc);
        *result = nullptr;
        st = DmiWireErrLength;
        inner = {consumed, "DmiWireMessage", "body"};
    }
    if (st != DmiErrNone) {
        // The inner offset counts from the body; callers get it from the start of the message.
        inner.offset += kHeaderBytes;
        if (used) *used = inner.offset;
        if (fault) *fault = inner;
        return st;
    }
    if (used) *used = kHeaderBytes + h.body;
    return DmiErrNone;
}

}  // extern "C"
