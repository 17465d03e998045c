// SPDX-License-Identifier: MIT
// tessrel_text.hpp - the text form of record trees, written to any sink:
// the one printer behind tessrel_tree.hpp's tessrel::print and
// tessrel_wire's C printer (DmiWirePrint).
//
//   tessrel::TextPrinter<Sink>(sink).ptr(tree)   the text form of a tree
//
// A Sink is any object with put(const char *chars, std::size_t n). The
// printer itself allocates nothing, throws nothing of its own and uses no
// stream, so that a library built without the C++ runtime can use it; what
// the sink does with the characters is its own affair.
//
// C++17, header-only; needs tessrel.h and tessrel_fields.hpp.
#ifndef TESSREL_TEXT_HPP
#define TESSREL_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tessrel.h"
#include "tessrel_fields.hpp"

namespace tessrel {
namespace detail {

// Each type code's constant in tessrel.h and its short name in the text form.
struct TypeNames {
    const char *constant;
    const char *print;
};
inline const TypeNames *typeNames(uint32_t type) noexcept {
    static constexpr TypeNames names[] = {
        {"DMI_TYPE_NONE", "none"},           {"DMI_TYPE_COUNTER", "counter"},
        {"DMI_TYPE_COUNTER64", "counter64"}, {"DMI_TYPE_GAUGE", "gauge"},
        {"DMI_TYPE_RESERVED4", "reserved4"}, {"DMI_TYPE_INTEGER", "integer"},
        {"DMI_TYPE_INTEGER64", "integer64"}, {"DMI_TYPE_OCTETSTRING", "octetString"},
        {"DMI_TYPE_STRING", "string"},       {"DMI_TYPE_RESERVED9", "reserved9"},
        {"DMI_TYPE_RESERVED10", "reserved10"}, {"DMI_TYPE_DATE", "date"},
    };
    static_assert(sizeof names / sizeof names[0] == DMI_TYPE_DATE + 1, "a name for every type code");
    return type < sizeof names / sizeof names[0] ? &names[type] : nullptr;
}
inline const char *typeName(uint32_t type) noexcept {
    const TypeNames *n = typeNames(type);
    return n ? n->print : nullptr;
}

// The name of each record type in the text form.
template <class T>
struct TextName;
#define TESSREL_TEXT_NAME_(Name)                          \
    template <>                                           \
    struct TextName<Dmi##Name> {                          \
        static constexpr const char *name = "Dmi" #Name; \
    };
TESSREL_RECORD_TYPES(TESSREL_TEXT_NAME_, TESSREL_TEXT_NAME_, TESSREL_TEXT_NAME_, TESSREL_TEXT_NAME_,
                     TESSREL_TEXT_NAME_)
#undef TESSREL_TEXT_NAME_

inline bool printable(unsigned char c) noexcept { return c >= 0x20 && c < 0x7F; }

}  // namespace detail

/// Writes the text form of a tree to a sink (put(chars, n)): one field a
/// line, two spaces of indent a level, no newline after the last line.
template <class Sink>
class TextPrinter {
public:
    explicit TextPrinter(Sink &sink) noexcept : sink_(sink) {}

    /// A tree or "null".
    template <class T>
    void ptr(const T *p) {
        if (!p) return text("null");
        value(*p);
    }

    /// A string: "text", u"text", or bytes[size] and its bytes in hex.
    void value(const DmiString &s) {
        if (s.size && !s.body) {
            text("bytes[");
            number(s.size);
            return text("] null");
        }
        bytes(reinterpret_cast<const unsigned char *>(s.body), s.size);
    }
    /// A timestamp: its text before the zero padding, or its 28 bytes.
    void value(const DmiTimestamp &ts) {
        auto *b = reinterpret_cast<const unsigned char *>(ts.text);
        std::size_t n = sizeof ts.text;
        while (n && b[n - 1] == 0) --n;  // the zero padding after a shorter text
        bool isText = true;
        for (std::size_t i = 0; isText && i < n; ++i) isText = detail::printable(b[i]);
        if (isText)
            quoted("", b, n, 1);
        else
            hex(b, sizeof ts.text);
    }
    /// A typed value: its type's short name (or "type N"), then its value.
    void value(const DmiDataUnion &u) {
        const char *name = detail::typeName(u.type);
        if (name) {
            text(name);
        } else {
            text("type ");
            number(u.type);
        }
        switch (u.type) {
        case DMI_TYPE_COUNTER: return spaced(u.value.counter);
        case DMI_TYPE_GAUGE: return spaced(u.value.gauge);
        case DMI_TYPE_INTEGER: return spaced(u.value.integer);
        case DMI_TYPE_COUNTER64: return spaced(u.value.counter64);
        case DMI_TYPE_INTEGER64: return spaced(u.value.integer64);
        case DMI_TYPE_OCTETSTRING:
        case DMI_TYPE_STRING:
            text(" ");
            return ptr(u.value.string);
        case DMI_TYPE_DATE:
            text(" ");
            return ptr(u.value.date);
        default: return;
        }
    }
    /// A number, a list or a record.
    template <class T>
    void value(const T &v) {
        if constexpr (std::is_pointer_v<T>) {
            ptr(v);
        } else if constexpr (std::is_arithmetic_v<T>) {
            number(v);
        } else if constexpr (isList<T>) {
            text(detail::TextName<T>::name);
            text(" [");
            number(v.count);
            text("]");
            if (!v.list) return text(" no array");
            if (v.count == 0) return text(" {}");
            open();
            for (uint32_t i = 0; i < v.count; ++i) {
                line();
                text("[");
                number(i);
                text("]: ");
                value(v.list[i]);
            }
            close();
        } else {
            static_assert(hasFields<T>, "tessrel::TextPrinter prints record trees of tessrel.h");
            text(detail::TextName<T>::name);
            open();
            forEachField(v, [&](const auto &field, const char *name) {
                line();
                text(name);
                text(": ");
                value(field);
            });
            close();
        }
    }

private:
    void text(const char *s) {
        std::size_t n = 0;
        while (s[n]) ++n;
        sink_.put(s, n);
    }
    // A number in decimal, as a stream shows it (uint8_t as a number too).
    template <class N>
    void number(N v) {
        char digits[24];
        char *end = digits + sizeof digits;
        char *p = end;
        bool negative = false;
        uint64_t m = 0;
        if constexpr (std::is_signed_v<N>) {
            negative = v < 0;
            // The magnitude without overflow: -(v + 1) + 1 for the most negative.
            m = negative ? uint64_t(-(int64_t(v) + 1)) + 1 : uint64_t(v);
        } else {
            m = v;
        }
        do {
            *--p = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m);
        if (negative) *--p = '-';
        sink_.put(p, static_cast<std::size_t>(end - p));
    }
    template <class N>
    void spaced(N v) {
        text(" ");
        number(v);
    }
    void quoted(const char *prefix, const unsigned char *chars, std::size_t n, std::size_t stride) {
        text(prefix);
        text("\"");
        for (std::size_t i = 0; i < n; i += stride) {
            const char c = static_cast<char>(chars[i]);
            if (c == '"' || c == '\\') text("\\");
            sink_.put(&c, 1);
        }
        text("\"");
    }
    void hex(const unsigned char *b, std::size_t n) {
        static constexpr char digits[] = "0123456789abcdef";
        text("bytes[");
        number(n);
        text("]");
        for (std::size_t i = 0; i < n; ++i) {
            const char pair[3] = {' ', digits[b[i] >> 4], digits[b[i] & 15]};
            sink_.put(pair, 3);
        }
    }
    // "text" (printable ASCII and one terminating zero byte), u"text" (the
    // same in 16-bit characters) or bytes[n] in hex.
    void bytes(const unsigned char *b, std::size_t n) {
        bool isText = n >= 1 && b[n - 1] == 0;
        for (std::size_t i = 0; isText && i + 1 < n; ++i) isText = detail::printable(b[i]);
        if (isText) return quoted("", b, n - 1, 1);
        bool wide = n >= 2 && n % 2 == 0 && b[n - 2] == 0 && b[n - 1] == 0;
        for (std::size_t i = 0; wide && i + 2 < n; i += 2) wide = detail::printable(b[i]) && b[i + 1] == 0;
        if (wide) return quoted("u", b, n - 2, 2);
        hex(b, n);
    }
    void open() {
        text(" {");
        ++depth_;
    }
    void close() {
        --depth_;
        line();
        text("}");
    }
    void line() {
        text("\n");
        for (int i = 0; i < depth_; ++i) text("  ");
    }

    Sink &sink_;
    int depth_ = 0;
};

}  // namespace tessrel

#endif  // TESSREL_TEXT_HPP
