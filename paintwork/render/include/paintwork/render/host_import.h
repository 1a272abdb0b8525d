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
