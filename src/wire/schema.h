// SPDX-License-Identifier: MIT
// The facts of the wire form that the field table does not hold: each
// type's name and constructor, the arms of the data union, and the fewest
// bytes each record takes on the wire. The codec (codec.cpp) and the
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

// What an arm of the union carries.
enum class Arm : uint8_t { none, u32, i32, u64, i64, octets, text, date };

struct UnionArm {
    uint32_t code;
    Arm arm;
    const char *member;  // its name in tessrel.x ("string" is a keyword there)
};
inline constexpr UnionArm kUnionArms[] = {
    {DMI_TYPE_COUNTER, Arm::u32, "counter"},         {DMI_TYPE_COUNTER64, Arm::u64, "counter64"},
    {DMI_TYPE_GAUGE, Arm::u32, "gauge"},             {DMI_TYPE_INTEGER, Arm::i32, "integer"},
    {DMI_TYPE_INTEGER64, Arm::i64, "integer64"},     {DMI_TYPE_OCTETSTRING, Arm::octets, "octetString"},
    {DMI_TYPE_STRING, Arm::text, "text"},            {DMI_TYPE_DATE, Arm::date, "date"},
};

// The arm of each code up to the highest with one; every other code has none.
struct ArmTable {
    static constexpr uint32_t kCodes = DMI_TYPE_DATE + 1;
    Arm arms[kCodes] = {};
    constexpr ArmTable() {
        for (const UnionArm &a : kUnionArms) arms[a.code] = a.arm;
    }
    constexpr Arm operator[](uint32_t code) const { return code < kCodes ? arms[code] : Arm::none; }
};
inline constexpr ArmTable kArmOf{};

// Calls `f` with the member of `u` that its code's arm carries (a number,
// or the pointer to an optional part) and returns what it returns; true for
// a code without an arm. The one place that pairs arms with members, for
// both directions of the codec. Inline in both: called, it doubles the
// cost of an encode.
template <class Union, class F>
[[gnu::always_inline]] inline bool withArm(Union &u, F &&f) noexcept {
    switch (kArmOf[u.type]) {
    case Arm::u32: return f(u.value.counter);
    case Arm::i32: return f(u.value.integer);
    case Arm::u64: return f(u.value.counter64);
    case Arm::i64: return f(u.value.integer64);
    case Arm::octets: return f(u.value.octetString);
    case Arm::text: return f(u.value.string);
    case Arm::date: return f(u.value.date);
    case Arm::none: return true;
    }
    return true;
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
