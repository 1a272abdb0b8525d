#pragma once
// Text conversion between the encodings the system meets: wide strings in memory (wchar_t, UTF-32
// here), UTF-8 on the console and in DXF, UTF-16LE in archives, and GBK (code page 936) wherever a
// file or a Windows call speaks the ANSI or OEM code page (dBASE tables, older DXF, paintwork files).
#include "platform/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::win {

enum class Encoding { Utf8, Utf16Le, Gbk };

/// Encodes `text` in `to`. Fails naming the index of the first character that `to` cannot hold.
[[nodiscard]] Result<std::string> encode(std::wstring_view text, Encoding to);

/// Decodes `bytes` written in `from`. Fails naming the byte offset of the first invalid or
/// incomplete sequence; never reads outside `bytes`.
[[nodiscard]] Result<std::wstring> decode(std::string_view bytes, Encoding from);

/// Lenient decoding for display: invalid sequences become U+FFFD instead of failing.
std::wstring decode_lossy(std::string_view bytes, Encoding from);

// Convenience forms of the conversions used most.
[[nodiscard]] inline Result<std::string> to_utf8(std::wstring_view s) { return encode(s, Encoding::Utf8); }
[[nodiscard]] inline Result<std::wstring> from_utf8(std::string_view s) { return decode(s, Encoding::Utf8); }
[[nodiscard]] inline Result<std::string> to_gbk(std::wstring_view s) { return encode(s, Encoding::Gbk); }
[[nodiscard]] inline Result<std::wstring> from_gbk(std::string_view s) { return decode(s, Encoding::Gbk); }

/// UTF-8 for printing: characters that cannot be encoded (lone surrogates) become U+FFFD.
std::string narrow(std::wstring_view s);
/// Wide string from UTF-8 input: invalid bytes become U+FFFD.
std::wstring widen(std::string_view s);

}  // namespace platform::win

// The Windows conversion calls under their own names, over the functions above. Code page 0 (ANSI)
// and 1 (OEM) are both GBK here, as on a Chinese Windows. Both return the number of units written
// (or needed, when the output size is 0) and 0 on failure, like the originals; lengths of -1 mean
// "up to and including the terminating zero".
using UINT = unsigned int;
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_GBK = 936;
inline constexpr UINT CP_UTF8 = 65001;

int MultiByteToWideChar(UINT code_page, unsigned long flags, const char* src, int src_len,
                        wchar_t* dst, int dst_len);
int WideCharToMultiByte(UINT code_page, unsigned long flags, const wchar_t* src, int src_len,
                        char* dst, int dst_len, const char* default_char, int* used_default);
