// The heap policy and the large-array allocator.
#include "platform/host/memory_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

// Arrays grow from heap memory into mappings of their own and back, keeping their values; the
// large blocks are aligned to 2 MiB and start zero-filled.
TEST(MemoryPolicy, LargeArraysKeepTheirValuesAcrossTheThreshold) {
    platform::host::apply_memory_policy();
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's own allocator takes none of the C library's settings.
    EXPECT_EQ(platform::host::current_top_pad(), platform::host::kPolicyTopPad);
#endif
    using Array = std::vector<std::uint32_t, platform::host::LargeArrayAllocator<std::uint32_t>>;
    Array values;
    const std::size_t large = 3 * platform::host::kLargeArrayBytes / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < large; ++i) values.push_back(static_cast<std::uint32_t>(i * 7));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % (std::size_t{2} << 20), 0u);
    for (std::size_t i = 0; i < large; i += 4099) ASSERT_EQ(values[i], static_cast<std::uint32_t>(i * 7)) << i;
    values.resize(100);
    values.shrink_to_fit();
    EXPECT_EQ(values[99], 99u * 7);

    void* block = platform::host::allocate_large_array(5 << 20);
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(block);
    EXPECT_EQ(std::accumulate(bytes, bytes + (5 << 20), 0u), 0u);
    platform::host::free_large_array(block, 5 << 20);
    EXPECT_EQ(platform::host::allocate_large_array(0), nullptr);
}

// A freed block is kept for the next one (cut to its size) and comes back zero-filled when asked.
TEST(MemoryPolicy, FreedLargeArraysComeBackZeroFilled) {
    constexpr std::size_t kBig = std::size_t{9} << 20, kSmall = std::size_t{3} << 20;
    auto* first = static_cast<unsigned char*>(platform::host::allocate_large_array(kBig));
    ASSERT_NE(first, nullptr);
    std::fill(first, first + kBig, static_cast<unsigned char>(0xAB));
    platform::host::free_large_array(first, kBig);
    auto* again = static_cast<unsigned char*>(platform::host::allocate_large_array(kSmall));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % (std::size_t{2} << 20), 0u);
    EXPECT_EQ(std::accumulate(again, again + kSmall, 0u), 0u);
    std::fill(again, again + kSmall, static_cast<unsigned char>(1));
    platform::host::free_large_array(again, kSmall);
    // Larger than anything kept: a fresh block.
    auto* larger = static_cast<unsigned char*>(platform::host::allocate_large_array(kBig * 2));
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(std::accumulate(larger, larger + kBig * 2, 0u), 0u);
    platform::host::free_large_array(larger, kBig * 2);
}
