// SPDX-License-Identifier: MIT
// A C++ user of the installed library through tessrel.hpp and the other
// C++ headers: handles made on the default descriptor and in a pool, the
// setters, a duplicate, typed values, equality and printing.
#include <cstdio>
#include <string>

#include <tessrel.hpp>
#include <tessrel_arena.hpp>
#include <tessrel_tree.hpp>

#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond);     \
            return 1;                                                          \
        }                                                                      \
    } while (0)

int main() {
#ifdef TESSREL_PACKAGE_VERSION
    CHECK(std::string_view(TESSREL_VERSION_STRING) == TESSREL_PACKAGE_VERSION);
#endif
    auto [row, status] = tessrel::make<DmiRowData>();
    CHECK(row && status == DmiErrNone);
    CHECK(row.setString(row->className, "Vendor|Disk|1.0") == DmiErrNone);
    CHECK(row.setList(row->values, 1) == DmiErrNone);
    CHECK(row.setValue(row->values->list[0].data, tessrel::Integer{42}) == DmiErrNone);

    tessrel::Handle<DmiRowData> outlives;  // declared before the pool: emptied when the pool goes
    {
        tessrel::PoolMemDsc pool;
        CHECK(pool);
        auto copy = tessrel::dup(row, pool);
        CHECK(copy.ok() && copy.handle);
        CHECK(tessrel::equal(row, copy.handle));
        CHECK(tessrel::text(copy.handle->className) == "Vendor|Disk|1.0");
        int blocks = 0;
        for (void *block : pool.blocks()) blocks += block != nullptr;
        CHECK(blocks == 5);
        outlives = std::move(copy.handle);
        auto name = tessrel::newUnicodeString(u"sda", pool);
        CHECK(name.handle && tessrel::unicodeText(name.handle.get()) == u"sda");
    }
    CHECK(!outlives);

    tessrel::ArenaMemDsc arena;
    auto ids = tessrel::make<DmiAttributeIds>(4, arena);
    CHECK(ids.handle && ids.handle->count == 4);

    const std::string text = tessrel::to_string(row);
    CHECK(text.find("className: \"Vendor|Disk|1.0\"") != std::string::npos);
    CHECK(text.find("data: integer 42") != std::string::npos);
    std::puts("tessrel consumed through find_package(tessrel CONFIG)");
    return 0;
}
