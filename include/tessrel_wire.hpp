// SPDX-License-Identifier: MIT
// tessrel_wire.hpp - the XDR form of tessrel_wire.h for C++ programs.
//
//   tessrel::encode(tree)              the bytes, or the status
//   tessrel::decode<T>(bytes, where)   an owning handle and its status, as
//                                      tessrel::make and tessrel::dup give;
//                                      bytes a pointer and length, a vector
//                                      or (C++20) a span
//   tessrel::Wire<T>                   the C pair of type T, for generic code
//   tessrel::parse<T>(text, where)     a tree from its text form (what
//                                      tessrel::to_string prints), as decode
//
// C++17, header-only; needs tessrel_wire.h, tessrel.hpp, <string_view> and
// <vector>.
/**
 * @file tessrel_wire.hpp
 * Sending a tree and reading it back:
 * @code
 * auto [row, status] = tessrel::make<DmiRowData>();
 * row->compId = 7;
 * tessrel::Encoded sent = tessrel::encode(row);                     // sent.bytes, sent.status
 * auto got = tessrel::decode<DmiRowData>(sent.bytes);               // got.handle, got.status
 * bool same = got.ok() && got.handle->compId == 7;
 * @endcode
 */
#ifndef TESSREL_WIRE_HPP
#define TESSREL_WIRE_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>
#if __cplusplus >= 202002L && defined(__has_include)
#  if __has_include(<span>)
#    include <span>
#  endif
#endif
/** @def TESSREL_WIRE_HPP_SPAN
 * 1 where std::span exists (C++20): decode() then takes a span of bytes too. */
#if defined(__cpp_lib_span)
#  define TESSREL_WIRE_HPP_SPAN 1
#else
#  define TESSREL_WIRE_HPP_SPAN 0
#endif

#include "tessrel.hpp"
#include "tessrel_fields.hpp"
#include "tessrel_wire.h"

namespace tessrel {

/// The C functions of record type T (encode, decode) and its DMI_WIRE_...
/// number, for generic code.
template <class T>
struct Wire;
/// @cond
// (Made by macros, one specialisation per type: not for the reference.)
namespace detail {
template <std::uint32_t N>
struct WireNumber {
    static constexpr std::uint32_t number = N;
};
}  // namespace detail
#define TESSREL_WIRE_HPP_TYPE(Name, Number)                                                                \
    template <>                                                                                            \
    struct Wire<Dmi##Name> : detail::WireNumber<Number> {                                                  \
        static DmiStatus encode(const Dmi##Name *r, void *b, std::size_t c, std::size_t *n) noexcept {      \
            return DmiEncode##Name(r, b, c, n);                                                            \
        }                                                                                                  \
        static DmiStatus decode(Dmi##Name **r, const void *b, std::size_t n, std::size_t *u,               \
                                DmiMemDsc *d) noexcept {                                                   \
            return DmiDecode##Name(r, b, n, u, d);                                                         \
        }                                                                                                  \
    };
// Numbered as in tessrel_wire.h: DMI_WIRE_OCTET_STRING (2) is DmiString's
// form under its second name, the same C++ type as DmiString.
#define TESSREL_WIRE_HPP_NUMBER_Timestamp 0
#define TESSREL_WIRE_HPP_NUMBER_String 1
#define TESSREL_WIRE_HPP_NUMBER_DataUnion 3
#define TESSREL_WIRE_HPP_LEAF(Name) TESSREL_WIRE_HPP_TYPE(Name, TESSREL_WIRE_HPP_NUMBER_##Name)
#define TESSREL_WIRE_HPP_OTHER(Name) TESSREL_WIRE_HPP_TYPE(Name, detail::wireNumber("Dmi" #Name))
namespace detail {
// The number of a type that is not a leaf: its place in the list after the
// four leaf numbers, found by name at compile time.
constexpr bool sameName(const char *a, const char *b) noexcept {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}
#define TESSREL_WIRE_HPP_NAME(Name) "Dmi" #Name,
inline constexpr const char *kWireOthers[] = {TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_WIRE_HPP_NAME,
                                                                   TESSREL_WIRE_HPP_NAME, TESSREL_WIRE_HPP_NAME,
                                                                   TESSREL_WIRE_HPP_NAME)};
#undef TESSREL_WIRE_HPP_NAME
constexpr std::uint32_t wireNumber(const char *name) noexcept {
    std::uint32_t i = 0;
    while (!sameName(kWireOthers[i], name)) ++i;
    return 4 + i;
}
}  // namespace detail
TESSREL_RECORD_TYPES(TESSREL_WIRE_HPP_LEAF, TESSREL_WIRE_HPP_OTHER, TESSREL_WIRE_HPP_OTHER, TESSREL_WIRE_HPP_OTHER,
                     TESSREL_WIRE_HPP_OTHER)
#undef TESSREL_WIRE_HPP_OTHER
#undef TESSREL_WIRE_HPP_LEAF
#undef TESSREL_WIRE_HPP_NUMBER_DataUnion
#undef TESSREL_WIRE_HPP_NUMBER_String
#undef TESSREL_WIRE_HPP_NUMBER_Timestamp
#undef TESSREL_WIRE_HPP_TYPE
static_assert(Wire<DmiNodeAddress>::number == DMI_WIRE_NODE_ADDRESS && Wire<DmiEnumInfo>::number == DMI_WIRE_ENUM_INFO,
              "the numbers of tessrel_wire.h");
/// @endcond

/// An encoding: the bytes on success, else empty with the status.
struct Encoded {
    std::vector<std::uint8_t> bytes;
    DmiStatus status = DmiErrNone;
    bool ok() const noexcept { return status == DmiErrNone; }
};

/// The XDR form of a tree (must not be null), or the status of a tree that
/// has none (DmiWireErrNullList, DmiWireErrNullBody). A vector that cannot
/// be had is DmiErrOutOfMemory.
template <class T>
Encoded encode(const T *tree) noexcept {
    Encoded out;
    std::size_t length = 0;
    out.status = Wire<T>::encode(tree, nullptr, 0, &length);
    if (out.status != DmiWireErrNoRoom) return out;
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
    try {
        out.bytes.resize(length);
    } catch (...) {
        out.status = DmiErrOutOfMemory;
        return out;
    }
#else
    out.bytes.resize(length);
#endif
    out.status = Wire<T>::encode(tree, out.bytes.data(), length, &length);
    if (!out.ok()) out.bytes.clear();
    return out;
}
/// The XDR form of a handle's tree (must not be empty).
template <class T>
Encoded encode(const Handle<T> &tree) noexcept {
    return encode(tree.get());
}

/// A new tree from the first bytes of the input, made through `where` (an
/// owner, a descriptor or a handle, as for make); `used` (optional) receives
/// the bytes consumed, or on failure where the input was found wrong. On
/// failure the handle is empty and nothing it made is left.
template <class T>
Result<T> decode(const void *bytes, std::size_t length, DscRef where = {}, std::size_t *used = nullptr) noexcept {
    if (!where.dsc()) return detail::failed<T>(detail::kNoDescriptor);
    T *tree = nullptr;
    const DmiStatus status = Wire<T>::decode(&tree, bytes, length, used, where.dsc());
    return detail::made(tree, status, where);
}
/// decode() of the bytes a vector holds (what encode() gives).
template <class T>
Result<T> decode(const std::vector<std::uint8_t> &bytes, DscRef where = {}, std::size_t *used = nullptr) noexcept {
    return decode<T>(bytes.data(), bytes.size(), where, used);
}
#if TESSREL_WIRE_HPP_SPAN
/// decode() of the bytes a span views (a received buffer, a slice of one).
template <class T>
Result<T> decode(std::span<const std::uint8_t> bytes, DscRef where = {}, std::size_t *used = nullptr) noexcept {
    return decode<T>(bytes.data(), bytes.size(), where, used);
}
#endif

/// A new tree from its text form (DmiWireParse), made through `where` (an
/// owner, a descriptor or a handle, as for make); `fault` (optional)
/// receives where the text was found wrong, and `used` (optional) the bytes
/// read. On failure the handle is empty and nothing it made is left.
template <class T>
Result<T> parse(std::string_view text, DscRef where = {}, DmiWireTextFault *fault = nullptr,
                std::size_t *used = nullptr) noexcept {
    if (!where.dsc()) return detail::failed<T>(detail::kNoDescriptor);
    void *tree = nullptr;
    const DmiStatus status = DmiWireParse(Wire<T>::number, &tree, text.data(), text.size(), used, where.dsc(), fault);
    return detail::made(static_cast<T *>(tree), status, where);
}

}  // namespace tessrel

#endif  // TESSREL_WIRE_HPP
