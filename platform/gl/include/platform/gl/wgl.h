#pragma once
// OpenGL on device contexts, offscreen: pixel formats, rendering contexts and buffer swaps, drawn
// in the process by Mesa's OSMesa. A window's context renders into a buffer of the window's client
// size, which SwapBuffers turns into the window's picture; a bitmap context renders straight into
// the bits of the DIB section selected into a memory DC. Callers include <GL/gl.h> (and <GL/glu.h>)
// themselves; linking platform_gl brings OSMesa's GL and GLU.
//
// Failing calls return FALSE, 0 or nullptr and set GetLastError: ERROR_INVALID_HANDLE for a null,
// foreign or deleted DC or context, ERROR_INVALID_PIXEL_FORMAT for a DC without a format (or with
// one the context was not made for), ERROR_INVALID_PARAMETER for a bad index or descriptor, a
// zero-sized window or a bitmap the format cannot draw into.
#include "platform/mfc/win_types.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"  // the ERROR_ codes

inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001, PFD_STEREO = 0x00000002,
                       PFD_DRAW_TO_WINDOW = 0x00000004, PFD_DRAW_TO_BITMAP = 0x00000008,
                       PFD_SUPPORT_GDI = 0x00000010, PFD_SUPPORT_OPENGL = 0x00000020,
                       PFD_GENERIC_FORMAT = 0x00000040, PFD_DEPTH_DONTCARE = 0x20000000,
                       PFD_GENERIC_ACCELERATED = 0x00001000, PFD_DOUBLEBUFFER_DONTCARE = 0x40000000,
                       PFD_STEREO_DONTCARE = 0x80000000;
inline constexpr BYTE PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize = 0;
    WORD nVersion = 0;
    DWORD dwFlags = 0;
    BYTE iPixelType = 0;
    BYTE cColorBits = 0;
    BYTE cRedBits = 0;
    BYTE cRedShift = 0;
    BYTE cGreenBits = 0;
    BYTE cGreenShift = 0;
    BYTE cBlueBits = 0;
    BYTE cBlueShift = 0;
    BYTE cAlphaBits = 0;
    BYTE cAlphaShift = 0;
    BYTE cAccumBits = 0;
    BYTE cAccumRedBits = 0;
    BYTE cAccumGreenBits = 0;
    BYTE cAccumBlueBits = 0;
    BYTE cAccumAlphaBits = 0;
    BYTE cDepthBits = 0;
    BYTE cStencilBits = 0;
    BYTE cAuxBuffers = 0;
    BYTE iLayerType = 0;
    BYTE bReserved = 0;
    DWORD dwLayerMask = 0;
    DWORD dwVisibleMask = 0;
    DWORD dwDamageMask = 0;
};
using LPPIXELFORMATDESCRIPTOR = PIXELFORMATDESCRIPTOR*;

/// The number of pixel formats; with `out` (of `size` bytes at least a descriptor) also fills in
/// format `index` (from 1). 0 for an index out of range or a DC that is not one of ours.
int DescribePixelFormat(HDC dc, int index, UINT size, LPPIXELFORMATDESCRIPTOR out);
/// The format that meets every bit count `request` asks for with the fewest extra bits, among
/// formats of the DC's kind (window or bitmap) and the request's flags; 0 when none meets it.
/// More depth bits than the deepest such format has count as a request for the deepest.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
/// Gives the DC (for a window DC: its window) format `index`, once; a second call fails.
BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* descriptor);
/// The DC's format, 0 when it has none.
int GetPixelFormat(HDC dc);

/// A context for DCs of the format `dc` has.
HGLRC wglCreateContext(HDC dc);
/// Deletes `rc`, releasing it first when it is current on this thread.
BOOL wglDeleteContext(HGLRC rc);
/// Makes `rc` current on this thread, drawing to `dc` (a window DC: a buffer of the window's client
/// size at this call; a memory DC: the bits of its 32-bit DIB section). A null `rc` releases the
/// current context.
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
/// Finishes the frame of the context drawing to the DC's window and copies it into the window's
/// picture. For a bitmap DC it finishes the drawing into the DIB section.
BOOL SwapBuffers(HDC dc);
