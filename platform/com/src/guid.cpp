// GUIDs in their braced text form.
#include "platform/com/com.h"

#include <cwchar>

namespace platform::com {

std::wstring guid_text(const GUID& g) {
    // A braced GUID is 38 characters; 40 leaves room for the terminator.
    wchar_t buf[40];
    std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::optional<GUID> parse_guid(std::wstring_view t) {
    // Only the exact braced 38-character form is accepted. A null string arrives here as an empty
    // view and fails this check.
    if (t.size() != 38 || t.front() != L'{' || t.back() != L'}') return std::nullopt;
    // From here on, offsets count from the first character inside the braces.
    t = t.substr(1, 36);
    auto field = [&](size_t at, int digits, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < digits; ++i) {
            wchar_t c = t[at + static_cast<size_t>(i)];
            // 16 marks a character that is not a hex digit. Either case of letter is accepted.
            std::uint32_t d = c >= L'0' && c <= L'9'   ? static_cast<std::uint32_t>(c - L'0')
                              : c >= L'a' && c <= L'f' ? static_cast<std::uint32_t>(c - L'a' + 10)
                              : c >= L'A' && c <= L'F' ? static_cast<std::uint32_t>(c - L'A' + 10)
                                                       : 16;
            if (d == 16) return false;
            out = out << 4 | d;
        }
        return true;
    };
    // The dashes sit after the 8-, 4-, 4- and 4-digit groups, at offsets 8, 13, 18 and 23.
    if (t[8] != L'-' || t[13] != L'-' || t[18] != L'-' || t[23] != L'-') return std::nullopt;
    GUID g{};
    std::uint32_t v = 0;
    if (!field(0, 8, g.Data1)) return std::nullopt;
    if (!field(9, 4, v)) return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!field(14, 4, v)) return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    // Data4 holds the two bytes of the fourth group (19 and 21) and the six bytes after the dash
    // at 23 (24 to 34, two digits each).
    static constexpr size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!field(kByteAt[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

}  // namespace platform::com

int StringFromGUID2(REFGUID g, LPOLESTR out, int size) {
    std::wstring t = platform::com::guid_text(g);
    // The function returns 0 when the buffer is too small. Otherwise it returns the number of
    // characters written including the terminator, which is 39.
    if (!out || size < static_cast<int>(t.size()) + 1) return 0;
    std::wmemcpy(out, t.c_str(), t.size() + 1);
    return static_cast<int>(t.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
    if (!out) return E_POINTER;
    auto g = platform::com::parse_guid(text ? std::wstring_view(text) : std::wstring_view());
    if (!g) return CO_E_CLASSSTRING;
    *out = *g;
    return S_OK;
}
