// SPDX-License-Identifier: MIT
// Prints tessrel.x, the XDR description of the wire form, from the same
// field table and union arms (tessrel_fields.hpp) that the codec walks: a
// field added to a record is in the description at the next build, and the
// test that compares the committed file says so.
//
// Each type is printed after the types it names, as C (and rpcgen's
// output) needs; the message that frames a record comes last.
#include "wire/xdrgen.h"

#include <ostream>
#include <set>
#include <string>

#include "tessrel_wire.h"
#include "wire/schema.h"

namespace {

using namespace tessrel::detail::wire;
using UnionArmInfo = tessrel::UnionArm;

class Printer {
public:
    Printer(std::ostream &os, const std::string &prefix) : os_(os), prefix_(prefix) {}

    template <class T>
    void type() {
        const std::string name = named<T>();
        if (!done_.insert(name).second) return;
        definition<T>(name);
        os_ << "\n";
    }

    void message() {
        os_ << "struct " << prefix_ << "DmiWireMessage {\n"
            << "    unsigned int magic;\n"
            << "    unsigned int wireVersion;\n"
            << "    unsigned int type;\n"
            << "    opaque body<>;\n"
            << "};\n";
    }

private:
    template <class T>
    void definition(const std::string &name) {
        if constexpr (std::is_same_v<T, DmiString>) {
            os_ << "typedef opaque " << name << "<>;\n"
                << "typedef opaque " << prefix_ << "DmiOctetString<>;\n";
        } else if constexpr (std::is_same_v<T, DmiTimestamp>) {
            os_ << "struct " << name << " {\n    opaque text[" << sizeof(DmiTimestamp::text) << "];\n};\n";
        } else if constexpr (std::is_same_v<T, DmiDataUnion>) {
            type<DmiString>();
            type<DmiTimestamp>();
            unionType();
        } else if constexpr (tessrel::isList<T>) {
            using E = tessrel::ListElement<T>;
            if constexpr (std::is_pointer_v<E>) {
                // An array of optional data needs a name for its element.
                type<std::remove_pointer_t<E>>();
                os_ << "typedef " << named<std::remove_pointer_t<E>>() << " *" << name << "Slot;\n"
                    << "typedef " << name << "Slot " << name << "<>;\n";
            } else {
                depend<E>();
                os_ << "typedef " << spelling<E>() << " " << name << "<>;\n";
            }
        } else {
            tessrel::forEachMember<T>(
                [&](auto member, const char *) { depend<tessrel::MemberType<decltype(member)>>(); });
            os_ << "struct " << name << " {\n";
            tessrel::forEachMember<T>([&](auto member, const char *field) {
                using F = tessrel::MemberType<decltype(member)>;
                os_ << "    " << spelling<F>() << (std::is_pointer_v<F> ? " *" : " ") << field << ";\n";
            });
            os_ << "};\n";
        }
    }

    // The type a field or element names, printed first.
    template <class F>
    void depend() {
        if constexpr (std::is_pointer_v<F>)
            type<std::remove_pointer_t<F>>();
        else if constexpr (!std::is_arithmetic_v<F>)
            type<F>();
    }

    template <class T>
    std::string named() const {
        return prefix_ + Type<T>::name;
    }

    // A field's or element's XDR type, without the optional star.
    template <class F>
    std::string spelling() const {
        if constexpr (std::is_pointer_v<F>) {
            return named<std::remove_pointer_t<F>>();
        } else if constexpr (std::is_arithmetic_v<F>) {
            static_assert(sizeof(F) <= 4, "a 64-bit field would be a hyper");
            return std::is_signed_v<F> ? "int" : "unsigned int";
        } else {
            return named<F>();
        }
    }

    // An arm's member: numbers by their C type, a pointer as the optional
    // data of the type tessrel.h declares it with (DmiOctetString, not the
    // DmiString it is in C++).
    template <class M>
    std::string armSpelling(const UnionArmInfo &a) const {
        using F = tessrel::MemberType<M>;
        if constexpr (std::is_pointer_v<F>) {
            std::string declared = a.type;
            return prefix_ + declared.substr(0, declared.find(' ')) + " *";
        } else if constexpr (sizeof(F) == 8) {
            return std::is_signed_v<F> ? "hyper " : "unsigned hyper ";
        } else {
            return std::is_signed_v<F> ? "int " : "unsigned int ";
        }
    }

    void unionType() {
        os_ << "union " << named<DmiDataUnion>() << " switch (unsigned int type) {\n";
        for (const UnionArmInfo &a : tessrel::kUnionArms) {
            os_ << "case " << a.code << ":\n    ";
            tessrel::withArmOf(a.code, [&](auto member) {
                if constexpr (!std::is_same_v<decltype(member), tessrel::NoArm>) os_ << armSpelling<decltype(member)>(a);
            });
            // "string" is a keyword of the XDR language.
            os_ << (std::string(a.member) == "string" ? "text" : a.member) << ";\n";
        }
        os_ << "default:\n    void;\n};\n";
    }

    std::ostream &os_;
    const std::string prefix_;
    std::set<std::string> done_;
};

}  // namespace

namespace tessrel::detail::wire {

void printXdr(std::ostream &os, const std::string &prefix) {
    os << "/* SPDX-License-Identifier: MIT */\n"
          "/*\n"
          " * tessrel.x - the XDR form (RFC 4506) of every record type of tessrel.h,\n"
          " * as tessrel_wire encodes and decodes it: one definition per type, each\n"
          " * after the types it names. The form of a record is the record itself.\n"
          " *\n"
          " * Generated by tessrel_xdrgen (src/wire/xdrgen.cpp) from the library's\n"
          " * field table; do not edit: a test compares it with a fresh one.\n";
    if (!prefix.empty())
        os << " * Every type name carries the prefix " << prefix << " (tessrel-wire --xdr --prefix).\n";
    os << " */\n";
    Printer p(os, prefix);
#define TESSREL_XDRGEN_TYPE_(Name) p.type<Dmi##Name>();
    TESSREL_RECORD_TYPES(TESSREL_XDRGEN_TYPE_, TESSREL_XDRGEN_TYPE_, TESSREL_XDRGEN_TYPE_, TESSREL_XDRGEN_TYPE_,
                         TESSREL_XDRGEN_TYPE_)
#undef TESSREL_XDRGEN_TYPE_
    os << "/*\n"
          " * A message: a record that says what it carries. magic is 0x"
       << std::hex << std::uppercase << DMI_WIRE_MAGIC << std::dec << std::nouppercase
       << ",\n"
          " * the bytes \"DMIW\"; wireVersion is "
       << DMI_WIRE_VERSION
       << " (\"version\" is a keyword of rpcgen's);\n"
          " * type is the record's number below; body is the record's form. A\n"
          " * stream of messages is messages back to back.\n"
          " *\n";
    uint32_t number = 0;
    const auto line = [&](const char *name) {
        os << " *   " << (number < 10 ? " " : "") << number << " " << name << "\n";
        ++number;
    };
#define TESSREL_XDRGEN_NUMBER_(Name) line("Dmi" #Name);
#define TESSREL_XDRGEN_LEAF_NUMBER_(Name) \
    line("Dmi" #Name);                   \
    if (std::string(#Name) == "String") line("DmiOctetString");
    TESSREL_RECORD_TYPES(TESSREL_XDRGEN_LEAF_NUMBER_, TESSREL_XDRGEN_NUMBER_, TESSREL_XDRGEN_NUMBER_,
                         TESSREL_XDRGEN_NUMBER_, TESSREL_XDRGEN_NUMBER_)
#undef TESSREL_XDRGEN_LEAF_NUMBER_
#undef TESSREL_XDRGEN_NUMBER_
    os << " */\n";
    p.message();
}

}  // namespace tessrel::detail::wire
