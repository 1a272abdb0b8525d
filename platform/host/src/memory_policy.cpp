// The heap policy: a few mallopt settings, made once.
#include "platform/host/memory_policy.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace platform::host {

namespace {
constexpr std::size_t kLibraryTopPad = 128 * 1024;   // the C library's own
constexpr int kMmapThreshold = 32 << 20;              // the C library refuses more on 64-bit systems
constexpr int kTrimThreshold = 512 << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
std::size_t whole_pages(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
std::atomic<std::size_t> g_top_pad{kLibraryTopPad};

/// Freed large arrays kept for the next ones: their pages are in place already, where a fresh
/// mapping pays a fault and the zeroing of every page on first use.
class KeptMappings {
public:
    /// A kept mapping of `size` bytes or more cut to `size`, or null when none is kept.
    void* take(std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->size >= size && (best == kept_.end() || it->size < best->size)) best = it;
        if (best == kept_.end()) return nullptr;
        const Mapping m = *best;
        kept_.erase(best);
        total_ -= m.size;
        if (m.size > size) ::munmap(static_cast<char*>(m.start) + size, m.size - size);
        return m.start;
    }
    /// Keeps the mapping, giving back the earliest kept ones beyond the limit.
    void give(void* start, std::size_t size) {
        std::vector<Mapping> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (size > kKeptBytes) {
                dropped.push_back({start, size});
            } else {
                kept_.push_back({start, size});
                total_ += size;
                while (total_ > kKeptBytes) {
                    dropped.push_back(kept_.front());
                    total_ -= kept_.front().size;
                    kept_.erase(kept_.begin());
                }
            }
        }
        for (const Mapping& m : dropped) ::munmap(m.start, m.size);
    }

private:
    struct Mapping {
        void* start;
        std::size_t size;
    };
    std::mutex mutex_;
    std::vector<Mapping> kept_;
    std::size_t total_ = 0;
};

KeptMappings& kept_mappings() {
    static KeptMappings* kept = new KeptMappings;   // outlives every static array that frees into it
    return *kept;
}
}  // namespace

void apply_memory_policy() {
    // A fixed threshold also ends the library's own adjustment, which lowers the trim threshold
    // again after every large free.
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    if (::mallopt(M_TOP_PAD, static_cast<int>(kPolicyTopPad)) == 1) g_top_pad = kPolicyTopPad;
}

std::size_t current_top_pad() { return g_top_pad.load(); }

void* allocate_large_array(std::size_t bytes, bool zero_filled) noexcept {
    if (bytes == 0 || bytes > (std::size_t{1} << 46)) return nullptr;
    const std::size_t size = whole_pages(bytes);
    if (void* kept = kept_mappings().take(size)) {
        if (zero_filled) std::memset(kept, 0, size);
        return kept;
    }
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
    if (memory) kept_mappings().give(memory, whole_pages(bytes));
}

}  // namespace platform::host
