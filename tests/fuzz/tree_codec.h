// SPDX-License-Identifier: MIT
// Record trees of every type for the fuzz targets and the allocation-failure
// sweep, without GoogleTest.
//
// A Source turns input bytes (or a fixed rich pattern) into the choices a
// tree is made of: null fields and slots, list counts (0 included), union
// codes (every one, and codes above 11), texts with inner zero bytes,
// strings of size 0 whose body is not null. Trees are built and released
// here with the C heap, never through the library, so that what the library
// copies is independent of what it builds. `faithful` holds a copy or
// duplicate against its source byte for byte and checks that they share no
// block; `dupBlocks` is the exact number of allocations a successful
// duplicate makes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "support/record_api.h"
#include "tessrel.h"
#include "tessrel_fields.hpp"

namespace tessrel::trees {

// ------------------------------------------------------------------ choices

class Source {
public:
    // Choices read from the bytes; once they run out every field is null and
    // every list empty, so any input makes a finite tree.
    Source(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    // The fixed rich pattern: most fields present, lists of 3, 2, 0 and 1
    // elements, every union code in turn, texts with inner zero bytes.
    static Source rich(uint32_t budget = 400) {
        Source s(nullptr, 0);
        s.rich_ = true;
        s.budget_ = budget;
        return s;
    }

    uint8_t byte() {
        if (rich_) return static_cast<uint8_t>(lcg() >> 24);
        return p_ < end_ ? *p_++ : 0;
    }
    uint32_t number() {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = n << 8 | byte();
        return n;
    }
    bool present() {
        if (budget_ == 0) return false;
        if (rich_) return ++tick_ % 7 != 0;
        return (byte() & 3) != 0;
    }
    uint32_t count() {
        if (budget_ == 0) return 0;
        if (rich_) {
            static constexpr uint32_t kCounts[] = {3, 2, 0, 1};
            return kCounts[counts_++ % 4];
        }
        return byte() % 5;
    }
    uint32_t unionType() {
        static constexpr uint32_t kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 7, 8, 11, 0xFFFFFFFFu, 7, 8};
        if (rich_) return kCodes[codes_++ % (sizeof kCodes / sizeof kCodes[0])];
        const uint8_t b = byte();
        return b < 0xF0 ? b % 13 : 0x80000000u + b;
    }
    // A string's size; a size 0 that comes with a body of its own is
    // reported through `oddBody`.
    uint32_t stringSize(bool &oddBody) {
        if (rich_) {
            static constexpr uint32_t kSizes[] = {6, 1, 0, 13, 0, 2};
            const uint32_t n = kSizes[sizes_ % 6];
            oddBody = sizes_++ % 6 == 4;
            return n;
        }
        const uint8_t b = byte();
        oddBody = b == 0xFF;
        return b == 0xFF ? 0 : b % 48;
    }
    // Text bytes: in the rich pattern a zero byte in the middle of each.
    uint8_t textByte(uint32_t i, uint32_t size) {
        if (rich_) return i == size / 2 && size > 2 ? 0 : static_cast<uint8_t>('a' + (lcg() >> 28));
        return byte();
    }
    // Whether every input byte has been read (never, for the rich pattern).
    bool exhausted() const { return !rich_ && p_ >= end_; }
    // Every block a decoded tree gets counts against a budget.
    bool spend() {
        if (budget_ == 0) return false;
        --budget_;
        return true;
    }

private:
    uint32_t lcg() { return state_ = state_ * 1664525u + 1013904223u; }
    const uint8_t *p_;
    const uint8_t *end_;
    bool rich_ = false;
    uint32_t state_ = 0x5EEDu;
    uint32_t tick_ = 0, counts_ = 0, codes_ = 0, sizes_ = 0;
    uint32_t budget_ = 400;
};

// ------------------------------------------------------- decoding (C heap)

template <class T>
T *block(Source &s) {
    (void)s.spend();
    return static_cast<T *>(std::calloc(1, sizeof(T)));
}

template <class T>
void fill(Source &s, T &rec);
template <class T>
T *make(Source &s);

inline void fillNumber(Source &s, uint32_t &n) { n = s.number(); }
inline void fillNumber(Source &s, int32_t &n) { n = static_cast<int32_t>(s.number()); }

template <>
inline void fill(Source &s, DmiString &str) {
    bool oddBody = false;
    str.size = s.stringSize(oddBody);
    if (str.size == 0 && !oddBody) return;
    str.body = static_cast<char *>(std::malloc(str.size ? str.size : 1));
    (void)s.spend();
    for (uint32_t i = 0; i < str.size; ++i) str.body[i] = static_cast<char>(s.textByte(i, str.size));
    if (str.size == 0) str.body[0] = 'x';  // must never be read nor copied
}

template <>
inline void fill(Source &s, DmiTimestamp &ts) {
    for (char &c : ts.text) c = static_cast<char>(s.byte());
}

template <>
inline void fill(Source &s, DmiDataUnion &u) {
    u.type = s.unionType();
    switch (u.type) {
    case DMI_TYPE_OCTETSTRING:
    case DMI_TYPE_STRING: u.value.string = make<DmiString>(s); break;
    case DMI_TYPE_DATE: u.value.date = make<DmiTimestamp>(s); break;
    default:  // numbers, and garbage in an area that holds no value
        for (unsigned char &b : u.value.bytes) b = s.byte();
        break;
    }
}

template <>
inline void fill(Source &s, DmiEnumInfo &r) {
    r.name = make<DmiString>(s);
    fillNumber(s, r.value);
}
template <>
inline void fill(Source &s, DmiAttributeInfo &r) {
    fillNumber(s, r.id);
    r.name = make<DmiString>(s);
    r.pragma = make<DmiString>(s);
    r.description = make<DmiString>(s);
    fillNumber(s, r.storage);
    fillNumber(s, r.access);
    fillNumber(s, r.type);
    fillNumber(s, r.maxSize);
    r.enumList = make<DmiEnumList>(s);
}
template <>
inline void fill(Source &s, DmiAttributeData &r) {
    fillNumber(s, r.id);
    fill(s, r.data);
}
template <>
inline void fill(Source &s, DmiGroupInfo &r) {
    fillNumber(s, r.id);
    r.name = make<DmiString>(s);
    r.pragma = make<DmiString>(s);
    r.className = make<DmiString>(s);
    r.description = make<DmiString>(s);
    r.keyList = make<DmiAttributeIds>(s);
}
template <>
inline void fill(Source &s, DmiComponentInfo &r) {
    fillNumber(s, r.id);
    r.name = make<DmiString>(s);
    r.pragma = make<DmiString>(s);
    r.description = make<DmiString>(s);
    r.exactMatch = s.byte();
}
template <>
inline void fill(Source &s, DmiFileDataInfo &r) {
    fillNumber(s, r.fileType);
    r.fileData = make<DmiOctetString>(s);
}
template <>
inline void fill(Source &s, DmiClassNameInfo &r) {
    fillNumber(s, r.id);
    r.className = make<DmiString>(s);
}
template <>
inline void fill(Source &s, DmiRowRequest &r) {
    fillNumber(s, r.compId);
    fillNumber(s, r.groupId);
    fillNumber(s, r.requestMode);
    r.keyList = make<DmiAttributeValues>(s);
    r.ids = make<DmiAttributeIds>(s);
}
template <>
inline void fill(Source &s, DmiRowData &r) {
    fillNumber(s, r.compId);
    fillNumber(s, r.groupId);
    r.className = make<DmiString>(s);
    r.keyList = make<DmiAttributeValues>(s);
    r.values = make<DmiAttributeValues>(s);
}
template <>
inline void fill(Source &s, DmiNodeAddress &r) {
    r.address = make<DmiString>(s);
    r.rpc = make<DmiString>(s);
    r.transport = make<DmiString>(s);
}

template <class L>
void fillList(Source &s, L &l) {
    using E = ListElement<L>;
    l.count = s.count();
    // A zero count still gets an array, as the library's lists have.
    l.list = static_cast<E *>(std::calloc(l.count ? l.count : 1, sizeof(E)));
    (void)s.spend();
    for (uint32_t i = 0; i < l.count; ++i) {
        if constexpr (std::is_arithmetic_v<E>)
            fillNumber(s, l.list[i]);
        else if constexpr (std::is_pointer_v<E>)
            l.list[i] = make<std::remove_pointer_t<E>>(s);
        else
            fill(s, l.list[i]);
    }
}

// The root of a decoded tree is never null.
template <class T>
T *root(Source &s) {
    T *rec = block<T>(s);
    if constexpr (isList<T>)
        fillList(s, *rec);
    else
        fill(s, *rec);
    return rec;
}

template <class T>
T *make(Source &s) {
    return s.present() ? root<T>(s) : nullptr;
}

// ------------------------------------------------------ release (C heap)

template <class T>
void destroy(T *rec);

template <class T>
void clearOwned(T &rec);

template <>
inline void clearOwned(DmiString &s) { std::free(s.body); }
template <>
inline void clearOwned(DmiTimestamp &) {}
template <>
inline void clearOwned(DmiDataUnion &u) {
    if (u.type == DMI_TYPE_OCTETSTRING || u.type == DMI_TYPE_STRING) destroy(u.value.string);
    if (u.type == DMI_TYPE_DATE) destroy(u.value.date);
}
template <>
inline void clearOwned(DmiEnumInfo &r) { destroy(r.name); }
template <>
inline void clearOwned(DmiAttributeInfo &r) {
    destroy(r.name);
    destroy(r.pragma);
    destroy(r.description);
    destroy(r.enumList);
}
template <>
inline void clearOwned(DmiAttributeData &r) { clearOwned(r.data); }
template <>
inline void clearOwned(DmiGroupInfo &r) {
    destroy(r.name);
    destroy(r.pragma);
    destroy(r.className);
    destroy(r.description);
    destroy(r.keyList);
}
template <>
inline void clearOwned(DmiComponentInfo &r) {
    destroy(r.name);
    destroy(r.pragma);
    destroy(r.description);
}
template <>
inline void clearOwned(DmiFileDataInfo &r) { destroy(r.fileData); }
template <>
inline void clearOwned(DmiClassNameInfo &r) { destroy(r.className); }
template <>
inline void clearOwned(DmiRowRequest &r) {
    destroy(r.keyList);
    destroy(r.ids);
}
template <>
inline void clearOwned(DmiRowData &r) {
    destroy(r.className);
    destroy(r.keyList);
    destroy(r.values);
}
template <>
inline void clearOwned(DmiNodeAddress &r) {
    destroy(r.address);
    destroy(r.rpc);
    destroy(r.transport);
}

template <class T>
void destroy(T *rec) {
    if (!rec) return;
    if constexpr (isList<T>) {
        using E = ListElement<T>;
        for (uint32_t i = 0; i < rec->count; ++i) {
            if constexpr (std::is_pointer_v<E>)
                destroy(rec->list[i]);
            else if constexpr (!std::is_arithmetic_v<E>)
                clearOwned(rec->list[i]);
        }
        std::free(rec->list);
    } else {
        clearOwned(*rec);
    }
    std::free(rec);
}

// ------------------------------------------------------------- comparison
// faithful(src, dst): dst holds exactly src's content, byte for byte, in
// blocks of its own. Numbers that the library does not copy (the unused
// half of a 32-bit union value, an area that holds no value) must be zero,
// as in a new destination.

template <class T>
bool faithful(const T &src, const T &dst);

template <class T>
bool faithfulPtr(const T *src, const T *dst) {
    if (!src || !dst) return !src && !dst;
    return src != dst && faithful(*src, *dst);
}

template <>
inline bool faithful(const DmiString &src, const DmiString &dst) {
    if (src.size != dst.size) return false;
    if (src.size == 0) return dst.body == nullptr;
    return dst.body && dst.body != src.body && std::memcmp(src.body, dst.body, src.size) == 0;
}
template <>
inline bool faithful(const DmiTimestamp &src, const DmiTimestamp &dst) {
    return std::memcmp(&src, &dst, sizeof src) == 0;
}
inline bool zeroBytes(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}
template <>
inline bool faithful(const DmiDataUnion &src, const DmiDataUnion &dst) {
    if (src.type != dst.type) return false;
    switch (src.type) {
    case DMI_TYPE_COUNTER:
    case DMI_TYPE_GAUGE:
    case DMI_TYPE_INTEGER:
        return std::memcmp(src.value.bytes, dst.value.bytes, 4) == 0 && zeroBytes(dst.value.bytes + 4, 4);
    case DMI_TYPE_COUNTER64:
    case DMI_TYPE_INTEGER64: return std::memcmp(src.value.bytes, dst.value.bytes, 8) == 0;
    case DMI_TYPE_OCTETSTRING:
    case DMI_TYPE_STRING: return faithfulPtr(src.value.string, dst.value.string);
    case DMI_TYPE_DATE: return faithfulPtr(src.value.date, dst.value.date);
    default: return zeroBytes(dst.value.bytes, 8);
    }
}
template <>
inline bool faithful(const DmiEnumInfo &s, const DmiEnumInfo &d) {
    return s.value == d.value && faithfulPtr(s.name, d.name);
}
template <>
inline bool faithful(const DmiAttributeInfo &s, const DmiAttributeInfo &d) {
    return s.id == d.id && faithfulPtr(s.name, d.name) && faithfulPtr(s.pragma, d.pragma) &&
           faithfulPtr(s.description, d.description) && s.storage == d.storage && s.access == d.access &&
           s.type == d.type && s.maxSize == d.maxSize && faithfulPtr(s.enumList, d.enumList);
}
template <>
inline bool faithful(const DmiAttributeData &s, const DmiAttributeData &d) {
    return s.id == d.id && faithful(s.data, d.data);
}
template <>
inline bool faithful(const DmiGroupInfo &s, const DmiGroupInfo &d) {
    return s.id == d.id && faithfulPtr(s.name, d.name) && faithfulPtr(s.pragma, d.pragma) &&
           faithfulPtr(s.className, d.className) && faithfulPtr(s.description, d.description) &&
           faithfulPtr(s.keyList, d.keyList);
}
template <>
inline bool faithful(const DmiComponentInfo &s, const DmiComponentInfo &d) {
    return s.id == d.id && faithfulPtr(s.name, d.name) && faithfulPtr(s.pragma, d.pragma) &&
           faithfulPtr(s.description, d.description) && s.exactMatch == d.exactMatch;
}
template <>
inline bool faithful(const DmiFileDataInfo &s, const DmiFileDataInfo &d) {
    return s.fileType == d.fileType && faithfulPtr(s.fileData, d.fileData);
}
template <>
inline bool faithful(const DmiClassNameInfo &s, const DmiClassNameInfo &d) {
    return s.id == d.id && faithfulPtr(s.className, d.className);
}
template <>
inline bool faithful(const DmiRowRequest &s, const DmiRowRequest &d) {
    return s.compId == d.compId && s.groupId == d.groupId && s.requestMode == d.requestMode &&
           faithfulPtr(s.keyList, d.keyList) && faithfulPtr(s.ids, d.ids);
}
template <>
inline bool faithful(const DmiRowData &s, const DmiRowData &d) {
    return s.compId == d.compId && s.groupId == d.groupId && faithfulPtr(s.className, d.className) &&
           faithfulPtr(s.keyList, d.keyList) && faithfulPtr(s.values, d.values);
}
template <>
inline bool faithful(const DmiNodeAddress &s, const DmiNodeAddress &d) {
    return faithfulPtr(s.address, d.address) && faithfulPtr(s.rpc, d.rpc) && faithfulPtr(s.transport, d.transport);
}

template <class L>
bool faithfulList(const L &s, const L &d) {
    using E = ListElement<L>;
    // A zero-byte array may share its address with another block (a pool
    // hands out the end of its header), so only arrays with elements must
    // differ from the source's.
    if (s.count != d.count || !d.list || (s.count && d.list == s.list)) return false;
    for (uint32_t i = 0; i < s.count; ++i) {
        if constexpr (std::is_arithmetic_v<E>) {
            if (s.list[i] != d.list[i]) return false;
        } else if constexpr (std::is_pointer_v<E>) {
            if (!faithfulPtr(s.list[i], d.list[i])) return false;
        } else {
            if (!faithful(s.list[i], d.list[i])) return false;
        }
    }
    return true;
}
#define TREES_FAITHFUL_LIST(L) \
    template <>                \
    inline bool faithful(const Dmi##L &s, const Dmi##L &d) { return faithfulList(s, d); }
TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, TREES_FAITHFUL_LIST, TREES_FAITHFUL_LIST, TESSREL_NO_TYPE)
#undef TREES_FAITHFUL_LIST

// A node address's duplicate rebuilds each string as text: the bytes up to
// the first zero within `size`, then a terminator; no body, no string.
inline bool rebuiltText(const DmiString *src, const DmiString *dst) {
    if (!src || !src->body) return dst == nullptr;
    const void *zero = std::memchr(src->body, 0, src->size);
    const uint32_t n = zero ? static_cast<uint32_t>(static_cast<const char *>(zero) - src->body) : src->size;
    return dst && dst != src && dst->size == n + 1 && dst->body && dst->body != src->body &&
           std::memcmp(dst->body, src->body, n) == 0 && dst->body[n] == 0;
}
inline bool rebuiltAddress(const DmiNodeAddress &s, const DmiNodeAddress &d) {
    return rebuiltText(s.address, d.address) && rebuiltText(s.rpc, d.rpc) && rebuiltText(s.transport, d.transport);
}

// ------------------------------------------------- blocks of a duplicate

template <class T>
uint64_t blocks(const T &rec);  // blocks a deep copy of rec owns, rec's own excluded

template <class T>
uint64_t blocksPtr(const T *rec) {
    return rec ? 1 + blocks(*rec) : 0;
}
template <>
inline uint64_t blocks(const DmiString &s) { return s.size ? 1 : 0; }
template <>
inline uint64_t blocks(const DmiTimestamp &) { return 0; }
template <>
inline uint64_t blocks(const DmiDataUnion &u) {
    if (u.type == DMI_TYPE_OCTETSTRING || u.type == DMI_TYPE_STRING) return blocksPtr(u.value.string);
    if (u.type == DMI_TYPE_DATE) return blocksPtr(u.value.date);
    return 0;
}
template <>
inline uint64_t blocks(const DmiEnumInfo &r) { return blocksPtr(r.name); }
template <>
inline uint64_t blocks(const DmiAttributeInfo &r) {
    return blocksPtr(r.name) + blocksPtr(r.pragma) + blocksPtr(r.description) + blocksPtr(r.enumList);
}
template <>
inline uint64_t blocks(const DmiAttributeData &r) { return blocks(r.data); }
template <>
inline uint64_t blocks(const DmiGroupInfo &r) {
    return blocksPtr(r.name) + blocksPtr(r.pragma) + blocksPtr(r.className) + blocksPtr(r.description) +
           blocksPtr(r.keyList);
}
template <>
inline uint64_t blocks(const DmiComponentInfo &r) {
    return blocksPtr(r.name) + blocksPtr(r.pragma) + blocksPtr(r.description);
}
template <>
inline uint64_t blocks(const DmiFileDataInfo &r) { return blocksPtr(r.fileData); }
template <>
inline uint64_t blocks(const DmiClassNameInfo &r) { return blocksPtr(r.className); }
template <>
inline uint64_t blocks(const DmiRowRequest &r) { return blocksPtr(r.keyList) + blocksPtr(r.ids); }
template <>
inline uint64_t blocks(const DmiRowData &r) {
    return blocksPtr(r.className) + blocksPtr(r.keyList) + blocksPtr(r.values);
}
template <>
inline uint64_t blocks(const DmiNodeAddress &r) {
    return blocksPtr(r.address) + blocksPtr(r.rpc) + blocksPtr(r.transport);
}
template <class L>
uint64_t listBlocks(const L &l) {
    using E = ListElement<L>;
    uint64_t n = 1;  // the array
    for (uint32_t i = 0; i < l.count; ++i) {
        if constexpr (std::is_pointer_v<E>)
            n += blocksPtr(l.list[i]);
        else if constexpr (!std::is_arithmetic_v<E>)
            n += blocks(l.list[i]);
    }
    return n;
}
#define TREES_LIST_BLOCKS(L) \
    template <>              \
    inline uint64_t blocks(const Dmi##L &l) { return listBlocks(l); }
TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, TREES_LIST_BLOCKS, TREES_LIST_BLOCKS, TESSREL_NO_TYPE)
#undef TREES_LIST_BLOCKS

// Allocations of a successful DmiDup... of src (its rebuild for a node
// address: one string per non-null body, always with a body).
template <class T>
uint64_t dupBlocks(const T &src) {
    return 1 + blocks(src);
}
template <>
inline uint64_t dupBlocks(const DmiNodeAddress &src) {
    uint64_t n = 1;
    for (const DmiString *s : {src.address, src.rpc, src.transport}) n += s && s->body ? 2 : 0;
    return n;
}

// ----------------------------------------------- rollback of a failed copy

// A fixed record left empty by its clear: every byte zero, except that an
// attribute value keeps its id.
template <class T>
bool emptied(const T &dst, const T &src) {
    if constexpr (std::is_same_v<T, DmiAttributeData>)
        return dst.id == src.id && zeroBytes(&dst.data, sizeof dst.data);
    else
        return zeroBytes(&dst, sizeof dst);
}

// A list left by a failed copy: the source's count, the same array, every
// element empty. Attribute values keep their ids: those copied before the
// failure and the failing one hold the source's, the rest are still zero.
template <class L>
bool emptiedList(const L &dst, const L &src, const ListElement<L> *array) {
    if (dst.count != src.count || dst.list != array) return false;
    bool reached = true;
    for (uint32_t i = 0; i < dst.count; ++i) {
        if constexpr (std::is_same_v<L, DmiAttributeValues>) {
            if (!zeroBytes(&dst.list[i].data, sizeof dst.list[i].data)) return false;
            if (dst.list[i].id != src.list[i].id) {
                if (dst.list[i].id != 0) return false;
                reached = false;
            } else if (!reached && src.list[i].id != 0) {
                return false;  // a copied id after one that was never reached
            }
        } else {
            if (!zeroBytes(&dst.list[i], sizeof dst.list[i])) return false;
        }
    }
    return true;
}

// ---------------------------------------------------- the library's API

// tessrel::Record<T> names each type's exports; support/record_api.h adds
// the hidden clears, an empty record of a source's shape and whether a
// destructor reports its record's own release.
using tessrel::Record;
using tessrel::test::clearRecord;
using tessrel::test::freeReportsRelease;
using tessrel::test::hasClear;
using tessrel::test::makeLike;

// Every type with a DmiDup..., in export order: X(Name), the type being
// Dmi##Name.
#define TREES_EACH_TYPE(X) TESSREL_RECORD_TYPES(X, X, X, X, X)

}  // namespace tessrel::trees
