// The face-pair matrix of the 3D simulation: the scene of a generated district of box buildings
// (slab walls and top triangles, some overlapping so that walls cross) is built, and the matrix is
// filled one receiving face at a time as the progress dialog fills it. The reference is the plain
// loop of the pair relation over every ordered pair; any entry that differs from its decision
// fails the run.
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/sun_config.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Fills the view's model lists with `faces` faces: the ground, boxes of four walls and two top
/// triangles on a jittered 25 m grid (neighbours may overlap), and canopy triangles for the rest;
/// seeded.
void make_district(CSunSample& view, int faces) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> size(6, 20), height(6, 90), jitter(-5, 5);
    const int boxes = std::max(1, (faces - 1) / 6);
    const int side = static_cast<int>(std::ceil(std::sqrt(boxes)));
    view.m_slabs.Reset();
    view.m_slabCaps.Reset();
    view.m_roofFaces.Reset();
    for (int b = 0; b < boxes; ++b) {
        const double x = (b % side) * 25 + jitter(rng), y = (b / side) * 25 + jitter(rng);
        const double w = size(rng), d = size(rng), h = height(rng);
        view.m_slabs.Append(new TDbSlab({{x, y, 0}, {x + w, y, 0}, {x + w, y + d, 0}, {x, y + d, 0}}, 0, h));
        view.m_slabCaps.Append(new QVGeTriangle({x, y, h}, {x + w, y, h}, {x + w, y + d, h}));
        view.m_slabCaps.Append(new QVGeTriangle({x, y, h}, {x + w, y + d, h}, {x, y + d, h}));
    }
    for (int c = 1 + 6 * boxes; c < faces; ++c) {
        const double x = jitter(rng) * 20, y = jitter(rng) * 20, z = 3 + std::fabs(jitter(rng));
        view.m_roofFaces.Append(new QVGe3DFace({x, y, z}, {x + 4, y, z}, {x, y + 3, z}, {x, y, z}));
    }
    const double span = side * 25.0;
    view.m_groundFace = QVGe3DFace({-span, -span, 0}, {2 * span, -span, 0}, {2 * span, 2 * span, 0}, {-span, 2 * span, 0});
}

/// One run at `faces`; false when the matrix differs from the reference.
bool run(int faces) {
    CSunSample view;
    TSunConfig::SimMaxFaces = faces * 2 + 100;
    const auto build_start = Clock::now();
    make_district(view, faces);
    view.BuildScene();
    const double build_s = seconds_since(build_start);
    const int n = view.m_faceCount;
    if (!view.CheckFaceLimit()) {
        std::printf("faces %d: the matrix could not be made\n", n);
        return false;
    }

    const auto matrix_start = Clock::now();
    for (int i = 0; i < n; ++i) view.ComputeFacePairRow(i);
    const double matrix_s = seconds_since(matrix_start);

    // The reference: the relation of every ordered pair, the ground never shading.
    std::vector<unsigned char> reference(static_cast<std::size_t>(n) * n, 0);
    const auto reference_start = Clock::now();
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (i != j) reference[static_cast<std::size_t>(j) * n + i] = FacePairRelation(view.m_faces[j], view.m_faces[i]) == kPairCanShade;
    const double reference_s = seconds_since(reference_start);

    long long differences = 0, yes = 0, pieces = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const unsigned char e = view.PairEntry(j, i);
            yes += e == 1;
            if (e != reference[static_cast<std::size_t>(j) * n + i]) {
                if (differences < 5) std::printf("  entry (%d, %d) is %d, the relation decides %d\n", j, i, e, reference[static_cast<std::size_t>(j) * n + i]);
                ++differences;
            }
        }
    for (int i = 0; i < n; ++i)
        if (!view.m_cutPieces.IsNullAt(i)) pieces += view.m_cutPieces.GetRow(i)->GetLength();
    const double bytes = static_cast<double>(n) * n;
    std::printf("faces %6d  scene %.3f s  matrix %.3f s  reference %.3f s  ratio %.2f  matrix bytes %.0f (%.1f MB)  "
                "shading pairs %lld  pieces %lld  differences %lld\n",
                n, build_s, matrix_s, reference_s, reference_s > 0 ? matrix_s / reference_s : 0.0, bytes, bytes / 1e6, yes,
                pieces, differences);
    return differences == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1000, 5000};
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--faces") == 0 && a + 1 < argc) {
            const int n = std::atoi(argv[++a]);
            if (n < 2) {
                std::fprintf(stderr, "--faces takes a count of at least 2\n");
                return 2;
            }
            sizes = {n};
        } else {
            std::fprintf(stderr, "usage: bench_insolar_simulation [--faces N]\n");
            return 2;
        }
    }
    bool ok = true;
    for (int n : sizes) ok = run(n) && ok;
    return ok ? 0 : 1;
}
