// Removing the application manifest by laying the resource section out again in its own place.
#include "hostprep/manifest.h"

#include "hostprep/resources.h"
#include "platform/strfmt.h"

#include <algorithm>
#include <optional>

namespace hostprep {
namespace {

using platform::fail;
using platform::strf;

constexpr std::size_t kSecurityDirectory = 4;  // holds a file offset, not an RVA

struct Located {
    PeImage pe;
    std::optional<std::size_t> section;  // index of the section holding the resource directory
    ResourceNode root;
    const Section& resource_section() const { return pe.sections[*section]; }
};

platform::Unexpected broken(const std::string& what) { return fail(what, kBrokenImage); }

// Reads headers and resources. A sound image without resources comes back with no section.
Result<Located> locate(Bytes image) {
    auto pe = read_pe_image(image);
    if (!pe) return broken(pe.error().message);
    Located out{std::move(*pe), std::nullopt, {}};
    const auto& dirs = out.pe.data_directories;
    if (dirs.size() <= kResourceDirectory || dirs[kResourceDirectory].rva == 0) return out;
    const std::uint32_t rva = dirs[kResourceDirectory].rva;
    const Section* section = out.pe.section_at_rva(rva);
    if (!section) return broken(strf("resource directory at RVA 0x%X lies in no section", rva));
    const std::uint32_t within = rva - section->virtual_address;
    if (within >= section->raw_size)
        return broken(strf("resource directory at RVA 0x%X lies past the file data of section %s",
                           rva, section->name.c_str()));
    out.section = static_cast<std::size_t>(section - out.pe.sections.data());
    auto root = read_resources(image, out.pe, rva, section->raw_size - within);
    if (!root) return broken(root.error().message);
    out.root = std::move(*root);
    return out;
}

// Whether manifest `name` is in the tree: a directory RT_MANIFEST / name holding a language leaf.
// A damaged file may repeat an id, so every matching directory counts.
bool holds_manifest(const ResourceNode& root, std::uint16_t name) {
    for (const auto& type : root.children) {
        if (type.is_leaf || !type.id.is(RT_MANIFEST)) continue;
        for (const auto& entry : type.children)
            if (!entry.is_leaf && entry.id.is(name) &&
                std::any_of(entry.children.begin(), entry.children.end(),
                            [](const ResourceNode& c) { return c.is_leaf; }))
                return true;
    }
    return false;
}

std::uint64_t align_up(std::uint64_t v, std::uint64_t a) { return a ? (v + a - 1) / a * a : v; }

}  // namespace

Result<bool> has_manifest(Bytes image) {
    auto located = locate(image);
    if (!located) return platform::Unexpected(located.error());
    if (!located->section) return false;
    return holds_manifest(located->root, kApplicationManifest);
}

Result<std::vector<std::uint8_t>> remove_manifest(Bytes image, std::uint16_t manifest_name,
                                                  std::vector<std::uint16_t>* removed_languages) {
    auto located = locate(image);
    if (!located) return platform::Unexpected(located.error());
    if (!located->section) return fail("the executable has no resources", kNoManifest);
    const PeImage& pe = located->pe;
    const Section& section = located->resource_section();
    const std::uint32_t root_rva = pe.data_directories[kResourceDirectory].rva;

    if (!holds_manifest(located->root, manifest_name))
        return fail(strf("the executable has no manifest resource %u", manifest_name), kNoManifest);

    // The section is rewritten whole, so it must hold nothing but the resources.
    if (root_rva != section.virtual_address)
        return fail(strf("the resources start at RVA 0x%X, inside section %s (at 0x%X) rather than "
                         "at its start; such a layout is not rewritten", root_rva,
                         section.name.c_str(), section.virtual_address), kUnsupported);
    const std::uint64_t old_extent =
        align_up(section.virtual_size ? section.virtual_size : section.raw_size, pe.section_alignment);
    for (std::size_t i = 0; i < pe.data_directories.size(); ++i) {
        const DataDirectory& d = pe.data_directories[i];
        if (i == kResourceDirectory || i == kSecurityDirectory || d.rva == 0) continue;
        if (d.rva >= section.virtual_address && d.rva - section.virtual_address < old_extent)
            return fail(strf("data directory %zu (RVA 0x%X) shares section %s with the resources; "
                             "such a layout is not rewritten", i, d.rva, section.name.c_str()),
                        kUnsupported);
    }

    if (removed_languages) removed_languages->clear();
    for (auto& type : located->root.children) {
        if (type.is_leaf || !type.id.is(RT_MANIFEST)) continue;
        for (const auto& entry : type.children)
            if (entry.id.is(manifest_name) && removed_languages)
                for (const auto& lang : entry.children) removed_languages->push_back(lang.id.number);
        std::erase_if(type.children, [&](const ResourceNode& c) { return c.id.is(manifest_name); });
    }
    // A manifest type left without entries goes too.
    std::erase_if(located->root.children, [](const ResourceNode& c) {
        return !c.is_leaf && c.id.is(RT_MANIFEST) && c.children.empty();
    });

    // Data aligned to 8 bytes as linkers do; 4 (what the loader needs) when 8 would not fit.
    const std::uint64_t room = std::min<std::uint64_t>(section.raw_size, old_extent);
    std::vector<std::uint8_t> fresh;
    for (std::uint32_t alignment : {8u, 4u}) {
        fresh = write_resources(located->root, section.virtual_address, alignment);
        if (fresh.size() <= room) break;
    }
    if (fresh.size() > room)
        return fail(strf("the rewritten resources (0x%zX bytes) would not fit in section %s "
                         "(0x%llX bytes)", fresh.size(), section.name.c_str(),
                         static_cast<unsigned long long>(room)), kUnsupported);

    std::vector<std::uint8_t> out(image.begin(), image.end());
    std::span<std::uint8_t> o(out);
    std::copy(fresh.begin(), fresh.end(), out.begin() + section.raw_offset);
    std::fill(out.begin() + section.raw_offset + static_cast<std::ptrdiff_t>(fresh.size()),
              out.begin() + section.raw_offset + section.raw_size, 0);
    const auto new_size = static_cast<std::uint32_t>(fresh.size());
    put_u32(o, pe.data_directories_offset + 8 * kResourceDirectory + 4, new_size);
    // A section whose virtual size is 0 is mapped by its raw size; leave it so.
    if (section.virtual_size != 0 &&
        align_up(new_size, pe.section_alignment) == align_up(section.virtual_size, pe.section_alignment))
        put_u32(o, section.header_offset + 8, new_size);
    if (pe.checksum != 0) put_u32(o, pe.checksum_offset, pe_checksum(o, pe.checksum_offset));
    return out;
}

}  // namespace hostprep
