#pragma once
// Finding and removing the application manifest (RT_MANIFEST, name 1) of a PE executable in memory.
#include "hostprep/pe_image.h"

#include <cstdint>
#include <vector>

namespace hostprep {

/// Error codes of the manifest operations, for callers that choose a message by kind.
enum ManifestErrorCode : int {
    kBrokenImage = 1,   ///< not a PE image, truncated, or inconsistent headers or resources
    kNoManifest = 2,    ///< a sound image without manifest 1
    kUnsupported = 3,   ///< a layout we do not rewrite (resources sharing their section...)
};

/// Name of the application manifest of an executable.
inline constexpr std::uint16_t kApplicationManifest = 1;

/// Whether `image` holds a resource RT_MANIFEST / 1 in any language. Fails (kBrokenImage) when the
/// image or its resources cannot be read.
[[nodiscard]] Result<bool> has_manifest(Bytes image);

/// The image with RT_MANIFEST / `manifest_name` removed, with every language of it: leaving a copy under another
/// language would keep the manifest in force while reporting success. The resource section is laid
/// out again in its own place and only shrinks; the rest of its file data becomes zeros. Every
/// other section keeps its address and bytes. The resource data directory gets the new size, the
/// section the new virtual size (kept as it was when the smaller one would end the section on an
/// earlier memory page, so the sections after it stay contiguous), and the checksum is recomputed
/// when one was set. `removed_languages`, when given, receives the languages removed.
[[nodiscard]] Result<std::vector<std::uint8_t>> remove_manifest(
    Bytes image, std::uint16_t manifest_name = kApplicationManifest,
    std::vector<std::uint16_t>* removed_languages = nullptr);

}  // namespace hostprep
