"""Prints every table (VSK_SHEET) of a DXF file after ezdxf's strict load and audit: audit errors
first as "AUDIT ..." lines, then per table "TABLE x y title", "SIZE rows columns", "WIDTHS w0 ...",
"ALIGN a0 ..." (each column's own horizontal text mode, "-" for a column without a style) and one
line per cell "CELL r,c text" (line breaks as "\\n").
usage: /usr/bin/python3 read_tables.py FILE.dxf"""
import sys

import ezdxf

# A cell style is eleven tags: 280 281 40 7 72 73 62 93 94 93 94; 72 is the horizontal mode.
STYLE_TAGS = 11
HMODE_AT = 4


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        print("AUDIT", e.message)
    for e in doc.modelspace():
        if e.dxftype() != "VSK_SHEET":
            continue
        tags = list(e.xtags.get_subclass("TDbSheet"))
        codes = [t.code for t in tags]
        at = tags[codes.index(10)].value
        texts = [t.value for t in tags if t.code == 1]
        i = codes.index(90)
        nr, nc = tags[i].value, tags[i + 1].value
        i += 2 + 2 * nr
        widths, align = [], []
        for _ in range(nc):
            widths.append("%g" % tags[i].value)
            has_style = tags[i + 1].value
            i += 2
            if has_style:
                align.append(str(tags[i + HMODE_AT].value))
                i += STYLE_TAGS
            else:
                align.append("-")
        print("TABLE %g %g %s" % (at[0], at[1], texts[0]))
        print("SIZE %d %d" % (nr, nc))
        print("WIDTHS " + " ".join(widths))
        print("ALIGN " + " ".join(align))
        for k, text in enumerate(texts[1:1 + nr * nc]):
            r, c = divmod(k, nc)
            print("CELL %d,%d %s" % (r, c, text.replace("\n", "\\n")))


main(sys.argv[1])
