// Registry values and support files of the kernel.
#include "nexcore/settings.h"

#include "nexcore/kernel_globals.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/docman.h"
#include "platform/win/codepage.h"
#include "platform/win/support_files.h"

#include <cstring>
#include <cwchar>

using platform::win::Registry;
using platform::win::RegValue;

// Fixed subkey path, relative to whichever hive the caller pairs it with.
const wchar_t* GetRegLocation() { return L"Software\\nexcore"; }

int TRegObject::Open(const wchar_t* path) {
    // A null path becomes empty, and trailing backslashes are stripped so KeyPath joins with
    // exactly one separator; for example "A\\B\\" becomes "A\\B". Opening always reports success
    // with 1.
    path_ = path ? path : L"";
    while (!path_.empty() && path_.back() == L'\\') path_.pop_back();
    return 1;
}

std::wstring TRegObject::KeyPath() const {
    // Any root_ not matched below falls back to HKEY_CURRENT_USER; with path "Software\\nexcore"
    // the result is "HKEY_CURRENT_USER\\Software\\nexcore", and with an empty path it is the bare
    // hive name.
    const wchar_t* root = L"HKEY_CURRENT_USER";
    if (root_ == HKEY_LOCAL_MACHINE) root = L"HKEY_LOCAL_MACHINE";
    else if (root_ == HKEY_CLASSES_ROOT) root = L"HKEY_CLASSES_ROOT";
    else if (root_ == HKEY_USERS) root = L"HKEY_USERS";
    else if (root_ == HKEY_CURRENT_CONFIG) root = L"HKEY_CURRENT_CONFIG";
    return path_.empty() ? std::wstring(root) : std::wstring(root) + L"\\" + path_;
}

namespace {

std::optional<RegValue> read_value(const TRegObject& key, const wchar_t* name) {
    // An unopened key or a null name reads nothing, and every lookup goes through Registry::user()
    // with the full path built by KeyPath.
    if (!key.IsOpen() || !name) return std::nullopt;
    auto value = Registry::user().get(key.KeyPath(), name);
    if (!value) return std::nullopt;
    return *value;
}

bool write_value(const TRegObject& key, const RegValue& value) {
    if (!key.IsOpen()) return false;
    auto done = Registry::user().set(key.KeyPath(), value);
    // On failure the error message is printed to adsout and nothing else is reported to the caller
    // beyond false.
    if (!done) {
        VskGeLib::adsout << L"\n" << platform::win::widen(done.error().message).c_str() << L"\n";
        return false;
    }
    return true;
}

}  // namespace

bool TRegObject::GetValue(const wchar_t* name, double& value) const {
    auto v = read_value(*this, name);
    // A double is accepted only as binary data of exactly sizeof(double) bytes, copied bitwise;
    // any other type or size leaves value untouched and returns false.
    if (!v || v->type != platform::win::kRegBinary || v->bytes.size() != sizeof(double)) return false;
    std::memcpy(&value, v->bytes.data(), sizeof(double));
    return true;
}

bool TRegObject::GetValue(const wchar_t* name, int& value) const {
    auto v = read_value(*this, name);
    if (!v || v->type != platform::win::kRegDword || v->bytes.size() != 4) return false;
    std::uint32_t raw = 0;
    // The four DWORD bytes are assembled little-endian, so bytes {0x01,0x00,0x00,0x00} give raw 1
    // and {0xFF,0xFF,0xFF,0xFF} give raw 0xFFFFFFFF, which the cast turns into -1.
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | v->bytes[static_cast<size_t>(i)];
    value = static_cast<int>(raw);
    return true;
}

bool TRegObject::GetValue(const wchar_t* name, TWCString& value) const {
    auto v = read_value(*this, name);
    // Both plain and expandable strings are accepted; the stored text is copied as it is.
    if (!v || (v->type != platform::win::kRegSz && v->type != platform::win::kRegExpandSz)) return false;
    value = v->text.c_str();
    return true;
}

bool TRegObject::SetValue(const wchar_t* name, double value) { return write_value(*this, RegValue::real(name ? name : L"", value)); }
bool TRegObject::SetValue(const wchar_t* name, int value) {
    // A negative int is stored as its unsigned bit pattern, for example -1 as 0xFFFFFFFF, which
    // GetValue(int) maps back to -1.
    return write_value(*this, RegValue::dword(name ? name : L"", static_cast<DWORD>(value)));
}
bool TRegObject::SetValue(const wchar_t* name, const wchar_t* value) {
    return write_value(*this, RegValue::string(name ? name : L"", value ? value : L""));
}

TRegProperty::TRegProperty(const wchar_t* location, const wchar_t* key) {
    std::wstring path = location ? location : L"";
    // The separator is added only when location is non-empty, so (L"Software\\nexcore", L"Layers")
    // opens "Software\\nexcore\\Layers" and (nullptr, L"Layers") opens "Layers".
    if (key && *key) path += (path.empty() ? L"" : L"\\") + std::wstring(key);
    Open(path.c_str());
}

int VskExport::FindFile(const wchar_t* name, std::wstring& path, std::vector<std::wstring>* passed_over) {
    // Cleared first, so the caller sees an empty path on every failure.
    path.clear();
    if (!name || !*name) return 0;
    std::filesystem::path drawing_dir;
    // The directory of the current drawing's file is handed to the search; it stays empty when
    // there is no document or the drawing has no file name.
    if (AcApDocument* doc = curDoc(); doc && doc->fileName() && *doc->fileName())
        drawing_dir = std::filesystem::path(platform::win::narrow(doc->fileName())).parent_path();
    std::vector<std::filesystem::path> others;
    auto found = platform::win::find_support_file(platform::win::narrow(name), drawing_dir, passed_over ? &others : nullptr);
    // Skipped candidates are collected only when the caller asked for them, and are appended to
    // passed_over without clearing it.
    if (passed_over)
        for (const auto& other : others) passed_over->push_back(platform::win::widen(other.string()));
    if (!found) return 0;
    path = platform::win::widen(found->string());
    return 1;
}

int VskExport::FindFile(const wchar_t* name, wchar_t* path, int size) {
    if (path && size > 0) path[0] = 0;
    if (!path || size <= 0) return 0;
    std::wstring full;
    // There must be room for the terminator: a 10-character result needs a size of at least 11,
    // otherwise 0 is returned and path stays empty.
    if (!FindFile(name, full) || static_cast<int>(full.size()) >= size) return 0;
    std::wmemcpy(path, full.c_str(), full.size() + 1);
    return 1;
}
