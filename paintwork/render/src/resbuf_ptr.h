#pragma once
// Ownership of result-buffer chains for the render files: the chain is released with acutRelRb.
#include "platform/host/resbuf.h"

#include <memory>

namespace paintwork::render {

struct RbDeleter {
    void operator()(resbuf* rb) const { acutRelRb(rb); }
};
using RbPtr = std::unique_ptr<resbuf, RbDeleter>;

}  // namespace paintwork::render
