// The host's automation functions over an entity named by its 32-bit id, and the lookup of the
// automation class that serves an entity's class.
#include "platform/host/axobject.h"

#include "platform/com/axpoint.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbfiler.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/docman.h"
#include "platform/host/id32.h"
#include "platform/host/rxobject.h"
#include "platform/win/registry.h"

#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Maps each automation call onto one entity. The 32-bit number is turned back into an object id,
// and OpenEntity opens the entity for the length of the call, taking the document lock first when
// writing; the property is then read or changed, and the entity is closed when OpenEntity goes out
// of scope. Failures go through fail, which records an error object for IAcadEntity and hands back
// the HRESULT. A class-name-to-CLSID map, filled by serve_automation_class and guarded by one
// mutex, is consulted before the registry while automation_class_of walks up the class hierarchy.
// automation_object_of then creates the COM object and binds it to the entity's number.
constexpr const wchar_t* kSource = L"cadhost";
// Prefix of the registry key for a class's automation CLSID; automation_class_of appends an entity
// class name and reads its CLSID value.
constexpr const wchar_t* kActiveXKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\";
/// The weights an entity may take (hundredths of a millimetre), besides ByLayer, ByBlock and the default.
constexpr LONG kLineWeights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120,
                                 140, 158, 200, 211};

/// Makes an error object for IAcadEntity with `text` and returns `hr`.
HRESULT fail(HRESULT hr, const std::wstring& text) { return platform::com::report_error(hr, IID_IAcadEntity, kSource, text); }

// Used whenever a number does not resolve or the entity cannot be opened in the requested mode, so
// callers see E_FAIL with one fixed message.
HRESULT failed_open() { return fail(E_FAIL, L"Failed to open object."); }

/// The entity of a 32-bit id, open for one call; writes hold the document lock.
class OpenEntity {
public:
    // For a write, the document lock is taken before opening; if the lock is not granted the
    // constructor returns with entity_ still null, so the object tests false and nothing is
    // opened. A failed open also leaves entity_ null, which the destructor relies on to skip
    // close.
    OpenEntity(std::int32_t number, AcDb::OpenMode mode) : id_(platform::host::object_id_of(number)) {
        if (mode == AcDb::kForWrite) {
            lock_.emplace(id_);
            if (lock_->lockStatus() != Acad::eOk) return;
        }
        if (acdbOpenAcDbEntity(entity_, id_, mode) != Acad::eOk) entity_ = nullptr;
    }
    // Closing on scope exit means every early return in the callers still releases the entity;
    // lock_ is destroyed after this body runs, so the entity is closed while the document lock is
    // still held.
    ~OpenEntity() {
        if (entity_) entity_->close();
    }
    // Copying is deleted because two copies would each close the same entity.
    OpenEntity(const OpenEntity&) = delete;
    OpenEntity& operator=(const OpenEntity&) = delete;

    explicit operator bool() const { return entity_ != nullptr; }
    AcDbEntity* operator->() const { return entity_; }
    AcDbEntity* get() const { return entity_; }
    AcDbObjectId id() const { return id_; }

private:
    AcDbObjectId id_;
    // Engaged only for write opens and empty for reads.
    std::optional<AcAxDocLock> lock_;
    AcDbEntity* entity_ = nullptr;
};

// Compares character by character after towlower and also requires both strings to end together,
// so "bylayer" matches "ByLayer" but "ByLayers" does not; b must be null-terminated.
bool same_nocase(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return i == a.size() && !b[i];
}

// Returns E_POINTER for a null out pointer and E_OUTOFMEMORY when SysAllocString yields null; an
// empty text still gives an allocated empty BSTR.
HRESULT text_out(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A null BSTR is read as the empty string rather than dereferenced.
std::wstring text_in(BSTR text) { return text ? std::wstring(text) : std::wstring(); }

/// Whether `name` is in the symbol table `T` of `db`.
template <class Table>
bool table_has(AcDbDatabase* db, Acad::ErrorStatus (AcDbDatabase::*get)(Table*&, AcDb::OpenMode),
               const std::wstring& name) {
    Table* table = nullptr;
    // A null database or a table that cannot be opened counts as not found, which makes the caller
    // reject the name.
    if (!db || (db->*get)(table, AcDb::kForRead) != Acad::eOk) return false;
    bool found = table->has(name.c_str());
    // The table is closed before returning so it is not left open across calls.
    table->close();
    return found;
}

// Shared by AcAxMove and AcAxTransformBy: opens for write, applies the matrix, and reports a
// refused transform with its own message.
HRESULT transform(std::int32_t id, const AcGeMatrix3d& m) {
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    if (e->transformBy(m) != Acad::eOk) return fail(E_FAIL, L"The entity cannot be transformed.");
    return S_OK;
}

}  // namespace

HRESULT AcAxGetHandle(std::int32_t id, BSTR* handle) {
    if (!handle) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    // Starts as "0" so the text is still a handle if nothing is written; 17 characters fit the 16
    // hex digits a 64-bit handle can need plus the terminator.
    ACHAR buf[17] = L"0";
    e.id().handle().getIntoAsciiBuffer(buf, 17);
    return text_out(buf, handle);
}

HRESULT AcAxGetObjectName(std::int32_t id, BSTR* name) {
    if (!name) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    // An entity with no runtime class record gets an empty name rather than a failure.
    return text_out(e->isA() ? e->isA()->name() : L"", name);
}

HRESULT AcAxErase(std::int32_t id) {
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    // Erasing needs the write open, so a refused document lock fails with the open error, not the
    // erase error.
    return e->erase() == Acad::eOk ? S_OK : fail(E_FAIL, L"The entity cannot be erased.");
}

HRESULT AcAxGetColor(std::int32_t id, LONG* aci) {
    if (!aci) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    *aci = e->colorIndex();
    return S_OK;
}

HRESULT AcAxPutColor(std::int32_t id, LONG aci) {
    // The range check runs before the entity is opened, so an index such as 300 fails without
    // taking the document lock; 0 and 256, the ByBlock and ByLayer indices, pass through as they
    // stand.
    if (aci < 0 || aci > 256) return fail(E_INVALIDARG, L"Colour " + std::to_wstring(aci) + L" is not 0 to 256.");
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    e->setColorIndex(static_cast<std::int16_t>(aci));
    return S_OK;
}

HRESULT AcAxGetLayer(std::int32_t id, BSTR* layer) {
    if (!layer) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    return text_out(e->layer_name(), layer);
}

HRESULT AcAxPutLayer(std::int32_t id, BSTR layer) {
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    std::wstring name = text_in(layer);
    // Any failure from setLayer is reported as an unknown layer, with the name quoted back.
    if (e->setLayer(name.c_str()) != Acad::eOk) return fail(E_INVALIDARG, L"Layer \"" + name + L"\" not found.");
    return S_OK;
}

HRESULT AcAxGetLinetype(std::int32_t id, BSTR* linetype) {
    if (!linetype) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    return text_out(e->linetype_name(), linetype);
}

HRESULT AcAxPutLinetype(std::int32_t id, BSTR linetype) {
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    std::wstring name = text_in(linetype);
    // ByLayer and ByBlock are accepted in any case without a table lookup; every other name must
    // be a record in the linetype table of the entity's own database, and setLinetype must still
    // succeed.
    bool known = same_nocase(name, L"ByLayer") || same_nocase(name, L"ByBlock") ||
                 table_has(e->database(), &AcDbDatabase::getLinetypeTable, name);
    if (!known || e->setLinetype(name.c_str()) != Acad::eOk)
        return fail(E_INVALIDARG, L"Linetype \"" + name + L"\" not found.");
    return S_OK;
}

HRESULT AcAxGetLinetypeScale(std::int32_t id, double* scale) {
    if (!scale) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    *scale = e->linetypeScale();
    return S_OK;
}

HRESULT AcAxPutLinetypeScale(std::int32_t id, double scale) {
    // Written as !(scale > 0) so a NaN, which fails every comparison, is rejected along with zero
    // and negatives; isfinite rejects infinity.
    if (!(scale > 0) || !std::isfinite(scale)) return fail(E_INVALIDARG, L"A linetype scale must be positive.");
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    e->setLinetypeScale(scale);
    return S_OK;
}

HRESULT AcAxGetLineWeight(std::int32_t id, LONG* weight) {
    if (!weight) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    *weight = e->lineWeight();
    return S_OK;
}

HRESULT AcAxPutLineWeight(std::int32_t id, LONG weight) {
    // Accepted are the three special values and the listed weights: 25 passes, 24 fails before
    // anything is opened.
    bool known = weight == AcDb::kLnWtByLayer || weight == AcDb::kLnWtByBlock || weight == AcDb::kLnWtByLwDefault;
    for (LONG w : kLineWeights) known = known || w == weight;
    if (!known) return fail(E_INVALIDARG, L"Lineweight " + std::to_wstring(weight) + L" is not a standard weight.");
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    // Stored as the drawing's group 370 is: AcDb::LineWeight names only the special weights, so a
    // standard weight such as 25 is no value of that enumeration to pass through setLineWeight.
    e->assertWriteEnabled();
    // The weight goes in as decimal text, so 25 becomes a 370 tag with the value "25".
    e->host_read_common(DxfTag{370, std::to_string(weight)});
    return S_OK;
}

HRESULT AcAxGetPlotStyleName(std::int32_t id, BSTR* name) {
    if (!name) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    // The plot style is always reported as ByColor; the entity is still opened so a bad number
    // fails the same way as in the other getters.
    return text_out(L"ByColor", name);
}

HRESULT AcAxPutPlotStyleName(std::int32_t id, BSTR name) {
    OpenEntity e(id, AcDb::kForWrite);
    if (!e) return failed_open();
    // Any other name is rejected, and ByColor is accepted without changing the entity, as nothing
    // is stored.
    if (!same_nocase(text_in(name), L"ByColor"))
        return fail(E_INVALIDARG, L"The drawing uses colour-dependent plot styles: only \"ByColor\" applies.");
    return S_OK;
}

HRESULT AcAxGetHyperlinks(std::int32_t id, BSTR* links) {
    if (!links) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    std::wstring text;
    // URLs are the 1000 strings of the entity's PE_URL extended data; several are joined with ";
    // ", so URLs a and b give "a; b".
    resbuf* xd = e->xData(L"PE_URL");
    for (resbuf* r = xd; r; r = r->rbnext) {
        if (r->restype == 1002) break;  // the description and sub-location group follows the URL
        if (r->restype == 1000 && r->resval.rstring) text += (text.empty() ? L"" : L"; ") + std::wstring(r->resval.rstring);
    }
    // The xdata chain returned by xData is released once the text is built.
    acutRelRb(xd);
    return text_out(text, links);
}

HRESULT AcAxMove(std::int32_t id, VARIANT from, VARIANT to) {
    AcAxPoint3d a, b;
    // Both points are parsed before anything is opened; the move is the vector from `from` to
    // `to`, so (1,1,0) to (4,5,0) translates by (3,4,0).
    if (FAILED(a.set(from)) || FAILED(b.set(to))) return fail(E_INVALIDARG, L"A point is three doubles.");
    return transform(id, AcGeMatrix3d::translation(AcGeVector3d(b.x - a.x, b.y - a.y, b.z - a.z)));
}

HRESULT AcAxTransformBy(std::int32_t id, VARIANT matrix) {
    // Accepts the array by value or by reference; a by-reference variant with a null pointer
    // leaves array null and fails the check below.
    SAFEARRAY* array = (matrix.vt & VT_BYREF) ? (matrix.pparray ? *matrix.pparray : nullptr) : matrix.parray;
    VARTYPE vt = VT_EMPTY;
    LONG lo = 0, hi = -1;
    // The variant must be an array of doubles whose first dimension holds exactly 16 elements; the
    // bounds are read, so bounds 1 to 16 are accepted as well as 0 to 15.
    if ((matrix.vt & ~VT_BYREF) != (VT_ARRAY | VT_R8) || !array || FAILED(SafeArrayGetVartype(array, &vt)) ||
        vt != VT_R8 || FAILED(SafeArrayGetLBound(array, 1, &lo)) || FAILED(SafeArrayGetUBound(array, 1, &hi)) ||
        hi - lo + 1 != 16)
        return fail(E_INVALIDARG, L"A transformation matrix is 16 doubles, row by row.");
    AcGeMatrix3d m;
    // Element lo + i fills row i / 4, column i % 4, so the fifth element (i = 4) lands in row 1,
    // column 0.
    for (LONG i = 0; i < 16; ++i) {
        LONG at = lo + i;
        double v = 0;
        SafeArrayGetElement(array, &at, &v);
        m.entry[i / 4][i % 4] = v;
    }
    return transform(id, m);
}

HRESULT AcAxGetBoundingBox(std::int32_t id, VARIANT* min, VARIANT* max) {
    if (!min || !max) return E_POINTER;
    OpenEntity e(id, AcDb::kForRead);
    if (!e) return failed_open();
    AcDbExtents ext;
    // A failed extents query and an empty box both fail before either output is written.
    if (e->getGeomExtents(ext) != Acad::eOk || ext.is_empty()) return fail(E_FAIL, L"The entity has no extents.");
    const AcGePoint3d &lo = ext.minPoint(), &hi = ext.maxPoint();
    HRESULT hr = AcAxPoint3d(lo.x, lo.y, lo.z).setVariant(min);
    // max is written only when min succeeded; the first failing HRESULT is returned.
    return SUCCEEDED(hr) ? AcAxPoint3d(hi.x, hi.y, hi.z).setVariant(max) : hr;
}

HRESULT AcAxCopy(std::int32_t id, IDispatch** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    AcDbObjectId made;
    {
        // The source opens for write, so the copy is made under the document lock, which stays
        // held until this block ends.
        OpenEntity e(id, AcDb::kForWrite);
        if (!e) return failed_open();
        // The clone goes into the same block record that owns the source.
        auto* twin = AcDbEntity::cast(e->clone());
        AcDbBlockTableRecord* block = nullptr;
        if (!twin || acdbOpenObject(block, e->ownerId(), AcDb::kForWrite) != Acad::eOk) {
            // Until appended the clone belongs to this function, so each failure path deletes it.
            delete twin;
            return fail(E_FAIL, L"The entity cannot be copied.");
        }
        Acad::ErrorStatus es = block->appendAcDbEntity(made, twin);
        block->close();
        if (es != Acad::eOk) {
            delete twin;
            return fail(E_FAIL, L"The entity cannot be copied.");
        }
        // Closing the clone after a successful append leaves it to the database.
        twin->close();
    }
    // The block has ended, so the source is closed and the lock released before the automation
    // object is made.
    HRESULT hr = platform::host::automation_object_of(platform::host::id32_of(made), copy);
    // A class with no automation CLSID still counts as a copied entity: S_OK is returned with
    // *copy left null.
    return hr == REGDB_E_CLASSNOTREG ? S_OK : hr;
}

namespace {

// Guards the class map in both serve_automation_class and automation_class_of.
std::mutex served_lock;
// Function-local static, so the map is built on first use.
std::map<std::wstring, CLSID>& served_classes() {  // by entity class name
    static std::map<std::wstring, CLSID> classes;
    return classes;
}

}  // namespace

// A non-null clsid adds or replaces the entry for the class name, a null one removes it, and a
// null class name is ignored.
void platform::host::serve_automation_class(const wchar_t* entity_class, const CLSID* clsid) {
    if (!entity_class) return;
    std::lock_guard guard(served_lock);
    if (clsid) served_classes()[entity_class] = *clsid;
    else served_classes().erase(entity_class);
}

// A number that does not resolve fails with the open error before any lookup.
HRESULT platform::host::automation_class_of(std::int32_t id, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    AcDbObjectId oid = object_id_of(id);
    if (!oid.isValid()) return failed_open();
    platform::win::Registry& reg = platform::win::Registry::user();
    // Walks from the entity's own class up through its parents, so a class without an entry is
    // served by its nearest ancestor that has one; at each level the served map wins over the
    // registry.
    for (AcRxClass* c = oid.objectClass(); c; c = c->myParent()) {
        {
            // The lock is held only for the map lookup, not across the registry read.
            std::lock_guard guard(served_lock);
            auto it = served_classes().find(c->name());
            if (it != served_classes().end()) {
                *clsid = it->second;
                return S_OK;
            }
        }
        auto value = reg.get(kActiveXKey + std::wstring(c->name()), L"CLSID");
        // A missing or empty registry value, or one that does not parse as a GUID, moves on to the
        // parent class.
        if (!value || !*value) continue;
        if (auto g = platform::com::parse_guid((*value)->text); g) {
            *clsid = *g;
            return S_OK;
        }
    }
    // No class in the chain had an entry.
    return REGDB_E_CLASSNOTREG;
}

HRESULT platform::host::automation_object_of(std::int32_t id, IDispatch** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    CLSID clsid;
    HRESULT hr = automation_class_of(id, &clsid);
    if (FAILED(hr)) return hr;
    IDispatch* made = nullptr;
    // The object is created in process from the CLSID found above.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&made));
    if (FAILED(hr)) return hr;
    IAcadBaseObject* base = nullptr;
    // The object is bound to the entity through SetObjectId with the 32-bit number; if the query
    // or the binding fails, the new object is released.
    hr = made->QueryInterface(IID_IAcadBaseObject, reinterpret_cast<void**>(&base));
    if (SUCCEEDED(hr)) {
        hr = base->SetObjectId(id);
        base->Release();
    }
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *object = made;
    return S_OK;
}
