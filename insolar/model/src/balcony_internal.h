#pragma once
// What the balcony command, its panel and its jigs share: the making of balcony entities with the
// panel's values, the outline helpers, and the jigs that drag rectangles and draw paths.
#include "nexcore/ge_poly.h"
#include "nexcore/symb_jig.h"

#include "platform/host/edjig.h"

#include <memory>
#include <vector>

class AcDbPolyline;
class CSunBalconyDlg;
class TDbBalcony;
class TEntitySet;

/// Balconies along an existing line, arc or polyline `curve` with the panel's values: an open
/// outline is closed along a wall when the user agrees, the edges along walls are picked (Enter
/// ends, a cancel drops the curve) and the curve gives way to the balconies. An entity without an
/// outline says "\n无效的选择!".
void MakeBalconiesAlongCurve(CSunBalconyDlg* panel, TEntitySet& curve);

namespace insolar::model {

/// Runs `outline` (closed) the other way while its first node stays first: the closing edge becomes
/// edge 0.
void reverse_keeping_first(QVGePoly2D& outline);

/// A new balcony (not in the drawing) on `outline` at `elevation` with the panel's rail height, rail
/// width 0, no slab or girder thickness, the ground layer as its layer reference and the balcony
/// layer as its own.
std::unique_ptr<TDbBalcony> new_balcony(const QVGePoly2D& outline, double elevation);
/// A new balcony like `b` (outline, rails, thicknesses, layers) at `elevation`.
std::unique_ptr<TDbBalcony> copy_balcony(const TDbBalcony& b, double elevation);
/// Adds `b` to model space (closed); the drawing owns it then. False (the balcony stays the caller's)
/// when the drawing refuses it.
bool add_balcony(std::unique_ptr<TDbBalcony>& b);

/// The rectangle of a wall line from `start` to `end` and `projection` to its side `flip` (1 right,
/// 0 left), counter-clockwise from `start`: wall, end side, outer, start side (flip 0) or start
/// side, outer, end side, wall (flip 1).
QVGePoly2D rect_outline(const AcGePoint3d& start, const AcGePoint3d& end, double projection, int flip);
/// Rails of a rectangular balcony of `kind` (0 凹阳台, 1 矩形三面阳台, 2 阴角阳台): never on the wall
/// edge; on the outer edge, and for kind 1 both sides, for kind 2 the side at the end point.
void set_rect_rails(TDbBalcony& b, int kind, int flip);

/// Drags a rectangular balcony from a start point along a wall line; F flips it to the other side.
class RectBalconyJig : public AcEdJig {
public:
    RectBalconyJig(const AcGePoint3d& start, CSunBalconyDlg* panel);
    ~RectBalconyJig() override;
    DragStatus sampler() override;
    bool update() override;
    AcDbEntity* entity() const override;

    /// The drag: RTNORM when an end point was given (the balcony is ready, take it with Release),
    /// RTCAN for anything else. F toggles the flip side (kept for later drags) and drags again.
    int DoDrag();
    std::unique_ptr<TDbBalcony> Release();

private:
    AcGePoint3d start_, end_;
    CSunBalconyDlg* panel_;
    std::unique_ptr<TDbBalcony> balcony_;
};

/// Draws a path polyline: plain (0), an arc through a point for the last segment (3) or an arc of a
/// radius (4), with a rubber band from the polyline's last vertex.
class TPolyEdJig2 : public TSymbEdJig {
public:
    TPolyEdJig2(AcDbPolyline* pline, int mode);
    int DoIt(int* keyword = nullptr) override;
    DragStatus sampler() override;
    bool update() override;
    AcDbEntity* entity() const override;
    AcDbDimDataPtrArray* dimData(double dimScale) override;
    Acad::ErrorStatus setDimValue(const AcDbDimData* dimData, double dimValue) override;

protected:
    DragStatus AcquirePickPoint(AcGePoint3d& point) override;

private:
    AcDbPolyline* pline_;
    int mode_;
    AcGePoint3d reference_;
};

/// The path-drawing dialogue from `start` (WCS): RTNORM with `outline` (open) filled, or RTERROR
/// when cancelled or the path has fewer than two vertices.
int DrawBalconyPath(const AcGePoint3d& start, QVGePoly2D& outline);

}  // namespace insolar::model
