// Iso-lines traced through grids of analytic fields against their exact level sets and against
// gdal_contour on the same grid; polylines cut by a rectangle; the conversion into host polylines.
#include "nexcore/ge_fit.h"

#include "nexcore/ge_poly.h"

#include "platform/host/dbents.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Field = std::function<double(double, double)>;

/// `t` becomes a float grid of `field` sampled at origin + (j, i) · size.
void sample(TSqTable2<float>& t, const Field& field, const TADSGePoint3d& origin, double size, int rows, int columns) {
    t.SetSize(rows, columns, false);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            (*t.GetRow(i))[j] = static_cast<float>(field(origin.x + j * size, origin.y + i * size));
}

std::vector<const QVPLine2D*> lines_of(const QVObjectList& list) {
    std::vector<const QVPLine2D*> out;
    for (int i = 0; i < list.GetLength(); ++i) out.push_back(dynamic_cast<const QVPLine2D*>(list.GetAt(i)));
    return out;
}

TEST(FitGraph, VerticesLieOnTheExactLevelSetAndClosedSetsGiveClosedPieces) {
    // Level sets: circles of the cone, straight lines of the plane, hyperbolas of the saddle. The
    // distance of a vertex from its level set is (f - level) / |grad f| to first order.
    struct Case {
        const char* name;
        Field f;
        std::function<double(double, double)> grad;   // |grad f|
        double level;
        int closed, open;   // expected pieces
    };
    const double cx = 50.3, cy = 49.1;
    const Case cases[] = {
        {"cone, circle of radius 20 inside the grid", [&](double x, double y) { return std::hypot(x - cx, y - cy); },
         [](double, double) { return 1.0; }, 20, 1, 0},
        {"cone, circle cut by the border", [&](double x, double y) { return std::hypot(x - cx, y - cy); },
         [](double, double) { return 1.0; }, 60, 0, 4},
        {"plane", [](double x, double y) { return 0.3 * x - 0.7 * y; },
         [](double, double) { return std::hypot(0.3, 0.7); }, -10.05, 0, 1},
        {"saddle, both branches", [&](double x, double y) { return (x - cx) * (y - cy); },
         [&](double x, double y) { return std::hypot(y - cy, x - cx); }, 150, 0, 2},
        {"saddle, negative level", [&](double x, double y) { return (x - cx) * (y - cy); },
         [&](double x, double y) { return std::hypot(y - cy, x - cx); }, -150, 0, 2},
    };
    const double size = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSqTable2<float> grid;
        sample(grid, c.f, TADSGePoint3d(0, 0, 7), size, 101, 101);
        TPGeFitGraph graph;
        ASSERT_TRUE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 7), size, 101, 101, grid, graph));
        const int fitted = graph.Fit(c.level, -1);
        QVObjectList pieces;
        EXPECT_EQ(graph.CreateCurve(pieces), fitted);
        int closed = 0, open = 0;
        for (const QVPLine2D* line : lines_of(pieces)) {
            ASSERT_NE(line, nullptr);
            (line->IsClosed() ? closed : open)++;
            for (const AcGePoint3d& p : line->Points()) {
                EXPECT_NEAR(p.z, 7, 1e-12);
                const double off = std::fabs(c.f(p.x, p.y) - c.level) / c.grad(p.x, p.y);
                ASSERT_LE(off, 0.02 * size) << p.x << "," << p.y;
            }
            if (!line->IsClosed()) {
                // Open pieces end on the border of the grid.
                for (const AcGePoint3d& e : {line->Points().front(), line->Points().back()}) {
                    const bool border = std::fabs(e.x) < 1e-9 || std::fabs(e.x - 100) < 1e-9 ||
                                        std::fabs(e.y) < 1e-9 || std::fabs(e.y - 100) < 1e-9;
                    EXPECT_TRUE(border) << e.x << "," << e.y;
                }
            }
        }
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(open, c.open);
        graph.Paths().Clear();
        EXPECT_EQ(graph.Paths().GetLength(), 0);
    }
}

TEST(FitGraph, DegenerateGridsAndLevelsTraceNothing) {
    TPGeFitGraph graph;
    TSqTable2<float> one_row, small;
    sample(one_row, [](double x, double) { return x; }, TADSGePoint3d(0, 0, 0), 1, 1, 10);
    EXPECT_FALSE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, 1, 10, one_row, graph));
    EXPECT_EQ(graph.Fit(3.5, -1), 0);
    sample(small, [](double x, double) { return x; }, TADSGePoint3d(0, 0, 0), 1, 3, 3);
    EXPECT_FALSE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, 4, 3, small, graph)) << "more rows than the table";
    EXPECT_FALSE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 0, 3, 3, small, graph)) << "size 0";
    ASSERT_TRUE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, 3, 3, small, graph));
    EXPECT_EQ(graph.Fit(-1, -1), 0) << "below every node";
    EXPECT_EQ(graph.Fit(9, -1), 0) << "above every node";
    // A plateau at the level itself: the line runs through the nodes that hold the level.
    ASSERT_EQ(graph.Fit(1, -1), 1);
    for (const AcGePoint3d& p : lines_of(graph.Paths())[0]->Points()) EXPECT_NEAR(p.x, 1, 1e-12);
}

// Nodes without value (NaN) stand for ground that is not there: a block of them in a field.
// Contours cross only edges between valued nodes, reach into the block and end there; where the
// valued nodes around the block all lie on one side of the level nothing is traced along it; and
// in cells of valued nodes alone the vertices are those of the same field without the block.
TEST(FitGraph, NodesWithoutValueAreNoGround) {
    constexpr int kRows = 21, kColumns = 31;
    const double nan = std::nan("");
    // The block: nodes with 10 <= x <= 18 and 6 <= y <= 12 (a 9 x 7 node footprint).
    auto in_block = [](double x, double y) { return x >= 10 && x <= 18 && y >= 6 && y <= 12; };
    struct Case {
        const char* name;
        Field f;
        double level;
        int pieces;   // traced pieces with the block
    };
    const Case cases[] = {
        // A sunny wall: everything near the block is above the level; the only contour is the
        // circle far from it, which the old 0-valued block would have joined by a loop around it.
        {"all ground near the block above the level",
         [](double x, double y) { return 2 + 0.01 * std::hypot(x - 14, y - 9) - 3 * std::exp(-std::hypot(x - 27, y - 3)); },
         1.5, 1},
        // A ramp across the block: the level crosses the block, so two pieces end at it.
        {"a ramp crossing the block", [](double x, double) { return 0.1 * x; }, 1.43, 2},
        // A level running under the block's lower edge, within the row of cells below it: the
        // ground below the block is under the level, so the line stops at the block's corners.
        {"a level between the block's edge and the next row", [](double, double y) { return y; }, 5.5, 2},
        {"a level beside the block, parallel to its side", [](double x, double) { return x; }, 8.75, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSqTable2<float> full, holed;
        sample(full, c.f, TADSGePoint3d(0, 0, 0), 1, kRows, kColumns);
        sample(holed, c.f, TADSGePoint3d(0, 0, 0), 1, kRows, kColumns);
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kColumns; ++j)
                if (in_block(j, i)) (*holed.GetRow(i))[j] = static_cast<float>(nan);
        TPGeFitGraph with_block, without;
        ASSERT_TRUE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, kRows, kColumns, holed, with_block));
        ASSERT_TRUE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, kRows, kColumns, full, without));
        EXPECT_EQ(with_block.Fit(c.level, -1), c.pieces);
        without.Fit(c.level, -1);
        std::vector<AcGePoint3d> reference;
        for (const QVPLine2D* line : lines_of(without.Paths()))
            reference.insert(reference.end(), line->Points().begin(), line->Points().end());
        for (const QVPLine2D* line : lines_of(with_block.Paths())) {
            for (const AcGePoint3d& p : line->Points()) {
                // Every vertex lies on the level set of the field (to the tracing's linear
                // interpolation), or on a node or edge of the block where a piece ends.
                const double gx = std::round(p.x), gy = std::round(p.y);
                const bool ends_in_block = in_block(gx, gy) && (std::fabs(p.x - gx) < 1e-9 || std::fabs(p.y - gy) < 1e-9);
                if (ends_in_block) continue;
                // Outside the block's cells a vertex is one of the vertices traced without it.
                double nearest = HUGE_VAL;
                for (const AcGePoint3d& q : reference) nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
                EXPECT_LT(nearest, 1e-9) << p.x << "," << p.y;
            }
            // Pieces end in the block or at the grid's border, or close.
            if (line->IsClosed()) continue;
            for (const AcGePoint3d& e : {line->Points().front(), line->Points().back()}) {
                const bool border = e.x < 1e-9 || e.y < 1e-9 || e.x > kColumns - 1 - 1e-9 || e.y > kRows - 1 - 1e-9;
                const bool block = e.x >= 10 - 1e-9 && e.x <= 18 + 1e-9 && e.y >= 6 - 1e-9 && e.y <= 12 + 1e-9;
                EXPECT_TRUE(border || block) << e.x << "," << e.y;
            }
        }
    }
    // Cells with a single valued corner, or none, trace nothing; a grid of no values neither.
    TSqTable2<float> empty;
    sample(empty, [&](double, double) { return nan; }, TADSGePoint3d(0, 0, 0), 1, 4, 4);
    (*empty.GetRow(1))[1] = 5;
    TPGeFitGraph graph;
    ASSERT_TRUE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, 4, 4, empty, graph));
    EXPECT_EQ(graph.Fit(3, -1), 0);
    // Two valued corners across a cell on either side of the level: one piece between the two
    // corners without value.
    TSqTable2<float> diagonal;
    sample(diagonal, [&](double, double) { return nan; }, TADSGePoint3d(0, 0, 0), 1, 2, 2);
    (*diagonal.GetRow(0))[0] = 1;
    (*diagonal.GetRow(1))[1] = 5;
    ASSERT_TRUE(VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, 2, 2, diagonal, graph));
    ASSERT_EQ(graph.Fit(3, -1), 1);
    const auto& pts = lines_of(graph.Paths())[0]->Points();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(std::fabs(pts[0].x - pts[1].x), 1, 1e-12);
    EXPECT_NEAR(std::fabs(pts[0].y - pts[1].y), 1, 1e-12);
    EXPECT_NEAR(pts[0].x + pts[0].y, 1, 1e-12) << "at a corner without value";
}

TEST(FitGraph, GridOfPointsFormFollowsTheNodes) {
    // A sheared grid: node (i, j) at (j + 0.5 i, i), value x. The level x = 3 is a vertical line.
    TSqTable2<TADSGePoint3d> points(6, 8);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 8; ++j) (*points.GetRow(i))[j] = TADSGePoint3d(j + 0.5 * i, i, j + 0.5 * i);
    TPGeFitGraph graph;
    ASSERT_TRUE(VskSubExport::PrepareFit(points, graph));
    ASSERT_EQ(graph.Fit(3.25, -1), 1);
    const QVPLine2D* line = lines_of(graph.Paths())[0];
    // From the bottom row to the top one, through both kinds of cell edge.
    EXPECT_NEAR(std::min(line->Points().front().y, line->Points().back().y), 0, 1e-12);
    EXPECT_NEAR(std::max(line->Points().front().y, line->Points().back().y), 5, 1e-12);
    for (const AcGePoint3d& p : line->Points()) EXPECT_NEAR(p.x, 3.25, 1e-12);
}

// ---- against gdal_contour ----

bool have_peers() {
    return std::system("command -v gdal_contour >/dev/null 2>&1 && /usr/bin/python3 -c 'import shapely' 2>/dev/null") ==
           0;
}

// Reads gdal's GeoJSON and our WKT per level; prints "LEVEL l hausdorff".
const char* kCompare = R"(
import json, sys
from shapely import wkt
from shapely.geometry import shape, MultiLineString
ours = {}
for line in open("ours.txt"):
    level, text = line.split(" ", 1)
    ours.setdefault(float(level), []).append(wkt.loads(text))
theirs = {}
for f in json.load(open("gdal.geojson"))["features"]:
    g = shape(f["geometry"])
    parts = list(g.geoms) if g.geom_type == "MultiLineString" else [g]
    theirs.setdefault(round(f["properties"]["level"], 6), []).extend(parts)
for level in sorted(ours):
    a = MultiLineString([list(g.coords) for g in ours[level]])
    b = MultiLineString([list(g.coords) for g in theirs.get(round(level, 6), [])])
    print("LEVEL", level, a.hausdorff_distance(b) if not b.is_empty else -1)
)";

TEST(FitGraph, AgreesWithGdalContourOnTheSameGrid) {
    if (!have_peers()) GTEST_SKIP() << "gdal-bin or python3-shapely is not installed";
    // Two hills and a trough, sampled every 2 units on 81 x 121 nodes.
    const Field f = [](double x, double y) {
        return 5 * std::exp(-((x - 70) * (x - 70) + (y - 80) * (y - 80)) / 900) +
               3 * std::exp(-((x - 170) * (x - 170) + (y - 60) * (y - 60)) / 400) -
               2 * std::exp(-((x - 120) * (x - 120) + (y - 130) * (y - 130)) / 600);
    };
    const double size = 2;
    const int rows = 81, columns = 121;
    const TADSGePoint3d origin(10, 20, 0);
    TSqTable2<float> grid;
    sample(grid, f, origin, size, rows, columns);
    const fs::path dir = fs::temp_directory_path() / ("fit_graph_gdal_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // Rows of an ASCII grid run from north to south; nodes sit at the cell centres.
        std::ofstream asc(dir / "grid.asc");
        asc << "ncols " << columns << "\nnrows " << rows << "\nxllcenter " << origin.x << "\nyllcenter " << origin.y
            << "\ncellsize " << size << "\n";
        asc.precision(9);
        for (int i = rows - 1; i >= 0; --i) {
            for (int j = 0; j < columns; ++j) asc << (*grid.GetRow(i))[j] << (j + 1 < columns ? " " : "\n");
        }
    }
    const double levels[] = {-1.5, -0.25, 0.5, 1, 2.5, 4.5};
    TPGeFitGraph graph;
    ASSERT_TRUE(VskSubExport::PrepareFit(origin, size, rows, columns, grid, graph));
    {
        std::ofstream ours(dir / "ours.txt");
        ours.precision(12);
        for (double level : levels) {
            graph.Fit(level, -1);
            for (const QVPLine2D* line : lines_of(graph.Paths())) {
                ours << level << " LINESTRING (";
                auto pts = line->Points();
                if (line->IsClosed()) pts.push_back(pts.front());
                for (std::size_t k = 0; k < pts.size(); ++k) ours << (k ? ", " : "") << pts[k].x << " " << pts[k].y;
                ours << ")\n";
            }
            graph.Paths().Clear();
        }
    }
    std::string fl;
    for (double level : levels) fl += " " + std::to_string(level);
    auto g = platform::run_command("cd '" + dir.string() + "' && gdal_contour -q -a level -f GeoJSON -fl" + fl +
                                   " grid.asc gdal.geojson 2>&1");
    ASSERT_EQ(g.status, 0) << g.output;
    std::ofstream(dir / "compare.py") << kCompare;
    auto r = platform::run_command("cd '" + dir.string() + "' && /usr/bin/python3 compare.py 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream in(r.output);
    int compared = 0;
    for (std::string word; in >> word;) {
        if (word != "LEVEL") continue;
        double level = 0, hausdorff = 0;
        in >> level >> hausdorff;
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_GE(hausdorff, 0) << "gdal_contour traced nothing";
        EXPECT_LE(hausdorff, 0.1 * size);
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(std::size(levels))) << r.output;
    fs::remove_all(dir);
}

// ---- cutting ----

double length(const QVPLine2D& l) {
    double s = 0;
    const auto& p = l.Points();
    for (std::size_t k = 0; k + 1 < p.size(); ++k) s += std::hypot(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y);
    if (l.IsClosed() && p.size() > 1) s += std::hypot(p.front().x - p.back().x, p.front().y - p.back().y);
    return s;
}

TEST(ObjectList, CutByKeepsExactlyThePartsOutsideARectangle) {
    QVPLine2D rect({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    std::vector<AcGePoint3d> circle;   // radius 3 about (10, 5): half inside, half outside
    for (int k = 0; k < 64; ++k)
        circle.emplace_back(10 + 3 * std::cos(k * 2 * M_PI / 64), 5 + 3 * std::sin(k * 2 * M_PI / 64), 0);
    const double circumference = 64 * 2 * 3 * std::sin(M_PI / 64);
    struct Case {
        const char* name;
        QVPLine2D line;
        int outside_pieces;
        double outside_length, inside_length, on_length;
        bool outside_closed;
    };
    const Case cases[] = {
        {"crossing", QVPLine2D({{-5, 5, 0}, {15, 5, 0}}, false), 2, 10, 10, 0, false},
        {"crossing with a bend inside", QVPLine2D({{-5, 2, 0}, {5, 8, 0}, {5, 15, 0}}, false), 2,
         std::hypot(5, 5 * 6.0 / 10) + 5, std::hypot(5, 3) + 2, 0, false},
        {"touching a corner", QVPLine2D({{-5, 5, 0}, {5, 15, 0}}, false), 1, std::hypot(10, 10), 0, 0, false},
        {"through a corner", QVPLine2D({{-5, -5, 0}, {15, 15, 0}}, false), 2, 2 * std::hypot(5, 5),
         std::hypot(10, 10), 0, false},
        {"running along an edge", QVPLine2D({{-5, 0, 0}, {15, 0, 0}}, false), 2, 10, 0, 10, false},
        {"inside", QVPLine2D({{2, 2, 0}, {8, 8, 0}, {2, 8, 0}}, false), 0, 0, std::hypot(6, 6) + 6, 0, false},
        {"closed, outside", QVPLine2D({{20, 0, 0}, {30, 0, 0}, {30, 5, 0}}, true), 1, 10 + 5 + std::hypot(10, 5), 0, 0,
         true},
        {"closed, crossing twice", QVPLine2D(circle, true), 1, circumference / 2, circumference / 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVObjectList pieces, discard, kept;
        pieces.AddTail(c.line.Clone());
        pieces.CutBy(rect, discard, kept, discard);
        EXPECT_EQ(pieces.GetLength(), 1) << "the cut list stays";
        EXPECT_EQ(kept.GetLength(), c.outside_pieces);
        double out = 0;
        for (const QVPLine2D* l : lines_of(kept)) {
            out += length(*l);
            EXPECT_EQ(l->IsClosed(), c.outside_closed);
            // Every part kept lies outside the rectangle or on its border.
            for (std::size_t k = 0; k + 1 < l->Points().size(); ++k) {
                const double mx = (l->Points()[k].x + l->Points()[k + 1].x) / 2;
                const double my = (l->Points()[k].y + l->Points()[k + 1].y) / 2;
                EXPECT_FALSE(mx > 1e-9 && mx < 10 - 1e-9 && my > 1e-9 && my < 10 - 1e-9) << mx << "," << my;
            }
        }
        EXPECT_NEAR(out, c.outside_length, 1e-9);
        // Inside and along the border are told apart when they go to different lists.
        QVObjectList in, out_list, on;
        pieces.CutBy(rect, in, out_list, on);
        double in_length = 0, on_length = 0;
        for (const QVPLine2D* l : lines_of(in)) in_length += length(*l);
        for (const QVPLine2D* l : lines_of(on)) on_length += length(*l);
        EXPECT_NEAR(in_length, c.inside_length, 1e-9);
        EXPECT_NEAR(on_length, c.on_length, 1e-9);
    }
}

TEST(ObjectList, AnOpenOutlineCutsNothing) {
    QVObjectList pieces, a, b;
    pieces.AddTail(new QVPLine2D({{-5, 5, 0}, {15, 5, 0}}, false));
    pieces.CutBy(QVPLine2D({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false), a, b, a);
    EXPECT_EQ(a.GetLength(), 0);
    ASSERT_EQ(b.GetLength(), 1);
    EXPECT_NEAR(length(*lines_of(b)[0]), 20, 1e-12);
}

TEST(FitConversions, OutlinesAndPiecesBecomePolylines) {
    QVGePoly2D outline(1);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 3.0}}) outline.AppendNode(TADSGePoint3d(x, y, 2));
    std::unique_ptr<QVPLine2D> line(VskSubExport::QVGePoly2DToQVPLine2D(outline));
    ASSERT_EQ(line->Points().size(), 3u);
    EXPECT_TRUE(line->IsClosed());
    std::unique_ptr<AcDbEntity> entity(VskSubExport::Obj2Entity(*line));
    auto* pline = dynamic_cast<AcDbPolyline*>(entity.get());
    ASSERT_NE(pline, nullptr);
    EXPECT_EQ(pline->numVerts(), 3u);
    EXPECT_TRUE(pline->isClosed());
    EXPECT_EQ(pline->elevation(), 2);
    EXPECT_EQ(VskSubExport::Obj2Entity(QVPLine2D({{1, 1, 0}}, false)), nullptr) << "one vertex";
}

}  // namespace
