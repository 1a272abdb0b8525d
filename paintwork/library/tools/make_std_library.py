#!/usr/bin/python3
"""Builds the standard material library 砚衡标准材质.qzk, or a generated library for benchmarks.

A material library is a dBASE III table without memo file (GBK text, language driver 0x4D) in the
column layout of paintwork/library/include/paintwork/library/material_record.h: "class" (category
path), "type" (1 on a category row), "item" and "id" (the standard item and its number), the name,
colours, maps. The header date is fixed so that the file only changes when the materials do.

    make_std_library.py [OUT.qzk]                         the standard library (default: ../../../support)
    make_std_library.py OUT.qzk --rows N --categories K   N generated rows in K nested categories
"""
import argparse
import os
import struct

COLOUR = ("N", 10, 6)
LENGTH = ("N", 14, 6)
COLUMNS = [("class", "C", 254, 0), ("type", "N", 2, 0), ("item", "C", 60, 0), ("id", "N", 8, 0),
           ("name", "C", 60, 0)]
for block in ("amb", "dif", "spe", "emi"):
    COLUMNS += [(f"{block}_{part}", *COLOUR) for part in "rgbf"]
COLUMNS += [("rough", *COLOUR), ("transp", *COLOUR), ("sample", "N", 14, 4), ("flags", "N", 10, 0)]
for kind in ("dif", "spe", "bum"):
    COLUMNS += [(f"{kind}_file", "C", 128, 0), (f"{kind}_blend", *COLOUR), (f"{kind}_su", *LENGTH),
                (f"{kind}_sv", *LENGTH), (f"{kind}_ou", *LENGTH), (f"{kind}_ov", *LENGTH),
                (f"{kind}_flag", "N", 6, 0)]
HEADER_DATE = (2024 - 1900, 1, 1)
LANGUAGE_DRIVER_GBK = 0x4D

# (category, item, id, name, diffuse colour, diffuse map)
STANDARD = [
    ("墙面", "白色涂料", 1, "白色涂料", (0.92, 0.92, 0.90), ""),
    ("墙面", "红砖", 2, "红砖墙", (0.62, 0.25, 0.18), "brick.jpg"),
    ("墙面\\石材", "花岗岩", 3, "灰色花岗岩", (0.55, 0.55, 0.56), "granite.jpg"),
    ("墙面\\石材", "大理石", 4, "白色大理石", (0.90, 0.89, 0.86), "marble.jpg"),
    ("玻璃", "透明玻璃", 5, "透明玻璃", (0.60, 0.75, 0.80), ""),
    ("玻璃", "镀膜玻璃", 6, "蓝色镀膜玻璃", (0.25, 0.45, 0.65), ""),
    ("金属", "铝板", 7, "银色铝板", (0.78, 0.79, 0.80), ""),
    ("木材", "木地板", 8, "橡木地板", (0.60, 0.42, 0.25), "oak.jpg"),
]
CATEGORIES = ["墙面", "墙面\\石材", "玻璃", "金属", "木材"]


def field(value, kind, width, decimals):
    if kind == "C":
        raw = value.encode("gbk")
        if len(raw) > width:
            raise SystemExit(f"{value!r} takes {len(raw)} bytes, the column has {width}")
        return raw.ljust(width, b" ")
    text = f"{value:.{decimals}f}" if decimals else str(int(value))
    if len(text) > width:
        raise SystemExit(f"{text} does not fit {width} characters")
    return text.rjust(width).encode("ascii")


def row_values(category, kind, item="", number=0, name="", diffuse=(0.8, 0.8, 0.8), dif_map=""):
    values = {c[0]: ("" if c[1] == "C" else 0) for c in COLUMNS}
    values.update({"class": category, "type": kind})
    if kind == 0:
        values.update({"item": item, "id": number, "name": name, "amb_r": 0.2, "amb_g": 0.2, "amb_b": 0.2,
                       "amb_f": 1.0, "dif_r": diffuse[0], "dif_g": diffuse[1], "dif_b": diffuse[2],
                       "dif_f": 1.0, "spe_r": 1.0, "spe_g": 1.0, "spe_b": 1.0, "rough": 0.5, "sample": 1000.0,
                       "dif_file": dif_map})
        for kind_name in ("dif", "spe", "bum"):
            values.update({f"{kind_name}_blend": 1.0, f"{kind_name}_su": 1.0, f"{kind_name}_sv": 1.0})
    return values


def table_bytes(rows):
    record_length = 1 + sum(c[2] for c in COLUMNS)
    header_length = 32 + 32 * len(COLUMNS) + 1
    out = bytearray(struct.pack("<B3BIHH", 0x03, *HEADER_DATE, len(rows), header_length, record_length))
    out += bytes(17) + bytes([LANGUAGE_DRIVER_GBK]) + bytes(2)
    for name, kind, width, decimals in COLUMNS:
        out += name.encode("ascii").ljust(11, b"\0") + kind.encode() + bytes(4) + bytes([width, decimals]) + bytes(14)
    out += b"\r"
    for values in rows:
        out += b" " + b"".join(field(values[n], k, w, d) for n, k, w, d in COLUMNS)
    out += b"\x1a"
    return bytes(out)


def standard_rows():
    rows = [row_values(c, 1) for c in CATEGORIES]
    rows += [row_values(c, 0, item, number, name, colour, dif_map) for c, item, number, name, colour, dif_map in STANDARD]
    return rows


def generated_rows(count, categories):
    """`categories` paths two levels deep (组i\\类j), one category row each, materials spread evenly."""
    paths = [f"组{i // 10}\\类{i}" for i in range(categories)]
    rows = [row_values(p, 1) for p in paths]
    for i in range(count - len(rows)):
        rows.append(row_values(paths[i % categories], 0, f"项{i % 997}", i, f"材质{i}", (0.5, 0.4, 0.3)))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default=os.path.join(here, "..", "..", "..", "support", "砚衡标准材质.qzk"))
    parser.add_argument("--rows", type=int, default=0)
    parser.add_argument("--categories", type=int, default=1)
    args = parser.parse_args()
    rows = generated_rows(args.rows, args.categories) if args.rows else standard_rows()
    data = table_bytes(rows)
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
