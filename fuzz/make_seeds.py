"""Writes the seed corpora in fuzz/corpus/ (each seed below 64 KB). Run from the repository with
Debian's python3 (ezdxf); the PE seeds need the MinGW cross compilers and windres, the settings
and DXF seeds a built cadhost (CADHOST=build/bin/cadhost, skipped when missing).
usage: /usr/bin/python3 fuzz/make_seeds.py"""
import io
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

import ezdxf
from ezdxf.acis import api as acis
from ezdxf.render import forms

TOP = pathlib.Path(__file__).resolve().parent.parent
CORPUS = TOP / "fuzz" / "corpus"
CADHOST = pathlib.Path(os.environ.get("CADHOST", TOP / "build" / "bin" / "cadhost"))


def seed(target, name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    assert len(data) < 64 * 1024, (target, name, len(data))
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    (d / name).write_bytes(data)


# ---- registry ------------------------------------------------------------------------------------
seed("registry", "v5.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
     "[HKEY_CURRENT_USER\\Software\\cadhost\\Applications\\INSOLAR]\r\n"
     "\"LOADER\"=\"/opt/insolar/libinsolar.so\"\r\n\"LOADCTRLS\"=dword:0000000d\r\n"
     "\"名称\"=\"日照 \\\"分析\\\"\"\r\n@=\"default\"\r\n"
     "\"Bin\"=hex:01,02,ff,\\\r\n  03\r\n\"Multi\"=hex(7):41,00,00,00,00,00\r\n"
     "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n\"Gone\"=-\r\n\r\n"
     "[-HKEY_CURRENT_USER\\Software\\old]\r\n")
seed("registry", "v4.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\A]\n\"x\"=\"1\"\n"
     "\"y\"=hex(2):25,00,50,00,00,00\n")

seed("registry", "deep_key.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER" + "\\a" * 520
     + "]\n\"v\"=\"1\"\n")  # past the nesting limit

# ---- dxf: ezdxf drawings (R12, R2010 with regions and solids) and cadhost's own output -------------
with tempfile.TemporaryDirectory() as tmp:
    tmp = pathlib.Path(tmp)
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((0, 0), (5, 5))
    msp.add_text("R12 文字", dxfattribs={"height": 1})
    msp.add_polyline2d([(0, 0), (3, 0), (3, 3)], close=True)
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
    block = doc.blocks.new("B")
    block.add_attdef("T", (0, 0))
    msp.add_blockref("B", (10, 10)).add_attrib("T", "val", (10, 10))
    doc.saveas(tmp / "r12.dxf")
    seed("dxf", "ezdxf_r12.dxf", (tmp / "r12.dxf").read_bytes())

    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 5, 0.5), (0, 5)], format="xyb", close=True)
    msp.add_circle((1, 1), 2, dxfattribs={"layer": "WALLS"})
    msp.add_arc((0, 0), 3, 0, 90)
    msp.add_mtext("多行\\P文字")
    msp.add_point((1, 2, 3))
    region = msp.add_region()
    square = forms.cube().scale(4, 4, 0.0)
    acis.export_dxf(region, [acis.body_from_mesh(square)])
    solid = msp.add_3dsolid()
    acis.export_dxf(solid, [acis.body_from_mesh(forms.cube())])
    msp.add_line((0, 0), (1, 1)).set_xdata("_INSOLAR", [(1000, "窗"), (1070, 3), (1040, 1.5)])
    doc.appids.new("_INSOLAR")
    doc.saveas(tmp / "r2010.dxf")
    seed("dxf", "ezdxf_r2010_region.dxf", (tmp / "r2010.dxf").read_bytes())

    # A regression input of the DXF reader's tests (a text group inside extended data).
    seed("dxf", "xdata_bad_group.dxf", (TOP / "platform/host/tests/data/xdata_bad_group.dxf").read_bytes())

    if CADHOST.exists():
        (tmp / "s.scr").write_text("CIRCLE\n0,0\n5\nTEXT\n0,0\n1\n0\n文字\nPLINE\n0,0\n4,0\n4,4\nC\nQUIT\n")
        env = dict(os.environ, XDG_CONFIG_HOME=str(tmp / "cfg"), CADHOST_REGISTRY=str(tmp / "r.reg"),
                   CADHOST_SUPPORT_DIR=str(TOP / "support"))
        subprocess.run([str(CADHOST), "--script", str(tmp / "s.scr"), "--out", str(tmp / "ours.dxf")],
                       env=env, check=True, capture_output=True)
        seed("dxf", "cadhost_r2010.dxf", (tmp / "ours.dxf").read_bytes())
        # sunSet.dat as the plug-in writes it at shutdown (default settings), and its registry file.
        (tmp / "q.scr").write_text("QUIT\n")
        subprocess.run([str(CADHOST), "--load", "insolar", "--script", str(tmp / "q.scr")],
                       env=env, capture_output=True)
        settings = tmp / "cfg" / "cadhost" / "sunSet.dat"
        if settings.exists():
            seed("sun_settings", "default_sunSet.dat", settings.read_bytes())
        if (tmp / "r.reg").exists():
            seed("registry", "cadhost.reg", (tmp / "r.reg").read_text().replace(str(TOP), "/opt/suite"))

# ---- config.ini ----------------------------------------------------------------------------------
ini = ("; 注释\n# comment\n[模型]\n日照窗厚度(mm)=200\n[分析/高级设置/遮挡分析]\n是否启用高级遮挡=是\n"
       "系数 = \"1.4\"\n[ 分析 / 高级设置 ]\nx=1e-6\n[broken\nno equals here\n")
seed("config_ini", "utf8.ini", ini)
seed("config_ini", "gbk.ini", ini.replace("\n", "\r\n").encode("gbk"))
seed("config_ini", "deep_sections.ini", "[" + "a/" * 40 + "b]\nx=1\n[ok]\ny=2\n")  # past the nesting limit

# ---- archives: CString, int, object list with class/object back-references, collections ----------
def cstring(s):
    u = s.encode("utf-16-le")
    n = len(u) // 2
    head = b"\xff\xfe\xff" + (bytes([n]) if n < 0xFF else b"\xff" + struct.pack("<H", n))
    return head + u


def count(n):
    return struct.pack("<H", n) if n < 0xFFFF else b"\xff\xff" + struct.pack("<I", n)


def new_class(name, schema):
    return b"\xff\xff" + struct.pack("<HH", schema, len(name)) + name.encode("ascii")


def item(name, value):
    return cstring(name) + struct.pack("<i", value)


items = (count(4) + new_class("Item", 1) + item("北京", 1)       # index 1 class, 2 object
         + struct.pack("<H", 0x8001) + item("上海", 2)           # class reference, object 3
         + struct.pack("<H", 2)                                  # back-reference to object 2
         + new_class("VersionedItem", 2) + cstring("v") + struct.pack("<d", 0.5))
collections = (count(2) + cstring("a") + cstring("乙")           # CStringArray
               + count(3) + struct.pack("<3I", 1, 2, 0xFFFFFFFF)  # CDWordArray
               + count(1) + cstring("x")                          # CStringList
               + count(1) + cstring("k") + cstring("v")           # CMapStringToString
               + count(3) + b"\x00\x01\xff")                      # CByteArray
seed("archive", "items.bin", cstring("标题") + struct.pack("<i", 2) + items + collections)
seed("archive", "narrow.bin", bytes([4]) + "名称".encode("gbk") + struct.pack("<i", 0) + count(0) + b"\x00" * 10)

# ---- value tables of query results: rows I, II, III and X, then the records ------------------------
def record(values, ansi=False):
    body = b"".join((bytes([len(v.encode("gbk"))]) + v.encode("gbk")) if ansi else cstring(v) for v in values)
    return struct.pack("<i", len(values)) + body


seed("value_table", "empty.bin", b"\x00" * 20)
seed("value_table", "query.bin", record(["名称", "值"]) + record([]) + record([]) + record(["x"])
     + struct.pack("<i", 3) + record(["北京", "1"]) + record(["", " 2 "]) + record(["z" * 300]))
seed("value_table", "ansi.bin", record(["表"], ansi=True) + record([]) * 3 + struct.pack("<i", 1) + record(["ok"], ansi=True))
seed("value_table", "lying_count.bin", record([]) * 4 + struct.pack("<i", 0x7FFFFFFF) + record(["a"]))

# ---- script lines for the dialog driver ----------------------------------------------------------
seed("script", "driver.scr", "; a comment\n@名称=张三\n@数量=7\n@103=2.25\n@锁定\n@106\n@107=#2\n@108=苏州\n"
     "@109:drag=0,2\n@110:dblclick=0\n@111:expand=a\n@111=a/b\n@112=2024-03-21\n@114=4\n@115=200\n"
     "@117=高级\n\\@literal\n@WAIT 250\n@数量=abc\n@OK\n")
seed("script", "cancel.scr", "@101=\\;x\n@999=1\n@CANCEL\n")
for sample in ("road.scr", "insolar.scr"):
    seed("script", sample, (TOP / "samples" / sample).read_bytes())

# ---- place text import ---------------------------------------------------------------------------
places = ("  河北省\r\n  **保定,38:50:26,115:20:31\r\n  **石家庄,38:00:00,114:00:00\r\n"
          "  *天津,39:05:03,117:12:04\r\n  **武清,39:23:00,117:03:00\r\n")
seed("place_import", "places_utf8.txt", places)
seed("place_import", "places_gbk.txt", places.encode("gbk"))

# ---- dBASE tables with memo files (u32 table length, table, memo) --------------------------------
def dbf_input(table, memo=b""):
    return struct.pack("<I", len(table)) + table + memo


def dbf_table(version, fields, records, flags=0):
    header_len = 32 + 32 * len(fields) + 1 + (263 if version == 0x30 else 0)
    record_len = 1 + sum(f[2] for f in fields)
    out = struct.pack("<B3BIHH", version, 124, 12, 14, len(records), header_len, record_len)
    out += b"\x00" * 16 + bytes([flags, 0x7A]) + b"\x00\x00"
    for name, kind, length, decimals in fields:
        out += name.encode("gbk").ljust(11, b"\x00") + kind.encode() + b"\x00" * 4 + bytes([length, decimals])
        out += b"\x00" * 14
    out += b"\x0d" + b"\x00" * (header_len - len(out) - 1 + 1 - 1)
    out = out.ljust(header_len, b"\x00")
    for deleted, values in records:
        out += (b"*" if deleted else b" ") + b"".join(values)
    return out + b"\x1a"


zone = (TOP / "support" / "zone.dbf").read_bytes()
if len(zone) < 60 * 1024:  # the bundled place table, while it is small enough for a seed
    seed("dbf", "zone.bin", dbf_input(zone))
fields = [("NAME", "C", 10, 0), ("N", "N", 6, 2), ("D", "D", 8, 0), ("L", "L", 1, 0), ("NOTE", "M", 10, 0)]
rows = [(False, [b"abc".ljust(10), b"  1.50", b"20240321", b"T", b"1".rjust(10)]),
        (True, [b"del".ljust(10), b" -2.00", b"        ", b"?", b"".rjust(10)])]
dbt = struct.pack("<I", 2).ljust(512, b"\x00") + "备注文字".encode("gbk") + b"\x1a\x1a"
seed("dbf", "dbase3_dbt.bin", dbf_input(dbf_table(0x83, fields, rows), dbt.ljust(1024, b"\x00")))
rows4 = [(False, [b"abc".ljust(10), b"  1.50", b"20240321", b"T", b"1".rjust(10)])]
dbt4 = (struct.pack("<I", 2) + b"\x00" * 16 + struct.pack("<H", 512)).ljust(512, b"\x00")
dbt4 += (b"\xff\xff\x08\x00" + struct.pack("<I", 8 + 5) + b"hello").ljust(512, b"\x00")
seed("dbf", "dbase4_dbt.bin", dbf_input(dbf_table(0x8B, fields, rows4), dbt4))
vfp_fields = [("NAME", "C", 10, 0), ("I", "I", 4, 0), ("B", "B", 8, 0), ("NOTE", "M", 4, 0), ("G", "G", 4, 0)]
vfp_rows = [(False, [b"abc".ljust(10), struct.pack("<i", -7), struct.pack("<d", 2.5), struct.pack("<I", 8),
                     struct.pack("<I", 9)])]
fpt = struct.pack(">I", 10) + b"\x00\x00" + struct.pack(">H", 64)
fpt = fpt.ljust(512, b"\x00")
fpt += struct.pack(">II", 1, 6) + "文字".encode("gbk") + b"ab"
fpt = fpt.ljust(576, b"\x00") + struct.pack(">II", 0, 3) + b"\x01\x02\x03"
seed("dbf", "vfp_fpt.bin", dbf_input(dbf_table(0x30, vfp_fields, vfp_rows, flags=0x02), fpt.ljust(640, b"\x00")))

if shutil.which("ogr2ogr"):
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        (tmp / "p.csv").write_text("city,lat,note\n北京,39.9,首都\n上海,31.2,\n", encoding="utf-8")
        subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=CP936", str(tmp / "out"),
                        str(tmp / "p.csv")], check=True, capture_output=True)
        seed("dbf", "gdal.bin", dbf_input(next((tmp / "out").glob("*.dbf")).read_bytes()))

# ---- PE images: the hostprep fixtures, 32 and 64 bit -----------------------------------------------
RC = '1 24 "app.manifest"\nSTRINGTABLE\nBEGIN\n  1 "hello"\nEND\n1 VERSIONINFO\nFILEVERSION 1,2,3,4\nBEGIN\nEND\n'
MANIFEST = '<?xml version="1.0" encoding="UTF-8"?><assembly manifestVersion="1.0"/>\n'
for triplet in ("i686-w64-mingw32", "x86_64-w64-mingw32"):
    if not shutil.which(triplet + "-gcc"):
        print("skipped PE seeds: no " + triplet + "-gcc", file=sys.stderr)
        continue
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        (tmp / "main.c").write_text("int main(void) { return 0; }\n")
        (tmp / "app.rc").write_text(RC)
        (tmp / "app.manifest").write_text(MANIFEST)
        subprocess.run(f"{triplet}-windres app.rc -O coff -o app.o && {triplet}-gcc -O1 -s main.c app.o "
                       "-o app.exe", shell=True, cwd=tmp, check=True)
        seed("pe", triplet.split("-")[0] + ".exe", (tmp / "app.exe").read_bytes())

# ---- tabhost field lists: the written form, other names, indentation, odd children -------------------
FIELD = ("<Field><Name><![CDATA[{}]]></Name><Type><![CDATA[{}]]></Type><Size><![CDATA[{}]]></Size>"
         "<AllowNull><![CDATA[{}]]></AllowNull><PKey><![CDATA[{}]]></PKey></Field>")
seed("field_list", "written.xml", "<Table>" + FIELD.format("ID", "int", 4, "FALSE", "TRUE") +
     FIELD.format("名称", "varchar", 40, "TRUE", "FALSE") + "</Table>")
seed("field_list", "indented.xml", "<r>\n  <Field>\n    <a>n</a>\n    <b>float</b>\n    <c> -12x</c>\n"
     "    <d>true</d>\n    <e>TRUE</e>\n  </Field>\n</r>\n")
seed("field_list", "odd_children.xml", "<T><Field><a>x</a><b/><c>1</c><d/></Field><X><Field><a>]]]]><![CDATA[>"
     "</a><!-- c --><c>9</c><d>TRUE</d><e/></Field></X></T>")
seed("field_list", "doctype.xml", '<!DOCTYPE T [<!ENTITY e "x">]><T><Field><a>&e;</a><b/><c/><d/><e/></Field></T>')

# ---- tablink results: the fake data source's answers (see fuzz/tablink_results_fuzz.cpp) -------------
WORDS = ["TABLE_NAME", "TABLE_TYPE", "TABLE", "VIEW", "name", "varchar", "nvarchar(12)", "varchar(2147483648)",
         "character varying", "int", "-1", "2147483647", "2147483648", "adVarChar", "decimal(10,2)", "text"]
SQLSERVER, SQLITE, POSTGRESQL = 0, 1, 2
AD_VARCHAR, AD_VARWCHAR, AD_INTEGER = 0, 1, 3  # indices into the target's type table


def word(w):
    return bytes([WORDS.index(w)])


def raw_text(s, run=None):
    """A text of ASCII characters; `run` = (count byte: below 0xF0 count - 1, else (byte - 0xEF) * 4096;
    index of the awkward character) appends a run."""
    body = s.encode("ascii")
    n = len(body) + (1 if run else 0)
    return bytes([n]) + body + (bytes([0xF0, run[0], run[1]]) if run else b"")


def text(s, run=None):
    """A text where a word from WORDS could stand."""
    return b"\xff" + raw_text(s, run)


def fuzz_value(v):
    if v is None:
        return b"\x00"
    if isinstance(v, int):
        return b"\x02" + struct.pack(">I", v & 0xFFFFFFFF)
    if isinstance(v, float):
        return b"\x05" + struct.pack(">d", v)
    if isinstance(v, bytes):
        return b"\x09" + bytes([len(v)]) + v
    return b"\x10" + (word(v) if v in WORDS else text(v))


def fuzz_result(columns, rows, fail_at=0):
    """columns: (name, type index, defined size); rows: lists of values."""
    out = bytes([2 if fail_at else 3]) + (bytes([fail_at]) if fail_at else b"")
    out += bytes([len(columns), len(rows)])
    for name, kind, size in columns:
        out += (word(name) if name in WORDS else text(name)) + bytes([kind]) + struct.pack(">I", size & 0xFFFFFFFF)
    for row in rows:
        out += b"".join(fuzz_value(v) for v in row)
    return out


def op(number, name="name", database=None, args=b""):
    return word(name) + (word(database) if database in WORDS else text(database or "main")) + \
        bytes([1 if database else 0, number]) + args


three = [("name", AD_VARWCHAR, 40), ("varchar", AD_VARWCHAR, 40), ("int", AD_INTEGER, 4)]
seed("tablink_results", "sqlite_structure.bin", bytes([SQLITE]) + op(12) + fuzz_result(three, [
    ["a", "varchar(2147483648)", ""], ["b", "nvarchar(12)", ""], ["c", "int", ""]]))
seed("tablink_results", "sqlite_long_type.bin", bytes([SQLITE]) + op(12) + fuzz_result(three, [
    ["a", "varchar(5)", ""]]).replace(word("varchar(5)") if "varchar(5)" in WORDS else text("varchar(5)"),
                                      text("varchar", run=(0xF3, 0))))
seed("tablink_results", "sqlserver_structure.bin", bytes([SQLSERVER]) + op(12, database="TABLE") +
     fuzz_result(three, [["id", "56", "4"], ["title", "167", "2147483648"], ["max", "231", "-1"]]) +
     fuzz_result([("xtype", AD_VARWCHAR, 9), ("name", AD_VARWCHAR, 9)], [["56", "int"], ["167", "varchar"]]))
seed("tablink_results", "postgresql_structure.bin", bytes([POSTGRESQL]) + op(12, database="TABLE") +
     fuzz_result([("current_database", AD_VARWCHAR, 9)], [["TABLE"]]) +
     fuzz_result(three, [["a", "character varying", "2147483648"], ["b", "integer", None]]))
seed("tablink_results", "schema_tables.bin", bytes([SQLITE]) + op(17, args=b"\x00") + fuzz_result(
    [("TABLE_NAME", AD_VARWCHAR, 64), ("TABLE_TYPE", AD_VARWCHAR, 16)],
    [["t  ", "TABLE"], [None, "TABLE"], ["v", "VIEW"], ["u", 7]]))
seed("tablink_results", "values.bin", bytes([SQLITE]) + op(1) + fuzz_result(
    [("n", AD_INTEGER, 4), ("t", AD_VARWCHAR, 20), ("x", AD_VARWCHAR, 20)],
    [[1, " a ", None], [2, "b", 2.5], [3, "c", b"\x00\xff"]]) + op(5, args=b"\x01") + fuzz_result(
    [("n", AD_INTEGER, 4)], [[1], [2]], fail_at=4))
seed("tablink_results", "rows.bin", bytes([POSTGRESQL]) + op(9) + fuzz_result(
    [("a", AD_INTEGER, 4), ("b", AD_VARWCHAR, 9)], [[1, "x"], [2, None]]) + op(2, args=b"\x01\x05") +
    fuzz_result([("a", AD_INTEGER, 4)], [[0], [1], [2]]) + op(7) + fuzz_result(
    [("k", AD_VARWCHAR, 9), ("v", AD_VARWCHAR, 9)], [["a", "1"], ["a", "2"]]))
seed("tablink_results", "failures.bin", bytes([SQLSERVER]) + op(11) + b"\x00\x01" + raw_text("refused") + op(10) +
     b"\x01" + op(21, args=text("decimal(10,", run=(0xF3, 1))))
# ---- connection_mask -----------------------------------------------------------------------------
for i, text in enumerate([
        "Driver={PostgreSQL Unicode};Server=h;UID=u;PWD=s3cret",
        "DSN=tabpg; UID=odd; PWD={a;b}}c{=d}",
        "password=x;pwd=y; Pwd =z;PassWord={}",
        "PWD={never;closed",
        "Opt=\t{x;PWD=secret",
        "Opt= {x;PWD=y};UID=u",
        "Driver=SQLite3;Database=/tmp/PWD=x.db;;odd;PWD",
        "Provider=MSDASQL;PWD={a}tail;UID=\u65e5\u7167"]):
    seed("connection_mask", "seed%d.txt" % i, text)

# ---- tabhost_dispatch ----------------------------------------------------------------------------
# Bytes read by FuzzedDataProvider: the values from the front, the choices from the back.
for i, data in enumerate([
        b"\x00" * 64,
        bytes(range(256)),
        b"a\x01b'\xef\xbf\xbe]]>&#x41;" * 4 + bytes([7, 3, 0, 1, 2, 9, 4, 0, 1, 7, 0, 3]),
        "日照'; SELECT".encode("utf-8") * 8 + bytes([16, 2, 1, 0, 8, 3, 0, 1, 17, 0, 4, 2])]):
    seed("tabhost_dispatch", "seed%d.bin" % i, data)
# ---- command-line answers: call lines, the questions of FZASK answered in each form ------------------
seed("answers", "lisp_lines.scr", '(FZECHO 1 2.5 -3e2 "文字 \\"q\\"" nil)\n(fzecho)\n(FZECHO "a\\\\b" 32768 -32769)\n'
     '(NOSUCH 1)\n(FZECHO (nested))\n(FZECHO 1) (FZECHO 2)\n(FZECHO "open\n')
seed("answers", "ask_points.scr", "FZASK\n1,2\n@3,4\n@5<30\n10\n@2,2\n45\n90\n2.5\n7\nYes\nsome text\nword\n"
     "(FZASK)\nL\n1,2,3\n1e3,-2e-3\n0\n0,0\n-90\nA\n0\nthird\n\n\n")
seed("answers", "ask_refused.scr", "FZASK\nnot a point\n")
seed("answers", "ask_cancel.scr", "FZASK\n1,2\n@ESC\n(FZASK)\nRight\n@BREAK\n")
seed("answers", "ask_edges.scr", "FZASK\n1e308,1e308\n@1e308<1e308\n,\n-0\nnan\ninf\n-1\n99999999999\nMaybe\n"
     "\\;not a comment\n\\@at\n")

# ---- report templates: the bundled ones, and one with entries that lead outside the package ---------
for seed_name, name in (("generic.dotx", "通用日照分析报告模板.dotx"), ("tianjin.dotx", "天津日照分析报告模板.dotx")):
    seed("docx_template", seed_name, (TOP / "support" / name).read_bytes())
if True:
    import io
    import zipfile
    buf = io.BytesIO()
    with zipfile.ZipFile(TOP / "support" / "通用日照分析报告模板.dotx") as src, zipfile.ZipFile(buf, "w") as out:
        for info in src.infolist():
            out.writestr(info, src.read(info))
        for name in ("../../x", "/etc/x", "word\\..\\..\\y", "C:/z"):
            out.writestr(zipfile.ZipInfo(name), b"payload")
    seed("docx_template", "escaping_entries.dotx", buf.getvalue())

# ---- mepbridge property values: runs of (class, put/get, property id, value) --------------------------
def mep_call(cls, put, prop, kind=0, value=b""):
    return bytes([cls, 1 if put else 0, prop]) + (bytes([kind]) + value if put else b"")
def mep_text(s):
    units = s.encode("utf-16-be")
    return bytes([len(units) // 2]) + units
seed("mep_property", "gets.bin", b"".join(mep_call(c, False, p) for c in range(8) for p in (0x00, 0x01, 0x0c, 0x14, 0x1c)))
seed("mep_property", "puts.bin", b"".join([
    mep_call(0, True, 0x01, 3, (7).to_bytes(4, "big")),            # colour 7 as VT_I4
    mep_call(1, True, 0x09, 7, mep_text("图层")),                   # layer as a text
    mep_call(2, True, 0x02, 5, struct.pack(">d", 250.0)),          # print scale
    mep_call(3, True, 0x0c, 19, mep_text("abc")),                  # own property 1 as a text
    mep_call(4, True, 0x10, 5, struct.pack(">d", float("nan"))),
    mep_call(5, True, 0x14, 23, bytes([1]) + mep_text("12.5")),    # a text by reference
    mep_call(6, True, 0x18, 8, bytes([1])),
    mep_call(7, True, 0x1c, 1),
    mep_call(0, False, 0x1c),
]))

# ---- imaging kit: the first byte picks the format (fuzz/image_fuzz.cpp), the rest is the file ------
# No seed has an alpha channel in TIFF: the TIFF reader's handling of extra samples is mended apart.
from PIL import Image  # noqa: E402

IMAGE_FORMATS = ["jpg", "png", "tif", "gif", "jp2", "j2k", "pcx", "pnm", "ras", "tga", "bmp", "mng"]


def picture(mode, size=(16, 12)):
    im = Image.new("RGB", size)
    for y in range(size[1]):
        for x in range(size[0]):
            im.putpixel((x, y), (x * 16 % 256, y * 20 % 256, (x + y) * 8 % 256))
    if mode == "RGBA":
        im = im.convert("RGBA")
        im.putalpha(128)
        return im
    return im.convert(mode)


def image_bytes(im, fmt, **options):
    buf = io.BytesIO()
    im.save(buf, fmt, **options)
    return buf.getvalue()


def image_seed(name, fmt_index, data):
    seed("image", name, bytes([fmt_index]) + data)


image_seed("rgb.jpg", 0, image_bytes(picture("RGB"), "JPEG", quality=80))
image_seed("grey_progressive.jpg", 0, image_bytes(picture("L"), "JPEG", progressive=True))
image_seed("rgb.png", 1, image_bytes(picture("RGB"), "PNG"))
image_seed("rgba.png", 1, image_bytes(picture("RGBA"), "PNG"))
image_seed("palette.png", 1, image_bytes(picture("P"), "PNG"))
image_seed("grey16.png", 1, image_bytes(picture("L").convert("I").point(lambda v: v * 256), "PNG"))
image_seed("rgb.tif", 2, image_bytes(picture("RGB"), "TIFF"))
image_seed("rgb_lzw.tif", 2, image_bytes(picture("RGB"), "TIFF", compression="tiff_lzw"))
image_seed("grey_packbits.tif", 2, image_bytes(picture("L"), "TIFF", compression="packbits"))
image_seed("palette.gif", 3, image_bytes(picture("P"), "GIF"))
image_seed("rgb.jp2", 4, image_bytes(picture("RGB"), "JPEG2000", irreversible=False))
image_seed("rgb.j2k", 5, image_bytes(picture("RGB"), "JPEG2000", no_jp2=True))
image_seed("rgb.pcx", 6, image_bytes(picture("RGB"), "PCX"))
image_seed("palette.pcx", 6, image_bytes(picture("P"), "PCX"))
image_seed("rgb.ppm", 7, image_bytes(picture("RGB"), "PPM"))
image_seed("grey.pgm", 7, image_bytes(picture("L"), "PPM"))
image_seed("bits.pbm", 7, image_bytes(picture("1"), "PPM"))
image_seed("plain.ppm", 7, b"P3\n# plain\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n")
image_seed("plain.pbm", 7, b"P1\n3 2\n1 0 1\n0 1 0\n")
# Sun raster: magic, width, height, depth, length, type 1 (standard) or 2 (run-length), no map.
ras_pixels = bytes(b for i in range(4 * 3) for b in (i * 20, 255 - i * 20, 7))
image_seed("rgb.ras", 8, struct.pack(">8I", 0x59A66A95, 4, 3, 24, len(ras_pixels), 1, 0, 0) + ras_pixels)
image_seed("rle.ras", 8, struct.pack(">8I", 0x59A66A95, 8, 2, 8, 7, 2, 0, 0) + bytes([5, 0x80, 6, 9, 0x80, 0, 1]) +
           b"\x00" * 4)
image_seed("rgb.tga", 9, image_bytes(picture("RGB"), "TGA"))
image_seed("rle.tga", 9, image_bytes(picture("RGBA"), "TGA", compression="tga_rle"))
image_seed("palette.tga", 9, image_bytes(picture("P"), "TGA"))
image_seed("rgb.bmp", 10, image_bytes(picture("RGB"), "BMP"))
image_seed("palette.bmp", 10, image_bytes(picture("P"), "BMP"))

# ---- paintwork textures: kind (0 TGA, 1 BMP, 2 RAW), width-1, height-1, depth/8-1, the file ----------
seed("texture", "rgb.tga", bytes([0, 0, 0, 0]) + image_bytes(picture("RGB"), "TGA"))
seed("texture", "rgba_rle.tga", bytes([0, 0, 0, 0]) + image_bytes(picture("RGBA"), "TGA", compression="tga_rle"))
seed("texture", "rgb.bmp", bytes([1, 0, 0, 0]) + image_bytes(picture("RGB"), "BMP"))
seed("texture", "rgb.raw", bytes([2, 15, 11, 2]) + picture("RGB").tobytes())

# ---- material libraries: the standard one, a generated one with nested categories, cut short -------
std_library = (TOP / "support" / "砚衡标准材质.qzk").read_bytes()
if len(std_library) < 60 * 1024:
    seed("material_library", "standard.qzk", std_library)
with tempfile.TemporaryDirectory() as tmp:
    generated = pathlib.Path(tmp) / "g.qzk"
    subprocess.run([sys.executable, str(TOP / "paintwork" / "library" / "tools" / "make_std_library.py"), str(generated),
                    "--rows", "12", "--categories", "3"], check=True, stdout=subprocess.DEVNULL)
    g = generated.read_bytes()
    seed("material_library", "generated.qzk", g)
    seed("material_library", "cut_short.qzk", g[:len(g) - 100])

# ---- project files (.qpf) ------------------------------------------------------------------------
seed("project_file", "site.qpf", "QPF 1\n# number, height, plan\nfloor\t1\t3000\tF1.dwg\nfloor\t2\t3000\tF2.dwg\n"
     "floor\t3\t3000\tF2.dwg\n")
seed("project_file", "frames_bom_crlf.qpf", "\ufeffQPF 1\r\nfloor\t-1\t4000\tplans\\b1.dwg\r\n\r\n"
     "floor\t1\t3000.5\t上层.dwg\t100\t200\t-1000\t-1000\t20000\t15000\r\n")
seed("project_file", "outside.qpf", "QPF 1\nfloor\t1\t3000\t../F1.dwg\nfloor\t2\t1e300\t/etc/passwd\n")

# ---- floor tables (dBASE III, numbers as text) -----------------------------------------------------
floor_fields = [("FLOOR", "C", 8, 0), ("PLAN", "C", 200, 0), ("HEIGHT", "C", 24, 0), ("INFRAME", "L", 1, 0)]
floor_fields += [(n, "C", 24, 0) for n in ("BASEX", "BASEY", "X1", "Y1", "X2", "Y2")]


def floor_row(number, plan, height, frame=None, deleted=False):
    values = [str(number).ljust(8).encode(), plan.encode("gbk").ljust(200), str(height).ljust(24).encode(),
              b"T" if frame else b"F"]
    values += [str(v).ljust(24).encode() for v in (frame or ("", "", "", "", "", ""))]
    return (deleted, values)


seed("floor_table", "floors.dbf", dbf_table(0x03, floor_fields, [
    floor_row(1, "F1", 3000), floor_row(2, "上层.dwg", 3300, (10, 20, -5, -6, 7000.125, 8000)),
    floor_row(3, "上层.dwg", 3300, (10, 20, -5, -6, 7000.125, 8000)), floor_row(4, "gone", 1, deleted=True)]))
seed("floor_table", "words.dbf", dbf_table(0x03, floor_fields, [floor_row("one", "F1", "three")]))
