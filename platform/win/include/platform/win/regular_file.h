#pragma once
// Opening outside files for reading: only a regular file is read, so that a name that leads to a
// device (a link to /dev/zero), a FIFO or a socket is refused at once instead of read without end
// or waited on for ever.
#include "platform/result.h"

#include <cstdio>
#include <string>

namespace platform::win {

/// `path` (links followed) open for reading in binary. Fails, naming `path`, when it cannot be
/// opened ("PATH: cannot open: REASON") or is no regular file ("PATH: cannot open: it is a FIFO");
/// never blocks on a FIFO. The caller closes the stream.
[[nodiscard]] Result<std::FILE*> open_regular_file(const std::string& path);

}  // namespace platform::win
