#pragma once
// CDBFTableDef: one open dBASE-family table file, its header, field descriptors, record buffer and
// memo file; whole-record transfer by index, new tables and structure changes.
//
// File layout: the 32-byte DBFHeader, 32-byte DBFFieldDesc entries, 0x0D (and for Visual FoxPro a
// 263-byte backlink), then `recordCount` records of `recordLength` bytes from `headerLength` on,
// each starting with " " (live) or "*" (deleted), and an optional 0x1A end-of-file byte.
#include "dbf/dbf_types.h"
#include "dbf/field_value.h"
#include "platform/mfc/date_time.h"
#include "platform/mfc/file.h"
#include "platform/mfc/object.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CMemoFile;
namespace dbf {
class FileIo;

/// Makes the n-th following write to a table or memo file fail, and every write after it (0: the
/// very next one), as MemoryIo::fail_write_after does in memory; -1, the default, turns it off.
/// For tests.
void fail_table_write_after(int n);
}

/// The table's descriptors, field count and record buffer, shared by pointer with a record set.
/// The table definition owns the arrays.
struct DBFTableInfo {
    DBFFieldDesc* pFields = nullptr;
    DBFFieldInfo fieldInfo;  // scratch, refilled by GetFieldInfo
    std::int16_t nFieldCount = 0;
    unsigned char* pRecord = nullptr;
    std::uint16_t nRecordLength = 0;

    /// Information on field `index` (nullptr outside the fields): name; type; for B, F, N and Y the
    /// length byte and the decimal count, for other letters the 16-bit length and 0 decimals.
    const DBFFieldInfo* GetFieldInfo(int index);
    /// Information on the field named exactly `name`, or nullptr.
    const DBFFieldInfo* GetFieldInfo(const char* name);
};

class CDBFTableDef : public CObject {
    DECLARE_DYNAMIC(CDBFTableDef)
public:
    CDBFTableDef();
    ~CDBFTableDef() override;
    CDBFTableDef(const CDBFTableDef&) = delete;
    CDBFTableDef& operator=(const CDBFTableDef&) = delete;

    /// Opens an existing table; `open_mode` is a framework file open mode (0x40 read only,
    /// 0x42 read/write). FALSE for a null path, an open definition, a file that cannot be opened,
    /// or a file that is not a sound table (short header, record length below 2, negative count,
    /// file size other than header + records (+1), descriptors outside the header, fields outside
    /// the record); last_error() says which. A short descriptor read raises CDBFException 3009.
    /// A memo file that cannot be opened does not fail the table; using a memo field then raises
    /// CDBFException 3024.
    BOOL Open(const wchar_t* path, UINT open_mode);
    void Close();
    BOOL IsOpen() const { return open_; }
    std::int32_t GetRecordCount() const { return header_.recordCount; }
    int GetFieldCount() const { return info_.nFieldCount; }

    /// Reads record `index` into `buffer` (record-length bytes). Nothing for a null buffer or an
    /// index outside 0..count. Raises 3017 (record outside the file) or 3018 (short or failed read).
    void ReadRecord(std::int32_t index, unsigned char* buffer);
    /// Writes `buffer` as record `index` (index = count appends). Raises 3019 on a file error.
    void WriteRecord(std::int32_t index, const unsigned char* buffer);
    /// Reads the 32-byte header again; FALSE on a short read. Raises 3005 on a file error, and when
    /// the header and record lengths are no longer those the table was opened with.
    BOOL ReadHeader();
    /// Writes the 32-byte header. Raises 3005 on a file error.
    void WriteHeader();

    /// Memo access through the memo file. Raise CDBFException 3024 when the table has no memo file
    /// or it could not be opened (so no memo text is dropped unnoticed), 3019 when a write fails.
    BOOL ReadMemoText(std::uint32_t block, std::uint32_t& length, std::string& text);
    BOOL ReadMemoBinary(std::uint32_t block, std::uint32_t& length, std::vector<unsigned char>& data);
    BOOL WriteMemoText(std::uint32_t& block, std::uint32_t length, const std::string& text);

    /// Starts a new empty dBASE III table at `path`: the file is written next to it as
    /// "<name>._tmp" and replaces `path` only when WriteStructure completes. Mode 2.
    BOOL Create(const wchar_t* path);
    /// Starts changing the structure of the open table (mode 1).
    void BeginAlter();
    void AddField(const DBFFieldDesc& desc);
    void InsertField(int position, const DBFFieldDesc& desc);
    void DeleteField(int position);
    void SetField(int position, const DBFFieldDesc& desc);
    void MoveField(int from, int to);
    /// Writes the edited structure. Mode 1 copies every record into "<name>._tmp" (values carried
    /// field by field), keeps the old file as "<name>.bak" and puts the new one in its place; on any
    /// failure the table file is left untouched, the temporary file removed, and FALSE returned
    /// with last_error() naming the record and field. Mode 2 completes a new table.
    BOOL WriteStructure();
    void CancelStructure();
    /// Reopens table and memo file with another open mode; FALSE (old mode kept) when that fails.
    BOOL ChangeOpenMode(UINT open_mode);

    /// File name and full path of the table (UTF-8, as the file system names them).
    std::string GetName() const;
    std::string GetPath() const;
    /// Creation time of the table file, from the file's status.
    CTime GetDateCreated() const;
    /// The header's date of last update (invalid status when the header holds no valid date).
    COleDateTime GetDateLastUpdated() const;

    const DBFHeader& header() const { return header_; }
    /// Sets the record count in the header held in memory (written by WriteHeader).
    void set_record_count(std::int32_t count) { header_.recordCount = count; }
    DBFTableInfo& table_info() { return info_; }
    CMemoFile* memo_file() const { return memo_.get(); }
    int restructure_mode() const { return mode_; }
    /// Why the last Open, Create, WriteStructure or ChangeOpenMode failed.
    const std::string& last_error() const { return last_error_; }

private:
    BOOL fail_open(std::string message);
    void sync_info();
    void free_backup();
    void stamp_today();
    [[nodiscard]] Result<void> write_structure_to(CFile& out, bool copy_records);
    [[nodiscard]] Result<void> replace_table(const std::string& tmp_path);
    CMemoFile* memo_for_use(const char* what);

    DBFHeader header_{};
    DBFTableInfo info_;
    std::vector<DBFFieldDesc> fields_;
    std::vector<unsigned char> record_;
    bool open_ = false;
    bool structure_written_ = false;
    UINT open_flags_ = 0x8040;
    CFile file_;
    std::unique_ptr<dbf::FileIo> io_;
    std::unique_ptr<CMemoFile> memo_;
    int mode_ = 0;  // 0 none, 1 altering an open table, 2 defining a new table
    std::string path_;         // the table's path (UTF-8)
    std::string create_tmp_;   // mode 2: the file being written
    DBFHeader old_header_{};
    std::vector<DBFFieldDesc> old_fields_;
    std::vector<std::int16_t> field_map_;
    std::string last_error_;
};

namespace dbf {
/// The table path up to its last "." (the whole path when it has none, or when the last "." lies in
/// a folder name) followed by `extension`.
std::string sibling_path(const std::string& table_path, const char* extension);
}  // namespace dbf
