// Lists the categories of a material library of 20,000 rows in 500 categories (made by
// make_std_library.py) and loads the materials of one category, the two reads behind the
// category tree and the material manager; prints dbfread's time on the same file.
// Run: build/bin/paintwork_library_bench
#include "dbfread_time.h"
#include "nexcore/acstring.h"
#include "paintwork/library/material_library.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 20000;
constexpr int kCategories = 500;
std::string g_path;  // ASCII, so the same text serves as ANSI and file system path

void BM_CollectCategories(benchmark::State& state) {
    for (auto _ : state) {
        TACStringList list;
        if (CollectCategories(g_path.c_str(), list) != kCategories) {
            state.SkipWithError("wrong category count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CollectCategories)->Unit(benchmark::kMillisecond);

void BM_LoadCategoryMaterials(benchmark::State& state) {
    const std::string category = TACString(L"组7\\类77").str();
    for (auto _ : state) {
        TMaterialList list;
        if (LoadCategoryMaterials(list, g_path.c_str(), category.c_str(), 1) == 0) {
            state.SkipWithError("no materials loaded");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadCategoryMaterials)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto dir = std::filesystem::temp_directory_path() / "paintwork_library_bench";
    std::filesystem::create_directories(dir);
    g_path = (dir / "generated.qzk").string();
    const std::string make = std::string("/usr/bin/python3 '") + MAKE_LIBRARY + "' '" + g_path + "' --rows " +
                             std::to_string(kRows) + " --categories " + std::to_string(kCategories);
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "could not generate the library\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ms = bench::dbfread_ms(g_path);
    if (ms >= 0) std::printf("dbfread, same file (%d rows, best of 3): %.1f ms\n", kRows, ms);
    else std::printf("dbfread: not available (/usr/bin/python3 with python3-dbfread)\n");
    std::filesystem::remove_all(dir);
    return 0;
}
