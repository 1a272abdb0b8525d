// The COM support classes: error exceptions with their messages, shared BSTRs and self-freeing
// variants.
#include "platform/com/comutil.h"

#include "platform/win/codepage.h"

#include <cstdio>
#include <cwchar>

// ---- _com_error -----------------------------------------------------------------------------------

namespace {

/// Message texts the system gives for the HRESULTs this layer and its callers meet.
struct SystemMessage {
    HRESULT hr;
    const wchar_t* text;
};
// ErrorMessage searches this table first and takes the first entry whose HRESULT equals the error.
// An HRESULT that is not listed falls through to the interface-code or hexadecimal text.
constexpr SystemMessage kSystemMessages[] = {
    {S_OK, L"The operation completed successfully."},
    {E_NOTIMPL, L"Not implemented"},
    {E_NOINTERFACE, L"No such interface supported"},
    {E_POINTER, L"Invalid pointer"},
    {E_ABORT, L"Operation aborted"},
    {E_FAIL, L"Unspecified error"},
    {E_UNEXPECTED, L"Catastrophic failure"},
    {E_ACCESSDENIED, L"Access is denied."},
    {E_HANDLE, L"The handle is invalid."},
    {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, L"The parameter is incorrect."},
    {DISP_E_TYPEMISMATCH, L"Type mismatch."},
    {DISP_E_OVERFLOW, L"Out of present range."},
    {DISP_E_BADVARTYPE, L"Bad variable type."},
    {DISP_E_PARAMNOTFOUND, L"Parameter not found."},
    {DISP_E_MEMBERNOTFOUND, L"Member not found."},
    {DISP_E_UNKNOWNNAME, L"Unknown name."},
    {DISP_E_BADINDEX, L"Invalid index."},
    {CLASS_E_NOAGGREGATION, L"Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, L"ClassFactory cannot supply requested class"},
    {REGDB_E_CLASSNOTREG, L"Class not registered"},
    {CO_E_CLASSSTRING, L"Invalid class string"},
    {CO_E_DLLNOTFOUND, L"DLL for class not found"},
};

// These bounds set the range that WCode maps to a small number: the HRESULT minus the first bound.
// Both are negative as signed HRESULTs, so the ordered comparison still works. For example,
// 0x80040205 gives 5.
constexpr HRESULT kFirstInterfaceCode = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT kLastInterfaceCode = static_cast<HRESULT>(0x8004FFFFu);

}  // namespace

// When add_ref is false, the error takes over the caller's reference to info instead of adding
// one.
_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool add_ref) : hr_(hr), info_(info) {
    if (info_ && add_ref) info_->AddRef();
}

_com_error::_com_error(const _com_error& other) : hr_(other.hr_), info_(other.info_) {
    if (info_) info_->AddRef();
}

// The AddRef comes before the Release so that two errors sharing the same IErrorInfo never drop it
// to zero. Clearing message_ makes the next ErrorMessage build the text for the new hr_.
_com_error& _com_error::operator=(const _com_error& other) {
    if (this != &other) {
        if (other.info_) other.info_->AddRef();
        if (info_) info_->Release();
        hr_ = other.hr_;
        info_ = other.info_;
        message_.clear();
    }
    return *this;
}

_com_error::~_com_error() {
    if (info_) info_->Release();
}

// Gives 0 outside the range and also for the first code itself. So 0x80040200 counts as having no
// code, while 0x80040201 gives 1.
WORD _com_error::WCode() const {
    if (hr_ >= kFirstInterfaceCode && hr_ <= kLastInterfaceCode)
        return static_cast<WORD>(static_cast<std::uint32_t>(hr_) - static_cast<std::uint32_t>(kFirstInterfaceCode));
    return 0;
}

// The text is cached in message_ on first use. Order: the cache, then the table, then "IDispatch
// error #n" for a nonzero WCode, then the HRESULT in hex. For example, 0x80040205 gives "IDispatch
// error #5".
const wchar_t* _com_error::ErrorMessage() const {
    if (!message_.empty()) return message_.c_str();
    for (const SystemMessage& m : kSystemMessages)
        if (m.hr == hr_) return (message_ = m.text).c_str();
    wchar_t text[64];
    if (WORD code = WCode())
        std::swprintf(text, std::size(text), L"IDispatch error #%d", static_cast<int>(code));
    else
        std::swprintf(text, std::size(text), L"Unknown error 0x%0X", static_cast<unsigned>(hr_));
    return (message_ = text).c_str();
}

namespace {
// Calls the given IErrorInfo getter. It gives an empty string when there is no info, when the call
// fails or when no text comes back. The length comes from SysStringLen, so embedded nulls are
// kept. The BSTR is freed here.
std::wstring error_text(IErrorInfo* info, HRESULT (IErrorInfo::*get)(BSTR*)) {
    if (!info) return {};
    BSTR text = nullptr;
    if (FAILED((info->*get)(&text)) || !text) return {};
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}
}  // namespace

std::wstring _com_error::Source() const { return error_text(info_, &IErrorInfo::GetSource); }
std::wstring _com_error::Description() const { return error_text(info_, &IErrorInfo::GetDescription); }

// The pointer is AddRef'ed for the caller, who must Release it; it is null when the error carries
// no info.
IErrorInfo* _com_error::ErrorInfo() const {
    if (info_) info_->AddRef();
    return info_;
}

// Takes the thread's error info only if the object supports ISupportErrorInfo and reports S_OK for
// iid. Any other GetErrorInfo result leaves info null. It throws on every path.
void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid) {
    IErrorInfo* info = nullptr;
    ISupportErrorInfo* support = nullptr;
    if (object && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
        if (support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
        support->Release();
    }
    throw _com_error(hr, info);
}

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

namespace platform::com {

// Returns hr unchanged on every path, including when CreateErrorInfo fails and nothing is set. The
// IErrorInfo is set on the thread, then both local references are dropped.
HRESULT report_error(HRESULT hr, const std::wstring& source, const std::wstring& description) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return hr;
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hr;
}

}  // namespace platform::com

// ---- _bstr_t --------------------------------------------------------------------------------------

namespace {
// A null BSTR yields an empty pointer. Otherwise the last _bstr_t sharing the string frees it with
// SysFreeString.
std::shared_ptr<OLECHAR> share(BSTR b) {
    if (!b) return {};
    return std::shared_ptr<OLECHAR>(b, [](OLECHAR* p) { SysFreeString(p); });
}
}  // namespace

// A null pointer gives an empty _bstr_t rather than an empty BSTR.
_bstr_t::_bstr_t(const wchar_t* text) : bstr_(text ? share(SysAllocString(text)) : nullptr) {}
_bstr_t::_bstr_t(const char* text) {
    if (text) {
        std::wstring wide = platform::win::widen(text);
        bstr_ = share(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
    }
}
_bstr_t::_bstr_t(const std::wstring& text)
    : bstr_(share(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))) {}
// When copy is false, the _bstr_t takes ownership of bstr, and the caller must not free it.
_bstr_t::_bstr_t(BSTR bstr, bool copy)
    : bstr_(share(copy && bstr ? SysAllocStringLen(bstr, SysStringLen(bstr)) : bstr)) {}

// Returns a fresh BSTR that the caller owns, or null when the _bstr_t is empty.
BSTR _bstr_t::copy() const { return bstr_ ? SysAllocStringLen(bstr_.get(), length()) : nullptr; }

// A new buffer replaces bstr_, so copies that shared the old string keep their text unchanged.
_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    std::wstring joined = str() + other.str();
    bstr_ = share(SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size())));
    return *this;
}

// ---- _variant_t -----------------------------------------------------------------------------------

const _variant_t vtMissing(DISP_E_PARAMNOTFOUND, VT_ERROR);

namespace {
// Turns any failed HRESULT into a thrown _com_error.
void check(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
}
}  // namespace

// VariantCopy clears its destination first, so this must be initialised before the copy.
_variant_t::_variant_t(const VARIANT& src) {
    VariantInit(this);
    check(VariantCopy(this, &src));
}
_variant_t::_variant_t(const _variant_t& src) : _variant_t(static_cast<const VARIANT&>(src)) {}
// When copy is false, src's contents move over and src is reset to empty, so the resources are
// freed only once.
_variant_t::_variant_t(VARIANT& src, bool copy) {
    VariantInit(this);
    if (copy) {
        check(VariantCopy(this, &src));
    } else {
        static_cast<VARIANT&>(*this) = src;
        VariantInit(&src);
    }
}
// Only VT_BOOL selects a boolean; any other vt stores the value as VT_I2.
_variant_t::_variant_t(short v, VARTYPE vt) {
    VariantInit(this);
    if (vt == VT_BOOL) {
        this->vt = VT_BOOL;
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        this->vt = VT_I2;
        iVal = v;
    }
}
// Only VT_ERROR stores the value as an scode; any other vt gives VT_I4.
_variant_t::_variant_t(LONG v, VARTYPE vt) {
    VariantInit(this);
    if (vt == VT_ERROR) {
        this->vt = VT_ERROR;
        scode = v;
    } else {
        this->vt = VT_I4;
        lVal = v;
    }
}
_variant_t::_variant_t(LONGLONG v) {
    VariantInit(this);
    vt = VT_I8;
    llVal = v;
}
_variant_t::_variant_t(double v, VARTYPE vt) {
    VariantInit(this);
    this->vt = vt == VT_DATE ? VT_DATE : VT_R8;
    if (this->vt == VT_DATE) date = v;
    else dblVal = v;
}
_variant_t::_variant_t(float v) {
    VariantInit(this);
    vt = VT_R4;
    fltVal = v;
}
_variant_t::_variant_t(bool v) {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
// A null pointer becomes an empty BSTR, not a null one.
_variant_t::_variant_t(const wchar_t* text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(text ? text : L"");
    if (!bstrVal) {
        vt = VT_EMPTY;
        _com_issue_error(E_OUTOFMEMORY);
    }
}
// An empty _bstr_t leaves a VT_BSTR variant with a null bstrVal.
_variant_t::_variant_t(const _bstr_t& text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = text.copy();
}
// When add_ref is false, the variant adopts the caller's reference.
_variant_t::_variant_t(IDispatch* object, bool add_ref) {
    VariantInit(this);
    platform::com::install_variant_hooks();
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object && add_ref) static_cast<IUnknown*>(object)->AddRef();
}

_variant_t& _variant_t::operator=(const _variant_t& src) { return *this = static_cast<const VARIANT&>(src); }
// The self-assignment guard keeps VariantCopy from clearing the very source it copies from.
_variant_t& _variant_t::operator=(const VARIANT& src) {
    if (&src != this) check(VariantCopy(this, &src));
    return *this;
}

void _variant_t::Clear() { check(VariantClear(this)); }

// A null src converts the variant in place.
void _variant_t::ChangeType(VARTYPE to, const _variant_t* src) {
    check(VariantChangeType(this, src ? src : this, 0, to));
}

// Clear frees the current contents first. Then src's contents are taken and src is reset, so only
// this variant frees them.
void _variant_t::Attach(VARIANT& src) {
    Clear();
    static_cast<VARIANT&>(*this) = src;
    VariantInit(&src);
}

// The caller owns the returned VARIANT; this one is left empty.
VARIANT _variant_t::Detach() {
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

namespace {
// Converts into a temporary and throws on failure; the source is left untouched.
_variant_t converted(const _variant_t& v, VARTYPE to) {
    _variant_t out;
    check(VariantChangeType(&out, &v, 0, to));
    return out;
}
}  // namespace

// A value already of the target type is read directly. Otherwise a converted temporary is read and
// discarded; for example, the BSTR "12" read as LONG gives 12.
_variant_t::operator short() const { return vt == VT_I2 ? iVal : converted(*this, VT_I2).iVal; }
_variant_t::operator LONG() const { return vt == VT_I4 ? lVal : converted(*this, VT_I4).lVal; }
_variant_t::operator double() const { return vt == VT_R8 ? dblVal : converted(*this, VT_R8).dblVal; }
// VARIANT_TRUE is nonzero, so comparing with 0 yields a plain bool.
_variant_t::operator bool() const { return (vt == VT_BOOL ? boolVal : converted(*this, VT_BOOL).boolVal) != 0; }
// Always returns a copy, so the _bstr_t stays valid after this variant or the converted temporary
// is gone.
_variant_t::operator _bstr_t() const {
    if (vt == VT_BSTR) return _bstr_t(bstrVal, /*copy=*/true);
    _variant_t text = converted(*this, VT_BSTR);
    return _bstr_t(text.bstrVal, /*copy=*/true);
}
