// Obstructions of the analysis model held as 3D faces, built from extruded buildings or from any
// drawing entity through the kernel's 3D model, with their plan outline, their shadow on a
// horizontal plane and the sun-ray test.
//
//   entity                                          faces
//   on a layer "3D_*" (3D faces, meshes), dormers   primitives, each face two-sided (reversed copy first)
//   VSK_WALL                                        one face per straight piece of the base curve
//   any other (roofs, solids, terrain, ...)          primitives, one-sided, vertices as they come
#include "insolar/core/shadow_source.h"

#include "insolar/core/face_ray_index.h"
#include "insolar/core/face_shadow.h"
#include "insolar/core/shadow_outline.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "model_internal.h"
#include "insolar/shell/sun_config.h"
#include "nexcore/arch_entities.h"
#include "nexcore/wall.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "platform/host/acarray.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double kMinWallHeight = 1e-6;
constexpr int kReversedWallFaces = 2;       // wall flag bit: its faces run the other way
constexpr int kExplodeConfigMode = 2;       // drawing mode while the kernel builds 3D models
constexpr double kFacingTol = 1e-9;

double chord_length() { return SunDivPrec * insolar::core_detail::unit_factor(); }

TADSGePoint3d raised(const TADSGePoint3d& p, double h) { return {p.x, p.y, p.z + h}; }

// The distinct corners of a host 3D face, in order; a corner equal to an earlier one is dropped.
std::vector<TADSGePoint3d> distinct_corners(const AcDbFace* face) {
    std::vector<TADSGePoint3d> out;
    for (std::uint16_t k = 0; k < 4; ++k) {
        AcGePoint3d p;
        face->getVertexAt(k, p);
        bool seen = false;
        for (const TADSGePoint3d& q : out) seen = seen || q.AcGePoint3d::isEqualTo(p);
        if (!seen) out.emplace_back(p);
    }
    return out;
}

// The lowest bottom or highest top of the faces' boxes; 0 without faces.
double face_height_bound(TDPtrList<QVGe3DFace>& faces, bool upper) {
    double z = 0;
    for (int i = 0; i < faces.Length(); ++i) {
        TADSGePoint3d lo, hi;
        faces[i]->GetExtend(lo, hi);
        const double v = upper ? hi.z : lo.z;
        z = i == 0 ? v : (upper ? std::max(z, v) : std::min(z, v));
    }
    return z;
}

bool on_3d_layer(const TEntitySet& entity) {
    TRBList filter(acutBuildList(8, L"3D_*", 0));
    return entity.MatchBase(filter);
}
}  // namespace

TShadowSource::TShadowSource()
    : TDPtrList<QVGe3DFace>(/*own_items=*/1), ExtMin(insolar::core_detail::unbounded_min()),
      ExtMax(insolar::core_detail::unbounded_max()) {}

TShadowSource::~TShadowSource() = default;

void TShadowSource::BuildFaceIndex() { faceIndex_ = std::make_unique<insolar::core::FaceRayIndex>(*this); }

void TShadowSource::DropFaceIndex() { faceIndex_.reset(); }

void TShadowSource::InitFromOutline(const TSunBuilding& b) {
    DropFaceIndex();
    const double c = chord_length();
    TPushValue<double> deviation(VskGeLib::g_nCirDeviation, c);
    QVGePoly2D w = b.Outline.HasArcSegment() ? b.Outline.Disperse1(c) : b.Outline;
    w.SetElevation(b.Elevation);
    const int n = w.Length();
    for (int i = 0; i < w.TotalSegments(); ++i) {
        const TADSGePoint3d v0 = *w[i], v1 = *w[(i + 1) % n];
        Append(new QVGe3DFace(v0, v1, raised(v1, b.Height), raised(v0, b.Height)));
    }
    w.SetElevation(b.Elevation + b.Height);
    QVGePoly top;
    w.MapToPolygon1(top);
    TDPtrList<QVGeTriangle> triangles(/*own_items=*/1);
    QVGePolygonEx(top).Trianglize(triangles, 1);
    for (int i = 0; i < triangles.Length(); ++i) {
        auto* face = new QVGe3DFace;
        triangles[i]->AsFace(*face);
        Append(face);
    }
    Balcony = b.Balcony;
    Group = b.Group;
    Handle = b.Handle;
    Name = b.Name;
    UpdateExtents();
}

void TShadowSource::InitFromEntity(TEntitySet entity, int readXData) {
    DropFaceIndex();
    const double c = chord_length();
    TPushValue<double> deviation(VskGeLib::g_nCirDeviation, c);
    AcDbVoidPtrArray parts;
    {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (const AcDbEntity* ent = !obj ? nullptr : AcDbEntity::cast(obj.get())) {
            if (readXData) {
                resbuf* head = ent->xData(L"_INSOLAR");
                const resbuf* rb = head ? head->rbnext : nullptr;
                if (rb && rb->restype == 1000 && rb->resval.rstring) {
                    Name = rb->resval.rstring;
                    rb = rb->rbnext;
                    if (rb && rb->restype == 1000 && rb->resval.rstring) Group = rb->resval.rstring;
                }
                acutRelRb(head);
                Handle = insolar::core_detail::handle_text(ent);
            }
            TPushValue<int> thick(VskGeLib::g_bSlabThickPolyline, 1);
            const int mode = GetDwgConfigMode();
            SetDwgConfigMode(kExplodeConfigMode);
            TMasterProperties props;
            VskExport2::InitModel(props, ent, nullptr, parts);
            SetDwgConfigMode(mode);
        }
    }

    if (on_3d_layer(entity) || entity.Is(L"VSK_DORMER")) {
        for (int i = 0; i < parts.length(); ++i) {
            const AcDbFace* f = AcDbFace::cast(static_cast<AcRxObject*>(parts[i]));
            if (!f) continue;
            const std::vector<TADSGePoint3d> p = distinct_corners(f);
            QVGe3DFace* face = nullptr;
            if (p.size() == 3) face = new QVGe3DFace(p[0], p[1], p[2], p[0]);
            else if (p.size() == 4) face = new QVGe3DFace(p[0], p[1], p[2], p[3]);
            if (!face) continue;
            auto* back = new QVGe3DFace(*face);
            back->Reverse();
            Append(back);
            Append(face);
        }
    } else if (entity.Is(L"VSK_WALL")) {
        TAcDbObjectPtr obj(entity.ObjectId());
        const TDbWall* wall = !obj ? nullptr : TDbWall::cast(obj.get());
        if (wall && wall->GetHeight() > kMinWallHeight) {
            const double height = wall->GetHeight();
            const bool reversed = (wall->GetWallFlag() & kReversedWallFaces) != 0;
            auto add = [&](const TADSGePoint3d& s, const TADSGePoint3d& e) {
                auto* face = new QVGe3DFace(s, e, raised(e, height), raised(s, height));
                if (reversed) face->Reverse();
                Append(face);
            };
            const QVGeCurveSegment& base = wall->GetBaseCurve();   // at the wall's elevation
            const TADSGePoint3d s = base.StartPoint(), e = base.EndPoint();
            if (base.Is(QVGeCurveSegment::kLine)) {
                add(s, e);
            } else {
                QVGePoly2D arc(/*flag=*/0);
                arc.AppendNode(s, base.GetArcAngle());
                arc.AppendNode(e);
                const QVGePoly2D chords = arc.Disperse1(c);
                QVGeCurveSegment seg;
                for (int i = 0; i < chords.TotalSegments(); ++i)
                    if (chords.Nth(i, seg) == RTNORM) add(seg.StartPoint(), seg.EndPoint());
            }
        }
    } else {
        for (int i = 0; i < parts.length(); ++i)
            if (const AcDbFace* f = AcDbFace::cast(static_cast<AcRxObject*>(parts[i])))
                Append(new QVGe3DFace(f));
    }
    VskExport::ReleaseEntSet(parts);
    UpdateExtents();
}

void TShadowSource::UpdateExtents() {
    DropFaceIndex();
    ExtMin = insolar::core_detail::unbounded_min();
    ExtMax = insolar::core_detail::unbounded_max();
    for (int i = 0; i < Length(); ++i) {
        TADSGePoint3d lo, hi;
        (*this)[i]->GetExtend(lo, hi);
        ExtMin = i == 0 ? lo : MinPoint(ExtMin, lo);
        ExtMax = i == 0 ? hi : MaxPoint(ExtMax, hi);
    }
}

int TShadowSource::IsPointShaded(const TADSGePoint3d& point, const TADSGePoint3d& sunVector) {
    if (!*this) return 0;
    if (sunVector.z >= 0) return 0;   // the sun is not up
    if (!SegmentHitsBox(point, sunVector, ExtMin, ExtMax)) return 0;
    if (!faceIndex_) return IsPointShadedByFaces(point, *this, sunVector);
    // A ray meets a face it is shaded by (in exact arithmetic, and the index widens every box far
    // beyond the rounding), so the faces whose box it misses need no test. The candidate list is
    // per thread, as the faces are read by index from any thread that asks.
    thread_local std::vector<int> candidates;
    faceIndex_->Candidates(point, &sunVector.x, candidates);
    for (int i : candidates)
        if (IsPointShadedByFace(point, *(*this)[i], &sunVector.x)) return 1;
    return 0;
}

int TShadowSource::GetPlanOutline(QVGePoly2D& out) {
    out.Reset();
    out.SetFlag(1);
    TDPtrList<QVGeCurveSegment> segments(/*own_items=*/1);
    for (int i = 0; i < Length(); ++i) {
        QVGe3DFace flat(*(*this)[i]);
        flat.SetElevation(0);
        flat.ExplodeEdge(segments);
    }
    return SearchOuterOutline(segments, out, 0) == RTNORM ? 1 : 0;
}

int TShadowSource::GetShadow(QVGePoly2D& out, const TADSGePoint3d& light, double height) {
    if (!*this) return 0;
    TDPtrList<QVGe3DFace> lit(/*own_items=*/1);
    for (int i = 0; i < Length(); ++i) {
        const QVGe3DFace& face = *(*this)[i];
        const AcGeVector3d n = face.GetNormal().normal(AcGeContext::gTol);
        if (n.x * light.x + n.y * light.y + n.z * light.z <= kFacingTol) CutFaceAtHeight(lit, face, height);
    }
    const double plane[4] = {0, 0, 1, -height};
    AcGeMatrix3d m;
    if (!MakeShadowProjectionMatrix(plane, light, m)) return 0;
    TDPtrList<QVGe3DFace> projected(/*own_items=*/1);
    TDPtrList<QVGeCurveSegment> segments(/*own_items=*/1);
    for (int i = 0; i < lit.Length(); ++i) {
        auto* face = new QVGe3DFace(*lit[i]);
        face->TransformBy(m);
        projected.Append(face);
        face->SetElevation(0);
        face->ExplodeEdge(segments);
    }
    return SearchOuterOutline(segments, out, 0) == RTNORM ? 1 : 0;
}

double TShadowSource::GetMinZ() { return face_height_bound(*this, /*upper=*/false); }

double TShadowSource::GetMaxZ() { return face_height_bound(*this, /*upper=*/true); }

void TShadowSource::Scale(double factor) {
    DropFaceIndex();
    for (int i = 0; i < Length(); ++i) {
        QVGe3DFace* f = (*this)[i];
        for (int k = 0; k < 4; ++k) {
            TADSGePoint3d p = f->GetVertex(k);
            p *= factor;
            f->SetVertex(k, p);
        }
    }
}
