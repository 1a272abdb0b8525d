// Importing a host material library into material library files.
#include "paintwork/render/host_import.h"

void TImpMli() {}

bool ImportHostLibrary(const std::wstring&, const std::wstring&) { return false; }
