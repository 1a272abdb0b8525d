// The snapping point jig and its two wrappers.
#include "insolar/reflection/osnap_point_jig.h"

#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/acstatus.h"
#include "platform/host/resbuf.h"

namespace {
// A function-local static, so the report exists from its first use and outlives every jig that
// writes into it.
XOsnapDragReport& last_report() {
    static XOsnapDragReport report;
    return report;
}
}  // namespace

const XOsnapDragReport& LastOsnapDragReport() { return last_report(); }

// Copies the marker's snap kind, bits, rectangle flag, point and corner into the shared report
// before deleting it, so LastOsnapDragReport still shows the last drag after the jig is gone; a
// jig that never ran DoDrag has no marker and leaves the report as it was.
XOsPointEdJig::~XOsPointEdJig() {
    if (Marker) {
        XOsnapDragReport& r = last_report();
        r.SnapKind = SnapKind;
        r.MarkerBits = Marker->MarkerBits;
        r.IsRect = Marker->IsRect;
        r.Point = Marker->Point;
        r.Corner = Marker->Corner;
    }
    delete Marker;
}

// With keywords the drag is bracketed by InitGetBegin and InitLocalMsg(0), and InitLocalMsg(0)
// also runs when drag() throws, which is then reported as kCancel.
AcEdJig::DragStatus RunPointDrag(AcEdJig& jig, const wchar_t* keywords) {
    // The host reads the controls and keywords when the drag starts as well as in the sampler.
    jig.setUserInputControls(AcEdJig::UserInputControls(AcEdJig::kAccept3dCoordinates | AcEdJig::kNoNegativeResponseAccepted |
                                                        AcEdJig::kNoZeroResponseAccepted | AcEdJig::kNullResponseAccepted));
    jig.setKeywordList(keywords);
    try {
        // Without keywords there is no InitGetBegin to undo, so the drag runs bare.
        if (!keywords) return jig.drag();
        VskExport::InitGetBegin(-1, keywords);
        const AcEdJig::DragStatus status = jig.drag();
        VskExport::InitLocalMsg(0);
        return status;
    } catch (...) {
        VskExport::InitLocalMsg(0);
        return AcEdJig::kCancel;
    }
}

// Cancel and null are tested first so they never fall into the later ranges; any other status at
// or below zero counts as RTNORM, and a positive one is a keyword number written to *keyword when
// given.
int PointDragResult(int status, int* keyword) {
    if (status == AcEdJig::kCancel) return RTCAN;
    if (status == AcEdJig::kNull) return RTNONE;
    if (status <= 0) return RTNORM;
    if (keyword) *keyword = status;
    return RTKWORD;
}

void XOsPointEdJig::DoDrag() {
    // The old marker is deleted first so a second DoDrag does not leak it; the new one is filled
    // from the same fields update() refreshes, and it is what entity() hands to the drag.
    delete Marker;
    Marker = new XDbOsnapPoint();
    Marker->MarkerBits = SnapKindToMarker(SnapKind);
    Marker->Point = CurPoint;
    Marker->IsRect = State == kRectangle ? 1 : 0;
    Marker->Corner = BasePoint;

    // The prompt goes in as the argument of a %ls format, so a percent sign in it is shown as
    // text.
    setDispPrompt(Prompt ? L"%ls" : nullptr, Prompt);
    if (State == kRectangle) setSpecialCursorType(kNoSpecialCursor);
    // Kept for GetResult, which maps it to an RT code.
    Status = RunPointDrag(*this, Keywords);
}

int XOsPointEdJig::GetResult(int* keyword) const { return PointDragResult(Status, keyword); }

AcEdJig::DragStatus XOsPointEdJig::sampler() {
    setUserInputControls(UserInputControls(kAccept3dCoordinates | kNoNegativeResponseAccepted |
                                           kNoZeroResponseAccepted | kNullResponseAccepted));
    if (Keywords) setKeywordList(Keywords);
    AcGePoint3d p;
    DragStatus st;
    // Rectangle and rubber-band modes read the point against BasePoint; point mode reads it free.
    if (State == kRectangle) {
        setSpecialCursorType(kNoSpecialCursor);
        st = acquirePoint(p, BasePoint);
    } else if (State == kRubberBand) {
        st = acquirePoint(p, BasePoint);
    } else {
        st = acquirePoint(p);
    }
    // Keywords, cancel and null go straight back to the drag.
    if (st != kNormal) return st;
    TADSGePoint3d point(p);
    // With wall auto snap off SnapKind is 0; otherwise FindWallSnapPoint works on the point, given
    // the base point except in point mode.
    SnapKind = g_bWallAutoSnap ? FindWallSnapPoint(point, State == kPoint ? nullptr : &BasePoint) : 0;
    // A move of no more than _DIST_SNAP returns kNoChange and keeps CurPoint, so small jitter does
    // not count as a new position.
    if (point.Distance(CurPoint) > VskGeLib::_DIST_SNAP) {
        CurPoint = point;
        return kNormal;
    }
    return kNoChange;
}

bool XOsPointEdJig::update() {
    // Nothing changes without a marker or when the marker already sits on CurPoint; true is
    // returned in every case.
    if (!Marker || Marker->Point.isEqualTo(CurPoint)) return true;
    Marker->Point = CurPoint;
    Marker->MarkerBits = SnapKindToMarker(SnapKind);
    Marker->IsRect = State == kRectangle ? 1 : 0;
    Marker->Corner = BasePoint;
    return true;
}

AcDbEntity* XOsPointEdJig::entity() const { return Marker; }

// A base point selects rubber-band mode, none selects point mode; point is read as the start
// position and written back, with onWall set, only on RTNORM.
int DragOsnapPoint(const double* base, const wchar_t* prompt, double* point, const wchar_t* keywords, int* keyword,
                   int* onWall) {
    XOsPointEdJig jig;
    jig.Prompt = prompt;
    jig.Keywords = keywords;
    jig.State = base ? XOsPointEdJig::kRubberBand : XOsPointEdJig::kPoint;
    if (base) jig.BasePoint = TADSGePoint3d(base[0], base[1], base[2]);
    if (point) jig.CurPoint = TADSGePoint3d(point[0], point[1], point[2]);
    jig.DoDrag();
    const int rc = jig.GetResult(keyword);
    if (rc == RTNORM && point) {
        point[0] = jig.CurPoint.x;
        point[1] = jig.CurPoint.y;
        point[2] = jig.CurPoint.z;
        if (onWall) *onWall = IsPointOnWall(jig.CurPoint) ? 1 : 0;
    }
    return rc;
}

int DragRectCorner(const double* base, const wchar_t* prompt, double* point, const wchar_t* keywords, int* keyword) {
    // Declared before the jig, so ORTHOMODE is 0 for the whole drag and the jig is destroyed,
    // writing its report, before this guard.
    TPushAcadVar<int, 0> ortho(L"ORTHOMODE", 0);
    XOsPointEdJig jig;
    jig.Prompt = prompt;
    jig.Keywords = keywords;
    jig.State = XOsPointEdJig::kRectangle;
    if (base) jig.BasePoint = TADSGePoint3d(base[0], base[1], base[2]);
    if (point) jig.CurPoint = TADSGePoint3d(point[0], point[1], point[2]);
    jig.DoDrag();
    const int rc = jig.GetResult(keyword);
    if (rc == RTNORM && point) {
        point[0] = jig.CurPoint.x;
        point[1] = jig.CurPoint.y;
        point[2] = jig.CurPoint.z;
    }
    return rc;
}
