// DXF tags to text.
#include "dxf_internal.h"

#include <algorithm>

namespace platform::host {

namespace {
/// The group code right-aligned in three columns with its line end, as CAD programs write it
/// ("  0\n", "100\n", "1001\n", " -1\n"); `buf` holds at least 16 bytes. Answers the length.
size_t format_code(char* buf, int code) {
    char digits[12];
    size_t n = 0;
    unsigned v = code < 0 ? 0u - static_cast<unsigned>(code) : static_cast<unsigned>(code);
    do { digits[n++] = static_cast<char>('0' + v % 10); v /= 10; } while (v);
    if (code < 0) digits[n++] = '-';
    size_t len = 0;
    for (size_t pad = n; pad < 3; ++pad) buf[len++] = ' ';
    while (n) buf[len++] = digits[--n];
    buf[len++] = '\n';
    return len;
}
}  // namespace

void append_tag(std::string& out, int code, std::string_view value) {
    char buf[16];
    out.append(buf, format_code(buf, code));
    out.append(value);
    out += '\n';
}

std::string& TextChunks::room(size_t n) {
    if (chunks_.empty() || chunks_.back().size() + n > chunks_.back().capacity())
        chunks_.emplace_back().reserve(std::max(kChunk, n));
    return chunks_.back();
}

void TextChunks::append(std::string_view s) {
    room(s.size()).append(s);
    size_ += s.size();
}

void TextChunks::append_tag(int code, std::string_view value) {
    char buf[16];
    size_t n = format_code(buf, code);
    size_t total = n + value.size() + 1;
    std::string& last = room(total);
    last.append(buf, n);
    last.append(value);
    last += '\n';
    size_ += total;
}

}  // namespace platform::host
