#pragma once
// Query results as tables of texts: a record is one row of strings; a table holds three heading
// rows, a spare row X and its records. Both are serializable MFC objects in the archive form below,
// independent of any database. `VariantToText` and `BstrToText` turn database values and field names
// into the trimmed texts the records hold.
//
// Archive form (little-endian; strings in MFC's wide archive form: FF FE FF, then the length in
// UTF-16 units as one byte below 255, else FF and 16 bits below 0xFFFE, else FF FF FF and 32 bits,
// then the units; an ANSI string without the FE FF tag also loads):
//   record: int32 count M, then M strings
//   table:  heading rows I, II, III and row X as records, int32 count N, then N records
#include "platform/mfc/afx.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/variant.h"

class CListCtrl;
class _variant_t;

/// One row of texts.
class CZAFValueRecord : public CObject {
    DECLARE_SERIAL(CZAFValueRecord)
public:
    CZAFValueRecord() = default;
    CZAFValueRecord(const CZAFValueRecord& other);
    CZAFValueRecord& operator=(const CZAFValueRecord& other);
    ~CZAFValueRecord() override = default;

    /// Empties `out`, then copies the values into it.
    void GetLableValueAr(CStringArray& out) const;
    /// The values become a copy of `in`; an empty `in` changes nothing.
    void SetLableValueAr(const CStringArray& in);
    int GetLableLogicSize() const;
    /// 1 and the value at `index`; 0 with `out` unchanged outside 0..count-1.
    int GetValue(int index, CString& out) const;
    void RemoveAll();
    /// Writes or reads the record. Loading empties the values first; a negative count raises the
    /// archive's badIndex error and an archive that ends early its endOfFile error, keeping the
    /// values read until then.
    void Serialize(CArchive& ar) override;
    void AssertValid() const override {}

    /// The values themselves (for the table's own operations).
    CStringArray& values() { return values_; }
    const CStringArray& values() const { return values_; }

private:
    CStringArray values_;
};

/// Three heading rows, a spare row X and an ordered array of records. Indexes count from 0; every
/// operation copies the records and arrays it is given or gives out.
class CZAFValueTable : public CObject {
    DECLARE_SERIAL(CZAFValueTable)
public:
    CZAFValueTable() = default;
    CZAFValueTable(const CZAFValueTable& other);
    CZAFValueTable& operator=(const CZAFValueTable& other);
    ~CZAFValueTable() override = default;

    /// Heading row I becomes a copy of `record` when it has a value; else nothing changes.
    void SetLableRecord(const CZAFValueRecord& record);
    void SetLableRecord(const CStringArray& values);
    void GetLableRecord(CZAFValueRecord& out) const;
    void GetLableRecord(CStringArray& out) const;
    void SetLableIIRecord(const CZAFValueRecord& record);
    void SetLableIIRecord(const CStringArray& values);
    void GetLableIIRecord(CZAFValueRecord& out) const;
    void GetLableIIRecord(CStringArray& out) const;
    void SetLableIIIRecord(const CZAFValueRecord& record);
    void SetLableIIIRecord(const CStringArray& values);
    void GetLableIIIRecord(CZAFValueRecord& out) const;
    void GetLableIIIRecord(CStringArray& out) const;
    /// Row X is emptied, then set (an empty array leaves it empty).
    void SetLineXRecord(const CStringArray& values);
    void SetLineXRecord(const CZAFValueRecord& record);
    void GetLineXRecord(CStringArray& out) const;

    /// Number of records.
    int GetTableLogicSize() const;
    /// Number of values in heading row I.
    int GetFieldCount() const;
    /// Appends a copy when the record has a value; an empty record is not added.
    void AddValueRecord(const CZAFValueRecord& record);
    void AddValueRecord(const CStringArray& values);
    /// On a table without records appends, whatever the index and even an empty record; else
    /// replaces record `index` when it exists (a larger index changes nothing; a negative one raises
    /// the invalid-argument exception).
    void SetValueRecord(int index, const CZAFValueRecord& record);
    void SetValueRecord(int index, const CStringArray& values);
    /// On a table without records as AddValueRecord; else inserts before record `index` when it
    /// exists (any other index, the count included, changes nothing).
    void InsertValueRecord(int index, const CZAFValueRecord& record);
    void InsertValueRecord(int index, const CStringArray& values);
    /// A copy of record `index`; `out` unchanged for an index outside the records.
    void GetValueRecord(int index, CZAFValueRecord& out) const;
    /// `out` emptied (its storage released), then the values of record `index` when it exists.
    void GetValueRecord(int index, CStringArray& out) const;
    void RemoveRecordByIndex(int index);
    /// Removes the records; with `also_headings` non-zero the heading rows and row X as well.
    void RemoveAll(int also_headings);
    /// 1 when a record's first value equals `name`, both trimmed and upper-cased.
    int HasThisRecordByName(CString name) const;
    /// Replaces the first record whose first value is exactly `key`, else appends the record.
    void SetValueRecord(CString key, const CZAFValueRecord& record);
    /// The values of the first record whose first value is exactly `key`; else `out` unchanged.
    void GetValueRecord(CString key, CZAFValueRecord& out) const;
    /// Removes every record whose value at `column` is exactly `label` (a record without that
    /// column raises the invalid-argument exception).
    void RemoveRecordByLable(CString label, int column);
    /// In every record that has values, the value at `column` becomes `text`.
    void RenameRecordTextVlue(int column, CString text);
    /// The same in the records whose last value is exactly `last`.
    void RenameRecordTextVlue(int column, CString text, CString last);
    /// Appends column `column` of every record to `out` ("" where a record is shorter); nothing
    /// when the column lies outside record 0 or the table is empty.
    void GetReverseValueRecord(int column, CStringArray& out) const;
    /// Adds one item a record to a list control whose window exists (text, and image `image`
    /// unless it is -1), the further values as its sub-items; headings and row X are not shown.
    void ShowToListCtrl(CListCtrl& list, int image) const;
    /// Writes or reads the table; loading replaces the four rows and the records.
    void Serialize(CArchive& ar) override;
    void AssertValid() const override {}

private:
    CZAFValueRecord heading_;
    CZAFValueRecord heading_ii_;
    CZAFValueRecord heading_iii_;
    CZAFValueRecord line_x_;
    CArray<CZAFValueRecord, CZAFValueRecord> records_;
};

/// "" and 0 for VT_EMPTY and VT_NULL; else the value as text (the standard conversion to VT_BSTR),
/// trimmed at the right, then at the left, and 1. A value without a text form (a byte array, an
/// object) gives -1 and leaves `text` unchanged; the queries report it as an error.
int VariantToText(const _variant_t& value, CString& text);
/// The string trimmed at both ends ("" for a null BSTR); always 1.
int BstrToText(BSTR value, CString& text);
