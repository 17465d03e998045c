// The one description of every fixed record: the fields it owns, in the
// order its clear releases them, and the steps of its copy, in the order the
// copy makes them. The lists need no entry: their element type says it all.
// The two real exceptions follow the table.
#pragma once

#include "types/leaf.h"

namespace tessrel::detail {


template <>
struct Desc<DmiEnumInfo> {
    using Owned = Fields<&DmiEnumInfo::name>;
    using Copy = Fields<&DmiEnumInfo::value, &DmiEnumInfo::name>;
};

template <>
struct Desc<DmiAttributeInfo> {
    using A = DmiAttributeInfo;
    using Owned = Fields<&A::name, &A::pragma, &A::description, &A::enumList>;
    using Copy = Fields<&A::id, &A::name, &A::pragma, &A::description, &A::storage, &A::access, &A::type,
                        &A::maxSize, &A::enumList>;
};

template <>
struct Desc<DmiAttributeData> {
    using Owned = Fields<&DmiAttributeData::data>;
    using Copy = Fields<&DmiAttributeData::id, &DmiAttributeData::data>;
};

template <>
struct Desc<DmiGroupInfo> {
    using G = DmiGroupInfo;
    using Owned = Fields<&G::name, &G::pragma, &G::className, &G::description, &G::keyList>;
    using Copy = Fields<&G::id, &G::name, &G::pragma, &G::className, &G::description, &G::keyList>;
};

template <>
struct Desc<DmiComponentInfo> {
    using C = DmiComponentInfo;
    using Owned = Fields<&C::name, &C::pragma, &C::description>;
    // exactMatch only once all three strings are made.
    using Copy = Fields<&C::id, &C::name, &C::pragma, &C::description, &C::exactMatch>;
};

template <>
struct Desc<DmiFileDataInfo> {
    using Owned = Fields<&DmiFileDataInfo::fileData>;
    using Copy = Fields<&DmiFileDataInfo::fileType, &DmiFileDataInfo::fileData>;
};

template <>
struct Desc<DmiClassNameInfo> {
    using Owned = Fields<&DmiClassNameInfo::className>;
    using Copy = Fields<&DmiClassNameInfo::id, &DmiClassNameInfo::className>;
};

template <>
struct Desc<DmiRowRequest> {
    using R = DmiRowRequest;
    using Owned = Fields<&R::keyList, &R::ids>;
    // The identifiers before the key values, against the field order.
    using Copy = Fields<&R::compId, &R::groupId, &R::requestMode, &R::ids, &R::keyList>;
};

template <>
struct Desc<DmiRowData> {
    using R = DmiRowData;
    using Owned = Fields<&R::className, &R::keyList, &R::values>;
    using Copy = Fields<&R::compId, &R::groupId, &R::className, &R::keyList, &R::values>;
};

template <>
struct Desc<DmiNodeAddress> {
    using N = DmiNodeAddress;
    using Owned = Fields<&N::address, &N::rpc, &N::transport>;
    using Copy = Fields<&N::address, &N::rpc, &N::transport>;
};


// Exception: a cleared attribute value keeps its id, and the clear reports
// what the union's clear reported.
template <>
struct Ops<DmiAttributeData> : RecordOps<DmiAttributeData> {
    static DmiStatus clear(DmiAttributeData *rec, DmiMemDsc *dsc) noexcept {
        return Ops<DmiDataUnion>::clear(&rec->data, dsc);
    }
};

// A text, measured up to its first zero byte only when its field is made:
// a text after a failed field is never read. A counted string's body is
// never read past its `size` bytes.
struct Text {
    const char *bytes;
    bool counted;
    uint32_t size;
    uint64_t length() const noexcept {
        if (!counted) return std::strlen(bytes);
        const void *zero = std::memchr(bytes, 0, size);
        return zero ? uint64_t(static_cast<const char *>(zero) - bytes) : size;
    }
};

// Exception: a node address is made from three texts, not empty, and its
// duplicate rebuilds each string as text instead of copying it.
template <>
struct Ops<DmiNodeAddress> : RecordOps<DmiNodeAddress> {
    // Fields in the order address, rpc, transport; a null text leaves its
    // field null. The first string that cannot be made ends the sequence.
    static DmiNodeAddress *make(const Text (&texts)[3], DmiMemDsc *dsc, DmiStatus *status) noexcept {
        DmiStatus st = kNone;
        auto *rec = RecordOps<DmiNodeAddress>::make(dsc, &st);
        if (rec) {
            DmiString *DmiNodeAddress::*const fields[3] = {&DmiNodeAddress::address, &DmiNodeAddress::rpc,
                                                           &DmiNodeAddress::transport};
            for (int i = 0; i < 3; ++i) {
                if (!texts[i].bytes) continue;
                const uint64_t length = texts[i].length();
                rec->*fields[i] = newString(texts[i].bytes, length, length + 1, dsc, &st);
                if (!(rec->*fields[i])) break;
            }
            if (st != kNone) {
                destroy(rec, dsc);
                rec = nullptr;
            }
        }
        if (status) *status = st;
        return rec;
    }
    static Text textOf(const DmiString *str) noexcept {
        if (!str || !str->body) return {nullptr, false, 0};
        return {str->body, true, str->size};
    }
    static DmiNodeAddress *makeFor(const DmiNodeAddress *src, DmiMemDsc *dsc, DmiStatus *status) noexcept {
        const Text texts[3] = {textOf(src->address), textOf(src->rpc), textOf(src->transport)};
        return make(texts, dsc, status);
    }
    static DmiStatus fill(DmiNodeAddress *, const DmiNodeAddress *, DmiMemDsc *) noexcept { return kNone; }
    static DmiStatus dup(DmiNodeAddress **result, const DmiNodeAddress *src, DmiMemDsc *dsc) noexcept {
        return detail::dup(result, src, dsc);
    }
};

}  // namespace tessrel::detail
