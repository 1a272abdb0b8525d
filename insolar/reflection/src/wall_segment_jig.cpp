// The wall segment jig of curtain-wall drawing and its four wrappers.
#include "insolar/reflection/wall_segment_jig.h"

#include "insolar/reflection/osnap_point_jig.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/acstatus.h"

#include <cmath>
#include <utility>

namespace {
// These grip-dimension kinds are passed to the dims made in CreateGripDims.
constexpr unsigned kResultantLength = 0x20, kResultantAngle = 0x80, kRadius = 0x200;
// UpdateEntity combines this flag with TWallData::kReversed when it sets the preview's wall flag.
constexpr std::int32_t kPreviewWallFlag = 0x800;   // a glass wall

/// The arc through three points as a curve segment running counter-clockwise; false when the
/// points make none.
bool three_point_arc(const TADSGePoint3d& a, const TADSGePoint3d& m, const TADSGePoint3d& b, QVGeCurveSegment& out) {
    QVGeArc arc;
    if (!arc.SetFrom3Points(a, m, b)) return false;
    // The segment keeps the arc's own start, which may be `a` or `b`. That is why UpdateEntity
    // checks which point the curve starts at.
    out = QVGeCurveSegment(arc.StartPoint(), arc.EndPoint(), arc.IncludedAngle());
    return true;
}
}  // namespace

double XDrawWallEdJig::HalfWindowThickness() {
    double t = TSunConfig::SunWinThick;
    // A zero, negative, NaN or infinite setting falls back to 200. For example, 200 in a metre
    // drawing gives 200 × 0.001 / 2 = 0.1 on each side.
    if (!(t > 0) || !std::isfinite(t)) t = 200;
    // The thickness is configured in millimetres: a metre drawing takes it times 0.001.
    return t * (DocGetCurMeterUnitDraw() ? 0.001 : 1.0) / 2;
}

// The jig owns PreviewWall; DoDrag replaces it and the destructor frees it.
XDrawWallEdJig::~XDrawWallEdJig() { delete PreviewWall; }

// Curve returns null until DoDrag has made a preview. The grip handlers rely on this null.
const QVGeCurveSegment* XDrawWallEdJig::Curve() const { return PreviewWall ? &PreviewWall->GetBaseCurve() : nullptr; }

void XDrawWallEdJig::SetCurve(const QVGeCurveSegment& curve) {
    if (PreviewWall) PreviewWall->SetBaseCurve(curve);
}

void XDrawWallEdJig::DoDrag() {
    // Each DoDrag starts from a new straight preview from StartPoint to EndPoint. A repeated drag,
    // as in DragArcThroughPoint's loop, therefore carries nothing over from the last one.
    delete PreviewWall;
    PreviewWall = new TDbWallOsnapPoint();
    PreviewWall->SetBaseCurve(QVGeCurveSegment(StartPoint, EndPoint));
    const double half = HalfWindowThickness();
    PreviewWall->SetWidth(0, half);
    PreviewWall->SetWidth(1, half);
    PreviewWall->setLayer(PreviewWall->GetDefaultLayer(), /*doSubents=*/true, /*allowHiddenLayer=*/false);
    PreviewWall->SetUsageFlag(2);
    PreviewWall->MarkerBits = SnapKindToMarker(SnapKind);
    // The snap marker sits on the point being dragged: EndPoint in the end-point states, ArcPoint
    // while the arc's middle is dragged.
    if (State == kNextPoint || State == kArcEndPoint) PreviewWall->MarkerPoint = EndPoint;
    else if (State == kArcPoint) PreviewWall->MarkerPoint = ArcPoint;

    // The prompt is passed as an argument to "%ls", so a '%' in its text is printed as it is and
    // not read as a format.
    setDispPrompt(Prompt ? L"%ls" : nullptr, Prompt);
    // The drag's status is kept, and GetResult later turns it into a result code and keyword.
    Status = RunPointDrag(*this, Keywords);
}

int XDrawWallEdJig::GetResult(int* keyword) const { return PointDragResult(Status, keyword); }

AcEdJig::DragStatus XDrawWallEdJig::sampler() {
    setUserInputControls(UserInputControls(kAccept3dCoordinates | kNoNegativeResponseAccepted |
                                           kNoZeroResponseAccepted | kNullResponseAccepted));
    if (Keywords) setKeywordList(Keywords);
    if (State == kNextPoint || State == kArcEndPoint || State == kArcPoint) {
        AcGePoint3d p;
        // The point rubber-bands from StartPoint. A non-normal status, such as a keyword or a
        // cancel, is passed back unchanged.
        const DragStatus st = acquirePoint(p, StartPoint);
        if (st != kNormal) return st;
        TADSGePoint3d point(p);
        // With auto-snap on, FindWallSnapPoint may move the point onto a wall or axis and returns
        // the snap kind for the marker; with it off, the kind is 0.
        SnapKind = g_bWallAutoSnap ? FindWallSnapPoint(point, &StartPoint) : 0;
        TADSGePoint3d& target = State == kArcPoint ? ArcPoint : EndPoint;
        // A move shorter than _DIST_SNAP returns kNoChange, so the preview is not rebuilt for
        // jitter.
        if (point.Distance(target) > VskGeLib::_DIST_SNAP) {
            target = point;
            return kNormal;
        }
        return kNoChange;
    }
    if (State == kArcRadius) {
        double d = 0;
        const DragStatus st = acquireDist(d, StartPoint);
        if (st != kNormal) return st;
        // The radius is read as a distance from StartPoint and updated only when it changes by
        // more than _DIST_SNAP.
        if (std::fabs(d - Radius) > VskGeLib::_DIST_SNAP) {
            Radius = d;
            return kNormal;
        }
        return kNoChange;
    }
    // A state that takes neither a point nor a radius cancels the drag.
    return kCancel;
}

AcDbEntity* XDrawWallEdJig::entity() const { return PreviewWall; }

int XDrawWallEdJig::UpdateEntity() {
    // Returning 0 leaves the preview as it was. Every degenerate input below does this instead of
    // drawing a bad wall.
    if (!PreviewWall) return 0;
    PreviewWall->MarkerBits = SnapKindToMarker(SnapKind);
    double side[2] = {HalfWindowThickness(), HalfWindowThickness()};
    QVGeCurveSegment curve;
    switch (State) {
        case kNextPoint:
            if (StartPoint == EndPoint) return 0;
            curve = QVGeCurveSegment(StartPoint, EndPoint);
            PreviewWall->MarkerPoint = EndPoint;
            break;
        case kArcEndPoint:
            if (EndPoint == StartPoint || EndPoint == ArcPoint) return 0;
            if (!three_point_arc(StartPoint, ArcPoint, EndPoint, curve)) return 0;
            PreviewWall->MarkerPoint = EndPoint;
            break;
        case kArcPoint:
            // An arc point on the chord's line, or on either end, gives no arc.
            if (ArcPoint == StartPoint || EndPoint == ArcPoint || PtOnLine(ArcPoint, QVGeLine(StartPoint, EndPoint)) != 0)
                return 0;
            if (!three_point_arc(StartPoint, ArcPoint, EndPoint, curve)) return 0;
            // An arc that starts at EndPoint runs against the segment: the wall is reversed.
            if (curve.StartPoint().Distance(EndPoint) < curve.StartPoint().Distance(StartPoint)) {
                g_bRevWallFlag = 1;
                std::swap(side[0], side[1]);
            } else {
                g_bRevWallFlag = 0;
            }
            PreviewWall->MarkerPoint = ArcPoint;
            break;
        case kArcRadius: {
            const double d = StartPoint.Distance(EndPoint);
            // The chord must be shorter than the diameter. For example, d = 6 with Radius 5 passes
            // (6 < 10) and gives 2·asin(0.6) ≈ 1.287 rad. A negative Radius gives the same angle
            // with a negative sign.
            if (!(d < 2 * std::fabs(Radius) - 1e-6)) return 0;
            const double angle = 2 * std::asin(d / 2 / Radius);
            curve = QVGeDirectionCurve(StartPoint, EndPoint, angle, 1);
            if (curve.StartPoint().Distance(EndPoint) < curve.StartPoint().Distance(StartPoint)) {
                g_bRevWallFlag = 1;
                std::swap(side[0], side[1]);
            }
            break;
        }
        default:
            return 0;
    }
    PreviewWall->SetWidth(0, side[0]);
    PreviewWall->SetWidth(1, side[1]);
    // kReversed is set whenever the curve does not end at the user's EndPoint, so the wall keeps
    // the drawn direction.
    PreviewWall->SetWallFlag(kPreviewWallFlag | (curve.EndPoint() != EndPoint ? TWallData::kReversed : 0));
    PreviewWall->SetBaseCurve(curve);
    return 1;
}

void XDrawWallEdJig::CreateGripDims() {
    // Grip 0 gets a length and an angle dimension; grip 1 gets a radius and an angle dimension.
    SetGripCount(2);
    AppendGripDim(0, new TDbGripDistDim(kResultantLength, true));
    AppendGripDim(0, new TDbGripAngleDim(kResultantAngle, true));
    AppendGripDim(1, new TDbGripRadiusDim(kRadius, true));
    AppendGripDim(1, new TDbGripAngleDim(kResultantAngle, true));
}

int XDrawWallEdJig::UpdateGripDim(int grip, int dim) {
    TDbGripDim* d = GetGripDim(grip, dim);
    // The codes used here are 3 for a missing dimension or one of the wrong type, 1 for no curve
    // or an unknown grip and dimension pair, and 0 for updated.
    if (!d) return 3;
    const QVGeCurveSegment* curve = Curve();
    if (!curve) return 1;
    if (grip == 0 && dim == 0) {
        auto* len = dynamic_cast<TDbGripDistDim*>(d);
        if (!len) return 3;
        len->SetData(curve->EndPoint(), curve->StartPoint(), 5000);
        return 0;
    }
    if (grip == 0 && dim == 1) {
        auto* ang = dynamic_cast<TDbGripAngleDim*>(d);
        if (!ang) return 3;
        const TADSGePoint3d start = curve->StartPoint();
        // The angle is measured from a reference point 1000 units along +x from the start, so it
        // reads as the chord's direction from the x axis.
        ang->SetData(start, curve->EndPoint(), TADSGePoint3d(start.x + 1000, start.y, start.z));
        return 0;
    }
    if (grip == 1 && dim == 0) {
        auto* rad = dynamic_cast<TDbGripRadiusDim*>(d);
        if (!rad) return 3;
        // The radius dimension runs from the arc's centre to its midpoint.
        rad->SetData(curve->Center(), curve->MidPoint());
        return 0;
    }
    if (grip == 1 && dim == 1) {
        auto* ang = dynamic_cast<TDbGripAngleDim*>(d);
        if (!ang) return 3;
        ang->SetData(QVGeCurveSegment(*curve), -1);
        return 0;
    }
    return 1;
}

// Grip 0 moves the end point and keeps the arc angle. Grip 1 keeps both ends and changes the
// bulge, through either the radius or the angle.
int XDrawWallEdJig::SetGripDimValue(int grip, int dim, double value) {
    const QVGeCurveSegment* current = Curve();
    if (!current || grip < 0 || grip > 1 || dim < 0 || dim > 1) return 1;
    const QVGeCurveSegment curve = *current;
    const TADSGePoint3d start = curve.StartPoint(), end = curve.EndPoint();
    const double chord = start.Distance(end);
    const AcGeVector3d u = chord > 0 ? AcGeVector3d((end.x - start.x) / chord, (end.y - start.y) / chord, (end.z - start.z) / chord)
                                     : AcGeVector3d(1, 0, 0);
    if (grip == 0) {
        TADSGePoint3d to;
        if (dim == 0) {
            // A length that is zero, negative or NaN is ignored and reported as done, which leaves
            // the curve as it was.
            if (!(value > 1e-6)) return 0;
            to = start + u * value;
        } else {
            // The angle's sign follows the side the end is on. For example, a value of 0.5 with
            // the end below the start places the new end at −0.5 rad, at the curve's length from
            // the start.
            const double turn = u.y < 0 ? -value : value;
            const double len = curve.GetLength();
            to = TADSGePoint3d(start.x + len * std::cos(turn), start.y + len * std::sin(turn), start.z);
        }
        EndPoint = to;
        SetCurve(QVGeCurveSegment(start, to, curve.GetArcAngle()));
        return 0;
    }
    double angle = value;
    if (dim == 0) {
        if (!(value > 0)) return 3;
        // A radius becomes an angle through the chord. For example, chord 6 and radius 5 give c =
        // 0.6 and an angle of about 1.287. A radius smaller than half the chord makes c > 1 and is
        // rejected.
        const double c = chord * 0.5 / value;
        if (c > 1) return 3;
        angle = 2 * std::asin(c);
    }
    const QVGeCurveSegment arc(start, end, NormalizeAngle(angle));
    SetCurve(arc);
    // ArcPoint follows the new arc's midpoint, so a later kArcPoint update rebuilds the same arc.
    ArcPoint = arc.MidPoint();
    return 0;
}

namespace {
void put(double* out, const TADSGePoint3d& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}
// A null array gives the default point.
TADSGePoint3d get(const double* p) { return p ? TADSGePoint3d(p[0], p[1], p[2]) : TADSGePoint3d(); }
}  // namespace

int DragWallNextPoint(const double* start, const wchar_t* prompt, double* end, const wchar_t* keywords, int* keyword,
                      int* onWall) {
    XDrawWallEdJig jig;
    jig.Prompt = prompt;
    jig.Keywords = keywords;
    jig.State = XDrawWallEdJig::kNextPoint;
    jig.StartPoint = get(start);
    AcGePoint3d last;
    // EndPoint starts at the host's last point, converted from UCS to WCS. If that variable can't
    // be read, the default point stays.
    if (GetSysVarPoint(L"LASTPOINT", last) == RTNORM) jig.EndPoint = UcsToWcs(TADSGePoint3d(last), 0);
    jig.DoDrag();
    const int rc = jig.GetResult(keyword);
    if (rc == RTNORM) {
        if (end) put(end, jig.EndPoint);
        // onWall reports whether the accepted point lies on any wall base curve in the drawing.
        if (onWall) *onWall = IsPointOnWall(jig.EndPoint) ? 1 : 0;
    }
    return rc;
}

int DragArcThroughPoint(const double* start, const double* end, const wchar_t* prompt, double* arcPoint,
                        const wchar_t* keywords, int* keyword) {
    XDrawWallEdJig jig;
    jig.Prompt = prompt;
    jig.Keywords = keywords;
    // Grip 1 is the grip whose dimensions CreateGripDims sets to radius and angle.
    jig.SetCurGrip(1);
    jig.StartPoint = get(start);
    jig.EndPoint = get(end);
    // ArcPoint starts at the chord's midpoint, which lies on the chord's line. UpdateEntity
    // therefore draws no arc until the cursor moves off it.
    jig.ArcPoint = TADSGePoint3d((jig.StartPoint.x + jig.EndPoint.x) / 2, (jig.StartPoint.y + jig.EndPoint.y) / 2,
                                 (jig.StartPoint.z + jig.EndPoint.z) / 2);
    jig.State = XDrawWallEdJig::kArcPoint;
    int rc = 0;
    do {
        jig.DoDrag();
        rc = jig.GetResult(keyword);
    } while (rc == RTNORM && PtOnLine(jig.ArcPoint, QVGeLine(jig.StartPoint, jig.EndPoint)) != 0);
    if (rc == RTNORM && arcPoint) put(arcPoint, jig.ArcPoint);
    return rc;
}

int DragArcEndPoint(const double* start, const double* arcPoint, const wchar_t* prompt, double* end,
                    const wchar_t* keywords, int* keyword) {
    XDrawWallEdJig jig;
    jig.Prompt = prompt;
    jig.Keywords = keywords;
    jig.SetCurGrip(-1);
    jig.StartPoint = get(start);
    jig.ArcPoint = get(arcPoint);
    // EndPoint starts on ArcPoint. UpdateEntity rejects that case, so the first preview waits for
    // the cursor to move.
    jig.EndPoint = jig.ArcPoint;
    jig.State = XDrawWallEdJig::kArcEndPoint;
    jig.DoDrag();
    const int rc = jig.GetResult(keyword);
    if (rc == RTNORM && end) put(end, jig.EndPoint);
    return rc;
}

int DragArcRadius(const double* start, const double* end, const wchar_t* prompt, double* radius,
                  const wchar_t* keywords, int* keyword) {
    XDrawWallEdJig jig;
    jig.Prompt = prompt;
    jig.Keywords = keywords;
    jig.SetCurGrip(-1);
    jig.StartPoint = get(start);
    jig.EndPoint = get(end);
    jig.State = XDrawWallEdJig::kArcRadius;
    jig.DoDrag();
    const int rc = jig.GetResult(keyword);
    // Only an accepted drag writes the radius.
    if (rc == RTNORM && radius) *radius = jig.Radius;
    return rc;
}
