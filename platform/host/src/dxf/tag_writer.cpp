// DXF tags to text.
#include "dxf_internal.h"

#include <cstdio>

namespace platform::host {

void append_tag(std::string& out, int code, std::string_view value) {
    // Group codes right-aligned in three columns, as CAD programs write them.
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%3d\n", code);
    out.append(buf, static_cast<size_t>(n));
    out.append(value);
    out += '\n';
}

}  // namespace platform::host
