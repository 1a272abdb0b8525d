"""Dumps the tables (VSK_SHEET) and texts of a DXF file as ezdxf reads them, after its audit, one
fact a line, for the glare table tests to compare with what they expect:
  AUDIT message                      an audit error
  TABLE x y title                    a table at its location (two decimals)
  TITLE row_height text_height bit67 the title row
  SIZE rows columns
  WIDTHS w0 w1 ...                   column widths (paper units, two decimals)
  HEIGHTS h0 h1 ...                  row heights
  CELL r,c colour text               line breaks shown as "|"
  MERGE r1,c1-r2,c2
  TEXT x y height text               kernel texts (VSK_TEXT), drawn height
  PLAIN text                         TEXT and MTEXT entities (of a --plain copy)
usage: /usr/bin/python3 glare_sheets.py FILE.dxf"""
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


class Cursor:
    def __init__(self, tags):
        self.tags, self.i = tags, 0
        self.maybe(100, None)   # the subclass marker
        self.maybe(140, None)   # the print scale of the kernel's entities

    def peek(self):
        return self.tags[self.i].code if self.i < len(self.tags) else None

    def take(self, code):
        if self.peek() != code:
            raise ValueError("tag %d: expected group code %d, found %s" % (self.i, code, self.peek()))
        self.i += 1
        return self.tags[self.i - 1].value

    def maybe(self, code, default):
        return self.take(code) if self.peek() == code else default


def style(c):
    """One cell style: (height, colour, flag bits 64..127 low word)."""
    c.take(280)
    c.take(281)
    height = c.take(40)
    c.maybe(7, "")
    c.take(72)
    c.take(73)
    colour = c.take(62)
    c.take(93)
    c.take(94)
    high = c.take(93)
    c.take(94)
    return height, colour, high


def dump_sheet(tags):
    c = Cursor(tags)
    at = c.take(10)
    c.take(41)
    style(c)
    c.take(283)
    title_height = c.take(42)
    title = unescape(c.maybe(1, ""))
    title_text, _, title_flags = style(c)
    rows, columns = c.take(90), c.take(91)
    heights = []
    for _ in range(rows):
        heights.append(c.take(43))
        c.take(92)
    widths = []
    for _ in range(columns):
        widths.append(c.take(44))
        if c.take(281):
            style(c)
    print("TABLE %.2f %.2f %s" % (at[0], at[1], title))
    print("TITLE %g %g %d" % (title_height, title_text, (title_flags >> 3) & 1))
    print("SIZE %d %d" % (rows, columns))
    print("WIDTHS " + " ".join("%.2f" % w for w in widths))
    print("HEIGHTS " + " ".join("%.2f" % h for h in heights))
    for k in range(rows * columns):
        text = unescape(c.maybe(1, ""))
        _, colour, _ = style(c)
        r, col = divmod(k, columns)
        print("CELL %d,%d %d %s" % (r, col, colour, text.replace("\r\n", "|").replace("\n", "|")))
    n = c.take(95)
    for _ in range(n):
        c1, r1, c2, r2 = (c.take(96) for _ in range(4))
        print("MERGE %d,%d-%d,%d" % (r1, c1, r2, c2))


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        print("AUDIT", e.message)
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "VSK_SHEET":
            dump_sheet(list(e.xtags.get_subclass("TDbSheet")))
        elif kind == "VSK_TEXT":
            tags = list(e.xtags.get_subclass("TDbText"))
            at = next(t.value for t in tags if t.code == 10)
            text = next(t.value for t in tags if t.code == 1)
            height = next(t.value for t in tags if t.code == 40)
            print("TEXT %.3f %.3f %g %s" % (at[0], at[1], height, text))
        elif kind == "TEXT":
            print("PLAIN " + e.dxf.text)
        elif kind == "MTEXT":
            print("PLAIN " + e.plain_text())


main(sys.argv[1])
