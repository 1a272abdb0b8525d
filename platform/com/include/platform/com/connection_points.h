#pragma once
// Outgoing interfaces: connection points that keep the sinks advised to them, the container an
// object answers them from, and the property-change sink that property browsers advise.
#include "platform/com/com.h"

#include <utility>
#include <vector>

inline constexpr IID IID_IConnectionPointContainer = platform::com::guid("B196B284-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IConnectionPoint = platform::com::guid("B196B286-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IPropertyNotifySink = platform::com::guid("9BFBBC02-EFF1-101A-84ED-00AA00341D07");

inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    /// Keeps `sink` (queried for the point's interface) and gives its cookie, never 0;
    /// CONNECT_E_CANNOTCONNECT when the sink does not answer that interface.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    /// CONNECT_E_NOCONNECTION for a cookie that names no sink.
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    /// The point of outgoing interface `iid`; CONNECT_E_NOCONNECTION when the object has none.
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

/// Told by an object when its properties changed (DISPID_UNKNOWN: any of them).
struct IPropertyNotifySink : IUnknown {
    virtual HRESULT OnChanged(DISPID id) = 0;
    virtual HRESULT OnRequestEdit(DISPID id) = 0;

protected:
    ~IPropertyNotifySink() = default;
};

namespace platform::com {

/// The sinks advised to one outgoing interface of an object. It lives inside its container
/// and shares the container's reference count through `owner`.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* owner, const IID& iid) : owner_(owner), iid_(iid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    const IID& iid() const { return iid_; }
    /// Calls `fn` with every advised sink (as the point's interface), in the order advised; a
    /// sink may unadvise itself meanwhile.
    template <class Sink, class Fn>
    void for_each(Fn fn) {
        std::vector<IUnknown*> now;
        for (auto& [cookie, sink] : sinks_) {
            sink->AddRef();
            now.push_back(sink);
        }
        for (IUnknown* s : now) {
            fn(static_cast<Sink*>(s));
            s->Release();
        }
    }

private:
    IConnectionPointContainer* owner_;
    IID iid_;
    DWORD next_cookie_ = 1;
    std::vector<std::pair<DWORD, IUnknown*>> sinks_;  // queried for iid_, AddRef'ed
};

}  // namespace platform::com
