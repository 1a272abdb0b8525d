// Making the wrapper object of each class: the tray label, the cable-tray run and fitting and the support
// with their own properties, the other classes with their print scale and layout rotation.
#include "wrappers.h"

namespace mepbridge {
namespace {

/// The duct dimension has neither print scale nor layout rotation.
const OPMPropertyMapEntry kEmptyMap[] = {{0, 0, false}};

class DimensionWrapper final : public EntityWrapper<IHvacDimensionEntity> {
public:
    using EntityWrapper::EntityWrapper;

protected:
    const OPMPropertyMapEntry* property_map() const override { return kEmptyMap; }
};

template <class Wrapper, class Interface>
IDispatch* make(const BridgeClass& cls) {
    return static_cast<Interface*>(new (std::nothrow) Wrapper(cls));
}

}  // namespace

HRESULT create_wrapper(size_t index, REFIID riid, void** ppv) {
    const BridgeClass& cls = class_table().at(index);
    IDispatch* object = nullptr;
    switch (index) {
    case 0: object = new_run_wrapper(cls); break;
    case 1: object = new_fitting_wrapper(cls); break;
    case 2: object = new_label_wrapper(cls); break;
    case 3: object = new_bracket_wrapper(cls); break;
    case 4: object = make<ScaledOnlyWrapper<IHvacDuctEntity>, IHvacDuctEntity>(cls); break;
    case 5: object = make<ScaledOnlyWrapper<IHvacFittingEntity>, IHvacFittingEntity>(cls); break;
    case 6: object = make<ScaledOnlyWrapper<IHvacEquipmentEntity>, IHvacEquipmentEntity>(cls); break;
    default: object = make<DimensionWrapper, IHvacDimensionEntity>(cls); break;
    }
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();  // the caller's reference remains when the interface was answered
    return hr;
}

}  // namespace mepbridge
