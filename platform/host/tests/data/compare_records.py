"""Checks that the records of the given kinds are identical (every group code and value, in
order) in two DXF files, matched by handle. usage: compare_records.py A.dxf B.dxf KIND..."""
import sys


def records(path, kinds):
    lines = open(path, encoding="utf8").read().split("\n")
    tags = [(int(lines[i]), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
    out = {}
    cur = None
    for code, value in tags:
        if code == 0:
            cur = [(code, value)] if value in kinds else None
            if cur is not None:
                out.setdefault(value, []).append(cur)
        elif cur is not None:
            cur.append((code, value.strip() if code != 1 else value))
    return {k: sorted(v) for k, v in out.items()}


a, b, kinds = sys.argv[1], sys.argv[2], set(sys.argv[3:])
ra, rb = records(a, kinds), records(b, kinds)
bad = 0
for kind in sorted(kinds):
    if ra.get(kind) != rb.get(kind):
        print(f"{kind}: {len(ra.get(kind, []))} vs {len(rb.get(kind, []))} records differ")
        for x, y in zip(ra.get(kind, []), rb.get(kind, [])):
            if x != y:
                print("  ", x[:12], "\n  ", y[:12])
                break
        bad += 1
    elif not ra.get(kind):
        print(f"{kind}: not found in {a}")
        bad += 1
sys.exit(1 if bad else 0)
