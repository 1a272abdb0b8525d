#pragma once
// Settings of the kernel and its plug-ins: values under a registry key (our registry file, see
// platform/win/registry.h) and support files found on the search path.
#include "nexcore/wcstring.h"

#include "platform/win/registry.h"

#include <string>
#include <vector>

/// The registry location of the kernel's settings, below the top root key:
/// "Software\\nexcore". Plug-ins keep their own keys beneath it.
const wchar_t* GetRegLocation();

/// Values of one registry key. A missing key or value leaves the caller's variable unchanged
/// (GetValue answers false); a value of another kind counts as missing. Writes create the key.
/// Doubles are stored as REG_BINARY of their 8 bytes, ints as REG_DWORD, texts as REG_SZ.
class TRegObject {
public:
    TRegObject() = default;
    virtual ~TRegObject() = default;

    /// HKEY_CURRENT_USER (the default) or another predefined root key.
    void SetTopRootKey(HKEY root) { root_ = root; }
    /// Addresses the key `path` below the root key. Returns 1.
    int Open(const wchar_t* path);
    void Close() { path_.clear(); }
    bool IsOpen() const { return !path_.empty(); }
    /// The full key path ("HKEY_CURRENT_USER\\Software\\nexcore\\Settings").
    std::wstring KeyPath() const;

    bool GetValue(const wchar_t* name, double& value) const;
    bool GetValue(const wchar_t* name, int& value) const;
    bool GetValue(const wchar_t* name, TWCString& value) const;
    /// False when the registry file refused the change (its message goes to the command line).
    bool SetValue(const wchar_t* name, double value);
    bool SetValue(const wchar_t* name, int value);
    bool SetValue(const wchar_t* name, const wchar_t* value);

private:
    HKEY root_ = HKEY_CURRENT_USER;
    std::wstring path_;
};

/// A TRegObject opened on `location`\`key` (GetRegLocation() and "Settings" for the plug-ins).
class TRegProperty : public TRegObject {
public:
    TRegProperty(const wchar_t* location, const wchar_t* key);
};

namespace VskExport {
/// Finds the support file `name` (see platform/win/support_files.h: the current drawing's folder,
/// the user's config folder, the installed support folder) and writes its full path into `path`
/// (room for `size` characters, 256 by default). Non-zero when found; 0 leaves `path` empty,
/// also when the path would not fit.
int FindFile(const wchar_t* name, wchar_t* path, int size = 256);
/// The same search with no limit on the length of the path: non-zero, with the full path in
/// `path`, when found; 0 leaves `path` empty. With `passed_over`, the things of that name the
/// search went past because they are no regular file (a folder, a FIFO, a device, a link to one of
/// those or to nothing) are appended to it, found or not.
int FindFile(const wchar_t* name, std::wstring& path, std::vector<std::wstring>* passed_over = nullptr);
}  // namespace VskExport
