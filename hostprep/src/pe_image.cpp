// Reading the PE headers with every offset checked against the end of the file.
#include "hostprep/pe_image.h"

#include "platform/strfmt.h"

namespace hostprep {
namespace {

using platform::fail;
using platform::strf;

constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kDosLfanewOffset = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

// Offsets inside the optional header.
constexpr std::size_t kOptSectionAlignment = 32;
constexpr std::size_t kOptFileAlignment = 36;
constexpr std::size_t kOptSizeOfImage = 56;
constexpr std::size_t kOptCheckSum = 64;
constexpr std::size_t kOptRvaCount32 = 92;
constexpr std::size_t kOptRvaCount64 = 108;
constexpr std::size_t kOptDirectories32 = 96;
constexpr std::size_t kOptDirectories64 = 112;

// Tests offset first so that `total - offset` cannot wrap, and never adds offset to size, so huge
// header values cannot overflow. For example, offset 0xFFFFFFF0 with total 0x1000 fails at the
// first test.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

}  // namespace

// Returns the first section in table order whose span covers rva, or null if none does. The span
// is the virtual size, or the raw size when the virtual size is 0.
const Section* PeImage::section_at_rva(std::uint32_t rva) const {
    for (const Section& s : sections) {
        std::uint64_t extent = s.virtual_size ? s.virtual_size : s.raw_size;
        if (rva >= s.virtual_address && rva - s.virtual_address < extent) return &s;
    }
    return nullptr;
}

// Maps an RVA range to a file offset. The whole range must lie in the section's file data and in
// the file itself. For example, a section at VA 0x3000 with raw offset 0x1400 and raw size 0x200
// maps rva 0x3010, size 0x20, to 0x1410. A range reaching past the raw size fails, even though it
// is still inside the virtual size.
Result<std::size_t> PeImage::file_offset(std::uint32_t rva, std::uint32_t size,
                                         std::size_t file_size) const {
    const Section* s = section_at_rva(rva);
    if (!s) return fail(strf("RVA 0x%X lies in no section", rva));
    // section_at_rva only returns a section with rva >= virtual_address, so this subtraction
    // cannot wrap.
    std::uint64_t within = rva - s->virtual_address;
    if (!fits(within, size, s->raw_size))
        return fail(strf("%u bytes at RVA 0x%X run past the file data of section %s", size, rva,
                         s->name.c_str()));
    std::uint64_t offset = s->raw_offset + within;
    if (!fits(offset, size, file_size))
        return fail(strf("%u bytes at file offset 0x%llX run past the end of the file (0x%zX bytes)",
                         size, static_cast<unsigned long long>(offset), file_size));
    return static_cast<std::size_t>(offset);
}

// Walks the DOS header, PE signature, COFF header, optional header, data directories and section
// table in that order. It checks each piece against the file length before reading it and fails
// with a message at the first problem.
Result<PeImage> read_pe_image(Bytes image) {
    const std::size_t n = image.size();
    if (n < 2 || image[0] != 'M' || image[1] != 'Z') return fail("not an executable: no MZ header");
    if (n < kDosLfanewOffset + 4)
        return fail(strf("truncated DOS header: file has %zu bytes", n));
    PeImage pe;
    pe.pe_offset = get_u32(image, kDosLfanewOffset);
    if (!fits(pe.pe_offset, 4 + kCoffHeaderSize, n))
        return fail(strf("truncated: PE header at 0x%zX lies past the end of the file (0x%zX bytes)",
                         pe.pe_offset, n));
    if (get_u32(image, pe.pe_offset) != 0x00004550)
        return fail(strf("not a PE image: no PE signature at 0x%zX", pe.pe_offset));
    const std::size_t coff = pe.pe_offset + 4;
    pe.machine = get_u16(image, coff);
    const std::uint16_t section_count = get_u16(image, coff + 2);
    const std::uint16_t optional_size = get_u16(image, coff + 16);
    pe.optional_header_offset = coff + kCoffHeaderSize;
    const std::size_t opt = pe.optional_header_offset;
    if (!fits(opt, optional_size, n))
        return fail(strf("truncated: optional header (%u bytes at 0x%zX) runs past the end of the "
                         "file (0x%zX bytes)", optional_size, opt, n));
    // Two bytes are needed just to read the magic that selects the PE32 or PE32+ layout.
    if (optional_size < 2) return fail(strf("optional header too small: %u bytes", optional_size));
    const std::uint16_t magic = get_u16(image, opt);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return fail(strf("unknown optional header magic 0x%X at 0x%zX", magic, opt));
    pe.pe32_plus = magic == kPe32PlusMagic;
    const std::size_t dirs_at = pe.pe32_plus ? kOptDirectories64 : kOptDirectories32;
    const std::size_t count_at = pe.pe32_plus ? kOptRvaCount64 : kOptRvaCount32;
    // The header must reach the start of the directory table; the directory count field lies
    // before it, so this check covers that field too.
    if (optional_size < dirs_at)
        return fail(strf("optional header too small: %u bytes, at least %zu needed", optional_size,
                         dirs_at));
    pe.section_alignment = get_u32(image, opt + kOptSectionAlignment);
    pe.file_alignment = get_u32(image, opt + kOptFileAlignment);
    // The offsets of SizeOfImage and CheckSum are kept so callers can patch them in place, as
    // remove_manifest does with the checksum.
    pe.size_of_image_offset = opt + kOptSizeOfImage;
    pe.size_of_image = get_u32(image, pe.size_of_image_offset);
    pe.checksum_offset = opt + kOptCheckSum;
    pe.checksum = get_u32(image, pe.checksum_offset);
    const std::uint32_t dir_count = get_u32(image, opt + count_at);
    // Directories must lie inside the declared optional header, at 8 bytes each. For example, a
    // PE32 header of 224 bytes allows (224 - 96) / 8 = 16 directories, and a count of 17 fails.
    if (dir_count > (optional_size - dirs_at) / 8)
        return fail(strf("%u data directories do not fit in an optional header of %u bytes",
                         dir_count, optional_size));
    pe.data_directories_offset = opt + dirs_at;
    for (std::uint32_t i = 0; i < dir_count; ++i) {
        std::size_t at = pe.data_directories_offset + 8 * i;
        pe.data_directories.push_back({get_u32(image, at), get_u32(image, at + 4)});
    }

    // The section table follows the optional header at the size the COFF header declares, not at
    // the fixed size the magic implies.
    const std::size_t table = opt + optional_size;
    if (!fits(table, std::uint64_t{section_count} * kSectionHeaderSize, n))
        return fail(strf("truncated: section table of %u entries at 0x%zX runs past the end of the "
                         "file (0x%zX bytes)", section_count, table, n));
    for (std::uint16_t i = 0; i < section_count; ++i) {
        Section s;
        s.header_offset = table + kSectionHeaderSize * i;
        const std::uint8_t* raw_name = image.data() + s.header_offset;
        std::size_t len = 0;
        while (len < 8 && raw_name[len]) ++len;
        s.name.assign(reinterpret_cast<const char*>(raw_name), len);
        s.virtual_size = get_u32(image, s.header_offset + 8);
        s.virtual_address = get_u32(image, s.header_offset + 12);
        s.raw_size = get_u32(image, s.header_offset + 16);
        s.raw_offset = get_u32(image, s.header_offset + 20);
        s.characteristics = get_u32(image, s.header_offset + 36);
        // Sections with no raw data skip the range check, so their raw_offset may hold any value.
        if (s.raw_size && !fits(s.raw_offset, s.raw_size, n))
            return fail(strf("truncated: section %u (%s): raw data ends at 0x%llX, file has 0x%zX "
                             "bytes", i + 1, s.name.c_str(),
                             static_cast<unsigned long long>(s.raw_offset) + s.raw_size, n));
        pe.sections.push_back(std::move(s));
    }
    return pe;
}

// Sums the image as little-endian 16-bit words, folding carries back into the low 16 bits after
// each word, then adds the file length. An odd final byte counts as a word with a zero high byte.
std::uint32_t pe_checksum(Bytes image, std::size_t checksum_offset) {
    std::uint64_t sum = 0;
    const std::size_t n = image.size();
    for (std::size_t i = 0; i < n; i += 2) {
        std::uint32_t word = image[i];
        if (i + 1 < n) word |= static_cast<std::uint32_t>(image[i + 1]) << 8;
        // The stored checksum's bytes are read as zero, so the result does not depend on the old
        // value.
        if (i >= checksum_offset && i < checksum_offset + 4) word = 0;
        sum += word;
        // Folding after each addition keeps sum at or below 0x10000, so the 64-bit accumulator
        // never grows.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // Catches a carry left by the last fold; for example, 0x10000 becomes 0x0001.
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + n);
}

}  // namespace hostprep
