#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every public header, macro, type and function has documentation.

    docs/doc-check.py XML_DIR

Reads Doxygen's XML output (the docs target writes it beside the HTML) and
lists each header without an opening comment, and each macro, typedef,
enum, struct, class or function at file or namespace scope, or type inside
a class, whose Doxygen description is empty. Record fields are described by
their record's comment and are not required to have their own.
"""
import os
import sys
import xml.etree.ElementTree as ET

KINDS = {"define", "typedef", "enum", "function"}


def described(node):
    text = "".join(node.find("briefdescription").itertext()) + "".join(node.find("detaileddescription").itertext())
    return bool(text.strip())


def main(xml_dir, include_dir):
    missing = []
    for header in sorted(os.listdir(include_dir)):
        with open(os.path.join(include_dir, header)) as f:
            head = f.read(4000)
        if not head.lstrip().startswith(("/*", "//")):
            missing.append("%s: no opening comment" % header)
    index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
    documented = set()
    for compound in index.findall("compound"):
        if compound.get("kind") in ("file", "namespace"):
            root = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml")).getroot()
            for member in root.iter("memberdef"):
                if member.get("kind") in ("typedef", "define") and described(member):
                    documented.add(member.findtext("name"))
    for compound in index.findall("compound"):
        kind = compound.get("kind")
        if kind not in ("file", "namespace", "struct", "class", "union"):
            continue
        root = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml")).getroot()
        for cdef in root.findall("compounddef"):
            name = cdef.findtext("compoundname")
            # Private nested types and template specialisations (documented
            # with their primary template) are not the reader's.
            if kind in ("struct", "class", "union") and cdef.get("prot") in ("private", "protected"):
                continue
            if kind in ("struct", "class", "union") and not described(cdef) and "<" not in name \
                    and name not in documented:
                if "::(anonymous" not in name and not name.startswith("tessrel::detail"):
                    loc = cdef.find("location")
                    where = "%s:%s " % (os.path.basename(loc.get("file")), loc.get("line")) if loc is not None else ""
                    missing.append("%s%s %s" % (where, kind, name))
            for member in cdef.iter("memberdef"):
                mkind = member.get("kind")
                if member.get("prot") != "public":
                    continue
                if kind in ("struct", "class", "union") and mkind not in ("typedef", "enum", "function"):
                    continue
                if kind in ("struct", "class", "union") and mkind == "function":
                    continue  # member functions: their class says what they do
                if kind not in ("struct", "class", "union") and mkind not in KINDS:
                    continue
                if not described(member) and not (mkind == "define" and member.findtext("name") in documented):
                    loc = member.find("location")
                    where = "%s:%s" % (os.path.basename(loc.get("file")), loc.get("line")) if loc is not None else ""
                    missing.append("%s %s %s (%s)" % (where, mkind, member.findtext("name"), name))
    missing = sorted(set(missing))
    for m in missing:
        print("undocumented: " + m)
    print("%d undocumented" % len(missing))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "include")))
