// SPDX-License-Identifier: MIT
// exit() in a program whose first slot table was made before main, by the
// constructor of a library it is linked with (exit_early_lib), while four
// threads park and read back descriptors, and while a library finalised
// after tessrel (exit_sleeper) holds the process open. Linked with the
// sleeper that starts a thread, tessrel attaches in a process that has two
// already: no slot call registers a second exit watch then. Until
// the process is gone every slot answers with what its thread parked: a
// thread that reads anything else ends the process with status 3, and
// under ASan a use of anything the library freed is a report.
#include "exit_threads.h"
#include "exit_tsan.h"

extern "C" DmiMemDsc *exit_early_parked();
extern "C" int exit_sleeper_linked();

using namespace tessrel::test::exit_threads;

int main() {
    if (!exit_sleeper_linked() || DmiGetMemDsc(0, nullptr) != exit_early_parked()) return 2;
    exitWhileParking([](int n) { park(n, DmiSetMemDsc, DmiGetMemDsc, [] {}); });
}
