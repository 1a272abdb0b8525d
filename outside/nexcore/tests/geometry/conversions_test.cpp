// Outlines into the drawing and back: QVGePoly2D::Make, QVGeRectAngle::Make and both directions of
// VskExport2::PolyConvert, checked against exact corners and bulges and read back by ezdxf.
#include "nexcore/drawing.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_poly.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Each test gets a fresh database as the working one, so Make adds to this database's model space.
// TearDown clears the working database before db_ is destroyed, since members are destroyed after
// TearDown.
class Conversions : public testing::Test {
protected:
    void SetUp() override {
        VskSubExport::RegisterClassId();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    std::unique_ptr<AcDbDatabase> db_;
};

// The third number of each node is a bulge, turned into the arc angle that AppendNode takes: bulge
// 1 gives 4 * atan(1) = pi, a half circle. Every node gets the same z, which serves as the
// elevation.
QVGePoly2D outline(std::initializer_list<std::array<double, 3>> nodes, int flag, double z = 0) {
    QVGePoly2D p(flag);
    for (const auto& n : nodes) p.AppendNode(TADSGePoint3d(n[0], n[1], z), 4 * std::atan(n[2]));
    return p;
}

// "x,y,bulge;..." of an outline, bulges rounded to 1e-9.
std::string nodes_of(const QVGePoly2D& p) {
    std::string s;
    char buf[96];
    for (int i = 0; i < p.Length(); ++i) {
        // The bulge is rounded so that one that went through atan and tan, such as 0.9999999999
        // for 1, prints the same as its source.
        std::snprintf(buf, sizeof buf, "%s%g,%g,%g", i ? ";" : "", p[i].x, p[i].y, std::round(p.GetBulge(i) * 1e9) / 1e9);
        s += buf;
    }
    return s;
}

TEST_F(Conversions, OutlinesAndRectanglesGoIntoTheDrawingAndBack) {
    struct Case {
        const char* name;
        std::function<AcDbObjectId()> make;
        const char* expected;   // as ezdxf reads it: layer, closed flag, elevation, x,y,bulge per vertex
    };
    // A 20 x 10 block whose top side bends out by a half circle (bulge 1 on the node at (20, 10)).
    const QVGePoly2D arc_block = outline({{0, 0, 0}, {20, 0, 0}, {20, 10, 1}, {0, 10, 0}}, 1, 250);
    const QVGePoly2D open_path = outline({{0, 0, 0}, {30, 0, 0.25}, {30, 40, 0.7}}, 0);
    const Case cases[] = {
        {"closed outline with an arc on a named layer", [&] { return arc_block.Make(L"BLOCKS"); },
         "BLOCKS closed=1 elev=250 pts=0,0,0;20,0,0;20,10,1;0,10,0"},
        {"open path on the current layer: the last node's arc is dropped", [&] { return open_path.Make(); },
         "0 closed=0 elev=0 pts=0,0,0;30,0,0.25;30,40,0"},
        {"open path closed by the flag with a straight closing side", [&] { return open_path.Make(L"PATHS", 1); },
         "PATHS closed=1 elev=0 pts=0,0,0;30,0,0.25;30,40,0"},
        {"rectangle from its centre and two sizes",
         [] { return QVGeRectAngle(TADSGePoint3d(100, 50, 0), 40, 20).Make(L"RECT"); },
         "RECT closed=1 elev=0 pts=80,40,0;120,40,0;120,60,0;80,60,0"},
        {"rectangle from a corner, one size negative",
         [] { return QVGeRectAngle(TADSGePoint3d(10, 10, 0), -4, 6, QVGeRectAngle::kCorner).Make(L"RECT"); },
         "RECT closed=1 elev=0 pts=6,10,0;10,10,0;10,16,0;6,16,0"},
    };
    // The expected lines follow the creation order, which is the order ezdxf walks model space.
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbObjectId id = c.make();
        ASSERT_FALSE(id.isNull());
        expected += std::string(c.expected) + "\n";
    }
    // Fewer than two nodes make nothing.
    EXPECT_TRUE(outline({{5, 5, 0}}, 1).Make(L"NONE").isNull());

    // Back from the drawing: the same nodes, arcs and closed flag.
    AcDbPolyline* pline = nullptr;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    // The entities come back in creation order, so ids[0] is the arc block's polyline.
    auto ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 5u);
    ASSERT_EQ(acdbOpenObject(pline, ids[0], AcDb::kForRead), Acad::eOk);
    QVGePoly2D back;
    EXPECT_TRUE(VskExport2::PolyConvert(pline, back));
    pline->close();
    EXPECT_EQ(nodes_of(back), nodes_of(arc_block));
    EXPECT_TRUE(back.IsClosed());
    // The polyline's elevation comes back as the z of the nodes.
    EXPECT_DOUBLE_EQ(back[0]->z, 250);
    EXPECT_NEAR(back.PathArea(), arc_block.PathArea(), 1e-9);
    // A polyline of one vertex gives an empty outline.
    AcDbPolyline lone;
    lone.addVertexAt(0, AcGePoint2d(1, 1));
    // back still held the arc block; the failed conversion leaves it empty.
    EXPECT_FALSE(VskExport2::PolyConvert(&lone, back));
    EXPECT_EQ(back.Length(), 0);
    // The other direction refuses an empty outline and leaves the polyline's single vertex alone.
    EXPECT_FALSE(VskExport2::PolyConvert(QVGePoly2D(), &lone));
    EXPECT_EQ(lone.numVerts(), 1u);

    namespace fs = std::filesystem;
    // Without python3 and ezdxf only the file check is skipped; the checks above have already run.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "ezdxf missing";
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore" / "conversions";
    fs::create_directories(dir);
    ASSERT_TRUE(platform::host::write_dxf_file(*db_, (dir / "made.dxf").string()));
    // The script fails on any audit error and prints one line per entity in the format of the
    // expected strings, with bulges rounded to 9 places; print ends each line with a newline, as
    // each expected line does. Error output is merged in so that a failure shows in r.output.
    auto r = platform::run_command(
        "/usr/bin/python3 -c \"import ezdxf,sys\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "assert not doc.audit().has_errors\n"
        "g = lambda v: '%g' % v\n"
        "for e in doc.modelspace():\n"
        "    pts = ';'.join('%s,%s,%s' % (g(x), g(y), g(round(b, 9))) for x, y, b in e.get_points('xyb'))\n"
        "    print(e.dxf.layer, 'closed=%d' % e.closed, 'elev=' + g(e.dxf.elevation), 'pts=' + pts)\n\" '" +
        (dir / "made.dxf").string() + "' 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, expected);
}

}  // namespace

namespace {

// A 4000 x 1500 outline whose top side bends up by a half circle (radius 2000, reaching y 3500).
TEST(FindNearestEdge, MeasuresToTheSegmentsArcsIncluded) {
    // Edge i runs from node i to node i + 1 and edge 3 is the closing side. The half circle on
    // edge 2 has centre (2000, 1500) and radius 2000, so (2000, 3000) lies 500 from the arc
    // against 2000 from the right side.
    const QVGePoly2D closed = outline({{0, 0, 0}, {4000, 0, 0}, {4000, 1500, 1}, {0, 1500, 0}}, 1);
    struct Case {
        const char* name;
        TADSGePoint3d point;
        int edge;
    };
    const Case cases[] = {
        {"below the bottom side", {2000, -300, 0}, 0},
        {"right of the right side", {4400, 700, 0}, 1},
        {"above the arc's top, far above its chord", {2000, 3600, 0}, 2},
        {"inside, nearer the arc than the chord would say", {2000, 3000, 0}, 2},
        {"left of the closing side", {-10, 700, 0}, 3},
        {"a corner: the first of the two sides", {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At the corner (0, 0), edges 0 and 3 are both at distance 0, and the lower index wins.
        EXPECT_EQ(VskExport2::FindNearestEdge(closed, c.point), c.edge);
    }
    // An open outline has no closing segment; one node has none at all.
    const QVGePoly2D open = outline({{0, 0, 0}, {4000, 0, 0}, {4000, 1500, 0}}, 0);
    // Without the closing side, the bottom edge is nearest at about 700, against 4010 for the
    // right side.
    EXPECT_EQ(VskExport2::FindNearestEdge(open, TADSGePoint3d(-10, 700, 0)), 0);
    EXPECT_EQ(VskExport2::FindNearestEdge(outline({{1, 1, 0}}, 1), TADSGePoint3d(0, 0, 0)), -1);
}

}  // namespace
