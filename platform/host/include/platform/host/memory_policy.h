#pragma once
// The C library's heap policy of the host's processes. Geometry passes over large drawings make
// and drop arrays of tens of megabytes and millions of small objects; with the library's defaults
// each large array comes from a fresh mapping and the heap's top is given back between passes,
// so every pass starts on fresh pages and pays a page fault every 4 KiB.
#include <cstddef>
#include <memory>
#include <new>

namespace platform::host {

/// The heap's growth step under the policy.
inline constexpr std::size_t kPolicyTopPad = std::size_t{64} << 20;

/// Sets the process's heap policy: arrays up to 32 MiB (the most the C library accepts) come from
/// the heap instead of mappings of their own, freed memory stays with the process up to 512 MiB
/// at the heap's top, and the heap grows in steps of `kPolicyTopPad` bytes. Call it once at
/// start-up, before other threads start (cadhost's main and the benchmarks do). Idempotent.
void apply_memory_policy();

/// The heap's growth step that the process runs with: `kPolicyTopPad` once apply_memory_policy
/// has run, the C library's own before. Scopes that raise the step for a while put this back.
std::size_t current_top_pad();

/// Arrays from this size on come from allocate_large_array under LargeArrayAllocator.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{32} << 20;

/// Memory for a large array: a mapping of its own, aligned to and backed by 2 MiB pages where
/// the system lends them (a fresh page costs one fault each 2 MiB instead of each 4 KiB, and
/// walking the array misses the address cache far less). Zero-filled unless `zero_filled` is
/// false. nullptr when the system has no memory. Give it back with free_large_array and the same
/// size.
[[nodiscard]] void* allocate_large_array(std::size_t bytes, bool zero_filled = true) noexcept;
/// Gives a large array back. The last ones freed, up to `kKeptBytes` in all, stay with the
/// process for the next large arrays, which then find their pages in place.
void free_large_array(void* memory, std::size_t bytes) noexcept;

/// How many bytes of freed large arrays the process keeps.
inline constexpr std::size_t kKeptBytes = std::size_t{256} << 20;

/// A standard allocator that takes arrays of kLargeArrayBytes or more from allocate_large_array
/// and smaller ones from the heap, for the large transient arrays of geometry passes.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}  // NOLINT: rebinding
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (n * sizeof(T) < kLargeArrayBytes) return std::allocator<T>().allocate(n);
        if (void* p = allocate_large_array(n * sizeof(T), /*zero_filled=*/false)) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kLargeArrayBytes) std::allocator<T>().deallocate(p, n);
        else free_large_array(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace platform::host
