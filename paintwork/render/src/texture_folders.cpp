// Texture folders from the host's current user profile, and texture files found through them.
#include "paintwork/render/texture_folders.h"

#include "render_internal.h"

#include "nexcore/files.h"
#include "nexcore/settings.h"
#include "platform/host/aced.h"
#include "platform/host/resbuf.h"
#include "platform/host/rxentry.h"
#include "platform/win/codepage.h"

#include <string>

int GetSysVarString(const char* name, std::string& text) {
    resbuf rb{};
    if (acedGetVar(TACString(name ? name : "").Wide().c_str(), &rb) != RTNORM) return RTERROR;
    if (rb.restype != RTSTR) return RTERROR;
    text = TACString(rb.resval.rstring ? rb.resval.rstring : L"").str();
    // The returned string belongs to the caller, so it is freed once it has been copied into
    // `text`.
    acdbFree(rb.resval.rstring);
    return RTNORM;
}

// Fills `folders` from the AVEMAPS value under the current profile's General key. Each
// ';'-separated piece that AsStdPath accepts becomes one entry. Without that value the list stays
// empty.
void GetTextureSearchPaths(TDPtrList<char>& folders) {
    folders.Reset();
    std::string profile;
    // Without CPROFILE the key ends in "\Profiles\" followed by an empty profile name.
    if (GetSysVarString("CPROFILE", profile) != RTNORM) profile.clear();
    const std::wstring key = std::wstring(acrxProductKey()) + L"\\Profiles\\" + TACString(profile).Wide();
    TRegProperty reg(key.c_str(), L"General");
    reg.SetTopRootKey(HKEY_CURRENT_USER);
    TWCString value;
    if (!reg.GetValue(L"AVEMAPS", value)) return;
    const std::string maps = TACString(static_cast<const wchar_t*>(value)).str();
    // ";" (0x3B) never appears inside a GBK character, so the bytes split safely.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = maps.find(';', start);
        // For example, "a;b" gives "a" then "b". A trailing ";" gives a final empty piece, which
        // is left to AsStdPath.
        const std::string piece = maps.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TACString folder;
        if (VskExport::AsStdPath(piece.c_str(), folder)) folders.Append(VskExport::StrNew(folder.c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

namespace {

bool file_exists(const std::string& ansi) {
    std::wstring found;
    return VskExport::FindFile(platform::win::widen(paintwork::render::fs_path(ansi.c_str())).c_str(), found) != 0;
}

}  // namespace

// Answers 1 with `path` set when the file is found. Otherwise it answers 0 and leaves `path`
// unchanged. A null or empty name answers 0 at once.
int FindTextureFile(const char* name, TACString& path) {
    if (!name || !*name) return 0;
    TSplitpathOperator parts(name);
    // "wood\oak.jpg" has a folder but is not absolute. If it is missing as given, it is still
    // tried under each texture folder.
    const bool has_folder = *parts.Drive() || *parts.Dir();
    const bool absolute = *parts.Drive() || name[0] == '\\' || name[0] == '/';
    if (has_folder && file_exists(name)) {
        path = name;
        return 1;
    }
    if (absolute) return 0;
    // Bare names, and names stored relative to a texture folder ("wood\oak.jpg").
    TDPtrList<char> folders;
    GetTextureSearchPaths(folders);
    int found = 0;
    folders.ForEachItem([&](const char* folder) {
        // Stops at the first folder that holds the file, so earlier AVEMAPS entries win.
        if (found) return;
        // The folder and name are joined without adding a separator between them.
        const std::string full = std::string(folder) + name;
        if (file_exists(full)) {
            path = full.c_str();
            found = 1;
        }
    });
    return found;
}
