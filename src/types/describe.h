// SPDX-License-Identifier: MIT
// What the generic code needs of every fixed record, derived from the one
// public table of its fields (tessrel_fields.hpp): the fields it owns, in
// the order its clear releases them, and the steps of its copy, in the order
// the copy makes them (declaration order but for two records). The lists
// need no entry: their element type says it all. The two real exceptions
// follow.
#pragma once

#include "tessrel_fields.hpp"
#include "types/leaf.h"

namespace tessrel::detail {

// Owned: the owning fields of the public table (tessrel_fields.hpp), in
// declaration order, which is the order every clear releases them in.
template <class Kept, auto... Rest>
struct OwnedOf {
    using type = Kept;
};
template <auto... Kept, auto M, auto... Rest>
struct OwnedOf<Fields<Kept...>, M, Rest...>
    : OwnedOf<std::conditional_t<Field<M>::kind == FieldKind::number, Fields<Kept...>, Fields<Kept..., M>>,
              Rest...> {};

template <class List>
struct FromTable;
template <auto... M>
struct FromTable<const FieldList<M...>> {
    using Owned = typename OwnedOf<Fields<>, M...>::type;
    using All = Fields<M...>;
};

// Copy: every field, in declaration order, unless the copy makes them in
// another order (below), which must still name each field once.
template <class T>
struct CopyOrder {
    using type = typename FromTable<decltype(RecordFields<T>::list)>::All;
};

template <auto M, auto... In>
inline constexpr int timesIn = (0 + ... + int(std::is_same_v<Fields<M>, Fields<In>>));
template <class Order, class All>
inline constexpr bool isPermutation = false;
template <auto... O, auto... A>
inline constexpr bool isPermutation<Fields<O...>, Fields<A...>> =
    sizeof...(O) == sizeof...(A) && ((timesIn<O, A...> == 1 && timesIn<O, O...> == 1) && ...);

template <class T>
struct Desc {
    using Owned = typename FromTable<decltype(RecordFields<T>::list)>::Owned;
    using Copy = typename CopyOrder<T>::type;
    static_assert(isPermutation<Copy, typename FromTable<decltype(RecordFields<T>::list)>::All>,
                  "a copy order names every field of the record once");
};

// The value before the name, against the field order.
template <>
struct CopyOrder<DmiEnumInfo> {
    using type = Fields<&DmiEnumInfo::value, &DmiEnumInfo::name>;
};

// The identifiers before the key values, and the ids before the key list.
template <>
struct CopyOrder<DmiRowRequest> {
    using R = DmiRowRequest;
    using type = Fields<&R::compId, &R::groupId, &R::requestMode, &R::ids, &R::keyList>;
};

// Exception: a cleared attribute value keeps its id, and the clear reports
// what the union's clear reported.
template <>
struct Ops<DmiAttributeData> : RecordOps<DmiAttributeData> {
    template <class H>
    static DmiStatus clear(DmiAttributeData *rec, H dsc) noexcept {
        return Ops<DmiDataUnion>::clear(&rec->data, dsc);
    }
};

// A text, measured up to its first zero byte only when its field is made:
// a text after a failed field is never read. A counted string's body is
// never read past its `size` bytes.
struct Text {
    const char *bytes;
    bool counted;
    uint32_t size;
    uint64_t length() const noexcept {
        if (!counted) return std::strlen(bytes);
        const void *zero = std::memchr(bytes, 0, size);
        return zero ? uint64_t(static_cast<const char *>(zero) - bytes) : size;
    }
};

// The strings of a node address are the fields of its table, in its order:
// its constructor makes them in that order and its duplicate rebuilds each
// one from the same field of the source, so neither restates them. The
// order is the one DmiNewNodeAddress takes its texts in.
using NodeTexts = FromTable<decltype(RecordFields<DmiNodeAddress>::list)>::All;
inline constexpr std::size_t kNodeTexts = RecordFields<DmiNodeAddress>::list.size;
static_assert(std::is_same_v<NodeTexts, Fields<&DmiNodeAddress::address, &DmiNodeAddress::rpc,
                                               &DmiNodeAddress::transport>>,
              "DmiNewNodeAddress takes (address, rpc, transport): the table must say the same");

// Exception: a node address is made from texts, not empty, and its
// duplicate rebuilds each string as text instead of copying it.
template <>
struct Ops<DmiNodeAddress> : RecordOps<DmiNodeAddress> {
    // Fields in table order; a null text leaves its field null. The first
    // string that cannot be made ends the sequence.
    template <class H>
    static DmiNodeAddress *make(const Text (&texts)[kNodeTexts], H dsc, DmiStatus *status) noexcept {
        DmiStatus st = DmiErrNone;
        auto *rec = RecordOps<DmiNodeAddress>::make(dsc, &st);
        if (rec) {
            makeStrings(rec, texts, dsc, &st, NodeTexts{});
            if (st != DmiErrNone) {
                destroy(rec, dsc);
                rec = nullptr;
            }
        }
        if (status) *status = st;
        return rec;
    }
    static Text textOf(const DmiString *str) noexcept {
        if (!str || !str->body) return {nullptr, false, 0};
        return {str->body, true, str->size};
    }
    template <class H>
    static DmiNodeAddress *makeFor(const DmiNodeAddress *src, H dsc, DmiStatus *status) noexcept {
        Text texts[kNodeTexts];
        textsOf(src, texts, NodeTexts{});
        return make(texts, dsc, status);
    }
    template <class H>
    static DmiStatus fill(DmiNodeAddress *, const DmiNodeAddress *, H) noexcept { return DmiErrNone; }
    template <class H>
    static DmiStatus dup(DmiNodeAddress **result, const DmiNodeAddress *src, H dsc) noexcept {
        return detail::dup(result, src, dsc);
    }

private:
    // One string per text, left to right; false ends the fold at the first
    // one that could not be made.
    template <class H>
    static bool makeString(DmiString *&field, const Text &text, H dsc, DmiStatus *st) noexcept {
        if (!text.bytes) return true;
        const uint64_t length = text.length();
        field = newString(text.bytes, length, length + 1, dsc, st);
        return field != nullptr;
    }
    template <auto... M, class H>
    static void makeStrings(DmiNodeAddress *rec, const Text (&texts)[kNodeTexts], H dsc, DmiStatus *st,
                            Fields<M...>) noexcept {
        std::size_t i = 0;
        static_cast<void>((makeString(rec->*M, texts[i++], dsc, st) && ...));
    }
    template <auto... M>
    static void textsOf(const DmiNodeAddress *src, Text (&texts)[kNodeTexts], Fields<M...>) noexcept {
        std::size_t i = 0;
        ((texts[i++] = textOf(src->*M)), ...);
    }
};

}  // namespace tessrel::detail
