/* SPDX-License-Identifier: MIT */
/* SPDX-License-Identifier: MIT */
/* Ends by a fault (a signal, under Wine an unhandled exception), never by
   returning: that must count as a failure. */
#include <signal.h>
#include <stdio.h>
#ifdef _WIN32
#  include <windows.h>
#endif

int main(void) {
#ifdef _WIN32
    /* No crash dialog or debugger: the process just ends. */
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
    puts("crashing on purpose");
    fflush(stdout);
#ifdef _WIN32
    RaiseException(0xC0000005u, EXCEPTION_NONCONTINUABLE, 0, NULL);
#else
    raise(SIGKILL);
#endif
    return 0;
}
