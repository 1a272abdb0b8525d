// A Windows executable as hostprep reads it: headers, the resource tree, and the manifest removal
// that lays the resource section out again (in memory).
#include "fuzz_support.h"
#include "hostprep/manifest.h"
#include "hostprep/pe_image.h"
#include "hostprep/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const hostprep::Bytes image(data, size);
    auto pe = hostprep::read_pe_image(image);
    if (!pe) return 0;
    (void)hostprep::has_manifest(image);
    std::vector<std::uint16_t> languages;
    (void)hostprep::remove_manifest(image, hostprep::kApplicationManifest, &languages);
    return 0;
}
