// Offscreen OpenGL through WGL: the pixel format table, a depth- and stencil-tested scene read back
// from a window's picture (through the GDI and a dialog snapshot) and from a bitmap context,
// contexts kept apart, and bad handles refused.
#include "platform/gl/wgl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 64, kHeight = 48;

// The scene, in window pixels with the origin at the bottom-left (glOrtho over the window).
struct Point2 {
    double x, y;
};
constexpr Point2 kFirst[3] = {{6, 6}, {58, 10}, {30, 44}};    // red, depth 0.5, writes stencil 1
constexpr Point2 kSecond[3] = {{2, 24}, {62, 24}, {32, 47}};  // blue, only where the stencil is 1
constexpr double kBehind[4] = {36, 2, 62, 30};                // green rectangle behind the first
constexpr COLORREF kClear = RGB(51, 102, 153), kRedish = RGB(200, 30, 40), kBlueish = RGB(30, 40, 220),
                   kGreenish = RGB(20, 180, 60);

void colour(COLORREF c) { glColor3ub(GetRValue(c), GetGValue(c), GetBValue(c)); }

/// Draws the scene into the current context, whose buffer is kWidth x kHeight.
void draw_scene() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // glOrtho with near -1 and far 1 maps z to depth (1 - z) / 2, so the blue triangle at z 0.5
    // lands at depth 0.25, the red one at z 0 at 0.5, and the green rectangle at z -0.5 at 0.75.
    glOrtho(0, kWidth, 0, kHeight, -1, 1);  // z = +0.5 is nearer than z = -0.5
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The same channels as kClear (51, 102, 153) written as fractions of 255, so an 8-bit buffer
    // reads back exactly kClear.
    glClearColor(51 / 255.f, 102 / 255.f, 153 / 255.f, 1.f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_STENCIL_TEST);

    // The red triangle is drawn first into a buffer cleared to depth 1.0, so every red fragment
    // passes and GL_REPLACE writes the reference 1 into the stencil wherever red lands.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    colour(kRedish);
    glBegin(GL_TRIANGLES);
    for (const Point2& p : kFirst) glVertex3d(p.x, p.y, 0.0);
    glEnd();

    // Green keeps the stencil untouched, so stencil 1 still marks only red coverage. Where green
    // overlaps red, depth 0.75 fails GL_LESS against 0.5, so green shows only outside the red
    // triangle.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    colour(kGreenish);
    glBegin(GL_QUADS);
    glVertex3d(kBehind[0], kBehind[1], -0.5);
    glVertex3d(kBehind[2], kBehind[1], -0.5);
    glVertex3d(kBehind[2], kBehind[3], -0.5);
    glVertex3d(kBehind[0], kBehind[3], -0.5);
    glEnd();

    // Blue (depth 0.25) passes depth over red but is let through only where the stencil is 1. It
    // therefore appears only in the overlap of the two triangles, which is the case expected()
    // returns as kBlueish.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    colour(kBlueish);
    glBegin(GL_TRIANGLES);
    for (const Point2& p : kSecond) glVertex3d(p.x, p.y, 0.5);
    glEnd();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
}

/// Signed distance of `p` from the edge a -> b (positive on the left).
double side(Point2 a, Point2 b, Point2 p) {
    // The cross product of the edge and a -> p, divided by the edge length. Example: a = (2, 24),
    // b = (62, 24), p = (32, 30) gives (60 * 6 - 0) / 60 = 6, so p is 6 pixels to the left.
    const double dx = b.x - a.x, dy = b.y - a.y;
    return (dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

/// Whether `p` is inside triangle `t` (counter-clockwise), and its distance from the nearest edge.
bool in_triangle(const Point2 (&t)[3], Point2 p, double& margin) {
    // Both triangles are listed counter-clockwise, so a point is inside exactly when it is
    // strictly left of all three edges.
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const double d = side(t[i], t[(i + 1) % 3], p);
        inside = inside && d > 0;
        // The margin is the distance to the line through each edge, whether or not p is inside.
        // The caller shares one margin across all shapes, so this can only lower it.
        margin = std::min(margin, std::abs(d));
    }
    return inside;
}

/// The colour the scene has at picture pixel (x, row) counted from the top, or CLR_INVALID for a
/// pixel centre closer than 3 pixels to an edge of any shape (left out: edge rules decide those).
COLORREF expected(int x, int row) {
    // Converts a top-down picture row to GL's bottom-up y at the pixel centre. Example: row 0
    // gives y = 47.5 and row 47 gives y = 0.5.
    const Point2 p{x + 0.5, kHeight - row - 0.5};
    double margin = 1e9;
    const bool first = in_triangle(kFirst, p, margin);
    const bool second = in_triangle(kSecond, p, margin);
    const bool behind = p.x > kBehind[0] && p.x < kBehind[2] && p.y > kBehind[1] && p.y < kBehind[3];
    // A rectangle side counts towards the margin only for points within 3 pixels of the span it
    // covers, so far-away points are not rejected by the side's extension.
    for (double e : {p.x - kBehind[0], p.x - kBehind[2]})
        if (p.y > kBehind[1] - 3 && p.y < kBehind[3] + 3) margin = std::min(margin, std::abs(e));
    for (double e : {p.y - kBehind[1], p.y - kBehind[3]})
        if (p.x > kBehind[0] - 3 && p.x < kBehind[2] + 3) margin = std::min(margin, std::abs(e));
    // Pixels whose centre is within 3 of any edge are skipped, because rasterisation rules decide
    // their colour.
    if (margin < 3) return CLR_INVALID;
    // This order mirrors draw_scene: blue needs the red stencil, red hides green, and green shows
    // only where red is absent.
    if (first) return second ? kBlueish : kRedish;
    return behind ? kGreenish : kClear;
}

/// Compares `read(x, row)` against the scene at every sampled pixel; counts samples of each colour.
template <class Read>
void expect_scene(Read read, const char* where) {
    // Indexed by expected colour: 0 kClear, 1 kRedish, 2 kBlueish, 3 kGreenish.
    int samples[4] = {};
    int wrong = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF want = expected(x, row);
            if (want == CLR_INVALID) continue;
            const COLORREF got = read(x, row);
            // Every mismatch is counted, but only the first five are reported, to keep the output
            // short.
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << where << ": pixel (" << x << ", " << row << ") is " << std::hex << got
                              << ", expected " << want;
            samples[want == kClear ? 0 : want == kRedish ? 1 : want == kBlueish ? 2 : 3]++;
        }
    EXPECT_EQ(wrong, 0) << where;
    // Each of the four colours must be checked at more than 10 pixels, so a scene where a shape
    // never appears cannot pass.
    for (int n : samples) EXPECT_GT(n, 10) << where << ": every part of the scene is sampled";
}

// Builds an RGBA request with the given bit counts. PFD_SUPPORT_OPENGL is always added to the
// caller's flags.
PIXELFORMATDESCRIPTOR request(DWORD flags, BYTE colour_bits, BYTE depth, BYTE stencil, BYTE accum = 0) {
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = flags | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = colour_bits;
    pfd.cDepthBits = depth;
    pfd.cStencilBits = stencil;
    pfd.cAccumBits = accum;
    return pfd;
}

/// A top-level window of the given client size.
struct Window {
    CWnd wnd;
    explicit Window(int w = kWidth, int h = kHeight) {
        EXPECT_TRUE(wnd.CreateEx(0, L"GlView", L"", WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0));
        // Pumping here lets the window's own first paint happen now, so it cannot overwrite a
        // frame swapped in later.
        ui::pump_messages();  // its first paint, before any frame is shown
    }
    // Destroys the window when the test's Window goes out of scope.
    ~Window() { wnd.DestroyWindow(); }
};

/// A memory DC with a 32-bit DIB section selected.
struct BitmapTarget {
    CDC dc;
    HBITMAP section = nullptr;
    void* bits = nullptr;
    // Creates a memory DC and selects a w x h DIB section into it, so GDI and GL both draw into
    // the memory that `bits` points to.
    BitmapTarget(int w = kWidth, int h = kHeight, int bit_count = 32) {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;  // bottom-up, as GL's rows
        info.bmiHeader.biPlanes = 1;
        // 32 by default; the bad-handle test asks for 24 to get a DIB that a bitmap context
        // refuses.
        info.bmiHeader.biBitCount = static_cast<WORD>(bit_count);
        info.bmiHeader.biCompression = BI_RGB;
        section = CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(section, nullptr);
        // The section is selected into the DC, so GetPixel on hdc() reads the same memory as
        // `bits`.
        SelectObject(dc.GetSafeHdc(), section);
    }
    HDC hdc() { return dc.GetSafeHdc(); }
};

/// Sets the closest format to `pfd` on `dc` and makes a context for it.
HGLRC context_for(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) {
    // Failures are EXPECTs, not ASSERTs, so the caller still gets a possibly null handle and its
    // own asserts stop the test. The caller owns the returned context and must delete it with
    // wglDeleteContext.
    const int index = ChoosePixelFormat(dc, &pfd);
    EXPECT_GT(index, 0);
    // A window takes a format only once (checked below), so this must be the first SetPixelFormat
    // on the DC's window.
    EXPECT_TRUE(SetPixelFormat(dc, index, &pfd));
    HGLRC rc = wglCreateContext(dc);
    EXPECT_NE(rc, nullptr);
    return rc;
}

// Walks every format index from 1 to the count. For each, it checks the flags and puts the format
// on a fresh 8x8 DC of its kind, so that a live context reports the same bit counts. It then
// checks that the expected set of combinations is offered.
TEST(PixelFormats, EachFormatHasTheBitsItDescribes) {
    Window probe_window;
    CClientDC probe(&probe_window.wnd);
    // With a null descriptor, DescribePixelFormat only returns the number of formats.
    const int count = DescribePixelFormat(probe.GetSafeHdc(), 1, 0, nullptr);
    ASSERT_GT(count, 0);
    struct Bits {
        int colour, depth, stencil, accum;
        bool window;
        // Lexicographic order over all five fields, so std::set keeps one entry per distinct
        // combination.
        bool operator<(const Bits& o) const {
            return std::tie(colour, depth, stencil, accum, window) < std::tie(o.colour, o.depth, o.stencil, o.accum, o.window);
        }
    };
    std::set<Bits> seen;
    for (int index = 1; index <= count; ++index) {
        SCOPED_TRACE("format " + std::to_string(index));
        PIXELFORMATDESCRIPTOR pfd;
        // Every valid index returns the same format count.
        ASSERT_EQ(DescribePixelFormat(probe.GetSafeHdc(), index, sizeof pfd, &pfd), count);
        EXPECT_EQ(pfd.dwFlags & (PFD_GENERIC_FORMAT | PFD_SUPPORT_OPENGL), PFD_GENERIC_FORMAT | PFD_SUPPORT_OPENGL);
        const bool window = pfd.dwFlags & PFD_DRAW_TO_WINDOW;
        // Window formats are double-buffered and bitmap formats are not; every format draws to
        // exactly one of the two.
        EXPECT_EQ(bool(pfd.dwFlags & PFD_DOUBLEBUFFER), window);
        EXPECT_EQ(bool(pfd.dwFlags & PFD_DRAW_TO_BITMAP), !window);
        seen.insert({pfd.cColorBits, pfd.cDepthBits, pfd.cStencilBits, pfd.cAccumBits, window});

        // A context of the format, on a DC of its kind, reports the same bits.
        std::unique_ptr<Window> w;
        // Declared after the window, so it is destroyed first and the client DC is released before
        // the window is destroyed at the end of each iteration.
        std::unique_ptr<CClientDC> wdc;
        std::unique_ptr<BitmapTarget> bitmap;
        HDC dc = nullptr;
        if (window) {
            w = std::make_unique<Window>(8, 8);
            wdc = std::make_unique<CClientDC>(&w->wnd);
            dc = wdc->GetSafeHdc();
        } else {
            bitmap = std::make_unique<BitmapTarget>(8, 8);
            dc = bitmap->hdc();
        }
        // A fresh target is made on every iteration because each window or DC can take a format
        // only once.
        ASSERT_TRUE(SetPixelFormat(dc, index, &pfd));
        EXPECT_EQ(GetPixelFormat(dc), index);
        HGLRC rc = wglCreateContext(dc);
        ASSERT_NE(rc, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, rc));
        GLint r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0, ar = 0, ag = 0, ab = 0, aa = 0;
        glGetIntegerv(GL_RED_BITS, &r);
        glGetIntegerv(GL_GREEN_BITS, &g);
        glGetIntegerv(GL_BLUE_BITS, &b);
        glGetIntegerv(GL_ALPHA_BITS, &a);
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        glGetIntegerv(GL_ACCUM_RED_BITS, &ar);
        glGetIntegerv(GL_ACCUM_GREEN_BITS, &ag);
        glGetIntegerv(GL_ACCUM_BLUE_BITS, &ab);
        glGetIntegerv(GL_ACCUM_ALPHA_BITS, &aa);
        // Colour bits include alpha. For example, 8 + 8 + 8 + 8 gives 32, and 8 + 8 + 8 + 0 gives
        // 24.
        EXPECT_EQ(r + g + b + a, pfd.cColorBits);
        EXPECT_EQ(a, pfd.cAlphaBits);
        EXPECT_EQ(depth, pfd.cDepthBits);
        EXPECT_EQ(stencil, pfd.cStencilBits);
        EXPECT_EQ(ar + ag + ab + aa, pfd.cAccumBits);
        EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
        EXPECT_TRUE(wglDeleteContext(rc));
    }
    // What OSMesa offers: 24- and 32-bit colour for windows, 32-bit (a DIB's layout) for bitmaps;
    // depth 16 or 24 (asking for 32 gives 24); stencil 0 or 8; accumulation 0 or 64.
    for (bool window : {true, false})
        for (int colour : {24, 32})
            for (auto [depth, stencil] : {std::pair{16, 0}, {24, 0}, {24, 8}})
                for (int accum : {0, 64}) {
                    // Bitmaps offer only 32-bit colour. That leaves 12 window combinations and 6
                    // bitmap combinations, and each must appear in the table.
                    if (!window && colour == 24) continue;
                    EXPECT_TRUE(seen.contains({colour, depth, stencil, accum, window}))
                        << colour << " " << depth << " " << stencil << " " << accum << " " << window;
                }
}

TEST(PixelFormats, ChooseMeetsTheRequestAndIndexesAreChecked) {
    // Both a window DC and a bitmap DC are kept, because each case is chosen against the kind of
    // DC it names.
    Window w;
    CClientDC dc(&w.wnd);
    BitmapTarget bitmap;
    struct Case {
        const char* name;
        bool window;
        PIXELFORMATDESCRIPTOR ask;
        bool found;
        int colour, depth, stencil;  // exact bits of the closest format, when found
    };
    const Case cases[] = {
        {"window 32/24/8", true, request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8), true, 32, 24, 8},
        {"window 24/16/0", true, request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 24, 16, 0), true, 24, 16, 0},
        {"window 16/0/0 rounds up", true, request(PFD_DRAW_TO_WINDOW, 16, 0, 0), true, 24, 16, 0},
        {"bitmap 24/24/8", false, request(PFD_DRAW_TO_BITMAP, 24, 24, 8), true, 32, 24, 8},
        {"bitmap asked on a window", true, request(PFD_DRAW_TO_BITMAP, 32, 24, 8), false, 0, 0, 0},
        {"window asked on a bitmap", false, request(PFD_DRAW_TO_WINDOW, 32, 24, 8), false, 0, 0, 0},
        {"window 32/32/8 with 64 accumulation gets the deepest", true,
         request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 32, 8, 64), true, 32, 24, 8},
        {"bitmap 24/32/0 gets the deepest", false, request(PFD_DRAW_TO_BITMAP, 24, 32, 0), true, 32, 24, 0},
        {"more stencil than any", true, request(PFD_DRAW_TO_WINDOW, 32, 24, 16), false, 0, 0, 0},
        {"more accumulation than any", true, request(PFD_DRAW_TO_WINDOW, 32, 24, 8, 128), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC h = c.window ? dc.GetSafeHdc() : bitmap.hdc();
        const int index = ChoosePixelFormat(h, &c.ask);
        // Cases marked not found must make ChoosePixelFormat return 0, the invalid index.
        if (!c.found) {
            EXPECT_EQ(index, 0);
            continue;
        }
        ASSERT_GT(index, 0);
        PIXELFORMATDESCRIPTOR got;
        DescribePixelFormat(h, index, sizeof got, &got);
        EXPECT_EQ(got.cColorBits, c.colour);
        EXPECT_EQ(got.cDepthBits, c.depth);
        EXPECT_EQ(got.cStencilBits, c.stencil);
        // Only a lower bound is checked for accumulation, because the chosen format may carry more
        // than was asked.
        EXPECT_GE(got.cAccumBits, c.ask.cAccumBits);
    }

    const int count = DescribePixelFormat(dc.GetSafeHdc(), 1, 0, nullptr);
    PIXELFORMATDESCRIPTOR pfd;
    // Index 0, a negative index and one past the last are all rejected. Describe sets
    // ERROR_INVALID_PARAMETER, and Set fails too.
    for (int bad : {0, -1, count + 1}) {
        SetLastError(0);
        EXPECT_EQ(DescribePixelFormat(dc.GetSafeHdc(), bad, sizeof pfd, &pfd), 0) << bad;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_FALSE(SetPixelFormat(dc.GetSafeHdc(), bad, &pfd)) << bad;
    }
    // The format belongs to the window: a second DC of it sees it, and it is set only once.
    const PIXELFORMATDESCRIPTOR ask = request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8);
    const int index = ChoosePixelFormat(dc.GetSafeHdc(), &ask);
    // A window that has never had a format reports index 0.
    EXPECT_EQ(GetPixelFormat(dc.GetSafeHdc()), 0);
    EXPECT_TRUE(SetPixelFormat(dc.GetSafeHdc(), index, &ask));
    CClientDC again(&w.wnd);
    EXPECT_EQ(GetPixelFormat(again.GetSafeHdc()), index);
    SetLastError(0);
    // A second set fails even with the same index, because the format is held by the window and
    // not by the DC.
    EXPECT_FALSE(SetPixelFormat(again.GetSafeHdc(), index, &ask));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    // A window format does not go on a bitmap DC.
    EXPECT_FALSE(SetPixelFormat(bitmap.hdc(), index, &ask));
}

TEST(Readback, SceneInAWindowPictureAndInABitmapContext) {
    Window w;
    CClientDC dc(&w.wnd);
    RECT client{};
    w.wnd.GetClientRect(&client);
    ASSERT_EQ(client.right - client.left, kWidth);
    ASSERT_EQ(client.bottom - client.top, kHeight);
    // The window is 64x48, as asserted above, so draw_scene's fixed viewport covers exactly its
    // client area.
    HGLRC rc = context_for(dc.GetSafeHdc(), request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8));
    ASSERT_TRUE(wglMakeCurrent(dc.GetSafeHdc(), rc));
    draw_scene();
    // Nothing shows before the swap.
    EXPECT_NE(dc.GetPixel(1, 1), kClear);
    ASSERT_TRUE(SwapBuffers(dc.GetSafeHdc()));
    // GDI rows count from the top, which is the convention expect_scene and expected() use, so
    // GetPixel is passed through unchanged.
    expect_scene([&](int x, int row) { return dc.GetPixel(x, row); }, "window");
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(rc));

    // The same scene drawn straight into a DIB section's bits.
    BitmapTarget bitmap;
    HGLRC brc = context_for(bitmap.hdc(), request(PFD_DRAW_TO_BITMAP, 32, 24, 8));
    ASSERT_TRUE(wglMakeCurrent(bitmap.hdc(), brc));
    draw_scene();
    // A single-buffered bitmap context still accepts SwapBuffers.
    EXPECT_TRUE(SwapBuffers(bitmap.hdc()));
    const auto* bits = static_cast<const unsigned char*>(bitmap.bits);
    int different = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            // The DIB is bottom-up with 4 bytes per pixel and no row padding at this width.
            // Example: row 0, x 3 is at ((47 * 64) + 3) * 4 = 12044.
            const unsigned char* p = bits + ((kHeight - 1 - row) * kWidth + x) * 4;  // bottom-up B, G, R, A
            const COLORREF from_bits = RGB(p[2], p[1], p[0]);
            // Each pixel is compared twice: against the window's picture from the first half, and
            // against GDI's own read of the bitmap DC. Both must agree with the raw bytes.
            different += from_bits != dc.GetPixel(x, row);
            different += ::GetPixel(bitmap.hdc(), x, row) != from_bits;
        }
    EXPECT_EQ(different, 0);
    expect_scene([&](int x, int row) { return ::GetPixel(bitmap.hdc(), x, row); }, "bitmap");
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(brc));
}

TEST(Readback, AResizedWindowGetsABufferOfItsNewSizeAtTheNextMakeCurrent) {
    Window w;
    CClientDC dc(&w.wnd);
    HGLRC rc = context_for(dc.GetSafeHdc(), request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 24, 16, 0));
    ASSERT_TRUE(wglMakeCurrent(dc.GetSafeHdc(), rc));
    // After the resize, the buffer is rebuilt only when the context is made current again, on a DC
    // taken after the resize.
    w.wnd.MoveWindow(0, 0, 20, 10);
    ui::pump_messages();
    CClientDC resized(&w.wnd);
    ASSERT_TRUE(wglMakeCurrent(resized.GetSafeHdc(), rc));
    glViewport(0, 0, 20, 10);
    glClearColor(1.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SwapBuffers(resized.GetSafeHdc()));
    // The four corners and the centre of the 20x10 area must all be magenta, which shows the new
    // buffer covers the whole new client size.
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 9}, {19, 9}, {10, 5}})
        EXPECT_EQ(resized.GetPixel(x, y), RGB(255, 0, 255)) << x << "," << y;
    // Cleanup here is not checked.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
}

TEST(Contexts, TwoWindowsKeepTheirOwnStateAndTheCurrentPairIsRestored) {
    Window one, two;
    CClientDC dc1(&one.wnd), dc2(&two.wnd);
    const PIXELFORMATDESCRIPTOR ask = request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8);
    HGLRC rc1 = context_for(dc1.GetSafeHdc(), ask), rc2 = context_for(dc2.GetSafeHdc(), ask);
    ASSERT_TRUE(wglMakeCurrent(dc1.GetSafeHdc(), rc1));
    glClearColor(1.f, 0.f, 0.f, 1.f);
    // Depth testing is enabled only in rc1, so glIsEnabled below tells which context's state is
    // current.
    glEnable(GL_DEPTH_TEST);
    ASSERT_TRUE(wglMakeCurrent(dc2.GetSafeHdc(), rc2));
    glClearColor(0.f, 0.f, 1.f, 1.f);
    // Two rounds switch back and forth, so each context keeps its state across being made current
    // again.
    for (int round = 0; round < 2; ++round) {
        for (auto [dc, rc, want, depth] :
             {std::tuple{&dc1, rc1, RGB(255, 0, 0), true}, {&dc2, rc2, RGB(0, 0, 255), false}}) {
            ASSERT_TRUE(wglMakeCurrent(dc->GetSafeHdc(), rc));
            EXPECT_EQ(wglGetCurrentContext(), rc);
            EXPECT_EQ(wglGetCurrentDC(), dc->GetSafeHdc());
            EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), depth);
            glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_TRUE(SwapBuffers(dc->GetSafeHdc()));
            // The centre pixel shows the context's own clear colour: red for rc1, blue for rc2.
            EXPECT_EQ(dc->GetPixel(kWidth / 2, kHeight / 2), want);
        }
    }
    // A caller that borrows the thread saves the current pair and puts it back exactly.
    ASSERT_TRUE(wglMakeCurrent(dc1.GetSafeHdc(), rc1));
    const HGLRC saved_rc = wglGetCurrentContext();
    const HDC saved_dc = wglGetCurrentDC();
    ASSERT_TRUE(wglMakeCurrent(dc2.GetSafeHdc(), rc2));
    EXPECT_TRUE(wglMakeCurrent(saved_dc, saved_rc));
    EXPECT_EQ(wglGetCurrentContext(), rc1);
    EXPECT_EQ(wglGetCurrentDC(), dc1.GetSafeHdc());
    // The clear colour read back after the restore must be rc1's red, which shows its state and
    // not just its handle is current.
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.f);
    EXPECT_EQ(clear[2], 0.f);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_TRUE(wglDeleteContext(rc1));
    EXPECT_TRUE(wglDeleteContext(rc2));
}

TEST(Contexts, BadHandlesAndSizesFailWithTheirError) {
    Window w;
    CClientDC dc(&w.wnd);
    Window unformatted;
    CClientDC bare(&unformatted.wnd);
    Window empty;
    CClientDC empty_dc(&empty.wnd);
    const PIXELFORMATDESCRIPTOR ask = request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8);
    HGLRC rc = context_for(dc.GetSafeHdc(), ask);
    // The context is made on `empty`'s DC, which gives that window a format, and is then deleted
    // at once to get a dead handle.
    HGLRC deleted = context_for(empty_dc.GetSafeHdc(), ask);
    ASSERT_TRUE(wglDeleteContext(deleted));
    // Created while the window still has a size. The window is shrunk to zero only after this.
    HGLRC for_empty = wglCreateContext(empty_dc.GetSafeHdc());
    ASSERT_NE(for_empty, nullptr);
    empty.wnd.MoveWindow(0, 0, 0, 0);
    RECT client{};
    empty.wnd.GetClientRect(&client);
    ASSERT_EQ(client.right - client.left, 0);
    int foreign_object = 0;
    // Both handles point at a local int, so they name no context or DC the library made.
    const HGLRC foreign = reinterpret_cast<HGLRC>(&foreign_object);
    const HDC foreign_dc = reinterpret_cast<HDC>(&foreign_object);
    BitmapTarget bitmap24(kWidth, kHeight, 24);

    struct Case {
        const char* name;
        std::function<bool()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"context for a DC without a format", [&] { return wglCreateContext(bare.GetSafeHdc()) != nullptr; },
         ERROR_INVALID_PIXEL_FORMAT},
        {"context for a foreign DC", [&] { return wglCreateContext(foreign_dc) != nullptr; }, ERROR_INVALID_HANDLE},
        {"context for a null DC", [&] { return wglCreateContext(nullptr) != nullptr; }, ERROR_INVALID_HANDLE},
        {"deleted context", [&] { return wglMakeCurrent(dc.GetSafeHdc(), deleted) != FALSE; }, ERROR_INVALID_HANDLE},
        {"foreign context", [&] { return wglMakeCurrent(dc.GetSafeHdc(), foreign) != FALSE; }, ERROR_INVALID_HANDLE},
        {"deleting a deleted context", [&] { return wglDeleteContext(deleted) != FALSE; }, ERROR_INVALID_HANDLE},
        {"context on a DC of another format", [&] { return wglMakeCurrent(bare.GetSafeHdc(), rc) != FALSE; },
         ERROR_INVALID_PIXEL_FORMAT},
        {"zero-sized window", [&] { return wglMakeCurrent(empty_dc.GetSafeHdc(), for_empty) != FALSE; },
         ERROR_INVALID_PARAMETER},
        {"swap on a window without a format", [&] { return SwapBuffers(bare.GetSafeHdc()) != FALSE; },
         ERROR_INVALID_PIXEL_FORMAT},
        {"swap with no frame drawn", [&] { return SwapBuffers(dc.GetSafeHdc()) != FALSE; }, ERROR_INVALID_HANDLE},
        {"describe on a foreign DC", [&] { return DescribePixelFormat(foreign_dc, 1, 0, nullptr) != 0; },
         ERROR_INVALID_HANDLE},
        {"choose with no request", [&] { return ChoosePixelFormat(dc.GetSafeHdc(), nullptr) != 0; },
         ERROR_INVALID_PARAMETER},
    };
    // Each case must fail, set exactly its error, and leave no context current.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << "a failed call leaves nothing current";
    }
    // A bitmap context draws only into a 32-bit DIB section.
    const PIXELFORMATDESCRIPTOR bits = request(PFD_DRAW_TO_BITMAP, 32, 24, 8);
    // The format and context are accepted on a 24-bit DIB, but making the context current there
    // fails with ERROR_INVALID_PARAMETER.
    HGLRC brc = context_for(bitmap24.hdc(), bits);
    SetLastError(0);
    EXPECT_FALSE(wglMakeCurrent(bitmap24.hdc(), brc));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(wglDeleteContext(brc));
    EXPECT_TRUE(wglDeleteContext(rc));
    EXPECT_TRUE(wglDeleteContext(for_empty));
}

// Contexts come and go at the same addresses; a deleted context's handle must stay dead even
// when a new context takes its memory.
TEST(Contexts, DeletedHandlesStayDeadWhileNewContextsComeAndGo) {
    Window w;
    CClientDC dc(&w.wnd);
    // This context stays alive for the whole loop while the others are made and deleted, and it is
    // deleted only at the end.
    HGLRC first = context_for(dc.GetSafeHdc(), request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8));
    std::vector<HGLRC> dead;
    for (int i = 0; i < 16; ++i) {
        HGLRC rc = wglCreateContext(dc.GetSafeHdc());
        ASSERT_NE(rc, nullptr);
        // Every handle deleted in an earlier round is checked again after each new creation, which
        // adds up to 120 checks over 16 rounds.
        for (HGLRC old : dead) {
            EXPECT_NE(rc, old) << "a new context reuses a deleted handle";
            SetLastError(0);
            EXPECT_FALSE(wglMakeCurrent(dc.GetSafeHdc(), old));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        }
        ASSERT_TRUE(wglMakeCurrent(dc.GetSafeHdc(), rc));
        EXPECT_EQ(wglGetCurrentContext(), rc);
        // The context is deleted while it is current, and afterwards nothing is current.
        ASSERT_TRUE(wglDeleteContext(rc));
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        dead.push_back(rc);
    }
    EXPECT_TRUE(wglDeleteContext(first));
}

// A dialog whose control draws the scene with OpenGL when it paints, written out by the driver's
// snapshot and read back with Pillow.
constexpr UINT kGlDialog = 9200;

class GlView : public CWnd {
public:
    // Created on the first paint and owned by the view. The destructor deletes it if it was made.
    HGLRC rc = nullptr;
    ~GlView() override {
        if (rc) wglDeleteContext(rc);
    }
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        // On the first paint the window has no format, so the format is set and the context made
        // only then. Later paints reuse them.
        if (!GetPixelFormat(dc.GetSafeHdc())) {
            const PIXELFORMATDESCRIPTOR ask = request(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32, 24, 8);
            SetPixelFormat(dc.GetSafeHdc(), ChoosePixelFormat(dc.GetSafeHdc(), &ask), &ask);
            rc = wglCreateContext(dc.GetSafeHdc());
        }
        // The thread's current pair is saved and restored afterwards, so a paint that arrives
        // while a caller has its own context current leaves that caller unchanged.
        const HGLRC saved_rc = wglGetCurrentContext();
        const HDC saved_dc = wglGetCurrentDC();
        // If the context cannot be made current, for example because it was never created, nothing
        // is drawn or swapped.
        if (wglMakeCurrent(dc.GetSafeHdc(), rc)) {
            draw_scene();
            SwapBuffers(dc.GetSafeHdc());
        }
        wglMakeCurrent(saved_dc, saved_rc);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GlView, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class GlDialog : public CDialog {
public:
    GlDialog() : CDialog(kGlDialog) {}
    GlView view;
    // Subclassing control 300 sends its paints to GlView::OnPaint. It is then moved to (4, 4) and
    // sized kWidth x kHeight, the size the snapshot test asserts.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        view.SubclassDlgItem(300, this);
        view.MoveWindow(4, 4, kWidth, kHeight);
        return TRUE;
    }
};

ui::ResourceModule& gl_resources() {
    // Built once on first call and never freed. The module holds dialog kGlDialog with a custom
    // control 300 of window class GlView and a Cancel button.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("wgl_test");
        ui::DialogTemplate t;
        t.id = kGlDialog;
        t.caption = L"三维视图";
        ui::ControlTemplate view;
        view.id = 300;
        view.kind = ui::ControlKind::Custom;
        view.class_name = L"GlView";
        t.controls.push_back(view);
        ui::ControlTemplate cancel;
        cancel.id = IDCANCEL;
        cancel.kind = ui::ControlKind::Button;
        cancel.text = L"取消";
        t.controls.push_back(cancel);
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

std::string python(const std::string& script) {
    // Named with the process id so that concurrent runs do not share the script file.
    fs::path py = fs::temp_directory_path() / ("wgl_test_" + std::to_string(getpid()) + ".py");
    std::ofstream(py) << script;
    std::string out;
    // Stderr is merged into stdout, so a Python error becomes the returned text. If popen fails,
    // the result is empty.
    if (FILE* p = popen(("/usr/bin/python3 " + py.string() + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    fs::remove(py);
    return out;
}

TEST(Readback, ControlSnapshotHoldsTheFrame) {
    // The probe prints "ok" only when PIL imports.
    if (!python("import PIL\nprint('ok')\n").starts_with("ok"))
        GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    const fs::path png = fs::temp_directory_path() / ("wgl-view-" + std::to_string(getpid()) + ".png");
    GlDialog dialog;
    // The script snapshots control 300 to the PNG and then presses Cancel, which ends DoModal.
    std::istringstream in("@300:snapshot=" + png.string() + "\n@CANCEL\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "gl.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(gl_resources());
    // The reader and resource scopes above are alive for the whole modal loop, so the dialog is
    // built from gl_resources and driven by the script.
    dialog.DoModal();
    // An empty failure string means every script step ran.
    ASSERT_EQ(reader.failure(), "");
    // Python prints the size and then each pixel packed as r | g << 8 | b << 16, which is
    // COLORREF's layout, so the values are read straight into COLORREFs. getdata yields rows top
    // first, matching row * kWidth + x.
    const std::string pixels = python("from PIL import Image\nim = Image.open('" + png.string() +
                                      "').convert('RGB')\nprint(im.size[0], im.size[1])\n"
                                      "print(' '.join('%d' % (r | g << 8 | b << 16) for r, g, b in im.getdata()))\n");
    std::istringstream read(pixels);
    int w = 0, h = 0;
    read >> w >> h;
    // On a size mismatch, the start of the output is shown, which holds any Python error.
    ASSERT_EQ(w, kWidth) << pixels.substr(0, 200);
    ASSERT_EQ(h, kHeight);
    std::vector<COLORREF> image(kWidth * kHeight);
    for (COLORREF& c : image) read >> c;
    expect_scene([&](int x, int row) { return image[row * kWidth + x]; }, "snapshot PNG");
    fs::remove(png);
}

}  // namespace
