#pragma once
// The snapping point jig of the curtain-wall drawing: asks for one point (alone, with a rubber
// band from a base point, or as the opposite corner of a rectangle) while the cursor snaps to
// walls and axis curves and the glyph of the snap is drawn at it.
#include "insolar/reflection/wall_snap.h"

#include "platform/host/edjig.h"

class XOsPointEdJig : public AcEdJig {
public:
    /// What the jig asks for: a point without base, a point with a rubber band from BasePoint,
    /// or the opposite corner of a rectangle from BasePoint.
    enum { kPoint = 0, kRubberBand = 1, kRectangle = 2 };

    XOsPointEdJig() = default;
    ~XOsPointEdJig() override;
    XOsPointEdJig(const XOsPointEdJig&) = delete;
    XOsPointEdJig& operator=(const XOsPointEdJig&) = delete;

    /// Makes the marker entity and runs the drag (an exception out of it counts as cancelled).
    void DoDrag();
    /// The host code of the drag: 5100 a point, 5000 Enter, -5002 cancelled, -5005 a keyword,
    /// whose number (from 1) goes to `keyword` when given.
    int GetResult(int* keyword) const;

    DragStatus sampler() override;
    bool update() override;
    AcDbEntity* entity() const override;

    int Status = 0;
    const wchar_t* Prompt = nullptr;
    const wchar_t* Keywords = nullptr;
    XDbOsnapPoint* Marker = nullptr;
    TADSGePoint3d BasePoint;
    TADSGePoint3d CurPoint;
    int SnapKind = 0;
    int State = kPoint;
};

/// Runs `jig`'s drag for a point with `keywords` armed (null: none): 3D points, no negative or
/// zero answers, Enter taken. A drag that throws counts as cancelled.
AcEdJig::DragStatus RunPointDrag(AcEdJig& jig, const wchar_t* keywords);
/// The input status of a point drag's outcome: RTCAN, RTNONE, RTNORM, or RTKWORD with the
/// keyword's number in `keyword`.
int PointDragResult(int status, int* keyword);

/// Asks for a point, with a rubber band from `base` (three doubles) when given. On 5100 `point`
/// gets the (snapped) point and `onWall`, when given, whether it lies on a wall; with any other
/// code `point` stays. `keyword` gets the number of a typed keyword (-5005).
int DragOsnapPoint(const double* base, const wchar_t* prompt, double* point, const wchar_t* keywords = nullptr,
                   int* keyword = nullptr, int* onWall = nullptr);
/// Asks for the corner of a rectangle opposite `base`, the rectangle following the cursor along
/// the UCS axes; ORTHOMODE is 0 during the call and as it was afterwards. On 5100 `point` gets
/// the corner; otherwise it stays.
int DragRectCorner(const double* base, const wchar_t* prompt, double* point, const wchar_t* keywords = nullptr,
                   int* keyword = nullptr);

/// The state of the marker when the last point jig ended (for the scripts that drive it).
struct XOsnapDragReport {
    int SnapKind = 0;
    int MarkerBits = 0;
    int IsRect = 0;
    TADSGePoint3d Point;
    TADSGePoint3d Corner;
};
const XOsnapDragReport& LastOsnapDragReport();
