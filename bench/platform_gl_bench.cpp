// Frames per second of presenting a 1280 x 720 OpenGL frame as a window's picture (clear and
// SwapBuffers), against the reference of clearing and reading the frame back with glReadPixels.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gl/wgl.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/wnd.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Owns a visible 1280 x 720 window, its client DC and an OpenGL context made current on that DC,
// with a double-buffered 32-bit colour, 24-bit depth pixel format; both benchmarks draw through
// it.
struct Frame {
    CWnd wnd;
    std::unique_ptr<CClientDC> dc;
    HGLRC rc = nullptr;
    Frame() {
        wnd.CreateEx(0, L"GlBench", L"", WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        ui::pump_messages();
        dc = std::make_unique<CClientDC>(&wnd);
        PIXELFORMATDESCRIPTOR ask;
        ask.nSize = sizeof ask;
        ask.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;
        ask.cColorBits = 32;
        ask.cDepthBits = 24;
        SetPixelFormat(dc->GetSafeHdc(), ChoosePixelFormat(dc->GetSafeHdc(), &ask), &ask);
        rc = wglCreateContext(dc->GetSafeHdc());
        wglMakeCurrent(dc->GetSafeHdc(), rc);
    }
    // The context is released from the thread before it is deleted, and the DC goes before the
    // window it belongs to.
    ~Frame() {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc);
        dc.reset();
        wnd.DestroyWindow();
    }
};

// The red channel cycles with the frame count, repeating every 256 frames: i = 300 gives 44 / 255.
void clear(int i) {
    glClearColor((i & 255) / 255.f, 0.5f, 0.25f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ClearAndSwap(benchmark::State& state) {
    Frame f;
    int i = 0;
    for (auto _ : state) {
        clear(i++);
        benchmark::DoNotOptimize(SwapBuffers(f.dc->GetSafeHdc()));
    }
    // kIsRate turns the iteration count into frames per second of the measured time.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because waiting on the GPU and the swap need not show as CPU time.
BENCHMARK(ClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();

void ClearAndReadPixels(benchmark::State& state) {
    Frame f;
    // Four bytes per pixel: 1280 * 720 * 4 = 3,686,400 bytes, multiplied in size_t.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    int i = 0;
    for (auto _ : state) {
        clear(i++);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ClearAndReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
