// The wall snap that the curtain-wall jigs run at every cursor move (FindWallSnapPoint), on a
// generated plan of 1,000 walls and 1,000 axis lines: the search through the pick-box selection
// beside a reference that opens every entity of the drawing and keeps those near the cursor.
//   bench_wall_snap [benchmark options]
#include "insolar/reflection/wall_snap.h"

#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/guards.h"
#include "nexcore/wall.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<AcDbDatabase> g_db;
std::vector<TADSGePoint3d> g_cursors;
constexpr int kGrid = 32;   // 32 x 32 bays of 6 m: 1,024 walls and 1,024 axis lines
constexpr double kBay = 6000;

/// A plan of walls along a grid of axis lines: every bay has one wall on its lower edge, and
/// each grid line is cut into one axis line per bay so that there are as many of them.
void build() {
    VskSubExport::RegisterClassId();
    VskSubExport::RegisterEntityClasses();
    g_db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(g_db.get());
    InitLayer(LAY_AXIS, 1, g_db.get());
    int walls = 0, axes = 0;
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            const double x = i * kBay, y = j * kBay;
            auto* wall = new TDbWall(TADSGePoint3d(x + 300, y, 0), TADSGePoint3d(x + kBay - 300, y, 0), 0);
            VskExport::AddToModelSpace(wall, 1, g_db.get());
            ++walls;
            auto* line = new AcDbLine(AcGePoint3d(x, y - 200, 0), AcGePoint3d(x, y + kBay - 200, 0));
            line->setLayer(LAY_AXIS);
            VskExport::AddToModelSpace(line, 1, g_db.get());
            ++axes;
        }
    }
    SetSysVarInt(L"PICKBOX", 30);
    // Cursors near wall ends, near axis crossings, beside walls and in empty bays, in turn.
    for (int k = 0; k < 256; ++k) {
        const double x = (k * 7 % kGrid) * kBay, y = (k * 13 % kGrid) * kBay;
        switch (k % 4) {
            case 0: g_cursors.emplace_back(x + 310, y + 12, 0); break;
            case 1: g_cursors.emplace_back(x + 8, y - 9, 0); break;
            case 2: g_cursors.emplace_back(x + 2500, y + 95, 0); break;
            default: g_cursors.emplace_back(x + 3000, y + 3000, 0); break;
        }
    }
    std::printf("%d walls, %d axis lines, %zu cursor places\n", walls, axes, g_cursors.size());
}

/// The reference: every entity of model space opened and tested, the snap taken in the same order
/// (wall end, then nearest wall point, then nearest axis point) without a selection.
int scan_every_entity(TADSGePoint3d& p) {
    const double a = VskExport::GetApertureWcs();
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, g_db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
    const std::vector<AcDbObjectId> ids = static_cast<const AcDbBlockTableRecord*>(ms)->host_entities();
    ms->close();
    double end_d = std::numeric_limits<double>::infinity(), wall_d = end_d, axis_d = end_d;
    TADSGePoint3d end, wall_p, axis_p;
    const AcGeMatrix3d view;
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3dArray snaps;
        AcDbIntArray geom;
        if (const TDbWall* w = TDbWall::cast(e)) {
            for (TADSGePoint3d q : {w->GetBaseCurve().StartPoint(), w->GetBaseCurve().EndPoint()}) {
                if (std::fabs(q.x - p.x) <= a && std::fabs(q.y - p.y) <= a && q.Distance2d(p) < end_d) {
                    end_d = q.Distance2d(p);
                    end = q;
                }
            }
            e->getOsnapPoints(AcDb::kOsModeNear, 0, p, AcGePoint3d(), view, snaps, geom);
            for (int k = 0; k < snaps.length(); ++k)
                if (TADSGePoint3d(snaps[k]).Distance2d(p) < std::min(wall_d, a)) {
                    wall_d = TADSGePoint3d(snaps[k]).Distance2d(p);
                    wall_p = snaps[k];
                }
        } else if (AcDbCurve::cast(e) && e->layer_name() == LAY_AXIS) {
            e->getOsnapPoints(AcDb::kOsModeNear, 0, p, AcGePoint3d(), view, snaps, geom);
            for (int k = 0; k < snaps.length(); ++k)
                if (TADSGePoint3d(snaps[k]).Distance2d(p) < std::min(axis_d, a)) {
                    axis_d = TADSGePoint3d(snaps[k]).Distance2d(p);
                    axis_p = snaps[k];
                }
        }
        e->close();
    }
    if (std::isfinite(end_d)) { p = end; return 1; }
    if (std::isfinite(wall_d)) { p = wall_p; return 3; }
    if (std::isfinite(axis_d)) { p = axis_p; return 4; }
    return 0;
}

template <class Search>
void run(benchmark::State& state, Search search) {
    size_t k = 0;
    for (auto _ : state) {
        TADSGePoint3d p = g_cursors[k++ % g_cursors.size()];
        benchmark::DoNotOptimize(search(p));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_FindWallSnapPoint(benchmark::State& state) {
    run(state, [](TADSGePoint3d& p) { return FindWallSnapPoint(p, nullptr); });
}
void BM_ScanEveryEntity(benchmark::State& state) { run(state, scan_every_entity); }
BENCHMARK(BM_FindWallSnapPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEveryEntity)->Unit(benchmark::kMillisecond);

template <class Search>
double per_second(Search search) {
    const auto t0 = std::chrono::steady_clock::now();
    int n = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
        TADSGePoint3d p = g_cursors[static_cast<size_t>(n++) % g_cursors.size()];
        search(p);
    }
    return n / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double snap = per_second([](TADSGePoint3d& p) { return FindWallSnapPoint(p, nullptr); });
    const double scan = per_second(scan_every_entity);
    std::printf("searches per second: pick-box selection %.0f, scan of every entity %.0f: ratio %.2f\n", snap, scan,
                snap / scan);
    benchmark::Shutdown();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    g_db.reset();
    return 0;
}
