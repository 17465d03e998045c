// SPDX-License-Identifier: MIT
// exit() by a thread that never made a tessrel call, while another thread
// parks descriptors, in the two load orders whose exit watch no slot call
// of the exiting thread can register (exit_quiet_helper.cpp): tessrel
// loaded by a library's constructor before main, with main parking; and
// tessrel loaded by a worker that alone makes slot tables, with main
// calling exit. Each run is a process of its own and must exit 0.
#include <gtest/gtest.h>

#if defined(TESSREL_EXIT_CTOR_HELPER)
#  include "support/exit_runs.h"
#  include "support/instrumented.h"

using tessrel::test::exitRuns;

namespace {

// The attach ran on the main thread before main, when the process had one
// thread: the watch it registered runs after the loader's finaliser, and
// main's own slot calls made no other (a slot lost in every run).
TEST(ExitByAQuietThread, TessrelLoadedBeforeMainAndMainParking) {
    exitRuns(TESSREL_EXIT_CTOR_HELPER, tessrel::test::kUnderTsan ? 10 : 100);
}

// The watch registered at attach is the only one: no other thread makes a
// table. Without it, the destructor frees the worker's table under it.
TEST(ExitByAQuietThread, TessrelLoadedByTheOnlyParkingWorker) {
    exitRuns(TESSREL_EXIT_WORKER_HELPER, tessrel::test::kUnderTsan ? 10 : 100);
}

}  // namespace
#endif
