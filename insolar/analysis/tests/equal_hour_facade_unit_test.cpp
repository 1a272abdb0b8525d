// The facade walls' sample grid, their facade points and the curve-segment helpers they rest on.
#include "insolar/analysis/equal_hour_facade.h"

#include "insolar/core/time_list.h"
#include "model_fixtures.h"
#include "sun_host_fixture.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/ge_helpers.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/resbuf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(FacadeWall, GridNodesSitOnTheSpacingWithTheLastAtTheEndAndTheBorderSnappedIn) {
    struct Case {
        double length, height, spacing;
        int columns, rows;   // cells
    };
    const Case cases[] = {
        {3050, 3000, 1000, 3, 3},   // remainder 50: not above a tenth
        {3150, 2999, 1000, 4, 3},   // remainder 150 along; 999 up is 2 cells and a nearly full one
        {3100, 1000, 1000, 3, 1},   // exactly a tenth is not above it
        {500, 20000, 1000, 1, 20},
    };
    const double snap = VskGeLib::_DIST_SNAP;
    ASSERT_GT(snap, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CSunSpreadWall wall;
        wall.wall = QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(c.length, 0, 0));
        wall.spacing = c.spacing;
        wall.base_elevation = 3000;
        wall.height = c.height;
        wall.origin = TADSGePoint3d(7000, 3000, 0);
        wall.BuildSampleGrid();
        ASSERT_EQ(wall.Columns(), c.columns + 1);
        ASSERT_EQ(wall.Rows(), c.rows + 1);
        for (int i = 0; i < wall.Rows(); ++i)
            for (int j = 0; j < wall.Columns(); ++j) {
                double x = j == c.columns ? c.length : j * c.spacing;
                double y = i == c.rows ? c.height : i * c.spacing;
                x += j == 0 ? snap : j == c.columns ? -snap : 0;
                y += i == 0 ? snap : i == c.rows ? -snap : 0;
                const TADSGePoint3d& node = (*wall.unfolded.GetRow(i))[j];
                EXPECT_NEAR(node.x, 7000 + x, 1e-9) << i << "," << j;
                EXPECT_NEAR(node.y, 3000 + y, 1e-9) << i << "," << j;
                // Its sample: on the wall's south side, at the node's height above the ground.
                const TADSGePointDir2d& sample = wall.samples[i][j];
                EXPECT_NEAR(sample.GetPoint().x, x, 1e-9);
                EXPECT_NEAR(sample.GetPoint().y, -SunWinOffset, 1e-9);
                EXPECT_NEAR(sample.GetPoint().z, 3000 + y, 1e-9);
                EXPECT_NEAR(sample.GetAngle(), 1.5 * kPi, 1e-12);
            }
    }
}

TEST(FacadeWall, TooShortOrTooLowForTwoNodesGetsNoGrid) {
    for (auto [length, height] : {std::pair{90.0, 3000.0}, std::pair{3000.0, 99.0}}) {
        CSunSpreadWall wall;
        wall.wall = QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(length, 0, 0));
        wall.spacing = 1000;
        wall.height = height;
        wall.BuildSampleGrid();
        EXPECT_EQ(wall.Rows(), 0) << length << " x " << height;
    }
    EXPECT_EQ(FacadeCellCount(3000, 0), 0);
}

TEST(FacadeWall, SampleCountsAreCountedWithoutOverflow) {
    struct Case {
        const char* name;
        double length, height, spacing, nodes;
    } cases[] = {
        {"no cell up: no samples", 3000, 99, 1000, 0},
        {"whole cells", 3000, 2000, 1000, 4 * 3},
        {"a remainder of a tenth or less adds no cell", 3100, 2000, 1000, 4 * 3},
        {"a larger remainder adds one", 3150, 2000, 1000, 5 * 3},
        // 20 m by 30 m every millimetre: 20001 x 30001, past the grid limit.
        {"millimetres", 20000, 30000, 1, 20001.0 * 30001.0},
        // Every micrometre: far beyond an int, still a finite count (within a cell or two either
        // way: 0.001 is no exact binary fraction, so the remainder test may add a cell).
        {"micrometres", 20000, 30000, 1e-3, 20000001.0 * 30000001.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FacadeNodeCount(c.length, c.height, c.spacing), c.nodes, c.nodes * 1e-6);
    }
    EXPECT_EQ(FacadeCellCount(20000, 1e-6), std::numeric_limits<int>::max());
}

TEST(FacadeWall, FacadePointsOfAnArcLieOutsideAlongTheRadius) {
    // A quarter circle of radius 10000 about the origin, counter-clockwise from east to north: the
    // outside of a counter-clockwise outline is away from the centre.
    CSunSpreadWall wall;
    wall.wall = QVGeCurveSegment(TADSGePoint3d(10000, 0, 0), TADSGePoint3d(0, 10000, 0), kPi / 2);
    wall.origin = TADSGePoint3d(100, 0, 0);
    wall.base_elevation = 500;
    const double along = 10000 * kPi / 6;   // 30 degrees round
    const TADSGePointDir2d p = wall.GetFacadePoint(TADSGePoint3d(100 + along, 1200, 0));
    const double r = 10000 + SunWinOffset;
    EXPECT_NEAR(p.GetPoint().x, r * std::cos(kPi / 6), 1e-6);
    EXPECT_NEAR(p.GetPoint().y, r * std::sin(kPi / 6), 1e-6);
    EXPECT_NEAR(p.GetPoint().z, 1700, 1e-9);
    EXPECT_NEAR(p.GetAngle(), kPi / 6, 1e-9);
    // Clockwise, the same arc's outside is towards the centre.
    QVGeDirectionCurve reversed = wall.wall;
    reversed.Reverse();
    EXPECT_NEAR(NormalizeAngle(reversed.OrthoDirection(10000 * kPi / 3)), kPi + kPi / 6, 1e-9);
}

TEST(CurveSegment, EqualityFenceAndHostCurve) {
    const QVGeCurveSegment a(TADSGePoint3d(0, 0, 0), TADSGePoint3d(4000, 3000, 0));
    EXPECT_TRUE(a == QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(4000, 3000, 0)));
    EXPECT_FALSE(a == QVGeCurveSegment(TADSGePoint3d(4000, 3000, 0), TADSGePoint3d(0, 0, 0)));
    EXPECT_FALSE(a == QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(4000, 3000, 0), 0.5));

    resbuf* fence = a.AsFence(20);
    int n = 0;
    for (resbuf* rb = fence; rb; rb = rb->rbnext, ++n) {
        EXPECT_EQ(rb->restype, RT3DPOINT);
        EXPECT_NEAR(rb->resval.rpoint[0], 4000.0 * n / 19, 1e-9);
        EXPECT_NEAR(rb->resval.rpoint[1], 3000.0 * n / 19, 1e-9);
    }
    acutRelRb(fence);
    EXPECT_EQ(n, 20);

    std::unique_ptr<AcDbCurve> curve(a.AsAcDbCurve());
    ASSERT_TRUE(curve);
    AcGePoint3d end;
    ASSERT_EQ(curve->getEndPoint(end), Acad::eOk);
    EXPECT_NEAR(end.x, 4000, 1e-9);
    EXPECT_FALSE(QVGeCurveSegment(TADSGePoint3d(1, 1, 0), TADSGePoint3d(1, 1, 0)).AsAcDbCurve());
}

TEST(TimeList, DestroyTimeSegListEmptiesTheListInPlace) {
    TTimeList list;
    list.MergeSeg(TTimeSeg{540, 600});
    list.MergeSeg(TTimeSeg{660, 750});
    ASSERT_EQ(list.GetLength(), 2);
    DestroyTimeSegList(&list);
    EXPECT_EQ(list.GetLength(), 0);
    list.MergeSeg(TTimeSeg{600, 660});   // still usable
    EXPECT_EQ(list.GetLength(), 1);
    DestroyTimeSegList(nullptr);
}

class FacadeNumberGrid : public sun_test::HostTest {
protected:
    model_test::CurrentStandard standard_;   // the level colours
};

TEST_F(FacadeNumberGrid, LabelsEveryNthNodeFromTheFirstAndTakesASpacingBelowOneAsOne) {
    // A wall 4 m long and 3 m high at 1 m: 4 rows and 5 columns of nodes. On the facade: the
    // 2 interior rows, the 3 interior columns and a label per labelled node.
    struct Case {
        int step, labelled;
    };
    for (const Case& c : {Case{1, 20}, Case{2, 6}, Case{3, 4}, Case{0, 20}, Case{-4, 20}}) {
        SCOPED_TRACE(c.step);
        CSunSpreadWall wall;
        wall.wall = QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(4000, 0, 0));
        wall.spacing = 1000;
        wall.height = 3000;
        wall.BuildSampleGrid();
        ASSERT_EQ(wall.Rows(), 4);
        ASSERT_EQ(wall.Columns(), 5);
        wall.DrawNumberGrid(c.step, 0);
        EXPECT_EQ(wall.Results().Length(), 2 + 3 + c.labelled);
    }
}

}  // namespace
