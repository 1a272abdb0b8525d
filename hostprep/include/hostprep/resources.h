#pragma once
// The resource tree of a PE image (type / name / language directories with data leaves): read with
// every offset checked, edited in memory, and laid out again as the bytes of a resource section.
#include "hostprep/pe_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hostprep {

/// A directory entry's key: a number, or a name (UTF-16 code units).
struct ResourceId {
    bool is_name = false;
    std::uint16_t number = 0;
    std::u16string name;

    [[nodiscard]] bool is(std::uint16_t n) const { return !is_name && number == n; }
};

/// A directory (with children) or a data leaf. The root's id is unused.
struct ResourceNode {
    ResourceId id;
    bool is_leaf = false;
    // Directory table header, kept as read.
    std::uint32_t characteristics = 0;
    std::uint32_t timestamp = 0;
    std::uint16_t major_version = 0;
    std::uint16_t minor_version = 0;
    std::vector<ResourceNode> children;
    // Data leaf: its bytes and the two other fields of the data entry.
    std::vector<std::uint8_t> data;
    std::uint32_t codepage = 0;
    std::uint32_t reserved = 0;
};

/// Resource type of application manifests.
inline constexpr std::uint16_t RT_MANIFEST = 24;

/// Reads the tree whose root directory is at `root_rva`. Directory tables and names must lie in the
/// `extent` bytes from the root; data may lie anywhere in a section's file data. The tree is at most
/// three directories deep (type, name, language) and no directory or data entry is reached twice,
/// so hostile offsets can neither loop nor multiply the work.
[[nodiscard]] Result<ResourceNode> read_resources(Bytes image, const PeImage& pe,
                                                  std::uint32_t root_rva, std::uint32_t extent);

/// Lays the tree out as a resource section that starts at `base_rva`: directory tables (breadth
/// first), names, data entries, then the data, each blob starting on a multiple of `data_alignment`.
/// Named entries precede numbered ones in each table, as the format requires.
[[nodiscard]] std::vector<std::uint8_t> write_resources(const ResourceNode& root, std::uint32_t base_rva,
                                                        std::uint32_t data_alignment);

}  // namespace hostprep
