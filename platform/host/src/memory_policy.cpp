// The heap policy: a few mallopt settings, made once.
#include "platform/host/memory_policy.h"

#include <atomic>
#include <malloc.h>

namespace platform::host {

namespace {
constexpr std::size_t kLibraryTopPad = 128 * 1024;   // the C library's own
constexpr int kMmapThreshold = 32 << 20;              // the C library refuses more on 64-bit systems
constexpr int kTrimThreshold = 512 << 20;
std::atomic<std::size_t> g_top_pad{kLibraryTopPad};
}  // namespace

void apply_memory_policy() {
    // A fixed threshold also ends the library's own adjustment, which lowers the trim threshold
    // again after every large free.
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    if (::mallopt(M_TOP_PAD, static_cast<int>(kPolicyTopPad)) == 1) g_top_pad = kPolicyTopPad;
}

std::size_t current_top_pad() { return g_top_pad.load(); }

}  // namespace platform::host
