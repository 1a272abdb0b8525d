"""ezdxf side of the extended-data tests.
usage: xdata_peer.py dump FILE.dxf   audits FILE and prints, per TEXT of model space, its text and
                                      its _INSOLAR items as code=value (exit 1 on audit findings)
       xdata_peer.py make FILE.dxf   writes TEXT entities carrying building-model data"""
import sys

import ezdxf

APP = "_INSOLAR"


def dump(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for entry in auditor.errors + auditor.fixes:
        print("audit:", entry.message)
    print("appid", APP in doc.appids)
    for e in doc.modelspace().query("TEXT"):
        items = []
        if e.has_xdata(APP):
            items = ["%d=%s" % (t.code, t.value) for t in e.get_xdata(APP)]
        others = sorted(a for a in (e.xdata.data.keys() if e.xdata else []) if a != APP)
        print("%s|%s|%s" % (e.dxf.text, ";".join(items), ",".join(others)))
    return 1 if auditor.errors or auditor.fixes else 0


def make(path):
    doc = ezdxf.new("R2010")
    doc.appids.new(APP)
    msp = doc.modelspace()
    cases = [
        ("both", [(1000, "1号楼"), (1000, "A组"), (1070, 3), (1000, "x"), (1000, "y")]),
        ("name-only", [(1000, "a座")]),
        ("number-first", [(1070, 7), (1000, "late")]),
        ("group-number", [(1000, "B"), (1070, 2), (1000, "G")]),
        ("none", None),
    ]
    for text, items in cases:
        t = msp.add_text(text)
        if items is not None:
            t.set_xdata(APP, items)
    doc.saveas(path)
    return 0


if __name__ == "__main__":
    sys.exit({"dump": dump, "make": make}[sys.argv[1]](sys.argv[2]))
