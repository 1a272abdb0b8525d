// Value records and value tables: rows of texts, their archive form, and the list-control view.
#include "tablink/value_table.h"

#include "platform/com/comutil.h"
#include "platform/mfc/ui/controls.h"

// Registers both classes with MFC's run-time class and archive machinery under schema 0, so
// CArchive can create and read them as CObject types.
IMPLEMENT_SERIAL(CZAFValueRecord, CObject, 0)
IMPLEMENT_SERIAL(CZAFValueTable, CObject, 0)

namespace {

/// Reads the int32 count of a record or of the records; a negative count is a damaged archive.
int read_count(CArchive& ar, const wchar_t* what) {
    // The count starts at 0 and is read as a 32-bit int. Any value from 0 up is returned as is, so
    // a huge count is not refused here.
    int count = 0;
    ar >> count;
    if (count < 0) {
        CString detail;
        detail.Format(L"%s count %d is negative", what, count);
        // The exception is allocated with new, as MFC handlers expect. For what = L"record" and a
        // stored -3, the text is "record count -3 is negative".
        throw new CArchiveException(CArchiveException::badIndex, nullptr, detail);
    }
    return count;
}

}  // namespace

// ---- CZAFValueRecord --------------------------------------------------------------------------------

CZAFValueRecord::CZAFValueRecord(const CZAFValueRecord& other) : CObject() { values_.Copy(other.values_); }

// The self check keeps Copy from being asked to copy an array onto itself.
CZAFValueRecord& CZAFValueRecord::operator=(const CZAFValueRecord& other) {
    if (this != &other) values_.Copy(other.values_);
    return *this;
}

// The previous contents of out are dropped, so out ends up holding exactly this record's values in
// order.
void CZAFValueRecord::GetLableValueAr(CStringArray& out) const {
    out.RemoveAll();
    out.Copy(values_);
}

// An empty array is ignored and the old values stay; clearing a record takes RemoveAll.
void CZAFValueRecord::SetLableValueAr(const CStringArray& in) {
    if (in.GetSize() == 0) return;
    values_.Copy(in);
}

int CZAFValueRecord::GetLableLogicSize() const { return static_cast<int>(values_.GetSize()); }

// Returns 1 and sets out for 0 <= index < size. Otherwise it returns 0 and leaves out as it was,
// for example with index 3 on a three-value record.
int CZAFValueRecord::GetValue(int index, CString& out) const {
    if (index < 0 || index >= values_.GetSize()) return 0;
    out = values_[index];
    return 1;
}

void CZAFValueRecord::RemoveAll() { values_.RemoveAll(); }

// Archive form: an int count followed by each value as a CString, in order. Loading reads the same
// layout.
void CZAFValueRecord::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(values_.GetSize());
        for (INT_PTR i = 0; i < values_.GetSize(); ++i) ar << values_[i];
        return;
    }
    // Cleared first so a loaded record holds only what the archive holds. If reading throws part
    // way, the values read so far remain.
    values_.RemoveAll();
    int count = read_count(ar, L"value");
    for (int i = 0; i < count; ++i) {  // no room reserved: a lying count ends at the archive's end
        CString value;
        ar >> value;
        values_.Add(value);
    }
}

// ---- CZAFValueTable ---------------------------------------------------------------------------------

CZAFValueTable::CZAFValueTable(const CZAFValueTable& other)
    : CObject(), heading_(other.heading_), heading_ii_(other.heading_ii_), heading_iii_(other.heading_iii_),
      line_x_(other.line_x_) {
    // The headings go through the record copy constructor, and the rows through Copy, which
    // assigns each record in turn.
    records_.Copy(other.records_);
}

// Copies the same members as the copy constructor; the self check again keeps Copy off its own
// array.
CZAFValueTable& CZAFValueTable::operator=(const CZAFValueTable& other) {
    if (this != &other) {
        heading_ = other.heading_;
        heading_ii_ = other.heading_ii_;
        heading_iii_ = other.heading_iii_;
        line_x_ = other.line_x_;
        records_.Copy(other.records_);
    }
    return *this;
}

namespace {
// An empty record leaves the row unchanged, so a heading can't be cleared through the setters
// below.
void set_row(CZAFValueRecord& row, const CZAFValueRecord& record) {
    if (record.GetLableLogicSize() > 0) row = record;
}
}  // namespace

// The array setters keep the same rule through SetLableValueAr, and both getter forms replace what
// out held.
void CZAFValueTable::SetLableRecord(const CZAFValueRecord& record) { set_row(heading_, record); }
void CZAFValueTable::SetLableRecord(const CStringArray& values) { heading_.SetLableValueAr(values); }
void CZAFValueTable::GetLableRecord(CZAFValueRecord& out) const { out = heading_; }
void CZAFValueTable::GetLableRecord(CStringArray& out) const { heading_.GetLableValueAr(out); }
void CZAFValueTable::SetLableIIRecord(const CZAFValueRecord& record) { set_row(heading_ii_, record); }
void CZAFValueTable::SetLableIIRecord(const CStringArray& values) { heading_ii_.SetLableValueAr(values); }
void CZAFValueTable::GetLableIIRecord(CZAFValueRecord& out) const { out = heading_ii_; }
void CZAFValueTable::GetLableIIRecord(CStringArray& out) const { heading_ii_.GetLableValueAr(out); }
void CZAFValueTable::SetLableIIIRecord(const CZAFValueRecord& record) { set_row(heading_iii_, record); }
void CZAFValueTable::SetLableIIIRecord(const CStringArray& values) { heading_iii_.SetLableValueAr(values); }
void CZAFValueTable::GetLableIIIRecord(CZAFValueRecord& out) const { out = heading_iii_; }
void CZAFValueTable::GetLableIIIRecord(CStringArray& out) const { heading_iii_.GetLableValueAr(out); }

// Because RemoveAll runs first, an empty array leaves line X empty. The heading setters differ:
// there an empty array keeps the old values.
void CZAFValueTable::SetLineXRecord(const CStringArray& values) {
    line_x_.RemoveAll();
    line_x_.SetLableValueAr(values);
}
// Assignment replaces line X wholly, so an empty record clears it here too.
void CZAFValueTable::SetLineXRecord(const CZAFValueRecord& record) {
    line_x_.RemoveAll();
    line_x_ = record;
}
void CZAFValueTable::GetLineXRecord(CStringArray& out) const { line_x_.GetLableValueAr(out); }

int CZAFValueTable::GetTableLogicSize() const { return static_cast<int>(records_.GetSize()); }
// The field count is the width of the first heading row, not of any value record.
int CZAFValueTable::GetFieldCount() const { return heading_.GetLableLogicSize(); }

namespace {
// An empty array yields an empty record, which AddValueRecord then drops.
CZAFValueRecord record_of(const CStringArray& values) {
    CZAFValueRecord r;
    r.SetLableValueAr(values);
    return r;
}
}  // namespace

// Appends at the end; a record with no values is never added.
void CZAFValueTable::AddValueRecord(const CZAFValueRecord& record) {
    if (record.GetLableLogicSize() > 0) records_.Add(record);
}
void CZAFValueTable::AddValueRecord(const CStringArray& values) { AddValueRecord(record_of(values)); }

// On an empty table the record is appended whatever the index, even when it is empty. Otherwise an
// index at or past the end, such as 5 on a two-row table, changes nothing.
void CZAFValueTable::SetValueRecord(int index, const CZAFValueRecord& record) {
    if (records_.GetSize() == 0) {
        records_.Add(record);
        return;
    }
    if (index < records_.GetSize()) records_.SetAt(index, record);  // a negative index raises
}
void CZAFValueTable::SetValueRecord(int index, const CStringArray& values) { SetValueRecord(index, record_of(values)); }

// On an empty table this falls back to AddValueRecord. Otherwise only indexes 0 to size-1 insert,
// so index == size is ignored and appending takes AddValueRecord.
void CZAFValueTable::InsertValueRecord(int index, const CZAFValueRecord& record) {
    if (records_.GetSize() == 0) {
        AddValueRecord(record);
        return;
    }
    if (index >= 0 && index < records_.GetSize()) records_.InsertAt(index, record);
}
void CZAFValueTable::InsertValueRecord(int index, const CStringArray& values) {
    InsertValueRecord(index, record_of(values));
}

// For an index out of range, out keeps what it held.
void CZAFValueTable::GetValueRecord(int index, CZAFValueRecord& out) const {
    if (index >= 0 && index < records_.GetSize()) out = records_[index];
}
// The array form empties out first, so an index out of range yields an empty array.
void CZAFValueTable::GetValueRecord(int index, CStringArray& out) const {
    out.RemoveAll();
    out.FreeExtra();
    if (index >= 0 && index < records_.GetSize()) records_[index].GetLableValueAr(out);
}

void CZAFValueTable::RemoveRecordByIndex(int index) {
    if (index >= 0 && index < records_.GetSize()) records_.RemoveAt(index);
}

// A nonzero also_headings also empties the three heading rows and line X; zero keeps them.
void CZAFValueTable::RemoveAll(int also_headings) {
    records_.RemoveAll();
    if (also_headings) {
        heading_.RemoveAll();
        heading_ii_.RemoveAll();
        heading_iii_.RemoveAll();
        line_x_.RemoveAll();
    }
}

namespace {
// The blanks trimmed from both ends of names before comparing: space, tab, carriage return and
// line feed.
const wchar_t kBlanks[] = L" \t\r\n";

/// The index of the first record with a value whose first value `matches`, or -1.
template <class Match>
INT_PTR find_first(const CArray<CZAFValueRecord, CZAFValueRecord>& records, Match matches) {
    // Records without values are skipped. Each other record's first value is passed to matches,
    // and the first hit wins.
    for (INT_PTR i = 0; i < records.GetSize(); ++i)
        if (records[i].GetLableLogicSize() > 0 && matches(records[i].values()[0])) return i;
    return -1;
}
}  // namespace

// Both sides are trimmed and upper-cased, so " abc\n" finds a record whose first value is "ABC".
// The lambda takes its argument by value, so stored values stay untouched. Returns 1 on a hit,
// else 0.
int CZAFValueTable::HasThisRecordByName(CString name) const {
    name.Trim(kBlanks);
    name.MakeUpper();
    return find_first(records_, [&](CString first) {
               first.Trim(kBlanks);
               first.MakeUpper();
               return first == name;
           }) >= 0
               ? 1
               : 0;
}

// The key must equal the first value exactly, case and blanks included. The first match is
// replaced; with no match the record is appended, with no check for an empty record.
void CZAFValueTable::SetValueRecord(CString key, const CZAFValueRecord& record) {
    INT_PTR at = find_first(records_, [&](const CString& first) { return first == key; });
    if (at >= 0) records_.SetAt(at, record);
    else records_.Add(record);
}

// Uses the same exact match; with no match, out keeps what it held.
void CZAFValueTable::GetValueRecord(CString key, CZAFValueRecord& out) const {
    INT_PTR at = find_first(records_, [&](const CString& first) { return first == key; });
    if (at >= 0) out = records_[at];
}

// The rows to keep are gathered into a new array and copied back, so every row whose value in
// column equals label exactly is removed in one pass.
void CZAFValueTable::RemoveRecordByLable(CString label, int column) {
    CArray<CZAFValueRecord, CZAFValueRecord> kept;
    for (INT_PTR i = 0; i < records_.GetSize(); ++i)
        if (records_[i].values().GetAt(column) != label) kept.Add(records_[i]);  // GetAt raises outside
    records_.Copy(kept);
}

// Writes text into column of every record that has values; records without values are skipped.
void CZAFValueTable::RenameRecordTextVlue(int column, CString text) {
    for (INT_PTR i = 0; i < records_.GetSize(); ++i) {
        CStringArray& v = records_[i].values();
        if (v.GetSize() > 0) v.SetAt(column, text);
    }
}

// Only records whose last value equals last exactly are changed.
void CZAFValueTable::RenameRecordTextVlue(int column, CString text, CString last) {
    for (INT_PTR i = 0; i < records_.GetSize(); ++i) {
        CStringArray& v = records_[i].values();
        if (v.GetSize() > 0 && v[v.GetSize() - 1] == last) v.SetAt(column, text);
    }
}

// The column is checked against the first record's width only. Values are appended to out without
// clearing it, and a shorter record gives an empty text: rows {a,b} and {c} with column 1 append
// "b" and "".
void CZAFValueTable::GetReverseValueRecord(int column, CStringArray& out) const {
    int width = records_.GetSize() > 0 ? records_[0].GetLableLogicSize() : 0;
    if (column < 0 || column >= width) return;
    for (INT_PTR i = 0; i < records_.GetSize(); ++i) {
        CString value;
        records_[i].GetValue(column, value);
        out.Add(value);
    }
}

// Nothing happens without a window. Each record becomes item i from its first value, with the rest
// set as subitem texts; existing items are not removed first.
void CZAFValueTable::ShowToListCtrl(CListCtrl& list, int image) const {
    if (!list.GetSafeHwnd()) return;
    for (INT_PTR i = 0; i < records_.GetSize(); ++i) {
        const CStringArray& v = records_[i].values();
        for (INT_PTR j = 0; j < v.GetSize(); ++j) {
            if (j == 0) {
                // An image of -1 inserts the item without an image index.
                if (image == -1) list.InsertItem(static_cast<int>(i), v[0]);
                else list.InsertItem(static_cast<int>(i), v[0], image);
            } else {
                list.SetItemText(static_cast<int>(i), static_cast<int>(j), v[j]);
            }
        }
    }
}

// The order is the three heading rows, line X, then the record count and the records. Loading must
// meet the same order, so a change here changes the archive form.
void CZAFValueTable::Serialize(CArchive& ar) {
    heading_.Serialize(ar);
    heading_ii_.Serialize(ar);
    heading_iii_.Serialize(ar);
    line_x_.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int>(records_.GetSize());
        for (INT_PTR i = 0; i < records_.GetSize(); ++i) records_[i].Serialize(ar);
        return;
    }
    // Cleared before reading so loaded rows do not follow earlier ones.
    records_.RemoveAll();
    int count = read_count(ar, L"record");
    for (int i = 0; i < count; ++i) {
        CZAFValueRecord record;
        record.Serialize(ar);
        records_.Add(record);
    }
}

// ---- Value texts ------------------------------------------------------------------------------------

int VariantToText(const _variant_t& value, CString& text) {
    // Empty and null variants give an empty text and return 0, set apart from the -1 of a failed
    // conversion and the 1 of success.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        text.Empty();
        return 0;
    }
    CString converted;
    if (FAILED(platform::mfc::variant_to_text(value, converted))) return -1;  // text unchanged
    // Blanks are trimmed from both ends of the converted text before it replaces text.
    converted.TrimRight();
    converted.TrimLeft();
    text = converted;
    return 1;
}

// A null BSTR gives an empty text. The length comes from SysStringLen, so the whole counted string
// is taken. Trims both ends and always returns 1.
int BstrToText(BSTR value, CString& text) {
    text = value ? CString(value, static_cast<int>(SysStringLen(value))) : CString();
    text.TrimRight();
    text.TrimLeft();
    return 1;
}
