// SPDX-License-Identifier: MIT
// The text form in C: the printer of tessrel_text.hpp (the one that
// tessrel::print uses) over a buffer or a FILE, and its parser.
//
// The parser walks the same field table as the printer and builds the tree
// as the decoder does (codec.h): every part is made by the library's own
// constructors, zero-filled, and hung in the tree at once, so on a failure
// the root's DmiFree... releases what was built. Before a list or a string
// body is made its size is checked against the text that is left (every
// element and every hex byte takes a few characters), so a short text that
// claims 2^31 elements costs nothing.
#include <stdio.h>
#include <string.h>

#include <limits>

#include "tessrel_text.hpp"
#include "wire/schema.h"
#include "tessrel_wire.h"

using namespace tessrel::detail::wire;

namespace {

// ------------------------------------------------------------- printing

struct CountSink {
    uint64_t n = 0;
    void put(const char *, size_t k) noexcept { n += k; }
};

struct BufferSink {
    char *p;
    void put(const char *s, size_t k) noexcept {
        memcpy(p, s, k);
        p += k;
    }
};

// Written in chunks: a call to fwrite for each token costs more than the
// printing.
struct FileSink {
    explicit FileSink(FILE *f) noexcept : file(f) {}
    FILE *file;
    bool ok = true;
    size_t n = 0;
    char chunk[4096];
    void put(const char *s, size_t k) noexcept {
        if (n + k > sizeof chunk) flush();
        if (k > sizeof chunk) {
            ok = ok && fwrite(s, 1, k, file) == k;
            return;
        }
        memcpy(chunk + n, s, k);
        n += k;
    }
    void flush() noexcept {
        if (n) ok = ok && fwrite(chunk, 1, n, file) == n;
        n = 0;
    }
};

template <class T, class Sink>
void printTo(Sink &sink, const void *record) noexcept {
    tessrel::TextPrinter<Sink>(sink).ptr(static_cast<const T *>(record));
    sink.put("\n", 1);
}

// -------------------------------------------------------------- parsing

constexpr bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool isWordChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
constexpr int hexDigit(char c) noexcept {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The fewest characters an element takes, "[0]:" and one of its value: what
// a count is checked against before its list is made.
constexpr size_t kElementText = 5;
// The fewest characters of a hex byte: a space and two digits.
constexpr size_t kByteText = 3;

class Parser {
public:
    Parser(const char *text, size_t length, DmiMemDsc *dsc) noexcept
        : begin_(text), p_(text), end_(text + length), dsc_(dsc) {}

    DmiStatus status = DmiErrNone;
    DmiWireTextFault fault = {};
    size_t used() const noexcept { return static_cast<size_t>(p_ - begin_); }

    // Without `used` the record must be all of the text: what follows it is
    // refused.
    bool trailing() noexcept { return fail(DmiWireErrSyntax, p_, "the end of the text"); }

    // The root: a tree of T, and the space after it.
    template <class T>
    bool root(T *&out) noexcept {
        record_ = tessrel::detail::TextName<T>::name;
        if (!make(out)) return false;
        space();
        return true;
    }

private:
    // A new T from the text, hung in `out` at once.
    template <class T>
    bool make(T *&out) noexcept {
        if constexpr (std::is_same_v<T, DmiString>) {
            return string(out);
        } else if constexpr (tessrel::isList<T>) {
            const char *outer = record_;
            record_ = tessrel::detail::TextName<T>::name;
            field_ = nullptr;
            if (!word(record_, record_) || !punct('[', "\"[\"")) return false;
            const char *at = p_;
            uint32_t count;
            if (!number(count)) return false;
            if (count > INT32_MAX) return fail(DmiWireErrRange, at);
            if (!punct(']', "\"]\"")) return false;
            space();
            if (peekWord("no")) {
                at = p_;
                if (!word("no", "\"{\"") || !word("array", "\"array\"")) return false;
                // Without an array a list has a form only when empty; it
                // reads as the empty list, as its XDR form does.
                if (count) return fail(DmiWireErrNullList, at);
                if (!made(out, Type<T>::make(0, dsc_, &status))) return false;
            } else {
                if (!punct('{', "\"{\"")) return false;
                space();
                if (count > left() / kElementText) return fail(DmiWireErrTruncated, at);
                if (!made(out, Type<T>::make(count, dsc_, &status))) return false;
                for (uint32_t i = 0; i < count; ++i) {
                    field_ = "list";
                    if (!punct('[', "\"[\"")) return false;
                    at = p_;
                    uint32_t index;
                    if (!number(index)) return false;
                    if (index != i) return fail(DmiWireErrSyntax, at, "the next index");
                    if (!punct(']', "\"]\"") || !punct(':', "\":\"") || !fill(out->list[i])) return false;
                }
                field_ = nullptr;
                if (!punct('}', count ? "\"}\"" : "\"}\" (the list is empty)")) return false;
            }
            record_ = outer;
            return true;
        } else {
            return made(out, Type<T>::make(0, dsc_, &status)) && fill(*out, nullptr);
        }
    }

    // An element, field or union arm read into its place in a zero-filled
    // record.
    template <class F>
    bool fill(F &f) noexcept {
        if constexpr (std::is_arithmetic_v<F>) {
            return number(f);
        } else if constexpr (std::is_pointer_v<F>) {
            space();
            if (peekWord("null")) return word("null", "null");
            if (p_ < end_ && cut("null")) return fail(DmiWireErrTruncated, p_, "null");
            return make(f);
        } else {
            return fill(f, nullptr);
        }
    }
    bool fill(DmiTimestamp &t, std::nullptr_t) noexcept {
        space();
        const char *at = p_;
        if (p_ < end_ && *p_ == '"') {
            size_t n;
            if (!quoted(n)) return false;
            if (n > sizeof t.text) return fail(DmiWireErrSyntax, at, "a timestamp of at most 28 characters");
            unquote(at, t.text, 1);
            return true;
        }
        uint32_t size;
        if (!bytesHead(size, "a timestamp: \"text\" or bytes[28]")) return false;
        if (size != sizeof t.text) return fail(DmiWireErrSyntax, at, "bytes[28]");
        return hexBytes(reinterpret_cast<unsigned char *>(t.text), size);
    }
    bool fill(DmiDataUnion &u, std::nullptr_t) noexcept {
        space();
        const char *at = p_;
        const char *name = p_;
        while (p_ < end_ && isWordChar(*p_)) ++p_;
        const size_t n = static_cast<size_t>(p_ - name);
        if (n == 4 && memcmp(name, "type", 4) == 0) {
            // "type N": a code without a name, and so without a value.
            space();
            const char *code = p_;
            if (!number(u.type)) return false;
            if (tessrel::detail::typeName(u.type)) return fail(DmiWireErrSyntax, code, "a code without a name");
            return true;
        }
        for (uint32_t code = 0; code <= DMI_TYPE_DATE; ++code) {
            const char *known = tessrel::detail::typeName(code);
            if (strlen(known) == n && memcmp(known, name, n) == 0) {
                u.type = code;
                return withArm(u, [&](auto &arm) { return fill(arm); });
            }
        }
        // A word cut by the end of the text may be the start of a name.
        return fail(p_ == end_ ? DmiWireErrTruncated : DmiWireErrSyntax, at,
                    "a type name (counter, string...) or type N");
    }
    template <class T>
    bool fill(T &rec, std::nullptr_t) noexcept {
        const char *outer = record_;
        record_ = tessrel::detail::TextName<T>::name;
        field_ = nullptr;
        if (!word(record_, record_) || !punct('{', "\"{\"")) return false;
        bool ok = true;
        tessrel::forEachMember<T>([&](auto member, const char *name) {
            if (!ok) return;
            record_ = tessrel::detail::TextName<T>::name;
            field_ = name;
            ok = word(name, name) && punct(':', "\":\"") && fill(rec.*member);
        });
        if (!ok) return false;
        field_ = nullptr;
        if (!punct('}', "\"}\"")) return false;
        record_ = outer;
        return true;
    }

    // A string: "text" (and its terminating zero), u"text" (16-bit
    // characters, the same), bytes[n] and n bytes in hex.
    bool string(DmiString *&out) noexcept {
        space();
        const char *at = p_;
        uint64_t size = 0;
        size_t stride = 0;
        if (p_ < end_ && (*p_ == '"' || (*p_ == 'u' && end_ - p_ > 1 && p_[1] == '"'))) {
            stride = *p_ == 'u' ? 2 : 1;
            if (stride == 2) ++p_;
            size_t n;
            if (!quoted(n)) return false;
            size = (uint64_t(n) + 1) * stride;
        } else {
            uint32_t n;
            if (!bytesHead(n, "a string: \"text\", u\"text\" or bytes[n]")) return false;
            size = n;
            const char *after = p_;
            space();
            if (n && peekWord("null")) return fail(DmiWireErrNullBody, p_);
            p_ = after;  // the first byte's space is its own
            if (n > left() / kByteText) return fail(DmiWireErrTruncated, p_);
        }
        if (size > UINT32_MAX) return fail(DmiWireErrRange, at);
        // The record, then its body, as DmiNewOctetString makes them; the
        // body is written here, from the text.
        if (!made(out, DmiNewOctetString(0, nullptr, dsc_, &status))) return false;
        if (size == 0) return true;
        char *body = static_cast<char *>(DmiAlloc(static_cast<uint32_t>(size), dsc_, &status));
        if (!body) return fail(status != DmiErrNone ? status : DmiErrOutOfMemory, p_);
        memset(body, 0, static_cast<size_t>(size));
        out->body = body;
        out->size = static_cast<uint32_t>(size);
        if (stride) {
            unquote(at + stride - 1, body, stride);
            return true;
        }
        return hexBytes(reinterpret_cast<unsigned char *>(body), out->size);
    }

    // A quoted text from the quote at p_: checked, measured (n characters)
    // and passed over; unquote() copies it afterwards.
    bool quoted(size_t &n) noexcept {
        ++p_;
        n = 0;
        for (;;) {
            if (p_ == end_) return fail(DmiWireErrTruncated, p_, "the closing \"");
            const char c = *p_;
            if (c == '"') break;
            if (c == '\\') {
                ++p_;
                if (p_ == end_) return fail(DmiWireErrTruncated, p_, "\" or \\ after \\");
                if (*p_ != '"' && *p_ != '\\') return fail(DmiWireErrSyntax, p_, "\" or \\ after \\");
            } else if (!tessrel::detail::printable(static_cast<unsigned char>(c))) {
                return fail(DmiWireErrSyntax, p_, "a printable ASCII character or the closing \"");
            }
            ++p_;
            ++n;
        }
        ++p_;
        return true;
    }
    // The characters of a checked quoted text from its opening quote, every
    // `stride`th byte of `out` (the others stay zero).
    static void unquote(const char *quote, char *out, size_t stride) noexcept {
        for (const char *p = quote + 1; *p != '"'; ++p, out += stride) {
            if (*p == '\\') ++p;
            *out = *p;
        }
    }
    // "bytes[n]".
    bool bytesHead(uint32_t &n, const char *expected) noexcept {
        space();
        if (!peekWord("bytes"))
            return fail(cut("bytes") || cut("u\"") ? DmiWireErrTruncated : DmiWireErrSyntax, p_, expected);
        p_ += 5;
        return punct('[', "\"[\"") && number(n) && punct(']', "\"]\"");
    }
    // n bytes as two hex digits each, a space or more before each.
    bool hexBytes(unsigned char *out, uint32_t n) noexcept {
        for (uint32_t i = 0; i < n; ++i) {
            const char *before = p_;
            space();
            const int hi = p_ < end_ ? hexDigit(*p_) : -1;
            const int lo = end_ - p_ > 1 ? hexDigit(p_[1]) : -1;
            if (p_ == before || hi < 0 || lo < 0 || (end_ - p_ > 2 && isWordChar(p_[2])))
                return fail(p_ == end_ || (hi >= 0 && end_ - p_ == 1) ? DmiWireErrTruncated : DmiWireErrSyntax, p_,
                            "a space and a byte in hex");
            out[i] = static_cast<unsigned char>(hi << 4 | lo);
            p_ += 2;
        }
        return true;
    }

    // A number in decimal, for a field of type N.
    template <class N>
    bool number(N &v) noexcept {
        space();
        const char *at = p_;
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9')
            return fail(p_ == end_ ? DmiWireErrTruncated : DmiWireErrSyntax, p_, "a number");
        uint64_t m = 0;
        bool over = false;
        for (; p_ < end_ && *p_ >= '0' && *p_ <= '9'; ++p_) {
            const uint64_t d = static_cast<uint64_t>(*p_ - '0');
            over = over || m > (UINT64_MAX - d) / 10;
            m = m * 10 + d;
        }
        if (p_ < end_ && isWordChar(*p_)) return fail(DmiWireErrSyntax, p_, "a number");
        using Limits = std::numeric_limits<N>;
        if constexpr (std::is_signed_v<N>) {
            const uint64_t most = negative ? uint64_t(-(int64_t(Limits::min()) + 1)) + 1 : uint64_t(Limits::max());
            if (over || m > most) return fail(DmiWireErrRange, at);
            v = negative ? static_cast<N>(-static_cast<int64_t>(m - 1) - 1) : static_cast<N>(m);
        } else {
            if (over || (negative && m) || m > uint64_t(Limits::max())) return fail(DmiWireErrRange, at);
            v = static_cast<N>(m);
        }
        return true;
    }

    void space() noexcept {
        while (p_ < end_ && isSpace(*p_)) ++p_;
    }
    // Whether the next word is `w` (not a longer word that begins with it).
    bool peekWord(const char *w) const noexcept {
        const size_t n = strlen(w);
        return size_t(end_ - p_) >= n && memcmp(p_, w, n) == 0 && (size_t(end_ - p_) == n || !isWordChar(p_[n]));
    }
    // Whether the rest of the text is where `w` begins, cut short by its end:
    // truncated rather than wrong.
    bool cut(const char *w) const noexcept {
        const size_t n = strlen(w), rest = left();
        return rest < n && (rest == 0 || memcmp(p_, w, rest) == 0);
    }
    bool word(const char *w, const char *expected) noexcept {
        space();
        if (!peekWord(w)) return fail(cut(w) ? DmiWireErrTruncated : DmiWireErrSyntax, p_, expected);
        p_ += strlen(w);
        return true;
    }
    bool punct(char c, const char *expected) noexcept {
        space();
        if (p_ == end_ || *p_ != c) return fail(p_ == end_ ? DmiWireErrTruncated : DmiWireErrSyntax, p_, expected);
        ++p_;
        return true;
    }
    size_t left() const noexcept { return static_cast<size_t>(end_ - p_); }

    // A constructor's result: a null without a status is still a failure.
    template <class T>
    bool made(T *&out, T *rec) noexcept {
        out = rec;
        if (rec) return true;
        return fail(status != DmiErrNone ? status : DmiErrOutOfMemory, p_);
    }
    [[gnu::cold, gnu::noinline]] bool fail(DmiStatus s, const char *at, const char *expected = nullptr) noexcept {
        status = s;
        size_t line = 1;
        const char *start = begin_;
        for (const char *p = begin_; p < at; ++p)
            if (*p == '\n') {
                ++line;
                start = p + 1;
            }
        fault = {line, static_cast<size_t>(at - start) + 1, static_cast<size_t>(at - begin_), record_, field_,
                 expected};
        return false;
    }

    const char *begin_;
    const char *p_;
    const char *end_;
    DmiMemDsc *dsc_;
    const char *record_ = nullptr;
    const char *field_ = nullptr;
};

template <class T>
DmiStatus parse(void **result, const char *text, size_t length, size_t *used, DmiMemDsc *dsc,
                DmiWireTextFault *fault) noexcept {
    // One descriptor for the whole tree, however the default changes meanwhile.
    if (!dsc) dsc = DmiGetDefaultMemDsc(nullptr);
    Parser in(text, length, dsc);
    T *tree = nullptr;
    bool ok = in.root(tree);
    if (ok && !used && in.used() != length) ok = in.trailing();
    if (ok) {
        *result = tree;
        if (used) *used = in.used();
        return DmiErrNone;
    }
    Type<T>::release(tree, dsc);
    *result = nullptr;
    if (used) *used = in.fault.offset;
    if (fault) *fault = in.fault;
    return in.status;
}

// The text functions of each type by number (DMI_WIRE_...); the octet
// string is the string.
struct Entry {
    void (*count)(CountSink &, const void *) noexcept;
    void (*write)(BufferSink &, const void *) noexcept;
    void (*file)(FileSink &, const void *) noexcept;
    DmiStatus (*parse)(void **, const char *, size_t, size_t *, DmiMemDsc *, DmiWireTextFault *) noexcept;
};
template <class T>
constexpr Entry entry() noexcept {
    return {printTo<T, CountSink>, printTo<T, BufferSink>, printTo<T, FileSink>, parse<T>};
}
#define TESSREL_TEXT_ENTRY_(Name) entry<Dmi##Name>(),
#define TESSREL_TEXT_LEAF_ENTRY_(Name) TESSREL_TEXT_LEAF_ENTRY_##Name
#define TESSREL_TEXT_LEAF_ENTRY_Timestamp TESSREL_TEXT_ENTRY_(Timestamp)
#define TESSREL_TEXT_LEAF_ENTRY_String TESSREL_TEXT_ENTRY_(String) TESSREL_TEXT_ENTRY_(String)
#define TESSREL_TEXT_LEAF_ENTRY_DataUnion TESSREL_TEXT_ENTRY_(DataUnion)
constexpr Entry kTypes[] = {TESSREL_RECORD_TYPES(TESSREL_TEXT_LEAF_ENTRY_, TESSREL_TEXT_ENTRY_, TESSREL_TEXT_ENTRY_,
                                                 TESSREL_TEXT_ENTRY_, TESSREL_TEXT_ENTRY_)};
static_assert(sizeof kTypes / sizeof kTypes[0] == DMI_WIRE_TYPE_COUNT, "a number for every record type");

}  // namespace

extern "C" {

DmiStatus DmiWirePrint(uint32_t type, const void *record, char *buffer, size_t capacity, size_t *length) {
    *length = 0;
    if (type >= DMI_WIRE_TYPE_COUNT) return DmiWireErrNoType;
    CountSink count;
    kTypes[type].count(count, record);
    if (count.n + 1 > SIZE_MAX) {  // a 32-bit process: more than it can address
        *length = SIZE_MAX;
        return DmiWireErrNoRoom;
    }
    *length = static_cast<size_t>(count.n) + 1;
    if (!buffer || capacity < *length) return DmiWireErrNoRoom;
    BufferSink sink{buffer};
    kTypes[type].write(sink, record);
    *sink.p = 0;
    return DmiErrNone;
}

DmiStatus DmiWirePrintFile(uint32_t type, const void *record, FILE *file) {
    if (type >= DMI_WIRE_TYPE_COUNT) return DmiWireErrNoType;
    FileSink sink{file};
    kTypes[type].file(sink, record);
    sink.flush();
    return sink.ok ? DmiErrNone : DmiWireErrWrite;
}

DmiStatus DmiWireParse(uint32_t type, void **result, const char *text, size_t length, size_t *used, DmiMemDsc *dsc,
                       DmiWireTextFault *fault) {
    if (type >= DMI_WIRE_TYPE_COUNT) {
        *result = nullptr;
        if (used) *used = 0;
        if (fault) *fault = DmiWireTextFault{1, 1, 0, nullptr, nullptr, nullptr};
        return DmiWireErrNoType;
    }
    return kTypes[type].parse(result, text, length, used, dsc, fault);
}

}  // extern "C"
