// The render module stand-in: its plug-in entry, the service it registers and the one entry point
// through which clients define, read, rename, list, attach, detach and query render materials.
#include "platform/render/render_module.h"

#include "render_module_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/render_api.h"
#include "platform/host/rxentry.h"
#include "platform/host/rxservice.h"
#include "platform/host/ssget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace render_module {

namespace {

// Pairs one of the module's error codes with the text that operation kAvErrorText returns for it.
struct ErrorText {
    int code;
    const wchar_t* text;
};
// Searched in order by the kAvErrorText case of avApiEntryPoint; a code with no entry here answers
// kUnknownKey, so any new error code needs a row to get a text.
constexpr ErrorText kErrorTexts[] = {
    {kNoDrawing, L"No drawing is open."},
    {kMalformedRequest, L"The render request is malformed."},
    {kUnknownMaterial, L"No render material of that name in the drawing."},
    {kDuplicateMaterial, L"A render material of that name already exists."},
    {kUnknownKey, L"Unknown render request."},
    {kBadSelection, L"The selection set or entity does not exist."},
    {kUnknownLayer, L"No layer of that name in the drawing."},
    {kNotSupported, L"This render request is not supported by the render module."},
    {kUnknownOperation, L"Unknown render operation."},
    {kGlobalMaterial, L"The global material cannot be defined or renamed."},
    {kWriteFailed, L"The drawing could not be changed."},
    {kNoCurrentLibrary, L"No current material library is set."},
    {kNoSuchFile, L"The material library file does not exist or cannot be read."},
    {kForeignLibrary, L"The file is not a render material library (a DXF drawing of RM_SDB references); other formats such as .mli are not read."},
    {kDamagedLibrary, L"The material library file is damaged or truncated."},
};

// The host's working database; null when no drawing is open, which the entry point reports as
// kNoDrawing before any request is looked at.
AcDbDatabase* drawing() { return acdbHostApplicationServices()->workingDatabase(); }

// Counts as text only when it is an RTSTR with a non-null string; text_of does no check of its
// own, so callers test is_text first.
bool is_text(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring; }
std::wstring text_of(const resbuf* rb) { return rb->resval.rstring; }
// Builds a one-element chain that the caller owns and must release with acutRelRb, or hand out as
// the answer.
resbuf* new_text(const std::wstring& s) {
    resbuf* rb = acutNewRb(RTSTR);
    host_set_rb_string(rb, s.c_str());
    return rb;
}
resbuf* new_short(int v) {
    resbuf* rb = acutNewRb(RTSHORT);
    rb->resval.rint = static_cast<short>(v);
    return rb;
}

/// ("N" | "M", name, kind word, elements...).
int define(AcDbDatabase* db, const resbuf* request, bool is_new) {
    // The layout is key, name, kind word, then the elements; a missing name leaves word null
    // instead of following a null link.
    const resbuf* name = request->rbnext;
    const resbuf* word = name ? name->rbnext : nullptr;
    // An empty name is malformed, like a missing one.
    if (!is_text(name) || text_of(name).empty() || !is_text(word)) return kMalformedRequest;
    const KindInfo* kind = kind_by_word(text_of(word));
    if (!kind) return kMalformedRequest;
    const resbuf* elements = word->rbnext;
    // The elements are checked against the kind before any lookup, so a malformed definition never
    // reaches the drawing; no message is wanted here.
    if (!check_elements(*kind, elements, nullptr)) return kMalformedRequest;
    // The global name is rejected only after the shape checks, so a malformed request for
    // "*GLOBAL*" reports kMalformedRequest, not kGlobalMaterial.
    if (is_global_name(text_of(name))) return kGlobalMaterial;
    MaterialRecord existing;
    // Lookup ignores case, so "N" for "BRICK" while "brick" exists returns kDuplicateMaterial.
    const bool found = find_material(db, text_of(name), existing);
    if (is_new) {
        if (found) return kDuplicateMaterial;
        return create_material(db, text_of(name), *kind, elements) ? 0 : kWriteFailed;
    }
    if (!found) return kUnknownMaterial;
    // With the same kind word, every element the update leaves RTNIL keeps its stored value; with
    // a new kind, nothing stored survives and only the update's set elements are kept.
    resbuf* merged = same_name(existing.kind, kind->word) ? merge_elements(existing.elements, elements)
                                                         : merge_elements(nullptr, elements);
    // The stored name is kept, so "M" with "BRICK" leaves the material named "brick"; merged is
    // caller-owned and is released right after.
    const bool ok = rewrite_material(existing, existing.name, *kind, merged);
    acutRelRb(merged);
    return ok ? 0 : kWriteFailed;
}

/// ("C", old name, new name).
int rename(AcDbDatabase* db, const resbuf* request) {
    const resbuf* from = request->rbnext;
    const resbuf* to = from ? from->rbnext : nullptr;
    // Exactly three items: a trailing item, an empty new name or an RTNIL in place of the new name
    // is malformed.
    if (!is_text(from) || !is_text(to) || to->rbnext || text_of(to).empty()) return kMalformedRequest;
    // Either side being a global name is refused before the material is looked up.
    if (is_global_name(text_of(from)) || is_global_name(text_of(to))) return kGlobalMaterial;
    MaterialRecord rec;
    if (!find_material(db, text_of(from), rec)) return kUnknownMaterial;
    MaterialRecord other;
    // The duplicate check is skipped when the names differ only in case, so "brick" to "Brick"
    // only respells the name instead of colliding with itself.
    if (!same_name(text_of(from), text_of(to)) && find_material(db, text_of(to), other)) return kDuplicateMaterial;
    // The kind comes from the stored word; if it is not known, the request ends as kWriteFailed.
    const KindInfo* kind = kind_by_word(rec.kind);
    // Only the name changes; the stored elements are written back as they are.
    return kind && rewrite_material(rec, text_of(to), *kind, rec.elements) ? 0 : kWriteFailed;
}

/// ("L") the names; ("L", name) and ("R", name) a reading.
int list_or_read(AcDbDatabase* db, const resbuf* request, bool read_only, resbuf** answer) {
    const resbuf* name = request->rbnext;
    // A bare "L" lists the names; a bare "R" is malformed.
    if (!name) {
        if (read_only) return kMalformedRequest;
        // The list always starts with kGlobalName and then follows drawing order; for example, one
        // material "brick" gives ("*GLOBAL*" "brick"). Elements are not read, since only names are
        // needed.
        resbuf* head = new_text(kGlobalName);
        resbuf* tail = head;
        for (const auto& rec : read_materials(db, /*with_elements=*/false)) {
            tail->rbnext = new_text(rec.name);
            tail = tail->rbnext;
        }
        // Without an answer slot, the chain is released so it does not leak.
        if (answer) *answer = head; else acutRelRb(head);
        return 0;
    }
    // Exactly one name after the key.
    if (!is_text(name) || name->rbnext) return kMalformedRequest;
    resbuf* reading = nullptr;
    if (is_global_name(text_of(name))) {
        // The global material reads as a STANDARD material with nothing stored, so every element
        // comes from reading_of's defaults.
        reading = reading_of(kGlobalName, *kind_by_word(L"STANDARD"), nullptr);
    } else {
        MaterialRecord rec;
        if (!find_material(db, text_of(name), rec)) return kUnknownMaterial;
        reading = reading_of(rec.name, *kind_by_word(rec.kind), rec.elements);
    }
    if (answer) *answer = reading; else acutRelRb(reading);
    return 0;
}

// Exact table lookup; it also returns false when the layer table cannot be opened, which callers
// report as kUnknownLayer.
bool layer_exists(AcDbDatabase* db, const std::wstring& name) {
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbObjectId id;
    const bool found = table->getAt(name.c_str(), id) == Acad::eOk;
    table->close();
    return found;
}

/// The entities of a selection set; false when the set does not exist.
bool selection_entities(const resbuf* target, std::vector<AcDbObjectId>& out) {
    std::int32_t n = 0;
    if (acedSSLength(target->resval.rlname, &n) != RTNORM) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        ads_name ent;
        AcDbObjectId id;
        if (acedSSName(target->resval.rlname, i, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk) return false;
        out.push_back(id);
    }
    return true;
}

/// Writes or removes AVE_FINISH on entities; false when one could not be changed.
bool set_finish(const std::vector<AcDbObjectId>& ids, const std::wstring* handle) {
    // The application is registered only when a handle is written, since xdata needs its
    // application registered.
    if (handle) acdbRegApp(kFinishApp);
    bool ok = true;
    for (AcDbObjectId id : ids) {
        AcDbEntity* ent = nullptr;
        // An entity that will not open is skipped while the rest are still changed, so false can
        // follow partial changes.
        if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) { ok = false; continue; }
        resbuf* xd = acutNewRb(1001);
        host_set_rb_string(xd, kFinishApp);
        // Without a handle, the xdata holds only the application name, which removes AVE_FINISH
        // data from the entity.
        if (handle) {
            xd->rbnext = acutNewRb(1005);
            host_set_rb_string(xd->rbnext, handle->c_str());
        }
        if (ent->setXData(xd) != Acad::eOk) ok = false;
        acutRelRb(xd);
        ent->close();
    }
    return ok;
}

/// ("A", name, target) and ("D", target).
int attach(AcDbDatabase* db, const resbuf* request, bool attaching) {
    // "A" is key, name, target; "D" is key, target. In both cases the target must be the last
    // item.
    const resbuf* name = attaching ? request->rbnext : nullptr;
    const resbuf* target = attaching ? (name ? name->rbnext : nullptr) : request->rbnext;
    if ((attaching && !is_text(name)) || !target || target->rbnext) return kMalformedRequest;
    // The target's type picks the mode: a selection set, a layer name, or a colour index.
    const bool by_set = target->restype == RTPICKS;
    const bool by_layer = is_text(target);
    const bool by_colour = target->restype == RTSHORT;
    if (!by_set && !by_layer && !by_colour) return kMalformedRequest;
    // Attaching takes colours 0 to 255; detaching also takes 256, which drops every colour
    // attachment.
    if (by_colour && (target->resval.rint < 0 || target->resval.rint > (attaching ? 255 : 256))) return kMalformedRequest;

    // What is attached: the reference's handle; the global material is no attachment at all.
    std::wstring handle;
    // Detaching works like attaching the global material: no handle, the old entry is removed and
    // nothing is added.
    bool global = !attaching;
    if (attaching) {
        if (is_global_name(text_of(name))) {
            global = true;
        } else {
            MaterialRecord rec;
            if (!find_material(db, text_of(name), rec)) return kUnknownMaterial;
            // The attachment stores the reference's handle, not the name, so a rename leaves
            // attachments valid; material_of_handle maps the handle back to the name.
            handle = handle_text(rec.ref);
        }
    }
    // Selection sets get xdata on each entity instead of an entry in the dictionary list.
    if (by_set) {
        std::vector<AcDbObjectId> ids;
        if (!selection_entities(target, ids)) return kBadSelection;
        return set_finish(ids, global ? nullptr : &handle) ? 0 : kWriteFailed;
    }
    // A missing layer is checked only when attaching; detaching from an unknown layer just writes
    // back the unchanged list.
    if (by_layer && attaching && !layer_exists(db, text_of(target))) return kUnknownLayer;
    std::vector<Attachment> list = read_attachments(db);
    // Every earlier entry for the same layer (ignoring case) or colour is removed before one entry
    // is added, so the target ends up with at most one entry.
    std::erase_if(list, [&](const Attachment& a) {
        if (by_layer) return a.by_layer && same_name(a.layer, text_of(target));
        // Detaching colour 256 drops every attachment by colour.
        return !a.by_layer && (a.colour == target->resval.rint || (!attaching && target->resval.rint == 256));
    });
    if (!global) {
        if (by_layer) list.push_back({true, text_of(target), 0, handle});
        else list.push_back({false, L"", target->resval.rint, handle});
    }
    // The whole list is written back even when nothing changed.
    return write_attachments(db, list) ? 0 : kWriteFailed;
}

// With a layer, only layer entries match and colour is ignored. The first match whose handle still
// names a material wins; an entry whose reference is gone is passed over. Returns empty when
// nothing matches.
std::wstring material_by(const std::vector<Attachment>& list, AcDbDatabase* db, const std::wstring* layer, int colour) {
    for (const Attachment& a : list) {
        const bool hit = layer ? a.by_layer && same_name(a.layer, *layer) : !a.by_layer && a.colour == colour;
        if (!hit) continue;
        std::wstring name = material_of_handle(db, a.handle);
        if (!name.empty()) return name;
    }
    return {};
}

// Returns 0 when the table or the layer cannot be opened.
int layer_colour(AcDbDatabase* db, const std::wstring& layer) {
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return 0;
    AcDbLayerTableRecord* rec = nullptr;
    int colour = 0;
    if (table->getAt(layer.c_str(), rec, AcDb::kForRead) == Acad::eOk) {
        colour = rec->color().colorIndex();
        rec->close();
    }
    table->close();
    return colour;
}

/// Operation 20: (entity name | colour | layer name) -> (colour, material name).
int query(AcDbDatabase* db, const resbuf* request, resbuf** answer) {
    // Here the request is the target itself, with no key, and it must be a single item.
    if (!request || request->rbnext) return kMalformedRequest;
    const std::vector<Attachment> list = read_attachments(db);
    std::wstring name;
    int colour = 0;
    if (request->restype == RTENAME) {
        AcDbObjectId id;
        AcDbEntity* ent = nullptr;
        if (acdbGetObjectId(id, request->resval.rlname) != Acad::eOk ||
            acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk)
            return kBadSelection;
        // The xdata chain is the caller's; it is released once the handle has been read from it.
        resbuf* finish = ent->xData(kFinishApp);
        const std::wstring layer = ent->layer_name();
        colour = ent->colorIndex();
        ent->close();
        // An entity shows its own material, else its layer's, else its colour's.
        for (const resbuf* x = finish; x && name.empty(); x = x->rbnext)
            if (x->restype == 1005 && x->resval.rstring) name = material_of_handle(db, x->resval.rstring);
        acutRelRb(finish);
        // Colour 256 is BYLAYER, so it is replaced by the layer's colour before the colour lookup,
        // and the answer gives the effective colour.
        if (colour == 256) colour = layer_colour(db, layer);
        if (name.empty()) name = material_by(list, db, &layer, 0);
        if (name.empty()) name = material_by(list, db, nullptr, colour);
    } else if (request->restype == RTSHORT) {
        colour = request->resval.rint;
        name = material_by(list, db, nullptr, colour);
    } else if (is_text(request)) {
        const std::wstring layer = text_of(request);
        if (!layer_exists(db, layer)) return kUnknownLayer;
        colour = layer_colour(db, layer);
        name = material_by(list, db, &layer, 0);
    } else {
        return kMalformedRequest;
    }
    // When nothing is attached, the answer names the global material.
    if (name.empty()) name = kGlobalName;
    resbuf* out = new_short(colour);
    out->rbnext = new_text(name);
    if (answer) *answer = out; else acutRelRb(out);
    return 0;
}

int material_request(AcDbDatabase* db, const resbuf* request, resbuf** answer) {
    if (!is_text(request)) return kMalformedRequest;
    const std::wstring key = text_of(request);
    // Keys compare exactly, with case: "N" defines a new material and "M" modifies one.
    if (key == L"N" || key == L"M") return define(db, request, key == L"N");
    if (key == L"C") return rename(db, request);
    if (key == L"L" || key == L"R") return list_or_read(db, request, key == L"R", answer);
    if (key == L"A" || key == L"D") return attach(db, request, key == L"A");
    // The texture and finish keys are known but answered with kNotSupported.
    if (key == L"T" || key == L"F") return kNotSupported;
    return kUnknownKey;
}

}  // namespace

}  // namespace render_module

using namespace render_module;

extern "C" __attribute__((visibility("default"))) int avApiEntryPoint(int operation, resbuf* request, resbuf** answer) {
    // The answer is cleared first, so every error path leaves it null.
    if (answer) *answer = nullptr;
    switch (operation) {
    case kAvBeginRequests:
        return 0;
    case kAvErrorText: {
        if (!request || request->restype != RTSHORT) return kMalformedRequest;
        for (const auto& e : kErrorTexts)
            if (e.code == request->resval.rint) {
                // Returns success even when there is no slot to put the text in.
                if (answer) *answer = new_text(e.text);
                return 0;
            }
        return kUnknownKey;
    }
    case kAvMaterialRequest:
    case kAvMaterialQuery: {
        AcDbDatabase* db = drawing();
        if (!db) return kNoDrawing;
        // A query is sent on before the null check below, so a null query reaches query() and
        // comes back as kMalformedRequest.
        if (operation == kAvMaterialQuery) return query(db, request, answer);
        // A request-less call with a drawing open succeeds and changes nothing.
        if (!request) return 0;   // a bare call
        return material_request(db, request, answer);
    }
    case kAvLibraryRequest:
    case kAvPreferenceRequest: {
        AcDbDatabase* db = drawing();
        if (!db) return kNoDrawing;
        if (!request) return 0;   // a bare call
        return operation == kAvLibraryRequest ? library_request(db, request, answer)
                                              : preference_request(db, request, answer);
    }
    default:
        return kUnknownOperation;
    }
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app_id) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        // Unlocking lets the host unload the module; the registered service is how clients look up
        // the entry symbol.
        acrxDynamicLinker->unlockApplication(app_id);
        acrxRegisterService(kRenderServiceName);
        break;
    case AcRx::kUnloadAppMsg:
        // Unregistering on unload makes later symbol lookups return null.
        host_unregister_service(kRenderServiceName);
        break;
    default:
        break;
    }
    // Every message, including ones not handled here, answers kRetOK.
    return AcRx::kRetOK;
}
