// Importing a host material library into material library files. The render module is the only
// reader of host libraries, so each material is brought into the drawing ("I"), read back as a
// render material, appended to the library file when it is a standard one, and removed from the
// drawing again ("D"). The drawing's own materials are never replaced: one whose name the host
// library also holds is set aside under a temporary name while the library's material is read, and
// takes its name back afterwards.
#include "paintwork/render/host_import.h"

#include "nexcore/files.h"
#include "nexcore/wcstring.h"
#include "paintwork/library/material_record.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_materials.h"
#include "paintwork/render/render_requests.h"
#include "platform/host/aced.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace paintwork::render {
namespace {

/// The module's text for `code` on the command line (nothing when it has none).
void print_render_error(int code) {
    if (ACHAR* text = GetRenderErrorText(code)) {
        VskGeLib::adsout << TWCString().Format(L"\n%ls", text);
        std::free(text);
    }
}

/// A library request of `type` on the material `name` and the file `file` (either may be null).
int library_request(int type, const wchar_t* name, const wchar_t* file) {
    RenderLibraryRequest request;
    request.type = type;
    if (name) {
        request.first_text = host_strdup(name);
        request.flags |= kLibFirstText;
    }
    if (file) {
        request.second_text = host_strdup(file);
        request.flags |= kLibSecondText;
    }
    return DispatchLibraryRequest(&request);
}

/// Renames a drawing material; 0 or the request's result.
int rename_drawing_material(const std::wstring& from, const std::wstring& to) {
    AvRmatParam rename;
    rename.request_type = 2;
    rename.name = host_strdup(from.c_str());
    rename.second_text = host_strdup(to.c_str());
    rename.flags = kAvName | kAvSecondText;
    return SendRenderRequest(&rename);
}

/// True when the open table has every column of a material library, so that nothing of an
/// imported material is lost; any other dBASE table is left alone.
bool has_material_columns(const CMaterialRecord& record) {
    for (const DBFFieldInfo& column : MaterialLibraryColumns())
        if (record.table()->FindField(column.name.c_str()) < 0) return false;
    return true;
}

/// Imports the host library's material `name` into the open library. With `category` the row is
/// filed there, else under the category the conversion gives. True when a row was appended.
bool import_material(const std::wstring& name, const std::wstring& host_library, CMaterialRecord& library,
                     const std::string* category) {
    AvRmatParam probe;
    probe.name = host_strdup(name.c_str());
    const bool held = RenderMaterialExists(&probe) != 0;

    // The drawing's own material of that name steps aside, so that "I" cannot replace it.
    std::wstring aside;
    if (held) {
        aside = temporary_material_name().Wide();
        if (const int code = rename_drawing_material(name, aside)) {
            print_render_error(code);
            return false;
        }
    }

    bool appended = false;
    const int brought = library_request(0, name.c_str(), host_library.c_str());
    if (brought != 0) {
        print_render_error(brought);
    } else {
        AvRmatParam read;
        read.request_type = 6;
        read.name = host_strdup(name.c_str());
        read.flags = kAvName;
        if (const int code = SendRenderRequest(&read)) {
            print_render_error(code);
        } else if (read.material_kind == kAvStandard) {
            CMaterialData material;
            if (material.ConvertFrom(&read)) {
                if (category) material.category = *category;
                library.SetData(material);
                appended = library.Append() != FALSE;
                if (!appended)
                    VskGeLib::adsout << TWCString().Format(L"\n%ls", platform::win::decode_lossy(library.last_error(), platform::win::Encoding::Gbk).c_str());
            }
        }
        // Whatever it was, the material came in for the import only.
        if (const int code = library_request(2, name.c_str(), nullptr)) print_render_error(code);
    }

    if (held)
        if (const int code = rename_drawing_material(aside, name)) print_render_error(code);
    return appended;
}

/// The host library chosen in the file dialog, empty when it was cancelled.
std::wstring ask_host_library() {
    TACString path;
    if (VskExport::GetFileDia(0, "mli", TACString(L"ACAD材质库").c_str(), path) != RTNORM) return {};
    return path.Wide();
}

/// Binds the render module and begins a series of requests; without it says so through acdbFail.
bool bind_render_module() {
    if (InitRenderApi() != 0) {
        acdbFail(kRenderInitFailed);
        return false;
    }
    BeginRenderRequests();
    return true;
}

}  // namespace

int import_host_library(const std::wstring& host_library, const std::string& library, const std::string* category) {
    RenderLibraryRequest listing;
    listing.type = 4;
    listing.second_text = host_strdup(host_library.c_str());
    listing.flags = kLibSecondText;
    if (const int code = DispatchLibraryRequest(&listing)) {
        print_render_error(code);
        return 0;
    }
    std::vector<std::wstring> names;
    for (const resbuf* r = listing.answer; r; r = r->rbnext)
        if (r->restype == RTSTR && r->resval.rstring) names.emplace_back(r->resval.rstring);

    CMaterialRecord record;
    if (!record.Open(library.c_str()) || !has_material_columns(record)) return 0;
    int imported = 0;
    for (const std::wstring& name : names)
        if (import_material(name, host_library, record, category)) ++imported;
    return imported;
}

}  // namespace paintwork::render

void TImpMli() {
    using namespace paintwork::render;
    TACString library;
    if (VskExport::GetFileDia(0, "dbf", TACString(L"砚衡材质库").c_str(), library) != RTNORM) return;
    const std::wstring host_library = ask_host_library();
    if (host_library.empty() || !bind_render_module()) return;
    import_host_library(host_library, library.str(), nullptr);
}

bool ImportHostLibrary(const std::wstring& library_path, const std::wstring& category) {
    using namespace paintwork::render;
    const std::wstring host_library = ask_host_library();
    if (host_library.empty() || !bind_render_module()) return false;
    const auto library = platform::win::to_gbk(library_path);
    const auto filed = platform::win::to_gbk(category);
    if (!library || !filed) return false;
    return import_host_library(host_library, *library, &*filed) > 0;
}
