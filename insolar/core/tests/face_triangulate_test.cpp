// Face triangulation: the counts and shapes of the split for the classic cases, and the area and
// plane of the triangles for random faces.
#include "insolar/core/face_triangulate.h"
#include "test_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kX = 1000.0;       // reference length of the tests
constexpr double kLenTol = 1e-6;    // lengths compared in drawing units

using Tri = std::vector<QVGe3DFace*>;

Tri split(const QVGe3DFace& face, TDPtrList<QVGe3DFace>& out, double x = kX) {
    SplitFaceToTriangles(face, out, x);
    Tri tris;
    for (int i = 0; i < out.Length(); ++i) tris.push_back(out[i]);
    return tris;
}

QVGe3DFace tri(TADSGePoint3d a, TADSGePoint3d b, TADSGePoint3d c) { return QVGe3DFace(a, b, c, c); }

double triangle_area(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c) {
    return (b - a).asVector().crossProduct((c - a).asVector()).length() / 2;
}
double area(const QVGe3DFace& f) {
    return triangle_area(f.GetVertex(0), f.GetVertex(1), f.GetVertex(2)) +
           triangle_area(f.GetVertex(0), f.GetVertex(2), f.GetVertex(3));
}
double total_area(const Tri& tris) {
    double sum = 0;
    for (const QVGe3DFace* t : tris) sum += area(*t);
    return sum;
}
/// Sorted edge lengths of a triangle made by the split (fourth corner repeats the third).
std::vector<double> edges(const QVGe3DFace& f) {
    EXPECT_EQ(f.GetVertex(2), f.GetVertex(3));
    std::vector<double> e = {f.GetVertex(0).Distance(f.GetVertex(1)), f.GetVertex(1).Distance(f.GetVertex(2)),
                             f.GetVertex(2).Distance(f.GetVertex(0))};
    std::sort(e.begin(), e.end());
    return e;
}
void expect_equilateral(const Tri& tris, double side) {
    for (const QVGe3DFace* t : tris)
        for (double e : edges(*t)) EXPECT_NEAR(e, side, kLenTol);
}
TADSGePoint3d centroid(const QVGe3DFace& f) {
    TADSGePoint3d c = f.GetVertex(0) + f.GetVertex(1) + f.GetVertex(2);
    c /= 3;
    return c;
}
/// V0 at the apex, V1-V2 along the x axis.
QVGe3DFace equilateral(double side) {
    return tri({side / 2, side * std::sqrt(3.0) / 2, 0}, {0, 0, 0}, {side, 0, 0});
}

TEST(SplitFaceToTriangles, SmallFacesAndDegenerateInput) {
    TDPtrList<QVGe3DFace> out;
    // A triangle within x comes back as a copy of the face, its repeated vertex included.
    const QVGe3DFace small(TADSGePoint3d(0, 0, 5), TADSGePoint3d(0, 0, 5), TADSGePoint3d(700, 0, 5),
                           TADSGePoint3d(0, 700, 5));
    Tri t = split(small, out);
    ASSERT_EQ(t.size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t[0]->GetVertex(i), small.GetVertex(i));

    // A rectangle within x is never kept whole: one grid cell, two triangles.
    out.Reset();
    t = split(QVGe3DFace({0, 0, 0}, {800, 0, 0}, {800, 600, 0}, {0, 600, 0}), out);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->GetVertex(0), TADSGePoint3d(0, 0, 0));
    EXPECT_EQ(t[0]->GetVertex(2), TADSGePoint3d(800, 600, 0));
    EXPECT_NEAR(total_area(t), 800 * 600, 1e-6);

    // A face with the first vertex repeated is a triangle of its three distinct corners.
    out.Reset();
    t = split(QVGe3DFace({0, 0, 0}, {0, 0, 0}, {3 * kX, 0, 0}, {1.5 * kX, 1.5 * kX * std::sqrt(3.0), 0}), out);
    EXPECT_EQ(t.size(), 16u);
    expect_equilateral(t, 0.75 * kX);

    // Faces without area make nothing; a non-positive reference length keeps the face whole.
    out.Reset();
    EXPECT_TRUE(split(QVGe3DFace({0, 0, 0}, {5000, 0, 0}, {5000, 0, 0}, {0, 0, 0}), out).empty());
    EXPECT_TRUE(split(QVGe3DFace({7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}), out).empty());
    const QVGe3DFace big({0, 0, 0}, {5000, 0, 0}, {5000, 5000, 0}, {0, 5000, 0});
    for (double x : {0.0, -1.0, std::nan("")}) {
        out.Reset();
        t = split(big, out, x);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0]->GetVertex(3), big.GetVertex(3));
    }
}

TEST(SplitFaceToTriangles, SquareOfTwoAndAHalfGivesAThreeByThreeGrid) {
    TDPtrList<QVGe3DFace> out;
    const double s = 2.5 * kX;
    Tri t = split(QVGe3DFace({0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}), out);
    ASSERT_EQ(t.size(), 18u);
    for (const QVGe3DFace* f : t) {
        std::vector<double> e = edges(*f);
        EXPECT_NEAR(e[0], s / 3, kLenTol);
        EXPECT_NEAR(e[1], s / 3, kLenTol);
        EXPECT_GT(e[2], kX);   // the cell diagonal
    }
    EXPECT_NEAR(total_area(t), s * s, 1e-4);
    // Rows run along V0-V3, cells along V0-V1.
    EXPECT_EQ(t[2]->GetVertex(0), TADSGePoint3d(s / 3, 0, 0));
    EXPECT_EQ(t[6]->GetVertex(0), TADSGePoint3d(0, s / 3, 0));
}

TEST(SplitFaceToTriangles, EquilateralTriangles) {
    struct Case { const char* name; double side; std::size_t count; double side_out; };
    const Case cases[] = {
        {"side 3x: midpoints twice", 3 * kX, 16, 0.75 * kX},
        {"side 2x: strip of five, top in four", 2 * kX, 9, 2 * kX / 3},
        {"side 1.5x: midpoints once", 1.5 * kX, 4, 0.75 * kX},
        {"side exactly x: kept", kX, 1, kX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGe3DFace> out;
        const QVGe3DFace face = equilateral(c.side);
        Tri t = split(face, out);
        ASSERT_EQ(t.size(), c.count);
        expect_equilateral(t, c.side_out);
        EXPECT_NEAR(total_area(t), area(face), 1e-4);
    }
    // Side 2x: the five strip triangles come first and stand on V1-V2 (y = 0 here).
    TDPtrList<QVGe3DFace> out;
    Tri t = split(equilateral(2 * kX), out);
    for (int i = 0; i < 5; ++i) EXPECT_LT(centroid(*t[i]).y, 2 * kX * std::sqrt(3.0) / 6) << i;
}

TEST(SplitFaceToTriangles, UnequalCountsCutTheLongestEdgeByTheCounts) {
    // V0-V1 and V1-V2 are 3x, V2-V0 is 5x: the longest edge is cut 2/5 of its length from V0,
    // the end it shares with the first of the two shortest edges.
    const double h = std::sqrt(9.0 - 6.25) * kX;
    const TADSGePoint3d v0(0, 0, 0), v1(2.5 * kX, h, 0), v2(5 * kX, 0, 0);
    TDPtrList<QVGe3DFace> out;
    Tri t = split(tri(v0, v1, v2), out);
    EXPECT_NEAR(total_area(t), triangle_area(v0, v1, v2), 1e-3);
    const TADSGePoint3d cut(2 * kX, 0, 0);
    bool cut_is_corner = false;
    // No triangle crosses the line V1-cut; the half holding V0 comes first.
    QVGeLine line(v1, cut);
    for (const QVGe3DFace* f : t) {
        int sides = 0;
        for (int i = 0; i < 3; ++i) {
            sides |= line.OnWhichSide(f->GetVertex(i)) > 0 ? 1 : line.OnWhichSide(f->GetVertex(i)) < 0 ? 2 : 0;
            cut_is_corner = cut_is_corner || f->GetVertex(i) == cut;
        }
        EXPECT_NE(sides, 3);
    }
    EXPECT_TRUE(cut_is_corner);
    EXPECT_LT(centroid(*t.front()).x, centroid(*t.back()).x);
}

TEST(SplitFaceToTriangles, QuadrilateralsAreCutAlongTheShorterDiagonal) {
    struct Case { const char* name; QVGe3DFace face; TADSGePoint3d first[3]; };
    const Case cases[] = {
        // An isosceles trapezoid: equal diagonals, cut along V1-V3.
        {"equal diagonals", QVGe3DFace({0, 0, 0}, {4, 0, 0}, {3, 2, 0}, {1, 2, 0}), {{1, 2, 0}, {0, 0, 0}, {4, 0, 0}}},
        {"V0-V2 shorter", QVGe3DFace({0, 0, 0}, {5, -1, 0}, {3, 2, 0}, {-2, 3, 0}), {{0, 0, 0}, {5, -1, 0}, {3, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<QVGe3DFace> out;
        Tri t = split(c.face, out, 100.0);
        ASSERT_EQ(t.size(), 2u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(t[0]->GetVertex(i), c.first[i]);
        EXPECT_NEAR(total_area(t), area(c.face), 1e-9);
    }
}

TEST(SplitFaceToTriangles, RandomPlanarFacesKeepTheirAreaAndPlane) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> coord(-5000, 5000), angle(0, 6.283185307179586);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Corners in the plane z = 0, possibly a rectangle, then tilted.
        TADSGePoint3d p[4];
        const bool rectangle = round % 4 == 0, triangle = round % 4 == 1;
        if (rectangle) {
            const double w = std::fabs(coord(rng)) + 10, hgt = std::fabs(coord(rng)) + 10, a = angle(rng);
            const double c = std::cos(a), s = std::sin(a);
            p[0] = {coord(rng), coord(rng), 0};
            p[1] = p[0] + TADSGePoint3d(w * c, w * s, 0);
            p[3] = p[0] + TADSGePoint3d(-hgt * s, hgt * c, 0);
            p[2] = p[1] + (p[3] - p[0]);
        } else {
            // A convex quadrilateral: four angles around a centre.
            double a[4];
            for (double& v : a) v = angle(rng);
            std::sort(a, a + 4);
            const double r = std::fabs(coord(rng)) + 100;
            for (int i = 0; i < 4; ++i) p[i] = {r * std::cos(a[i]), r * std::sin(a[i]), 0};
            if (triangle) p[3] = p[2];
        }
        AcGeMatrix3d tilt = AcGeMatrix3d::rotation(angle(rng) / 4, AcGeVector3d(1, 0.3, 0).normal(), AcGePoint3d());
        for (TADSGePoint3d& v : p) v.TransformBy(tilt);
        const QVGe3DFace face(p[0], p[1], p[2], p[3]);
        const AcGeVector3d normal = face.GetNormal();
        TDPtrList<QVGe3DFace> out;
        const double x = std::fabs(coord(rng)) / 2 + 300;
        Tri t = split(face, out, x);
        ASSERT_FALSE(t.empty());
        EXPECT_NEAR(total_area(t), area(face), 1e-6 * area(face));
        for (const QVGe3DFace* f : t)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR((f->GetVertex(i) - p[0]).asVector().dotProduct(normal), 0, 1e-6);
    }
}

}  // namespace
