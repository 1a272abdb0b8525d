#pragma once
// Connection strings handed back to clients, and named in the service's messages, without their
// passwords.
#include "platform/mfc/cstring.h"

namespace tabhost {

/// `connection` with the value of every PWD or Password key (any case) replaced by "***". The pairs
/// are read by the same parser that opens connections (platform::ado::connection_attributes), so
/// what is masked is exactly what the driver would take as the password: a value in braces runs to
/// its closing brace ("}}" a brace inside it; unclosed, to the end of the text), any other value
/// to the next ';'.
CString mask_passwords(const CString& connection);

}  // namespace tabhost
