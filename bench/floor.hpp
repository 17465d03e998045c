// SPDX-License-Identifier: MIT
// The floors the benchmarks measure the library against.
//
// The malloc floor: a hand-written deep copy of the reference tree's shape
// (the same plain structs) that makes exactly the blocks the library's
// duplicate makes, of the same sizes and in the same order, with a heap
// allocation and memcpy each, and releases them one by one in the order of
// the library's release. Nothing is zero-filled or checked beyond a null
// from the heap: it is the least any deep copy over this heap can do.
//
// The memcpy floor: the tree's payload (every block's bytes) copied into one
// buffer sized in advance: the least any copy can do at all.
//
// Templates over the heap, Heap::alloc(parent, size) and Heap::release(p),
// so that a test can check the block sequence against the library's and a
// hierarchical allocator can hang each block under its owner (parent is
// null for the root).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tessrel.h"

namespace tessrel::bench {

struct Malloc {
    static void *alloc(const void *, uint32_t size) noexcept { return std::malloc(size); }
    static void release(void *p) noexcept { std::free(p); }
};

// The same heap with a pool block's 16-byte header in front of each block,
// written and never linked: what the pools' layout alone costs the heap.
struct HeaderedMalloc {
    static constexpr size_t kHeader = 2 * sizeof(void *);
    static void *alloc(const void *, uint32_t size) noexcept {
        auto *p = static_cast<char *>(std::malloc(size + kHeader));
        if (!p) return nullptr;
        std::memset(p, 0, kHeader);
        return p + kHeader;
    }
    static void release(void *p) noexcept {
        if (p) std::free(static_cast<char *>(p) - kHeader);
    }
};

template <class Heap>
struct Floor {
    template <class T>
    static T *clone(const void *parent, const T *src, uint32_t size) noexcept {
        auto *p = static_cast<T *>(Heap::alloc(parent, size));
        if (p) std::memcpy(p, src, size);
        return p;
    }

    // A failed copy leaves every field it did not reach null, so release()
    // can take the partial tree down.
    static DmiString *string(const void *parent, const DmiString *src) noexcept {
        auto *s = static_cast<DmiString *>(Heap::alloc(parent, sizeof(DmiString)));
        if (!s) return nullptr;
        s->size = src->size;
        s->body = nullptr;
        if (src->size && !(s->body = clone(s, src->body, src->size))) {
            Heap::release(s);
            return nullptr;
        }
        return s;
    }

    static bool values(const void *parent, DmiAttributeValues **out, const DmiAttributeValues *src) noexcept {
        auto *v = static_cast<DmiAttributeValues *>(Heap::alloc(parent, sizeof(DmiAttributeValues)));
        *out = v;
        if (!v) return false;
        v->count = src->count;
        v->list = clone(v, src->list, src->count * uint32_t{sizeof(DmiAttributeData)});
        if (!v->list) return false;
        for (uint32_t i = 0; i < src->count; ++i) {
            DmiDataUnion &d = v->list[i].data;
            bool ok = true;
            switch (d.type) {
            case DMI_TYPE_OCTETSTRING:
            case DMI_TYPE_STRING: ok = !d.value.string || (d.value.string = string(v->list, d.value.string)); break;
            case DMI_TYPE_DATE: ok = !d.value.date || (d.value.date = clone(v->list, d.value.date, sizeof(DmiTimestamp))); break;
            default: break;
            }
            if (!ok) {
                v->count = i + 1;  // the elements behind still point into the source
                return false;
            }
        }
        return true;
    }

    static DmiMultiRowData *dup(const DmiMultiRowData *src) noexcept {
        auto *t = static_cast<DmiMultiRowData *>(Heap::alloc(nullptr, sizeof(DmiMultiRowData)));
        if (!t) return nullptr;
        t->count = src->count;
        t->list = static_cast<DmiRowData *>(Heap::alloc(t, src->count * uint32_t{sizeof(DmiRowData)}));
        if (!t->list) {
            Heap::release(t);
            return nullptr;
        }
        for (uint32_t r = 0; r < src->count; ++r) {
            const DmiRowData &s = src->list[r];
            DmiRowData &d = t->list[r];
            d = DmiRowData{s.compId, s.groupId, nullptr, nullptr, nullptr};
            if (s.className && !(d.className = string(t->list, s.className))) goto fail;
            if (s.keyList && !values(t->list, &d.keyList, s.keyList)) goto fail;
            if (s.values && !values(t->list, &d.values, s.values)) goto fail;
            continue;
        fail:
            // Rows not reached yet hold nothing.
            for (uint32_t k = r + 1; k < src->count; ++k) t->list[k] = DmiRowData{};
            release(t);
            return nullptr;
        }
        return t;
    }

    static void releaseString(DmiString *s) noexcept {
        if (!s) return;
        Heap::release(s->body);
        Heap::release(s);
    }
    static void releaseValues(DmiAttributeValues *v) noexcept {
        if (!v) return;
        if (v->list) {
            for (uint32_t i = 0; i < v->count; ++i) {
                DmiDataUnion &d = v->list[i].data;
                switch (d.type) {
                case DMI_TYPE_OCTETSTRING:
                case DMI_TYPE_STRING: releaseString(d.value.string); break;
                case DMI_TYPE_DATE: Heap::release(d.value.date); break;
                default: break;
                }
            }
        }
        Heap::release(v->list);
        Heap::release(v);
    }
    static void release(DmiMultiRowData *t) noexcept {
        for (uint32_t r = 0; r < t->count; ++r) {
            DmiRowData &d = t->list[r];
            releaseString(d.className);
            releaseValues(d.keyList);
            releaseValues(d.values);
        }
        Heap::release(t->list);
        Heap::release(t);
    }
};

// The memcpy floor over the same tree: every block's bytes, one after the
// other, into `out` (at least payloadBytes() long).
struct Payload {
    static size_t stringBytes(const DmiString *s) noexcept { return s ? sizeof(DmiString) + s->size : 0; }
    static size_t valuesBytes(const DmiAttributeValues *v) noexcept {
        if (!v) return 0;
        size_t n = sizeof(DmiAttributeValues) + v->count * sizeof(DmiAttributeData);
        for (uint32_t i = 0; i < v->count; ++i) {
            const DmiDataUnion &d = v->list[i].data;
            if (d.type == DMI_TYPE_STRING || d.type == DMI_TYPE_OCTETSTRING) n += stringBytes(d.value.string);
            if (d.type == DMI_TYPE_DATE && d.value.date) n += sizeof(DmiTimestamp);
        }
        return n;
    }
    static size_t bytes(const DmiMultiRowData *t) noexcept {
        size_t n = sizeof(DmiMultiRowData) + t->count * sizeof(DmiRowData);
        for (uint32_t r = 0; r < t->count; ++r)
            n += stringBytes(t->list[r].className) + valuesBytes(t->list[r].keyList) + valuesBytes(t->list[r].values);
        return n;
    }

    static char *put(char *out, const void *src, size_t n) noexcept {
        std::memcpy(out, src, n);
        return out + n;
    }
    static char *string(char *out, const DmiString *s) noexcept {
        if (!s) return out;
        out = put(out, s, sizeof(DmiString));
        return put(out, s->body, s->size);
    }
    static char *values(char *out, const DmiAttributeValues *v) noexcept {
        if (!v) return out;
        out = put(out, v, sizeof(DmiAttributeValues));
        out = put(out, v->list, v->count * sizeof(DmiAttributeData));
        for (uint32_t i = 0; i < v->count; ++i) {
            const DmiDataUnion &d = v->list[i].data;
            if (d.type == DMI_TYPE_STRING || d.type == DMI_TYPE_OCTETSTRING) out = string(out, d.value.string);
            if (d.type == DMI_TYPE_DATE && d.value.date) out = put(out, d.value.date, sizeof(DmiTimestamp));
        }
        return out;
    }
    static char *copy(char *out, const DmiMultiRowData *t) noexcept {
        out = put(out, t, sizeof(DmiMultiRowData));
        out = put(out, t->list, t->count * sizeof(DmiRowData));
        for (uint32_t r = 0; r < t->count; ++r) {
            out = string(out, t->list[r].className);
            out = values(out, t->list[r].keyList);
            out = values(out, t->list[r].values);
        }
        return out;
    }
};

}  // namespace tessrel::bench
