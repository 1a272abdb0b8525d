/*
 * Maps the Windows spellings that ported code expects onto fixed-width standard integer types, so
 * sizes match the Windows layout whatever the host's `long` is. A macro makes each handle kind a
 * distinct pointer type, while HANDLE, HGDIOBJ, HGLOBAL and HLOCAL stay plain void pointers that
 * accept any of them. The colour and word helpers are constexpr bit packing and unpacking that
 * undo each other, and the geometry and file-time structs start zeroed. HRESULT codes are signed
 * 32-bit values whose sign alone decides success. Nothing here holds state or needs its calls in
 * any order.
 */
#pragma once
// The basic Windows types, constants and macros that ported code spells out: integer widths as on
// Windows (LONG and DWORD are 32-bit even though `long` is 64-bit here), wide text (TCHAR is
// wchar_t), colours, geometry structs, opaque handles, and HRESULT codes.
#include <cstddef>
#include <cstdint>

using BOOL = int;
#ifndef TRUE
// Guarded so that a definition from another header is kept rather than redefined; either way TRUE
// is 1 and FALSE is 0 as BOOL values.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;
using FLOAT = float;
using DOUBLE = double;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = wchar_t;
using TCHAR = wchar_t;
using BOOLEAN = BYTE;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPTSTR = wchar_t*;
using LPCTSTR = const wchar_t*;
using PCTSTR = const wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;
using LPINT = int*;
using LPUINT = UINT*;

// Token pasting makes a wide literal, so _T("abc") becomes L"abc", matching TCHAR being wchar_t;
// it works on literals only, not on variables.
#define _T(x) L##x
#define TEXT(x) L##x
#define _TEXT(x) L##x

inline constexpr int MAX_PATH = 260;

// Handles are opaque pointers to distinct incomplete types, so that one kind cannot be passed for
// another by mistake.
#define SUITE_DECLARE_HANDLE(name) \
    struct name##_tag;             \
    using name = name##_tag*
using HANDLE = void*;
// Each line declares an incomplete struct such as HWND_tag and the handle as a pointer to it; the
// tag is never defined, so the handle cannot be dereferenced, and passing an HDC where an HWND is
// wanted fails to compile.
SUITE_DECLARE_HANDLE(HWND);
SUITE_DECLARE_HANDLE(HINSTANCE);
SUITE_DECLARE_HANDLE(HMENU);
SUITE_DECLARE_HANDLE(HICON);
SUITE_DECLARE_HANDLE(HBITMAP);
SUITE_DECLARE_HANDLE(HDC);
SUITE_DECLARE_HANDLE(HFONT);
SUITE_DECLARE_HANDLE(HBRUSH);
SUITE_DECLARE_HANDLE(HPEN);
SUITE_DECLARE_HANDLE(HRGN);
SUITE_DECLARE_HANDLE(HPALETTE);
SUITE_DECLARE_HANDLE(HCURSOR);
SUITE_DECLARE_HANDLE(HACCEL);
// The registry's predefined roots are HKEY values made from integers such as 0x80000001, not
// pointers to real objects.
SUITE_DECLARE_HANDLE(HKEY);
SUITE_DECLARE_HANDLE(HGLRC);
SUITE_DECLARE_HANDLE(HIMAGELIST);
SUITE_DECLARE_HANDLE(HTREEITEM);
SUITE_DECLARE_HANDLE(HRSRC);
#undef SUITE_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

// Colours: 0x00BBGGRR.
using COLORREF = DWORD;
// Red goes in the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412, and the three getters below take
// the same bytes back out.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Bits above the low 32 are dropped: HIWORD(0x12345678) is 0x1234, LOWORD of it is 0x5678, and
// MAKELONG(0x5678, 0x1234) rebuilds 0x12345678.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// Computed in int, then narrowed: MAKEWORD(0x34, 0x12) is 0x1234.
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// 64-bit file sizes and times as two 32-bit halves.
struct FILETIME {
    // The full 64-bit value is (dwHighDateTime << 32) | dwLowDateTime.
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// Status codes of COM-style calls: negative means failure.
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
// The cast turns codes written as unsigned hex, such as 0x80004005u, negative, so they count as
// failures; S_FALSE (1) counts as success.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// Every code from here down has its top bit set, so the conversion to the signed type gives a
// negative number and FAILED holds for it.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
