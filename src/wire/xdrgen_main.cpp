// SPDX-License-Identifier: MIT
// tessrel_xdrgen: prints tessrel.x (cmake/wire.cmake makes it at each build).
#include <iostream>

#include "wire/xdrgen.h"

int main() {
    tessrel::detail::wire::printXdr(std::cout, "");
    return std::cout.flush() ? 0 : 1;
}
