// A C++ user of the installed library through tessrel.hpp: handles made on
// the default descriptor and in a pool, a duplicate, the text helpers.
#include <cstdio>

#include <tessrel.hpp>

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
    row->className = tessrel::newString("Vendor|Disk|1.0").handle.release();  // the row owns it now
    CHECK(row->className);

    tessrel::PoolMemDsc pool;
    CHECK(pool);
    {
        auto copy = tessrel::dup(row, pool);
        CHECK(copy.ok() && copy.handle);
        CHECK(tessrel::text(copy.handle->className) == "Vendor|Disk|1.0");
        int blocks = 0;
        for (void *block : pool.blocks()) blocks += block != nullptr;
        CHECK(blocks == 3);
    }  // the copy went back into the pool
    CHECK(pool.blocks().begin() == pool.blocks().end());

    auto ids = tessrel::make<DmiAttributeIds>(4, pool);
    CHECK(ids.handle && ids.handle->count == 4);
    auto name = tessrel::newUnicodeString(u"sda", pool);
    CHECK(name.handle && tessrel::unicodeText(name.handle.get()) == u"sda");
    std::puts("tessrel consumed through find_package(tessrel CONFIG)");
    return 0;
}
