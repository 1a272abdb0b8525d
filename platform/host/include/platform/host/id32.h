#pragma once
// Object ids as 32-bit numbers, for interfaces that pass an id in a 32-bit value (automation
// objects, list cookies). Each database keeps the numbers it handed out; a number is never
// reused in the process, and once its database is closed it names nothing.
#include "platform/host/dbid.h"

#include <cstdint>

namespace platform::host {

/// The number of `id`, the same for every call while its database lives; 0 for the null id and
/// when the process has handed out every positive 32-bit number.
[[nodiscard]] std::int32_t id32_of(AcDbObjectId id);
/// The id a number stands for: null for 0, for a number never handed out and for one whose
/// database has been closed.
[[nodiscard]] AcDbObjectId object_id_of(std::int32_t number);

}  // namespace platform::host
