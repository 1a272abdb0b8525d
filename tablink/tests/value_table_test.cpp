// Value records and tables: their operations' edge cases, the archive bytes (written out by hand
// from the MFC wide-string form), damaged archives, the list-control view and the value texts.
#include <gtest/gtest.h>

#include "tablink/value_table.h"

#include "platform/com/comutil.h"
#include "platform/mfc/file.h"
#include "platform/mfc/ui/controls.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies each literal into a new CStringArray, in order.
CStringArray array_of(std::initializer_list<const wchar_t*> values) {
    CStringArray a;
    for (const wchar_t* v : values) a.Add(v);
    return a;
}

// Sets the record's values through SetLableValueAr from the literals, in order.
CZAFValueRecord record_of(std::initializer_list<const wchar_t*> values) {
    CZAFValueRecord r;
    r.SetLableValueAr(array_of(values));
    return r;
}

/// The records of `t` as "a,b;c;" for comparison.
std::wstring rows(const CZAFValueTable& t) {
    std::wstring out;
    for (int i = 0; i < t.GetTableLogicSize(); ++i) {
        CStringArray v;
        t.GetValueRecord(i, v);
        // Values are joined with commas and each record ends in ";", so a record without values
        // shows as a lone ";".
        for (INT_PTR j = 0; j < v.GetSize(); ++j) out += (j ? L"," : L"") + std::wstring(v[j].GetString());
        out += L";";
    }
    return out;
}

// The inner scope closes and destroys the archive before the file is read. CArchive buffers writes
// until Close, so reading the length earlier would miss bytes.
Bytes store(CObject& object) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    ULONGLONG n = file.GetLength();
    Bytes out(static_cast<std::size_t>(n));
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(n));
    return out;
}

/// Loads `bytes` into `object`; the archive exception's cause, or -1 when it loaded.
int load(CObject& object, const Bytes& bytes) {
    // CMemFile takes a non-const buffer, hence the const_cast; the bytes are only loaded from
    // here.
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        object.Serialize(ar);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        // MFC exceptions are thrown as heap pointers, and the catcher must Delete them after
        // reading the cause.
        e->Delete();
        return cause;
    }
    return -1;
}

// The table is loaded back and stored again, and the second store must equal the first byte for
// byte. This pins both the layout and the order in which headings, row X and records are written.
TEST(ValueTable, ArchiveBytesAreMfcsWideForm) {
    CZAFValueTable empty;
    EXPECT_EQ(store(empty), Bytes(20, 0));  // four empty rows and no records

    CZAFValueRecord ab = record_of({L"AB"});
    EXPECT_EQ(store(ab), (Bytes{1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00}));

    CZAFValueTable t;
    t.SetLableRecord(array_of({L"名称", L"值"}));
    t.SetLineXRecord(array_of({L"x"}));
    t.AddValueRecord(array_of({L"a", L"1"}));
    t.AddValueRecord(array_of({std::wstring(300, L'z').c_str()}));  // a length past one byte
    Bytes stored = store(t);
    CZAFValueTable back;
    ASSERT_EQ(load(back, stored), -1);
    EXPECT_EQ(rows(back), L"a,1;" + std::wstring(300, L'z') + L";");
    EXPECT_EQ(back.GetFieldCount(), 2);
    CStringArray x;
    back.GetLineXRecord(x);
    ASSERT_EQ(x.GetSize(), 1);
    EXPECT_EQ(store(back), stored);
}

TEST(ValueTable, AnsiStringsLoad) {
    // One record of two strings without the wide tag: "ok" and GBK "表" (B1 ED).
    Bytes bytes{2, 0, 0, 0, 0x02, 'o', 'k', 0x02, 0xB1, 0xED};
    // Strings without the wide tag are read as narrow text and converted to wide; the order of
    // values is kept.
    CZAFValueRecord r;
    ASSERT_EQ(load(r, bytes), -1);
    CString a, b;
    r.GetValue(0, a);
    r.GetValue(1, b);
    EXPECT_EQ(a, L"ok");
    EXPECT_EQ(b, L"表");
}

// values_kept is the record's value count after the failed load. The old value is gone in every
// case, and in the huge-count case the one value read before the end remains.
TEST(ValueTable, LyingArchivesRaiseTheArchiveException) {
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
        int values_kept;
    } cases[] = {
        {"empty", {}, CArchiveException::endOfFile, 0},
        {"count cut short", {1, 0}, CArchiveException::endOfFile, 0},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, CArchiveException::badIndex, 0},
        // Two billion values promised, one given: read until the end, nothing reserved ahead.
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a'}, CArchiveException::endOfFile, 1},
        {"string longer than the archive", {1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0},
         CArchiveException::endOfFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZAFValueRecord r = record_of({L"old"});
        EXPECT_EQ(load(r, c.bytes), c.cause);
        EXPECT_EQ(r.GetLableLogicSize(), c.values_kept);
    }
    CZAFValueTable t;
    // Sixteen zero bytes stand for the four empty rows of the empty table above, followed by a
    // negative record count.
    Bytes negative_records(16, 0);
    negative_records.insert(negative_records.end(), {0x00, 0x00, 0x00, 0x80});
    EXPECT_EQ(load(t, negative_records), CArchiveException::badIndex);
}

// Out-of-range indexes leave the table as it was, and inserting at the record count does not
// append. A key is matched exactly against a record's first value, so "B" misses "b" and appends
// an empty record. The third argument of RenameRecordTextVlue filters on a record's last value.
// The field count stays 2 after every step, showing the heading row is untouched, including by
// RemoveAll(0).
TEST(ValueTable, RecordAndTableEdgeCases) {
    using Step = void (*)(CZAFValueTable&);
    struct Case {
        const char* name;
        Step step;
        const wchar_t* rows;  // after the step, starting from records "a,1;b,2;"
    } cases[] = {
        {"add an empty array adds nothing", [](CZAFValueTable& t) { t.AddValueRecord(CStringArray()); }, L"a,1;b,2;"},
        {"add a record without values adds nothing", [](CZAFValueTable& t) { t.AddValueRecord(CZAFValueRecord()); }, L"a,1;b,2;"},
        {"set by index replaces", [](CZAFValueTable& t) { t.SetValueRecord(1, array_of({L"c"})); }, L"a,1;c;"},
        {"set past the end changes nothing", [](CZAFValueTable& t) { t.SetValueRecord(2, array_of({L"c"})); }, L"a,1;b,2;"},
        {"insert at the count changes nothing", [](CZAFValueTable& t) { t.InsertValueRecord(2, array_of({L"c"})); }, L"a,1;b,2;"},
        {"insert before record 1", [](CZAFValueTable& t) { t.InsertValueRecord(1, array_of({L"c"})); }, L"a,1;c;b,2;"},
        {"remove by index", [](CZAFValueTable& t) { t.RemoveRecordByIndex(0); }, L"b,2;"},
        {"remove by a bad index", [](CZAFValueTable& t) { t.RemoveRecordByIndex(-1); }, L"a,1;b,2;"},
        {"remove by label in column 1", [](CZAFValueTable& t) { t.RemoveRecordByLable(L"2", 1); }, L"a,1;"},
        {"set by key replaces the first match", [](CZAFValueTable& t) { t.SetValueRecord(CString(L"b"), record_of({L"b", L"9"})); }, L"a,1;b,9;"},
        {"set by a missing key appends", [](CZAFValueTable& t) { t.SetValueRecord(CString(L"B"), CZAFValueRecord()); }, L"a,1;b,2;;"},
        {"rename column 1 everywhere", [](CZAFValueTable& t) { t.RenameRecordTextVlue(1, L"x"); }, L"a,x;b,x;"},
        {"rename where the last value is 2", [](CZAFValueTable& t) { t.RenameRecordTextVlue(1, L"x", L"2"); }, L"a,1;b,x;"},
        {"remove all keeps the headings", [](CZAFValueTable& t) { t.RemoveAll(0); }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZAFValueTable t;
        t.SetLableRecord(array_of({L"k", L"v"}));
        t.AddValueRecord(array_of({L"a", L"1"}));
        t.AddValueRecord(array_of({L"b", L"2"}));
        c.step(t);
        EXPECT_EQ(rows(t), c.rows);
        EXPECT_EQ(t.GetFieldCount(), 2);
    }

    CZAFValueTable empty;
    // On an empty table, setting or inserting at any index appends instead of being ignored.
    empty.SetValueRecord(7, CZAFValueRecord());  // on an empty table: appended, even without values
    EXPECT_EQ(empty.GetTableLogicSize(), 1);
    CZAFValueTable empty2;
    empty2.InsertValueRecord(5, array_of({L"z"}));  // as AddValueRecord
    EXPECT_EQ(rows(empty2), L"z;");

    CZAFValueTable t;
    t.SetLableRecord(array_of({L"h"}));
    t.SetLableRecord(CStringArray());  // keeps heading row I
    EXPECT_EQ(t.GetFieldCount(), 1);
    t.SetLineXRecord(array_of({L"x"}));
    t.SetLineXRecord(CStringArray());  // empties row X
    CStringArray x;
    t.GetLineXRecord(x);
    EXPECT_EQ(x.GetSize(), 0);
    t.AddValueRecord(array_of({L"ABC", L"1", L"2"}));
    t.AddValueRecord(array_of({L"d", L"3"}));
    // HasThisRecordByName trims blanks and ignores case, while GetValueRecord by key needs an
    // exact match and leaves its output record untouched on a miss.
    EXPECT_EQ(t.HasThisRecordByName(L"  abc \t"), 1);
    CZAFValueRecord out = record_of({L"unchanged"});
    t.GetValueRecord(CString(L"abc"), out);  // exact key only
    CString first;
    out.GetValue(0, first);
    EXPECT_EQ(first, L"unchanged");
    CStringArray column = array_of({L"before"});
    // GetReverseValueRecord appends one value per record to the caller's array rather than
    // replacing it. A record too short for the column contributes "".
    t.GetReverseValueRecord(2, column);  // appended behind; "" for the shorter record
    ASSERT_EQ(column.GetSize(), 3);
    EXPECT_EQ(column[1], L"2");
    EXPECT_EQ(column[2], L"");
    t.GetReverseValueRecord(3, column);  // outside record 0: nothing
    EXPECT_EQ(column.GetSize(), 3);
    CStringArray none = array_of({L"kept"});
    CZAFValueTable().GetReverseValueRecord(0, none);
    EXPECT_EQ(none.GetSize(), 1);
    // RemoveAll(1), unlike RemoveAll(0), also drops the headings, so the field count falls to 0.
    t.RemoveAll(1);
    EXPECT_EQ(t.GetFieldCount(), 0);

    // Records and arrays are copies: changing the caller's objects leaves the table alone.
    CZAFValueTable copies;
    CStringArray mine = array_of({L"m"});
    copies.AddValueRecord(mine);
    mine.SetAt(0, L"changed");
    EXPECT_EQ(rows(copies), L"m;");
    CZAFValueTable assigned;
    assigned = copies;
    // Self-assignment must keep the records intact.
    assigned = assigned;
    EXPECT_EQ(rows(assigned), L"m;");

    // A column outside a record raises the collections' invalid-argument exception.
    CZAFValueTable bad;
    bad.AddValueRecord(array_of({L"only"}));
    try {
        bad.RenameRecordTextVlue(3, L"x");
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        e->Delete();
    }
}

// Both classes must be registered under their own names with schema 0 and be creatable through
// CRuntimeClass::FromName.
TEST(ValueTable, ClassesAreCreatableByName) {
    for (const char* name : {"CZAFValueRecord", "CZAFValueTable"}) {
        CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->m_wSchema, 0u);
        CObject* o = cls->CreateObject();
        ASSERT_NE(o, nullptr);
        delete o;
    }
}

TEST(ValueTable, ShowsItsRecordsInAListControl) {
    CZAFValueTable t;
    t.SetLableRecord(array_of({L"heading"}));
    t.AddValueRecord(array_of({L"a", L"1", L"x"}));
    t.AddValueRecord(array_of({L"b", L"2"}));
    CListCtrl unmade;
    // The control was never created, so ShowToListCtrl must do nothing rather than fail.
    t.ShowToListCtrl(unmade, -1);  // no window: nothing happens
    EXPECT_EQ(unmade.GetItemCount(), 0);

    CWnd parent;
    parent.Create(L"Parent", L"", WS_VISIBLE, CRect(), nullptr, 0);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(), &parent, 7));
    // Three columns are inserted first so the first record's third value has a column to land in;
    // the second record fills only two.
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, L"c");
    t.ShowToListCtrl(list, 4);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), L"a");
    EXPECT_EQ(list.GetItemText(0, 2), L"x");
    EXPECT_EQ(list.GetItemText(1, 1), L"2");
    LVITEM item;
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    ASSERT_TRUE(list.GetItem(&item));
    // The image index passed to ShowToListCtrl is set on each item, checked here on the second
    // one.
    EXPECT_EQ(item.iImage, 4);
}

// VariantToText returns 1 with the value's text trimmed at both ends. It returns 0 for an empty or
// null variant and clears the text. It returns -1 for a byte array and leaves the text unchanged.
TEST(ValueTexts, VariantsAndStringsBecomeTrimmedTexts) {
    struct Case {
        const char* name;
        _variant_t value;
        const wchar_t* text;
        int result;
    } cases[] = {
        {"empty", _variant_t(), L"", 0},
        {"text trimmed at both ends", _variant_t(L"  日照 \t"), L"日照", 1},
        {"integer", _variant_t(LONG{42}), L"42", 1},
        {"double", _variant_t(2.5), L"2.5", 1},
        {"boolean", _variant_t(true), L"True", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString text = L"old";
        EXPECT_EQ(VariantToText(c.value, text), c.result);
        EXPECT_EQ(text, c.text);
    }
    _variant_t null;
    null.vt = VT_NULL;
    CString text = L"old";
    EXPECT_EQ(VariantToText(null, text), 0);
    EXPECT_EQ(text, L"");

    // A byte array has no text form: -1, and the text is left as it was for the caller to report.
    _variant_t bytes;
    bytes.vt = VT_ARRAY | VT_UI1;
    // A two-byte vector; the _variant_t destroys the array when it goes out of scope.
    bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 2);
    ASSERT_NE(bytes.parray, nullptr);
    text = L"old";
    EXPECT_EQ(VariantToText(bytes, text), -1);
    EXPECT_EQ(text, L"old");

    BSTR name = SysAllocString(L" 名称 ");
    EXPECT_EQ(BstrToText(name, text), 1);
    EXPECT_EQ(text, L"名称");
    SysFreeString(name);
    // A null BSTR counts as success and gives an empty text.
    EXPECT_EQ(BstrToText(nullptr, text), 1);
    EXPECT_EQ(text, L"");
}

}  // namespace
