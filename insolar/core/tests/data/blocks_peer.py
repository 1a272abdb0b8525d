"""ezdxf side of the window-block tests: audits FILE and prints every INSERT of model space as
  insert NAME layer=L scale=(x,y,z) rot=DEG xdata=[...]
and each of its attributes as
  attrib TAG text=T layer=L height=H width=W rot=DEG wcs=(x,y,z) extrusion=(x,y,z)
with numbers rounded to 4 decimals; exits 1 on audit findings.
usage: blocks_peer.py FILE.dxf"""
import sys

import ezdxf


def r(v):
    return round(v, 4) + 0.0


def vec(v):
    return "(%g,%g,%g)" % (r(v[0]), r(v[1]), r(v[2]))


doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for entry in auditor.errors + auditor.fixes:
    print("audit:", entry.message)
for ins in doc.modelspace().query("INSERT"):
    xd = ["%d=%s" % (t.code, t.value) for t in ins.get_xdata("_INSOLAR")] if ins.has_xdata("_INSOLAR") else []
    print("insert %s layer=%s scale=(%g,%g,%g) rot=%g xdata=[%s]" % (
        ins.dxf.name, ins.dxf.layer, r(ins.dxf.xscale), r(ins.dxf.yscale), r(ins.dxf.zscale),
        r(ins.dxf.rotation), ";".join(xd)))
    for a in ins.attribs:
        wcs = a.ocs().to_wcs(a.dxf.insert)
        print("attrib %s text=%s layer=%s height=%g width=%g rot=%g wcs=%s extrusion=%s" % (
            a.dxf.tag, a.dxf.text, a.dxf.layer, r(a.dxf.height), r(a.dxf.width), r(a.dxf.rotation),
            vec(wcs), vec(a.dxf.extrusion)))
sys.exit(1 if auditor.errors or auditor.fixes else 0)
