// SPDX-License-Identifier: MIT
// A program of a project that builds tessrel with its own sources: a row
// duplicated into a pool through tessrel.hpp, its status as text.
#include <cstdio>
#include <cstring>

#include <tessrel.hpp>

int main() {
    tessrel::PoolMemDsc pool;
    auto [row, status] = tessrel::make<DmiRowData>(pool);
    if (!row) {
        std::fprintf(stderr, "make<DmiRowData>: %s\n", DmiStatusText(status));
        return 1;
    }
    auto copy = tessrel::dup(row, pool);
    std::printf("embedded tessrel %s: a row duplicated in a pool: %s\n", TESSREL_VERSION_STRING,
                DmiStatusText(copy.status));
    return copy.ok() && std::strcmp(DmiStatusText(copy.status), "success") == 0 ? 0 : 1;
}
