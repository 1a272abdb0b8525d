// The balcony jigs: rectangles dragged along a wall line, and paths of straight and arc segments.
#include "balcony_internal.h"

#include "slab_making.h"

#include "insolar/model/balcony_panel.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"

#include <cmath>
#include <numbers>

namespace insolar::model {

namespace {
/// Rail width of the balcony while it is dragged, in millimetres: it shows the rails.
constexpr double kDragRailWidthMm = 50;
/// The previous sample of every rectangle drag, kept across drags.
AcGePoint3d g_last_sample(0, 0, 0);

constexpr AcEdJig::UserInputControls kControls =
    AcEdJig::UserInputControls(AcEdJig::kAccept3dCoordinates | AcEdJig::kNullResponseAccepted);

/// Host code of a drag's end.
int drag_code(AcEdJig::DragStatus st) {
    if (st == AcEdJig::kCancel) return RTCAN;
    if (st == AcEdJig::kNull) return RTNONE;
    if (st >= AcEdJig::kKW1 && st <= AcEdJig::kKW9) return RTKWORD;
    return RTNORM;
}

double cross(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

/// Bulge of the arc from `a` to `b` through `p`; 0 when the three are in line.
double bulge_through(const AcGePoint3d& a, const AcGePoint3d& p, const AcGePoint3d& b) {
    const double d = 2 * cross(a, b, p);
    if (std::fabs(d) <= 1e-12 * (a.distanceTo(b) * a.distanceTo(p) + 1)) return 0;
    // Centre of the circle through the three points.
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, p2 = p.x * p.x + p.y * p.y;
    const double cx = (a2 * (p.y - b.y) + p2 * (b.y - a.y) + b2 * (a.y - p.y)) / -d;
    const double cy = (a2 * (b.x - p.x) + p2 * (a.x - b.x) + b2 * (p.x - a.x)) / -d;
    auto angle = [&](const AcGePoint3d& q) { return std::atan2(q.y - cy, q.x - cx); };
    auto ccw = [](double from, double to) {
        double s = std::fmod(to - from, 2 * std::numbers::pi);
        return s < 0 ? s + 2 * std::numbers::pi : s;
    };
    const double sweep = ccw(angle(a), angle(b));
    // Counter-clockwise from a to b when p lies on that run, else clockwise the other way round.
    return ccw(angle(a), angle(p)) < sweep ? std::tan(sweep / 4) : -std::tan((2 * std::numbers::pi - sweep) / 4);
}
}  // namespace

void reverse_keeping_first(QVGePoly2D& outline) {
    const int n = outline.Length();
    if (n < 2) return;
    QVGePoly2D turned(outline.GetFlag());
    turned.AppendNode(*outline[0], -outline.GetArc(n - 1), outline.GetVisible(n - 1));
    for (int k = n - 1; k >= 1; --k) turned.AppendNode(*outline[k], -outline.GetArc(k - 1), outline.GetVisible(k - 1));
    outline = turned;
}

QVGePoly2D rect_outline(const AcGePoint3d& start, const AcGePoint3d& end, double projection, int flip) {
    AcGeVector3d wall(end.x - start.x, end.y - start.y, 0);
    AcGeVector3d left = wall.length() > 0 ? AcGeVector3d(-wall.y, wall.x, 0).normal() : AcGeVector3d(0, 0, 0);
    const AcGeVector3d offset = left * (flip ? -projection : projection);
    const TADSGePoint3d s(start.x, start.y, 0), e(end.x, end.y, 0);
    QVGePoly2D outline(1);
    outline.AppendNode(s);
    outline.AppendNode(e);
    outline.AppendNode(TADSGePoint3d(e.x + offset.x, e.y + offset.y, 0));
    outline.AppendNode(TADSGePoint3d(s.x + offset.x, s.y + offset.y, 0));
    if (outline.PathArea() > 0) reverse_keeping_first(outline);
    return outline;
}

void set_rect_rails(TDbBalcony& b, int kind, int flip) {
    // Edge order: flip 0 wall, end side, outer, start side; flip 1 start side, outer, end side, wall.
    static constexpr bool kRails[2][3][4] = {
        {{false, false, true, false}, {false, true, true, true}, {false, true, true, false}},
        {{false, true, false, false}, {true, true, true, false}, {false, true, true, false}},
    };
    const int k = kind < 0 || kind > 2 ? 1 : kind;
    for (int e = 0; e < 4; ++e) b.SetRailAt(e, kRails[flip ? 1 : 0][k][e]);
}

std::unique_ptr<TDbBalcony> new_balcony(const QVGePoly2D& outline, double elevation) {
    const TBalconySettings& s = TBalconySettings::Get();
    auto b = std::make_unique<TDbBalcony>();
    b->SetOutline(outline);
    b->SetElevation(elevation);
    b->SetRailWidth(0);
    b->SetRailHeight(s.rail_height * unit_scale());
    b->SetGirderThickness(0);
    b->SetSlabThickness(0);
    b->m_refLayerId = InitLayer(LAY_GROUND, 1);
    b->setLayer(InitLayer(LAY_BALCONY, 1));
    return b;
}

std::unique_ptr<TDbBalcony> copy_balcony(const TDbBalcony& from, double elevation) {
    auto b = std::make_unique<TDbBalcony>();
    b->SetOutline(from.GetOutline());
    b->SetElevation(elevation);
    b->SetRailWidth(from.GetRailWidth());
    b->SetRailHeight(from.GetRailHeight());
    b->SetGirderThickness(from.GetGirderThickness());
    b->SetSlabThickness(from.GetSlabThickness());
    b->m_refLayerId = from.m_refLayerId;
    for (int e = 0; e < static_cast<int>(from.GetOutline().size()); ++e) b->SetRailAt(e, from.GetRailAt(e));
    b->setLayer(from.layerId());
    return b;
}

bool add_balcony(std::unique_ptr<TDbBalcony>& b) {
    if (VskExport::AddToModelSpace(b.get(), /*close=*/1).isNull()) return false;
    b.release();   // the drawing owns it now
    return true;
}

// --- RectBalconyJig ---------------------------------------------------------------------------

RectBalconyJig::RectBalconyJig(const AcGePoint3d& start, CSunBalconyDlg* panel)
    : start_(start), end_(start), panel_(panel), balcony_(new_balcony(QVGePoly2D(1), 0)) {
    setUserInputControls(kControls);
}

RectBalconyJig::~RectBalconyJig() = default;

AcEdJig::DragStatus RectBalconyJig::sampler() {
    setUserInputControls(kControls);
    setKeywordList(L"F");
    AcGePoint3d p;
    DragStatus st = acquirePoint(p, start_);
    if (st != kNormal) return st;
    end_ = p;
    if (p.isEqualTo(g_last_sample)) return kNoChange;
    g_last_sample = p;
    return kNormal;
}

bool RectBalconyJig::update() {
    if (panel_) panel_->UpdateData(TRUE);   // edits made during the drag take effect
    const TBalconySettings& s = TBalconySettings::Get();
    const double u = unit_scale();
    balcony_->SetOutline(rect_outline(start_, end_, s.projection * u, s.flip));
    set_rect_rails(*balcony_, s.kind, s.flip);
    balcony_->SetElevation(s.elevation * u);
    balcony_->SetRailWidth(kDragRailWidthMm * u);
    balcony_->SetRailHeight(s.rail_height * u);
    balcony_->SetGirderThickness(0);
    balcony_->SetSlabThickness(0);
    return true;
}

AcDbEntity* RectBalconyJig::entity() const { return balcony_.get(); }

int RectBalconyJig::DoDrag() {
    for (;;) {
        setDispPrompt(L"\n阳台终点或 [翻转到另一侧(F)]<取消>:");
        setKeywordList(L"F");
        int rc;
        try {
            rc = drag_code(drag());
        } catch (...) {   // a fault of the host during the drag counts as a cancel
            rc = RTCAN;
        }
        if (rc == RTKWORD) {
            TBalconySettings& s = TBalconySettings::Get();
            s.flip = s.flip ? 0 : 1;
            update();
            continue;
        }
        return rc == RTNORM ? RTNORM : RTCAN;
    }
}

std::unique_ptr<TDbBalcony> RectBalconyJig::Release() { return std::move(balcony_); }

// --- TPolyEdJig2 ------------------------------------------------------------------------------

TPolyEdJig2::TPolyEdJig2(AcDbPolyline* pline, int mode) : pline_(pline), mode_(mode) { setUserInputControls(kControls); }

int TPolyEdJig2::DoIt(int* keyword) {
    const unsigned int n = pline_->numVerts();
    if (n > 0) pline_->getPointAt(n - 1, reference_);
    if (mode_ == 3 && n >= 2) {
        AcGePoint3d a;
        pline_->getPointAt(n - 2, a);
        reference_ = AcGePoint3d((a.x + reference_.x) / 2, (a.y + reference_.y) / 2, reference_.z);
    }
    return TSymbEdJig::DoIt(keyword);
}

AcEdJig::DragStatus TPolyEdJig2::sampler() {
    setUserInputControls(kControls);
    return TSymbEdJig::sampler();
}

AcEdJig::DragStatus TPolyEdJig2::AcquirePickPoint(AcGePoint3d& point) {
    return acquirePoint(point, reference_);   // a rubber band from the reference point
}

bool TPolyEdJig2::update() {
    const unsigned int n = pline_->numVerts();
    if ((mode_ != 3 && mode_ != 4) || n < 2) return true;
    AcGePoint3d a, b;
    pline_->getPointAt(n - 2, a);
    pline_->getPointAt(n - 1, b);
    const AcGePoint3d p(m_ptPick.x, m_ptPick.y, a.z);
    if (mode_ == 3) {
        pline_->setBulgeAt(n - 2, bulge_through(a, p, b));
        return true;
    }
    // Mode 4: the radius is the cursor's distance from the new vertex; its side of the chord gives
    // the bend (an arc bulges to the right of its run for a positive bulge).
    const double r = p.distanceTo(b), c = a.distanceTo(b);
    if (!(c < 2 * r + 1e-6) || r <= 0) return true;
    const double theta = 2 * std::asin(std::min(1.0, c / (2 * r)));
    const double side = cross(a, b, p) > 0 ? -1 : 1;
    pline_->setBulgeAt(n - 2, side * std::tan(theta / 4));
    return true;
}

AcDbEntity* TPolyEdJig2::entity() const { return pline_; }

// Headless there is no dimension input.
AcDbDimDataPtrArray* TPolyEdJig2::dimData(double) { return nullptr; }
Acad::ErrorStatus TPolyEdJig2::setDimValue(const AcDbDimData*, double) { return Acad::eNotApplicable; }

int DrawBalconyPath(const AcGePoint3d& start, QVGePoly2D& outline) {
    AcDbPolyline pline;
    pline.addVertexAt(0, AcGePoint2d(start.x, start.y));
    pline.setElevation(start.z);
    bool arc_mode = false;
    for (;;) {
        TPolyEdJig2 jig(&pline, 0);
        jig.SetPrompt(arc_mode ? L"\n弧段下一点或 [直段(L)/回退(U)]<结束>: " : L"\n直段下一点或 [弧段(A)/回退(U)]<结束>: ");
        jig.SetKeyword(arc_mode ? L"L U" : L"A U");
        int keyword = -1;
        const int rc = jig.DoIt(&keyword);
        if (rc == RTNORM) {
            const AcGePoint3d p = jig.GetPickPoint();
            pline.addVertexAt(pline.numVerts(), AcGePoint2d(p.x, p.y), 0);
            if (arc_mode) {
                // Bend the segment just drawn: through a point, or (R) by a radius. Whatever the
                // answer, the segment keeps the shape of the last preview.
                TPolyEdJig2 through(&pline, 3);
                through.SetPrompt(L"\n点取弧上一点或 [输入半径(R)]:");
                through.SetKeyword(L"R");
                if (through.DoIt(&keyword) == RTKWORD) {
                    TPolyEdJig2 radius(&pline, 4);
                    radius.SetPrompt(L"\n输入半径(光标位置确定弧的方向):");
                    radius.DoIt();
                }
                arc_mode = false;
            }
            continue;
        }
        if (rc == RTKWORD) {
            if (keyword == 0) {
                arc_mode = !arc_mode;   // A in straight mode, L in arc mode
            } else if (pline.numVerts() >= 2) {   // U: back one vertex
                pline.removeVertexAt(pline.numVerts() - 1);
                pline.setBulgeAt(pline.numVerts() - 1, 0);
            }
            continue;
        }
        if (rc == RTNONE && pline.numVerts() >= 2) {
            VskExport2::PolyConvert(&pline, outline);
            return RTNORM;
        }
        return RTERROR;
    }
}

}  // namespace insolar::model
