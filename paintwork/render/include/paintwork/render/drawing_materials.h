#pragma once
// The drawing's render-material records as the render module keeps them (a reference of block
// "RM_SDB" in model space per material, its name in the first text of its "AVE_MATERIAL" data) and
// the records paintwork adds: "VSK_MATINDEX" on a material's reference (1070 the 1-based swatch
// number it had in a dock bar, 1000 the material library it came from) and "VSK_GROUPNAME" on each
// member of a component group (1000 group name, 1000 material name). Names are ANSI (GBK) texts;
// material names compare without regard to case, group names exactly. The render module's global
// material ("*全局*", "*GLOBAL*") is never listed.
#include "nexcore/acstring.h"
#include "platform/host/resbuf.h"
#include "platform/host/dbmain.h"

class TPickEntSet;

/// The block table record `name` of the working drawing; a null id when it has none.
AcDbObjectId GetBlockId(const char* name);
/// Empties `names`, then appends a heap copy of the name of every RM_SDB reference of model space
/// in drawing order, the global material left out. Nothing without a block "RM_SDB".
void ListDrawingMaterials(TDPtrList<char>& names);
/// The "AVE_MATERIAL" data of the first RM_SDB reference of model space named `name` (the caller
/// frees it with acutRelRb), its id in `id`; null (and `id` untouched) when there is none.
resbuf* FindMaterialReference(const char* name, AcDbObjectId& id);
/// The swatch number of the material's "VSK_MATINDEX" record, its library path in `path`; -1 when
/// the drawing has no RM_SDB block, no such material or no record.
int GetMaterialIndex(const char* name, TACString& path);
/// Registers "VSK_MATINDEX" when the drawing lacks it and replaces the record on the material's
/// reference; 1 when the reference was found, else 0 (nothing written when it cannot be opened for
/// writing).
int SetMaterialIndex(const char* name, int index, const char* path);
/// Group and material name of the entity's "VSK_GROUPNAME" record: each is taken only from a 1000
/// element in its place (otherwise left as it was). 1 when the entity has the record, else 0.
int GetGroupName(const AcDbEntity* entity, TACString& group, TACString& material);
/// The same for the entity of `id` (0 when it cannot be opened).
int GetGroupName(AcDbObjectId id, TACString& group, TACString& material);
/// Registers "VSK_GROUPNAME" when the drawing lacks it and replaces the entity's record; 1 when
/// written, 0 when `id` is no entity or cannot be opened for writing.
int SetGroupName(AcDbObjectId id, const char* group, const char* material);
/// Adds to `set` every entity of the drawing whose group is `group` (exact comparison); the count
/// added.
int SelectGroupEntities(const char* group, TPickEntSet& set);

/// The next name in a numbered series of `base`: empty when `base` does not occur in `name`; with
/// text both before and after the first occurrence, the text before it; with neither, empty; with
/// text before only, its leading number plus one followed by `base` when that number is 1 or more,
/// else `name`; with text after only, `base` followed by its number plus one, likewise.
TACString NextNameVariant(const char* name, const char* base);
/// The first variant of a name of `names` (in their order) that is not empty and not itself in
/// `names`; `default_name` when none is.
TACString NewUniqueName(const TACStringList& names, const char* default_name, const char* base);

namespace paintwork::render {
/// The registered applications of paintwork's records.
inline constexpr const wchar_t* kMatIndexApp = L"VSK_MATINDEX";
inline constexpr const wchar_t* kGroupNameApp = L"VSK_GROUPNAME";
/// Names of the render module's global material.
bool is_global_material(const char* name);
}  // namespace paintwork::render
