// A 3 x 3 swatch page rendered in its one offscreen context, against nine previews of the swatch's
// size rendered off screen, each with a bitmap and a context of its own (what a page of separate
// previews would cost).
#include "paintwork/render/material_swatch.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nexcore/settings.h"

namespace {

namespace fs = std::filesystem;

/// Previews made after this render off screen: a registry file of the run's own says so.
void offscreen_registry() {
    static const bool done = [] {
        const fs::path file = fs::temp_directory_path() / ("bench_swatch_" + std::to_string(::getpid()) + ".reg");
        setenv("CADHOST_REGISTRY", file.c_str(), 1);
        TRegProperty(GetRegLocation(), L"Settings").SetValue(L"OptimizeOpenGL", 0);
        std::atexit([] { fs::remove(fs::temp_directory_path() / ("bench_swatch_" + std::to_string(::getpid()) + ".reg")); });
        return true;
    }();
    (void)done;
}

CMaterialData swatch_material(int i) {
    CMaterialData m;
    m.name = "m" + std::to_string(i);
    m.id = i;
    m.diffuse = {0.1f * i, 0.5f, 1.0f - 0.1f * i};
    return m;
}

void PageInOneContext(benchmark::State& state) {
    CWnd parent;
    parent.CreateEx(0, L"Owner", L"", WS_VISIBLE, CRect(0, 0, 260, 260), nullptr, 0);
    CMaterialSwatchWnd page;
    page.CreateEx(0, L"Swatches", L"", WS_VISIBLE | WS_CHILD, CRect(0, 0, 252, 252), &parent, 300);
    for (int i = 0; i < 9; ++i) page.AddMaterial(swatch_material(i));
    for (auto _ : state) benchmark::DoNotOptimize(page.RenderPage());
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    page.DestroyWindow();
    parent.DestroyWindow();
}
BENCHMARK(PageInOneContext)->Unit(benchmark::kMillisecond)->UseRealTime();

void NinePreviewsEachWithItsContext(benchmark::State& state) {
    offscreen_registry();
    // The page's cells are 80 x 80 with swatches of 76 x 76.
    std::vector<std::unique_ptr<CMaterialPreviewWnd>> previews;
    for (int i = 0; i < 9; ++i) {
        auto p = std::make_unique<CMaterialPreviewWnd>();
        p->SetMaterial(swatch_material(i));
        p->CreateEx(0, L"Preview", L"", WS_VISIBLE, CRect(0, 0, 76, 76), nullptr, 0);
        previews.push_back(std::move(p));
    }
    for (auto _ : state)
        for (auto& p : previews) {
            p->FreeSnapshot();
            p->RedrawWindow();
        }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (auto& p : previews) p->DestroyWindow();
}
BENCHMARK(NinePreviewsEachWithItsContext)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
