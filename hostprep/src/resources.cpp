// Reading and laying out resource directories.
//
//   directory table  16 bytes: characteristics, time stamp, major, minor (u16), named count (u16),
//                    id count (u16); then 8-byte entries: name or id (high bit: offset of a name),
//                    offset (high bit: subdirectory, else data entry); offsets from the root
//   name             u16 length, then that many UTF-16 code units
//   data entry       16 bytes: data RVA, size, code page, reserved
#include "hostprep/resources.h"

#include "platform/strfmt.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace hostprep {
namespace {

using platform::fail;
using platform::strf;

// On an entry's first field the high bit marks a name offset; on its second field it marks a
// subdirectory instead of a data entry.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// The root is read at depth 0, type directories at 1 and name directories at 2. A further
// directory (depth 3) is refused, so data entries hang at most from the third level.
constexpr int kMaxDepth = 3;  // type, name, language

// Reads the tree recursively, with every offset relative to root_ and bounded by extent_. The sets
// of visited tables and data entries make a loop or a shared node fail instead of recursing
// forever or duplicating data, and data_total_ caps the summed blob sizes.
class TreeReader {
public:
    TreeReader(Bytes image, const PeImage& pe, std::size_t root_offset, std::uint32_t extent)
        : image_(image), pe_(pe), root_(root_offset), extent_(extent) {}

    // Fills node from the table at offset and appends children in their stored order, so any named
    // entries come first as the table holds them. The first failing child aborts the whole read.
    Result<void> read_directory(std::uint32_t offset, int depth, ResourceNode& node) {
        if (depth >= kMaxDepth)
            return fail(strf("resource directory at +0x%X is nested deeper than %d levels", offset,
                             kMaxDepth));
        // The offset is recorded before the bounds check; that does no harm, since a failure ends
        // the read.
        if (!seen_directories_.insert(offset).second)
            return fail(strf("resource directory at +0x%X is reached twice", offset));
        if (!inside(offset, kDirectoryHeaderSize))
            return fail(strf("resource directory at +0x%X lies outside the resources (0x%X bytes)",
                             offset, extent_));
        const std::size_t at = root_ + offset;
        node.characteristics = get_u32(image_, at);
        node.timestamp = get_u32(image_, at + 4);
        node.major_version = get_u16(image_, at + 8);
        node.minor_version = get_u16(image_, at + 10);
        // The named and id counts are summed in 32 bits, so 0xFFFF + 0xFFFF does not wrap.
        const std::uint32_t count = std::uint32_t{get_u16(image_, at + 12)} + get_u16(image_, at + 14);
        // The whole entry array must lie inside the resources before any entry is read.
        if (!inside(offset + kDirectoryHeaderSize, std::uint64_t{count} * kEntrySize))
            return fail(strf("resource directory at +0x%X: %u entries run past the resources",
                             offset, count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = at + kDirectoryHeaderSize + kEntrySize * i;
            ResourceNode child;
            auto id = read_id(get_u32(image_, entry));
            if (!id) return platform::Unexpected(id.error());
            child.id = std::move(*id);
            const std::uint32_t target = get_u32(image_, entry + 4);
            Result<void> r = (target & kHighBit)
                                 ? read_directory(target & ~kHighBit, depth + 1, child)
                                 : read_leaf(target, child);
            if (!r) return r;
            node.children.push_back(std::move(child));
        }
        return {};
    }

private:
    bool inside(std::uint64_t offset, std::uint64_t size) const {
        return offset <= extent_ && size <= extent_ - offset;
    }

    // Numeric ids must fit in 16 bits. A name is a length-prefixed run of UTF-16 code units,
    // copied as read.
    Result<ResourceId> read_id(std::uint32_t raw) const {
        ResourceId id;
        if (!(raw & kHighBit)) {
            if (raw > 0xFFFF) return fail(strf("resource id 0x%X is out of range", raw));
            id.number = static_cast<std::uint16_t>(raw);
            return id;
        }
        const std::uint32_t offset = raw & ~kHighBit;
        if (!inside(offset, 2))
            return fail(strf("resource name at +0x%X lies outside the resources", offset));
        const std::uint16_t length = get_u16(image_, root_ + offset);
        if (!inside(offset + 2, std::uint64_t{length} * 2))
            return fail(strf("resource name at +0x%X (%u characters) runs past the resources",
                             offset, length));
        id.is_name = true;
        for (std::uint16_t i = 0; i < length; ++i)
            id.name.push_back(static_cast<char16_t>(get_u16(image_, root_ + offset + 2 + 2 * i)));
        return id;
    }

    // Reads a 16-byte data entry, then copies its blob from wherever its RVA maps in the file,
    // which may be outside the resource section.
    Result<void> read_leaf(std::uint32_t offset, ResourceNode& leaf) {
        if (!seen_leaves_.insert(offset).second)
            return fail(strf("resource data entry at +0x%X is reached twice", offset));
        if (!inside(offset, kDataEntrySize))
            return fail(strf("resource data entry at +0x%X lies outside the resources", offset));
        const std::size_t at = root_ + offset;
        const std::uint32_t rva = get_u32(image_, at);
        const std::uint32_t size = get_u32(image_, at + 4);
        leaf.is_leaf = true;
        leaf.codepage = get_u32(image_, at + 8);
        leaf.reserved = get_u32(image_, at + 12);
        // Every blob must fit in the resource area again, so more data than that is a broken file
        // (and would otherwise let a few entries ask for unbounded copies).
        data_total_ += size;
        // For example, with an extent of 0x1000, two entries of 0x900 bytes each fail at the
        // second, since the total reaches 0x1200.
        if (data_total_ > extent_)
            return fail(strf("resource data entry at +0x%X: data adds up to more than the 0x%X bytes "
                             "of the resources", offset, extent_));
        // file_offset checks the blob against both its section's file data and the end of the file
        // before the copy below.
        auto file_at = pe_.file_offset(rva, size, image_.size());
        if (!file_at)
            return fail(strf("resource data entry at +0x%X: %s", offset,
                             file_at.error().message.c_str()));
        leaf.data.assign(image_.begin() + static_cast<std::ptrdiff_t>(*file_at),
                         image_.begin() + static_cast<std::ptrdiff_t>(*file_at + size));
        return {};
    }

    Bytes image_;
    // A reference: the PeImage must outlive the reader.
    const PeImage& pe_;
    // The file offset of the root table; every tree offset is added to it.
    std::size_t root_;
    // The byte limit for all tree offsets and for the summed data sizes.
    std::uint32_t extent_;
    std::uint64_t data_total_ = 0;
    std::set<std::uint32_t> seen_directories_;
    std::set<std::uint32_t> seen_leaves_;
};

// Here a is always 4 or the caller's data_alignment. For example, align_up(0x4A, 4) = 0x4C and
// align_up(0x4C, 4) = 0x4C.
std::size_t align_up(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

// Children in the order a directory table must hold them: names first, each group in its order.
std::vector<const ResourceNode*> table_order(const ResourceNode& dir) {
    std::vector<const ResourceNode*> out;
    // Within each group the children keep their tree order; nothing is sorted by id.
    for (const auto& c : dir.children) if (c.id.is_name) out.push_back(&c);
    for (const auto& c : dir.children) if (!c.id.is_name) out.push_back(&c);
    return out;
}

}  // namespace

// Converts the root RVA to a file offset, requiring the whole extent to be file data, then reads
// the tree from relative offset 0.
Result<ResourceNode> read_resources(Bytes image, const PeImage& pe, std::uint32_t root_rva,
                                    std::uint32_t extent) {
    auto root_at = pe.file_offset(root_rva, extent, image.size());
    if (!root_at) return fail("resource directory: " + root_at.error().message);
    ResourceNode root;
    TreeReader reader(image, pe, *root_at, extent);
    if (auto r = reader.read_directory(0, 0, root); !r) return platform::Unexpected(r.error());
    return root;
}

// The first pass computes offsets and the second writes. Tables come first (breadth first), then
// names, then 4-aligned data entries, then blobs each aligned to data_alignment. Tree offsets
// count from the start of the output, but data entries hold base_rva plus the offset, so the bytes
// must be mapped at base_rva.
std::vector<std::uint8_t> write_resources(const ResourceNode& root, std::uint32_t base_rva,
                                          std::uint32_t data_alignment) {
    // First pass: place every directory table breadth first, then names, data entries and data.
    std::vector<const ResourceNode*> directories{&root};
    // Uses an index loop because push_back may reallocate the vector. This visits the root, then
    // the type directories, then the name directories.
    for (std::size_t i = 0; i < directories.size(); ++i)
        for (const ResourceNode* c : table_order(*directories[i]))
            if (!c->is_leaf) directories.push_back(c);
    // Names and leaves are collected in the order of the tables that refer to them, so their
    // records follow the same order.
    std::vector<const ResourceNode*> named, leaves;
    for (const ResourceNode* d : directories)
        for (const ResourceNode* c : table_order(*d)) {
            if (c->id.is_name) named.push_back(c);
            if (c->is_leaf) leaves.push_back(c);
        }

    std::size_t size = 0;
    std::vector<std::size_t> directory_at, name_at, entry_at, data_at;
    // Each table takes 16 bytes plus 8 per child; for example, a root with two types takes 32
    // bytes at offset 0.
    for (const ResourceNode* d : directories) {
        directory_at.push_back(size);
        size += kDirectoryHeaderSize + kEntrySize * d->children.size();
    }
    for (const ResourceNode* n : named) {
        name_at.push_back(size);
        size += 2 + 2 * n->id.name.size();
    }
    // Name records are 2-byte sized and can end off a 4-byte boundary; for example, 0x4A rounds to
    // 0x4C before the data entries.
    size = align_up(size, 4);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        entry_at.push_back(size);
        size += kDataEntrySize;
    }
    for (const ResourceNode* l : leaves) {
        // For example, with alignment 8 and entries ending at 0x60, a 5-byte blob sits at 0x60 and
        // the next one at 0x68.
        size = align_up(size, data_alignment);
        data_at.push_back(size);
        size += l->data.size();
    }

    // The buffer starts zeroed, so every padding byte written out is zero.
    std::vector<std::uint8_t> out(size, 0);
    std::span<std::uint8_t> o(out);
    // Where each node's table, name and data entry went, by node.
    std::unordered_map<const ResourceNode*, std::size_t> table_of, name_of, entry_of;
    for (std::size_t i = 0; i < directories.size(); ++i) table_of[directories[i]] = directory_at[i];
    for (std::size_t i = 0; i < named.size(); ++i) name_of[named[i]] = name_at[i];
    for (std::size_t i = 0; i < leaves.size(); ++i) entry_of[leaves[i]] = entry_at[i];
    for (std::size_t di = 0; di < directories.size(); ++di) {
        const ResourceNode& d = *directories[di];
        const std::size_t at = directory_at[di];
        put_u32(o, at, d.characteristics);
        put_u32(o, at + 4, d.timestamp);
        put_u16(o, at + 8, d.major_version);
        put_u16(o, at + 10, d.minor_version);
        const auto order = table_order(d);
        const auto named_count = std::count_if(order.begin(), order.end(),
                                               [](const ResourceNode* c) { return c->id.is_name; });
        put_u16(o, at + 12, static_cast<std::uint16_t>(named_count));
        put_u16(o, at + 14, static_cast<std::uint16_t>(order.size() - named_count));
        for (std::size_t i = 0; i < order.size(); ++i) {
            const ResourceNode* c = order[i];
            const std::size_t entry = at + kDirectoryHeaderSize + kEntrySize * i;
            // A named entry stores the high bit plus its name record offset; a numbered entry
            // stores the id.
            const std::uint32_t id = c->id.is_name
                                         ? kHighBit | static_cast<std::uint32_t>(name_of.at(c))
                                         : c->id.number;
            // A leaf points to its data entry with the high bit clear; a directory points to its
            // table with the high bit set.
            const std::uint32_t target =
                c->is_leaf ? static_cast<std::uint32_t>(entry_of.at(c))
                           : kHighBit | static_cast<std::uint32_t>(table_of.at(c));
            put_u32(o, entry, id);
            put_u32(o, entry + 4, target);
        }
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        const std::u16string& name = named[i]->id.name;
        put_u16(o, name_at[i], static_cast<std::uint16_t>(name.size()));
        for (std::size_t k = 0; k < name.size(); ++k)
            put_u16(o, name_at[i] + 2 + 2 * k, static_cast<std::uint16_t>(name[k]));
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const ResourceNode& l = *leaves[i];
        // The data entry holds the blob's RVA, not its offset in the output.
        put_u32(o, entry_at[i], base_rva + static_cast<std::uint32_t>(data_at[i]));
        put_u32(o, entry_at[i] + 4, static_cast<std::uint32_t>(l.data.size()));
        put_u32(o, entry_at[i] + 8, l.codepage);
        put_u32(o, entry_at[i] + 12, l.reserved);
        std::copy(l.data.begin(), l.data.end(), out.begin() + static_cast<std::ptrdiff_t>(data_at[i]));
    }
    return out;
}

}  // namespace hostprep
