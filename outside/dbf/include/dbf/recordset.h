#pragma once
// The face of the table library: CDBFRecordset (navigation, edit/append cycle, typed field access
// by index or by name), DbfTable (moves that skip deleted records, append state, counting and
// searching) and DbfTableHolder (opens a DbfTable from a path and owns it).
//
// Hard failures (file errors in record transfer, unusable memo files, values that do not convert
// or fit) raise CDBFException pointers; soft ones (a table that does not open, a name that matches
// no field) give FALSE, 0 or empty results.
#include "dbf/field_convert.h"
#include "dbf/field_value.h"
#include "dbf/table_def.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CDBFRecordset : public CObject {
    DECLARE_DYNAMIC(CDBFRecordset)
public:
    CDBFRecordset();
    ~CDBFRecordset() override;
    CDBFRecordset(const CDBFRecordset&) = delete;
    CDBFRecordset& operator=(const CDBFRecordset&) = delete;

    /// Opens the table at `path` (GetDefaultText() when null) with a framework open mode. FALSE for
    /// a path of fewer than 4 characters, an open record set, or a table that does not open
    /// (last_error() says why). Positions on the first record when there is one.
    BOOL Open(const wchar_t* path, UINT open_mode);
    void Close();
    BOOL IsOpen() const { return def_ != nullptr && def_->IsOpen(); }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    void SetAbsolutePosition(std::int32_t index);
    void SetCurrentRecord(std::int32_t index);
    std::int32_t GetAbsolutePosition() const { return current_; }
    BOOL IsBOF() const { return bof_; }
    BOOL IsEOF() const { return eof_; }
    /// Whether the current record is marked deleted ("*").
    BOOL IsDeleted() const;
    std::int32_t GetRecordCount() const;

    virtual void AddNew();
    virtual void Edit();
    virtual void Update();
    virtual void CancelUpdate();
    virtual void Delete();
    virtual void Undelete();

    /// Field `index` of the current record into `value` (cleared first); memo fields give their
    /// text (M: VT_BSTR) or their bytes (B, G, P: VT_UI1 | VT_BYREF into a buffer the record set
    /// owns until the next binary read). Returns the field length (or the memo length); 0, with
    /// `value` untouched, for an index past the fields.
    virtual int GetFieldVariant(int index, VARIANT* value);
    /// The same by field name (ASCII letters in any case); 0 when no field has that name.
    virtual int GetFieldVariantByName(const char* name, VARIANT* value);
    /// Typed getters: the value's text form (numbers with all their digits, dates and logicals as
    /// empty text) parsed as the type. Return what the value getter returns.
    virtual int GetFieldInt(int index, int* value);
    virtual int GetFieldDouble(int index, double* value);
    virtual int GetFieldText(int index, std::string* value);
    virtual int GetFieldIntByName(const wchar_t* name, int* value);
    virtual int GetFieldFloatByName(const wchar_t* name, float* value);
    virtual int GetFieldDoubleByName(const wchar_t* name, double* value);
    virtual int GetFieldStringByName(const wchar_t* name, CString* value);
    virtual COleVariant GetFieldValue(int index);
    virtual COleVariant GetFieldValueByName(const wchar_t* name);

    /// Typed setters: the value as VT_I4, VT_R8 or VT_BSTR through SetFieldVariant.
    virtual void SetFieldInt(int index, int value);
    virtual void SetFieldDouble(int index, double value);
    virtual void SetFieldText(int index, const char* value);
    virtual void SetFieldIntByName(const wchar_t* name, int value);
    virtual void SetFieldDoubleByName(const wchar_t* name, double value);
    virtual void SetFieldTextByName(const wchar_t* name, const wchar_t* value);
    /// Stores `value` in field `index` of the record buffer (memo text in the memo file); the
    /// record reaches the table at Update(). Binary memos are not written. A value of the wrong kind
    /// or one that does not fit throws CDBFValueException* (a COleException) naming the field.
    virtual void SetFieldVariant(int index, VARIANT* value);
    virtual void SetFieldVariantByName(const char* name, VARIANT* value);

    /// The path Open uses when given none; empty here.
    virtual CString GetDefaultText();
    [[noreturn]] virtual void ThrowError(int code);

    BOOL LockRecord();
    BOOL UnlockRecord();

    std::string GetName() const;
    std::string GetPath() const;
    CTime GetDateCreated() const;
    COleDateTime GetDateLastUpdated() const;
    BOOL ChangeOpenMode(UINT open_mode);

    /// The index of the field named `name` (ASCII letters in any case), or -1.
    int FindField(const char* name) const;
    int FindField(const wchar_t* name) const;
    /// The value-level forms of GetFieldVariant and SetFieldVariant.
    int read_value(int index, dbf::FieldValue& value);
    void write_value(int index, const dbf::FieldValue& value);
    CDBFTableDef* table_def() const { return def_.get(); }
    const std::string& last_error() const { return last_error_; }

protected:
    std::unique_ptr<CDBFTableDef> def_;
    DBFTableInfo info_;
    bool bof_ = true;
    bool eof_ = true;
    std::int32_t current_ = -1;
    int edit_mode_ = 0;  // 0 none, 1 editing the current record, 2 appending
    std::vector<unsigned char> memo_buffer_;
    std::string last_error_;

private:
    void read_current(std::int32_t index);
    std::span<unsigned char> record() const;
};

/// A view of one field descriptor with the process-wide value store that holds the text of the
/// field most recently fetched as an object.
class DbfField {
public:
    explicit DbfField(const DBFFieldDesc* desc = nullptr) : desc_(desc) {}
    char GetType() const { return desc_ ? desc_->type : 0; }
    int AsInt() const;
    double AsDouble() const;
    float AsFloat() const { return static_cast<float>(AsDouble()); }
    CString AsString() const;
    void SetInt(int value);
    void SetDouble(double value);
    void SetString(const wchar_t* value);
    /// The store as a value: N as an integer (no decimals) or real, C as text, L as the integer
    /// value of the text, other letters empty.
    COleVariant ToVariant() const;
    void FromVariant(const VARIANT& value);
    /// Three-way comparison of the two fields' type letters and then the store (always equal
    /// stores, as they are shared): -1, 0 or 1.
    int Compare(const DbfField& other) const;

    static std::wstring& store();

private:
    dbf::FieldValue to_value() const;
    const DBFFieldDesc* desc_;
};

class DbfTable : public CDBFRecordset {
public:
    DbfTable() = default;
    ~DbfTable() override;

    BOOL First(BOOL skip_deleted);
    BOOL Last(BOOL skip_deleted);
    BOOL Next(BOOL skip_deleted);
    BOOL Prev(BOOL skip_deleted);
    void MoveBy(int steps, BOOL skip_deleted);
    BOOL MoveTo(std::int32_t index);
    /// Moves to the record at `index` and reads it: below 0 the first record with the begin flag
    /// set, at or past the count the last record with the end flag set. Nothing on an empty table.
    /// Returns TRUE.
    BOOL GoTo(std::int32_t index);
    BOOL IsEOF() const { return CDBFRecordset::IsEOF(); }
    BOOL IsBOF() const { return CDBFRecordset::IsBOF(); }
    int GetFieldCount() const { return info_.nFieldCount; }
    /// The header count, or with `live_only` the records not marked deleted (walking the table,
    /// which leaves it after its last record).
    std::int32_t GetRecordCount(BOOL live_only);
    BOOL FindFirst(const wchar_t* name, const wchar_t* value, BOOL ignore_case, BOOL skip_deleted);
    BOOL FindNext(const wchar_t* name, const wchar_t* value, BOOL ignore_case, BOOL skip_deleted);
    void BeginAppend();
    void EndAppend();
    void BeginEdit();
    void EndEdit();
    BOOL SaveRecord();
    void Delete() override;
    void CloseTable();

    DbfField* GetField(int index);
    DbfField* GetField(const wchar_t* name);
    /// Information on every field; the caller owns the array.
    std::unique_ptr<DBFFieldInfo[]> GetFieldInfos();

private:
    BOOL matches(const wchar_t* name, const wchar_t* value, BOOL ignore_case);
    bool appending_ = false;
    DbfField field_;
};

class DbfTableHolder {
public:
    DbfTableHolder() = default;
    ~DbfTableHolder() { Close(); }
    DbfTableHolder(const DbfTableHolder&) = delete;
    DbfTableHolder& operator=(const DbfTableHolder&) = delete;

    /// Opens the table at `path`: read only (0x40) when the mode is 1, else read/write (0x42).
    /// nullptr when the file is missing, not readable (or, for read/write, not writable) by the
    /// user, or not a sound table (last_error() says why).
    DbfTable* Open(const wchar_t* path);
    void Close();
    /// Creates a dBASE III table without memo file with the fields of `infos` (C, D and L with
    /// their length, N with length and decimals) and opens it. nullptr on failure.
    DbfTable* Create(const wchar_t* path, const DBFFieldInfo* infos, int count);

    DbfTable* table() const { return table_.get(); }
    int m_nOpenMode = 0;  // 1 read only, anything else read/write
    const std::string& last_error() const { return last_error_; }

private:
    std::unique_ptr<DbfTable> table_;
    std::string last_error_;
};
