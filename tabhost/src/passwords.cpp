// Masking the passwords of connection strings with the connection's own parser.
#include "tabhost/passwords.h"

#include "platform/ado/ado.h"

#include <string_view>

namespace tabhost {

CString mask_passwords(const CString& connection) {
    std::wstring_view s(connection.GetString(), static_cast<std::size_t>(connection.GetLength()));
    std::wstring masked = platform::ado::mask_connection_passwords(s);
    return CString(masked.c_str(), static_cast<int>(masked.size()));
}

}  // namespace tabhost
