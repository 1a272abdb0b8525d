#pragma once
// Reference counting shared by the objects of this layer.
#include "platform/com/com.h"

#include <atomic>

namespace platform::com::detail {

/// Counts references for `Self` (which derives from it and from its interfaces) and deletes the
/// object at the last Release.
template <class Self>
class RefCount {
public:
    ULONG add_ref() { return ++refs_; }
    ULONG release() {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace platform::com::detail
