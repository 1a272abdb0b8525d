"""Writes drawings with the kernel's walls (VSK_WALL), which ezdxf does not model: ezdxf saves the
drawing with a placeholder POINT for each wall, and each placeholder is then replaced by the
wall's record (same handle and owner), with the class listed in the CLASSES section.
save(doc, path, walls): walls are dicts with the keys start, end (x, y), and optionally bulge,
elevation, height, half_width (either side of the base, 100 unless given), flags (bit 2: the wall
runs against its base), layer, xdata (a list of (application, [strings]))."""


def _tags(pairs):
    return "".join("%3d\n%s\n" % (code, value) for code, value in pairs)


def _body(w):
    (x0, y0), (x1, y1) = w["start"], w["end"]
    z = float(w.get("elevation", 0.0))
    half = float(w.get("half_width", 100.0))
    body = [(10, float(x0)), (20, float(y0)), (30, z), (11, float(x1)), (21, float(y1)), (31, z),
            (42, float(w.get("bulge", 0.0))), (40, half), (38, z), (41, float(w.get("height", 3000.0))),
            (90, int(w.get("flags", 0))), (91, 0), (71, 1), (141, half), (93, 0), (94, 0)]
    for app, strings in w.get("xdata", []):
        body.append((1001, app))
        body += [(1000, s) for s in strings]
    return body


def save(doc, path, walls):
    msp = doc.modelspace()
    for i, _ in enumerate(walls):
        msp.add_point((i, 0), dxfattribs={"layer": "PLACEHOLDER%d" % i})
    for w in walls:
        for app, _ in w.get("xdata", []):
            if app not in doc.appids:
                doc.appids.new(app)
    doc.saveas(path)
    text = open(path, encoding="utf-8").read()
    for i, w in enumerate(walls):
        start = text.index("  0\nPOINT\n")
        end = text.index("  0\n", start + 4)
        record = text[start:end].split("\n")
        handle = record[record.index("  5") + 1]
        owner = record[record.index("330") + 1]
        assert "PLACEHOLDER%d" % i in record
        text = text[:start] + _tags([(0, "VSK_WALL"), (5, handle), (330, owner), (100, "AcDbEntity"),
                                     (8, w.get("layer", "0")), (100, "TDbWall"), (140, 1.0)] + _body(w)) + text[end:]
    at = text.index("  2\nCLASSES\n") + len("  2\nCLASSES\n")
    text = text[:at] + _tags([(0, "CLASS"), (1, "VSK_WALL"), (2, "TDbWall"), (3, "NEXCORE"), (90, 1), (91, 0),
                              (280, 0), (281, 1)]) + text[at:]
    open(path, "w", encoding="utf-8").write(text)
