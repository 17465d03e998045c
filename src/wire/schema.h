// SPDX-License-Identifier: MIT
// The facts of the wire form that the field table does not hold: each
// type's name and constructor, and the fewest bytes each record takes on
// the wire; and the codec's way to the union's arms. The codec (codec.cpp) and the
// generator of tessrel.x (xdrgen.cpp) both read them from here, so the
// description and the code cannot disagree.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "tessrel.h"
#include "tessrel_fields.hpp"

namespace tessrel::detail::wire {

// ------------------------------------------------------------ the types

// Each type's name and the constructor that makes it empty (lists: with
// `count` zero-filled elements), and its release.
template <class T>
struct Type;
#define TESSREL_WIRE_TYPE_(Name, params, args)                                                              \
    template <>                                                                                             \
    struct Type<Dmi##Name> {                                                                                \
        static constexpr const char *name = "Dmi" #Name;                                                    \
        static Dmi##Name *make params noexcept { return DmiNew##Name args; }                                \
        static DmiStatus release(Dmi##Name *p, DmiMemDsc *dsc) noexcept { return DmiFree##Name(p, dsc); }   \
    };
#define TESSREL_WIRE_FIXED_(Name) TESSREL_WIRE_TYPE_(Name, (uint32_t, DmiMemDsc * d, DmiStatus * s), (d, s))
#define TESSREL_WIRE_LIST_(Name) TESSREL_WIRE_TYPE_(Name, (uint32_t n, DmiMemDsc * d, DmiStatus * s), (n, d, s))
#define TESSREL_WIRE_NODE_(Name) \
    TESSREL_WIRE_TYPE_(Name, (uint32_t, DmiMemDsc * d, DmiStatus * s), (nullptr, nullptr, nullptr, d, s))
// A string is made with its bytes (DmiNewOctetString), never empty first.
#define TESSREL_WIRE_LEAF_(Name) TESSREL_WIRE_LEAF_##Name
#define TESSREL_WIRE_LEAF_Timestamp TESSREL_WIRE_FIXED_(Timestamp)
#define TESSREL_WIRE_LEAF_DataUnion TESSREL_WIRE_FIXED_(DataUnion)
#define TESSREL_WIRE_LEAF_String                                                                          \
    template <>                                                                                           \
    struct Type<DmiString> {                                                                              \
        static constexpr const char *name = "DmiString";                                                  \
        static DmiStatus release(DmiString *p, DmiMemDsc *dsc) noexcept { return DmiFreeString(p, dsc); } \
    };
TESSREL_RECORD_TYPES(TESSREL_WIRE_LEAF_, TESSREL_WIRE_FIXED_, TESSREL_WIRE_LIST_, TESSREL_WIRE_LIST_,
                     TESSREL_WIRE_NODE_)
#undef TESSREL_WIRE_LEAF_String
#undef TESSREL_WIRE_LEAF_DataUnion
#undef TESSREL_WIRE_LEAF_Timestamp
#undef TESSREL_WIRE_LEAF_
#undef TESSREL_WIRE_NODE_
#undef TESSREL_WIRE_LIST_
#undef TESSREL_WIRE_FIXED_
#undef TESSREL_WIRE_TYPE_

// ------------------------------------------------------- the data union

// Calls `f` with the member of `u` that its code's arm carries (a number,
// or the pointer to an optional part) and returns what it returns; true for
// a code without an arm. The arms are tessrel_fields.hpp's one table, for
// both directions of the codec. Inline in both, this lambda too (left to
// the compiler, it is called): a call per union shows in the Wire_encode
// and Wire_decode rows of bench/wire_bench.cpp.
template <class Union, class F>
[[gnu::always_inline]] inline bool withArm(Union &u, F &&f) noexcept {
    return tessrel::withArm(u, [&](auto &arm) __attribute__((always_inline)) -> bool {
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<decltype(arm)>>, tessrel::NoArm>)
            return true;
        else
            return f(arm);
    });
}

// ----------------------------------------------------- sizes on the wire

// The fewest bytes a T takes as a field or element: what a count must be
// checked against before its list is made.
template <class T>
constexpr size_t minWire() noexcept {
    if constexpr (std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_same_v<T, DmiString> || isList<T> ||
                  std::is_same_v<T, DmiDataUnion>) {
        return 4;  // a number, a flag, a size, a count, a union's code
    } else if constexpr (std::is_same_v<T, DmiTimestamp>) {
        return sizeof(DmiTimestamp::text);
    } else {
        size_t n = 0;
        forEachMember<T>([&](auto member, const char *) {
            using F = MemberType<decltype(member)>;
            n += minWire<F>();
        });
        return n;
    }
}

}  // namespace tessrel::detail::wire
