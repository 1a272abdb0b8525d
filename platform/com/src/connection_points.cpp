// Connection points: the advised sinks of one outgoing interface; property-list memory.
#include "platform/com/connection_points.h"
#include "platform/com/property_browsing.h"

namespace platform::com {

// Each stored sink carries the reference that QueryInterface added in Advise. The destructor drops
// every one still connected.
ConnectionPoint::~ConnectionPoint() {
    for (auto& [cookie, sink] : sinks_) sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *ppv = static_cast<IConnectionPoint*>(this);
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    // The caller receives its own reference to the container and must release it.
    owner_->AddRef();
    *container = owner_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    void* as_sink = nullptr;
    // The sink must answer the connection interface. The pointer stored is the one QueryInterface
    // returned, together with its reference, not the IUnknown the caller passed.
    if (FAILED(sink->QueryInterface(iid_, &as_sink)) || !as_sink) return CONNECT_E_CANNOTCONNECT;
    sinks_.emplace_back(next_cookie_, static_cast<IUnknown*>(as_sink));
    *cookie = next_cookie_++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
        if (it->first == cookie) {
            IUnknown* sink = it->second;
            // The entry is erased before Release, so a Release that calls back into this point no
            // longer finds the sink listed.
            sinks_.erase(it);
            sink->Release();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

void free_predefined(CALPOLESTR& strings, CADWORD& cookies) {
    // The null check covers a count without an array. After the loop both arrays are freed and
    // both structures are zeroed, so a second call frees nothing.
    for (ULONG i = 0; strings.pElems && i < strings.cElems; ++i) SysFreeString(strings.pElems[i]);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    strings = {};
    cookies = {};
}

}  // namespace platform::com
