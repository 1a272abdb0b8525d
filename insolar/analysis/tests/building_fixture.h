#pragma once
// The drawing the building-data tests start from, made by ezdxf.
#include "cadhost_run.h"

namespace insolar_test {

// Four building outlines 10 m square, 20 m apart along x, with the building data noted, and two
// windows: "3-2" named "a", "1-1" named "A".
inline const char* kFixture = R"(
doc = ezdxf.new("R2010")
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
doc.layers.add("SUN_WINDOW")
msp = doc.modelspace()
data = [None, [(1000, "A"), (1000, "G1")], [(1070, 5)], [(1000, "N")]]
for i, xdata in enumerate(data):
    x = i * 20000
    p = msp.add_lwpolyline([(x, 0), (x + 10000, 0), (x + 10000, 10000), (x, 10000)], close=True,
                           dxfattribs={"layer": "SUN_BUILD", "thickness": 9000})
    if xdata:
        p.set_xdata("_INSOLAR", xdata)
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
for x, label, number, name in ((80000, "3-2", "2", "a"), (90000, "1-1", "1", "A")):
    ref = msp.add_blockref("_SUNWD", (x, 0), dxfattribs={"layer": "SUN_WINDOW", "xscale": 1500, "yscale": 200,
                                                          "zscale": 1500})
    ref.add_attrib("FW", label, (x, 0))
    ref.add_attrib("W", number, (x, 0))
    ref.set_xdata("_INSOLAR", [(1000, name)])
doc.saveas("site.dxf")
)";

inline std::string xdata_of(const std::vector<std::string>& lines, size_t i) {
    if (i >= lines.size()) return "missing";
    auto at = lines[i].find(" xdata=");
    return at == std::string::npos ? "" : lines[i].substr(at + 7);
}

inline fs::path fixture(const std::string& name) {
    fs::path dir = fresh_dir("analysis", name);
    python(dir, kFixture);
    return dir;
}

}  // namespace insolar_test
