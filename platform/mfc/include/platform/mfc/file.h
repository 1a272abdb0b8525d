#pragma once
// CFile and its kin over POSIX files: binary files (CFile), growable memory files (CMemFile) and
// line-oriented text files (CStdioFile). Failures throw CFileException* as the original does; Open
// instead returns FALSE and fills the caller's exception object.
//
// Sharing flags are accepted and ignored: POSIX has no mandatory share modes, and the files these
// classes open are private to the user.
#include "platform/mfc/cstring.h"
#include "platform/mfc/date_time.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"

#include <cstdio>
#include <vector>

struct CFileStatus {
    CTime m_ctime;       // time of the last status change
    CTime m_mtime;       // time of the last modification
    CTime m_atime;       // time of the last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // CFile::Attribute bits
    wchar_t m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    /// Opens or throws CFileException*.
    CFile(LPCTSTR file_name, UINT open_flags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    /// Opens `file_name`; on failure returns FALSE and, when `error` is given, sets its cause,
    /// errno and file name. modeCreate truncates unless modeNoTruncate is added.
    virtual BOOL Open(LPCTSTR file_name, UINT open_flags, CFileException* error = nullptr);
    /// Reads up to `count` bytes; returns the number read (0 at the end).
    virtual UINT Read(void* buffer, UINT count);
    /// Writes all `count` bytes or throws (diskFull, accessDenied...).
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual void SetLength(ULONGLONG new_length);
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    /// Closes the file; throws when closing reports an error.
    virtual void Close();
    /// Closes without throwing.
    virtual void Abort();
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const { return m_strFileName; }
    BOOL GetStatus(CFileStatus& status) const;
    BOOL IsOpen() const { return m_hFile != hFileNull; }

    static BOOL GetStatus(LPCTSTR file_name, CFileStatus& status);
    /// Both throw CFileException* on failure.
    static void Remove(LPCTSTR file_name);
    static void Rename(LPCTSTR old_name, LPCTSTR new_name);

    int m_hFile = hFileNull;  // POSIX descriptor
    CString m_strFileName;

protected:
    [[noreturn]] void throw_errno(int err) const;
};

namespace platform::mfc {

/// A CFile for replacing a user's file safely: it writes a temporary file beside the target, and
/// Close() renames it over the target only once everything is written and flushed. Abort(), a
/// failed Close() or destruction without Close() remove the temporary file and leave the target
/// as it was.
class ReplacingFile : public CFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() override;

    /// Opens the temporary file for writing; the target need not exist. Read-only flags are
    /// refused (FALSE, cause accessDenied).
    BOOL Open(LPCTSTR file_name, UINT open_flags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;
    CString GetFilePath() const override { return target_; }

private:
    CString target_;
    CString temp_;
};

}  // namespace platform::mfc

/// A file in memory that grows in steps of `grow_bytes`. Detach hands over the bytes.
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT grow_bytes = 1024);
    /// A memory file over a copy of `buffer`; writes past its end fail when grow_bytes is 0.
    CMemFile(const BYTE* buffer, UINT size, UINT grow_bytes = 0);

    BOOL Open(LPCTSTR, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void SetLength(ULONGLONG new_length) override;
    ULONGLONG GetLength() const override { return data_.size(); }
    ULONGLONG GetPosition() const override { return pos_; }
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    /// Replaces the contents with a copy of `buffer`.
    void Attach(const BYTE* buffer, UINT size, UINT grow_bytes = 0);
    /// The contents; the file is left empty.
    std::vector<BYTE> Detach();
    /// Our own accessor: the current contents.
    const std::vector<BYTE>& data() const { return data_; }

private:
    std::vector<BYTE> data_;
    size_t pos_ = 0;
    UINT grow_bytes_;
};

/// A text file read and written by lines. In text mode (the default unless typeBinary is given)
/// ReadString drops the "\r\n" or "\n" ending and WriteString turns "\n" into "\r\n", as text files
/// of the original do. Text is in the ANSI code page (GBK) unless the file starts with a UTF-16LE
/// or UTF-8 byte-order mark.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCTSTR file_name, UINT open_flags);

    BOOL Open(LPCTSTR file_name, UINT open_flags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void Close() override;
    void Abort() override;

    /// Reads the next line without its ending; FALSE at the end of the file.
    virtual BOOL ReadString(CString& line);
    /// Writes `text` (no line ending is added).
    virtual void WriteString(LPCTSTR text);

private:
    enum class TextEncoding { Ansi, Utf8, Utf16Le };
    bool read_byte(BYTE& b);
    std::vector<BYTE> in_;      // read-ahead buffer
    size_t in_pos_ = 0;
    bool text_mode_ = true;
    bool sniffed_ = false;
    TextEncoding encoding_ = TextEncoding::Ansi;
};
