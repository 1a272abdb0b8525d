#pragma once
// GoogleTest printers for kernel values, so that failures show coordinates.
#include "nexcore/ge_point.h"

#include <ostream>

inline void PrintTo(const TADSGePoint3d& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
