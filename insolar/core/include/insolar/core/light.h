#pragma once
// Vector helpers of the light objects and the shadow simulation, on kernel points taken as vectors.
#include "nexcore/ge_point.h"

/// The cross product a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x) as a new
/// point; zero for parallel vectors.
inline TADSGePoint3d CrossProduct(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
