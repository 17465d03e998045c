// SPDX-License-Identifier: MIT
// A trap that is wrong on purpose, for the test of the compile-failure test
// itself: the block fails to compile for a misspelt name, not for the
// mistake it names, so traps.cmake must report it. The misspelt line holds
// the expected word: only a search of the echoed source would accept it.
#include "tessrel.hpp"

inline void traps(tessrel::Handle<DmiRowData> &handle) {
    static_cast<void>(handle);
#ifdef TRAP_MISSPELT  // expect: release
    DmiRowData *raw = handel.release();
#endif
}

int main() { return 0; }
