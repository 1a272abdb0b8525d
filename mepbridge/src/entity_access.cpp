// Opening and closing entities within a call, document locks, error objects, standard names and
// the tray classes' value lists.
#include "entity_access.h"

#include "platform/com/unknown_impl.h"
#include "platform/host/axobject.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/id32.h"
#include "platform/host/rxobject.h"
#include "platform/win/codepage.h"

#include <array>
#include <vector>

namespace mepbridge {

// Only a found class is stored. A null result leaves cache null, so the next call tries the
// dictionary again.
AcRxClass* entity_class(AcRxClass*& cache, const wchar_t* name) {
    if (!cache) cache = AcRxClass::cast(acrxClassDictionary->at(name));
    return cache;
}

AcRxClass* own_entity_class(const BridgeClass& cls) {
    // One slot per class-table entry, filled lazily.
    static std::array<AcRxClass*, 8> cache{};
    // cls must be an element of class_table() itself. Its offset in that array is the slot, and
    // cache.at checks that offset against the 8 slots.
    auto index = static_cast<size_t>(&cls - class_table().data());
    return entity_class(cache.at(index), cls.entity_class);
}

EntityOpen::EntityOpen(std::int32_t id, AcRxClass* cls, AcDb::OpenMode mode, bool open_erased) {
    AcDbObject* obj = nullptr;
    status_ = acdbOpenAcDbObject(obj, platform::host::object_id_of(id), mode, open_erased);
    if (status_ != Acad::eOk) return;
    // An object of the wrong class is closed at once so that it is not left open. A failed close
    // goes to acrx_abort.
    if (!cls || !obj->isKindOf(cls)) {
        if (obj->close() != Acad::eOk) acrx_abort(L"Failed AcDbObject::close()");
        status_ = Acad::eNotThatKindOfClass;
        return;
    }
    object_ = obj;
}

EntityOpen::~EntityOpen() {
    if (!object_) return;
    if (object_->objectId().isNull()) delete object_;
    else object_->close();
}

// The lock is taken for the object's document and held for the life of the EntityLock. Callers
// test it before opening for write.
EntityLock::EntityLock(std::int32_t id) : lock_(platform::host::object_id_of(id)) {}

HRESULT report_error(const BridgeClass& cls, HRESULT hr, const std::wstring& text) {
    LPOLESTR progid = nullptr;
    std::wstring source = std::wstring(cls.name) + L".Entity.1";  // as registered, should the registry lack it
    // The registered ProgID replaces the built name when it is found. CoTaskMemFree accepts the
    // null left after a failed lookup.
    if (SUCCEEDED(ProgIDFromCLSID(cls.clsid, &progid)) && progid) source = progid;
    CoTaskMemFree(progid);
    return platform::com::report_error(hr, cls.iid, source, text);
}

HRESULT report_failed_open(const BridgeClass& cls) { return report_error(cls, E_FAIL, L"Failed to open object."); }

HRESULT bstr_out(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

const wchar_t* standard_display_name(DISPID id) {
    switch (id) {
    case kDispPScale: return L"出图比例";
    case kDispLRotation: return L"布局转角";
    case kDispColor: return L"颜色";
    case kDispLayer: return L"图层";
    case kDispLinetype: return L"线型";
    case kDispLinetypeScale: return L"线型比例";
    case kDispPlotStyleName: return L"打印样式";
    case kDispLineweight: return L"线宽";
    case kDispHyperlinks: return L"超级链接";
    default: return nullptr;
    }
}

HRESULT fill_list(const std::vector<std::pair<std::wstring, DWORD>>& items, CALPOLESTR* strings, CADWORD* cookies) {
    if (!strings || !cookies) return E_POINTER;
    *strings = {};
    *cookies = {};
    auto* names = platform::com::task_array<LPOLESTR>(items.size());
    auto* values = platform::com::task_array<DWORD>(items.size());
    bool ok = names && values;
    // Filling stops at the first string that cannot be allocated. The arrays are then handed to
    // free_predefined and E_OUTOFMEMORY is returned.
    for (size_t i = 0; ok && i < items.size(); ++i) {
        names[i] = SysAllocString(items[i].first.c_str());
        values[i] = items[i].second;
        ok = names[i] != nullptr;
    }
    strings->pElems = names;
    strings->cElems = static_cast<ULONG>(items.size());
    cookies->pElems = values;
    cookies->cElems = static_cast<ULONG>(items.size());
    if (ok) return S_OK;
    platform::com::free_predefined(*strings, *cookies);
    return E_OUTOFMEMORY;
}

namespace {

HRESULT value_out(const wchar_t* text, VARIANT* value) {
    if (!value) return E_POINTER;
    // Whatever the VARIANT held before is released before the new text is stored.
    VariantClear(value);
    value->bstrVal = SysAllocString(text);
    if (value->bstrVal) {
        value->vt = VT_BSTR;
        return S_OK;
    }
    // On allocation failure the call still returns S_OK. The failure travels inside the value as
    // VT_ERROR with E_OUTOFMEMORY.
    value->vt = VT_ERROR;
    value->scode = E_OUTOFMEMORY;
    return S_OK;
}

}  // namespace

HRESULT yes_no_strings(CALPOLESTR* strings, CADWORD* cookies) {
    return fill_list({{L"是", 1}, {L"否", 0}}, strings, cookies);
}

HRESULT yes_no_value(DWORD cookie, VARIANT* value) { return value_out(cookie ? L"是" : L"否", value); }

HRESULT tray_style_strings(CALPOLESTR* strings, CADWORD* cookies) {
    return fill_list({{L"槽式桥架", 0}, {L"盘式桥架", 1}, {L"梯式桥架", 2}}, strings, cookies);
}

HRESULT arm_type_strings(CALPOLESTR* strings, CADWORD* cookies) {
    // The cookies match the bracket wrapper's own_predefined_value, which maps a non-zero cookie
    // to "单臂".
    return fill_list({{L"单臂", 1}, {L"双臂", 0}}, strings, cookies);
}

HRESULT text_value(const wchar_t* text, VARIANT* value) { return value_out(text, value); }

HRESULT tray_style_value(DWORD cookie, VARIANT* value) {
    return value_out(cookie == 0 ? L"槽式桥架" : cookie == 1 ? L"盘式桥架" : L"梯式桥架", value);
}

bool text_style_strings(CALPOLESTR* strings, CADWORD* cookies) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbTextStyleTable* table = nullptr;
    if (!db || db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbSymbolTableIterator* it = nullptr;
    // When no iterator can be made, the table is closed before returning false.
    if (table->newIterator(it, /*atBeginning=*/true, /*skipDeleted=*/true) != Acad::eOk || !it) {
        table->close();
        return false;
    }
    std::vector<std::pair<std::wstring, DWORD>> items;
    for (; !it->done(); it->step(/*forward=*/true, /*skipDeleted=*/true)) {
        AcDbSymbolTableRecord* rec = nullptr;
        // A record that cannot be opened is skipped, and the rest are still listed.
        if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
        const ACHAR* name = nullptr;
        rec->getName(name);
        // The cookie is the record's 32-bit id, which text_style_value turns back into an object
        // id. A record without a name is listed as an empty text.
        items.emplace_back(name ? name : L"", static_cast<DWORD>(platform::host::id32_of(rec->objectId())));
        rec->close();
    }
    // The iterator is deleted and the table closed only after every record has been closed.
    delete it;
    table->close();
    // Also false when fill_list runs out of memory.
    return SUCCEEDED(fill_list(items, strings, cookies));
}

bool text_style_name(AcDbObjectId style, BSTR* name) {
    AcDbTextStyleTableRecord* rec = nullptr;
    if (!name || acdbOpenObject(rec, style, AcDb::kForRead) != Acad::eOk) return false;
    const ACHAR* text = nullptr;
    rec->getName(text);
    *name = SysAllocString(text ? text : L"");
    rec->close();
    return *name != nullptr;
}

bool text_style_value(DWORD cookie, VARIANT* value) {
    BSTR name = nullptr;
    // On failure the VARIANT is left as it was. It is cleared only once the name has been
    // obtained.
    if (!value || !text_style_name(platform::host::object_id_of(static_cast<std::int32_t>(cookie)), &name)) return false;
    VariantClear(value);
    value->vt = VT_BSTR;
    value->bstrVal = name;
    return true;
}

double named_number(const TDbMepEntity* e, const char* key) {
    TNamedValue r;
    e->GetNamedValue(key, r);
    // An integer is widened to double, so an nVal of 300 gives 300.0. Any other type gives 0.
    return r.nType == kNvReal ? r.dVal : r.nType == kNvInteger ? r.nVal : 0;
}

double named_z(const TDbMepEntity* e, const char* key) {
    TNamedValue r;
    r.nType = kNvPoint;
    // The z is returned only when the lookup succeeds and yields a point or vector.
    return e->GetNamedValue(key, r) && (r.nType == kNvPoint || r.nType == kNvVector) ? r.ptVal[2] : 0;
}

std::wstring named_text(const TDbMepEntity* e, const char* key) {
    TNamedValue r;
    if (!e->GetNamedValue(key, r) || r.nType != kNvText || !r.sVal) return L"";
    // The stored bytes are GBK and are decoded with decode_lossy, so a bad byte sequence still
    // yields a string.
    return platform::win::decode_lossy(r.sVal, platform::win::Encoding::Gbk);
}

HRESULT put_named_text(const BridgeClass& cls, TDbMepEntity* e, const char* key, const std::wstring& display,
                       const std::wstring& text) {
    auto ansi = platform::win::to_gbk(text);
    // SetText is reached only with a converted string. When conversion fails, nothing is written.
    if (!ansi || !e->SetText(key, ansi->c_str()))
        return report_error(cls, E_INVALIDARG, display + L" cannot hold \"" + text + L"\": the drawing keeps GBK text.");
    return S_OK;
}

namespace {
const wchar_t* const kTrayStyles[] = {L"槽式桥架", L"盘式桥架", L"梯式桥架"};
}  // namespace

// The code is compared exactly as a double. Any value other than 0 or 1, such as 2, 5 or -1, gives
// "梯式桥架".
const wchar_t* tray_style_name(double code) { return code == 0 ? kTrayStyles[0] : code == 1 ? kTrayStyles[1] : kTrayStyles[2]; }

// A text outside the list, empty included, gives 0, the same code as "槽式桥架", so the two cannot be
// told apart from the result.
int tray_style_code(const std::wstring& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kTrayStyles[i]) return i;
    return 0;
}

}  // namespace mepbridge
