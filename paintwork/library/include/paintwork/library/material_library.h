#pragma once
// Material library files (*.QZK) and their categories: the path helpers, listing categories and
// materials, every change the category tree and the material manager make, and the index of
// standard material numbers. Paths and texts are ANSI (GBK). Operations return 1 when done and 0
// when not; a library that cannot be opened for writing shows its message box and is left as it
// was.
//
// Every change is made in a copy of the library ("<name>._tmp" beside it) that replaces the
// library only once every row of the change is written, so a failure part way leaves the library
// byte for byte as it was.
#include "nexcore/acstring.h"
#include "nexcore/material.h"

#include <string>
#include <vector>

/// The standard library, found on the support path.
inline constexpr const wchar_t* kStandardLibraryName = L"砚衡标准材质.qzk";

/// The materials the manager shows: an owning list, the selected indices and the current one.
struct TMaterialList {
    TDPtrList<CMaterialData> materials{1};
    TDPtrList<int> selection{1};
    int current = -1;
    /// Non-zero: sorted by item (CMaterialData::SortByItem) after loading.
    int sort_by_item = 0;
};

// ---- Path functions ---------------------------------------------------------------------------

/// Empties `parts` and appends a heap copy of each non-empty text between backslashes, in order.
void SplitCategoryPath(const char* text, TDPtrList<char>& parts);
/// The parts joined with '\', `text` in place of part `index` (an index outside the list replaces
/// nothing); no backslash at the end.
TACString ReplacePathLevel(TDPtrList<char>& parts, int index, const char* text);
/// For the first folder of `folders` shorter than `file` that equals, letter case aside, the start
/// of `file`: the rest of `file` into `out`, 1. Else 0 with `out` untouched.
int StripSearchPathPrefix(TDPtrList<char>& folders, const char* file, TACString& out);
/// 1 when `path` equals `category` or lies below it; `rest` is then the path from the category's
/// last level down (the whole path for the empty category).
int MatchCategoryPrefix(const char* path, const char* category, TACString& rest);
/// Restores the host's resources after the plug-in's own were pushed.
void PopResourceHandle();

// ---- Listing ----------------------------------------------------------------------------------

/// The distinct "class" values of the undeleted rows, the empty one included, in byte order.
/// Nothing for a file that cannot be opened.
int CollectCategories(const char* library, TACStringList& list);
int CollectCategoriesOfLibraries(const std::vector<std::string>& libraries, TACStringList& list);
/// Appends (after emptying the list when `clear` is set) a copy of each material of exactly
/// `category`, with its library path set.
int LoadCategoryMaterials(TMaterialList& list, const char* library, const char* category, int clear);
int LoadMergedCategoryMaterials(TMaterialList& list, const std::vector<std::string>& libraries, const char* category);
/// The category of the first material named `name`.
int FindMaterialCategory(const char* library, const char* name, TACString& category);

// ---- Categories -------------------------------------------------------------------------------

int CreateLibraryFile(const char* path);
int AddCategoryRecord(const char* library, const char* path);
int RenameCategory(const char* library, const char* old_path, const char* new_name);
int MoveCategory(const char* library, const char* old_path, const char* target_path);
int CopyCategoryToLibrary(const char* source, const char* target, const char* old_path, const char* target_path);
int DeleteCategory(const char* library, const char* path);

// ---- Material rows ----------------------------------------------------------------------------

/// Moves the rows (indices) to `target_path`.
int MoveMaterialsToCategory(const char* library, const std::vector<int>& rows, const char* target_path);
/// Copies the rows into `target` under `target_path`; with SHIFT held (or `*moved` set on entry
/// when `moved` is given and the key is not read) the source rows are then deleted. `*moved`
/// tells the caller whether they were.
int CopyMaterialsToLibrary(const char* source, const char* target, const std::vector<int>& rows,
                           const char* target_path, int* moved = nullptr);
/// Appends `material` to `category` of `library`; its row and library path are set.
int AppendMaterial(const char* library, const char* category, CMaterialData& material);
/// Writes `material` back into its own row of its own library.
int WriteBackMaterial(const CMaterialData& material);
/// Renames `material` in its row (and in the object).
int RenameMaterial(CMaterialData& material, const char* name);
/// Marks the rows of the materials deleted, library by library.
int DeleteMaterials(const std::vector<const CMaterialData*>& materials);

// ---- Standard material numbers ----------------------------------------------------------------

/// 1 when the index holds an entry for `library`.
int HasStandardIndex(const char* library);
/// (Re)reads the standard library into the index entry of `library`.
void BuildStandardIndex(const char* library);
/// The number of `name` in the entry of `library`; -1 when either is absent.
int LookupStandardNumber(const char* library, const char* name);
/// Drops every entry (plug-in unload).
void ClearStandardIndex();
