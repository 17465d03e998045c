// SPDX-License-Identifier: MIT
// The checker's constants as a user's strict C++ meets them: of DmiStatus's
// own type, usable as case labels, without a cast for -Wold-style-cast to
// find; the status text and the corruption test with them.
#include <tessrel_check.h>

#include <type_traits>

static_assert(std::is_same<decltype(DmiCheckErrLeak), DmiStatus>::value, "DmiCheckErrLeak");
static_assert(std::is_same<decltype(DmiCheckErrWriteAfterRelease), DmiStatus>::value, "DmiCheckErrWriteAfterRelease");
static_assert(DmiCheckErrLeak == 0x7C01 && DmiCheckErrForeignBlock == 0x7C02 && DmiCheckErrDoubleRelease == 0x7C03 &&
                  DmiCheckErrOverrun == 0x7C04 && DmiCheckErrUnderrun == 0x7C05 &&
                  DmiCheckErrFalseSuccess == 0x7C06 && DmiCheckErrWriteAfterRelease == 0x7C07,
              "the kinds' values are part of the ABI");

int corruption(DmiStatus kind);
int corruption(DmiStatus kind) {
    switch (kind) {
    case DmiCheckErrLeak:
    case DmiCheckErrFalseSuccess: return 0;
    default: return DMI_CHECK_IS_CORRUPTION(kind) && DmiCheckStatusText(kind)[0] != '\0';
    }
}
