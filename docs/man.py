#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Section-3 man pages from the public headers' doc comments.

    docs/man.py OUTDIR [SOURCE_DIR]    write OUTDIR/man3/*.3, *.3type, *.3const
    docs/man.py --check [SOURCE_DIR]   fail if docs/man differs from the headers,
                                       or a function, type or code has no page

Every function comment has one shape (see the top of tessrel.h):
"Name - what it does.", then @param lines, @return and @par sections. Each
becomes a page of its own; a function declared under another's comment gets
a .so link to that page. A plain comment directly under a section's divider
holds the rules its functions share: each of their pages carries it.
Each type has a section-3type page (fields, what each owns, its layout on
each target from src/types/layout.cpp); DmiStatus(3type) lists every status
code, and each code and DMI_TYPE_ constant is a 3const link to its page;
each other named number (DMI_WIRE_...) is a 3const link to its header's
overview page, which lists them.
tessrel(3) and tessrel_check(3) are the overviews: each header's opening
comment and a list of its functions and types. The pages carry no date, so
that the committed ones can be compared with a fresh run.

HEADERS is the one list of the documented headers: a new public header is
one line there.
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
    ("tessrel_wire.h", "tessrel_wire", "libtessrel_wire", "-ltessrel_wire -ltessrel"),
]

COMMENT = re.compile(r"/\*\*(.*?)\*/", re.S)
API = r"(?:TESSREL_API|TESSREL_CHECK_API|TESSREL_WIRE_API|static inline)"
DECL_START = re.compile(r"\s*%s\b" % API)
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
    """Lines to paragraphs; a list item ("- ...") starts a paragraph of its own,
    and a line indented no deeper than an item's dash ends that item."""
    out, cur = [], []
    dash = None  # the indent of the current item's dash
    for line in lines:
        s = line.strip()
        indent = len(line) - len(line.lstrip())
        ends_item = dash is not None and s and indent <= dash
        if not s or s.startswith("- ") or ends_item:
            if cur:
                out.append(" ".join(cur))
            cur = [s] if s else []
            dash = indent if s.startswith("- ") else None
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


DIVIDER = re.compile(r"/\* -{4,} ([^*]*?) \*/")


def declarations(text):
    """(comment lines or None, declaration text, function name, section) in
    header order. A section is the title of the divider above a declaration
    and the plain comment directly under that divider, if any: the rules its
    functions share."""
    out = []
    last_comment = None
    section = None
    for m in re.finditer(r"/\*\*.*?\*/|/\*.*?\*/|^[^\n]*\b%s\b[^;{]*[;{]" % API,
                         text, re.S | re.M):
        chunk = m.group(0)
        if chunk.startswith("/**"):
            last_comment = (comment_lines(chunk[3:-2]), m.end())
            continue
        if chunk.startswith("/*"):
            divider = DIVIDER.fullmatch(chunk)
            if divider:
                section = (divider.group(1), [], m.end())
            elif section and not section[1] and text[section[2]:m.start()] == "\n":
                section = (section[0], paragraphs(comment_lines(chunk[2:-2])), m.end())
            continue
        if not DECL_START.match(chunk) or "#" in chunk.split("\n")[0]:
            continue
        name = FUNC_NAME.search(chunk)
        if not name:
            continue
        decl = re.sub(r"\s+", " ", chunk.rstrip("{;").strip()) + ";"
        decl = re.sub(r"\b(TESSREL_API|TESSREL_CHECK_API|TESSREL_WIRE_API|TESSREL_CALL|TESSREL_ENTRY_CALL|static inline) ?", "",
                      decl)
        comment = None
        if last_comment and not text[last_comment[1]:m.start()].strip():
            comment = last_comment[0]
        out.append((comment, decl.strip(), name.group(1), section))
    return out


def head(name, section, names, summary, header, library, flag, version):
    """.TH, NAME, LIBRARY and the #include line of a synopsis."""
    return ['.TH %s %s "" "tessrel %s" "tessrel manual"' % (name, section, version),
            ".SH NAME", "%s \\- %s" % (", ".join(names), esc(summary)),
            ".SH LIBRARY", "tessrel (%s, \\fB%s\\fP)" % (library, esc(flag)),
            ".SH SYNOPSIS", ".nf", ".B #include <%s>" % header, ".PP"]


def see_also(refs):
    """SEE ALSO from (name, section) pairs."""
    return [".SH SEE ALSO", ",\n".join(".BR %s (%s)" % r for r in refs)]


def page(name, summary, header, library, flag, decls, parsed, version, see, section):
    desc, params, ret, pars = parsed
    lines = head(name, "3", decls_names(decls), summary, header, library, flag, version)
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
    if section and section[1]:
        lines += [".SH " + esc(section[0].upper())] + roff_paragraphs(section[1])
    if see:
        lines += see_also(see)
    return "\n".join(lines) + "\n"


def decls_names(decls):
    return [FUNC_NAME.search(d).group(1) for d in decls]


def family(name):
    """The record a function works on: DmiDupRowData -> RowData."""
    m = re.match(r"Dmi(New|Free|Copy|Dup|Encode|Decode)(\w+)", name)
    return m.group(2) if m else None


# A type documented on another's page: the descriptor's function types with
# the descriptor, octet strings with strings, the report callback with the
# report. Every other type has a page of its own.
TYPE_HOME = {"DmiAllocFn": "DmiMemDsc", "DmiFreeFn": "DmiMemDsc", "DmiErrorFn": "DmiMemDsc",
             "DmiOctetString": "DmiString", "DmiCheckReportFn": "DmiCheckReport"}
# The layout table's data models (the columns of src/types/layout.cpp), as
# their targets are known: a heading of two lines each. 64-bit Linux is one
# column for every LP64 target the CI builds.
MODELS = [("64-bit", "Linux"), ("64-bit", "Windows"), ("i686", "Linux"), ("x86", "Windows"), ("armhf", "Linux")]
LP64_TARGETS = "x86-64, aarch64 and s390x"
CODE = re.compile(r"#define (Dmi\w*Err\w+)\s+UINT32_C\((0x[0-9A-Fa-f]+)\)[ \t]*(?:/\*\*<(.*?)\*/)?")
# A header's named numbers (DMI_WIRE_ROW_DATA, DMI_WIRE_MAGIC): each a
# 3const page, listed on the header's overview page.
CONSTANT = re.compile(r"#define (DMI_[A-Z0-9_]+)\s+UINT32_C\((\w+)\)[ \t]*(?:/\*\*<(.*?)\*/)?")


def named_numbers(text):
    """[(name, value, doc)] of a header's named numbers, in order; a number
    without a doc of its own takes the comment above it."""
    out = []
    for m in CONSTANT.finditer(text):
        doc = m.group(3)
        if not doc:
            above = text[:m.start()].rstrip()
            doc = " ".join(" ".join(comment_lines(above[above.rindex("/**") + 3:-2])).split()) \
                if above.endswith("*/") else ""
        out.append((m.group(1), m.group(2), doc.strip()))
    return out


def type_declarations(text):
    """{name: type} of a header's typedefs and struct definitions, in order.
    A type: kind (struct, opaque, function, alias), its doc lines, its
    declaration and, for a struct, its fields [(C type, name, doc, members)]."""
    types = {}
    last_comment = None
    skip = 0
    for m in re.finditer(r"/\*\*(?!<).*?\*/|/\*.*?\*/|^(?:typedef\b|struct\s+Dmi\w+\s*\{)", text, re.S | re.M):
        if m.start() < skip:
            continue
        chunk = m.group(0)
        if chunk.startswith("/**"):
            last_comment = (comment_lines(chunk[3:-2]), m.end())
            continue
        if chunk.startswith("/*"):
            continue
        depth, end = 0, m.start()
        while True:
            c = text[end]
            depth += (c == "{") - (c == "}")
            end += 1
            if c == ";" and depth == 0:
                break
        decl = text[m.start():end]
        skip = end
        doc = []
        if last_comment and not text[last_comment[1]:m.start()].strip():
            doc = last_comment[0]
        trailing = re.match(r"[ \t]*/\*\*<(.*?)\*/", text[end:], re.S)
        if trailing:
            doc = doc + [" ".join(trailing.group(1).split())]
            skip = end + trailing.end()
        body = re.search(r"\{(.*)\}", decl, re.S)
        fn = re.match(r"typedef\s+(.*?)\(\s*TESSREL_CALL\s*\*\s*(\w+)\)\s*\((.*)\)\s*;", decl, re.S)
        if fn:
            name, kind = fn.group(2), "function"
        elif body:
            name = re.search(r"(\w+)\s*;\s*$", decl).group(1) if decl.startswith("typedef") else \
                re.match(r"struct\s+(\w+)", decl).group(1)
            kind = "struct"
        else:
            name = re.search(r"(\w+)\s*;\s*$", decl).group(1)
            kind = "opaque" if re.match(r"typedef\s+struct\s+(\w+)\s+\1\s*;", decl) else "alias"
        fields = parse_fields(body.group(1)) if body else []
        old = types.get(name)
        if old and kind == "struct":  # the definition of a type declared before
            old.update(kind="struct", fields=fields, doc=doc or old["doc"])
            continue
        if doc:  # a sentence, without the "Name - " of a function-style comment
            doc = [re.sub(r"^%s - " % name, "", doc[0])] + doc[1:]
            doc[0] = doc[0][0].upper() + doc[0][1:]
        types[name] = dict(name=name, kind=kind, doc=doc, decl=" ".join(decl.split()), fields=fields)
    return types


FIELD = re.compile(r"\s*(?:union\s*\{(?P<members>.*?)\}\s*(?P<union>\w+)|(?P<decl>[^;{}]+?))\s*;"
                   r"[ \t]*(?:/\*\*<(?P<doc>.*?)\*/)?", re.S)


def parse_fields(body):
    out = []
    pos = 0
    while body[pos:].strip():
        m = FIELD.match(body, pos)
        pos = m.end()
        doc = " ".join((m.group("doc") or "").split())
        if m.group("union"):
            out.append(("union", m.group("union"), doc, parse_fields(m.group("members"))))
            continue
        decl = " ".join(m.group("decl").split())
        name = re.search(r"(\w+)(\[\d+\])?$", decl)  # an array keeps its bound: text[28]
        out.append((decl[:name.start()].strip(), name.group(0), doc, None))
    return out


def layouts(source):
    """{record: ([(field, [(offset, width)] per model)], [(size, alignment)] per model)}
    from the library's compile-time layout checks."""
    with open(os.path.join(source, "src", "types", "layout.cpp")) as f:
        text = f.read().replace("Dmi##L,", "L,")  # the list macro's rows
    pair = r"\s*\((\d+), (\d+)\)"
    rows = {}
    n = len(MODELS)
    for m in re.finditer(r"TESSREL_AT\((\w+), (\w+)," + ",".join([pair] * n) + r"\)", text):
        rows.setdefault(m.group(1), ([], None))[0].append(
            (m.group(2), [(int(m.group(3 + 2 * i)), int(m.group(4 + 2 * i))) for i in range(n)]))
    for m in re.finditer(r"TESSREL_RECORD\((\w+)," + ",".join([pair] * n) + r"\)", text):
        fields = rows.get(m.group(1), ([], None))[0]
        rows[m.group(1)] = (fields, [(int(m.group(2 + 2 * i)), int(m.group(3 + 2 * i))) for i in range(n)])
    for name in list_types(source, text):
        rows["Dmi" + name] = rows["L"]  # the rows of the list macro's definition
    return rows


def list_types(source, layout_text):
    """The record types that layout.cpp gives the rows of TESSREL_LIST: the
    shapes it passes that macro for, in the one list of record types."""
    with open(os.path.join(source, "include", "tessrel_fields.hpp")) as f:
        fields = f.read()
    macro = re.search(r"#define TESSREL_RECORD_TYPES\(([^)]*)\)((?:[^\n]*\\\n)*[^\n]*)", fields)
    shapes = [p.strip() for p in macro.group(1).split(",")]
    call = re.search(r"^TESSREL_RECORD_TYPES\(([^)]*)\)", layout_text, re.M)
    chosen = {shape for shape, arg in zip(shapes, call.group(1).split(",")) if arg.strip() == "TESSREL_LIST"}
    return [name for shape, name in re.findall(r"\b(\w+)\((\w+)\)", macro.group(2)) if shape in chosen]


def layout_section(rows):
    fields, record = rows
    width = max([len(f) for f, _ in fields] + [len("(record)")]) + 2
    cell = lambda a, b: "%d (%d)" % (a, b)
    column = max(len(word) for m in MODELS for word in m) + 2
    lines = [".SH LAYOUT",
             "Offset (and width) of each field, then size (and alignment) of the record, in bytes, "
             "on each target; the library's own build asserts every number. The 64-bit Linux column holds "
             "for %s alike." % LP64_TARGETS,
             ".PP", ".nf"]
    for i in range(2):
        lines.append("".ljust(width) + "".join(m[i].ljust(column) for m in MODELS).rstrip())
    for f, places in fields + [("(record)", record)]:
        lines.append(f.ljust(width) + "".join(cell(*p).ljust(column) for p in places).rstrip())
    lines.append(".fi")
    if any(places[2] != places[3] for _, places in fields + [("", record)]):
        lines += [".PP", "i686 Linux differs from the other 32-bit targets: a 64-bit number inside a record "
                  "is 4-aligned there (the i386 System V rule), 8-aligned on every other target. A program "
                  "and the library built for one target always agree; the bytes of a record are not the "
                  "same on another."]
    elif any(len(set(places)) > 1 for _, places in fields):
        lines += [".PP", "The 32-bit targets lay it out alike, as do the 64-bit ones: the record "
                  "holds no 64-bit number, and only the pointers' width differs."]
    else:
        lines += [".PP", "The same on every target."]
    return lines


def field_note(t, ctype, name, doc, owning):
    """What a field holds and what it owns."""
    base = re.sub(r"\bconst\b|\*", "", ctype).strip()
    stars = ctype.count("*")
    if not owning:
        note = doc
    elif name == "list" and stars == 2:
        note = "an owned array of count slots, each an owned %s or null" % base
    elif name == "list":
        note = "an owned array of count %s, laid end to end" % ("numbers" if base.endswith("_t") or base == "DmiId" else base)
    elif "[" in name:
        note = "held inside the record; owns nothing"
    elif name == "body":
        note = "the size bytes, owned (null for the empty string)"
    elif stars and base.startswith("Dmi"):
        note = "an owned %s, or null" % base
    elif base == "DmiDataUnion":
        note = "held inside the record; it owns its value when its type says so"
    elif ctype == "union":
        note = "the 8-byte value area: the member that type names (VALUES BY TYPE below)"
    else:
        note = "owns nothing"
    if owning and doc and doc not in note:
        note += "; " + doc[0].lower() + doc[1:]
    return ("\\fB%s\\fP: " % esc(ctype) if ctype != "union" else "") + esc(note) + "."


def synopsis_lines(t):
    if t["kind"] != "struct":
        decl = re.sub(r"\bTESSREL_CALL\s*", "", t["decl"])
        return ['.B "%s"' % esc(decl)]
    out = ['.B "typedef struct %s {"' % t["name"]]

    def member(ctype, name, indent):
        return '.B "%s%s%s%s;"' % (" " * indent, esc(ctype), "" if ctype.endswith("*") else " ", name)
    for ctype, name, _, members in t["fields"]:
        if members is None:
            out.append(member(ctype, name, 4))
        else:
            out.append('.B "    union {"')
            out += [member(c, n, 8) for c, n, _, _ in members]
            out.append('.B "    } %s;"' % name)
    out.append('.B "} %s;"' % t["name"])
    return out


def type_page(t, guests, header, library, flag, version, functions, signatures, all_types, layout, overview,
              extra):
    """A section-3type page: the type, the types documented with it, their fields,
    ownership and layout."""
    names = [t["name"]] + [g["name"] for g in guests]
    desc, _, _, pars = parse_comment(t["doc"])
    summary = re.split(r"(?<=[a-z)]): |\. ", desc[0])[0].rstrip(".") if desc else t["name"]
    lines = head(t["name"], "3type", names, summary[0].lower() + summary[1:], header, library, flag, version)
    for i, x in enumerate([t] + guests):
        if i:
            lines.append(".PP")
        lines += synopsis_lines(x)
    lines.append(".fi")
    lines += [".SH DESCRIPTION"] + roff_paragraphs(desc)
    for g in guests:
        gdesc = paragraphs(g["doc"])
        if gdesc:
            lines += [".PP", "\\fB%s\\fP: %s" % (g["name"], esc(gdesc[0][0].lower() + " ".join(gdesc)[1:]))]
    owning = ("DmiFree" + t["name"][3:]) in functions
    if t["fields"]:
        lines.append(".SH FIELDS")
        for ctype, name, doc, members in t["fields"]:
            lines += [".TP", ".I " + name, field_note(t, ctype, name, doc, owning)]
    lines += extra
    if owning:
        fam = [n for n in functions if family(n) == t["name"][3:]]
        owns = any(f[0].count("*") or "DmiDataUnion" in f[0] or f[0] == "union" for f in t["fields"])
        lines += [".SH OWNERSHIP",
                  ("A %s and everything its fields own form one tree: every block of it comes from, and goes "
                   "back to, one descriptor. Releasing the record releases the whole tree, depth first."
                   if owns else "A %s owns nothing: it is one block, from the descriptor that made it and "
                   "back to it.") % t["name"]]
        for n in fam:
            lines += [".TP", ".BR %s (3)" % n, esc(functions[n])]
    for title, text in pars:
        lines += [".SH " + esc(title.upper())] + roff_paragraphs(text)
    if layout:
        lines += layout_section(layout)
    see = [(overview, "3")]
    for n, decl in signatures.items():
        plain = re.sub(r"DmiMemDsc \*dsc|DmiStatus \*status|^DmiStatus ", "", decl)
        if any(re.search(r"\b%s\b" % x, plain) for x in names) and (n, "3") not in see:
            see.append((n, "3"))
    for ctype, _, _, members in t["fields"]:
        for c in [ctype] + [m[0] for m in members or []]:
            base = re.sub(r"\bconst\b|\*", "", c).strip()
            home = TYPE_HOME.get(base, base)
            if home in all_types and home != t["name"] and (home, "3type") not in see:
                see.append((home, "3type"))
    lines += see_also(see)
    return "\n".join(lines) + "\n"


def value_codes(text, union):
    """VALUES BY TYPE of DmiDataUnion: each type code, its number, its member."""
    members = {doc.split(",")[0]: name for _, name, doc, _ in union[3]}
    lines = [".SH VALUES BY TYPE"]
    for code, number, doc in re.findall(r"(DMI_TYPE_\w+) = (\d+),?\s*/\*\*< (.*?) \*/", text):
        member = members.get(code)
        lines += [".TP", ".BR %s \" (%s)\"" % (code, number),
                  esc(doc[0].upper() + doc[1:]) + (": \\fBvalue.%s\\fP." % member if member else ".")]
    return lines, re.findall(r"(DMI_TYPE_\w+) =", text)


# DmiStatus(3type): whose codes each header defines, and what is true of all of them.
STATUS_OWNER = {"tessrel.h": "LIBRARY", "tessrel_check.h": "CHECKER", "tessrel_wire.h": "WIRE FORM"}
STATUS_NOTE = {
    "tessrel_check.h": "The kind of the checker's reports of it (DmiCheckReport(3type)); DmiCheckSweep "
                       "returns the kind of the first problem of its runs.",
}
# Functions by type number that stand for a whole family of one pair per type.
STATUS_ALSO = {"DmiWireEncode": "every DmiEncode<T>", "DmiWireDecode": "every DmiDecode<T>"}


def status_page(codes, reporters, allocating, version):
    """DmiStatus(3type): the type and every status code of the library and the checker."""
    lines = head("DmiStatus", "3type", ["DmiStatus"], "status codes of tessrel, its checker and its wire form",
                 "tessrel.h", "libtessrel", "-ltessrel", version)
    lines += ['.B "typedef uint32_t DmiStatus;"', ".PP"]
    for header, hcodes in codes:
        if header != "tessrel.h":
            lines += [".PP", ".B #include <%s>" % header, ".PP"]
        lines += ['.BR "#define %s " "UINT32_C(%s)"' % (c, v) for c, v, _, _ in hcodes]
    lines += [".fi", ".SH DESCRIPTION",
              "A 32-bit status: DmiErrNone (0) is success, anything else a failure. A status place "
              "(DmiStatus *status) is optional: null means not wanted; when given, it is written on every "
              "path, success included.",
              ".PP",
              "A descriptor of the caller's own may report any other nonzero value from its allocate or "
              "release function; the library passes it on unchanged, and DmiStatusText gives it one generic "
              "text. The checker's codes, 0x7C01 to 0x7C07, lie outside the library's range (0x0000 to 0x0807); "
              "they are the kinds of its reports and what some of its functions return. The wire form's codes, "
              "0x7D01 to 0x7D07, lie outside both: what its encoders and decoders return."]
    for header, hcodes in codes:
        lines.append(".SH STATUS CODES OF THE " + STATUS_OWNER[header])
        for code, value, doc, text in hcodes:
            lines += [".TP", ".BR %s \" (%s)\"" % (code, value),
                      esc(doc[0].upper() + doc[1:]).rstrip(".") + ".",
                      "Its text: \\(lq%s\\(rq." % esc(text)]
            who = reporters.get(code, [])
            who = who + [STATUS_ALSO[n] for n in who if n in STATUS_ALSO]
            if code == "DmiErrOutOfMemory":
                lines += ["Returned by %s;" % ", ".join(who) + " and, as the allocate function's status of the "
                          "system and pool descriptors, by DmiAlloc and every constructor, copy and duplicate "
                          "that allocates (%d functions)." % len(allocating)]
            elif code == "DmiErrNone":
                lines.append("Written by every function that has a status place, on success.")
            elif who:
                lines.append("Returned by %s." % ", ".join(who))
            if header in STATUS_NOTE:
                lines.append(STATUS_NOTE[header])
    lines += [".SH SEE ALSO", ".BR tessrel (3),", ".BR tessrel_check (3),", ".BR tessrel_wire (3),",
              ".BR DmiStatusText (3),", ".BR DmiCheckStatusText (3),", ".BR DmiWireStatusText (3),",
              ".BR DmiMemDsc (3type)"]
    return "\n".join(lines) + "\n"


def generate(source, outdir):
    version = project_version(source)
    man3 = os.path.join(outdir, "man3")
    os.makedirs(man3, exist_ok=True)
    written = {}
    layout = layouts(source)
    codes, reporters, allocating = [], {}, []
    earlier_types, earlier_families = {}, {}  # of the headers before: a companion's pages link the core's
    for header, overview, library, flag in HEADERS:
        with open(os.path.join(source, "include", header)) as f:
            text = f.read()
        entries = []  # [owner name, summary, [decls], parsed, section]
        for comment, decl, name, section in declarations(text):
            title = TITLE.match("\n".join(comment)) if comment else None
            if title and title.group(1) == name:
                body = comment[:]
                first = "\n".join(body)
                rest = TITLE.match(first).group(2).split("\n")
                parsed = parse_comment(rest)
                summary = parsed[0][0] if parsed[0] else ""
                # NAME holds the first sentence, the page's description all of it.
                summary = re.split(r"(?<=[a-z)]): |\. ", summary)[0].rstrip(".")
                entries.append([name, summary, [decl], parsed, section])
            elif entries:
                entries[-1][2].append(decl)  # declared under the previous function's comment
            else:
                raise SystemExit("%s: %s has no doc comment and no page to join" % (header, name))
        types = type_declarations(text)
        families = {}
        for e in entries:
            families.setdefault(family(e[0]), []).append(e[0])
        known_types = dict(earlier_types, **types)
        pages = {e[0] for e in entries}
        for name, summary, decls, parsed, section in entries:
            fam = family(name)
            see = [(overview, "3")] + ([(n, "3") for n in families.get(fam, []) + earlier_families.get(fam, [])
                                        if n != name] if fam else [])
            # ... and every function the page's text names, and its record's type.
            said = " ".join(parsed[0] + [t for _, ps in parsed[1] for t in ps] + parsed[2]
                            + [t for _, ps in parsed[3] for t in ps])
            for mentioned in re.findall(r"\b(?:Dmi|Tessrel)\w+", said):
                if mentioned in pages and mentioned != name and (mentioned, "3") not in see:
                    see.append((mentioned, "3"))
            # The functions that share the section's rules; a record's own
            # functions are enough for one of a pair per record type.
            if section and section[1] and not (fam and fam in earlier_families):
                see += [(n, "3") for n, _, _, _, sec in entries if sec is section and n != name and (n, "3") not in see]
            record = "Dmi" + fam if fam else None
            plain = re.sub(r"DmiMemDsc \*dsc|DmiStatus \*status|^DmiStatus ", "", decls[0])
            for used in [record] + re.findall(r"\bDmi\w+", plain):
                used = TYPE_HOME.get(used, used)
                if used in known_types and used != "DmiStatus" and (used, "3type") not in see:
                    see.append((used, "3type"))
            if name.endswith("StatusText"):
                see.append(("DmiStatus", "3type"))
            written[name + ".3"] = page(name, summary, header, library, flag, decls, parsed, version, see, section)
            for other in decls_names(decls)[1:]:
                written[other + ".3"] = ".so man3/%s.3\n" % name
            ret = " ".join(parsed[2] + [t for p, ps in parsed[1] if p == "status" for t in ps])
            for code in re.findall(r"\bDmi\w*Err\w+", ret):
                if name not in reporters.setdefault(code, []):
                    reporters[code].append(name)
            if re.search(r"allocate function's status|status of the first failure", ret):
                allocating.append(name)
        functions = {n: s for n, s, _, _, _ in entries}
        signatures = {decls_names(d)[0]: d[0] for _, _, d, _, _ in entries}
        texts = dict(re.findall(r'case (Dmi\w+): return "(.*?)";', text))
        hcodes = []
        for m in CODE.finditer(text):
            doc = m.group(3)
            if not doc:  # the comment above the definition
                above = text[:m.start()].rstrip()
                doc = " ".join(" ".join(comment_lines(above[above.rindex("/**") + 3:-2])).split())
            hcodes.append((m.group(1), "0x%04X" % int(m.group(2), 16), doc.strip(), texts[m.group(1)]))
        codes.append((header, hcodes))
        for code, _, _, _ in hcodes:
            written[code + ".3const"] = ".so man3/DmiStatus.3type\n"
        for t in types.values():
            if t["name"] in TYPE_HOME or t["name"] == "DmiStatus":
                continue
            guests = [types[g] for g, home in TYPE_HOME.items() if home == t["name"]]
            extra = []
            if t["name"] == "DmiDataUnion":
                extra, constants = value_codes(text, t["fields"][1])
                for c in constants:
                    written[c + ".3const"] = ".so man3/DmiDataUnion.3type\n"
            written[t["name"] + ".3type"] = type_page(
                t, guests, header, library, flag, version,
                functions, signatures, types, layout.get(t["name"]), overview, extra)
            for g in guests:
                written[g["name"] + ".3type"] = ".so man3/%s.3type\n" % t["name"]
        named = named_numbers(text)
        for c, _, _ in named:
            written[c + ".3const"] = ".so man3/%s.3\n" % overview
        written[overview + ".3"] = overview_page(text, header, overview, library, flag, entries, types, version,
                                                 named)
        earlier_types.update(types)
        for fam, names in families.items():
            if fam:
                earlier_families.setdefault(fam, []).extend(names)
    written["DmiStatus.3type"] = status_page(codes, reporters, allocating, version)
    for old in os.listdir(man3):
        if old.endswith((".3", ".3type", ".3const")) and old not in written:
            os.remove(os.path.join(man3, old))
    for fname, content in written.items():
        with open(os.path.join(man3, fname), "w") as f:
            f.write(content)
    return len(written)


def overview_page(text, header, overview, library, flag, entries, types, version, named):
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
    for name, summary, decls, _, _ in entries:
        lines += [".TP", ".BR %s (3)" % ", ".join(decls_names(decls)), esc(summary)]
    lines += [".SH TYPES", "Each has a page in section 3type, with its fields, what each owns and, for a "
              "record, its layout on each target. The status codes, with their values and texts, are on "
              "DmiStatus(3type)."]
    for t in types.values():
        desc = paragraphs(t["doc"])
        summary = re.split(r"(?<=[a-z)]): |\. ", desc[0])[0].rstrip(".") if desc else ""
        summary = summary[:1].lower() + summary[1:] if summary[1:2].islower() else summary
        lines += [".TP", ".BR %s (3type)" % t["name"], esc(summary)]
    if named:
        lines += [".SH CONSTANTS", "Each has a page in section 3const, a link to this one."]
        for name, value, doc in named:
            if re.fullmatch(r"Dmi\w+", doc):
                doc = "the number of the record type %s" % doc
            lines += [".TP", ".BR %s \" (%s)\"" % (name, value), esc(doc[:1].upper() + doc[1:])]
    see = [".BR tessrel (3),"] if overview != "tessrel" else [".BR tessrel_check (3),", ".BR tessrel_wire (3),"]
    lines += [".SH SEE ALSO"] + see + [
              ".BR DmiStatus (3type)",
              ".PP",
              "The HTML reference: /usr/share/doc/libtessrel-doc/html/index.html (Debian package libtessrel-doc). "
              "The README and the changelog: README.md.gz and CHANGELOG.md.gz in /usr/share/doc/libtessrel-dev "
              "(libtessrel-dev). "
              "An installation from source has the README, the changelog and the licence in share/doc/tessrel, "
              "and the HTML reference in share/doc/tessrel/html when the docs target (Doxygen) was built before "
              "the install."]
    return "\n".join(lines) + "\n"


def coverage(source, man3):
    """Every function, type and status code of the headers, found here apart
    from the generator's own parsing, has its page, and every link leads to
    one. The list of what is missing."""
    missing = []
    for header, _, _, _ in HEADERS:
        with open(os.path.join(source, "include", header)) as f:
            text = re.sub(r"/\*.*?\*/|//[^\n]*", "", f.read(), flags=re.S)  # code only
        want = [(n, "3") for n in re.findall(
            r"^[^#\n]*\b%s\b[^;{(]*?\b((?:Dmi|Tessrel)\w+)\s*\(" % API, text, re.M)]
        want += [(n, "3type") for n in re.findall(r"\btypedef\b[^;]*?\b(Dmi\w+)\s*(?:;|\)\s*\()", text)]
        want += [(n, "3type") for n in re.findall(r"^struct\s+(Dmi\w+)\s*\{|^\}\s*(Dmi\w+)\s*;|\btypedef\s+struct\s+\w+\s*\{[^}]*\}\s*(Dmi\w+)\s*;",
                                                  text, re.M) for groups in [n] for n in groups if n]
        want += [(n, "3const") for n in re.findall(r"#\s*define\s+(Dmi\w*Err\w+)\b", text)]
        want += [(n, "3const") for n in re.findall(r"#\s*define\s+(DMI_[A-Z0-9_]+)\s+UINT32_C", text)]
        for name, section in want:
            if not os.path.exists(os.path.join(man3, "%s.%s" % (name, section))):
                missing.append("%s: %s(%s) has no page" % (header, name, section))
    for fname in sorted(os.listdir(man3)):
        with open(os.path.join(man3, fname)) as f:
            first = f.readline()
        if first.startswith(".so ") and not os.path.exists(os.path.join(man3, "..", first[4:].strip())):
            missing.append("%s: links to %s, which is no page" % (fname, first[4:].strip()))
    return missing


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
            missing = coverage(source, committed)
            for m in missing:
                print(m)
            if missing:
                return 1
            print("docs/man: %d pages, as the headers give them, one for every function, type and status "
                  "code of %s" % (len(cmp.common_files), ", ".join(h for h, _, _, _ in HEADERS)))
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
