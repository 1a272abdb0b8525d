// How a sun cutter shows itself (plan: line, end rays, time labels, contours with height labels;
// 3D: the surface faces and the rays) and how the user changes it: grips, label edits, tips.
#include "insolar/model/sun_cutter.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_date.h"
#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"

#include <cmath>
#include <cwchar>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The day bounds in minutes, 2:00 and 22:00; the handle time search never leaves them.
constexpr double kDayFirst = 120, kDayLast = 1320;
/// Kernel text alignments of the labels: text ending at its point, text starting at it.
constexpr int kAlignEndAtPoint = 6, kAlignStartAtPoint = 4;

// Divisor that turns a drawing length into millimetres: 0.001 in a metre drawing, 1 otherwise.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// The minute count becomes hours before formatting, e.g. 570 gives 9.5.
std::wstring clock_text(double minute) { return CDegree(minute / 60).FormatTime(false).GetString(); }

double light_angle(const TSunAnaParam& p, double minute) {
    TADSGePoint3d v = p.GetSunVector(minute);
    // A quarter turn is added to the plan direction of the sun vector and the result normalised,
    // so it can be compared with the line normals HandleTime builds the same way.
    return NormalizeAngleTol(std::atan2(v.y, v.x) + kPi / 2);
}

// Clip rings lie flat at z = 0 whatever the polygon's elevation.
std::vector<AcGePoint3d> ring_of(const QVGePoly2D& poly) {
    std::vector<AcGePoint3d> ring;
    for (int i = 0; i < poly.Length(); ++i) ring.emplace_back(poly[i].x, poly[i].y, 0);
    return ring;
}

}  // namespace

// --- Drawing ----------------------------------------------------------------------------------

// The host draws, saves and plots closed objects: the drawing and reading paths below read the
// fields without asserting an opening.
int TDbSunCutter::OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const {
    // Mode 3 is the 3D path; every other mode draws the plan.
    if (mode == 3) DrawModel(stream);
    else DrawPlan(stream);
    return 1;
}

// Builds a temporary text entity with the cutter's properties and the label layer when one is set,
// draws it, then restores the stream's colour and layer so later geometry keeps its own.
void TDbSunCutter::DrawLabel(QVGiDrawStreamBase& s, const TADSGePoint3d& at, const wchar_t* text, int alignment,
                             int color) const {
    TDbText label;
    label.setPropertiesFrom(this);
    if (!labelLayerId_.isNull()) label.setLayer(labelLayerId_);
    label.SetStyleId(textStyleId_);
    label.SetLocation(AcGePoint3d(at.x, at.y, at.z));
    label.SetText(text);
    // Text height is scaled by the print scale, so labels keep one paper size.
    label.SetHeight(textHeight_ * GetPScale(), /*scaled=*/0);
    label.SetAlignment(alignment);
    const int keepColor = s.GetColor();
    const AcDbObjectId keepLayer = s.GetLayer();
    s.SetColor(color);
    if (!labelLayerId_.isNull()) s.SetLayer(labelLayerId_);
    label.ExplodeOrDraw2d(s);
    s.SetLayer(keepLayer);
    s.SetColor(keepColor);
}

void TDbSunCutter::DrawPlan(QVGiDrawStreamBase& s) const {
    TADSGePoint3d p0, p1;
    if (!LineEnds(p0, p1)) return;
    s.Line(p0, p1);
    // With this global flag set only the analysis line is emitted, skipping rays, labels and
    // contours.
    if (VskGeLib::g_bOsnapExpl) return;
    const double th = textHeight_ * GetPScale();
    TADSGePoint3d endHandle, startHandle;
    // Handles fail when the sun at either time is below the lowest ray altitude; then no rays or
    // time labels are drawn, but contours still are.
    if (GetTimeHandles(endHandle, startHandle)) {
        const int keep = s.GetColor();
        s.SetColor(rayColor_);
        // The start ray leaves the second end and the end ray the first, matching how
        // GetTimeHandles builds them.
        s.Line(p1, startHandle);
        s.Line(p0, endHandle);
        s.SetColor(keep);
        // Labels sit one text height below their handles; the start text ends at its point and the
        // end text starts there, so they spread apart.
        DrawLabel(s, startHandle - TADSGePoint3d(0, th, 0), clock_text(startMinute_).c_str(), kAlignEndAtPoint, rayColor_);
        DrawLabel(s, endHandle - TADSGePoint3d(0, th, 0), clock_text(endMinute_).c_str(), kAlignStartAtPoint, rayColor_);
    }
    if (!IsValid() || objectId().isNull()) return;
    std::vector<double> levels;
    std::vector<QVGePoly2D> contours;
    GetContourLevels(levels);
    GetContours(levels, contours);
    // GetContours stops at the first level it cannot build, so a shorter list means some level
    // failed and nothing is drawn rather than pairing labels with the wrong contours.
    if (contours.size() != levels.size()) return;
    const bool merge = (flags_ & kMergeContours) != 0;
    // The clip list is refreshed before the footprints of other cutters are read for each level.
    if (merge) VeskoCmdReactor::UpdateClip(*this);
    const double u = unit_factor();
    for (size_t i = 0; i < levels.size(); ++i) {
        const double h = levels[i];
        const QVGePoly2D& contour = contours[i];
        const int keep = s.GetColor();
        s.SetColor(contourColor_);
        std::vector<QVGePoly2D> clips;
        // Without merging the clip list stays empty, so nothing is pushed and both labels always
        // draw.
        if (merge) GetClipFootprints(h, clips);
        for (const auto& clip : clips) s.PushClip(ring_of(clip), 0);
        std::vector<AcGePoint3d> points;
        for (int k = 0; k < contour.Length(); ++k) points.emplace_back(contour[k].x, contour[k].y, 0);
        s.Polyline(points);
        // Each pushed clip is popped right after the contour, keeping the stream's clip stack
        // balanced for the labels and later levels.
        for (size_t k = 0; k < clips.size(); ++k) s.PopClip();
        s.SetColor(keep);

        wchar_t text[64];
        // Height in metres in either unit: 30000 in a millimetre drawing gives 30000 / 1 / 1000 =
        // 30, and 30 in a metre drawing gives 30 / 0.001 / 1000 = 30.
        std::swprintf(text, 64, L"%lg", h / u / 1000);
        auto hidden = [&](const TADSGePoint3d& at) {
            for (auto& clip : clips)
                if (PtInPoly2D(at, clip) == 3) return true;
            return false;
        };
        // Labels stand 0.3 text height beyond each contour end, e.g. 1.05 for a height of 3.5,
        // left of the first point and right of the last.
        TADSGePoint3d first(contour[0].x - 0.3 * th, contour[0].y, 0);
        TADSGePoint3d last(contour[contour.Length() - 1].x + 0.3 * th, contour[contour.Length() - 1].y, 0);
        if (!hidden(first)) DrawLabel(s, first, text, kAlignEndAtPoint, contourColor_);
        if (!hidden(last)) DrawLabel(s, last, text, kAlignStartAtPoint, contourColor_);
    }
}

void TDbSunCutter::DrawModel(QVGiDrawStreamBase& s) const {
    TADSGePoint3d p0, p1;
    if (!LineEnds(p0, p1)) return;
    s.Line(p0, p1);
    if (VskGeLib::g_bOsnapExpl) return;
    const int keep = s.GetColor();
    // Surface faces need a database id; an unsaved cutter shows only its line and rays.
    if (!objectId().isNull()) {
        TShadowSource faces;
        BuildSurfaceFaces(faces);
        s.SetColor(contourColor_);
        for (int i = 0; i < faces.Length(); ++i) {
            const QVGe3DFace& f = *faces[i];
            s.Face(f.GetVertex(0), f.GetVertex(1), f.GetVertex(2), f.GetVertex(3), f.GetHiddenEdges());
        }
    }
    TADSGePoint3d endHandle, startHandle;
    if (GetTimeHandles(endHandle, startHandle)) {
        s.SetColor(rayColor_);
        s.Line(p1, startHandle);
        s.Line(p0, endHandle);
    }
    s.SetColor(keep);
}

// --- Grips ------------------------------------------------------------------------------------

Acad::ErrorStatus TDbSunCutter::subGetGripPoints(AcGePoint3dArray& grips, AcDbIntArray&, AcDbIntArray&) const {
    // The append order fixes the grip indices read by GetGripText and subMoveGripPointsAt: 0 and 1
    // the line ends, 2 the start handle, 3 the end handle, 4 the midpoint of the handles. Without
    // handles only the two line grips exist.
    if (line_.Length() < 2) return Acad::eOk;
    grips.append(line_[0]);
    grips.append(line_[1]);
    TADSGePoint3d endHandle, startHandle;
    if (!GetTimeHandles(endHandle, startHandle)) return Acad::eOk;
    grips.append(startHandle);
    grips.append(endHandle);
    grips.append(AcGePoint3d((startHandle.x + endHandle.x) / 2, (startHandle.y + endHandle.y) / 2,
                             (startHandle.z + endHandle.z) / 2));
    return Acad::eOk;
}

// Kind numbers follow the grip order; any kind above 3 is the midpoint grip.
TWCString TDbSunCutter::GetGripText(int kind) const {
    switch (kind) {
    case 0: return TWCString(L"移动分析面起始点");
    case 1: return TWCString(L"移动分析面终止点");
    case 2: return TWCString(L"更改起始时间");
    case 3: return TWCString(L"更改终止时间");
    default: return TWCString(L"移动时间段");
    }
}

bool TDbSunCutter::HandleTime(const TADSGePoint3d& handle, const TADSGePoint3d& base, double fallback, bool& bisected,
                              double& minute) const {
    const TSunAnaParam p = SunParam();
    // The plan direction from the dragged handle back to its line end, turned like light_angle, is
    // the light angle the handle now implies.
    const double theta = NormalizeAngleTol(std::atan2(base.y - handle.y, base.x - handle.x) + kPi / 2);
    const double a1 = light_angle(p, kDayFirst), a2 = light_angle(p, kDayLast), tol = VskGeLib::_angSnap;
    bisected = false;
    // Outside the open interval between the 22:00 and 2:00 angles, narrowed by the snap tolerance,
    // the fallback minute is used and bisected stays false.
    if (-tol < theta - a1 || tol > theta - a2) {
        minute = fallback;
        return true;
    }
    if (theta - a1 < -tol && tol < theta - a2) {
        double lo = kDayFirst, hi = kDayLast;
        while (std::fabs(lo - hi) >= 1e-6) {
            double mid = (lo + hi) / 2;
            // The light angle falls through the day, so a larger angle at mid means mid is too
            // early and the low bound moves up.
            if (light_angle(p, mid) > theta) lo = mid;
            else hi = mid;
        }
        minute = (lo + hi) / 2;
        bisected = true;
        return true;
    }
    return false;
}

Acad::ErrorStatus TDbSunCutter::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    const TADSGePoint3d move(offset.x, offset.y, offset.z);
    for (int idx = 0; idx < indices.length(); ++idx) {
        const int kind = indices[idx];
        TADSGePoint3d p0, p1, endHandle, startHandle;
        if (kind == 0 || kind == 1) {
            if (line_.Length() < 2) continue;
            TADSGePoint3d* vertex = line_[kind];
            const TADSGePoint3d old = *vertex;
            *vertex += move;
            // ClampTimeRange fails when the moved line has no valid time range or the current
            // times miss it; the vertex then goes back. On success the times are clamped in place.
            if (!ClampTimeRange(startMinute_, endMinute_)) *vertex = old;   // facing away from the sun
            continue;
        }
        if (!LineEnds(p0, p1) || !GetTimeHandles(endHandle, startHandle)) continue;
        bool bisected = false;
        double minute = 0;
        if (kind == 2) {
            // Start rays leave the second end, so the start handle is measured against p1; only a
            // bisected minute is capped at the end time, not the fallback.
            if (!HandleTime(startHandle + move, p1, kDayFirst, bisected, minute)) continue;
            if (bisected) minute = std::min(minute, endMinute_);
            ClampTimeRange(minute, endMinute_);
            startMinute_ = minute;
        } else if (kind == 3) {
            if (!HandleTime(endHandle + move, p0, kDayLast, bisected, minute)) continue;
            if (bisected) minute = std::max(minute, startMinute_);
            ClampTimeRange(startMinute_, minute);
            endMinute_ = minute;
        } else {
            // The midpoint grip drags the start handle and keeps the span. If clamping cuts the
            // span, the unclamped side is moved back: span 120, minute 1250 and valid end 1300
            // give end 1370 clamped to 1300, start unchanged, so start becomes 1180.
            const double span = endMinute_ - startMinute_;
            if (!HandleTime(startHandle + move, p1, kDayFirst, bisected, minute)) continue;
            double start = minute, end = minute + span;
            if (!ClampTimeRange(start, end)) continue;
            if (end - start < span) {
                if (std::fabs(start - minute) <= VskGeLib::g_fZero) start = end - span;
                else end = start + span;
            }
            startMinute_ = start;
            endMinute_ = end;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus TDbSunCutter::subTransformBy(const AcGeMatrix3d& m) {
    assertWriteEnabled();
    (void)TDbEntity::subTransformBy(m);
    // Only the line points are transformed here; the times stay as they are.
    line_.TransformBy(m);
    return Acad::eOk;
}

// --- Label edits and tips ---------------------------------------------------------------------

void TDbSunCutter::SetSubText(int index, const wchar_t* text) {
    assertWriteEnabled();
    // Only exact "HH:MM" text with four digits is accepted, e.g. "09:30" gives 570 minutes.
    if (!text || std::wcslen(text) != 5 || text[2] != L':') return;
    for (int i : {0, 1, 3, 4})
        if (text[i] < L'0' || text[i] > L'9') return;
    CDegree clock(text);
    std::int32_t h = 0, m = 0, sec = 0;
    clock.GetDMS(h, m, sec);
    const double minute = h * 60.0 + m + sec / 60.0;
    double vs = 0, ve = 0;
    if (!GetValidTimeRange(vs, ve)) return;
    // A time outside the valid range, with a 1e-6 margin, leaves the cutter unchanged.
    if (!(vs - 1e-6 < minute && minute < ve + 1e-6)) return;
    if (index == 0) {
        // A start later than the end swaps roles: start 600, end 700 and a new start of 750 give
        // start 700 and end 750. Indices other than 0 and 1 are ignored.
        if (minute - endMinute_ > 1e-6) {
            startMinute_ = endMinute_;
            endMinute_ = minute;
        } else {
            startMinute_ = minute;
        }
    } else if (index == 1) {
        if (startMinute_ - minute > 1e-6) {
            endMinute_ = startMinute_;
            startMinute_ = minute;
        } else {
            endMinute_ = minute;
        }
    }
}

int TDbSunCutter::GetTips(std::vector<TObjInfoUnit>& rows) const {
    wchar_t date[32];
    std::swprintf(date, 32, L"%d月%d日", month_, day_);
    rows.emplace_back(L"对象类型", L"光线切割器");
    rows.emplace_back(L"起始时间", clock_text(startMinute_).c_str());
    rows.emplace_back(L"终止时间", clock_text(endMinute_).c_str());
    rows.emplace_back(L"分析日期", date);
    rows.emplace_back(L"节气", term_.c_str());
    rows.emplace_back(L"城市", city_.c_str());
    // The return value counts the six rows appended above.
    return 6;
}
