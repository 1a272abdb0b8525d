// Frames per second of the material preview's scene in a 256 x 256 window context: sphere and cube,
// plain, with a diffuse map, and with a diffuse and a bump map; the reference is clearing and
// swapping the same context, the least a frame costs.
#include "paintwork/render/material_preview.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/mfc/ui/driver.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSide = 256;

/// A 256 x 256 BMP of soft stripes, written once into a folder of this run's own.
std::string texture_file() {
    static const std::string path = [] {
        const fs::path dir = fs::temp_directory_path() / ("bench_preview_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        CTexture t;
        t.Alloc(kSide, kSide, 24);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                unsigned char* p = t.GetData() + y * t.GetStride() + 3 * x;
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>((x + y) / 2);
                p[2] = static_cast<unsigned char>(y);
            }
        const std::string file = (dir / "stripes.bmp").string();
        t.SaveFile(file.c_str());
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("bench_preview_" + std::to_string(::getpid()))); });
        return file;
    }();
    return path;
}

struct Scene {
    CMaterialPreviewWnd wnd;
    Scene(int shape, bool map, bool bump) {
        CMaterialData m;
        if (map) m.dif_map.file = texture_file();
        if (bump) {
            m.bum_map.file = texture_file();
            m.bum_map.blend = 0.5f;
        }
        wnd.SetMaterial(m);
        wnd.SetShape(shape);
        wnd.CreateEx(0, L"PreviewBench", L"", WS_VISIBLE, CRect(0, 0, kSide, kSide), nullptr, 0);
        wnd.MakeCurrent();
        wnd.SetViewport(kSide, kSide);
    }
    ~Scene() {
        wglMakeCurrent(nullptr, nullptr);
        wnd.DestroyWindow();
    }
};

void ClearAndSwap(benchmark::State& state) {
    Scene s(0, false, false);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.wnd.SwapBuffers();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Arguments: shape (0 sphere, 1 cube), diffuse map, bump map.
void Preview(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    for (auto _ : state) {
        s.wnd.RenderScene(0);
        s.wnd.SwapBuffers();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Preview)
    ->ArgNames({"cube", "map", "bump"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
