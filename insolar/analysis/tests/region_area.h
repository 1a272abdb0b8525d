// Python shared by the tests that read REGION entities back with ezdxf.
#pragma once

namespace insolar_test {

/// Defines region_area(region): the area of a REGION entity from ezdxf's ACIS reader, the largest
/// loop of each face its outline and the others its holes.
inline constexpr const char* kRegionAreaPy = R"(
from ezdxf.acis import api as acis
from shapely.geometry import Polygon

def region_area(region):
    total = 0
    for body in acis.load_dxf(region):
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    rings = []
                    for loop in face.loops():
                        ring = []
                        for co in loop.coedges():
                            v = co.edge.end_vertex if co.sense else co.edge.start_vertex
                            ring.append((v.point.location.x, v.point.location.y))
                        rings.append(Polygon(ring))
                    rings.sort(key=lambda r: -r.area)
                    total += rings[0].area - sum(r.area for r in rings[1:])
    return total
)";

}  // namespace insolar_test
