// SPDX-License-Identifier: MIT
/* Must not compile: tessrel.hpp is for C++ only. */
#include <tessrel.hpp>
int main(void) { return 0; }
