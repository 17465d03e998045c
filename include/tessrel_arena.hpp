// SPDX-License-Identifier: MIT
// tessrel::ArenaMemDsc: a caller-side memory descriptor that carves blocks
// out of large chunks taken from the heap. Its release does nothing; its
// destruction returns every chunk at once. A whole record tree built through
// it costs a pointer bump per block and one free per chunk.
//
// Like a PoolMemDsc, the arena owns the handles of tessrel.hpp made through
// it: its end (or reset()) empties every one still alive, so they never
// touch it afterwards and may be declared before or after it.
//
// One arena serves one thread at a time (it takes no lock). Blocks are
// aligned as the heap aligns its own (alignof(std::max_align_t)). A block
// larger than a quarter of a chunk gets a chunk of its own, so the current
// chunk's room is not wasted. A chunk the source refuses, or a size whose
// block size_t cannot express, makes the allocation fail with
// DmiErrOutOfMemory (and the descriptor's onError, if given, runs).
//
// C++17, header-only, no exceptions; needs nothing but the C runtime.
/**
 * @file tessrel_arena.hpp
 * Duplicating a tree into an arena, through the C functions or a handle:
 * @code
 * const DmiMultiRowData *rows = nullptr;  // a tree made elsewhere
 * tessrel::ArenaMemDsc arena;
 * DmiMultiRowData *copy = nullptr;
 * if (DmiDupMultiRowData(&copy, rows, arena) == DmiErrNone && copy) {
 *     // use copy; leaving the scope releases it: no DmiFreeMultiRowData needed
 * }
 * auto handle = tessrel::dup(rows, arena);  // empty when the arena goes first
 * @endcode
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tessrel.hpp"

namespace tessrel {

/// A descriptor that hands out blocks from large chunks by a pointer bump and
/// releases them all at once (this file's opening comment shows its use).
class ArenaMemDsc : public detail::Owner {
public:
    /// Where chunks come from: the heap unless a caller (a test, say) brings
    /// its own. allocate returns null when it cannot give `bytes`.
    struct ChunkSource {
        void *(*allocate)(std::size_t bytes, void *context);
        void (*release)(void *chunk, void *context);
        void *context;
    };
    static ChunkSource heapChunks() noexcept { return {heapAllocate, heapRelease, nullptr}; }

    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kDefaultChunkBytes = 64 * 1024;

    explicit ArenaMemDsc(std::size_t chunkBytes = kDefaultChunkBytes, ChunkSource source = heapChunks(),
                         DmiErrorFn onError = nullptr) noexcept
        : Owner(&record_), record_{allocateFn, releaseFn, onError, this}, source_(source),
          chunkBytes_(chunkBytes < 4 * kAlign ? 4 * kAlign : chunkBytes) {}
    ~ArenaMemDsc() { reset(); }
    ArenaMemDsc(const ArenaMemDsc &) = delete;
    ArenaMemDsc &operator=(const ArenaMemDsc &) = delete;

    DmiMemDsc *dsc() & noexcept { return &record_; }
    operator DmiMemDsc *() & noexcept { return &record_; }
    // A temporary arena is gone at the end of the full expression, with
    // whatever was just made in it: name the arena first.
    DmiMemDsc *dsc() && = delete;
    operator DmiMemDsc *() && = delete;

    // Handles made through the arena and still holding a tree.
    std::size_t handles() const noexcept { return handleCount(); }

    // Empties every handle made through the arena, then returns every
    // chunk: every block handed out so far becomes invalid.
    void reset() noexcept {
        orphanAll();
        while (chunks_) {
            Chunk *prev = chunks_->prev;
            source_.release(chunks_, source_.context);
            chunks_ = prev;
        }
        cur_ = end_ = nullptr;
    }

    // Chunks taken from the source and not yet returned.
    std::size_t chunkCount() const noexcept {
        std::size_t n = 0;
        for (const Chunk *c = chunks_; c; c = c->prev) ++n;
        return n;
    }

private:
    struct Chunk {
        Chunk *prev;
    };
    // The first block of a chunk starts this far in, keeping its alignment.
    static constexpr std::size_t kHeader = (sizeof(Chunk) + kAlign - 1) & ~(kAlign - 1);

    static void *heapAllocate(std::size_t bytes, void *) noexcept { return std::malloc(bytes); }
    static void heapRelease(void *chunk, void *) noexcept { std::free(chunk); }

    static void *TESSREL_CALL allocateFn(uint32_t size, void *context, DmiStatus *status) noexcept {
        auto *a = static_cast<ArenaMemDsc *>(context);
        // The rounded size is 0 only for a size of 0 (or, where size_t is
        // 32 bits, one the rounding wraps): need - 1 then passes no room,
        // and grow sorts it out off the bump path.
        std::size_t need = (std::size_t{size} + kAlign - 1) & ~(kAlign - 1);
        char *p = a->cur_;
        if (need - 1 < static_cast<std::size_t>(a->end_ - p)) {
            a->cur_ = p + need;
            return p;
        }
        return grow(size, context, status);
    }
    static DmiStatus TESSREL_CALL releaseFn(void *, void *) noexcept { return DmiErrNone; }

#if defined(__GNUC__)
    // Out of line, so that the bump above needs no registers saved; its
    // arguments are allocateFn's own, in the same registers.
    __attribute__((noinline))
#endif
    static void *TESSREL_CALL grow(uint32_t size, void *context, DmiStatus *status) noexcept {
        auto *a = static_cast<ArenaMemDsc *>(context);
        // Zero bytes still get a block of their own address, from the
        // current chunk if it has room. A size whose rounding wraps (32-bit
        // size_t) gives 0, refused below.
        std::size_t need = size ? (std::size_t{size} + kAlign - 1) & ~(kAlign - 1) : kAlign;
        if (!size && need <= static_cast<std::size_t>(a->end_ - a->cur_)) {
            void *p = a->cur_;
            a->cur_ += need;
            return p;
        }
        // A big block gets a chunk of exactly its size; the current chunk
        // keeps serving the small ones.
        bool own = need > a->chunkBytes_ / 4;
        std::size_t bytes = own ? kHeader + need : a->chunkBytes_;
        auto *c = need != 0 && need <= SIZE_MAX - kHeader
                      ? static_cast<Chunk *>(a->source_.allocate(bytes, a->source_.context))
                      : nullptr;
        if (!c) {
            if (status) *status = DmiErrOutOfMemory;
            return nullptr;
        }
        c->prev = a->chunks_;
        a->chunks_ = c;
        char *p = reinterpret_cast<char *>(c) + kHeader;
        if (!own) {
            a->cur_ = p + need;
            a->end_ = reinterpret_cast<char *>(c) + bytes;
        }
        return p;
    }

    DmiMemDsc record_;
    ChunkSource source_;
    std::size_t chunkBytes_;
    char *cur_ = nullptr;
    char *end_ = nullptr;
    Chunk *chunks_ = nullptr;
};

}  // namespace tessrel
