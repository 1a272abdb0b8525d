// Task memory, safe arrays and automation points.
#include "platform/com/axpoint.h"
#include "platform/com/com.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

// A zero size is raised to 1 so that a successful zero-byte request still yields a distinct block.
void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
// A zero size is raised to 1 so that realloc keeps a block instead of possibly freeing it.
void* CoTaskMemRealloc(void* block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
void CoTaskMemFree(void* block) { std::free(block); }

LPOLESTR CoTaskMemStrDup(LPCOLESTR text) {
    // A null string is copied as an empty one. `n` includes the terminator.
    if (!text) text = L"";
    std::size_t n = std::wcslen(text) + 1;
    auto* copy = platform::com::task_array<OLECHAR>(n);
    if (copy) std::wmemcpy(copy, text, n);
    return copy;
}

namespace {

// Five element kinds are supported. 0 marks any other kind: SafeArrayCreate rejects it, and
// valid_array uses it to detect mismatched headers.
ULONG element_size(VARTYPE vt) {
    switch (vt) {
    case VT_R8: return sizeof(double);
    case VT_I4: return sizeof(LONG);
    case VT_BSTR: return sizeof(BSTR);
    case VT_UI1: return sizeof(BYTE);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

bool valid_array(const SAFEARRAY* a) {
    // An array is accepted only with one or two dimensions and an element size that matches its
    // vt.
    return a && (a->cDims == 1 || a->cDims == 2) && element_size(a->vt) == a->cbElements;
}

/// Number of elements over all dimensions; 0 as well when it would not fit in memory.
std::size_t element_count(const SAFEARRAY* a) {
    std::size_t n = 1;
    for (USHORT d = 0; d < a->cDims; ++d) {
        std::size_t c = a->rgsabound[d].cElements;
        // This check keeps n * c * cbElements within SIZE_MAX. A zero dimension skips the check
        // and makes the count 0, which SafeArrayCreate tells apart from overflow.
        if (c != 0 && n > SIZE_MAX / c / a->cbElements) return 0;
        n *= c;
    }
    return n;
}

/// The element's address; null outside the bounds.
void* element_at(SAFEARRAY* a, const LONG* indices) {
    std::size_t offset = 0, stride = 1;
    // The first index varies fastest. For example, with bounds 2x3 starting at 0, indices {1,2}
    // give offset 1*1 + 2*2 = 5.
    for (USHORT d = 0; d < a->cDims; ++d) {
        // The subtraction is done in long long so that an index far below the lower bound cannot
        // wrap.
        long long i = static_cast<long long>(indices[d]) - a->rgsabound[d].lLbound;
        if (i < 0 || i >= static_cast<long long>(a->rgsabound[d].cElements)) return nullptr;
        offset += static_cast<std::size_t>(i) * stride;
        stride *= a->rgsabound[d].cElements;
    }
    return static_cast<char*>(a->pvData) + offset * a->cbElements;
}

// Only BSTR and VARIANT elements own anything. The other kinds are plain bytes with nothing to
// free.
void free_elements(SAFEARRAY* a) {
    std::size_t n = element_count(a);
    if (a->vt == VT_BSTR)
        for (std::size_t i = 0; i < n; ++i) SysFreeString(static_cast<BSTR*>(a->pvData)[i]);
    else if (a->vt == VT_VARIANT)
        for (std::size_t i = 0; i < n; ++i) VariantClear(static_cast<VARIANT*>(a->pvData) + i);
}

/// Deep copy of one element of kind `vt` from `from` into `to` (which holds nothing to free).
HRESULT copy_element(VARTYPE vt, const void* from, void* to, ULONG size) {
    if (vt == VT_BSTR) {
        BSTR s = *static_cast<const BSTR*>(from);
        // A null BSTR is copied as null rather than as an empty string.
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(to) = c;
        return S_OK;
    }
    if (vt == VT_VARIANT) {
        // The target is initialised first because it holds nothing that VariantCopy should free.
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    }
    std::memcpy(to, from, size);
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    ULONG size = element_size(vt);
    if (size == 0 || dims < 1 || dims > 2 || !bounds) return nullptr;
    platform::com::install_variant_hooks();
    // calloc leaves cLocks and the other header fields at zero.
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!a) return nullptr;
    a->cDims = static_cast<USHORT>(dims);
    a->cbElements = size;
    a->vt = vt;
    for (UINT d = 0; d < dims; ++d) a->rgsabound[d] = bounds[d];
    std::size_t n = element_count(a);
    bool empty = false;
    // A count of 0 is valid only when some dimension is empty; otherwise it signals the overflow
    // reported by element_count.
    for (UINT d = 0; d < dims; ++d) empty = empty || bounds[d].cElements == 0;
    if (n == 0 && !empty) {  // the size overflows
        std::free(a);
        return nullptr;
    }
    // At least one element is allocated, so pvData is never null even for an empty array. The
    // zeroed bytes are null BSTRs, zero numbers or empty variants.
    a->pvData = std::calloc(n == 0 ? 1 : n, size);  // all-zero bytes are VT_EMPTY variants
    if (!a->pvData) {
        std::free(a);
        return nullptr;
    }
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count) {
    SAFEARRAYBOUND bound{count, lbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    if (!valid_array(a)) return E_INVALIDARG;
    // A locked array cannot be destroyed until each SafeArrayAccessData has a matching
    // SafeArrayUnaccessData.
    if (a->cLocks) return DISP_E_ARRAYISLOCKED;
    free_elements(a);
    std::free(a->pvData);
    std::free(a);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A null source is copied as null with S_OK.
    if (!src) return S_OK;
    if (!valid_array(src)) return E_INVALIDARG;
    SAFEARRAY* copy = SafeArrayCreate(src->vt, src->cDims, src->rgsabound);
    if (!copy) return E_OUTOFMEMORY;
    std::size_t n = element_count(src);
    for (std::size_t i = 0; i < n; ++i) {
        HRESULT hr = copy_element(src->vt, static_cast<char*>(src->pvData) + i * src->cbElements,
                                  static_cast<char*>(copy->pvData) + i * copy->cbElements, src->cbElements);
        if (FAILED(hr)) {
            // Destroying the partial copy frees the elements already copied. The rest are still
            // zero, so freeing them does nothing.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!vt) return E_POINTER;
    if (!valid_array(a)) return E_INVALIDARG;
    *vt = a->vt;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!bound) return E_POINTER;
    if (!valid_array(a)) return E_INVALIDARG;
    if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
    *bound = a->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!bound) return E_POINTER;
    if (!valid_array(a)) return E_INVALIDARG;
    if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = a->rgsabound[dim - 1];
    *bound = static_cast<LONG>(b.lLbound + static_cast<long long>(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!data) return E_POINTER;
    if (!valid_array(a)) return E_INVALIDARG;
    // Each access adds a lock and hands out the data pointer directly.
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
    if (!valid_array(a) || a->cLocks == 0) return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* value) {
    if (!indices || !value) return E_POINTER;
    if (!valid_array(a)) return E_INVALIDARG;
    void* at = element_at(a, indices);
    if (!at) return DISP_E_BADINDEX;
    // The caller receives its own copy and must free it. For a variant, the target is
    // reinitialised first, so anything it held before is not freed.
    return copy_element(a->vt, at, value, a->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
    if (!indices) return E_POINTER;
    if (!valid_array(a)) return E_INVALIDARG;
    void* at = element_at(a, indices);
    if (!at) return DISP_E_BADINDEX;
    if (a->vt == VT_BSTR) {
        // For BSTR arrays, `value` is the string itself, not a pointer to one. The copy is made
        // before the old string is freed, so a failed allocation leaves the element unchanged.
        BSTR s = static_cast<BSTR>(value);
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(at));
        *static_cast<BSTR*>(at) = c;
        return S_OK;
    }
    if (!value) return E_POINTER;
    if (a->vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(at), static_cast<const VARIANT*>(value));
    // Plain kinds are copied byte for byte at the array's element size.
    std::memcpy(at, value, a->cbElements);
    return S_OK;
}

namespace platform::com {

void install_variant_hooks() {
    static std::once_flag once;
    // The hooks are set once per process. They let the variant code count object references and
    // copy or destroy arrays through the functions in this file.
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
    // One level of by-reference variant is followed.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* a = nullptr;
    if (v->vt == (VT_ARRAY | VT_R8)) a = v->parray;
    else if (v->vt == (VT_ARRAY | VT_R8 | VT_BYREF) && v->pparray) a = *v->pparray;
    // The value must be a one-dimensional double array of exactly three elements. The lower bound
    // is not checked.
    if (!a || a->cDims != 1 || a->vt != VT_R8 || a->rgsabound[0].cElements != 3) return E_INVALIDARG;
    const auto* d = static_cast<const double*>(a->pvData);
    x = d[0];
    y = d[1];
    z = d[2];
    return S_OK;
}

HRESULT AcAxPoint3d::setVariant(VARIANT* out) const {
    if (!out) return E_POINTER;
    // The array has lower bound 0 and three elements.
    SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 3);
    if (!a) return E_OUTOFMEMORY;
    auto* d = static_cast<double*>(a->pvData);
    d[0] = x;
    d[1] = y;
    d[2] = z;
    // Whatever `out` held is cleared first. The new array then belongs to the variant.
    VariantClear(out);
    out->vt = VT_ARRAY | VT_R8;
    out->parray = a;
    return S_OK;
}
