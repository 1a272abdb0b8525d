#pragma once
// Points and vectors as automation passes them: a VARIANT holding a safe array of three doubles.
#include "platform/com/com.h"

class AcAxPoint3d {
public:
    AcAxPoint3d() = default;
    AcAxPoint3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    /// Reads a VT_ARRAY | VT_R8 of exactly three elements (by reference too); E_INVALIDARG for any
    /// other kind or size, leaving the point as it was.
    HRESULT set(const VARIANT& value);
    /// Clears `out` and stores a new array of x, y, z; E_OUTOFMEMORY when it cannot be made.
    HRESULT setVariant(VARIANT* out) const;

    double x = 0, y = 0, z = 0;
};
