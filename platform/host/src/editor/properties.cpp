// PROPERTIES: the property palette at the command line. For one entity it makes the automation
// object that the entity's class registers (ActiveXCLSID), lists every shown property by
// category with its value, read-only mark, value list and element rows, then sets properties by
// display name (padding blanks ignored) or DISPID as the palette writes them, until Enter. A
// property with a value list takes only its items.
#include "editor_internal.h"
#include "platform/com/axpoint.h"
#include "platform/com/connection_points.h"
#include "platform/com/typeinfo.h"
#include "platform/com/unknown_impl.h"
#include "platform/host/aced.h"
#include "platform/host/axobject.h"
#include "platform/host/dbmain.h"
#include "platform/host/id32.h"
#include "platform/host/opm.h"
#include "platform/host/rxobject.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace platform::host::editor {
namespace {

/// Releases an interface pointer at the end of a scope.
template <class T>
struct Ref {
    // Released at scope end. Copying is deleted so one pointer is never released twice.
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
    // The address of p as a void**, for QueryInterface's out parameter.
    void** out() { return reinterpret_cast<void**>(&p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

/// A VARIANT cleared at the end of a scope.
struct Var {
    VARIANT v;
    // VariantInit before any use makes the VariantClear in the destructor valid even when nothing
    // was stored.
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

/// The host's standard entity properties, shown first under "常规".
struct StandardProperty {
    DISPID id;
    VARTYPE type;
    bool read_only;
};
// These rows come first, in this order, under kGeneralCategory, before anything the type
// information adds.
constexpr StandardProperty kStandard[] = {
    {kDispColor, VT_I4, false},        {kDispLayer, VT_BSTR, false},        {kDispLinetype, VT_BSTR, false},
    {kDispLinetypeScale, VT_R8, false}, {kDispPlotStyleName, VT_BSTR, false}, {kDispLineweight, VT_I4, false},
    {kDispHyperlinks, VT_BSTR, true},
};

/// The category of a property no map places: the palette's "miscellaneous".
constexpr PROPCAT kMiscCategory = -2;

// One line of the palette. read_only is set when there is no put accessor or the extension calls
// the property not editable; category decides the group it prints under.
struct Row {
    DISPID id;
    std::wstring name;
    VARTYPE type;
    bool read_only;
    PROPCAT category;
};

/// The palette's sink of property changes: notes that the object changed.
class ChangeSink final : public IPropertyNotifySink, public platform::com::RefCount<ChangeSink> {
public:
    // Answers only IUnknown and IPropertyNotifySink.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return platform::com::answer_interface(static_cast<IPropertyNotifySink*>(this), riid, ppv,
                                               {IID_IUnknown, IID_IPropertyNotifySink});
    }
    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override { return release(); }
    // Any DISPID sets the flag. set_one clears it before OnModified and checks it afterwards.
    HRESULT OnChanged(DISPID) override {
        changed = true;
        return S_OK;
    }
    // Never vetoes an edit.
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    bool changed = false;
};

// Takes ownership of s and frees it; null gives an empty string.
std::wstring take_bstr(BSTR s) {
    std::wstring t = s ? s : L"";
    SysFreeString(s);
    return t;
}

std::wstring dispid_text(DISPID id) {
    // Ids 0 to 255 print in decimal, all others in hex: 5 gives "5", -3 gives "0xFFFFFFFD" and
    // 0x200 gives "0x200".
    if (id >= 0 && id < 0x100) return std::to_wstring(id);
    wchar_t buf[16];
    std::swprintf(buf, 16, L"0x%X", static_cast<unsigned>(id));
    return buf;
}

std::wstring number_text(double v) {
    char buf[64];
    // "%.17g" is the fallback, which always reads back. NaN never compares equal, so it keeps this
    // form.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string s = buf;
    // The shortest form that reads back the same double.
    for (int digits = 6; digits < 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) {
            s = buf;
            break;
        }
    }
    return platform::win::widen(s);
}

/// The description of the thread's error object, or the HRESULT in hexadecimal.
std::wstring error_text(HRESULT hr) {
    IErrorInfo* info = nullptr;
    std::wstring text;
    // GetErrorInfo takes the thread's error object. get and put clear it with SetErrorInfo before
    // calling, so a stale description from an earlier call is never shown.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR d = nullptr;
        if (SUCCEEDED(info->GetDescription(&d))) text = take_bstr(d);
        info->Release();
    }
    wchar_t buf[32];
    // For example, "error 0x80004005" when the object gave no description.
    std::swprintf(buf, 32, L"error 0x%08X", static_cast<unsigned>(hr));
    return text.empty() ? std::wstring(buf) : text;
}

std::wstring value_text(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY: return L"";
    case VT_R8: return number_text(v.dblVal);
    case VT_R4: return number_text(v.fltVal);
    case VT_I4: return std::to_wstring(v.lVal);
    case VT_I2: return std::to_wstring(v.iVal);
    // Any non-zero VARIANT_BOOL prints as "1".
    case VT_BOOL: return v.boolVal ? L"1" : L"0";
    case VT_BSTR: return v.bstrVal ? v.bstrVal : L"";
    default: {
        AcAxPoint3d p;
        // Other kinds are tried first as a 3D point, printed "x,y,z". Next comes a conversion to
        // text, and "?" when both fail.
        if (SUCCEEDED(p.set(v))) return number_text(p.x) + L"," + number_text(p.y) + L"," + number_text(p.z);
        Var text;
        if (SUCCEEDED(VariantChangeType(&text.v, &v, 0, VT_BSTR))) return text.v.bstrVal ? text.v.bstrVal : L"";
        return L"?";
    }
    }
}

/// The texts and cookies of a list an object handed out, which are freed.
std::vector<std::pair<std::wstring, DWORD>> take_list(CALPOLESTR& strings, CADWORD& cookies) {
    std::vector<std::pair<std::wstring, DWORD>> items;
    // Pairs items up to the shorter of the two counts. Both arrays are then freed, so the caller
    // holds only copies.
    for (ULONG i = 0; i < strings.cElems && i < cookies.cElems; ++i)
        items.emplace_back(strings.pElems[i] ? strings.pElems[i] : L"", cookies.pElems[i]);
    platform::com::free_predefined(strings, cookies);
    return items;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

/// A name without its blanks, lower case: palette names pad short Chinese names with blanks
/// ("宽    度"), which a user types without them ("宽度").
std::wstring compact_name(const std::wstring& name) {
    std::wstring out;
    for (wchar_t c : name)
        if (!std::iswspace(c) && c != L'\u3000') out += static_cast<wchar_t>(std::towlower(c));
    return out;
}

std::optional<DISPID> parse_dispid(const std::wstring& t) {
    if (t.empty()) return std::nullopt;
    std::string s = platform::win::narrow(t);
    char* end = nullptr;
    // Base 0 accepts "0x1F" as hex and "017" as octal as well as decimal. Trailing characters or a
    // value outside 32 bits reject the text.
    long v = std::strtol(s.c_str(), &end, 0);
    if (!end || *end || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<DISPID>(v);
}

/// The palette's view of one automation object.
class Palette {
public:
    // Each optional interface that the object lacks leaves its Ref null, and that feature is
    // skipped. object_ is neither AddRef'd nor released, so the caller's reference must outlive
    // the palette.
    explicit Palette(IDispatch* object) : object_(object) {
        object_->QueryInterface(IID_IOPMPropertyExtension, extension_.out());
        object_->QueryInterface(IID_ICategorizeProperties, categories_.out());
        object_->QueryInterface(IID_IPerPropertyBrowsing, browsing_.out());
        object_->QueryInterface(IID_IOPMPropertyExpander, expander_.out());
        collect();
    }

    const std::vector<Row>& rows() const { return rows_; }

    void list() {
        // Categories print in the order their first row appears, so the standard rows' category
        // comes first.
        std::vector<PROPCAT> order;
        for (const Row& r : rows_)
            if (std::find(order.begin(), order.end(), r.category) == order.end()) order.push_back(r.category);
        for (PROPCAT c : order) {
            print_line(category_name(c));
            for (const Row& r : rows_)
                if (r.category == c) print_row(r);
        }
    }

    void print_row(const Row& r) {
        // For example, "  Layer (0x...) = 0  [read-only]  {a | b}", with element rows indented
        // below it.
        std::wstring line = L"  " + r.name + L" (" + dispid_text(r.id) + L") = " + shown_value(r);
        if (r.read_only) line += L"  [read-only]";
        std::vector<std::pair<std::wstring, DWORD>> items;
        if (predefined(r.id, items)) {
            std::wstring list;
            for (auto& [text, cookie] : items) list += (list.empty() ? L"" : L" | ") + text;
            line += L"  {" + list + L"}";
        }
        print_line(line);
        std::vector<std::pair<std::wstring, DWORD>> elements;
        if (element_strings(r.id, elements))
            for (auto& [name, cookie] : elements) {
                Var v;
                // expander_ is non-null here, because element_strings gives false without it.
                HRESULT hr = expander_->GetElementValue(r.id, cookie, &v.v);
                print_line(L"    " + name + L" = " + (SUCCEEDED(hr) ? value_text(v.v) : L"<" + error_text(hr) + L">"));
            }
    }

    std::wstring shown_value(const Row& r) {
        Var v;
        // The value is read even when a display string is used, so a failing read shows the error
        // instead of a display text.
        HRESULT hr = get(r.id, v.v);
        if (FAILED(hr)) return L"<" + error_text(hr) + L">";
        if (browsing_) {
            BSTR text = nullptr;
            // The display string is used only for S_OK; anything else is freed and the raw value
            // shown.
            if (browsing_->GetDisplayString(r.id, &text) == S_OK && text) return take_bstr(text);
            SysFreeString(text);
        }
        return value_text(v.v);
    }

    HRESULT get(DISPID id, VARIANT& out) {
        DISPPARAMS none;
        SetErrorInfo(0, nullptr);
        return object_->Invoke(id, IID_NULL_REF(), 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
    }
    HRESULT put(DISPID id, const VARIANT& value) {
        // A shallow copy of the caller's VARIANT. It is not cleared here, so the caller keeps
        // ownership.
        VARIANT arg = value;
        // A property put passes its value as the named argument DISPID_PROPERTYPUT (-3).
        DISPID named = kDispPropertyPut;
        DISPPARAMS params;
        params.rgvarg = &arg;
        params.rgdispidNamedArgs = &named;
        params.cArgs = 1;
        params.cNamedArgs = 1;
        SetErrorInfo(0, nullptr);
        return object_->Invoke(id, IID_NULL_REF(), 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }

    /// The property's value list, when it has one.
    bool predefined(DISPID id, std::vector<std::pair<std::wstring, DWORD>>& items) {
        if (!browsing_) return false;
        CALPOLESTR strings;
        CADWORD cookies;
        // Only S_OK counts; E_NOTIMPL or S_FALSE mean the property has no value list.
        if (browsing_->GetPredefinedStrings(id, &strings, &cookies) != S_OK) return false;
        items = take_list(strings, cookies);
        return true;
    }
    // Needs browsing_; set_one calls it only after predefined has succeeded.
    HRESULT predefined_value(DISPID id, DWORD cookie, VARIANT& out) {
        return browsing_->GetPredefinedValue(id, cookie, &out);
    }

    /// The property's element rows, when it has any.
    bool element_strings(DISPID id, std::vector<std::pair<std::wstring, DWORD>>& items) {
        if (!expander_) return false;
        CALPOLESTR names{};
        CADWORD cookies{};
        if (expander_->GetElementStrings(id, &names, &cookies) != S_OK) return false;
        items = take_list(names, cookies);
        // An empty element list counts as having no element rows.
        return !items.empty();
    }
    IOPMPropertyExpander* expander() const { return expander_.p; }

private:
    static const IID& IID_NULL_REF() { return GUID_NULL; }
    static constexpr DISPID kDispPropertyPut = -3;

    void collect() {
        for (const StandardProperty& s : kStandard)
            rows_.push_back({s.id, display_name(s.id, L""), s.type, s.read_only, kGeneralCategory});
        Ref<ITypeInfo> info;
        if (FAILED(object_->GetTypeInfo(0, 0, &info.p)) || !info) return;
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr)) || !attr) return;
        WORD count = attr->cFuncs;
        info->ReleaseTypeAttr(attr);
        std::vector<FUNCDESC> funcs;
        for (WORD i = 0; i < count; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(info->GetFuncDesc(i, &f)) || !f) continue;
            // A copy is kept before ReleaseFuncDesc, and only its scalar fields (memid, invkind,
            // vt) are read later.
            funcs.push_back(*f);
            info->ReleaseFuncDesc(f);
        }
        for (const FUNCDESC& f : funcs) {
            if (f.invkind != INVOKE_PROPERTYGET) continue;
            bool has_put = false;
            // Only a PROPERTYPUT with the same memid makes the property writable; PROPERTYPUTREF
            // is not counted.
            for (const FUNCDESC& g : funcs) has_put = has_put || (g.memid == f.memid && g.invkind == INVOKE_PROPERTYPUT);
            BOOL show = TRUE;
            // The property is hidden only when ShowProperty succeeds and answers FALSE; a failing
            // call leaves it shown.
            if (extension_ && SUCCEEDED(extension_->ShowProperty(f.memid, &show)) && !show) continue;
            BOOL editable = has_put ? TRUE : FALSE;
            // The HRESULT is ignored, so editable keeps whatever Editable wrote or its starting
            // value.
            if (extension_) extension_->Editable(f.memid, &editable);
            PROPCAT cat = kMiscCategory;
            if (!categories_ || FAILED(categories_->MapPropertyToCategory(f.memid, &cat))) cat = kMiscCategory;
            BSTR member = nullptr;
            info->GetDocumentation(f.memid, &member, nullptr, nullptr, nullptr);
            // No put accessor means read-only even when Editable answers TRUE.
            rows_.push_back({f.memid, display_name(f.memid, take_bstr(member)), f.vt, !has_put || !editable, cat});
        }
    }

    std::wstring display_name(DISPID id, const std::wstring& member) {
        BSTR name = nullptr;
        // An extension's non-empty name wins, then the type library's member name, then the DISPID
        // text. The standard rows pass no member name, so without an extension they show as DISPID
        // text.
        if (extension_ && SUCCEEDED(extension_->GetDisplayName(id, &name)) && name && *name) return take_bstr(name);
        SysFreeString(name);
        return member.empty() ? dispid_text(id) : member;
    }

    std::wstring category_name(PROPCAT c) {
        BSTR name = nullptr;
        if (categories_ && categories_->GetCategoryName(c, 0, &name) == S_OK && name) return take_bstr(name);
        SysFreeString(name);
        // An unmapped negative category asks the host for its name; an unmapped non-negative one
        // gets the fixed fallback label.
        return c < 0 ? host_category_name(c) : L"其他";
    }

    IDispatch* object_;
    Ref<IOPMPropertyExtension> extension_;
    Ref<ICategorizeProperties> categories_;
    Ref<IPerPropertyBrowsing> browsing_;
    Ref<IOPMPropertyExpander> expander_;
    std::vector<Row> rows_;
};

/// Refuses an answer as invalid input: true to ask again (terminal), false when the run stops.
bool refuse(const std::wstring& message) {
    Answer a;
    // Marks whether the answer came from within a command call; reject_input uses that to decide
    // between asking again and stopping the run.
    a.from_command = state().in_command_call;
    return reject_input(a, message);
}

/// The answer `text` as a value of kind `type`; the expected kind's name in `expected` when it
/// does not convert.
bool convert(const std::wstring& text, VARTYPE type, VARIANT& out, std::wstring& expected) {
    // Clears out first, so a VARIANT reused between answers holds nothing stale.
    VariantClear(&out);
    switch (type) {
    case VT_R8: {
        double d = 0;
        expected = L"a number";
        // Infinite and NaN results are refused as well as unparsable text.
        if (!parse_real(text, d) || !std::isfinite(d)) return false;
        out.vt = VT_R8;
        out.dblVal = d;
        return true;
    }
    case VT_I4: {
        double d = 0;
        expected = L"a whole number";
        // "2" and "2.0" give 2; "2.5" or a value beyond 32 bits is refused.
        if (!parse_real(text, d) || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return false;
        out.vt = VT_I4;
        out.lVal = static_cast<LONG>(d);
        return true;
    }
    case VT_BSTR:
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocString(text.c_str());
        // Text always converts; only a failed allocation gives false.
        return out.bstrVal != nullptr;
    default: {
        // Every other type, including VT_BOOL and VT_I2, is read as a point.
        expected = L"a point x,y,z";
        AcGePoint3d p;
        if (!parse_point(text, nullptr, p)) return false;
        return SUCCEEDED(AcAxPoint3d(p.x, p.y, p.z).setVariant(&out));
    }
    }
}

/// The entity to show: the first of the pick-first set, else one picked now.
int choose_entity(AcDbObjectId& id) {
    auto& first = state().pick_first;
    for (AcDbObjectId f : first)
        if (f.isValid() && !f.isErased()) {
            id = f;
            break;
        }
    // The pick-first set is cleared even when no member was usable, so it is used by one command
    // only.
    first.clear();
    if (!id.isNull()) return RTNORM;
    for (;;) {
        ads_name en;
        ads_point pt;
        int rc = acedEntSel(L"Select object: ", en, pt);
        if (rc == RTNORM) return acdbGetObjectId(id, en) == Acad::eOk ? RTNORM : RTERROR;
        // Enter at the prompt (RTNONE) becomes RTCAN. Other codes pass through, while RTERROR, a
        // miss, goes on to the check below.
        if (rc != RTERROR) return rc == RTNONE ? RTCAN : rc;
        // A miss asks again; a script stopped by a refused answer gives no more answers.
        if (ui::current_reader().stopped() || state().command_failed) return RTERROR;
    }
}

/// Sets one property (or one element, "NAME/ELEMENT") from the answers; RTNORM to go on.
int set_one(Palette& palette, IAcadBaseObject* base, ChangeSink& sink, const std::wstring& wanted) {
    const Row* row = nullptr;
    std::wstring element;
    // First a case-insensitive exact match, then the blank-free form, then a DISPID: "layer"
    // matches "Layer" at the first step and "0x200" matches by id at the third.
    auto find = [&](const std::wstring& key) -> const Row* {
        for (const Row& r : palette.rows())
            if (same_name(r.name, key)) return &r;
        // Then with the padding blanks ignored on both sides.
        if (const std::wstring compact = compact_name(key); !compact.empty())
            for (const Row& r : palette.rows())
                if (compact_name(r.name) == compact) return &r;
        if (auto id = parse_dispid(key))
            for (const Row& r : palette.rows())
                if (r.id == *id) return &r;
        return nullptr;
    };
    row = find(wanted);
    // A slash is considered only when the whole text names no row. rfind splits at the last slash,
    // so "A/B/C" looks for row "A/B" and element "C".
    if (!row) {
        if (size_t slash = wanted.rfind(L'/'); slash != std::wstring::npos) {
            row = find(trim(wanted.substr(0, slash)));
            element = trim(wanted.substr(slash + 1));
        }
    }
    // refuse answering true gives RTNORM, which keeps the command's loop asking. False gives
    // RTERROR, which ends it.
    if (!row) return refuse(L"Unknown property: " + wanted) ? RTNORM : RTERROR;
    if (row->read_only) return refuse(row->name + L" is read-only.") ? RTNORM : RTERROR;

    std::optional<std::pair<std::wstring, DWORD>> chosen_element;
    if (!element.empty()) {
        std::vector<std::pair<std::wstring, DWORD>> elements;
        palette.element_strings(row->id, elements);
        // No break, so the last element whose name matches is chosen.
        for (auto& e : elements)
            if (same_name(e.first, element)) chosen_element = e;
        if (!chosen_element) return refuse(row->name + L" has no element " + element + L".") ? RTNORM : RTERROR;
    }

    std::wstring label = row->name + (chosen_element ? L"/" + chosen_element->first : L"");
    ACHAR answer[1024];
    // The first argument 1 lets the answer contain spaces.
    int rc = acedGetString(1, (L"Value for " + label + L": ").c_str(), answer);
    if (rc != RTNORM) return rc;
    std::wstring text = trim(answer);
    if (text.empty()) return RTNORM;  // Enter keeps the value

    Var value;
    HRESULT hr = S_OK;
    if (chosen_element) {
        Var current;
        palette.expander()->GetElementValue(row->id, chosen_element->second, &current.v);
        std::wstring expected;
        // The element's kind is taken from its current value; an empty current value makes it a
        // number.
        if (!convert(text, current.v.vt == VT_EMPTY ? VARTYPE(VT_R8) : current.v.vt, value.v, expected))
            return refuse(L"Invalid value for " + label + L": \"" + text + L"\" (expected " + expected + L")") ? RTNORM : RTERROR;
        SetErrorInfo(0, nullptr);
        hr = palette.expander()->SetElementValue(row->id, chosen_element->second, value.v);
    } else {
        std::vector<std::pair<std::wstring, DWORD>> items;
        bool from_list = false;
        // Items are compared with the answer exactly, case included.
        if (palette.predefined(row->id, items) && !items.empty()) {
            bool listed = false;
            for (auto& [item, cookie] : items)
                if (item == text) {
                    listed = true;
                    // If the object cannot give the item's value, from_list stays false and the
                    // text is converted by the row's type instead.
                    from_list = SUCCEEDED(palette.predefined_value(row->id, cookie, value.v));
                    break;
                }
            // A property with a value list is a drop list: an answer outside it is invalid input,
            // never left to the object, which would take some default for it.
            if (!listed) {
                std::wstring list;
                for (auto& [item, cookie] : items) list += (list.empty() ? L"" : L" | ") + item;
                return refuse(L"Invalid value for " + row->name + L": \"" + text + L"\" (expected one of: " + list + L")")
                           ? RTNORM
                           : RTERROR;
            }
        }
        std::wstring expected;
        if (!from_list && !convert(text, row->type, value.v, expected))
            return refuse(L"Invalid value for " + row->name + L": \"" + text + L"\" (expected " + expected + L")") ? RTNORM : RTERROR;
        hr = palette.put(row->id, value.v);
    }
    if (FAILED(hr)) {
        // A failed put is printed and the loop goes on with RTNORM, so the user can try again.
        print_line(L"Cannot set " + label + L": " + error_text(hr));
        return RTNORM;
    }
    // Cleared before OnModified so that only notifications caused by this change reprint the row.
    sink.changed = false;
    base->OnModified();  // the host's notice after a change; the palette then shows it again
    if (sink.changed) palette.print_row(*row);
    return RTNORM;
}

}  // namespace

// Picks one entity, gets its automation object, prints the class and the palette, then reads
// property names and values until Enter or a non-RTNORM code.
int cmd_properties() {
    AcDbObjectId id;
    int rc = choose_entity(id);
    if (rc != RTNORM) return rc;
    // The 32-bit number names the entity to both automation_object_of and automation_class_of.
    std::int32_t number = id32_of(id);
    std::wstring type = id.objectClass() ? id.objectClass()->name() : L"?";
    Ref<IDispatch> object;
    HRESULT hr = automation_object_of(number, &object.p);
    // A missing registration is told apart from other failures and gets its own message; both end
    // the command with RTNORM.
    if (hr == REGDB_E_CLASSNOTREG) {
        print_line(type + L": no automation class is registered for this kind of entity, so it has no properties "
                          L"to show (load the plug-in that serves it).");
        return RTNORM;
    }
    if (FAILED(hr) || !object) {
        print_line(type + L": its automation object cannot be made: " + error_text(hr));
        return RTNORM;
    }
    Ref<IAcadBaseObject> base;
    object->QueryInterface(IID_IAcadBaseObject, base.out());
    Ref<IConnectionPointContainer> container;
    Ref<IConnectionPoint> point;
    // Released once at the end, after Unadvise.
    auto* sink = new ChangeSink;
    DWORD cookie = 0;
    if (SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer, container.out())) &&
        SUCCEEDED(container->FindConnectionPoint(IID_IPropertyNotifySink, &point.p)))
        point->Advise(static_cast<IPropertyNotifySink*>(sink), &cookie);

    CLSID clsid{};
    std::wstring progid;
    LPOLESTR text = nullptr;
    if (SUCCEEDED(automation_class_of(number, &clsid)) && SUCCEEDED(ProgIDFromCLSID(clsid, &text)) && text)
        progid = text;
    // ProgIDFromCLSID allocates with the COM task allocator; CoTaskMemFree also accepts null.
    CoTaskMemFree(text);
    print_line(type + (progid.empty() ? L"" : L"  (" + progid + L")"));

    // Declared after object, so it is destroyed first and object_ stays valid for its whole life.
    Palette palette(object.p);
    palette.list();
    for (rc = RTNORM; rc == RTNORM;) {
        ACHAR wanted[1024];
        rc = acedGetString(1, L"Property to set (name or DISPID) <done>: ", wanted);
        if (rc != RTNORM) break;
        std::wstring w = trim(wanted);
        if (w.empty()) break;
        rc = set_one(palette, base.p, *sink, w);
    }
    if (point && cookie) point->Unadvise(cookie);
    sink->Release();
    // Ending with Enter at a prompt counts as normal; RTCAN and RTERROR pass through.
    return rc == RTNONE ? RTNORM : rc;
}

}  // namespace platform::host::editor
