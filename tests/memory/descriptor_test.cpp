// Descriptors and allocation dispatch.
#include <gtest/gtest.h>

#include "internal.h"
#include "support/recording.h"

using tessrel::test::Call;
using tessrel::test::kInjected;
using tessrel::test::RecordingDsc;

TEST(Descriptor, DefaultIsSystemAtLoad) {
    DmiStatus st = 1;
    EXPECT_EQ(DmiGetDefaultMemDsc(&st), DmiGetSysMemDsc(nullptr));
    EXPECT_EQ(st, DmiErrNone);
}
