// Iso-lines over triangles in space: levels of known fields (a plane, a cone) traced over meshes
// on tilted and flat surfaces, checked against the level sets worked out here; the welding of
// coinciding corners; the inverse of the turning matrices and the host face of a kernel face.
#include "nexcore/ge_face.h"
#include "nexcore/ge_fit.h"
#include "nexcore/ge_point.h"

#include "platform/host/dbents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using Field = std::function<double(double, double)>;
using Surface = std::function<double(double, double)>;

/// A square mesh of n x n cells of size h from the origin, two triangles a cell, each corner at
/// z = surface(x, y). With `per_triangle` every triangle carries the field at its centroid at all
/// three corners (as an analysis gives one value per triangle), else each corner its own value.
/// With `mixed` every other triangle runs clockwise.
void square_mesh(TPGeFitGraph3D& graph, int n, double h, const Field& f, const Surface& surface, bool per_triangle,
                 bool mixed) {
    int count = 0;
    auto corner = [&](double x, double y) { return TPGeDscPoint3D{x, y, surface(x, y), f(x, y)}; };
    auto add = [&](TPGeDscPoint3D a, TPGeDscPoint3D b, TPGeDscPoint3D c) {
        if (per_triangle) {
            const double v = f((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
            a.value = b.value = c.value = v;
        }
        if (mixed && (count++ % 2)) std::swap(b, c);
        graph.AppendTriangle(a, b, c);
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = j * h, y = i * h;
            add(corner(x, y), corner(x + h, y), corner(x + h, y + h));
            add(corner(x, y), corner(x + h, y + h), corner(x, y + h));
        }
}

TEST(FitGraph3D, APlaneFieldOnATiltedMeshTracesItsLevelSetExactlyOnTheSurface) {
    const Field f = [](double x, double y) { return x + 2 * y; };
    const Surface tilt = [](double x, double y) { return 0.3 * x - 0.1 * y + 5; };
    for (bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed orientation" : "counter-clockwise");
        TPGeFitGraph3D graph;
        square_mesh(graph, 10, 1.0, f, tilt, /*per_triangle=*/false, mixed);
        EXPECT_EQ(graph.TriangleCount(), 200);
        EXPECT_EQ(graph.Vertices().size(), 121u);   // the shared corners welded
        for (double level : {3.3, 12.5, 24.7}) {
            SCOPED_TRACE(level);
            graph.ClearPaths();
            // A straight level line crossing the square: one open path from border to border.
            ASSERT_EQ(graph.Fit(level, -1), 1);
            std::unique_ptr<QVMLine3D> line(graph.GetPath(0).CreateCurve());
            EXPECT_FALSE(line->IsClosed());
            ASSERT_GE(line->Length(), 2);
            for (const AcGePoint3d& p : line->Points()) {
                EXPECT_NEAR(f(p.x, p.y), level, 1e-9);
                EXPECT_NEAR(p.z, tilt(p.x, p.y), 1e-9);
            }
            // Its ends lie on the border of the square.
            for (const AcGePoint3d& p : {line->Points().front(), line->Points().back()}) {
                const double border = std::min({p.x, p.y, 10 - p.x, 10 - p.y});
                EXPECT_NEAR(border, 0, 1e-9);
            }
        }
    }
}

TEST(FitGraph3D, OneValuePerTriangleGivesClosedLinesNearTheConeLevels) {
    // A cone about the centre of a 20 x 20 square, values constant per triangle: after welding,
    // the line of each level lies within a triangle's size of the circle of that radius.
    const double h = 0.5;
    const Field cone = [](double x, double y) { return std::hypot(x - 10, y - 10); };
    for (bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "mixed orientation" : "counter-clockwise");
        TPGeFitGraph3D graph;
        square_mesh(graph, 40, h, cone, [](double, double) { return 2.0; }, /*per_triangle=*/true, mixed);
        for (double level : {3.0, 6.5, 8.0}) {
            SCOPED_TRACE(level);
            graph.ClearPaths();
            ASSERT_EQ(graph.Fit(level, -1), 1);
            const TPGeFitPath3D& path = graph.GetPath(0);
            EXPECT_TRUE(path.IsClosed());
            double turned = 0;   // the angle the loop sweeps round the centre
            const auto& pts = path.Points();
            ASSERT_GT(pts.size(), 8u);
            for (std::size_t k = 0; k < pts.size(); ++k) {
                const AcGePoint3d& p = pts[k];
                EXPECT_NEAR(cone(p.x, p.y), level, h) << p.x << "," << p.y;
                EXPECT_DOUBLE_EQ(p.z, 2.0);
                const AcGePoint3d& q = pts[(k + 1) % pts.size()];
                turned += std::remainder(std::atan2(q.y - 10, q.x - 10) - std::atan2(p.y - 10, p.x - 10), 2 * M_PI);
            }
            EXPECT_NEAR(std::fabs(turned), 2 * M_PI, 1e-9);   // once round, not a scrap
        }
        // A level above every value, and one below: nothing.
        graph.ClearPaths();
        EXPECT_EQ(graph.Fit(100, -1), 0);
        EXPECT_EQ(graph.Fit(-1, -1), 0);
    }
}

TEST(FitGraph3D, LinesRunOverTheFoldOfTwoFacesAtRightAngles) {
    // A vertical facade x = 0 (y, z in 0..4) meeting the ground z = 0 (x in 0..4), as a building's
    // wall meets its site: the field is the distance from the fold, so a level runs round both
    // faces as one line parallel to the fold at that distance on each.
    TPGeFitGraph3D graph;
    const double s = 0.5;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const double a = i * s, b = j * s;
            // ground: x = a, y = b
            auto g = [](double x, double y) { return TPGeDscPoint3D{x, y, 0, x}; };
            graph.AppendTriangle(g(a, b), g(a + s, b), g(a + s, b + s));
            graph.AppendTriangle(g(a, b), g(a + s, b + s), g(a, b + s));
            // wall: z = a, y = b
            auto w = [](double z, double y) { return TPGeDscPoint3D{0, y, z, z}; };
            graph.AppendTriangle(w(a, b), w(a + s, b + s), w(a + s, b));
            graph.AppendTriangle(w(a, b), w(a, b + s), w(a + s, b + s));
        }
    EXPECT_EQ(graph.Vertices().size(), 9u * 9u * 2 - 9);   // the fold's corners shared
    graph.ClearPaths();
    ASSERT_EQ(graph.Fit(1.25, -1), 2);   // one line on each face
    for (int k = 0; k < 2; ++k) {
        const TPGeFitPath3D& path = graph.GetPath(k);
        EXPECT_FALSE(path.IsClosed());
        for (const AcGePoint3d& p : path.Points()) EXPECT_NEAR(p.x + p.z, 1.25, 1e-9);
        EXPECT_NEAR(std::fabs(path.Points().front().y - path.Points().back().y), 4, 1e-9);
    }
}

TEST(FitGraph3D, CoincidingCornersTakeTheMeanAndBrokenTrianglesAreLeftOut) {
    TPGeFitGraph3D graph;
    // Two triangles on one edge, values 2 and 4: the shared corners carry 3.
    graph.AppendTriangle({0, 0, 0, 2}, {1, 0, 0, 2}, {0, 1, 0, 2});
    graph.AppendTriangle({1, 0, 0, 4}, {1, 1, 0, 4}, {0, 1, 0, 4});
    // A triangle with a NaN value and one whose corners coincide add nothing.
    graph.AppendTriangle({5, 5, 0, NAN}, {6, 5, 0, 1}, {5, 6, 0, 1});
    graph.AppendTriangle({7, 7, 0, 1}, {7, 7, 1e-12, 1}, {8, 7, 0, 1});
    const auto& v = graph.Vertices();
    ASSERT_EQ(v.size(), 4u + 2u);   // the last triangle's two distinct corners are welded in but unused
    EXPECT_DOUBLE_EQ(v[0].value, 2);
    EXPECT_DOUBLE_EQ(v[1].value, 3);
    EXPECT_DOUBLE_EQ(v[2].value, 3);
    EXPECT_DOUBLE_EQ(v[3].value, 4);
    // 2.5 parts (0,0) from the shared edge: the line joins the midpoints of the two short edges.
    graph.ClearPaths();
    ASSERT_EQ(graph.Fit(2.5, -1), 1);
    const auto& pts = graph.GetPath(0).Points();
    ASSERT_EQ(pts.size(), 2u);
    for (const AcGePoint3d& p : pts) EXPECT_NEAR(p.x + p.y, 0.5, 1e-12);
}

TEST(ReverseMatrix3D, UndoesTurnsAndRefusesSingularMatrices) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-1e5, 1e5), angle(-7, 7);
    for (int k = 0; k < 20; ++k) {
        const TADSGePoint3d centre(u(random), u(random), 0), p(u(random), u(random), u(random));
        double turn[16], back[16];
        centre.GetRotationMatrix(angle(random), turn);
        ASSERT_TRUE(VskExport::ReverseMatrix3D(turn, back));
        const TADSGePoint3d q = p.TransformAs(turn).TransformAs(back);
        EXPECT_NEAR(q.x, p.x, 1e-6);
        EXPECT_NEAR(q.y, p.y, 1e-6);
        EXPECT_NEAR(q.z, p.z, 1e-6);
        // In place, too.
        ASSERT_TRUE(VskExport::ReverseMatrix3D(turn, turn));
        for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(turn[i], back[i]);
    }
    const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};   // z squashed
    double out[16] = {42};
    EXPECT_FALSE(VskExport::ReverseMatrix3D(flat, out));
    EXPECT_EQ(out[0], 42);
}

TEST(QVGe3DFaceAsDbFace, KeepsCornersAndEdgeVisibility) {
    const QVGe3DFace face({0, 0, 1}, {4, 0, 2}, {4, 3, 3}, {4, 3, 3}, kFaceEdgeHidden1 | kFaceEdgeHidden3);
    std::unique_ptr<AcDbFace> host(face.AsDbFace());
    ASSERT_TRUE(host);
    for (int i = 0; i < 4; ++i) {
        AcGePoint3d p;
        ASSERT_EQ(host->getVertexAt(static_cast<std::uint16_t>(i), p), Acad::eOk);
        EXPECT_EQ(p, face.GetVertex(i));
        bool visible = false;
        ASSERT_EQ(host->isEdgeVisibleAt(static_cast<std::uint16_t>(i), visible), Acad::eOk);
        EXPECT_EQ(visible, i % 2 == 0) << i;
    }
}

}  // namespace
