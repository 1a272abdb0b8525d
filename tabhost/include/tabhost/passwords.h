#pragma once
// Connection strings handed back to clients without their passwords.
#include "platform/mfc/cstring.h"

namespace tabhost {

/// `connection` ("key=value;..." with values optionally in braces, '}}' a brace inside them) with the
/// value of every PWD or Password key, in any case and with blanks around the key, replaced by "***".
/// A value whose closing brace is missing is masked to the end of the text.
CString mask_passwords(const CString& connection);

}  // namespace tabhost
