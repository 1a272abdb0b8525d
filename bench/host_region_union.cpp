// The union of many stripe regions, the ground curved glass walls mirror sunlight onto as the
// reflection analyses draw it (TReflectScope hands them to UNION): arc walls of radius 20 m in 250
// pieces along a diagonal street, each lit at two moments (500 stripes a wall), so that the united
// ground grows with the count. For 500, 1000, 2000, ... up to --max stripes, times uniting them
// all at once (AcDbRegion::host_unite, as UNION does) and, up to --sequential stripes, one after
// another (booleanOper per region, as UNION did), beside shapely's unary_union of the same stripes
// (the peer, timed by Python around the union alone; "nan" without /usr/bin/python3 and shapely);
// prints the times, the areas (which must agree) and the exponent of each time's growth with the
// count (least squares on the logarithms), between the machine's load before and after. Each pass
// runs --repeat times (default 1); the fastest counts. Exits 1 when the areas disagree.
//   bench_host_region_union [--max N] [--sequential N] [--repeat R]
#include "bench_args.h"
#include "stripe_regions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kStripesAWall = 500;
constexpr double kStreetStep = 200;   // m between walls along x and y: their lit ground stays apart

std::vector<std::unique_ptr<AcDbRegion>> street(int count) {
    std::vector<std::unique_ptr<AcDbRegion>> out;
    for (int w = 0; static_cast<int>(out.size()) < count; ++w) {
        const stripe_regions::ArcWall wall{w * kStreetStep, w * kStreetStep, 20, 0.35, 2.8, 30, kStripesAWall / 2,
                                           /*glass_inside=*/true};
        for (auto& r : stripe_regions::stripes(wall, -0.4, 0.7, -0.5)) out.push_back(std::move(r));
        for (auto& r : stripe_regions::stripes(wall, 0.3, 0.8, -0.45)) out.push_back(std::move(r));
    }
    out.resize(static_cast<std::size_t>(count));
    return out;
}

double area_of(const AcDbRegion& r) {
    double a = 0;
    r.getArea(a);
    return a;
}

/// The fastest of `repeat` runs of shapely's unary_union over the outlines of `regions`, in seconds;
/// NAN where the peer does not run.
double shapely_seconds(const std::vector<std::unique_ptr<AcDbRegion>>& regions, int repeat) {
    char path[] = "/tmp/bench_host_region_union_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return NAN;
    FILE* out = fdopen(fd, "w");
    for (const auto& r : regions)
        for (const AcDbRegion::Face& f : r->host_faces()) {
            for (const AcGePoint2d& p : f.outer.points) std::fprintf(out, "%.17g %.17g ", p.x, p.y);
            std::fputc('\n', out);
        }
    std::fclose(out);
    const std::string script =
        "import sys, time\n"
        "from shapely.geometry import Polygon\n"
        "from shapely.ops import unary_union\n"
        "polygons = []\n"
        "for line in open(sys.argv[1]):\n"
        "    v = [float(x) for x in line.split()]\n"
        "    polygons.append(Polygon(list(zip(v[0::2], v[1::2]))))\n"
        "best = float(\"inf\")\n"
        "for _ in range(int(sys.argv[2])):\n"
        "    t = time.perf_counter()\n"
        "    unary_union(polygons)\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best)\n";
    double seconds = NAN;
    const std::string command = "/usr/bin/python3 -c '" + script + "' " + path + " " + std::to_string(repeat) + " 2>/dev/null";
    if (FILE* peer = popen(command.c_str(), "r")) {
        if (std::fscanf(peer, "%lf", &seconds) != 1) seconds = NAN;
        if (pclose(peer) != 0) seconds = NAN;
    }
    std::remove(path);
    return seconds;
}

/// The slope of log(seconds) over log(count).
double exponent(const std::vector<double>& counts, const std::vector<double>& seconds) {
    const std::size_t n = std::min(counts.size(), seconds.size());
    if (n < 2) return NAN;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::log(counts[i]), y = std::log(seconds[i]);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

int main(int argc, char** argv) {
    int most = 4000, sequential = 1000, repeat = 1;
    bench::read_count_pairs(argc, argv, {{"--max", &most}, {"--sequential", &sequential}, {"--repeat", &repeat}});
    if (most < 500 || sequential < 0 || repeat < 1) {
        std::fprintf(stderr, "usage: bench_host_region_union [--max N (500 or more)] [--sequential N] [--repeat R]\n");
        return 2;
    }
    bench::print_load();
    std::vector<double> counts, at_once, one_by_one, peer;
    bool agree = true;
    std::printf("%8s %12s %12s %12s %16s\n", "stripes", "at once s", "one by one s", "shapely s", "united m2");
    for (int n = 500; n <= most; n *= 2) {
        double united = 0, sequential_area = NAN;
        const double fast = bench::best_of(repeat, [&] {
            auto regions = street(n);
            std::vector<AcDbRegion*> others;
            for (std::size_t i = 1; i < regions.size(); ++i) others.push_back(regions[i].get());
            regions[0]->host_unite(others);
            united = area_of(*regions[0]);
        });
        double slow = NAN;
        if (n <= sequential) {
            slow = bench::best_of(repeat, [&] {
                auto regions = street(n);
                for (std::size_t i = 1; i < regions.size(); ++i) regions[0]->booleanOper(AcDb::kBoolUnite, regions[i].get());
                sequential_area = area_of(*regions[0]);
            });
            // Both clean the same narrow gaps away, the one once, the other at every step.
            if (std::fabs(sequential_area - united) > 1e-6 * united) agree = false;
            one_by_one.push_back(slow);
        }
        const double shapely = shapely_seconds(street(n), repeat);
        counts.push_back(n);
        at_once.push_back(fast);
        peer.push_back(shapely);
        std::printf("%8d %12.3f %12.3f %12.3f %16.6f%s\n", n, fast, slow, shapely, united,
                    std::isnan(sequential_area) || std::fabs(sequential_area - united) <= 1e-6 * united ? "" : "  areas differ");
    }
    std::printf("growth exponent: at once %.2f, one by one %.2f, shapely %.2f\n", exponent(counts, at_once),
                exponent(counts, one_by_one), exponent(counts, peer));
    bench::print_load();
    return agree ? 0 : 1;
}
