// SPDX-License-Identifier: MIT
// tessrel_fields.hpp - the one description of the fields of every fixed
// record: each field's member pointer and name, in declaration order, and
// its kind. The library's own generic code (release and copy), the tree
// tools of tessrel_tree.hpp and the project's tests all walk this table, so
// no second list of fields can drift from it.
//
//   tessrel::RecordFields<T>::list   the fields of fixed record T
//   tessrel::forEachField(rec, fn)   fn(field, name) for each, in order
//   tessrel::forEachMember<T>(fn)    fn(member pointer, name) for each
//   tessrel::fieldKind<F>()          what a field of C type F holds
//   tessrel::isList<T>, hasFields<T> the shape of a record type
//   tessrel::ListElement<L>          the element type of counted list L
//   tessrel::MemberType<M>           the field type of member pointer type M
//   TESSREL_RECORD_TYPES(...)        every record type, by shape (below)
//   TESSREL_UNION_ARMS(ARM)          every arm of DmiDataUnion (below)
//   tessrel::kUnionArms              the same as a table: code, member name
//   tessrel::withArmOf(code, fn)     fn(member pointer) of a code's arm
//   tessrel::withArm(u, fn)          fn(member) of the arm u.type selects
//
// Every table is checked at compile time against its record: it names as
// many fields as the record has, in ascending offsets, so a field left out
// (or listed twice) does not compile.
//
// C++17, header-only; needs nothing but tessrel.h and the standard headers.
#ifndef TESSREL_FIELDS_HPP
#define TESSREL_FIELDS_HPP

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "tessrel.h"

/**
 * Every record type of tessrel.h, once, in the order of its exports, by
 * shape: an X-macro for code that names each type (the C++ headers, the
 * library's own instantiations, the project's tests). Each argument is a
 * macro applied to the type's name without its `Dmi` prefix:
 *   - LEAF: Timestamp, String (also DmiOctetString), DataUnion;
 *   - FIXED: the fixed records made empty by DmiNew...(dsc, status);
 *   - NUMBERS: the counted lists of plain 32-bit numbers;
 *   - LIST: the counted lists whose elements own blocks;
 *   - NODE: NodeAddress, made from three texts.
 * TESSREL_NO_TYPE skips a shape. A preprocessor list of this header only:
 * it adds no function and no export.
 * @code
 * #define NAME(T) "Dmi" #T,
 * const char *fixed[] = {TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, NAME, TESSREL_NO_TYPE, TESSREL_NO_TYPE, NAME)};
 * @endcode
 */
#define TESSREL_RECORD_TYPES(LEAF, FIXED, NUMBERS, LIST, NODE)                                                 \
    LEAF(Timestamp) LEAF(String) LEAF(DataUnion)                                                               \
    FIXED(EnumInfo) FIXED(AttributeInfo) FIXED(AttributeData) FIXED(GroupInfo) FIXED(ComponentInfo)            \
    FIXED(FileDataInfo) FIXED(ClassNameInfo) FIXED(RowRequest) FIXED(RowData)                                  \
    NUMBERS(AttributeIds) LIST(AttributeValues) LIST(EnumList) LIST(AttributeList) LIST(GroupList)             \
    LIST(ComponentList) LIST(FileDataList) LIST(ClassNameList) LIST(StringList) NUMBERS(FileTypeList)          \
    LIST(MultiRowRequest) LIST(MultiRowData)                                                                   \
    NODE(NodeAddress)
/** Skips a shape of TESSREL_RECORD_TYPES. */
#define TESSREL_NO_TYPE(Name)

namespace tessrel {

/// What a field holds, from its C type alone.
enum class FieldKind {
    number,  // a number, copied by value
    string,  // an owned DmiString * (a text or an octet string), or null
    list,    // an owned counted list, or null
    value,   // a DmiDataUnion held inside the record
};

/// The kind of a field of C type F.
template <class F>
constexpr FieldKind fieldKind() noexcept {
    if constexpr (std::is_arithmetic_v<F>) {
        return FieldKind::number;
    } else if constexpr (std::is_same_v<F, DmiString *>) {
        return FieldKind::string;
    } else if constexpr (std::is_same_v<F, DmiDataUnion>) {
        return FieldKind::value;
    } else {
        static_assert(std::is_pointer_v<F>, "a record field is a number, a string, a list or a typed value");
        return FieldKind::list;
    }
}

/// A counted list: `count` elements at `list`. The one test of that shape,
/// for the library, its companions, the C++ headers and the tests.
template <class T, class = void>
struct IsList : std::false_type {};
template <class T>
struct IsList<T, std::void_t<decltype(T::count), decltype(T::list)>> : std::true_type {};
template <class T>
inline constexpr bool isList = IsList<T>::value;
/// The element type of counted list L.
template <class L>
using ListElement = std::remove_pointer_t<decltype(L::list)>;

namespace detail {
template <class M>
struct MemberTraits;
template <class R, class F>
struct MemberTraits<F R::*> {
    using Record = R;
    using Type = F;
};
}  // namespace detail

/// The C type of the field that a member pointer of type M names.
template <class M>
using MemberType = typename detail::MemberTraits<M>::Type;

/// One field: its member pointer (in the type), its name and offset.
template <auto Member>
struct Field {
    using Record = typename detail::MemberTraits<decltype(Member)>::Record; ///< the record holding the field
    using Type = typename detail::MemberTraits<decltype(Member)>::Type;     ///< the field's C type
    static constexpr auto member = Member;
    static constexpr FieldKind kind = fieldKind<Type>();
    const char *name;
    std::size_t offset;
};

/// The fields of one record, in declaration order.
template <auto... Members>
struct FieldList {
    static constexpr std::size_t size = sizeof...(Members);
    const char *names[sizeof...(Members)];
    std::size_t offsets[sizeof...(Members)];
};

/// The FieldList of these fields, in declaration order.
template <auto... Members>
constexpr FieldList<Members...> fieldList(Field<Members>... fields) noexcept {
    return {{fields.name...}, {fields.offset...}};
}

/// The table of a fixed record; there is none for lists and leaves.
template <class T>
struct RecordFields;

/// Whether record T has a field table (hasFields<T>).
template <class T, class = void>
struct HasFields : std::false_type {};
template <class T>
struct HasFields<T, std::void_t<decltype(RecordFields<T>::list)>> : std::true_type {};
template <class T>
inline constexpr bool hasFields = HasFields<T>::value;

namespace detail {

// The number of fields of an aggregate: the most initialisers it takes.
struct AnyField {
    template <class U>
    constexpr operator U() const noexcept {
        return U{};
    }
};
template <class T, class Seq, class = void>
struct Takes : std::false_type {};
template <class T, std::size_t... I>
struct Takes<T, std::index_sequence<I...>, std::void_t<decltype(T{(void(I), AnyField{})...})>> : std::true_type {};
template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() noexcept {
    if constexpr (Takes<T, std::make_index_sequence<N + 1>>::value)
        return memberCount<T, N + 1>();
    else
        return N;
}

// Every field of T once, in declaration order: as many as T has, at
// strictly ascending offsets.
template <class T, auto... M>
constexpr bool describesAll(const FieldList<M...> &fields) noexcept {
    if (sizeof...(M) != memberCount<T>()) return false;
    for (std::size_t i = 1; i < sizeof...(M); ++i)
        if (fields.offsets[i] <= fields.offsets[i - 1]) return false;
    return true;
}

template <class Fn, auto... M>
constexpr void forEach(const FieldList<M...> &fields, Fn &fn) {
    std::size_t i = 0;
    ((fn(M, fields.names[i]), ++i), ...);
}

}  // namespace detail

/// fn(member, name) for every field of fixed record T, in declaration order;
/// `member` is the field's member pointer (rec.*member is the field).
template <class T, class Fn>
constexpr void forEachMember(Fn &&fn) {
    detail::forEach(RecordFields<T>::list, fn);
}

/// fn(field, name) for every field of a fixed record, in declaration order;
/// the field is const when `rec` is.
template <class T, class Fn>
constexpr void forEachField(T &rec, Fn &&fn) {
    forEachMember<std::remove_const_t<T>>([&](auto member, const char *name) { fn(rec.*member, name); });
}

#define TESSREL_FIELD_(f) ::tessrel::Field<&Rec::f>{#f, offsetof(Rec, f)}
#define TESSREL_FIELDS_(T, ...)                                                   \
    template <>                                                                   \
    struct RecordFields<T> {                                                      \
        using Rec = T;                                                            \
        static constexpr auto list = ::tessrel::fieldList(__VA_ARGS__);           \
    };                                                                            \
    static_assert(::tessrel::detail::describesAll<T>(RecordFields<T>::list),      \
                  "the field table of " #T " must name each of its fields once, " \
                  "in declaration order")
TESSREL_FIELDS_(DmiEnumInfo, TESSREL_FIELD_(name), TESSREL_FIELD_(value));
TESSREL_FIELDS_(DmiAttributeInfo, TESSREL_FIELD_(id), TESSREL_FIELD_(name), TESSREL_FIELD_(pragma), TESSREL_FIELD_(description), TESSREL_FIELD_(storage), TESSREL_FIELD_(access), TESSREL_FIELD_(type),
                TESSREL_FIELD_(maxSize), TESSREL_FIELD_(enumList));
TESSREL_FIELDS_(DmiAttributeData, TESSREL_FIELD_(id), TESSREL_FIELD_(data));
TESSREL_FIELDS_(DmiGroupInfo, TESSREL_FIELD_(id), TESSREL_FIELD_(name), TESSREL_FIELD_(pragma), TESSREL_FIELD_(className), TESSREL_FIELD_(description), TESSREL_FIELD_(keyList));
TESSREL_FIELDS_(DmiComponentInfo, TESSREL_FIELD_(id), TESSREL_FIELD_(name), TESSREL_FIELD_(pragma), TESSREL_FIELD_(description), TESSREL_FIELD_(exactMatch));
TESSREL_FIELDS_(DmiFileDataInfo, TESSREL_FIELD_(fileType), TESSREL_FIELD_(fileData));
TESSREL_FIELDS_(DmiClassNameInfo, TESSREL_FIELD_(id), TESSREL_FIELD_(className));
TESSREL_FIELDS_(DmiRowRequest, TESSREL_FIELD_(compId), TESSREL_FIELD_(groupId), TESSREL_FIELD_(requestMode), TESSREL_FIELD_(keyList), TESSREL_FIELD_(ids));
TESSREL_FIELDS_(DmiRowData, TESSREL_FIELD_(compId), TESSREL_FIELD_(groupId), TESSREL_FIELD_(className), TESSREL_FIELD_(keyList), TESSREL_FIELD_(values));
TESSREL_FIELDS_(DmiNodeAddress, TESSREL_FIELD_(address), TESSREL_FIELD_(rpc), TESSREL_FIELD_(transport));
#undef TESSREL_FIELDS_
#undef TESSREL_FIELD_

// A table for every fixed record of the list, and none for the others.
#define TESSREL_FIELDS_TABLED_(Name) \
    static_assert(hasFields<Dmi##Name>, "a record type of TESSREL_RECORD_TYPES without its field table: Dmi" #Name);
#define TESSREL_FIELDS_UNTABLED_(Name) \
    static_assert(!hasFields<Dmi##Name>, "Dmi" #Name " is not a fixed record: it has no field table");
TESSREL_RECORD_TYPES(TESSREL_FIELDS_UNTABLED_, TESSREL_FIELDS_TABLED_, TESSREL_FIELDS_UNTABLED_,
                     TESSREL_FIELDS_UNTABLED_, TESSREL_FIELDS_TABLED_)
#undef TESSREL_FIELDS_TABLED_
#undef TESSREL_FIELDS_UNTABLED_

// ------------------------------------------------------- the union's arms

/// The type of DmiDataUnion's value area.
using DataValue = decltype(DmiDataUnion::value);

/**
 * Every arm of DmiDataUnion, once: ARM(code, C type, member), the member of
 * `value` that holds a value of that type code, as tessrel.h declares it.
 * Every other code has no arm: its value area holds nothing. The library's
 * clear and copy, the wire form and its description tessrel.x, and the
 * project's tests all read the arms from here (withArm, kUnionArms).
 */
#define TESSREL_UNION_ARMS(ARM)                                                                              \
    ARM(DMI_TYPE_COUNTER, uint32_t, counter) ARM(DMI_TYPE_COUNTER64, uint64_t, counter64)                    \
    ARM(DMI_TYPE_GAUGE, uint32_t, gauge) ARM(DMI_TYPE_INTEGER, int32_t, integer)                             \
    ARM(DMI_TYPE_INTEGER64, int64_t, integer64) ARM(DMI_TYPE_OCTETSTRING, DmiOctetString *, octetString)     \
    ARM(DMI_TYPE_STRING, DmiString *, string) ARM(DMI_TYPE_DATE, DmiTimestamp *, date)

/// One arm: its type code, the C type of its member as declared, and the
/// member's name.
struct UnionArm {
    std::uint32_t code;
    const char *type;
    const char *member;
};
#define TESSREL_UNION_ARM_ENTRY_(code, T, member) {code, #T, #member},
/// The arms in the order of their codes.
inline constexpr UnionArm kUnionArms[] = {TESSREL_UNION_ARMS(TESSREL_UNION_ARM_ENTRY_)};
#undef TESSREL_UNION_ARM_ENTRY_
#define TESSREL_UNION_ARM_TYPE_(code, T, member)                                          \
    static_assert(std::is_same_v<decltype(DataValue::member), T>, "the arm of " #code \
                                                                  " is declared " #T);
TESSREL_UNION_ARMS(TESSREL_UNION_ARM_TYPE_)
#undef TESSREL_UNION_ARM_TYPE_

/// What withArmOf and withArm hand to their function for a code without an arm.
struct NoArm {};

/// @cond
// The arms' walk is inline wherever it is used, as the switch it replaces
// was: the library's copy of a union is in the duplicate's hot path.
#if defined(__GNUC__)
#  define TESSREL_FIELDS_INLINE_ __attribute__((always_inline)) inline
#  define TESSREL_FIELDS_LAMBDA_INLINE_ __attribute__((always_inline))
#else
#  define TESSREL_FIELDS_INLINE_ inline
#  define TESSREL_FIELDS_LAMBDA_INLINE_
#endif
/// @endcond

/// fn(&DataValue::member) for the arm of `code`, or fn(NoArm{}) for a code
/// without one; returns what fn returns (the same type for every arm).
template <class Fn>
TESSREL_FIELDS_INLINE_ constexpr decltype(auto) withArmOf(std::uint32_t code, Fn &&fn) {
    switch (code) {
#define TESSREL_UNION_ARM_CASE_(code, T, member) \
    case code: return fn(&DataValue::member);
        TESSREL_UNION_ARMS(TESSREL_UNION_ARM_CASE_)
#undef TESSREL_UNION_ARM_CASE_
    default: return fn(NoArm{});
    }
}

/// fn(member) with the member of `u` that u.type selects (const when u
/// is), or fn(NoArm) for a code without an arm; returns what fn returns.
template <class Union, class Fn>
TESSREL_FIELDS_INLINE_ constexpr decltype(auto) withArm(Union &u, Fn &&fn) {
    return withArmOf(u.type, [&](auto member) TESSREL_FIELDS_LAMBDA_INLINE_ -> decltype(auto) {
        if constexpr (std::is_same_v<decltype(member), NoArm>) {
            return fn(member);
        } else {
            return fn(u.value.*member);
        }
    });
}

}  // namespace tessrel

#endif  // TESSREL_FIELDS_HPP
