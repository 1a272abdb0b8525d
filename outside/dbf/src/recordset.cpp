// CDBFRecordset, DbfTable, DbfField and DbfTableHolder.
#include "dbf/recordset.h"

#include "dbf/dbf_exception.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <unistd.h>

using namespace dbf;
using platform::strf;

IMPLEMENT_DYNAMIC(CDBFRecordset, CObject)

namespace {

// DbfTableHolder::Open passes this value to the table's Open when m_nOpenMode is 1, and
// kOpenReadWrite for any other mode.
constexpr UINT kOpenReadOnly = 0x40;   // read only, share deny none
constexpr UINT kOpenReadWrite = 0x42;  // read/write, share deny none

// Compares names case-insensitively for ASCII letters only. Lengths must match first, and every
// byte outside a-z is compared as it is, so "name" matches "NAME" but bytes above 127 must match
// exactly.
bool same_ascii_nocase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// G and P fields always count as binary memos. A B field counts only when its length is not 8; a
// length-8 B field goes through the ordinary field path in read_value.
bool is_binary_memo(const DBFFieldDesc& d) {
    return d.type == 'G' || d.type == 'P' || (d.type == 'B' && d.length != 8);
}

}  // namespace

// ------------------------------------------------------------------ CDBFRecordset

CDBFRecordset::CDBFRecordset() = default;

// Closing here releases the table definition and the memo buffer when the recordset is destroyed.
CDBFRecordset::~CDBFRecordset() { Close(); }

// With a null path the text comes from GetDefaultText, and fallback must outlive path because path
// points into its buffer. The base GetDefaultText returns an empty string, so a null path fails
// the length check unless a subclass overrides it.
BOOL CDBFRecordset::Open(const wchar_t* path, UINT open_mode) {
    CString fallback;
    if (!path) {
        fallback = GetDefaultText();
        path = fallback.GetString();
    }
    // The length check runs before the already-open check, so a path like "a.d" (3 characters)
    // fails the same way whether or not a table is open.
    if (std::wcslen(path) < 4) {
        last_error_ = "the table path is shorter than 4 characters";
        return FALSE;
    }
    if (IsOpen()) {
        last_error_ = "the record set is already open";
        return FALSE;
    }
    // The definition is built in a local and moved into def_ only after it opens, so a failed Open
    // leaves the recordset closed and unchanged.
    auto def = std::make_unique<CDBFTableDef>();
    if (!def->Open(path, open_mode)) {
        last_error_ = def->last_error();
        return FALSE;
    }
    def_ = std::move(def);
    // info_ supplies the record buffer and the field descriptions that every move, read, write and
    // field lookup below works on.
    info_ = def_->table_info();
    if (def_->GetRecordCount() > 0) {
        MoveFirst();
    } else {
        // An open empty table has current_ 0 with both flags set. Close uses current_ -1 instead,
        // which tells the two states apart.
        current_ = 0;
        bof_ = eof_ = true;
    }
    return TRUE;
}

// After Close, record() is empty, IsDeleted is false and GetRecordCount is 0 because def_ is null.
// shrink_to_fit gives back the memory of a large binary memo.
void CDBFRecordset::Close() {
    if (def_ && def_->IsOpen()) def_->Close();
    current_ = -1;
    edit_mode_ = 0;
    bof_ = eof_ = true;
    def_.reset();
    info_ = DBFTableInfo{};
    memo_buffer_.clear();
    memo_buffer_.shrink_to_fit();
}

// The span is empty when there is no record buffer, so write_field and the fill in AddNew touch
// nothing on a closed recordset.
std::span<unsigned char> CDBFRecordset::record() const {
    return {info_.pRecord, info_.pRecord ? info_.nRecordLength : 0u};
}

std::int32_t CDBFRecordset::GetRecordCount() const { return def_ ? def_->GetRecordCount() : 0; }

// The deleted mark lives in byte 0 of the record, ahead of all field data.
BOOL CDBFRecordset::IsDeleted() const { return info_.pRecord && info_.pRecord[0] == kDeletedMark; }

// Nothing is range-checked here: every caller checks the index against the record count first, and
// the read overwrites any unsaved edits in the buffer.
void CDBFRecordset::read_current(std::int32_t index) {
    def_->ReadRecord(index, info_.pRecord);
    current_ = index;
}

// On an empty or closed table this returns at once and leaves the flags as they were. Otherwise it
// drops any pending Edit or AddNew, since re-reading the buffer discards those changes.
void CDBFRecordset::MoveFirst() {
    if (GetRecordCount() <= 0) return;
    edit_mode_ = 0;
    read_current(0);
    bof_ = eof_ = false;
}

void CDBFRecordset::MoveLast() {
    if (GetRecordCount() <= 0) return;
    edit_mode_ = 0;
    read_current(GetRecordCount() - 1);
    bof_ = eof_ = false;
}

// Stepping past the last record sets eof_ and, when records exist, also bof_. current_ and the
// buffer stay on the last record. For example, with 3 records and current_ 2 both flags become
// true, so MovePrev does nothing until a MoveFirst, MoveLast or positioning call.
void CDBFRecordset::MoveNext() {
    if (eof_ || !def_) return;
    edit_mode_ = 0;
    if (current_ + 1 < GetRecordCount()) {
        read_current(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        if (GetRecordCount() > 0) bof_ = true;
    }
}

// This mirrors MoveNext: stepping before record 0 sets bof_ and, with records present, eof_ too,
// leaving the buffer on record 0.
void CDBFRecordset::MovePrev() {
    if (bof_ || !def_) return;
    edit_mode_ = 0;
    if (current_ - 1 >= 0 && current_ - 1 < GetRecordCount()) {
        read_current(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        if (GetRecordCount() > 0) eof_ = true;
    }
}

// Out-of-range indexes are clamped and flagged. With 5 records, index 7 reads record 4 with eof_
// true and bof_ false, and index -2 reads record 0 with bof_ true. Index 0 reads record 0 but
// leaves both flags as they were.
void CDBFRecordset::SetAbsolutePosition(std::int32_t index) {
    const std::int32_t count = GetRecordCount();
    if (count <= 0) return;
    edit_mode_ = 0;
    if (index < 0) {
        index = 0;
        bof_ = true;
        eof_ = false;
    } else if (index > 0) {
        if (index < count) {
            eof_ = false;
        } else {
            eof_ = true;
            index = count - 1;
        }
        bof_ = false;
    }
    read_current(index);
}

// An out-of-range index is ignored without any error. Unlike the Move calls, this one leaves
// edit_mode_ alone.
void CDBFRecordset::SetCurrentRecord(std::int32_t index) {
    if (index < 0 || index >= GetRecordCount()) return;
    read_current(index);
    bof_ = eof_ = false;
}

// Mode 2 marks a pending append. The new record exists only in the buffer, which replaces the
// current record's bytes, until Update writes it. CancelUpdate re-reads the current record from
// the table.
void CDBFRecordset::AddNew() {
    if (!def_) return;
    edit_mode_ = 2;
    auto rec = record();
    std::fill(rec.begin(), rec.end(), 0);
    // Memo pointers are blanked only when the table is not of the .SMT memo kind.
    const bool smt = def_->header().version == kVersionSmtMemo;
    for (int i = 0; i < info_.nFieldCount; ++i) {
        const DBFFieldDesc& d = info_.pFields[i];
        (void)write_field(rec, d, FieldValue::empty());
        // Text memo pointers of the dBASE and FoxPro kinds say "no memo" with blanks; zero bytes
        // would read as an .SMT pointer, and other programs could not read the record.
        if (!smt && d.length == 10 && (d.type == 'M' || d.type == 'G' || d.type == 'P') &&
            d.offset + 10u <= rec.size())
            std::memset(rec.data() + d.offset, ' ', 10);
    }
    // The live mark goes into byte 0 after the field writes, so the record starts as a live
    // record.
    if (!rec.empty()) rec[0] = kLiveMark;
}

// Only the mode changes. Field setters change the buffer, and nothing reaches the table until
// Update.
void CDBFRecordset::Edit() { edit_mode_ = 1; }

// Mode 1 writes the buffer back at current_. Mode 2 appends: if the re-read header says 10
// records, the record goes to index 10, the count becomes 11 and the header is written, and the
// recordset then sits on record 10. In mode 0 this only clears the mode.
void CDBFRecordset::Update() {
    if (!def_) return;
    if (edit_mode_ == 1) {
        def_->ReadHeader();
        def_->WriteRecord(current_, info_.pRecord);
    } else if (edit_mode_ == 2) {
        // Another program may have appended since we opened: count from the file's header.
        def_->ReadHeader();
        const std::int32_t index = def_->GetRecordCount();
        def_->set_record_count(index + 1);
        def_->WriteRecord(index, info_.pRecord);
        def_->WriteHeader();
        current_ = index;
        bof_ = eof_ = false;
    }
    edit_mode_ = 0;
}

// This restores the buffer from the table for a valid current record. After AddNew on an empty
// table there is no record to re-read, so the blank buffer stays as it is.
void CDBFRecordset::CancelUpdate() {
    if (edit_mode_ == 1 || edit_mode_ == 2) {
        if (current_ >= 0 && current_ < GetRecordCount()) def_->ReadRecord(current_, info_.pRecord);
    }
    edit_mode_ = 0;
}

// This works only outside an edit and on a valid current record. The mark is written to the table
// at once, with no Update needed.
void CDBFRecordset::Delete() {
    if (edit_mode_ != 0 || !def_ || current_ < 0 || current_ >= GetRecordCount()) return;
    info_.pRecord[0] = kDeletedMark;
    def_->WriteRecord(current_, info_.pRecord);
}

// Like Delete, this writes the live mark straight to the table and is refused during Edit or
// AddNew.
void CDBFRecordset::Undelete() {
    if (edit_mode_ != 0 || !def_ || current_ < 0 || current_ >= GetRecordCount()) return;
    info_.pRecord[0] = kLiveMark;
    def_->WriteRecord(current_, info_.pRecord);
}

// Returns the index of the first field whose name matches, or -1 for a null or unknown name.
// Callers pass that -1 on, and the index checks turn it into a no-op or an empty result.
int CDBFRecordset::FindField(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < info_.nFieldCount; ++i)
        if (same_ascii_nocase(field_name(info_.pFields[i]), name)) return i;
    return -1;
}

// The wide name is converted to OEM bytes first, then matched byte-wise like the narrow overload.
int CDBFRecordset::FindField(const wchar_t* name) const {
    return name ? FindField(wide_to_oem(name).c_str()) : -1;
}

// Returns 0 for a bad index. For a binary memo the field holds a block number: a missing or zero
// block gives an empty value, and otherwise value points into memo_buffer_. That pointer stays
// valid only until the next binary memo read or Close. The result is the memo size on success and
// the raw field length on failure.
int CDBFRecordset::read_value(int index, FieldValue& value) {
    if (index < 0 || index >= info_.nFieldCount) return 0;
    const DBFFieldDesc& d = info_.pFields[index];
    ReadResult r = read_field(record(), d);
    value = std::move(r.value);
    if (is_binary_memo(d)) {
        memo_buffer_.clear();
        const auto block = static_cast<std::uint32_t>(value.integer);
        if (value.kind != VarKind::UI4 || block == 0) {
            value = FieldValue::empty();
            return 0;
        }
        std::uint32_t length = 0;
        const bool ok = def_->ReadMemoBinary(block, length, memo_buffer_);
        value = FieldValue{};
        value.kind = VarKind::UI1ByRef;
        value.bytes = ok && !memo_buffer_.empty() ? memo_buffer_.data() : nullptr;
        value.byte_count = ok ? static_cast<std::uint32_t>(memo_buffer_.size()) : 0;
        return ok ? static_cast<int>(memo_buffer_.size()) : r.length;
    }
    // Text memo pointers come in two forms: a bare block number (UI4, length 0) or the .SMT form
    // (Decimal) carrying both block and length. The text is converted from ANSI to wide, and the
    // return is length as it stands after ReadMemoText.
    if (d.type == 'M') {
        std::uint32_t block = 0, length = 0;
        if (value.kind == VarKind::UI4) block = static_cast<std::uint32_t>(value.integer);
        if (value.kind == VarKind::Decimal) block = value.memo_block, length = value.memo_length;
        if (block == 0) {
            value = FieldValue::empty();
            return 0;
        }
        std::string text;
        const bool ok = def_->ReadMemoText(block, length, text);
        value = FieldValue::of_text(ok ? ansi_to_wide(text) : std::wstring());
        return ok ? static_cast<int>(length) : r.length;
    }
    return r.length;
}

// A null VARIANT or a bad index returns 0 without touching *value.
int CDBFRecordset::GetFieldVariant(int index, VARIANT* value) {
    FieldValue v;
    if (!value || index < 0 || index >= info_.nFieldCount) return 0;
    const int result = read_value(index, v);
    to_variant(v, value);
    return result;
}

int CDBFRecordset::GetFieldVariantByName(const char* name, VARIANT* value) {
    return GetFieldVariant(FindField(name), value);
}

// An unknown index leaves the returned COleVariant empty.
COleVariant CDBFRecordset::GetFieldValue(int index) {
    COleVariant v;
    GetFieldVariant(index, &v);
    return v;
}

COleVariant CDBFRecordset::GetFieldValueByName(const wchar_t* name) { return GetFieldValue(FindField(name)); }

namespace {
// Field reads go through the variant and then its text form. result carries the field or memo
// length back to the caller.
std::string text_of(CDBFRecordset& rs, int index, int& result) {
    COleVariant v;
    result = rs.GetFieldVariant(index, &v);
    std::string text;
    VariantToText(v, text);
    return text;
}
}  // namespace

// atoi stops at the first character it cannot parse, so text with no leading digits yields 0.
int CDBFRecordset::GetFieldInt(int index, int* value) {
    int result = 0;
    const std::string t = text_of(*this, index, result);
    if (value) *value = std::atoi(t.c_str());
    return result;
}

int CDBFRecordset::GetFieldDouble(int index, double* value) {
    int result = 0;
    const std::string t = text_of(*this, index, result);
    if (value) *value = std::atof(t.c_str());
    return result;
}

int CDBFRecordset::GetFieldText(int index, std::string* value) {
    int result = 0;
    std::string t = text_of(*this, index, result);
    if (value) *value = std::move(t);
    return result;
}

int CDBFRecordset::GetFieldIntByName(const wchar_t* name, int* value) { return GetFieldInt(FindField(name), value); }

// The value is read as double and narrowed to float, so precision beyond float's is lost.
int CDBFRecordset::GetFieldFloatByName(const wchar_t* name, float* value) {
    double d = 0;
    const int result = GetFieldDouble(FindField(name), &d);
    if (value) *value = static_cast<float>(d);
    return result;
}

int CDBFRecordset::GetFieldDoubleByName(const wchar_t* name, double* value) {
    return GetFieldDouble(FindField(name), value);
}

// The text read from the field is converted from ANSI to wide before it is put into the CString.
int CDBFRecordset::GetFieldStringByName(const wchar_t* name, CString* value) {
    std::string t;
    const int result = GetFieldText(FindField(name), &t);
    if (value) *value = CString(ansi_to_wide(t));
    return result;
}

// Binary memos and non-string values for text memos are dropped silently. The memo text is handed
// to the table definition at once, but the new pointer lands only in the record buffer, which
// reaches the table on Update.
void CDBFRecordset::write_value(int index, const FieldValue& value) {
    if (index < 0 || index >= info_.nFieldCount) return;
    const DBFFieldDesc& d = info_.pFields[index];
    if (is_binary_memo(d)) return;  // binary memos are read only
    if (d.type == 'M') {
        if (value.kind != VarKind::Bstr) return;
        const std::string oem = wide_to_oem(value.text);
        // The pointer's form follows the table's memo kind, not the bytes that happen to be in the
        // field (a zero-filled dBASE pointer looks like an empty .SMT one).
        FieldValue pointer = read_field(record(), d).value;
        // For non-.SMT tables the existing block number, or 0 when there is none, goes to
        // WriteMemoText. The field is then rewritten from block as it stands after that call.
        if (def_->header().version != kVersionSmtMemo) {
            auto block = pointer.kind == VarKind::UI4 ? static_cast<std::uint32_t>(pointer.integer) : 0u;
            def_->WriteMemoText(block, 0, oem);
            pointer = FieldValue::of_block(block);
        } else {
            std::uint32_t block = pointer.kind == VarKind::Decimal ? pointer.memo_block : 0u;
            const std::uint32_t length = pointer.kind == VarKind::Decimal ? pointer.memo_length : 0u;
            // The .SMT kind passes the stored memo length as the old length. When that length is
            // 0, the new text's size is passed instead. The pointer is rebuilt with the new size.
            const std::uint32_t old = length ? length : static_cast<std::uint32_t>(oem.size());
            def_->WriteMemoText(block, old, oem);
            pointer = FieldValue::of_smt_pointer(static_cast<std::uint32_t>(oem.size()), block);
        }
        (void)write_field(record(), d, pointer);
        return;
    }
    // Any other field type goes through write_field. On failure the exception is thrown by
    // pointer, and an error code of 0 is reported as DISP_E_TYPEMISMATCH.
    if (auto r = write_field(record(), d, value); !r)
        throw new CDBFValueException(r.error().code ? r.error().code : DISP_E_TYPEMISMATCH, r.error().message);
}

// A null VARIANT is ignored. Every SetField* overload ends up here.
void CDBFRecordset::SetFieldVariant(int index, VARIANT* value) {
    if (value) write_value(index, from_variant(*value));
}

void CDBFRecordset::SetFieldVariantByName(const char* name, VARIANT* value) { SetFieldVariant(FindField(name), value); }

void CDBFRecordset::SetFieldInt(int index, int value) {
    COleVariant v(value);
    SetFieldVariant(index, &v);
}
void CDBFRecordset::SetFieldDouble(int index, double value) {
    COleVariant v(value);
    SetFieldVariant(index, &v);
}
// A null string is ignored. The char text is wrapped in a CString before it is stored as a
// variant.
void CDBFRecordset::SetFieldText(int index, const char* value) {
    if (!value) return;
    COleVariant v{CString(value)};
    SetFieldVariant(index, &v);
}
void CDBFRecordset::SetFieldIntByName(const wchar_t* name, int value) { SetFieldInt(FindField(name), value); }
void CDBFRecordset::SetFieldDoubleByName(const wchar_t* name, double value) {
    SetFieldDouble(FindField(name), value);
}
// The wide text is converted to OEM bytes first, and those bytes then go into the CString.
void CDBFRecordset::SetFieldTextByName(const wchar_t* name, const wchar_t* value) {
    if (!value) return;
    COleVariant v{CString(wide_to_oem(value).c_str())};
    SetFieldVariant(FindField(name), &v);
}

// The base implementation supplies no default path.
CString CDBFRecordset::GetDefaultText() { return CString(); }

void CDBFRecordset::ThrowError(int code) { RaiseDBFError(code); }

// Locking: only scheme 0 (no locking) exists in this system, so both calls succeed without a lock
// outside an edit; the unlock also needs a current record.
BOOL CDBFRecordset::LockRecord() { return edit_mode_ == 0 ? TRUE : FALSE; }

// Unlocking also requires a current record, so this returns FALSE while bof_ or eof_ is set.
BOOL CDBFRecordset::UnlockRecord() { return edit_mode_ == 0 && !bof_ && !eof_ ? TRUE : FALSE; }

// Each of these getters returns an empty or default value when no table is open.
std::string CDBFRecordset::GetName() const { return def_ ? def_->GetName() : std::string(); }
std::string CDBFRecordset::GetPath() const { return def_ ? def_->GetPath() : std::string(); }
CTime CDBFRecordset::GetDateCreated() const { return def_ ? def_->GetDateCreated() : CTime(); }
COleDateTime CDBFRecordset::GetDateLastUpdated() const { return def_ ? def_->GetDateLastUpdated() : COleDateTime(); }
BOOL CDBFRecordset::ChangeOpenMode(UINT open_mode) { return def_ ? def_->ChangeOpenMode(open_mode) : FALSE; }

// ------------------------------------------------------------------ DbfTable

DbfTable::~DbfTable() = default;

// If the first record is deleted, the result is Next's, so a table whose records are all deleted
// gives FALSE. An empty table still returns TRUE with eof_ set.
BOOL DbfTable::First(BOOL skip_deleted) {
    MoveFirst();
    if (skip_deleted && !IsEOF() && IsDeleted()) return Next(skip_deleted);
    return TRUE;
}

BOOL DbfTable::Last(BOOL skip_deleted) {
    MoveLast();
    if (skip_deleted && !IsBOF() && IsDeleted()) return Prev(skip_deleted);
    return TRUE;
}

// Returns FALSE once the end is passed. With skip_deleted, deleted records are stepped over one by
// one.
BOOL DbfTable::Next(BOOL skip_deleted) {
    MoveNext();
    while (skip_deleted && !IsEOF() && IsDeleted()) MoveNext();
    return !IsEOF();
}

BOOL DbfTable::Prev(BOOL skip_deleted) {
    MovePrev();
    while (skip_deleted && !IsBOF() && IsDeleted()) MovePrev();
    return !IsBOF();
}

// From BOF a forward move spends one step on First. So at BOF, steps 3 means First plus two Next
// calls, landing on the third live record. Calls beyond the end are no-ops.
void DbfTable::MoveBy(int steps, BOOL skip_deleted) {
    if (steps == 0) return;
    if (IsBOF() && steps > 0) {
        First(skip_deleted);
        --steps;
    } else if (IsEOF() && steps < 0) {
        Last(skip_deleted);
        ++steps;
    }
    for (; steps > 0; --steps) Next(skip_deleted);
    for (; steps < 0; ++steps) Prev(skip_deleted);
}

// Always reports success, even when SetAbsolutePosition clamped the index.
BOOL DbfTable::MoveTo(std::int32_t index) {
    SetAbsolutePosition(index);
    return TRUE;
}

// Unlike SetAbsolutePosition, index 0 clears both flags. Out-of-range indexes clamp and set only
// one flag: with 5 records, index 9 lands on record 4 with eof_ true and bof_ false.
BOOL DbfTable::GoTo(std::int32_t index) {
    const std::int32_t count = CDBFRecordset::GetRecordCount();
    if (count <= 0) return TRUE;
    edit_mode_ = 0;
    if (index < 0) {
        SetCurrentRecord(0);
        bof_ = true;
    } else if (index >= count) {
        SetCurrentRecord(count - 1);
        eof_ = true;
    } else {
        SetCurrentRecord(index);
    }
    return TRUE;
}

// Counting live records walks the whole table, so the current position is lost and the recordset
// ends at EOF.
std::int32_t DbfTable::GetRecordCount(BOOL live_only) {
    if (!live_only) return CDBFRecordset::GetRecordCount();
    std::int32_t count = 0;
    for (First(TRUE); !IsEOF(); Next(TRUE)) ++count;
    return count;
}

// A null value compares as empty text. Without ignore_case the match is exact; with it, the
// lengths must match and each character is compared after towlower.
BOOL DbfTable::matches(const wchar_t* name, const wchar_t* value, BOOL ignore_case) {
    CString text;
    GetFieldStringByName(name, &text);
    const std::wstring& a = text.str();
    const std::wstring b = value ? value : L"";
    if (!ignore_case) return a == b;
    if (a.size() != b.size()) return FALSE;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return FALSE;
    return TRUE;
}

// The search starts at the first record. On success the recordset stays on the match; otherwise it
// ends at EOF.
BOOL DbfTable::FindFirst(const wchar_t* name, const wchar_t* value, BOOL ignore_case, BOOL skip_deleted) {
    First(skip_deleted);
    if (IsEOF()) return FALSE;
    if (matches(name, value, ignore_case)) return TRUE;
    return FindNext(name, value, ignore_case, skip_deleted);
}

BOOL DbfTable::FindNext(const wchar_t* name, const wchar_t* value, BOOL ignore_case, BOOL skip_deleted) {
    while (Next(skip_deleted))
        if (matches(name, value, ignore_case)) return TRUE;
    return FALSE;
}

// While appending_ is set, BeginEdit and EndEdit do nothing. Otherwise Edit would switch mode 2 to
// mode 1, and Update would overwrite current_ instead of appending.
void DbfTable::BeginAppend() {
    AddNew();
    appending_ = true;
}

void DbfTable::EndAppend() {
    Update();
    appending_ = false;
}

void DbfTable::BeginEdit() {
    if (!appending_) Edit();
}

void DbfTable::EndEdit() {
    if (!appending_) Update();
}

// Edit then Update always writes the buffer at current_, replacing any pending append mode.
BOOL DbfTable::SaveRecord() {
    Edit();
    Update();
    return TRUE;
}

void DbfTable::Delete() { CDBFRecordset::Delete(); }

void DbfTable::CloseTable() { Close(); }

// Every call returns the same field_ member. The value goes into the single static store(), so
// each GetField call changes what every earlier DbfField reports. DbfField setters change only
// store(), and nothing here writes it back to the record.
DbfField* DbfTable::GetField(int index) {
    if (index < 0 || index >= info_.nFieldCount) return nullptr;
    std::string text;
    GetFieldText(index, &text);
    DbfField::store() = ansi_to_wide(text);
    field_ = DbfField(&info_.pFields[index]);
    return &field_;
}

// Both names are upper-cased as CStrings and compared, and the first match wins. A null name or no
// match gives nullptr.
DbfField* DbfTable::GetField(const wchar_t* name) {
    if (!name) return nullptr;
    CString wanted(name);
    wanted.MakeUpper();
    for (int i = 0; i < info_.nFieldCount; ++i) {
        CString have(ansi_to_wide(field_name(info_.pFields[i])));
        have.MakeUpper();
        if (have.str() == wanted.str()) return GetField(i);
    }
    return nullptr;
}

// Returns one copied info for each field. A table with no fields gives an empty array.
std::unique_ptr<DBFFieldInfo[]> DbfTable::GetFieldInfos() {
    auto out = std::make_unique<DBFFieldInfo[]>(static_cast<std::size_t>(info_.nFieldCount));
    for (int i = 0; i < info_.nFieldCount; ++i) out[static_cast<std::size_t>(i)] = *info_.GetFieldInfo(i);
    return out;
}

// ------------------------------------------------------------------ DbfField

std::wstring& DbfField::store() {
    // There is one string for the whole process, shared by every DbfField object.
    static std::wstring value;
    return value;
}

int DbfField::AsInt() const { return std::atoi(platform::win::narrow(store()).c_str()); }
double DbfField::AsDouble() const { return std::atof(platform::win::narrow(store()).c_str()); }
CString DbfField::AsString() const { return CString(store()); }
void DbfField::SetInt(int value) { store() = platform::win::widen(strf("%d", value)); }
// "%f" always gives six decimals, so 2.5 is stored as "2.500000".
void DbfField::SetDouble(double value) { store() = platform::win::widen(strf("%f", value)); }
void DbfField::SetString(const wchar_t* value) { store() = value ? value : L""; }

COleVariant DbfField::ToVariant() const {
    COleVariant out;
    to_variant(to_value(), &out);
    return out;
}

// An N field with decimals 0 becomes an integer, and any other N field a double. L goes through
// atoi, so text without leading digits gives 0. Types not listed give an empty value.
FieldValue DbfField::to_value() const {
    switch (GetType()) {
        case 'N':
            if (desc_->decimals == 0) return FieldValue::of_int(AsInt());
            return FieldValue::of_double(AsDouble());
        case 'C': return FieldValue::of_text(store());
        case 'L': return FieldValue::of_int(AsInt());
        default: return FieldValue::empty();
    }
}

// A date is stored as year*10000 + month*100 + day in decimal digits. If ymd_from_date fails,
// store() keeps its old text. Variant kinds not listed change nothing.
void DbfField::FromVariant(const VARIANT& variant) {
    const FieldValue value = from_variant(variant);
    switch (value.kind) {
        case VarKind::I2: case VarKind::I4: SetInt(static_cast<int>(value.integer)); break;
        case VarKind::R4: case VarKind::R8: SetDouble(value.real); break;
        case VarKind::Date: {
            DateParts p;
            if (ymd_from_date(value.real, p))
                store() = platform::win::widen(strf("%ld", static_cast<long>(p.year) * 10000 + p.month * 100 + p.day));
            break;
        }
        case VarKind::Bstr: store() = value.text; break;
        default: break;
    }
}

// Only the type codes are ordered here: two fields of the same type always compare equal, whatever
// their values.
int DbfField::Compare(const DbfField& other) const {
    if (GetType() != other.GetType()) return GetType() < other.GetType() ? -1 : 1;
    return 0;
}

// ------------------------------------------------------------------ DbfTableHolder

DbfTable* DbfTableHolder::Open(const wchar_t* path) {
    // Any previous table is closed first, so a failed Open leaves the holder empty. The access
    // check reports the path with strerror text before the table is ever opened.
    Close();
    if (!path) return nullptr;
    const std::string p = platform::win::narrow(path);
    // Read-only use needs only read access; an installed, write-protected table still opens.
    const int access_needed = m_nOpenMode == 1 ? R_OK : R_OK | W_OK;
    if (::access(p.c_str(), access_needed) != 0) {
        last_error_ = strf("%s: %s", p.c_str(), std::strerror(errno));
        return nullptr;
    }
    auto table = std::make_unique<DbfTable>();
    if (!table->Open(path, m_nOpenMode == 1 ? kOpenReadOnly : kOpenReadWrite)) {
        last_error_ = table->last_error();
        return nullptr;
    }
    table_ = std::move(table);
    return table_.get();
}

void DbfTableHolder::Close() {
    if (table_ && table_->IsOpen()) table_->Close();
    table_.reset();
}

// Field lengths packed for C, D and L put the decimals in the high byte: a length of 300 becomes
// length 44 with decimals 1. Names are cut to 10 bytes, and other types keep zero length and
// decimals. The new table is reopened through Open, so it takes on m_nOpenMode.
DbfTable* DbfTableHolder::Create(const wchar_t* path, const DBFFieldInfo* infos, int count) {
    Close();
    CDBFTableDef def;
    if (!def.Create(path)) {
        last_error_ = def.last_error();
        return nullptr;
    }
    for (int i = 0; i < count && infos; ++i) {
        const DBFFieldInfo& info = infos[i];
        DBFFieldDesc d{};
        std::memcpy(d.name, info.name.data(), std::min<std::size_t>(info.name.size(), 10));
        d.type = info.type;
        if (info.type == 'C' || info.type == 'D' || info.type == 'L') {
            d.length = static_cast<std::uint8_t>(info.length & 0xFF);
            d.decimals = static_cast<std::uint8_t>(info.length >> 8);
        } else if (info.type == 'N') {
            d.length = static_cast<std::uint8_t>(info.length);
            d.decimals = info.decimals;
        }
        def.AddField(d);
    }
    // When the structure cannot be written, CancelStructure runs and the holder stays empty.
    if (!def.WriteStructure()) {
        last_error_ = def.last_error();
        def.CancelStructure();
        return nullptr;
    }
    def.Close();
    return Open(path);
}
