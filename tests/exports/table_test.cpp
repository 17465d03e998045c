// SPDX-License-Identifier: MIT
// The built shared object exports exactly the names of the export table:
// each resolves inside the library, the two second names are the very same
// functions, and no other symbol is exported.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

struct Export {
    unsigned ordinal;
    std::string target;  // empty unless the name is a second name of target
};

// Each row is a name, an ordinal and an optional target, split on whitespace. If the file can't be
// opened, the failure is recorded but an empty table still comes back, so callers must check its
// size.
std::map<std::string, Export> readTable() {
    std::map<std::string, Export> table;
    std::ifstream in(TESSREL_EXPORTS);
    EXPECT_TRUE(in) << TESSREL_EXPORTS;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        Export e{};
        // A line whose second field is not a number, such as a blank one, is skipped rather than
        // reported.
        if (!(fields >> name >> e.ordinal)) continue;
        // On a row of two fields this read fails and leaves target empty, which marks a name that
        // stands for itself.
        fields >> e.target;
        EXPECT_TRUE(table.emplace(name, e).second) << "listed twice: " << name;
    }
    return table;
}

class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        table = readTable();
        // RTLD_NOW binds every undefined function at load, so an unresolved one fails here and not
        // in the middle of a test.
        handle = dlopen(TESSREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when handle may still be null.
        if (handle) dlclose(handle);
    }

    std::map<std::string, Export> table;
    void *handle = nullptr;
};

TEST_F(Exports, TableHoldsTheNamesAndOrdinals) {
    ASSERT_EQ(table.size(), 125u);
    // Every ordinal from 299 to 481 is used except the empty stretches.
    std::set<unsigned> used;
    for (const auto &[name, e] : table) EXPECT_TRUE(used.insert(e.ordinal).second) << "ordinal twice: " << e.ordinal;
    // 299 to 481 spans 183 ordinals; the gaps take 1 + 1 + 9 + 47 = 58, which leaves the 125 names
    // asserted above.
    auto empty = [](unsigned o) { return o == 300 || o == 313 || (o >= 321 && o <= 329) || (o >= 383 && o <= 429); };
    for (unsigned o = 299; o <= 481; ++o) EXPECT_EQ(used.count(o), empty(o) ? 0u : 1u) << "ordinal " << o;
    EXPECT_EQ(*used.rbegin(), 481u);
    EXPECT_EQ(table.at("TessrelMain").ordinal, 299u);
    EXPECT_EQ(table.at("DmiCopyOctetString").target, "DmiCopyString");
    EXPECT_EQ(table.at("DmiDupOctetString").target, "DmiDupString");
}

TEST_F(Exports, EveryNameResolvesInsideTheLibrary) {
    Dl_info own{};
    // dlsym on a handle also searches the library's dependencies, so finding a name is not enough.
    // The load address of a known export is the base that every other symbol must share.
    ASSERT_NE(dladdr(dlsym(handle, "TessrelMain"), &own), 0);
    for (const auto &[name, e] : table) {
        void *sym = dlsym(handle, name.c_str());
        ASSERT_NE(sym, nullptr) << name;
        Dl_info info{};
        ASSERT_NE(dladdr(sym, &info), 0) << name;
        EXPECT_EQ(info.dli_fbase, own.dli_fbase) << name << " resolves outside the library";
        if (!e.target.empty()) {
            EXPECT_EQ(sym, dlsym(handle, e.target.c_str())) << name << " is not " << e.target;
        }
    }
    // The two second names, whatever the table says.
    EXPECT_EQ(dlsym(handle, "DmiCopyOctetString"), dlsym(handle, "DmiCopyString"));
    EXPECT_EQ(dlsym(handle, "DmiDupOctetString"), dlsym(handle, "DmiDupString"));
    // Internal functions stay internal.
    for (const char *name : {"DmiAllocZeroed", "DmiProcessAttach", "DmiThreadDetach", "DmiClearGroupInfo", "ListAddTail"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST_F(Exports, NothingElseIsExported) {
    const std::string command = std::string(TESSREL_NM) + " -D --defined-only '" + TESSREL_LIBRARY + "'";
    FILE *nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr) << command;
    std::set<std::string> functions, others;
    char buf[512];
    while (std::fgets(buf, sizeof buf, nm)) {
        std::istringstream fields(buf);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        // "name@@VER" becomes "name"; without an '@', find returns npos and substr keeps the whole
        // name.
        name = name.substr(0, name.find('@'));  // any version suffix
        (type == "T" ? functions : others).insert(name);
    }
    // pclose waits for nm and returns its exit status, so a failed run stops here instead of
    // showing up as a list of missing exports.
    ASSERT_EQ(pclose(nm), 0) << command;
    std::set<std::string> expected;
    for (const auto &[name, e] : table) expected.insert(name);
    EXPECT_EQ(functions.size(), 125u);
    for (const auto &name : expected) {
        if (!functions.count(name)) ADD_FAILURE() << "not exported: " << name;
    }
    for (const auto &name : functions) {
        if (!expected.count(name)) ADD_FAILURE() << "exported but not listed: " << name;
    }
    // The message is evaluated only when the check fails, so begin() is never dereferenced on an
    // empty set.
    EXPECT_TRUE(others.empty()) << "other defined symbols, first: " << *others.begin();
}

}  // namespace
