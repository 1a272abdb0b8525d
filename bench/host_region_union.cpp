// The union of many stripe regions, the ground curved glass walls mirror sunlight onto as the
// reflection analyses draw it (TReflectScope hands them to UNION): arc walls of radius 20 m in 250
// pieces along a diagonal street, each lit at two moments (500 stripes a wall), so that the united
// ground grows with the count. For 500, 1000, 2000, ... up to --max stripes, times uniting them
// all at once (AcDbRegion::host_unite, as UNION does) and, up to --sequential stripes, one after
// another (booleanOper per region, as UNION did); prints the times, the areas (which must agree)
// and the exponent of each time's growth with the count (least squares on the logarithms). Each
// pass runs --repeat times (default 1); the fastest counts. Exits 1 when the areas disagree.
//   bench_host_region_union [--max N] [--sequential N] [--repeat R]
#include "bench_args.h"
#include "stripe_regions.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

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
    std::vector<double> counts, at_once, one_by_one;
    bool agree = true;
    std::printf("%8s %12s %12s %16s\n", "stripes", "at once s", "one by one s", "united m2");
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
        counts.push_back(n);
        at_once.push_back(fast);
        std::printf("%8d %12.3f %12.3f %16.6f%s\n", n, fast, slow, united,
                    std::isnan(sequential_area) || std::fabs(sequential_area - united) <= 1e-6 * united ? "" : "  areas differ");
    }
    std::printf("growth exponent: at once %.2f, one by one %.2f\n", exponent(counts, at_once), exponent(counts, one_by_one));
    bench::print_load();
    return agree ? 0 : 1;
}
