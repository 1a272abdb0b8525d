// 3D faces: planes, cuts by a horizontal plane, projection along the light, line hits, triangles.
#include "nexcore/ge_face.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/dbents.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>

namespace {
constexpr double kExact = 1e-9;

double face_area(const QVGe3DFace& f) {
    AcGeVector3d a = (f.GetVertex(1) - f.GetVertex(0)).asVector(), b = (f.GetVertex(2) - f.GetVertex(0)).asVector();
    AcGeVector3d c = (f.GetVertex(3) - f.GetVertex(0)).asVector();
    return (a.crossProduct(b).length() + b.crossProduct(c).length()) / 2;
}

double pieces_area(TDPtrList<QVGe3DFace>& list) {
    double a = 0;
    for (int i = 0; i < list.Length(); ++i) a += face_area(*list[i]);
    return a;
}

// A wall 10 long and 6 high standing on the x axis.
QVGe3DFace wall() { return QVGe3DFace({0, 0, 0}, {10, 0, 0}, {10, 0, 6}, {0, 0, 6}); }

TEST(PlaneHelpers, EquationAndLineIntersection) {
    TPlaneEquation plane;
    VskExport::GetPlaneEquation({0, 0, 5}, AcGeVector3d(0, 0, 2), plane);
    EXPECT_DOUBLE_EQ(plane.c, 1);
    EXPECT_DOUBLE_EQ(plane.d, -5);
    TADSGePoint3d at;
    ASSERT_NE(VskExport::LineIntersectWithPlaneB({1, 2, 0}, AcGeVector3d(1, 0, 1), plane, at), 0);
    EXPECT_TRUE(at == TADSGePoint3d(6, 2, 5));
    EXPECT_EQ(VskExport::LineIntersectWithPlaneB({1, 2, 0}, AcGeVector3d(1, 1, 0), plane, at), 0) << "parallel";
}

TEST(QVGe3DFace, NormalExtentsAndShape) {
    QVGe3DFace w = wall();
    AcGeVector3d n = w.GetNormal();
    EXPECT_TRUE(n.isEqualTo(AcGeVector3d(0, -1, 0)));
    TADSGePoint3d lo, hi;
    w.GetExtend(lo, hi);
    EXPECT_TRUE(hi == TADSGePoint3d(10, 0, 6));
    double width = 0, height = 0;
    EXPECT_TRUE(w.IsRectangular(&width, &height));
    EXPECT_DOUBLE_EQ(width, 10);
    EXPECT_DOUBLE_EQ(height, 6);
    EXPECT_FALSE(w.IsTriangle(2));
    QVGe3DFace tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
    EXPECT_TRUE(tri.IsTriangle(2));
    EXPECT_FALSE(tri.IsRectangular(nullptr, nullptr));
    TDPtrList<QVGeCurveSegment> edges;
    tri.ExplodeEdge(edges);
    EXPECT_EQ(edges.Length(), 3);
    w.Reverse();
    EXPECT_TRUE(w.GetNormal().isEqualTo(AcGeVector3d(0, 1, 0)));
}

TEST(QVGe3DFace, MakeBetterPutsTheDistinctCornersFirst) {
    // A sloping triangle a, b, c (the plane z = x + 2y) and a fourth corner d of a quadrilateral on it.
    const TADSGePoint3d a(0, 0, 0), b(4, 0, 4), c(0, 3, 6), d(4, 3, 10);
    struct Case {
        const char* name;
        TADSGePoint3d in[4], out[4];
    } cases[] = {
        {"first corner repeated", {a, a, b, c}, {a, b, c, c}},
        {"middle corner repeated", {a, b, b, c}, {a, b, c, c}},
        {"drawn as 3DFACE triangles are", {a, b, c, c}, {a, b, c, c}},
        {"last corner back at the first", {a, b, c, a}, {a, b, c, c}},
        {"four distinct corners", {a, b, d, c}, {a, b, d, c}},
        {"a single point", {a, a, a, a}, {a, a, a, a}},
        {"two points", {a, a, b, b}, {a, b, b, b}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QVGe3DFace f(k.in[0], k.in[1], k.in[2], k.in[3]);
        f.SetFlag(5);
        f.MakeBetter();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.GetVertex(i) == k.out[i]) << "corner " << i;
        EXPECT_EQ(f.GetFlag(), 5);
        if (k.out[2] == k.out[1]) continue;
        // The first three corners now span the plane z = x + 2y: its normal is (1, 2, -1) up to sign.
        const AcGeVector3d n = (f.GetVertex(1) - f.GetVertex(0)).asVector().crossProduct((f.GetVertex(2) - f.GetVertex(0)).asVector());
        EXPECT_TRUE(n.isParallelTo(AcGeVector3d(1, 2, -1))) << n.x << "," << n.y << "," << n.z;
    }
}

TEST(QVGe3DFace, HiddenEdgesFollowTheirCornersAndComeFromTheHostFace) {
    const TADSGePoint3d a(0, 0, 0), b(4, 0, 4), c(0, 3, 6), d(4, 3, 10);
    /// The hidden edges of `f` as corner pairs, each written "from-to" by letter in the order drawn.
    auto hidden = [&](const QVGe3DFace& f) {
        const TADSGePoint3d* named[] = {&a, &b, &c, &d};
        auto letter = [&](const TADSGePoint3d& p) {
            for (int i = 0; i < 4; ++i)
                if (p == *named[i]) return static_cast<char>('a' + i);
            return '?';
        };
        std::string out;
        for (int i = 0; i < 4; ++i)
            if (!f.IsEdgeVisible(i)) {
                char e[2] = {letter(f.GetVertex(i)), letter(f.GetVertex((i + 1) % 4))};
                if (e[0] > e[1]) std::swap(e[0], e[1]);   // an edge is the same either way round
                out += std::string(e, 2) + " ";
            }
        return out;
    };
    // A quadrilateral a b d c with its edge b-d hidden, and a triangle a b c c hiding c-a.
    QVGe3DFace quad(a, b, d, c, kFaceEdgeHidden1);
    EXPECT_EQ(hidden(quad), "bd ");
    quad.Reverse();
    EXPECT_EQ(hidden(quad), "bd ") << "the same edge, whichever way the corners run";
    QVGe3DFace triangle(a, b, c, c, kFaceEdgeHidden3);
    triangle.Reverse();
    EXPECT_EQ(hidden(triangle), "ac ");
    // A triangle closed by its first corner (a, b, c, a) stays closed that way when reversed, so it
    // still reads as a triangle through corners 0 to 2; its normal turns over.
    QVGe3DFace closed(a, b, c, a, kFaceEdgeHidden1);   // b-c hidden
    const AcGeVector3d before = closed.GetNormal();
    closed.Reverse();
    EXPECT_TRUE(closed.GetVertex(3) == closed.GetVertex(0));
    EXPECT_TRUE(closed.GetVertex(0) == a && closed.GetVertex(1) == c && closed.GetVertex(2) == b);
    EXPECT_TRUE(closed.GetNormal().isEqualTo(-before));
    EXPECT_EQ(hidden(closed), "bc ");
    EXPECT_TRUE(closed.IsTriangle(1));
    // A repeated first corner moved to the end keeps the hidden edge between the distinct ones.
    QVGe3DFace repeated(a, a, b, c, kFaceEdgeHidden1);   // a-b hidden
    repeated.MakeBetter();
    EXPECT_EQ(hidden(repeated), "ab ");
    EXPECT_EQ(repeated.GetFlag(), 0) << "the flag is the caller's, apart from the edges";

    // From and to the host's 3DFACE: every bit of group 70.
    AcDbFace host(a, b, d, c, /*e0vis=*/true, /*e1vis=*/false, /*e2vis=*/true, /*e3vis=*/false);
    QVGe3DFace read(&host);
    EXPECT_EQ(read.GetHiddenEdges(), kFaceEdgeHidden1 | kFaceEdgeHidden3);
}

TEST(QVGe3DFace, CutByHorizontalPlane) {
    struct Case {
        const char* name;
        double z;
        double above, below;
    } cases[] = {
        {"through the middle", 2, 40, 20},
        {"below the wall", -1, 60, 0},
        {"above the wall", 7, 0, 60},
        {"at the base: the wall counts as above", 0, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVGePlane plane;
        plane.SetParaD(-c.z);
        TDPtrList<QVGe3DFace> above, below;
        wall().SectByPlane(plane, above, below);
        EXPECT_NEAR(pieces_area(above), c.above, kExact);
        EXPECT_NEAR(pieces_area(below), c.below, kExact);
    }
    // A pentagonal piece comes back as faces of at most four corners.
    QVGe3DFace slanted({0, 0, 0}, {10, 0, 0}, {10, 0, 6}, {0, 0, 2});
    QVGePlane plane(0, 0, 1, -4);
    TDPtrList<QVGe3DFace> above, below;
    slanted.SectByPlane(plane, above, below);
    EXPECT_NEAR(pieces_area(above) + pieces_area(below), 40, kExact);
    EXPECT_EQ(below.Length(), 2);
}

TEST(QVGe3DFace, ProjectionAndLineHits) {
    // Light falling at 45 degrees toward +y: the wall's shadow on the ground reaches y = 6.
    QVGePoly2D shadow;
    ASSERT_TRUE(wall().ProjectTo(AcGeVector3d(0, 1, -1), 0, shadow));
    EXPECT_NEAR(std::fabs(shadow.PathArea()), 60, kExact);
    EXPECT_FALSE(wall().ProjectTo(AcGeVector3d(1, 0, 0), 0, shadow));

    TADSGePoint3d at;
    EXPECT_TRUE(wall().IntersectWithLine({5, -3, 3}, AcGeVector3d(0, 1, 0), at));
    EXPECT_TRUE(at == TADSGePoint3d(5, 0, 3));
    EXPECT_TRUE(wall().IntersectWithLine({10, -3, 3}, AcGeVector3d(0, 1, 0), at)) << "on the edge";
    EXPECT_FALSE(wall().IntersectWithLine({11, -3, 3}, AcGeVector3d(0, 1, 0), at));
    EXPECT_FALSE(wall().IntersectWithLine({5, -3, 3}, AcGeVector3d(1, 0, 0), at)) << "parallel";

    QVGePFace3D poly(wall());
    EXPECT_EQ(poly.VertexCount(), 4);
    EXPECT_TRUE(poly.IntersectWithLine({5, 3, 1}, AcGeVector3d(0, -1, 0), at));
    AcGeMatrix3d up;
    up.setToTranslation(AcGeVector3d(0, 0, 10));
    poly.TransformBy(up);
    TADSGePoint3d lo, hi;
    poly.GetExtend(lo, hi);
    EXPECT_DOUBLE_EQ(lo.z, 10);
}

TEST(QVGePFace3D, FromOutlineAndCut) {
    QVGePoly2D outline;
    QVGeRectAngle({0, 0, 3}, {4, 2, 3}).AsPoly2D(outline);
    QVGePFace3D floor(outline);
    EXPECT_TRUE(floor.GetNormal().isEqualTo(AcGeVector3d::kZAxis));
    QVGePlane plane;
    floor.GetPlane(plane);
    EXPECT_NEAR(plane.GetParaD(), -3, kExact);
    // Cut by the vertical plane x = 1.
    TDPtrList<QVGePFace3D> right, left;
    EXPECT_EQ(floor.SectByPlane(QVGePlane(1, 0, 0, -1), right, left), 2);
    QVGePoly3D piece;
    right[0]->AsPoly3D(piece);
    EXPECT_NEAR(std::fabs(piece.PathArea()), 6, kExact);
}

TEST(QVGePolygonEx, TrianglesCoverTheOutline) {
    // An L-shaped outline: six corners, four triangles, 3 x 3 minus 2 x 2 = area 5.
    QVGePoly poly;
    for (TADSGePoint3d p : {TADSGePoint3d(0, 0, 1), TADSGePoint3d(3, 0, 1), TADSGePoint3d(3, 1, 1),
                            TADSGePoint3d(1, 1, 1), TADSGePoint3d(1, 3, 1), TADSGePoint3d(0, 3, 1)})
        poly.Append(new TADSGePoint3d(p));
    TDPtrList<QVGeTriangle> tris;
    ASSERT_EQ(QVGePolygonEx(poly).Trianglize(tris, 1), 4);
    double area = 0;
    for (int i = 0; i < tris.Length(); ++i) {
        QVGe3DFace f;
        tris[i]->AsFace(f);
        EXPECT_TRUE(f.IsTriangle(2));
        EXPECT_GT(f.GetNormal().z, 0) << "runs as the outline does";
        area += face_area(f);
    }
    EXPECT_NEAR(area, 5, kExact);
}
}  // namespace
