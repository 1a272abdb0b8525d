"""Prints what a DXF file holds of its tables (the subject-object shading table, the building
lists) after ezdxf's strict load and audit: audit errors first as "AUDIT ..." lines, then per
table (VSK_SHEET) "TABLE rows columns title", "AT x y" (its location), "WIDTHS w0 w1 ...",
"ALIGN a0 a1 ..." (each column's own horizontal text mode, "-" for a column without a style),
"STYLES s0 s1 ..." (row height styles) and one line per cell "CELL r,c text"; every region as
"REGION layer colour".
usage: /usr/bin/python3 read_relation.py FILE.dxf"""
import sys

import ezdxf

# A cell style is eleven tags: 280 281 40 7 72 73 62 93 94 93 94; 72 is the horizontal mode.
STYLE_TAGS = 11
HMODE_AT = 4


def column_alignments(tags, nr, nc, i):
    """The horizontal modes of the column styles, which follow the 2 * nr row tags after `i`."""
    i += 2 * nr
    align = []
    for _ in range(nc):
        has_style = tags[i + 1].value
        i += 2
        if has_style:
            align.append(str(tags[i + HMODE_AT].value))
            i += STYLE_TAGS
        else:
            align.append("-")
    return align


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        print("AUDIT", e.message)
    for e in doc.modelspace():
        if e.dxftype() == "REGION":
            print("REGION %s %d" % (e.dxf.layer, e.dxf.color))
        if e.dxftype() != "VSK_SHEET":
            continue
        tags = list(e.xtags.get_subclass("TDbSheet"))
        texts = [t.value for t in tags if t.code == 1]
        nr = next(t.value for t in tags if t.code == 90)
        nc = next(t.value for t in tags if t.code == 91)
        print("TABLE %d %d %s" % (nr, nc, texts[0]))
        at = next(t.value for t in tags if t.code == 10)
        print("AT %g %g" % (at[0], at[1]))
        print("WIDTHS " + " ".join("%g" % t.value for t in tags if t.code == 44))
        codes = [t.code for t in tags]
        print("ALIGN " + " ".join(column_alignments(tags, nr, nc, codes.index(91) + 1)))
        print("STYLES " + " ".join("%d" % t.value for t in tags if t.code == 92))
        for k, text in enumerate(texts[1:1 + nr * nc]):
            r, c = divmod(k, nc)
            print("CELL %d,%d %s" % (r, c, text))


main(sys.argv[1])
