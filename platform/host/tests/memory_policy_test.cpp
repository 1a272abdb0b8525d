// The heap policy and the large-array allocator.
#include "platform/host/memory_policy.h"

#include <gtest/gtest.h>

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
