// Memo block layouts: reading, in-place rewriting, appending and free-space reuse per kind.
#include "dbf/memo_store.h"

#include "platform/strfmt.h"

#include <algorithm>
#include <cstring>

namespace dbf {
namespace {

using platform::fail;
using platform::strf;

// These copy bytes with memcpy into a native integer, so no unaligned load is made.
std::uint32_t get_le32(const unsigned char* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
std::uint16_t get_le16(const unsigned char* p) { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
void put_le32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
void put_le16(unsigned char* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
// The big-endian helpers assemble bytes one by one, independent of host order; only the FoxPro
// store uses them.
std::uint32_t get_be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
void put_be32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24); p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8); p[3] = static_cast<unsigned char>(v);
}

// Rounds up; b must not be 0. Example: ceil_div(513, 512) = 2.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Returns the error of a failed Result from the enclosing function, whose return type must accept
// platform::Unexpected.
#define DBF_TRY(expr)                                                   \
    do {                                                            \
        auto _r = (expr);                                           \
        if (!_r) return platform::Unexpected(_r.error());           \
    } while (0)

/// Reads exactly `size` bytes at `offset` or fails naming the place.
Result<void> read_exact(BlockIo& io, std::uint64_t offset, void* data, std::size_t size) {
    auto n = io.read_at(offset, data, size);
    if (!n) return platform::Unexpected(n.error());
    // A short read, such as one that meets the end of the file, counts as a failure here.
    if (*n != size)
        return fail(strf("memo file: %zu bytes wanted at offset %llu, %zu there", size,
                         static_cast<unsigned long long>(offset), *n));
    return {};
}

/// Checks that `length` bytes at `offset` lie inside the file before anything that size is read.
Result<void> check_inside(BlockIo& io, std::uint64_t offset, std::uint64_t length) {
    auto size = io.size();
    if (!size) return platform::Unexpected(size.error());
    // Written as `length > size - offset` after checking `offset` first, so a huge length cannot
    // overflow a sum. Example: a 1000-byte file, offset 900, length 200: 200 > 100 fails.
    if (offset > *size || length > *size - offset)
        return fail(strf("memo file: a memo of %llu bytes at offset %llu runs past the end of the "
                         "%llu-byte file", static_cast<unsigned long long>(length),
                         static_cast<unsigned long long>(offset), static_cast<unsigned long long>(*size)));
    return {};
}

// ---------------------------------------------------------------- dBASE III
class Dbase3Store final : public MemoStore {
public:
    MemoKind kind() const override { return MemoKind::Dbase3; }

    Result<void> open(BlockIo& io) override {
        unsigned char h[22];
        DBF_TRY(read_exact(io, 0, h, sizeof h));
        // The block size is the 16-bit field at bytes 20-21 of the 22-byte header.
        block_size_ = get_le16(h + 20);
        if (block_size_ == 0) block_size_ = 512;  // dBASE III leaves it 0 and means 512
        return {};
    }

    // The stored length is ignored: the memo runs from its block to the first 0x1A byte, read one
    // block at a time.
    Result<std::string> read(BlockIo& io, std::uint32_t block, std::uint32_t) override {
        std::string out;
        std::uint64_t at = std::uint64_t{block} * block_size_;
        std::vector<char> chunk(block_size_);
        for (;;) {
            auto n = io.read_at(at, chunk.data(), chunk.size());
            if (!n) return platform::Unexpected(n.error());
            const char* end = static_cast<const char*>(std::memchr(chunk.data(), 0x1A, *n));
            if (end) { out.append(chunk.data(), static_cast<std::size_t>(end - chunk.data())); return out; }
            out.append(chunk.data(), *n);
            // A short chunk with no terminator means the file ended.
            if (*n < chunk.size()) return out;  // the end of the file ends the memo
            at += *n;
        }
    }

    Result<void> write(BlockIo& io, std::uint32_t& block, std::uint32_t, std::string_view data) override {
        // An empty text stores nothing and leaves the field pointing at no block.
        if (data.empty()) { block = 0; return {}; }
        if (block != 0) {
            auto old = read(io, block, 0);
            if (old && !old->empty()) {
                // The room the old memo holds is its whole blocks minus one byte for the
                // terminator. Example: old 600 bytes, block 512: ceil_div(601, 512) = 2, room
                // 1023, so new data up to 1023 bytes is rewritten in place.
                const std::uint64_t capacity = ceil_div(old->size() + 1, block_size_) * block_size_ - 1;
                if (data.size() <= capacity) return put(io, std::uint64_t{block} * block_size_, data);
            }
        }
        unsigned char h[22];
        DBF_TRY(read_exact(io, 0, h, sizeof h));
        auto size = io.size();
        if (!size) return platform::Unexpected(size.error());
        // A header whose next-free block lies inside the file would make us overwrite other memos.
        const std::uint64_t start = std::max<std::uint64_t>({get_le32(h), ceil_div(*size, block_size_), 1});
        // Example: 1000 bytes at start 5 with block 512 take ceil_div(1001, 512) = 2 blocks, so
        // the next free block is 7.
        const std::uint64_t next = start + ceil_div(data.size() + 1, block_size_);
        // Block numbers are stored in 32 bits in the header and the record.
        if (next > 0xFFFFFFFFu) return fail("memo file: no block numbers left");
        // The data goes out before the header, so if that write fails, the header still holds the
        // old next-free block.
        DBF_TRY(put(io, start * block_size_, data));
        put_le32(h, static_cast<std::uint32_t>(next));
        DBF_TRY(io.write_at(0, h, sizeof h));
        block = static_cast<std::uint32_t>(start);
        return {};
    }

private:
    static Result<void> put(BlockIo& io, std::uint64_t at, std::string_view data) {
        std::string bytes(data);
        bytes += '\x1A';
        return io.write_at(at, bytes.data(), bytes.size());
    }
};

// ---------------------------------------------------------------- dBASE IV
constexpr std::uint32_t kDbase4Marker = 0x0008FFFF;  // FF FF 08 00 at the start of every memo

// A memo here starts with an 8-byte header (marker, then length including those 8 bytes). Freed
// runs form a chain: the header's first word names the first free run, and each run's first block
// holds its next link and its length in blocks.
class Dbase4Store final : public MemoStore {
public:
    MemoKind kind() const override { return MemoKind::Dbase4; }

    Result<void> open(BlockIo& io) override {
        unsigned char h[22];
        DBF_TRY(read_exact(io, 0, h, sizeof h));
        block_size_ = get_le16(h + 20);
        // Unlike dBASE III, a zero block size is rejected, since every offset is a multiple of it.
        if (block_size_ == 0) return fail("dBASE IV memo file: block size 0 in the header");
        return {};
    }

    Result<std::string> read(BlockIo& io, std::uint32_t block, std::uint32_t) override {
        const std::uint64_t at = std::uint64_t{block} * block_size_;
        unsigned char len[4];
        DBF_TRY(read_exact(io, at + 4, len, 4));
        // The stored length includes the 8-byte header, so a value of 8 or less leaves no text and
        // is refused.
        const std::int64_t data_length = std::int64_t{get_le32(len)} - 8;
        if (data_length <= 0) return fail(strf("dBASE IV memo at block %u: stored length %u", block, get_le32(len)));
        // The bounds check comes before the buffer is sized from the stored length.
        DBF_TRY(check_inside(io, at + 8, static_cast<std::uint64_t>(data_length)));
        std::string out(static_cast<std::size_t>(data_length), '\0');
        DBF_TRY(read_exact(io, at + 8, out.data(), out.size()));
        return out;
    }

    Result<void> write(BlockIo& io, std::uint32_t& block, std::uint32_t, std::string_view data) override {
        // Example: 1000 bytes with block 512 need ceil_div(1008, 512) = 2 blocks.
        const std::uint64_t need = ceil_div(data.size() + 8, block_size_);
        if (block != 0) {
            auto stored = stored_length(io, block);
            if (!stored) return platform::Unexpected(stored.error());
            // When the new text needs exactly the blocks the old one holds, it is rewritten in
            // place, keeping the existing marker.
            if (!data.empty() && ceil_div(*stored, block_size_) == need)
                return put(io, block, data, /*with_marker=*/false);
            // Otherwise the old blocks go back to the free chain before new space is looked for.
            DBF_TRY(free_run(io, block, static_cast<std::uint32_t>(ceil_div(*stored, block_size_))));
            block = 0;
        }
        if (data.empty()) return {};
        auto taken = take_from_chain(io, need, data);
        if (!taken) return platform::Unexpected(taken.error());
        if (*taken) { block = *taken; return {}; }
        // When no free run fits, the memo goes at the end of the file.
        return append(io, block, data);
    }

private:
    // The two words at the start of a free run: the block of the next run, and this run's length
    // in blocks.
    struct Run { std::uint32_t next = 0, length = 0; };

    Result<std::uint32_t> stored_length(BlockIo& io, std::uint32_t block) {
        unsigned char len[4];
        DBF_TRY(read_exact(io, std::uint64_t{block} * block_size_ + 4, len, 4));
        return get_le32(len);
    }
    Result<std::uint32_t> block_count(BlockIo& io) {
        auto size = io.size();
        if (!size) return platform::Unexpected(size.error());
        return static_cast<std::uint32_t>(ceil_div(*size, block_size_));
    }
    Result<std::uint32_t> head(BlockIo& io) {
        unsigned char h[4];
        DBF_TRY(read_exact(io, 0, h, 4));
        return get_le32(h);
    }
    Result<void> set_next(BlockIo& io, std::uint32_t pred, std::uint32_t next) {
        unsigned char b[4];
        put_le32(b, next);
        return io.write_at(std::uint64_t{pred} * block_size_, b, 4);  // pred 0 is the header
    }
    Result<Run> read_run(BlockIo& io, std::uint32_t run) {
        unsigned char b[8];
        DBF_TRY(read_exact(io, std::uint64_t{run} * block_size_, b, 8));
        return Run{get_le32(b), get_le32(b + 4)};
    }
    Result<void> write_run(BlockIo& io, std::uint32_t at, Run r) {
        unsigned char b[8];
        put_le32(b, r.next);
        put_le32(b + 4, r.length);
        return io.write_at(std::uint64_t{at} * block_size_, b, 8);
    }
    Result<void> put(BlockIo& io, std::uint32_t block, std::string_view data, bool with_marker) {
        std::string bytes(8, '\0');
        put_le32(reinterpret_cast<unsigned char*>(bytes.data()), kDbase4Marker);
        put_le32(reinterpret_cast<unsigned char*>(bytes.data()) + 4, static_cast<std::uint32_t>(data.size() + 8));
        bytes += data;
        const std::uint64_t at = std::uint64_t{block} * block_size_;
        if (with_marker) return io.write_at(at, bytes.data(), bytes.size());
        // Without the marker, the write starts at offset 4: the length word and the data are
        // replaced, and the marker already on disk stays.
        return io.write_at(at + 4, bytes.data() + 4, bytes.size() - 4);
    }

    /// Whether `run` ends the chain: the block count, the marker of a memo placed where the chain
    /// used to end, or (in a damaged file) anything outside the file.
    static bool chain_end(std::uint32_t run, std::uint32_t count) {
        // Ends the chain on the block count, the marker, 0, or any block at or past the end of the
        // file.
        return run == count || run == kDbase4Marker || run == 0 || run >= count;
    }

    /// First fit in the free chain; returns the block used, or 0 when no run fits.
    Result<std::uint32_t> take_from_chain(BlockIo& io, std::uint64_t need, std::string_view data) {
        auto count = block_count(io);
        if (!count) return platform::Unexpected(count.error());
        auto first = head(io);
        if (!first) return platform::Unexpected(first.error());
        std::uint32_t pred = 0, run = *first;
        // A damaged chain could loop: no chain is longer than the file has blocks.
        for (std::uint32_t steps = 0; !chain_end(run, *count) && steps <= *count; ++steps) {
            auto r = read_run(io, run);
            // A run that cannot be read ends the search as "no fit", so the caller appends
            // instead.
            if (!r) return std::uint32_t{0};
            if (r->length > need) {
                // A larger run gives up its tail, so the run's own header block stays put.
                // Example: run at 10 of length 5, need 2: the memo goes at 13 and the run shrinks
                // to 3.
                const auto start = static_cast<std::uint32_t>(run + r->length - need);
                DBF_TRY(put(io, start, data, /*with_marker=*/true));
                DBF_TRY(write_run(io, run, Run{r->next, static_cast<std::uint32_t>(r->length - need)}));
                return start;
            }
            if (r->length == need) {
                DBF_TRY(put(io, run, data, /*with_marker=*/true));
                // An exactly fitting run is unlinked by pointing its predecessor, or the header
                // when pred is 0, at its successor.
                DBF_TRY(set_next(io, pred, r->next));
                return run;
            }
            pred = run;
            run = r->next;
        }
        return std::uint32_t{0};
    }

    Result<void> append(BlockIo& io, std::uint32_t& block, std::string_view data) {
        auto count = block_count(io);
        if (!count) return platform::Unexpected(count.error());
        // The memo goes at the current end of the file, never at block 0, which is the header.
        const std::uint32_t start = std::max<std::uint32_t>(*count, 1);
        DBF_TRY(put(io, start, data, /*with_marker=*/true));
        auto size = io.size();
        if (!size) return platform::Unexpected(size.error());
        const std::uint64_t end_blocks = ceil_div(*size, block_size_);
        auto first = head(io);
        if (!first) return platform::Unexpected(first.error());
        // If the chain head pointed at the old end of the file, it is moved to the new end, so it
        // does not name the block just used.
        if (*first == start || *first == *count) DBF_TRY(set_next(io, 0, static_cast<std::uint32_t>(end_blocks)));
        // The file is padded up to a whole number of blocks.
        DBF_TRY(io.resize(end_blocks * block_size_));
        block = start;
        return {};
    }

    Result<void> free_run(BlockIo& io, std::uint32_t b, std::uint32_t n) {
        if (n == 0) return {};
        auto count = block_count(io);
        if (!count) return platform::Unexpected(count.error());
        auto first = head(io);
        if (!first) return platform::Unexpected(first.error());
        // With an empty chain, the freed run becomes the only run, its next set to the block count
        // to end the chain.
        if (chain_end(*first, *count)) {
            DBF_TRY(write_run(io, b, Run{*count, n}));
            return set_next(io, 0, b);
        }
        std::uint32_t pred = 0, run = *first;
        for (std::uint32_t steps = 0; steps <= *count; ++steps) {
            auto r = read_run(io, run);
            if (!r) return platform::Unexpected(r.error());
            // A run ending where the freed blocks begin is lengthened. Example: run 10 of length
            // 3, freeing 2 blocks at 13, gives run 10 of length 5.
            if (run + r->length == b)
                return write_run(io, run, Run{r->next, r->length + n});
            // Freed blocks directly before a run absorb it, and the predecessor is relinked to the
            // freed block.
            if (b + n == run) {
                DBF_TRY(write_run(io, b, Run{r->next, n + r->length}));
                return set_next(io, pred, b);
            }
            // With no neighbour found, the freed run is linked after the last run.
            if (chain_end(r->next, *count)) {
                DBF_TRY(write_run(io, b, Run{*count, n}));
                return set_next(io, run, b);
            }
            pred = run;
            run = r->next;
        }
        // More steps than the file has blocks means the chain never ended.
        return fail("dBASE IV memo file: the free-block chain loops");
    }
};

// ---------------------------------------------------------------- FoxPro
class FoxProStore final : public MemoStore {
public:
    MemoKind kind() const override { return MemoKind::FoxPro; }

    Result<void> open(BlockIo& io) override {
        unsigned char h[8];
        DBF_TRY(read_exact(io, 0, h, sizeof h));
        // FoxPro keeps its block size big-endian at bytes 6-7.
        block_size_ = (std::uint32_t{h[6]} << 8) | h[7];
        if (block_size_ == 0) return fail("FoxPro memo file: block size 0 in the header");
        return {};
    }

    Result<std::string> read(BlockIo& io, std::uint32_t block, std::uint32_t) override {
        const std::uint64_t at = std::uint64_t{block} * block_size_;
        unsigned char len[4];
        DBF_TRY(read_exact(io, at + 4, len, 4));
        const std::uint32_t length = get_be32(len);
        // A zero length, or one with the top bit set, is refused before anything that size is
        // read.
        if (length == 0 || (length & 0x80000000u))
            return fail(strf("FoxPro memo at block %u: stored length %u", block, length));
        DBF_TRY(check_inside(io, at + 8, length));
        std::string out(length, '\0');
        DBF_TRY(read_exact(io, at + 8, out.data(), out.size()));
        return out;
    }

    Result<void> write(BlockIo& io, std::uint32_t& block, std::uint32_t, std::string_view data) override {
        if (data.empty()) { block = 0; return {}; }
        if (block != 0) {
            unsigned char len[4];
            DBF_TRY(read_exact(io, std::uint64_t{block} * block_size_ + 4, len, 4));
            // The room is the old memo's blocks minus the 8-byte header. Example: length 100,
            // block 64: ceil_div(108, 64) = 2 blocks, room 120.
            const std::uint64_t capacity = ceil_div(std::uint64_t{get_be32(len)} + 8, block_size_) * block_size_ - 8;
            if (data.size() <= capacity) {
                std::string bytes(4, '\0');
                put_be32(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<std::uint32_t>(data.size()));
                bytes += data;
                // Only the length and the data are rewritten, from offset 4; the type word is
                // kept.
                return io.write_at(std::uint64_t{block} * block_size_ + 4, bytes.data(), bytes.size());
            }
        }
        unsigned char h[8];
        DBF_TRY(read_exact(io, 0, h, sizeof h));
        auto size = io.size();
        if (!size) return platform::Unexpected(size.error());
        // As for dBASE III, the start is the largest of the header's next-free block, the end of
        // the file and 1.
        const std::uint64_t start = std::max<std::uint64_t>({get_be32(h), ceil_div(*size, block_size_), 1});
        const std::uint64_t next = start + ceil_div(data.size() + 8, block_size_);
        if (next > 0xFFFFFFFFu) return fail("FoxPro memo file: no block numbers left");
        std::string bytes(8, '\0');
        put_be32(reinterpret_cast<unsigned char*>(bytes.data()), 1);  // type 1: text
        put_be32(reinterpret_cast<unsigned char*>(bytes.data()) + 4, static_cast<std::uint32_t>(data.size()));
        bytes += data;
        DBF_TRY(io.write_at(start * block_size_, bytes.data(), bytes.size()));
        put_be32(h, static_cast<std::uint32_t>(next));
        // Only the first four header bytes, the next-free block, are rewritten.
        DBF_TRY(io.write_at(0, h, 4));
        block = static_cast<std::uint32_t>(start);
        return {};
    }
};

// ---------------------------------------------------------------- .SMT
constexpr int kSmtHeaderSize = 510;
// The header holds the next block at byte 0, the block size at byte 4, the run count at byte 18
// and 6-byte run entries (16-bit length, 32-bit first block) from byte 20; 81 entries end at byte
// 506, inside the 510-byte header.
constexpr int kSmtMaxRuns = 81;

class SmtStore final : public MemoStore {
public:
    MemoKind kind() const override { return MemoKind::Smt; }

    Result<void> open(BlockIo& io) override {
        DBF_TRY(read_exact(io, 0, header_, sizeof header_));
        block_size_ = get_le32(header_ + 4);
        if (block_size_ == 0) return fail(".SMT memo file: block size 0 in the header");
        return {};
    }

    // No length is stored on disk, so the memo's length from the table record decides how much is
    // read, starting at the block itself.
    Result<std::string> read(BlockIo& io, std::uint32_t block, std::uint32_t stored_length) override {
        if (stored_length == 0 || (stored_length & 0x80000000u))
            return fail(strf(".SMT memo at block %u: length %u", block, stored_length));
        const std::uint64_t at = std::uint64_t{block} * block_size_;
        DBF_TRY(check_inside(io, at, stored_length));
        std::string out(stored_length, '\0');
        DBF_TRY(read_exact(io, at, out.data(), out.size()));
        return out;
    }

    Result<void> write(BlockIo& io, std::uint32_t& block, std::uint32_t old_length, std::string_view data) override {
        const std::uint64_t need = ceil_div(data.size(), block_size_);
        if (block != 0) {
            const std::uint64_t old = ceil_div(old_length, block_size_);
            // If the block count is unchanged, the data is overwritten in place, with no header.
            if (!data.empty() && old == need) return io.write_at(std::uint64_t{block} * block_size_, data.data(), data.size());
            DBF_TRY(free_run(io, block, static_cast<std::uint32_t>(old)));
            block = 0;
        }
        if (data.empty()) return {};  // nothing is stored for an empty text
        // The header is read again so that the free list is current before any run is taken.
        DBF_TRY(read_exact(io, 0, header_, sizeof header_));
        const int count = runs();
        for (int i = 0; i < count; ++i) {
            unsigned char* e = header_ + 20 + 6 * i;
            const std::uint16_t length = get_le16(e);
            const std::uint32_t first = get_le32(e + 2);
            if (length < need) continue;
            std::uint32_t start = first;
            if (length > need) {
                // Example: a run at 40 of length 6 with need 2 gives start 44 and leaves length 4.
                start = static_cast<std::uint32_t>(first + length - need);
                put_le16(e, static_cast<std::uint16_t>(length - need));
            } else {
                // An exactly used entry is removed: later entries move down, the last slot is
                // zeroed and the count drops by one.
                std::memmove(e, e + 6, static_cast<std::size_t>(6 * (count - i - 1)));
                std::memset(header_ + 20 + 6 * (count - 1), 0, 6);
                put_le16(header_ + 18, static_cast<std::uint16_t>(count - 1));
            }
            DBF_TRY(io.write_at(std::uint64_t{start} * block_size_, data.data(), data.size()));
            DBF_TRY(io.write_at(0, header_, sizeof header_));
            block = start;
            return {};
        }
        auto size = io.size();
        if (!size) return platform::Unexpected(size.error());
        const std::uint64_t start = std::max<std::uint64_t>(ceil_div(*size, block_size_), 1);
        if (start + need > 0xFFFFFFFFu) return fail(".SMT memo file: no block numbers left");
        DBF_TRY(io.write_at(start * block_size_, data.data(), data.size()));
        auto grown = io.size();
        if (!grown) return platform::Unexpected(grown.error());
        DBF_TRY(read_exact(io, 0, header_, sizeof header_));
        // After growing, the first header word is set to the file's block count.
        put_le32(header_, static_cast<std::uint32_t>(ceil_div(*grown, block_size_)));
        DBF_TRY(io.write_at(0, header_, sizeof header_));
        block = static_cast<std::uint32_t>(start);
        return {};
    }

private:
    unsigned char header_[kSmtHeaderSize] = {};

    /// Entries in the free list; a count past the list's room is read as a full list.
    int runs() const { return std::min<int>(get_le16(header_ + 18), kSmtMaxRuns); }

    Result<void> free_run(BlockIo& io, std::uint32_t s, std::uint32_t n) {
        if (n == 0) return {};
        DBF_TRY(read_exact(io, 0, header_, sizeof header_));
        const int count = runs();
        int insert_at = count;
        for (int i = 0; i < count; ++i) {
            unsigned char* e = header_ + 20 + 6 * i;
            const std::uint16_t length = get_le16(e);
            const std::uint32_t first = get_le32(e + 2);
            // Freed blocks directly before an entry merge into it when the sum fits 16 bits.
            // Example: freeing 2 at 30 before an entry at 32 of length 4 gives an entry at 30 of
            // length 6.
            if (std::uint64_t{s} + n == first && std::uint32_t{length} + n <= 0xFFFF) {
                put_le16(e, static_cast<std::uint16_t>(length + n));
                put_le32(e + 2, s);
                return io.write_at(0, header_, sizeof header_);
            }
            // Entries are kept sorted by first block, so the first entry past `s` is the insertion
            // point.
            if (s < first) { insert_at = i; break; }
        }
        if (count >= kSmtMaxRuns || n > 0xFFFF) return {};  // a full list records no further run
        unsigned char* e = header_ + 20 + 6 * insert_at;
        // Later entries move up one slot; with count below 81, this stays within the header.
        std::memmove(e + 6, e, static_cast<std::size_t>(6 * (count - insert_at)));
        put_le16(e, static_cast<std::uint16_t>(n));
        put_le32(e + 2, s);
        put_le16(header_ + 18, static_cast<std::uint16_t>(count + 1));
        return io.write_at(0, header_, sizeof header_);
    }
};

}  // namespace

// Builds the store for a kind; any value outside the four kinds gives a null pointer.
std::unique_ptr<MemoStore> MemoStore::make(MemoKind kind) {
    switch (kind) {
        case MemoKind::Dbase3: return std::make_unique<Dbase3Store>();
        case MemoKind::Dbase4: return std::make_unique<Dbase4Store>();
        case MemoKind::FoxPro: return std::make_unique<FoxProStore>();
        case MemoKind::Smt: return std::make_unique<SmtStore>();
    }
    return nullptr;
}

// Reads past the end return 0 bytes and reads across it return a short count, as the file path
// does.
Result<std::size_t> MemoryIo::read_at(std::uint64_t offset, void* data, std::size_t size) {
    if (offset >= bytes.size()) return std::size_t{0};
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
    std::memcpy(data, bytes.data() + offset, n);
    return n;
}

Result<void> MemoryIo::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    // The same countdown as the file hook: 0 refuses every write, a positive value counts down.
    if (fail_write_after == 0) return fail(strf("write of %zu bytes at %llu failed", size, static_cast<unsigned long long>(offset)));
    if (fail_write_after > 0) --fail_write_after;
    // Writing past the end grows the buffer, zero-filling any gap.
    if (offset + size > bytes.size()) bytes.resize(offset + size);
    std::memcpy(bytes.data() + offset, data, size);
    return {};
}

Result<void> MemoryIo::resize(std::uint64_t size) {
    bytes.resize(size);
    return {};
}

}  // namespace dbf
