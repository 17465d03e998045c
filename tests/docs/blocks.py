#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The code of the documentation, built so that it cannot drift from the API:
every ```c and ```cpp block of README.md and every @code ... @endcode block
of a public header's comments (C for a .h, C++ for a .hpp, unless the fence
says @code{.c} or @code{.cpp}).

A block that has `int main` is a complete program: built and run, it must
exit 0. Any other block is a fragment: its preprocessor lines go to file
scope and the rest becomes the body of main; it is built, not run. A
header's block follows an #include of that header. No list of blocks is
kept anywhere; #line makes a compiler message name the document's line.

    blocks.py extract SOURCE_DIR OUT_DIR  (the build) OUT_DIR/<doc>-<line>.<c|cpp>
        per block, listed in blocks.txt; problems.txt for the test to report
    blocks.py check CONFIG                (the test) build every block, run
        the programs, name the document line of each failure
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path

MAIN = re.compile(r"(^|[^A-Za-z0-9_])int[ \t\n]+main[ \t]*\(")


def write_if_changed(path, text):
    # A rewrite would only make the build redo work.
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


class Extractor:
    def __init__(self, source_dir, out_dir):
        self.src, self.out = Path(source_dir), Path(out_dir)
        self.manifest, self.problems, self.written = [], [], set()

    def emit(self, doc, first, lang, lines, prelude=""):
        source = self.out / f"{re.sub('[^A-Za-z0-9]', '_', doc)}-{first}.{lang}"
        code = "".join(line + "\n" for line in lines)
        if MAIN.search(code):
            kind, text = "program", f'{prelude}#line {first} "{doc}"\n{code}'
        else:
            # Preprocessor lines to file scope, each with its own #line; in
            # the body they leave an empty line, so the lines below keep
            # their numbers.
            kind, head, body = "fragment", prelude, ""
            for n, line in enumerate(lines, first):
                if re.match(r"[ \t]*#", line):
                    head += f'#line {n} "{doc}"\n{line}\n'
                    line = ""
                body += line + "\n"
            signature = "int main(void)" if lang == "c" else "int main()"
            text = f'{head}{signature} {{\n#line {first} "{doc}"\n{body}    return 0;\n}}\n'
        write_if_changed(source, text)
        self.written.add(source)
        self.manifest.append(f"{doc}|{first}|{lang}|{kind}|{source}\n")

    def scan(self, doc, opening, closing, unclosed, strip=lambda line: line, prelude=""):
        lang = None  # None: outside a block; "skip": a block of another language
        for n, line in enumerate((self.src / doc).read_text().replace("\r", "").split("\n"), 1):
            if lang is None:
                lang, start, body = opening(doc, n, line), n, []
            elif closing(line):
                if lang != "skip":
                    self.emit(doc, start + 1, lang, body, prelude)
                lang = None
            else:
                body.append(strip(line))
        if lang is not None:
            self.problems.append(f"{doc}:{start}: error: {unclosed}")

    def fence(self, doc, n, line):
        # Other languages are skipped, but a fence that names C or C++
        # another way is an error rather than a block left unbuilt.
        m = re.match(r"[ ]*```[ ]*([^ ]*)", line)  # the info string's first word
        if m and re.fullmatch(r"C|c\+\+|C\+\+|cxx|cc|h|hpp|cplusplus", m.group(1)):
            self.problems.append(f"{doc}:{n}: error: write ```c or ```cpp (not ```{m.group(1)}) "
                                 "so that the block is built")
        return None if not m else m.group(1) if m.group(1) in ("c", "cpp") else "skip"

    def code(self, doc, n, line):
        m = re.search(r"[@\\]code(\{\.([a-z+]+)\})?", line)
        if not m:
            return None
        default = "c" if doc.endswith(".h") else "cpp"
        lang = (m.group(2) or default).replace("c++", "cpp")
        if lang in ("c", "cpp"):
            return lang
        self.problems.append(f"{doc}:{n}: error: @code{{.{lang}}}: only .c and .cpp blocks are built")
        return default

    def run(self):
        self.out.mkdir(parents=True, exist_ok=True)
        self.scan("README.md", self.fence, lambda line: re.match(r"[ ]*```[ ]*$", line),
                  "the code block is never closed")
        for doc in sorted(f"include/{p.name}" for p in self.src.glob("include/*.h*") if p.suffix in (".h", ".hpp")):
            # A usage comment, its comment marks gone, follows its header.
            self.scan(doc, self.code, lambda line: re.search(r"[@\\]endcode", line), "@code without @endcode",
                      lambda line: re.sub(r"^[ \t]*(//[/!]?|\*)", "", line, count=1), f"#include <{Path(doc).name}>\n")
        for old in [*self.out.glob("*.c"), *self.out.glob("*.cpp")]:  # blocks that are gone
            if old not in self.written:
                old.unlink()
        write_if_changed(self.out / "blocks.txt", "".join(self.manifest))
        write_if_changed(self.out / "problems.txt", "".join(p + "\n" for p in self.problems))
        return 0


def run(command, **options):
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **options)
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired:
        return "a timeout", ""


def check(config_path):
    # KEY=VALUE lines; a list's items are separated by ';', as CMake's are.
    config = dict(line.split("=", 1) for line in Path(config_path).read_text().splitlines() if "=" in line)
    items = lambda key: [item for item in config[key].split(";") if item]
    out, bin_dir = Path(config["OUT_DIR"]), Path(config["OUT_DIR"]) / "bin"
    if not (out / "blocks.txt").exists():
        return f"{out}/blocks.txt is missing: build the project (target docs_blocks) first"
    entries = (out / "blocks.txt").read_text().splitlines()
    problems = (out / "problems.txt").read_text().splitlines()
    if not entries and not problems:
        return "no code block found in README.md or the headers: the extraction is broken"
    bin_dir.mkdir(exist_ok=True)
    for runtime in items("RUNTIME_FILES"):  # a DLL the programs must find beside them
        shutil.copy(runtime, bin_dir)
    print("".join(problem + "\n" for problem in problems), end="")
    failed, ran = len(problems), {"program": 0, "fragment": 0}
    for doc, line, lang, kind, source in (entry.split("|") for entry in entries):
        exe = bin_dir / f"{Path(source).stem}-{lang}{config['EXE_SUFFIX']}"
        cc = "C" if lang == "c" else "CXX"
        what = (f"```{lang}" if doc.endswith(".md") else f"@code ({lang})") + " " + kind
        rc, output = run([config[cc + "_COMPILER"], *items(cc + "_FLAGS"), f"-I{config['INCLUDE_DIR']}", "-o", exe,
                          source, *items("LINK")])
        problem = "does not build" if rc else None
        if not rc and output:  # warnings of a build without -Werror still deserve a look
            print(f"{doc}:{line}: warnings:\n{output}")
        if not rc and kind == "program":
            rc, output = run([*items("EMULATOR"), exe], cwd=bin_dir, timeout=60)
            problem = f"exits with {rc}" if rc else None
        if problem:
            print(f"{doc}:{line}: error: this {what} {problem}:\n{output}")
            failed += 1
        else:
            ran[kind] += 1
    if failed:
        return f"{failed} failures among {len(entries)} documentation code blocks (the lines above name them)"
    print(f"{len(entries)} documentation code blocks: {ran['program']} programs built and run, "
          f"{ran['fragment']} fragments built")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "extract":
        sys.exit(Extractor(sys.argv[2], sys.argv[3]).run())
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    sys.exit(__doc__)
