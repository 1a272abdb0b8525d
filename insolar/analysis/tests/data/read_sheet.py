"""Prints the tables (VSK_SHEET) of a DXF file after ezdxf's strict load and audit: per table a
line "TABLE rows columns title", then one line per cell "r,c colour text" with line breaks shown
as "|", then "MERGE r1,c1-r2,c2" per merged block, and every text entity (VSK_TEXT) as
"TEXT x y text". Audit errors come first as "AUDIT ..." lines.
usage: /usr/bin/python3 read_sheet.py FILE.dxf"""
import sys

import ezdxf


def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            n = s[i + 1]
            out.append("\n" if n == "n" else "\r" if n == "r" else n)
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        print("AUDIT", e.message)
    for e in doc.modelspace():
        if e.dxftype() == "VSK_TEXT":
            tags = list(e.xtags.get_subclass("TDbText"))
            at = next(t.value for t in tags if t.code == 10)
            text = next(t.value for t in tags if t.code == 1)
            print("TEXT %.3f %.3f %s" % (at[0], at[1], text))
        if e.dxftype() != "VSK_SHEET":
            continue
        tags = list(e.xtags.get_subclass("TDbSheet"))
        texts, colours, nr = [], [], None
        nc, merges = None, []
        i = 0
        while i < len(tags):
            t = tags[i]
            if t.code == 1:
                texts.append(unescape(t.value))
                # The colour of this text's style follows before the next text.
                j = i + 1
                while j < len(tags) and tags[j].code not in (1, 62):
                    j += 1
                colours.append(tags[j].value if j < len(tags) and tags[j].code == 62 else 0)
            elif t.code == 90 and nr is None:
                nr = t.value
            elif t.code == 91 and nc is None:
                nc = t.value
            elif t.code == 96:
                merges.append(t.value)
            i += 1
        print("TABLE %d %d %s" % (nr, nc, texts[0]))
        for k, text in enumerate(texts[1:1 + nr * nc]):
            r, c = divmod(k, nc)
            print("%d,%d %d %s" % (r, c, colours[k + 1], text.replace("\r\n", "|").replace("\n", "|")))
        for k in range(0, len(merges) - 3, 4):
            c1, r1, c2, r2 = merges[k:k + 4]
            print("MERGE %d,%d-%d,%d" % (r1, c1, r2, c2))


main(sys.argv[1])
