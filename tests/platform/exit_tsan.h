/* SPDX-License-Identifier: MIT */
/* TSan's options for the exit helpers, programs that call exit() while
 * their threads still run: those threads are left running on purpose (no
 * leak to report), and TSan's own sleep at exit (a second by default, with
 * every thread spinning through it) is cut to 50 ms: the sleeper library
 * (exit_sleeper.cpp) holds the process open after tessrel's finaliser.
 * Included by one file of each helper. */
#ifndef TESSREL_EXIT_TSAN_H
#define TESSREL_EXIT_TSAN_H

#ifdef __cplusplus
extern "C" {
#endif
const char *__tsan_default_options(void);
const char *__tsan_default_options(void) { return "report_thread_leaks=0:atexit_sleep_ms=50"; }
#ifdef __cplusplus
}
#endif

#endif
