"""Checks in a plot (PNG) that a table's texts stay inside their cells.

usage: table_text_in_cells.py PLOT.png

Finds the table as the largest set of vertical lines that share their ends (its frame and full
columns), then every column border inside it with its own span, the row borders as the rows inked
across the table, and counts the places where ink lies on both sides of a column border, two pixels
off it, on a row that is no row border: a text that runs over its cell's border. Prints "columns C rows R crossings N" and the first crossings found.
"""
import sys
from collections import defaultdict

from PIL import Image

INK = 200            # grey level below which a pixel is ink (antialiased strokes included)
MIN_LINE = 40        # pixels: the shortest vertical run that may be a column border
END_SLACK = 2        # pixels: ends of one table's column borders agree within this
LINE_RUN = 6         # pixels each side: an unbroken run this long is a rule, not letters


def main():
    img = Image.open(sys.argv[1]).convert("L")
    w, h = img.size
    px = img.load()
    ink = lambda x, y: 0 <= x < w and 0 <= y < h and px[x, y] < INK

    # Vertical runs of ink, grouped by their ends.
    groups = defaultdict(list)
    for x in range(w):
        y = 0
        while y < h:
            if not ink(x, y):
                y += 1
                continue
            top = y
            while y < h and ink(x, y):
                y += 1
            if y - top >= MIN_LINE:
                groups[(top // (END_SLACK * 2), y // (END_SLACK * 2))].append((x, top, y - 1))
    if not groups:
        print("columns 0 rows 0 crossings 0")
        return
    frame = max(groups.values(), key=len)
    left, right = min(r[0] for r in frame), max(r[0] for r in frame)
    top, bottom = min(r[1] for r in frame), max(r[2] for r in frame)
    # The table's top rule runs on to its edges, beyond columns that end elsewhere.
    while any(ink(right + 1, top + dy) for dy in (0, 1, 2)):
        right += 1
    while any(ink(left - 1, top + dy) for dy in (0, 1, 2)):
        left -= 1
    # Every column border inside, each over its own span (a merged header cell cuts some short);
    # a border drawn over two pixel columns is one border.
    borders = []
    for x, t, b in sorted(r for g in groups.values() for r in g):
        if not (left <= x <= right and t >= top - END_SLACK and b <= bottom + END_SLACK):
            continue
        if borders and x - borders[-1][0] <= 2:
            continue
        borders.append((x, t, b))
    row_borders = [y for y in range(top, bottom + 1)
                   if sum(ink(x, y) for x in range(left, right + 1)) >= 0.9 * (right - left + 1)]
    near_row_border = set()
    for y in row_borders:
        near_row_border.update(range(y - 1, y + 2))

    def line_through(x, y):
        # A rule of the table (a merged cell's partial row border) crosses here: an unbroken run.
        return any(all(ink(x + dx, y + dy) for dx in range(-LINE_RUN, LINE_RUN + 1)) for dy in (-1, 0, 1))

    crossings = []
    for x, t, b in borders[1:-1]:
        for y in range(t + 2, b - 1):
            if y in near_row_border:
                continue
            if ink(x - 2, y) and ink(x + 2, y) and not line_through(x, y):
                crossings.append((x, y))
    rows = sum(1 for i, y in enumerate(row_borders) if i == 0 or y - row_borders[i - 1] > 2)
    print("columns %d rows %d crossings %d" % (len(borders), rows, len(crossings)))
    print("borders at", [b[0] for b in borders])
    for c in crossings[:10]:
        print("crossing at", c)


if __name__ == "__main__":
    main()
