// The grid sunlight engine: grid layout, labels, refusals, and the hours behind a long wall against
// the closed form of the sun's geometry written here.
#include "insolar/analysis/grid_engine.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_xdata.h"
#include "model_fixtures.h"
#include "sun_closed_form.h"

#include "nexcore/drawing.h"

#include "platform/host/dbents.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace analysis_test;

/// One run with the arguments the tests vary; the rest as a caller would pass them.
struct GridRun {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> obstructions;
    int rule = 0;
    double spacing = 1000;
    double latitude = 40, declination = -20;
    int start = 480, end = 960, step = 10;
    double height = 0;
    int labels = 0;
    bool compact = false;
    int interval = 1;
    int detailed = 0;
    TADSGePoint3d c1{0, 0, 0}, c2{0, 0, 0};

    int columns = -1, rows = -1;
    TADSGePoint3d origin;
    TSqTable2<float> grid;
    bool result = false;
    std::string out;

    bool go(const std::string& script = "") {
        std::istringstream in(script);
        std::ostringstream printed;
        ui::ScriptReader reader(in, /*terminal=*/false, "grid", &printed);
        ui::ReaderScope scope(reader);
        result = CalcMultiPointSunlight(buildings, obstructions, rule, spacing, 120, latitude, declination, start, end,
                                        step, height, labels, compact, interval, columns, rows, origin, grid,
                                        AcDbObjectId::kNull, /*askWindow=*/false, detailed, c1, c2);
        out = printed.str();
        return result;
    }
    float at(int i, int j) { return (*grid.GetRow(i))[j]; }
};

class GridEngine : public ::testing::Test {
protected:
    model_test::Drawing drawing_;
    model_test::CurrentStandard standard_;
    /// The texts in model space.
    std::vector<AcDbText*> texts() {
        std::vector<AcDbText*> v;
        AcDbBlockTableRecord* ms = nullptr;
        acdbOpenObject(ms, drawing_.db().modelSpaceId(), AcDb::kForRead);
        for (const AcDbObjectId& id : ms->host_entities()) {
            AcDbText* t = nullptr;
            if (acdbOpenObject(t, id, AcDb::kForRead) == Acad::eOk) {
                v.push_back(t);
                t->close();   // stays alive in the drawing; read after closing
            }
        }
        ms->close();
        return v;
    }
};

TEST_F(GridEngine, HoursNorthOfALongWallFollowTheClosedForm) {
    // A wall 400 m long east to west, 0.2 m thick, 20 m high; nodes 1 to 41 m north of it. A node at
    // distance D is shaded while tan(h) < (H / D) cos(a), and never with the sun down; each lit step
    // stands for half a step on either side, within the analysis period.
    constexpr double H = 20000;
    struct Case {
        const char* name;
        double latitude, declination;
        int start, end, step;
    };
    const Case cases[] = {
        {"winter, 8:00 to 16:00 by 10 minutes (49 steps)", 40, -20, 480, 960, 10},
        {"sunrise and sunset inside the period", 40, -20, 360, 1080, 15},
        {"summer, low latitude", 25, 23.44, 420, 1020, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridRun run;
        run.buildings.Append(box_building(-200000, 0, 200000, 200, 0, H));
        run.latitude = c.latitude;
        run.declination = c.declination;
        run.start = c.start;
        run.end = c.end;
        run.step = c.step;
        run.spacing = 2000;
        run.c1 = TADSGePoint3d(-1000, 41200, 0);
        run.c2 = TADSGePoint3d(1000, 1200, 0);
        ASSERT_TRUE(run.go()) << run.out;
        ASSERT_EQ(run.columns, 1);
        ASSERT_EQ(run.rows, 20);
        for (int i = 0; i <= run.rows; ++i) {
            double d = 1200 + 2000.0 * i - 200;
            const double lit = lit_minutes_north_of_wall(c.latitude, c.declination, c.start, c.end, c.step, H, d);
            SCOPED_TRACE("D = " + std::to_string(d));
            EXPECT_NEAR(run.at(i, 0) * 60.0, lit, c.step);
            EXPECT_NEAR(run.at(i, 1) * 60.0, lit, c.step);
        }
    }
}

TEST_F(GridEngine, GridLayoutFromTheCorners) {
    struct Case {
        const char* name;
        TADSGePoint3d c1, c2;
        int columns, rows;
        TADSGePoint3d origin;
    };
    const Case cases[] = {
        {"narrower than half the spacing: one column", {100, 0, 0}, {549, 3000, 0}, 0, 3, {100, 0, 0}},
        {"corners right to left, top to bottom", {5000, 3000, 0}, {0, 0, 0}, 5, 3, {0, 0, 0}},
        {"the same corners the usual way", {0, 0, 0}, {5000, 3000, 0}, 5, 3, {0, 0, 0}},
        {"a half spacing rounds up", {0, 0, 0}, {2500, 1400, 0}, 3, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridRun run;
        run.c1 = c.c1;
        run.c2 = c.c2;
        ASSERT_TRUE(run.go()) << run.out;
        EXPECT_EQ(run.columns, c.columns);
        EXPECT_EQ(run.rows, c.rows);
        EXPECT_EQ(run.origin, c.origin);
        ASSERT_EQ(run.grid.GetLength(), c.rows + 1);
        ASSERT_EQ(run.grid.GetRow(0)->GetLength(), c.columns + 1);
        // Nothing in the way: every node is lit all the period.
        EXPECT_FLOAT_EQ(run.at(c.rows, c.columns), 8.0f);
        // The closing line: the whole seconds followed directly by "sec；".
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\n多点分析共耗时[0-9]+sec；"))) << run.out;
    }
}

TEST_F(GridEngine, NodesOnABuildingAreSkippedAndOnAShadowOutlineLit) {
    GridRun run;
    // A 10 m cube from (0,0) to (10000,10000); the grid's nodes every 5 m from (-10000,-10000).
    run.buildings.Append(box_building(0, 0, 10000, 10000, 0, 10000));
    run.spacing = 5000;
    run.c1 = TADSGePoint3d(-10000, -10000, 0);
    run.c2 = TADSGePoint3d(20000, 40000, 0);
    // Steps at 11:40, 12:00 and 12:20 standing for 10, 20 and 10 minutes. At noon the shadow runs
    // due north: tan(h) = 1 makes it 10 m long, from y = 10000 to 20000, between x = 0 and 10000;
    // before noon it leans west, after noon east.
    run.start = 700;
    run.end = 740;
    run.step = 20;
    run.declination = 0;
    run.latitude = 45;
    ASSERT_TRUE(run.go()) << run.out;
    // Row i, column j is the node (-10000 + 5000 j, -10000 + 5000 i).
    EXPECT_EQ(run.at(2, 2), 0.0f);                      // (0, 0): on the outline, skipped
    EXPECT_EQ(run.at(3, 3), 0.0f);                      // (5000, 5000): inside
    EXPECT_NEAR(run.at(5, 3) * 60.0, 0, 1e-4);          // (5000, 15000): in the shadow all along
    EXPECT_NEAR(run.at(5, 4) * 60.0, 10 + 20, 1e-4);    // (10000, 15000): on its edge at noon, lit; shaded after
    EXPECT_NEAR(run.at(5, 1) * 60.0, 40, 1e-4);         // (-5000, 15000): beside it, lit all along
    // A building whose top is below the plane neither shades nor hides nodes.
    GridRun low;
    low.buildings.Append(box_building(0, 0, 10000, 10000, 0, 10000));
    low.height = 12000;
    low.spacing = 5000;
    low.c1 = TADSGePoint3d(0, 0, 0);
    low.c2 = TADSGePoint3d(5000, 15000, 0);
    ASSERT_TRUE(low.go()) << low.out;
    EXPECT_FLOAT_EQ(low.at(1, 1), 8.0f);
    EXPECT_FLOAT_EQ(low.at(3, 1), 8.0f);
}

TEST(GridLabel, FormsAndSizes) {
    struct Case {
        double hours;
        bool detailed, compact;
        const wchar_t* text;
        double height, width;
    };
    const Case cases[] = {
        {0, false, false, L"0", 0.8, 1.0},
        {2.4, false, false, L"2", 0.8, 1.0},
        {2.5, false, false, L"2+", 0.5, 1.0},
        {2.4999999, false, false, L"2+", 0.5, 1.0},   // within 1e-6 of the half hour
        {2.5, true, false, L"2:30", 0.6, 0.4},
        {10.25, true, false, L"10:15", 0.6, 0.4},
        {2.5, false, true, L"02:30", 0.1, 1.0},
        {2.5, true, true, L"02:30", 0.1, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        auto label = insolar::analysis::grid_label(c.hours, c.detailed, c.compact);
        EXPECT_EQ(label.text, c.text);
        EXPECT_DOUBLE_EQ(label.height_factor, c.height);
        EXPECT_DOUBLE_EQ(label.width_factor, c.width);
    }
}

TEST_F(GridEngine, LabelsOnEveryThirdRowAndColumnCarryTheirHours) {
    GridRun run;
    run.labels = 1;
    run.interval = 3;
    run.spacing = 1000;
    run.c1 = TADSGePoint3d(0, 0, 0);
    run.c2 = TADSGePoint3d(7000, 4000, 0);
    ASSERT_TRUE(run.go()) << run.out;
    auto labels = texts();
    ASSERT_EQ(labels.size(), 3u * 2u);   // columns 0, 3, 6 by rows 0, 3
    for (AcDbText* t : labels) {
        AcGePoint3d p = t->alignmentPoint();
        EXPECT_EQ(std::lround(p.x) % 3000, 0);
        EXPECT_EQ(std::lround(p.y) % 3000, 0);
        EXPECT_EQ(std::wstring(t->textStringConst()), L"8");
        EXPECT_DOUBLE_EQ(t->height(), 800);
        EXPECT_EQ(t->horizontalMode(), AcDb::kTextCenter);
        EXPECT_EQ(t->colorIndex(), GetCurSunStd()->ColorTable.GetColorIndex(8));
        TDPtrList<TObjInfoUnit> units;
        CollectObjInfoUnits(*t, units);
        ASSERT_EQ(units.Length(), 1);
        EXPECT_EQ(std::wstring(units[0]->GetName()), L"总有效日照");
        EXPECT_EQ(std::wstring(units[0]->GetValue()), L"08:00");
    }
    // Every node still has its value.
    EXPECT_FLOAT_EQ(run.at(4, 7), 8.0f);
}

TEST_F(GridEngine, BadInputIsRefusedWithItsMessageAndNothingWritten) {
    struct Case {
        const char* name;
        int start, end, step;
        double spacing;
        TADSGePoint3d c2;
        const char* message;
    };
    const Case cases[] = {
        {"step 0", 480, 960, 0, 1000, {5000, 5000, 0}, ""},
        {"negative step", 480, 960, -10, 1000, {5000, 5000, 0}, ""},
        {"end before start", 960, 480, 10, 1000, {5000, 5000, 0}, ""},
        {"spacing 0", 480, 960, 10, 0, {5000, 5000, 0}, "网格间距须大于0"},
        {"too many nodes", 480, 960, 10, 1, {5000, 5000, 0}, "25010001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridRun run;
        run.labels = 1;
        run.start = c.start;
        run.end = c.end;
        run.step = c.step;
        run.spacing = c.spacing;
        run.c2 = c.c2;
        EXPECT_FALSE(run.go());
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(run.out.empty());
        EXPECT_EQ(run.grid.GetLength(), 0);
        EXPECT_TRUE(texts().empty());
    }
}

TEST_F(GridEngine, BreakWhileShadowsAreFoundReturnsFalseAndWritesNothing) {
    GridRun run;
    run.labels = 1;
    run.c2 = TADSGePoint3d(3000, 3000, 0);
    EXPECT_FALSE(run.go("@BREAK\n"));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(run.grid.GetLength(), 0);
}

}  // namespace
