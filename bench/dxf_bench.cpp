// Load and save times of a large drawing (100,000 entities: lines, closed polylines with
// thickness, circles and Chinese texts), beside ezdxf's times for the same file.
//   bench_dxf [--entities N] [--keep FILE] [--processes] [benchmark options]
// --keep uses the drawing at FILE, generating it there when missing, and leaves it there (for timing
// whole processes on it), without running ezdxf. --processes times whole processes on the drawing instead (median of three, and
// the largest resident size): cadhost opening it, cadhost opening and saving it, ezdxf reading it
// and GDAL's `ogrinfo -al -so`.
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drawing the benchmarks read: the generated one in the temp folder, or the --keep file.
std::string g_path;

void generate(const std::string& path, int entities) {
    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    // Without model space open for writing there is nothing to add entities to, so the process
    // stops.
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) std::abort();
    for (int i = 0; i < entities; ++i) {
        // Entities sit on a grid 300 wide, 50 units apart; i = 301 lands at (50, 50). The kind
        // cycles with i % 4, so 100,000 entities give 25,000 of each kind.
        double x = (i % 300) * 50.0, y = (i / 300) * 50.0;
        AcDbEntity* e = nullptr;
        switch (i % 4) {
        case 0: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 40, y + 10, 0)); break;
        case 1: {
            auto* pl = new AcDbPolyline();
            pl->addVertexAt(0, AcGePoint2d(x, y));
            pl->addVertexAt(1, AcGePoint2d(x + 30, y));
            // The 0.3 bulge turns the segment from this vertex to the next into an arc.
            pl->addVertexAt(2, AcGePoint2d(x + 30, y + 20), 0.3);
            pl->addVertexAt(3, AcGePoint2d(x, y + 20));
            pl->setClosed(true);
            pl->setThickness(3000);
            e = pl;
            break;
        }
        case 2: e = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, 12); break;
        default: e = new AcDbText(AcGePoint3d(x, y, 0), L"日照分析 window 12", AcDbObjectId::kNull, 2.5); break;
        }
        ms->appendAcDbEntity(e);
        // Each entity is closed once appended. Model space is closed after the loop, before the
        // drawing is written.
        e->close();
    }
    ms->close();
    auto r = platform::host::write_dxf_file(db, path);
    // A failed write ends the run with status 1, printing the error's message.
    if (!r) { std::fprintf(stderr, "%s\n", r.error().message.c_str()); std::exit(1); }
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration parses the whole file, and the result goes to DoNotOptimize so the read
        // is kept.
        auto db = platform::host::read_dxf_file(g_path);
        if (!db) state.SkipWithError(db.error().message.c_str());
        benchmark::DoNotOptimize(db);
    }
}
void BM_Save(benchmark::State& state) {
    // Read once, outside the loop, so only writing is timed.
    auto db = platform::host::read_dxf_file(g_path);
    if (!db) { state.SkipWithError(db.error().message.c_str()); return; }
    std::string out = g_path + ".saved.dxf";
    for (auto _ : state) {
        auto r = platform::host::write_dxf_file(**db, out);
        if (!r) state.SkipWithError(r.error().message.c_str());
    }
    // The saved copy beside the drawing is removed after the iterations.
    std::filesystem::remove(out);
}
// Exactly three iterations each, rather than a count chosen by the library.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

void ezdxf_times(const std::string& path) {
    std::string cmd =
        "/usr/bin/python3 -c \"import time, ezdxf; t = time.perf_counter(); d = ezdxf.readfile('" + path +
        "'); t1 = time.perf_counter(); d.saveas('" + path + ".ezdxf.dxf'); t2 = time.perf_counter(); "
        "print(f'ezdxf on the same file: load {1000 * (t1 - t):.0f} ms, save {1000 * (t2 - t1):.0f} ms')\" 2>&1";
    // Flushes our buffered output so it appears before the child's line.
    std::fflush(stdout);
    // Any non-zero status, including python3 or ezdxf missing, prints the not-available line.
    if (std::system(cmd.c_str()) != 0) std::printf("ezdxf: not available (python3-ezdxf)\n");
    // ezdxf's saved copy is removed either way.
    std::filesystem::remove(path + ".ezdxf.dxf");
}

/// Wall time (s) and largest resident size (MB) of one run of `argv`; its output goes to /dev/null.
std::pair<double, double> time_process(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams of the child go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so process start-up is part of the time.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn takes args[0] as a path, with no PATH search, so every run below names its
    // program in full. A failed spawn gives {-1, -1}.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return {-1, -1};
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's resource use. A child that did not exit normally with status
    // 0 counts as failed: {-1, -1}.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // ru_maxrss is in kilobytes on Linux, so 524,288 gives 512 MB.
    return {s, usage.ru_maxrss / 1024.0};
}

void time_processes(const std::string& path) {
    // cadhost is looked for beside this benchmark's own executable.
    std::string dir = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    std::string out = path + ".saved.dxf", script = path + ".scr";
    // Creates an empty script, so each cadhost run has no commands to run.
    std::FILE* f = std::fopen(script.c_str(), "w");
    if (f) std::fclose(f);
    struct Run { const char* name; std::vector<std::string> argv; };
    const Run runs[] = {
        {"cadhost open", {dir + "/cadhost", path, "--script", script}},
        {"cadhost open + save", {dir + "/cadhost", path, "--script", script, "--out", out}},
        {"ezdxf readfile", {"/usr/bin/python3", "-c", "import sys, ezdxf; ezdxf.readfile(sys.argv[1])", path}},
        {"ogrinfo -al -so", {"/usr/bin/ogrinfo", "-al", "-so", path}},
    };
    for (const Run& r : runs) {
        std::vector<std::pair<double, double>> t;
        for (int i = 0; i < 3; ++i) t.push_back(time_process(r.argv));
        // Pairs sort by time first, so t[1] is the median. A failed run's -1 sorts to the front,
        // so a negative first time reports the whole case as failed.
        std::sort(t.begin(), t.end());
        double rss = 0;
        // Peak is the largest resident size over the three runs; a failed run's -1 never raises
        // it.
        for (auto& [s, mb] : t) rss = std::max(rss, mb);
        if (t.front().first < 0) std::printf("%-22s failed or not installed\n", r.name);
        else std::printf("%-22s median %.2f s (runs %.2f %.2f %.2f), peak %.0f MB\n", r.name, t[1].first, t[0].first,
                         t[1].first, t[2].first, rss);
        std::fflush(stdout);
    }
    // Removes the saved copy and the empty script.
    std::filesystem::remove(out);
    std::filesystem::remove(script);
}

}  // namespace

int main(int argc, char** argv) {
    int entities = 100000;
    std::string keep;
    // Values are read from any word followed by another, so the loop steps by one; a last option
    // without its value is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--entities") == 0) entities = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    }
    bool processes = false;
    // --processes takes no value and may stand anywhere.
    for (int i = 1; i < argc; ++i) processes = processes || std::strcmp(argv[i], "--processes") == 0;
    g_path = keep.empty() ? (std::filesystem::temp_directory_path() / "bench_dxf_large.dxf").string() : keep;
    // A --keep path that does not exist yet is generated there and kept afterwards.
    if (keep.empty() || !std::filesystem::exists(keep)) {
        auto t0 = std::chrono::steady_clock::now();
        generate(g_path, entities);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        // No newline here: the path and size follow on the same line.
        std::printf("generated %d entities in %lld ms: ", entities, static_cast<long long>(ms));
    }
    std::printf("%s (%ju bytes)\n", g_path.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(g_path)));
    if (processes) {
        time_processes(g_path);
        // Only a generated drawing is removed; a --keep file stays.
        if (keep.empty()) std::filesystem::remove(g_path);
        return 0;
    }
    // ezdxf is timed only on a generated drawing, never on a --keep file.
    if (keep.empty()) ezdxf_times(g_path);
    std::vector<char*> args;
    // Our own options and their values are taken out, so the benchmark library gets only the
    // program name and its own options.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entities") == 0 || std::strcmp(argv[i], "--keep") == 0) { ++i; continue; }
        if (std::strcmp(argv[i], "--processes") == 0) continue;
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // As in the processes branch, only a generated drawing is removed.
    if (keep.empty()) std::filesystem::remove(g_path);
    return 0;
}
