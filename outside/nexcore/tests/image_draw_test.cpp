// Drawing surfaces (a picture from a file or a bitmap painted into a rectangle, centred, fitted
// and kept) and the ranking of pixel-format candidates.
#include "nexcore/image_draw.h"
#include "nexcore/pixel_format.h"
#include "nexcore/tdptrlist.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kBack = RGB(192, 192, 192);

/// A memory DC with a white compatible bitmap of `w` x `h`.
struct Canvas {
    CDC dc;
    CBitmap bitmap;
    Canvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    HDC hdc() { return dc.GetSafeHdc(); }
};

/// Writes a 24-bit BMP file whose pixel (x, y) (y from the top) is `colour(x, y)`.
void write_bmp(const fs::path& path, int w, int h, const std::function<COLORREF(int, int)>& colour) {
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> f(54 + static_cast<std::size_t>(stride) * h, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colour(x, h - 1 - y);  // rows bottom-up
            unsigned char* p = &f[54 + static_cast<std::size_t>(y) * stride + 3 * x];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

fs::path temp_dir() {
    fs::path d = fs::temp_directory_path() / ("image_draw_test_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

/// Checks every pixel of `canvas` against `want(x, y)`.
void expect_pixels(Canvas& canvas, int w, int h, const std::function<COLORREF(int, int)>& want, const char* where) {
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF got = canvas.dc.GetPixel(x, y), expected = want(x, y);
            if (got != expected && ++wrong <= 5)
                ADD_FAILURE() << where << ": (" << x << ", " << y << ") is " << std::hex << got << ", expected " << expected;
        }
    EXPECT_EQ(wrong, 0) << where;
}

COLORREF quadrant(int x, int y, int w, int h) {
    return x < w / 2 ? (y < h / 2 ? RGB(255, 0, 0) : RGB(0, 0, 255)) : (y < h / 2 ? RGB(0, 255, 0) : RGB(10, 20, 30));
}

TEST(ImageDraw, BitmapIsCopiedCentredAndScaledDownToFit) {
    // A 4 x 2 DIB section (the kind an off-screen render leaves) with four coloured quadrants.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const COLORREF c = quadrant(x, 1 - y, 4, 2);  // bottom-up rows
            px[y * 4 + x] = std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        }

    TImageDrawDC surface;
    CSize size(-1, -1);
    EXPECT_FALSE(surface.GetImageSize(size));
    ASSERT_TRUE(surface.Bitmap2Dib(section));
    ASSERT_TRUE(surface.GetImageSize(size));
    EXPECT_EQ(size.cx, 4);
    EXPECT_EQ(size.cy, 2);

    {   // Room enough: the picture at its own size, centred in the rectangle (1, 1)-(9, 7).
        Canvas canvas(10, 8);
        surface.InitDC(canvas.hdc(), CRect(1, 1, 9, 7), kBack);
        EXPECT_TRUE(surface.PaintDIB());
        expect_pixels(canvas, 10, 8, [](int x, int y) {
            if (x < 1 || x >= 9 || y < 1 || y >= 7) return RGB(255, 255, 255);
            if (x >= 3 && x < 7 && y >= 3 && y < 5) return quadrant(x - 3, y - 3, 4, 2);
            return kBack;
        }, "centred");
    }
    {   // Too wide: scaled to 2 x 1 inside a 2 x 4 rectangle, proportions kept.
        Canvas canvas(2, 4);
        surface.InitDC(canvas.hdc(), CRect(0, 0, 2, 4), kBack);
        EXPECT_TRUE(surface.Redraw());
        EXPECT_EQ(canvas.dc.GetPixel(0, 0), kBack);
        EXPECT_EQ(canvas.dc.GetPixel(1, 3), kBack);
        EXPECT_NE(canvas.dc.GetPixel(0, 1), kBack);
        EXPECT_NE(canvas.dc.GetPixel(1, 1), kBack);
        EXPECT_EQ(canvas.dc.GetPixel(0, 2), kBack);
    }
    {   // Without a DC nothing is painted.
        Canvas canvas(4, 4);
        surface.InitDC(canvas.hdc(), CRect(0, 0, 4, 4), kBack);
        surface.SetDC(nullptr);
        EXPECT_FALSE(surface.PaintDIB());
        EXPECT_EQ(canvas.dc.GetPixel(1, 1), RGB(255, 255, 255));
    }
    EXPECT_FALSE(surface.Bitmap2Dib(reinterpret_cast<HBITMAP>(&memory))) << "not a bitmap";
    EXPECT_TRUE(surface.GetImageSize(size)) << "a refused bitmap leaves the picture";
    DeleteObject(section);
}

TEST(ImageDraw, FilesArePaintedAndUnreadableOnesLeaveTheBackground) {
    const fs::path dir = temp_dir();
    write_bmp(dir / "q.bmp", 4, 2, [](int x, int y) { return quadrant(x, y, 4, 2); });
    std::ofstream(dir / "broken.png") << "not a png";

    Canvas canvas(6, 4);
    TImageDrawDC surface;
    surface.InitDC(canvas.hdc(), CRect(0, 0, 6, 4), RGB(1, 2, 3));
    EXPECT_TRUE(surface.PaintImage((dir / "q.bmp").string().c_str()));
    expect_pixels(canvas, 6, 4, [](int x, int y) {
        return x >= 1 && x < 5 && y >= 1 && y < 3 ? quadrant(x - 1, y - 1, 4, 2) : RGB(1, 2, 3);
    }, "file");

    for (const char* bad : {"missing.bmp", "broken.png", "no_extension"}) {
        SCOPED_TRACE(bad);
        surface.SetBackColor(RGB(9, 8, 7));
        EXPECT_FALSE(surface.PaintImage((dir / bad).string().c_str()));
        CSize size;
        EXPECT_FALSE(surface.GetImageSize(size));
        expect_pixels(canvas, 6, 4, [](int, int) { return RGB(9, 8, 7); }, bad);
    }
    fs::remove_all(dir);
}

TEST(ImageDraw, ExtendedSurfaceFitsTheImageUpAndDown) {
    const fs::path dir = temp_dir();
    write_bmp(dir / "wide.bmp", 2, 1, [](int x, int) { return x ? RGB(0, 200, 0) : RGB(200, 0, 0); });
    Canvas canvas(8, 8);
    TImageDrawDCEx cell;
    cell.SetBackColor(kBack);
    ASSERT_TRUE(cell.DrawImage(canvas.hdc(), CRect(0, 0, 8, 8), (dir / "wide.bmp").string().c_str()));
    // 2 x 1 grows to 8 x 4, centred: rows 2 to 5.
    expect_pixels(canvas, 8, 8, [](int x, int y) {
        if (y < 2 || y >= 6) return kBack;
        return x < 4 ? RGB(200, 0, 0) : RGB(0, 200, 0);
    }, "fitted");
    EXPECT_STREQ(cell.GetFileName(), (dir / "wide.bmp").string().c_str());
    // The same name again paints the kept picture, even once the file is gone.
    fs::remove(dir / "wide.bmp");
    EXPECT_TRUE(cell.DrawImage(canvas.hdc(), CRect(0, 0, 8, 8), (dir / "wide.bmp").string().c_str()));
    EXPECT_FALSE(cell.DrawImage(canvas.hdc(), CRect(0, 0, 8, 8), (dir / "other.bmp").string().c_str()));
    EXPECT_EQ(canvas.dc.GetPixel(1, 3), kBack);
    fs::remove_all(dir);
}

TEST(PixelFormatMask, DeeperDepthThenLargerAccumulationRankFirst) {
    TDPtrList<CPixelFormatMask> list(1);
    // index, colour, accumulation, depth, stencil
    list.Append(new CPixelFormatMask(1, 24, 0, 16, 0));
    list.Append(new CPixelFormatMask(2, 32, 64, 16, 8));
    list.Append(new CPixelFormatMask(3, 24, 0, 24, 0));
    list.Append(new CPixelFormatMask(4, 32, 64, 24, 0));
    list.Append(new CPixelFormatMask(5, 32, 64, 24, 8));
    list.Append(new CPixelFormatMask(6, 24, 64, 24, 8));
    list.Append(new CPixelFormatMask(7, 32, 64, 24, 8));
    list.QuickSort(&CPixelFormatMask::ComparePixelMask);
    std::vector<int> order;
    for (int i = 0; i < list.Length(); ++i) order.push_back(list[i]->m_nIndex);
    EXPECT_EQ(order, (std::vector<int>{5, 7, 6, 4, 3, 2, 1}));
    CPixelFormatMask a(1, 32, 64, 24, 8), b(1, 32, 64, 24, 8);
    EXPECT_EQ(CPixelFormatMask::ComparePixelMask(&a, &b), 0);
    EXPECT_EQ(VskExport::IsWindowsNT(), 1);
}

}  // namespace

// A JPEG larger than its rectangle is decoded reduced (160 x 96 in 20 x 12: an eighth) yet reports
// its own size and lands where the whole picture would; a larger rectangle reads it again at the
// reduction it needs (a half for 80 x 48), and keeps the small one when the file has gone.
TEST(ImageDraw, LargeJpegsAreDecodedReducedForTheirRectangle) {
    const fs::path dir = temp_dir();
    const fs::path jpg = dir / "q.jpg";
    const std::string make = "/usr/bin/python3 -c \"from PIL import Image\nim = Image.new('RGB', (160, 96))\n"
                             "for x0, y0, c in ((0, 0, (255, 0, 0)), (80, 0, (0, 255, 0)), (0, 48, (0, 0, 255)), "
                             "(80, 48, (10, 20, 30))): im.paste(c, (x0, y0, x0 + 80, y0 + 48))\n"
                             "im.save('" + jpg.string() + "', quality=95)\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 12 && std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 12;
    };
    struct Case {
        const char* name;
        int w, h;        // the rectangle, at (0, 0)
        int kept_w;      // the width decoded
    } cases[] = {{"an eighth", 20, 12, 20}, {"a half", 80, 48, 80}, {"whole, grown", 200, 120, 160}};
    TImageDrawDCEx cell;
    cell.SetBackColor(kBack);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(c.w, c.h);
        ASSERT_TRUE(cell.DrawImage(canvas.hdc(), CRect(0, 0, c.w, c.h), jpg.string().c_str()));
        CSize size;
        ASSERT_TRUE(cell.GetImageSize(size));
        EXPECT_EQ(size.cx, 160);
        EXPECT_EQ(size.cy, 96);
        EXPECT_EQ(cell.GetDibHeader().biWidth, c.kept_w);
        // The quadrants fill the rectangle (the same proportions as the picture).
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                if (std::abs(2 * x + 1 - c.w) <= 2 || std::abs(2 * y + 1 - c.h) <= 2) continue;   // seams blur
                const COLORREF got = canvas.dc.GetPixel(x, y), want = quadrant(x, y, c.w, c.h);
                if (!near(got, want)) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << got << ", expected " << want;
                    return;
                }
            }
    }
    // A whole picture serves a smaller rectangle as it is.
    Canvas small(20, 12);
    ASSERT_TRUE(cell.DrawImage(small.hdc(), CRect(0, 0, 20, 12), jpg.string().c_str()));
    EXPECT_EQ(cell.GetDibHeader().biWidth, 160);
    // Small in a new cell, then large with the file gone: the small picture is kept and painted.
    TImageDrawDCEx other;
    ASSERT_TRUE(other.DrawImage(small.hdc(), CRect(0, 0, 20, 12), jpg.string().c_str()));
    EXPECT_EQ(other.GetDibHeader().biWidth, 20);
    fs::remove(jpg);
    Canvas large(80, 48);
    EXPECT_TRUE(other.DrawImage(large.hdc(), CRect(0, 0, 80, 48), jpg.string().c_str()));
    EXPECT_EQ(other.GetDibHeader().biWidth, 20);
    EXPECT_TRUE(near(large.dc.GetPixel(10, 10), RGB(255, 0, 0)));
    fs::remove_all(dir);
}
