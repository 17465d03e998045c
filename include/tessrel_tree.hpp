// SPDX-License-Identifier: MIT
// tessrel_tree.hpp - deep equality and a readable text form of record trees.
//
//   tessrel::equal(a, b)               two trees of one type mean the same
//   tessrel::describeDifference(a, b)  where they first differ, as a path,
//                                      and the two values there
//   tessrel::print(os, tree)           the text form, one field per line
//   tessrel::to_string(tree)           the same, as a std::string ending
//                                      with a newline
//   os << record, os << handle         the same through operator<<
//
// Equality compares what the records mean, never addresses: every number,
// each string's size and bytes (a string of size 0 equals any other of size
// 0), each list's count and elements in order, each typed value by its type
// (no bytes for the codes without a value, four for the 32-bit numbers, the
// owned string or timestamp deeply), and null against non-null as a
// difference. equal() allocates nothing.
//
// The text form is stable (it changes only with the records), and walks
// the same field table as the library (tessrel_fields.hpp). A string shows
// as "text" when it is printable ASCII and one terminating zero byte (what
// DmiNewString makes), as u"text" when it is that in 16-bit characters, and
// otherwise as bytes[size] and its bytes in hex. The library itself writes
// nothing anywhere; printing happens here, in the caller's stream. The
// printer is tessrel_text.hpp's, which tessrel_wire's C printer
// (DmiWirePrint) shares, and that library's parser reads the form back.
//
// C++17, header-only; needs tessrel.hpp and the standard streams.
/**
 * @file tessrel_tree.hpp
 * Comparing and printing a tree:
 * @code
 * auto [row, status] = tessrel::make<DmiRowData>();
 * if (status == DmiErrNone) {
 *     row->compId = 7;
 *     row.setString(row->className, "Vendor|Disk|1.0");
 *     auto copy = tessrel::dup(row);
 *     bool same = tessrel::equal(row.get(), copy.handle.get());          // true
 *     std::string where = tessrel::describeDifference(row.get(), copy.handle.get());  // empty
 *     std::string text = tessrel::to_string(row);  // "DmiRowData {\n  compId: 7\n..."
 *     (void)same;
 * }
 * @endcode
 */
#ifndef TESSREL_TREE_HPP
#define TESSREL_TREE_HPP

#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include "tessrel.hpp"
#include "tessrel_fields.hpp"
#include "tessrel_text.hpp"

namespace tessrel {
namespace detail {

// The bytes of a typed value that its type gives meaning to, and what it
// owns: 0 (no value), 4 or 8 bytes, or an owned string or timestamp.
enum class ValueShape { none, bytes4, bytes8, string, date };
inline ValueShape shapeOf(uint32_t type) noexcept {
    switch (type) {
    case DMI_TYPE_COUNTER:
    case DMI_TYPE_GAUGE:
    case DMI_TYPE_INTEGER: return ValueShape::bytes4;
    case DMI_TYPE_COUNTER64:
    case DMI_TYPE_INTEGER64: return ValueShape::bytes8;
    case DMI_TYPE_OCTETSTRING:
    case DMI_TYPE_STRING: return ValueShape::string;
    case DMI_TYPE_DATE: return ValueShape::date;
    default: return ValueShape::none;
    }
}

// The text form of a string, a timestamp and a typed value's number, as
// print() shows them: what a difference quotes of each side.
inline std::string shown(const DmiString &s);
inline std::string shown(const DmiTimestamp &ts);
inline std::string shown(const DmiDataUnion &u);  // its number

// Walks two trees in step. With `where`, the first difference is described
// there as a path and what differs; without it nothing is allocated.
class Comparer {
public:
    explicit Comparer(std::string *where) noexcept : where_(where) {}

    // The two roots, the path starting at the type's name.
    template <class T>
    bool root(const T *a, const T *b) {
        return step(Record<T>::name, [&] { return ptr(a, b); });
    }

    template <class T>
    bool ptr(const T *a, const T *b) {
        if (!a || !b) return a == b || differ(a ? "second is null" : "first is null");
        return value(*a, *b);
    }

    bool value(const DmiString &a, const DmiString &b) {
        if (a.size != b.size) return differ("size", a.size, b.size);
        if (a.size == 0) return true;
        if (!a.body || !b.body) return a.body == b.body || differ("one body is null");
        return std::memcmp(a.body, b.body, a.size) == 0 || differShown("body bytes", a, b);
    }
    bool value(const DmiTimestamp &a, const DmiTimestamp &b) {
        return std::memcmp(a.text, b.text, sizeof a.text) == 0 || differShown("timestamp bytes", a, b);
    }
    bool value(const DmiDataUnion &a, const DmiDataUnion &b) {
        if (a.type != b.type) return differType(a.type, b.type);
        switch (shapeOf(a.type)) {
        case ValueShape::bytes4:
            return std::memcmp(a.value.bytes, b.value.bytes, 4) == 0 ||
                   differShown("32-bit value", a, b);
        case ValueShape::bytes8:
            return std::memcmp(a.value.bytes, b.value.bytes, 8) == 0 ||
                   differShown("64-bit value", a, b);
        case ValueShape::string: return step("value", [&] { return ptr(a.value.string, b.value.string); });
        case ValueShape::date: return step("value", [&] { return ptr(a.value.date, b.value.date); });
        case ValueShape::none: break;
        }
        return true;
    }

    template <class T>
    bool value(const T &a, const T &b) {
        if constexpr (std::is_pointer_v<T>) {
            return ptr(a, b);
        } else if constexpr (std::is_arithmetic_v<T>) {
            return a == b || differ("value", a, b);
        } else if constexpr (isList<T>) {
            if (a.count != b.count) return differ("count", a.count, b.count);
            if (!a.list || !b.list) return a.list == b.list || differ("one array is null");
            for (uint32_t i = 0; i < a.count; ++i)
                if (!step(i, [&] { return value(a.list[i], b.list[i]); })) return false;
            return true;
        } else {
            static_assert(hasFields<T>, "tessrel::equal compares record trees of tessrel.h");
            bool same = true;
            forEachMember<T>([&](auto member, const char *name) {
                if (same) same = step(name, [&] { return value(a.*member, b.*member); });
            });
            return same;
        }
    }

private:
    // Runs `compare` one step down the path: a field name or an index.
    template <class Fn>
    bool step(const char *name, Fn compare) {
        if (!where_) return compare();
        const std::size_t len = path_.size();
        if (!path_.empty() && name[0] != '[') path_ += '.';
        path_ += name;
        const bool same = compare();
        path_.resize(len);
        return same;
    }
    template <class Fn>
    bool step(uint32_t index, Fn compare) {
        if (!where_) return compare();
        // Appended piece by piece: g++ 12 sees a false -Wrestrict in
        // chains of operator+ on strings.
        std::string name(1, '[');
        name += std::to_string(index);
        name += ']';
        return step(name.c_str(), compare);
    }
    bool differ(const char *what) {
        if (where_) {
            *where_ = path_;
            *where_ += ": ";
            *where_ += what;
        }
        return false;
    }
    // "what a != b": both sides, as texts. Only called with a path.
    bool differ(const char *what, const std::string &a, const std::string &b) {
        differ(what);
        *where_ += ' ';
        *where_ += a;
        *where_ += " != ";
        *where_ += b;
        return false;
    }
    // Both sides as print() shows them; nothing is made without a path.
    template <class V>
    bool differShown(const char *what, const V &a, const V &b) {
        return where_ && differ(what, shown(a), shown(b));
    }
    template <class N>
    bool differ(const char *what, N a, N b) {
        return where_ && differ(what, std::to_string(+a), std::to_string(+b));
    }

    // "type DMI_TYPE_INTEGER != DMI_TYPE_GAUGE"; a code without a constant
    // as its number.
    bool differType(uint32_t a, uint32_t b) { return where_ && differ("type", typeConstant(a), typeConstant(b)); }

    static std::string typeConstant(uint32_t type) {
        const TypeNames *n = typeNames(type);
        return n ? std::string(n->constant) : std::to_string(type);
    }

    std::string *where_;
    std::string path_;
};

}  // namespace detail

/// Deep equality of two trees of one type (both null: equal).
template <class T>
bool equal(const T *a, const T *b) noexcept {
    static_assert(Record<T>::known, "tessrel::equal compares trees of one of the record types of tessrel.h");
    // Without a path nothing is allocated, so nothing can throw.
    return detail::Comparer(nullptr).ptr(a, b);
}
/// equal of the trees two handles own.
template <class T>
bool equal(const Handle<T> &a, const Handle<T> &b) noexcept {
    return equal(a.get(), b.get());
}

/// Where two trees first differ, and both values there, as print() shows
/// them: "DmiRowData.values[1].data: type DMI_TYPE_GAUGE != DMI_TYPE_INTEGER",
/// "DmiRowData.className: body bytes \"Disk\" != \"disk\""; empty when they are
/// equal.
template <class T>
std::string describeDifference(const T *a, const T *b) {
    static_assert(Record<T>::known, "tessrel::describeDifference compares trees of the record types of tessrel.h");
    std::string where;
    detail::Comparer(&where).root(a, b);
    return where;
}

// ---------------------------------------------------------------- printing

namespace detail {

// The text form (tessrel_text.hpp) written to a stream.
struct StreamSink {
    std::ostream &os;
    void put(const char *chars, std::size_t n) { os.write(chars, static_cast<std::streamsize>(n)); }
};
class Printer {
public:
    explicit Printer(std::ostream &os) noexcept : sink_{os}, text_(sink_) {}
    template <class T>
    void ptr(const T *p) {
        text_.ptr(p);
    }
    template <class T>
    void value(const T &v) {
        text_.value(v);
    }

private:
    StreamSink sink_;
    TextPrinter<StreamSink> text_;
};

inline std::string shown(const DmiString &s) {
    std::ostringstream os;
    Printer(os).value(s);
    return os.str();
}
inline std::string shown(const DmiTimestamp &ts) {
    std::ostringstream os;
    Printer(os).value(ts);
    return os.str();
}
inline std::string shown(const DmiDataUnion &u) {
    switch (u.type) {
    case DMI_TYPE_COUNTER: return std::to_string(u.value.counter);
    case DMI_TYPE_GAUGE: return std::to_string(u.value.gauge);
    case DMI_TYPE_INTEGER: return std::to_string(u.value.integer);
    case DMI_TYPE_COUNTER64: return std::to_string(u.value.counter64);
    case DMI_TYPE_INTEGER64: return std::to_string(u.value.integer64);
    default: return std::string();
    }
}

}  // namespace detail

/// The text form of a tree (null: "null"), without a final newline: a
/// stream's caller ends its own lines.
template <class T>
std::ostream &print(std::ostream &os, const T *tree) {
    static_assert(Record<T>::known, "tessrel::print prints trees of one of the record types of tessrel.h");
    detail::Printer(os).ptr(tree);
    return os;
}

/// The text form of a tree, as print writes it, ended by a newline: ready
/// to write as it is, to a log or a file.
template <class T>
std::string to_string(const T *tree) {
    std::ostringstream os;
    print(os, tree) << '\n';
    return os.str();
}
/// The text form of the tree a handle owns.
template <class T>
std::string to_string(const Handle<T> &tree) {
    return to_string(tree.get());
}

/// Prints the tree a handle owns, as print does.
template <class T>
std::ostream &operator<<(std::ostream &os, const Handle<T> &tree) {
    return print(os, tree.get());
}

}  // namespace tessrel

/// A record printed by value: std::cout << *row. In the global namespace, as
/// the records are, so that argument-dependent lookup finds it.
template <class T, std::enable_if_t<tessrel::Record<T>::known, int> = 0>
std::ostream &operator<<(std::ostream &os, const T &record) {
    return tessrel::print(os, &record);
}

#endif  // TESSREL_TREE_HPP
