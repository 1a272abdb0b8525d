#pragma once
// The wrapper classes of the bridge, made by create_wrapper (wrapper.cpp).
#include "wrapper.h"

#include <new>

namespace mepbridge {
/// A new label wrapper (one reference), null when out of memory.
IDispatch* new_label_wrapper(const BridgeClass& cls);
/// A new cable-tray run wrapper, likewise.
IDispatch* new_run_wrapper(const BridgeClass& cls);
/// A new tray fitting wrapper, likewise.
IDispatch* new_fitting_wrapper(const BridgeClass& cls);
/// A new support wrapper, likewise.
IDispatch* new_bracket_wrapper(const BridgeClass& cls);
/// A new wrapper of one of the four HVAC classes (duct, fitting, equipment, dimension), likewise.
IDispatch* new_hvac_wrapper(const BridgeClass& cls);
}  // namespace mepbridge
