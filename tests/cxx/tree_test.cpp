// SPDX-License-Identifier: MIT
// tessrel_tree.hpp: equal() compares what trees mean (counted bytes, list
// elements in order, a typed value by its type, nulls), describeDifference()
// names the first difference, and the text form is stable and readable.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "support/recording.h"
#include "support/trees.h"
#include "tessrel_tree.hpp"

namespace {

using tessrel::test::CompositeTypes;
using tessrel::test::TreeBuilder;
using tessrel::test::TypeNames;

template <class T>
class EveryTree : public ::testing::Test {};
TYPED_TEST_SUITE(EveryTree, CompositeTypes, TypeNames);

// A rich tree and its duplicate (other addresses, same meaning) are equal,
// print the same, and a tree differs from an empty one of its type.
TYPED_TEST(EveryTree, DuplicateIsEqualAndPrintsTheSame) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    TreeBuilder builder(sys);
    auto tree = tessrel::adopt(builder.build<TypeParam>(), sys);
    ASSERT_TRUE(tree);
    auto copy = tessrel::dup(tree);
    ASSERT_TRUE(copy.handle);
    EXPECT_TRUE(tessrel::equal(tree, copy.handle));
    EXPECT_EQ(tessrel::describeDifference(tree.get(), copy.handle.get()), "");
    EXPECT_EQ(tessrel::describeDifference(tree, copy.handle), "");
    EXPECT_EQ(tessrel::to_string(tree), tessrel::to_string(copy.handle));

    std::ostringstream byValue;
    byValue << *tree;
    EXPECT_EQ(byValue.str() + "\n", tessrel::to_string(tree)) << "to_string ends the text with a newline";

    const TypeParam *none = nullptr;
    EXPECT_TRUE(tessrel::equal(none, none));
    EXPECT_FALSE(tessrel::equal(tree.get(), none));
    EXPECT_EQ(tessrel::describeDifference(tree.get(), none),
              std::string(tessrel::Record<TypeParam>::name) + ": second is null");
    EXPECT_EQ(tessrel::to_string(none), "null\n");
}

// A row of every leaf kind, on the heap.
tessrel::Handle<DmiRowData> row() {
    auto r = tessrel::make<DmiRowData>().handle;
    r->compId = 1;
    r->groupId = 2;
    r.setString(r->className, "Vendor|Disk|1.0");
    r.setList(r->values, 5);
    DmiAttributeData *v = r->values->list;
    v[0].id = 10;
    r.setValue(v[0].data, "sda");
    v[1].id = 11;
    r.setValue(v[1].data, tessrel::Integer{-3});
    v[2].id = 12;
    r.setValue(v[2].data, tessrel::Counter64{1ull << 33});
    v[3].id = 13;
    r.setValue(v[3].data, tessrel::OctetString{3, "\x01\0\xff"});
    v[4].id = 14;
    r.setValue(v[4].data, tessrel::Date{"20261223215800.000000+000"});
    r.setList(r->keyList, 0);
    return r;
}

// Each change of meaning is a difference, found at its path with both
// values as print() shows them; changes that mean nothing (the bytes behind
// a 32-bit number, the value area of a type without a value, the body of a
// string of size 0) are not.
TEST(Equal, FindsEveryDifferenceOfMeaningAndNoOther) {
    struct Case {
        const char *what;
        std::function<void(DmiRowData &)> change;
        const char *difference;  // "" when the trees stay equal
    };
    static char zero[1] = {0};
    const Case cases[] = {
        {"a number", [](DmiRowData &r) { r.groupId = 3; }, "DmiRowData.groupId: value 2 != 3"},
        {"a null string",
         [](DmiRowData &r) {
             DmiFreeString(r.className, nullptr);
             r.className = nullptr;
         },
         "DmiRowData.className: second is null"},
        {"a string's bytes", [](DmiRowData &r) { r.className->body[0] = 'v'; }, "DmiRowData.className: body bytes \"Vendor|Disk|1.0\" != \"vendor|Disk|1.0\""},
        {"a string's size", [](DmiRowData &r) { --r.className->size; }, "DmiRowData.className: size 16 != 15"},
        {"a list's count",
         [](DmiRowData &r) {
             DmiFreeAttributeValues(r.keyList, nullptr);
             r.keyList = DmiNewAttributeValues(2, nullptr, nullptr);
         },
         "DmiRowData.keyList: count 0 != 2"},
        {"a null list",
         [](DmiRowData &r) {
             DmiFreeAttributeValues(r.keyList, nullptr);
             r.keyList = nullptr;
         },
         "DmiRowData.keyList: second is null"},
        {"an element's field", [](DmiRowData &r) { r.values->list[3].id = 0; },
         "DmiRowData.values[3].id: value 13 != 0"},
        {"a value's type", [](DmiRowData &r) { r.values->list[1].data.type = DMI_TYPE_GAUGE; },
         "DmiRowData.values[1].data: type DMI_TYPE_INTEGER != DMI_TYPE_GAUGE"},
        {"a type without a name", [](DmiRowData &r) { r.values->list[1].data.type = 12; },
         "DmiRowData.values[1].data: type DMI_TYPE_INTEGER != 12"},
        {"a 32-bit value", [](DmiRowData &r) { r.values->list[1].data.value.integer = 3; },
         "DmiRowData.values[1].data: 32-bit value -3 != 3"},
        {"a 64-bit value's high half", [](DmiRowData &r) { r.values->list[2].data.value.counter64 += 1ull << 40; },
         "DmiRowData.values[2].data: 64-bit value 8589934592 != 1108101562368"},
        {"an owned text", [](DmiRowData &r) { r.values->list[0].data.value.string->body[2] = 'b'; },
         "DmiRowData.values[0].data.value: body bytes \"sda\" != \"sdb\""},
        {"an owned date", [](DmiRowData &r) { r.values->list[4].data.value.date->text[27] = 'x'; },
         "DmiRowData.values[4].data.value: timestamp bytes \"20261223215800.000000+000\" != bytes[28] 32 30 32 36 31 32 32 "
         "33 32 31 35 38 30 30 2e 30 30 30 30 30 30 2b 30 30 30 00 00 78"},
        {"the bytes behind a 32-bit number", [](DmiRowData &r) { r.values->list[1].data.value.bytes[7] = 0x55; },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto a = row();
        auto b = tessrel::dup(a).handle;
        c.change(*b);
        EXPECT_EQ(tessrel::equal(a, b), *c.difference == '\0');
        EXPECT_EQ(tessrel::describeDifference(a.get(), b.get()), c.difference);
        EXPECT_EQ(tessrel::describeDifference(a, b), c.difference) << "on the handles";
    }

    // Two values without a type, whatever junk each holds, are equal; so are
    // two strings of size 0, a null body against a non-null one.
    DmiDataUnion x{}, y{};
    x.value.counter64 = 1;
    y.value.counter64 = 2;
    EXPECT_TRUE(tessrel::equal(&x, &y));
    DmiString e1{0, nullptr}, e2{0, zero};
    EXPECT_TRUE(tessrel::equal(&e1, &e2));
    DmiString s1{1, zero}, s2{1, nullptr};
    EXPECT_EQ(tessrel::describeDifference(&s1, &s2), "DmiString: one body is null");
}

// The text form of a small tree, exactly: one field per line with its name,
// nested records indented, each typed value by its type.
TEST(Print, RowInFull) {
    const char *expected =
        "DmiRowData {\n"
        "  compId: 1\n"
        "  groupId: 2\n"
        "  className: \"Vendor|Disk|1.0\"\n"
        "  keyList: DmiAttributeValues [0] {}\n"
        "  values: DmiAttributeValues [5] {\n"
        "    [0]: DmiAttributeData {\n"
        "      id: 10\n"
        "      data: string \"sda\"\n"
        "    }\n"
        "    [1]: DmiAttributeData {\n"
        "      id: 11\n"
        "      data: integer -3\n"
        "    }\n"
        "    [2]: DmiAttributeData {\n"
        "      id: 12\n"
        "      data: counter64 8589934592\n"
        "    }\n"
        "    [3]: DmiAttributeData {\n"
        "      id: 13\n"
        "      data: octetString bytes[3] 01 00 ff\n"
        "    }\n"
        "    [4]: DmiAttributeData {\n"
        "      id: 14\n"
        "      data: date \"20261223215800.000000+000\"\n"
        "    }\n"
        "  }\n"
        "}";
    auto r = row();
    EXPECT_EQ(tessrel::to_string(r), std::string(expected) + "\n") << "to_string ends with a newline";
    std::ostringstream os;
    os << r;
    EXPECT_EQ(os.str(), expected);
}

// Strings show as text where they are printable text, as hex otherwise;
// each form says what the bytes are, so different strings never print alike.
TEST(Print, StringForms) {
    struct Case {
        std::string bytes;
        const char *printed;
    };
    const Case cases[] = {
        {std::string("abc", 4), "\"abc\""},
        {std::string("", 1), "\"\""},
        {std::string(), "bytes[0]"},
        {std::string("abc", 3), "bytes[3] 61 62 63"},
        {std::string("ab\0cd", 5), "bytes[5] 61 62 00 63 64"},
        {std::string("w\0i\0\0\0", 6), "u\"wi\""},
        {std::string("a\"\\\0", 4), "\"a\\\"\\\\\""},
        {std::string("tab\t\0", 5), "bytes[5] 74 61 62 09 00"},
    };
    for (const Case &c : cases) {
        auto s = tessrel::newOctetString(uint32_t(c.bytes.size()), c.bytes.data());
        ASSERT_TRUE(s.handle);
        EXPECT_EQ(tessrel::to_string(s.handle), std::string(c.printed) + "\n");
    }

    DmiDataUnion u{};
    u.type = 0xFFFFFFFFu;
    EXPECT_EQ(tessrel::to_string(&u), "type 4294967295\n");
    u.type = DMI_TYPE_STRING;
    EXPECT_EQ(tessrel::to_string(&u), "string null\n");
    DmiTimestamp ts{};
    std::memcpy(ts.text, "2026\0" "1223", 9);
    EXPECT_EQ(tessrel::to_string(&ts),
              "bytes[28] 32 30 32 36 00 31 32 32 33 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n");
}

}  // namespace
