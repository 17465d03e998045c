// SPDX-License-Identifier: MIT
// tessrel-wire - the XDR wire form on the command line: records and
// messages printed in the tree tools' text form, and tessrel.x.
//
//   tessrel-wire TYPE [FILE]           one record of TYPE
//   tessrel-wire --messages [FILE]     a stream of messages, each with its type
//   tessrel-wire --xdr [--prefix P]    tessrel.x, every type name after P
//   tessrel-wire --types               the names of the record types
//   tessrel-wire --encode [--message] TYPE [FILE]
//                                      the text form of one record (what the
//                                      first form prints) to its XDR form, or
//                                      to one message, on standard output
//   tessrel-wire --help
//
// FILE is standard input without one or with "-". TYPE is a record type's
// name, with or without its Dmi prefix. Bad input ends with one line on
// standard error that says where (offset and field, or line:column for a
// text) and what, and exit status 1; so does output that cannot be
// written. Usage mistakes exit with 2. Bytes after a record are bad input
// too: a capture holds one record, and a stream of several is a stream of
// messages.
//
// Each mode is an entry of kModes. A mode that makes a tree puts it on
// standard output with writeRecord (the record's form) or writeMessage
// (framed as a message), which also say when the output fails.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "tessrel_tree.hpp"
#include "tessrel_wire.h"
#include "wire/xdrgen.h"

namespace {

const char kUsage[] =
    "usage: tessrel-wire TYPE [FILE]          print one record of TYPE\n"
    "       tessrel-wire --messages [FILE]    print a stream of messages, each with its type\n"
    "       tessrel-wire --xdr [--prefix P]   print tessrel.x, every type name after P\n"
    "       tessrel-wire --types              list the record types\n"
    "       tessrel-wire --encode [--message] TYPE [FILE]\n"
    "                                         the text form of a record (as TYPE prints it)\n"
    "                                         to its XDR form, or to one message\n"
    "       tessrel-wire --help               this text\n"
    "FILE is standard input without one or with \"-\". Exit status: 0, 1 on bad input\n"
    "or output that cannot be written, 2 on a usage mistake.\n";

int usage(const std::string &why) {
    std::cerr << "tessrel-wire: " << why << "\n" << kUsage;
    return 2;
}

// Exit status 0, or 1 with a line when standard output failed.
int finish() {
    errno = 0;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::cerr << "tessrel-wire: standard output: " << (errno ? std::strerror(errno) : "write error") << '\n';
    return 1;
}

// An input file, closed at scope end; standard input in binary mode.
class Input {
public:
    explicit Input(const std::string &name) : name_(name) {
#if defined(_WIN32)
        if (name == "-") _setmode(_fileno(stdin), _O_BINARY);  // bytes, not text
#endif
        file_ = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
        if (!file_) std::perror(("tessrel-wire: " + name).c_str());
    }
    ~Input() {
        if (file_ && file_ != stdin) std::fclose(file_);
    }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    explicit operator bool() const { return file_ != nullptr; }
    const std::string &name() const { return name_; }
    // Up to `n` more bytes appended to `bytes`; false on a read error.
    bool read(std::vector<unsigned char> &bytes, size_t n) {
        const size_t had = bytes.size();
        bytes.resize(had + n);
        const size_t got = std::fread(bytes.data() + had, 1, n, file_);
        bytes.resize(had + got);
        return !std::ferror(file_);
    }
    bool readAll(std::vector<unsigned char> &bytes) {
        while (read(bytes, 65536))
            if (std::feof(file_)) return true;
        return false;
    }

private:
    std::string name_;
    std::FILE *file_ = nullptr;
};

int readError(const Input &in) {
    std::cerr << "tessrel-wire: " << in.name() << ": read error\n";
    return 2;
}

// One line for bad input: where, in what, and what is wrong.
int badInput(const Input &in, size_t offset, const char *record, const char *field, const std::string &what) {
    std::cerr << "tessrel-wire: " << in.name() << ": offset " << offset << ": " << record;
    if (field) std::cerr << '.' << field;
    std::cerr << ": " << what << '\n';
    return 1;
}
int badInput(const Input &in, size_t base, uint32_t type, const DmiWireFault &fault, DmiStatus status) {
    return badInput(in, base + fault.offset, fault.record ? fault.record : DmiWireTypeName(type), fault.field,
                    DmiWireStatusText(status));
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

// A tree of `type` on standard output: its form, or framed as a message.
int written(DmiStatus status) {
    if (status == DmiWireErrOutput) {
        std::cerr << "tessrel-wire: standard output: " << (errno ? std::strerror(errno) : "write error") << '\n';
        return 1;
    }
    if (status == DmiErrNone) return finish();
    std::cerr << "tessrel-wire: " << DmiWireStatusText(status) << '\n';
    return 1;
}
void binaryOutput() {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}
int writeRecord(uint32_t type, const void *record) {
    binaryOutput();
    errno = 0;
    return written(DmiWireWriteFile(type, record, stdout));
}
int writeMessage(uint32_t type, const void *record) {
    binaryOutput();
    errno = 0;
    return written(DmiWireWriteMessageFile(type, record, stdout));
}

// ------------------------------------------------------------------ modes

using Args = std::vector<std::string>;

std::string fileArg(const Args &args, size_t at) { return args.size() > at ? args[at] : "-"; }

int help(const Args &args) {
    if (args.size() > 1) return usage("--help takes nothing after it");
    std::cout << kUsage;
    return finish();
}

int types(const Args &args) {
    if (args.size() > 1) return usage("--types takes nothing after it");
    for (uint32_t i = 0; i < DMI_WIRE_TYPE_COUNT; ++i) std::cout << DmiWireTypeName(i) << '\n';
    return finish();
}

int xdr(const Args &args) {
    std::string prefix;
    if (args.size() == 3 && args[1] == "--prefix") {
        prefix = args[2];
        bool name = !prefix.empty() && !std::isdigit(static_cast<unsigned char>(prefix[0]));
        for (char c : prefix) name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!name) return usage("the prefix " + prefix + " would not make XDR names");
    } else if (args.size() != 1) {
        return usage("--xdr takes only --prefix P");
    }
    tessrel::detail::wire::printXdr(std::cout, prefix);
    return finish();
}

// Each message in turn, as it arrives: its header, then its body; a type
// this command does not know is skipped by its size.
int messages(const Args &args) {
    if (args.size() > 2) return usage("--messages takes one FILE at most");
    Input in(fileArg(args, 1));
    if (!in) return 2;
    size_t offset = 0;
    for (unsigned n = 1;; ++n) {
        std::vector<unsigned char> bytes;
        if (!in.read(bytes, DMI_WIRE_HEADER_SIZE)) return readError(in);
        if (bytes.empty()) break;
        uint32_t type = 0;
        uint64_t size = 0;
        DmiStatus st = DmiWirePeekMessage(bytes.data(), bytes.size(), &type, &size);
        if (st == DmiErrNone && size <= SIZE_MAX && !in.read(bytes, static_cast<size_t>(size) - bytes.size()))
            return readError(in);
        void *tree = nullptr;
        DmiWireFault fault{};
        // A header found wrong is read again for where and why.
        if (st != DmiErrNone || type < DMI_WIRE_TYPE_COUNT)
            st = DmiWireDecodeMessage(&type, &tree, bytes.data(), bytes.size(), nullptr, nullptr, &fault);
        else if (bytes.size() < size) {
            st = DmiWireErrTruncated;
            fault = {12, "DmiWireMessage", "body"};
        }
        if (st != DmiErrNone) {
            finish();
            return badInput(in, offset, type, fault, st);
        }
        std::cout << "message " << n << " at offset " << offset << ": ";
        if (!tree) {
            std::cout << "type " << type << ", unknown: " << size << " bytes skipped\n";
        } else {
            std::cout << DmiWireTypeName(type) << ", " << size << " bytes\n";
            print(type, tree);
            DmiWireFree(type, tree, nullptr);
        }
        if (finish()) return 1;  // said once: nothing more is written
        offset += static_cast<size_t>(size);
    }
    return finish();
}

// A record type named on the command line, or DMI_WIRE_TYPE_COUNT after
// the usage mistake is said.
uint32_t typeArg(const std::string &name) {
    const uint32_t type = DmiWireTypeFind(name.c_str());
    if (type == DMI_WIRE_TYPE_COUNT) usage("no record type " + name + " (tessrel-wire --types lists them)");
    return type;
}

// The default mode: one record of a named type.
int record(const Args &args) {
    if (args.size() > 2) return usage("a record type takes one FILE at most");
    const uint32_t type = typeArg(args[0]);
    if (type == DMI_WIRE_TYPE_COUNT) return 2;
    Input in(fileArg(args, 1));
    if (!in) return 2;
    std::vector<unsigned char> bytes;
    if (!in.readAll(bytes)) return readError(in);
    void *tree = nullptr;
    size_t used = 0;
    DmiWireFault fault{};
    const DmiStatus st = DmiWireDecode(type, &tree, bytes.data(), bytes.size(), &used, nullptr, &fault);
    if (st != DmiErrNone) return badInput(in, 0, type, fault, st);
    if (used != bytes.size()) {
        DmiWireFree(type, tree, nullptr);
        return badInput(in, used, DmiWireTypeName(type), nullptr,
                        std::to_string(bytes.size() - used) + " bytes after the record");
    }
    print(type, tree);
    DmiWireFree(type, tree, nullptr);
    return finish();
}

// --encode [--message] TYPE [FILE]: one record's text form (and nothing
// after it but spacing), its XDR form or one message of it out.
int encode(const Args &args) {
    const bool message = args.size() > 1 && args[1] == "--message";
    const size_t at = message ? 2 : 1;
    if (args.size() <= at) return usage(args[0] + " takes a record type");
    if (args.size() > at + 2) return usage("--encode takes one FILE at most");
    const uint32_t type = typeArg(args[at]);
    if (type == DMI_WIRE_TYPE_COUNT) return 2;
    Input in(fileArg(args, at + 1));
    if (!in) return 2;
    std::vector<unsigned char> text;
    if (!in.readAll(text)) return readError(in);
    void *tree = nullptr;
    DmiWireTextFault fault{};
    const DmiStatus st = DmiWireParse(type, &tree, reinterpret_cast<const char *>(text.data()), text.size(),
                                      nullptr, nullptr, &fault);
    if (st != DmiErrNone) {
        std::cerr << "tessrel-wire: " << in.name() << ':' << fault.line << ':' << fault.column << ": "
                  << (fault.record ? fault.record : DmiWireTypeName(type));
        if (fault.field) std::cerr << '.' << fault.field;
        std::cerr << ": " << DmiWireStatusText(st);
        if (fault.expected) std::cerr << ": expected " << fault.expected;
        std::cerr << '\n';
        return 1;
    }
    const int status = message ? writeMessage(type, tree) : writeRecord(type, tree);
    DmiWireFree(type, tree, nullptr);
    return status;
}

struct Mode {
    const char *flag;
    int (*run)(const Args &);
};
const Mode kModes[] = {
    {"--help", help},
    {"-h", help},
    {"--types", types},
    {"--xdr", xdr},
    {"--messages", messages},
    {"--encode", encode},
};

}  // namespace

int main(int argc, char **argv) {
    const Args args(argv + 1, argv + argc);
    if (args.empty()) return usage("no record type");
    for (const Mode &m : kModes)
        if (args[0] == m.flag) return m.run(args);
    if (args[0].size() > 1 && args[0][0] == '-') return usage("no option " + args[0]);
    return record(args);
}
