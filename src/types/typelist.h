// The record types whose exported functions are one-line instantiations of
// the generic algorithms, in export order. The leaves (leaf.cpp) and the
// node address (its own constructor) are written out where they live.
#pragma once

// Fixed records made empty by DmiNew...(dsc, status).
#define TESSREL_FIXED_RECORDS(X) \
    X(EnumInfo)                  \
    X(AttributeInfo)             \
    X(AttributeData)             \
    X(GroupInfo)                 \
    X(ComponentInfo)             \
    X(FileDataInfo)              \
    X(ClassNameInfo)             \
    X(RowRequest)                \
    X(RowData)

// Counted lists whose elements own blocks (they have a clear).
#define TESSREL_OWNING_LISTS(X) \
    X(AttributeValues)          \
    X(EnumList)                 \
    X(AttributeList)            \
    X(GroupList)                \
    X(ComponentList)            \
    X(FileDataList)             \
    X(ClassNameList)            \
    X(StringList)               \
    X(MultiRowRequest)          \
    X(MultiRowData)

// Counted lists of plain 32-bit numbers (no clear).
#define TESSREL_NUMBER_LISTS(X) \
    X(AttributeIds)             \
    X(FileTypeList)

// DmiCopy<T> and DmiDup<T> over Ops<DmiT>.
#define TESSREL_DEFINE_COPY(T)                                                                                   \
    DmiStatus DmiCopy##T(Dmi##T *dst, const Dmi##T *src, DmiMemDsc *dsc) {                                       \
        return treeOp(dsc, copyTouches<Dmi##T>(), [&](DmiMemDsc *d) { return Ops<Dmi##T>::copy(dst, src, d); }); \
    }                                                                                                            \
    DmiStatus DmiDup##T(Dmi##T **result, const Dmi##T *src, DmiMemDsc *dsc) {                                    \
        return treeOp(dsc, src != nullptr, [&](DmiMemDsc *d) { return Ops<Dmi##T>::dup(result, src, d); });      \
    }
