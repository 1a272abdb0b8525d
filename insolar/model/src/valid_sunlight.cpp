// The valid-sunlight building: its subject and samples, the transforms a drag applies, the
// evaluation of every sample against the precomputed shadows and the subject where it stands,
// and the texts or marks it draws and writes.
#include "insolar/model/valid_sunlight.h"

#include "insolar/model/valid_sun_grips.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/face_shadow.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/core/time_list.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/selection.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

// Non-null only inside WriteResults, where it points at the array that gathers exploded entities;
// DrawPlan uses it to find each result text just made and attach its info. Ordinary drawing sees
// null and writes no info.
AcDbVoidPtrArray* g_pValidSunOutput = nullptr;

namespace {

constexpr double kPi = std::numbers::pi;
/// Values at or below this many hours of loss count as unchanged.
constexpr double kWorseTolerance = 1e-5;
/// The kernel's text alignment of result texts: middle centre on the point.
constexpr int kAlignMiddleCentre = 5;
/// A value not computed yet draws nothing.
constexpr double kUnset = -1;
/// Lit runs shorter than this many minutes are dropped.
constexpr double kMinRun = 0.001;

// Scales SunWinOffset in SampleOutline: 0.001 when the document's metre-unit flag is set,
// otherwise 1.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

std::wstring clock_text(double hours) { return std::wstring(CDegree(hours).FormatTime(false).GetString()); }

/// The 16 doubles of a matrix, row by row, as TransUCS and TransformAs take them.
const double* as_rows(const AcGeMatrix3d& m) { return &m.entry[0][0]; }

}  // namespace

namespace insolar::model {

// A process-wide switch, on by default, that ComputeGroup reads to decide whether to test shadow
// boxes before the point-in-polygon test.
bool& detail::valid_sun_box_pretest() {
    static bool on = true;
    return on;
}

// A full-window group holds three samples (two side points, then the test point); every other case
// uses one sample per group.
int valid_sun_group_size(const TDbValidSunlight& entity) { return entity.WindowMode && entity.FullWindow ? 3 : 1; }

// Hidden when value is negative or NaN (the unset -1 included), or when its whole hours, as
// TNumeric's AsInt gives them, are 0 and short values are not shown. A fraction at or above one
// half (within 1e-6) adds "+" to the text and halves the width factor.
ValidSunLabel valid_sun_label(double value, bool showShort) {
    ValidSunLabel label;
    label.hours = TNumeric(value, 1e-6).AsInt();
    if (!(value >= 0) || label.hours < 0 || (label.hours == 0 && !showShort)) return label;
    label.show = true;
    const double fraction = value - label.hours;
    label.half = std::fabs(fraction - 0.5) < 1e-6 || fraction > 0.5;
    label.text = std::to_wstring(label.hours);
    if (label.half) {
        label.text += L"+";
        label.width_factor = 0.5;
    }
    return label;
}

}  // namespace insolar::model

using insolar::model::valid_sun_group_size;

// A negative step count becomes 0. The per-step shadow, box, rotation and sun-vector tables are
// sized to StepCount, and ComputeGroup indexes them by step.
TDbValidSunlight::TDbValidSunlight(int steps)
    : StepCount(steps > 0 ? steps : 0),
      Shadows(static_cast<size_t>(StepCount)),
      ShadowBoxes(static_cast<size_t>(StepCount)),
      Rotations(static_cast<size_t>(StepCount)),
      SunVectors(static_cast<size_t>(StepCount)),
      Model(new TSunBuildingEx(/*owns=*/true)) {
    TextStyleId = InitTextStyle(8);
    BuildLayerId = ::InitLayer(LAY_SUN_BUILD, 1);
    ResultLayerId = ::InitLayer(LAY_SUN_SHADOW, 1);
    ResetMoveMatrix();
}

// Samples still buffered by AddSample belong to pending_ and are deleted here.
TDbValidSunlight::~TDbValidSunlight() {
    Shadows.clear();
    ShadowBoxes.clear();
    for (TADSGePointDir2d* s : pending_) delete s;
    delete Model;
}

void TDbValidSunlight::ResetMoveMatrix() { MoveMatrix.setToIdentity(); }

// The plan bounding box of all outlines that report extents, at z 0; RTERROR when none does.
int TDbValidSunlight::GetStepExtents(TADSGePoint3d& lower, TADSGePoint3d& upper) const {
    bool any = false;
    TADSGePoint3d lo, hi;
    for (int i = 0; i < Outlines.Length(); ++i) {
        TADSGePoint3d a, b;
        if (!Outlines[i].GetExtend(a, b)) continue;
        lo = any ? MinPoint(lo, a) : a;
        hi = any ? MaxPoint(hi, b) : b;
        any = true;
    }
    if (!any) return RTERROR;
    lower = TADSGePoint3d(lo.x, lo.y, 0);
    upper = TADSGePoint3d(hi.x, hi.y, 0);
    return 0;
}

// --- Subject and samples --------------------------------------------------------------------

void TDbValidSunlight::AddSubject(const QVGePoly2D& outline, double base, double height) {
    // Stored flat at elevation 0; elevation and height live in Extrusions at the same index, which
    // the grips, MakeSlabs and DrawSubject rely on.
    auto* copy = new QVGePoly2D(outline);
    copy->SetElevation(0);
    Outlines.Append(copy);
    Extrusions.Append(new TADSGePoint3d(base, height, 0));
}

// Both recompute flags are set, so the next DrawPlan evaluates the new subject.
void TDbValidSunlight::ResetSubject() {
    Outlines.Reset();
    Extrusions.Reset();
    Samples.Reset();
    for (TADSGePointDir2d* s : pending_) delete s;
    pending_.clear();
    RecomputeAlways = 1;
    RecomputeNext = 1;
}

// One unset value per sample; kUnset draws nothing until ComputeAll fills it.
void TDbValidSunlight::RefillValues() {
    Values.Reset();
    for (int i = 0; i < Samples.Length(); ++i) Values.Append(new double(kUnset));
}

// Places samples at SampleDist / 2, 3 * SampleDist / 2 and so on along the outline. Each is offset
// by SunWinOffset to the side at a - pi/2 and keeps the tangent angle a. Length 10 with SampleDist
// 4 samples t = 2 and 6. A failing Polar2d stops the walk.
void TDbValidSunlight::SampleOutline(const QVGePoly2D& outline) {
    // A spacing that does not advance would sample one point for ever.
    if (!(SampleDist > 0) || !std::isfinite(SampleDist)) return;
    const double length = outline.Distance2d();
    const double offset = SunWinOffset * unit_factor();
    for (double t = SampleDist / 2; t < length; t += SampleDist) {
        TADSGePoint3d at;
        double a = 0;
        if (!outline.Polar2d(t, at, a)) break;
        const double side = NormalizeAngle(a - kPi / 2);
        const TADSGePoint3d p(at.x + offset * std::cos(side), at.y + offset * std::sin(side), 0);
        Samples.Append(new TADSGePointDir2d(p, a));
    }
}

namespace {
/// An outline based above the analysis plane only casts shadows: nothing on the plane lies on it.
bool above_plane(const TDbValidSunlight& e, int i) {
    // A base more than snap distance above AnaHeight counts as above the plane.
    return i < e.Extrusions.Length() && e.Extrusions[i].x > e.AnaHeight + VskGeLib::_DIST_SNAP;
}
}  // namespace

// Counts what SampleOwnOutlines would place as ceil((length - d/2) / d): length 10 with d 4 gives
// 2 (t = 2, 6), and length 10.5 gives 3 (t = 2, 6, 10).
double TDbValidSunlight::CountOwnSamples() const {
    if (!(SampleDist > 0) || !std::isfinite(SampleDist)) return 0;
    double count = 0;
    for (int i = 0; i < Outlines.Length(); ++i) {
        if (above_plane(*this, i)) continue;
        // The samples lie at SampleDist / 2 + k * SampleDist short of the outline's length.
        const double length = Outlines[i].Distance2d();
        if (length > SampleDist / 2) count += std::ceil((length - SampleDist / 2) / SampleDist);
    }
    return count;
}

// Appends to the existing samples rather than replacing them, then gives every sample a fresh
// unset value.
void TDbValidSunlight::SampleOwnOutlines() {
    for (int i = 0; i < Outlines.Length(); ++i)
        if (!above_plane(*this, i)) SampleOutline(*Outlines[i]);
    RefillValues();
}

// Outline mode samples only picked buildings with a closed outline of at least two vertices and a
// height above snap distance. Window mode adds each window's side points, when FullWindow, and
// then its test point through AddSample, so each group ends with the test point.
void TDbValidSunlight::SampleObjects(TPickEntSet& set, bool outlineMode) {
    Samples.Reset();
    for (TADSGePointDir2d* s : pending_) delete s;
    pending_.clear();
    if (outlineMode) {
        for (int i = 0; i < set.Length(); ++i) {
            TSunBuilding b;
            b.InitFromEntity(set[i], 0);
            if (b.Outline.Length() < 2 || !b.Outline.IsClosed() || !(b.Height > VskGeLib::_DIST_SNAP)) continue;
            SampleOutline(b.Outline);
        }
    } else {
        WindowMode = 1;
        const TSunStdSet* standard = GetCurSunStd();
        FullWindow = standard && standard->WinMethod == 1;
        for (int i = 0; i < set.Length(); ++i) {
            TWinSunlightInfo window(set[i], 0);
            if (FullWindow) {
                TADSGePoint3d first, second;
                window.GetSidePoints(first, second);
                AddSample(new TADSGePointDir2d(first, window.Rotation));
                AddSample(new TADSGePointDir2d(second, window.Rotation));
            }
            AddSample(new TADSGePointDir2d(window.GetTestPoint(), window.Rotation));
        }
    }
    RefillValues();
}

// Buffers samples until a whole group is held. If an earlier group's test point lies within snap
// distance of the new one, the groups are merged: each kept sample takes the lower z of the pair
// and the new ones are deleted. Otherwise the group is appended.
void TDbValidSunlight::AddSample(TADSGePointDir2d* sample) {
    if (!sample) return;
    const int group = valid_sun_group_size(*this);
    pending_.push_back(sample);
    if (static_cast<int>(pending_.size()) < group) return;
    // The window's own test point is its last sample; it decides for the whole window.
    const TADSGePoint3d& test = pending_.back()->GetPoint();
    // g visits only the last index of each group; with groups of 3 that is 2, 5, 8 and so on.
    for (int g = group - 1; g < Samples.Length(); g += group) {
        const TADSGePointDir2d* earlier = Samples[g];
        if (!earlier || earlier->GetPoint().Distance2d(test) >= VskGeLib::_DIST_SNAP) continue;
        for (int k = 0; k < group; ++k) {
            TADSGePointDir2d* kept = Samples[g - (group - 1) + k];
            TADSGePoint3d p = kept->GetPoint();
            p.z = std::min(p.z, pending_[static_cast<size_t>(k)]->GetPoint().z);
            kept->Set(p, kept->GetAngle());
        }
        for (TADSGePointDir2d* s : pending_) delete s;
        pending_.clear();
        return;
    }
    for (TADSGePointDir2d* s : pending_) Samples.Append(s);
    pending_.clear();
}

// Outlines are transformed and flattened, and faces are transformed. Samples follow only when
// MoveSubject is 0, and their z is then set to 0.
void TDbValidSunlight::ApplyTransform(const AcGeMatrix3d& m) {
    for (int i = 0; i < Outlines.Length(); ++i) {
        QVGePoly2D* outline = Outlines[i];
        outline->TransUCS(as_rows(m));
        outline->SetElevation(0);
    }
    for (int i = 0; i < Faces.Length(); ++i) Faces[i]->TransformBy(m);
    if (MoveSubject == 0) {
        for (int i = 0; i < Samples.Length(); ++i) {
            TADSGePointDir2d* s = Samples[i];
            s->TransformBy(m);
            TADSGePoint3d p = s->GetPoint();
            p.z = 0;
            s->Set(p, s->GetAngle());
        }
    }
}

// A mirror flips winding, so outline and face vertex orders are reversed. Sample angles turn by pi
// so that the side at a - pi/2 still faces as it did before.
void TDbValidSunlight::ReverseAfterMirror() {
    for (int i = 0; i < Outlines.Length(); ++i) Outlines[i]->Reverse();
    for (int i = 0; i < Faces.Length(); ++i) {
        QVGe3DFace* f = Faces[i];
        const TADSGePoint3d v0 = f->GetVertex(0), v1 = f->GetVertex(1), v2 = f->GetVertex(2), v3 = f->GetVertex(3);
        f->SetVertex(0, v3);
        f->SetVertex(1, v2);
        f->SetVertex(2, v1);
        f->SetVertex(3, v0);
    }
    if (MoveSubject == 0) {
        for (int i = 0; i < Samples.Length(); ++i) {
            TADSGePointDir2d* s = Samples[i];
            s->Set(s->GetPoint(), NormalizeAngle(s->GetAngle() + kPi));
        }
    }
}

void TDbValidSunlight::MakeOutlineEntities() const {
    for (int i = 0; i < Outlines.Length(); ++i) Outlines[i].Make(/*layer=*/nullptr, 0);
}

// Each outline becomes a slab with elevation e.x and thickness e.y, colour 256. A slab that cannot
// be added is deleted. When sources holds an id at the same index, its _INSOLAR xdata is copied to
// the new slab and then released.
void TDbValidSunlight::MakeSlabs(const std::vector<AcDbObjectId>* sources) const {
    for (int i = 0; i < Outlines.Length(); ++i) {
        const TADSGePoint3d& e = Extrusions[i];
        auto* slab = new TDbSlab;
        slab->setColorIndex(256);
        if (!BuildLayerId.isNull()) slab->setLayer(BuildLayerId);
        slab->SetOutline(Outlines[i]);
        slab->SetElevation(e.x);
        slab->SetThickness(e.y);
        const AcDbObjectId id = VskExport::AddToModelSpace(slab, 1, nullptr);
        if (id.isNull()) {
            delete slab;
            continue;
        }
        // The building's name and group stay with it.
        if (sources && static_cast<size_t>(i) < sources->size() && !(*sources)[static_cast<size_t>(i)].isNull()) {
            TEntitySet from((*sources)[static_cast<size_t>(i)]);
            if (resbuf* xdata = from.GetXData(L"_INSOLAR")) {
                TEntitySet(id).SetXData(xdata);
                acutRelRb(xdata);
            }
        }
    }
}

// --- Evaluation -------------------------------------------------------------------------------

int TDbValidSunlight::DeteriorationCode(double current, double prior, double alarmHours) {
    // Returns 0 unless the loss exceeds the tolerance, 2 if the prior value was already below the
    // alarm, and 1 otherwise. Prior 3 and current 2 with alarm 2 gives 1; prior 1.5 and current 1
    // gives 2. DrawPlan uses the code as a colour.
    if (!(prior - current > kWorseTolerance)) return 0;
    return prior < alarmHours - kWorseTolerance ? 2 : 1;
}

namespace {

/// The subject where the move matrix puts it.
struct MovedSubject {
    TDPtrList<QVGePoly2D> outlines{1};
    TDPtrList<QVGe3DFace> faces{1};
};

// Fills moved with transformed copies of the outlines and faces, so a drag previews and evaluates
// without changing the stored subject.
void move_subject(const TDbValidSunlight& e, MovedSubject& moved) {
    for (int i = 0; i < e.Outlines.Length(); ++i) {
        auto* copy = new QVGePoly2D(e.Outlines[i]);
        copy->TransUCS(as_rows(e.MoveMatrix));
        moved.outlines.Append(copy);
    }
    for (int i = 0; i < e.Faces.Length(); ++i) {
        auto* copy = new QVGe3DFace(e.Faces[i]);
        for (int k = 0; k < 4; ++k) copy->SetVertex(k, copy->GetVertex(k).TransformAs(as_rows(e.MoveMatrix)));
        moved.faces.Append(copy);
    }
}

}  // namespace

// Walks every sun step for group g. A step counts as lit when the sun is up, falls on the sample's
// side and clears the minimum wall angle (Orientation 0). Each tested sample must also escape the
// precomputed shadows, the moved subject and, in window mode, the model. Lit steps form runs in
// minutes; the runs are clipped to a time window and returned in hours.
double TDbValidSunlight::ComputeGroup(int g, TDPtrList<QVGePoly2D>& moved, TDPtrList<QVGe3DFace>& movedFaces) {
    // A full-window group tests its two side points (g and g+1); the angle and height come from
    // the group's first sample.
    const int K = valid_sun_group_size(*this) == 3 ? 2 : 1;
    const TADSGePointDir2d& sample = *Samples[g];
    const double a = sample.GetAngle();
    const double z0 = sample.GetPoint().z;
    // The same side, a - pi/2, that SampleOutline offsets samples to.
    const AcGeVector3d normal(std::cos(a - kPi / 2), std::sin(a - kPi / 2), 0);
    const TSunStdSet* standard = GetCurSunStd();
    const int minAngle = standard ? standard->MinWallAngle : 0;
    const bool pretest = insolar::model::detail::valid_sun_box_pretest();

    TDPtrList<TADSGePoint3d> periods(1);
    double run = 0, runStart = StartMinute, runEnd = StartMinute;
    for (int i = 0; i < StepCount; ++i) {
        const AcGeVector3d& V = SunVectors[static_cast<size_t>(i)];
        const double light[3] = {V.x, V.y, V.z};
        // A sun at or below the horizon lights nothing (the shadow routines see no shadow there).
        bool lit = V.z < 0 && V.dotProduct(normal) <= 0;
        if (lit && Orientation == 0) {
            const double len = V.length();
            // e is the sun's elevation above the wall plane: a sun straight at the wall gives
            // cosine 1 and e = 90, and a grazing sun gives e = 0.
            const double cosine = len > 0 ? std::clamp(-V.dotProduct(normal) / len, -1.0, 1.0) : 1.0;
            const double e = 90.0 - std::acos(cosine) * 180.0 / kPi;
            if (TNumeric(e, 1e-6).AsInt() < minAngle) lit = false;
        }
        for (int k = 0; k < K && lit; ++k) {
            TADSGePointDir2d at = *Samples[g + k];
            if (MoveSubject == 0) at.TransformBy(MoveMatrix);
            TADSGePoint3d P = at.GetPoint();
            P.z = 0;
            if (!WindowMode) {
                // With the pretest on, Q is P in the step's rotated frame, where each shadow's box
                // is compared. Only shadows whose box strictly contains Q get the polygon test,
                // which uses P.
                const TADSGePoint3d Q = pretest ? P.TransformAs(as_rows(Rotations[static_cast<size_t>(i)])) : P;
                TDPtrList<QVGePoly2D>& shadows = Shadows[static_cast<size_t>(i)];
                TDPtrList<QVGeLine>& boxes = ShadowBoxes[static_cast<size_t>(i)];
                for (int j = 0; j < shadows.Length(); ++j) {
                    if (pretest) {
                        const QVGeLine& box = *boxes[j];
                        const TADSGePoint3d& lo = box.StartPoint();
                        const TADSGePoint3d& hi = box.EndPoint();
                        if (!(lo.x < Q.x && Q.x < hi.x && lo.y < Q.y && Q.y < hi.y)) continue;
                    }
                    // Only a PtInPoly2D result of 3 counts as shaded.
                    if (PtInPoly2D(P, *shadows[j]) == 3) {
                        lit = false;
                        break;
                    }
                }
            }
            // Window samples are tested at their own stored height, and outline samples at the
            // analysis plane.
            const TADSGePoint3d T(P.x, P.y, WindowMode ? z0 : AnaHeight);
            if (lit && moved.Length() && IsPointShadedByOutlines(T, moved, Extrusions, light)) lit = false;
            if (lit && movedFaces.Length() && IsPointShadedByFaces(T, movedFaces, light)) lit = false;
            if (lit && WindowMode && Model->IsRayBlocked(T, TADSGePoint3d(V.x, V.y, V.z), nullptr)) lit = false;
        }
        // A dark step ends the current run, which is stored only if longer than kMinRun; the next
        // run starts at this step's midpoint. A lit step adds Step, or Step / 2 at the first and
        // last steps. With StartMinute 480 and Step 10, dark at i = 3 and lit at 4 and 5 gives the
        // run 515 to 535.
        if (!lit) {
            if (run > kMinRun) periods.Append(new TADSGePoint3d(runStart, runEnd, 0));
            run = 0;
            runStart = runEnd = StartMinute + static_cast<double>(Step) * i + Step / 2.0;
        } else {
            const double d = (i == 0 || i == StepCount - 1) ? Step / 2.0 : Step;
            run += d;
            runEnd += d;
        }
    }
    if (run > kMinRun) periods.Append(new TADSGePoint3d(runStart, runEnd, 0));

    // A nonzero Orientation replaces StartMinute to EndMinute with the facing window of the
    // sample's side, converted from hours to minutes.
    double from = StartMinute, to = EndMinute;
    if (Orientation) {
        const TADSGePoint3d window = GetFacingTimeWindow(NormalizeAngle(a - kPi / 2));
        from = window.x * 60;
        to = window.y * 60;
    }
    TTimeList list;
    list.InitClipped(periods, from, to);
    return (StatMethod ? list.GetLongestEffective() : list.GetTotalEffective()) / 60.0;
}

// Values are padded with unset entries up to the sample count. Each group's result goes to its
// last index, leaving the group's other entries unset, and a trailing incomplete group is skipped.
void TDbValidSunlight::ComputeAll(TDPtrList<QVGePoly2D>& moved, TDPtrList<QVGe3DFace>& movedFaces) {
    const int group = valid_sun_group_size(*this);
    const int o = group - 1;
    while (Values.Length() < Samples.Length()) Values.Append(new double(kUnset));
    for (int g = 0; g + o < Samples.Length(); g += group) *Values[g + o] = ComputeGroup(g, moved, movedFaces);
}

void TDbValidSunlight::Recompute() {
    MovedSubject moved;
    move_subject(*this, moved);
    ComputeAll(moved.outlines, moved.faces);
}

// --- Drawing ----------------------------------------------------------------------------------

int TDbValidSunlight::OnExplodeOrDraw(QVGiDrawStreamBase& stream, int mode) const {
    // Drawing evaluates: the values are the entity's working state, not its identity.
    auto* self = const_cast<TDbValidSunlight*>(this);
    // Mode 3 draws the model view; every other mode draws the plan with its results.
    if (mode == 3) self->DrawModel(stream);
    else self->DrawPlan(stream);
    return 0;
}

// Slabs at or below snap height are not drawn. Extrusions[i] matches moved[i] because move_subject
// keeps outline order.
void TDbValidSunlight::DrawSubject(QVGiDrawStreamBase& stream, TDPtrList<QVGePoly2D>& moved,
                                   TDPtrList<QVGe3DFace>& movedFaces, int mode) const {
    for (int i = 0; i < moved.Length(); ++i) {
        const TADSGePoint3d& e = Extrusions[i];
        if (!(e.y > VskGeLib::_DIST_SNAP)) continue;
        TDbSlab slab;
        slab.setColorIndex(256);
        slab.SetOutline(*moved[i]);
        slab.SetElevation(e.x);
        slab.SetThickness(e.y);
        if (mode == 3) slab.ExplodeOrDraw3d(stream);
        else slab.ExplodeOrDraw2d(stream);
    }
    for (int i = 0; i < movedFaces.Length(); ++i) {
        const QVGe3DFace& f = *movedFaces[i];
        stream.Face(f.GetVertex(0), f.GetVertex(1), f.GetVertex(2), f.GetVertex(3), f.GetHiddenEdges());
    }
}

// Draws the moved subject, then recomputes when either flag is set. RecomputeNext is cleared
// first, so it asks for a single pass, while RecomputeAlways asks for one on every draw. One label
// or marker follows for each group's last sample.
void TDbValidSunlight::DrawPlan(QVGiDrawStreamBase& stream) {
    MovedSubject moved;
    move_subject(*this, moved);
    DrawSubject(stream, moved.outlines, moved.faces, 2);
    if (RecomputeAlways || RecomputeNext) {
        RecomputeNext = 0;
        ComputeAll(moved.outlines, moved.faces);
    }

    // Text height is 0.75 × SampleDist and marker side 0.8 × SampleDist, so labels scale with
    // sample spacing.
    const double h = 0.75 * SampleDist;
    const AcDbObjectId keepLayer = stream.GetLayer();
    const int keepColor = stream.GetColor();
    stream.SetLayer(ResultLayerId);
    const TSunStdSet* standard = GetCurSunStd();
    // Selects only the info captions; with no standard, the longest-run captions are used.
    const bool longest = standard ? standard->StatMethod != 0 : true;
    const int group = valid_sun_group_size(*this);
    const int o = group - 1;
    const bool compare = PriorValues.Length() > 0;
    for (int g = 0; g + o < Samples.Length() && g + o < Values.Length(); g += group) {
        // The copy is flattened and, when MoveSubject is 0, moved by MoveMatrix so the label
        // follows the dragged preview; z0 keeps the window's height.
        TADSGePointDir2d s = *Samples[g + o];
        TADSGePoint3d p = s.GetPoint();
        const double z0 = p.z;
        p.z = 0;
        s.Set(p, s.GetAngle());
        const double v = *Values[g + o];
        if (MoveSubject == 0) s.TransformBy(MoveMatrix);
        const insolar::model::ValidSunLabel label = insolar::model::valid_sun_label(v, ShowShort != 0);
        if (!label.show) continue;
        stream.SetColor(standard ? standard->ColorTable.GetColorIndex(v) : 256);
        // Where no prior value exists for this index, the value itself stands in, which gives code
        // 0.
        const double prior = compare && g + o < PriorValues.Length() ? *PriorValues[g + o] : v;
        const int code = DeteriorationCode(v, prior, COutlineSunDlg::AlarmHours);
        if (ShowDigits) {
            TADSGePoint3d at = s.GetPoint();
            // A window's text sits 1.1 × h in front of the window at its own height; an outline's
            // text sits at the analysis height.
            if (WindowMode) {
                const double dir = NormalizeAngle(s.GetAngle() + kPi / 2);
                at = TADSGePoint3d(at.x + 1.1 * h * std::cos(dir), at.y + 1.1 * h * std::sin(dir), z0);
            } else {
                at.z = AnaHeight;
            }
            TDbText text;
            text.SetStyleId(TextStyleId);
            text.SetLocation(at);
            text.SetText(label.text.c_str());
            text.SetHeight(h, /*scaled=*/0);
            text.SetRotation(s.GetAngle());
            text.widthFactor = label.width_factor;
            text.SetAlignment(kAlignMiddleCentre);
            // A rise in the collector's length shows that the explode made an entity, and the
            // newest one is this text. It receives the current value, or the current and prior
            // values with the loss, plus the deterioration colour.
            const int before = g_pValidSunOutput ? g_pValidSunOutput->length() : 0;
            text.ExplodeOrDraw2d(stream);
            if (g_pValidSunOutput && g_pValidSunOutput->length() > before) {
                auto* made = static_cast<AcDbEntity*>(g_pValidSunOutput->at(g_pValidSunOutput->length() - 1));
                TDPtrList<TObjInfoUnit> units;
                if (!compare) {
                    units.Append(new TObjInfoUnit(longest ? L"最长有效连照" : L"总有效日照", clock_text(v).c_str()));
                } else {
                    units.Append(new TObjInfoUnit(longest ? L"现最长有效连照" : L"现总有效日照", clock_text(v).c_str()));
                    units.Append(new TObjInfoUnit(longest ? L"原最长有效连照" : L"原总有效日照", clock_text(prior).c_str()));
                    units.Append(new TObjInfoUnit(L"恶化时间", clock_text(prior - v).c_str()));
                    made->setColorIndex(static_cast<std::int16_t>(code));
                }
                WriteObjInfoUnits(*made, units);
            }
        } else {
            // Marker mode draws a square of side 0.8 × SampleDist turned to the sample angle. When
            // comparing, its colour is the deterioration code; a half label adds the lines from
            // corner 1 to 3 and 0 to 2.
            if (compare) stream.SetColor(code);
            const double side = 0.8 * SampleDist;
            QVGePoly2D square(1);
            QVGeRectAngle(s.GetPoint(), side, side, QVGeRectAngle::kCenter).AsPoly2D(square);
            double turn[16];
            s.GetPoint().GetRotationMatrix(s.GetAngle(), turn);
            square.TransUCS(turn);
            std::vector<AcGePoint3d> ring;
            for (int k = 0; k < square.Length(); ++k) ring.push_back(*square[k]);
            stream.Polyline(ring, /*closed=*/true);
            if (label.half && ring.size() == 4) {
                stream.Line(ring[1], ring[3]);
                stream.Line(ring[0], ring[2]);
            }
        }
    }
    // The caller's colour and layer are restored before the grips, which draw over the results
    // while editing.
    stream.SetColor(keepColor);
    stream.SetLayer(keepLayer);
    if (GripEditing && GripFilter) GripFilter->DrawGrips(stream);
}

// The model view draws the moved subject and grips only; it neither recomputes nor draws results.
void TDbValidSunlight::DrawModel(QVGiDrawStreamBase& stream) {
    MovedSubject moved;
    move_subject(*this, moved);
    DrawSubject(stream, moved.outlines, moved.faces, 3);
    if (GripEditing && GripFilter) GripFilter->DrawGrips(stream);
}

// The collector pointer is set only around the exploding draw, so the result texts get their info.
// Only entities on the result layer are added to model space; the rest, and any that fail to be
// added, are deleted.
void TDbValidSunlight::WriteResults() {
    ResultLayerId = ::InitLayer(LAY_SUN_SHADOW, 1);
    AcDbVoidPtrArray collected;
    QVGiExplodeDraw stream(collected);
    g_pValidSunOutput = &collected;
    ExplodeOrDraw2d(stream);
    g_pValidSunOutput = nullptr;
    for (int i = 0; i < collected.length(); ++i) {
        auto* e = static_cast<AcDbEntity*>(collected.at(i));
        if (!e) continue;
        if (e->layerId() == ResultLayerId && !ResultLayerId.isNull()) {
            if (VskExport::AddToModelSpace(e, 1, nullptr).isNull()) delete e;
        } else {
            delete e;
        }
    }
}
