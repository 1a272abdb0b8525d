#pragma once
// The few C runtime functions of the original platform that ported code calls and glibc lacks:
// wide-text number parsing (_wtoi, _wtol, _wtof), case-insensitive comparison (_wcsicmp,
// _stricmp) and _access. Narrow paths are UTF-8 here.
#include "platform/win/win_types.h"

#include <cstddef>

/// Leading white space, an optional sign and decimal digits; no digits gives 0. Values beyond
/// the 32-bit range give INT_MAX or INT_MIN, as the original's runtime does.
int _wtoi(const wchar_t* text);
LONG _wtol(const wchar_t* text);
/// The longest prefix that reads as a decimal real (C locale); no number gives 0.0.
double _wtof(const wchar_t* text);
double atof_c(const char* text);  // the narrow form, independent of the process locale
/// Compare after folding letters to lower case: <0, 0 or >0.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
/// mode 0: exists; 2: writable; 4: readable; 6: both. 0 when allowed, -1 otherwise.
int _access(const char* path, int mode);
int _waccess(const wchar_t* path, int mode);

#define _ttoi _wtoi
#define _ttol _wtol
#define _tstof _wtof
#define _ttof _wtof
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
