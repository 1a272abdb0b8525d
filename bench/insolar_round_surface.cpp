// Surface sunlight on round buildings against a square one: each body alone, analysed on its own
// walls and roof as the building-surface mode does (latitude 32, 冬至 09:00 to 15:00 at ten
// minutes, triangles of at most 4 m): a 12 x 12 m square slab 30 m high (a prism of the model), a
// round slab of radius 6 m 30 m high and a round tower of radius 12 m 80 m high (arcs divided into
// faces of SunDivPrec). Prints each body's triangles, seconds and time a ray, and the round slab's
// over the square slab's (the round bodies have far more, narrower triangles: one a chord face and
// 4 m of height); --full-scan also times the round slab with every face tested for every ray.
//   bench_insolar_round_surface [--full-scan] [--repeat R]
#include "insolar_district.h"

#include "insolar/analysis/surface_sun.h"
#include "insolar/core/face_triangulate.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"

#include "nexcore/ge_face.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kGrid = 4000;
constexpr double kHalfTurn = 3.14159265358979323846;   // a node's arc angle: a half circle

TSunBuilding* square_slab() {
    auto* b = new TSunBuilding;
    b->Outline = QVGePoly2D(1);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 12000.0}, {12000.0, 12000.0}, {12000.0, 0.0}})
        b->Outline.AppendNode(TADSGePoint3d(x, y, 0), 0);
    b->Height = 30000;
    b->UpdateExtents();
    return b;
}

/// A CIRCLE slab as the model reads one: two half circles.
TSunBuilding* round_slab(double radius, double height) {
    auto* b = new TSunBuilding;
    b->Outline = QVGePoly2D(1);
    b->Outline.AppendNode(TADSGePoint3d(-radius, 0, 0), kHalfTurn);
    b->Outline.AppendNode(TADSGePoint3d(radius, 0, 0), kHalfTurn);
    b->Height = height;
    b->UpdateExtents();
    return b;
}

struct Run {
    int triangles = 0;
    double seconds = 0, hours = 0;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The surface loop over the walls and roof of `building` (owned here), the model's only body: a
/// prism of the model when `as_prism`, else its faces, as arcs make it.
Run surface_of(TSunBuilding* building, bool as_prism, bool face_index, const insolar::analysis::SurfaceSun& sun) {
    TShadowSource surface;
    surface.InitFromOutline(*building);
    TDPtrList<QVGe3DFace> triangles;
    for (int f = 0; f < surface.Length(); ++f)
        if (insolar::analysis::SurfaceTakesFace(surface[f]->GetNormal().normal().z, /*on_building=*/true))
            SplitFaceToTriangles(*surface[f], triangles, kGrid);

    TSunBuildingEx model(/*owns=*/true);
    if (as_prism) {
        model.Buildings.Append(building);
    } else {
        auto* body = new TShadowSource;
        body->InitFromOutline(*building);
        model.Sources.Append(body);
        delete building;
    }
    model.CalcExtents();
    model.BuildRayIndex();
    if (!face_index)
        for (int i = 0; i < model.Sources.Length(); ++i) model.Sources[i]->DropFaceIndex();

    Run run;
    run.triangles = triangles.Length();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < triangles.Length(); ++i) {
        TADSGePoint3d normal;
        const TADSGePoint3d p = insolar::analysis::SurfaceTestPoint(*triangles[i], /*on_building=*/true, SunWinOffset,
                                                                    0, normal);
        TTimeList list;
        run.hours += insolar::analysis::SurfacePointHours(model, sun, p, list);
    }
    run.seconds = seconds_since(t0);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    bool full_scan = false;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full-scan") == 0) {
            full_scan = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--full-scan] [--repeat R]\n", argv[0]);
            return 2;
        }
    }
    if (repeat < 1) repeat = 1;
    bench::use_solar_time_standard();
    g_bRayBoxTest = 1;   // as the command sets it
    insolar::analysis::SurfaceSun sun;
    sun.longitude = 120, sun.latitude = 32, sun.declination = bench::declination_of(L"冬至");
    sun.start = 540, sun.end = 900, sun.step = 10;

    struct Body {
        const char* name;
        TSunBuilding* (*make)();
        bool as_prism, face_index;
    };
    std::vector<Body> bodies = {
        {"square slab 12 x 12 m, 30 m high", [] { return square_slab(); }, true, true},
        {"round slab r 6 m, 30 m high", [] { return round_slab(6000, 30000); }, false, true},
        {"round tower r 12 m, 80 m high", [] { return round_slab(12000, 80000); }, false, true},
    };
    if (full_scan) bodies.push_back({"round slab r 6 m, every face for every ray", [] { return round_slab(6000, 30000); }, false, false});
    std::vector<Run> runs;
    for (const Body& body : bodies) {
        Run best;
        for (int r = 0; r < repeat; ++r) {
            const Run run = surface_of(body.make(), body.as_prism, body.face_index, sun);
            if (r == 0 || run.seconds < best.seconds) best = run;
        }
        runs.push_back(best);
        const double rays = static_cast<double>(best.triangles) * ((sun.end - sun.start) / sun.step + 1);
        std::printf("%-44s %6d triangles  %8.3f s  %7.2f us a ray  mean %.2f h\n", body.name, best.triangles,
                    best.seconds, rays > 0 ? best.seconds / rays * 1e6 : 0.0,
                    best.triangles ? best.hours / best.triangles : 0.0);
    }
    std::printf("round slab / square slab: %.1f (time), %.1f (a ray)\n", runs[1].seconds / std::max(runs[0].seconds, 1e-9),
                runs[1].seconds / runs[1].triangles / std::max(runs[0].seconds / runs[0].triangles, 1e-12));
    return 0;
}
