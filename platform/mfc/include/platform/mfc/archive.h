#pragma once
// CArchive: reads and writes the original framework's serialization format, so that settings files
// written there open here and ours open there. Everything is little-endian.
//
//   value            bytes
//   BYTE/char/bool   1
//   WORD/short/wchar 2  (wchar_t travels as one UTF-16 unit)
//   int/LONG/DWORD   4
//   LONGLONG         8
//   float/double     4/8, IEEE 754
//   CString          FF FE FF, then the length in UTF-16 units: 1 byte when below 0xFF;
//                    FF + u16 when below 0xFFFE; FF FF FF + u32 otherwise; then UTF-16LE units.
//                    Loading also accepts the narrow form (same length prefix without FF FE FF,
//                    then that many bytes of GBK text).
//   count            u16; or FF FF + u32 when the count is 0xFFFF or more
//   object           u16 tag: 0 null; 0xFFFF new class (u16 schema, u16 name length, ASCII name)
//                    followed by the object's own fields; 0x8000|i a class seen before at index
//                    i followed by the fields; i < 0x7FFF an object stored before. Indexes above
//                    0x7FFE are written as 7F FF + u32 (with bit 31 set for a class).
//                    Classes and objects share one index sequence starting at 1.
//
// A truncated or malformed archive throws CArchiveException* naming the offset; nothing is read
// past the end of the underlying file.
#include "platform/mfc/cstring.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CFile;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    /// An archive over `file`, which must stay open while the archive lives. `buf_size` is the
    /// size of the transfer buffer; `buf` is accepted for compatibility and not used.
    CArchive(CFile* file, UINT mode, int buf_size = 4096, void* buf = nullptr);
    /// Flushes a storing archive (unless bNoFlushOnDelete). A failure at that point is shown with
    /// ReportError, since a destructor cannot throw; call Close() to handle it yourself.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (mode_ & load) != 0; }
    BOOL IsStoring() const { return (mode_ & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    /// TRUE when the transfer buffer holds no unread bytes.
    BOOL IsBufferEmpty() const { return cur_ == lim_; }
    CFile* GetFile() const { return file_; }

    /// The schema of the object being loaded, once: later calls give (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { object_schema_ = schema; }

    /// Reads up to `count` bytes; fewer at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    /// Flushes and detaches from the file (the file stays open).
    void Close();
    /// Detaches without flushing or throwing.
    void Abort();

    void WriteObject(const CObject* object);
    /// Reads an object (a new one created by its class, or one read before) and checks that it
    /// is of class `requested` when that is given.
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* cls);
    CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr, DWORD* object_tag = nullptr);
    /// Writes or reads a class reference, and sets the object schema when loading.
    void SerializeClass(const CRuntimeClass* cls);
    /// Registers an object as stored or loaded without writing it, so later references to it are
    /// back-references.
    void MapObject(const CObject* object);
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(char v) { return *this << static_cast<BYTE>(v); }
    CArchive& operator<<(bool v) { return *this << static_cast<BYTE>(v ? 1 : 0); }
    CArchive& operator<<(WORD v);
    CArchive& operator<<(short v) { return *this << static_cast<WORD>(v); }
    CArchive& operator<<(wchar_t v) { return *this << static_cast<WORD>(v); }
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(int v) { return *this << static_cast<DWORD>(v); }
    CArchive& operator<<(ULONGLONG v);
    CArchive& operator<<(LONGLONG v) { return *this << static_cast<ULONGLONG>(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const wchar_t* s) { return *this << CString(s); }
    /// Narrow text (GBK) is stored as the wide string it stands for.
    CArchive& operator<<(const char* s) { return *this << CString(s); }
    /// Other pointers would silently turn into a bool: refuse them at compile time.
    CArchive& operator<<(const void*) = delete;
    CArchive& operator<<(const CObject* object) {
        WriteObject(object);
        return *this;
    }

    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(wchar_t& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(ULONGLONG& v);
    CArchive& operator>>(LONGLONG& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CObject*& object) {
        object = ReadObject(nullptr);
        return *this;
    }
    CArchive& operator>>(const CObject*& object) {
        object = ReadObject(nullptr);
        return *this;
    }

    CString m_strFileName;  // named in error messages

    // Tags of the object format (see the file comment).
    static constexpr WORD wNullTag = 0;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr DWORD dwBigClassTag = 0x80000000u;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFE;
    static constexpr size_t kMaxClassNameLength = 64;  // longer names mark a damaged archive

private:
    struct Loaded {
        CObject* object = nullptr;
        CRuntimeClass* cls = nullptr;  // set for class entries
        UINT schema = 0;               // schema read with a class entry
    };

    static constexpr ULONGLONG kHere = ~ULONGLONG(0);
    /// Throws CArchiveException* whose detail names the offset (`at`, or the current one).
    [[noreturn]] void fail(int cause, const CString& detail, ULONGLONG at = kHere) const;
    void need_loading() const;
    void need_storing() const;
    /// Reads exactly `count` bytes or throws endOfFile.
    void read_exact(void* buffer, size_t count, const wchar_t* what);
    void fill();
    void write_index_tag(DWORD index, bool is_class);
    DWORD next_index();
    ULONGLONG offset() const { return base_ + cur_; }
    ULONGLONG read_string_length(bool& wide);

    CFile* file_;
    UINT mode_;
    std::vector<BYTE> buf_;
    size_t cur_ = 0;  // next byte to read or write in buf_
    size_t lim_ = 0;  // end of valid data when loading
    ULONGLONG base_ = 0;  // archive offset of buf_[0]
    UINT object_schema_ = static_cast<UINT>(-1);
    DWORD map_count_ = 1;
    std::unordered_map<const void*, DWORD> stored_;  // objects and classes written so far
    std::vector<Loaded> loaded_;                     // index -> object or class read so far
};
