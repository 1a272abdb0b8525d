#pragma once
// The current drawing's file name, as commands that name files after the drawing take it.
#include "platform/host/docman.h"

#include <filesystem>
#include <string>

namespace VskExport {

/// The current drawing's file name without its folder and extension ("site" for
/// /work/site.dxf); "Drawing1" for a drawing that has no file yet, as the host names it.
inline std::wstring GetCurDwgFileName() {
    const AcApDocument* doc = curDoc();
    const wchar_t* path = doc ? doc->fileName() : nullptr;
    if (!path || !*path) return L"Drawing1";
    return std::filesystem::path(path).stem().wstring();
}

}  // namespace VskExport
