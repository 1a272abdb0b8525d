// The grid engine's rows filled step by step on several threads against its node-by-node loop on
// one thread: concave, arc-sided, raised and tall buildings, an obstruction, nodes on building and
// shadow edges, and a seeded crowd of slanted buildings; hours bit for bit and labels alike.
#include "insolar/analysis/grid_engine.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "model_fixtures.h"
#include "sun_closed_form.h"

#include "nexcore/drawing.h"

#include "platform/host/dbents.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace analysis_test;

// The caller owns the returned building; flag 1 is set on the outline before any node is added,
// each pair's number goes to AppendNode with its point, and UpdateExtents runs last so the extents
// see the finished outline, elevation and height.
TSunBuilding* outline_building(std::initializer_list<std::pair<TADSGePoint3d, double>> nodes, double base,
                               double height) {
    auto* b = new TSunBuilding;
    b->Outline.SetFlag(1);
    for (const auto& [p, arc] : nodes) b->Outline.AppendNode(p, arc);
    b->Elevation = base;
    b->Height = height;
    b->UpdateExtents();
    return b;
}

// One scene to analyse: make fills the building and obstruction lists, spacing with corners c1 and
// c2 lays the grid, height is the plane's height, and start, end and step are in minutes (480 to
// 960 is 8:00 to 16:00).
struct Site {
    const char* name;
    std::function<void(TDPtrList<TSunBuilding>&, TDPtrList<TShadowSource>&)> make;
    double spacing;
    TADSGePoint3d c1, c2;
    double height = 0;
    int rule = 0;
    int start = 480, end = 960, step = 5;
};

/// One run's hours (row by row) and the texts of its labels in the order written.
struct Result {
    std::vector<float> hours;
    std::vector<std::wstring> labels;
};

// Each call builds its own drawing and standard, so labels from one run never mix with another's;
// the rest of the arguments stay fixed so that only fill and threads differ between compared runs.
Result run(const Site& site, bool fill, int threads) {
    model_test::Drawing drawing;
    model_test::CurrentStandard standard;
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> obstructions;
    site.make(buildings, obstructions);
    // The two switches are set before the analysis runs because CalcMultiPointSunlight is the call
    // that reads them.
    insolar::analysis::detail::grid_scan_fill() = fill;
    insolar::analysis::detail::grid_threads() = threads;
    // An empty script: nothing answers a prompt during the run.
    std::istringstream in;
    std::ostringstream printed;
    ui::ScriptReader reader(in, /*terminal=*/false, "grid", &printed);
    ui::ReaderScope scope(reader);
    int columns = 0, rows = 0;
    TADSGePoint3d origin;
    TSqTable2<float> grid;
    const bool ok = CalcMultiPointSunlight(buildings, obstructions, site.rule, site.spacing, 120, 39.9, -20.2,
                                           site.start, site.end, site.step, site.height, /*labels=*/1, false,
                                           /*interval=*/2, columns, rows, origin, grid, AcDbObjectId::kNull, false, 1,
                                           site.c1, site.c2);
    // The switches go back to fill on and 0 threads before the check below, so a failed run still
    // leaves these values for the next run.
    insolar::analysis::detail::grid_scan_fill() = true;
    insolar::analysis::detail::grid_threads() = 0;
    EXPECT_TRUE(ok) << printed.str();
    Result r;
    // Hours come row by row, rows + 1 rows of columns + 1 nodes; a failed run leaves the vector
    // empty.
    for (int i = 0; ok && i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) r.hours.push_back((*grid.GetRow(i))[j]);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, drawing.db().modelSpaceId(), AcDb::kForRead);
    for (const AcDbObjectId& id : ms->host_entities()) {
        AcDbText* t = nullptr;
        // Entities that do not open as text are skipped.
        if (acdbOpenObject(t, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcGePoint3d p = t->alignmentPoint();
        // Each label becomes "text@x,y#colour", so a change in its text, place or colour shows as
        // a mismatch.
        r.labels.push_back(std::wstring(t->textStringConst()) + L"@" + std::to_wstring(p.x) + L"," +
                           std::to_wstring(p.y) + L"#" + std::to_wstring(t->colorIndex()));
        t->close();
    }
    ms->close();
    return r;
}

TEST(GridFill, FilledRowsGiveTheNodeByNodeHoursBitForBit) {
    const Site sites[] = {
        {"a concave U, 100 m high, its edges and the noon shadow's on node lines",
         [](auto& b, auto&) {
             // Eight corners make a U whose notch runs from x 10000 to 30000 down to y 10000; with
             // 2500 spacing from -60000, all its edges fall on node lines.
             b.Append(outline_building({{{0, 0, 0}, 0}, {{40000, 0, 0}, 0}, {{40000, 30000, 0}, 0},
                                        {{30000, 30000, 0}, 0}, {{30000, 10000, 0}, 0}, {{10000, 10000, 0}, 0},
                                        {{10000, 30000, 0}, 0}, {{0, 30000, 0}, 0}},
                                       0, 100000));
             b.Append(box_building(60000, -20000, 70000, -10000, 0, 20000));
         },
         2500, {-60000, -30000, 0}, {110000, 220000, 0}},
        {"an arc-sided slab and a box obstruction",
         [](auto& b, auto& o) {
             // Two sides carry nonzero arc values, 0.4 and -0.3, the second negative.
             b.Append(outline_building({{{0, 0, 0}, 0}, {{30000, 0, 0}, 0.4}, {{30000, 12000, 0}, 0},
                                        {{0, 12000, 0}, -0.3}},
                                       0, 45000));
             // The wall is only an outline for the obstruction; it is deleted once InitFromOutline
             // has run.
             TSunBuilding* wall = box_building(-30000, 40000, 10000, 41000, 0, 30000);
             auto* source = new TShadowSource;
             source->InitFromOutline(*wall);
             o.Append(source);
             delete wall;
         },
         1700, {-50000, -20000, 0}, {60000, 120000, 0}},
        {"a raised building over a plane at 3 m, longest continuous sunlight",
         [](auto& b, auto&) {
             // This box starts 9000 up, above the 3000 plane; the next one stays below that plane.
             b.Append(box_building(0, 0, 20000, 15000, 9000, 60000));
             b.Append(box_building(30000, 5000, 45000, 9000, 0, 2000));   // below the plane
         },
         2000, {-40000, -10000, 0}, {60000, 150000, 0}, 3000, 1},
        {"a seeded crowd of slanted four-sided buildings, sunrise inside the period",
         [](auto& b, auto&) {
             // The fixed seed gives the same 24 buildings on every call to make, which both runs
             // being compared depend on.
             std::mt19937 rng(7);
             auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
             for (int k = 0; k < 24; ++k) {
                 const double cx = uni(0, 150000), cy = uni(0, 150000), a = uni(0, 3.14159);
                 const double w = uni(8000, 30000), d = uni(6000, 15000), c = std::cos(a), s = std::sin(a);
                 // Turns the local (u, v) by angle a and moves it to the centre (cx, cy).
                 auto at = [&](double u, double v) { return TADSGePoint3d(cx + u * c - v * s, cy + u * s + v * c, 0); };
                 b.Append(outline_building({{at(-w / 2, -d / 2), 0}, {at(w / 2, -d / 2), 0}, {at(w / 2, d / 2), 0},
                                            {at(-w / 2, d / 2), 0}},
                                           0, uni(10000, 120000)));
             }
         },
         1333, {-20000, -20000, 0}, {170000, 200000, 0}, 0, 0, 360, 1000, 7},
    };
    for (const Site& site : sites) {
        SCOPED_TRACE(site.name);
        // The reference is the node-by-node loop on one thread.
        const Result reference = run(site, /*fill=*/false, 1);
        ASSERT_FALSE(reference.hours.empty());
        // Some nodes shaded a while, some lit all along: the site tests something.
        float lowest = 1e9f, highest = 0;
        // A site where every node had the same hours would pass even if shading were broken.
        for (float h : reference.hours) lowest = std::min(lowest, h), highest = std::max(highest, h);
        EXPECT_LT(lowest, highest);
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            const Result filled = run(site, /*fill=*/true, threads);
            ASSERT_EQ(filled.hours.size(), reference.hours.size());
            // memcmp and != catch different faults: 0.0 and -0.0 compare equal with != but differ
            // in memcmp, and NaN fails != against itself but matches in memcmp.
            EXPECT_EQ(std::memcmp(filled.hours.data(), reference.hours.data(), filled.hours.size() * sizeof(float)), 0);
            std::size_t differ = 0;
            for (std::size_t n = 0; n < filled.hours.size(); ++n) differ += filled.hours[n] != reference.hours[n];
            EXPECT_EQ(differ, 0u);
            // Labels are compared in the order they were written, so the threads must also keep
            // the order of writing.
            EXPECT_EQ(filled.labels, reference.labels);
        }
    }
}

}  // namespace
