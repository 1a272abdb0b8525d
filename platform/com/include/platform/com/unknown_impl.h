#pragma once
// The IUnknown side of our objects: a reference count that deletes the object at its last
// Release, and the QueryInterface answer for a list of interfaces served by one pointer.
#include "platform/com/com.h"

#include <atomic>
#include <initializer_list>

namespace platform::com {

/// Counts references for `Self` (which derives from it and from its interfaces) and deletes the
/// object at the last Release. A new object holds one reference.
template <class Self>
class RefCount {
public:
    ULONG add_ref() { return ++refs_; }
    ULONG release() {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

/// QueryInterface of an object that serves every IID of `iids` through `self`: the pointer,
/// AddRef'ed, and S_OK; else null and E_NOINTERFACE. E_POINTER for a null `ppv`.
template <class Interface>
HRESULT answer_interface(Interface* self, REFIID riid, void** ppv, std::initializer_list<IID> iids) {
    if (!ppv) return E_POINTER;
    for (const IID& iid : iids)
        if (iid == riid) {
            self->AddRef();
            *ppv = self;
            return S_OK;
        }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

}  // namespace platform::com
