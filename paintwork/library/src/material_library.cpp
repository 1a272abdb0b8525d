// Material library files: path helpers, listing, category and material changes, standard numbers.
#include "paintwork/library/material_library.h"

#include "nexcore/settings.h"
#include "paintwork/library/material_record.h"
#include "platform/host/docman.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"
#include "platform/win/replace_file.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kLibraryDamaged = L"库文件只读或损坏！";
constexpr const wchar_t* kTkDamaged = L"TK文件只读或损坏！";
constexpr const wchar_t* kNoStandardLibrary = L"对不起，没有发现砚衡标准材质.qzk文件！";

std::wstring wide(const char* ansi) { return TACString(ansi).Wide(); }
/// The file system's name of an ANSI path.
std::string real_path(const std::string& ansi) { return platform::win::narrow(wide(ansi.c_str())); }

void show(const std::wstring& text) { AfxMessageBox(text.c_str(), MB_OK); }
/// "<path>文件只读或损坏！"
void show_file_damaged(const char* path) { show(wide(path) + L"文件只读或损坏！"); }
// Shown when a category path is longer than the library's category column; the library is left
// unchanged.
void show_too_long(const std::string& path, int width) {
    show(L"类别路径“" + wide(path.c_str()) + L"”超过" + std::to_wstring(width) + L"字节，库文件未作修改。");
}

/// Runs `change` on a writable copy of `library`, made in a private folder, whose bytes replace
/// the library as a whole when the change succeeds (a link to the library stays, the library
/// keeps its mode). A library that does not open read/write shows `damaged` and is not copied; a
/// change that fails leaves the library as it was (the change shows its own message when it has
/// one, else `damaged` is shown).
int change_library(const char* library, const std::function<void()>& damaged,
                   const std::function<bool(CMaterialRecord&, bool& reported)>& change) {
    {
        // Opening read/write first turns a read-only or damaged library into the `damaged` message
        // before any copy is made. The probe is destroyed before the copy starts.
        CMaterialRecord probe;
        if (!library || !probe.Open(library)) {
            damaged();
            return 0;
        }
    }
    // Set by a change that showed its own message, so `damaged` is not shown a second time.
    bool reported = false;
    // The callback fills the temporary file `name`. It copies the library, runs the change on the
    // copy and closes the record before returning, so the file is no longer held when its bytes
    // replace the library.
    auto replaced = platform::win::replace_with_file_made(real_path(library), [&](const std::string& name) -> platform::Result<void> {
        std::error_code ec;
        CMaterialRecord record;
        if (!fs::copy_file(real_path(library), name, ec) || !record.Open(TACString(platform::win::widen(name).c_str()).c_str()))
            return platform::fail(std::string(library) + ": cannot be copied");
        const bool done = change(record, reported);
        record.Close();
        if (!done) return platform::fail(std::string(library) + ": not changed");
        return {};
    });
    // Any failure, whether in copying, opening, the change or the replacement, returns 0.
    if (!replaced) {
        if (!reported) damaged();
        return 0;
    }
    return 1;
}

// For changes that never show their own message.
int change_library(const char* library, const std::function<void()>& damaged,
                   const std::function<bool(CMaterialRecord&)>& change) {
    return change_library(library, damaged, [&](CMaterialRecord& r, bool&) { return change(r); });
}

/// Levels of a path as texts.
std::vector<std::string> levels_of(const char* path) {
    TDPtrList<char> parts(1);
    SplitCategoryPath(path, parts);
    std::vector<std::string> v;
    parts.ForEachItem([&](const char* p) { v.emplace_back(p ? p : ""); });
    return v;
}

/// The new "class" of a row moved from below `old_path` to `target_path`, or false when the row
/// is not below it.
bool moved_path(const char* path, const char* old_path, const char* target_path, std::string& out) {
    // For old A\B and row path A\B\C the rest is B\C. A target of X then gives X\B\C, and an empty
    // target gives B\C, so the moved category keeps its own name.
    TACString rest;
    if (!MatchCategoryPrefix(path, old_path, rest)) return false;
    const std::string target = target_path ? target_path : "";
    if (target.empty()) out = rest.str();
    else if (rest.IsEmpty()) out = target;
    else out = target + "\\" + rest.str();
    return true;
}

/// Sets the category of every row in `changes` (row, new path), after checking that every new path
/// fits, so that nothing is written when one does not.
bool rewrite_categories(CMaterialRecord& record, const std::vector<std::pair<int, std::string>>& changes,
                        bool& reported) {
    // Checking every width first means a too-long path stops the change before any row is written.
    // A failing GoTo or SetCategory in the second pass makes change_library discard the copy.
    for (const auto& [row, path] : changes)
        if (static_cast<int>(path.size()) > record.CategoryWidth()) {
            show_too_long(path, record.CategoryWidth());
            reported = true;
            return false;
        }
    for (const auto& [row, path] : changes)
        if (!record.GoTo(row) || !record.SetCategory(path.c_str())) return false;
    return true;
}

// Case-sensitive ANSI order for the standard-number index.
struct AnsiLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return nexcore::compare_ansi(a.c_str(), b.c_str(), false) < 0;
    }
};
// Maps a library key to a map from item to standard number. It is built on first use and kept
// until ClearStandardIndex.
std::map<std::string, std::map<std::string, int, AnsiLess>, AnsiLess>& standard_index() {
    static std::map<std::string, std::map<std::string, int, AnsiLess>, AnsiLess> index;
    return index;
}

}  // namespace

// ---- Path functions ---------------------------------------------------------------------------

void SplitCategoryPath(const char* text, TDPtrList<char>& parts) {
    // The list is emptied first; a null text gives no parts.
    parts.Reset();
    const std::string t = text ? text : "";
    std::size_t start = 0;
    // i runs one past the end so that the last piece is closed.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        // A GBK trail byte may be 0x5C ('\'): double-byte characters are stepped over whole.
        if (i < t.size() && static_cast<unsigned char>(t[i]) >= 0x81 && i + 1 < t.size()) {
            ++i;
            continue;
        }
        if (i == t.size() || t[i] == '\\') {
            // Empty pieces from leading, doubled or trailing backslashes are dropped.
            if (i > start) parts.Append(VskExport::StrNew(t.substr(start, i - start).c_str()));
            start = i + 1;
        }
    }
}

// Joins the levels with backslashes, putting text at level index: A, B, C with index 1 and Y give
// A\Y\C. An index outside the list rejoins the path unchanged, and null parts or text give empty
// levels.
TACString ReplacePathLevel(TDPtrList<char>& parts, int index, const char* text) {
    std::string out;
    int i = 0;
    parts.ForEachItem([&](const char* p) {
        if (i > 0) out += '\\';
        out += (i == index) ? (text ? text : "") : (p ? p : "");
        ++i;
    });
    return TACString(out);
}

int StripSearchPathPrefix(TDPtrList<char>& folders, const char* file, TACString& out) {
    const std::string name = file ? file : "";
    int found = 0;
    folders.ForEachItem([&](const char* folder) {
        if (found || !folder) return;
        const std::string f = folder;
        if (f.size() >= name.size()) return;
        if (nexcore::compare_ansi(f.c_str(), name.substr(0, f.size()).c_str(), true) != 0) return;
        out = name.substr(f.size()).c_str();
        found = 1;
    });
    return found;
}

// Compares whole levels case-sensitively, so A\Bc does not match A\B. An empty category matches
// every path and returns it whole.
int MatchCategoryPrefix(const char* path, const char* category, TACString& rest) {
    const auto p = levels_of(path);
    const auto c = levels_of(category);
    if (p.size() < c.size()) return 0;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (p[i] != c[i]) return 0;
    std::string r;
    // The rest starts at the category's last level: A\B against A\B\C gives B\C, and against A\B
    // itself gives B.
    for (std::size_t i = c.empty() ? 0 : c.size() - 1; i < p.size(); ++i) {
        if (!r.empty()) r += '\\';
        r += p[i];
    }
    rest = r.c_str();
    return 1;
}

void PopResourceHandle() { acDocManager->popResourceHandle(); }

// ---- Listing ----------------------------------------------------------------------------------

namespace {
// Access mode 6 below asks for read and write. A category carried by several rows is listed once.
void collect_into(const char* library, TACStringList& list) {
    // A file the user may not write offers no categories: every change to it would fail.
    if (!library || _access(real_path(library).c_str(), 6) != 0) return;
    CMaterialRecord record;
    if (!record.Open(library, TRUE)) return;
    record.SetLightMoves(true);
    for (BOOL more = record.MoveFirst(); more; more = record.MoveNext())
        if (list.Index(record.Data().category.c_str(), 0) < 0) list.AddString(record.Data().category.c_str());
}

// Plain byte order, with null sorted as the empty string.
int byte_order(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
}  // namespace

// Returns the number of categories; a library that cannot be read and written gives 0.
int CollectCategories(const char* library, TACStringList& list) {
    list.Reset();
    collect_into(library, list);
    list.QuickSort(byte_order);
    return list.Length();
}

// Categories from all libraries go into one list without repeats and are sorted once.
int CollectCategoriesOfLibraries(const std::vector<std::string>& libraries, TACStringList& list) {
    list.Reset();
    for (const auto& library : libraries) collect_into(library.c_str(), list);
    list.QuickSort(byte_order);
    return list.Length();
}

// Loads only type 0 rows whose category equals the wanted one exactly, not rows of sub-categories;
// a row whose UpdateData fails is skipped. With clear at 0 the rows are appended to what the list
// already holds.
int LoadCategoryMaterials(TMaterialList& list, const char* library, const char* category, int clear) {
    if (clear) {
        list.materials.Reset();
        list.selection.Reset();
    }
    const std::string wanted = category ? category : "";
    if (library && *library) {
        CMaterialRecord record;
        if (record.Open(library, TRUE)) {
            record.SetLightMoves(true);
            for (BOOL more = record.MoveFirst(); more; more = record.MoveNext())
                if (record.GetType() == 0 && record.Data().category == wanted && record.UpdateData(TRUE))
                    list.materials.Append(new CMaterialData(record.Data()));
        }
    }
    if (list.sort_by_item) list.materials.QuickSort(CMaterialData::SortByItem);
    // current is the first row, or -1 when the list is empty.
    list.current = list.materials.Length() > 0 ? 0 : -1;
    return list.materials.Length();
}

// Each library is appended in turn; the sort and current are set again once all are in.
int LoadMergedCategoryMaterials(TMaterialList& list, const std::vector<std::string>& libraries, const char* category) {
    list.materials.Reset();
    list.selection.Reset();
    for (const auto& library : libraries) LoadCategoryMaterials(list, library.c_str(), category, 0);
    if (list.sort_by_item) list.materials.QuickSort(CMaterialData::SortByItem);
    list.current = list.materials.Length() > 0 ? 0 : -1;
    return list.materials.Length();
}

// Returns 1 with the category of the first type 0 row whose name matches exactly. Returning 0
// leaves category unchanged.
int FindMaterialCategory(const char* library, const char* name, TACString& category) {
    CMaterialRecord record;
    if (!library || !record.Open(library, TRUE)) return 0;
    const std::string wanted = name ? name : "";
    for (BOOL more = record.MoveFirst(); more; more = record.MoveNext())
        if (record.GetType() == 0 && record.Data().name == wanted) {
            category = record.Data().category.c_str();
            return 1;
        }
    return 0;
}

// ---- Categories -------------------------------------------------------------------------------

int CreateLibraryFile(const char* path) {
    CMaterialRecord record;
    return record.Create(path) ? 1 : 0;
}

// Reports a too-long path itself and sets reported, so change_library shows no second message.
int AddCategoryRecord(const char* library, const char* path) {
    return change_library(library, [] { show(kTkDamaged); }, [&](CMaterialRecord& r, bool& reported) {
        const std::string p = path ? path : "";
        if (static_cast<int>(p.size()) > r.CategoryWidth()) {
            show_too_long(p, r.CategoryWidth());
            reported = true;
            return false;
        }
        return r.AppendCategory(p.c_str()) != 0;
    });
}

// Rows whose first levels equal old_path get its last level renamed: old A\B with new Y turns
// A\B\C into A\Y\C and leaves A\Bc alone. An old path with no levels returns 0 without a message.
int RenameCategory(const char* library, const char* old_path, const char* new_name) {
    const auto old_levels = levels_of(old_path);
    const std::size_t n = old_levels.size();
    if (n == 0) return 0;
    return change_library(library, [&] { show_file_damaged(library); }, [&](CMaterialRecord& r, bool& reported) {
        // Rows are collected during the scan and written afterwards, so the walk over the rows
        // finishes before any row changes.
        std::vector<std::pair<int, std::string>> changes;
        for (BOOL more = r.MoveFirst(); more; more = r.MoveNext()) {
            TDPtrList<char> parts(1);
            SplitCategoryPath(r.Data().category.c_str(), parts);
            const auto levels = levels_of(r.Data().category.c_str());
            if (levels.size() < n || !std::equal(old_levels.begin(), old_levels.end(), levels.begin())) continue;
            changes.emplace_back(r.Data().row, ReplacePathLevel(parts, static_cast<int>(n) - 1, new_name).str());
        }
        return rewrite_categories(r, changes, reported);
    });
}

// Every row under old_path, the category rows included, gets the path that moved_path gives.
int MoveCategory(const char* library, const char* old_path, const char* target_path) {
    return change_library(library, [] { show(kLibraryDamaged); }, [&](CMaterialRecord& r, bool& reported) {
        std::vector<std::pair<int, std::string>> changes;
        std::string moved;
        for (BOOL more = r.MoveFirst(); more; more = r.MoveNext())
            if (moved_path(r.Data().category.c_str(), old_path, target_path, moved))
                changes.emplace_back(r.Data().row, moved);
        return rewrite_categories(r, changes, reported);
    });
}

// Rows under old_path are read from the source, with their categories remapped as moved_path
// gives, before the target is touched. A source that does not open returns 0 with no message. Type
// 1 rows are added as categories, the rest as whole materials.
int CopyCategoryToLibrary(const char* source, const char* target, const char* old_path, const char* target_path) {
    struct Row {
        CMaterialData data;
        int type;
    };
    std::vector<Row> rows;
    {
        CMaterialRecord record;
        if (!source || !record.Open(source, TRUE)) return 0;
        std::string moved;
        for (BOOL more = record.MoveFirst(); more; more = record.MoveNext())
            if (moved_path(record.Data().category.c_str(), old_path, target_path, moved)) {
                rows.push_back({record.Data(), record.GetType()});
                rows.back().data.category = moved;
            }
    }
    return change_library(target, [&] { show_file_damaged(target); }, [&](CMaterialRecord& r, bool& reported) {
        for (const auto& row : rows)
            if (static_cast<int>(row.data.category.size()) > r.CategoryWidth()) {
                show_too_long(row.data.category, r.CategoryWidth());
                reported = true;
                return false;
            }
        for (const auto& row : rows) {
            if (row.type == 1) {
                if (!r.AppendCategory(row.data.category.c_str())) return false;
            } else {
                r.SetData(row.data);
                if (!r.Append()) return false;
            }
        }
        return true;
    });
}

// Deletes every row whose category lies at or below path. The row numbers are collected first and
// deleted after the walk.
int DeleteCategory(const char* library, const char* path) {
    return change_library(library, [] { show(kLibraryDamaged); }, [&](CMaterialRecord& r) {
        std::vector<int> rows;
        TACString rest;
        for (BOOL more = r.MoveFirst(); more; more = r.MoveNext())
            if (MatchCategoryPrefix(r.Data().category.c_str(), path, rest)) rows.push_back(r.Data().row);
        for (int row : rows)
            if (!r.GoTo(row) || !r.DeleteRow()) return false;
        return true;
    });
}

// ---- Material rows ----------------------------------------------------------------------------

int MoveMaterialsToCategory(const char* library, const std::vector<int>& rows, const char* target_path) {
    // Only the category of the given rows changes; a null target_path is written as an empty one.
    return change_library(library, [] { show(kLibraryDamaged); }, [&](CMaterialRecord& r, bool& reported) {
        std::vector<std::pair<int, std::string>> changes;
        for (int row : rows) changes.emplace_back(row, target_path ? target_path : "");
        return rewrite_categories(r, changes, reported);
    });
}

// The rows are moved when Shift is held or *moved is non-zero on entry. *moved then reports
// whether the source rows were deleted, and the function returns 0 when nothing was copied.
int CopyMaterialsToLibrary(const char* source, const char* target, const std::vector<int>& rows,
                           const char* target_path, int* moved) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool move = shift || (moved && *moved);
    if (moved) *moved = 0;
    std::vector<CMaterialData> copies;
    {
        CMaterialRecord record;
        // When moving, the source must open read/write, so a source that cannot lose its rows
        // fails before anything is copied.
        if (!source || !record.Open(source, move ? FALSE : TRUE)) {
            show_file_damaged(source ? source : "");
            return 0;
        }
        for (int row : rows) {
            // Every listed row must be a type 0 row that loads; any other row stops the whole
            // copy.
            if (!record.GoTo(row) || record.GetType() != 0 || !record.UpdateData(TRUE)) {
                show_file_damaged(source);
                return 0;
            }
            copies.push_back(record.Data());
            copies.back().category = target_path ? target_path : "";
        }
    }
    // The target gets its rows before any source row goes, so a failure never loses a material.
    const int copied = change_library(target, [&] { show_file_damaged(target ? target : ""); },
                                      [&](CMaterialRecord& r, bool& reported) {
                                          for (auto& m : copies) {
                                              if (static_cast<int>(m.category.size()) > r.CategoryWidth()) {
                                                  show_too_long(m.category, r.CategoryWidth());
                                                  reported = true;
                                                  return false;
                                              }
                                          }
                                          for (auto& m : copies) {
                                              r.SetData(m);
                                              if (!r.Append()) return false;
                                          }
                                          return true;
                                      });
    // A failed copy returns 0 and a plain copy returns 1. After the delete the result is 1 even if
    // deletion failed, with *moved then set to 0.
    if (!copied || !move) return copied;
    const int deleted = change_library(source, [&] { show_file_damaged(source); }, [&](CMaterialRecord& r) {
        for (int row : rows)
            if (!r.GoTo(row) || !r.DeleteRow()) return false;
        return true;
    });
    if (moved) *moved = deleted;
    return 1;
}

// On success the caller's material becomes the record's data as it stands after Append, with the
// library path set. On failure it is unchanged.
int AppendMaterial(const char* library, const char* category, CMaterialData& material) {
    CMaterialData written;
    const int done = change_library(library, [&] { show_file_damaged(library ? library : ""); },
                                    [&](CMaterialRecord& r) {
                                        r.SetData(material);
                                        r.Data().category = category ? category : "";
                                        if (!r.Append()) return false;
                                        written = r.Data();
                                        return true;
                                    });
    if (done) {
        written.library = library;
        material = written;
    }
    return done;
}

// material.library names the file and material.row the row, which must hold a type 0 row.
int WriteBackMaterial(const CMaterialData& material) {
    const char* library = material.library.c_str();
    return change_library(library, [&] { show_file_damaged(library); }, [&](CMaterialRecord& r) {
        if (!r.GoTo(material.row) || r.GetType() != 0) return false;
        r.SetData(material);
        return r.UpdateData(FALSE) != 0;
    });
}

// The caller's material takes the new name only once the write has succeeded.
int RenameMaterial(CMaterialData& material, const char* name) {
    CMaterialData renamed = material;
    renamed.name = name ? name : "";
    if (!WriteBackMaterial(renamed)) return 0;
    material.name = renamed.name;
    return 1;
}

// Groups the rows by library so that each library is copied and replaced once, skipping null
// entries. A failing library makes the result 0, but the rest are still tried; an empty list gives
// 1.
int DeleteMaterials(const std::vector<const CMaterialData*>& materials) {
    std::map<std::string, std::vector<int>> by_library;
    for (const auto* m : materials)
        if (m) by_library[m->library].push_back(m->row);
    int done = 1;
    for (const auto& entry : by_library) {
        // Named references, not structured bindings: clang 14 (the fuzz build) cannot capture those.
        const std::string& library = entry.first;
        const std::vector<int>& rows = entry.second;
        done &= change_library(library.c_str(), [&] { show_file_damaged(library.c_str()); }, [&](CMaterialRecord& r) {
            for (int row : rows)
                if (!r.GoTo(row) || !r.DeleteRow()) return false;
            return true;
        });
    }
    return done;
}

// ---- Standard material numbers ----------------------------------------------------------------

void BuildStandardIndex(const char* library) {
    // The old entry is erased first, so a failed build leaves no entry and HasStandardIndex gives
    // 0.
    const std::string key = library ? library : "";
    standard_index().erase(key);
    wchar_t found[256] = {};
    // The numbers always come from the standard library found by name; they are stored under the
    // key of `library`.
    if (!VskExport::FindFile(kStandardLibraryName, found, 256)) {
        show(kNoStandardLibrary);
        return;
    }
    // Only read: an installed standard library the user may not write serves as well.
    CMaterialRecord record;
    if (!record.Open(TACString(found).c_str(), TRUE)) return;
    std::map<std::string, int, AnsiLess> numbers;
    // emplace keeps the first number when two rows share an item.
    for (BOOL more = record.MoveFirst(); more; more = record.MoveNext())
        if (record.GetType() == 0) numbers.emplace(record.Data().item, record.Data().id);
    standard_index().emplace(key, std::move(numbers));
}

// Returns -1 when the library has no index or the name has no number.
int LookupStandardNumber(const char* library, const char* name) {
    const auto& index = standard_index();
    const auto entry = index.find(library ? library : "");
    if (entry == index.end()) return -1;
    const auto number = entry->second.find(name ? name : "");
    return number == entry->second.end() ? -1 : number->second;
}

int HasStandardIndex(const char* library) { return standard_index().count(library ? library : "") ? 1 : 0; }

void ClearStandardIndex() { standard_index().clear(); }
