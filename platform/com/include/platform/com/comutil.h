#pragma once
// The compiler's COM support classes that callers of automation objects use: `_com_error` (a
// failed call as an exception, with its error object), `_bstr_t` (a shared BSTR), `_variant_t`
// (a VARIANT that frees itself) and `_com_ptr_t` (an interface pointer that counts references).
// Wrapper methods of interfaces raise `_com_error` through `_com_issue_errorex`.
#include "platform/com/com.h"

#include <memory>
#include <string>

// ---- _com_error -----------------------------------------------------------------------------------

/// A failed COM call: its HRESULT and, when the callee left one, its error object (source and
/// description). Copies share the error object.
class _com_error {
public:
    /// Takes over one reference of `info` unless `add_ref` is true.
    explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool add_ref = false);
    _com_error(const _com_error& other);
    _com_error& operator=(const _com_error& other);
    virtual ~_com_error();

    HRESULT Error() const { return hr_; }
    /// The code of an HRESULT of the interface facility in 0x80040200..0x8004FFFF, less 0x200
    /// (as dispatch exceptions number them); 0 for any other HRESULT.
    WORD WCode() const;
    /// The system's message for the HRESULT, without a trailing line break: the message text where
    /// the system has one, "IDispatch error #N" for an interface code N = WCode(), else
    /// "Unknown error 0x8XXXXXXX".
    const wchar_t* ErrorMessage() const;
    /// The error object's source and description; empty when there is none.
    std::wstring Source() const;
    std::wstring Description() const;
    /// The error object with one reference added for the caller, or null.
    IErrorInfo* ErrorInfo() const;

private:
    HRESULT hr_;
    IErrorInfo* info_;
    mutable std::wstring message_;
};

/// Throws `_com_error` for `hr` with the calling thread's error object (taken over) when `object`
/// says that interface `iid` reports errors through error objects; without one otherwise.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid);
/// Throws `_com_error` for `hr` without an error object.
[[noreturn]] void _com_issue_error(HRESULT hr);

namespace platform::com {
/// Makes the calling thread's error object one with `source` and `description` (the callee's side
/// of `_com_issue_errorex`) and returns `hr`.
HRESULT report_error(HRESULT hr, const std::wstring& source, const std::wstring& description);
}  // namespace platform::com

// ---- _bstr_t --------------------------------------------------------------------------------------

/// A reference-counted BSTR: copies share the string. A default or null-constructed one is the
/// null BSTR, which reads as "".
class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const wchar_t* text);
    /// Narrow text is UTF-8.
    _bstr_t(const char* text);
    _bstr_t(const std::wstring& text);
    /// Takes `bstr` over when `copy` is false, else copies it.
    _bstr_t(BSTR bstr, bool copy);

    operator const wchar_t*() const { return bstr_ ? bstr_.get() : nullptr; }
    operator wchar_t*() const { return bstr_ ? bstr_.get() : nullptr; }
    /// The BSTR itself, still owned by this object (null for the null string).
    BSTR GetBSTR() const { return bstr_.get(); }
    /// A new BSTR copy that the caller frees.
    BSTR copy() const;
    UINT length() const { return SysStringLen(bstr_.get()); }
    std::wstring str() const { return bstr_ ? std::wstring(bstr_.get(), length()) : std::wstring(); }

    _bstr_t& operator+=(const _bstr_t& other);
    friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b) { return _bstr_t(a) += b; }
    friend bool operator==(const _bstr_t& a, const _bstr_t& b) { return a.str() == b.str(); }

private:
    std::shared_ptr<OLECHAR> bstr_;
};

// ---- _variant_t -----------------------------------------------------------------------------------

/// A VARIANT that owns its value. Conversions that fail throw `_com_error` with the conversion's
/// HRESULT (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW).
class _variant_t : public tagVARIANT {
public:
    _variant_t() { VariantInit(this); }
    _variant_t(const VARIANT& src);
    _variant_t(const _variant_t& src);
    /// Takes `src` over (it becomes VT_EMPTY) when `copy` is false.
    _variant_t(VARIANT& src, bool copy);
    _variant_t(short v, VARTYPE vt = VT_I2);
    _variant_t(LONG v, VARTYPE vt = VT_I4);  // VT_I4 or VT_ERROR
    _variant_t(LONGLONG v);
    _variant_t(double v, VARTYPE vt = VT_R8);
    _variant_t(float v);
    _variant_t(bool v);
    _variant_t(const wchar_t* text);  // VT_BSTR
    _variant_t(const _bstr_t& text);
    /// Holds `object` with a reference added when `add_ref` is true (VT_DISPATCH).
    _variant_t(IDispatch* object, bool add_ref = true);
    ~_variant_t() { VariantClear(this); }

    _variant_t& operator=(const _variant_t& src);
    _variant_t& operator=(const VARIANT& src);

    void Clear();
    /// Converts in place, or from `src` when given.
    void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
    void Attach(VARIANT& src);
    VARIANT Detach();

    operator short() const;
    operator LONG() const;
    operator double() const;
    operator bool() const;
    operator _bstr_t() const;
};

/// An omitted optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND (com.h).
extern const _variant_t vtMissing;

// ---- _com_ptr_t -----------------------------------------------------------------------------------

namespace platform::com {
/// The IID of an interface type: `I::iid` for the interfaces that declare one.
template <class I>
struct InterfaceId {
    static constexpr const IID& value = I::iid;
};
template <>
struct InterfaceId<IUnknown> {
    static constexpr const IID& value = IID_IUnknown;
};
template <>
struct InterfaceId<IDispatch> {
    static constexpr const IID& value = IID_IDispatch;
};
}  // namespace platform::com

/// An interface pointer holding one reference. Assigning another interface's pointer asks it for
/// this one (QueryInterface), giving null when it does not serve it.
template <class I>
class _com_ptr_t {
public:
    _com_ptr_t() = default;
    _com_ptr_t(std::nullptr_t) {}
    /// Takes a reference of its own unless `add_ref` is false.
    _com_ptr_t(I* p, bool add_ref = true) : p_(p) {
        if (p_ && add_ref) p_->AddRef();
    }
    _com_ptr_t(const _com_ptr_t& o) : _com_ptr_t(o.p_) {}
    _com_ptr_t(_com_ptr_t&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class J>
    explicit _com_ptr_t(J* other) {
        if (other) other->QueryInterface(platform::com::InterfaceId<I>::value, reinterpret_cast<void**>(&p_));
    }
    ~_com_ptr_t() { Release(); }

    _com_ptr_t& operator=(const _com_ptr_t& o) {
        if (o.p_) o.p_->AddRef();
        Release();
        p_ = o.p_;
        return *this;
    }
    _com_ptr_t& operator=(_com_ptr_t&& o) noexcept {
        if (this != std::addressof(o)) {
            Release();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    _com_ptr_t& operator=(std::nullptr_t) {
        Release();
        return *this;
    }

    /// A new object of `clsid` (or of the class a ProgID names), replacing the held one.
    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        Release();
        return CoCreateInstance(clsid, outer, context, platform::com::InterfaceId<I>::value,
                                reinterpret_cast<void**>(&p_));
    }
    HRESULT CreateInstance(LPCOLESTR progid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(progid, &clsid);
        if (FAILED(hr)) {
            Release();
            return hr;
        }
        return CreateInstance(clsid, outer, context);
    }

    void Attach(I* p) {
        Release();
        p_ = p;
    }
    I* Detach() {
        I* p = p_;
        p_ = nullptr;
        return p;
    }
    void Release() {
        if (p_) {
            I* p = p_;
            p_ = nullptr;
            p->Release();
        }
    }
    I* GetInterfacePtr() const { return p_; }
    I* operator->() const {
        if (!p_) _com_issue_error(E_POINTER);
        return p_;
    }
    I& operator*() const { return *operator->(); }
    I** operator&() {
        Release();
        return &p_;
    }
    operator I*() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }

private:
    I* p_ = nullptr;
};
