// CFile, CMemFile and CStdioFile over POSIX descriptors and memory.
#include "platform/mfc/file.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

// Converts a wide name to the narrow path the POSIX calls take. A null name becomes the empty
// path.
std::string path_of(LPCTSTR name) { return platform::win::narrow(name ? name : L""); }

// st_ctime is the POSIX status-change time. readOnly is set when the owner write bit is clear,
// whoever runs the process. directory and readOnly are the only attributes ever set.
void fill_status(const struct stat& st, CFileStatus& status) {
    status.m_ctime = CTime(static_cast<std::int64_t>(st.st_ctime));
    status.m_mtime = CTime(static_cast<std::int64_t>(st.st_mtime));
    status.m_atime = CTime(static_cast<std::int64_t>(st.st_atime));
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    status.m_attribute = 0;
    if (S_ISDIR(st.st_mode)) status.m_attribute |= CFile::directory;
    if ((st.st_mode & S_IWUSR) == 0) status.m_attribute |= CFile::readOnly;
}

// The name is cut to MAX_PATH - 1 units so the fixed array stays terminated.
void copy_name(const CString& name, CFileStatus& status) {
    size_t n = std::min<size_t>(static_cast<size_t>(name.GetLength()), MAX_PATH - 1);
    std::wmemcpy(status.m_szFullName, name.GetString(), n);
    status.m_szFullName[n] = 0;
}

}  // namespace

// ---- CFile --------------------------------------------------------------------------------------

CFile::CFile(LPCTSTR file_name, UINT open_flags) {
    // Open reports into this local exception. On failure its cause, errno and name are rethrown as
    // a heap object.
    CFileException e;
    if (!Open(file_name, open_flags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Uses Abort instead of Close, so destruction ignores close errors and does not throw.
CFile::~CFile() {
    if (m_hFile != hFileNull) Abort();
}

// Always throws, naming this file.
void CFile::throw_errno(int err) const {
    // EBADF on an open descriptor means it was opened without the needed access.
    int cause = err == EBADF && m_hFile != hFileNull ? CFileException::accessDenied : CFileException::ErrnoToException(err);
    AfxThrowFileException(cause, err, m_strFileName);
}

// Any open descriptor is dropped first. m_strFileName is set even when opening fails.
BOOL CFile::Open(LPCTSTR file_name, UINT open_flags, CFileException* error) {
    if (m_hFile != hFileNull) Abort();
    m_strFileName = file_name;
    int flags = O_CLOEXEC;
    // The low two bits select the access mode. Any other value fails with EINVAL before the name
    // is checked.
    switch (open_flags & 3) {
        case modeRead: flags |= O_RDONLY; break;
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default:
            if (error) *error = CFileException(CFileException::genericException, EINVAL, file_name);
            return FALSE;
    }
    // modeCreate truncates unless modeNoTruncate is also given. Without modeCreate, a missing file
    // fails with ENOENT, which maps to fileNotFound.
    if (open_flags & modeCreate) {
        flags |= O_CREAT;
        if (!(open_flags & modeNoTruncate)) flags |= O_TRUNC;
    }
    if (!file_name || !*file_name) {
        if (error) *error = CFileException(CFileException::badPath, ENOENT, file_name);
        return FALSE;
    }
    // New files get mode 0666 minus the process umask.
    int fd = ::open(path_of(file_name).c_str(), flags, 0666);
    if (fd < 0) {
        int err = errno;
        if (error) *error = CFileException(CFileException::ErrnoToException(err), err, file_name);
        return FALSE;
    }
    struct stat st {};
    // open can succeed on a directory for reading, so this check turns that case into accessDenied
    // with EISDIR.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) *error = CFileException(CFileException::accessDenied, EISDIR, file_name);
        return FALSE;
    }
    m_hFile = fd;
    return TRUE;
}

// Loops until count bytes are read or the file ends, retrying after EINTR, so fewer bytes come
// back only at the end. Asking for 100 bytes with 30 left returns 30.
UINT CFile::Read(void* buffer, UINT count) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    auto* p = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_hFile, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Loops over short writes, retrying after EINTR, until every byte is written or an error throws.
void CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    const auto* p = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_hFile, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno);
        }
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    // Any value of from other than begin or current is treated as end.
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(r);
}

// ftruncate may lengthen the file with zero bytes. The position does not move.
void CFile::SetLength(ULONGLONG new_length) {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    if (::ftruncate(m_hFile, static_cast<off_t>(new_length)) != 0) throw_errno(errno);
}

ULONGLONG CFile::GetLength() const {
    struct stat st {};
    // On a closed file, EBADF reaches throw_errno with no descriptor, so the cause is invalidFile
    // rather than accessDenied.
    if (m_hFile == hFileNull || ::fstat(m_hFile, &st) != 0) throw_errno(m_hFile == hFileNull ? EBADF : errno);
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const {
    off_t r = m_hFile == hFileNull ? -1 : ::lseek(m_hFile, 0, SEEK_CUR);
    if (r < 0) throw_errno(m_hFile == hFileNull ? EBADF : errno);
    return static_cast<ULONGLONG>(r);
}

void CFile::Flush() {
    if (m_hFile == hFileNull) return;
    // EINVAL and EROFS, which fsync reports for descriptors it cannot sync, are ignored.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS) throw_errno(errno);
}

void CFile::Close() {
    if (m_hFile == hFileNull) return;
    int fd = m_hFile;
    // The handle is cleared before close, so a failing close still leaves the object closed and a
    // second Close does nothing.
    m_hFile = hFileNull;
    if (::close(fd) != 0) throw_errno(errno);
}

void CFile::Abort() {
    if (m_hFile != hFileNull) ::close(m_hFile);
    m_hFile = hFileNull;
}

CString CFile::GetFileName() const {
    // Cuts after the later of the last '/' and the last '\', so "dir\sub/a.txt" gives "a.txt".
    // With neither separator, ReverseFind's -1 makes Mid(0) return the whole name.
    int slash = std::max(m_strFileName.ReverseFind(L'/'), m_strFileName.ReverseFind(L'\\'));
    return m_strFileName.Mid(slash + 1);
}

BOOL CFile::GetStatus(CFileStatus& status) const {
    struct stat st {};
    if (m_hFile == hFileNull || ::fstat(m_hFile, &st) != 0) return FALSE;
    fill_status(st, status);
    // The name is the stored one, not resolved to a full path as in the static overload.
    copy_name(m_strFileName, status);
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR file_name, CFileStatus& status) {
    struct stat st {};
    if (!file_name || ::stat(path_of(file_name).c_str(), &st) != 0) return FALSE;
    fill_status(st, status);
    // realpath supplies the full name. If it fails, the given name is used instead, and free on a
    // null pointer does nothing.
    char* full = ::realpath(path_of(file_name).c_str(), nullptr);
    copy_name(full ? CString(platform::win::widen(full)) : CString(file_name), status);
    std::free(full);
    return TRUE;
}

void CFile::Remove(LPCTSTR file_name) {
    // unlink fails for directories. Both EISDIR and EPERM map to accessDenied.
    if (::unlink(path_of(file_name).c_str()) != 0) {
        int err = errno;
        AfxThrowFileException(CFileException::ErrnoToException(err), err, file_name);
    }
}

void CFile::Rename(LPCTSTR old_name, LPCTSTR new_name) {
    // The original refuses to replace an existing target; so do we.
    std::string to = path_of(new_name);
    // An existing target throws accessDenied with EEXIST, naming old_name.
    if (::access(to.c_str(), F_OK) == 0) AfxThrowFileException(CFileException::accessDenied, EEXIST, old_name);
    if (::rename(path_of(old_name).c_str(), to.c_str()) != 0) {
        int err = errno;
        AfxThrowFileException(CFileException::ErrnoToException(err), err, old_name);
    }
}

// ---- ReplacingFile ------------------------------------------------------------------------------

namespace platform::mfc {

// Abort removes the temporary file, so destroying the object without Close leaves the target as it
// was.
ReplacingFile::~ReplacingFile() {
    if (IsOpen()) Abort();
}

// Writes go to a temporary file beside the target, and Close renames it over the target. For
// "a.txt" in process 1234 the temporary file is "a.txt.tmp-1234". Opening read-only is refused
// with accessDenied.
BOOL ReplacingFile::Open(LPCTSTR file_name, UINT open_flags, CFileException* error) {
    if ((open_flags & 3) == modeRead) {
        if (error) *error = CFileException(CFileException::accessDenied, EACCES, file_name);
        return FALSE;
    }
    if (IsOpen()) Abort();
    target_ = file_name;
    temp_.Format(L"%s.tmp-%d", target_.GetString(), static_cast<int>(::getpid()));
    // The temporary file always starts empty; the target is replaced as a whole.
    if (!CFile::Open(temp_, (open_flags & ~(modeNoTruncate | modeRead | modeWrite)) | modeCreate | modeReadWrite, error)) {
        // Errors name the target, not the temporary file.
        if (error) error->m_strFileName = target_;
        return FALSE;
    }
    // From here on, exceptions and GetFileName report the target.
    m_strFileName = target_;
    return TRUE;
}

void ReplacingFile::Close() {
    if (!IsOpen()) return;
    // If flushing or closing throws, Abort runs and the exception is rethrown; the target is left
    // unchanged.
    try {
        CFile::Flush();
        CFile::Close();
    } catch (CException*) {
        Abort();
        throw;
    }
    // rename replaces the target in one step. If it fails, the temporary file is removed and the
    // error names the target.
    if (::rename(path_of(temp_).c_str(), path_of(target_).c_str()) != 0) {
        int err = errno;
        ::unlink(path_of(temp_).c_str());
        AfxThrowFileException(CFileException::ErrnoToException(err), err, target_);
    }
}

void ReplacingFile::Abort() {
    // Read before CFile::Abort clears the handle, so the temporary file is removed only when this
    // object had one open.
    bool had_file = IsOpen();
    CFile::Abort();
    if (had_file) ::unlink(path_of(temp_).c_str());
}

}  // namespace platform::mfc

// ---- CMemFile -----------------------------------------------------------------------------------

CMemFile::CMemFile(UINT grow_bytes) : grow_bytes_(grow_bytes) {}

CMemFile::CMemFile(const BYTE* buffer, UINT size, UINT grow_bytes) : grow_bytes_(grow_bytes) {
    Attach(buffer, size, grow_bytes);
}

// Bytes are copied, so the caller's buffer is never written. A null buffer attaches as empty, and
// the position returns to 0.
void CMemFile::Attach(const BYTE* buffer, UINT size, UINT grow_bytes) {
    data_.assign(buffer, buffer + (buffer ? size : 0));
    pos_ = 0;
    grow_bytes_ = grow_bytes;
}

// Swapping hands the bytes out and leaves the file empty at position 0.
std::vector<BYTE> CMemFile::Detach() {
    std::vector<BYTE> out;
    out.swap(data_);
    pos_ = 0;
    return out;
}

// A position at or past the end reads nothing.
UINT CMemFile::Read(void* buffer, UINT count) {
    if (pos_ >= data_.size()) return 0;
    size_t n = std::min<size_t>(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    size_t end_pos = pos_ + count;
    // Growth is exact, and a gap left by seeking past the end fills with zeros. At size 10 and
    // position 20, writing 4 bytes gives size 24 with bytes 10 to 19 zero. A grow_bytes_ of 0
    // fixes the size, so writing past the end throws a memory exception.
    if (end_pos > data_.size()) {
        if (grow_bytes_ == 0) AfxThrowMemoryException();
        data_.resize(end_pos);
    }
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ = end_pos;
}

// Seeking past the end is allowed. Only a negative target throws badSeek.
ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(pos_) : static_cast<LONGLONG>(data_.size());
    LONGLONG target = base + offset;
    if (target < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
    pos_ = static_cast<size_t>(target);
    return pos_;
}

void CMemFile::SetLength(ULONGLONG new_length) {
    if (new_length > data_.size() && grow_bytes_ == 0) AfxThrowMemoryException();
    data_.resize(static_cast<size_t>(new_length));
    // Shrinking pulls the position back to the new end.
    if (pos_ > data_.size()) pos_ = data_.size();
}

// Close discards the content, so Detach must come first to keep it.
void CMemFile::Close() {
    data_.clear();
    pos_ = 0;
}

// ---- CStdioFile ---------------------------------------------------------------------------------

CStdioFile::CStdioFile(LPCTSTR file_name, UINT open_flags) {
    CFileException e;
    if (!Open(file_name, open_flags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Clears the read-ahead and resets encoding detection for the new file. Text mode is on unless
// typeBinary is set, and both type flags are removed before CFile::Open sees them. The encoding
// stays Ansi, decoded as GBK, until ReadString finds a byte-order mark.
BOOL CStdioFile::Open(LPCTSTR file_name, UINT open_flags, CFileException* error) {
    in_.clear();
    in_pos_ = 0;
    sniffed_ = false;
    encoding_ = TextEncoding::Ansi;
    text_mode_ = (open_flags & typeBinary) == 0;
    return CFile::Open(file_name, open_flags & ~(typeText | typeBinary), error);
}

// Refills the 4096-byte read-ahead when it is used up. Returns false at end of file.
bool CStdioFile::read_byte(BYTE& b) {
    if (in_pos_ >= in_.size()) {
        in_.resize(4096);
        UINT n = CFile::Read(in_.data(), static_cast<UINT>(in_.size()));
        in_.resize(n);
        in_pos_ = 0;
        if (n == 0) return false;
    }
    b = in_[in_pos_++];
    return true;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    auto* p = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count && in_pos_ < in_.size()) p[done++] = in_[in_pos_++];
    if (done < count) done += CFile::Read(p + done, count - done);
    return done;
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
    // The descriptor is ahead of the logical position by the unread read-ahead. After 100 of 4096
    // buffered bytes, Seek(10, current) passes 10 - 3996 = -3986 and lands at 110.
    if (from == current) offset -= static_cast<LONGLONG>(in_.size() - in_pos_);
    in_.clear();
    in_pos_ = 0;
    return CFile::Seek(offset, from);
}

// Applies the same correction as Seek: the descriptor position minus the unread read-ahead.
ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - (in_.size() - in_pos_); }

void CStdioFile::Close() {
    in_.clear();
    in_pos_ = 0;
    CFile::Close();
}

void CStdioFile::Abort() {
    in_.clear();
    in_pos_ = 0;
    CFile::Abort();
}

BOOL CStdioFile::ReadString(CString& line) {
    line.Empty();
    // Detection runs once per Open, and only when that first call starts at position 0. Every
    // later line uses the encoding chosen here.
    if (!sniffed_) {
        sniffed_ = true;
        if (GetPosition() == 0) {
            BYTE b[3] = {};
            size_t have = 0;
            while (have < 3 && read_byte(b[have])) ++have;
            // A UTF-16LE mark FF FE consumes two bytes and puts back a third if one was read. A
            // UTF-8 mark EF BB BF consumes all three. Otherwise every byte read is put back.
            if (have >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
                encoding_ = TextEncoding::Utf16Le;
                in_pos_ -= have - 2;
            } else if (have == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
                encoding_ = TextEncoding::Utf8;
            } else {
                in_pos_ -= have;  // all three came from the read-ahead buffer
            }
        }
    }
    std::string bytes;
    bool any = false;
    if (encoding_ == TextEncoding::Utf16Le) {
        // UTF-16LE lines end at the unit 0x000A. An odd trailing byte gets a zero high byte.
        BYTE lo, hi;
        while (read_byte(lo)) {
            any = true;
            if (!read_byte(hi)) hi = 0;
            if (lo == '\n' && hi == 0) break;
            bytes.push_back(static_cast<char>(lo));
            bytes.push_back(static_cast<char>(hi));
        }
        // In text mode, a CR unit before the line end, stored as '\r' then 0, is dropped.
        if (text_mode_ && bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == 0) bytes.resize(bytes.size() - 2);
        if (!any) return FALSE;
        line = CString(platform::win::decode_lossy(bytes, platform::win::Encoding::Utf16Le));
        if (!text_mode_) line += L'\n';
        return TRUE;
    }
    BYTE b;
    bool newline = false;
    while (read_byte(b)) {
        any = true;
        if (b == '\n') {
            newline = true;
            break;
        }
        bytes.push_back(static_cast<char>(b));
    }
    // Returns FALSE only when not even one byte was read. An empty line still returns TRUE with an
    // empty string.
    if (!any) return FALSE;
    if (text_mode_ && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = CString(platform::win::decode_lossy(bytes, encoding_ == TextEncoding::Utf8 ? platform::win::Encoding::Utf8 : platform::win::Encoding::Gbk));
    // Binary mode keeps the newline only when one ended the line.
    if (newline && !text_mode_) line += L'\n';
    return TRUE;
}

void CStdioFile::WriteString(LPCTSTR text) {
    if (!text) AfxThrowInvalidArgException();
    std::wstring w(text);
    // Text mode writes each LF as CR LF. "a\nb" becomes "a\r\nb", and an existing "\r\n" becomes
    // "\r\r\n".
    if (text_mode_) {
        std::wstring t;
        for (wchar_t c : w) {
            if (c == L'\n') t += L'\r';
            t += c;
        }
        w.swap(t);
    }
    std::string bytes;
    // UTF-16LE is encoded directly. Other encodings try the whole text in one go and fall back to
    // encoding each unit on its own.
    if (encoding_ == TextEncoding::Utf16Le) {
        bytes = platform::win::encode(w, platform::win::Encoding::Utf16Le).value_or(std::string());
    } else if (auto all = platform::win::encode(w, encoding_ == TextEncoding::Utf8 ? platform::win::Encoding::Utf8 : platform::win::Encoding::Gbk)) {
        bytes = std::move(*all);
    } else {
        // Characters the code page cannot hold become '?', as the original's conversion does.
        for (wchar_t c : w) {
            auto one = platform::win::encode(std::wstring_view(&c, 1), platform::win::Encoding::Gbk);
            bytes += one ? *one : std::string("?");
        }
    }
    // No byte-order mark is written, so a file opened only for writing is written as GBK.
    CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
