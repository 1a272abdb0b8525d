#pragma once
// A box-shaped building for the tests of models and shading: a rectangle in plan standing on an
// elevation with a height.
#include "insolar/core/sun_building.h"

namespace model_test {

/// The building over (x0, y0)-(x1, y1) from `elevation` up by `height` (the caller owns it).
inline TSunBuilding* box_building(double x0, double y0, double x1, double y1, double elevation, double height) {
    auto* b = new TSunBuilding();
    TADSGePoint3d pts[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    b->Outline.Make(pts, 4, 1);
    b->Elevation = elevation;
    b->Height = height;
    b->UpdateExtents();
    return b;
}

}  // namespace model_test
