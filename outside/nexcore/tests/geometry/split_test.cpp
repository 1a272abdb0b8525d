// Outlines split at two of their points, filed through the DWG-style filer, and walked by
// distance as host curves.
#include "nexcore/ge_poly.h"

#include "platform/host/dbents.h"
#include "platform/host/dbfiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 10 by 10 square with flag 1 and straight edges, its nodes counter-clockwise from the origin.
QVGePoly2D square() {
    QVGePoly2D p(1);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) p.AppendNode(TADSGePoint3d(x, y, 0));
    return p;
}

// Coordinates only: bulges, visibility and flag are not compared through this.
std::vector<std::pair<double, double>> nodes(const QVGePoly2D& p) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < p.Length(); ++i) out.emplace_back(p[i].x, p[i].y);
    return out;
}

TEST(SplitPoly2D, SplitsAClosedOutlineAtNodesAndInsideSegments) {
    struct Case {
        const char* name;
        TADSGePoint3d a, b;
        std::vector<std::pair<double, double>> first, second;
    };
    // first runs from a to b in node order, and second runs from b on round to a. For "inside two
    // segments", a = (5,0) on edge 0 and b = (10,5) on edge 1 give first (5,0),(10,0),(10,5);
    // second passes (10,10),(0,10),(0,0) back to (5,0).
    const Case cases[] = {
        {"two nodes", {10, 0, 0}, {0, 10, 0}, {{10, 0}, {10, 10}, {0, 10}}, {{0, 10}, {0, 0}, {10, 0}}},
        {"inside two segments", {5, 0, 0}, {10, 5, 0}, {{5, 0}, {10, 0}, {10, 5}}, {{10, 5}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}},
        {"b before a", {10, 5, 0}, {5, 0, 0}, {{10, 5}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}, {{5, 0}, {10, 0}, {10, 5}}},
        {"one segment twice", {2, 0, 0}, {7, 0, 0}, {{2, 0}, {7, 0}}, {{7, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D first, second;
        ASSERT_EQ(VskExport2::SplitPoly2D(square(), c.a, c.b, first, second), 1);
        EXPECT_EQ(nodes(first), c.first);
        EXPECT_EQ(nodes(second), c.second);
    }
    QVGePoly2D first, second;
    // SplitPoly2D returns 0 for a point off the outline, for two coincident points and for an open
    // outline.
    EXPECT_EQ(VskExport2::SplitPoly2D(square(), {5, 5, 0}, {10, 0, 0}, first, second), 0);   // off the outline
    EXPECT_EQ(VskExport2::SplitPoly2D(square(), {10, 0, 0}, {10, 0, 0}, first, second), 0);  // one point
    QVGePoly2D open = square();
    open.SetFlag(0);
    EXPECT_EQ(VskExport2::SplitPoly2D(open, {10, 0, 0}, {0, 10, 0}, first, second), 0);
    // After the failing calls both outputs are empty.
    EXPECT_EQ(first.Length() + second.Length(), 0);

    // An arc split in its middle keeps its circle: two quarter arcs of a half circle.
    QVGePoly2D round(1);
    // The value -kPi on node (-5,0) makes the edge to (5,0) a half circle of radius 5 through
    // (0,5). With a at its middle and b at its start, each half carries -kPi/2.
    round.AppendNode(TADSGePoint3d(-5, 0, 0), -kPi);   // clockwise over the top
    round.AppendNode(TADSGePoint3d(5, 0, 0), 0);
    ASSERT_EQ(VskExport2::SplitPoly2D(round, {0, 5, 0}, {-5, 0, 0}, first, second), 1);
    ASSERT_EQ(second.Length(), 2);   // back over the first quarter to the start
    EXPECT_NEAR(second.GetArc(0), -kPi / 2, 1e-9);
    ASSERT_EQ(first.Length(), 3);
    EXPECT_NEAR(first.GetArc(0), -kPi / 2, 1e-9);
}

TEST(PolyFiling, RoundTripsAndRefusesDamagedCounts) {
    QVGePoly2D p(1);
    // Arc 0.5 and visibility 1 on the first node and visibility 0 on the second, so the round trip
    // checks each stored field.
    p.AppendNode(TADSGePoint3d(1, 2, 3), 0.5, 1);
    p.AppendNode(TADSGePoint3d(4, 5, 3), 0, 0);
    AcDbDwgFiler f;
    ASSERT_EQ(VskExport2::WritePoly2D(&f, p), Acad::eOk);
    f.seek_start();
    QVGePoly2D back;
    ASSERT_EQ(VskExport2::ReadPoly2D(&f, back), Acad::eOk);
    EXPECT_EQ(back.GetFlag(), 1);
    EXPECT_EQ(nodes(back), nodes(p));
    EXPECT_EQ(back.GetArc(0), 0.5);
    EXPECT_EQ(back.GetVisible(1), 0);

    // Each stream claims count nodes but holds only one, so a negative count, a huge one and one
    // merely larger than the data must all fail.
    for (std::int32_t count : {-1, 2000000, 3}) {
        SCOPED_TRACE(count);
        AcDbDwgFiler bad;
        bad.writeInt32(0);
        bad.writeInt32(count);
        bad.writePoint3d(AcGePoint3d(1, 1, 0));   // fewer nodes than claimed
        bad.writeDouble(0);
        bad.writeInt16(1);
        bad.seek_start();
        // out starts as a copy of p, so the check below shows that a failed read clears it instead
        // of leaving old nodes.
        QVGePoly2D out = p;
        EXPECT_NE(VskExport2::ReadPoly2D(&bad, out), Acad::eOk);
        EXPECT_EQ(out.Length(), 0);
    }
}

TEST(CurveDistance, PointsAlongLinesArcsAndPolylines) {
    // A 3-4-5 line: distance 2.5 is its midpoint (1.5, 2), and distances below 0 or above 5 are
    // refused.
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0));
    AcGePoint3d p;
    ASSERT_EQ(line.getPointAtDist(2.5, p), Acad::eOk);
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1.5, 2, 0)));
    EXPECT_EQ(line.getPointAtDist(5.1, p), Acad::eInvalidInput);
    EXPECT_EQ(line.getPointAtDist(-0.1, p), Acad::eInvalidInput);

    // Centre (1,1), radius 2, angles 0 to pi: distance pi is a quarter turn, reaching angle pi/2
    // at (1,3).
    AcDbArc arc(AcGePoint3d(1, 1, 0), 2, 0, kPi);
    ASSERT_EQ(arc.getPointAtDist(kPi, p), Acad::eOk);   // a quarter turn of radius 2
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 3, 0)));

    // A polyline: 10 along x, then a half circle (bulge 1) of diameter 10 back over the top.
    QVGePoly2D outline(0);
    outline.AppendNode(TADSGePoint3d(0, 0, 7), 0);
    outline.AppendNode(TADSGePoint3d(10, 0, 7), kPi);
    outline.AppendNode(TADSGePoint3d(10, 10, 7), 0);
    std::unique_ptr<AcDbCurve> curve(outline.AsAcDbCurve());
    ASSERT_NE(curve, nullptr);
    struct Case {
        double dist, x, y;
    } cases[] = {{0, 0, 0}, {4, 4, 0}, {10, 10, 0}, {10 + 5 * kPi / 2, 15, 5}, {10 + 5 * kPi, 10, 10}};
    for (auto c : cases) {
        SCOPED_TRACE(c.dist);
        ASSERT_EQ(curve->getPointAtDist(c.dist, p), Acad::eOk);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
        EXPECT_EQ(p.z, 7);
    }
    // A hundredth past the end is refused, as on the line.
    EXPECT_EQ(curve->getPointAtDist(10 + 5 * kPi + 0.01, p), Acad::eInvalidInput);
    QVGePoly2D one(0);
    one.AppendNode(TADSGePoint3d(0, 0, 0));
    EXPECT_EQ(one.AsAcDbCurve(), nullptr);
}

}  // namespace
