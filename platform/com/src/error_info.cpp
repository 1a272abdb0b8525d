// Error objects: made by CreateErrorInfo, kept one per thread by SetErrorInfo.
#include "platform/com/unknown_impl.h"

#include <string>

namespace {

// Both interfaces sit on one object: ICreateErrorInfo fills the fields and IErrorInfo reads them
// back. RefCount supplies add_ref and release.
class ErrorObject final : public IErrorInfo,
                          public ICreateErrorInfo,
                          public platform::com::RefCount<ErrorObject> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // IUnknown resolves through IErrorInfo, so every query for IUnknown yields the same
        // pointer.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) *ppv = static_cast<IErrorInfo*>(this);
        else if (riid == IID_ICreateErrorInfo) *ppv = static_cast<ICreateErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        add_ref();
        return S_OK;
    }
    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override { return release(); }

    HRESULT GetGUID(GUID* g) override {
        if (!g) return E_POINTER;
        *g = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* s) override { return copy_out(source_, s); }
    HRESULT GetDescription(BSTR* s) override { return copy_out(description_, s); }

    HRESULT SetGUID(REFGUID g) override {
        guid_ = g;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR s) override {
        // A null text is stored as empty, so the getters return an empty BSTR rather than null.
        source_ = s ? s : L"";
        return S_OK;
    }
    HRESULT SetDescription(LPOLESTR s) override {
        description_ = s ? s : L"";
        return S_OK;
    }

private:
    static HRESULT copy_out(const std::wstring& text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    GUID guid_{};
    std::wstring source_, description_;
};

/// The thread's error object; released when replaced or when the thread ends.
struct ThreadError {
    IErrorInfo* info = nullptr;
    ~ThreadError() {
        if (info) info->Release();
    }
};
// The slot is thread_local, so each thread has its own error object, and its destructor drops the
// held reference when the thread ends.
thread_local ThreadError t_error;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) ErrorObject;
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) return E_INVALIDARG;
    // The new object is AddRef'd before the old one is released, so setting the same object again
    // never lets its count reach zero.
    if (info) info->AddRef();
    if (t_error.info) t_error.info->Release();
    t_error.info = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out) {
    if (reserved != 0) return E_INVALIDARG;
    if (!out) return E_POINTER;
    *out = t_error.info;
    t_error.info = nullptr;
    return *out ? S_OK : S_FALSE;
}

HRESULT platform::com::report_error(HRESULT hr, REFGUID iid, const std::wstring& source,
                                    const std::wstring& description) {
    ICreateErrorInfo* create = nullptr;
    // `hr` is returned unchanged on every path; recording the error object only adds information.
    if (FAILED(CreateErrorInfo(&create))) return hr;
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        // SetErrorInfo takes its own reference, so the local one is released right after.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hr;
}
