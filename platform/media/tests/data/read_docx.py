#!/usr/bin/python3
"""Prints what python-docx reads from a .docx, one line a thing, in document order:

  P align space_after_pt | text                 a body paragraph
  R font east_asia size bold underline colour | text   each run of the paragraph above
  T rows columns widths_pt                       a body table (widths comma-separated)
  C row column cell_id fill valign font east_asia size bold underline colour | text
                                                 every grid position; cell_id numbers the
                                                 distinct cells, so merged positions share it
  BOOKMARK name                                  bookmark starts anywhere in the body
Values python-docx leaves unset print as '-'.
"""
import sys
import docx
import docx.table
import docx.text.paragraph
from docx.oxml.ns import qn


def v(x):
    if x is None:
        return "-"
    if isinstance(x, bool):
        return "1" if x else "0"
    if hasattr(x, "pt"):
        return "%g" % x.pt
    return str(x).split(" ")[0]


def run_fields(font, rpr):
    east = rpr.find(qn("w:rFonts")) if rpr is not None else None
    east = east.get(qn("w:eastAsia")) if east is not None else None
    colour = font.color.rgb if font.color is not None and font.color.type is not None else None
    return [v(font.name), v(east), v(font.size), v(font.bold), v(font.underline), v(colour)]


def cell_fields(cell):
    tcpr = cell._tc.tcPr
    fill = valign = None
    if tcpr is not None:
        shd = tcpr.find(qn("w:shd"))
        fill = shd.get(qn("w:fill")) if shd is not None else None
        va = tcpr.find(qn("w:vAlign"))
        valign = va.get(qn("w:val")) if va is not None else None
    p = cell.paragraphs[0]
    if p.runs:
        fields = run_fields(p.runs[0].font, p.runs[0]._r.rPr)
    else:
        fields = ["-"] * 6
    return [v(fill), v(valign)] + fields


d = docx.Document(sys.argv[1])
body = d.element.body
for child in body.iterchildren():
    if child.tag == qn("w:p"):
        p = docx.text.paragraph.Paragraph(child, d)
        fmt = p.paragraph_format
        print("P %s %s | %s" % (v(p.alignment), v(fmt.space_after), p.text))
        for r in p.runs:
            print("R %s | %s" % (" ".join(run_fields(r.font, r._r.rPr)), r.text))
    elif child.tag == qn("w:tbl"):
        t = docx.table.Table(child, d)
        widths = ",".join(v(c.width) for c in t.columns)
        print("T %d %d %s" % (len(t.rows), len(t.columns), widths))
        # Held while the cells are read, so that lxml hands out the same element objects.
        cells = list(child.iter(qn("w:tc")))
        for r in range(len(t.rows)):
            for c in range(len(t.columns)):
                cell = t.cell(r, c)
                number = next(i for i, tc in enumerate(cells) if tc is cell._tc)
                print("C %d %d %d %s | %s" % (r, c, number, " ".join(cell_fields(cell)), cell.text))
for b in body.iter(qn("w:bookmarkStart")):
    print("BOOKMARK %s" % b.get(qn("w:name")))
