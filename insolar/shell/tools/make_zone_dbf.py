#!/usr/bin/python3
"""Builds the bundled place database zone.dbf from zone_places.csv.

The table is dBASE III without memo file: five character fields "城市", "省份", "经度", "纬度",
"附注" with GBK text (language driver 0x4D), degrees written as "%14.10f". The header date is
fixed so that the file only changes when the places do.

    make_zone_dbf.py [PLACES.csv] [OUT.dbf]   (defaults: beside this script, ../../../support/zone.dbf)
"""
import csv
import os
import struct
import sys

FIELDS = [("城市", 32), ("省份", 20), ("经度", 14), ("纬度", 14), ("附注", 60)]
HEADER_DATE = (2024 - 1900, 1, 1)
LANGUAGE_DRIVER_GBK = 0x4D


def gbk(text):
    return text.encode("gbk")


def padded(text, width, what):
    raw = gbk(text)
    if len(raw) > width:
        raise SystemExit(f"{what}: {text!r} takes {len(raw)} bytes, the field has {width}")
    return raw + b" " * (width - len(raw))


def read_places(path):
    places = []
    with open(path, encoding="utf-8") as f:
        for number, row in enumerate(csv.reader(f), start=1):
            if not row or row[0].startswith("#"):
                continue
            if len(row) != 5:
                raise SystemExit(f"{path}:{number}: expected 5 items, found {len(row)}")
            city, province, lon, lat, remark = (item.strip() for item in row)
            places.append((city, province, float(lon), float(lat), remark))
    return places


def table_bytes(places):
    record_length = 1 + sum(width for _, width in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    out = bytearray(struct.pack("<B3BIHH", 0x03, *HEADER_DATE, len(places), header_length, record_length))
    out += bytes(17) + bytes([LANGUAGE_DRIVER_GBK]) + bytes(2)
    for name, width in FIELDS:
        out += gbk(name).ljust(11, b"\0") + b"C" + bytes(4) + bytes([width, 0]) + bytes(14)
    out += b"\r"
    for number, (city, province, lon, lat, remark) in enumerate(places, start=1):
        values = [city, province, "%14.10f" % lon, "%14.10f" % lat, remark]
        out += b" "
        for (name, width), value in zip(FIELDS, values):
            out += padded(value, width, f"place {number}, {name}")
    out += b"\x1a"
    return bytes(out)


def write_table(places, target):
    """Writes the table to `target` through a temporary file, so a failure leaves the old one."""
    data = table_bytes(places)
    temp = target + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, target)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "zone_places.csv")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "..", "support", "zone.dbf")
    places = read_places(source)
    write_table(places, target)
    print(f"{os.path.normpath(target)}: {len(places)} places")


if __name__ == "__main__":
    main()
