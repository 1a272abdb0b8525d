// Attachments by layer and by colour, kept in the named object dictionary under "RM_ATTACHMENTS"
// as extended data of a dictionary of ours (see render_module.h).
#include "render_module_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbsymtb.h"

namespace render_module {

namespace {

// Allocates a node with the given group code and sets s as its string through host_set_rb_string.
// The node goes into the caller's chain and is released with it.
resbuf* text_rb(int code, const std::wstring& s) {
    resbuf* rb = acutNewRb(code);
    host_set_rb_string(rb, s.c_str());
    return rb;
}

}  // namespace

// A missing named object dictionary or RM_ATTACHMENTS entry gives an empty list, not an error. The
// dictionary is closed before the entry's extended data is read.
std::vector<Attachment> read_attachments(AcDbDatabase* db) {
    std::vector<Attachment> out;
    AcDbDictionary* nod = nullptr;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return out;
    AcDbObject* obj = nullptr;
    const bool found = nod->getAt(kAttachmentsKey, obj, AcDb::kForRead) == Acad::eOk;
    nod->close();
    if (!found) return out;
    resbuf* xd = obj->xData(kAttachmentsKey);
    obj->close();
    // The first node of the extended data is the 1001 application name, so scanning starts after
    // it.
    const resbuf* x = xd ? xd->rbnext : nullptr;
    while (x) {
        // Each pair is a kind word, the layer or colour, then the handle; anything else is passed.
        const resbuf* what = x;
        const resbuf* key = what->rbnext;
        const resbuf* handle = key ? key->rbnext : nullptr;
        const bool word = what->restype == 1000 && what->resval.rstring;
        // A triple is taken only when the kind word, the key and the 1005 handle all have the
        // expected codes. Otherwise the scan moves on by a single node, so ("X" "LAYER" "0"
        // handle) skips X and then reads the layer triple.
        if (word && handle && handle->restype == 1005 && handle->resval.rstring) {
            const std::wstring kind = what->resval.rstring;
            if (kind == L"LAYER" && key->restype == 1000 && key->resval.rstring) {
                // The strings are copied into the Attachment before the chain is released.
                out.push_back({true, key->resval.rstring, 0, handle->resval.rstring});
                x = handle->rbnext;
                continue;
            }
            if (kind == L"COLOR" && key->restype == 1070) {
                out.push_back({false, L"", key->resval.rint, handle->resval.rstring});
                x = handle->rbnext;
                continue;
            }
        }
        x = x->rbnext;
    }
    acutRelRb(xd);
    return out;
}

// Replaces the whole stored list rather than merging it. The application is registered first so
// setXData accepts the 1001 name. The dictionary is created when it is missing and deleted again
// if setAt fails, since it is then not in the database.
bool write_attachments(AcDbDatabase* db, const std::vector<Attachment>& list) {
    acdbRegApp(kAttachmentsKey);
    AcDbDictionary* nod = nullptr;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return false;
    AcDbObject* obj = nullptr;
    if (nod->getAt(kAttachmentsKey, obj, AcDb::kForWrite) != Acad::eOk) {
        auto* dict = new AcDbDictionary();
        AcDbObjectId id;
        if (nod->setAt(kAttachmentsKey, dict, id) != Acad::eOk) {
            delete dict;
            nod->close();
            return false;
        }
        obj = dict;
    }
    nod->close();
    resbuf* head = text_rb(1001, kAttachmentsKey);
    resbuf* tail = head;
    auto add = [&](resbuf* rb) { tail->rbnext = rb; tail = rb; };
    for (const Attachment& a : list) {
        add(text_rb(1000, a.by_layer ? L"LAYER" : L"COLOR"));
        if (a.by_layer) {
            add(text_rb(1000, a.layer));
        } else {
            resbuf* c = acutNewRb(1070);
            // Group 1070 holds a 16-bit integer, so the colour is stored as a short.
            c->resval.rint = static_cast<short>(a.colour);
            add(c);
        }
        add(text_rb(1005, a.handle));
    }
    // An empty list writes only the application name, which removes every stored pair. The chain
    // is released here after the call.
    const bool ok = obj->setXData(head) == Acad::eOk;
    acutRelRb(head);
    obj->close();
    return ok;
}

}  // namespace render_module
