// Curtain-wall data: the glass type under "_VSK_TLEA" set and read (the application registered on
// first use, a number kept), read back by ezdxf; the curtain-wall filter over a drawing made by
// ezdxf, in millimetres and in metres, and over the kernel's entities.
#include "insolar/reflection/curtain_wall_data.h"

#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "nexcore/model_export.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/wall.h"
#include "platform/run_command.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/resbuf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the suite's binary directory, emptied first so files left
// by an earlier run cannot satisfy a check.
fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-reflection" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Reports whether kCurtainWallApp is in the regapp table; if the table cannot be opened it returns
// false, the same as "not registered".
bool app_registered(AcDbDatabase* db) {
    AcDbRegAppTable* t = nullptr;
    if (db->getRegAppTable(t, AcDb::kForRead) != Acad::eOk) return false;
    bool has = t->has(kCurtainWallApp);
    t->close();
    return has;
}

/// The working database for one test.
struct Drawing {
    // Owns the database for the whole test; the destructor clears the working database in its
    // body, before this member is destroyed.
    std::unique_ptr<AcDbDatabase> db;
    // Entity classes are registered and the database made the working one before any entity is
    // added or read.
    explicit Drawing(std::unique_ptr<AcDbDatabase> d = std::make_unique<AcDbDatabase>()) : db(std::move(d)) {
        VskSubExport::RegisterEntityClasses();
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
    }
    ~Drawing() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    // Model-space ids in the host's order, or an empty list when model space cannot be opened; the
    // filter test indexes its expectations by this order.
    std::vector<AcDbObjectId> entities() const {
        AcDbBlockTableRecord* ms = nullptr;
        if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
        auto ids = ms->host_entities();
        ms->close();
        return ids;
    }
};

// Renders the object's data under kCurtainWallApp as "code:value" strings. Items with code 1070
// are printed as integers and every other code as a string, so {1001 "_VSK_TLEA", 1000 "A-3"}
// becomes "1001:_VSK_TLEA", "1000:A-3".
std::vector<std::wstring> items(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    EXPECT_EQ(acdbOpenObject(o, id, AcDb::kForRead), Acad::eOk);
    resbuf* chain = o->xData(kCurtainWallApp);
    o->close();
    std::vector<std::wstring> out;
    for (resbuf* rb = chain; rb; rb = rb->rbnext)
        out.push_back(std::to_wstring(rb->restype) + L":" + (rb->restype == 1070 ? std::to_wstring(rb->resval.rint)
                                                                                : std::wstring(rb->resval.rstring)));
    acutRelRb(chain);
    return out;
}

TEST(CurtainWallData, GlassTypeIsSetAndReadWithTheApplicationRegisteredOnFirstUse) {
    Drawing dwg;
    auto add_line = [&](double y) {
        return VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(1, y, 0)), 1, dwg.db.get());
    };
    // Four lines at y = 0, 1, 2 and 3, one per case below.
    AcDbObjectId bare = add_line(0), numbered = add_line(1), app_only = add_line(2), other = add_line(3);

    // Reading an object without the data gives "" and registers the application.
    ASSERT_FALSE(app_registered(dwg.db.get()));
    {
        AcDbObject* o = nullptr;
        ASSERT_EQ(acdbOpenObject(o, bare, AcDb::kForRead), Acad::eOk);
        // Preloaded with "stale" so the check shows the getter clears the output when the object
        // has no data.
        CString name(L"stale");
        GetCurtainWallGlassType(o, name);
        o->close();
        EXPECT_EQ(name, CString(L""));
    }
    EXPECT_TRUE(app_registered(dwg.db.get()));
    // Chains already there: a glass type and a number, the application alone, another kind of item.
    auto put = [&](AcDbObjectId id, resbuf* chain) {
        AcDbObject* o = nullptr;
        ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(o->setXData(chain), Acad::eOk);
        o->close();
        acutRelRb(chain);
    };
    // An old glass type followed by a number: the setter must replace the first and keep "A-3".
    put(numbered, acutBuildList(1001, kCurtainWallApp, 1000, L"旧玻璃", 1000, L"A-3", 0));
    put(app_only, acutBuildList(1001, kCurtainWallApp, 0));
    // An integer item comes before the string. In the expected chain the 1070 is gone and only
    // "B-1" follows the new glass type.
    put(other, acutBuildList(1001, kCurtainWallApp, 1070, 5, 1000, L"B-1", 0));
    struct Case {
        const char* name;
        AcDbObjectId id;
        std::vector<std::wstring> after;
    } cases[] = {
        {"no data", bare, {L"1001:_VSK_TLEA", L"1000:普通玻璃"}},
        {"a number is kept", numbered, {L"1001:_VSK_TLEA", L"1000:普通玻璃", L"1000:A-3"}},
        {"the application alone", app_only, {L"1001:_VSK_TLEA", L"1000:普通玻璃"}},
        {"another kind of item first", other, {L"1001:_VSK_TLEA", L"1000:普通玻璃", L"1000:B-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbObject* o = nullptr;
        ASSERT_EQ(acdbOpenObject(o, c.id, AcDb::kForWrite), Acad::eOk);
        CString before;
        GetCurtainWallGlassType(o, before);
        // Only the numbered line had a glass type before the set; the others read as empty.
        EXPECT_EQ(before, CString(c.id == numbered ? L"旧玻璃" : L""));
        SetCurtainWallGlassType(o, L"普通玻璃");
        o->close();
        EXPECT_EQ(items(c.id), c.after);
    }

    // ezdxf reads the data back from the saved drawing.
    auto dir = temp_dir("xdata");
    // Saved as DXF so ezdxf can report the audit error count, whether the application id exists,
    // and each entity's values, in model-space order.
    ASSERT_TRUE(platform::host::write_dxf_file(*dwg.db, (dir / "walls.dxf").string()));
    auto r = platform::run_command("cd '" + dir.string() + "' && /usr/bin/python3 -c \"import ezdxf\n"
                                   "doc = ezdxf.readfile('walls.dxf')\n"
                                   "print(len(doc.audit().errors), '_VSK_TLEA' in doc.appids)\n"
                                   "for e in doc.modelspace():\n"
                                   "    print([v for c, v in e.get_xdata('_VSK_TLEA')])\" 2>&1");
    // A missing ezdxf module skips the test instead of failing it.
    if (r.output.find("No module named") != std::string::npos) GTEST_SKIP() << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    // One line per entity in creation order: bare, numbered, app_only, other.
    EXPECT_EQ(r.output, "0 True\n['普通玻璃']\n['普通玻璃', 'A-3']\n['普通玻璃']\n['普通玻璃', 'B-1']\n");
}

// A drawing of one entity per case, made by ezdxf in millimetres or metres: a layer, a kind and
// the value that decides. Read here in order.
const char* kFixture = R"PY(
import sys
import ezdxf
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = int(sys.argv[2])
msp = doc.modelspace()
square = [(0, 0), (10, 0), (10, 10), (0, 10)]
for layer in ('SUN_CURTWALL', 'OTHER'):
    for t in sys.argv[3].split(','):
        msp.add_lwpolyline(square, close=True, dxfattribs={'layer': layer, 'thickness': float(t)})
    msp.add_lwpolyline(square, close=False, dxfattribs={'layer': layer, 'thickness': 1000})
    msp.add_circle((0, 0), 5, dxfattribs={'layer': layer, 'thickness': float(sys.argv[3].split(',')[-1])})
    msp.add_circle((0, 0), 5, dxfattribs={'layer': layer})
    mesh = msp.add_polyface(dxfattribs={'layer': layer})
    mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0)], dxfattribs={'layer': layer})
    msp.add_line((0, 0), (1, 1), dxfattribs={'layer': layer})
doc.saveas(sys.argv[1])
)PY";

TEST(CurtainWallData, FilterTakesCurtainWallModelsOnly) {
    auto dir = temp_dir("filter");
    // The fixture script is written once and run once per unit below, with different arguments.
    std::ofstream(dir / "fixture.py") << kFixture;
    struct Unit {
        const char* name;
        int insunits;
        const char* thicknesses;   // closed outlines: the limit, just above it
    } units[] = {{"millimetres", 4, "10,10.01"}, {"metres", 6, "0.01,0.0101"}};
    for (const Unit& unit : units) {
        SCOPED_TRACE(unit.name);
        auto file = dir / (std::string(unit.name) + ".dxf");
        // Arguments: the output path, the $INSUNITS code (4 for millimetres, 6 for metres) and the
        // comma-separated thicknesses.
        auto made = platform::run_command("/usr/bin/python3 '" + (dir / "fixture.py").string() + "' '" + file.string() +
                                          "' " + std::to_string(unit.insunits) + " " + unit.thicknesses + " 2>&1");
        if (made.output.find("No module named") != std::string::npos) GTEST_SKIP() << made.output;
        ASSERT_EQ(made.status, 0) << made.output;
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto db = platform::host::read_dxf_text(text);
        ASSERT_TRUE(db) << db.error().message;
        // The drawing read from ezdxf's file becomes the working database, so the kernel models
        // below are added to it after its 16 entities.
        Drawing dwg(std::move(*db));
        // Kernel models on the curtain-wall layer and off it.
        for (const wchar_t* layer : {LAY_CURTWALL, L"OTHER"}) {
            auto* slab = new TDbSlab({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0, 3);
            auto* wall = new TDbWall(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0, 0), 0);
            auto* roof = new TDbSlopeRoof();
            roof->AddFace({AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 1), AcGePoint3d(1, 1, 1)});
            auto* column = new TDbColumn();
            for (AcDbEntity* e : std::initializer_list<AcDbEntity*>{slab, wall, roof, column}) {
                // The layer is set up before each entity is put on it, so an entity never names a
                // layer the database lacks.
                InitLayer(layer, 1, dwg.db.get());
                e->setLayer(layer);
                VskExport::AddToModelSpace(e, 1, dwg.db.get());
            }
        }
        // 24 entries: eight fixture entities on SUN_CURTWALL, the same eight on OTHER, then four
        // kernel models on the curtain-wall layer and four off it. The thick circle uses the last
        // (above-limit) thickness and is taken; the circle with no thickness is not.
        const bool expected[] = {
            // On the curtain-wall layer: closed at the limit, above it, open, thick circle, thin
            // circle, polyface mesh, 3D face, line.
            false, true, false, true, false, true, true, false,
            // The same on another layer.
            false, false, false, false, false, false, false, false,
            // Kernel models: slab, wall, roof, column; then off the layer.
            true, true, true, false, false, false, false, false};
        // One filter built per unit and matched against every entity.
        TRBList filter(BuildCurtainWallFilter());
        auto ids = dwg.entities();
        // A count mismatch stops here, because every later index would then compare the wrong
        // entity.
        ASSERT_EQ(ids.size(), std::size(expected));
        for (size_t i = 0; i < ids.size(); ++i) {
            TEntitySet e(ids[i]);
            // The index is printed so a failure names which entity in the order above disagreed.
            EXPECT_EQ(e.MatchBase(filter), expected[i]) << i;
        }
    }
}

}  // namespace
