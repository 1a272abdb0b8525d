#pragma once
// The registry stand-in: one text file in the format regedit exports (REGEDIT5), read into memory
// and written back, complete, through a temporary file and a rename after every change (or once
// at the end of a batch of changes).
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Vendor\Settings]
//   "SunAviFile"="c:\\sun.avi"          REG_SZ, with \\ and \" escapes
//   "Count"=dword:0000000a              REG_DWORD
//   "SunDistPrec"=hex:9a,99,99,99,99,99,a9,3f   REG_BINARY (a double is its 8 little-endian bytes)
//   "Path"=hex(2):25,00,...             other kinds as hex(type) of their UTF-16LE bytes
//   @="default value"                   the key's unnamed value
//
// The file is $CADHOST_REGISTRY when set, else $XDG_CONFIG_HOME/cadhost/registry.reg, else
// ~/.config/cadhost/registry.reg. A missing file is an empty registry. A damaged file is reported
// with its line number and never overwritten: changes are refused until it is repaired.
// Key and value names compare without regard to case, as on Windows, and keep the case they were
// created with.
#include "platform/result.h"
#include "platform/win/win_types.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::win {

// Value kinds (the REG_* numbers).
inline constexpr DWORD kRegNone = 0;
inline constexpr DWORD kRegSz = 1;
inline constexpr DWORD kRegExpandSz = 2;
inline constexpr DWORD kRegBinary = 3;
inline constexpr DWORD kRegDword = 4;
inline constexpr DWORD kRegMultiSz = 7;
inline constexpr DWORD kRegQword = 11;

/// One value. Text kinds (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) keep their text in `text` (for
/// REG_MULTI_SZ the strings each end with L'\0'); the other kinds keep their bytes in `bytes`.
struct RegValue {
    std::wstring name;  // empty for the key's default value
    DWORD type = kRegNone;
    std::wstring text;
    std::vector<std::uint8_t> bytes;

    static RegValue string(std::wstring name, std::wstring text);
    static RegValue dword(std::wstring name, DWORD v);
    static RegValue binary(std::wstring name, std::vector<std::uint8_t> bytes);
    static RegValue real(std::wstring name, double v);  // REG_BINARY of the 8 bytes

    /// The bytes a Windows call would hand out: text as wchar_t units with a terminator, the
    /// others as stored.
    std::vector<std::uint8_t> data() const;
    /// Builds a value from what a Windows call received.
    static RegValue from_data(std::wstring name, DWORD type, const std::uint8_t* data, size_t size);
};

struct RegKey {
    std::wstring path;  // full path from the root: HKEY_CURRENT_USER\Software\...
    std::vector<RegValue> values;
};

/// The registry's contents as a .reg document.
class RegDocument {
public:
    /// Parses .reg text (UTF-8, or UTF-16LE / UTF-8 with a byte-order mark). Fails naming the line
    /// and what was expected there.
    [[nodiscard]] static Result<RegDocument> parse(std::string_view bytes, const std::string& source_name = "registry");
    /// The .reg text (UTF-8).
    std::string serialize() const;

    RegKey* find_key(std::wstring_view path);
    const RegKey* find_key(std::wstring_view path) const;
    /// The key, created with its missing parents when needed.
    RegKey& create_key(std::wstring_view path);
    /// Removes the key with all its subkeys; false when there was none.
    bool remove_key(std::wstring_view path);
    /// Direct subkey names of `path`, in file order.
    std::vector<std::wstring> subkeys(std::wstring_view path) const;
    const std::vector<RegKey>& keys() const { return keys_; }

private:
    std::vector<RegKey> keys_;
};

/// The registry file of this user, shared by the process. Every call re-reads the file when it
/// changed on disk, so two processes see each other's changes.
class Registry {
public:
    /// The registry at the default location (see the file comment).
    static Registry& user();
    /// The file this registry reads and writes.
    static std::filesystem::path default_path();

    explicit Registry(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& path() const { return file_; }

    [[nodiscard]] Result<bool> key_exists(std::wstring_view key);
    /// The value, or nullopt when the key or the value is missing.
    [[nodiscard]] Result<std::optional<RegValue>> get(std::wstring_view key, std::wstring_view name);
    /// Sets the value, creating the key; the file is rewritten.
    [[nodiscard]] Result<void> set(std::wstring_view key, const RegValue& value);
    [[nodiscard]] Result<void> create_key(std::wstring_view key);
    /// Result false when there was nothing to remove.
    [[nodiscard]] Result<bool> remove_value(std::wstring_view key, std::wstring_view name);
    /// Removes the key and everything below it.
    [[nodiscard]] Result<bool> remove_key(std::wstring_view key);
    [[nodiscard]] Result<std::vector<std::wstring>> subkeys(std::wstring_view key);
    [[nodiscard]] Result<std::vector<RegValue>> values(std::wstring_view key);

    /// Holds back writing: the changes made until the matching end_batch stay in memory, and the
    /// outermost end_batch writes the file once, only when one of them changed it (a value set
    /// to what it holds changes nothing). With `write` false the held-back changes are dropped
    /// (the file is read again), as after a registration that failed halfway. Batches nest.
    void begin_batch();
    [[nodiscard]] Result<void> end_batch(bool write = true);

    // Typed shorthands.
    [[nodiscard]] Result<std::optional<double>> get_double(std::wstring_view key, std::wstring_view name);
    [[nodiscard]] Result<std::optional<std::wstring>> get_string(std::wstring_view key, std::wstring_view name);
    [[nodiscard]] Result<std::optional<DWORD>> get_dword(std::wstring_view key, std::wstring_view name);

private:
    Result<RegDocument*> current();
    Result<void> store();
    /// After a change to the document: writes it, or notes it while a batch is open.
    Result<void> changed();

    std::filesystem::path file_;
    RegDocument doc_;
    bool loaded_ = false;
    std::filesystem::file_time_type stamp_{};
    std::uintmax_t size_ = 0;
    bool present_ = false;
    int batch_depth_ = 0;
    bool dirty_ = false;   // a change is held back by a batch
};

/// The message of the last registry failure on this thread (a damaged file names its line here,
/// since the Windows calls can only return ERROR_BADDB).
std::string registry_last_error();

}  // namespace platform::win

// ---- The Windows registry calls over Registry::user() -----------------------------------------

using REGSAM = DWORD;
using PHKEY = HKEY*;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_CANTWRITE = 1013;

inline constexpr DWORD REG_NONE = platform::win::kRegNone;
inline constexpr DWORD REG_SZ = platform::win::kRegSz;
inline constexpr DWORD REG_EXPAND_SZ = platform::win::kRegExpandSz;
inline constexpr DWORD REG_BINARY = platform::win::kRegBinary;
inline constexpr DWORD REG_DWORD = platform::win::kRegDword;
inline constexpr DWORD REG_MULTI_SZ = platform::win::kRegMultiSz;
inline constexpr DWORD REG_QWORD = platform::win::kRegQword;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// The predefined root keys.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000005u)))

LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM sam, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR class_name, DWORD options, REGSAM sam,
                    void* security, PHKEY result, LPDWORD disposition);
/// With `data` nullptr reports the size; with a buffer too small returns ERROR_MORE_DATA and the
/// size needed. Text comes as wchar_t units with a terminator.
LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCTSTR name);
/// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as on Windows).
LONG RegDeleteKey(HKEY key, LPCTSTR sub_key);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD reserved, LPTSTR class_name,
                  LPDWORD class_length, FILETIME* last_write);
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD data_size);
LONG RegCloseKey(HKEY key);
inline LONG RegFlushKey(HKEY) { return ERROR_SUCCESS; }  // every change is on disk already
#define RegOpenKeyExW RegOpenKeyEx
#define RegCreateKeyExW RegCreateKeyEx
#define RegQueryValueExW RegQueryValueEx
#define RegSetValueExW RegSetValueEx
#define RegDeleteValueW RegDeleteValue
#define RegDeleteKeyW RegDeleteKey
#define RegEnumKeyExW RegEnumKeyEx
#define RegEnumValueW RegEnumValue
