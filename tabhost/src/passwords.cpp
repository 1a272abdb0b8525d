// Masking the passwords of connection strings.
#include "tabhost/passwords.h"

#include <cwctype>
#include <string>
#include <string_view>

namespace tabhost {

namespace {

bool is_password_key(std::wstring_view key) {
    while (!key.empty() && std::iswspace(key.front())) key.remove_prefix(1);
    while (!key.empty() && std::iswspace(key.back())) key.remove_suffix(1);
    std::wstring lower;
    for (wchar_t c : key) lower += static_cast<wchar_t>(std::towlower(c));
    return lower == L"pwd" || lower == L"password";
}

/// Where the value starting at `at` ends (the index of its ';' or the end): a value whose first
/// non-blank character is '{' runs to the matching '}' ("}}" being a brace inside it).
std::size_t value_end(std::wstring_view s, std::size_t at) {
    std::size_t i = at;
    while (i < s.size() && std::iswspace(s[i])) ++i;
    if (i < s.size() && s[i] == L'{') {
        for (++i; i < s.size(); ++i) {
            if (s[i] != L'}') continue;
            if (i + 1 < s.size() && s[i + 1] == L'}') {
                ++i;
                continue;
            }
            ++i;
            break;
        }
        if (i > s.size()) i = s.size();
    }
    std::size_t semi = s.find(L';', i);
    return semi == std::wstring_view::npos ? s.size() : semi;
}

}  // namespace

CString mask_passwords(const CString& connection) {
    std::wstring_view s(connection.GetString(), static_cast<std::size_t>(connection.GetLength()));
    std::wstring out;
    for (std::size_t at = 0; at < s.size();) {
        std::size_t eq = s.find(L'=', at), semi = s.find(L';', at);
        if (eq == std::wstring_view::npos || (semi != std::wstring_view::npos && semi < eq)) {
            // A part without '=': copied up to and with its ';'.
            std::size_t end = semi == std::wstring_view::npos ? s.size() : semi + 1;
            out.append(s.substr(at, end - at));
            at = end;
            continue;
        }
        std::size_t end = value_end(s, eq + 1);
        out.append(s.substr(at, eq + 1 - at));
        if (is_password_key(s.substr(at, eq - at))) out += L"***";
        else out.append(s.substr(eq + 1, end - eq - 1));
        if (end < s.size()) out += L';';
        at = end + 1;
    }
    return CString(out.c_str());
}

}  // namespace tabhost
