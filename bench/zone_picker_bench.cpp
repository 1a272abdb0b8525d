// The place picker "地区" over the bundled support/zone.dbf: opening the table and reading its
// places (what the parameter dialogs do when they open), and that plus showing the picker, which
// fills the province list and the place list of the current province; then dbfread's time to read
// the same table.
// Run: build/bin/zone_picker_bench [ZONE.dbf] [--benchmark_filter=...]
#include "insolar/shell/ui/place_dlg.h"

#include "dbfread_time.h"
#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path g_table;

void BM_LoadPlaces(benchmark::State& state) {
    std::int32_t places = 0;
    for (auto _ : state) {
        CPlaceDlg picker;
        places = picker.zone_count();
        benchmark::ClobberMemory();  // DoNotOptimize(places) read back garbage with benchmark 1.7 and GCC 12
    }
    if (places == 0) state.SkipWithError("zone.dbf was not found or not read");
    state.counters["places"] = places;
}
BENCHMARK(BM_LoadPlaces)->Unit(benchmark::kMillisecond);

/// Loads the places, shows the picker (both lists filled around the current place, 北京 of
/// 北京市) and picks 昆山市 of 江苏省, which fills the place list of that province.
void BM_LoadAndFillLists(benchmark::State& state) {
    for (auto _ : state) {
        CPlaceDlg picker;
        CZoneRecord record;
        picker.FindCity(L"北京", record);
        std::istringstream in("@省份=江苏省\n@地区和城市=昆山市\n\n");
        std::ostringstream out;
        ui::ScriptReader reader(in, false, "bench.scr", &out);
        ui::ReaderScope scope(reader);
        ui::ResourceScope shell(insolar::shell::shell_resources());
        if (picker.DoModal() != IDOK || reader.stopped()) {
            state.SkipWithError(("the picker did not take the script:\n" + out.str()).c_str());
            return;
        }
        benchmark::DoNotOptimize(picker.current_index());
    }
}
BENCHMARK(BM_LoadAndFillLists)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    g_table = fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf";
    if (argc > 1 && argv[1][0] != '-') {
        g_table = fs::absolute(argv[1]);
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    // The picker finds zone.dbf on the support path; an empty config folder keeps a user's copy out.
    const fs::path config = fs::temp_directory_path() / "zone_picker_bench";
    fs::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("CADHOST_SUPPORT_DIR", g_table.parent_path().c_str(), 1);
    nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ms = bench::dbfread_ms(g_table.string());
    if (ms >= 0) std::printf("dbfread, same table (%s, best of 3): %.1f ms\n", g_table.string().c_str(), ms);
    else std::printf("dbfread: not available (/usr/bin/python3 with python3-dbfread)\n");
    fs::remove_all(config);
    return 0;
}
