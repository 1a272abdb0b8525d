// Python shared by the equal-hour tests: the closed-form sun, the step loop that times a point with
// it, and the area of REGION entities read back with ezdxf.
#pragma once

namespace insolar_test {

/// The sun of the standard formulas (Beijing at 39.9042° as the dialog's place list has it, winter
/// solstice, 9:00 to 15:00): sun(minute) is the altitude and the azimuth from the south, west
/// positive, in radians.
inline constexpr const char* kSunPy = R"(
import math
LAT, DECL, START, END = 39.9042, -23.45, 540, 900
def sun(minute):
    w, phi, d = math.radians(15 * (minute / 60 - 12)), math.radians(LAT), math.radians(DECL)
    h = math.asin(math.sin(phi) * math.sin(d) + math.cos(phi) * math.cos(d) * math.cos(w))
    sa = math.cos(d) * math.sin(w) / math.cos(h)
    ca = (math.sin(h) * math.sin(phi) - math.sin(d)) / (math.cos(h) * math.cos(phi))
    return h, math.atan2(sa, ca)
)";

/// The step loop over the script's own step_shadows(minute) (None when the sun is down):
/// lit_periods(p, step) are the lit periods of point p, each lit step standing for half a step on
/// either side.
inline constexpr const char* kStepLoopPy = R"(
def steps(step):
    t = START
    while t - END <= 0.001:
        yield t
        t += step
def lit_periods(p, step):
    runs, run = [], None
    for t in steps(step):
        sh = step_shadows(t)
        if sh is None or any(s.contains(p) for s in sh):
            run = None
            continue
        lo, hi = max(t - step / 2, START), min(t + step / 2, END)
        if run is not None and abs(run[1] - lo) < 1e-9:
            run[1] = hi
        else:
            run = [lo, hi]
            runs.append(run)
    return runs
)";

/// Defines region_area(region): the area of a REGION entity from ezdxf's ACIS reader, the largest
/// loop of each face its outline and the others its holes.
inline constexpr const char* kRegionAreaPy = R"(
from ezdxf.acis import api as acis
from shapely.geometry import Polygon

def region_faces(region):
    """Per face of a REGION entity, its loops as lists of (x, y) vertices."""
    faces = []
    for body in acis.load_dxf(region):
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    loops = []
                    for loop in face.loops():
                        ring = []
                        for co in loop.coedges():
                            v = co.edge.end_vertex if co.sense else co.edge.start_vertex
                            ring.append((v.point.location.x, v.point.location.y))
                        loops.append(ring)
                    faces.append(loops)
    return faces

def region_area(region):
    total = 0
    for loops in region_faces(region):
        rings = sorted((Polygon(r) for r in loops), key=lambda r: -r.area)
        total += rings[0].area - sum(r.area for r in rings[1:])
    return total
)";

}  // namespace insolar_test
