// Render materials through the render module: existence, definition with a layer attachment, read
// back, and the redefinition through a temporary material copied onto the material's reference.
#include "paintwork/render/render_materials.h"

#include "resbuf_ptr.h"
#include "nexcore/object_ptr.h"
#include "nexcore/wcstring.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_requests.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/aced.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/common_dialogs.h"

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace paintwork::render {
namespace {

bool same_name(const ACHAR* a, const ACHAR* b) {
    return a && b && nexcore::compare_ansi(TACString(a), TACString(b), true) == 0;
}

/// Every RM_SDB reference of model space, then of every other block table record, in that order.
std::vector<AcDbObjectId> material_references() {
    std::vector<AcDbObjectId> out;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const AcDbObjectId block = GetBlockId("RM_SDB");
    if (!db || block.isNull()) return out;
    std::vector<AcDbObjectId> owners{db->modelSpaceId()};
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
        AcDbSymbolTableIterator* it = nullptr;
        if (table->newIterator(it) == Acad::eOk && it) {
            for (; !it->done(); it->step()) {
                AcDbObjectId id;
                if (it->getRecordId(id) == Acad::eOk && id != db->modelSpaceId()) owners.push_back(id);
            }
            delete it;
        }
        table->close();
    }
    for (AcDbObjectId owner : owners) {
        TAcDbBlockTableRecPtr record(owner);
        if (!record) continue;
        AcDbBlockTableRecordIterator* it = nullptr;
        if (record->newIterator(it) != Acad::eOk || !it) continue;
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            if (it->getEntityId(id) != Acad::eOk) continue;
            TAcDbObjectPtr object(id);
            auto* ref = !object ? nullptr : AcDbBlockReference::cast(object.get());
            if (ref && ref->blockTableRecord() == block) out.push_back(id);
        }
        delete it;
    }
    return out;
}

/// The material name of an RM_SDB reference (its first AVE_MATERIAL text), empty when none.
std::wstring reference_name(AcDbObjectId id) {
    TAcDbObjectPtr object(id);
    if (!object) return {};
    RbPtr data(object->xData(L"AVE_MATERIAL"));
    for (const resbuf* r = data ? data->rbnext : nullptr; r; r = r->rbnext)
        if (r->restype == 1000) return r->resval.rstring ? r->resval.rstring : L"";
    return {};
}

/// The attributes of a reference as (tag, text), read while it is open.
std::vector<std::pair<std::wstring, std::wstring>> attributes_of(const AcDbBlockReference& ref) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    std::unique_ptr<AcDbObjectIterator> it(ref.attributeIterator());
    for (it->start(); !it->done(); it->step())
        if (auto* a = AcDbAttribute::cast(it->entity())) out.emplace_back(a->tagConst(), a->textStringConst());
    return out;
}

bool same_tag(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

/// Copies the temporary material's definition (its AVE_MATERIAL data with the new name) and its
/// attribute texts ("NAME" taking the new name) onto the reference `target`. False when the
/// temporary material is missing or the target cannot be changed; then the target is unchanged.
bool copy_material_definition(AcDbObjectId target, const TACString& temporary, const std::wstring& new_name) {
    AcDbObjectId temp_id;
    RbPtr data(FindMaterialReference(temporary, temp_id));
    if (!data) return false;
    std::vector<std::pair<std::wstring, std::wstring>> texts;
    {
        TAcDbObjectPtr temp(temp_id);
        auto* ref = !temp ? nullptr : AcDbBlockReference::cast(temp.get());
        if (!ref) return false;
        texts = attributes_of(*ref);
    }
    for (resbuf* r = data->rbnext; r; r = r->rbnext)
        if (r->restype == 1000) {
            std::free(r->resval.rstring);
            r->resval.rstring = host_strdup(new_name.c_str());
            break;
        }

    TAcDbObjectPtr object(target, /*write=*/1);
    auto* ref = !object ? nullptr : AcDbBlockReference::cast(object.get());
    if (!ref) return false;
    // The attributes are opened first, so that a failure leaves the definition untouched too.
    std::vector<std::pair<AcDbAttribute*, std::wstring>> changes;
    std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
    bool opened = true;
    for (it->start(); !it->done(); it->step()) {
        auto* own = AcDbAttribute::cast(it->entity());
        if (!own) continue;
        const std::wstring tag = own->tagConst();
        const std::wstring* text = nullptr;
        if (same_tag(tag, L"NAME"))
            text = &new_name;
        else
            for (const auto& [t, v] : texts)
                if (same_tag(t, tag)) {
                    text = &v;
                    break;
                }
        if (!text) continue;
        AcDbAttribute* attribute = nullptr;
        if (ref->openAttribute(attribute, it->objectId(), AcDb::kForWrite) != Acad::eOk || !attribute) {
            opened = false;
            break;
        }
        changes.emplace_back(attribute, *text);
    }
    const bool ok = opened && ref->setXData(data.get()) == Acad::eOk;
    for (auto& [attribute, text] : changes) {
        if (ok) attribute->setTextString(text.c_str());
        attribute->close();
    }
    return ok;
}

/// Deletes the temporary material through the module (unless `ask_module` is false: then it was
/// never defined); when the module refuses, says so. A reference of it still left in the drawing is
/// erased. False when it is still there afterwards.
bool delete_temporary(const TACString& temporary, bool ask_module = true) {
    if (ask_module) {
        RenderLibraryRequest request;
        request.type = 2;
        request.first_text = host_strdup(temporary.Wide().c_str());
        request.flags = kLibFirstText;
        if (const int code = DispatchLibraryRequest(&request); code != 0) {
            if (ACHAR* text = GetRenderErrorText(code)) {
                VskGeLib::adsout << TWCString().Format(L"\n%ls", text);
                std::free(text);
            }
            AfxMessageBox(L"删除tmep失败!");
        }
    }
    AcDbObjectId id;
    RbPtr data(FindMaterialReference(temporary, id));
    if (!data) return true;
    TAcDbObjectPtr object(id, /*write=*/1);
    return !!object && object->erase() == Acad::eOk;
}

}  // namespace

TACString temporary_material_name() {
    TACString name("vsk_temp");
    AcDbObjectId id;
    for (int n = 1;; ++n) {
        RbPtr found(FindMaterialReference(name, id));
        if (!found) return name;
        name.Format("vsk_temp%d", n);
    }
}

}  // namespace paintwork::render

using namespace paintwork::render;

int RenderMaterialExists(const AvRmatParam* param) {
    if (!param || !param->name) return 0;
    AvRmatParam listing;
    listing.request_type = 6;
    listing.flags = 0;
    if (SendRenderRequest(&listing) != 0) return 0;
    for (const resbuf* r = listing.answer; r; r = r->rbnext)
        if (r->restype == RTSTR && same_name(r->resval.rstring, param->name)) return 1;
    return 0;
}

int MaterialExistsInDrawing(const CMaterialData& material) {
    AvRmatParam param;
    if (!material.ConvertTo(&param)) return 0;
    return RenderMaterialExists(&param);
}

int DefineAndAttachToLayer(const CMaterialData& material, const char* layer) {
    const int exists = MaterialExistsInDrawing(material);
    AvRmatParam param;
    if (!material.ConvertTo(&param)) return 0;
    param.request_type = exists ? 1 : 0;
    if (SendRenderRequest(&param) != 0) return 0;
    return AttachMaterialByLayer(&param, TACString(layer).Wide().c_str());
}

int ReadDrawingMaterial(const char* name, CMaterialData& material) {
    if (!name || !*name) return 0;
    AvRmatParam param;
    param.request_type = 6;
    param.name = host_strdup(TACString(name).Wide().c_str());
    param.flags = kAvName;
    if (SendRenderRequest(&param) != 0) return 0;
    CMaterialData read = material;
    if (!read.ConvertFrom(&param)) return 0;
    material = read;
    return 1;
}

int ReplaceDrawingMaterial(const CMaterialData& material, const char* current) {
    if (!current || !*current) return 0;
    const std::wstring new_name = TACString(material.name.c_str()).Wide();
    const std::wstring current_name = TACString(current).Wide();
    // The reference to update: the first of that name, in model space first, then in the blocks.
    // Without one there is nothing to replace and nothing is sent.
    AcDbObjectId target;
    for (AcDbObjectId ref : material_references())
        if (same_name(reference_name(ref).c_str(), current_name.c_str())) {
            target = ref;
            break;
        }
    if (target.isNull()) return 0;
    AcDbObjectId id;
    const bool renaming = !same_name(new_name.c_str(), current_name.c_str());
    if (renaming) {
        // Another material of the new name would be overwritten: refused before anything is sent,
        // saying why, as the bars do when a new material takes a name the drawing has.
        RbPtr other(FindMaterialReference(material.name.c_str(), id));
        if (other) {
            acutPrintf(L"\n图中已有材质 %ls，材质 %ls 未改名，修改未存入。\n", new_name.c_str(), current_name.c_str());
            return 0;
        }
    } else {
        // The material keeps its name: it is redefined in place first.
        AvRmatParam modify;
        if (!material.ConvertTo(&modify)) return 0;
        modify.request_type = 1;
        if (SendRenderRequest(&modify) != 0) return 0;
    }

    // The definition under a temporary name that no material of the drawing has.
    const TACString temporary = temporary_material_name();
    CMaterialData temp = material;   // the caller's material keeps its name
    temp.name = temporary.str();
    AvRmatParam define;
    if (!temp.ConvertTo(&define)) return 0;
    define.request_type = 0;
    if (SendRenderRequest(&define) != 0) {
        AfxMessageBox(L"创建tmep失败!");
        delete_temporary(temporary, /*ask_module=*/false);   // in case the module left a record of it
        return 0;
    }

    const bool updated = copy_material_definition(target, temporary, new_name);
    const bool deleted = delete_temporary(temporary);
    return updated && deleted ? 1 : 0;
}
