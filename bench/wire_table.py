# SPDX-License-Identifier: MIT
"""Prints the wire benchmark's table (bench/wire_bench.cpp; Google Benchmark JSON, medians)."""
import json
import sys

# Rows of their own (a size, say) are listed in ns per row after these.
RATIOS = [("decode ÷ dup, system", "decode_system", "dup_system"),
          ("decode ÷ dup, pool", "decode_pool", "dup_pool"),
          ("decode ÷ libtirpc's", "decode_system", "rpcgen_decode"),
          ("encode ÷ libtirpc's", "encode", "rpcgen_encode")]


def main(path):
    with open(path) as f:
        run = json.load(f)
    med = {b["run_name"]: b for b in run["benchmarks"]
           if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"}
    if not med:
        return
    reps = next(iter(med.values()))["repetitions"]
    rows = sorted({int(n.split("/")[1]) for n in med if n.startswith("Wire_")})
    known = ["dup_system", "decode_system", "dup_pool", "decode_pool", "encode", "rpcgen_encode", "rpcgen_decode"]
    found = {n.split("/")[0][len("Wire_"):] for n in med if n.startswith("Wire_")}
    paths = ["Wire_" + p for p in known if p in found] + sorted("Wire_" + p for p in found - set(known))

    def ns(path, r):
        b = med.get(f"{path}/{r}/manual_time")
        return b["counters"]["ns_row"] if b and "ns_row" in b.get("counters", {}) else (
            b["real_time"] / r if b else None)

    print(f"\nThe wire form on the reference tree: CPU time, medians of {reps} interleaved repetitions")
    print(f"{'ratio':24}" + "".join(f"{r:>10}" for r in rows))
    for label, a, b in RATIOS:
        cells = []
        for r in rows:
            x, y = ns("Wire_" + a, r), ns("Wire_" + b, r)
            cells.append(f"{x / y:10.2f}" if x and y else f"{'—':>10}")
        print(f"{label:24}" + "".join(cells))
    print(f"\n{'ns per row':24}" + "".join(f"{r:>10}" for r in rows))
    for p in paths:
        print(f"{p[len('Wire_'):]:24}" + "".join(f"{ns(p, r):10.1f}" if ns(p, r) else f"{'—':>10}" for r in rows))


if __name__ == "__main__":
    main(sys.argv[1])
