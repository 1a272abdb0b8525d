"""Edits the first relation table (VSK_SHEET) of a DXF file as a user would in the table editor:
widens it to four columns (building, curtain-wall numbers, floor limit, window limit) and sets the
cells of the named rows.
usage: /usr/bin/python3 relation_edit.py IN.dxf OUT.dxf NAME=NUMBERS;FLOOR;WINDOW ...
An empty NUMBERS keeps the row's numbers; an empty FLOOR or WINDOW leaves that cell empty."""
import sys

import ezdxf
from ezdxf.lldxf.types import DXFTag


class Reader:
    def __init__(self, tags):
        self.tags, self.i = tags, 0

    def code(self):
        return self.tags[self.i].code if self.i < len(self.tags) else None

    def take(self, *codes):
        if self.code() not in codes:
            raise ValueError("tag %d: expected %s, found %s" % (self.i, codes, self.code()))
        self.i += 1
        return self.tags[self.i - 1]

    def maybe(self, code):
        return [self.take(code)] if self.code() == code else []

    def style(self):
        out = [self.take(280), self.take(281), self.take(40)] + self.maybe(7)
        for c in (72, 73, 62, 93, 94, 93, 94):
            out.append(self.take(c))
        return out


def widen(tags, edits):
    r = Reader(tags)
    head = []
    while r.code() != 90:
        head.append(r.take(r.code()))
    nr_tag, nc_tag = r.take(90), r.take(91)
    nr, nc = nr_tag.value, nc_tag.value
    rows = [[r.take(43), r.take(92)] for _ in range(nr)]
    columns = []
    for _ in range(nc):
        col = [r.take(44)]
        flag = r.take(281)
        col.append(flag)
        if flag.value:
            col += r.style()
        columns.append(col)
    cells = []
    for _ in range(nr * nc):
        text = r.maybe(1)
        cells.append((text[0].value if text else "", r.style()))
    tail = tags[r.i:]

    width = 4
    out = head + [nr_tag, DXFTag(91, width)]
    for row in rows:
        out += row
    for col in columns:
        out += col
    for _ in range(width - nc):
        out += columns[-1]
    for k in range(nr):
        texts = [cells[k * nc + c][0] for c in range(nc)] + [""] * (width - nc)
        styles = [cells[k * nc + c][1] for c in range(nc)] + [cells[k * nc + nc - 1][1]] * (width - nc)
        if k == 0:
            texts[2:4] = ["楼层限制", "窗位限制"]
        elif texts[0] in edits:
            numbers, floor, window = edits[texts[0]]
            if numbers:
                texts[1] = numbers
            texts[2], texts[3] = floor, window
        for text, style in zip(texts, styles):
            out.append(DXFTag(1, text))
            out += style
    return out + tail


def main(src, dst, specs):
    edits = {}
    for spec in specs:
        name, values = spec.split("=", 1)
        numbers, floor, window = values.split(";")
        edits[name] = (numbers, floor, window)
    doc = ezdxf.readfile(src)
    for e in doc.modelspace():
        if e.dxftype() == "VSK_SHEET":
            sub = e.xtags.get_subclass("TDbSheet")
            sub[:] = widen(list(sub), edits)
            break
    else:
        raise SystemExit("no table")
    doc.saveas(dst)


main(sys.argv[1], sys.argv[2], sys.argv[3:])
