// ListDrawingMaterials and FindMaterialReference of every material on a generated drawing of
// 2,000 render materials (RM_SDB references with AVE_MATERIAL names, among as many lines), against
// ezdxf opening the same drawing saved as DXF and reading each reference's material name.
#include "paintwork/render/drawing_materials.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Each index adds one line and one reference, so model space holds 4000 entities.
constexpr int kMaterials = 2000;
// It stays the working database through main, where dxfOut writes it after the benchmarks.
AcDbDatabase* g_db = nullptr;

void make_drawing() {
    g_db = new AcDbDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(g_db);
    // The application name is registered before any xdata is attached under it.
    acdbRegApp(L"AVE_MATERIAL");
    AcDbBlockTable* table = nullptr;
    // The block table is closed before model space is opened, and every reference uses block_id.
    g_db->getBlockTable(table, AcDb::kForWrite);
    auto* block = new AcDbBlockTableRecord();
    block->setName(L"RM_SDB");
    AcDbObjectId block_id;
    table->add(block_id, block);
    block->close();
    table->close();
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, g_db->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < kMaterials; ++i) {
        // Lines alternate with references, so the searches also pass over entities that are not
        // references.
        auto* line = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0));
        ms->appendAcDbEntity(line);
        line->close();
        auto* ref = new AcDbBlockReference(AcGePoint3d(i, 2, 0), block_id);
        const std::wstring name = L"MAT" + std::to_wstring(i);
        // The xdata holds the 1001 application name, the 1000 strings for the material name and
        // STANDARD, and the 1040 real 0.5; for i = 7 the name is MAT7.
        resbuf* data = acutBuildList(1001, L"AVE_MATERIAL", 1000, name.c_str(), 1000, L"STANDARD", 1040, 0.5, 0);
        ref->setXData(data);
        // The list is released right after setXData, since the entity keeps its own copy.
        acutRelRb(data);
        ms->appendAcDbEntity(ref);
        ref->close();
    }
    ms->close();
}

void BM_ListDrawingMaterials(benchmark::State& state) {
    for (auto _ : state) {
        TDPtrList<char> names;
        ListDrawingMaterials(names);
        benchmark::DoNotOptimize(names.Length());
    }
}
BENCHMARK(BM_ListDrawingMaterials)->Unit(benchmark::kMillisecond);

void BM_FindEveryMaterialReference(benchmark::State& state) {
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kMaterials; ++i) {
            AcDbObjectId id;
            const std::string name = "mat" + std::to_string(i);   // found without regard to case
            // A non-null result counts as found, and the caller must release it.
            if (resbuf* data = FindMaterialReference(name.c_str(), id)) {
                acutRelRb(data);
                ++found;
            }
        }
        // The run is marked failed unless all 2000 names were found.
        if (found != kMaterials) state.SkipWithError("a material was not found");
    }
}
// One iteration times a single pass over the 2000 lookups.
BENCHMARK(BM_FindEveryMaterialReference)->Unit(benchmark::kMillisecond)->Iterations(1);

/// ezdxf reading the drawing and every RM_SDB reference's material name, best of three, in ms.
double ezdxf_ms(const std::string& path) {
    // The script reads the file three times, keeps the fastest, asserts that 2000 names were read
    // and prints milliseconds; stderr is discarded, so any failure prints no number.
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys,time,ezdxf\nbest=1e9\nfor _ in range(3):\n"
        " t=time.perf_counter(); doc=ezdxf.readfile(sys.argv[1])\n"
        " names=[e.get_xdata('AVE_MATERIAL')[0].value for e in doc.modelspace().query('INSERT[name==\\\"RM_SDB\\\"]') if e.has_xdata('AVE_MATERIAL')]\n"
        " assert len(names)==" + std::to_string(kMaterials) + "\n best=min(best,time.perf_counter()-t)\nprint(best*1000)\" '" + path + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    double ms = -1;
    // The value stays -1 when no number can be read, for example when python3 or ezdxf is missing
    // or the assertion fails.
    if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
    ::pclose(p);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    make_drawing();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto dir = std::filesystem::temp_directory_path() / "paintwork_drawing_materials_bench";
    std::filesystem::create_directories(dir);
    const auto file = dir / "materials.dxf";
    // ezdxf is timed only when dxfOut succeeds; otherwise nothing is printed.
    if (g_db->dxfOut(file.wstring().c_str()) == Acad::eOk) {
        const double ms = ezdxf_ms(file.string());
        if (ms >= 0) std::printf("ezdxf, same drawing as DXF (open and read %d names, best of 3): %.1f ms\n", kMaterials, ms);
        else std::printf("ezdxf: not available (/usr/bin/python3 with python3-ezdxf)\n");
    }
    // The temporary folder is removed whether or not ezdxf was run.
    std::filesystem::remove_all(dir);
    return 0;
}
