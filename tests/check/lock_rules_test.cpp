// SPDX-License-Identifier: MIT
// The checker's lock rules, asserted in debug builds where its sources say
// "lock held" or "no lock held": a call that breaks one stops the program
// at the assertion instead of racing another thread.
#include <gtest/gtest.h>

#include "check/checker.h"

namespace {

using namespace tessrel::check::detail;

#if !defined(NDEBUG)
TEST(CheckLockRulesDeathTest, AFunctionOfTheLockCalledWithoutItFires) {
    DmiCheck *c = DmiCheckCreate(nullptr, "rules", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_DEATH(forgetMet(c, 1), "lockHeld");
    void *block = DmiAlloc(8, DmiCheckMemDsc(c), nullptr);
    Entry e{};
    {
        Held held(c);
        e = *c->table.find(block);
        EXPECT_EQ(inspect(c, e), DmiErrNone);  // under the lock: no assertion
        EXPECT_EQ(current(c, e), c->table.find(block));
    }
    EXPECT_DEATH(inspect(c, e), "lockHeld");
    EXPECT_DEATH(current(c, e), "lockHeld");
    EXPECT_DEATH(
        {
            Held held(c);
            settle(c);  // takes the lock itself
        },
        "!.*lockHeld");
    DmiFree(block, DmiCheckMemDsc(c));
    EXPECT_EQ(DmiCheckDestroy(c), DmiErrNone);
}
#endif

}  // namespace
