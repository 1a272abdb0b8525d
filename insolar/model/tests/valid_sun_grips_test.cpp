// Grips of the building sunlight jig in process: the edit grips of subject outlines and the moves
// they make, the hit tests and the cursor filter, the point system variables, and the jig's plan
// transforms (quarter turns and mirrors about a raised base point) against closed forms.
#include "insolar/model/building_sun.h"
#include "insolar/model/valid_sun_grips.h"
#include "insolar/model/valid_sunlight.h"

#include "model_fixtures.h"

#include "nexcore/ge_poly.h"
#include "nexcore/guards.h"

#include "platform/host/aced.h"
#include "platform/host/acstatus.h"
#include "platform/host/docman.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

QVGePoly2D rectangle(double x0, double y0, double x1, double y1) {
    QVGePoly2D p(1);
    p.AppendNode(TADSGePoint3d(x0, y0, 0));
    p.AppendNode(TADSGePoint3d(x1, y0, 0));
    p.AppendNode(TADSGePoint3d(x1, y1, 0));
    p.AppendNode(TADSGePoint3d(x0, y1, 0));
    return p;
}

/// Points within a micrometre: the transforms are a few products of exact rotations.
AcGeTol micron() {
    AcGeTol t;
    t.setEqualPoint(1e-3);
    return t;
}

std::vector<AcGePoint3d> vertices(const QVGePoly2D& p) {
    std::vector<AcGePoint3d> v;
    for (int i = 0; i < p.Length(); ++i) v.push_back(p[i]);
    return v;
}

class ValidSunGrips : public ::testing::Test {
protected:
    model_test::Drawing drawing_;
    model_test::CurrentStandard standard_;

    /// Two slabs: A 30 x 12 m from the origin, 24 m high; B an L-less 10 x 10 m block on a 20 m
    /// podium (based at 20 m, 60 m high), 50 m east.
    void two_slabs(TDbValidSunlight& e) {
        e.AddSubject(rectangle(0, 0, 30000, 12000), 0, 24000);
        e.AddSubject(rectangle(50000, 0, 60000, 10000), 20000, 60000);
    }
};

TEST_F(ValidSunGrips, StretchGripsAreVerticesThenEdgeMiddlesThenTheCentreOfEachOutline) {
    TDbValidSunlight e(1);
    two_slabs(e);
    AcGePoint3dArray points;
    TDualPtrList<CString> tips;
    ASSERT_EQ(e.GetEditGrips(points, tips), 2 * (4 + 4 + 1));
    ASSERT_EQ(tips.GetLength(), points.length());
    struct Case {
        int k;
        double x, y, z;
        const wchar_t* tip;
    } cases[] = {
        {0, 0, 0, 0, L"移动顶点"},         {3, 0, 12000, 0, L"移动顶点"},
        {4, 15000, 0, 0, L"移动边"},       {7, 0, 6000, 0, L"移动边"},
        {8, 15000, 6000, 0, L"移动建筑"},  {9, 50000, 0, 20000, L"移动顶点"},
        {13, 55000, 0, 20000, L"移动边"},  {17, 55000, 5000, 20000, L"移动建筑"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_NEAR(points[c.k].x, c.x, 1e-9);
        EXPECT_NEAR(points[c.k].y, c.y, 1e-9);
        EXPECT_NEAR(points[c.k].z, c.z, 1e-9) << "grips stand at the slab's base";
        EXPECT_EQ(std::wstring(tips.GetAt(c.k).GetString()), c.tip);
    }

    e.HeightMode = 1;
    AcGePoint3dArray heights;
    TDualPtrList<CString> heightTips;
    ASSERT_EQ(e.GetEditGrips(heights, heightTips), 2);
    EXPECT_TRUE(heights[1].isEqualTo(AcGePoint3d(55000, 5000, 20000)));
    EXPECT_EQ(std::wstring(heightTips.GetAt(0).GetString()), L"调整建筑高度");
}

TEST_F(ValidSunGrips, MovingGripsChangesOnlyTheirOutlineAndTheGripsAreRebuiltThere) {
    TDbValidSunlight e(1);
    two_slabs(e);
    const std::vector<AcGePoint3d> b_before = vertices(*e.Outlines[1]);
    // "移动建筑" of A to (20000, 16000): every vertex moves by (5000, 10000), in plan only.
    ASSERT_TRUE(e.MoveEditGrip(8, AcGePoint3d(20000, 16000, 777)));
    const std::vector<AcGePoint3d> a = vertices(*e.Outlines[0]);
    const AcGePoint3d expected[4] = {{5000, 10000, 0}, {35000, 10000, 0}, {35000, 22000, 0}, {5000, 22000, 0}};
    ASSERT_EQ(a.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(a[i].isEqualTo(expected[i])) << i;
    EXPECT_EQ(vertices(*e.Outlines[1]), b_before);
    TDbGripInputFilter filter;
    e.FillGripFilter(filter);
    ASSERT_EQ(filter.GripCount(), 18);
    EXPECT_TRUE(filter.GripAt(8)->isEqualTo(AcGePoint3d(20000, 16000, 0)));
    EXPECT_TRUE(filter.GripAt(0)->isEqualTo(AcGePoint3d(5000, 10000, 0)));
    EXPECT_EQ(filter.GripAt(8)->Hot, 0) << "rebuilt grips are never hot";

    // The north edge of B (edge 2, grip 9 + 4 + 2) pulled 5 m north: both its ends move.
    ASSERT_TRUE(e.MoveEditGrip(15, AcGePoint3d(55000, 15000, 20000)));
    const std::vector<AcGePoint3d> b = vertices(*e.Outlines[1]);
    EXPECT_TRUE(b[0].isEqualTo(AcGePoint3d(50000, 0, 0)) && b[1].isEqualTo(AcGePoint3d(60000, 0, 0)));
    EXPECT_TRUE(b[2].isEqualTo(AcGePoint3d(60000, 15000, 0)) && b[3].isEqualTo(AcGePoint3d(50000, 15000, 0)));
    // A vertex: only it moves.
    ASSERT_TRUE(e.MoveEditGrip(9 + 1, AcGePoint3d(61000, -1000, 20000)));
    EXPECT_TRUE(vertices(*e.Outlines[1])[1].isEqualTo(AcGePoint3d(61000, -1000, 0)));
    // Past the last grip nothing changes.
    EXPECT_FALSE(e.MoveEditGrip(18, AcGePoint3d(0, 0, 0)));
    EXPECT_FALSE(e.MoveEditGrip(-1, AcGePoint3d(0, 0, 0)));

    e.HeightMode = 1;
    ASSERT_TRUE(e.MoveEditGrip(1, AcGePoint3d(45000, 0, 0)));
    EXPECT_EQ(e.Extrusions[1]->y, 45000);
    EXPECT_EQ(e.Extrusions[1]->x, 20000) << "the base stays";
    EXPECT_FALSE(e.MoveEditGrip(2, AcGePoint3d(1, 0, 0)));
}

TEST_F(ValidSunGrips, APointWithinReachOfTwoGripsPicksTheFirstAndIsNotMovedOntoIt) {
    TDbGripInputFilter filter;
    filter.AddGrip(AcGePoint3d(0, 0, 0), CString(L"移动顶点"));
    filter.AddGrip(AcGePoint3d(4, 0, 0), CString(L"移动边"));
    filter.AddGrip(AcGePoint3d(100, 0, 0), CString(L"移动建筑"));
    for (int i = 0; i < 3; ++i) filter.Grips.GetAt(i)->HalfSize = 3;
    struct Case {
        const char* name;
        AcGePoint3d p;
        int first, last, hit;
    } cases[] = {
        {"both in reach: the first", {2, 0, 0}, 0, -1, 0},
        {"the edge of the reach counts", {7, 0, 0}, 0, -1, 1},
        {"just outside", {7.001, 0, 0}, 0, -1, -1},
        {"reach is in plan: z does not matter", {100, 3, 5000}, 0, -1, 2},
        {"a search from the second", {2, 0, 0}, 1, -1, 1},
        {"a last index past the end means the last", {100, 0, 0}, 0, 99, 2},
        {"a range that ends before the hit", {100, 0, 0}, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindHit(filter.Grips, c.p, c.first, c.last), c.hit);
    }

    AcEdInputPoint over(nullptr, AcGePoint3d(2, 1, 0), /*picked=*/false);
    AcEdInputPointFilterResult result;
    ASSERT_EQ(filter.processInputPoint(over, result), Acad::eOk);
    EXPECT_EQ(result.newTooltipString(), L"移动顶点");
    EXPECT_TRUE(result.displayOsnapGlyph());
    EXPECT_TRUE(result.newPoint().isEqualTo(AcGePoint3d(2, 1, 0))) << "the cursor stays where it is";
    AcEdInputPoint away(nullptr, AcGePoint3d(50, 0, 0), false);
    AcEdInputPointFilterResult none;
    filter.processInputPoint(away, none);
    EXPECT_TRUE(none.newTooltipString().empty());
    EXPECT_FALSE(none.point_changed());

    AcGePoint3d g(-1, -1, -1);
    EXPECT_EQ(filter.GetHotGrip(g), -1);
    EXPECT_TRUE(g.isEqualTo(AcGePoint3d(-1, -1, -1))) << "no hot grip leaves the point alone";
    EXPECT_EQ(filter.HitGrip(AcGePoint3d(2, 0.5, 0)), 0);
    EXPECT_EQ(filter.Grips.GetAt(0)->Hot, 1);
    EXPECT_EQ(filter.GetHotGrip(g), 0);
    EXPECT_TRUE(g.isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_EQ(filter.HitGrip(AcGePoint3d(50, 0, 0)), -1);
    EXPECT_EQ(filter.GetHotGrip(g), -1);
    filter.ClearGrips();
    EXPECT_EQ(filter.GripCount(), 0);
    EXPECT_EQ(filter.Tooltips.GetLength(), 0);
}

TEST_F(ValidSunGrips, TheFilterIsTheDocumentsOnlyWhileRegistered) {
    TDbGripInputFilter filter;
    ASSERT_TRUE(filter.Register());
    ASSERT_NE(filter.Document, nullptr);
    EXPECT_EQ(filter.Document->inputPointManager()->currentPointFilter(), &filter);
    AcApDocument* doc = filter.Document;
    filter.Revoke();
    EXPECT_EQ(doc->inputPointManager()->currentPointFilter(), nullptr);
    EXPECT_FALSE(filter.IsRegistered());
    {
        TDbGripInputFilter scoped;
        ASSERT_TRUE(scoped.Register());
    }
    EXPECT_EQ(doc->inputPointManager()->currentPointFilter(), nullptr) << "the destructor revokes";
}

// Until the grips are first drawn a grip reaches as far as the host's default grip size (its
// GRIPSIZE in a fresh session) at a 1:1 view, one pixel a drawing unit.
TEST_F(ValidSunGrips, AGripNotYetDrawnReachesTheHostsDefaultGripSize) {
    resbuf rb{};
    ASSERT_EQ(acedGetVar(L"GRIPSIZE", &rb), RTNORM);
    ASSERT_EQ(rb.restype, RTSHORT);
    const double pixels = rb.resval.rint;
    EXPECT_EQ(pixels, 5);
    const TDbGripPoint grip(AcGePoint3d(100, 0, 0));
    EXPECT_TRUE(grip.IsHit(AcGePoint3d(100 + pixels, 0, 0)));
    EXPECT_FALSE(grip.IsHit(AcGePoint3d(100 + pixels + 0.001, 0, 0)));
}

TEST_F(ValidSunGrips, PointSystemVariablesRefuseOtherKinds) {
    AcGePoint3d p(1, 2, 3);
    EXPECT_EQ(GetSysVarPoint(L"CLAYER", p), RTERROR);
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 2, 3)));
    EXPECT_EQ(GetSysVarPoint(L"NO_SUCH_VARIABLE", p), RTERROR);
    ASSERT_EQ(SetSysVarPoint(L"LASTPOINT", AcGePoint3d(10, 20, 30)), RTNORM);
    ASSERT_EQ(GetSysVarPoint(L"LASTPOINT", p), RTNORM);
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(10, 20, 30)));
}

// The plan transforms of the jig: about a base point raised to 3 m, heights never change, and two
// quarter turns or a mirror each way are the point reflection through the base point in plan.
TEST_F(ValidSunGrips, TurnsAndMirrorsAboutARaisedBasePointKeepHeights) {
    const TADSGePoint3d base(10000, 5000, 3000);
    auto point_mirror = [&](const AcGePoint3d& p) { return AcGePoint3d(2 * base.x - p.x, 2 * base.y - p.y, p.z); };
    struct Case {
        const char* name;
        void (*act)(TValidSunlightEdJig&);
    } cases[] = {
        {"A twice", [](TValidSunlightEdJig& j) { j.TurnQuarter(); j.TurnQuarter(); }},
        {"S then D", [](TValidSunlightEdJig& j) { j.Mirror(false); j.Mirror(true); }},
        {"D then S", [](TValidSunlightEdJig& j) { j.Mirror(true); j.Mirror(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDbValidSunlight e(1);
        e.MoveSubject = 1;
        e.AddSubject(rectangle(20000, 0, 50000, 12000), 0, 24000);
        TValidSunlightEdJig jig(&e);
        jig.SetBasePoint(base);
        c.act(jig);
        // Every vertex (at elevation 0) goes to its point mirror through the base point in plan.
        const AcGePoint3d corners[4] = {{20000, 0, 0}, {50000, 0, 0}, {50000, 12000, 0}, {20000, 12000, 0}};
        for (const AcGePoint3d& v : corners) {
            AcGePoint3d moved = v;
            moved.transformBy(jig.GetAccumulated());
            EXPECT_TRUE(moved.isEqualTo(point_mirror(v), micron())) << moved.x << "," << moved.y << "," << moved.z;
        }
        EXPECT_EQ(e.Extrusions[0]->x, 0);
        EXPECT_EQ(e.Extrusions[0]->y, 24000);
        EXPECT_TRUE(jig.GetBasePoint().isEqualTo(base));
        // Two mirrors turn the outline back to its own sense; so does a half turn.
        EXPECT_GT(e.Outlines[0]->PathArea() * rectangle(20000, 0, 50000, 12000).PathArea(), 0);
    }

    // One mirror (S: about the Y direction through the base point): x mirrors, y and z stay.
    TDbValidSunlight e(1);
    e.MoveSubject = 1;
    e.AddSubject(rectangle(20000, 0, 50000, 12000), 0, 24000);
    TValidSunlightEdJig jig(&e);
    jig.SetBasePoint(base);
    jig.Mirror(false);
    AcGePoint3d ground(20000, 0, 0);
    ground.transformBy(jig.GetAccumulated());
    EXPECT_TRUE(ground.isEqualTo(AcGePoint3d(0, 0, 0), micron())) << ground.z;
}

}  // namespace

namespace {

TEST(ValidSunSteps, WholeStepsFromTheStartAndRefusedRanges) {
    struct Case {
        const char* name;
        int start, end, step, steps;   // steps 0: refused
    } cases[] = {
        {"8:00 to 16:00 every 20 minutes, both ends", 480, 960, 20, 25},
        {"an end between two steps stops at the one before", 480, 970, 20, 25},
        {"one instant", 600, 600, 10, 1},
        {"a step longer than the range", 480, 500, 60, 1},
        {"step 0", 480, 960, 0, 0},
        {"a negative step", 480, 960, -20, 0},
        {"an end before the start", 960, 480, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<int> n = insolar::model::valid_sun_step_count(c.start, c.end, c.step);
        if (c.steps == 0) {
            ASSERT_FALSE(n);
            EXPECT_FALSE(n.error().message.empty());
            continue;
        }
        ASSERT_TRUE(n);
        EXPECT_EQ(*n, c.steps);
        // The last step falls at or before the end, and one more would pass it.
        EXPECT_LE(c.start + (*n - 1) * c.step, c.end);
        EXPECT_GT(c.start + *n * c.step, c.end);
    }
}

}  // namespace
