// Curtain walls as mirrors on drawings made by ezdxf (with the kernel's walls added here): the
// worked example of a 30 m glass face and a low box in front of it, against closed forms and
// shapely, in millimetres and metres and with the glass drawn as a 3D face or as a wall; the
// faces each kind of object gives; the selections; the glass types of the faces; the lit area
// of a wall over several sun positions; models that share walls.
#include "insolar/reflection/glass_wall.h"

#include "search_path_test_util.h"

#include "insolar/core/model_selector.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wall.h"
#include "platform/run_command.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const TADSGePoint3d kLight(0, std::sqrt(0.5), -std::sqrt(0.5));   // travelling +y, 45 degrees down
const TADSGePoint3d kLightFromBehind(0, -std::sqrt(0.5), -std::sqrt(0.5));

// Drawings of the tests, in millimetres (INSUNITS 4) or metres (6); every length is given in
// metres and scaled. Variants: the glass as a 3D face, or left to the test (a kernel wall); the
// box in front of it; the table of objects.
const char* kFixture = R"PY(
import sys
import ezdxf
out, units, variant = sys.argv[1], int(sys.argv[2]), sys.argv[3]
s = 1000.0 if units == 4 else 1.0
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = units
doc.appids.add('_VSK_TLEA')
msp = doc.modelspace()
def P(*v): return tuple(x * s for x in v)
def glass(e, kind, number):
    e.set_xdata('_VSK_TLEA', [(1000, kind), (1000, number)])
    return e
cw = {'layer': 'SUN_CURTWALL'}
if 'face' in variant:
    glass(msp.add_3dface([P(0, 0, 0), P(10, 0, 0), P(10, 0, 30), P(0, 0, 30)], dxfattribs=cw), '镀膜玻璃', 'G-1')
if 'box' in variant:
    msp.add_lwpolyline([P(0, -15), P(10, -15), P(10, -12), P(0, -12)], close=True,
                       dxfattribs={'layer': 'SUN_BUILD', 'thickness': 5 * s})
if 'table' in variant:
    tower = msp.add_lwpolyline([P(0, 0), P(20, 0), P(20, 20), P(0, 20)], close=True,
                               dxfattribs=dict(cw, thickness=40 * s, elevation=3 * s))
    glass(tower, '镀膜玻璃', 'T-2')
    rounded = msp.add_lwpolyline([(0, 100 * s, 0), (20 * s, 100 * s, 1), (20 * s, 120 * s, 0), (0, 120 * s, 0)],
                                 format='xyb', close=True, dxfattribs=dict(cw, thickness=10 * s))
    glass(rounded, '全反射玻璃', 'R-3')
    msp.add_lwpolyline([P(50, 0), P(60, 0), P(60, 10), P(50, 10)], close=True,
                       dxfattribs={'layer': 'THIN', 'thickness': 0.0004})
    mesh = msp.add_polyface(dxfattribs=cw)
    mesh.append_face([P(70, 0, 0), P(80, 0, 0), P(80, 0, 10)])
    mesh.append_face([P(70, 0, 0), P(80, 0, 10), P(70, 0, 10)])
    msp.add_3dface([P(90, 0, 0), P(95, 0, 0), P(95, 0, 5), P(90, 0, 5)], dxfattribs=cw)
    glass(msp.add_3dface([P(100, 0, 0), P(105, 0, 0), P(105, 0, 5)], dxfattribs=cw), '普通玻璃', '')
    glass(msp.add_3dface([P(110, 0, 0), P(115, 0, 0), P(115, 0, 5)], dxfattribs=cw), '', 'N-9')
    glass(msp.add_3dface([P(120, 0, 0), P(125, 0, 0), P(125, 0, 5)], dxfattribs=cw), '无此玻璃', 'U-1')
doc.saveas(out)
)PY";

/// A scripted session on a drawing made by the fixture script.
class Session {
public:
    Session(const fs::path& dxf, const std::string& script = "")
        : in_(script), reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_) {
        VskSubExport::RegisterEntityClasses();
        std::ifstream file(dxf, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), {});
        auto db = platform::host::read_dxf_text(text);
        EXPECT_TRUE(db) << (db ? "" : db.error().message);
        if (db) db_ = std::move(*db);
        else db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    std::vector<AcDbObjectId> entities() const {
        AcDbBlockTableRecord* ms = nullptr;
        if (acdbOpenObject(ms, db_->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
        auto ids = ms->host_entities();
        ms->close();
        return ids;
    }
    std::string printed() const { return out_.str(); }
    /// A kernel wall on the curtain-wall layer from `a` to `b` (metres, scaled) with the included
    /// angle `arc`, `height` metres high.
    AcDbObjectId add_wall(double scale, TADSGePoint3d a, TADSGePoint3d b, double arc, double height,
                          bool reversed = false) {
        a = TADSGePoint3d(a.x * scale, a.y * scale, a.z * scale);
        b = TADSGePoint3d(b.x * scale, b.y * scale, b.z * scale);
        auto* wall = new TDbWall(a, b, arc);
        wall->SetHeight(height * scale);
        if (reversed) wall->SetWallFlag(wall->GetWallFlag() | TWallData::kReversed);
        InitLayer(LAY_CURTWALL);
        wall->setLayer(LAY_CURTWALL);
        return VskExport::AddToModelSpace(wall);
    }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
};

class GlassWallTest : public reflection_test::SearchPathTest {
protected:
    void SetUp() override {
        point_search_path("insolar-reflection-model");
        // The bundled glass library as the installed one.
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "glass.dbf", dir_ / "support" / "glass.dbf");
        work_ = dir_ / "dxf";
        fs::create_directories(work_);
        std::ofstream(work_ / "fixture.py") << kFixture;
    }
    /// The fixture drawing of `variant` in the unit; empty when ezdxf is missing.
    fs::path drawing(const std::string& variant, int insunits) {
        const fs::path file = work_ / (variant + "-" + std::to_string(insunits) + ".dxf");
        auto r = platform::run_command("/usr/bin/python3 '" + (work_ / "fixture.py").string() + "' '" + file.string() +
                                       "' " + std::to_string(insunits) + " " + variant + " 2>&1");
        if (r.output.find("No module named") != std::string::npos) return {};
        EXPECT_EQ(r.status, 0) << r.output;
        return file;
    }
    fs::path work_;
};

double area(const TDPtrList<QVGeRegion2D>& regions) {
    double a = 0;
    for (int i = 0; i < regions.Length(); ++i) a += regions[i].Area();
    return a;
}

/// The regions as a Python list of shapely polygons (outer outline, holes), in metres.
std::string as_shapely(TDPtrList<QVGeRegion2D>& regions, double scale) {
    std::ostringstream py;
    py.precision(17);
    py << "[";
    for (int i = 0; i < regions.Length(); ++i) {
        QVGeRegion2D* r = regions[i];
        auto ring = [&](const QVGePoly2D& loop) {
            py << "[";
            for (int k = 0; k < loop.Length(); ++k) py << "(" << loop[k].x / scale << "," << loop[k].y / scale << "),";
            py << "]";
        };
        py << "Polygon(";
        ring(*r->GetOutline());
        py << ",[";
        for (int h = 0; h < r->GetHoleNum(); ++h) {
            ring(*r->GetHole(h));
            py << ",";
        }
        py << "]),";
    }
    py << "]";
    return py.str();
}

TEST_F(GlassWallTest, WorkedExampleInBothUnitsAndBothKinds) {
    struct Unit { const char* name; int insunits; double scale; };
    for (const Unit unit : {Unit{"millimetres", 4, 1000}, Unit{"metres", 6, 1}}) {
        for (const bool as_wall : {false, true}) {
            SCOPED_TRACE(std::string(unit.name) + (as_wall ? ", wall" : ", 3D face"));
            const fs::path file = drawing(as_wall ? "box" : "face+box", unit.insunits);
            if (file.empty()) GTEST_SKIP() << "ezdxf is missing";
            Session session(file);
            if (as_wall) session.add_wall(unit.scale, {0, 0, 0}, {10, 0, 0}, 0, 30);
            const double s = unit.scale, s2 = s * s;

            TSunBuildingEx model(true);
            TSunModelSelector selector(TSunModelSelector::kSelectAll);
            ASSERT_EQ(SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls, false),
                      RTNORM);
            ASSERT_EQ(model.GlassWalls.Length(), 1);
            ASSERT_EQ(model.Buildings.Length(), 1);   // the box
            ASSERT_EQ(model.Sources.Length(), 1);     // the glass itself, in its own plane
            EXPECT_EQ(model.GlassWalls[0]->Faces.Length(), 1);

            // The glass alone with its own obstruction: 10 by 30 on the ground, 10 by 20 at 10 m.
            TSunBuildingEx glass_only(false);
            glass_only.GlassWalls.Append(model.GlassWalls[0]);
            glass_only.Sources.Append(model.Sources[0]);
            struct Plane { double height, area, y0; };
            for (const Plane p : {Plane{0, 300, -30}, Plane{10, 200, -20}}) {
                TDPtrList<QVGeRegion2D> lit(1);
                GetReflectRegions(glass_only, kLight, p.height * s, lit);
                ASSERT_EQ(lit.Length(), 1);
                EXPECT_NEAR(area(lit), p.area * s2, 1e-6 * s2);
                TADSGePoint3d lo, hi;
                lit[0]->GetOutline()->GetExtend(lo, hi);
                EXPECT_NEAR(lo.x, 0, 1e-6 * s);
                EXPECT_NEAR(hi.x, 10 * s, 1e-6 * s);
                EXPECT_NEAR(lo.y, p.y0 * s, 1e-6 * s);
                EXPECT_NEAR(hi.y, 0, 1e-6 * s);
            }

            // With the box: its shade y -20..-12 on the ground; it stays below the plane at 10 m.
            TDPtrList<QVGeRegion2D> ground(1), high(1), behind(1);
            GetReflectRegions(model, kLight, 0, ground);
            GetReflectRegions(model, kLight, 10 * s, high);
            EXPECT_NEAR(area(ground), 220 * s2, 1e-6 * s2);
            EXPECT_NEAR(area(high), 200 * s2, 1e-6 * s2);
            GetReflectRegions(model, kLightFromBehind, 0, behind);
            EXPECT_EQ(behind.Length(), 0);

            // shapely: the same set as the rectangle less the shade, built there.
            const std::string py = "from shapely.geometry import Polygon, box\n"
                                   "from shapely.ops import unary_union\n"
                                   "ours = unary_union(" + as_shapely(ground, s) + ")\n"
                                   "want = box(0, -30, 10, 0).difference(box(0, -20, 10, -12))\n"
                                   "print(round(ours.area, 6), round(ours.symmetric_difference(want).area, 6))\n";
            std::ofstream(work_ / "check.py") << py;
            auto r = platform::run_command("/usr/bin/python3 '" + (work_ / "check.py").string() + "' 2>&1");
            if (r.output.find("No module named") != std::string::npos) GTEST_SKIP() << r.output;
            EXPECT_EQ(r.output, "220.0 0.0\n");
        }
    }
}

TEST_F(GlassWallTest, FacesOfEachKindOfObject) {
    const fs::path file = drawing("table", 4);
    if (file.empty()) GTEST_SKIP() << "ezdxf is missing";
    Session session(file);
    session.add_wall(1000, {0, 200, 0}, {30, 200, 0}, 0, 20);                              // straight
    session.add_wall(1000, {0, 300, 0}, {40, 300, 0}, std::numbers::pi / 2, 20);           // arc
    session.add_wall(1000, {0, 400, 0}, {30, 400, 0}, 0, 20, /*reversed=*/true);           // runs back
    LoadGlassTypes();

    TDPtrList<TSunBuilding> buildings(1);
    TDPtrList<TShadowSource> sources(1);
    TDPtrList<TSunGlassWall> walls(1);
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    ASSERT_EQ(SelectCurtainWalls(selector, buildings, sources, walls, false), RTNORM);

    // In drawing order: the tower, the rounded block, the mesh, four 3D faces,
    // then the three walls.
    const double prec = SunDivPrec;   // millimetres
    const double arc_pieces = std::ceil(std::numbers::pi * 10000 / prec);
    const double quarter_pieces = std::ceil(std::numbers::pi / 2 * (20000 * std::numbers::sqrt2) / prec);
    struct Expected {
        const char* what;
        int standing, planar_min, planar_max;   // faces standing on a line; planar faces (pieces)
        const wchar_t *type, *number;
        double z0, z1;                          // height range of every face
    };
    const Expected expected[] = {
        {"tower", 4, 0, 0, L"镀膜玻璃", L"T-2", 3000, 43000},
        {"rounded", 3, static_cast<int>(arc_pieces), static_cast<int>(arc_pieces) + 2, L"全反射玻璃", L"R-3", 0, 10000},
        {"mesh", 0, 2, 2, L"", L"", 0, 10000},
        {"3D face", 0, 1, 1, L"", L"", 0, 5000},
        {"numbered, no number", 0, 1, 1, L"普通玻璃", L"", 0, 5000},
        {"no glass type", 0, 1, 1, L"", L"N-9", 0, 5000},
        {"unknown glass type", 0, 1, 1, L"无此玻璃", L"U-1", 0, 5000},
        {"straight wall", 1, 0, 0, L"", L"", 0, 20000},
        {"arc wall", 0, static_cast<int>(quarter_pieces), static_cast<int>(quarter_pieces) + 2, L"", L"", 0, 20000},
        {"reversed wall", 1, 0, 0, L"", L"", 0, 20000},
    };
    ASSERT_EQ(walls.Length(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < walls.Length(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.what);
        TSunGlassWall& wall = *walls[i];
        EXPECT_EQ(wall.GlassType, e.type);
        EXPECT_EQ(wall.Number, e.number);
        int standing = 0, planar = 0;
        for (int f = 0; f < wall.Faces.Length(); ++f) {
            QVGeSurface3D* surface = wall.Faces[f]->Surface;
            ASSERT_NE(surface, nullptr);
            if (auto* a = dynamic_cast<QVGeAFace3D*>(surface)) {
                ++standing;
                EXPECT_TRUE(a->GetBaseCurve().Is(QVGeCurveSegment::kLine));
                EXPECT_NEAR(a->GetBaseCurve().StartPoint().z, e.z0, 1e-6);
                EXPECT_NEAR(a->GetBaseCurve().StartPoint().z + a->GetHeight(), e.z1, 1e-6);
            } else if (auto* p = dynamic_cast<QVGePFace3D*>(surface)) {
                ++planar;
                TADSGePoint3d lo, hi;
                p->GetExtend(lo, hi);
                EXPECT_GE(lo.z, e.z0 - 1e-6);
                EXPECT_LE(hi.z, e.z1 + 1e-6);
                if (std::string(e.what) == "arc wall" || std::string(e.what) == "rounded") {
                    EXPECT_LE(p->GetVertex(0).Distance2d(p->GetVertex(1)), prec + 1e-6);
                }
            }
        }
        EXPECT_EQ(standing, e.standing);
        EXPECT_GE(planar, e.planar_min);
        EXPECT_LE(planar, e.planar_max);
    }
    // The tower's faces look out of it (a counter-clockwise outline), the straight wall's to the
    // right of its run (-y), the reversed wall's to +y.
    auto normal_of = [](TSunGlassWall& wall, int face) {
        TDPtrList<QVGePFace3D> pieces(1);
        wall.Faces[face]->Surface->CreatePFace3D(pieces, 50);
        return pieces[0]->GetNormal();
    };
    EXPECT_NEAR(normal_of(*walls[0], 0).y, -1, 1e-9);   // the segment along y = 0
    EXPECT_NEAR(normal_of(*walls[7], 0).y, -1, 1e-9);
    EXPECT_NEAR(normal_of(*walls[9], 0).y, 1, 1e-9);

    // An outline no thicker than the snap distance (which the curtain-wall filter does not offer)
    // is no extruded outline: it gives the planar faces of its model, none higher than itself.
    for (AcDbObjectId id : session.entities()) {
        TEntitySet e(id);
        TWCString layer;
        if (!e.GetData(8, layer) || layer != L"THIN") continue;
        TSunGlassWall thin(e);
        for (int f = 0; f < thin.Faces.Length(); ++f) {
            auto* p = dynamic_cast<QVGePFace3D*>(thin.Faces[f]->Surface);
            ASSERT_NE(p, nullptr);
            TADSGePoint3d lo, hi;
            p->GetExtend(lo, hi);
            EXPECT_LE(hi.z - lo.z, 0.0004 + 1e-9);
        }
        EXPECT_EQ(thin.GlassType, L"");
    }

    // Every object was tried as a building or obstruction too: the tower and the rounded block
    // are buildings; the walls, the mesh and the faces obstructions.
    EXPECT_EQ(buildings.Length(), 2);
    EXPECT_GE(sources.Length(), 3 + 1 + 4);

    // Glass types of the faces: piece i has type i, null where the library has no such name.
    TSunBuildingEx model(false);
    for (int i = 0; i < walls.Length(); ++i) model.GlassWalls.Append(walls[i]);
    TDPtrList<QVGePFace3D> faces(1);
    TDPtrList<TGlassType> types(0);
    GetGlassFacesWithType(model, faces, types);
    ASSERT_EQ(faces.Length(), types.Length());
    int at = 0;
    for (int i = 0; i < walls.Length(); ++i) {
        SCOPED_TRACE(expected[i].what);
        TDPtrList<QVGePFace3D> own(1);
        for (int f = 0; f < walls[i]->Faces.Length(); ++f) walls[i]->Faces[f]->Surface->CreatePFace3D(own, SunDivPrec);
        TGlassType* want = nullptr;
        const std::wstring name = expected[i].type;
        if (name == L"镀膜玻璃" || name == L"全反射玻璃" || name == L"普通玻璃") {
            want = FindGlassType(name.c_str());
            ASSERT_NE(want, nullptr) << "the bundled library holds it";
        }
        for (int k = 0; k < own.Length(); ++k, ++at) {
            EXPECT_EQ(types[at], want);
            EXPECT_EQ(faces[at]->VertexCount(), own[k]->VertexCount());
            EXPECT_NEAR(faces[at]->GetVertex(0).Distance(own[k]->GetVertex(0)), 0, 1e-9);
        }
    }
    EXPECT_EQ(at, faces.Length());

    TDPtrList<QVGePFace3D> glass(1), obstacles(1);
    model.Sources.Append(sources[0]);
    GetObstacleAndGlassFaces(model, glass, obstacles);
    EXPECT_EQ(glass.Length(), faces.Length());
    EXPECT_EQ(obstacles.Length(), sources[0]->Length());
}

TEST_F(GlassWallTest, SelectionsOfferPromptAndKeepWallsAsObstructions) {
    const fs::path file = drawing("table", 4);
    if (file.empty()) GTEST_SKIP() << "ezdxf is missing";
    {
        // Numbered only: the objects with curtain-wall data, an empty number included.
        Session session(file);
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        TDPtrList<TSunGlassWall> walls(1);
        TSunModelSelector selector(TSunModelSelector::kSelectAll);
        ASSERT_EQ(SelectCurtainWalls(selector, buildings, sources, walls, true), RTNORM);
        std::multiset<std::wstring> numbers;
        for (int i = 0; i < walls.Length(); ++i) numbers.insert(walls[i]->Number.str());
        EXPECT_EQ(numbers, (std::multiset<std::wstring>{L"T-2", L"R-3", L"", L"N-9", L"U-1"}));
        // Sorted by number.
        walls.QuickSort(TSunGlassWall::CompareNumber);
        EXPECT_EQ(walls[0]->Number, L"");
        EXPECT_EQ(walls[1]->Number, L"N-9");
        EXPECT_EQ(walls[4]->Number, L"U-1");
    }
    {
        // A wall picked at the prompt is a curtain wall and an obstruction.
        Session session(file, "ALL\n\n");
        const AcDbObjectId id = session.add_wall(1000, {0, 200, 0}, {30, 200, 0}, 0, 20);
        (void)id;
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        TDPtrList<TSunGlassWall> walls(1);
        TSunModelSelector selector(0);
        ASSERT_EQ(SelectCurtainWalls(selector, buildings, sources, walls, false), RTNORM);
        EXPECT_NE(session.printed().find("请选择幕墙模型:"), std::string::npos) << session.printed();
        EXPECT_EQ(walls.Length(), 8);
        EXPECT_EQ(walls[7]->Faces.Length(), 1);
        int wall_faces = 0;
        for (int i = 0; i < sources.Length(); ++i) {
            TADSGePoint3d lo, hi;
            for (int k = 0; k < sources[i]->Length(); ++k) {
                (*sources[i])[k]->GetExtend(lo, hi);
                wall_faces += std::fabs(lo.y - 200000) < 1e-6 && std::fabs(hi.y - 200000) < 1e-6;
            }
        }
        EXPECT_EQ(wall_faces, 1);
    }
    {
        // Numbered prompt; then the obstruction prompt cancelled.
        Session session(file, "ALL\n\n@ESC\n");
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        TDPtrList<TSunGlassWall> walls(1);
        TSunModelSelector selector(0);
        EXPECT_EQ(SelectCurtainWallsAndObstacles(selector, buildings, sources, walls, true), RTCAN);
        EXPECT_NE(session.printed().find("请选择已编号的幕墙模型:"), std::string::npos) << session.printed();
        EXPECT_NE(session.printed().find("请选择遮挡物<空选>:"), std::string::npos) << session.printed();
        EXPECT_EQ(walls.Length(), 5);
    }
    {
        // An empty obstruction selection is accepted.
        Session session(file, "ALL\n\n\n");
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        TDPtrList<TSunGlassWall> walls(1);
        TSunModelSelector selector(0);
        EXPECT_EQ(SelectCurtainWallsAndObstacles(selector, buildings, sources, walls, false), RTNORM);
        EXPECT_EQ(walls.Length(), 7);
    }
    {
        // The curtain-wall prompt cancelled: its code, nothing made.
        Session session(file, "@ESC\n");
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        TDPtrList<TSunGlassWall> walls(1);
        TSunModelSelector selector(0);
        EXPECT_EQ(SelectCurtainWalls(selector, buildings, sources, walls, false), RTCAN);
        EXPECT_EQ(walls.Length() + buildings.Length() + sources.Length(), 0);
    }
}

TEST_F(GlassWallTest, LitAreaOverTheDayAndSharedWalls) {
    const fs::path file = drawing("face", 6);
    if (file.empty()) GTEST_SKIP() << "ezdxf is missing";
    Session session(file);
    TSunBuildingEx owner(true);
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    ASSERT_EQ(SelectCurtainWalls(selector, owner.Buildings, owner.Sources, owner.GlassWalls, false), RTNORM);
    ASSERT_EQ(owner.GlassWalls.Length(), 1);
    TSunGlassWall& wall = *owner.GlassWalls[0];

    // Two sun positions on the plane at 5 m: the rectangle 10 by 25 and the parallelogram the
    // light from (1, 1, -1) lights, which shares a triangle of 50 with it. A sun behind the glass
    // adds nothing.
    const double k = 1 / std::sqrt(3.0);
    GetGlassReflectRegion(wall, kLight, 5);
    GetGlassReflectRegion(wall, TADSGePoint3d(k, k, -k), 5);
    GetGlassReflectRegion(wall, kLightFromBehind, 5);
    EXPECT_NEAR(area(wall.Regions), 250 + 250 - 50, 1e-6);
    ASSERT_EQ(wall.Regions.Length(), 1);

    FlattenReflectRegions(wall);
    FlattenReflectRegions(wall);   // replaces, does not add
    ASSERT_EQ(wall.RegionEntities.Length(), 1);
    double host_area = 0;
    wall.RegionEntities[0]->getArea(host_area);
    EXPECT_NEAR(host_area, 450, 1e-6);
    EXPECT_NEAR(wall.RegionEntities[0]->elevation(), 0, 1e-12);

    // Over a path of directions: the union of the same two.
    TDPtrList<TADSGePoint3d> path(1);
    path.Append(new TADSGePoint3d(kLight));
    path.Append(new TADSGePoint3d(k, k, -k));
    TDPtrList<QVGeRegion2D> along(1);
    GetReflectRegionsOnPath(owner, path, 5, along);
    EXPECT_NEAR(area(along), 450, 1e-6);

    // A face without a surface passes through.
    wall.Faces.Append(new TGlassFace(nullptr));
    TDPtrList<QVGeRegion2D> lit(1);
    EXPECT_FALSE(wall.Faces[1]->GetReflectRegion(kLight, 0, owner, lit));
    GetReflectRegions(owner, kLight, 0, lit);
    EXPECT_NEAR(area(lit), 300, 1e-6);

    // A gathering model shares the wall; deleting it leaves the wall to its owner.
    {
        TSunBuildingEx all(false);
        all.Append(owner);
        ASSERT_EQ(all.GlassWalls.Length(), 1);
        EXPECT_EQ(all.GlassWalls[0], &wall);
        TDPtrList<QVGeRegion2D> shared(1);
        GetReflectRegions(all, kLight, 0, shared);
        EXPECT_NEAR(area(shared), 300, 1e-6);
    }
    EXPECT_EQ(wall.Faces.Length(), 2);
}

}  // namespace

namespace {

// A semicircle of glass, radius R = 15 m, H = 30 m high, counter-clockwise from (-R, 0) through
// (0, -R) to (R, 0): it looks south, out of its circle, held as pieces of 50 mm as curtain walls
// are. Light d = (0, 1, -1) / sqrt 2 meets all of it. Where the curved glass at angle a (normal
// n = (cos a, sin a, 0)) stands on the plane z = 0, its foot lights the plane at once and its head
// lands H / -d.z further along r = d - 2 (d . n) n: the lit region is bounded by the arc and the
// curve of the heads' landings, and its area is that outline's, sampled finely here (3,727.4 m²).
// The pieces' regions join into one region within 0.1 % of it (shapely's union of the same pieces
// and wedges: 3,724.41 m²); without the light at their shared edges they would stay 943 slivers
// of 900 m² in all.
TEST(GlassWallRelation, TheRegionOfACurvedWallIsOneRegionOfItsCurve) {
    constexpr double R = 15000, H = 30000, kDiv = 50, kPi = std::numbers::pi;
    TSunGlassWall wall{TEntitySet()};
    TDPtrList<QVGePFace3D> pieces(0);
    QVGeAFace3D(QVGeCurveSegment(TADSGePoint3d(-R, 0, 0), TADSGePoint3d(R, 0, 0), kPi), H).CreatePFace3D(pieces, kDiv);
    ASSERT_EQ(pieces.Length(), static_cast<int>(std::ceil(kPi * R / kDiv)));
    for (int i = 0; i < pieces.Length(); ++i) {
        wall.AddFace(pieces[i]);
        wall.Faces[i]->JoinsNext = i + 1 < pieces.Length();   // as a wall object's arc gives them
    }

    const double s = 1 / std::sqrt(2.0);
    const TADSGePoint3d d(0, s, -s);
    GetGlassReflectRegion(wall, d, 0);
    ASSERT_EQ(wall.Regions.Length(), 1);

    constexpr int kSamples = 20000;
    std::vector<std::pair<double, double>> outline;
    for (int k = 0; k <= kSamples; ++k) {
        const double a = kPi + kPi * k / kSamples;
        outline.emplace_back(R * std::cos(a), R * std::sin(a));
    }
    for (int k = kSamples; k >= 0; --k) {
        const double a = kPi + kPi * k / kSamples, nx = std::cos(a), ny = std::sin(a);
        const double dn = d.y * ny;
        const double rx = -2 * dn * nx, ry = d.y - 2 * dn * ny, t = H / s;
        outline.emplace_back(R * nx + rx * t, R * ny + ry * t);
    }
    double want = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& [x0, y0] = outline[i];
        const auto& [x1, y1] = outline[(i + 1) % outline.size()];
        want += x0 * y1 - x1 * y0;
    }
    want = std::fabs(want) / 2;
    EXPECT_NEAR(wall.Regions[0]->Area(), want, 1e-3 * want);
    EXPECT_NEAR(wall.Regions[0]->Area(), 3724.4141510e6, 0.01e6) << "shapely's union of the pieces and wedges";
}

}  // namespace
