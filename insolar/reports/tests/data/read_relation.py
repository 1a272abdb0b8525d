"""Prints what a DXF file holds of the subject-object shading table after ezdxf's strict load and
audit: audit errors first as "AUDIT ..." lines, then per table (VSK_SHEET) "TABLE rows columns
title", "WIDTHS w0 w1 ...", "STYLES s0 s1 ..." (row height styles) and one line per cell
"CELL r,c text"; every region as "REGION layer colour".
usage: /usr/bin/python3 read_relation.py FILE.dxf"""
import sys

import ezdxf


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
        print("WIDTHS " + " ".join("%g" % t.value for t in tags if t.code == 44))
        print("STYLES " + " ".join("%d" % t.value for t in tags if t.code == 92))
        for k, text in enumerate(texts[1:1 + nr * nc]):
            r, c = divmod(k, nc)
            print("CELL %d,%d %s" % (r, c, text))


main(sys.argv[1])
