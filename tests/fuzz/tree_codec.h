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
T *make(Source &s);

inline void fillNumber(Source &s, uint32_t &n) { n = s.number(); }
inline void fillNumber(Source &s, int32_t &n) { n = static_cast<int32_t>(s.number()); }
inline void fillNumber(Source &s, uint8_t &n) { n = s.byte(); }

template <class T>
void fill(Source &s, T &rec);

// A field of a fixed record: a number, an owned part or a typed value.
template <class F>
void fillField(Source &s, F &f) {
    if constexpr (std::is_arithmetic_v<F>)
        fillNumber(s, f);
    else if constexpr (std::is_pointer_v<F>)
        f = make<std::remove_pointer_t<F>>(s);
    else
        fill(s, f);
}

// A fixed record: its fields in the order of the field table.
template <class T>
void fill(Source &s, T &rec) {
    static_assert(hasFields<T>, "a fixed record");
    forEachField(rec, [&](auto &f, const char *) { fillField(s, f); });
}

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
    withArm(u, [&](auto &arm) {
        using A = std::remove_reference_t<decltype(arm)>;
        if constexpr (std::is_pointer_v<A>) {
            arm = make<std::remove_pointer_t<A>>(s);
        } else {  // numbers, and garbage in an area that holds no value
            for (unsigned char &b : u.value.bytes) b = s.byte();
        }
    });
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

// What a fixed record owns, released field by field.
template <class T>
void clearOwned(T &rec) {
    static_assert(hasFields<T>, "a fixed record");
    forEachField(rec, [](auto &f, const char *) {
        using F = std::remove_reference_t<decltype(f)>;
        if constexpr (std::is_pointer_v<F>)
            destroy(f);
        else if constexpr (!std::is_arithmetic_v<F>)
            clearOwned(f);
    });
}
template <>
inline void clearOwned(DmiString &s) { std::free(s.body); }
template <>
inline void clearOwned(DmiTimestamp &) {}
template <>
inline void clearOwned(DmiDataUnion &u) {
    withArm(u, [](auto &arm) {
        if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(arm)>>) destroy(arm);
    });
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

// A fixed record: every field, by the field table.
template <class T>
bool faithful(const T &src, const T &dst) {
    static_assert(hasFields<T>, "a fixed record");
    bool same = true;
    forEachMember<T>([&](auto member, const char *) {
        using F = MemberType<decltype(member)>;
        if constexpr (std::is_arithmetic_v<F>)
            same = same && src.*member == dst.*member;
        else if constexpr (std::is_pointer_v<F>)
            same = same && faithfulPtr(src.*member, dst.*member);
        else
            same = same && faithful(src.*member, dst.*member);
    });
    return same;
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
    return withArmOf(src.type, [&](auto member) {
        if constexpr (std::is_same_v<decltype(member), NoArm>) {
            return zeroBytes(dst.value.bytes, 8);
        } else {
            using A = MemberType<decltype(member)>;
            if constexpr (std::is_pointer_v<A>)
                return faithfulPtr(src.value.*member, dst.value.*member);
            else  // a number's own bytes; the rest of the area stays zero
                return std::memcmp(src.value.bytes, dst.value.bytes, sizeof(A)) == 0 &&
                       zeroBytes(dst.value.bytes + sizeof(A), 8 - sizeof(A));
        }
    });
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
// A fixed record: what its fields own.
template <class T>
uint64_t blocks(const T &rec) {
    static_assert(hasFields<T>, "a fixed record");
    uint64_t n = 0;
    forEachField(rec, [&](const auto &f, const char *) {
        using F = std::remove_cv_t<std::remove_reference_t<decltype(f)>>;
        if constexpr (std::is_pointer_v<F>)
            n += blocksPtr(f);
        else if constexpr (!std::is_arithmetic_v<F>)
            n += blocks(f);
    });
    return n;
}
template <>
inline uint64_t blocks(const DmiString &s) { return s.size ? 1 : 0; }
template <>
inline uint64_t blocks(const DmiTimestamp &) { return 0; }
template <>
inline uint64_t blocks(const DmiDataUnion &u) {
    return withArm(u, [](const auto &arm) -> uint64_t {
        using A = std::remove_cv_t<std::remove_reference_t<decltype(arm)>>;
        if constexpr (std::is_pointer_v<A>)
            return blocksPtr(arm);
        else
            return 0;
    });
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
