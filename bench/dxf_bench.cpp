// Load and save times of a large drawing (100,000 entities: lines, closed polylines with
// thickness, circles and Chinese texts), beside ezdxf's times for the same file.
//   bench_dxf [--entities N] [benchmark options]
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string g_path;

void generate(const std::string& path, int entities) {
    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) std::abort();
    for (int i = 0; i < entities; ++i) {
        double x = (i % 300) * 50.0, y = (i / 300) * 50.0;
        AcDbEntity* e = nullptr;
        switch (i % 4) {
        case 0: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 40, y + 10, 0)); break;
        case 1: {
            auto* pl = new AcDbPolyline();
            pl->addVertexAt(0, AcGePoint2d(x, y));
            pl->addVertexAt(1, AcGePoint2d(x + 30, y));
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
        e->close();
    }
    ms->close();
    auto r = platform::host::write_dxf_file(db, path);
    if (!r) { std::fprintf(stderr, "%s\n", r.error().message.c_str()); std::exit(1); }
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        auto db = platform::host::read_dxf_file(g_path);
        if (!db) state.SkipWithError(db.error().message.c_str());
        benchmark::DoNotOptimize(db);
    }
}
void BM_Save(benchmark::State& state) {
    auto db = platform::host::read_dxf_file(g_path);
    if (!db) { state.SkipWithError(db.error().message.c_str()); return; }
    std::string out = g_path + ".saved.dxf";
    for (auto _ : state) {
        auto r = platform::host::write_dxf_file(**db, out);
        if (!r) state.SkipWithError(r.error().message.c_str());
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

void ezdxf_times(const std::string& path) {
    std::string cmd =
        "/usr/bin/python3 -c \"import time, ezdxf; t = time.perf_counter(); d = ezdxf.readfile('" + path +
        "'); t1 = time.perf_counter(); d.saveas('" + path + ".ezdxf.dxf'); t2 = time.perf_counter(); "
        "print(f'ezdxf on the same file: load {1000 * (t1 - t):.0f} ms, save {1000 * (t2 - t1):.0f} ms')\" 2>&1";
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0) std::printf("ezdxf: not available (python3-ezdxf)\n");
    std::filesystem::remove(path + ".ezdxf.dxf");
}

}  // namespace

int main(int argc, char** argv) {
    int entities = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--entities") == 0) entities = std::atoi(argv[i + 1]);
    g_path = (std::filesystem::temp_directory_path() / "bench_dxf_large.dxf").string();
    auto t0 = std::chrono::steady_clock::now();
    generate(g_path, entities);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::printf("generated %d entities in %lld ms: %s (%ju bytes)\n", entities, static_cast<long long>(ms),
                g_path.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(g_path)));
    ezdxf_times(g_path);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entities") == 0) { ++i; continue; }
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(g_path);
    return 0;
}
