// CDBFTableDef: opening and checking table files, record transfer, new tables and structure
// changes through a temporary file.
#include "dbf/table_def.h"

#include "dbf/dbf_exception.h"
#include "dbf/memo_file.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace dbf;
using platform::strf;

IMPLEMENT_DYNAMIC(CDBFTableDef, CObject)

namespace dbf {
std::string sibling_path(const std::string& table_path, const char* extension) {
    const std::size_t slash = table_path.find_last_of('/');
    const std::size_t dot = table_path.find_last_of('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_ext ? table_path.substr(0, dot) : table_path) + extension;
}
}  // namespace dbf

namespace {

std::string upper_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

/// The memo kind and extension a version byte selects (Visual FoxPro only with its memo flag).
std::unique_ptr<CMemoFile> memo_for_version(const DBFHeader& h, const std::string& path, std::string& ext) {
    switch (h.version) {
        case kVersionVisualFoxPro:
            if (!(h.tableFlags & kTableFlagMemo)) return nullptr;
            ext = upper_extension(path) == ".DBC" ? ".DCT" : ".FPT";
            return std::make_unique<CFPTMemoFile>();
        case kVersionDbase4Memo7B: case kVersionDbase4Memo: case kVersionDbase4MemoSql:
            ext = ".DBT";
            return std::make_unique<CDBTMemoFile>();
        case kVersionDbase3Memo:
            ext = ".DBT";
            return std::make_unique<CMemoFile>();
        case kVersionSmtMemo:
            ext = ".SMT";
            return std::make_unique<CSMTMemoFile>();
        case kVersionFoxProMemo:
            ext = ".FPT";
            return std::make_unique<CFPTMemoFile>();
        default:
            return nullptr;
    }
}

/// The memo file next to the table: the extension as the version selects it, or in lower case
/// when only that exists (files written on case-sensitive systems).
std::string existing_memo_path(const std::string& table_path, const std::string& ext) {
    std::string upper = sibling_path(table_path, ext.c_str());
    if (::access(upper.c_str(), F_OK) == 0) return upper;
    std::string lower_ext = ext;
    for (char& c : lower_ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string lower = sibling_path(table_path, lower_ext.c_str());
    if (::access(lower.c_str(), F_OK) == 0) return lower;
    return upper;
}

}  // namespace

CDBFTableDef::CDBFTableDef() : io_(std::make_unique<FileIo>(file_)) {}

CDBFTableDef::~CDBFTableDef() {
    if (mode_ == 2) CancelStructure();
    Close();
    free_backup();
}

BOOL CDBFTableDef::fail_open(std::string message) {
    last_error_ = std::move(message);
    close_file(file_);
    memo_.reset();
    fields_.clear();
    sync_info();
    return FALSE;
}

void CDBFTableDef::sync_info() {
    info_.pFields = fields_.empty() ? nullptr : fields_.data();
    info_.nFieldCount = static_cast<std::int16_t>(fields_.size());
    info_.pRecord = record_.empty() ? nullptr : record_.data();
    info_.nRecordLength = header_.recordLength;
}

BOOL CDBFTableDef::Open(const wchar_t* path, UINT open_mode) {
    if (!path) return fail_open("no table path");
    open_flags_ = open_mode | CFile::typeBinary;
    if (open_) {
        last_error_ = "the table is already open";
        return FALSE;
    }
    fields_.clear();
    path_ = platform::win::narrow(path);
    const char* p = path_.c_str();
    if (auto r = open_file(file_, path_, open_flags_); !r) return fail_open(r.error().message);

    std::memset(&header_, 0, sizeof header_);
    auto got = io_->read_at(0, &header_, sizeof header_);
    if (!got) return fail_open(got.error().message);
    if (*got < sizeof header_)
        return fail_open(strf("%s: %zu bytes, too short for the 32-byte table header", p, *got));
    if (header_.recordLength < 2)
        return fail_open(strf("%s: record length %u in the header (at least 2 expected)", p, header_.recordLength));
    if (header_.recordCount < 0)
        return fail_open(strf("%s: negative record count %d in the header", p, header_.recordCount));
    auto size = io_->size();
    if (!size) return fail_open(size.error().message);
    const std::uint64_t expected = header_.headerLength + std::uint64_t{header_.recordLength} * std::uint64_t(header_.recordCount);
    if (*size != expected && *size != expected + 1)
        return fail_open(strf("%s: file has %llu bytes, the header describes %llu (header %u + %d records of %u)",
                              p, static_cast<unsigned long long>(*size), static_cast<unsigned long long>(expected),
                              header_.headerLength, header_.recordCount, header_.recordLength));

    if (header_.version == kVersionVisualFoxPro) {
        const int count = (static_cast<int>(header_.headerLength) - 296) / 32;
        if (count <= 0)
            return fail_open(strf("%s: Visual FoxPro header length %u leaves no room for fields", p, header_.headerLength));
        fields_.resize(static_cast<std::size_t>(count));
        auto n = io_->read_at(32, fields_.data(), fields_.size() * 32);
        if (!n || *n != fields_.size() * 32) return fail_open(strf("%s: field descriptors cut short", p));
        // Trailing entries after the 0x0D terminator are not fields.
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name[0] == kEndOfDescriptors) { fields_.resize(i); break; }
    } else {
        if (header_.headerLength < 33)
            return fail_open(strf("%s: header length %u (at least 33 expected)", p, header_.headerLength));
        const int capacity = (header_.headerLength - 33) / 32;
        std::uint32_t offset = 1;
        for (int i = 0; i < capacity; ++i) {
            DBFFieldDesc d;
            auto n = io_->read_at(32 + 32 * static_cast<std::uint64_t>(i), &d, sizeof d);
            if (!n || *n < sizeof d) {
                std::string why = strf("%s: field descriptor %d cut short", p, i + 1);
                fail_open(why);
                RaiseDBFError(DBF_ERR_FIELD_DESCRIPTOR, why);
            }
            if (d.name[0] == kEndOfDescriptors) break;
            d.offset = offset;
            offset += layout_length(d);
            fields_.push_back(d);
        }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const DBFFieldDesc& d = fields_[i];
        const std::uint64_t end = std::uint64_t{d.offset} + std::max(layout_length(d), value_length(d));
        if (d.offset < 1 || end > header_.recordLength)
            return fail_open(strf("%s: field %zu (%s, %c) at offset %u with length %u runs past the record length %u",
                                  p, i + 1, field_name(d).c_str(), d.type ? d.type : '?', d.offset,
                                  layout_length(d), header_.recordLength));
    }

    std::string ext;
    memo_ = memo_for_version(header_, path_, ext);
    if (memo_) {
        const std::string memo_path = existing_memo_path(path_, ext);
        memo_->OpenMemo(memo_path.c_str(), open_mode);  // a missing memo file does not fail the table
    }
    record_.assign(header_.recordLength, 0);
    open_ = true;
    last_error_.clear();
    sync_info();
    return TRUE;
}

void CDBFTableDef::Close() {
    if (open_ || structure_written_) {
        close_file(file_);
        if (memo_) memo_->Close();
        memo_.reset();
    }
    open_ = false;
    structure_written_ = false;
    record_.clear();
    fields_.clear();
    sync_info();
}

void CDBFTableDef::ReadRecord(std::int32_t index, unsigned char* buffer) {
    if (!buffer || index < 0 || index > header_.recordCount) return;
    const std::uint64_t at = header_.headerLength + std::uint64_t(index) * header_.recordLength;
    auto n = io_->read_at(at, buffer, header_.recordLength);
    if (!n) RaiseDBFError(DBF_ERR_RECORD_READ, n.error().message);
    if (*n < header_.recordLength) {
        auto size = io_->size();
        const bool inside = size && at >= 32 && at + header_.recordLength <= *size;
        RaiseDBFError(inside ? DBF_ERR_RECORD_READ : DBF_ERR_RECORD_OUTSIDE,
                      strf("%s: record %d at offset %llu: %zu of %u bytes read", path_.c_str(), index + 1,
                           static_cast<unsigned long long>(at), *n, header_.recordLength));
    }
}

void CDBFTableDef::WriteRecord(std::int32_t index, const unsigned char* buffer) {
    if (!buffer || index < 0 || index > header_.recordCount) return;
    const std::uint64_t at = header_.headerLength + std::uint64_t(index) * header_.recordLength;
    if (auto r = io_->write_at(at, buffer, header_.recordLength); !r)
        RaiseDBFError(DBF_ERR_RECORD_WRITE, r.error().message);
}

BOOL CDBFTableDef::ReadHeader() {
    DBFHeader h;
    auto n = io_->read_at(0, &h, sizeof h);
    if (!n) RaiseDBFError(DBF_ERR_HEADER_IO, n.error().message);
    if (*n != sizeof h) return FALSE;
    // Another program may append (the count changes), but a table whose layout changed under us
    // would have our record buffer and descriptors read and write the wrong bytes.
    if (open_ && (h.headerLength != header_.headerLength || h.recordLength != header_.recordLength))
        RaiseDBFError(DBF_ERR_HEADER_IO,
                      strf("%s: the table's layout changed since it was opened (header %u -> %u bytes, record %u -> %u bytes)",
                           path_.c_str(), header_.headerLength, h.headerLength, header_.recordLength, h.recordLength));
    header_ = h;
    return TRUE;
}

void CDBFTableDef::WriteHeader() {
    if (auto r = io_->write_at(0, &header_, sizeof header_); !r) RaiseDBFError(DBF_ERR_HEADER_IO, r.error().message);
}

CMemoFile* CDBFTableDef::memo_for_use(const char* what) {
    if (!memo_)
        RaiseDBFError(DBF_ERR_MEMO_FILE, strf("%s: cannot %s a memo: a table of version 0x%02X has no memo file",
                                              path_.c_str(), what, header_.version));
    if (!memo_->IsOpen())
        RaiseDBFError(DBF_ERR_MEMO_FILE, strf("%s: cannot %s a memo: %s", path_.c_str(), what,
                                              memo_->last_error().empty() ? "no memo file" : memo_->last_error().c_str()));
    return memo_.get();
}

BOOL CDBFTableDef::ReadMemoText(std::uint32_t block, std::uint32_t& length, std::string& text) {
    CMemoFile* m = memo_for_use("read");
    return m ? m->ReadText(block, length, text) : FALSE;
}

BOOL CDBFTableDef::ReadMemoBinary(std::uint32_t block, std::uint32_t& length, std::vector<unsigned char>& data) {
    CMemoFile* m = memo_for_use("read");
    return m ? m->ReadBinary(block, length, data) : FALSE;
}

BOOL CDBFTableDef::WriteMemoText(std::uint32_t& block, std::uint32_t length, const std::string& text) {
    CMemoFile* m = memo_for_use("write");
    if (!m) return FALSE;
    if (!m->WriteText(block, length, text)) RaiseDBFError(DBF_ERR_RECORD_WRITE, m->last_error());
    return TRUE;
}

void CDBFTableDef::stamp_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    header_.year = static_cast<std::uint8_t>(local.tm_year);
    header_.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    header_.day = static_cast<std::uint8_t>(local.tm_mday);
}

BOOL CDBFTableDef::Create(const wchar_t* path) {
    if (!path) {
        last_error_ = "no table path";
        return FALSE;
    }
    if (open_ || mode_ != 0) Close();
    open_flags_ = CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary;
    fields_.clear();
    path_ = platform::win::narrow(path);
    create_tmp_ = sibling_path(path_, "._tmp");
    if (auto r = open_file(file_, create_tmp_, CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite); !r) {
        last_error_ = r.error().message;
        return FALSE;
    }
    std::memset(&header_, 0, sizeof header_);
    header_.version = kVersionDbase3;
    stamp_today();
    header_.headerLength = 33;
    record_.clear();
    mode_ = 2;
    sync_info();
    return TRUE;
}

void CDBFTableDef::BeginAlter() {
    if (!open_) return;
    old_header_ = header_;
    old_fields_ = fields_;
    field_map_.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) field_map_[i] = static_cast<std::int16_t>(i);
    stamp_today();
    mode_ = 1;
}

void CDBFTableDef::AddField(const DBFFieldDesc& desc) { InsertField(static_cast<int>(fields_.size()), desc); }

void CDBFTableDef::InsertField(int position, const DBFFieldDesc& desc) {
    if (mode_ == 0 || position < 0 || position > static_cast<int>(fields_.size())) return;
    fields_.insert(fields_.begin() + position, desc);
    if (mode_ == 1) field_map_.insert(field_map_.begin() + position, std::int16_t{-1});
    sync_info();
}

void CDBFTableDef::DeleteField(int position) {
    if (mode_ == 0 || position < 0 || position >= static_cast<int>(fields_.size())) return;
    fields_.erase(fields_.begin() + position);
    if (mode_ == 1) field_map_.erase(field_map_.begin() + position);
    sync_info();
}

void CDBFTableDef::SetField(int position, const DBFFieldDesc& desc) {
    if (mode_ == 0 || position < 0 || position >= static_cast<int>(fields_.size())) return;
    fields_[static_cast<std::size_t>(position)] = desc;
}

void CDBFTableDef::MoveField(int from, int to) {
    const int n = static_cast<int>(fields_.size());
    if (mode_ == 0 || from < 0 || from >= n || to < 0 || to >= n) return;
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
        std::swap(fields_[static_cast<std::size_t>(i)], fields_[static_cast<std::size_t>(i + step)]);
        if (mode_ == 1) std::swap(field_map_[static_cast<std::size_t>(i)], field_map_[static_cast<std::size_t>(i + step)]);
    }
}

Result<void> CDBFTableDef::write_structure_to(CFile& out_file, bool copy_records) {
    FileIo out(out_file);
    std::uint32_t offset = 1;
    for (DBFFieldDesc& d : fields_) {
        d.offset = offset;
        offset += written_layout_length(d);
    }
    if (offset > 0xFFFF) return platform::fail(strf("records of %u bytes are longer than a table allows", offset));
    std::uint32_t header_length = 32 * static_cast<std::uint32_t>(fields_.size()) + 33;
    if (header_.version == kVersionVisualFoxPro) header_length += kVfpBacklinkSize;
    if (header_length > 0xFFFF) return platform::fail(strf("%zu fields are more than a table allows", fields_.size()));
    header_.headerLength = static_cast<std::uint16_t>(header_length);
    header_.recordLength = static_cast<std::uint16_t>(offset);

    std::vector<unsigned char> head(header_length, 0);
    std::memcpy(head.data(), &header_, 32);
    if (!fields_.empty()) std::memcpy(head.data() + 32, fields_.data(), fields_.size() * 32);
    head[32 + 32 * fields_.size()] = kEndOfDescriptors;
    if (auto r = out.write_at(0, head.data(), head.size()); !r) return r;

    if (copy_records) {
        std::vector<unsigned char> old_rec(old_header_.recordLength), new_rec(header_.recordLength);
        const std::span<const unsigned char> old_span(old_rec);
        std::string out_block;
        out_block.reserve(std::size_t{header_.recordLength} * 256);
        std::uint64_t out_at = header_length;
        for (std::int32_t i = 0; i < old_header_.recordCount; ++i) {
            const std::uint64_t at = old_header_.headerLength + std::uint64_t(i) * old_header_.recordLength;
            auto n = io_->read_at(at, old_rec.data(), old_rec.size());
            if (!n) return platform::Unexpected(n.error());
            if (*n != old_rec.size()) return platform::fail(strf("record %d of the old table cut short", i + 1));
            std::fill(new_rec.begin(), new_rec.end(), ' ');
            new_rec[0] = old_rec[0];
            for (std::size_t j = 0; j < fields_.size(); ++j) {
                FieldValue v;
                if (field_map_[j] >= 0)
                    v = read_field(old_span, old_fields_[static_cast<std::size_t>(field_map_[j])]).value;
                if (auto w = write_field(new_rec, fields_[j], v); !w)
                    return platform::fail(strf("record %d: %s", i + 1, w.error().message.c_str()));
            }
            out_block.append(reinterpret_cast<const char*>(new_rec.data()), new_rec.size());
            if (out_block.size() >= out_block.capacity() - new_rec.size() || i + 1 == old_header_.recordCount) {
                if (auto r = out.write_at(out_at, out_block.data(), out_block.size()); !r) return r;
                out_at += out_block.size();
                out_block.clear();
            }
        }
    }
    const std::uint64_t end = header_length + std::uint64_t{header_.recordLength} * std::uint64_t(header_.recordCount);
    const char eof = kEndOfFile;
    if (auto r = out.write_at(end, &eof, 1); !r) return r;
    if (auto r = out.resize(end + 1); !r) return r;
    return out.sync();
}

Result<void> CDBFTableDef::replace_table(const std::string& tmp_path) {
    // Keep the old table as .bak (a hard link, so the table's name never goes missing), then move
    // the new file over the table's name in one step.
    const std::string bak = sibling_path(path_, ".bak");
    if (::unlink(bak.c_str()) != 0 && errno != ENOENT)
        return platform::fail(strf("%s: cannot remove the old backup: %s", bak.c_str(), std::strerror(errno)));
    if (::link(path_.c_str(), bak.c_str()) != 0) {
        // File systems without hard links: copy by renaming, and undo when the second step fails.
        if (::rename(path_.c_str(), bak.c_str()) != 0)
            return platform::fail(strf("%s: cannot keep the old table as %s: %s", path_.c_str(), bak.c_str(), std::strerror(errno)));
        if (::rename(tmp_path.c_str(), path_.c_str()) != 0) {
            const int e = errno;
            (void)::rename(bak.c_str(), path_.c_str());
            return platform::fail(strf("%s: cannot put the new table in place: %s", path_.c_str(), std::strerror(e)));
        }
        return {};
    }
    if (::rename(tmp_path.c_str(), path_.c_str()) != 0)
        return platform::fail(strf("%s: cannot put the new table in place: %s", path_.c_str(), std::strerror(errno)));
    return {};
}

BOOL CDBFTableDef::WriteStructure() {
    if (mode_ == 0) {
        last_error_ = "no structure change was begun";
        return FALSE;
    }
    if (mode_ == 2) {
        if (auto r = write_structure_to(file_, /*copy_records=*/false); !r) {
            last_error_ = r.error().message;
            return FALSE;
        }
        if (::rename(create_tmp_.c_str(), path_.c_str()) != 0) {
            last_error_ = strf("%s: cannot put the new table in place: %s", path_.c_str(), std::strerror(errno));
            return FALSE;
        }
        create_tmp_.clear();
        record_.assign(header_.recordLength, 0);
        mode_ = 0;
        structure_written_ = true;
        sync_info();
        return TRUE;
    }

    const std::string tmp = sibling_path(path_, "._tmp");
    CFile out;
    ::unlink(tmp.c_str());
    auto done = open_file(out, tmp, CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite);
    if (done) done = write_structure_to(out, /*copy_records=*/true);
    close_file(out);
    if (done) {
        close_file(file_);
        if (memo_) memo_->Close();
        done = replace_table(tmp);
    }
    if (!done) {
        ::unlink(tmp.c_str());
        last_error_ = done.error().message;
        // The table is untouched: restore the structure as it was, and the files when closed.
        header_ = old_header_;
        fields_ = old_fields_;
        if (!file_.IsOpen()) {
            if (auto r = open_file(file_, path_, open_flags_); !r) open_ = false;
            if (memo_ && !memo_->path().empty()) memo_->OpenMemo(memo_->path().c_str(), open_flags_ & ~CFile::typeBinary);
        }
        free_backup();
        mode_ = 0;
        sync_info();
        return FALSE;
    }
    free_backup();
    mode_ = 0;
    open_ = false;
    const std::wstring wide = platform::win::widen(path_);
    const UINT flags = open_flags_;
    Close();
    if (!Open(wide.c_str(), flags & ~CFile::typeBinary)) return FALSE;
    structure_written_ = true;
    return TRUE;
}

void CDBFTableDef::CancelStructure() {
    if (mode_ == 1) {
        header_ = old_header_;
        fields_ = old_fields_;
        sync_info();
    } else if (mode_ == 2) {
        close_file(file_);
        if (!create_tmp_.empty()) ::unlink(create_tmp_.c_str());
        create_tmp_.clear();
    }
    free_backup();
    mode_ = 0;
}

void CDBFTableDef::free_backup() {
    old_fields_.clear();
    field_map_.clear();
}

BOOL CDBFTableDef::ChangeOpenMode(UINT open_mode) {
    const UINT flags = open_mode | CFile::typeBinary;
    if (flags == open_flags_) return TRUE;
    if (memo_ && memo_->IsOpen() && !memo_->Reopen(flags)) {
        last_error_ = memo_->last_error();
        memo_->Reopen(open_flags_);
        return FALSE;
    }
    if (auto r = open_file(file_, path_, flags); !r) {
        last_error_ = r.error().message;
        (void)open_file(file_, path_, open_flags_);
        if (memo_ && memo_->IsOpen()) memo_->Reopen(open_flags_);
        return FALSE;
    }
    open_flags_ = flags;
    return TRUE;
}

std::string CDBFTableDef::GetName() const {
    const std::size_t slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string CDBFTableDef::GetPath() const { return path_; }

CTime CDBFTableDef::GetDateCreated() const {
    CFileStatus status;
    if (!file_.IsOpen() || !file_.GetStatus(status)) return CTime();
    return status.m_ctime;
}

COleDateTime CDBFTableDef::GetDateLastUpdated() const {
    double d = 0;
    COleDateTime date;
    if (date_from_ymd(header_.year + 1900, header_.month, header_.day, d)) date = COleDateTime(d);
    else date.SetStatus(COleDateTime::invalid);
    return date;
}

const DBFFieldInfo* DBFTableInfo::GetFieldInfo(int index) {
    if (index < 0 || index >= nFieldCount || !pFields) return nullptr;
    const DBFFieldDesc& d = pFields[index];
    fieldInfo.name = field_name(d);
    fieldInfo.type = d.type;
    if (d.type == 'B' || d.type == 'F' || d.type == 'N' || d.type == 'Y') {
        fieldInfo.length = d.length;
        fieldInfo.decimals = d.decimals;
    } else {
        fieldInfo.length = wide_length(d);
        fieldInfo.decimals = 0;
    }
    return &fieldInfo;
}

const DBFFieldInfo* DBFTableInfo::GetFieldInfo(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < nFieldCount; ++i)
        if (field_name(pFields[i]) == name) return GetFieldInfo(i);
    return nullptr;
}
