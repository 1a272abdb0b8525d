// The serialization format of CArchive; the layout is described in archive.h.
#include "platform/mfc/archive.h"

#include "platform/mfc/file.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t kStringChunk = 64 * 1024;  // strings are read in steps, so a lying length cannot
                                            // make us allocate more than the archive holds

template <class T>
T from_le(const BYTE* p) {
    // Copying through memcpy, rather than reading through a cast pointer, allows any alignment in
    // the byte buffer; the static_assert further down is what makes the native result the file's
    // little-endian value.
    T v{};
    std::memcpy(&v, p, sizeof v);  // the machine is little-endian, like the format
    return v;
}

// UTF-16LE to wide text; unpaired surrogates become U+FFFD. Done here rather than through iconv:
// archives hold many short strings.
std::wstring from_utf16le(const std::string& raw) {
    std::wstring out;
    // Each UTF-16 unit gives at most one wide character, so half the byte count is an upper bound.
    out.reserve(raw.size() / 2);
    auto unit = [&](size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(raw[2 * i])) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(raw[2 * i + 1])) << 8);
    };
    // An odd trailing byte has no partner and is dropped.
    size_t n = raw.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        std::uint32_t u = unit(i);
        // A high surrogate followed by a low one is one character: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            // Reached for a low surrogate with no high one before it, or a high surrogate not
            // followed by a low one.
            out.push_back(L'\xFFFD');
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// Wide text to UTF-16LE; characters that are not Unicode scalar values become U+FFFD.
std::string to_utf16le(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    // Low byte first, as the format is little-endian.
    auto put = [&](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (wchar_t ch : text) {
        auto c = static_cast<std::uint32_t>(ch);
        // The reverse of the pairing in from_utf16le: 0x1F600 becomes 0xF600, then D800 + 0x3D =
        // D83D and DC00 + 0x200 = DE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "the archive format is little-endian");

CArchive::CArchive(CFile* file, UINT mode, int buf_size, void*) : file_(file), mode_(mode) {
    if (!file) AfxThrowInvalidArgException();
    // The buffer is never smaller than 128 bytes, whatever the caller asks for.
    buf_.resize(static_cast<size_t>(std::max(buf_size, 128)));
    m_strFileName = file->GetFilePath();
    // Object references are indices into loaded_, so index 0 resolving to a null object is what
    // lets a stored null pointer read back as nullptr.
    loaded_.push_back({});  // index 0 is the null object
    // base_ counts the bytes already moved out of the buffer (see fill and Flush); a storing
    // archive starts that count at zero.
    if (IsStoring()) base_ = 0;
}

CArchive::~CArchive() {
    // With bNoFlushOnDelete, whatever is still buffered is not written when the archive is
    // destroyed.
    if (file_ && !(mode_ & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            // A destructor cannot throw: show the failure rather than let it pass for success.
            e->ReportError();
            e->Delete();
        }
    }
}

// kHere means the current position. The exception is thrown by pointer, so whoever catches it must
// Delete it.
void CArchive::fail(int cause, const CString& detail, ULONGLONG at) const {
    CString d;
    d.Format(L"offset %llu: %s", static_cast<unsigned long long>(at == kHere ? offset() : at), detail.GetString());
    throw new CArchiveException(cause, m_strFileName, d);
}

void CArchive::need_loading() const {
    // file_ is null after Close or Abort, so any read or write after them lands here.
    if (!file_) fail(CArchiveException::genericException, L"the archive is closed");
    if (IsStoring()) fail(CArchiveException::writeOnly, L"read from an archive opened for storing");
}

void CArchive::need_storing() const {
    if (!file_) fail(CArchiveException::genericException, L"the archive is closed");
    if (IsLoading()) fail(CArchiveException::readOnly, L"write to an archive opened for loading");
}

UINT CArchive::GetObjectSchema() {
    UINT s = object_schema_;
    // The schema can be read only once: the next call gets (UINT)-1 until ReadObject or
    // SerializeClass sets it again.
    object_schema_ = static_cast<UINT>(-1);
    return s;
}

void CArchive::fill() {
    // Keep unread bytes, then top up from the file.
    size_t left = lim_ - cur_;
    // The source and destination can overlap, hence memmove. With a 128-byte buffer, cur_ 120 and
    // lim_ 128, the 8 unread bytes move to the front, base_ grows by 120 and up to 120 new bytes
    // are read in.
    std::memmove(buf_.data(), buf_.data() + cur_, left);
    base_ += cur_;
    cur_ = 0;
    lim_ = left;
    lim_ += file_->Read(buf_.data() + lim_, static_cast<UINT>(buf_.size() - lim_));
}

// A short count at the end of the file is returned rather than thrown; read_exact is the variant
// that treats a shortfall as an error.
UINT CArchive::Read(void* buffer, UINT count) {
    need_loading();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (cur_ == lim_) {
            fill();
            // fill found nothing more in the file.
            if (cur_ == lim_) break;
        }
        size_t n = std::min<size_t>(count - done, lim_ - cur_);
        std::memcpy(out + done, buf_.data() + cur_, n);
        cur_ += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::read_exact(void* buffer, size_t count, const wchar_t* what) {
    // The offset is taken before reading, so the message names where the value starts, not where
    // the data ran out.
    ULONGLONG at = offset();
    UINT got = Read(buffer, static_cast<UINT>(count));
    if (got != count) {
        CString d;
        d.Format(L"offset %llu: %s needs %zu bytes, the archive ends after %u", static_cast<unsigned long long>(at), what, count, got);
        throw new CArchiveException(CArchiveException::endOfFile, m_strFileName, d);
    }
}

void CArchive::Write(const void* buffer, UINT count) {
    need_storing();
    const auto* in = static_cast<const BYTE*>(buffer);
    while (count > 0) {
        // The buffer is written out only once it is full, so small values are collected before
        // reaching the file.
        if (cur_ == buf_.size()) Flush();
        size_t n = std::min<size_t>(count, buf_.size() - cur_);
        std::memcpy(buf_.data() + cur_, in, n);
        cur_ += n;
        in += n;
        count -= static_cast<UINT>(n);
    }
}

void CArchive::Flush() {
    if (!file_) return;
    if (IsStoring()) {
        // When storing, lim_ is unused; cur_ alone is the count of bytes waiting to be written.
        if (cur_ > 0) file_->Write(buf_.data(), static_cast<UINT>(cur_));
        base_ += cur_;
        cur_ = 0;
    } else if (cur_ != lim_) {
        // Give unread bytes back to the file, so that it is positioned after what was read.
        file_->Seek(-static_cast<LONGLONG>(lim_ - cur_), CFile::current);
        base_ += cur_;
        // Both positions are zero, so the next Read calls fill and reads from the file's new
        // position.
        lim_ = cur_ = 0;
    }
}

void CArchive::Close() {
    if (!file_) return;
    Flush();
    // Only the link to the CFile is dropped; the file itself stays open and belongs to the caller.
    file_ = nullptr;
}

// Unlike Close there is no Flush, so bytes buffered for storing are lost.
void CArchive::Abort() { file_ = nullptr; }

// ---- primitive values ---------------------------------------------------------------------------

CArchive& CArchive::operator<<(BYTE v) {
    // The value's native bytes are written as they are, which is little-endian by the
    // static_assert above.
    Write(&v, 1);
    return *this;
}
CArchive& CArchive::operator<<(WORD v) {
    Write(&v, 2);
    return *this;
}
CArchive& CArchive::operator<<(DWORD v) {
    Write(&v, 4);
    return *this;
}
CArchive& CArchive::operator<<(ULONGLONG v) {
    Write(&v, 8);
    return *this;
}
CArchive& CArchive::operator<<(float v) {
    Write(&v, 4);
    return *this;
}
CArchive& CArchive::operator<<(double v) {
    Write(&v, 8);
    return *this;
}

// Each reader goes through read_exact, so a truncated archive throws endOfFile instead of leaving
// the value half set.
#define SUITE_READ_VALUE(T, what)      \
    CArchive& CArchive::operator>>(T& v) { \
        BYTE b[sizeof(T)];             \
        read_exact(b, sizeof b, what); \
        v = from_le<T>(b);             \
        return *this;                  \
    }
SUITE_READ_VALUE(BYTE, L"a byte")
SUITE_READ_VALUE(char, L"a byte")
SUITE_READ_VALUE(WORD, L"a 16-bit value")
SUITE_READ_VALUE(short, L"a 16-bit value")
SUITE_READ_VALUE(DWORD, L"a 32-bit value")
SUITE_READ_VALUE(int, L"a 32-bit value")
SUITE_READ_VALUE(ULONGLONG, L"a 64-bit value")
SUITE_READ_VALUE(LONGLONG, L"a 64-bit value")
SUITE_READ_VALUE(float, L"a float")
SUITE_READ_VALUE(double, L"a double")
#undef SUITE_READ_VALUE

CArchive& CArchive::operator>>(bool& v) {
    BYTE b;
    *this >> b;
    // Any nonzero byte reads as true.
    v = b != 0;
    return *this;
}
CArchive& CArchive::operator>>(wchar_t& v) {
    WORD w;
    *this >> w;
    // A single 16-bit unit: a surrogate pair read this way yields two separate characters.
    v = static_cast<wchar_t>(w);
    return *this;
}

// ---- strings ------------------------------------------------------------------------------------

CArchive& CArchive::operator<<(const CString& s) {
    std::string units = to_utf16le(s.view());
    // The length is counted in UTF-16 units, so a character above U+FFFF counts as 2.
    ULONGLONG length = units.size() / 2;
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else if (length < 0xFFFFFFFFu) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFFu) << length;
    }
    Write(units.data(), static_cast<UINT>(units.size()));
    return *this;
}

// Without the FF FE FF marker the length counts bytes of narrow text. "05" gives 5 narrow bytes,
// and "FF FE FF 05" gives 5 wide units. A value equal to a prefix's escape moves up to the next,
// wider prefix.
ULONGLONG CArchive::read_string_length(bool& wide) {
    wide = false;
    BYTE b;
    *this >> b;
    if (b < 0xFF) return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE) {
        wide = true;
        *this >> b;
        if (b < 0xFF) return b;
        *this >> w;
    }
    if (w < 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d < 0xFFFFFFFFu) return d;
    ULONGLONG q;
    *this >> q;
    return q;
}

CArchive& CArchive::operator>>(CString& s) {
    bool wide = false;
    ULONGLONG start = offset();
    ULONGLONG length = read_string_length(wide);
    // A wide length counts units, so the byte count is twice the length.
    ULONGLONG bytes = wide ? length * 2 : length;
    // The bound keeps length * 2 inside 64 bits; narrow lengths are not multiplied.
    if (wide && length > (ULONGLONG(1) << 62)) fail(CArchiveException::badIndex, L"string length out of range");
    std::string raw;
    // The text is read in steps of at most kStringChunk, so a claimed length of a gigabyte in a
    // short file fails after at most one step.
    while (raw.size() < bytes) {
        size_t step = static_cast<size_t>(std::min<ULONGLONG>(bytes - raw.size(), kStringChunk));
        size_t old = raw.size();
        raw.resize(old + step);
        UINT got = Read(raw.data() + old, static_cast<UINT>(step));
        if (got != step) {
            CString d;
            d.Format(L"offset %llu: a string of %llu %s, the archive ends after %llu bytes of it",
                     static_cast<unsigned long long>(start), static_cast<unsigned long long>(length),
                     wide ? L"UTF-16 units" : L"bytes", static_cast<unsigned long long>(old + got));
            throw new CArchiveException(CArchiveException::endOfFile, m_strFileName, d);
        }
    }
    // Narrow strings are taken as GBK, and bytes that do not decode are replaced rather than
    // rejected.
    s = CString(wide ? from_utf16le(raw) : platform::win::decode_lossy(raw, platform::win::Encoding::Gbk));
    return *this;
}

// ---- counts -------------------------------------------------------------------------------------

void CArchive::WriteCount(DWORD_PTR count) {
    // The comparisons are strict, so 0xFFFF itself is written as FFFF plus a DWORD. 70000 becomes
    // the WORD FFFF followed by the DWORD 70000.
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else if (count < 0xFFFFFFFFu) {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFFu) << static_cast<ULONGLONG>(count);
    }
}

DWORD_PTR CArchive::ReadCount() {
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d != 0xFFFFFFFFu) return d;
    ULONGLONG q;
    *this >> q;
    return static_cast<DWORD_PTR>(q);
}

// ---- objects and classes ------------------------------------------------------------------------

DWORD CArchive::next_index() {
    // Classes and objects share one numbering, taken in the same order when storing and loading,
    // which is how a later tag can refer back to either.
    if (map_count_ > nMaxMapCount) fail(CArchiveException::badIndex, L"too many objects in one archive");
    return map_count_++;
}

void CArchive::write_index_tag(DWORD index, bool is_class) {
    // A small index fits in one WORD, with wClassTag marking a class. A larger one is written as
    // wBigObjectTag and a DWORD, with dwBigClassTag marking a class.
    if (index < wBigObjectTag) {
        *this << static_cast<WORD>(is_class ? (wClassTag | index) : index);
    } else {
        *this << wBigObjectTag << static_cast<DWORD>(is_class ? (dwBigClassTag | index) : index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    need_storing();
    if (!cls) AfxThrowInvalidArgException();
    if (!cls->IsSerializable()) {
        CString d;
        d.Format(L"class %hs is not serializable", cls->m_lpszClassName);
        fail(CArchiveException::badClass, d);
    }
    // stored_ holds classes and objects alike. A class seen before is written as a back reference
    // to its index.
    auto it = stored_.find(cls);
    if (it != stored_.end()) {
        write_index_tag(it->second, /*is_class=*/true);
        return;
    }
    size_t name_length = std::strlen(cls->m_lpszClassName);
    *this << wNewClassTag << static_cast<WORD>(cls->m_wSchema & ~VERSIONABLE_SCHEMA) << static_cast<WORD>(name_length);
    Write(cls->m_lpszClassName, static_cast<UINT>(name_length));
    stored_[cls] = next_index();
}

void CArchive::WriteObject(const CObject* object) {
    need_storing();
    if (!object) {
        *this << wNullTag;
        return;
    }
    auto it = stored_.find(object);
    if (it != stored_.end()) {
        write_index_tag(it->second, /*is_class=*/false);
        return;
    }
    // The class is written, and given its index, before the object gets its own.
    WriteClass(object->GetRuntimeClass());
    // The index is registered before Serialize, so an object that refers back to this one, even
    // through a cycle, is written as a reference instead of recursing.
    stored_[object] = next_index();
    const_cast<CObject*>(object)->Serialize(*this);
}

// Gives an object an index without writing it, so later references to it become back references.
// On loading it takes the same slot, marked as an object by its null class.
void CArchive::MapObject(const CObject* object) {
    if (IsStoring()) {
        if (object && !stored_.count(object)) stored_[object] = next_index();
    } else {
        next_index();
        loaded_.push_back({const_cast<CObject*>(object), nullptr, 0});
    }
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* object_tag) {
    need_loading();
    ULONGLONG at = offset();
    WORD tag;
    *this >> tag;
    DWORD ob_tag;
    if (tag == wBigObjectTag) {
        *this >> ob_tag;
    } else {
        // The class bit of a short tag moves sixteen places up; the tag's other bits are the
        // index.
        ob_tag = (static_cast<DWORD>(tag & wClassTag) << 16) | (tag & ~wClassTag);
    }
    CRuntimeClass* cls = nullptr;
    UINT read_schema = 0;
    if (tag == wNewClassTag) {
        WORD file_schema, name_length;
        *this >> file_schema >> name_length;
        // The length is checked before reading into the fixed buffer, leaving at least one zero
        // byte after the name as its terminator.
        if (name_length == 0 || name_length >= kMaxClassNameLength) {
            CString d;
            d.Format(L"class name of %u bytes", static_cast<unsigned>(name_length));
            fail(CArchiveException::badClass, d, at);
        }
        char name[kMaxClassNameLength + 1] = {};
        read_exact(name, name_length, L"a class name");
        cls = CRuntimeClass::FromName(name);
        if (!cls) {
            CString d;
            d.Format(L"unknown class \"%hs\"", name);
            fail(CArchiveException::badClass, d, at);
        }
        // A class marked VERSIONABLE_SCHEMA accepts any stored schema; any other class must match
        // it exactly.
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != file_schema && !(cls->m_wSchema & VERSIONABLE_SCHEMA)) {
            CString d;
            d.Format(L"class %hs has schema %u, this program reads schema %u", name, static_cast<unsigned>(file_schema),
                     static_cast<unsigned>(cls->m_wSchema));
            fail(CArchiveException::badSchema, d);
        }
        read_schema = file_schema;
        // A new class takes an index, like WriteClass, so loaded_ positions match the indices used
        // when storing.
        next_index();
        loaded_.push_back({nullptr, cls, read_schema});
    } else {
        DWORD index = ob_tag & ~dwBigClassTag;
        if ((ob_tag & dwBigClassTag) == 0) {
            if (object_tag) *object_tag = ob_tag;
            // An index of 0 is the null entry placed by the constructor.
            return nullptr;  // a reference to an object, not a class
        }
        // The index must name an entry that holds a class; index 0 and object entries are refused.
        if (index == 0 || index >= loaded_.size() || !loaded_[index].cls) {
            CString d;
            d.Format(L"tag %04X refers to class index %u, which is not a class read so far", static_cast<unsigned>(tag), index);
            fail(CArchiveException::badIndex, d, at);
        }
        cls = loaded_[index].cls;
        read_schema = loaded_[index].schema;
    }
    // The check applies both to a newly read class and to a reference to one read earlier.
    if (requested && !cls->IsDerivedFrom(requested)) {
        CString d;
        d.Format(L"found an object of class %hs where %hs was expected", cls->m_lpszClassName, requested->m_lpszClassName);
        fail(CArchiveException::badClass, d);
    }
    if (schema) *schema = read_schema;
    // A zero object tag tells ReadObject that a class was read, not a reference.
    if (object_tag) *object_tag = 0;
    return cls;
}

void CArchive::SerializeClass(const CRuntimeClass* cls) {
    if (IsStoring()) {
        WriteClass(cls);
    } else {
        UINT schema = 0;
        ReadClass(cls, &schema);
        // Kept for GetObjectSchema, as ReadObject does for objects it creates.
        object_schema_ = schema;
    }
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    need_loading();
    UINT schema = 0;
    DWORD ob_tag = 0;
    CRuntimeClass* cls = ReadClass(requested, &schema, &ob_tag);
    if (!cls) {
        // A reference must point to an entry read so far that holds an object, not a class.
        if (ob_tag >= loaded_.size() || loaded_[ob_tag].cls) {
            CString d;
            d.Format(L"object index %u was not read so far", ob_tag);
            fail(CArchiveException::badIndex, d, offset() - 2);
        }
        CObject* object = loaded_[ob_tag].object;
        if (object && requested && !object->IsKindOf(requested)) {
            CString d;
            d.Format(L"object index %u is a %hs where %hs was expected", ob_tag, object->GetRuntimeClass()->m_lpszClassName,
                     requested->m_lpszClassName);
            fail(CArchiveException::badClass, d);
        }
        return object;
    }
    // The unique_ptr frees the new object if a later step throws.
    std::unique_ptr<CObject> object(cls->CreateObject());
    if (!object) {
        CString d;
        d.Format(L"class %hs cannot be created", cls->m_lpszClassName);
        fail(CArchiveException::badClass, d);
    }
    // The index is taken before Serialize, so members that refer back to this object resolve to
    // it.
    DWORD index = next_index();
    loaded_.push_back({object.get(), nullptr, 0});
    // Serialize may call ReadObject for members, and each call sets object_schema_, so the outer
    // value is saved and restored around it.
    UINT saved_schema = object_schema_;
    object_schema_ = schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        // The half-read object is nobody's yet: forget it and free it.
        loaded_[index].object = nullptr;
        object_schema_ = saved_schema;
        throw;
    }
    object_schema_ = saved_schema;
    // The caller owns the object from here on; loaded_ keeps only a non-owning pointer for back
    // references.
    return object.release();
}
