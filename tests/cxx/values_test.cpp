// SPDX-License-Identifier: MIT
// Typed values: the DmiSetValue... helpers of tessrel.h and tessrel::setValue
// set type and value together, make an owned value through the given
// descriptor, release what the union held there, and leave the union as it
// was when the new value cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "support/recording.h"
#include "tessrel.hpp"

namespace {

using tessrel::test::kInjected;
using tessrel::test::RecordingDsc;

const uint16_t kWide[] = {'w', 'i', 0};
const unsigned char kOctets[] = {0xff, 0, 7};

struct Case {
    const char *what;
    std::function<DmiStatus(DmiDataUnion &, DmiMemDsc *)> set;
    uint32_t type;
    std::function<bool(const DmiDataUnion &)> holds;
    size_t blocks;  // what the value owns
};

std::string bytesOf(const DmiString *s) { return s ? std::string(s->body, s->size) : "<null>"; }
// A 16-bit text's bytes as a string holds them: in the machine's byte order.
template <size_t N>
std::string unitBytes(const uint16_t (&units)[N]) {
    return std::string(reinterpret_cast<const char *>(units), sizeof units);
}

// One table for both layers: each C helper and its C++ overload.
std::vector<Case> cases() {
    using tessrel::setValue;
    // A number of `width` bytes is the first `width` bytes of the area in
    // the target's byte order (every member starts at the union's start);
    // the bytes after it are zero: nothing left behind the number.
    auto number = [](uint32_t type, uint64_t bits, size_t width) {
        return [=](const DmiDataUnion &u) {
            uint64_t v64 = 0;
            uint32_t v32 = 0;
            std::memcpy(&v64, u.value.bytes, sizeof v64);
            std::memcpy(&v32, u.value.bytes, sizeof v32);
            const bool rest = std::all_of(u.value.bytes + width, std::end(u.value.bytes),
                                          [](unsigned char b) { return b == 0; });
            return u.type == type && rest && (width == 8 ? v64 == bits : v32 == uint32_t(bits));
        };
    };
    auto string = [](uint32_t type, std::string bytes) {
        return [=](const DmiDataUnion &u) { return u.type == type && bytesOf(u.value.string) == bytes; };
    };
    auto date = [](std::string text) {
        return [=](const DmiDataUnion &u) {
            return u.type == DMI_TYPE_DATE && u.value.date &&
                   std::string(u.value.date->text, sizeof u.value.date->text) == text;
        };
    };
    const std::string dateText = std::string("20261223") + std::string(20, '\0');
    const std::string fullDate = "2026122321580000000000000+00";  // 28 characters; the 29th is not read
    return {
        {"C counter", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueCounter(&u, 0xFFFFFFF0u, d); },
         DMI_TYPE_COUNTER, number(DMI_TYPE_COUNTER, 0xFFFFFFF0u, 4), 0},
        {"C gauge", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueGauge(&u, 9, d); }, DMI_TYPE_GAUGE,
         number(DMI_TYPE_GAUGE, 9, 4), 0},
        {"C integer", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueInteger(&u, -2, d); },
         DMI_TYPE_INTEGER, number(DMI_TYPE_INTEGER, uint32_t(-2), 4), 0},
        {"C counter64", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueCounter64(&u, 1ull << 40, d); },
         DMI_TYPE_COUNTER64, number(DMI_TYPE_COUNTER64, 1ull << 40, 8), 0},
        {"C integer64", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueInteger64(&u, -5, d); },
         DMI_TYPE_INTEGER64, number(DMI_TYPE_INTEGER64, uint64_t(-5), 8), 0},
        {"C string", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueString(&u, "sda", d); },
         DMI_TYPE_STRING, string(DMI_TYPE_STRING, std::string("sda", 4)), 2},
        {"C unicode", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueUnicodeString(&u, kWide, d); },
         DMI_TYPE_STRING, string(DMI_TYPE_STRING, unitBytes(kWide)), 2},
        {"C octets", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueOctetString(&u, 3, kOctets, d); },
         DMI_TYPE_OCTETSTRING, string(DMI_TYPE_OCTETSTRING, std::string("\xff\0\7", 3)), 2},
        {"C date", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueDate(&u, "20261223", d); },
         DMI_TYPE_DATE, date(dateText), 1},
        {"C date of 28", [=](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueDate(&u, (fullDate + "X").c_str(), d); },
         DMI_TYPE_DATE, date(fullDate), 1},
        {"C none", [](DmiDataUnion &u, DmiMemDsc *d) { return DmiSetValueNone(&u, d); }, DMI_TYPE_NONE,
         number(DMI_TYPE_NONE, 0, 8), 0},
        {"C++ Counter", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Counter{7}, d); },
         DMI_TYPE_COUNTER, number(DMI_TYPE_COUNTER, 7, 4), 0},
        {"C++ Gauge", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Gauge{8}, d); },
         DMI_TYPE_GAUGE, number(DMI_TYPE_GAUGE, 8, 4), 0},
        {"C++ Integer", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Integer{-1}, d); },
         DMI_TYPE_INTEGER, number(DMI_TYPE_INTEGER, uint32_t(-1), 4), 0},
        {"C++ Counter64", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Counter64{3}, d); },
         DMI_TYPE_COUNTER64, number(DMI_TYPE_COUNTER64, 3, 8), 0},
        {"C++ Integer64", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Integer64{-9}, d); },
         DMI_TYPE_INTEGER64, number(DMI_TYPE_INTEGER64, uint64_t(-9), 8), 0},
        {"C++ const char *", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, "x", d); }, DMI_TYPE_STRING,
         string(DMI_TYPE_STRING, std::string("x", 2)), 2},
        {"C++ string_view",
         [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, std::string_view("a\0b", 3), d); },
         DMI_TYPE_STRING, string(DMI_TYPE_STRING, std::string("a\0b\0", 4)), 2},
        {"C++ u16string_view", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, std::u16string_view(u"w"), d); },
         DMI_TYPE_STRING, string(DMI_TYPE_STRING, unitBytes({u'w', 0})), 2},
        {"C++ OctetString",
         [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::OctetString{3, kOctets}, d); },
         DMI_TYPE_OCTETSTRING, string(DMI_TYPE_OCTETSTRING, std::string("\xff\0\7", 3)), 2},
        {"C++ Date", [](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Date{"20261223"}, d); },
         DMI_TYPE_DATE, date(dateText), 1},
        {"C++ Date of 30", [=](DmiDataUnion &u, DmiMemDsc *d) { return setValue(u, tessrel::Date{fullDate + "XY"}, d); },
         DMI_TYPE_DATE, date(fullDate), 1},
    };
}

// From every kind of old value (none, a number, each owning type) to every
// new one: the new value is exact, the old one went back through the
// descriptor (nothing is live but the new value's blocks), nothing went
// through the default.
TEST(Values, EverySetterReplacesEveryValue) {
    RecordingDsc rec;
    RecordingDsc other;
    DmiSetDefaultMemDsc(other);
    const auto table = cases();
    for (const Case &from : table) {
        for (const Case &to : table) {
            SCOPED_TRACE(std::string(from.what) + " -> " + to.what);
            DmiDataUnion u{};
            std::memset(u.value.bytes, 0xEE, sizeof u.value.bytes);  // junk behind a type without a value
            ASSERT_EQ(from.set(u, rec), DmiErrNone);
            ASSERT_TRUE(from.holds(u));
            EXPECT_EQ(rec.live(), from.blocks);
            ASSERT_EQ(to.set(u, rec), DmiErrNone);
            EXPECT_EQ(u.type, to.type);
            EXPECT_TRUE(to.holds(u));
            EXPECT_EQ(rec.live(), to.blocks);
            EXPECT_EQ(DmiSetValueNone(&u, rec), DmiErrNone);
            EXPECT_EQ(rec.live(), 0u);
        }
    }
    EXPECT_TRUE(other.calls().empty());
    DmiSetDefaultMemDsc(DmiGetSysMemDsc(nullptr));
}

// A value that cannot be made leaves the union holding the old one, and
// reports the allocate function's status.
TEST(Values, FailureLeavesTheOldValue) {
    for (const Case &to : cases()) {
        for (uint64_t k = 1; k <= to.blocks; ++k) {
            SCOPED_TRACE(std::string(to.what) + ", allocation " + std::to_string(k));
            RecordingDsc rec;
            DmiDataUnion u{};
            ASSERT_EQ(DmiSetValueString(&u, "old", rec), DmiErrNone);
            DmiString *old = u.value.string;
            rec.failAt(k, kInjected);
            EXPECT_EQ(to.set(u, rec), kInjected);
            EXPECT_EQ(u.type, uint32_t{DMI_TYPE_STRING});
            EXPECT_EQ(u.value.string, old);
            EXPECT_EQ(rec.live(), 2u);
            DmiSetValueNone(&u, rec);
        }
    }
}

// DmiSetValueNone reports what the release of the owned value reported; a
// handle's setValue goes through the handle's descriptor.
TEST(Values, ReleaseStatusAndHandleDescriptor) {
    RecordingDsc rec;
    DmiDataUnion u{};
    ASSERT_EQ(DmiSetValueDate(&u, nullptr, rec), DmiErrNone);
    EXPECT_EQ(std::string(u.value.date->text, 28), std::string(28, '\0'));
    rec.releaseReports(kInjected);
    EXPECT_EQ(DmiSetValueNone(&u, rec), kInjected);
    EXPECT_EQ(u.type, uint32_t{DMI_TYPE_NONE});
    rec.releaseReports(DmiErrNone);

    auto values = tessrel::make<DmiAttributeValues>(1, rec).handle;
    ASSERT_EQ(values.setValue(values->list[0].data, "sda"), DmiErrNone);
    EXPECT_TRUE(rec.isLive(values->list[0].data.value.string));
    ASSERT_EQ(values.setValue(values->list[0].data, tessrel::Counter64{1}), DmiErrNone);
    EXPECT_EQ(rec.live(), 2u);
}

}  // namespace
