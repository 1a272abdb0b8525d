// The wrapper objects: one per shown entity, answering IUnknown, IDispatch and its class
// interface with the type information of its class. The property methods come with each
// wrapper class; until then Invoke finds no member.
#include "class_table.h"
#include "type_tables.h"

#include "platform/com/unknown_impl.h"

#include <new>

namespace mepbridge {
namespace {

class EntityWrapper final : public IDispatch, public platform::com::RefCount<EntityWrapper> {
public:
    explicit EntityWrapper(const BridgeClass& cls) : cls_(cls) { lock_module(); }
    ~EntityWrapper() { unlock_module(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return platform::com::answer_interface(static_cast<IDispatch*>(this), riid, ppv,
                                               {IID_IUnknown, IID_IDispatch, cls_.iid});
    }
    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override { return release(); }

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
    const BridgeClass& cls_;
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
