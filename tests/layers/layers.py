#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layer rules of the library's sources, checked over their #include lines.

A file's layer is its folder under src/ (src/internal.h is the memory
layer's face); include/ is the public headers. Each layer may include
files of the layers it stands on and nothing else; a layer above memory
sees memory through internal.h alone. Only the OS files may include an
operating-system header; every other file takes the C and C++ standard
headers and the library's own. docs/architecture.md draws the picture.

A header named in angle brackets that is the library's own (<tessrel.h>,
<platform/platform.h>: src/ and include/ are both on the include path) is
held to the same rules as one in quotes. An `#include NAME` is checked
through the `#define NAME "file"` or `<file>` above it in the same file;
one whose file cannot be read that way is an error, since nothing then
says which header it takes.

    layers.py [ROOT]      check the tree at ROOT (default: this checkout)
    layers.py --self-test check that a tree crossing the rules fails
"""
import re
import sys
import tempfile
from pathlib import Path

# Layer -> what its files may include: layers, or single files.
RULES = {
    "include": {"include"},
    "list": {"list", "include/tessrel_list.hpp"},
    "platform": {"platform", "list"},
    "memory": {"memory", "platform", "list", "include"},
    "types": {"types", "src/internal.h", "include"},
    "check": {"check", "include"},
    "wire": {"wire", "include"},
    "exports": set(),
}
# The only files that may include an operating-system header.
OS_FILES = ("src/platform/*.cpp", "src/check/os_*.cpp")
# The C headers a library source may use; C++ headers have no suffix.
STANDARD_C = {"assert.h", "limits.h", "stdarg.h", "stddef.h", "stdint.h", "stdlib.h", "string.h", "stdbool.h",
              "stdio.h"}
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\b\s*(.*)')
HEADER = re.compile(r'([<"])([^>"]+)[>"]')
DEFINE = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)\s+(.*)')
COMMENT = re.compile(r'\s*(?://.*|/\*.*)?$')
MACRO = re.compile(r'([A-Za-z_]\w*)\s*(?://.*|/\*.*)?$')


def layer(rel):
    parts = rel.split("/")
    if parts[0] == "include":
        return "include"
    return "memory" if rel == "src/internal.h" else parts[1]


def resolve(root, name):
    for base in ("src", "include"):
        if (root / base / name).is_file():
            return f"{base}/{name}"
    return None


def check_one(root, rel, n, mine, allowed, kind, name):
    written = f"<{name}>" if kind == "<" else f'"{name}"'
    target = resolve(root, name)
    if target is None and kind == "<":
        standard = re.fullmatch(r"[a-z_]+", name) or name in STANDARD_C
        if not standard and not any(Path(rel).match(g) for g in OS_FILES):
            return [f"{rel}:{n} includes {written}, an OS header outside the OS files"]
        return []
    if target is None:
        return [f"{rel}:{n} includes {written}, which is not in src/ or include/"]
    if target not in allowed and layer(target) not in allowed:
        return [f"{rel}:{n} ({mine}) includes {written} ({layer(target)}): "
                f"{mine} stands on {', '.join(sorted(allowed)) or 'nothing'}"]
    return []


def check(root):
    problems, files = [], 0
    for path in sorted(p for d in ("src", "include") for p in (root / d).rglob("*") if p.suffix in (".h", ".hpp", ".cpp")):
        rel = path.relative_to(root).as_posix()
        files += 1
        mine = layer(rel)
        allowed = RULES.get(mine)
        if allowed is None:
            problems.append(f"{rel}: the folder {mine} has no layer rule")
            continue
        defines = {}  # macro -> the header names its #define lines above give it (None: not a header name)
        for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            d = DEFINE.match(line)
            if d:
                h = HEADER.fullmatch(COMMENT.sub("", d.group(2)))
                defines.setdefault(d.group(1), []).append(h.groups() if h else None)
                continue
            m = INCLUDE.match(line)
            if not m:
                continue
            h = HEADER.match(m.group(1))
            if h:
                headers = [h.groups()]
            else:
                macro = MACRO.match(m.group(1))
                headers = defines.get(macro.group(1)) if macro else None
                if not headers or None in headers:
                    problems.append(f"{rel}:{n} includes {m.group(1).strip()}, a macro that no #define above "
                                    'in this file names as a "file" or <file>: its layer cannot be checked')
                    continue
                headers = sorted(set(headers))
            for kind, name in headers:
                problems += check_one(root, rel, n, mine, allowed, kind, name)
    if files < 5:
        problems.append(f"only {files} sources found under {root}")
    return problems


def self_test():
    # Each line that crosses a rule is in `want`; every other line is allowed
    # and must pass (an own header in angle brackets, a macro defined above).
    crossing = {
        "src/platform/platform.h": '#include "memory/batch.h"\n',
        "src/memory/batch.h": '#include "list/list.h"\n#include <tessrel.h>\n#include <platform/platform.h>\n',
        "src/list/list.h": '#include "internal.h"\n',
        "src/internal.h": '#include "tessrel.h"\n',
        "src/types/generic.h": '#include "memory/batch.h"\n#include <pthread.h>\n',
        "src/types/leaf.h": "#include <platform/platform.h>\n#include <internal.h>\n",
        "src/wire/codec.h": ('#define WIRE_OWN <tessrel.h>  // its own\n#include WIRE_OWN\n'
                             '#define WIRE_LOW "memory/batch.h"\n#include WIRE_LOW\n'
                             '#include WIRE_ELSEWHERE\n#include WIRE_LATE\n#define WIRE_LATE "tessrel.h"\n'
                             '#define WIRE_TWICE "tessrel.h"\n#define WIRE_TWICE OTHER\n#include WIRE_TWICE\n'),
        "src/check/os_posix.cpp": "#include <pthread.h>\n",
        "include/tessrel.h": "#include <stdint.h>\n",
    }
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for rel, text in crossing.items():
            (root / rel).parent.mkdir(parents=True, exist_ok=True)
            (root / rel).write_text(text)
        got = check(root)
    want = ["src/list/list.h:1 (list)", "src/platform/platform.h:1 (platform)", "src/types/generic.h:1 (types)",
            "src/types/generic.h:2 includes <pthread.h>", "src/types/leaf.h:1 (types) includes <platform/platform.h>",
            'src/wire/codec.h:4 (wire) includes "memory/batch.h"', "src/wire/codec.h:5 includes WIRE_ELSEWHERE,",
            "src/wire/codec.h:6 includes WIRE_LATE,", "src/wire/codec.h:10 includes WIRE_TWICE,"]
    missing = [w for w in want if not any(p.startswith(w) for p in got)]
    if missing or len(got) != len(want):
        print("self-test: expected", want, "got", got, sep="\n  ")
        return 1
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
