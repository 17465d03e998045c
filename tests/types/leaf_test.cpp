// SPDX-License-Identifier: MIT
// Strings, octet strings, timestamps and data unions: construction, clear,
// release, copy and duplicate, with the descriptor calls they make.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "types/records.h"
#include "support/recording.h"
#include "types/leaf.h"

using namespace tessrel::test;

namespace {

// The status handed to failAt and releaseReports below. A test that gets it back knows the value
// came through from a descriptor call and was not chosen by the function under test.
constexpr DmiStatus kS = 0x5151u;

// Lists the sizes asked for, in call order. A refused request counts as well, because the recorder
// logs it with a null block; the tests with failing bodies rely on that.
std::vector<uint32_t> allocSizes(const RecordingDsc &rec) {
    std::vector<uint32_t> out;
    for (const Call &c : rec.calls())
        if (c.kind == Call::Alloc) out.push_back(c.size);
    return out;
}

std::vector<void *> released(const RecordingDsc &rec) {
    std::vector<void *> out;
    for (const Call &c : rec.releases()) out.push_back(c.block);
    return out;
}

// The size is checked first because an empty string has a null body. Building from body and size
// keeps zero bytes inside the text, which a plain conversion from char * would cut off.
std::string bytesOf(const DmiString *s) { return s->size ? std::string(s->body, s->size) : std::string(); }

// Compares raw storage, so any padding between a record's fields counts too. A record passes only
// if its whole storage was zeroed, not just its named fields.
bool allZero(const void *p, size_t n) {
    auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// A pointer that must never be read (any access faults or trips a sanitizer).
char *const kUnreadable = reinterpret_cast<char *>(uintptr_t{0x10});

// The middle character does not fit in one byte, so a conversion that narrowed the text would
// change the expected bytes. With the terminator the array is 4 units of 2 bytes, 8 bytes in all.
const uint16_t kAbc16[] = {'a', 0x263A, 'c', 0};
const uint16_t kEmpty16[] = {0};

// Forwards to a recorder, but every release reports kS except the one of
// `ok`: shows which release's status a destructor passes on.
struct SelectiveRelease {
    RecordingDsc *rec;
    // While this is null, the release of any real block reports kS. A test sets it after
    // construction, when the record's address is known.
    void *ok = nullptr;
    // The context is this object's own address, so a SelectiveRelease must stay where it was
    // built: a copy's descriptor would still point at the first one.
    DmiMemDsc dsc{allocate, release, nullptr, this};

    // The recorder's function must get the recorder's context, not this object, which is what
    // arrives here.
    static void *allocate(uint32_t size, void *context, DmiStatus *status) {
        DmiMemDsc *inner = static_cast<SelectiveRelease *>(context)->rec->dsc();
        return inner->allocate(size, inner->context, status);
    }
    // The block is really released before the status is replaced. The recorder therefore no longer
    // counts it as live even when the caller is told kS, and the test can still end on live() ==
    // 0.
    static DmiStatus release(void *block, void *context) {
        auto *self = static_cast<SelectiveRelease *>(context);
        DmiMemDsc *inner = self->rec->dsc();
        DmiStatus st = inner->release(block, inner->context);
        return block == self->ok ? st : kS;
    }
};

}  // namespace

// ------------------------------------------------------------ constructors

TEST(Leaf, StringConstructors) {
    struct Case {
        const char *name;
        std::function<DmiString *(DmiMemDsc *, DmiStatus *)> make;
        std::string body;  // size and every byte
    };
    // Null and empty text differ: null gives size 0 and no body, while "" gives a body holding
    // just the terminator, 1 byte for narrow text and 2 for 16-bit text. Octet strings take
    // exactly the count given and add no terminator, and with a count of 0 their source pointer
    // must not be read.
    const Case cases[] = {
        {"null text", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewString(nullptr, d, s); }, ""},
        {"empty text", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewString("", d, s); }, std::string(1, '\0')},
        {"abc", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewString("abc", d, s); }, std::string("abc", 4)},
        {"null 16-bit text", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewUnicodeString(nullptr, d, s); }, ""},
        {"empty 16-bit text", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewUnicodeString(kEmpty16, d, s); },
         std::string(2, '\0')},
        {"three 16-bit chars", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewUnicodeString(kAbc16, d, s); },
         std::string(reinterpret_cast<const char *>(kAbc16), 8)},
        {"0 octets, null bytes", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewOctetString(0, nullptr, d, s); },
         ""},
        {"0 octets, unreadable bytes",
         [](DmiMemDsc *d, DmiStatus *s) { return DmiNewOctetString(0, kUnreadable, d, s); }, ""},
        {"octets, no terminator",
         [](DmiMemDsc *d, DmiStatus *s) { return DmiNewOctetString(3, "\x00\xff\x01", d, s); },
         std::string("\x00\xff\x01", 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDsc rec;
        // New blocks come filled with 0xA5 bytes.
        DmiStatus st = kInjected;
        DmiString *str = c.make(rec, &st);
        ASSERT_NE(str, nullptr);
        // The status started as kInjected, so this holds only if the constructor stores success
        // itself instead of leaving the variable alone.
        EXPECT_EQ(st, DmiErrNone);
        EXPECT_EQ(str->size, c.body.size());
        EXPECT_EQ(bytesOf(str), c.body);
        // An empty body means one allocation, the record. Otherwise the record is allocated before
        // its body, and the body's request is exactly the string's size.
        if (c.body.empty()) {
            EXPECT_EQ(str->body, nullptr);
            EXPECT_EQ(allocSizes(rec), std::vector<uint32_t>{sizeof(DmiString)});
        } else {
            EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{sizeof(DmiString), str->size}));
        }
        rec.resetLog();
        EXPECT_EQ(DmiFreeString(str, rec), DmiErrNone);
        // The log was reset after construction, so it holds the destructor's calls alone: one
        // release for a bare record, two when there is a body.
        EXPECT_EQ(rec.releases().size(), c.body.empty() ? 1u : 2u);
    }
    // Three 16-bit characters end in a zero character.
    RecordingDsc rec;
    // The null status pointer is deliberate: a constructor must work for a caller who does not
    // want the status.
    DmiString *u = DmiNewUnicodeString(kAbc16, rec, nullptr);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->size, 8u);
    EXPECT_EQ(u->body[6], 0);
    EXPECT_EQ(u->body[7], 0);
    DmiFreeString(u, rec);
}

TEST(Leaf, EmptyConstructorsHandOutZeroBytes) {
    RecordingDsc rec;
    // New blocks come filled with 0xA5 bytes.
    DmiStatus st = kInjected;
    DmiTimestamp *ts = DmiNewTimestamp(rec, &st);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    st = kInjected;
    DmiDataUnion *u = DmiNewDataUnion(rec, &st);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    // Writing 28 out, where the union uses sizeof, also pins the size of the timestamp record
    // itself.
    EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{28, sizeof(DmiDataUnion)}));
    EXPECT_TRUE(allZero(ts, 28));
    EXPECT_TRUE(allZero(u, sizeof(DmiDataUnion)));
    EXPECT_EQ(DmiFreeTimestamp(ts, rec), DmiErrNone);
    EXPECT_EQ(DmiFreeDataUnion(u, rec), DmiErrNone);
}

TEST(Leaf, StringWhoseBodyFailsReleasesItsRecordOnce) {
    RecordingDsc rec;
    // The first allocation is the record and the second its body, here 4 bytes for "abc" and its
    // terminator. Failing the second is the case where a half-built string has to be undone.
    rec.failAt(2, kS);
    DmiStatus st = DmiErrNone;
    EXPECT_EQ(DmiNewString("abc", rec, &st), nullptr);
    EXPECT_EQ(st, kS);
    EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kS});
    const auto &calls = rec.calls();
    // Exactly three calls: two allocations and one release. A second release of the record, or an
    // attempt to release the null body, would make a fourth.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Call::Alloc);
    EXPECT_EQ(calls[1].kind, Call::Alloc);
    EXPECT_EQ(calls[1].size, 4u);
    EXPECT_EQ(calls[1].block, nullptr);
    EXPECT_EQ(calls[2].kind, Call::Release);
    EXPECT_EQ(calls[2].block, calls[0].block);
}

TEST(Leaf, StatusOfAFailedBodySurvivesAFailingRecordRelease) {
    RecordingDsc rec;
    rec.failAt(2, kS);
    // Now the clean-up fails as well, with a different status. The caller must still get kS, the
    // reason the construction failed, and not the later status from releasing the record.
    rec.releaseReports(DmiErrOutOfMemory);
    DmiStatus st = DmiErrNone;
    EXPECT_EQ(DmiNewOctetString(2, "xy", rec, &st), nullptr);
    EXPECT_EQ(st, kS);
    EXPECT_EQ(rec.live(), 0u);
}

// A size the 32-bit count cannot hold wraps to a short body that the copy
// would overrun: it is refused before anything is allocated.
TEST(Leaf, SizeBeyond32BitsIsRefusedBeforeAllocating) {
    RecordingDsc rec;
    // Cut to 32 bits these sizes become 0, 4 and 0, so a wrapped request would look small and
    // could succeed. The unreadable source shows that the refusal also comes before any byte is
    // read.
    for (uint64_t size : {uint64_t{UINT32_MAX} + 1, uint64_t{UINT32_MAX} + 5, uint64_t{1} << 40}) {
        DmiStatus st = kInjected;
        EXPECT_EQ(tessrel::detail::newString(kUnreadable, size - 1, size, rec, &st), nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
    }
    // The refusal path must accept a null status pointer too.
    EXPECT_EQ(tessrel::detail::newString(kUnreadable, 0, uint64_t{UINT32_MAX} + 1, rec, nullptr), nullptr);
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_TRUE(rec.errors().empty());

    // The largest count is asked for as it is, not wrapped.
    rec.failAt(2, kS);
    DmiStatus st = DmiErrNone;
    EXPECT_EQ(DmiNewOctetString(UINT32_MAX, kUnreadable, rec, &st), nullptr);
    EXPECT_EQ(st, kS);
    EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{sizeof(DmiOctetString), UINT32_MAX}));
}

// ------------------------------------------------------------ copies

TEST(Leaf, CopyStringMovesSizeBytes) {
    RecordingDsc rec;
    // Six bytes with zeros at positions 1 and 4 and none at the end. A copy that treated the body
    // as text would stop after 'a' or run past the array.
    char body[] = {'a', 0, 'b', 'c', 0, 'd'};
    const DmiString src{sizeof body, body};
    DmiString dst{0, nullptr};
    EXPECT_EQ(DmiCopyString(&dst, &src, rec), DmiErrNone);
    ASSERT_NE(dst.body, nullptr);
    EXPECT_NE(dst.body, body);
    EXPECT_EQ(bytesOf(&dst), std::string(body, sizeof body));
    // The record belongs to the caller, so the copy allocates the body alone.
    EXPECT_EQ(allocSizes(rec), std::vector<uint32_t>{sizeof body});
    EXPECT_EQ(DmiClearString(&dst, rec), DmiErrNone);
    EXPECT_EQ(dst.size, 0u);
    EXPECT_EQ(dst.body, nullptr);
}

TEST(Leaf, CopyOfAnEmptyStringAllocatesNothing) {
    RecordingDsc rec;
    const DmiString src{0, kUnreadable};  // body of a size-0 source is not read
    DmiString dst{0, nullptr};
    EXPECT_EQ(DmiCopyString(&dst, &src, rec), DmiErrNone);
    EXPECT_EQ(dst.size, 0u);
    EXPECT_EQ(dst.body, nullptr);
    // A size of 0 yields a null body and no request at all, not a zero-byte allocation.
    EXPECT_TRUE(rec.calls().empty());
}

TEST(Leaf, FailedCopyLeavesAnEmptyString) {
    RecordingDsc rec;
    // The body is the only block a string copy allocates, so failing the first request covers the
    // whole failure path. Nothing was made before it, which is why no release is expected.
    rec.failAt(1, kS);
    const DmiString src{3, const_cast<char *>("ab")};
    DmiString dst{0, nullptr};
    EXPECT_EQ(DmiCopyString(&dst, &src, rec), kS);
    EXPECT_EQ(dst.size, 0u);
    EXPECT_EQ(dst.body, nullptr);
    EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kS});
    EXPECT_TRUE(rec.releases().empty());
}

TEST(Leaf, CopyTimestampTouchesNoDescriptor) {
    RecordingDsc rec;
    DmiTimestamp src, dst;
    // The pattern runs from 1 to 244 in steps of 9, so no two bytes are alike and none equals 'x'.
    // A copy that is short or shifted by a byte therefore cannot match.
    for (int i = 0; i < 28; ++i) {
        src.text[i] = static_cast<char>(i * 9 + 1);
        dst.text[i] = 'x';
    }
    EXPECT_EQ(DmiCopyTimestamp(&dst, &src, rec), DmiErrNone);
    EXPECT_EQ(std::memcmp(&dst, &src, 28), 0);
    EXPECT_TRUE(rec.calls().empty());
}

// The number codes copy 4 or 8 bytes; the codes without a value copy the
// code alone. Nothing is allocated and the destination's other bytes stay.
TEST(Leaf, CopyDataUnionByTypeCode) {
    struct Case {
        uint32_t type;
        int copied;  // leading bytes of the value area
    };
    // Codes 7, 8 and 11 are left out because their value is a pointer to be duplicated; the next
    // test takes them. Codes such as 13 and 255 stand for unknown types, which must still copy
    // without an error.
    const Case cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 4}, {4, 0},  {5, 4},         {6, 8},
                          {9, 0}, {10, 0}, {12, 0}, {13, 0}, {255, 0}, {0xFFFFFFFFu, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RecordingDsc rec;
        DmiDataUnion src, dst;
        src.type = c.type;
        // The source bytes are 0x11 to 0x88, and none equals the 0xEE fill of the destination. For
        // type 1 the result must be 0x11 0x22 0x33 0x44 followed by four bytes of 0xEE.
        for (int i = 0; i < 8; ++i) src.value.bytes[i] = static_cast<unsigned char>(0x11 * (i + 1));
        dst.type = 0x77;
        std::memset(dst.value.bytes, 0xEE, 8);
        EXPECT_EQ(DmiCopyDataUnion(&dst, &src, rec), DmiErrNone);
        EXPECT_EQ(dst.type, c.type);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dst.value.bytes[i], i < c.copied ? src.value.bytes[i] : 0xEE) << "byte " << i;
        EXPECT_TRUE(rec.calls().empty());
    }
}

TEST(Leaf, CopyDataUnionDuplicatesItsValue) {
    char text[] = {'h', 0, 'i'};
    DmiString str{sizeof text, text};
    DmiTimestamp ts;
    std::memset(&ts, '7', sizeof ts);
    struct Case {
        uint32_t type;
        void *value;
        std::vector<uint32_t> allocs;
    };
    const Case cases[] = {
        {DMI_TYPE_OCTETSTRING, &str, {sizeof(DmiString), sizeof text}},
        {DMI_TYPE_STRING, &str, {sizeof(DmiString), sizeof text}},
        {DMI_TYPE_DATE, &ts, {sizeof(DmiTimestamp)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RecordingDsc rec;
        DmiDataUnion src{};
        src.type = c.type;
        // Copies the pointer itself, not what it points to, into the value area. The same line
        // thus serves the string, octet string and date cases without choosing a union member.
        std::memcpy(src.value.bytes, &c.value, sizeof(void *));
        DmiDataUnion dst{};
        ASSERT_EQ(DmiCopyDataUnion(&dst, &src, rec), DmiErrNone);
        EXPECT_EQ(dst.type, c.type);
        EXPECT_EQ(allocSizes(rec), c.allocs);
        if (c.type == DMI_TYPE_DATE) {
            // Being live in the recorder proves that the value is a new block. Had the copy shared
            // the source's pointer, that address would be unknown here.
            ASSERT_TRUE(rec.isLive(dst.value.date));
            EXPECT_EQ(std::memcmp(dst.value.date, &ts, sizeof ts), 0);
        } else {
            ASSERT_TRUE(rec.isLive(dst.value.string));
            EXPECT_EQ(bytesOf(dst.value.string), std::string(text, sizeof text));
        }
        // The first copy owns its value, so it must be cleared before dst is used as a destination
        // again; otherwise the duplicate would leak.
        EXPECT_EQ(DmiClearDataUnion(&dst, rec), DmiErrNone);
        EXPECT_TRUE(allZero(&dst, sizeof dst));

        // A null value is valid: its copy is null, with success.
        src.value.string = nullptr;
        rec.resetLog();
        EXPECT_EQ(DmiCopyDataUnion(&dst, &src, rec), DmiErrNone);
        EXPECT_EQ(dst.type, c.type);
        // The three pointer members share the same storage, so reading through string checks the
        // date case as well.
        EXPECT_EQ(dst.value.string, nullptr);
        EXPECT_TRUE(rec.calls().empty());
    }
}

TEST(Leaf, FailedValueDuplicateLeavesTheUnionAllZero) {
    DmiString str{2, const_cast<char *>("z")};
    DmiTimestamp ts{};
    struct Case {
        uint32_t type;
        void *value;
        // A string value needs two blocks, its record and its body; a timestamp needs one. The
        // loop below fails them one at a time.
        uint64_t allocations;
    };
    const Case cases[] = {{DMI_TYPE_OCTETSTRING, &str, 2}, {DMI_TYPE_STRING, &str, 2}, {DMI_TYPE_DATE, &ts, 1}};
    for (const Case &c : cases) {
        for (uint64_t k = 1; k <= c.allocations; ++k) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << ", allocation " << k);
            RecordingDsc rec;
            rec.failAt(k, kS);
            DmiDataUnion src{};
            src.type = c.type;
            std::memcpy(src.value.bytes, &c.value, sizeof(void *));
            DmiDataUnion dst{};
            EXPECT_EQ(DmiCopyDataUnion(&dst, &src, rec), kS);
            // The type code is zero too, so a failed copy never leaves a union that claims to hold
            // a string. With k = 2 the string's record already exists, and the live count below
            // shows that it was released.
            EXPECT_TRUE(allZero(&dst, sizeof dst));
            EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kS});
            EXPECT_EQ(rec.live(), 0u);
        }
    }
}

// ------------------------------------------------------------ duplicates

TEST(Leaf, DupStringKeepsEverySizeByte) {
    RecordingDsc rec;
    char body[] = {'x', 0, 'y', 0, 0, 'z'};
    const DmiString src{sizeof body, body};
    DmiString *dup = nullptr;
    EXPECT_EQ(DmiDupString(&dup, &src, rec), DmiErrNone);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(bytesOf(dup), std::string(body, sizeof body));
    EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{sizeof(DmiString), sizeof body}));
    DmiFreeString(dup, rec);

    rec.resetLog();
    const DmiString empty{0, kUnreadable};
    // A junk start value means that a duplicate which forgot to store its result would fault at
    // the size check below instead of passing on an old pointer.
    dup = reinterpret_cast<DmiString *>(kUnreadable);
    EXPECT_EQ(DmiDupString(&dup, &empty, rec), DmiErrNone);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->size, 0u);
    EXPECT_EQ(dup->body, nullptr);
    // Unlike a null source, an empty string still gets a record of its own; only the body is
    // skipped.
    EXPECT_EQ(allocSizes(rec), std::vector<uint32_t>{sizeof(DmiString)});
    DmiFreeString(dup, rec);
}

TEST(Leaf, DupOfNullStoresNullWithoutAllocating) {
    RecordingDsc rec;
    // The outputs start non-null so that the null checks below prove that each function wrote its
    // result.
    void *junk = kUnreadable;
    DmiString *s = static_cast<DmiString *>(junk);
    DmiTimestamp *t = static_cast<DmiTimestamp *>(junk);
    DmiDataUnion *u = static_cast<DmiDataUnion *>(junk);
    EXPECT_EQ(DmiDupString(&s, nullptr, rec), DmiErrNone);
    EXPECT_EQ(DmiDupOctetString(&s, nullptr, rec), DmiErrNone);
    EXPECT_EQ(DmiDupTimestamp(&t, nullptr, rec), DmiErrNone);
    EXPECT_EQ(DmiDupDataUnion(&u, nullptr, rec), DmiErrNone);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(u, nullptr);
    EXPECT_TRUE(rec.calls().empty());
}

// Compilers fold &a == &b of two declared functions to false; volatile
// pointers make the comparison happen on the real addresses.
TEST(Leaf, OctetStringCopyAndDupAreTheStringFunctions) {
    DmiStatus (*volatile copyString)(DmiString *, const DmiString *, DmiMemDsc *) = DmiCopyString;
    DmiStatus (*volatile copyOctets)(DmiOctetString *, const DmiOctetString *, DmiMemDsc *) = DmiCopyOctetString;
    DmiStatus (*volatile dupString)(DmiString **, const DmiString *, DmiMemDsc *) = DmiDupString;
    DmiStatus (*volatile dupOctets)(DmiOctetString **, const DmiOctetString *, DmiMemDsc *) = DmiDupOctetString;
    EXPECT_EQ(reinterpret_cast<void *>(copyString), reinterpret_cast<void *>(copyOctets));
    EXPECT_EQ(reinterpret_cast<void *>(dupString), reinterpret_cast<void *>(dupOctets));
}

// ------------------------------------------------------------ release

TEST(Leaf, ReleaseRunsBodyFirstRecordLast) {
    RecordingDsc rec;
    DmiOctetString *os = DmiNewOctetString(2, "\x01\x02", rec, nullptr);
    DmiString *str = DmiNewString("s", rec, nullptr);
    DmiTimestamp *ts = DmiNewTimestamp(rec, nullptr);
    ASSERT_TRUE(os && str && ts);
    // Each of the three values made above is handed to one union, which then owns it and releases
    // it. That is why nothing may be live after the loop.
    struct Case {
        uint32_t type;
        void *value;
        std::vector<void *> order;  // the union itself goes last
    };
    const Case cases[] = {
        {DMI_TYPE_OCTETSTRING, os, {os->body, os}},
        {DMI_TYPE_STRING, str, {str->body, str}},
        {DMI_TYPE_DATE, ts, {ts}},
        // A number or no value: whatever the area holds is not released.
        {DMI_TYPE_COUNTER, kUnreadable, {}},
        {DMI_TYPE_INTEGER64, kUnreadable, {}},
        {DMI_TYPE_NONE, kUnreadable, {}},
        {DMI_TYPE_RESERVED4, kUnreadable, {}},
        {DMI_TYPE_RESERVED10, kUnreadable, {}},
        {12, kUnreadable, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        DmiDataUnion *u = DmiNewDataUnion(rec, nullptr);
        ASSERT_NE(u, nullptr);
        u->type = c.type;
        // For the codes without a pointer this leaves a non-null value in the area. A destructor
        // that went by the value instead of the type code would try to release it and spoil the
        // expected order.
        std::memcpy(u->value.bytes, &c.value, sizeof(void *));
        // Drops the allocations logged so far, leaving only this destructor's releases. For the
        // string case they must be the body, the string record and then the union.
        rec.resetLog();
        EXPECT_EQ(DmiFreeDataUnion(u, rec), DmiErrNone);
        std::vector<void *> expected = c.order;
        expected.push_back(u);
        EXPECT_EQ(released(rec), expected);
    }
    EXPECT_EQ(rec.live(), 0u);
}

TEST(Leaf, FailingReleaseStatuses) {
    RecordingDsc rec;
    DmiString *str = DmiNewString("abc", rec, nullptr);
    DmiDataUnion u{};
    u.type = DMI_TYPE_STRING;
    u.value.string = DmiNewString("v", rec, nullptr);
    DmiTimestamp *ts = DmiNewTimestamp(rec, nullptr);
    DmiString *cleared = DmiNewString("c", rec, nullptr);
    ASSERT_TRUE(str && u.value.string && ts && cleared);
    // Switched on only after everything is built, so that all the failures below come from the
    // clear and free calls.
    rec.releaseReports(kS);

    // Clearing a union frees its value as a whole record and passes that status on, while clearing
    // a string drops the status of its body. The union is zeroed even though the release failed.
    EXPECT_EQ(DmiClearDataUnion(&u, rec), kS);
    EXPECT_TRUE(allZero(&u, sizeof u));
    EXPECT_EQ(DmiFreeString(str, rec), kS);
    EXPECT_EQ(DmiFreeTimestamp(ts, rec), kS);
    // A clear drops the status of its body's release.
    EXPECT_EQ(DmiClearString(cleared, rec), DmiErrNone);
    EXPECT_EQ(cleared->size, 0u);
    EXPECT_EQ(cleared->body, nullptr);
    // The body went with the clear, so this frees just the record, and its status is the one
    // returned.
    EXPECT_EQ(DmiFreeString(cleared, rec), kS);
    EXPECT_EQ(rec.live(), 0u);  // a failing release still goes on releasing
}

// A destructor reports the release of its own record, not of its parts.
TEST(Leaf, DestructorReportsOnlyItsOwnRecord) {
    RecordingDsc rec;
    SelectiveRelease sel{&rec};
    DmiString *str = DmiNewString("abc", &sel.dsc, nullptr);
    ASSERT_NE(str, nullptr);
    // From here the body's release reports kS and the record's reports success. Getting DmiErrNone
    // back shows that the body's status was dropped.
    sel.ok = str;
    EXPECT_EQ(DmiFreeString(str, &sel.dsc), DmiErrNone);

    DmiDataUnion *u = DmiNewDataUnion(&sel.dsc, nullptr);
    ASSERT_NE(u, nullptr);
    u->type = DMI_TYPE_OCTETSTRING;
    u->value.octetString = DmiNewOctetString(1, "q", &sel.dsc, nullptr);
    // Three releases follow: the octet string's body and record both report kS, and only the
    // union's own release succeeds.
    sel.ok = u;
    EXPECT_EQ(DmiFreeDataUnion(u, &sel.dsc), DmiErrNone);
    EXPECT_EQ(rec.live(), 0u);
}

TEST(Leaf, FreeOfNullCallsNothing) {
    RecordingDsc rec;
    // Any release that did reach the descriptor would come back as kS, so the statuses catch a
    // stray call as well as the empty log does.
    rec.releaseReports(kS);
    EXPECT_EQ(DmiFreeString(nullptr, rec), DmiErrNone);
    EXPECT_EQ(DmiFreeOctetString(nullptr, rec), DmiErrNone);
    EXPECT_EQ(DmiFreeTimestamp(nullptr, rec), DmiErrNone);
    EXPECT_EQ(DmiFreeDataUnion(nullptr, rec), DmiErrNone);
    EXPECT_TRUE(rec.calls().empty());
}

// ------------------------------------------------------------ allocation failures

namespace {

// One allocating operation: makes its result through `dsc`, reports the
// status, and can release what it made.
struct Allocating {
    const char *name;
    // Decides which status is expected when an allocation returns null without one; see the last
    // test.
    bool isDup;
    std::function<void *(DmiMemDsc *, DmiStatus *)> make;
    std::function<DmiStatus(void *, DmiMemDsc *)> release;
    uint64_t allocations;  // on success
};

// These sources have static lifetime because the table below keeps their addresses until the tests
// run. The zero inside the text shows up a duplicate that stops at a terminator.
char g_body[] = {'d', 0, 'u', 'p'};
DmiString g_str{sizeof g_body, g_body};
DmiTimestamp g_ts{{'2', '0', '2', '4'}};
// The union only borrows the value: g_u7 and g_u8 both point at g_str. They serve as sources and
// must not be cleared or freed.
DmiDataUnion unionOf(uint32_t type, void *value) {
    DmiDataUnion u{};
    u.type = type;
    std::memcpy(u.value.bytes, &value, sizeof value);
    return u;
}
DmiDataUnion g_u7 = unionOf(DMI_TYPE_OCTETSTRING, &g_str);
DmiDataUnion g_u8 = unionOf(DMI_TYPE_STRING, &g_str);
DmiDataUnion g_u11 = unionOf(DMI_TYPE_DATE, &g_ts);

// Gives a duplicate function, which returns its status and stores its result, the shape of a
// constructor, which does the reverse. Both kinds can then share one table and one sweep.
template <class T>
std::function<void *(DmiMemDsc *, DmiStatus *)> dupOf(DmiStatus (*dup)(T **, const T *, DmiMemDsc *),
                                                       const T *src) {
    return [dup, src](DmiMemDsc *dsc, DmiStatus *st) -> void * {
        T *out = reinterpret_cast<T *>(kUnreadable);  // written on every path
        *st = dup(&out, src, dsc);
        return out;
    };
}

// These wrappers only restore the type lost in the void pointer. freeString serves octet strings
// too, since both names stand for one record type.
DmiStatus freeString(void *p, DmiMemDsc *d) { return DmiFreeString(static_cast<DmiString *>(p), d); }
DmiStatus freeTimestamp(void *p, DmiMemDsc *d) { return DmiFreeTimestamp(static_cast<DmiTimestamp *>(p), d); }
DmiStatus freeUnion(void *p, DmiMemDsc *d) { return DmiFreeDataUnion(static_cast<DmiDataUnion *>(p), d); }

// The counts include every level: a string is a record and a body, 2; a union holding a string
// adds its own record, 3; a union holding a date is two records, 2. A change in how a function
// allocates must be matched here.
const Allocating kAllocating[] = {
    {"DmiNewString", false, [](DmiMemDsc *d, DmiStatus *s) -> void * { return DmiNewString("text", d, s); },
     freeString, 2},
    {"DmiNewUnicodeString", false,
     [](DmiMemDsc *d, DmiStatus *s) -> void * { return DmiNewUnicodeString(kAbc16, d, s); }, freeString, 2},
    {"DmiNewOctetString", false,
     [](DmiMemDsc *d, DmiStatus *s) -> void * { return DmiNewOctetString(3, "\0\1\2", d, s); }, freeString, 2},
    {"DmiDupString", true, dupOf(DmiDupString, &g_str), freeString, 2},
    {"DmiDupTimestamp", true, dupOf(DmiDupTimestamp, &g_ts), freeTimestamp, 1},
    {"DmiDupDataUnion type 7", true, dupOf(DmiDupDataUnion, &g_u7), freeUnion, 3},
    {"DmiDupDataUnion type 8", true, dupOf(DmiDupDataUnion, &g_u8), freeUnion, 3},
    {"DmiDupDataUnion type 11", true, dupOf(DmiDupDataUnion, &g_u11), freeUnion, 2},
};

}  // namespace

TEST(LeafSweep, EveryAllocationFailureRollsBack) {
    for (const Allocating &op : kAllocating) {
        SCOPED_TRACE(op.name);
        void *result = nullptr;
        DmiStatus st = DmiErrNone;
        // The first callback runs the operation and leaves its outcome in result and st; the
        // second checks that outcome. With k = 0 the run is expected to succeed, otherwise
        // allocation k was made to fail.
        const uint64_t n = sweepFailures([&](RecordingDsc &rec) { result = op.make(rec, &st); },
                                         [&](RecordingDsc &rec, uint64_t k) {
                                             SCOPED_TRACE(k);
                                             if (k == 0) {
                                                 ASSERT_NE(result, nullptr);
                                                 EXPECT_EQ(st, DmiErrNone);
                                                 EXPECT_EQ(op.release(result, rec), DmiErrNone);
                                                 return;
                                             }
                                             EXPECT_EQ(st, kInjected);
                                             EXPECT_EQ(result, nullptr);
                                             EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected});
                                             EXPECT_EQ(rec.live(), 0u);
                                         });
        // Ties the sweep to the table: if the operation made more or fewer allocations than
        // listed, some failure points would go untested in the loop of the next test.
        EXPECT_EQ(n, op.allocations);
    }
}

// An allocate function that returns null without a status breaks its
// contract; a duplicate still must not report success with a null result.
TEST(LeafSweep, NullWithoutStatusIsOutOfMemoryForDuplicates) {
    for (const Allocating &op : kAllocating) {
        for (uint64_t k = 1; k <= op.allocations; ++k) {
            SCOPED_TRACE(testing::Message() << op.name << ", allocation " << k);
            RecordingDsc rec;
            rec.nullWithoutStatusAt(k);
            // Starts as a failure so that the DmiErrNone expected of a constructor has to be
            // written by it.
            DmiStatus st = kInjected;
            void *result = op.make(rec, &st);
            EXPECT_EQ(result, nullptr);
            // A constructor passes on what the allocator reported, so it gives null with
            // DmiErrNone, and its caller has to check the pointer. A duplicate turns the same case
            // into DmiErrOutOfMemory. Either way, a block made before the null answer, such as the
            // record when k = 2, must be released.
            EXPECT_EQ(st, op.isDup ? DmiErrOutOfMemory : DmiErrNone);
            EXPECT_EQ(rec.live(), 0u);
        }
    }
}
