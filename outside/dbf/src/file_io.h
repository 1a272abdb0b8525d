#pragma once
// The positioned-access seam over the framework's CFile, used by the table definition (its
// embedded table file) and by the memo files (which are CFiles). File errors, which CFile throws
// as CFileException pointers, come back as errors carrying the framework's message.
#include "dbf/memo_store.h"
#include "platform/mfc/file.h"

#include <string>

namespace dbf {

class FileIo final : public BlockIo {
public:
    explicit FileIo(CFile& file) : file_(file) {}

    Result<std::size_t> read_at(std::uint64_t offset, void* data, std::size_t size) override;
    Result<void> write_at(std::uint64_t offset, const void* data, std::size_t size) override;
    Result<std::uint64_t> size() override;
    Result<void> resize(std::uint64_t size) override;
    /// Flushes written data to the disk.
    [[nodiscard]] Result<void> sync();

private:
    CFile& file_;
};

/// Opens `path` (UTF-8) with framework open flags; fails with the framework's message.
[[nodiscard]] Result<void> open_file(CFile& file, const std::string& path, UINT flags);
/// Closes `file` when open, never throwing.
void close_file(CFile& file);

}  // namespace dbf
