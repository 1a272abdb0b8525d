// The DWG-style byte filer and the DXF tag filer, plus the number text helpers of the DXF code.
#include "platform/host/dbfiler.h"

#include "database_internal.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {
// Kind bytes for the DWG filer. Each stored value is preceded by one of these, and get compares it
// on read, so values must be read back in the same order and with the same kinds as they were
// written.
enum Kind : unsigned char { kI8 = 1, kU8, kBool, kI16, kU16, kI32, kU32, kI64, kDouble, kString, kBytes, kId, kHandle };

// A null text gives an empty string, so writing a null text stores a zero-length string rather
// than failing.
std::string utf8(const ACHAR* s) { return s ? platform::win::narrow(s) : std::string(); }

// Whether `text` reads back as a group of `code`, as readResBuf reads it.
bool readable_as(int code, const std::string& text) {
    // Each case repeats the check readResBuf makes for that kind. Binary text yields size/2 bytes,
    // and more than 32767 is refused, so 65536 hex digits (32768 bytes) fail. Real and Point parse
    // only the single value given. The integer kinds also accept integral reals through
    // host_parse_int. A None kind never reads.
    switch (host_value_kind(code)) {
    case HostValueKind::String:
    case HostValueKind::Ename: return true;
    case HostValueKind::Binary: return text.size() / 2 <= 32767;
    case HostValueKind::Real:
    case HostValueKind::Point: {
        double d = 0;
        return host_parse_double(text, d);
    }
    case HostValueKind::Short:
    case HostValueKind::Long:
    case HostValueKind::Int64: {
        std::int64_t v = 0;
        return host_parse_int(text, v);
    }
    case HostValueKind::None: break;
    }
    return false;
}

// Texts are read back as any kind reads them, and so are handles among names and binary data.
bool any_text_reads(int code) { return host_value_kind(code) == HostValueKind::String; }
bool any_handle_reads(int code) {
    const HostValueKind k = host_value_kind(code);
    return k == HostValueKind::String || k == HostValueKind::Ename || k == HostValueKind::Binary;
}
// Any text from host_format_double parses back as a finite double, so Real and Point groups can
// always read a left-out real. Groups of other kinds still go through readable_as.
bool any_real_reads(int code) {
    const HostValueKind k = host_value_kind(code);
    return k == HostValueKind::Real || k == HostValueKind::Point;
}

// A text as writeUtf8 stores it: a line break inside a value would split the tag, so DXF text
// stores it as "^J".
std::string one_line(const std::string& s) {
    // Text with no CR or LF is returned unchanged. Otherwise each LF becomes "^J" and each CR is
    // dropped, so "a\r\nb" is stored as "a^Jb".
    if (s.find_first_of("\r\n") == std::string::npos) return s;
    std::string clean;
    for (char c : s) {
        if (c == '\n') clean += "^J";
        else if (c != '\r') clean += c;
    }
    return clean;
}
}  // namespace

// to_chars gives the shortest text that reads back to the same double. ".0" is added only when
// there is no point or exponent, so 3 becomes "3.0" and still reads as a real, while 1e20 stays
// "1e+20".
std::string host_format_double(double v) {
    assert(std::isfinite(v) && "DXF has no text for NaN or infinity: callers refuse them");
    if (v == 0) v = 0;                // no "-0.0"
    // The shortest text of any double fits well within 40 characters.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Spaces and tabs are stripped at both ends, but CR only at the end, so a value taken from a CRLF
// line still parses.
static std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// from_chars alone rejects a leading '+', so it is skipped here. The whole trimmed text must be
// consumed and the result must be finite, so "1.5x", "", "inf" and an out-of-range "1e999" all
// fail.
bool host_parse_double(const std::string& text, double& out) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// The same trimming and '+' rule as host_parse_double. If from_chars fails or leaves text behind,
// for example "1.0" or a value out of range, the text is tried as a double instead.
bool host_parse_int(const std::string& text, std::int64_t& out) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
    // Some writers store integers as reals ("1.0"); accept those with an integral value.
    double d;
    // "1.0" gives 1 and "1e3" gives 1000, while "1.5" fails. The magnitude bound keeps the cast
    // within the range of std::int64_t.
    if (host_parse_double(text, d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
        out = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

// --- DWG filer -----------------------------------------------------------------------------------

Acad::ErrorStatus AcDbDwgFiler::put(unsigned char kind, const void* p, size_t n) {
    // Once an error is set, every later write does nothing and returns that error. A record is the
    // kind byte followed by the value's n bytes as they sit in memory, so writeInt16(5) appends
    // kI16 and then two bytes.
    if (status_ != Acad::eOk) return status_;
    buf_.push_back(kind);
    const auto* b = static_cast<const unsigned char*>(p);
    buf_.insert(buf_.end(), b, b + n);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDwgFiler::get(unsigned char kind, void* p, size_t n) {
    if (status_ != Acad::eOk) return status_;
    // The record is checked twice: its kind byte and all n payload bytes must fit in the buffer,
    // and the kind must match. On failure pos_ does not move, and the error sticks, so every later
    // read fails too.
    if (pos_ + 1 + n > buf_.size() || buf_[pos_] != kind) {
        status_ = Acad::eFilerError;
        return status_;
    }
    std::memcpy(p, buf_.data() + pos_ + 1, n);
    pos_ += 1 + n;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDwgFiler::writeInt8(std::int8_t v) { return put(kI8, &v, 1); }
Acad::ErrorStatus AcDbDwgFiler::writeUInt8(std::uint8_t v) { return put(kU8, &v, 1); }
Acad::ErrorStatus AcDbDwgFiler::writeBool(bool v) { unsigned char b = v; return put(kBool, &b, 1); }
Acad::ErrorStatus AcDbDwgFiler::writeInt16(std::int16_t v) { return put(kI16, &v, 2); }
Acad::ErrorStatus AcDbDwgFiler::writeUInt16(std::uint16_t v) { return put(kU16, &v, 2); }
Acad::ErrorStatus AcDbDwgFiler::writeInt32(std::int32_t v) { return put(kI32, &v, 4); }
Acad::ErrorStatus AcDbDwgFiler::writeUInt32(std::uint32_t v) { return put(kU32, &v, 4); }
Acad::ErrorStatus AcDbDwgFiler::writeInt64(std::int64_t v) { return put(kI64, &v, 8); }
Acad::ErrorStatus AcDbDwgFiler::writeDouble(double v) { return put(kDouble, &v, 8); }
// The text length goes out as a kString record with a 4-byte payload, followed by the raw text
// bytes with no terminator. "ab" therefore takes 1 + 4 + 2 bytes.
Acad::ErrorStatus AcDbDwgFiler::writeString(const ACHAR* s) {
    std::string u = utf8(s);
    std::uint32_t n = static_cast<std::uint32_t>(u.size());
    if (put(kString, &n, 4) != Acad::eOk) return status_;
    buf_.insert(buf_.end(), u.begin(), u.end());
    return Acad::eOk;
}
// Uses the same layout as writeString, but with kBytes, so readBytes can check the stored length.
Acad::ErrorStatus AcDbDwgFiler::writeBytes(const void* p, std::uint32_t n) {
    if (put(kBytes, &n, 4) != Acad::eOk) return status_;
    const auto* b = static_cast<const unsigned char*>(p);
    buf_.insert(buf_.end(), b, b + n);
    return Acad::eOk;
}
// A point or vector is a run of kDouble records, one for each coordinate. Only the last status is
// returned, but put's error sticks, so a failure on an earlier coordinate still shows.
Acad::ErrorStatus AcDbDwgFiler::writePoint2d(const AcGePoint2d& p) { writeDouble(p.x); return writeDouble(p.y); }
Acad::ErrorStatus AcDbDwgFiler::writePoint3d(const AcGePoint3d& p) { writeDouble(p.x); writeDouble(p.y); return writeDouble(p.z); }
Acad::ErrorStatus AcDbDwgFiler::writeVector3d(const AcGeVector3d& v) { writeDouble(v.x); writeDouble(v.y); return writeDouble(v.z); }
// All four id writers store the same kId record holding asOldId, so any of the four id readers can
// read any of them. The record's size follows the width of std::intptr_t.
Acad::ErrorStatus AcDbDwgFiler::writeHardOwnershipId(const AcDbObjectId& id) { std::intptr_t v = id.asOldId(); return put(kId, &v, sizeof v); }
Acad::ErrorStatus AcDbDwgFiler::writeSoftOwnershipId(const AcDbObjectId& id) { return writeHardOwnershipId(id); }
Acad::ErrorStatus AcDbDwgFiler::writeHardPointerId(const AcDbObjectId& id) { return writeHardOwnershipId(id); }
Acad::ErrorStatus AcDbDwgFiler::writeSoftPointerId(const AcDbObjectId& id) { return writeHardOwnershipId(id); }
Acad::ErrorStatus AcDbDwgFiler::writeAcDbHandle(const AcDbHandle& h) { std::uint64_t v = h.value(); return put(kHandle, &v, 8); }

Acad::ErrorStatus AcDbDwgFiler::readInt8(std::int8_t* v) { return get(kI8, v, 1); }
Acad::ErrorStatus AcDbDwgFiler::readUInt8(std::uint8_t* v) { return get(kU8, v, 1); }
// Any nonzero stored byte reads as true. On a failed read b stays 0, so *v becomes false and the
// error is returned.
Acad::ErrorStatus AcDbDwgFiler::readBool(bool* v) { unsigned char b = 0; get(kBool, &b, 1); *v = b != 0; return status_; }
Acad::ErrorStatus AcDbDwgFiler::readInt16(std::int16_t* v) { return get(kI16, v, 2); }
Acad::ErrorStatus AcDbDwgFiler::readUInt16(std::uint16_t* v) { return get(kU16, v, 2); }
Acad::ErrorStatus AcDbDwgFiler::readInt32(std::int32_t* v) { return get(kI32, v, 4); }
Acad::ErrorStatus AcDbDwgFiler::readUInt32(std::uint32_t* v) { return get(kU32, v, 4); }
Acad::ErrorStatus AcDbDwgFiler::readInt64(std::int64_t* v) { return get(kI64, v, 8); }
Acad::ErrorStatus AcDbDwgFiler::readDouble(double* v) { return get(kDouble, v, 8); }
Acad::ErrorStatus AcDbDwgFiler::readString(std::wstring& s) {
    std::uint32_t n = 0;
    if (get(kString, &n, 4) != Acad::eOk) return status_;
    // get has just succeeded, so pos_ is no larger than the buffer size and the subtraction cannot
    // wrap. A length that runs past the end fails instead of reading beyond the buffer.
    if (n > buf_.size() - pos_) { status_ = Acad::eFilerError; return status_; }
    s = platform::win::widen(std::string_view(reinterpret_cast<const char*>(buf_.data() + pos_), n));
    pos_ += n;
    return Acad::eOk;
}
// On failure *s is null. On success it holds a host_strdup copy of the text.
Acad::ErrorStatus AcDbDwgFiler::readString(ACHAR** s) {
    std::wstring w;
    *s = nullptr;
    if (readString(w) != Acad::eOk) return status_;
    *s = host_strdup(w.c_str());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDwgFiler::readBytes(void* p, std::uint32_t n) {
    std::uint32_t stored = 0;
    if (get(kBytes, &stored, 4) != Acad::eOk) return status_;
    // The stored length must equal n exactly. An 8-byte record read with n = 4 fails as a filer
    // error instead of being read in part.
    if (stored != n || n > buf_.size() - pos_) { status_ = Acad::eFilerError; return status_; }
    std::memcpy(p, buf_.data() + pos_, n);
    pos_ += n;
    return Acad::eOk;
}
// Coordinates are read in x, y, z order, matching the writers.
Acad::ErrorStatus AcDbDwgFiler::readPoint2d(AcGePoint2d* p) { readDouble(&p->x); return readDouble(&p->y); }
Acad::ErrorStatus AcDbDwgFiler::readPoint3d(AcGePoint3d* p) { readDouble(&p->x); readDouble(&p->y); return readDouble(&p->z); }
Acad::ErrorStatus AcDbDwgFiler::readVector3d(AcGeVector3d* v) { readDouble(&v->x); readDouble(&v->y); return readDouble(&v->z); }
// If get fails, v stays 0, so the id is set from 0 and the error goes back in the returned status.
Acad::ErrorStatus AcDbDwgFiler::readHardOwnershipId(AcDbHardOwnershipId* id) {
    std::intptr_t v = 0;
    get(kId, &v, sizeof v);
    id->setFromOldId(v);
    return status_;
}
Acad::ErrorStatus AcDbDwgFiler::readSoftOwnershipId(AcDbSoftOwnershipId* id) { return readHardOwnershipId(reinterpret_cast<AcDbHardOwnershipId*>(id)); }
Acad::ErrorStatus AcDbDwgFiler::readHardPointerId(AcDbHardPointerId* id) { return readHardOwnershipId(reinterpret_cast<AcDbHardOwnershipId*>(id)); }
Acad::ErrorStatus AcDbDwgFiler::readSoftPointerId(AcDbSoftPointerId* id) { return readHardOwnershipId(reinterpret_cast<AcDbHardOwnershipId*>(id)); }
// As with ids, a failed read leaves the handle built from 0.
Acad::ErrorStatus AcDbDwgFiler::readAcDbHandle(AcDbHandle* h) {
    std::uint64_t v = 0;
    get(kHandle, &v, 8);
    *h = AcDbHandle(v);
    return status_;
}

// --- DXF filer -----------------------------------------------------------------------------------

void AcDbDxfFiler::setError(Acad::ErrorStatus es, const ACHAR* message, ...) {
    // The status is always set. With a message, the text is formatted into 512 wide characters and
    // replaces message_. A null message leaves the previous message_ in place.
    status_ = es;
    if (message) {
        wchar_t buf[512];
        va_list ap;
        va_start(ap, message);
        std::vswprintf(buf, 512, message, ap);
        va_end(ap);
        message_ = buf;
    }
}
// When not keeping_, every code is stored. When keeping_, only codes found in keep_ are stored,
// and binary_search needs keep_ sorted in ascending order. Each code left out increments written_.
bool AcDbDxfFiler::stores(int code) {
    if (!keeping_ || std::binary_search(keep_.begin(), keep_.end(), code)) return true;
    ++written_;
    return false;
}
// A stored tag gets its line from place() only while keeping_. Otherwise it keeps the line it
// arrived with.
Acad::ErrorStatus AcDbDxfFiler::writeTag(const DxfTag& t) {
    if (!stores(t.code)) {
        if (!readable_as(t.code, t.value)) left_out_unreadable_ = true;
        return Acad::eOk;
    }
    tags_.push_back(t);
    if (keeping_) tags_.back().line = place();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDxfFiler::writeString(int code, const ACHAR* s) {
    // stores is consulted here only for String-kind codes. A code that is stored passes stores
    // again in writeUtf8 with no effect, so written_ counts each group once. Text left out of a
    // String group returns before it is narrowed.
    if (any_text_reads(code) && !stores(code)) return Acad::eOk;   // left out unconverted
    return writeUtf8(code, utf8(s));
}
Acad::ErrorStatus AcDbDxfFiler::writeUtf8(int code, const std::string& s) {
    if (!stores(code)) {
        // Readability is judged on the one-line form, because that is the text that would be
        // stored.
        if (!any_text_reads(code) && !readable_as(code, one_line(s))) left_out_unreadable_ = true;
        return Acad::eOk;
    }
    tags_.push_back({code, one_line(s), place()});
    return Acad::eOk;
}
// Each of these widens to std::int64_t without loss, so one path serves all. A std::uint32_t of
// 4000000000 stays positive.
Acad::ErrorStatus AcDbDxfFiler::writeInt16(int code, std::int16_t v) { return writeInt64(code, v); }
Acad::ErrorStatus AcDbDxfFiler::writeInt32(int code, std::int32_t v) { return writeInt64(code, v); }
Acad::ErrorStatus AcDbDxfFiler::writeUInt32(int code, std::uint32_t v) { return writeInt64(code, v); }
// A whole number left out reads back in every group but one of no known kind.
Acad::ErrorStatus AcDbDxfFiler::writeInt64(int code, std::int64_t v) {
    if (!stores(code)) {
        if (host_value_kind(code) == HostValueKind::None) left_out_unreadable_ = true;
        return Acad::eOk;
    }
    // Stored as decimal text, so -12 becomes "-12".
    return writeUtf8(code, std::to_string(v));
}
// Non-finite values are refused before stores is asked, so they are never counted in written_. The
// unnamed third argument has no effect: the text is always host_format_double's shortest form.
Acad::ErrorStatus AcDbDxfFiler::writeDouble(int code, double v, int) {
    if (!std::isfinite(v)) {
        refused_non_finite_ = true;
        setError(Acad::eInvalidInput, L"group %d: %ls is not a finite number", code, std::isnan(v) ? L"NaN" : L"infinity");
        return status_;
    }
    if (stores(code)) tags_.push_back({code, host_format_double(v), place()});
    else if (!any_real_reads(code) && !readable_as(code, host_format_double(v))) left_out_unreadable_ = true;
    return Acad::eOk;
}
// Follows the DXF point codes: y goes at code+10 and z at code+20, so code 10 writes groups 10, 20
// and 30. Each coordinate passes through stores separately.
Acad::ErrorStatus AcDbDxfFiler::writePoint2d(int code, const AcGePoint2d& p, int) {
    writeDouble(code, p.x);
    return writeDouble(code + 10, p.y);
}
Acad::ErrorStatus AcDbDxfFiler::writePoint3d(int code, const AcGePoint3d& p, int) {
    writeDouble(code, p.x);
    writeDouble(code + 10, p.y);
    return writeDouble(code + 20, p.z);
}
Acad::ErrorStatus AcDbDxfFiler::writeVector3d(int code, const AcGeVector3d& v, int) {
    return writePoint3d(code, AcGePoint3d(v.x, v.y, v.z));
}
// The handle is written as uppercase hex with no leading zeros, so 0x2A becomes "2A". 20 bytes
// holds 16 hex digits and the terminator. A left-out handle is formatted only when its group
// cannot read every hex text.
Acad::ErrorStatus AcDbDxfFiler::writeHandle(int code, const AcDbHandle& h) {
    char buf[20];
    if (!stores(code)) {
        if (!any_handle_reads(code)) {
            std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h.value()));
            if (!readable_as(code, buf)) left_out_unreadable_ = true;
        }
        return Acad::eOk;
    }
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h.value()));
    tags_.push_back({code, buf, place()});
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDxfFiler::writeObjectId(int code, const AcDbObjectId& id) { return writeHandle(code, id.handle()); }

// Dispatches on the kind of the group code. A Point writes three groups (code, code+10, code+20).
// An Ename goes through an object id to its handle. Binary writes two uppercase hex digits per
// byte, so {0x0A, 0xFF} becomes "0AFF". A None kind returns eInvalidResBuf without setting
// status_.
Acad::ErrorStatus AcDbDxfFiler::writeResBuf(const resbuf& rb) {
    switch (host_value_kind(rb.restype)) {
    case HostValueKind::String: return writeString(rb.restype, rb.resval.rstring);
    case HostValueKind::Real: return writeDouble(rb.restype, rb.resval.rreal);
    case HostValueKind::Short: return writeInt16(rb.restype, rb.resval.rint);
    case HostValueKind::Long: return writeInt32(rb.restype, rb.resval.rlong);
    case HostValueKind::Int64: return writeInt64(rb.restype, rb.resval.mnInt64);
    case HostValueKind::Point:
        return writePoint3d(rb.restype, AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]));
    case HostValueKind::Ename: {
        AcDbObjectId id;
        id.setFromOldId(rb.resval.rlname[0]);
        return writeObjectId(rb.restype, id);
    }
    case HostValueKind::Binary: {
        static const char* hex = "0123456789ABCDEF";
        std::string s;
        for (short i = 0; i < rb.resval.rbinary.clen; ++i) {
            auto b = static_cast<unsigned char>(rb.resval.rbinary.buf[i]);
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        return writeUtf8(rb.restype, s);
    }
    case HostValueKind::None: break;
    }
    return Acad::eInvalidResBuf;
}

// Gives a null id when there is no database or the handle text parses to null. Otherwise the
// database is asked to create an entry if none exists, and its status is ignored, so an unknown
// handle still yields an id.
AcDbObjectId AcDbDxfFiler::id_from_handle(const std::string& hex) const {
    AcDbObjectId id;
    if (!db_) return id;
    AcDbHandle h(platform::win::widen(hex).c_str());
    if (h.isNull()) return id;
    (void)db_->getAcDbObjectId(id, /*createIfNotFound=*/true, h);
    return id;
}

// An earlier error sticks. End of data returns eEndOfFile without setting status_. last_ keeps the
// start of this item, so pushBackItem re-reads it along with any point tags it consumed.
Acad::ErrorStatus AcDbDxfFiler::readResBuf(resbuf* rb) {
    if (status_ != Acad::eOk) return status_;
    if (atEOF()) return Acad::eEndOfFile;
    size_t start = pos_;
    const DxfTag& t = tags_[pos_++];
    last_ = start;
    rb->rbnext = nullptr;
    rb->restype = static_cast<short>(t.code);
    switch (host_value_kind(t.code)) {
    case HostValueKind::String:
        // The value is a host_strdup copy of the widened text.
        rb->resval.rstring = host_strdup(platform::win::widen(t.value).c_str());
        return Acad::eOk;
    case HostValueKind::Real:
        if (!host_parse_double(t.value, rb->resval.rreal)) break;
        return Acad::eOk;
    case HostValueKind::Short:
    case HostValueKind::Long:
    case HostValueKind::Int64: {
        std::int64_t v;
        if (!host_parse_int(t.value, v)) break;
        if (host_value_kind(t.code) == HostValueKind::Short) rb->resval.rint = static_cast<short>(v);
        else if (host_value_kind(t.code) == HostValueKind::Long) rb->resval.rlong = static_cast<std::int32_t>(v);
        else rb->resval.mnInt64 = v;
        return Acad::eOk;
    }
    case HostValueKind::Point: {
        double p[3] = {0, 0, 0};
        if (!host_parse_double(t.value, p[0])) break;
        // Following tags are taken only while they come directly after in sequence, at code+10 and
        // then code+20. So 10 followed by 20 and no 30 gives z = 0, and a 30 with no 20 before it
        // is not consumed. A bad y or z value fails with no message.
        for (int k = 1; k < 3 && pos_ < tags_.size() && tags_[pos_].code == t.code + 10 * k; ++k) {
            if (!host_parse_double(tags_[pos_].value, p[k])) { status_ = Acad::eInvalidDxfCode; return status_; }
            ++pos_;
        }
        for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = p[k];
        return Acad::eOk;
    }
    case HostValueKind::Ename: {
        // A handle that does not resolve gives a null id rather than an error.
        AcDbObjectId id = id_from_handle(t.value);
        rb->resval.rlname[0] = id.asOldId();
        rb->resval.rlname[1] = 0;
        return Acad::eOk;
    }
    case HostValueKind::Binary: {
        // Two hex digits make one byte. At least one byte is allocated, so empty data still gets a
        // buffer. A pair that sscanf cannot read as hex becomes a 0 byte.
        size_t n = t.value.size() / 2;
        if (n > 32767) break;
        rb->resval.rbinary.clen = static_cast<short>(n);
        rb->resval.rbinary.buf = static_cast<char*>(std::malloc(n ? n : 1));
        for (size_t i = 0; i < n; ++i) {
            unsigned v = 0;
            if (std::sscanf(t.value.c_str() + 2 * i, "%2x", &v) != 1) v = 0;
            rb->resval.rbinary.buf[i] = static_cast<char>(v);
        }
        return Acad::eOk;
    }
    case HostValueKind::None: break;
    }
    // Every failed parse and every None-kind code ends here. pos_ has already moved past the tag,
    // and pushBackItem can rewind it.
    status_ = Acad::eInvalidDxfCode;
    message_ = L"bad value for group " + std::to_wstring(t.code);
    return status_;
}

// Rewinds only to the start of the most recent readResBuf, so calling it twice does not go back
// any further.
Acad::ErrorStatus AcDbDxfFiler::pushBackItem() {
    pos_ = last_;
    return Acad::eOk;
}

// With markers_ off, every subclass check succeeds without consuming anything. Otherwise the next
// tag must be a 100 group whose value equals the narrowed name, and it is consumed only on a
// match.
bool AcDbDxfFiler::atSubclassData(const ACHAR* name) {
    if (!markers_) return true;
    if (atEOF() || tags_[pos_].code != 100) return false;
    if (tags_[pos_].value != utf8(name)) return false;
    ++pos_;
    return true;
}
