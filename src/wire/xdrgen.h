// SPDX-License-Identifier: MIT
// tessrel.x, the XDR description of the wire form, printed from the field
// table: for the generator of the committed file (xdrgen_main.cpp) and for
// `tessrel-wire --xdr`.
#pragma once

#include <iosfwd>
#include <string>

namespace tessrel::detail::wire {

// The whole description, every type name after `prefix` ("" for the
// committed file): with a prefix, what rpcgen makes of it can meet
// tessrel.h in one translation unit.
void printXdr(std::ostream &os, const std::string &prefix);

}  // namespace tessrel::detail::wire
