#pragma once
// Fixtures of the sunlight tests of this module: a box building and the sun's position by the
// standard formulas, written here independently of the engine.
#include "insolar/core/sun_building.h"
#include "sun_formulas.h"

namespace analysis_test {

/// A closed rectangular building from (x0, y0) to (x1, y1), base `base`, height `height`.
inline TSunBuilding* box_building(double x0, double y0, double x1, double y1, double base, double height) {
    auto* b = new TSunBuilding;
    b->Outline.SetFlag(1);
    b->Outline.AppendNode(TADSGePoint3d(x0, y0, 0));
    b->Outline.AppendNode(TADSGePoint3d(x1, y0, 0));
    b->Outline.AppendNode(TADSGePoint3d(x1, y1, 0));
    b->Outline.AppendNode(TADSGePoint3d(x0, y1, 0));
    b->Elevation = base;
    b->Height = height;
    b->UpdateExtents();
    return b;
}

}  // namespace analysis_test
