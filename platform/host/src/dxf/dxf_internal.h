#pragma once
// Internals of the DXF reader and writer shared by their files.
#include "platform/host/dbfiler.h"
#include "platform/result.h"

#include <cassert>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AcDbDatabase;

namespace platform::host {

/// Zero-filled memory for a large transient buffer, its pages made present at once.
class PageBuffer {
public:
    PageBuffer() = default;
    explicit PageBuffer(size_t size);   // throws std::bad_alloc when it cannot be had
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    char* data() const { return data_; }

private:
    static constexpr size_t kLargeFrom = size_t{2} << 20;   // one huge page
    void release() noexcept;
    char* data_ = nullptr;
    size_t size_ = 0;
    bool large_ = false;    // from allocate_large_array
};

/// While it lives, the heap grows in steps of `step` bytes, and `populate` makes the pages of
/// each step present at once: objects made one by one would otherwise take a page fault every
/// 4 KiB, which cost a third of loading a large drawing.
class HeapGrowth {
public:
    explicit HeapGrowth(size_t step);
    ~HeapGrowth();
    HeapGrowth(const HeapGrowth&) = delete;
    HeapGrowth& operator=(const HeapGrowth&) = delete;
    /// Makes present the pages the heap grew by since the last call; cheap when it did not grow.
    void populate();

private:
    char* brk_;
};

/// The whole text of a file, read in one step into memory sized from the file's length (growing
/// a string to a large file's size would hold two copies at the end).
class FileText {
public:
    /// Reads the rest of `f`. False on a read error.
    [[nodiscard]] bool read(std::FILE* f);
    std::string_view view() const { return pages_.data() ? std::string_view(pages_.data(), size_) : other_; }

private:
    PageBuffer pages_;
    size_t size_ = 0;
    std::string other_;
};
/// The tags of one DXF text, held as views: a value points into the text it was split from, or
/// into the list's own store when decoding changed it. A list must not outlive its text; whatever
/// is kept after loading is copied out as `DxfTag` (owned). Tags live in fixed-size blocks so that
/// the loader can give back the blocks it has read (`release`).
class DxfTagList {
public:
    /// The longest value read (decoding a value at most triples it).
    static constexpr size_t kMaxValue = size_t{1} << 30;
    size_t size() const { return size_; }
    int code(size_t i) const { return at(i).code; }
    std::string_view value(size_t i) const { const Tag& t = at(i); return {t.data, t.size}; }
    /// The file line of tag `i`'s group code: every tag is two lines, so it follows from `i`.
    static std::int64_t line(size_t i) { return 2 * static_cast<std::int64_t>(i) + 1; }
    /// An owned copy of tag `i`.
    DxfTag tag(size_t i) const { return {code(i), std::string(value(i)), line(i)}; }
    /// Owned copies of the tags [begin, end).
    std::vector<DxfTag> tags(size_t begin, size_t end) const;
    /// Replaces the value of tag `i` by `v`, kept in the list's own store.
    void set_value(size_t i, std::string v);
    /// Frees the blocks that hold only tags of [begin, end); those tags must not be read again.
    void release(size_t begin, size_t end);

private:
    friend Result<DxfTagList> split_tags(std::string_view text, const std::string& name);
    struct Tag {
        const char* data;
        std::uint32_t size;
        std::int32_t code;
    };
    static constexpr unsigned kBlockBits = 17;   // 2 MiB of tags: one large page
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    const Tag& at(size_t i) const {
        assert(i < size_ && block(i >> kBlockBits) && "tag read after its block was released");
        return block(i >> kBlockBits)[i & (kBlockSize - 1)];
    }
    /// Appends a tag; `most_left` bounds the tags still to come, this one included.
    void push(int code, std::string_view value, size_t most_left);
    Tag* block(size_t b) const { return reinterpret_cast<Tag*>(blocks_[b].data()); }
    std::vector<PageBuffer> blocks_;
    size_t released_ = 0;   // blocks before this one may have been released
    size_t size_ = 0;
    std::deque<std::string> store_;   // changed values; a deque never moves its strings
};

/// Splits ASCII DXF text into tags. Values keep their bytes; a UTF-8 byte order mark is skipped.
/// Fails naming the line for a bad group code, a missing value line, a value longer than 1 GiB or
/// binary DXF. The list refers to `text`, which must outlive it (hence no temporaries).
[[nodiscard]] Result<DxfTagList> split_tags(std::string_view text, const std::string& name);
Result<DxfTagList> split_tags(std::string&& text, const std::string& name) = delete;
/// Turns every value into UTF-8: files before R2007 are decoded from their code page (GBK, or
/// Latin-1 for ANSI_1252) and their \U+XXXX escapes expanded; later files have invalid UTF-8
/// replaced by U+FFFD.
void decode_values(DxfTagList& tags, const std::string& acadver, const std::string& codepage);
/// Appends one tag in DXF text form ("  0\nLINE\n").
void append_tag(std::string& out, int code, std::string_view value);

/// Text built by appending, held in chunks of about 1 MiB: what is written is never moved again
/// (one large string doubling its room would copy it over and over), and a file takes the chunks
/// one after the other.
class TextChunks {
public:
    void append(std::string_view s);
    /// Appends one tag in DXF text form.
    void append_tag(int code, std::string_view value);
    size_t size() const { return size_; }
    const std::vector<std::string>& chunks() const { return chunks_; }

private:
    static constexpr size_t kChunk = size_t{1} << 20;
    /// The chunk to append `n` bytes to: the last one, or a new one when they do not fit.
    std::string& room(size_t n);
    std::vector<std::string> chunks_;
    size_t size_ = 0;
};
/// Reads `text` into `db` (an empty database).
[[nodiscard]] Result<void> load_dxf(AcDbDatabase& db, std::string_view text, const std::string& name);
/// Makes sure every host class is registered (their DXF names are looked up when reading).
void register_host_classes();

}  // namespace platform::host

class AcRxClass;
namespace platform::host {
/// True for the host's own classes (false for classes registered by plug-ins).
bool is_builtin_class(const AcRxClass* cls);
}  // namespace platform::host
