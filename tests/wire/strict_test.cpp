// SPDX-License-Identifier: MIT
// The form itself, byte for byte, and what decoding refuses: hand-written
// inputs with the status, the offset and the field each must report, and
// the trees that have no form.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "samples.h"
#include "support/recording.h"

namespace {

using namespace tessrel::test;


TEST(WireForm, RecordsAreTheirXdrForm) {
    RecordingDsc rec;
    DmiStatus st = DmiErrNone;
    // An enumeration value: an optional string ("ab" padded to 4), then an int.
    auto info = tessrel::make<DmiEnumInfo>(rec.dsc());
    ASSERT_TRUE(info.ok());
    info.handle->name = DmiNewOctetString(2, "ab", rec, &st);
    info.handle->value = -2;
    EXPECT_EQ(tessrel::encode(info.handle).bytes, units({1, 2, 0x61620000, 0xFFFFFFFE}));
    // exactMatch is a whole unsigned int.
    auto comp = tessrel::make<DmiComponentInfo>(rec.dsc());
    comp.handle->id = 9;
    comp.handle->exactMatch = 255;
    EXPECT_EQ(tessrel::encode(comp.handle).bytes, units({9, 0, 0, 0, 255}));
    // A list of numbers, a string list with a null slot.
    auto ids = tessrel::make<DmiAttributeIds>(2, rec.dsc());
    ids.handle->list[0] = 7;
    ids.handle->list[1] = 0x01020304;
    EXPECT_EQ(tessrel::encode(ids.handle).bytes, units({2, 7, 0x01020304}));
    auto strings = tessrel::make<DmiStringList>(2, rec.dsc());
    strings.handle->list[1] = DmiNewString("", rec, &st);
    EXPECT_EQ(tessrel::encode(strings.handle).bytes, units({2, 0, 1, 1, 0}));
}

TEST(WireForm, UnionArmsByCode) {
    struct Case {
        uint32_t type;
        uint64_t raw;  // the value area's 8 bytes, as a 64-bit number
        Bytes form;
    };
    const Case cases[] = {
        {DMI_TYPE_NONE, 0x1111111111111111u, units({0})},
        {DMI_TYPE_COUNTER, 0x80000001u, units({1, 0x80000001u})},
        {DMI_TYPE_COUNTER64, 0x0102030405060708u, units({2, 0x01020304, 0x05060708})},
        {DMI_TYPE_GAUGE, 5, units({3, 5})},
        {DMI_TYPE_RESERVED4, 0x2222222222222222u, units({4})},
        {DMI_TYPE_INTEGER, 0xFFFFFFFFu, units({5, 0xFFFFFFFF})},
        {DMI_TYPE_INTEGER64, ~uint64_t{0}, units({6, 0xFFFFFFFF, 0xFFFFFFFF})},
        {DMI_TYPE_OCTETSTRING, 0, units({7, 0})},
        {DMI_TYPE_STRING, 0, units({8, 0})},
        {DMI_TYPE_RESERVED9, 3, units({9})},
        {DMI_TYPE_RESERVED10, 3, units({10})},
        {DMI_TYPE_DATE, 0, units({11, 0})},
        {12, 3, units({12})},
    };
    for (const Case &c : cases) {
        DmiDataUnion u{};
        u.type = c.type;
        if (c.type == DMI_TYPE_COUNTER || c.type == DMI_TYPE_GAUGE || c.type == DMI_TYPE_INTEGER)
            u.value.counter = uint32_t(c.raw);
        else
            u.value.counter64 = c.raw;
        EXPECT_EQ(tessrel::encode(&u).bytes, c.form) << "type " << c.type;
    }
}

// An input, the type it is read as, and what must be reported.
struct Refusal {
    const char *what;
    uint32_t type;
    Bytes input;
    DmiStatus status;
    size_t offset;
    const char *record;
    const char *field;
};

TEST(WireStrict, RefusesWhatIsNotTheForm) {
    const Refusal cases[] = {
        {"a flag of 2", DMI_WIRE_ENUM_INFO, units({2, 0}), DmiWireErrBoolean, 0, "DmiEnumInfo", "name"},
        {"a flag of 2 in a list slot", DMI_WIRE_STRING_LIST, units({1, 2}), DmiWireErrBoolean, 4, "DmiStringList",
         "list"},
        {"non-zero padding", DMI_WIRE_STRING, units({1, 0x61000100}), DmiWireErrPadding, 6, "DmiString", nullptr},
        {"padding inside a field", DMI_WIRE_CLASS_NAME_INFO, units({3, 1, 3, 0x61626301}), DmiWireErrPadding, 15,
         "DmiClassNameInfo", "className"},
        {"exactMatch of 256", DMI_WIRE_COMPONENT_INFO, units({1, 0, 0, 0, 256}), DmiWireErrRange, 16,
         "DmiComponentInfo", "exactMatch"},
        {"a count of 2^31", DMI_WIRE_ATTRIBUTE_IDS, units({0x80000000u, 1, 2}), DmiWireErrRange, 0,
         "DmiAttributeIds", "count"},
        {"2^31 - 1 elements in 8 bytes", DMI_WIRE_ATTRIBUTE_IDS, units({0x7FFFFFFF, 1, 2}), DmiWireErrTruncated, 0,
         "DmiAttributeIds", "count"},
        {"rows that cannot fit", DMI_WIRE_MULTI_ROW_DATA, units({2, 1, 2, 0, 0, 0}), DmiWireErrTruncated, 0,
         "DmiMultiRowData", "count"},
        {"a string longer than the input", DMI_WIRE_STRING, units({100, 0x61626364}), DmiWireErrTruncated, 4,
         "DmiString", nullptr},
        {"a list inside a record", DMI_WIRE_GROUP_INFO, units({1, 0, 0, 0, 0, 1, 5, 1}), DmiWireErrTruncated, 24,
         "DmiAttributeIds", "count"},
        {"a union cut short", DMI_WIRE_ATTRIBUTE_DATA, units({1, 2, 3}), DmiWireErrTruncated, 8, "DmiAttributeData",
         "data"},
        {"nothing at all", DMI_WIRE_NODE_ADDRESS, {}, DmiWireErrTruncated, 0, "DmiNodeAddress", nullptr},
        {"a record shorter than any", DMI_WIRE_NODE_ADDRESS, {0, 0, 0, 0, 0, 0}, DmiWireErrTruncated, 6,
         "DmiNodeAddress", nullptr},
        {"a record read as a view, shorter than any", DMI_WIRE_ENUM_INFO, {0, 0, 0, 0, 0, 0}, DmiWireErrTruncated, 6,
         "DmiEnumInfo", nullptr},
        {"an octet string longer than the input", DMI_WIRE_OCTET_STRING, units({100, 0x61626364}),
         DmiWireErrTruncated, 4, "DmiOctetString", nullptr},
    };
    for (const Refusal &c : cases) {
        RecordingDsc rec;
        void *tree = &rec;
        size_t used = 99;
        DmiWireFault fault{};
        EXPECT_EQ(DmiWireDecode(c.type, &tree, c.input.data(), c.input.size(), &used, rec, &fault), c.status)
            << c.what << ": " << DmiWireStatusText(c.status);
        EXPECT_EQ(tree, nullptr) << c.what;
        EXPECT_EQ(used, c.offset) << c.what;
        EXPECT_EQ(fault.offset, c.offset) << c.what;
        EXPECT_STREQ(fault.record, c.record) << c.what;
        EXPECT_STREQ(fault.field, c.field) << c.what;
        // The counts are checked before anything is made.
        if (std::strstr(c.what, "count") || std::strstr(c.what, "elements") || std::strstr(c.what, "fit")) {
            EXPECT_EQ(rec.allocations(), 0u) << c.what;
        }
    }
}

// A short input claiming 2^31 - 1 strings or rows costs no allocation.
TEST(WireStrict, HugeCountsCostNothing) {
    const Bytes input = units({0x7FFFFFFF, 0, 0});
    for (uint32_t type : {DMI_WIRE_STRING_LIST, DMI_WIRE_MULTI_ROW_DATA, DMI_WIRE_FILE_TYPE_LIST}) {
        RecordingDsc rec;
        void *tree = nullptr;
        EXPECT_EQ(DmiWireDecode(type, &tree, input.data(), input.size(), nullptr, rec, nullptr), DmiWireErrTruncated);
        EXPECT_EQ(rec.allocations(), 0u) << DmiWireTypeName(type);
    }
}

// Trees without a form are refused before a byte is written.
TEST(WireStrict, TreesWithoutAFormAreRefused) {
    char body[4] = {'a', 'b', 'c', 'd'};
    DmiString noBody{5, nullptr};
    DmiString fine{4, body};
    DmiString *slots[] = {&fine, &noBody};
    DmiStringList strings{2, slots};
    DmiAttributeIds noArray{3, nullptr};
    DmiGroupInfo group{};
    group.keyList = &noArray;
    DmiAttributeIds empty{0, nullptr};  // no elements: nothing to point at
    uint8_t buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    size_t length = 99;
    EXPECT_EQ(DmiEncodeString(&noBody, buf, sizeof buf, &length), DmiWireErrNullBody);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(DmiEncodeStringList(&strings, buf, sizeof buf, &length), DmiWireErrNullBody);
    EXPECT_EQ(DmiEncodeGroupInfo(&group, buf, sizeof buf, &length), DmiWireErrNullList);
    EXPECT_EQ(DmiEncodeAttributeIds(&noArray, nullptr, 0, &length), DmiWireErrNullList);
    EXPECT_EQ(length, 0u);
    for (uint8_t c : buf) ASSERT_EQ(c, 0x5A);
    EXPECT_EQ(DmiEncodeAttributeIds(&empty, buf, sizeof buf, &length), DmiErrNone);
    EXPECT_EQ(length, 4u);
}

// Every status of the library, the encoders', the messages' and the text
// form's, by its number: one run from 0x7D01, each with a text of its own;
// the others pass to DmiStatusText.
TEST(WireStrict, StatusTexts) {
    const struct {
        DmiStatus status;
        DmiStatus number;
    } ours[] = {
        {DmiWireErrNoRoom, 0x7D01},  {DmiWireErrTruncated, 0x7D02}, {DmiWireErrBoolean, 0x7D03},
        {DmiWireErrPadding, 0x7D04}, {DmiWireErrRange, 0x7D05},     {DmiWireErrNullList, 0x7D06},
        {DmiWireErrNullBody, 0x7D07}, {DmiWireErrType, 0x7D08},     {DmiWireErrMagic, 0x7D09},
        {DmiWireErrVersion, 0x7D0A}, {DmiWireErrLength, 0x7D0B},    {DmiWireErrOutput, 0x7D0C},
        {DmiWireErrSyntax, 0x7D0D},
    };
    std::set<std::string> texts;
    for (const auto &s : ours) {
        EXPECT_EQ(s.status, s.number) << DmiWireStatusText(s.status);
        EXPECT_STRNE(DmiWireStatusText(s.status), DmiStatusText(s.status)) << s.number;
        EXPECT_TRUE(texts.insert(DmiWireStatusText(s.status)).second) << "a text twice: " << s.number;
    }
    EXPECT_STREQ(DmiWireStatusText(0x7D0E), DmiStatusText(0x7D0E));
    EXPECT_STREQ(DmiWireStatusText(DmiErrOutOfMemory), DmiStatusText(DmiErrOutOfMemory));
}

}  // namespace
