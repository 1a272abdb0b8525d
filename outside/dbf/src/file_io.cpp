// FileIo: positioned reads and writes through CFile, file exceptions turned into errors.
#include "file_io.h"

#include "platform/win/codepage.h"

#include <cerrno>
#include <unistd.h>

namespace dbf {
namespace {

// Copies the framework's message out before Delete releases the thrown exception, since the catch
// blocks below receive it by pointer.
Error error_of(CFileException* e) {
    Error err(platform::win::narrow(e->message().str()));
    e->Delete();
    return err;
}

// Countdown shared by every FileIo: negative means writes never fail on purpose, a positive value
// is the number of writes still let through, and zero makes each write_at fail.
int g_fail_write_after = -1;

}  // namespace

// Example: n = 2 lets two write_at calls through; the third and all later ones fail until this is
// called again.
void fail_table_write_after(int n) { g_fail_write_after = n; }

// Returns how many bytes were read, which is less than `size` only when the end of the file comes
// first; a short read is not an error here, and callers that need every byte must compare the
// count.
Result<std::size_t> FileIo::read_at(std::uint64_t offset, void* data, std::size_t size) {
    // A file on a descriptor is read in one positioned call: a record set reads one record a move.
    if (file_.m_hFile >= 0) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(file_.m_hFile, static_cast<char*>(data) + done, size - done,
                                      static_cast<off_t>(offset + done));
            // A read interrupted by a signal is retried at the same position rather than reported.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // The errno is wrapped in a CFileException only to get the framework's message, so
                // this path reports errors the same way as the CFile path below.
                CFileException e(CFileException::ErrnoToException(errno), errno, file_.GetFilePath());
                return platform::fail(platform::win::narrow(e.message().str()));
            }
            // Zero bytes means the end of the file, so the partial count so far is returned.
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }
    try {
        // Without a descriptor, the position is set once and CFile::Read advances it; each read
        // asks for at most 1<<30 bytes, so the count always fits the UINT that Read takes.
        file_.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        std::size_t done = 0;
        while (done < size) {
            const UINT chunk = static_cast<UINT>(std::min<std::size_t>(size - done, 1u << 30));
            const UINT n = file_.Read(static_cast<char*>(data) + done, chunk);
            // A zero-byte Read is the end of the file and ends the loop with a short count.
            if (n == 0) break;
            done += n;
        }
        return done;
    } catch (CFileException* e) {
        return platform::Unexpected(error_of(e));
    }
}

Result<void> FileIo::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    // The countdown is checked before any seek or write, so a refused write leaves the file
    // untouched.
    if (g_fail_write_after == 0)
        return platform::fail(platform::win::narrow(file_.GetFilePath().str()) + ": write failed");
    if (g_fail_write_after > 0) --g_fail_write_after;
    try {
        file_.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        std::size_t done = 0;
        while (done < size) {
            const UINT chunk = static_cast<UINT>(std::min<std::size_t>(size - done, 1u << 30));
            // CFile::Write either writes the whole chunk or throws, so `done` advances by the full
            // chunk.
            file_.Write(static_cast<const char*>(data) + done, chunk);
            done += chunk;
        }
        return {};
    } catch (CFileException* e) {
        return platform::Unexpected(error_of(e));
    }
}

Result<std::uint64_t> FileIo::size() {
    try {
        return static_cast<std::uint64_t>(file_.GetLength());
    } catch (CFileException* e) {
        return platform::Unexpected(error_of(e));
    }
}

Result<void> FileIo::resize(std::uint64_t size) {
    try {
        file_.SetLength(size);
        return {};
    } catch (CFileException* e) {
        return platform::Unexpected(error_of(e));
    }
}

Result<void> FileIo::sync() {
    try {
        file_.Flush();
        // Flush alone only empties the framework's buffer; fsync is called only for files backed
        // by a descriptor.
        if (file_.m_hFile >= 0 && ::fsync(file_.m_hFile) != 0)
            return platform::fail(platform::win::narrow(file_.GetFilePath().str()) + ": cannot write to the disk");
        return {};
    } catch (CFileException* e) {
        return platform::Unexpected(error_of(e));
    }
}

Result<void> open_file(CFile& file, const std::string& path, UINT flags) {
    // Any handle this CFile already holds is dropped first, so open_file can reopen the same
    // object.
    close_file(file);
    CFileException error;
    if (!file.Open(platform::win::widen(path).c_str(), flags, &error))
        return platform::fail(platform::win::narrow(error.message().str()));
    return {};
}

void close_file(CFile& file) {
    // Abort is used so that closing never throws, which matters in destructors and on error paths.
    if (file.IsOpen()) file.Abort();
}

}  // namespace dbf
