#pragma once
// The block layouts of the four memo file kinds, over a byte-addressed file seam so that the
// memo classes (over their file) and tests (over memory, failing on request) share one code.
//
//   dBASE III .DBT   header 22 bytes: u32 next free block @0, u16 block size @20 (0 = 512);
//                    a memo is its bytes ended by 0x1A; space is not reused.
//   dBASE IV  .DBT   header as dBASE III (block size 0 refused); a memo is FF FF 08 00, u32
//                    length + 8, the bytes; free runs hold {u32 next run, u32 blocks}, chained from
//                    the header's first field; the chain ends at the block count or at 0x8FFFF.
//   FoxPro    .FPT   header 8 bytes: big-endian u32 next free block @0, u16 block size @6; a memo
//   (and .DCT)       is big-endian u32 type (1 text), u32 length, the bytes; space is not reused.
//   .SMT             header 510 bytes: u32 next free @0, u32 block size @4, u16 free-list count
//                    @18, up to 81 entries {u16 blocks, u32 first block} @20 in ascending order;
//                    a memo is its raw bytes, its length kept in the record's pointer.
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

/// Positioned file access. Reads may come back short at the end of the file.
class BlockIo {
public:
    virtual ~BlockIo() = default;
    [[nodiscard]] virtual Result<std::size_t> read_at(std::uint64_t offset, void* data, std::size_t size) = 0;
    [[nodiscard]] virtual Result<void> write_at(std::uint64_t offset, const void* data, std::size_t size) = 0;
    [[nodiscard]] virtual Result<std::uint64_t> size() = 0;
    [[nodiscard]] virtual Result<void> resize(std::uint64_t size) = 0;
};

/// A file in memory; `fail_write_after` makes the n-th following write fail (for tests).
class MemoryIo final : public BlockIo {
public:
    std::vector<unsigned char> bytes;
    int fail_write_after = -1;

    Result<std::size_t> read_at(std::uint64_t offset, void* data, std::size_t size) override;
    Result<void> write_at(std::uint64_t offset, const void* data, std::size_t size) override;
    Result<std::uint64_t> size() override { return bytes.size(); }
    Result<void> resize(std::uint64_t size) override;
};

/// Memo kind codes as the memo classes report them.
enum class MemoKind : int { Dbase3 = 1, Dbase4 = 3, FoxPro = 4, Smt = 16 };

/// The memo layout of one kind over an open file.
class MemoStore {
public:
    virtual ~MemoStore() = default;
    static std::unique_ptr<MemoStore> make(MemoKind kind);

    virtual MemoKind kind() const = 0;
    /// Reads and checks the header. Fails on a short header or a block size the kind refuses.
    [[nodiscard]] virtual Result<void> open(BlockIo& io) = 0;
    /// The raw data of the memo at `block`. `stored_length` is the record's length (.SMT only).
    /// Lengths stored in the file are checked against the file's size before anything is read.
    [[nodiscard]] virtual Result<std::string> read(BlockIo& io, std::uint32_t block, std::uint32_t stored_length) = 0;
    /// Writes `data` as the memo now at `block` (0: none), in place when it fits, else elsewhere;
    /// `block` becomes the memo's block (0 for empty data). `old_length` is the record's length of
    /// the old memo (.SMT only).
    [[nodiscard]] virtual Result<void> write(BlockIo& io, std::uint32_t& block, std::uint32_t old_length,
                                             std::string_view data) = 0;
    std::uint32_t block_size() const { return block_size_; }

protected:
    std::uint32_t block_size_ = 512;
};

}  // namespace dbf
