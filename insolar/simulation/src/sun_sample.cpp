// The simulation scene: the drawing's model collected in metres, the face array built from it, and
// the face-pair matrix of the all-shadows mode with the pieces of crossing faces.
#include "insolar/simulation/sun_sample.h"

#include "insolar/simulation/pair_matrix_alloc.h"

#include "insolar/core/model_filters.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_config.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/model_export.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "platform/host/dbents.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// DXF group codes used in selection filters: 0 entity type, 2 block name, 8 layer, 39 thickness,
// 70 flags and -4 an operator. Flag bit 1 marks a closed polyline.
constexpr short kCodeType = 0;
constexpr short kCodeBlock = 2;
constexpr short kCodeLayer = 8;
constexpr short kCodeThickness = 39;
constexpr short kCodeFlags = 70;
constexpr short kCodeOperator = -4;
constexpr int kClosedFlag = 1;
constexpr double kMinThicknessMm = 10.0;   // thinner polylines and circles are no buildings
constexpr double kGroundScale = 100.0;     // the ground reaches 100 times the buildings' extents
constexpr int kExplodeConfigMode = 2;      // the drawing's configuration while models explode
// Used to turn a window's direction by a quarter turn into the direction out of its wall.
constexpr double kHalfPi = 1.5707963267948966;

/// The materials of the scene: ground, walls, caps and 3D models.
struct MaterialRow {
    // RGBA ambient, diffuse and specular colours and a shininess exponent, copied into
    // FaceMaterial by BuildScene.
    float ambient[4], diffuse[4], specular[4], shininess;
};
// Rows in the order ground, wall and cap. The 3D models' faces use the cap row.
constexpr MaterialRow kMaterials[3] = {
    {{0.63f, 0.6f, 0.5f, 1.0f}, {0.53f, 0.5f, 0.4f, 1.0f}, {0.23f, 0.23f, 0.23f, 1.0f}, 10},
    {{0.9f, 0.8f, 0.65f, 1.0f}, {0.9f, 0.8f, 0.65f, 1.0f}, {0.82f, 0.82f, 0.82f, 1.0f}, 30},
    {{0.77f, 0.45f, 0.06f, 1.0f}, {0.385f, 0.225f, 0.03f, 1.0f}, {0.4f, 0.4f, 0.4f, 1.0f}, 50},
};
constexpr int kGroundMaterial = 0, kWallMaterial = 1, kCapMaterial = 2;

/// Drawing units to metres: u is 0.001 in metre drawings, 1 in millimetre drawings.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }
// With u = 0.001 this gives 1, since the drawing is already in metres. With u = 1 it gives 0.001,
// turning millimetres into metres.
double to_metres(double u) { return 1.0 / (u * 1000.0); }

TADSGePoint3d scaled(const AcGePoint3d& p, double k) { return {p.x * k, p.y * k, p.z * k}; }

/// The entity behind a selection entry, open for read; null (and closed) when it does not open.
const AcDbEntity* open_entity(TAcDbObjectPtr& holder, const TEntitySet& entry) {
    // The holder keeps the entity open; callers close it through the holder or leave that to its
    // scope.
    if (holder.Open(entry.ObjectId()) != Acad::eOk) return nullptr;
    return AcDbEntity::cast(holder.get());
}

bool visible(const AcDbEntity* e) { return e->visibility() == AcDb::kVisible; }

/// (-4 "<AND") (0 types) (8 layer) [(70 flags)] [(-4 ">") (39 thickness)] (-4 "AND>")
void and_group(TRBList& f, const wchar_t* types, const wchar_t* layer, bool closed, double thicker_than) {
    f.Append(kCodeOperator, L"<AND");
    f.Append(kCodeType, types).Append(kCodeLayer, layer);
    if (closed) f.Append(kCodeFlags, kClosedFlag);
    if (thicker_than > 0) f.Append(kCodeOperator, L">").Append(kCodeThickness, thicker_than);
    f.Append(kCodeOperator, L"AND>");
}

/// Reads one slab-like entity into `slabs` and its top triangles into `caps` (metres).
void add_slab(TEntitySet entity, double u, TDPtrList<TDbSlab>& slabs, TDPtrList<QVGeTriangle>& caps) {
    // The entity is read without its extended data. Outlines with fewer than two vertices, open
    // outlines and heights not above the snap distance add nothing.
    TSunBuilding building;
    building.InitFromEntity(entity, /*readXData=*/0);
    if (building.Outline.Length() < 2 || !building.Outline.IsClosed() || building.Height <= VskGeLib::_DIST_SNAP)
        return;
    const double k = to_metres(u);
    // The outline is dispersed at SunDivPrec in drawing units, and then each point is scaled to
    // metres.
    QVGePoly2D outline = building.Outline.Disperse1(SunDivPrec * u);
    for (int i = 0; i < outline.Length(); ++i) *outline[i] *= k;
    const double elevation = building.Elevation * k, thickness = building.Height * k;
    slabs.Append(new TDbSlab(PolyToOutline(outline), elevation, thickness));

    // The points are in metres by now, so the distance precision is pushed in metres until the end
    // of the function.
    TPushPrec prec(SunDistPrec / 1000.0, SunAngPrec);
    QVGePoly polygon;
    outline.MapToPolygon1(polygon);
    // The cap lies at the slab's top, elevation plus thickness, and is triangulated into caps.
    for (int i = 0; i < polygon.Length(); ++i) polygon[i]->z = elevation + thickness;
    QVGePolygonEx(polygon).Trianglize(caps, /*keep_direction=*/1);
}

/// Explodes the visible entities of `set` into host primitives (3D faces among them).
void explode_models(const TPickEntSet& set, AcDbVoidPtrArray& out) {
    // g_bSlabThickPolyline is set to 1 and the configuration mode to kExplodeConfigMode only while
    // exporting. The flag is restored at the end of the scope, and the mode right after the loop.
    TPushValue<int> thick_polylines(VskGeLib::g_bSlabThickPolyline, 1);
    const int saved_mode = GetDwgConfigMode();
    SetDwgConfigMode(kExplodeConfigMode);
    TMasterProperties props;
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr holder;
        const AcDbEntity* e = open_entity(holder, set[i]);
        if (!e || !visible(e)) continue;
        // Appends the entity's host primitives to out; callers release them with ReleaseEntSet.
        VskExport2::InitModel(props, e, nullptr, out);
    }
    SetDwgConfigMode(saved_mode);
}

/// The four corners of a host 3D face in metres.
void face_corners(const AcDbFace* face, double k, AcGePoint3d (&c)[4]) {
    // A face always has four corners; a triangular face repeats one of them.
    for (std::uint16_t i = 0; i < 4; ++i) {
        face->getVertexAt(i, c[i]);
        c[i] = AcGePoint3d(c[i].x * k, c[i].y * k, c[i].z * k);
    }
}

/// Takes "X" with `filter` into `set`, restricted to `picked` unless that is empty. RTNORM when
/// the drawing has such entities.
int select_kind(TPickEntSet& set, const resbuf* filter, const TPickEntSet& picked) {
    // "X" searches the whole drawing with the filter. The result is narrowed to the picked
    // entities only on success with a non-empty pick, so an empty pick means everything.
    const int status = set.Get(L"X", nullptr, nullptr, filter);
    if (status == RTNORM && picked.Length() > 0) RestrictToSelection(set, picked);
    return status;
}

unsigned char* default_allocate(std::size_t bytes) {
    // Refuse what the machine cannot hold at all: overcommitting memory would let a huge matrix be
    // "allocated" and then fail while it is filled.
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page > 0 && bytes / static_cast<std::size_t>(page) >= static_cast<std::size_t>(pages))
        return nullptr;
    return new (std::nothrow) unsigned char[bytes];
}

// The allocator used for the face-pair matrix; a null handed to set_pair_matrix_allocator restores
// the default.
PairMatrixAllocator g_allocate = default_allocate;

}  // namespace

void set_pair_matrix_allocator(PairMatrixAllocator allocate) { g_allocate = allocate ? allocate : default_allocate; }

void RestrictToSelection(TPickEntSet& set, const TPickEntSet& selection) {
    // The set's entities outside the selection, by whole sets: asking the selection entity by
    // entity would scan it once for each.
    TPickEntSet rest(set);
    // rest holds the set minus the selection, so taking it away leaves the set's entities that are
    // in the selection.
    rest -= selection;
    if (rest.Length() > 0) set -= rest;
}

// The sky is loaded once per object and is kept when the scene is rebuilt.
CSunSample::CSunSample() { load_sky(); }

CSunSample::~CSunSample() {
    free_scene();
    delete[] m_skyBits;
    m_skyBits = nullptr;
}

// Frees every per-scene array, the pair matrix among them, so a rebuilt scene starts without a
// matrix. The sky bits are freed only by the destructor.
void CSunSample::free_scene() {
    delete[] m_faces;
    m_faces = nullptr;
    FreeFacePairMatrix();
    delete[] m_litState;
    m_litState = nullptr;
    delete[] m_materials;
    m_materials = nullptr;
}

// The scene is built from whatever the collection left in the lists.
bool CSunSample::UpdateModel() {
    CollectModel();
    return BuildScene();
}

// The dialog is hidden while the user picks in the drawing. All lists are emptied, but the ground
// face and the extents are overwritten only when matching entities are found.
bool CSunSample::CollectModel() {
    const double u = unit_factor(), k = to_metres(u);
    TRBList model_filter(BuildSunModelFilter());
    TPickEntSet picked;
    CWnd* dialog = GetParent();
    if (dialog) dialog->ShowWindow(SW_HIDE);
    SelectEntities(L"\n请选择需要显示的日照模型<全选>:", picked, model_filter);
    if (dialog) dialog->ShowWindow(SW_SHOWNORMAL);

    m_slabCaps.Reset();
    m_slabs.Reset();
    m_windows.Reset();
    m_balconies.Reset();
    m_balconyCaps.Reset();
    m_roofFaces.Reset();

    // The distance precision is given in drawing units while the entities are collected.
    TPushPrec prec(SunDistPrec * u, SunAngPrec);

    // Slab buildings: slabs, thick closed polylines and thick circles on the building layer.
    {
        TRBList filter;
        filter.Append(kCodeOperator, L"<OR");
        and_group(filter, L"VSK_SLAB", LAY_SUN_BUILD, false, 0);
        and_group(filter, L"POLYLINE,LWPOLYLINE", LAY_SUN_BUILD, true, kMinThicknessMm * u);
        and_group(filter, L"CIRCLE", LAY_SUN_BUILD, false, kMinThicknessMm * u);
        filter.Append(kCodeOperator, L"OR>");
        TPickEntSet set;
        if (select_kind(set, filter, picked) == RTNORM) {
            AcGePoint3d lo, hi;
            // The ground is centred on the slabs' extents at z 0 and is 100 times their size.
            // Slabs over 0..40 by 0..30 m give a 4000 by 3000 m rectangle centred on (20, 15).
            if (set.GetExtend(lo, hi)) {
                const TADSGePoint3d a = scaled(lo, k), b = scaled(hi, k);
                const QVGeRectAngle ground(TADSGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, 0),
                                           kGroundScale * (b.x - a.x), kGroundScale * (b.y - a.y));
                m_groundFace.SetVertex(0, ground.GetLowLeft());
                m_groundFace.SetVertex(1, ground.GetLowRight());
                m_groundFace.SetVertex(2, ground.GetUpRight());
                m_groundFace.SetVertex(3, ground.GetUpLeft());
            }
            for (int i = 0; i < set.Length(); ++i) {
                TAcDbObjectPtr holder;
                const AcDbEntity* e = open_entity(holder, set[i]);
                if (!e || !visible(e)) continue;
                // Closed before add_slab reads the entity again through its selection entry.
                holder.Close();
                add_slab(set[i], u, m_slabs, m_slabCaps);
            }
        }
    }

    // Sunlight windows: the sill, moved out of the wall by the window offset; x scale the width,
    // z scale the height.
    {
        TRBList filter;
        filter.Append(kCodeType, L"INSERT").Append(kCodeBlock, L"_SUNWD");
        TPickEntSet set;
        if (select_kind(set, filter, picked) == RTNORM) {
            for (int i = 0; i < set.Length(); ++i) {
                TAcDbObjectPtr holder;
                const AcDbEntity* e = open_entity(holder, set[i]);
                const auto* ref = e && visible(e) ? AcDbBlockReference::cast(e) : nullptr;
                if (!ref) continue;
                const double r = ref->rotation();
                const AcGeScale3d s = ref->scaleFactors();
                // out points a quarter turn clockwise from along. With r = 0, along is (1, 0) and
                // out is (0, -1), so the sill moves SunWinOffset drawing units to -y and runs sx
                // units along +x.
                const TADSGePoint3d along(std::cos(r), std::sin(r), 0);
                const TADSGePoint3d out(std::cos(r - kHalfPi), std::sin(r - kHalfPi), 0);
                const TADSGePoint3d p = ref->position();
                const double offset = SunWinOffset * u;
                const TADSGePoint3d start(p.x + out.x * offset, p.y + out.y * offset, p.z);
                const TADSGePoint3d end(start.x + along.x * s.sx, start.y + along.y * s.sx, start.z);
                m_windows.Append(new TSillSegment(scaled(start, k), scaled(end, k), s.sz * k));
            }
        }
    }

    // Balconies, visible or not.
    {
        TRBList filter;
        filter.Append(kCodeType, L"VSK_BALCONY").Append(kCodeLayer, LAY_BALCONY);
        TPickEntSet set;
        if (select_kind(set, filter, picked) == RTNORM) {
            for (int i = 0; i < set.Length(); ++i) {
                TAcDbObjectPtr holder;
                // Balconies are taken whether visible or not; only entities that fail to open are
                // skipped.
                if (!open_entity(holder, set[i])) continue;
                holder.Close();
                add_slab(set[i], u, m_balconies, m_balconyCaps);
            }
        }
    }

    // 3D models on the roof and ground layers: their faces as they come.
    {
        TRBList filter;
        TWCString layers;
        // The two layer names are joined with a comma, so either layer matches.
        layers.Format(L"%s,%s", LAY_ROOF, LAY_GROUND);
        filter.Append(kCodeType,
                      L"VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF,VSK_SLAB,VSK_LANDFORM,3DSOLID,*POLYLINE,CIRCLE")
            .Append(kCodeLayer, layers.c_str());
        TPickEntSet set;
        if (select_kind(set, filter, picked) == RTNORM) {
            AcDbVoidPtrArray parts;
            explode_models(set, parts);
            // Only the host 3D faces among the exploded primitives are kept, and all primitives
            // are released afterwards.
            for (void* item : parts) {
                const auto* face = AcDbFace::cast(static_cast<AcDbEntity*>(item));
                if (!face) continue;
                AcGePoint3d c[4];
                face_corners(face, k, c);
                m_roofFaces.Append(new QVGe3DFace(c[0], c[1], c[2], c[3]));
            }
            VskExport::ReleaseEntSet(parts);
        }
    }

    // Meshes and 3D faces: seen from both sides, so each comes with its reversed copy.
    {
        TRBList filter(BuildObstacleFaceFilter());
        TPickEntSet set;
        if (select_kind(set, filter, picked) == RTNORM) {
            AcDbVoidPtrArray parts;
            explode_models(set, parts);
            for (void* item : parts) {
                const auto* face = AcDbFace::cast(static_cast<AcDbEntity*>(item));
                if (!face) continue;
                AcGePoint3d c[4], d[4];
                face_corners(face, k, c);
                int n = 0;
                // Repeated corners are dropped. A face left with fewer than 3 distinct corners is
                // skipped, and a triangle gets its first corner again as the fourth.
                for (const AcGePoint3d& p : c) {
                    bool seen = false;
                    for (int j = 0; j < n; ++j) seen = seen || d[j] == p;
                    if (!seen) d[n++] = p;
                }
                if (n < 3) continue;
                auto* kept = new QVGe3DFace(d[0], d[1], d[2], n == 4 ? d[3] : d[0]);
                // The reversed copy is added before the face itself, so both sides can be lit and
                // can cast shadows.
                auto* reversed = new QVGe3DFace(*kept);
                reversed->Reverse();
                m_roofFaces.Append(reversed);
                m_roofFaces.Append(kept);
            }
            VskExport::ReleaseEntSet(parts);
        }
    }

    // Extents of what is shown.
    AcGePoint3d lo, hi;
    bool have = false;
    // Extents come from every model entity when nothing was picked, and from the pick otherwise;
    // they change only when extents are found.
    if (picked.Length() == 0) {
        TPickEntSet all;
        if (all.Get(L"X", nullptr, nullptr, model_filter) == RTNORM) have = all.GetExtend(lo, hi);
    } else {
        have = picked.GetExtend(lo, hi);
    }
    if (have) {
        m_extMin = scaled(lo, k);
        m_extMax = scaled(hi, k);
        m_modelBottom = m_extMin.z;
        m_modelTop = m_extMax.z;
    }
    return true;
}

bool CSunSample::BuildScene() {
    // The ground face, each roof face and cap triangle, and one wall quad for each outline vertex
    // of every slab and balcony. One square slab with 2 cap triangles and no roofs gives 1 + 2 + 4
    // = 7.
    int n = 1 + m_roofFaces.Length() + m_slabCaps.Length() + m_balconyCaps.Length();
    for (TDPtrList<TDbSlab>* list : {&m_slabs, &m_balconies})
        for (int i = 0; i < list->Length(); ++i) n += static_cast<int>((*list)[i]->GetOutline().size());

    // Freed after counting, because the count needs only the lists. The pair matrix goes too, and
    // CheckFaceLimit below allocates one for the new count.
    free_scene();
    m_faceCount = n;
    // A scene over the face limit falls back to the ground-shadow mode.
    if (m_bAllShadows && !CheckFaceLimit()) m_bAllShadows = false;

    m_litState = new unsigned char[n];
    std::memset(m_litState, PairUnknown, n);
    m_faces = new X3DFaceEX[n];   // each caching its normal
    // m_materialCount entries are made, and the first three are filled from kMaterials.
    m_materials = new FaceMaterial[m_materialCount];
    for (int i = 0; i < 3; ++i) {
        FaceMaterial& m = m_materials[i];
        std::memcpy(m.ambient, kMaterials[i].ambient, sizeof m.ambient);
        std::memcpy(m.diffuse, kMaterials[i].diffuse, sizeof m.diffuse);
        std::memcpy(m.specular, kMaterials[i].specular, sizeof m.specular);
        m.shininess = kMaterials[i].shininess;
    }
    m_cutPieces.Clear();
    // One row of cut pieces for each face, filled by TestFacePair.
    m_cutPieces.SetLength(n, false);

    m_faces[0].Assign(m_groundFace);
    m_faces[0].SetMaterialIndex(kGroundMaterial);

    // Walls fill upward from index 1 and cap triangles fill downward from n - 1. The count is
    // exact, so up ends just above down. With n = 7, the walls take 1..4 and the caps take 6 and
    // 5.
    int up = 1, down = n - 1;
    auto walls = [&](TDPtrList<TDbSlab>& slabs) {
        for (int s = 0; s < slabs.Length(); ++s) {
            const TDbSlab& slab = *slabs[s];
            const TBulgeOutline& outline = slab.GetOutline();
            const double z = slab.GetElevation(), h = slab.GetThickness();
            const std::size_t count = outline.size();
            for (std::size_t v = 0; v < count; ++v) {
                // Each edge runs to the next vertex and wraps to vertex 0 after the last, giving
                // one quad per vertex from elevation z to z + h.
                const TBulgeVertex &a = outline[v], &b = outline[(v + 1) % count];
                const TADSGePoint3d quad[4] = {{a.x, a.y, z}, {b.x, b.y, z}, {b.x, b.y, z + h}, {a.x, a.y, z + h}};
                m_faces[up].SetVertices(quad, 4);
                m_faces[up].SetMaterialIndex(kWallMaterial);
                ++up;
            }
        }
    };
    auto caps = [&](TDPtrList<QVGeTriangle>& triangles) {
        for (int t = 0; t < triangles.Length(); ++t) {
            const QVGeTriangle& tri = *triangles[t];
            const TADSGePoint3d corners[3] = {tri.GetVertex(0), tri.GetVertex(1), tri.GetVertex(2)};
            m_faces[down].SetVertices(corners, 3);
            m_faces[down].SetMaterialIndex(kCapMaterial);
            --down;
        }
    };
    walls(m_slabs);
    // Balcony walls fill [m_balconyWallFirst, m_balconyWallLast], directly after the slab walls.
    m_balconyWallFirst = up;
    walls(m_balconies);
    m_balconyWallLast = m_lastWallFace = up - 1;
    caps(m_slabCaps);
    // Balcony caps come below the slab caps, filling [m_balconyCapFirst, m_balconyCapLast].
    m_balconyCapLast = down;
    caps(m_balconyCaps);
    m_balconyCapFirst = down + 1;
    // The roof range is the gap still free between the walls and the caps; in the 7-face example
    // it is empty (5 to 4).
    m_roofFirst = up;
    m_roofLast = down;
    for (int r = 0; r < m_roofFaces.Length(); ++r) {
        const QVGe3DFace& face = *m_roofFaces[r];
        // Triangles fill down from the caps and quads fill up from the walls. Afterwards down is
        // the last quad, or the last wall when there are no quads, which m_lastQuadFace records.
        X3DFaceEX& target = m_faces[face.IsTriangle(1) ? down-- : up++];
        target.Assign(face);
        target.SetMaterialIndex(kCapMaterial);
    }
    m_lastQuadFace = down;
    return true;
}

bool CSunSample::CheckFaceLimit() {
    // An existing matrix is kept, since free_scene is what clears it.
    if (m_pairMatrix) return true;
    const int n = m_faceCount < 0 ? 0 : m_faceCount;
    // One byte per ordered pair: 3000 faces need 9,000,000 bytes. The face limit is checked before
    // anything is allocated.
    const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    unsigned char* matrix = TSunConfig::SimMaxFaces < n ? nullptr : g_allocate(bytes);
    if (!matrix) {
        // Over the limit, or a limit so large that the matrix does not fit: the same advice.
        wchar_t text[256];
        std::swprintf(text, sizeof text / sizeof *text, kFaceLimitMessage, n, TSunConfig::SimMaxFaces);
        MessageBox(text, nullptr, MB_OK);
        return false;
    }
    // Row 0 belongs to the ground face and is set to "no", so the ground never shades. The other
    // entries start unknown, and the diagonal is "no".
    std::memset(matrix, PairNo, std::min<std::size_t>(bytes, n));
    if (bytes > static_cast<std::size_t>(n)) std::memset(matrix + n, PairUnknown, bytes - n);
    for (int i = 0; i < n; ++i) matrix[static_cast<std::size_t>(i) * n + i] = PairNo;
    m_pairMatrix = matrix;
    return true;
}

void CSunSample::FreeFacePairMatrix() {
    delete[] m_pairMatrix;
    m_pairMatrix = nullptr;
}

// Whether face j can shade face i. The answer is cached at [j * n + i] and worked out the first
// time it is asked. When j can shade i, i over j is also settled as "no"; when j cannot shade i,
// only [j * n + i] is set.
bool CSunSample::TestFacePair(int j, int i) {
    if (j == i || !m_pairMatrix) return false;
    const std::size_t n = static_cast<std::size_t>(m_faceCount);
    unsigned char& ji = m_pairMatrix[j * n + i];
    if (ji == PairUnknown) {
        unsigned char& ij = m_pairMatrix[i * n + j];
        switch (FacePairRelation(m_faces[j], m_faces[i])) {
        case kPairCannotShade:
            ji = PairNo;
            break;
        case kPairCanShade:
            ji = PairYes;
            ij = PairNo;
            break;
        default: {   // crossing: only the pieces in front of the other's plane can shade it
            ji = PairNo;
            ij = PairNo;
            // The pieces of face from on the first side of by's plane go to by's row of cut
            // pieces, keeping from as their parent and from's normal. Each crossing pair therefore
            // adds pieces in both directions once, and both entries become "no".
            auto cut = [this](int from, int by) {
                QVGePlane plane;
                m_faces[by].GetKernelPlane(plane);
                TDPtrList<QVGe3DFace> front, back;
                m_faces[from].SectByPlane(plane, front, back);
                const TADSGePoint3d normal = m_faces[from].GetFaceNormal();
                TDualPtrList<ChildCutFace>* row = m_cutPieces.GetRow(by);
                for (int p = 0; p < front.Length(); ++p) {
                    row->AddTail(ChildCutFace(*front[p]));
                    ChildCutFace& piece = row->GetCurData();
                    piece.SetParentIndex(from);
                    piece.SetCachedNormal(normal);
                }
            };
            cut(j, i);
            cut(i, j);
            break;
        }
        }
    }
    return ji == PairYes;
}

// Settles the whole column for face i, the shaders of face i, and the cut pieces for crossing
// faces. Row 0, the ground, is skipped and the diagonal is set to "no".
void CSunSample::ComputeFacePairRow(int i) {
    if (!m_pairMatrix) return;
    const std::size_t n = static_cast<std::size_t>(m_faceCount);
    for (int j = 1; j < m_faceCount; ++j) {
        if (j == i) m_pairMatrix[j * n + i] = PairNo;
        else TestFacePair(j, i);
    }
}
