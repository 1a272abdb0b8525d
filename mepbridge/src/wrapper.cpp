// Making the wrapper object of each class: the tray label, the cable-tray run and fitting, the
// support and the four HVAC classes.
#include "wrappers.h"

namespace mepbridge {

HRESULT create_wrapper(size_t index, REFIID riid, void** ppv) {
    const BridgeClass& cls = class_table().at(index);
    IDispatch* object = nullptr;
    switch (index) {
    case 0: object = new_run_wrapper(cls); break;
    case 1: object = new_fitting_wrapper(cls); break;
    case 2: object = new_label_wrapper(cls); break;
    case 3: object = new_bracket_wrapper(cls); break;
    default: object = new_hvac_wrapper(cls); break;
    }
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();  // the caller's reference remains when the interface was answered
    return hr;
}

}  // namespace mepbridge
