// Outlines with arcs, region booleans and the outline searches over curve networks.
#include "nexcore/ge_helpers.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/acstatus.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;
// Geometry here is exact up to rounding, so areas are checked to this.
constexpr double kExact = 1e-9;

QVGePoly2D rect(double x0, double y0, double x1, double y1) {
    QVGePoly2D p;
    QVGeRectAngle({x0, y0, 0}, {x1, y1, 0}).AsPoly2D(p);
    return p;
}

QVGePoly2D circle(double cx, double cy, double r) {
    QVGePoly2D p;
    QVGeCircle({cx, cy, 0}, r).AsPoly2D(p);
    return p;
}

/// Largest area error of tessellating `arc_length` of curve at the kernel's circle deviation.
double tessellation_bound(double arc_length) { return arc_length * VskGeLib::g_nCirDeviation; }

double total_area(TDPtrList<QVGePoly2D>& outlines) {
    double a = 0;
    for (int i = 0; i < outlines.Length(); ++i) a += outlines[i]->SignedArea();
    return a;
}

TEST(QVGePoly2D, AreaDirectionAndArcs) {
    // Counter-clockwise 10 x 10 square whose right edge bulges out in a half circle (r = 5).
    QVGePoly2D p(1);
    p.AppendNode({0, 0, 0});
    p.AppendNode({10, 0, 0}, kPi);
    p.AppendNode({10, 10, 0});
    p.AppendNode({0, 10, 0});
    const double exact = 100 + kPi * 25 / 2;
    EXPECT_NEAR(p.PathArea(), -exact, kExact) << "counter-clockwise gives a negative PathArea";
    EXPECT_TRUE(p.HasArcSegment());
    EXPECT_EQ(p.TotalSegments(), 4);

    QVGePoly2D r(p);
    r.Reverse();
    EXPECT_NEAR(r.PathArea(), exact, kExact);
    QVGeCurveSegment seg;
    ASSERT_EQ(r.Nth(1, seg), RTNORM);   // the arc, now run clockwise from (10, 10) to (10, 0)
    EXPECT_TRUE(seg.Is(1));
    EXPECT_NEAR(seg.GetArcAngle(), -kPi, kExact);
    EXPECT_TRUE(seg.MidPoint() == TADSGePoint3d(15, 5, 0));
    EXPECT_EQ(r.Nth(4, seg), RTERROR);

    TADSGePoint3d lo, hi;
    ASSERT_TRUE(p.GetExtend(lo, hi));
    EXPECT_TRUE(lo == TADSGePoint3d(0, 0, 0));
    EXPECT_TRUE(hi == TADSGePoint3d(15, 10, 0)) << "the arc's extreme point counts";

    EXPECT_EQ(p.HitTestOnCurve({15.001, 5, 0}, 0.01), 2);
    EXPECT_EQ(p.HitTestOnCurve({0, 5, 0}, 0.01), 4);
    EXPECT_EQ(p.HitTestOnCurve({5, 5, 0}, 0.01), 0);

    // A mirror turns arcs the other way; the area keeps its size.
    AcGeMatrix3d mirror;
    mirror.setToMirroring(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis);
    QVGePoly2D m(p);
    m.TransformBy(mirror);
    EXPECT_NEAR(m.PathArea(), exact, kExact);
    EXPECT_FALSE(m.IsSelfIntersect());

    QVGePoly2D fine = p.Disperse1(0.5);
    EXPECT_FALSE(fine.HasArcSegment());
    EXPECT_GE(fine.Length(), 4 + 31);
    EXPECT_NEAR(fine.PathArea(), p.PathArea(), tessellation_bound(5 * kPi));
}

TEST(QVGePoly2D, PathLengthAndPointsAlongIt) {
    // A closed 2000 x 500 rectangle runs 5000; an open half circle of radius 1000 (counter-
    // clockwise from (1000, 0) to (-1000, 0)) runs 1000 pi.
    QVGePoly2D box = rect(0, 0, 2000, 500);
    EXPECT_NEAR(box.Distance2d(), 5000, kExact);
    QVGePoly2D half(0);
    half.AppendNode({1000, 0, 0}, kPi);
    half.AppendNode({-1000, 0, 0});
    EXPECT_NEAR(half.Distance2d(), 1000 * kPi, 1e-6);
    EXPECT_EQ(QVGePoly2D(1).Distance2d(), 0);
    struct Case {
        const char* name;
        const QVGePoly2D* poly;
        double at;
        bool found;
        double x, y, angle;
    };
    const Case cases[] = {
        {"start", &box, 0, true, 0, 0, 0},
        {"a node starts the next segment", &box, 2000, true, 2000, 0, kPi / 2},
        {"on the top, heading west", &box, 3000, true, 1500, 500, kPi},
        {"on the closing segment", &box, 4750, true, 0, 250, 3 * kPi / 2},
        {"the end itself", &box, 5000, true, 0, 0, 3 * kPi / 2},
        {"past the end", &box, 5000.5, false, 0, 0, 0},
        {"negative", &box, -1, false, 0, 0, 0},
        {"arc: a quarter along, tangent heading west", &half, 500 * kPi, true, 0, 1000, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TADSGePoint3d p(-7, -7, 0);
        double a = -7;
        ASSERT_EQ(c.poly->Polar2d(c.at, p, a), c.found);
        if (!c.found) {
            EXPECT_EQ(a, -7) << "left as it was";
            continue;
        }
        EXPECT_NEAR(p.x, c.x, 1e-6);
        EXPECT_NEAR(p.y, c.y, 1e-6);
        EXPECT_NEAR(a, c.angle, 1e-9);
    }
}

TEST(TADSGePointDir2d, TransformTurnsTheDirection) {
    TADSGePointDir2d d(TADSGePoint3d(1, 2, 3), 0);
    AcGeMatrix3d turn;
    turn.setToRotation(kPi / 2, AcGeVector3d(0, 0, 1), AcGePoint3d(0, 0, 0));
    d.TransformBy(turn);
    EXPECT_NEAR(d.GetPoint().x, -2, kExact);
    EXPECT_NEAR(d.GetPoint().y, 1, kExact);
    EXPECT_NEAR(d.GetAngle(), kPi / 2, kExact);
    AcGeMatrix3d mirror;   // x -> -x: a heading of 90 degrees stays, 0 becomes 180
    mirror.entry[0][0] = -1;
    d.TransformBy(mirror);
    EXPECT_NEAR(d.GetAngle(), kPi / 2, kExact);
    TADSGePointDir2d e(TADSGePoint3d(0, 0, 0), 0.25);
    e.TransformBy(mirror);
    EXPECT_NEAR(e.GetAngle(), kPi - 0.25, kExact);
}

TEST(QVGePoly2D, CompressAndSelfIntersection) {
    QVGePoly2D p(1);
    for (TADSGePoint3d v : {TADSGePoint3d(0, 0, 0), TADSGePoint3d(0, 0, 0), TADSGePoint3d(5, 0, 0),
                            TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0), TADSGePoint3d(0, 10, 0),
                            TADSGePoint3d(0, 0, 0)})
        p.AppendNode(v);
    QVGePoly2D kept(p);
    kept.Compress(false);
    EXPECT_EQ(kept.Length(), 5) << "repeats and the closing repeat go";
    p.Compress(true);
    EXPECT_EQ(p.Length(), 4) << "and the collinear node on the bottom edge";
    EXPECT_NEAR(p.PathArea(), -100, kExact);

    struct Case {
        const char* name;
        std::vector<TADSGePoint3d> pts;
        bool crosses;
    } cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
        {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, true},
        {"spike back along an edge", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true},
        {"touching vertex", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}, {0, 4, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePoly2D q;
        q.Make(c.pts.data(), static_cast<int>(c.pts.size()), 1);
        EXPECT_EQ(q.IsSelfIntersect(), c.crosses);
    }
}

// Merging collinear nodes takes, over and over, the first node in order that lies on the chord of
// its neighbours: checked against that rule written out, on outlines full of runs of collinear and
// nearly collinear nodes, spikes and arcs, closed and open.
TEST(QVGePoly2D, CompressMergesCollinearNodesInTheOrderOfTheRule) {
    struct Node {
        TADSGePoint3d p;
        double arc;
        int visible;
    };
    const double tol = VskGeLib::g_distZero;
    // The rule, node by node: the repeats go first (as Compress(false) leaves them), then the
    // first node on its neighbours' chord, again from the start after each removal.
    auto reference = [&](std::vector<Node> v, bool closed) {
        std::size_t n = v.size();
        for (bool changed = true; changed && v.size() > 2;) {
            changed = false;
            n = v.size();
            for (std::size_t k = 0; k < n; ++k) {
                if (!closed && (k == 0 || k == n - 1)) continue;
                const std::size_t prev = (k + n - 1) % n, next = (k + 1) % n;
                if (v[prev].arc != 0 || v[k].arc != 0) continue;
                const QVGeLine chord(v[prev].p, v[next].p);
                const double along = (v[k].p - v[prev].p).asVector().dotProduct((v[next].p - v[prev].p).asVector());
                if (v[k].p.Distance(chord) <= tol && along > 0 &&
                    along < (v[next].p - v[prev].p).asVector().lengthSqrd()) {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
                    changed = true;
                    break;
                }
            }
        }
        return v;
    };
    auto nodes = [](const QVGePoly2D& p) {
        std::vector<Node> v;
        for (int i = 0; i < p.Length(); ++i) v.push_back({p[i], p.GetArc(i), p.GetVisible(i)});
        return v;
    };
    std::mt19937 rng(20241);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const bool closed = trial % 2 == 0;
        std::vector<Node> made;
        // Corners of a rough outline, each side cut into runs of collinear nodes in no order (so
        // some double back), some nudged off the side within or beyond the tolerance, a few arcs;
        // the outline starts anywhere, mostly inside a run.
        const int corners = 3 + trial % 5;
        for (int c = 0; c < corners; ++c) {
            const double a0 = 2 * kPi * c / corners, a1 = 2 * kPi * (c + 1) / corners;
            const TADSGePoint3d from(100 * std::cos(a0), 100 * std::sin(a0), 0), to(100 * std::cos(a1), 100 * std::sin(a1), 0);
            const int cuts = static_cast<int>(unit(rng) * 6);
            for (int k = 0; k <= cuts; ++k) {
                const double t = k == 0 ? 0 : unit(rng);
                TADSGePoint3d q(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), 0);
                // Off the side by up to 0.9 of the tolerance either way, or well beyond it.
                const double nudge = unit(rng), side = std::hypot(to.x - from.x, to.y - from.y);
                const double off = nudge < 0.5 ? tol * (1.8 * unit(rng) - 0.9) : nudge < 0.6 ? 3 * tol : 0;
                q.x -= off * (to.y - from.y) / side;
                q.y += off * (to.x - from.x) / side;
                const double arc = unit(rng) < 0.08 ? 0.3 : 0;
                made.push_back({q, arc, unit(rng) < 0.9 ? 1 : 0});
            }
        }
        QVGePoly2D p(closed ? 1 : 0);
        const std::size_t start = static_cast<std::size_t>(unit(rng) * static_cast<double>(made.size()));
        for (std::size_t k = 0; k < made.size(); ++k) {
            const Node& m = made[(start + k) % made.size()];
            p.AppendNode(m.p, m.arc, m.visible);
        }
        QVGePoly2D once(p);
        once.Compress(false);
        const std::vector<Node> want = reference(nodes(once), closed);
        p.Compress(true);
        const std::vector<Node> got = nodes(p);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].p.x, want[k].p.x) << k;
            EXPECT_EQ(got[k].p.y, want[k].p.y) << k;
            EXPECT_EQ(got[k].arc, want[k].arc) << k;
            EXPECT_EQ(got[k].visible, want[k].visible) << k;
        }
    }
}

TEST(QVGePoly2D, FromEntitiesAndAsRegion) {
    AcDbPolyline pl;
    pl.addVertexAt(0, {0, 0}, 1.0);   // bulge 1: a half circle to the next vertex
    pl.addVertexAt(1, {10, 0});
    pl.addVertexAt(2, {10, 5});
    pl.setClosed(true);
    pl.setElevation(3);
    QVGePoly2D from_pl(&pl);
    ASSERT_EQ(from_pl.Length(), 3);
    EXPECT_TRUE(from_pl.IsClosed());
    EXPECT_NEAR(from_pl.GetArc(0), kPi, kExact);
    EXPECT_NEAR(from_pl.GetBulge(0), 1.0, kExact);
    EXPECT_DOUBLE_EQ(from_pl.GetElevation(), 3);
    // Half disc below the x axis (the arc runs counter-clockwise from (0,0) to (10,0)) plus the
    // triangle above it.
    EXPECT_NEAR(-from_pl.PathArea(), 25 * kPi / 2 + 25, kExact);

    AcDbCircle c({1, 2, 0}, AcGeVector3d::kZAxis, 4);
    QVGePoly2D from_circle(&c);
    EXPECT_EQ(from_circle.Length(), 2);
    EXPECT_NEAR(-from_circle.PathArea(), 16 * kPi, kExact);

    AcDbLine line({0, 0, 0}, {1, 1, 0});
    EXPECT_EQ(QVGePoly2D(&line).Length(), 0);

    // An old-style 2D polyline reads like the lightweight one, bulges and elevation included.
    AcGePoint3dArray corners;
    for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 5, 0)}) corners.append(p);
    AcGeDoubleArray bulges;
    for (double b : {1.0, 0.0, 0.0}) bulges.append(b);
    AcDb2dPolyline pl2(AcDb::k2dSimplePoly, corners, 3, true, 0, 0, &bulges);
    QVGePoly2D from_pl2(&pl2);
    ASSERT_EQ(from_pl2.Length(), 3);
    EXPECT_TRUE(from_pl2.IsClosed());
    EXPECT_DOUBLE_EQ(from_pl2.GetElevation(), 3);
    EXPECT_NEAR(-from_pl2.PathArea(), 25 * kPi / 2 + 25, kExact);

    std::unique_ptr<AcDbRegion> region(from_pl.AsRegion());
    ASSERT_TRUE(region);
    double area = 0;
    ASSERT_EQ(region->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, 25 * kPi / 2 + 25, 1e-6);
    QVGePoly2D open = from_pl;
    open.SetFlag(0);
    EXPECT_EQ(open.AsRegion(), nullptr);
}

bool g_hook_called = false;
bool fake_slab_outline(const AcDbEntity*, QVGePoly2D& out) {
    g_hook_called = true;
    out = rect(0, 0, 2, 3);
    return true;
}

TEST(QVGePoly2D, EntityOutlineHookTakesOtherEntities) {
    QVGePoly2D::SetEntityOutlineHook(fake_slab_outline);
    AcDbLine line({0, 0, 0}, {1, 1, 0});
    QVGePoly2D p(&line);
    QVGePoly2D::SetEntityOutlineHook(nullptr);
    EXPECT_TRUE(g_hook_called);
    EXPECT_NEAR(p.SignedArea(), 6, kExact);
}

TEST(QVGeRegion2D, UnionOfRectanglesAndCircle) {
    TPushValue<double> deviation(VskGeLib::g_nCirDeviation, 1e-4);
    QVGeRegion2D r(rect(0, 0, 10, 10));
    r.Union(QVGeRegion2D(rect(5, 0, 15, 10)));
    EXPECT_NEAR(r.Area(), 150, kExact);
    // The circle's left half lies inside the union; its right half adds half a disc.
    r.Union(QVGeRegion2D(circle(15, 5, 5)));
    ASSERT_EQ(r.Loops().Length(), 1);
    EXPECT_NEAR(r.Area(), 150 + 25 * kPi / 2, tessellation_bound(10 * kPi));
    EXPECT_LT(r.Loops()[0]->PathArea(), 0) << "outer outlines run counter-clockwise";

    TDPtrList<QVGePoly2D> out;
    EXPECT_EQ(VskSubExport::Union(rect(0, 0, 10, 10), rect(20, 0, 30, 10), out), 2) << "apart: two outlines";
    EXPECT_NEAR(total_area(out), 200, kExact);
}

TEST(QVGeRegion2D, HoleAndIntersection) {
    TPushValue<double> deviation(VskGeLib::g_nCirDeviation, 1e-4);
    QVGeRegion2D r(rect(0, 0, 20, 20));
    r.Subtract(QVGeRegion2D(circle(10, 10, 5)));
    ASSERT_EQ(r.Loops().Length(), 2);
    EXPECT_GT(r.Loops()[0]->SignedArea(), 0);
    EXPECT_LT(r.Loops()[1]->SignedArea(), 0) << "the hole runs clockwise";
    EXPECT_NEAR(r.Area(), 400 - 25 * kPi, tessellation_bound(10 * kPi));
    EXPECT_EQ(PtInPoly2D({10, 10, 0}, *r.Loops()[1]), 3);

    // A ring of four rectangles also leaves a hole.
    QVGeRegion2D ring(rect(0, 0, 10, 2));
    for (QVGePoly2D p : {rect(8, 0, 10, 10), rect(0, 8, 10, 10), rect(0, 0, 2, 10)}) ring.Union(QVGeRegion2D(p));
    EXPECT_EQ(ring.Loops().Length(), 2);
    EXPECT_NEAR(ring.Area(), 100 - 36, kExact);

    QVGeRegion2D i(rect(0, 0, 10, 10));
    i.Intersect(QVGeRegion2D(rect(5, -5, 15, 5)));
    EXPECT_NEAR(i.Area(), 25, kExact);
    i.Intersect(QVGeRegion2D(rect(50, 50, 60, 60)));
    EXPECT_TRUE(i.IsEmpty());
}

void explode_into(const QVGePoly2D& p, TDPtrList<QVGeCurveSegment>& curves) { VskExport2::ExplodePoly2D(p, curves); }

TEST(OutlineSearch, OuterOutlineOfCrossingNetwork) {
    // Two overlapping squares and a circle crossing the right one: the outer outline keeps the
    // circle's outer arc, so the area is exact.
    TDPtrList<QVGeCurveSegment> curves;
    explode_into(rect(0, 0, 10, 10), curves);
    explode_into(rect(5, 5, 15, 15), curves);
    explode_into(circle(15, 10, 3), curves);
    curves.Append(new QVGeCurveSegment({-5, 5, 0}, {0, 5, 0}));   // a dangling stub is ignored
    TDPtrList<QVGePoly2D> out;
    ASSERT_EQ(VskSubExport::SearchOutline(curves, out), RTNORM);
    ASSERT_EQ(out.Length(), 1);
    // 175 for the squares, plus the circle's part right of x = 15: a half disc.
    EXPECT_NEAR(out[0]->SignedArea(), 175 + 9 * kPi / 2, 1e-6);
    EXPECT_TRUE(out[0]->HasArcSegment());
    EXPECT_EQ(PtInPoly2D({17, 10, 0}, *out[0]), 3);
    EXPECT_EQ(PtInPoly2D({12, 2, 0}, *out[0]), 0);
}

TEST(OutlineSearch, NestedPartsAndSeparateParts) {
    TDPtrList<QVGeCurveSegment> curves;
    explode_into(rect(0, 0, 10, 10), curves);
    explode_into(rect(3, 3, 6, 6), curves);       // inside, not touching
    explode_into(rect(20, 0, 25, 5), curves);     // apart
    TDPtrList<QVGeCurveSegment> copy;
    for (int i = 0; i < curves.Length(); ++i) copy.Append(new QVGeCurveSegment(*curves[i]));

    TDPtrList<QVGePoly2D> outer;
    ASSERT_EQ(VskSubExport::SearchOutline(curves, outer), RTNORM);
    EXPECT_EQ(outer.Length(), 2) << "the nested square is covered";
    EXPECT_NEAR(total_area(outer), 125, kExact);

    TDPtrList<QVGePoly2D> parts;
    EXPECT_EQ(VskExport2::SearchOutRegions(copy, parts), 3);
    EXPECT_NEAR(total_area(parts), 134, kExact);

    TDPtrList<QVGeCurveSegment> none;
    TDPtrList<QVGePoly2D> empty;
    EXPECT_EQ(VskSubExport::SearchOutline(none, empty), RTERROR);
}

TEST(OutlineSearch, EndsWithinToleranceAreJoined) {
    TPushValue<double> tol(VskGeLib::g_distZero, 1e-3);
    // A triangle whose corners miss each other by less than the tolerance.
    TDPtrList<QVGeCurveSegment> curves;
    curves.Append(new QVGeCurveSegment({0, 0, 0}, {10, 0.0004, 0}));
    curves.Append(new QVGeCurveSegment({10.0003, 0, 0}, {0, 10, 0}));
    curves.Append(new QVGeCurveSegment({0.0002, 10.0002, 0}, {0.0001, -0.0003, 0}));
    TDPtrList<QVGePoly2D> out;
    ASSERT_EQ(VskSubExport::SearchOutline(curves, out), RTNORM);
    ASSERT_EQ(out.Length(), 1);
    EXPECT_NEAR(out[0]->SignedArea(), 50, 0.02);
}

TEST(OutlineSearch, AgreesWithClipperUnionOnRandomRectangles) {
    // Two routes to one area: the outer outlines traced through the network of edges, and the
    // outer loops of the Clipper union of the same rectangles.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 30), size(2, 12), turn(0, kPi);
    std::uniform_int_distribution<int> count(2, 7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TDPtrList<QVGeCurveSegment> curves;
        QVGeRegion2D united;
        for (int k = count(rng); k > 0; --k) {
            QVGePoly2D r = rect(0, 0, size(rng), size(rng));
            AcGeMatrix3d m = AcGeMatrix3d::rotation(turn(rng), AcGeVector3d::kZAxis);
            m.preMultBy(AcGeMatrix3d::translation(AcGeVector3d(pos(rng), pos(rng), 0)));
            r.TransformBy(m);
            explode_into(r, curves);
            united.Union(QVGeRegion2D(r));
        }
        double outer_union = 0;
        for (int i = 0; i < united.Loops().Length(); ++i)
            outer_union += std::max(0.0, united.Loops()[i]->SignedArea());
        TDPtrList<QVGePoly2D> out;
        ASSERT_EQ(VskSubExport::SearchOutline(curves, out), RTNORM);
        EXPECT_NEAR(total_area(out), outer_union, 1e-6);
    }
}

TEST(RegionSearch, SmallestRegionsOfANetwork) {
    TDPtrList<QVGeCurveSegment> curves;
    explode_into(rect(0, 0, 10, 10), curves);
    explode_into(rect(5, 5, 15, 15), curves);
    explode_into(rect(0, 0, 10, 10), curves);   // repeated: removed
    EXPECT_EQ(TdRemoveDupCurves(curves, 1, 0), 4);
    EXPECT_EQ(VskExport2::IntersectCurves(curves, 1e-6), 12);

    TSearchRegionFromCurve search;
    search.InitStart(curves);
    std::vector<double> areas;
    while (std::unique_ptr<QVGeRegion> r{search.SearchRegions()}) {
        QVGePoly2D p;
        r->CenterPoly2D(p);
        EXPECT_LT(p.PathArea(), 0);
        areas.push_back(-p.PathArea());
    }
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[0], 25, kExact);
    EXPECT_NEAR(areas[1], 75, kExact);
    EXPECT_NEAR(areas[2], 75, kExact);
}

TEST(LB_Clip, SegmentsAgainstRectangle) {
    struct Case {
        const char* name;
        TADSGePoint3d a, b;
        bool inside;
        TADSGePoint3d c, d;
    } cases[] = {
        {"crossing", {-5, 5, 0}, {15, 5, 10}, true, {0, 5, 2.5}, {10, 5, 7.5}},
        {"wholly inside", {1, 1, 0}, {2, 2, 0}, true, {1, 1, 0}, {2, 2, 0}},
        {"outside", {-5, -5, 0}, {-1, 20, 0}, false, {}, {}},
        {"parallel outside", {-5, 12, 0}, {15, 12, 0}, false, {}, {}},
        {"along an edge", {-5, 10, 0}, {15, 10, 0}, true, {0, 10, 0}, {10, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TADSGePoint3d p, q;
        ASSERT_EQ(VskSubExport::LB_Clip(0, 10, 10, 0, c.a, c.b, p, q), c.inside);
        if (!c.inside) continue;
        EXPECT_TRUE(p == c.c);
        EXPECT_TRUE(q == c.d);
    }
}

QVGePoly2D closed(std::initializer_list<TADSGePoint3d> corners) {
    QVGePoly2D p(1);
    for (const TADSGePoint3d& c : corners) p.AppendNode(c);
    return p;
}

/// The pieces of a cut as (area, grid column, grid row) of the cell holding each, after checking
/// that every piece runs counter-clockwise and lies inside one square of `size` laid from `origin`.
struct Piece {
    double area;
    long column, row;
    bool operator<(const Piece& o) const { return std::tie(row, column, area) < std::tie(o.row, o.column, o.area); }
};
std::vector<Piece> cut_pieces(TDPtrList<QVGeRegion2D>& regions, TADSGePoint3d origin, double size) {
    std::vector<Piece> out;
    for (int i = 0; i < regions.Length(); ++i) {
        const QVGeRegion2D& r = *regions[i];
        EXPECT_EQ(r.Loops().Length(), 1);
        if (r.Loops().Length() == 0) continue;
        const QVGePoly2D& loop = r.Loops()[0];
        EXPECT_GT(loop.SignedArea(), 0);
        TADSGePoint3d lo, hi;
        EXPECT_TRUE(loop.GetExtend(lo, hi));
        const long column = std::lround(std::floor((lo.x - origin.x) / size + 1e-9));
        const long row = std::lround(std::floor((lo.y - origin.y) / size + 1e-9));
        EXPECT_LE(hi.x, origin.x + (column + 1) * size + 1e-6) << "piece " << i;
        EXPECT_LE(hi.y, origin.y + (row + 1) * size + 1e-6) << "piece " << i;
        out.push_back({r.Area(), column, row});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CutPoly2D, CellsOfAnLShapeAndOfAUShapeThatEntersACellTwice) {
    // An L of 12 x 4 and 4 x 6 (area 72) in 5-unit squares from its lower left corner: the corner
    // square holds an L of 24, the others a 5 x 4, a 2 x 4 and a 4 x 5; two squares stay empty.
    const QVGePoly2D l = closed({{0, 0, 0}, {12, 0, 0}, {12, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}});
    // A U of 10 x 12 with a 4 x 10 notch from the top (area 80) in 10-unit squares: the upper
    // square meets both prongs, 3 x 2 each, as two regions.
    const QVGePoly2D u = closed({{0, 0, 0}, {10, 0, 0}, {10, 12, 0}, {7, 12, 0}, {7, 2, 0}, {3, 2, 0}, {3, 12, 0}, {0, 12, 0}});
    struct Case {
        const char* name;
        const QVGePoly2D& outline;
        double size;
        std::vector<Piece> pieces;
    } cases[] = {
        {"L", l, 5, {{24, 0, 0}, {20, 1, 0}, {8, 2, 0}, {20, 0, 1}}},
        {"U", u, 10, {{68, 0, 0}, {6, 0, 1}, {6, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGeRegion2D> regions;
        regions.Append(new QVGeRegion2D(rect(100, 100, 101, 101)));   // kept: pieces are appended
        ASSERT_EQ(VskSubExport::CutPoly2D(c.outline, c.size, regions), static_cast<int>(c.pieces.size()));
        ASSERT_EQ(regions.Length(), static_cast<int>(c.pieces.size()) + 1);
        EXPECT_NEAR(regions[0]->Area(), 1, kExact);
        regions.Remove(0);
        const std::vector<Piece> got = cut_pieces(regions, {0, 0, 0}, c.size);
        std::vector<Piece> want = c.pieces;
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].column, want[i].column) << i;
            EXPECT_EQ(got[i].row, want[i].row) << i;
            EXPECT_NEAR(got[i].area, want[i].area, 1e-6) << i;
        }
    }
}

TEST(CutPoly2D, ADiscIsCutFromItsArcsExtentsAndKeepsItsArea) {
    TPushValue<double> deviation(VskGeLib::g_nCirDeviation, 1e-4);
    // A circle of radius 5 round (0, 0), 2 units up: 4-unit squares from (-5, -5) make a 3 x 3
    // grid, and every square meets the disc (its corner square's near corner is 4.24 from the centre).
    QVGePoly2D disc = circle(0, 0, 5);
    disc.SetElevation(2);
    TDPtrList<QVGeRegion2D> regions;
    ASSERT_EQ(VskSubExport::CutPoly2D(disc, 4, regions), 9);
    const std::vector<Piece> pieces = cut_pieces(regions, {-5, -5, 0}, 4);
    double area = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].column, static_cast<long>(i % 3));
        EXPECT_EQ(pieces[i].row, static_cast<long>(i / 3));
        area += pieces[i].area;
    }
    EXPECT_NEAR(area, 25 * kPi, tessellation_bound(10 * kPi));
    // The centre square is whole.
    EXPECT_NEAR(pieces[4].area, 16, 1e-6);
    EXPECT_DOUBLE_EQ(regions[0]->Loops()[0]->GetElevation(), 2);
}

TEST(CutPoly2D, RefusesOpenOrFlatOutlinesAndSizesThatAreNotPositiveOrTooFine) {
    const QVGePoly2D square = rect(0, 0, 10, 10);
    QVGePoly2D open(0);
    for (TADSGePoint3d p : {TADSGePoint3d(0, 0, 0), TADSGePoint3d(10, 0, 0), TADSGePoint3d(10, 10, 0)}) open.AppendNode(p);
    const QVGePoly2D flat = closed({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    struct Case {
        const char* name;
        const QVGePoly2D& outline;
        double size;
        long max_cells;
    } cases[] = {
        {"zero size", square, 0, 1000},
        {"negative size", square, -5, 1000},
        {"NaN size", square, std::nan(""), 1000},
        {"infinite size", square, std::numeric_limits<double>::infinity(), 1000},
        {"open outline", open, 5, 1000},
        {"no area", flat, 5, 1000},
        {"more cells than allowed", square, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGeRegion2D> regions;
        EXPECT_EQ(VskSubExport::CutPoly2D(c.outline, c.size, regions, c.max_cells), 0);
        EXPECT_EQ(regions.Length(), 0);
    }
    TDPtrList<QVGeRegion2D> regions;
    EXPECT_EQ(VskSubExport::CutPoly2D(square, 1, regions, 100), 100) << "exactly the allowed number";
}

TEST(Curves, DirectionCurveAndSector) {
    QVGeDirectionCurve arc(QVGeCurveSegment({10, 0, 0}, {-10, 0, 0}, kPi));   // upper half circle
    EXPECT_NEAR(arc.PathDistance({0, 20, 0}, 1), 5 * kPi, kExact);
    EXPECT_TRUE(arc.Polar(5 * kPi) == TADSGePoint3d(0, 10, 0));
    EXPECT_TRUE(arc.NearPoint({30, -1, 0}) == TADSGePoint3d(10, 0, 0));
    arc.SetPoints({0, 10, 0}, {-10, 0, 0});
    EXPECT_NEAR(arc.GetArcAngle(), kPi / 2, kExact) << "keeps the circle";

    // The run direction at a distance and the chord of a stretch: the tangent and 2r sin(l / 2r).
    struct Case { const char* name; QVGeCurveSegment curve; double at, direction, length, chord; };
    const Case cases[] = {
        {"line", QVGeCurveSegment({0, 0, 0}, {0, -10, 0}), 4, 1.5 * kPi, 6, 6},
        {"counter-clockwise arc", QVGeCurveSegment({10, 0, 0}, {-10, 0, 0}, kPi), 5 * kPi, kPi, 10 * kPi / 3, 10},
        // Clockwise over the north: a quarter of the way it stands at 135 degrees, running north-east.
        {"clockwise arc", QVGeCurveSegment({-10, 0, 0}, {10, 0, 0}, -kPi), 5 * kPi / 2, kPi / 4, 10 * kPi, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVGeDirectionCurve curve(c.curve);
        double direction = -1;
        EXPECT_TRUE(curve.Polar(c.at, direction) == curve.Polar(c.at));
        EXPECT_NEAR(direction, c.direction, 1e-9);
        EXPECT_NEAR(curve.GetChordLength(c.length), c.chord, 1e-9);
    }

    QVGeLine line({0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(line.OnWhichSide({5, 1, 0}), 1);
    EXPECT_EQ(line.OnWhichSide({5, -1, 0}), -1);
    EXPECT_EQ(line.OnWhichSide({50, 0, 0}), 0);
    TADSGePoint3d p1, p2;
    EXPECT_EQ(line.Intersection(QVGeCircle({5, 0, 0}, 2), p1, p2), 2);
    EXPECT_TRUE(p1 == TADSGePoint3d(3, 0, 0));
    EXPECT_EQ(line.Intersection(QVGeCircle({5, 2, 0}, 2), p1, p2), 1);

    QVGeSector sector(350 * kPi / 180, 10 * kPi / 180);
    EXPECT_EQ(sector.AngleFlag(0), 3);
    EXPECT_EQ(sector.AngleFlag(kPi), 0);
    EXPECT_EQ(sector.AngleFlag(10 * kPi / 180), 1);
}
}  // namespace
