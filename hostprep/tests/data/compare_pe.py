"""Compares an executable before and after its manifest (RT_MANIFEST, name 1) was removed, using
pefile as an independent reader. Prints one line per finding and "OK" when there is none.

usage: compare_pe.py BEFORE AFTER
"""
import sys

import pefile

RT_MANIFEST = 24
RESOURCE = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]


def resources(pe):
    """(type, name, language, code page, data) for every leaf, in directory order."""
    out = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return out
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                d = lang.data.struct
                key_t = str(t.name) if t.name is not None else t.id
                key_n = str(n.name) if n.name is not None else n.id
                out.append((key_t, key_n, lang.id, d.CodePage,
                            pe.get_data(d.OffsetToData, d.Size)))
    return out


def align(v, a):
    return (v + a - 1) // a * a


def main(before_path, after_path):
    findings = []
    raw_before = open(before_path, "rb").read()
    raw_after = open(after_path, "rb").read()
    before = pefile.PE(data=raw_before)
    after = pefile.PE(data=raw_after)
    new_warnings = set(after.get_warnings()) - set(before.get_warnings())
    for w in sorted(new_warnings):
        findings.append("pefile warns: " + w)
    if len(raw_before) != len(raw_after):
        findings.append("file size changed: %d -> %d" % (len(raw_before), len(raw_after)))

    res_before = resources(before)
    res_after = resources(after)
    expected = [r for r in res_before if not (r[0] == RT_MANIFEST and r[1] == 1)]
    if expected == res_before:
        findings.append("the file before had no manifest 1")
    if res_after != expected:
        findings.append("resources after: %s; expected %s" % (
            [r[:4] for r in res_after], [r[:4] for r in expected]))

    rdir_b = before.OPTIONAL_HEADER.DATA_DIRECTORY[RESOURCE]
    rdir_a = after.OPTIONAL_HEADER.DATA_DIRECTORY[RESOURCE]
    if rdir_a.VirtualAddress != rdir_b.VirtualAddress or not rdir_a.Size < rdir_b.Size:
        findings.append("resource directory %#x/%#x -> %#x/%#x" % (
            rdir_b.VirtualAddress, rdir_b.Size, rdir_a.VirtualAddress, rdir_a.Size))
    for i, (db, da) in enumerate(zip(before.OPTIONAL_HEADER.DATA_DIRECTORY,
                                     after.OPTIONAL_HEADER.DATA_DIRECTORY)):
        if i != RESOURCE and (db.VirtualAddress, db.Size) != (da.VirtualAddress, da.Size):
            findings.append("data directory %d changed" % i)

    salign = before.OPTIONAL_HEADER.SectionAlignment
    rsrc_range = None
    if len(before.sections) != len(after.sections):
        findings.append("section count changed")
    for sb, sa in zip(before.sections, after.sections):
        name = sb.Name.rstrip(b"\0").decode(errors="replace")
        for field in ("Name", "VirtualAddress", "SizeOfRawData", "PointerToRawData",
                      "Characteristics"):
            if getattr(sb, field) != getattr(sa, field):
                findings.append("section %s: %s changed" % (name, field))
        holds_resources = sb.VirtualAddress == rdir_b.VirtualAddress
        if holds_resources:
            rsrc_range = (sb.PointerToRawData, sb.PointerToRawData + sb.SizeOfRawData)
            if sa.Misc_VirtualSize < rdir_a.Size:
                findings.append("resource section virtual size %#x < resources %#x" % (
                    sa.Misc_VirtualSize, rdir_a.Size))
            if align(sa.Misc_VirtualSize, salign) != align(sb.Misc_VirtualSize, salign):
                findings.append("resource section now ends on another page")
            tail = sa.get_data()[rdir_a.Size:]
            if tail.strip(b"\0"):
                findings.append("resource section is not padded with zeros")
        else:
            if sb.Misc_VirtualSize != sa.Misc_VirtualSize:
                findings.append("section %s: virtual size changed" % name)
            if sb.get_data() != sa.get_data():
                findings.append("section %s: bytes changed" % name)

    for field in ("Machine", "NumberOfSections", "TimeDateStamp", "Characteristics"):
        if getattr(before.FILE_HEADER, field) != getattr(after.FILE_HEADER, field):
            findings.append("file header %s changed" % field)
    for field in ("SizeOfImage", "SizeOfHeaders", "AddressOfEntryPoint", "ImageBase",
                  "SizeOfCode", "SizeOfInitializedData", "Subsystem", "DllCharacteristics"):
        if getattr(before.OPTIONAL_HEADER, field) != getattr(after.OPTIONAL_HEADER, field):
            findings.append("optional header %s changed" % field)
    if before.OPTIONAL_HEADER.CheckSum == 0:
        findings.append("the file before had no checksum to recompute")
    elif after.OPTIONAL_HEADER.CheckSum != after.generate_checksum():
        findings.append("checksum %#x, pefile computes %#x" % (
            after.OPTIONAL_HEADER.CheckSum, after.generate_checksum()))

    # Outside the resource section's file data only three header fields may differ.
    allowed = set()
    for off in (after.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum"),
                rdir_a.get_field_absolute_offset("Size")):
        allowed.update(range(off, off + 4))
    for sa in after.sections:
        if sa.VirtualAddress == rdir_a.VirtualAddress:
            off = sa.get_field_absolute_offset("Misc_VirtualSize")
            allowed.update(range(off, off + 4))
    for i, (x, y) in enumerate(zip(raw_before, raw_after)):
        if x != y and i not in allowed and not (rsrc_range and rsrc_range[0] <= i < rsrc_range[1]):
            findings.append("byte %#x changed outside the resources" % i)
            break

    for f in findings:
        print(f)
    if not findings:
        print("OK")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
