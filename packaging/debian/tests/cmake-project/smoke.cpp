// SPDX-License-Identifier: MIT
// The C++ layer over the installed library: a row in a pool, duplicated,
// sent through its wire form.
#include <tessrel.hpp>
#include <tessrel_wire.hpp>

int main() {
    tessrel::PoolMemDsc pool;
    auto [row, status] = tessrel::make<DmiRowData>(pool);
    if (status != DmiErrNone) return 1;
    if (row.setString(row->className, "Vendor|Storage|1.0") != DmiErrNone) return 1;
    auto copy = tessrel::dup(row);
    if (copy.status != DmiErrNone || tessrel::text(copy.handle->className) != "Vendor|Storage|1.0") return 1;
    tessrel::Encoded sent = tessrel::encode(copy.handle);
    auto back = tessrel::decode<DmiRowData>(sent.bytes, pool);
    return sent.ok() && back.ok() && tessrel::text(back.handle->className) == "Vendor|Storage|1.0" ? 0 : 1;
}
