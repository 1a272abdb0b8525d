#pragma once
// Importing a host material library (.mli) into the plug-in's material library files: the command
// TImpMli and the material manager's "导入MLI".
#include <string>

// The command TImpMli.
void TImpMli();
// The manager's "导入MLI": asks for a host library (.mli) and imports its standard materials into the
// material library file `library_path`, filed under `category` ("" = top level). Prints its own
// messages; returns false when cancelled or stopped before any material was imported. The caller
// refreshes its own view afterwards.
bool ImportHostLibrary(const std::wstring& library_path, const std::wstring& category);

namespace paintwork::render {
/// The import of both commands once the files are chosen and the render module is bound: every
/// material of `host_library` that reads as a standard one becomes a row of the material library
/// `library` (GBK path), filed under `*category` when given, else under the category the
/// conversion gives. The drawing's materials are left as they were. The number of rows appended;
/// 0 also when the host library cannot be listed or `library` is no material library.
int import_host_library(const std::wstring& host_library, const std::string& library, const std::string* category);
}  // namespace paintwork::render
