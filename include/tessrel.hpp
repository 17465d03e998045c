// tessrel.hpp - C++17 conveniences over the C API of tessrel.h.
//
// Header-only, throws nothing, allocates nothing of its own: every byte still
// comes from a memory descriptor, exactly as through the C functions.
//
//   Handle<T>      a std::unique_ptr to a record tree whose deleter calls the
//                  matching DmiFree... with the descriptor that made the tree
//   Result<T>      a handle with the status of the call that made it
//   make, dup      constructors and duplicates for every record type
//   newString ...  text helpers: strings from string views, views of strings
//   PoolMemDsc     a pool descriptor (DmiCreatePoolMemDsc) that destroys its
//                  pool when it goes out of scope, blocks() walks the pool
//
// A null descriptor means the process default, as in C, but it is looked up
// once, when a handle is made: the whole tree is built through that one
// descriptor and its handle releases it there, even if the default changes
// in between. A handle must not outlive its descriptor (declare a
// PoolMemDsc before the handles made through it).
//
// @code
//     tessrel::PoolMemDsc pool;
//     auto [row, status] = tessrel::make<DmiRowData>(pool);  // a Result<DmiRowData>
//     if (status == DmiErrNone) row->compId = 1;
// @endcode
#ifndef TESSREL_HPP
#define TESSREL_HPP

#if !defined(__cplusplus)
#error "tessrel.hpp is a C++17 header; C sources include tessrel.h instead"
#elif __cplusplus < 201703L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
#error "tessrel.hpp needs C++17 or later"
#else  // the rest of the file

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>

#include "tessrel.h"

namespace tessrel {

// The C functions of record type T, for generic code: make (constructor;
// lists take a count), release (DmiFree...), copy (DmiCopy...) and dup
// (DmiDup...). DmiOctetString is DmiString, so one entry serves both.
template <class T>
struct Record;

// One specialisation per type. `params` and `args` are the parenthesised
// parameters of make and the arguments it hands to DmiNew...
#define TESSREL_HPP_RECORD(Name, list, params, args)                                                    \
    template <>                                                                                          \
    struct Record<Dmi##Name> {                                                                           \
        static constexpr bool isList = list;                                                             \
        static Dmi##Name *make params noexcept { return DmiNew##Name args; }                             \
        static DmiStatus release(Dmi##Name *p, DmiMemDsc *dsc) noexcept { return DmiFree##Name(p, dsc); } \
        static DmiStatus copy(Dmi##Name *dst, const Dmi##Name *src, DmiMemDsc *dsc) noexcept {            \
            return DmiCopy##Name(dst, src, dsc);                                                          \
        }                                                                                                \
        static DmiStatus dup(Dmi##Name **result, const Dmi##Name *src, DmiMemDsc *dsc) noexcept {         \
            return DmiDup##Name(result, src, dsc);                                                        \
        }                                                                                                \
    };
#define TESSREL_HPP_FIXED(Name) \
    TESSREL_HPP_RECORD(Name, false, (DmiMemDsc * dsc, DmiStatus * status), (dsc, status))
#define TESSREL_HPP_LIST(Name) \
    TESSREL_HPP_RECORD(Name, true, (uint32_t count, DmiMemDsc * dsc, DmiStatus * status), (count, dsc, status))

TESSREL_HPP_FIXED(Timestamp)
// Made empty: the constructors of these two take texts, given as null here.
TESSREL_HPP_RECORD(String, false, (DmiMemDsc * dsc, DmiStatus * status), (nullptr, dsc, status))
TESSREL_HPP_FIXED(DataUnion)
TESSREL_HPP_FIXED(EnumInfo)
TESSREL_HPP_FIXED(AttributeInfo)
TESSREL_HPP_FIXED(AttributeData)
TESSREL_HPP_FIXED(GroupInfo)
TESSREL_HPP_FIXED(ComponentInfo)
TESSREL_HPP_FIXED(FileDataInfo)
TESSREL_HPP_FIXED(ClassNameInfo)
TESSREL_HPP_FIXED(RowRequest)
TESSREL_HPP_FIXED(RowData)
TESSREL_HPP_LIST(AttributeIds)
TESSREL_HPP_LIST(AttributeValues)
TESSREL_HPP_LIST(EnumList)
TESSREL_HPP_LIST(AttributeList)
TESSREL_HPP_LIST(GroupList)
TESSREL_HPP_LIST(ComponentList)
TESSREL_HPP_LIST(FileDataList)
TESSREL_HPP_LIST(ClassNameList)
TESSREL_HPP_LIST(StringList)
TESSREL_HPP_LIST(FileTypeList)
TESSREL_HPP_LIST(MultiRowRequest)
TESSREL_HPP_LIST(MultiRowData)
TESSREL_HPP_RECORD(NodeAddress, false, (DmiMemDsc * dsc, DmiStatus * status), (nullptr, nullptr, nullptr, dsc, status))

#undef TESSREL_HPP_LIST
#undef TESSREL_HPP_FIXED
#undef TESSREL_HPP_RECORD

// The deleter of a handle: the descriptor that made the tree.
template <class T>
struct Free {
    DmiMemDsc *dsc = nullptr;
    void operator()(T *p) const noexcept { Record<T>::release(p, dsc); }
};

// An owning handle to a record tree.
template <class T>
using Handle = std::unique_ptr<T, Free<T>>;

// A handle and the status of the call that made it. A failed call gives an
// empty handle and its status; a duplicate of null gives an empty handle and
// DmiErrNone.
template <class T>
struct Result {
    Handle<T> handle;
    DmiStatus status = DmiErrNone;
    bool ok() const noexcept { return status == DmiErrNone; }
};

// The descriptor a null argument stands for, looked up now.
inline DmiMemDsc *resolve(DmiMemDsc *dsc) noexcept { return dsc ? dsc : DmiGetDefaultMemDsc(nullptr); }

// Take ownership of a tree made through `dsc` by the C functions.
template <class T>
Handle<T> adopt(T *tree, DmiMemDsc *dsc) noexcept {
    return Handle<T>(tree, Free<T>{resolve(dsc)});
}

// Release a tree now; the status is DmiFree...'s (the deleter drops it).
template <class T>
DmiStatus release(Handle<T> &handle) noexcept {
    DmiMemDsc *dsc = handle.get_deleter().dsc;
    return Record<T>::release(handle.release(), dsc);
}

// An empty record (a string or node address: one with every field null).
template <class T, std::enable_if_t<!Record<T>::isList, int> = 0>
Result<T> make(DmiMemDsc *dsc = nullptr) noexcept {
    Result<T> r;
    dsc = resolve(dsc);
    r.handle = Handle<T>(Record<T>::make(dsc, &r.status), Free<T>{dsc});
    return r;
}

// A list of `count` empty elements.
template <class T, std::enable_if_t<Record<T>::isList, int> = 0>
Result<T> make(uint32_t count, DmiMemDsc *dsc = nullptr) noexcept {
    Result<T> r;
    dsc = resolve(dsc);
    r.handle = Handle<T>(Record<T>::make(count, dsc, &r.status), Free<T>{dsc});
    return r;
}

// A deep, independent copy of `src` (null: an empty handle).
template <class T>
Result<T> dup(const T *src, DmiMemDsc *dsc = nullptr) noexcept {
    Result<T> r;
    dsc = resolve(dsc);
    T *copy = nullptr;
    r.status = Record<T>::dup(&copy, src, dsc);
    r.handle = Handle<T>(copy, Free<T>{dsc});
    return r;
}

template <class T>
Result<T> dup(const Handle<T> &src, DmiMemDsc *dsc = nullptr) noexcept {
    return dup(src.get(), dsc);
}

// ------------------------------------------------------------------- texts

namespace text_detail {
// A string of `bytes` bytes copied from `body`, made as DmiNewString makes
// one: the record, then its body. `terminator` zero bytes are appended.
inline Result<DmiString> build(const void *body, std::size_t bytes, std::size_t terminator, DmiMemDsc *dsc) noexcept {
    Result<DmiString> r;
    dsc = resolve(dsc);
    // A size that does not fit 32 bits is refused before anything is made.
    if (bytes > UINT32_MAX - terminator) {
        r.status = DmiErrOutOfMemory;
        return r;
    }
    Handle<DmiString> s(DmiNewString(nullptr, dsc, &r.status), Free<DmiString>{dsc});
    const uint32_t size = static_cast<uint32_t>(bytes + terminator);
    if (s) s->body = static_cast<char *>(DmiAlloc(size, dsc, &r.status));
    if (!s || !s->body) {
        // Null without a status breaks the allocator's contract; it is
        // still a failure. The record, if any, goes back through `dsc`.
        if (r.status == DmiErrNone) r.status = DmiErrOutOfMemory;
        return r;
    }
    s->size = size;
    if (bytes) std::memcpy(s->body, body, bytes);
    std::memset(s->body + bytes, 0, terminator);
    r.handle = std::move(s);
    return r;
}
}  // namespace text_detail

// A string holding `text` and a zero byte, as DmiNewString makes it; the text
// may hold zero bytes of its own. A null pointer gives the empty string.
inline Result<DmiString> newString(std::string_view text, DmiMemDsc *dsc = nullptr) noexcept {
    return text_detail::build(text.data(), text.size(), 1, dsc);
}
inline Result<DmiString> newString(const char *text, DmiMemDsc *dsc = nullptr) noexcept {
    Result<DmiString> r;
    dsc = resolve(dsc);
    r.handle = Handle<DmiString>(DmiNewString(text, dsc, &r.status), Free<DmiString>{dsc});
    return r;
}

// A string holding 16-bit `text` and a zero character (size in bytes), as
// DmiNewUnicodeString makes it.
inline Result<DmiString> newUnicodeString(std::u16string_view text, DmiMemDsc *dsc = nullptr) noexcept {
    if (text.size() > UINT32_MAX / 2) {
        Result<DmiString> r;
        r.status = DmiErrOutOfMemory;
        return r;
    }
    return text_detail::build(text.data(), text.size() * 2, 2, dsc);
}

// An octet string of `size` bytes copied from `bytes`.
inline Result<DmiOctetString> newOctetString(const void *bytes, uint32_t size, DmiMemDsc *dsc = nullptr) noexcept {
    Result<DmiOctetString> r;
    dsc = resolve(dsc);
    r.handle = Handle<DmiOctetString>(DmiNewOctetString(size, bytes, dsc, &r.status), Free<DmiOctetString>{dsc});
    return r;
}

// A node address of three texts (a null text leaves its field null).
inline Result<DmiNodeAddress> newNodeAddress(const char *address, const char *rpc, const char *transport,
                                             DmiMemDsc *dsc = nullptr) noexcept {
    Result<DmiNodeAddress> r;
    dsc = resolve(dsc);
    r.handle = Handle<DmiNodeAddress>(DmiNewNodeAddress(address, rpc, transport, dsc, &r.status),
                                      Free<DmiNodeAddress>{dsc});
    return r;
}

// All `size` bytes of a string or octet string (null: empty).
inline std::string_view bytes(const DmiString *s) noexcept {
    return s && s->body ? std::string_view(s->body, s->size) : std::string_view();
}

// A string read as text: its bytes up to the first zero byte within `size`.
inline std::string_view text(const DmiString *s) noexcept {
    std::string_view b = bytes(s);
    return b.substr(0, b.find('\0'));
}

// A string of 16-bit characters read as text: up to the first zero
// character within `size` (an odd last byte is not a character).
inline std::u16string_view unicodeText(const DmiString *s) noexcept {
    std::string_view b = bytes(s);
    std::u16string_view t(reinterpret_cast<const char16_t *>(b.data()), b.size() / 2);
    return t.substr(0, t.find(u'\0'));
}

// ------------------------------------------------------------------- pools

// The blocks of a pool, oldest first, as a range of void *. Each step is one
// DmiGetNextPoolBlock: do not release the block an iterator stands on.
class PoolBlocks {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = void *;
        using difference_type = std::ptrdiff_t;
        using pointer = void *const *;
        using reference = void *;

        iterator() noexcept = default;
        void *operator*() const noexcept { return block_; }
        iterator &operator++() noexcept {
            block_ = DmiGetNextPoolBlock(block_, pool_, nullptr);
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator &a, const iterator &b) noexcept { return a.block_ == b.block_; }
        friend bool operator!=(const iterator &a, const iterator &b) noexcept { return a.block_ != b.block_; }

    private:
        friend class PoolBlocks;
        iterator(void *block, DmiPool pool) noexcept : block_(block), pool_(pool) {}
        void *block_ = nullptr;
        DmiPool pool_ = nullptr;
    };

    explicit PoolBlocks(DmiPool pool) noexcept : pool_(pool) {}
    iterator begin() const noexcept { return iterator(pool_ ? DmiGetFirstPoolBlock(pool_, nullptr) : nullptr, pool_); }
    iterator end() const noexcept { return iterator(nullptr, pool_); }

private:
    DmiPool pool_;
};

inline PoolBlocks blocks(DmiPool pool) noexcept { return PoolBlocks(pool); }

// A descriptor bound to a new pool of its own (DmiCreatePoolMemDsc); going
// out of scope destroys the pool with every block still in it
// (DmiDestroyPoolMemDsc). Handles made through it release their trees back
// into the pool and must go first. Move-only.
class PoolMemDsc {
public:
    // A failure leaves the object empty (test it with operator bool) and
    // writes DmiErrOutOfMemory through `status`, if given.
    explicit PoolMemDsc(DmiErrorFn onError = nullptr, DmiStatus *status = nullptr) noexcept
        : dsc_(DmiCreatePoolMemDsc(onError, status)) {}
    ~PoolMemDsc() { destroy(); }
    PoolMemDsc(PoolMemDsc &&other) noexcept : dsc_(other.dsc_) { other.dsc_ = nullptr; }
    PoolMemDsc &operator=(PoolMemDsc &&other) noexcept {
        if (this != &other) {
            destroy();
            dsc_ = other.dsc_;
            other.dsc_ = nullptr;
        }
        return *this;
    }
    PoolMemDsc(const PoolMemDsc &) = delete;
    PoolMemDsc &operator=(const PoolMemDsc &) = delete;

    explicit operator bool() const noexcept { return dsc_ != nullptr; }
    DmiMemDsc *dsc() const noexcept { return dsc_; }
    operator DmiMemDsc *() const noexcept { return dsc_; }
    DmiPool pool() const noexcept { return dsc_ ? dsc_->context : nullptr; }
    PoolBlocks blocks() const noexcept { return PoolBlocks(pool()); }

    // Destroy the pool and the descriptor now; the object becomes empty.
    DmiStatus destroy() noexcept {
        DmiMemDsc *dsc = dsc_;
        dsc_ = nullptr;
        return dsc ? DmiDestroyPoolMemDsc(dsc) : DmiErrNone;
    }

private:
    DmiMemDsc *dsc_;
};

}  // namespace tessrel

#endif  // C++17
#endif  // TESSREL_HPP
