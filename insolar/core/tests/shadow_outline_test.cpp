// Outer outlines of shadow curve networks: repeats, inner edges, separate parts, flattening and
// pieces below the snap distance.
#include "insolar/core/shadow_outline.h"

#include "shadow_fixtures.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/wcstring.h"
#include "platform/host/acstatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace shadow_test;

namespace {
// kSquare is listed from its lowest-leftmost corner counter-clockwise, which is the form
// corners_of returns, so it serves directly as an expected outline.
const Corners kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(SearchOuterOutline, FindsTheBoundaryOfTheWholeNetwork) {
    struct Case {
        const char* name;
        // The captureless lambdas below convert to this function pointer. Each one fills an empty
        // list for its case.
        void (*build)(TDPtrList<QVGeCurveSegment>&);
        Corners expected;   // from the lowest-leftmost corner, counter-clockwise
    } cases[] = {
        {"one square", [](auto& s) { add_polygon(s, kSquare); }, kSquare},
        {"every edge twice, once reversed",
         [](auto& s) {
             add_polygon(s, kSquare);
             // The same square again with every edge reversed, so each edge is present in both
             // directions.
             add_polygon(s, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
         },
         kSquare},
        {"square with a diagonal: the square, not a triangle",
         [](auto& s) {
             add_polygon(s, kSquare);
             // The diagonal is an inner edge that splits the square into two triangles; the
             // outline must ignore it.
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 10, 0)));
         },
         kSquare},
        {"edges at different elevations are flattened",
         [](auto& s) {
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 5), TADSGePoint3d(10, 0, 5)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(10, 0, -3), TADSGePoint3d(10, 10, -3)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(10, 10, 0), TADSGePoint3d(0, 10, 0)));
             // The four edges sit at z 5, -3, 0 and 7, and their ends meet only in plan.
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, 10, 7), TADSGePoint3d(0, 0, 7)));
         },
         kSquare},
        {"overlapping squares: their union, collinear nodes merged",
         [](auto& s) {
             add_polygon(s, kSquare);
             add_polygon(s, {{5, 5}, {15, 5}, {15, 15}, {5, 15}});
         },
         {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}}},
        {"a square split in two rows of cells",
         [](auto& s) {
             add_polygon(s, {{0, 0}, {5, 0}, {5, 10}, {0, 10}});
             add_polygon(s, {{5, 0}, {10, 0}, {10, 10}, {5, 10}});
         },
         kSquare},
        {"two disjoint squares: the larger one",
         [](auto& s) {
             // The small square is added first, so choosing the larger one cannot come from list
             // order.
             add_polygon(s, {{20, 0}, {22, 0}, {22, 2}, {20, 2}});
             add_polygon(s, kSquare);
         },
         kSquare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGeCurveSegment> segs;
        c.build(segs);
        // The count is taken before the search so the last check can show that the input list
        // keeps its length.
        int before = segs.Length();
        QVGePoly2D out(1);
        // The third argument is 0 in these cases and 1 in the arc test below.
        ASSERT_EQ(SearchOuterOutline(segs, out, 0), RTNORM);
        EXPECT_EQ(corners_of(out), c.expected);
        EXPECT_LT(out.PathArea(), 0) << "counter-clockwise";
        // The result lies at elevation 0 even when the input edges were higher or lower.
        EXPECT_EQ(out.GetElevation(), 0);
        EXPECT_EQ(segs.Length(), before) << "the input list is not changed";
    }
}

TEST(SearchOuterOutline, NothingClosedIsRefusedAndTheResultKept) {
    struct Case {
        const char* name;
        void (*build)(TDPtrList<QVGeCurveSegment>&);
    } cases[] = {
        {"empty", [](auto&) {}},
        {"an open chain", [](auto& s) {
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0, 0)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0)));
         }},
        // The last edge is shorter than the snap distance: dropped, the square stays open.
        {"closing piece below snap", [](auto& s) {
             // The gap is tied to _DIST_SNAP, so the case follows the kernel's snap setting rather
             // than a fixed length.
             double gap = VskGeLib::_DIST_SNAP * 0.6;
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0, 0)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(10, 10, 0), TADSGePoint3d(0, 10, 0)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, 10, 0), TADSGePoint3d(0, gap, 0)));
             s.Append(new QVGeCurveSegment(TADSGePoint3d(0, gap, 0), TADSGePoint3d(0, 0, 0)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGeCurveSegment> segs;
        c.build(segs);
        // The result is filled beforehand with a three-node outline so a refusal can be shown to
        // leave it as it was.
        QVGePoly2D out = outline_of({{1, 1}, {2, 1}, {2, 2}});
        EXPECT_EQ(SearchOuterOutline(segs, out, 0), RTERROR);
        EXPECT_EQ(out.Length(), 3) << "result untouched";
        TDPtrList<QVGePoly2D> all;
        // The plural search must also refuse and must append nothing to an empty list.
        EXPECT_EQ(SearchOuterOutlines(segs, all, 0), RTERROR);
        EXPECT_EQ(all.Length(), 0);
    }
}

TEST(SearchOuterOutlines, OneOutlinePerSeparatePartAppended) {
    TDPtrList<QVGeCurveSegment> segs;
    add_polygon(segs, kSquare);
    segs.Append(new QVGeCurveSegment(TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 10, 0)));
    // The second square lies at elevation 3 and touches nothing of the first.
    add_polygon(segs, {{20, 0}, {22, 0}, {22, 2}, {20, 2}}, 3.0);
    TDPtrList<QVGePoly2D> all;
    // The entry already in the list must stay at index 0; new outlines are appended after it,
    // which is why only indices 1 and 2 are compared.
    all.Append(new QVGePoly2D(outline_of({{-5, -5}, {-4, -5}, {-4, -4}})));   // kept in front
    ASSERT_EQ(SearchOuterOutlines(segs, all, 0), RTNORM);
    ASSERT_EQ(all.Length(), 3);
    std::vector<Corners> found = {corners_of(*all[1]), corners_of(*all[2])};
    // The order of separate parts is not fixed, so the two found outlines are sorted before
    // comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found[0], kSquare);
    EXPECT_EQ(found[1], (Corners{{20, 0}, {22, 0}, {22, 2}, {20, 2}}));
    // Both outlines are flattened to 0, including the one built at elevation 3.
    EXPECT_EQ(all[1]->GetElevation(), 0);
    EXPECT_EQ(all[2]->GetElevation(), 0);
}

TEST(SearchOuterOutline, ArcsAreCutWhereStraightPiecesCrossThem) {
    // A half disc of radius 5 over the x axis, and a chord at y = 3 crossing its arc: with the arcs
    // split at the crossings the outer boundary is still the half disc.
    TDPtrList<QVGeCurveSegment> segs;
    segs.Append(new QVGeCurveSegment(TADSGePoint3d(-5, 0, 0), TADSGePoint3d(5, 0, 0)));
    // With angle pi this edge runs back from (5, 0) to (-5, 0) along a half circle of radius 5.
    segs.Append(new QVGeCurveSegment(TADSGePoint3d(5, 0, 0), TADSGePoint3d(-5, 0, 0), std::numbers::pi));
    // The chord runs from x -6 to 6, past the disc on both sides, so it crosses the arc twice and
    // leaves loose ends outside.
    segs.Append(new QVGeCurveSegment(TADSGePoint3d(-6, 3, 0), TADSGePoint3d(6, 3, 0)));
    QVGePoly2D out(1);
    ASSERT_EQ(SearchOuterOutline(segs, out, 1), RTNORM);
    EXPECT_TRUE(out.HasArcSegment());
    // The expected area is half a disc of radius 5: pi × 25 / 2, about 39.27. PathArea is negative
    // for a counter-clockwise outline, hence the minus sign.
    EXPECT_NEAR(-out.PathArea(), std::numbers::pi * 25 / 2, 1e-6);
}
}  // namespace
