// The wrapper objects: one per shown entity, answering IUnknown, IDispatch and its class
// interface with the type information of its class. The property methods come with each
// wrapper class; until then Invoke finds no member.
#include "class_table.h"
#include "type_tables.h"

#include <atomic>
#include <new>

namespace mepbridge {
namespace {

class EntityWrapper final : public IDispatch {
public:
    explicit EntityWrapper(const BridgeClass& cls) : cls_(cls) { lock_module(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == cls_.iid) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return platform::com::type_info_of(kMepCoreDb, cls_.iid, info);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ITypeInfo* info = nullptr;
        HRESULT hr = platform::com::type_info_of(kMepCoreDb, cls_.iid, &info);
        if (FAILED(hr)) return hr;
        hr = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return hr;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ~EntityWrapper() { unlock_module(); }

    const BridgeClass& cls_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT create_wrapper(size_t index, REFIID riid, void** ppv) {
    auto* object = new (std::nothrow) EntityWrapper(class_table().at(index));
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();  // the caller's reference remains when the interface was answered
    return hr;
}

}  // namespace mepbridge
