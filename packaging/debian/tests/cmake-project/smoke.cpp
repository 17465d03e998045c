// SPDX-License-Identifier: MIT
// The C++ layer over the installed library: a row in a pool, duplicated.
#include <tessrel.hpp>

int main() {
    tessrel::PoolMemDsc pool;
    auto [row, status] = tessrel::make<DmiRowData>(pool);
    if (status != DmiErrNone) return 1;
    if (row.setString(row->className, "Vendor|Storage|1.0") != DmiErrNone) return 1;
    auto copy = tessrel::dup(row);
    return copy.status == DmiErrNone && tessrel::text(copy.handle->className) == "Vendor|Storage|1.0" ? 0 : 1;
}
