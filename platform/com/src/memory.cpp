// Task memory, one-dimensional safe arrays and automation points.
#include "platform/com/axpoint.h"
#include "platform/com/com.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* CoTaskMemRealloc(void* block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void CoTaskMemFree(void* block) { std::free(block); }

LPOLESTR CoTaskMemStrDup(LPCOLESTR text) {
    if (!text) text = L"";
    std::size_t n = std::wcslen(text) + 1;
    auto* copy = platform::com::task_array<OLECHAR>(n);
    if (copy) std::wmemcpy(copy, text, n);
    return copy;
}

namespace {

ULONG element_size(VARTYPE vt) {
    switch (vt) {
    case VT_R8: return sizeof(double);
    case VT_I4: return sizeof(LONG);
    case VT_BSTR: return sizeof(BSTR);
    default: return 0;
    }
}

bool valid_vector(const SAFEARRAY* a) { return a && a->cDims == 1 && element_size(a->vt) != 0; }

/// The element's address; null outside the bounds.
void* element_at(SAFEARRAY* a, LONG index) {
    long long offset = static_cast<long long>(index) - a->rgsabound[0].lLbound;
    if (offset < 0 || offset >= static_cast<long long>(a->rgsabound[0].cElements)) return nullptr;
    return static_cast<char*>(a->pvData) + offset * a->cbElements;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count) {
    ULONG size = element_size(vt);
    if (size == 0) return nullptr;
    platform::com::install_variant_hooks();
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!a) return nullptr;
    a->pvData = std::calloc(count == 0 ? 1 : count, size);
    if (!a->pvData) {
        std::free(a);
        return nullptr;
    }
    a->cDims = 1;
    a->cbElements = size;
    a->rgsabound[0] = {count, lbound};
    a->vt = vt;
    return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    if (!valid_vector(a)) return E_INVALIDARG;
    if (a->cLocks) return DISP_E_ARRAYISLOCKED;
    if (a->vt == VT_BSTR)
        for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) SysFreeString(static_cast<BSTR*>(a->pvData)[i]);
    std::free(a->pvData);
    std::free(a);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!src) return S_OK;
    if (!valid_vector(src)) return E_INVALIDARG;
    SAFEARRAY* copy = SafeArrayCreateVector(src->vt, src->rgsabound[0].lLbound, src->rgsabound[0].cElements);
    if (!copy) return E_OUTOFMEMORY;
    ULONG n = src->rgsabound[0].cElements;
    if (src->vt == VT_BSTR) {
        for (ULONG i = 0; i < n; ++i) {
            BSTR s = static_cast<BSTR*>(src->pvData)[i];
            if (!s) continue;
            BSTR c = SysAllocStringLen(s, SysStringLen(s));
            if (!c) {
                SafeArrayDestroy(copy);
                return E_OUTOFMEMORY;
            }
            static_cast<BSTR*>(copy->pvData)[i] = c;
        }
    } else {
        std::memcpy(copy->pvData, src->pvData, static_cast<std::size_t>(n) * src->cbElements);
    }
    *out = copy;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!vt) return E_POINTER;
    if (!valid_vector(a)) return E_INVALIDARG;
    *vt = a->vt;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!bound) return E_POINTER;
    if (!valid_vector(a)) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!bound) return E_POINTER;
    if (!valid_vector(a)) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(a->rgsabound[0].lLbound + static_cast<long long>(a->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!data) return E_POINTER;
    if (!valid_vector(a)) return E_INVALIDARG;
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
    if (!valid_vector(a) || a->cLocks == 0) return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* index, void* value) {
    if (!index || !value) return E_POINTER;
    if (!valid_vector(a)) return E_INVALIDARG;
    void* at = element_at(a, *index);
    if (!at) return DISP_E_BADINDEX;
    if (a->vt == VT_BSTR) {
        BSTR s = *static_cast<BSTR*>(at);
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(value) = c;
    } else {
        std::memcpy(value, at, a->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* index, void* value) {
    if (!index) return E_POINTER;
    if (!valid_vector(a)) return E_INVALIDARG;
    void* at = element_at(a, *index);
    if (!at) return DISP_E_BADINDEX;
    if (a->vt == VT_BSTR) {
        BSTR s = static_cast<BSTR>(value);
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(at));
        *static_cast<BSTR*>(at) = c;
    } else {
        if (!value) return E_POINTER;
        std::memcpy(at, value, a->cbElements);
    }
    return S_OK;
}

namespace platform::com {

void install_variant_hooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::mfc::VariantObjectHooks hooks;
        hooks.add_ref = [](VARTYPE, void* object) {
            if (object) static_cast<IUnknown*>(object)->AddRef();
        };
        hooks.release = [](VARTYPE, void* object) {
            if (object) static_cast<IUnknown*>(object)->Release();
        };
        hooks.copy_array = [](SAFEARRAY* src, SAFEARRAY** dest) { return SafeArrayCopy(src, dest); };
        hooks.destroy_array = [](SAFEARRAY* a) { return SafeArrayDestroy(a); };
        platform::mfc::set_variant_object_hooks(hooks);
    });
}

}  // namespace platform::com

// ---- AcAxPoint3d ----------------------------------------------------------------------------------

HRESULT AcAxPoint3d::set(const VARIANT& value) {
    const VARIANT* v = &value;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* a = nullptr;
    if (v->vt == (VT_ARRAY | VT_R8)) a = v->parray;
    else if (v->vt == (VT_ARRAY | VT_R8 | VT_BYREF) && v->pparray) a = *v->pparray;
    if (!a || a->cDims != 1 || a->vt != VT_R8 || a->rgsabound[0].cElements != 3) return E_INVALIDARG;
    const auto* d = static_cast<const double*>(a->pvData);
    x = d[0];
    y = d[1];
    z = d[2];
    return S_OK;
}

HRESULT AcAxPoint3d::setVariant(VARIANT* out) const {
    if (!out) return E_POINTER;
    SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 3);
    if (!a) return E_OUTOFMEMORY;
    auto* d = static_cast<double*>(a->pvData);
    d[0] = x;
    d[1] = y;
    d[2] = z;
    VariantClear(out);
    out->vt = VT_ARRAY | VT_R8;
    out->parray = a;
    return S_OK;
}
