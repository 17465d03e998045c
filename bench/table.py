# SPDX-License-Identifier: MIT
"""Prints the table of a benchmark run (Google Benchmark JSON, medians)."""
import json
import sys

TREE_PATHS = [
    ("malloc_floor", "malloc floor (17+2 blocks, malloc+memcpy, free each)"),
    ("header_floor", "malloc floor with a 16-byte header per block"),
    ("memcpy_floor", "memcpy floor (payload into one buffer)"),
    ("system", "system descriptor: dup + DmiFree"),
    ("null_default", "null default: dup + DmiFree"),
    ("pool_destroy", "pool descriptor: dup + DmiDestroyPoolMemDsc"),
    ("pool_walk_destroy", "pool descriptor: dup + DmiFree walk + destroy"),
    ("bump_walk", "caller's bump descriptor: dup + DmiFree walk"),
    ("arena", "ArenaMemDsc: dup + destroying the arena"),
    ("talloc", "talloc: same blocks, one talloc_free"),
    ("apr", "APR pool: same blocks, one apr_pool_destroy"),
]
PAIRS = [("malloc", "malloc + free"), ("named", "DmiAlloc + DmiFree, named"),
         ("null", "DmiAlloc + DmiFree, null"), ("pool", "DmiPoolAlloc + DmiPoolFree, the thread's own pool"),
         ("handed_pool", "DmiPoolAlloc + DmiPoolFree, another thread's pool"),
         ("shared_pool", "DmiPoolAlloc + DmiPoolFree, a shared pool")]
THREADS = [("malloc", "malloc + free"), ("null", "DmiAlloc + DmiFree, null"),
           ("own_pool", "DmiPoolAlloc + DmiPoolFree, a pool per thread"),
           ("shared_pool", "DmiPoolAlloc + DmiPoolFree, one shared pool"),
           ("bare_ttas", "bare list + test-and-test-and-set spin lock"),
           ("bare_mutex", "bare list + pthread mutex"), ("bare_srwlock", "bare list + SRWLOCK")]
LIFE = [("heap", "malloc + free of a pool record's size"),
        ("pool", "DmiCreatePool + DmiDestroyPool")]
TASK = [("heap", "malloc + free of the record and the 8 blocks"),
        ("pool", "DmiCreatePool, 8 DmiPoolAlloc, DmiDestroyPool")]


def main(path):
    with open(path) as f:
        run = json.load(f)
    med = {b["run_name"]: b for b in run["benchmarks"]
           if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"}
    ctx = run["context"]
    print(f"{ctx.get('num_cpus')} CPUs at {ctx.get('mhz_per_cpu')} MHz; medians of "
          f"{next(iter(med.values()))['repetitions'] if med else 0} repetitions")

    rows = sorted({int(n.split("/")[1]) for n in med if n.startswith("Tree_")})
    print("\nReference tree: ns per row, and x = ratio to the malloc floor at the same size")
    print(f"{'':52} {'rows':>7} {'dup':>7} {'x':>5} {'release':>8} {'x':>5} {'both':>7} {'x':>5}")
    for r in rows:
        floor = med.get(f"Tree_malloc_floor/{r}/manual_time")
        for key, label in TREE_PATHS:
            b = med.get(f"Tree_{key}/{r}/manual_time")
            if not b:
                continue
            cells = []
            for c in ("dup_ns_row", "rel_ns_row", "both_ns_row"):
                v = b[c]
                ratio = v / floor[c] if floor and floor[c] > 0 else float("nan")
                cells.append(f"{v:7.1f} {ratio:5.2f}")
            print(f"{label:52} {r:7} " + "  ".join(cells))
        print()

    print("One 32-byte allocation and its release, single thread")
    base = med.get("Alloc32/malloc")
    for key, label in PAIRS:
        b = med.get(f"Alloc32/{key}")
        if b and base:
            print(f"{label:52} {b['real_time']:7.1f} ns {b['real_time'] / base['real_time']:5.2f}x")
    own, handed = med.get("Alloc32/pool"), med.get("Alloc32/handed_pool")
    if own and handed:
        label = "another thread's pool, to the thread's own"
        print(f"{label:52} {handed['real_time'] / own['real_time']:10.2f}x")

    threaded(med, "Threads", THREADS, "malloc",
             "Threads, 32-byte blocks in a ring of 8: million pairs per second (all threads), ratio to malloc + free")
    for key, label in THREADS[-3:]:
        ratios = []
        for t in (1, 2, 4, 8):
            b = med.get(f"Threads/{key}/real_time/threads:{t}")
            p = med.get(f"Threads/shared_pool/real_time/threads:{t}")
            ratios.append(f"{p['items_per_second'] / b['items_per_second']:13.2f}x" if b and p else f"{'-':>14}")
        if any(r.strip() != "-" for r in ratios):
            print(f"{'one shared pool / ' + label[len('bare list + '):]:52} " + " ".join(ratios))
    threaded(med, "PoolLife", LIFE, "heap",
             "Pool creation + destruction: million per second (all threads), ratio to the heap's part")
    threaded(med, "PoolTask", TASK, "heap",
             "A pool per task (created, 8 blocks of 32 bytes made, destroyed): million tasks per second, ratio to the heap's")
    own = [med.get(f"Threads/{k}/real_time/threads:{t}") for k in ("own_pool", "malloc") for t in (1, 8)]
    if all(own):
        print(f"\nA pool per thread, 8-thread over 1-thread throughput, relative to malloc's: "
              f"{(own[1]['items_per_second'] / own[0]['items_per_second']) / (own[3]['items_per_second'] / own[2]['items_per_second']):.2f}")


def threaded(med, family, paths, base, title):
    print(f"\n{title}")
    counts = sorted({int(n.rsplit(":", 1)[1]) for n in med if n.startswith(f"{family}/")})
    print(f"{'':52} " + " ".join(f"{f'{t} thr':>14}" for t in counts))
    for key, label in paths:
        cells = []
        for t in counts:
            b = med.get(f"{family}/{key}/real_time/threads:{t}")
            m = med.get(f"{family}/{base}/real_time/threads:{t}")
            if b and m:
                cells.append(f"{b['items_per_second'] / 1e6:7.1f} {b['items_per_second'] / m['items_per_second']:5.2f}x")
            else:
                cells.append(f"{'-':>14}")
        if any(c.strip() != "-" for c in cells):  # a row of another platform's
            print(f"{label:52} " + " ".join(cells))


if __name__ == "__main__":
    main(sys.argv[1])
