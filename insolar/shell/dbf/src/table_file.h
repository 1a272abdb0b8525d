#pragma once
// An open file of the table library: a POSIX descriptor behind the positioned-access seam, opened
// with the framework's open-mode flags (read, write, create; share flags have no meaning here).
#include "insolar/shell/dbf/memo_store.h"

#include <ctime>
#include <string>

namespace insolar::shell::dbf {

// Open-mode flags as the framework's file class numbers them.
inline constexpr unsigned kModeRead = 0x0000;
inline constexpr unsigned kModeWrite = 0x0001;
inline constexpr unsigned kModeReadWrite = 0x0002;
inline constexpr unsigned kShareExclusive = 0x0010;
inline constexpr unsigned kShareDenyNone = 0x0040;
inline constexpr unsigned kModeCreate = 0x1000;
inline constexpr unsigned kModeNoTruncate = 0x2000;
inline constexpr unsigned kTypeBinary = 0x8000;

class TableFile final : public BlockIo {
public:
    TableFile() = default;
    ~TableFile() override { close(); }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    /// Opens `path` (UTF-8) with framework open flags. Fails naming the path and the system's reason.
    [[nodiscard]] Result<void> open(const std::string& path, unsigned flags);
    void close();
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    Result<std::size_t> read_at(std::uint64_t offset, void* data, std::size_t size) override;
    Result<void> write_at(std::uint64_t offset, const void* data, std::size_t size) override;
    Result<std::uint64_t> size() override;
    Result<void> resize(std::uint64_t size) override;
    /// Flushes written data to the disk.
    [[nodiscard]] Result<void> sync();
    /// Creation time of the file (its status change time where the file system keeps no birth time).
    std::time_t created() const;
    /// Locks or unlocks one byte at `offset` without waiting; true on success.
    bool lock_byte(std::uint64_t offset, bool lock);

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace insolar::shell::dbf
