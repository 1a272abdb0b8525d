#pragma once
// The change count of a drawing: caches derived from a whole drawing (name indexes, plan boxes)
// compare it with the count they were built under to know whether they still hold.
#include <cstdint>

class AcDbDatabase;

/// A count that grows with every write to an object of `db`: each open for write, each end of a
/// writing (close or downgradeOpen) and each object added. Reads leave it as it is. 0 for null.
/// Together with host_serial it tells whether anything in the drawing may have changed since.
[[nodiscard]] std::uint64_t host_change_count(const AcDbDatabase* db);
