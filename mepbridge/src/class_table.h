#pragma once
// The eight classes of the bridge, in their fixed order, and the module's shared state.
#include "platform/com/com.h"

#include <array>
#include <string>

namespace mepbridge {

struct BridgeClass {
    const wchar_t* name;          // "ECabletryEntity": ProgIDs "NAME.Entity.1", "NAME.Entity"
    CLSID clsid;
    IID iid;                      // the class interface
    const wchar_t* entity_class;  // the mepcore class it wraps (ActiveXCLSID key)
    bool tray;                    // a cable-tray class: error objects and the category "基本属性"
};

/// The class table, in registration order.
const std::array<BridgeClass, 8>& class_table();

/// Live wrapper objects and server locks; the module can unload while it is 0.
void lock_module();
void unlock_module();

/// A new wrapper of class `index` answering `riid`; the object is deleted when it does not.
HRESULT create_wrapper(size_t index, REFIID riid, void** ppv);

}  // namespace mepbridge
