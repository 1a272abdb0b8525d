#!/usr/bin/env python3
"""The numpy peer of bench_insolar_grid: the same district, grid and suns (the file its --dump
writes), each step's shadow of each prism (the hull of its base and its moved top) tested over the
nodes of the shadow's bounding box. Prints the nodes' mean lit hours and "total: X s" (the time
after reading the file).
    python3 bench/insolar_grid_numpy.py DUMP [--step MIN]"""
import sys
import time

import numpy as np


def hull(points):
    """Convex hull, counter-clockwise, of a list of (x, y)."""
    pts = sorted(set(points))
    if len(pts) < 3:
        return pts

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def main():
    path = sys.argv[1]
    step = int(sys.argv[sys.argv.index("--step") + 1]) if "--step" in sys.argv else 1
    buildings, suns = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w[0] == "grid":
                x0, y0, spacing = map(float, w[1:4])
                columns, rows = int(w[4]), int(w[5])
            elif w[0] == "building":
                n = int(w[3])
                xy = [(float(w[4 + 2 * k]), float(w[5 + 2 * k])) for k in range(n)]
                buildings.append((float(w[1]), float(w[2]), xy))
            elif w[0] == "sun":
                suns.append(tuple(map(float, w[2:5])))
    started = time.perf_counter()
    xs = x0 + np.arange(columns + 1) * spacing
    ys = y0 + np.arange(rows + 1) * spacing
    lit = np.zeros((rows + 1, columns + 1), dtype=np.int32)
    shaded = np.zeros((rows + 1, columns + 1), dtype=bool)
    for lx, ly, lz in suns:
        if lz >= 0:
            continue
        shaded[:] = False
        for base, height, outline in buildings:
            t = (base + height) / -lz
            dx, dy = lx * t, ly * t
            poly = hull(outline + [(x + dx, y + dy) for x, y in outline])
            px = [p[0] for p in poly]
            py = [p[1] for p in poly]
            c0 = max(0, int(np.ceil((min(px) - x0) / spacing)))
            c1 = min(columns, int(np.floor((max(px) - x0) / spacing)))
            r0 = max(0, int(np.ceil((min(py) - y0) / spacing)))
            r1 = min(rows, int(np.floor((max(py) - y0) / spacing)))
            if c0 > c1 or r0 > r1:
                continue
            X = xs[c0:c1 + 1][None, :]
            Y = ys[r0:r1 + 1][:, None]
            inside = np.ones((r1 - r0 + 1, c1 - c0 + 1), dtype=bool)
            for k in range(len(poly)):
                ax, ay = poly[k]
                bx, by = poly[(k + 1) % len(poly)]
                inside &= (bx - ax) * (Y - ay) - (by - ay) * (X - ax) > 0
            shaded[r0:r1 + 1, c0:c1 + 1] |= inside
        lit += ~shaded
    seconds = time.perf_counter() - started
    print(f"grid {columns + 1} x {rows + 1}, {len(buildings)} buildings, {len(suns)} steps")
    print(f"mean lit hours: {lit.mean() * step / 60:.4f}")
    print(f"total: {seconds:.3f} s")


if __name__ == "__main__":
    main()
