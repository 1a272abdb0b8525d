// Differential: tabhost's masking of connection strings against the parser that opens connections
// (platform::ado::connection_attributes). For any text, the masked text reads as the same pairs in
// the same order with every password value "***" and every other value unchanged, and no password
// value that the parser reads survives where the parser reads it; masking twice changes nothing.
#include "tabhost/passwords.h"

#include "platform/ado/ado.h"
#include "platform/win/codepage.h"

#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text = platform::win::widen(fuzz::as_text(data, size));
    if (text.find(L'\0') != std::wstring::npos) return 0;  // a CString ends there
    CString masked = tabhost::mask_passwords(CString(text.c_str()));
    std::wstring m(masked.GetString(), static_cast<std::size_t>(masked.GetLength()));
    auto before = platform::ado::connection_attributes(text);
    auto after = platform::ado::connection_attributes(m);
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s\n  text:   %s\n  masked: %s\n", what, platform::win::narrow(text).c_str(),
                     platform::win::narrow(m).c_str());
        std::abort();
    };
    if (before.size() != after.size()) fail("the masked text reads as another number of pairs");
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].key != after[i].key || before[i].has_value != after[i].has_value)
            fail("the masked text reads as other keys");
        bool secret = before[i].has_value && platform::ado::is_password_key(before[i].key);
        if (secret && after[i].value != L"***") fail("a password is not masked");
        if (!secret && after[i].value != before[i].value) fail("a value other than a password changed");
    }
    if (tabhost::mask_passwords(masked) != masked) fail("masking twice changes the text");
    return 0;
}
