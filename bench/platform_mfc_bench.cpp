// How fast archives and code-page conversion handle many short strings (a table of value
// records, a dBASE table's text fields), and how StretchBlt of a full-HD frame (the simulation's
// recorded frames, views presented into windows) compares with cairo's own scaled paint.
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/win/codepage.h"

#include <cairo.h>

#include <benchmark/benchmark.h>

namespace {

void ArchiveStringRoundTrip(benchmark::State& state) {
    const CString value(L"日照分析 window 12");
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive out(&file, CArchive::store);
            for (int i = 0; i < 1000; ++i) out << value;
        }
        file.SeekToBegin();
        CArchive in(&file, CArchive::load);
        CString s;
        for (int i = 0; i < 1000; ++i) in >> s;
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ArchiveStringRoundTrip);

void GbkFieldDecode(benchmark::State& state) {
    const std::string field = "\xC8\xD5\xD5\xD5\xB7\xD6\xCE\xF6 0012";  // "日照分析 0012"
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(CString(field.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(GbkFieldDecode);

constexpr int kFrameWidth = 1920, kFrameHeight = 1080;

/// Fills a frame with a pattern that differs from pixel to pixel.
void fill_frame(std::uint32_t* pixels) {
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            pixels[y * kFrameWidth + x] = static_cast<std::uint32_t>((x * 7) ^ (y * 13)) & 0xFFFFFF;
}

// StretchBlt of a 1920 x 1080 picture to `range(0)` per cent of its size.
void StretchBltFullHd(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    const int w = kFrameWidth * percent / 100, h = kFrameHeight * percent / 100;
    CDC src, dst;
    src.CreateCompatibleDC(nullptr);
    dst.CreateCompatibleDC(nullptr);
    CBitmap frame, out;
    frame.CreateCompatibleBitmap(&src, kFrameWidth, kFrameHeight);
    out.CreateCompatibleBitmap(&dst, w, h);
    fill_frame(frame.pixels.data());
    src.SelectObject(&frame);
    dst.SelectObject(&out);
    for (auto _ : state) {
        dst.StretchBlt(0, 0, w, h, &src, 0, 0, kFrameWidth, kFrameHeight, SRCCOPY);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(StretchBltFullHd)->Arg(50)->Arg(150);

// The reference: cairo scaling the same surface with nearest-pixel sampling.
void CairoScaledPaintFullHd(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    const int w = kFrameWidth * percent / 100, h = kFrameHeight * percent / 100;
    cairo_surface_t* from = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFrameWidth, kFrameHeight);
    fill_frame(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(from)));
    cairo_surface_mark_dirty(from);
    cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(to);
        cairo_scale(cr, static_cast<double>(w) / kFrameWidth, static_cast<double>(h) / kFrameHeight);
        cairo_set_source_surface(cr, from, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(to);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(to));
    }
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(CairoScaledPaintFullHd)->Arg(50)->Arg(150);

}  // namespace
