#pragma once
// Filers: objects write and read their fields through them. The DWG-style filer is a byte stream
// of typed values (used to copy objects and by plug-ins' own fields); the DXF filer is a stream of
// group-coded tags with subclass markers, as in a DXF file.
#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace AcDb {
enum FilerType { kFileFiler = 0, kCopyFiler = 1, kUndoFiler = 2, kBagFiler = 3, kIdXlateFiler = 4,
                 kPageFiler = 5, kDeepCloneFiler = 6, kIdFiler = 7, kPurgeFiler = 8, kWblockCloneFiler = 9 };
enum DwgDataType { kDwgNull = 0, kDwgReal, kDwgInt32, kDwgInt16, kDwgInt8, kDwgText, kDwgBChunk,
                   kDwgHandle, kDwgHardOwnershipId, kDwgSoftOwnershipId, kDwgHardPointerId,
                   kDwgSoftPointerId, kDwg3Real, kDwgInt64 };
}  // namespace AcDb

/// Byte-stream filer. Values are stored little-endian with a one-byte kind tag, so a read of the
/// wrong kind or past the end sets the filer status to eFilerError instead of reading garbage.
class AcDbDwgFiler {
public:
    explicit AcDbDwgFiler(AcDb::FilerType type = AcDb::kCopyFiler, AcDbDatabase* db = nullptr)
        : type_(type), db_(db) {}
    virtual ~AcDbDwgFiler() = default;

    Acad::ErrorStatus filerStatus() const { return status_; }
    AcDb::FilerType filerType() const { return type_; }
    void setFilerStatus(Acad::ErrorStatus es) { status_ = es; }
    void resetFilerStatus() { status_ = Acad::eOk; }
    AcDbDatabase* database() const { return db_; }

    Acad::ErrorStatus writeInt8(std::int8_t v);
    Acad::ErrorStatus writeUInt8(std::uint8_t v);
    Acad::ErrorStatus writeBool(bool v);
    Acad::ErrorStatus writeInt16(std::int16_t v);
    Acad::ErrorStatus writeUInt16(std::uint16_t v);
    Acad::ErrorStatus writeInt32(std::int32_t v);
    Acad::ErrorStatus writeUInt32(std::uint32_t v);
    Acad::ErrorStatus writeInt64(std::int64_t v);
    Acad::ErrorStatus writeDouble(double v);
    Acad::ErrorStatus writeString(const ACHAR* s);   // null writes an empty string
    Acad::ErrorStatus writeString(const std::wstring& s) { return writeString(s.c_str()); }
    Acad::ErrorStatus writeBytes(const void* p, std::uint32_t n);
    Acad::ErrorStatus writePoint2d(const AcGePoint2d& p);
    Acad::ErrorStatus writePoint3d(const AcGePoint3d& p);
    Acad::ErrorStatus writeVector3d(const AcGeVector3d& v);
    Acad::ErrorStatus writeHardOwnershipId(const AcDbObjectId& id);
    Acad::ErrorStatus writeSoftOwnershipId(const AcDbObjectId& id);
    Acad::ErrorStatus writeHardPointerId(const AcDbObjectId& id);
    Acad::ErrorStatus writeSoftPointerId(const AcDbObjectId& id);
    Acad::ErrorStatus writeAcDbHandle(const AcDbHandle& h);

    Acad::ErrorStatus readInt8(std::int8_t* v);
    Acad::ErrorStatus readUInt8(std::uint8_t* v);
    Acad::ErrorStatus readBool(bool* v);
    Acad::ErrorStatus readInt16(std::int16_t* v);
    Acad::ErrorStatus readUInt16(std::uint16_t* v);
    Acad::ErrorStatus readInt32(std::int32_t* v);
    Acad::ErrorStatus readUInt32(std::uint32_t* v);
    Acad::ErrorStatus readInt64(std::int64_t* v);
    Acad::ErrorStatus readDouble(double* v);
    /// Allocating read: *s receives a heap string the caller frees with acutDelBuffer / acdbFree.
    Acad::ErrorStatus readString(ACHAR** s);
    Acad::ErrorStatus readString(std::wstring& s);
    Acad::ErrorStatus readBytes(void* p, std::uint32_t n);
    Acad::ErrorStatus readPoint2d(AcGePoint2d* p);
    Acad::ErrorStatus readPoint3d(AcGePoint3d* p);
    Acad::ErrorStatus readVector3d(AcGeVector3d* v);
    Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id);
    Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id);
    Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id);
    Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id);
    Acad::ErrorStatus readAcDbHandle(AcDbHandle* h);

    /// Moves the read position back to the start.
    void seek_start() { pos_ = 0; status_ = Acad::eOk; }
    const std::vector<unsigned char>& bytes() const { return buf_; }
    void set_bytes(std::vector<unsigned char> b) { buf_ = std::move(b); pos_ = 0; status_ = Acad::eOk; }

private:
    Acad::ErrorStatus put(unsigned char kind, const void* p, size_t n);
    Acad::ErrorStatus get(unsigned char kind, void* p, size_t n);
    AcDb::FilerType type_;
    AcDbDatabase* db_;
    Acad::ErrorStatus status_ = Acad::eOk;
    std::vector<unsigned char> buf_;
    size_t pos_ = 0;
};

/// One DXF tag: group code and value text (UTF-8), with the file line where it was read (0 when
/// made in memory).
struct DxfTag {
    int code = 0;
    std::string value;
    std::int64_t line = 0;
};

/// Tag-stream filer over the tags of one object. Points are written as the three tags x (code),
/// y (code+10), z (code+20) and read back as one value. Reading: readResBuf/readItem return the
/// next tag (a point gathers its y and z tags), eEndOfFile at the end of the object.
class AcDbDxfFiler {
public:
    AcDbDxfFiler(AcDbDatabase* db = nullptr) : db_(db) {}
    virtual ~AcDbDxfFiler() = default;

    Acad::ErrorStatus filerStatus() const { return status_; }
    void setError(Acad::ErrorStatus es, const ACHAR* message = nullptr, ...);
    const std::wstring& errorMessage() const { return message_; }
    AcDbDatabase* database() const { return db_; }
    /// Decimal places used for reals: -1 = shortest exact form.
    int precision() const { return precision_; }
    void setPrecision(int p) { precision_ = p; }

    Acad::ErrorStatus writeItem(int code, const ACHAR* s) { return writeString(code, s); }
    Acad::ErrorStatus writeString(int code, const ACHAR* s);
    Acad::ErrorStatus writeString(int code, const std::wstring& s) { return writeString(code, s.c_str()); }
    Acad::ErrorStatus writeUtf8(int code, const std::string& s);
    Acad::ErrorStatus writeBool(int code, bool v) { return writeInt16(code, v ? 1 : 0); }
    Acad::ErrorStatus writeInt8(int code, std::int8_t v) { return writeInt16(code, v); }
    Acad::ErrorStatus writeUInt8(int code, std::uint8_t v) { return writeInt16(code, v); }
    Acad::ErrorStatus writeInt16(int code, std::int16_t v);
    Acad::ErrorStatus writeUInt16(int code, std::uint16_t v) { return writeInt32(code, v); }
    Acad::ErrorStatus writeInt32(int code, std::int32_t v);
    Acad::ErrorStatus writeUInt32(int code, std::uint32_t v);
    Acad::ErrorStatus writeInt64(int code, std::int64_t v);
    Acad::ErrorStatus writeDouble(int code, double v, int prec = -1);
    Acad::ErrorStatus writePoint2d(int code, const AcGePoint2d& p, int prec = -1);
    Acad::ErrorStatus writePoint3d(int code, const AcGePoint3d& p, int prec = -1);
    Acad::ErrorStatus writeVector3d(int code, const AcGeVector3d& v, int prec = -1);
    Acad::ErrorStatus writeObjectId(int code, const AcDbObjectId& id);
    Acad::ErrorStatus writeHandle(int code, const AcDbHandle& h);
    Acad::ErrorStatus writeResBuf(const resbuf& rb);
    Acad::ErrorStatus writeTag(const DxfTag& t);

    /// Stores only the tags whose code is in `codes` (sorted; it must outlive the writing), for
    /// readers that need a few groups of an object: the other writes are counted but neither
    /// formatted nor stored. A stored tag's `line` is then its place among all the tags written
    /// (0, 1, ...), which tells whether two stored tags were written one right after the other.
    void host_keep_only(std::span<const int> codes) { keep_ = codes; keeping_ = true; }
    /// With host_keep_only: whether a tag left out would not read back as a group of its code (a
    /// text in a number group, a code of no known kind), where readResBuf would stop.
    bool host_left_out_unreadable() const { return left_out_unreadable_; }

    /// Reads the next item; strings are allocated into rb->resval.rstring (free with acutRelRb
    /// semantics: the caller owns them). 330-369 ids come back as enames of this database.
    Acad::ErrorStatus readResBuf(resbuf* rb);
    Acad::ErrorStatus readItem(resbuf* rb) { return readResBuf(rb); }
    /// Steps back over the item read last.
    Acad::ErrorStatus pushBackItem();
    /// When the next tag is (100, name), consumes it and answers true. A tag stream without any
    /// subclass markers (DXF R12) is at every subclass.
    bool atSubclassData(const ACHAR* name);
    bool atEOF() const { return pos_ >= tags_.size(); }
    bool atEndOfObject() const { return atEOF(); }
    bool atExtendedData() const { return !atEOF() && tags_[pos_].code >= 1000; }

    // Our own tag access, used by the host's objects.
    const DxfTag* peek() const { return atEOF() ? nullptr : &tags_[pos_]; }
    const DxfTag* next_tag() { if (atEOF()) return nullptr; last_ = pos_; return &tags_[pos_++]; }
    size_t position() const { return pos_; }
    void set_position(size_t p) { pos_ = p < tags_.size() ? p : tags_.size(); }
    std::vector<DxfTag>& tags() { return tags_; }
    const std::vector<DxfTag>& tags() const { return tags_; }
    void set_tags(std::vector<DxfTag> t, bool hasSubclassMarkers) {
        tags_ = std::move(t); pos_ = 0; markers_ = hasSubclassMarkers; status_ = Acad::eOk;
    }
    /// Resolves a handle text to an id of this filer's database (made on demand), null for "0".
    AcDbObjectId id_from_handle(const std::string& hex) const;
    /// Whether a real that is not finite was refused (DXF has no text for infinity or NaN):
    /// writeDouble then sets eInvalidInput naming the group and writes nothing.
    bool host_refused_non_finite() const { return refused_non_finite_; }

private:
    /// False when a tag of `code` is left out (it is counted); true when it is stored.
    bool stores(int code);
    /// The `line` of the next stored tag: its place when only some codes are kept, else 0.
    std::int64_t place() { return keeping_ ? written_++ : 0; }

    AcDbDatabase* db_;
    Acad::ErrorStatus status_ = Acad::eOk;
    std::wstring message_;
    int precision_ = -1;
    std::vector<DxfTag> tags_;
    std::span<const int> keep_;
    bool keeping_ = false;
    std::int64_t written_ = 0;
    size_t pos_ = 0, last_ = 0;
    bool markers_ = true;
    bool refused_non_finite_ = false;
    bool left_out_unreadable_ = false;
};

/// Number text helpers shared by the DXF code: shortest exact form of a double ("1.5", "0.0").
std::string host_format_double(double v);
/// Parses a whole tag value as a number; false when it is not one (leading/trailing blanks allowed).
bool host_parse_double(const std::string& s, double& out);
bool host_parse_int(const std::string& s, std::int64_t& out);
