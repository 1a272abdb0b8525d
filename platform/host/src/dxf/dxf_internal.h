#pragma once
// Internals of the DXF reader and writer shared by their files.
#include "platform/host/dbfiler.h"
#include "platform/result.h"

#include <string>
#include <string_view>
#include <vector>

class AcDbDatabase;

namespace platform::host {

/// Splits ASCII DXF text into tags (code, value, line). Values keep their bytes; a UTF-8 byte
/// order mark is skipped. Fails naming the line for a bad group code, a missing value line or
/// binary DXF.
[[nodiscard]] Result<std::vector<DxfTag>> split_tags(std::string_view text, const std::string& name);
/// Turns every value into UTF-8: files before R2007 are decoded from their code page (GBK, or
/// Latin-1 for ANSI_1252) and their \U+XXXX escapes expanded; later files have invalid UTF-8
/// replaced by U+FFFD.
void decode_values(std::vector<DxfTag>& tags, const std::string& acadver, const std::string& codepage);
/// Appends one tag in DXF text form ("  0\nLINE\n").
void append_tag(std::string& out, int code, std::string_view value);
/// Reads `text` into `db` (an empty database).
[[nodiscard]] Result<void> load_dxf(AcDbDatabase& db, std::string_view text, const std::string& name);
/// Makes sure every host class is registered (their DXF names are looked up when reading).
void register_host_classes();

}  // namespace platform::host

class AcRxClass;
namespace platform::host {
/// True for the host's own classes (false for classes registered by plug-ins).
bool is_builtin_class(const AcRxClass* cls);
}  // namespace platform::host
