#pragma once
// The bridge's type library as an interface table (type_tables.cpp).
#include "platform/com/typeinfo.h"

namespace mepbridge {
/// MepCoreDb 1.0: LIBID {0E251E4D-99BA-4645-B937-76EE9616E2EE}, locale 1033; its interfaces in
/// the order of the class table.
extern const platform::com::TypeLibEntry kMepCoreDb;
}  // namespace mepbridge
