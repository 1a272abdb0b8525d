// The drawing's material records (RM_SDB references and their AVE_MATERIAL names), paintwork's
// VSK_MATINDEX and VSK_GROUPNAME records, and the numbered names of new component groups.
#include "paintwork/render/drawing_materials.h"

#include "resbuf_ptr.h"
#include "nexcore/object_ptr.h"
#include "nexcore/selection.h"
#include "platform/host/db_changes.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace paintwork::render {

bool is_global_material(const char* name) {
    static const TACString kGlobalChinese(L"*全局*");
    return name && (nexcore::compare_ansi(name, kGlobalChinese, true) == 0 || nexcore::compare_ansi(name, "*GLOBAL*", true) == 0);
}

namespace {

constexpr const wchar_t* kMaterialBlock = L"RM_SDB";
constexpr const wchar_t* kMaterialApp = L"AVE_MATERIAL";

AcDbDatabase* working_database() { return acdbHostApplicationServices()->workingDatabase(); }

/// Registers `app` in the working drawing unless its APPID table has it.
void ensure_app(const wchar_t* app) {
    AcDbDatabase* db = working_database();
    if (!db) return;
    AcDbRegAppTable* table = nullptr;
    if (db->getRegAppTable(table, AcDb::kForRead) != Acad::eOk) return;
    const bool known = table->has(app);
    table->close();
    if (!known) acdbRegApp(app);
}

/// The first text element after the application name of an extended-data chain, or null.
const resbuf* first_text(const resbuf* data) {
    for (const resbuf* r = data ? data->rbnext : nullptr; r; r = r->rbnext)
        if (r->restype == 1000) return r;
    return nullptr;
}

/// The material name of a reference's AVE_MATERIAL data (GBK), empty when it has none.
TACString material_name(const resbuf* data) {
    const resbuf* name = first_text(data);
    return name && name->resval.rstring ? TACString(name->resval.rstring) : TACString();
}

AcDbObjectId model_space_id() {
    AcDbDatabase* db = working_database();
    return db ? db->modelSpaceId() : AcDbObjectId();
}

/// Calls visit(id, data) for every RM_SDB reference of model space that carries AVE_MATERIAL data,
/// in drawing order, until it answers false: model space is walked only as far as that, and
/// entities of other classes are passed over without being opened. Nothing without the block.
/// Model space stays open for read meanwhile, so `visit` only reads.
template <class F>
void for_each_material_reference(F&& visit) {
    const AcDbObjectId block = GetBlockId("RM_SDB");
    if (block.isNull()) return;
    TAcDbBlockTableRecPtr space(model_space_id());
    AcDbBlockTableRecordIterator* raw = nullptr;
    if (!space || space->newIterator(raw) != Acad::eOk || !raw) return;
    const std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) != Acad::eOk) continue;
        const AcRxClass* kind = id.objectClass();
        if (!kind || !kind->isDerivedFrom(AcDbBlockReference::desc())) continue;
        RbPtr data;
        {
            TAcDbObjectPtr object(id);
            auto* ref = !object ? nullptr : AcDbBlockReference::cast(object.get());
            if (!ref || ref->blockTableRecord() != block) continue;
            data.reset(ref->xData(kMaterialApp));
        }
        if (data && !visit(id, data)) return;
    }
}

wchar_t fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; }

/// A wide name with its ASCII letters in lower case: the key of the name index.
std::wstring folded(const wchar_t* s) {
    std::wstring out(s ? s : L"");
    for (wchar_t& c : out) c = fold(c);
    return out;
}

/// The material name of AVE_MATERIAL data as the drawing keeps it (wide), empty when it has none.
const wchar_t* wide_material_name(const resbuf* data) {
    const resbuf* text = first_text(data);
    return text && text->resval.rstring ? text->resval.rstring : L"";
}

/// Whether a material name (wide, as the drawing keeps it) is `name` (GBK) without regard to case,
/// exactly as compare_ansi compares the name's GBK form. When `name` is sound GBK without "?"
/// (`direct`), a drawing name matches it only when the two are the same characters but for the
/// case of ASCII letters (a character GBK lacks would become "?"): their folded forms (`key`) are
/// equal, which the name index answers. Other names are compared as GBK texts.
class MaterialNameMatch {
public:
    explicit MaterialNameMatch(const char* name) : gbk_(name) {
        if (auto wide = platform::win::from_gbk(name); wide && wide->find(L'?') == std::wstring::npos) {
            key_ = folded(wide->c_str());
            direct_ = true;
        }
    }
    bool direct() const { return direct_; }
    const std::wstring& key() const { return key_; }
    bool operator()(const resbuf* data) const {
        return direct_ ? folded(wide_material_name(data)) == key_
                       : nexcore::compare_ansi(material_name(data), gbk_, true) == 0;
    }

private:
    const char* gbk_;
    std::wstring key_;
    bool direct_ = false;
};

/// The first material reference of each folded name, in one walk of model space, kept for the
/// drawing and the change count it was made under: any write to the drawing drops it.
struct MaterialIndex {
    std::uint64_t serial = 0;   // the drawing's host_serial; 0: none made
    std::uint64_t changes = 0;
    std::unordered_map<std::wstring, AcDbObjectId> first_of_name;
};

const MaterialIndex& material_index() {
    static MaterialIndex index;
    AcDbDatabase* db = working_database();
    const std::uint64_t serial = db ? db->host_serial() : 0, changes = host_change_count(db);
    if (index.serial == serial && index.changes == changes) return index;
    index.first_of_name.clear();
    for_each_material_reference([&](AcDbObjectId id, const RbPtr& data) {
        index.first_of_name.try_emplace(folded(wide_material_name(data.get())), id);   // the first one wins
        return true;
    });
    index.serial = serial;
    index.changes = changes;
    return index;
}

}  // namespace
}  // namespace paintwork::render

using namespace paintwork::render;

AcDbObjectId GetBlockId(const char* name) {
    AcDbDatabase* db = working_database();
    AcDbObjectId id;
    if (!db || !name || !*name) return id;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return id;
    if (table->getAt(TACString(name).Wide().c_str(), id) != Acad::eOk) id = AcDbObjectId();
    table->close();
    return id;
}

void ListDrawingMaterials(TDPtrList<char>& names) {
    names.Reset();
    for_each_material_reference([&](AcDbObjectId, const RbPtr& data) {
        const TACString name = material_name(data.get());
        if (!is_global_material(name)) names.Append(VskExport::StrNew(name));
        return true;
    });
}

resbuf* FindMaterialReference(const char* name, AcDbObjectId& id) {
    resbuf* found = nullptr;
    if (!name) return nullptr;
    const MaterialNameMatch matches(name);
    if (matches.direct()) {
        // Looked up in the name index: one walk of model space serves every lookup until the
        // drawing changes.
        const MaterialIndex& index = material_index();
        const auto at = index.first_of_name.find(matches.key());
        if (at == index.first_of_name.end()) return nullptr;
        TAcDbObjectPtr ref(at->second);
        if (!ref) return nullptr;
        id = at->second;
        return ref->xData(kMaterialApp);
    }
    for_each_material_reference([&](AcDbObjectId ref, RbPtr& data) {
        if (!matches(data.get())) return true;
        id = ref;
        found = data.release();
        return false;
    });
    return found;
}

int GetMaterialIndex(const char* name, TACString& path) {
    AcDbObjectId id;
    RbPtr material(FindMaterialReference(name, id));
    if (!material) return -1;
    TAcDbObjectPtr ref(id);
    if (!ref) return -1;
    RbPtr record(ref->xData(kMatIndexApp));
    if (!record) return -1;
    int index = -1;
    for (const resbuf* r = record->rbnext; r; r = r->rbnext) {
        if (r->restype == 1070 && index < 0) index = r->resval.rint;
        else if (r->restype == 1000) {
            path = TACString(r->resval.rstring ? r->resval.rstring : L"");
            break;
        }
    }
    return index;
}

int SetMaterialIndex(const char* name, int index, const char* path) {
    ensure_app(kMatIndexApp);
    AcDbObjectId id;
    RbPtr material(FindMaterialReference(name, id));
    if (!material) return 0;
    TAcDbObjectPtr ref(id);
    if (!ref) return 0;
    if (ref->upgradeOpen() != Acad::eOk) return 1;
    const std::wstring wide_path = TACString(path).Wide();
    RbPtr record(acutBuildList(1001, kMatIndexApp, 1070, static_cast<short>(index), 1000, wide_path.c_str(), 0));
    ref->setXData(record.get());
    ref->downgradeOpen();
    return 1;
}

int GetGroupName(const AcDbEntity* entity, TACString& group, TACString& material) {
    if (!entity) return 0;
    RbPtr record(entity->xData(kGroupNameApp));
    if (!record) return 0;
    const resbuf* r = record->rbnext;
    if (r && r->restype == 1000) group = TACString(r->resval.rstring ? r->resval.rstring : L"");
    r = r ? r->rbnext : nullptr;
    if (r && r->restype == 1000) material = TACString(r->resval.rstring ? r->resval.rstring : L"");
    return 1;
}

int GetGroupName(AcDbObjectId id, TACString& group, TACString& material) {
    TAcDbObjectPtr object(id);
    return !object ? 0 : GetGroupName(AcDbEntity::cast(object.get()), group, material);
}

int SetGroupName(AcDbObjectId id, const char* group, const char* material) {
    ensure_app(kGroupNameApp);
    TAcDbObjectPtr object(id);
    auto* entity = !object ? nullptr : AcDbEntity::cast(object.get());
    if (!entity || entity->upgradeOpen() != Acad::eOk) return 0;
    const std::wstring g = TACString(group).Wide(), m = TACString(material).Wide();
    RbPtr record(acutBuildList(1001, kGroupNameApp, 1000, g.c_str(), 1000, m.c_str(), 0));
    const bool written = entity->setXData(record.get()) == Acad::eOk;
    entity->downgradeOpen();
    return written ? 1 : 0;
}

int SelectGroupEntities(const char* group, TPickEntSet& set) {
    TPickEntSet all;
    if (all.Get(L"X", nullptr, nullptr, nullptr) != RTNORM) return 0;
    int added = 0;
    const std::string wanted = group ? group : "";
    for (int i = 0; i < all.Length(); ++i) {
        TEntitySet entity = all[i];
        TACString name, material;
        if (GetGroupName(entity.ObjectId(), name, material) && name.str() == wanted) {
            set += entity;
            ++added;
        }
    }
    return added;
}

// ---- Numbered names --------------------------------------------------------------------------

TACString NextNameVariant(const char* name, const char* base) {
    // Searched in wide text, so that the base never matches across the bytes of two characters.
    const std::wstring text = TACString(name).Wide(), word = TACString(base).Wide();
    const size_t at = word.empty() ? std::wstring::npos : text.find(word);
    if (at == std::wstring::npos) return TACString();
    const TACString prefix(text.substr(0, at).c_str()), suffix(text.substr(at + word.size()).c_str());
    if (!prefix.IsEmpty() && !suffix.IsEmpty()) return prefix;
    if (prefix.IsEmpty() && suffix.IsEmpty()) return TACString();
    TACString out;
    if (!prefix.IsEmpty()) {
        const long long n = std::atoll(prefix);
        if (n < 1) return TACString(name);
        return out.Format("%lld%s", n + 1, base);
    }
    const long long n = std::atoll(suffix);
    if (n < 1) return TACString(name);
    return out.Format("%s%lld", base, n + 1);
}

TACString NewUniqueName(const TACStringList& names, const char* default_name, const char* base) {
    TACString found;
    names.ForEachItem([&](const char* item) {
        if (!found.IsEmpty() || !item) return;
        TACString variant = NextNameVariant(item, base);
        if (!variant.IsEmpty() && names.Index(variant) < 0) found = variant;
    });
    return found.IsEmpty() ? TACString(default_name) : found;
}
