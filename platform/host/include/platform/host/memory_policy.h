#pragma once
// The C library's heap policy of the host's processes. Geometry passes over large drawings make
// and drop arrays of tens of megabytes and millions of small objects; with the library's defaults
// each large array comes from a fresh mapping and the heap's top is given back between passes,
// so every pass starts on fresh pages and pays a page fault every 4 KiB.
#include <cstddef>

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

}  // namespace platform::host
