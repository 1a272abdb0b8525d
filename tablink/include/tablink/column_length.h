#pragma once
// Column lengths read from texts: the size of a field in a client's field list, the length column
// of a database's catalogue. One reader for both, so that every such number is checked alike.
#include "platform/result.h"

#include <string_view>

namespace tablink {

/// A column length as a text gives it: a whole decimal number within int, blanks around it and a
/// sign allowed (SQL Server's catalogue gives -1 for varchar(max)); a text of blanks only is 0.
/// Fails, quoting the text in short on one line, for anything else: junk before or after the
/// digits ("12abc", "abc") or a number past the range of int.
[[nodiscard]] platform::Result<int> column_length(std::wstring_view text);

}  // namespace tablink
