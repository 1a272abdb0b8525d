// Curtain walls as mirrors: building the glass faces of a curtain wall from its object, the
// regions mirrored light reaches less the model's shade, and the curtain-wall selections.
#include "insolar/reflection/glass_wall.h"

#include "insolar/core/model_check.h"
#include "insolar/core/model_filters.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/reflection/curtain_wall_data.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/text_utils.h"
#include "nexcore/wall.h"

#include "platform/host/acarray.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/resbuf.h"

#include <memory>

namespace {

constexpr const wchar_t* kSunApp = L"_INSOLAR";
constexpr short kCodeXDataApp = 1001;
constexpr short kCodeXDataString = 1000;
constexpr int kExplodeConfigMode = 2;   // drawing mode while the kernel builds 3D models

/// Millimetre settings times this give drawing units.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }
double division() { return SunDivPrec * unit_factor(); }

AcGeVector3d vec(const TADSGePoint3d& p) { return {p.x, p.y, p.z}; }

/// The first and second 1000 strings of the object's extended data of `app`; the second only
/// when the first is one.
void read_two_strings(const AcDbObject* object, const wchar_t* app, TWCString& first, TWCString& second) {
    resbuf* head = object->xData(app);
    const resbuf* rb = head ? head->rbnext : nullptr;
    if (rb && rb->restype == kCodeXDataString) {
        first = rb->resval.rstring ? rb->resval.rstring : L"";
        rb = rb->rbnext;
        if (rb && rb->restype == kCodeXDataString) second = rb->resval.rstring ? rb->resval.rstring : L"";
    }
    acutRelRb(head);
}

void destroy_wall(TSunGlassWall* wall) { delete wall; }

/// The faces of a building that shade: its roof and its walls (arcs in chords of the division
/// length); its floor casts no shade that they do not.
void building_faces(const TSunBuilding& building, TDPtrList<QVGePFace3D>& out) {
    QVGePoly2D outline = building.Outline;
    if (outline.HasArcSegment()) outline = outline.Disperse1(division());
    outline.SetElevation(building.Elevation + building.Height);
    out.Append(new QVGePFace3D(outline));
    outline.SetElevation(building.Elevation);
    for (int k = 0; k < outline.TotalSegments(); ++k) {
        const TADSGePoint3d s = *outline[k], e = *outline[(k + 1) % outline.Length()];
        auto* side = new QVGePFace3D;
        side->AppendVertex(s);
        side->AppendVertex(e);
        side->AppendVertex(TADSGePoint3d(e.x, e.y, e.z + building.Height));
        side->AppendVertex(TADSGePoint3d(s.x, s.y, s.z + building.Height));
        out.Append(side);
    }
}

void source_faces(TShadowSource& source, TDPtrList<QVGePFace3D>& out) {
    for (int k = 0; k < source.Length(); ++k) out.Append(new QVGePFace3D(*source[k]));
}

/// The shading faces of every building, then every obstruction, of the model.
void model_faces(TSunBuildingEx& model, TDPtrList<QVGePFace3D>& out) {
    for (int i = 0; i < model.Buildings.Length(); ++i) building_faces(*model.Buildings[i], out);
    for (int i = 0; i < model.Sources.Length(); ++i) source_faces(*model.Sources[i], out);
}

/// The shade of the faces in the light `surface` mirrors, united, appended to `out`.
void project_faces(const QVGeSurface3D& surface, const AcGeVector3d& d, double height,
                   const TDPtrList<QVGePFace3D>& faces, TDPtrList<QVGeRegion2D>& out) {
    TDPtrList<QVGeRegion2D> shade(1);
    for (int k = 0; k < faces.Length(); ++k) surface.Project(d, height, faces[k], shade);
    VskSubExport::Union(shade);
    out.AppendList(shade);
}

/// Adds the vertical face on `segment` with `height` to the wall: whole for a line, in planar
/// pieces of the division length for an arc.
void add_standing_face(TSunGlassWall& wall, const QVGeCurveSegment& segment, double height) {
    auto face = std::make_unique<QVGeAFace3D>(segment, height);
    if (segment.Is(QVGeCurveSegment::kLine)) {
        wall.AddFace(face.release());
        return;
    }
    TDPtrList<QVGePFace3D> pieces(0);   // each piece goes to a glass face that owns it
    face->CreatePFace3D(pieces, division());
    for (int i = 0; i < pieces.Length(); ++i) {
        wall.AddFace(pieces[i]);
        wall.Faces[wall.Faces.Length() - 1]->JoinsNext = i + 1 < pieces.Length();
    }
}

std::unique_ptr<TSunBuilding> building_of(const TEntitySet& entity, int read_names) {
    auto building = std::make_unique<TSunBuilding>();
    building->InitFromEntity(entity, read_names);
    if (building->Outline.Length() >= 2 && building->Outline.IsClosed() && building->Height > VskGeLib::_DIST_SNAP)
        return building;
    return nullptr;
}

/// A building or else an obstruction with faces, into the lists.
void classify_obstacle(const TEntitySet& entity, int read_names, TDPtrList<TSunBuilding>& buildings,
                       TDPtrList<TShadowSource>& sources) {
    if (auto building = building_of(entity, read_names)) {
        buildings.Append(building.release());
        return;
    }
    auto source = std::make_unique<TShadowSource>();
    source->InitFromEntity(entity, read_names);
    if (source->Length() > 0) sources.Append(source.release());
}

/// The object as a curtain wall (when it has faces) and as a building or else an obstruction.
void classify_curtain_wall(const TEntitySet& entity, int read_names, TDPtrList<TSunBuilding>& buildings,
                           TDPtrList<TShadowSource>& sources, TDPtrList<TSunGlassWall>& walls) {
    auto wall = std::make_unique<TSunGlassWall>(entity);
    if (wall->Faces.Length() > 0) walls.Append(wall.release());
    classify_obstacle(entity, read_names, buildings, sources);
}

}  // namespace

// --- TGlassFace ------------------------------------------------------------------------------------------

TGlassFace::~TGlassFace() { delete Surface; }

bool TGlassFace::GetReflectRegion(const TADSGePoint3d& direction, double height, TSunBuildingEx& model,
                                  TDPtrList<QVGeRegion2D>& out) {
    // No sunlight while the sun is down (the light would travel upward).
    if (!Surface || !(direction.z < 0)) return false;
    const AcGeVector3d d = vec(direction);
    TDPtrList<QVGePFace3D> faces(1);
    model_faces(model, faces);
    // Only the glass the sun reaches mirrors it: the model's shadow on the glass goes first, the
    // glass taken as the point analyses take it, off its plane by the window offset.
    TDPtrList<QVGeRegion2D> lit(1);
    if (!Surface->ReflectLit(d, height, faces, SunWinOffset * unit_factor(), lit)) return false;
    TDPtrList<QVGeRegion2D> shade(1);
    project_faces(*Surface, d, height, faces, shade);
    VskSubExport::Subtract(lit, shade);
    out.AppendList(lit);
    return true;
}

void TGlassFace::GetReflectRegionOnPath(TDPtrList<TADSGePoint3d>& directions, double height, TSunBuildingEx& model,
                                        TDPtrList<QVGeRegion2D>& out) {
    TDPtrList<QVGeRegion2D> all(1);
    for (int i = 0; i < directions.Length(); ++i) GetReflectRegion(*directions[i], height, model, all);
    VskSubExport::Union(all);
    out.AppendList(all);
}

void TGlassFace::ProjectModel(const TADSGePoint3d& direction, double height, TSunBuildingEx& model,
                              TDPtrList<QVGeRegion2D>& out) {
    if (!Surface) return;
    TDPtrList<QVGePFace3D> faces(1);
    model_faces(model, faces);
    project_faces(*Surface, vec(direction), height, faces, out);
}

void TGlassFace::ProjectBuilding(const TADSGePoint3d& direction, double height, const TSunBuilding& building,
                                 TDPtrList<QVGeRegion2D>& out) {
    if (!Surface) return;
    TDPtrList<QVGePFace3D> faces(1);
    building_faces(building, faces);
    project_faces(*Surface, vec(direction), height, faces, out);
}

void TGlassFace::ProjectShadowSource(const TADSGePoint3d& direction, double height, TShadowSource& source,
                                     TDPtrList<QVGeRegion2D>& out) {
    if (!Surface) return;
    TDPtrList<QVGePFace3D> faces(1);
    source_faces(source, faces);
    project_faces(*Surface, vec(direction), height, faces, out);
}

// --- TSunGlassWall ---------------------------------------------------------------------------------------

TSunGlassWall::TSunGlassWall(TEntitySet entity) {
    nexcore::DPtrItemDeleter<TSunGlassWall>::destroy_fn = destroy_wall;
    TPushValue<double> deviation(VskGeLib::g_nCirDeviation, division());
    {
        TAcDbObjectPtr obj(entity.ObjectId());
        if (!obj) return;
        read_two_strings(obj.get(), kSunApp, BuildingName, GroupName);
        read_two_strings(obj.get(), kCurtainWallApp, GlassType, Number);
    }
    if (entity.Is(L"VSK_WALL")) {
        TAcDbObjectPtr obj(entity.ObjectId());
        const TDbWall* wall = !obj ? nullptr : TDbWall::cast(obj.get());
        if (!wall) return;
        QVGeCurveSegment base = wall->GetBaseCurve();
        if (wall->GetWallFlag() & TWallData::kReversed) base.Reverse();
        add_standing_face(*this, base, wall->GetHeight());
        return;
    }
    {
        TSunBuilding building;
        building.InitFromEntity(entity, 0);
        if (building.Outline.Length() >= 2 && building.Outline.IsClosed() && building.Height > VskGeLib::_DIST_SNAP) {
            QVGePoly2D outline = building.Outline;
            QVGeCurveSegment seg;
            for (int k = 0; k < outline.TotalSegments(); ++k) {
                if (outline.Nth(k, seg) != RTNORM) continue;
                seg.SetElevation(building.Elevation);
                add_standing_face(*this, seg, building.Height);
            }
            return;
        }
    }
    AcDbVoidPtrArray parts;
    {
        TAcDbObjectPtr obj(entity.ObjectId());
        const AcDbEntity* ent = !obj ? nullptr : AcDbEntity::cast(obj.get());
        if (!ent) return;
        TPushValue<int> thick(VskGeLib::g_bSlabThickPolyline, 1);
        const int mode = GetDwgConfigMode();
        SetDwgConfigMode(kExplodeConfigMode);
        TMasterProperties props;
        VskExport2::InitModel(props, ent, nullptr, parts);
        SetDwgConfigMode(mode);
    }
    for (int i = 0; i < parts.length(); ++i) {
        const AcDbFace* f = AcDbFace::cast(static_cast<AcRxObject*>(parts[i]));
        if (!f) continue;
        QVGe3DFace corners;
        for (std::uint16_t k = 0; k < 4; ++k) {
            AcGePoint3d p;
            f->getVertexAt(k, p);
            corners.SetVertex(k, p);
        }
        AddFace(new QVGePFace3D(corners));
    }
    VskExport::ReleaseEntSet(parts);
}

TSunGlassWall::~TSunGlassWall() = default;

void TSunGlassWall::AddFace(QVGeSurface3D* surface) { Faces.Append(new TGlassFace(surface)); }

int TSunGlassWall::CompareNumber(const TSunGlassWall* a, const TSunGlassWall* b) {
    return VskExport::UCmpLabel(a->Number, b->Number);
}

void TSunGlassWall::GetReflectRegions(const TADSGePoint3d& direction, double height, TSunBuildingEx& model,
                                      TDPtrList<QVGeRegion2D>& out) {
    TDPtrList<QVGeRegion2D> all(1);
    for (int i = 0; i < Faces.Length(); ++i) Faces[i]->GetReflectRegion(direction, height, model, all);
    VskSubExport::Union(all);
    out.AppendList(all);
}

void TSunGlassWall::GetReflectRegionsOnPath(TDPtrList<TADSGePoint3d>& directions, double height,
                                            TSunBuildingEx& model, TDPtrList<QVGeRegion2D>& out) {
    for (int i = 0; i < Faces.Length(); ++i) Faces[i]->GetReflectRegionOnPath(directions, height, model, out);
}

namespace {

/// Where the point lands on the plane z = `height` along `along` (which descends).
TADSGePoint3d land(const TADSGePoint3d& p, const AcGeVector3d& along, double height) {
    const double t = (height - p.z) / along.z;
    return TADSGePoint3d(p.x + t * along.x, p.y + t * along.y, height);
}

/// The mirrored light of the upright edge `foot`..`head` (the part above z = `height`) between the
/// directions `a` and `b` that its two faces mirror: the plan region between the edge's landing
/// along a and along b. False when nothing of the edge stands above the plane.
bool edge_fan(TADSGePoint3d foot, const TADSGePoint3d& head, const AcGeVector3d& a, const AcGeVector3d& b,
              double height, TDPtrList<QVGeRegion2D>& out) {
    if (!(head.z > height)) return false;
    if (foot.z < height) foot.z = height;
    QVGePoly2D outline(1);
    for (const TADSGePoint3d& p : {land(foot, a, height), land(head, a, height), land(head, b, height),
                                   land(foot, b, height)})
        if (outline.Length() == 0 || outline[outline.Length() - 1]->Distance2d(p) > VskGeLib::g_distZero)
            outline.AppendNode(p);
    if (outline.Length() < 3) return false;
    if (outline.SignedArea() < 0) outline.Reverse();
    auto region = std::make_unique<QVGeRegion2D>(outline);
    if (region->IsEmpty()) return false;
    out.Append(region.release());
    return true;
}

/// The direction face `f` mirrors light along `direction` to, when it descends.
bool mirrored_down(const QVGePFace3D& f, const AcGeVector3d& direction, AcGeVector3d& r) {
    return f.Reflect(direction, r) && r.z < 0;
}

/// The wedge of light at the upright edge that face `i` of the wall shares with the next one,
/// when both are pieces of one curved standing face (foot start, foot end, head end, head start)
/// and both mirror the light downward; appended to `out`. Faces that merely meet (the corner of
/// two flat faces) light nothing between them.
void add_shared_edge_fan(TSunGlassWall& wall, int i, const AcGeVector3d& direction, double height,
                         TDPtrList<QVGeRegion2D>& out) {
    if (i + 1 >= wall.Faces.Length() || !wall.Faces[i]->JoinsNext) return;
    const auto* left = dynamic_cast<const QVGePFace3D*>(wall.Faces[i]->Surface);
    const auto* right = dynamic_cast<const QVGePFace3D*>(wall.Faces[i + 1]->Surface);
    if (!left || !right || left->VertexCount() != 4 || right->VertexCount() != 4) return;
    const TADSGePoint3d& foot = left->GetVertex(1);
    const TADSGePoint3d& head = left->GetVertex(2);
    const double tol = VskGeLib::g_distZero;
    if (foot.Distance(right->GetVertex(0)) > tol || head.Distance(right->GetVertex(3)) > tol) return;
    AcGeVector3d a, b;
    if (mirrored_down(*left, direction, a) && mirrored_down(*right, direction, b))
        edge_fan(foot, head, a, b, height, out);
}

/// Pieces united at a time: a union's cost grows faster than the count of the outlines it takes.
constexpr int kPiecesAtATime = 32;

}  // namespace

void GetGlassReflectRegion(TSunGlassWall& wall, const TADSGePoint3d& direction, double height) {
    // A curved glass face is held as planar pieces in the run's order. Neighbours mirror the light
    // along different directions, so their regions leave a wedge apart (or overlap) at the shared
    // edge, where the curved glass itself lights the plane without a gap: the wedge between the
    // edge's two landings joins them. Without it the pieces stay hundreds of slivers a moment, and
    // over the span the wall's regions grow into tens of thousands.
    const AcGeVector3d d = vec(direction);
    TSunBuildingEx empty(true);
    TDPtrList<QVGeRegion2D> lit(1), run(1);
    for (int i = 0; i < wall.Faces.Length(); ++i) {
        wall.Faces[i]->GetReflectRegion(direction, height, empty, run);
        add_shared_edge_fan(wall, i, d, height, run);
        if ((i + 1) % kPiecesAtATime == 0 || i + 1 == wall.Faces.Length()) {
            VskSubExport::Union(run);
            lit.AppendList(run);
        }
    }
    VskSubExport::Union(lit);
    wall.Regions.AppendList(lit);
    VskSubExport::Union(wall.Regions);
}

void FlattenReflectRegions(TSunGlassWall& wall) {
    wall.RegionEntities.Reset();
    for (int i = 0; i < wall.Regions.Length(); ++i) {
        QVGeRegion2D* region = wall.Regions[i];
        region->SetElevation(0);
        if (AcDbRegion* entity = region->AsRegion()) wall.RegionEntities.Append(entity);
    }
}

// --- The model's curtain walls ---------------------------------------------------------------------------

void GetObstacleAndGlassFaces(TSunBuildingEx& model, TDPtrList<QVGePFace3D>& glass, TDPtrList<QVGePFace3D>& obstacles) {
    model.GetObstacleFaces(obstacles);
    for (int w = 0; w < model.GlassWalls.Length(); ++w) {
        TSunGlassWall* wall = model.GlassWalls[w];
        for (int f = 0; f < wall->Faces.Length(); ++f)
            if (QVGeSurface3D* surface = wall->Faces[f]->Surface) surface->CreatePFace3D(glass, division());
    }
}

void GetGlassFacesWithType(TSunBuildingEx& model, TDPtrList<QVGePFace3D>& faces, TDPtrList<TGlassType>& types) {
    for (int w = 0; w < model.GlassWalls.Length(); ++w) {
        TSunGlassWall* wall = model.GlassWalls[w];
        TGlassType* type = wall->GlassType.IsEmpty() ? nullptr : FindGlassType(wall->GlassType);
        for (int f = 0; f < wall->Faces.Length(); ++f) {
            QVGeSurface3D* surface = wall->Faces[f]->Surface;
            if (!surface) continue;
            TDPtrList<QVGePFace3D> pieces(1);
            surface->CreatePFace3D(pieces, division());
            for (int k = 0; k < pieces.Length(); ++k) types.Append(type);
            faces.AppendList(pieces);
        }
    }
}

void GetReflectRegions(TSunBuildingEx& model, const TADSGePoint3d& direction, double height,
                       TDPtrList<QVGeRegion2D>& out) {
    TDPtrList<QVGeRegion2D> all(1);
    for (int w = 0; w < model.GlassWalls.Length(); ++w) model.GlassWalls[w]->GetReflectRegions(direction, height, model, all);
    VskSubExport::Union(all);
    out.AppendList(all);
}

void GetReflectRegionsOnPath(TSunBuildingEx& model, TDPtrList<TADSGePoint3d>& directions, double height,
                             TDPtrList<QVGeRegion2D>& out) {
    TDPtrList<QVGeRegion2D> all(1);
    for (int w = 0; w < model.GlassWalls.Length(); ++w)
        model.GlassWalls[w]->GetReflectRegionsOnPath(directions, height, model, all);
    VskSubExport::Union(all);
    out.AppendList(all);
}

// --- Selections ------------------------------------------------------------------------------------------

namespace {

/// The curtain-wall selection into `set`: the filter, the prompt, all objects with flag 1.
int select_curtain_walls(TSunModelSelector& selector, bool numbered_only, TPickEntSet& set) {
    TRBList filter(BuildCurtainWallFilter());
    if (numbered_only) filter.Append(kCodeXDataApp, kCurtainWallApp);
    DocGetPickFirst().Free();
    if (selector.Flags & TSunModelSelector::kSelectAll) return set.Get(L"X", nullptr, nullptr, filter);
    return SelectEntities(numbered_only ? kPromptNumberedCurtainWalls : kPromptCurtainWalls, set, filter);
}

void classify_all(TSunModelSelector& selector, TPickEntSet& set, TDPtrList<TSunBuilding>& buildings,
                  TDPtrList<TShadowSource>& sources, TDPtrList<TSunGlassWall>& walls) {
    const int read_names = (selector.Flags & TSunModelSelector::kReadXData) ? 1 : 0;
    for (int i = 0; i < set.Length(); ++i) classify_curtain_wall(set[i], read_names, buildings, sources, walls);
}

}  // namespace

int SelectCurtainWalls(TSunModelSelector& selector, TDPtrList<TSunBuilding>& buildings,
                       TDPtrList<TShadowSource>& sources, TDPtrList<TSunGlassWall>& walls, bool numbered_only) {
    TPickEntSet set;
    const int status = select_curtain_walls(selector, numbered_only, set);
    if (status != RTNORM) return status;
    if (selector.Flags & TSunModelSelector::kAddSet) set += selector.AddSet;
    if (selector.Flags & TSunModelSelector::kSubtractSet) set -= selector.SubtractSet;
    CheckModelCoordinates(set);
    classify_all(selector, set, buildings, sources, walls);
    return RTNORM;
}

int SelectCurtainWallsAndObstacles(TSunModelSelector& selector, TDPtrList<TSunBuilding>& buildings,
                                   TDPtrList<TShadowSource>& sources, TDPtrList<TSunGlassWall>& walls,
                                   bool numbered_only) {
    TPickEntSet glass;
    int status = select_curtain_walls(selector, numbered_only, glass);
    if (status != RTNORM) return status;
    classify_all(selector, glass, buildings, sources, walls);

    TRBList filter(BuildSunModelFilter());
    TPickEntSet others;
    DocGetPickFirst().Free();
    status = (selector.Flags & TSunModelSelector::kSelectAll) ? others.Get(L"X", nullptr, nullptr, filter)
                                                               : SelectEntities(kPromptObstacles, others, filter);
    if (status == RTCAN) return RTCAN;
    if (status == RTNORM) {
        others -= glass;
        CheckModelCoordinates(others);
        const int read_names = (selector.Flags & TSunModelSelector::kReadXData) ? 1 : 0;
        for (int i = 0; i < others.Length(); ++i) classify_obstacle(others[i], read_names, buildings, sources);
    }
    return RTNORM;
}
