// Material libraries (operation 3): DXF drawings of RM_SDB references, copied into and out of the
// drawing; deleting a drawing's material; the current library.
#include "platform/render/render_module.h"

#include "render_module_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace render_module {

namespace {

/// The current library's path (empty: none). One per session, as the module keeps it.
std::wstring& current_library() {
    // Function-local static shared by every request. Only "S" sets it, after the file has opened
    // as a library, and "C" clears it.
    static std::wstring path;
    return path;
}

// An empty string does not count as text, so empty names and paths are refused as malformed.
bool is_text(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring && *rb->resval.rstring; }

/// Makes `db` the working database for one scope (new records register their applications there).
class WorkingScope {
public:
    // Remembers the working database and restores it in the destructor, so early returns restore
    // it too. Copying is deleted so the restore happens exactly once.
    explicit WorkingScope(AcDbDatabase* db) : previous_(acdbHostApplicationServices()->workingDatabase()) {
        acdbHostApplicationServices()->setWorkingDatabase(db);
    }
    ~WorkingScope() { acdbHostApplicationServices()->setWorkingDatabase(previous_); }
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;

private:
    AcDbDatabase* previous_;
};

/// Whether the file starts as an ASCII DXF does: group code 0 (or a 999 comment) then SECTION.
bool looks_like_dxf(const std::filesystem::path& file) {
    // Reads at most 256 bytes and drops a UTF-8 byte order mark. Every line is stripped of all
    // whitespace, so CRLF endings and padded codes compare equal. " 0\r\nSECTION\r\n" gives "0"
    // and "SECTION", so the result is true. An empty or binary file fails.
    std::ifstream in(file, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.starts_with("\xEF\xBB\xBF")) head.erase(0, 3);
    size_t i = 0;
    auto line = [&] {
        const size_t end = head.find('\n', i);
        std::string s = head.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? head.size() : end + 1;
        s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
        return s;
    };
    std::string code = line(), value = line();
    while (code == "999") code = line(), value = line();
    return code == "0" && value == "SECTION";
}

/// Reads a library file; an error code when it is missing, foreign or damaged.
int open_library(const std::wstring& path, std::unique_ptr<AcDbDatabase>& out) {
    // Checks in order: missing gives kNoSuchFile, not DXF text gives kForeignLibrary, and
    // unreadable DXF gives kDamagedLibrary. `out` is set only on success.
    const std::filesystem::path file(platform::win::narrow(path));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return kNoSuchFile;
    if (!looks_like_dxf(file)) return kForeignLibrary;
    auto db = std::make_unique<AcDbDatabase>(/*buildDefaultDrawing=*/false, /*noDocument=*/true);
    if (db->readDxfFile(path.c_str()) != Acad::eOk) return kDamagedLibrary;
    out = std::move(db);
    return 0;
}

/// Copies material `name` of `from` into `to`, replacing a material of that name there.
int copy_material(AcDbDatabase* from, AcDbDatabase* to, const std::wstring& name) {
    MaterialRecord rec;
    if (!find_material(from, name, rec)) return kUnknownMaterial;
    // An unknown kind word in the source counts as an unknown material.
    const KindInfo* kind = kind_by_word(rec.kind);
    if (!kind) return kUnknownMaterial;
    // Makes `to` the working database so new records register their applications there. An
    // existing material keeps its stored name and reference; otherwise one is created under the
    // source's name.
    WorkingScope scope(to);
    MaterialRecord existing;
    const bool ok = find_material(to, name, existing) ? rewrite_material(existing, existing.name, *kind, rec.elements)
                                                      : create_material(to, rec.name, *kind, rec.elements);
    return ok ? 0 : kWriteFailed;
}

/// Removes AVE_FINISH data naming `handle` from every entity of every block of the drawing.
bool drop_finishes(AcDbDatabase* db, const std::wstring& handle) {
    // Block ids are collected and the table is closed before any block is opened. Entities that
    // fail to open are skipped silently. Only a failed setXData makes the result false.
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbSymbolTableIterator* it = nullptr;
    table->newIterator(it);
    std::vector<AcDbObjectId> blocks;
    for (; it && !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getRecordId(id) == Acad::eOk) blocks.push_back(id);
    }
    delete it;
    table->close();
    bool ok = true;
    for (AcDbObjectId block : blocks) {
        AcDbBlockTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) continue;
        const std::vector<AcDbObjectId> ids = rec->host_entities();
        rec->close();
        for (AcDbObjectId id : ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            resbuf* finish = ent->xData(kFinishApp);
            bool names_it = false;
            for (const resbuf* x = finish; x; x = x->rbnext)
                if (x->restype == 1005 && x->resval.rstring && same_name(x->resval.rstring, handle)) names_it = true;
            acutRelRb(finish);
            if (names_it && ent->upgradeOpen() == Acad::eOk) {
                resbuf* app = acutNewRb(1001);
                host_set_rb_string(app, kFinishApp);
                // A chain holding only the 1001 name removes that application's data from the
                // entity.
                if (ent->setXData(app) != Acad::eOk) ok = false;
                acutRelRb(app);
            }
            ent->close();
        }
    }
    return ok;
}

int delete_material(AcDbDatabase* db, const std::wstring& name) {
    // The global name is refused before any lookup. Finishes and attachments are dropped first,
    // and their failure still lets the reference be erased but answers kWriteFailed. Only failing
    // to open the reference returns before erasing.
    if (is_global_name(name)) return kGlobalMaterial;
    MaterialRecord rec;
    if (!find_material(db, name, rec)) return kUnknownMaterial;
    const std::wstring handle = handle_text(rec.ref);
    bool ok = drop_finishes(db, handle);
    std::vector<Attachment> list = read_attachments(db);
    const size_t before = list.size();
    std::erase_if(list, [&](const Attachment& a) { return same_name(a.handle, handle); });
    // The attachments are rewritten only when something was removed.
    if (list.size() != before) ok = write_attachments(db, list) && ok;
    AcDbEntity* ref = nullptr;
    if (acdbOpenAcDbEntity(ref, rec.ref, AcDb::kForWrite) != Acad::eOk) return kWriteFailed;
    ref->erase();
    ref->close();
    return ok ? 0 : kWriteFailed;
}

// Builds a chain of RTSTR names in read order; no materials gives a null answer.
resbuf* names_of(AcDbDatabase* db) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const auto& rec : read_materials(db, /*with_elements=*/false)) {
        resbuf* rb = acutBuildList(RTSTR, rec.name.c_str(), 0);
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}

}  // namespace

// The key is followed by at most two arguments, and every key checks its exact count, so extra
// elements are malformed. `give` hands the list to the caller, or releases it when `answer` is
// null.
int library_request(AcDbDatabase* db, const resbuf* request, resbuf** answer) {
    if (!request || request->restype != RTSTR || !request->resval.rstring) return kMalformedRequest;
    const std::wstring key = request->resval.rstring;
    const resbuf* a = request->rbnext;
    const resbuf* b = a ? a->rbnext : nullptr;
    auto give = [&](resbuf* out) {
        if (answer) *answer = out; else acutRelRb(out);
        return 0;
    };
    if (key == L"C") {
        if (a) return kMalformedRequest;
        current_library().clear();
        return 0;
    }
    if (key == L"N") {
        if (a) return kMalformedRequest;
        return give(acutBuildList(RTSTR, current_library().c_str(), 0));
    }
    if (key == L"S") {
        // The library is opened only to validate it and then discarded; a failing open keeps the
        // previous current library.
        if (!is_text(a) || b) return kMalformedRequest;
        std::unique_ptr<AcDbDatabase> lib;
        if (const int r = open_library(a->resval.rstring, lib)) return r;
        current_library() = a->resval.rstring;
        return 0;
    }
    if (key == L"L") {
        // The file is optional; without one the current library is used, and if none is set the
        // answer is kNoCurrentLibrary.
        if (a && (!is_text(a) || b)) return kMalformedRequest;
        const std::wstring path = a ? a->resval.rstring : current_library();
        if (path.empty()) return kNoCurrentLibrary;
        std::unique_ptr<AcDbDatabase> lib;
        if (const int r = open_library(path, lib)) return r;
        return give(names_of(lib.get()));
    }
    if (key == L"D") {
        if (!is_text(a) || b) return kMalformedRequest;
        return delete_material(db, a->resval.rstring);
    }
    if (key == L"I" || key == L"E" || key == L"R") {
        if (!is_text(a) || !is_text(b) || b->rbnext) return kMalformedRequest;
        const std::wstring first = a->resval.rstring, second = b->resval.rstring;
        if (key == L"I") {
            std::unique_ptr<AcDbDatabase> lib;
            // The file is opened before the global name is checked, so a bad file is reported
            // ahead of kGlobalMaterial.
            if (const int r = open_library(second, lib)) return r;
            if (is_global_name(first)) return kGlobalMaterial;
            return copy_material(lib.get(), db, first);
        }
        // "E" writes into the named library, "R" renames in the current one; both save the file
        // whole through a temporary file.
        const std::wstring path = key == L"E" ? second : current_library();
        if (path.empty()) return kNoCurrentLibrary;
        std::unique_ptr<AcDbDatabase> lib;
        std::error_code ec;
        // Only "E" starts a fresh drawing with defaults for a missing file. For "R" a missing
        // current library gives kNoSuchFile.
        if (key == L"E" && !std::filesystem::exists(platform::win::narrow(path), ec)) {
            lib = std::make_unique<AcDbDatabase>(/*buildDefaultDrawing=*/true, /*noDocument=*/true);
        } else if (const int r = open_library(path, lib)) {
            return r;
        }
        if (key == L"E") {
            if (is_global_name(first)) return kGlobalMaterial;
            if (const int r = copy_material(db, lib.get(), first)) return r;
        } else {
            MaterialRecord rec, other;
            if (is_global_name(first) || is_global_name(second)) return kGlobalMaterial;
            if (!find_material(lib.get(), first, rec)) return kUnknownMaterial;
            // Renaming to the same name, as same_name compares, is allowed. Another existing
            // material of the new name is a duplicate.
            if (!same_name(first, second) && find_material(lib.get(), second, other)) return kDuplicateMaterial;
            const KindInfo* kind = kind_by_word(rec.kind);
            WorkingScope scope(lib.get());
            if (!kind || !rewrite_material(rec, second, *kind, rec.elements)) return kWriteFailed;
        }
        // Saving happens only after the change succeeded, so a refused request leaves the file as
        // it was.
        return lib->saveAs(path.c_str()) == Acad::eOk ? 0 : kWriteFailed;
    }
    return kUnknownKey;
}

}  // namespace render_module
