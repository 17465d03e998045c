// SPDX-License-Identifier: MIT
// Across targets: one tree of every record type, built the same way on
// every target, through the library as users link it (the shared library,
// the DLL). `write DIR` stores each encoding as DIR/<type>.xdr; `read DIR`
// decodes the files another target wrote, compares each tree with its own
// and encodes it back to the same bytes. .ci/stages/66-wire-targets.sh runs
// it between x86-64 Linux, i686 Linux and the x86 DLL under Wine.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tessrel_tree.hpp"
#include "tessrel_wire.hpp"

namespace {

// Deterministic trees: every field set, nulls and empty parts among them,
// union codes 0-12 in turn, 64-bit values that use both halves.
class Maker {
public:
    template <class T>
    T *make() {
        DmiStatus st = DmiErrNone;
        T *rec = nullptr;
        if constexpr (std::is_same_v<T, DmiString>) {
            return text();
        } else if constexpr (tessrel::Record<T>::isList) {
            rec = tessrel::Record<T>::make(3, nullptr, &st);
            for (uint32_t i = 0; i < rec->count; ++i) fill(rec->list[i]);
        } else {
            rec = tessrel::Record<T>::make(nullptr, &st);
            fill(*rec);
        }
        return rec;
    }

private:
    DmiString *text() {
        DmiStatus st = DmiErrNone;
        switch (++n_ % 4) {
        case 0: return DmiNewString(("text-" + std::to_string(n_)).c_str(), nullptr, &st);
        case 1: return DmiNewOctetString(3, "\x01\x00\xff", nullptr, &st);
        case 2: return DmiNewOctetString(0, nullptr, nullptr, &st);
        default: return DmiNewString("", nullptr, &st);
        }
    }
    template <class F>
    void fill(F &f) {
        if constexpr (std::is_same_v<F, DmiString *>) {
            f = n_ % 5 == 4 ? (++n_, nullptr) : text();
        } else if constexpr (std::is_pointer_v<F>) {
            f = n_++ % 3 == 2 ? nullptr : make<std::remove_pointer_t<F>>();
        } else if constexpr (std::is_same_v<F, DmiTimestamp>) {
            for (size_t i = 0; i < sizeof f.text; ++i) f.text[i] = char('0' + (n_ + i) % 10);
            ++n_;
        } else if constexpr (std::is_same_v<F, DmiDataUnion>) {
            f.type = code_++ % 13;
            switch (f.type) {
            case DMI_TYPE_COUNTER:
            case DMI_TYPE_GAUGE:
            case DMI_TYPE_INTEGER: f.value.counter = 0x80000000u | ++n_; break;
            case DMI_TYPE_COUNTER64:
            case DMI_TYPE_INTEGER64: f.value.counter64 = (uint64_t{++n_} << 40) | 0xA0B0C0D0u; break;
            case DMI_TYPE_OCTETSTRING:
            case DMI_TYPE_STRING: f.value.string = text(); break;
            case DMI_TYPE_DATE: f.value.date = make<DmiTimestamp>(); break;
            default: break;
            }
        } else if constexpr (std::is_arithmetic_v<F>) {
            f = static_cast<F>(++n_ * 37 % 251);
        } else {
            tessrel::forEachField(f, [&](auto &field, const char *) { fill(field); });
        }
    }

    uint32_t n_ = 0;
    uint32_t code_ = 0;
};

std::vector<std::uint8_t> slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
bool one(bool write, const std::string &dir) {
    Maker maker;
    auto mine = tessrel::adopt(maker.make<T>(), nullptr);
    const std::string path = dir + "/" + tessrel::Record<T>::name + ".xdr";
    const tessrel::Encoded e = tessrel::encode(mine);
    if (!e.ok()) {
        std::cerr << tessrel::Record<T>::name << ": encoding: " << DmiWireStatusText(e.status) << '\n';
        return false;
    }
    if (write) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(e.bytes.data()), std::streamsize(e.bytes.size()));
        return bool(out);
    }
    const std::vector<std::uint8_t> bytes = slurp(path);
    auto theirs = tessrel::decode<T>(bytes);
    if (!theirs.ok()) {
        std::cerr << path << ": " << DmiWireStatusText(theirs.status) << '\n';
        return false;
    }
    if (!tessrel::equal(mine.get(), theirs.handle.get())) {
        std::cerr << path << ": differs at " << tessrel::describeDifference(mine.get(), theirs.handle.get()) << '\n';
        return false;
    }
    if (tessrel::encode(theirs.handle).bytes != bytes || e.bytes != bytes) {
        std::cerr << path << ": encodes to other bytes\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 || (std::string(argv[1]) != "write" && std::string(argv[1]) != "read")) {
        std::cerr << "usage: wire_xtarget write|read DIR\n";
        return 2;
    }
    const bool write = std::string(argv[1]) == "write";
    bool ok = true;
#define TESSREL_XTARGET_TYPE(Name) ok = one<Dmi##Name>(write, argv[2]) && ok;
    TESSREL_RECORD_TYPES(TESSREL_XTARGET_TYPE, TESSREL_XTARGET_TYPE, TESSREL_XTARGET_TYPE, TESSREL_XTARGET_TYPE,
                         TESSREL_XTARGET_TYPE)
#undef TESSREL_XTARGET_TYPE
    std::cout << (write ? "wrote " : "read ") << argv[2] << (ok ? "" : ": FAILED") << '\n';
    return ok ? 0 : 1;
}
