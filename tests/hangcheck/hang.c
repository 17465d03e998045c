/* SPDX-License-Identifier: MIT */
/* SPDX-License-Identifier: MIT */
/* Never ends: the suite's timeout must kill it and count it a failure. */
#include <stdio.h>
#ifdef _WIN32
#  include <windows.h>
#else
#  include <unistd.h>
#endif

int main(void) {
    puts("hanging on purpose");
    fflush(stdout);
    for (;;) {
#ifdef _WIN32
        Sleep(1000);
#else
        sleep(1);
#endif
    }
}
