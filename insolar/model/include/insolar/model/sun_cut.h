#pragma once
// Cutting slab buildings down to sloping surfaces: the faces of sun cutters and of light cones
// (3D faces). Each building is lowered to a margin below the lowest surface point found over its
// outline, optionally after being divided into square cells that are lowered one by one.
#include "nexcore/ge_poly.h"

#include "platform/host/dbid.h"

#include <vector>

class TShadowSource;
class QVGe3DFace;

namespace insolar::model {

/// Bits of a collected face's flag: edge i (corner i to the next) is invisible. Crossings are
/// only found on visible edges.
constexpr int kHiddenEdge0 = 1;

/// Appends to `faces` the 3D faces of the entity `id` (a cutter's surface, a 3D face itself)
/// whose normal is not horizontal, with their edge visibility; the count appended.
int CollectCutterFaces(AcDbObjectId id, TShadowSource& faces);

/// The faces prepared for the height search: corners made better (QVGe3DFace::MakeBetter), plan
/// polygons and plan boxes, made once for many edges. With `boxFilter` a face is looked at only
/// when its plan box meets the edge's; the results are the same either way.
class TCutSurface {
public:
    explicit TCutSurface(const TShadowSource& faces, bool boxFilter = true);
    ~TCutSurface();
    TCutSurface(const TCutSurface&) = delete;
    TCutSurface& operator=(const TCutSurface&) = delete;
    bool EndHeights(const TADSGePoint3d& a, const TADSGePoint3d& b, TADSGePoint3d& atStart, TADSGePoint3d& atEnd) const;
    void SectionPoints(const TADSGePoint3d& a, const TADSGePoint3d& b, std::vector<TADSGePoint3d>& points) const;
    bool LowestHeight(const QVGePoly2D& outline, double base, double& height) const;

private:
    struct Face;
    std::vector<Face> faces_;
    bool boxFilter_;
};

/// The surface points straight above the ends `a` and `b` of a plan edge. A point that lies on
/// no face takes the height of the other; false when neither lies on one.
bool GetEndHeights(const TShadowSource& faces, const TADSGePoint3d& a, const TADSGePoint3d& b,
                   TADSGePoint3d& atStart, TADSGePoint3d& atEnd);

/// Appends the points where the vertical plane through the plan edge a-b, within the edge,
/// crosses a visible face edge.
void GetSectionPoints(const TShadowSource& faces, const TADSGePoint3d& a, const TADSGePoint3d& b,
                      std::vector<TADSGePoint3d>& points);

/// The lowest surface height found along the outline's edges (end points and crossings), less
/// `base`, into `height`. False when nothing is found or the surface lies below `base`.
/// `height` goes in as the starting value, which counts until the first height is found.
bool GetLowestSurfaceHeight(const QVGePoly2D& outline, double base, double& height, const TShadowSource& faces);

/// The margin kept between a building's top and the surface above it: 300 mm.
constexpr double kCutMargin = 300;

/// The new thickness of a building under a surface `height` above its base (drawing units), with
/// the margin `margin`: the height less the margin when that is lower than `thickness` and above
/// zero. `thickness` is returned unchanged otherwise; `tooLow` tells the case of a surface too
/// close to the base.
double CutThickness(double thickness, double height, double margin, bool& tooLow);

}  // namespace insolar::model

/// Lowers the selected slab buildings to 300 mm below the selected cutters and light-cone faces,
/// optionally dividing them into grid cells first.
void TSunCut();
