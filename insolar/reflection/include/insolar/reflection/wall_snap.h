#pragma once
// Snapping of the curtain-wall jigs: near the cursor they look for a wall end, a crossing of two
// axis curves (lines, arcs and circles on the axis layer), the nearest point of a wall or an axis
// curve, or the foot of the perpendicular from the segment's base point, and show the kind of
// snap as a small glyph drawn per viewport. Also the test whether a point lies on a wall and two
// picking helpers.
#include "nexcore/ge_curve.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"
#include "nexcore/wcstring.h"

#include "platform/host/dbmain.h"

class AcGiViewportDraw;

/// Automatic snapping and its glyphs: on while 1 (the drawing panel toggles it).
extern int g_bWallAutoSnap;

/// Snap kinds (FindWallSnapPoint) and the object-snap bits of their glyphs (SnapKindToMarker).
enum WallSnapKind {
    kSnapNone = 0,
    kSnapWallEnd = 1,          // end of a wall's base curve: square (bits 1)
    kSnapAxisCross = 2,        // crossing of two axis curves: cross (bits 32)
    kSnapWallNearest = 3,      // nearest point of a wall: hourglass (bits 512)
    kSnapAxisNearest = 4,      // nearest point of an axis curve: hourglass (bits 512)
    kSnapWallPerp = 5,         // foot of the perpendicular on a wall: perpendicular sign (bits 128)
    kSnapAxisPerp = 6,         // foot of the perpendicular on an axis curve (bits 128)
};

/// A selection set of curves with optional restrictions for SelectInWindow: an empty list does
/// not restrict.
class XCurvePickSet : public TPickEntSet {
public:
    XCurvePickSet() : TPickEntSet(2) {}
    ~XCurvePickSet();

    /// Adds every visible curve of model space on a layer that is neither off nor frozen (and
    /// named in LayerNames), of a kind named in DxfNames, whose closest point to the centre of
    /// the rectangle `a`-`b` lies strictly inside that rectangle. 5100 when one or more were
    /// added, 5000 when none, -5001 when model space does not open.
    int SelectInWindow(const TADSGePoint3d& a, const TADSGePoint3d& b);

    TWCStringList LayerNames;
    TWCStringList DxfNames;
};

/// Snaps `point` (world) near the cursor: the pick box (VskExport::GetApertureWcs) around it is
/// searched for a wall end (kind 1), else a crossing of axis curves (2), else the nearest point of
/// a wall (3, or 5 at the perpendicular foot from `base` when the cursor's direction from `base`
/// lies within 5 degrees of the foot's), else of an axis curve (4 or 6). The point moves to the
/// snap; with kind 0 it stays. A pick box below 1e-6 drawing units disables snapping.
int FindWallSnapPoint(TADSGePoint3d& point, const TADSGePoint3d* base);
/// The wall end (start and end of each wall's base curve, at the height of `point`) inside `box`
/// nearest `point`: the point moves there and the answer is true.
bool SnapWallEndPoint(const TPickEntSet& walls, const QVGeRectAngle& box, TADSGePoint3d& point);
/// The crossing of two of the curves nearest `point` (both curves bounded), among those inside
/// `box` when one is given: the point moves there and the answer is true. False with fewer than
/// two curves or no such crossing. (Curves that reach into the pick box may cross far away; the
/// search passes its box so that the cursor never jumps out of it.)
bool SnapCurveIntersection(const TPickEntSet& curves, TADSGePoint3d& point, const QVGeRectAngle* box = nullptr);
/// The nearest-mode snap point of the entities nearest `point` (at its height): the point moves
/// there, `entity` names whose it is, and the answer is true.
bool SnapNearestPoint(const TPickEntSet& set, TADSGePoint3d& point, AcDbObjectId& entity);

/// The glyph bits of a snap kind (0 for unknown kinds).
int SnapKindToMarker(int kind);
/// Draws the glyph `bits` (1 square, 32 cross, 128 perpendicular sign, 512 hourglass; others
/// nothing) centred on `point`: a square 16 / n drawing units wide, n being the diagonal of the
/// pixels in a drawing-unit square there, turned with the current UCS's x axis, in colour 2,
/// every stroke drawn twice, 1 / n to either side.
void DrawOsnapMarker(AcGiViewportDraw* vd, const TADSGePoint3d& point, int bits);

/// True when `point` lies on the base curve (ends included) of a wall or curtain wall of the
/// drawing.
bool IsPointOnWall(const TADSGePoint3d& point);
/// A visible wall of model space on a shown layer whose body (widened by 10 x _DIST_SNAP on
/// either side) holds `point` beside the inside of its base curve; the null id when none.
AcDbObjectId FindWallAtPoint(const TADSGePoint3d& point);

/// The entity a point jig shows: the glyph at the (snapped) cursor and, when asked, the
/// rectangle from Corner to Point along the UCS axes. It draws per viewport only and never joins
/// a drawing; it has no run-time class of its own.
class XDbOsnapPoint : public AcDbEntity {
public:
    XDbOsnapPoint() = default;
    ~XDbOsnapPoint() override;

    TADSGePoint3d Point;
    int MarkerBits = 0;
    int IsRect = 0;
    TADSGePoint3d Corner;

protected:
    bool subWorldDraw(AcGiWorldDraw* wd) override;
    void subViewportDraw(AcGiViewportDraw* vd) override;
};

/// The preview wall of the wall jig with the glyph of its snap. It answers as a TDbWall, draws
/// per viewport only and never joins a drawing.
class TDbWallOsnapPoint : public TDbWall {
public:
    TDbWallOsnapPoint() = default;
    ~TDbWallOsnapPoint() override;

    TADSGePoint3d MarkerPoint;
    int MarkerBits = 0;

protected:
    bool subWorldDraw(AcGiWorldDraw* wd) override;
    void subViewportDraw(AcGiViewportDraw* vd) override;
};
