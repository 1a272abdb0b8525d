// The regional range outlines vertex by vertex for sun lines at 45 degrees (where every point is
// a closed form), checked as polygons by shapely (valid, covering the building), round and
// arc-sided buildings with the arcs they walk; and the union of range outlines with its failure
// path.
#include "insolar/analysis/regional_range.h"
#include "insolar/analysis/regional_scope.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_poly.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using insolar::analysis::EndReach;
using Points = std::vector<std::pair<double, double>>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-6;
// Light travelling north-west in the morning and north-east in the evening; toward the sun
// south-east at the start and south-west at the end.
const double kMorning = 3 * kPi / 4, kEvening = kPi / 4, kToSunStart = -kPi / 4, kToSunEnd = -3 * kPi / 4;
const EndReach kDefaults{0.5, 30000, 50000};
constexpr double kRatio = 1.3, kCap = 100000;

QVGePoly2D outline(const Points& points) {
    QVGePoly2D p(1);
    for (const auto& [x, y] : points) p.AppendNode(TADSGePoint3d(x, y, 0));
    return p;
}

Points points_of(const QVGePoly2D& p) {
    Points out;
    for (int i = 0; i < p.Length(); ++i) out.emplace_back(p[i].x, p[i].y);
    return out;
}

void expect_points(const QVGePoly2D& got, const Points& want) {
    const Points g = points_of(got);
    ASSERT_EQ(g.size(), want.size());
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_NEAR(g[i].first, want[i].first, kTol) << "vertex " << i;
        EXPECT_NEAR(g[i].second, want[i].second, kTol) << "vertex " << i;
    }
}

std::string wkt(const Points& p) {
    std::ostringstream s;
    s.precision(17);
    s << "POLYGON((";
    for (const auto& [x, y] : p) s << x << " " << y << ", ";
    s << p.front().first << " " << p.front().second << "))";
    return s.str();
}

/// shapely's answer on the range: "valid covers" when it is a valid polygon covering the building.
std::string shapely_says(const Points& range, const Points& building) {
    const std::filesystem::path dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "regional_range";
    std::filesystem::create_directories(dir);
    // One script per process: ctest runs this binary's tests side by side.
    const std::filesystem::path script = dir / ("check-" + std::to_string(::getpid()) + ".py");
    std::ofstream(script) << "from shapely import wkt\n"
                                       "r = wkt.loads('" << wkt(range) << "')\n"
                                       "b = wkt.loads('" << wkt(building) << "')\n"
                                       "print(('valid' if r.is_valid else 'invalid'), ('covers' if r.covers(b) else 'misses'))\n";
    auto r = platform::run_command("/usr/bin/python3 '" + script.string() + "' 2>&1");
    std::filesystem::remove(script);
    std::string out = r.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A 20 m x 10 m building at the origin (millimetres).
const Points kBox = {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}};

TEST(RegionalRange, ObjectRangesVertexByVertex) {
    struct Case {
        const char* name;
        Points building;
        double height;   // above the analysis plane
        double scale;    // 0.001: the same in a metre drawing
        Points range;
    } cases[] = {
        // e = 60 x 0.5 = 30 m; the sun lines from the lower corners reach x = -30 m and 50 m at
        // y = 30 m; the north edge 60 x 1.3 = 78 m beyond the building.
        {"60 m high", kBox, 60000, 1,
         {{0, 0}, {20000, 0}, {50000, 30000}, {50000, 88000}, {-30000, 88000}, {-30000, 30000}}},
        {"60 m high, metres", kBox, 60000, 0.001,
         {{0, 0}, {20000, 0}, {50000, 30000}, {50000, 88000}, {-30000, 88000}, {-30000, 30000}}},
        {"clockwise outline: the same range", {{0, 0}, {0, 10000}, {20000, 10000}, {20000, 0}}, 60000, 1,
         {{0, 0}, {20000, 0}, {50000, 30000}, {50000, 88000}, {-30000, 88000}, {-30000, 30000}}},
        // e = 60 m caps at 50 m; the north edge stops at 100 x 1.3 = 130 m.
        {"120 m high", kBox, 120000, 1,
         {{0, 0}, {20000, 0}, {70000, 50000}, {70000, 140000}, {-50000, 140000}, {-50000, 50000}}},
        // Below the plane: the minimum reach; the north edge would lie 6.5 m inside the building
        // and below the sun lines' ends: it rises to them (y = 30 m).
        {"5 m below the plane", kBox, -5000, 1,
         {{0, 0}, {20000, 0}, {50000, 30000}, {50000, 30000}, {-30000, 30000}, {-30000, 30000}}},
        // Both sun lines nearest the bottom vertex of a triangle pointing south: the range starts
        // there alone and goes straight to the reach points.
        {"one nearest vertex", {{10000, -10000}, {20000, 10000}, {0, 10000}}, 60000, 1,
         {{10000, -10000}, {50000, 30000}, {50000, 88000}, {-30000, 88000}, {-30000, 30000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points building = c.building, range = c.range;
        for (auto* list : {&building, &range})
            for (auto& [x, y] : *list) x *= c.scale, y *= c.scale;
        const EndReach reach{kDefaults.ratio, kDefaults.minimum * c.scale, kDefaults.maximum * c.scale};
        const QVGePoly2D got = insolar::analysis::ClientRangeOutline(outline(building), c.height * c.scale, kMorning,
                                                                     kEvening, reach, kRatio, kCap * c.scale);
        EXPECT_TRUE(got.IsClosed());
        expect_points(got, range);
        EXPECT_EQ(shapely_says(points_of(got), building), "valid covers");
    }
}

TEST(RegionalRange, SubjectRangesVertexByVertex) {
    struct Case {
        const char* name;
        double high_rise;
        Points range;
    } cases[] = {
        // e = 30 m by the ratio, but the height reaches the 50 m maximum: e = 50 m; the south edge
        // 60 x 1.3 = 78 m before the building.
        {"60 m high-rise", 60000,
         {{20000, 10000}, {0, 10000}, {-50000, -40000}, {-50000, -78000}, {70000, -78000}, {70000, -40000}}},
        // Heights above 100 m stop the edge at 130 m.
        {"150 m high-rise", 150000,
         {{20000, 10000}, {0, 10000}, {-50000, -40000}, {-50000, -130000}, {70000, -130000}, {70000, -40000}}},
        // 40 m: e = 20 m below the minimum: 30 m; the edge (52 m) is kept below the sun lines' ends.
        {"40 m high-rise", 40000,
         {{20000, 10000}, {0, 10000}, {-30000, -20000}, {-30000, -52000}, {50000, -52000}, {50000, -20000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVGePoly2D got = insolar::analysis::SubjectRangeOutline(outline(kBox), c.high_rise, kToSunStart,
                                                                      kToSunEnd, kDefaults, kRatio, kCap);
        expect_points(got, c.range);
        EXPECT_EQ(shapely_says(points_of(got), kBox), "valid covers");
    }
}

// Round and arc-sided buildings: the walk along the building keeps the arcs of the sides it
// follows, so that the range holds the whole building. A round tower of radius 9 m as the host
// gives a CIRCLE (two nodes joined by two half arcs: its chords enclose nothing) walks its south
// half arc in the object range and its north one in the subject range; a 20 x 10 m block whose
// south side bulges 5 m out keeps that bulge. Shapely checks each range, its arcs followed by
// chords of at most 10 mm, against the building followed the same way.
TEST(RegionalRange, RoundAndArcSidedBuildingsKeepTheirArcsInTheirRanges) {
    QVGePoly2D tower(1);
    QVGeCircle(TADSGePoint3d(0, 0, 0), 9000).AsPoly2D(tower);
    ASSERT_EQ(tower.Length(), 2);
    QVGePoly2D bulged = outline(kBox);
    bulged.SetArc(0, 4 * std::atan(0.5));   // sagitta 5 m over the 10 m half chord, southward
    struct Case {
        const char* name;
        QVGePoly2D building;
        bool object;
        Points range;
        double first_arc;   // of the range's first side; the others are straight
    } cases[] = {
        // The sun lines leave the circle's west and east nodes (nearest to them): e = 30 m; the
        // north edge 78 m beyond the circle's top.
        {"round tower, object range", tower, true,
         {{-9000, 0}, {9000, 0}, {39000, 30000}, {39000, 87000}, {-39000, 87000}, {-39000, 30000}}, kPi},
        // The 60 m high-rise: e = 50 m; the south edge 78 m before the circle's bottom.
        {"round tower, subject range", tower, false,
         {{9000, 0}, {-9000, 0}, {-59000, -50000}, {-59000, -87000}, {59000, -87000}, {59000, -50000}}, kPi},
        {"south side bulging, object range", bulged, true,
         {{0, 0}, {20000, 0}, {50000, 30000}, {50000, 88000}, {-30000, 88000}, {-30000, 30000}}, 4 * std::atan(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVGePoly2D got =
            c.object ? insolar::analysis::ClientRangeOutline(c.building, 60000, kMorning, kEvening, kDefaults, kRatio, kCap)
                     : insolar::analysis::SubjectRangeOutline(c.building, 60000, kToSunStart, kToSunEnd, kDefaults,
                                                              kRatio, kCap);
        EXPECT_TRUE(got.IsClosed());
        expect_points(got, c.range);
        for (int i = 0; i < got.Length(); ++i) EXPECT_NEAR(got.GetArc(i), i == 0 ? c.first_arc : 0, 1e-12) << "side " << i;
        EXPECT_EQ(shapely_says(points_of(got.Disperse1(10)), points_of(c.building.Disperse1(10))), "valid covers");
    }
}

TEST(RegionalRange, LowBuildingsWithSteepSunLinesStayValidAndNorthSouthLinesStayFinite) {
    // A 20 x 10 m building 8 m tall: the north edge (10.4 m beyond) lies below the ends of the
    // sun lines (30 m up at the reach); kept there, the outline would cross itself.
    const QVGePoly2D low = insolar::analysis::ClientRangeOutline(outline(kBox), 8000, kMorning, kEvening, kDefaults,
                                                                 kRatio, kCap);
    EXPECT_EQ(shapely_says(points_of(low), kBox), "valid covers");
    // Lines at 100 degrees and 80 degrees climb 170 m over the 30 m reach: the edge follows.
    const QVGePoly2D steep = insolar::analysis::ClientRangeOutline(
        outline(kBox), 60000, 100 * kPi / 180, 80 * kPi / 180, kDefaults, kRatio, kCap);
    EXPECT_EQ(shapely_says(points_of(steep), kBox), "valid covers");
    // Sun lines running due north: the reach points stand level with the vertices they start from.
    const QVGePoly2D north = insolar::analysis::ClientRangeOutline(outline(kBox), 60000, kPi / 2, kPi / 2, kDefaults,
                                                                   kRatio, kCap);
    for (const auto& [x, y] : points_of(north)) EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    EXPECT_EQ(shapely_says(points_of(north), kBox), "valid covers");
    // Fewer than three vertices give nothing, unless an arc joins two.
    EXPECT_EQ(insolar::analysis::ClientRangeOutline(outline({{0, 0}, {1, 0}}), 1, kMorning, kEvening, kDefaults,
                                                    kRatio, kCap)
                  .Length(),
              0);
}

struct UnionSession {
    UnionSession() : reader(in, /*terminal=*/false, "union.scr", &out), scope(reader) {
        db.setInsunits(AcDb::kUnitsMillimeters);
        acdbHostApplicationServices()->setWorkingDatabase(&db);
    }
    ~UnionSession() {
        insolar::analysis::unite_function() = [](AcDbRegion& into, AcDbRegion& other) {
            return into.booleanOper(AcDb::kBoolUnite, &other) == Acad::eOk;
        };
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    /// Model space by DXF type and layer: "REGION SUN_SHADOW".
    std::vector<std::string> entities() {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
        std::vector<std::string> out;
        for (AcDbObjectId id : ms->host_entities()) {
            AcDbEntity* e = nullptr;
            if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
            std::wstring type = e->isA()->dxfName();
            out.push_back(std::string(type.begin(), type.end()) + " " +
                          std::string(e->layer_name().begin(), e->layer_name().end()));
            e->close();
        }
        ms->close();
        return out;
    }
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    AcDbDatabase db;
};

TEST(RegionalRange, RangesUniteIntoOneRegionOrStayPolylinesWhenTheUnionFails) {
    auto fill = [](TDPtrList<QVGePoly2D>& list) {
        list.Append(new QVGePoly2D(outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})));
        list.Append(new QVGePoly2D(outline({{0, 0}, {10, 0}})));   // no area: no region
        list.Append(new QVGePoly2D(outline({{5, 5}, {15, 5}, {15, 15}, {5, 15}})));
    };
    {
        SCOPED_TRACE("the union works");
        UnionSession s;
        TDPtrList<QVGePoly2D> list;
        fill(list);
        EXPECT_EQ(insolar::analysis::UniteRangeOutlines(list), 1);
        EXPECT_EQ(s.entities(), std::vector<std::string>{"REGION SUN_SHADOW"});
        EXPECT_EQ(list.Length(), 2);   // the outline without a region left the list
    }
    {
        SCOPED_TRACE("the union fails");
        UnionSession s;
        insolar::analysis::unite_function() = [](AcDbRegion&, AcDbRegion&) { return false; };
        TDPtrList<QVGePoly2D> list;
        fill(list);
        EXPECT_EQ(insolar::analysis::UniteRangeOutlines(list), 0);
        EXPECT_NE(s.out.str().find("阴影范围并集出错：请自己合并"), std::string::npos) << s.out.str();
        EXPECT_EQ(s.entities(), (std::vector<std::string>{"LWPOLYLINE SUN_SHADOW", "LWPOLYLINE SUN_SHADOW"}));
    }
}

}  // namespace
