// Save and load times of drawings with 10,000 to 100,000 blocks, each holding a line and inserted
// once in model space: the time per block should stay flat as the count grows. Then the time a plot
// of forty levels of blocks, each inserting the one below twice, takes to stop.
//   bench_dxf_blocks [--blocks N]...   (default 10000 25000 50000 100000)
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/plot.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Processor time of this process (user and system): on a shared machine it varies far less than
// the time on the wall, which is printed beside it for the plot.
using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void check(bool ok, const char* what) {
    if (!ok) { std::fprintf(stderr, "bench_dxf_blocks: %s failed\n", what); std::exit(1); }
}

/// A block a level: level 0 holds a line, each level above inserts the one below `fan_out` times.
/// With `levels` = 1 and `count` blocks, every block is a line inserted once in model space.
void add_blocks(AcDbDatabase& db, int count, int levels, int fan_out) {
    AcDbBlockTable* bt = nullptr;
    check(db.getBlockTable(bt, AcDb::kForWrite) == Acad::eOk, "opening the block table");
    std::vector<AcDbObjectId> tops;
    for (int i = 0; i < count; ++i) {
        AcDbObjectId below;
        for (int level = 0; level < levels; ++level) {
            auto* rec = new AcDbBlockTableRecord();
            check(rec->setName((L"B" + std::to_wstring(i) + L"_" + std::to_wstring(level)).c_str()) == Acad::eOk, "naming");
            AcDbObjectId id;
            check(bt->add(id, rec) == Acad::eOk, "adding a block");
            for (int k = 0; k < (level == 0 ? 1 : fan_out); ++k) {
                AcDbEntity* e = level == 0 ? static_cast<AcDbEntity*>(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)))
                                           : new AcDbBlockReference(AcGePoint3d(k * 2.0, 0, 0), below);
                check(rec->appendAcDbEntity(e) == Acad::eOk, "filling a block");
                e->close();
            }
            rec->close();
            below = id;
        }
        tops.push_back(below);
    }
    bt->close();
    AcDbBlockTableRecord* ms = nullptr;
    check(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite) == Acad::eOk, "opening model space");
    for (size_t i = 0; i < tops.size(); ++i) {
        auto* ref = new AcDbBlockReference(AcGePoint3d(static_cast<double>(i % 300) * 5.0, static_cast<double>(i / 300) * 5.0, 0), tops[i]);
        check(ms->appendAcDbEntity(ref) == Acad::eOk, "inserting");
        ref->close();
    }
    ms->close();
}

void blocks_round(int count, const std::filesystem::path& dir) {
    std::string path = (dir / ("blocks_" + std::to_string(count) + ".dxf")).string();
    {
        AcDbDatabase db;
        add_blocks(db, count, /*levels=*/1, /*fan_out=*/1);
        check(static_cast<bool>(platform::host::write_dxf_file(db, path)), "saving the generated drawing");
    }
    double t0 = cpu_seconds();
    auto loaded = platform::host::read_dxf_file(path);
    check(static_cast<bool>(loaded), "loading");
    double load = cpu_seconds() - t0;
    t0 = cpu_seconds();
    check(static_cast<bool>(platform::host::write_dxf_file(**loaded, path + ".saved.dxf")), "saving the loaded drawing");
    double save = cpu_seconds() - t0;
    std::printf("%7d blocks: load %6.2f s (%5.1f us a block), save %6.2f s (%5.1f us a block), save/load %.2f (processor time)\n",
                count, load, 1e6 * load / count, save, 1e6 * save / count, save / load);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".saved.dxf");
}

void nested_plot(const std::filesystem::path& dir) {
    AcDbDatabase db;
    add_blocks(db, 1, /*levels=*/40, /*fan_out=*/2);
    std::string png = (dir / "nested.png").string();
    auto t0 = Clock::now();
    double c0 = cpu_seconds();
    auto r = platform::host::plot_model_space(db, png);
    std::printf("plot of 40 nested levels (2^39 lines if drawn in full): %s after %.2f s (processor %.2f s)%s%s\n",
                r ? "finished" : "stopped", seconds_since(t0), cpu_seconds() - c0, r ? "" : ": ",
                r ? "" : r.error().message.c_str());
    std::filesystem::remove(png);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as soon as it is measured
    std::vector<int> counts;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--blocks") == 0) counts.push_back(std::atoi(argv[++i]));
    if (counts.empty()) counts = {10000, 25000, 50000, 100000};
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (int n : counts) blocks_round(n, dir);
    nested_plot(dir);
    return 0;
}
