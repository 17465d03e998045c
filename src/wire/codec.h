// SPDX-License-Identifier: MIT
// The XDR codec: one walk of the field table for each direction, no code
// for any type by name.
//
// Encoding walks a tree twice with the same Encoder: once with a Sizer,
// which also refuses a tree that has no form, then with a Writer into a
// buffer known to be large enough, or a Streamer that hands the form to a
// caller's function a chunk at a time. Nothing is allocated.
//
// Decoding reads with a Decoder that checks what is left before every unit,
// every body and every list it makes. Each part is hung in the tree as soon
// as it is made, every constructor zero-fills, so a tree is whole at every
// step: on a failure the root's own DmiFree... releases what was built.
#pragma once

#include <string.h>

#include "wire/schema.h"
#include "tessrel_wire.h"

namespace tessrel::detail::wire {

inline uint64_t padded(uint32_t size) noexcept { return (uint64_t(size) + 3) & ~uint64_t(3); }

// ------------------------------------------------------------- encoding

// Counts the bytes of the form, and refuses a tree without one.
struct Sizer {
    static constexpr bool checks = true;
    static constexpr bool canFail = false;
    uint64_t n = 0;
    void u32(uint32_t) noexcept { n += 4; }
    void u64(uint64_t) noexcept { n += 8; }
    void fixed(const void *, uint32_t size) noexcept { n += size; }
    void opaque(const void *, uint32_t size) noexcept { n += padded(size); }
};

// Writes the form into a buffer that the Sizer found large enough.
struct Writer {
    static constexpr bool checks = false;
    static constexpr bool canFail = false;
    unsigned char *p;
    void u32(uint32_t v) noexcept {
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
        p += 4;
    }
    void u64(uint64_t v) noexcept {
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void fixed(const void *bytes, uint32_t size) noexcept {
        memcpy(p, bytes, size);
        p += size;
    }
    void opaque(const void *bytes, uint32_t size) noexcept {
        if (size) memcpy(p, bytes, size);
        p += size;
        for (uint32_t pad = size & 3 ? 4 - (size & 3) : 0; pad; --pad) *p++ = 0;
    }
};

template <class Sink>
class Encoder {
public:
    explicit Encoder(Sink sink) noexcept : sink(sink) {}
    Sink sink;
    DmiStatus status = DmiErrNone;

    // A record itself.
    bool put(const DmiString &s) noexcept {
        if (Sink::checks && s.size && !s.body) return fail(DmiWireErrNullBody);
        sink.u32(s.size);
        sink.opaque(s.body, s.size);
        return true;
    }
    bool put(const DmiTimestamp &t) noexcept {
        sink.fixed(t.text, sizeof t.text);
        return true;
    }
    // Inline in every list of values: a call per union shows in the
    // Wire_size and Wire_encode rows of bench/wire_bench.cpp.
    [[gnu::always_inline]] bool put(const DmiDataUnion &u) noexcept {
        sink.u32(u.type);
        return withArm(u, [&](const auto &arm) { return field(arm); });
    }
    template <class T>
    bool put(const T &rec) noexcept {
        if constexpr (isList<T>) {
            if (Sink::checks && rec.count && !rec.list) return fail(DmiWireErrNullList);
            // The decoder refuses such a count: what is encoded must decode.
            if (Sink::checks && rec.count > INT32_MAX) return fail(DmiWireErrRange);
            sink.u32(rec.count);
            for (uint32_t i = 0; i < rec.count; ++i) {
                if (!field(rec.list[i])) return false;
                if constexpr (Sink::canFail) {
                    if (sink.failed()) return fail(sink.status);
                }
            }
            return true;
        } else {
            bool ok = true;
            forEachField(rec, [&](const auto &f, const char *) { ok = ok && field(f); });
            return ok;
        }
    }

private:
    // A field, element or union arm: a number (eight bytes only in the
    // union), an optional part, or a record inside.
    template <class F>
    bool field(const F &f) noexcept {
        if constexpr (std::is_arithmetic_v<F> && sizeof(F) == 8) {
            sink.u64(static_cast<uint64_t>(f));
            return true;
        } else if constexpr (std::is_arithmetic_v<F>) {
            sink.u32(static_cast<uint32_t>(f));
            return true;
        } else if constexpr (std::is_pointer_v<F>) {
            return optional(f);
        } else {
            return put(f);
        }
    }
    template <class T>
    bool optional(const T *p) noexcept {
        sink.u32(p != nullptr);
        return !p || put(*p);
    }
    bool fail(DmiStatus s) noexcept {
        status = s;
        return false;
    }
};

// A message's header (tessrel_wire.h): magic, version, type, body length.
inline constexpr uint32_t kHeaderBytes = 16;
// No header: the record alone.
inline constexpr uint32_t kNoMessage = UINT32_MAX;

template <class Sink>
void header(Sink &sink, uint32_t type, uint64_t body) noexcept {
    sink.u32(DMI_WIRE_MAGIC);
    sink.u32(DMI_WIRE_VERSION);
    sink.u32(type);
    sink.u32(static_cast<uint32_t>(body));
}

// The bytes of the form of `rec`, framed as a message of `type` unless it
// is kNoMessage; refuses a tree without a form, and a body that its 32-bit
// length cannot state.
template <class T>
DmiStatus measure(const T &rec, uint32_t type, uint64_t *bytes) noexcept {
    Encoder<Sizer> sizer{Sizer{}};
    *bytes = 0;
    if (!sizer.put(rec)) return sizer.status;
    if (type == kNoMessage) {
        *bytes = sizer.sink.n;
        return DmiErrNone;
    }
    if (sizer.sink.n > UINT32_MAX) return DmiWireErrRange;
    *bytes = kHeaderBytes + sizer.sink.n;
    return DmiErrNone;
}

template <class T>
DmiStatus encode(const T &rec, void *buffer, size_t capacity, size_t *length, uint32_t type = kNoMessage) noexcept {
    uint64_t n;
    const DmiStatus st = measure(rec, type, &n);
    if (st != DmiErrNone) {
        *length = 0;
        return st;
    }
    if (n > SIZE_MAX) {  // a 32-bit process: more than it can address
        *length = SIZE_MAX;
        return DmiWireErrNoRoom;
    }
    *length = static_cast<size_t>(n);
    if (!buffer || capacity < *length) return DmiWireErrNoRoom;
    Encoder<Writer> writer{Writer{static_cast<unsigned char *>(buffer)}};
    if (type != kNoMessage) header(writer.sink, type, n - kHeaderBytes);
    writer.put(rec);
    return DmiErrNone;
}

// ------------------------------------------------------------- streaming

// Hands the form to a caller's function in chunks of at most kChunk bytes,
// gathered in a buffer of that size: a tree of any size streams through
// that much memory. After the function's first refusal nothing more is
// handed to it, and the walk stops at the next list element.
struct Streamer {
    static constexpr bool checks = false;
    static constexpr bool canFail = true;
    static constexpr size_t kChunk = 4096;
    unsigned char *buf;
    DmiWireWriteFn write;
    void *context;
    size_t fill = 0;
    DmiStatus status = DmiErrNone;

    bool failed() const noexcept { return status != DmiErrNone; }
    void flush() noexcept {
        if (fill && !failed()) status = write(context, buf, fill);
        fill = 0;
    }
    void u32(uint32_t v) noexcept {
        if (kChunk - fill < 4) flush();
        unsigned char *p = buf + fill;
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
        fill += 4;
    }
    void u64(uint64_t v) noexcept {
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void fixed(const void *bytes, uint32_t size) noexcept {
        const unsigned char *p = static_cast<const unsigned char *>(bytes);
        while (size) {
            if (fill == kChunk) flush();
            const uint32_t n = static_cast<uint32_t>(kChunk - fill < size ? kChunk - fill : size);
            memcpy(buf + fill, p, n);
            fill += n;
            p += n;
            size -= n;
        }
    }
    void opaque(const void *bytes, uint32_t size) noexcept {
        static constexpr unsigned char kZeros[4] = {};
        if (size) fixed(bytes, size);
        if (size & 3) fixed(kZeros, 4 - (size & 3));
    }
};

// The form of `rec` (a message of `type` unless kNoMessage) through `write`:
// checked and measured first, so a tree without a form writes nothing.
template <class T>
DmiStatus stream(const T &rec, uint32_t type, DmiWireWriteFn write, void *context) noexcept {
    uint64_t n;
    const DmiStatus st = measure(rec, type, &n);
    if (st != DmiErrNone) return st;
    unsigned char chunk[Streamer::kChunk];
    Encoder<Streamer> out{Streamer{chunk, write, context}};
    if (type != kNoMessage) header(out.sink, type, n - kHeaderBytes);
    if (!out.put(rec)) return out.status;
    out.sink.flush();
    return out.sink.status;
}

// ------------------------------------------------------------- decoding

class Decoder {
public:
    Decoder(const void *bytes, size_t length, DmiMemDsc *dsc) noexcept
        : begin_(static_cast<const unsigned char *>(bytes)), p_(begin_), end_(begin_ + length), dsc_(dsc) {}

    DmiStatus status = DmiErrNone;
    DmiWireFault fault = {};
    size_t used() const noexcept { return static_cast<size_t>(p_ - begin_); }

    // A new T from the input, hung in `out` at once.
    template <class T>
    bool make(T *&out) noexcept {
        if constexpr (std::is_same_v<T, DmiString>) {
            uint32_t size = 0;
            const unsigned char *body;
            if (!u32(size) || !opaque(size, body)) return false;
            return made(out, DmiNewOctetString(size, body, dsc_, &status));
        } else if constexpr (isList<T>) {
            const unsigned char *at = p_;
            const char *outer = record_;
            record_ = Type<T>::name;
            field_ = "count";
            uint32_t count;
            if (!u32(count)) return false;
            if (count > INT32_MAX) return fail(DmiWireErrRange, at);
            if (count > left() / minWire<ListElement<T>>()) return fail(DmiWireErrTruncated, at);
            if (!made(out, Type<T>::make(count, dsc_, &status))) return false;
            for (uint32_t i = 0; i < count; ++i) {
                field_ = "list";
                if (!fill(out->list[i])) return false;
            }
            record_ = outer;
            return true;
        } else {
            // Too short for any such record: it is cut where the input ends.
            if (left() < minWire<T>()) return fail(DmiWireErrTruncated, end_);
            return made(out, Type<T>::make(0, dsc_, &status)) && fill(*out);
        }
    }

    void enter(const char *record) noexcept {
        record_ = record;
        field_ = nullptr;
    }

private:
    // An element, field or union arm read into its place in a zero-filled
    // record.
    template <class F>
    bool fill(F &f) noexcept {
        if constexpr (std::is_arithmetic_v<F> && sizeof(F) == 8) {
            uint64_t v;
            if (!u64(v)) return false;
            f = static_cast<F>(v);
            return true;
        } else if constexpr (std::is_arithmetic_v<F>) {
            const unsigned char *at = p_;
            uint32_t v;
            if (!u32(v)) return false;
            if constexpr (sizeof(F) < 4) {
                if (v > static_cast<uint32_t>(static_cast<F>(-1))) return fail(DmiWireErrRange, at);
            }
            f = static_cast<F>(v);
            return true;
        } else if constexpr (std::is_pointer_v<F>) {
            return optional(f);
        } else {
            return fill(f, nullptr);
        }
    }
    bool fill(DmiTimestamp &t, std::nullptr_t) noexcept {
        if (left() < sizeof t.text) return fail(DmiWireErrTruncated, p_);
        memcpy(t.text, p_, sizeof t.text);
        p_ += sizeof t.text;
        return true;
    }
    bool fill(DmiDataUnion &u, std::nullptr_t) noexcept {
        return u32(u.type) && withArm(u, [&](auto &arm) { return fill(arm); });
    }
    template <class T>
    bool fill(T &rec, std::nullptr_t) noexcept {
        const char *outer = record_;
        bool ok = true;
        forEachMember<T>([&](auto member, const char *name) {
            if (!ok) return;
            record_ = Type<T>::name;
            field_ = name;
            ok = fill(rec.*member);
        });
        if (ok) record_ = outer;
        return ok;
    }

    template <class T>
    bool optional(T *&out) noexcept {
        const unsigned char *at = p_;
        uint32_t flag;
        if (!u32(flag)) return false;
        if (flag > 1) return fail(DmiWireErrBoolean, at);
        return !flag || make(out);
    }

    // A constructor's result: a null without a status is still a failure.
    template <class T>
    bool made(T *&out, T *rec) noexcept {
        out = rec;
        if (rec) return true;
        return fail(status != DmiErrNone ? status : DmiErrOutOfMemory, p_);
    }

    size_t left() const noexcept { return static_cast<size_t>(end_ - p_); }
    // Inline in every walk: a call per unit shows in the Wire_decode rows of
    // bench/wire_bench.cpp.
    // (Each reader writes its result on failure too, so that what it is
    // inlined into never reads an unset value.)
    [[gnu::always_inline]] bool u32(uint32_t &v) noexcept {
        v = 0;
        if (left() < 4) return fail(DmiWireErrTruncated, p_);
        v = (uint32_t(p_[0]) << 24) | (uint32_t(p_[1]) << 16) | (uint32_t(p_[2]) << 8) | uint32_t(p_[3]);
        p_ += 4;
        return true;
    }
    bool u64(uint64_t &v) noexcept {
        v = 0;
        if (left() < 8) return fail(DmiWireErrTruncated, p_);
        uint32_t hi, lo;
        u32(hi);
        u32(lo);
        v = (uint64_t(hi) << 32) | lo;
        return true;
    }
    // `size` bytes and their padding, which must be zero.
    bool opaque(uint32_t size, const unsigned char *&body) noexcept {
        const uint64_t all = padded(size);
        body = nullptr;
        if (all > left()) return fail(DmiWireErrTruncated, p_);
        for (uint64_t i = size; i < all; ++i)
            if (p_[i]) return fail(DmiWireErrPadding, p_ + i);
        body = p_;
        p_ += all;
        return true;
    }
    // Off the hot path: a failure ends the decode.
    [[gnu::cold, gnu::noinline]] bool fail(DmiStatus s, const unsigned char *at) noexcept {
        status = s;
        fault = {static_cast<size_t>(at - begin_), record_, field_};
        return false;
    }

    const unsigned char *begin_;
    const unsigned char *p_;
    const unsigned char *end_;
    DmiMemDsc *dsc_;
    const char *record_ = nullptr;
    const char *field_ = nullptr;
};

template <class T>
DmiStatus decode(T **result, const void *bytes, size_t length, size_t *used, DmiMemDsc *dsc,
                 DmiWireFault *fault) noexcept {
    // One descriptor for the whole tree, however the default changes meanwhile.
    if (!dsc) dsc = DmiGetDefaultMemDsc(nullptr);
    Decoder in(bytes, length, dsc);
    in.enter(Type<T>::name);
    T *tree = nullptr;
    if (in.make(tree)) {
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

}  // namespace tessrel::detail::wire
