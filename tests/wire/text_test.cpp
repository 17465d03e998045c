// SPDX-License-Identifier: MIT
// The text form in C: the C printer gives what tessrel::to_string gives,
// text -> tree -> XDR -> tree -> text is exact for every type, every prefix
// is refused as truncated, every allocation of a parse fails in turn with
// nothing left, and hand-written texts are refused with the status, line,
// column and field each must report.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "samples.h"
#include "support/recording.h"
#include "tessrel_check.h"

namespace {

using namespace tessrel::test;

// The text of a tree through DmiWirePrint, checked against its sizing.
std::string printed(uint32_t type, const void *tree) {
    size_t need = 0;
    EXPECT_EQ(DmiWirePrint(type, tree, nullptr, 0, &need), DmiWireErrNoRoom);
    std::string text(need, '\x5A');
    size_t length = 0;
    EXPECT_EQ(DmiWirePrint(type, tree, text.data(), text.size(), &length), DmiErrNone);
    EXPECT_EQ(length, need);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    return text;
}

// The text of a tree through DmiWirePrintFile.
std::string printedToFile(uint32_t type, const void *tree) {
    std::FILE *f = std::tmpfile();
    if (!f) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    EXPECT_EQ(DmiWirePrintFile(type, tree, f), DmiErrNone);
    std::string text;
    std::rewind(f);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    return text;
}

// The type numbers of a C++ type: DmiString is also DMI_WIRE_OCTET_STRING.
template <class T>
std::vector<uint32_t> numbers() {
    if constexpr (std::is_same_v<T, DmiString>) return {DMI_WIRE_STRING, DMI_WIRE_OCTET_STRING};
    return {tessrel::Wire<T>::number};
}

template <class T>
class WireText : public ::testing::Test {};
TYPED_TEST_SUITE(WireText, WireTypes, WireTypeNames);

// Each rich tree (each leaf variant, lists long enough to need several of
// the FILE printer's chunks): both C printers give tessrel::to_string's
// text; the text parses to an equal tree, reading all of it; that tree
// encodes to the original's bytes, and their decoding prints the same text.
TYPED_TEST(WireText, TextTreeXdrTreeTextIsExact) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t count : {TreeBuilder::kDefaultCount, 300u}) {
        for (uint32_t v = 0; v < kVariants<T>; ++v) {
            const Sample<T> s(b, count);
            const std::string text = tessrel::to_string(s.tree.p);
            for (uint32_t type : numbers<T>()) {
                SCOPED_TRACE(DmiWireTypeName(type) + std::string(" variant ") + std::to_string(v));
                ASSERT_EQ(printed(type, s.tree.p), text);
                ASSERT_EQ(printedToFile(type, s.tree.p), text);
                void *parsed = nullptr;
                size_t used = 0;
                DmiWireTextFault fault{};
                ASSERT_EQ(DmiWireParse(type, &parsed, text.data(), text.size(), &used, rec, &fault), DmiErrNone)
                    << fault.line << ':' << fault.column << ' ' << (fault.expected ? fault.expected : "");
                Tree<T> back{static_cast<T *>(parsed), rec};
                EXPECT_EQ(used, text.size());
                expectSame<T>(s.tree.p, back.p);
                const std::vector<uint8_t> bytes = encoded(back.p);
                ASSERT_EQ(bytes, s.bytes);
                void *decoded = nullptr;
                ASSERT_EQ(DmiWireDecode(type, &decoded, bytes.data(), bytes.size(), nullptr, rec, nullptr),
                          DmiErrNone);
                Tree<T> again{static_cast<T *>(decoded), rec};
                EXPECT_EQ(printed(type, again.p), text);
            }
        }
    }
}

// Every prefix short of the closing brace or quote is refused as
// truncated, with a null result, nothing left and the fault inside it. (A
// typed value may end in a number, whose own prefixes are numbers too.)
TYPED_TEST(WireText, EveryPrefixIsTruncated) {
    using T = TypeParam;
    RecordingDsc rec;
    TreeBuilder b(rec);
    for (uint32_t v = 0; v < kVariants<T>; ++v) {
        const std::string text = tessrel::to_string(Tree<T>{sample<T>(b, 2), rec}.p);
        for (size_t n = 0; n + 1 < text.size(); ++n) {
            if (std::is_same_v<T, DmiDataUnion> && n > 0 && std::isdigit(static_cast<unsigned char>(text[n - 1])))
                continue;
            void *parsed = &rec;
            size_t at = SIZE_MAX;
            DmiWireTextFault fault{};
            ASSERT_EQ(DmiWireParse(tessrel::Wire<T>::number, &parsed, text.data(), n, &at, rec, &fault),
                      DmiWireErrTruncated)
                << "prefix of " << n << ": " << text.substr(0, n);
            EXPECT_EQ(parsed, nullptr);
            EXPECT_LE(at, n);
            EXPECT_EQ(fault.offset, at);
            ASSERT_EQ(rec.live(), 0u) << "prefix of " << n;
        }
    }
}

// Each allocation of a parse fails in turn: the descriptor's status comes
// back unchanged, the result is null, onError ran once, nothing was tried
// after the failure, and no block is left (the recorder checks).
TYPED_TEST(WireText, AllocationFailureSweep) {
    using T = TypeParam;
    std::string text;
    {
        RecordingDsc rec;
        TreeBuilder b(rec);
        text = tessrel::to_string(Tree<T>{sample<T>(b, 3), rec}.p);
    }
    sweepReads<T>([&](RecordingDsc &rec, T **back) {
        void *parsed = nullptr;
        const DmiStatus st =
            DmiWireParse(tessrel::Wire<T>::number, &parsed, text.data(), text.size(), nullptr, rec, nullptr);
        *back = static_cast<T *>(parsed);
        return st;
    });
}

// Hand-written texts that are refused, each with its status and where.
TEST(WireTextStrict, RefusesWhatIsNotTheForm) {
    struct Case {
        const char *what;
        uint32_t type;
        std::string text;
        DmiStatus status;
        size_t line, column;
        const char *field;     // the fault's field, or null
        const char *expected;  // the fault's expectation, or null for any
    };
    const uint32_t kEnum = DMI_WIRE_ENUM_INFO;
    const Case cases[] = {
        {"a field misspelt", kEnum, "DmiEnumInfo {\n  nam: null\n  value: 1\n}", DmiWireErrSyntax, 2, 3, "name",
         "name"},
        {"fields out of order", kEnum, "DmiEnumInfo {\n  value: 1\n  name: null\n}", DmiWireErrSyntax, 2, 3,
         "name", "name"},
        {"a field left out", kEnum, "DmiEnumInfo {\n  name: null\n}", DmiWireErrSyntax, 3, 1, "value", "value"},
        {"another record's name", kEnum, "DmiGroupInfo {", DmiWireErrSyntax, 1, 1, nullptr, "DmiEnumInfo"},
        {"null for the root", kEnum, "null", DmiWireErrSyntax, 1, 1, nullptr, "DmiEnumInfo"},
        {"an int above 2^31 - 1", kEnum, "DmiEnumInfo { name: null value: 2147483648 }", DmiWireErrRange, 1, 33,
         "value", nullptr},
        {"an int below -2^31", kEnum, "DmiEnumInfo { name: null value: -2147483649 }", DmiWireErrRange, 1, 33,
         "value", nullptr},
        {"exactMatch above 255", DMI_WIRE_COMPONENT_INFO,
         "DmiComponentInfo { id: 1 name: null pragma: null description: null exactMatch: 256 }", DmiWireErrRange, 1,
         80, "exactMatch", nullptr},
        {"a negative id", DMI_WIRE_CLASS_NAME_INFO, "DmiClassNameInfo {\n  id: -1", DmiWireErrRange, 2, 7, "id",
         nullptr},
        {"a number above 2^64 - 1", DMI_WIRE_DATA_UNION, "counter64 18446744073709551616", DmiWireErrRange, 1, 11,
         nullptr, nullptr},
        {"a number with letters", DMI_WIRE_DATA_UNION, "counter 12ab", DmiWireErrSyntax, 1, 11, nullptr,
         "a number"},
        {"a type code with a name as a number", DMI_WIRE_DATA_UNION, "type 5", DmiWireErrSyntax, 1, 6, nullptr,
         nullptr},
        {"an unknown type name", DMI_WIRE_DATA_UNION, "counters 5", DmiWireErrSyntax, 1, 1, nullptr, nullptr},
        {"a count without its array", DMI_WIRE_ENUM_LIST, "DmiEnumList [2] no array", DmiWireErrNullList, 1, 17,
         nullptr, nullptr},
        {"a size without its body", kEnum, "DmiEnumInfo {\n  name: bytes[2] null", DmiWireErrNullBody, 2, 18,
         "name", nullptr},
        {"an index out of turn", DMI_WIRE_ATTRIBUTE_IDS, "DmiAttributeIds [2] {\n  [1]: 5\n  [0]: 6\n}", DmiWireErrSyntax, 2, 4,
         "list", "the next index"},
        {"more elements than the count", DMI_WIRE_ATTRIBUTE_IDS, "DmiAttributeIds [1] {\n  [0]: 5\n  [1]: 6\n}",
         DmiWireErrSyntax, 3, 3, nullptr, "\"}\""},
        {"a count above 2^31 - 1", DMI_WIRE_ATTRIBUTE_IDS, "DmiAttributeIds [2147483648] {}", DmiWireErrRange, 1, 18,
         nullptr, nullptr},
        {"an escape that is not \\\" or \\\\", DMI_WIRE_STRING, "\"a\\nb\"", DmiWireErrSyntax, 1, 4, nullptr,
         nullptr},
        {"a line break in a text", DMI_WIRE_STRING, "\"a\nb\"", DmiWireErrSyntax, 1, 3, nullptr, nullptr},
        {"a byte above ASCII in a text", DMI_WIRE_STRING, "\"caf\xC3\xA9\"", DmiWireErrSyntax, 1, 5, nullptr,
         nullptr},
        {"a hex byte of one digit", DMI_WIRE_STRING, "bytes[2] 6  61", DmiWireErrSyntax, 1, 10, nullptr, nullptr},
        {"hex bytes run together", DMI_WIRE_STRING, "bytes[2] 616263", DmiWireErrSyntax, 1, 10, nullptr, nullptr},
        {"a timestamp of 29 characters", DMI_WIRE_TIMESTAMP, "\"20270104212000.000000+0000000\"",
         DmiWireErrSyntax, 1, 1, nullptr, nullptr},
        {"a timestamp of 27 bytes", DMI_WIRE_TIMESTAMP, "bytes[27]", DmiWireErrSyntax, 1, 1, nullptr, "bytes[28]"},
        {"a type number that is no type", DMI_WIRE_TYPE_COUNT, "\"a\"", DmiWireErrType, 1, 1, nullptr, nullptr},
        {"an empty text", kEnum, "", DmiWireErrTruncated, 1, 1, nullptr, "DmiEnumInfo"},
        {"a text cut in a word", kEnum, "DmiEnumInfo {\n  name: nu", DmiWireErrTruncated, 2, 9, "name", "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDsc rec;
        void *parsed = &rec;
        size_t used = SIZE_MAX;
        DmiWireTextFault fault{};
        const DmiStatus st = DmiWireParse(c.type, &parsed, c.text.data(), c.text.size(), &used, rec, &fault);
        EXPECT_EQ(st, c.status) << DmiWireStatusText(st);
        EXPECT_EQ(parsed, nullptr);
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.column, c.column);
        EXPECT_EQ(used, fault.offset);
        if (c.field) {
            EXPECT_STREQ(fault.field, c.field);
        } else {
            EXPECT_EQ(fault.field, nullptr);
        }
        if (c.expected) {
            EXPECT_STREQ(fault.expected, c.expected);
        }
        EXPECT_EQ(rec.live(), 0u);
    }
}

// A count or a byte count that the rest of the text cannot hold is refused
// before its block is made.
TEST(WireTextStrict, HugeCountsCostNothing) {
    for (const std::string text : {"DmiAttributeIds [100000000] {\n  [0]: 1\n}", "bytes[100000000] 00 01"}) {
        RecordingDsc rec;
        void *parsed = nullptr;
        const uint32_t type = text[0] == 'b' ? DMI_WIRE_STRING : DMI_WIRE_ATTRIBUTE_IDS;
        EXPECT_EQ(DmiWireParse(type, &parsed, text.data(), text.size(), nullptr, rec, nullptr), DmiWireErrTruncated)
            << text;
        EXPECT_EQ(rec.allocations(), 0u) << text;
    }
}

// What the printer never writes but a person might: any spacing, hex in
// upper case, bytes[n] for a text, "[0] no array". With `used` the record
// ends where its text and the spacing after it do; without, it must be all
// of the text.
TEST(WireTextParse, ReadsTheFormLooselySpaced) {
    RecordingDsc rec;
    const std::string text =
        "DmiAttributeData{id:7\tdata : octetString bytes[3] 61 62 00}\n\n"
        "DmiAttributeData { next";
    size_t used = 0;
    DmiWireTextFault fault{};
    auto got = tessrel::parse<DmiAttributeData>(text, rec.dsc(), &fault, &used);
    ASSERT_TRUE(got.ok()) << DmiWireStatusText(got.status);
    EXPECT_EQ(used, text.find("DmiAttributeData {"));
    EXPECT_EQ(tessrel::to_string(got.handle),
              "DmiAttributeData {\n  id: 7\n  data: octetString \"ab\"\n}\n");
    auto whole = tessrel::parse<DmiAttributeData>(text, rec.dsc(), &fault);
    EXPECT_EQ(whole.status, DmiWireErrSyntax);
    EXPECT_EQ(fault.line, 3u);
    EXPECT_EQ(fault.column, 1u);
    EXPECT_STREQ(fault.expected, "the end of the text");
    EXPECT_EQ(rec.live(), got.handle ? 3u : 0u);  // only the first tree's blocks

    auto bytes = tessrel::parse<DmiTimestamp>("bytes[28] 32 30 32 37 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                              "00 00 00 00 00 00 00 0A 0b",
                                              rec.dsc());
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::string(bytes.handle->text + 26, 2), "\x0a\x0b");

    auto empty = tessrel::parse<DmiEnumList>("DmiEnumList [0] no array", rec.dsc());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(tessrel::to_string(empty.handle), "DmiEnumList [0] {}\n");

    auto wide = tessrel::parse<DmiString>("u\"a\\\"\"", rec.dsc());
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(std::string(wide.handle->body, wide.handle->size), std::string("a\0\"\0\0\0", 6));
}

// The printers: sizing as the encoders size (nothing written without room),
// trees without a form printed as tessrel::print prints them, a FILE that
// refuses writes reported, an unknown type refused.
TEST(WireTextPrint, SizesWritesAndRefuses) {
    RecordingDsc rec;
    DmiStatus st = DmiErrNone;
    auto row = tessrel::make<DmiRowData>(rec.dsc());
    ASSERT_TRUE(row.ok());
    row.handle->compId = 4294967295u;
    row.handle->className = DmiNewString("Vendor|\"Disk\"|1.0", rec, &st);
    row.handle->keyList = DmiNewAttributeValues(2, rec, &st);
    row.handle->keyList->list[1].data.type = DMI_TYPE_INTEGER64;
    row.handle->keyList->list[1].data.value.integer64 = INT64_MIN;
    const std::string text = tessrel::to_string(row.handle);
    EXPECT_NE(text.find("data: integer64 -9223372036854775808"), std::string::npos) << text;

    size_t need = 0;
    ASSERT_EQ(DmiWirePrint(DMI_WIRE_ROW_DATA, row.handle.get(), nullptr, 0, &need), DmiWireErrNoRoom);
    EXPECT_EQ(need, text.size() + 1);
    std::string buffer(need + 4, '\x5A');
    size_t length = 0;
    ASSERT_EQ(DmiWirePrint(DMI_WIRE_ROW_DATA, row.handle.get(), buffer.data(), need - 1, &length), DmiWireErrNoRoom);
    EXPECT_EQ(length, need);
    EXPECT_EQ(buffer, std::string(need + 4, '\x5A'));
    ASSERT_EQ(DmiWirePrint(DMI_WIRE_ROW_DATA, row.handle.get(), buffer.data(), need, &length), DmiErrNone);
    EXPECT_EQ(buffer, text + '\0' + std::string(4, '\x5A'));

    // No form: a count without an array, a size without a body.
    DmiAttributeValues *values = DmiNewAttributeValues(0, rec, &st);
    ASSERT_NE(values, nullptr);
    DmiFree(values->list, rec);
    values->list = nullptr;
    values->count = 3;
    row.handle->values = values;
    DmiString *name = DmiNewOctetString(0, nullptr, rec, &st);
    name->size = 5;
    row.handle->keyList->list[0].data.type = DMI_TYPE_STRING;
    row.handle->keyList->list[0].data.value.string = name;
    const std::string formless = tessrel::to_string(row.handle);
    EXPECT_NE(formless.find("values: DmiAttributeValues [3] no array"), std::string::npos) << formless;
    EXPECT_NE(formless.find("data: string bytes[5] null"), std::string::npos) << formless;
    EXPECT_EQ(printed(DMI_WIRE_ROW_DATA, row.handle.get()), formless);
    EXPECT_EQ(printedToFile(DMI_WIRE_ROW_DATA, row.handle.get()), formless);
    name->size = 0;
    values->count = 0;

    // A stream open for reading refuses every write.
    std::string path = ::testing::TempDir() + "wire_text_read_only";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(DmiWirePrintFile(DMI_WIRE_ROW_DATA, row.handle.get(), f), DmiWireErrOutput);
    std::fclose(f);
    std::remove(path.c_str());

    length = 7;
    EXPECT_EQ(DmiWirePrint(DMI_WIRE_TYPE_COUNT, row.handle.get(), buffer.data(), buffer.size(), &length),
              DmiWireErrType);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(DmiWirePrintFile(DMI_WIRE_TYPE_COUNT, row.handle.get(), stdout), DmiWireErrType);
}

}  // namespace
