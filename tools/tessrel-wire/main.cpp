// SPDX-License-Identifier: MIT
// tessrel-wire - print an encoded record in the tree tools' text form.
//
//   tessrel-wire TYPE [FILE]     FILE, or standard input without one or "-"
//   tessrel-wire --types         the names of the record types
//   tessrel-wire --encode TYPE [FILE]
//                                the text form of one record (what the first
//                                form prints) to its XDR form, on standard
//                                output
//
// TYPE is a record type's name, with or without its Dmi prefix. Bad input
// ends with one line on standard error that says where (offset and field)
// and what, and exit status 1; usage mistakes exit with 2. Bytes after the
// record are bad input too: a capture holds one record. Bad text says
// where as line:column, the record and field, and what was expected.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "tessrel_tree.hpp"
#include "tessrel_wire.h"

namespace {

const char kUsage[] =
    "usage: tessrel-wire TYPE [FILE]   (tessrel-wire --types lists the types)\n"
    "       tessrel-wire --encode TYPE [FILE]\n";

bool readAll(std::FILE *in, std::vector<unsigned char> &bytes) {
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    return !std::ferror(in);
}

// The tree printed by its C++ type, found from its number.
struct Printer {
    uint32_t type;
    const void *tree;
    template <class T>
    bool as(uint32_t number) const {
        if (number != type) return false;
        tessrel::print(std::cout, static_cast<const T *>(tree)) << '\n';
        return true;
    }
};

void print(uint32_t type, const void *tree) {
    const Printer p{type, tree};
    // DMI_WIRE_OCTET_STRING prints as the string it shares its type with.
    if (p.as<DmiString>(DMI_WIRE_OCTET_STRING)) return;
#define TESSREL_WIRE_PRINT(Name) \
    if (p.as<Dmi##Name>(DmiWireTypeFind(#Name))) return;
    TESSREL_RECORD_TYPES(TESSREL_WIRE_PRINT, TESSREL_WIRE_PRINT, TESSREL_WIRE_PRINT, TESSREL_WIRE_PRINT,
                         TESSREL_WIRE_PRINT)
#undef TESSREL_WIRE_PRINT
}

// --encode: one record's text form (and nothing after it but spacing) from
// `input`, its XDR form to `output`.
int encodeText(uint32_t type, const std::string &name, std::FILE *input, std::FILE *output) {
    std::vector<unsigned char> text;
    if (!readAll(input, text)) {
        std::cerr << "tessrel-wire: " << name << ": read error\n";
        return 2;
    }
    void *tree = nullptr;
    DmiWireTextFault fault{};
    const DmiStatus st = DmiWireParse(type, &tree, reinterpret_cast<const char *>(text.data()), text.size(),
                                      nullptr, nullptr, &fault);
    if (st != DmiErrNone) {
        std::cerr << "tessrel-wire: " << name << ':' << fault.line << ':' << fault.column << ": "
                  << (fault.record ? fault.record : DmiWireTypeName(type));
        if (fault.field) std::cerr << '.' << fault.field;
        std::cerr << ": " << DmiWireStatusText(st);
        if (fault.expected) std::cerr << ": expected " << fault.expected;
        std::cerr << '\n';
        return 1;
    }
    size_t length = 0;
    std::vector<unsigned char> bytes;
    DmiStatus enc = DmiWireEncode(type, tree, nullptr, 0, &length);
    if (enc == DmiWireErrNoRoom) {
        bytes.resize(length);
        enc = DmiWireEncode(type, tree, bytes.data(), bytes.size(), &length);
    }
    DmiWireFree(type, tree, nullptr);
    if (enc != DmiErrNone) {  // never for a parsed tree, which always has a form
        std::cerr << "tessrel-wire: " << name << ": " << DmiWireStatusText(enc) << '\n';
        return 1;
    }
#if defined(_WIN32)
    _setmode(_fileno(output), _O_BINARY);  // bytes, not text
#endif
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
    return written && std::fflush(output) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::string(argv[1]) == "--types") {
        for (uint32_t i = 0; i < DMI_WIRE_TYPE_COUNT; ++i) std::cout << DmiWireTypeName(i) << '\n';
        return 0;
    }
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--encode") {
        const uint32_t type = DmiWireTypeFind(argv[2]);
        if (type == DMI_WIRE_TYPE_COUNT) {
            std::cerr << "tessrel-wire: no record type " << argv[2] << " (tessrel-wire --types lists them)\n";
            return 2;
        }
        const std::string name = argc == 4 ? argv[3] : "-";
        std::FILE *in = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
        if (!in) {
            std::perror(("tessrel-wire: " + name).c_str());
            return 2;
        }
        const int status = encodeText(type, name, in, stdout);
        if (in != stdin) std::fclose(in);
        return status;
    }
    if (argc < 2 || argc > 3) {
        std::cerr << kUsage;
        return 2;
    }
    const uint32_t type = DmiWireTypeFind(argv[1]);
    if (type == DMI_WIRE_TYPE_COUNT) {
        std::cerr << "tessrel-wire: no record type " << argv[1] << " (tessrel-wire --types lists them)\n";
        return 2;
    }
    const std::string name = argc == 3 ? argv[2] : "-";
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);  // bytes, not text
#endif
    std::FILE *in = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!in) {
        std::perror(("tessrel-wire: " + name).c_str());
        return 2;
    }
    std::vector<unsigned char> bytes;
    const bool read = readAll(in, bytes);
    if (in != stdin) std::fclose(in);
    if (!read) {
        std::cerr << "tessrel-wire: " << name << ": read error\n";
        return 2;
    }

    void *tree = nullptr;
    size_t used = 0;
    DmiWireFault fault{};
    const DmiStatus st = DmiWireDecode(type, &tree, bytes.data(), bytes.size(), &used, nullptr, &fault);
    if (st != DmiErrNone) {
        std::cerr << "tessrel-wire: " << name << ": offset " << fault.offset << ": "
                  << (fault.record ? fault.record : DmiWireTypeName(type));
        if (fault.field) std::cerr << '.' << fault.field;
        std::cerr << ": " << DmiWireStatusText(st) << '\n';
        return 1;
    }
    if (used != bytes.size()) {
        std::cerr << "tessrel-wire: " << name << ": offset " << used << ": " << DmiWireTypeName(type) << ": "
                  << bytes.size() - used << " bytes after the record\n";
        DmiWireFree(type, tree, nullptr);
        return 1;
    }
    print(type, tree);
    DmiWireFree(type, tree, nullptr);
    return std::cout.flush() ? 0 : 1;
}
