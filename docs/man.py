#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Section-3 man pages from the public headers' doc comments.

    docs/man.py OUTDIR [SOURCE_DIR]    write OUTDIR/man3/*.3
    docs/man.py --check [SOURCE_DIR]   fail if docs/man differs from the headers

Every function comment has one shape (see the top of tessrel.h):
"Name - what it does.", then @param lines, @return and @par sections. Each
becomes a page of its own; a function declared under another's comment gets
a .so link to that page. tessrel(3) and tessrel_check(3) are the overviews:
each header's opening comment and a list of its functions. The pages carry
no date, so that the committed ones can be compared with a fresh run.
"""
import os
import re
import sys
import tempfile
import filecmp

HEADERS = [
    # header, overview page, library, link flag
    ("tessrel.h", "tessrel", "libtessrel", "-ltessrel"),
    ("tessrel_check.h", "tessrel_check", "libtessrel_check", "-ltessrel_check -ltessrel"),
]

COMMENT = re.compile(r"/\*\*(.*?)\*/", re.S)
DECL_START = re.compile(r"\s*(TESSREL_API|TESSREL_CHECK_API|static inline)\b")
FUNC_NAME = re.compile(r"\b((?:Dmi|Tessrel)\w+)\s*\(")
TITLE = re.compile(r"^((?:Dmi|Tessrel)\w+) - (.*)", re.S)


def project_version(source):
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        return re.search(r"project\(tessrel VERSION ([0-9.]+)", f.read()).group(1)


def comment_lines(body):
    lines = []
    for line in body.split("\n"):
        line = line.rstrip()
        lines.append(re.sub(r"^\s*\* ?", "", line) if re.match(r"\s*\*", line) else line.strip())
    while lines and not lines[0].strip():
        lines.pop(0)
    while lines and not lines[-1].strip():
        lines.pop()
    return lines


def parse_comment(lines):
    """Split a comment into (description, [(param, text)], return text, [(par title, text)])."""
    desc, params, ret, pars = [], [], [], []
    current = desc
    for line in lines:
        s = line.strip()
        m = re.match(r"@param\s+(\w+)\s*(.*)", s)
        if m:
            params.append([m.group(1), [m.group(2)]])
            current = params[-1][1]
            continue
        m = re.match(r"@return\s*(.*)", s)
        if m:
            ret = [m.group(1)]
            current = ret
            continue
        m = re.match(r"@par\s+(.*)", s)
        if m:
            pars.append([m.group(1), []])
            current = pars[-1][1]
            continue
        current.append(line)
    join = lambda ls: paragraphs(ls)
    return join(desc), [(p, join(t)) for p, t in params], join(ret), [(t, join(x)) for t, x in pars]


def paragraphs(lines):
    """Lines to paragraphs; a list item ("- ...") starts a paragraph of its own."""
    out, cur = [], []
    for line in lines:
        s = line.strip()
        if not s or s.startswith("- "):
            if cur:
                out.append(" ".join(cur))
            cur = [s] if s else []
        else:
            cur.append(s)
    if cur:
        out.append(" ".join(cur))
    return out


def esc(text):
    text = text.replace("\\", "\\e").replace("`", "")
    text = re.sub(r"(^|\s)-(?=\w)", r"\1\\-", text)
    return text


def roff_paragraphs(paras):
    out = []
    for i, p in enumerate(paras):
        if p.startswith("- "):
            out += [".IP \\(bu 2", esc(p[2:])]
        else:
            if i:
                out.append(".PP")
            line = esc(p)
            out.append(("\\&" + line) if line.startswith((".", "'")) else line)
    return out


def declarations(text):
    """(comment lines or None, declaration text, function name) in header order."""
    out = []
    pos = 0
    last_comment = None
    last_end = 0
    for m in re.finditer(r"/\*\*.*?\*/|/\*.*?\*/|^[^\n]*\b(?:TESSREL_API|TESSREL_CHECK_API|static inline)\b[^;{]*[;{]",
                         text, re.S | re.M):
        chunk = m.group(0)
        if chunk.startswith("/**"):
            last_comment = (comment_lines(chunk[3:-2]), m.end())
            continue
        if chunk.startswith("/*"):
            continue
        if not DECL_START.match(chunk) or "#" in chunk.split("\n")[0]:
            continue
        name = FUNC_NAME.search(chunk)
        if not name:
            continue
        decl = re.sub(r"\s+", " ", chunk.rstrip("{;").strip()) + ";"
        decl = re.sub(r"\b(TESSREL_API|TESSREL_CHECK_API|TESSREL_CALL|TESSREL_ENTRY_CALL|static inline) ?", "", decl)
        comment = None
        if last_comment and not text[last_comment[1]:m.start()].strip():
            comment = last_comment[0]
        out.append((comment, decl.strip(), name.group(1)))
    return out


def page(name, summary, header, library, flag, decls, parsed, version, see):
    desc, params, ret, pars = parsed
    lines = ['.TH %s 3 "" "tessrel %s" "tessrel manual"' % (name, version),
             ".SH NAME", "%s \\- %s" % (", ".join(decls_names(decls)), esc(summary)),
             ".SH LIBRARY", "tessrel (%s, \\fB%s\\fP)" % (library, esc(flag)),
             ".SH SYNOPSIS", ".nf", ".B #include <%s>" % header, ".PP"]
    for d in decls:
        lines.append(".B " + esc(d).replace('"', '\\(dq'))
    lines.append(".fi")
    if desc:
        desc = [desc[0][0].upper() + desc[0][1:]] + desc[1:]
        lines += [".SH DESCRIPTION"] + roff_paragraphs(desc)
    if params:
        lines.append(".SH ARGUMENTS")
        for p, t in params:
            lines += [".TP", ".I " + p] + roff_paragraphs(t or [""])
    if ret:
        lines += [".SH RETURN VALUE"] + roff_paragraphs(ret)
    for title, text in pars:
        lines += [".SH " + ("OWNERSHIP" if title == "Owner" else esc(title.upper()))] + roff_paragraphs(text)
    if see:
        lines += [".SH SEE ALSO", ",\n".join(".BR %s (3)" % s for s in see)]
    return "\n".join(lines) + "\n"


def decls_names(decls):
    return [FUNC_NAME.search(d).group(1) for d in decls]


def family(name):
    """The record a function works on: DmiDupRowData -> RowData."""
    m = re.match(r"Dmi(New|Free|Copy|Dup)(\w+)", name)
    return m.group(2) if m else None


def generate(source, outdir):
    version = project_version(source)
    man3 = os.path.join(outdir, "man3")
    os.makedirs(man3, exist_ok=True)
    written = {}
    for header, overview, library, flag in HEADERS:
        with open(os.path.join(source, "include", header)) as f:
            text = f.read()
        entries = []  # [owner name, summary, [decls], parsed]
        for comment, decl, name in declarations(text):
            title = TITLE.match("\n".join(comment)) if comment else None
            if title and title.group(1) == name:
                body = comment[:]
                first = "\n".join(body)
                rest = TITLE.match(first).group(2).split("\n")
                parsed = parse_comment(rest)
                summary = parsed[0][0] if parsed[0] else ""
                # NAME holds the first sentence, the page's description all of it.
                summary = re.split(r"(?<=[a-z)]): |\. ", summary)[0].rstrip(".")
                entries.append([name, summary, [decl], parsed])
            elif entries:
                entries[-1][2].append(decl)  # declared under the previous function's comment
            else:
                raise SystemExit("%s: %s has no doc comment and no page to join" % (header, name))
        families = {}
        for e in entries:
            families.setdefault(family(e[0]), []).append(e[0])
        pages = {e[0] for e in entries}
        for name, summary, decls, parsed in entries:
            fam = family(name)
            see = [overview] + ([n for n in families.get(fam, []) if n != name] if fam else [])
            # ... and every function the page's text names.
            said = " ".join(parsed[0] + [t for _, ps in parsed[1] for t in ps] + parsed[2]
                            + [t for _, ps in parsed[3] for t in ps])
            for mentioned in re.findall(r"\b(?:Dmi|Tessrel)\w+", said):
                if mentioned in pages and mentioned != name and mentioned not in see:
                    see.append(mentioned)
            written[name + ".3"] = page(name, summary, header, library, flag, decls, parsed, version, see)
            for other in decls_names(decls)[1:]:
                written[other + ".3"] = ".so man3/%s.3\n" % name
        written[overview + ".3"] = overview_page(text, header, overview, library, flag, entries, version)
    for old in os.listdir(man3):
        if old.endswith(".3") and old not in written:
            os.remove(os.path.join(man3, old))
    for fname, content in written.items():
        with open(os.path.join(man3, fname), "w") as f:
            f.write(content)
    return len(written)


def overview_page(text, header, overview, library, flag, entries, version):
    # The header's opening comment, after its licence line.
    top = comment_lines(re.match(r"(?:\s*//[^\n]*\n)*\s*/\*(.*?)\*/", text, re.S).group(1))
    summary = re.sub(r"^\S+ - ", "", re.split(r"(?<=\.)\s", paragraphs(top)[0])[0]).rstrip(".:")
    body = paragraphs(top)
    # The note on the comments' own shape is for readers of the header.
    body = [p for p in body if "Doxygen comment" not in p and not p.startswith(("Name - ", "@"))]
    body[0] = re.sub(r"^\S+ - ", "", body[0])
    body[0] = body[0][0].upper() + body[0][1:]
    lines = ['.TH %s 3 "" "tessrel %s" "tessrel manual"' % (overview, version),
             ".SH NAME", "%s \\- %s" % (overview, esc(summary)),
             ".SH LIBRARY", "tessrel (%s, \\fB%s\\fP)" % (library, esc(flag)),
             ".SH SYNOPSIS", ".nf", ".B #include <%s>" % header, ".fi",
             ".SH DESCRIPTION"] + roff_paragraphs(body)
    lines += [".SH FUNCTIONS", "Each has a page of its own (or a link to the page it shares)."]
    for name, summary, decls, _ in entries:
        lines += [".TP", ".BR %s (3)" % ", ".join(decls_names(decls)), esc(summary)]
    lines += [".SH SEE ALSO", ".BR tessrel (3)" if overview != "tessrel" else ".BR tessrel_check (3)",
              ".PP", "The HTML reference and README.md in /usr/share/doc/tessrel (or the installation's share/doc/tessrel)."]
    return "\n".join(lines) + "\n"


def main(argv):
    if argv and argv[0] == "--check":
        source = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
        with tempfile.TemporaryDirectory() as tmp:
            generate(source, tmp)
            committed = os.path.join(source, "docs", "man", "man3")
            cmp = filecmp.dircmp(os.path.join(tmp, "man3"), committed)
            stale = cmp.left_only + cmp.right_only + cmp.diff_files
            _, mismatch, errors = filecmp.cmpfiles(os.path.join(tmp, "man3"), committed, cmp.common_files, shallow=False)
            stale = sorted(set(stale + mismatch + errors))
            if stale:
                print("docs/man is not what the headers give: " + " ".join(stale))
                print("run docs/man.py docs/man and commit the pages")
                return 1
            print("docs/man: %d pages, as the headers give them" % len(cmp.common_files))
            return 0
    if not argv:
        print(__doc__)
        return 2
    source = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    n = generate(source, argv[0])
    print("%d pages in %s/man3" % (n, argv[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
