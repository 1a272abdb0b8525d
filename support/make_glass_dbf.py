#!/usr/bin/python3
"""Builds the bundled glass-type library glass.dbf.

The table is dBASE III without memo file: three character fields "名称", "反射率", "备注" with GBK
text (language driver 0x4D); the reflectance is kept as typed text. The header date is fixed so
that the file only changes when the glass types do.

    make_glass_dbf.py [OUT.dbf]   (default: glass.dbf beside this script)
"""
import os
import struct
import sys

FIELDS = [("名称", 40), ("反射率", 12), ("备注", 60)]
GLASS_TYPES = [("普通玻璃", "0", ""), ("全反射玻璃", "1", ""), ("镀膜玻璃", "0.3", "")]
HEADER_DATE = (2024 - 1900, 1, 1)
LANGUAGE_DRIVER_GBK = 0x4D


def padded(text, width):
    raw = text.encode("gbk")
    if len(raw) > width:
        raise SystemExit(f"{text!r} takes {len(raw)} bytes, the field has {width}")
    return raw + b" " * (width - len(raw))


def table_bytes(rows):
    record_length = 1 + sum(width for _, width in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    out = bytearray(struct.pack("<B3BIHH", 0x03, *HEADER_DATE, len(rows), header_length, record_length))
    out += bytes(17) + bytes([LANGUAGE_DRIVER_GBK]) + bytes(2)
    for name, width in FIELDS:
        out += name.encode("gbk").ljust(11, b"\0") + b"C" + bytes(4) + bytes([width, 0]) + bytes(14)
    out += b"\r"
    for row in rows:
        out += b" " + b"".join(padded(value, width) for (_, width), value in zip(FIELDS, row))
    out += b"\x1a"
    return bytes(out)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "glass.dbf")
    temp = target + ".tmp"
    with open(temp, "wb") as f:
        f.write(table_bytes(GLASS_TYPES))
    os.replace(temp, target)
    print(f"{os.path.normpath(target)}: {len(GLASS_TYPES)} glass types")


if __name__ == "__main__":
    main()
