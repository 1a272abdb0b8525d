// The sun scene's view: the scene built from the drawing's building model.
#include "insolar/reflection/sun_sample2.h"

#include "insolar/core/model_filters.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/reflection/curtain_wall_data.h"
#include "insolar/shell/sun_config.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "platform/host/dbents.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

namespace {

/// Drawing units per millimetre: 0.001 in a metre drawing, 1 in a millimetre drawing.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

constexpr int kGroundNodes = 360;   // of the ground disc

TRenderFace* face_of(QVGePFace3D&& polygon, const wchar_t* layer) {
    auto* f = new TRenderFace(std::move(polygon));
    f->SetLayerName(layer);
    return f;
}

QVGePFace3D polygon_of(std::initializer_list<TADSGePoint3d> corners) {
    QVGePFace3D p;
    p.Reserve(static_cast<int>(corners.size()));
    for (const TADSGePoint3d& c : corners) p.AppendVertex(c);
    return p;
}

/// The drawing layer of the entity `id`; none when it does not open.
std::optional<std::wstring> entity_layer(AcDbObjectId id) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return std::nullopt;
    ACHAR* layer = entity->layer();
    std::wstring name = layer ? layer : L"0";
    acutDelBuffer(layer);
    entity->close();
    return name;
}

/// The render layer of an entity's drawing layer.
const wchar_t* scene_layer(const std::wstring& layer) {
    if (layer == LAY_CURTWALL) return kSceneCurtainWalls;
    if (layer == LAY_BALCONY) return kSceneBalconies;
    if (layer == LAY_SUN_BUILD) return kSceneWalls;
    if (layer == LAY_SUN_WINDOW) return kSceneWindows;
    return kSceneRoofs;
}

/// A visible block reference's window rectangle in front of its insertion point; false for
/// anything else.
bool window_rectangle(const TEntitySet& entity, double offset, QVGePFace3D& out) {
    TAcDbObjectPtr holder;
    if (holder.Open(entity.ObjectId()) != Acad::eOk) return false;
    const AcDbBlockReference* ref = AcDbBlockReference::cast(holder.get());
    if (!ref || ref->visibility() != AcDb::kVisible) return false;
    const double a = ref->rotation();
    const AcGeVector3d x(std::cos(a), std::sin(a), 0);
    const AcGeVector3d front(x.y, -x.x, 0);   // x turned back a quarter: the block's negative y side
    const AcGePoint3d base = ref->position();
    const AcGeScale3d scale = ref->scaleFactors();
    const TADSGePoint3d p(base.x + offset * front.x, base.y + offset * front.y, base.z);
    const TADSGePoint3d q(p.x + x.x * scale.sx, p.y + x.y * scale.sx, p.z);
    const double top = p.z + scale.sz;
    out = polygon_of({p, q, TADSGePoint3d(q.x, q.y, top), TADSGePoint3d(p.x, p.y, top)});
    return true;
}

/// An extruded building's sides and caps; false when the entity is none.
bool building_faces(const TEntitySet& entity, double precision, bool balcony, TRenderEntity& node) {
    TSunBuilding building;
    building.InitFromEntity(entity, /*readXData=*/0);
    if (building.Outline.Length() < 2 || !building.Outline.IsClosed() || building.Height <= VskGeLib::_DIST_SNAP)
        return false;
    node.Children.Clear();
    QVGePoly2D& outline = building.Outline;
    // Sides face the right of the outline's run and caps run with it: counter-clockwise, both face out.
    if (outline.SignedArea() < 0) outline.Reverse();
    const double base = building.Elevation, top = building.Elevation + building.Height;
    QVGeCurveSegment seg;
    for (int i = 0; i < outline.TotalSegments(); ++i) {
        if (outline.Nth(i, seg) != RTNORM) continue;
        seg.SetElevation(base);
        TDPtrList<QVGePFace3D> sides;
        QVGeAFace3D(seg, building.Height).CreatePFace3D(sides, precision);
        for (int k = 0; k < sides.Length(); ++k)
            node.AddChild(face_of(sides[k] ? std::move(*sides[k]) : QVGePFace3D(), L"0"));
    }
    // The caps on the sides' own chords: flattened with the kernel's circle deviation alone, a
    // metre drawing's round roof was a polygon of a few dozen sides inside walls of hundreds.
    QVGePoly2D flat = outline.Disperse1(precision);
    flat.SetElevation(0);
    QVGePoly polygon;
    flat.MapToPolygon1(polygon);
    TDPtrList<QVGeTriangle> triangles;
    QVGePolygonEx(polygon).Trianglize(triangles, /*keep_direction=*/1);
    for (int k = 0; k < triangles.Length(); ++k) {
        const QVGeTriangle& t = *triangles[k];
        auto at = [&](int i, double z) { return TADSGePoint3d(t.GetVertex(i).x, t.GetVertex(i).y, z); };
        node.AddChild(face_of(polygon_of({at(0, top), at(1, top), at(2, top)}), balcony ? L"0" : kSceneRoofs));
        node.AddChild(face_of(polygon_of({at(2, base), at(1, base), at(0, base)}), L"0"));
    }
    return true;
}

/// An obstruction's 3D faces; false when it gives none.
bool obstruction_faces(const TEntitySet& entity, TRenderEntity& node) {
    TShadowSource source;
    source.InitFromEntity(entity, /*readXData=*/0);
    if (source.Length() == 0) return false;
    node.Children.Clear();
    for (int k = 0; k < source.Length(); ++k)
        if (const QVGe3DFace* f = source[k]) {
            auto* face = new TRenderFace(*f);
            face->SetLayerName(L"0");
            node.AddChild(face);
        }
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSunSample2, CRenderWnd)
END_MESSAGE_MAP()

CSunSample2::~CSunSample2() {
    if (GetRender() == &Scene) SetRender(nullptr);
}

double CSunSample2::SceneScale() { return 0.001 / unit_factor(); }

void CSunSample2::PreSubclassWindow() {
    CRenderWnd::PreSubclassWindow();
    BuildScene();
    SetRender(&Scene);
}

void CSunSample2::SetEyeAndTarget(const TADSGePoint3d& eye, const TADSGePoint3d& target) {
    Scene.Eye = eye;
    Scene.Target = target;
}

TRenderEntity* CSunSample2::MakeNode(const TEntitySet& entity, double u) {
    TPushPrec prec(SunDistPrec * u, SunAngPrec);
    const double precision = SunDivPrec * u;
    // The node of the entity with its drawing's faces, as TRenderEntity(id) makes it; but those
    // faces are loaded only where no window, building or obstruction faces replace them, since
    // the kernel's explosion costs as much as building the faces again.
    auto* node = new TRenderEntity();
    node->EntityId = entity.ObjectId();
    if (const std::optional<std::wstring> layer = entity_layer(node->EntityId)) node->SetLayerName(*layer);
    node->SetLayerName(scene_layer(node->GetOwnLayerName()));
    QVGePFace3D window;
    bool replaced = false;
    if (entity.Is(L"INSERT")) {
        if (window_rectangle(entity, kWindowOffsetMm * u, window)) {
            node->AddChild(face_of(std::move(window), L"0"));
            replaced = true;
        }
    } else {
        replaced = building_faces(entity, precision, node->GetOwnLayerName() == kSceneBalconies, *node) ||
                   obstruction_faces(entity, *node);
    }
    if (!replaced) {
        node->LoadFaces();
        node->SetLayerName(scene_layer(node->GetOwnLayerName()));
    }
    if (node->IsValid()) return node;
    delete node;
    return nullptr;
}

void CSunSample2::BuildScene() {
    Scene.Children.Clear();
    Scene.CurtainWallFaces.Clear();
    Scene.WindowFaces.Clear();
    Scene.SceneFaces.Clear();
    const double u = unit_factor();
    TPushPrec prec(SunDistPrec * u, SunAngPrec);

    TRBList filter(BuildSunModelFilter());
    TPickEntSet set(TPickEntSet::kAutoFree);
    set.Get(L"X", nullptr, nullptr, filter);
    // The curtain walls on their own layer, whatever they are made of (3D faces, meshes, walls
    // straight or curved, slab buildings and other models made curtain walls): the model filter
    // leaves that layer out, and without them the scene would mirror no light.
    TRBList glass_filter(BuildCurtainWallFilter());
    TPickEntSet glass(TPickEntSet::kAutoFree);
    if (glass.Get(L"X", nullptr, nullptr, glass_filter) == RTNORM) set += glass;   // those not among the models
    AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
    if (set.Length() > 0) set.GetExtend(lo, hi);
    const TADSGePoint3d centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);

    // The ground: a disc far wider than the site, under its lowest point (at the extents' mid-height
    // it would cut every building in half), counter-clockwise so that it faces up. Its rim lies
    // kilometres beyond anything drawn, so a fixed number of chords does, in either unit.
    const double radius = kGroundRadiusMm * u;
    QVGePFace3D disc;
    for (int i = 0; i < kGroundNodes; ++i) {
        const double a = 2 * std::numbers::pi * i / kGroundNodes;
        disc.AppendVertex(TADSGePoint3d(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), lo.z));
    }
    Scene.AddChild(face_of(std::move(disc), kSceneGround));

    for (int i = 0; i < set.Length(); ++i)
        if (TRenderEntity* node = MakeNode(set[i], u)) Scene.AddChild(node);

    AcGeMatrix3d scale;
    scale.setToScaling(SceneScale());
    Scene.TransformBy(scale);
    Scene.CalcExtents();
    Scene.CreateLayers();
    Scene.CollectFaceLists();
}
