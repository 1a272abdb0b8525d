// Delaunay triangulation of plan points through Qhull (the lower hull of the points lifted onto a
// paraboloid). Kept to this file: Qhull's headers define short macros.
#include "ge_internal.h"

#include <cstdio>
#include <memory>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

std::vector<std::array<int, 3>> nexcore::geo::DelaunayTriangles(const std::vector<double>& xy) {
    std::vector<std::array<int, 3>> out;
    const int n = static_cast<int>(xy.size() / 2);
    if (n < 3) return out;
    // Qhull reports flat or too-small input on its error stream; the caller only sees no triangles.
    std::unique_ptr<FILE, int (*)(FILE*)> quiet(std::fopen("/dev/null", "w"), &std::fclose);
    qhT state;
    qhT* qh = &state;
    qh_zero(qh, quiet.get());
    std::vector<coordT> points(xy.begin(), xy.end());
    // d: Delaunay; Qbb: scale the lifted coordinate; Qc: keep coincident points off the vertices;
    // Qz: a point at infinity for cocircular input; Q12: allow wide facets; Qt: triangles only.
    char command[] = "qhull d Qbb Qc Qz Q12 Qt";
    if (qh_new_qhull(qh, 2, n, points.data(), False, command, nullptr, quiet.get()) == 0) {
        facetT* facet;
        FORALLfacets {
            if (facet->upperdelaunay) continue;
            std::array<int, 3> t{};
            int k = 0;
            bool usable = true;
            vertexT *vertex, **vertexp;
            FOREACHvertex_(facet->vertices) {
                const int id = qh_pointid(qh, vertex->point);
                if (k >= 3 || id < 0 || id >= n) usable = false;
                else t[static_cast<std::size_t>(k)] = id;
                ++k;
            }
            if (usable && k == 3) out.push_back(t);
        }
    }
    qh_freeqhull(qh, !qh_ALL);
    int still_long = 0, total_long = 0;
    qh_memfreeshort(qh, &still_long, &total_long);
    return out;
}
