#pragma once
// Texture folders: the folders in which bare texture names are found, kept by the host in its
// current user profile (the registry value "AVEMAPS" under
// HKEY_CURRENT_USER\<product key>\Profiles\<CPROFILE>\General, folders separated by ";").
#include "nexcore/acstring.h"

#include <string>

/// The host system variable `name` as ANSI text: RTNORM with the text in `text`, or RTERROR (and
/// `text` unchanged) when the host has no such variable or it is not a text.
int GetSysVarString(const char* name, std::string& text);
/// Empties `folders`, then appends a heap copy of each texture folder in its stored order, in the
/// kernel's standard form (VskExport::AsStdPath: absolute, ending in "/"); pieces it refuses (empty
/// ones) are left out. A missing profile, key or value gives no folders.
void GetTextureSearchPaths(TDPtrList<char>& folders);
/// Finds a texture file. A bare name is looked for in each texture folder in order; a name with
/// an absolute folder only as named; a name with a relative folder (such as "wood\oak.jpg") as
/// named and then under each texture folder. 1 with the full name in `path`, else 0 and `path`
/// unchanged.
int FindTextureFile(const char* name, TACString& path);
