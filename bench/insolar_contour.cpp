// Iso-line tracing on an analytic field (three hills and a trough over a gentle slope) sampled on
// N x N nodes (default 2000): 16 levels traced with TPGeFitGraph, against gdal_contour on the
// same grid written as an ASCII grid, both timed from the prepared grid to the finished lines
// (gdal_contour's time includes reading the grid and writing its output). The fastest of --repeat
// runs counts. Exits 1 when gdal_contour is missing or fails.
//   bench_insolar_contour [--size N] [--repeat R]
#include "nexcore/ge_fit.h"

#include "platform/run_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double field(double x, double y) {
    auto hill = [](double x, double y, double cx, double cy, double r, double h) {
        return h * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r));
    };
    return 0.002 * x + hill(x, y, 600, 700, 300, 6) + hill(x, y, 1400, 500, 200, 4) +
           hill(x, y, 1000, 1500, 400, 5) - hill(x, y, 500, 1500, 250, 3) + 0.5 * std::sin(x / 37) * std::cos(y / 53);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int n = 2000, repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size")) n = std::max(2, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    TSqTable2<float> grid(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) (*grid.GetRow(i))[j] = static_cast<float>(field(j, i));
    double levels[16];
    for (int k = 0; k < 16; ++k) levels[k] = 0.25 + 0.5 * k;

    double ours = 1e300;
    long vertices = 0, pieces = 0;
    for (int r = 0; r < repeat; ++r) {
        vertices = pieces = 0;
        const auto t0 = std::chrono::steady_clock::now();
        TPGeFitGraph graph;
        if (!VskSubExport::PrepareFit(TADSGePoint3d(0, 0, 0), 1, n, n, grid, graph)) return 1;
        for (double level : levels) {
            graph.Fit(level, -1);
            QVObjectList curves;
            graph.CreateCurve(curves);
            for (int k = 0; k < curves.GetLength(); ++k)
                vertices += static_cast<long>(static_cast<const QVPLine2D*>(curves.GetAt(k))->Points().size());
            pieces += curves.GetLength();
            graph.Paths().Clear();
        }
        ours = std::min(ours, seconds_since(t0));
    }

    const auto dir = std::filesystem::temp_directory_path() / ("bench_contour_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream asc(dir / "grid.asc");
        asc << "ncols " << n << "\nnrows " << n << "\nxllcenter 0\nyllcenter 0\ncellsize 1\n";
        asc.precision(9);
        for (int i = n - 1; i >= 0; --i)
            for (int j = 0; j < n; ++j) asc << (*grid.GetRow(i))[j] << (j + 1 < n ? ' ' : '\n');
    }
    std::string fl;
    for (double level : levels) fl += " " + std::to_string(level);
    double gdal = 1e300;
    for (int r = 0; r < repeat; ++r) {
        std::filesystem::remove(dir / "out.csv");
        const auto t0 = std::chrono::steady_clock::now();
        auto g = platform::run_command("cd '" + dir.string() + "' && gdal_contour -q -f CSV -lco GEOMETRY=AS_WKT -fl" +
                                       fl + " grid.asc out.csv 2>&1");
        const double s = seconds_since(t0);
        if (g.status != 0) {
            std::fprintf(stderr, "gdal_contour failed: %s\n", g.output.c_str());
            std::filesystem::remove_all(dir);
            return 1;
        }
        gdal = std::min(gdal, s);
    }
    std::filesystem::remove_all(dir);
    std::printf("grid %d x %d, 16 levels: %ld pieces, %ld vertices\n", n, n, pieces, vertices);
    std::printf("TPGeFitGraph %.3f s, gdal_contour %.3f s, ratio %.2f\n", ours, gdal, ours / gdal);
    return 0;
}
