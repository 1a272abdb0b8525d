#include "platform/gl/wgl.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/wnd.h"

namespace {

constexpr DWORD kErrorBusy = 170;
constexpr DWORD kErrorNotSupported = 50;

/// A pixel format: its descriptor (the bits a context of it really has) and the OSMesa request
/// that makes such a context.
struct Format {
    PIXELFORMATDESCRIPTOR pfd;
    GLenum mesa_format = OSMESA_BGRA;
    int depth = 0, stencil = 0, accum = 0;
    int bytes_per_pixel() const { return mesa_format == OSMESA_RGB ? 3 : 4; }
    bool for_window() const { return pfd.dwFlags & PFD_DRAW_TO_WINDOW; }
};

/// Says once on stderr that OSMesa cannot create contexts, so that a blank view has a reason.
void report_unavailable() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fputs("OpenGL: OSMesa (libOSMesa.so.8) cannot create a rendering context; "
                   "OpenGL views stay empty\n",
                   stderr);
    });
}

/// The descriptor of what a context made by `request` has, read from the context itself; false
/// when OSMesa cannot make or bind it.
bool probe(Format& f) {
    OSMesaContext ctx = OSMesaCreateContextExt(f.mesa_format, f.depth, f.stencil, f.accum, nullptr);
    if (!ctx) return false;
    std::vector<unsigned char> buffer(4 * 4 * 4);
    const bool bound = OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, 4, 4);
    if (bound) {
        GLint bits[9] = {};
        const GLenum names[9] = {GL_RED_BITS,       GL_GREEN_BITS,       GL_BLUE_BITS,
                                 GL_ALPHA_BITS,     GL_DEPTH_BITS,       GL_STENCIL_BITS,
                                 GL_ACCUM_RED_BITS, GL_ACCUM_GREEN_BITS, GL_ACCUM_BLUE_BITS};
        for (int i = 0; i < 9; ++i) glGetIntegerv(names[i], &bits[i]);
        GLint accum_alpha = 0;
        glGetIntegerv(GL_ACCUM_ALPHA_BITS, &accum_alpha);
        PIXELFORMATDESCRIPTOR& p = f.pfd;
        p.nSize = sizeof(PIXELFORMATDESCRIPTOR);
        p.nVersion = 1;
        p.iPixelType = PFD_TYPE_RGBA;
        p.cRedBits = static_cast<BYTE>(bits[0]);
        p.cGreenBits = static_cast<BYTE>(bits[1]);
        p.cBlueBits = static_cast<BYTE>(bits[2]);
        p.cAlphaBits = static_cast<BYTE>(bits[3]);
        p.cColorBits = static_cast<BYTE>(bits[0] + bits[1] + bits[2] + bits[3]);
        // Where each channel sits in a pixel, counted from its lowest byte.
        const bool bgra = f.mesa_format == OSMESA_BGRA;
        p.cRedShift = bgra ? 16 : 0;
        p.cGreenShift = 8;
        p.cBlueShift = bgra ? 0 : 16;
        p.cAlphaShift = bgra ? 24 : 0;
        p.cDepthBits = static_cast<BYTE>(bits[4]);
        p.cStencilBits = static_cast<BYTE>(bits[5]);
        p.cAccumRedBits = static_cast<BYTE>(bits[6]);
        p.cAccumGreenBits = static_cast<BYTE>(bits[7]);
        p.cAccumBlueBits = static_cast<BYTE>(bits[8]);
        p.cAccumAlphaBits = static_cast<BYTE>(accum_alpha);
        p.cAccumBits = static_cast<BYTE>(bits[6] + bits[7] + bits[8] + accum_alpha);
        p.iLayerType = PFD_MAIN_PLANE;
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    }
    OSMesaDestroyContext(ctx);
    return bound;
}

bool same_bits(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    return a.dwFlags == b.dwFlags && a.cColorBits == b.cColorBits && a.cAlphaBits == b.cAlphaBits &&
           a.cDepthBits == b.cDepthBits && a.cStencilBits == b.cStencilBits && a.cAccumBits == b.cAccumBits;
}

/// Every format OSMesa can make here, probed on first use: window formats (24- and 32-bit colour)
/// then bitmap formats (32-bit colour, the layout of a 32-bit DIB). Requests that OSMesa answers
/// with the same bits as an earlier one (32-bit depth comes out as 24) are listed once.
const std::vector<Format>& formats() {
    static const std::vector<Format> list = [] {
        std::vector<Format> out;
        for (DWORD kind : {PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, PFD_DRAW_TO_BITMAP})
            for (GLenum colour : {OSMESA_RGB, OSMESA_BGRA}) {
                if (kind == PFD_DRAW_TO_BITMAP && colour == OSMESA_RGB) continue;
                for (int depth : {16, 24, 32})
                    for (int stencil : {0, 8})
                        for (int accum : {0, 64}) {
                            Format f;
                            f.mesa_format = colour;
                            f.depth = depth;
                            f.stencil = stencil;
                            f.accum = accum;
                            if (!probe(f)) continue;
                            f.pfd.dwFlags = kind | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;
                            if (std::ranges::none_of(out, [&](const Format& o) { return same_bits(o.pfd, f.pfd); }))
                                out.push_back(f);
                        }
            }
        return out;
    }();
    if (list.empty()) report_unavailable();
    return list;
}

struct Context {
    OSMesaContext mesa = nullptr;
    int format = 0;
    std::vector<unsigned char> buffer;  // a window's frame, rows bottom-up
    int width = 0, height = 0;
    HWND window = nullptr;  // the window it last drew to
    bool current = false;   // on some thread
    std::thread::id owner;
    std::uintptr_t handle = 0;  // never reused, so a deleted context's handle stays dead
};

struct Current {
    Context* rc = nullptr;
    HDC dc = nullptr;
};

std::mutex& state_mutex() {
    static std::mutex m;
    return m;
}
/// Live contexts by handle. Handles are serials, not addresses: a context created after another
/// was deleted may sit at the same address, and its handle must not revive the old one.
std::map<std::uintptr_t, Context*>& contexts() {
    static std::map<std::uintptr_t, Context*> m;
    return m;
}
std::uintptr_t next_handle = 0x1000;  // under state_mutex; step keeps handles aligned like pointers
/// Formats set on windows, by window serial (a memory DC keeps its own).
std::map<unsigned long long, int>& window_formats() {
    static std::map<unsigned long long, int> m;
    return m;
}
thread_local Current current;

template <class T>
T fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

/// The format of a live DC: its window's for a window DC.
int format_of(HDC dc) {
    CDC* cdc = CDC::FromHandle(dc);
    if (!cdc) return 0;
    if (HWND w = WindowFromDC(dc)) {
        std::lock_guard lock(state_mutex());
        auto it = window_formats().find(ui::window_serial(w));
        return it == window_formats().end() ? 0 : it->second;
    }
    return cdc->pixel_format;
}

Context* live_context(HGLRC rc) {
    auto it = contexts().find(reinterpret_cast<std::uintptr_t>(rc));
    return it == contexts().end() ? nullptr : it->second;
}

void release_current() {
    if (!current.rc) return;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    {
        std::lock_guard lock(state_mutex());
        current.rc->current = false;
    }
    current = {};
}

std::uint32_t to_colorref_pixel(const unsigned char* p, int bytes_per_pixel) {
    if (bytes_per_pixel == 3) return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];  // R, G, B
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];                             // B, G, R, A
}

}  // namespace

int DescribePixelFormat(HDC dc, int index, UINT size, LPPIXELFORMATDESCRIPTOR out) {
    if (!CDC::FromHandle(dc)) return fail(ERROR_INVALID_HANDLE, 0);
    const auto& list = formats();
    const int count = static_cast<int>(list.size());
    if (!out) return count;
    if (index < 1 || index > count || size < sizeof(PIXELFORMATDESCRIPTOR)) return fail(ERROR_INVALID_PARAMETER, 0);
    *out = list[index - 1].pfd;
    return count;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    if (!CDC::FromHandle(dc)) return fail(ERROR_INVALID_HANDLE, 0);
    if (!request) return fail(ERROR_INVALID_PARAMETER, 0);
    if (request->iPixelType != PFD_TYPE_RGBA) return fail(ERROR_INVALID_PIXEL_FORMAT, 0);
    const DWORD kind = WindowFromDC(dc) ? PFD_DRAW_TO_WINDOW : PFD_DRAW_TO_BITMAP;
    const DWORD needed = (request->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL)) | kind;
    const bool any_depth = request->dwFlags & PFD_DEPTH_DONTCARE;
    const auto& list = formats();
    // Depth beyond the deepest format of the DC's kind is a wish for the deepest (a request for
    // 32 bits gets 24); stencil and accumulation bits are not bargained down.
    int deepest = 0;
    for (const Format& f : list)
        if ((f.pfd.dwFlags & needed) == needed) deepest = std::max<int>(deepest, f.pfd.cDepthBits);
    const int depth_asked = any_depth ? 0 : std::min<int>(request->cDepthBits, deepest);
    int best = 0;
    long best_extra = 0;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const PIXELFORMATDESCRIPTOR& p = list[i].pfd;
        if ((p.dwFlags & needed) != needed) continue;
        if (p.cColorBits < request->cColorBits || p.cAlphaBits < request->cAlphaBits || p.cDepthBits < depth_asked ||
            p.cStencilBits < request->cStencilBits || p.cAccumBits < request->cAccumBits)
            continue;
        const long extra = (p.cColorBits - request->cColorBits) + (p.cAlphaBits - request->cAlphaBits) +
                           (p.cDepthBits - depth_asked) + (p.cStencilBits - request->cStencilBits) +
                           (p.cAccumBits - request->cAccumBits);
        if (!best || extra < best_extra) {
            best = i + 1;
            best_extra = extra;
        }
    }
    return best ? best : fail(ERROR_INVALID_PIXEL_FORMAT, 0);
}

BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* descriptor) {
    (void)descriptor;  // the index alone names the format
    if (!CDC::FromHandle(dc)) return fail(ERROR_INVALID_HANDLE, FALSE);
    const auto& list = formats();
    if (index < 1 || index > static_cast<int>(list.size())) return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (list[index - 1].for_window() != (WindowFromDC(dc) != nullptr)) return fail(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    if (format_of(dc)) return fail(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    if (HWND w = WindowFromDC(dc)) {
        std::lock_guard lock(state_mutex());
        window_formats()[ui::window_serial(w)] = index;
    } else {
        CDC::FromHandle(dc)->pixel_format = index;
    }
    return TRUE;
}

int GetPixelFormat(HDC dc) {
    if (!CDC::FromHandle(dc)) return fail(ERROR_INVALID_HANDLE, 0);
    const int index = format_of(dc);
    return index ? index : fail(ERROR_INVALID_PIXEL_FORMAT, 0);
}

HGLRC wglCreateContext(HDC dc) {
    if (!CDC::FromHandle(dc)) return fail<HGLRC>(ERROR_INVALID_HANDLE, nullptr);
    const int index = format_of(dc);
    if (!index) return fail<HGLRC>(ERROR_INVALID_PIXEL_FORMAT, nullptr);
    const Format& f = formats()[index - 1];
    OSMesaContext mesa = OSMesaCreateContextExt(f.mesa_format, f.depth, f.stencil, f.accum, nullptr);
    if (!mesa) {
        report_unavailable();
        return fail<HGLRC>(kErrorNotSupported, nullptr);
    }
    auto* ctx = new Context;
    ctx->mesa = mesa;
    ctx->format = index;
    std::lock_guard lock(state_mutex());
    next_handle += 0x10;
    ctx->handle = next_handle;
    contexts().emplace(ctx->handle, ctx);
    return reinterpret_cast<HGLRC>(ctx->handle);
}

BOOL wglDeleteContext(HGLRC rc) {
    Context* ctx = nullptr;
    {
        std::lock_guard lock(state_mutex());
        ctx = live_context(rc);
        if (!ctx) return fail(ERROR_INVALID_HANDLE, FALSE);
        if (ctx->current && ctx->owner != std::this_thread::get_id()) return fail(kErrorBusy, FALSE);
    }
    if (current.rc == ctx) release_current();
    std::lock_guard lock(state_mutex());
    contexts().erase(ctx->handle);
    OSMesaDestroyContext(ctx->mesa);
    delete ctx;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
    if (!rc) {
        release_current();
        return TRUE;
    }
    CDC* cdc = CDC::FromHandle(dc);
    Context* ctx = nullptr;
    {
        std::lock_guard lock(state_mutex());
        ctx = live_context(rc);
        if (!ctx || !cdc) return fail(ERROR_INVALID_HANDLE, FALSE);
        if (ctx->current && ctx->owner != std::this_thread::get_id()) return fail(kErrorBusy, FALSE);
    }
    if (format_of(dc) != ctx->format) return fail(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    const Format& f = formats()[ctx->format - 1];

    void* target = nullptr;
    int width = 0, height = 0;
    bool y_up = true;
    HWND window = WindowFromDC(dc);
    if (window) {
        RECT client{};
        if (!::GetClientRect(window, &client)) return fail(ERROR_INVALID_HANDLE, FALSE);
        width = client.right - client.left;
        height = client.bottom - client.top;
        if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
            return fail(ERROR_INVALID_PARAMETER, FALSE);
        if (ctx->width != width || ctx->height != height || ctx->buffer.empty())
            ctx->buffer.assign(static_cast<std::size_t>(width) * height * f.bytes_per_pixel(), 0);
        target = ctx->buffer.data();
    } else {
        // A bitmap context draws into a 32-bit DIB section's own bits, in their row order.
        CBitmap* bm = cdc->GetCurrentBitmap();
        if (!bm || !bm->dib_section || !bm->dib_bits || bm->dib_header.biBitCount != 32 ||
            bm->dib_header.biCompression != BI_RGB)
            return fail(ERROR_INVALID_PARAMETER, FALSE);
        width = bm->dib_header.biWidth;
        height = static_cast<int>(std::labs(bm->dib_header.biHeight));
        y_up = bm->dib_header.biHeight > 0;
        target = bm->dib_bits.get();
    }
    if (!OSMesaMakeCurrent(ctx->mesa, target, GL_UNSIGNED_BYTE, width, height))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    OSMesaPixelStore(OSMESA_Y_UP, y_up ? 1 : 0);
    std::lock_guard lock(state_mutex());
    if (current.rc && current.rc != ctx) current.rc->current = false;
    ctx->width = width;
    ctx->height = height;
    ctx->window = window;
    ctx->current = true;
    ctx->owner = std::this_thread::get_id();
    current = {ctx, dc};
    return TRUE;
}

HGLRC wglGetCurrentContext() { return current.rc ? reinterpret_cast<HGLRC>(current.rc->handle) : nullptr; }

HDC wglGetCurrentDC() { return current.rc ? current.dc : nullptr; }

BOOL SwapBuffers(HDC dc) {
    if (!CDC::FromHandle(dc)) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!format_of(dc)) return fail(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    HWND window = WindowFromDC(dc);
    if (!window) {
        // A bitmap has one buffer, the DIB section's bits: finishing the drawing is all.
        if (current.rc && current.dc == dc) glFinish();
        return TRUE;
    }
    Context* ctx = nullptr;
    if (current.rc && current.rc->window == window) {
        glFinish();
        ctx = current.rc;
    } else {
        std::lock_guard lock(state_mutex());
        for (const auto& [handle, c] : contexts())
            if (c->window == window && !c->current) ctx = c;
    }
    if (!ctx || ctx->buffer.empty()) return fail(ERROR_INVALID_HANDLE, FALSE);

    CClientDC picture_dc(CWnd::FromHandle(window));
    CBitmap* picture = picture_dc.GetCurrentBitmap();
    if (!picture || picture->pixels.empty()) return fail(ERROR_INVALID_HANDLE, FALSE);
    // The frame's rows run bottom-up from the window's bottom-left corner; a window resized
    // since the frame began shows the part of the frame that still fits.
    const int bpp = formats()[ctx->format - 1].bytes_per_pixel();
    const int cols = std::min(picture->width, ctx->width);
    for (int y = 0; y < picture->height; ++y) {
        const int from_bottom = picture->height - 1 - y;
        if (from_bottom >= ctx->height) continue;
        const unsigned char* src = ctx->buffer.data() + static_cast<std::size_t>(from_bottom) * ctx->width * bpp;
        std::uint32_t* dst = picture->pixels.data() + static_cast<std::size_t>(y) * picture->width;
        for (int x = 0; x < cols; ++x) dst[x] = to_colorref_pixel(src + x * bpp, bpp);
    }
    return TRUE;
}
