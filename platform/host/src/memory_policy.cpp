// The heap policy: a few mallopt settings, made once.
#include "platform/host/memory_policy.h"

#include <atomic>
#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

namespace platform::host {

namespace {
constexpr std::size_t kLibraryTopPad = 128 * 1024;   // the C library's own
constexpr int kMmapThreshold = 32 << 20;              // the C library refuses more on 64-bit systems
constexpr int kTrimThreshold = 512 << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
std::size_t whole_pages(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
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

void* allocate_large_array(std::size_t bytes) noexcept {
    if (bytes == 0 || bytes > (std::size_t{1} << 46)) return nullptr;
    const std::size_t size = whole_pages(bytes);
    // A mapping one page longer, cut down to the aligned part.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + size + kHugePage - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    (void)::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void free_large_array(void* memory, std::size_t bytes) noexcept {
    if (memory) ::munmap(memory, whole_pages(bytes));
}

}  // namespace platform::host
