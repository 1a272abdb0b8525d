// The record set and table wrapper: navigation flags, the edit and append cycle, typed access,
// counting and searching, and the holder's open rules.
#include "dbf/dbf_exception.h"
#include "dbf/recordset.h"

#include "dbf_test_util.h"
#include "platform/other_user.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace dbf_test;
using namespace dbf;

namespace {

/// A table of CITY C(10), LON N(10,4), CNT N(5,0), DAY D, OK L and `marks` records (one character
/// each: ' ' live, '*' deleted) named "c0", "c1", ...
std::string table_with(const std::string& marks) {
    // Starts from the empty table image and drops its last byte, the 0x1A end mark that is added
    // back after the records.
    std::string t = table_image(kVersionDbase3, 0,
                                {{L"CITY", 'C', 10}, {L"LON", 'N', 10, 4}, {L"CNT", 'N', 5}, {L"DAY", 'D', 8}, {L"OK", 'L', 1}});
    t.pop_back();
    // Only the record count changes; table_image has already set the record length for these five
    // fields.
    DBFHeader h;
    std::memcpy(&h, t.data(), 32);
    h.recordCount = static_cast<std::int32_t>(marks.size());
    std::memcpy(t.data(), &h, 32);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Each record is 35 bytes: the mark, CITY padded to 10, LON "  116.3911", CNT
        // right-aligned in 5, DAY 20240229 and OK T; record 0 starts " c0" followed by eight
        // spaces. CNT stays 5 wide only while 10 + i has two digits, that is for fewer than 90
        // records.
        std::string rec = std::string(1, marks[i]) + "c" + std::to_string(i);
        rec.resize(11, ' ');
        rec += "  116.3911" + std::string("   ") + std::to_string(10 + i) + "20240229" + "T";
        t += rec;
    }
    return t + '\x1A';
}

// Member order matters: dir is built before path, which names a file inside it, and holder before
// t.
struct Fixture {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    DbfTableHolder holder;
    DbfTable* t = nullptr;

    explicit Fixture(const std::string& marks) {
        write_bytes(path, table_with(marks));
        // t stays null if Open fails; each test checks it before use.
        t = holder.Open(wide(path).c_str());
    }
    std::string city() {
        CString s;
        t->GetFieldStringByName(L"city", &s);
        // Copies each wide character into a char, which suits only the ASCII city names these
        // tables hold.
        return std::string(s.str().begin(), s.str().end());
    }
};

}  // namespace

TEST(RecordSet, EmptyTable) {
    Fixture f("");
    ASSERT_NE(f.t, nullptr) << f.holder.last_error();
    // An empty table is before its start and after its end at once.
    EXPECT_TRUE(f.t->IsBOF());
    EXPECT_TRUE(f.t->IsEOF());
    // First reports success even with no record to land on.
    EXPECT_TRUE(f.t->First(TRUE));
    EXPECT_TRUE(f.t->IsEOF());
    EXPECT_EQ(f.t->GetRecordCount(TRUE), 0);
    f.t->Delete();  // no current record: nothing written
    // Byte-for-byte equal to the image written, so Delete touched nothing.
    EXPECT_EQ(read_bytes(f.path), table_with(""));
}

TEST(RecordSet, RunningOffEitherEndSetsBothFlags) {
    // Three live records, c0 to c2, and the table opens on the first.
    Fixture f("   ");
    ASSERT_NE(f.t, nullptr);
    EXPECT_EQ(f.city(), "c0");
    f.t->MoveNext();
    f.t->MoveNext();
    EXPECT_EQ(f.city(), "c2");
    // Past the last record both flags are set while the position stays on record 2.
    f.t->MoveNext();
    EXPECT_TRUE(f.t->IsEOF());
    EXPECT_TRUE(f.t->IsBOF());
    f.t->MovePrev();  // does not move
    EXPECT_EQ(f.t->GetAbsolutePosition(), 2);
    EXPECT_TRUE(f.t->IsBOF());
    // MoveLast lands on a real record and clears both flags.
    f.t->MoveLast();
    EXPECT_FALSE(f.t->IsEOF() || f.t->IsBOF());
    // Positions out of range clamp to the nearest end and set that end's flag.
    f.t->SetAbsolutePosition(99);
    EXPECT_EQ(f.t->GetAbsolutePosition(), 2);
    EXPECT_TRUE(f.t->IsEOF());
    f.t->SetAbsolutePosition(-5);
    EXPECT_EQ(f.t->GetAbsolutePosition(), 0);
    EXPECT_TRUE(f.t->IsBOF());
    // From before the start, MoveBy's first step lands on record 0 and its second on record 1.
    f.t->MoveBy(2, FALSE);
    EXPECT_EQ(f.city(), "c1");  // First counts as one step
}

TEST(RecordSet, SkippingDeletedRecordsCountingAndFinding) {
    // Records 0, 2 and 4 are marked deleted, so only c1 and c3 are live.
    Fixture f("* * *");
    ASSERT_NE(f.t, nullptr);
    EXPECT_EQ(f.t->GetRecordCount(FALSE), 5);
    // TRUE counts live records only.
    EXPECT_EQ(f.t->GetRecordCount(TRUE), 2);
    EXPECT_TRUE(f.t->IsEOF());  // counting leaves the table after its last record
    EXPECT_TRUE(f.t->First(TRUE));
    EXPECT_EQ(f.city(), "c1");
    EXPECT_TRUE(f.t->Last(TRUE));
    EXPECT_EQ(f.city(), "c3");
    EXPECT_FALSE(f.t->Next(TRUE));
    // The third argument TRUE ignores case, so "C3" finds c3 at position 3; with FALSE it does
    // not.
    EXPECT_TRUE(f.t->FindFirst(L"CITY", L"C3", TRUE, TRUE));
    EXPECT_EQ(f.t->GetAbsolutePosition(), 3);
    EXPECT_FALSE(f.t->FindFirst(L"CITY", L"C3", FALSE, TRUE));
    EXPECT_FALSE(f.t->FindFirst(L"CITY", L"c2", FALSE, TRUE));  // deleted
    // FALSE as the fourth argument includes deleted records, so c2 is found.
    EXPECT_TRUE(f.t->FindFirst(L"CITY", L"c2", FALSE, FALSE));
}

TEST(RecordSet, TypedAccessByNameAndIndex) {
    Fixture f(" ");
    ASSERT_NE(f.t, nullptr);
    struct Case {
        const wchar_t* name;
        const char* text;  // GetFieldText
        int as_int;
        int result;  // field length, or 0 for no such field
    } cases[] = {
        {L"CITY", "c0", 0, 10},
        {L"lon", "116.3911", 116, 10},  // all the digits, not six
        {L"Cnt", "10", 10, 5},
        {L"DAY", "", 0, 8},   // dates have no text form
        {L"ok", "", 0, 1},    // nor logicals
        {L"NOPE", "", 0, 0},  // no such field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        // Seeded with values the calls must overwrite: a field with no text form must clear text
        // to "", and a missing field must set as_int to 0.
        std::string text = "x";
        int as_int = -1;
        // Names are matched without regard to case, and both getters return the field length, or 0
        // when no field has that name.
        EXPECT_EQ(f.t->GetFieldText(f.t->FindField(c.name), &text), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(f.t->GetFieldIntByName(c.name, &as_int), c.result);
        EXPECT_EQ(as_int, c.as_int);
    }
    double lon = 0;
    f.t->GetFieldDoubleByName(L"LON", &lon);
    // Exact equality: the stored text "116.3911" parses to the same double as the literal.
    EXPECT_EQ(lon, 116.3911);
    COleVariant day = f.t->GetFieldValueByName(L"DAY");
    EXPECT_EQ(day.vt, VT_DATE);
    // The stored date 20240229 comes back as a VT_DATE on the 29th.
    EXPECT_EQ(COleDateTime(day.date).GetDay(), 29);
    COleVariant ok = f.t->GetFieldValue(4);
    EXPECT_EQ(ok.vt, VT_BOOL);
    // The T in OK comes back as a VT_BOOL with boolVal 1.
    EXPECT_EQ(ok.boolVal, 1);
    VARIANT untouched;
    VariantInit(&untouched);
    untouched.vt = VT_I4;
    untouched.lVal = 7;
    // Index 5 is one past the last of the five fields, so the call returns 0 and leaves the
    // variant as it was.
    EXPECT_EQ(f.t->GetFieldVariant(5, &untouched), 0);
    EXPECT_EQ(untouched.lVal, 7);
}

TEST(RecordSet, EditAndAppendCycle) {
    Fixture f("  ");
    ASSERT_NE(f.t, nullptr);
    // Edits reach the file at Update only, and a move abandons them.
    f.t->Edit();
    // Edit starts an edit of the current record; the move below drops it without writing.
    f.t->SetFieldTextByName(L"CITY", L"changed");
    f.t->MoveNext();
    f.t->MoveFirst();
    EXPECT_EQ(f.city(), "c0");
    // A BeginEdit and EndEdit pair outside an append writes the change at once, as the reopen
    // below confirms.
    f.t->BeginEdit();
    f.t->SetFieldDoubleByName(L"LON", 87.6);
    f.t->EndEdit();

    // Per-field edit brackets inside an append write nothing until EndAppend.
    const auto size_before = read_bytes(f.path).size();
    f.t->BeginAppend();
    f.t->BeginEdit();
    f.t->SetFieldTextByName(L"CITY", L"新城");
    f.t->EndEdit();
    EXPECT_EQ(read_bytes(f.path).size(), size_before);
    f.t->Delete();  // ignored during an append
    f.t->EndAppend();
    // The new record sits after the two old ones, at position 2.
    EXPECT_EQ(f.t->GetAbsolutePosition(), 2);
    EXPECT_EQ(f.t->GetRecordCount(FALSE), 3);

    DbfTableHolder again;
    // A second holder reopens the file, so everything checked below comes from disk.
    DbfTable* t = again.Open(wide(f.path).c_str());
    ASSERT_NE(t, nullptr) << again.last_error();
    double lon = 0;
    t->GetFieldDoubleByName(L"LON", &lon);
    EXPECT_EQ(lon, 87.6);
    // MoveLast reaches the appended record.
    t->MoveLast();
    CString city;
    t->GetFieldStringByName(L"CITY", &city);
    EXPECT_EQ(city.str(), L"新城");
    std::string lon_text, cnt_text;
    t->GetFieldText(1, &lon_text);
    t->GetFieldText(2, &cnt_text);
    EXPECT_EQ(lon_text, "0");  // a new record's numbers are formatted zeros
    COleVariant day = t->GetFieldValue(3);
    EXPECT_EQ(day.vt, VT_EMPTY);  // and its dates blank
    EXPECT_FALSE(t->IsDeleted());
    // Delete marks the record; moving away and back rereads it and finds the mark set.
    t->Delete();
    t->MoveFirst();
    t->MoveLast();
    EXPECT_TRUE(t->IsDeleted());
}

TEST(RecordSet, ValuesThatDoNotConvertThrowTheOleException) {
    Fixture f(" ");
    ASSERT_NE(f.t, nullptr);
    struct Case {
        const wchar_t* field;
        const wchar_t* text;
        SCODE sc;
    } cases[] = {{L"LON", L"east", DISP_E_TYPEMISMATCH}, {L"CNT", L"123456", DISP_E_OVERFLOW}};
    for (const auto& c : cases) {
        try {
            // The setter throws a COleException pointer carrying the SCODE of the failed
            // conversion.
            f.t->SetFieldTextByName(c.field, c.text);
            ADD_FAILURE() << "no exception";
        } catch (COleException* e) {
            EXPECT_EQ(e->m_sc, c.sc);
            wchar_t message[200];
            e->GetErrorMessage(message, 200);
            // The message must name the field that failed.
            EXPECT_NE(std::wstring(message).find(c.field), std::wstring::npos) << message;
            e->Delete();
        }
    }
}

TEST(RecordSet, OpenRules) {
    TempDir dir;
    CDBFRecordset rs;
    // 0x40 is passed unchanged in both calls; only the path differs.
    EXPECT_FALSE(rs.Open(L"a.d", 0x40));  // fewer than 4 characters
    EXPECT_FALSE(rs.Open(nullptr, 0x40));  // no default path
    const std::string path = dir.file("t.dbf");
    write_bytes(path, table_with(" "));
    DbfTableHolder missing;
    // Opening a file that does not exist gives a null table.
    EXPECT_EQ(missing.Open(wide(dir.file("none.dbf")).c_str()), nullptr);

    // A write-protected table, opened by a user whom permissions bind: an unprivileged one in a
    // child when the suite runs as root, who may write any file.
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path.c_str(), 0444);
    // The child's return code tells what happened: 4 if it may still write the file, so the check
    // means nothing; 1 if the read-only open failed; 2 if the read-write open succeeded; 0 if both
    // behaved.
    const int status = platform::testing::run_as_ordinary_user([&path] {
        if (::access(path.c_str(), W_OK) == 0) return 4;
        DbfTableHolder read_only;
        read_only.m_nOpenMode = 1;
        if (!read_only.Open(wide(path).c_str())) return 1;   // an installed, write-protected table opens for reading
        DbfTableHolder read_write;
        return read_write.Open(wide(path).c_str()) ? 2 : 0;   // but not for writing
    });
    // kNoOrdinaryUser means no user could be found to switch to, which is a setup failure rather
    // than a result.
    ASSERT_NE(status, platform::testing::kNoOrdinaryUser) << "no unprivileged user to open the table as";
    EXPECT_NE(status, 4) << "the user may write " << path;
    EXPECT_NE(status, 1) << "an installed, write-protected table opens for reading";
    EXPECT_NE(status, 2) << "a write-protected table does not open for writing";
    EXPECT_EQ(status, 0);
}

TEST(RecordSet, FieldObjectsAndInfos) {
    Fixture f(" ");
    ASSERT_NE(f.t, nullptr);
    // The lower-case name still finds LON.
    DbfField* lon = f.t->GetField(L"lon");
    ASSERT_NE(lon, nullptr);
    EXPECT_EQ(lon->GetType(), 'N');
    EXPECT_EQ(lon->AsDouble(), 116.3911);
    COleVariant v = lon->ToVariant();
    // LON, with decimals, gives a double variant; CNT, without, gives a 4-byte integer below.
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(f.t->GetField(L"nope"), nullptr);
    DbfField* cnt = f.t->GetField(2);
    COleVariant ten = cnt->ToVariant();
    EXPECT_EQ(ten.vt, VT_I4);
    EXPECT_EQ(ten.lVal, 10);
    auto infos = f.t->GetFieldInfos();
    // Infos keep the stored upper-case name with the field's length and decimals.
    EXPECT_EQ(infos[1].name, "LON");
    EXPECT_EQ(infos[1].length, 10);
    EXPECT_EQ(infos[1].decimals, 4);
    EXPECT_EQ(infos[3].type, 'D');
}

TEST(RecordSet, WritesCheckTheTableAsOthersLeftIt) {
    Fixture f("  ");
    ASSERT_NE(f.t, nullptr);
    // Another program appends a record: our append counts it and goes after it.
    {
        // A second holder on the same file, closed when the braces end.
        DbfTableHolder other;
        DbfTable* o = other.Open(wide(f.path).c_str());
        ASSERT_NE(o, nullptr);
        o->BeginAppend();
        o->SetFieldTextByName(L"CITY", L"other");
        o->EndAppend();
    }
    f.t->BeginAppend();
    f.t->SetFieldTextByName(L"CITY", L"mine");
    f.t->EndAppend();
    // Our append lands after the other program's record, at position 3 of four.
    EXPECT_EQ(f.t->GetAbsolutePosition(), 3);
    EXPECT_EQ(f.t->GetRecordCount(FALSE), 4);

    // Another program changes the layout: our next write is refused, nothing is written.
    std::string changed = read_bytes(f.path);
    // Byte 10 is the low byte of the header's record length; raising it by one makes the file's
    // layout disagree with the open table's.
    changed[10] = static_cast<char>(changed[10] + 1);  // record length + 1
    write_bytes(f.path, changed);
    f.t->MoveFirst();
    // Update is refused with a header error naming the layout change, and the file keeps the
    // changed bytes exactly.
    f.t->Edit();
    try {
        f.t->Update();
        ADD_FAILURE() << "no exception";
    } catch (CDBFException* e) {
        EXPECT_EQ(e->GetErrorCode(), DBF_ERR_HEADER_IO);
        EXPECT_NE(e->detail().find("layout changed"), std::string::npos) << e->detail();
        e->Delete();
    }
    EXPECT_EQ(read_bytes(f.path), changed);
}

TEST(RecordSet, MemoFieldsOfATableWithoutMemoFileRaise) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    // A table with a memo field but no memo file beside it; opening still succeeds.
    write_bytes(path, table_image(kVersionDbase3, 0, {{L"M", 'M', 10}}));
    DbfTableHolder holder;
    DbfTable* t = holder.Open(wide(path).c_str());
    ASSERT_NE(t, nullptr);
    t->BeginAppend();
    try {
        // Setting the memo is the step that raises, reporting the table version.
        t->SetFieldTextByName(L"M", L"text with nowhere to go");
        ADD_FAILURE() << "no exception";
    } catch (CDBFException* e) {
        EXPECT_EQ(e->GetErrorCode(), DBF_ERR_MEMO_FILE);
        EXPECT_NE(e->detail().find("version 0x03 has no memo file"), std::string::npos) << e->detail();
        e->Delete();
    }
}

TEST(RecordSet, GoToClampsToEitherEndWithItsFlagAndLeavesAnEmptyTableAlone) {
    struct Case {
        int index;
        const char* city;
        bool bof, eof;
    };
    // Record 1 is deleted, yet GoTo still lands on it; -3 clamps to record 0 with BOF set, 3 and
    // 99 to record 2 with EOF set.
    const Case cases[] = {{-3, "c0", true, false}, {0, "c0", false, false}, {1, "c1", false, false},  // deleted too
                          {2, "c2", false, false}, {3, "c2", false, true},  {99, "c2", false, true}};
    Fixture f(" * ");
    ASSERT_NE(f.t, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Moving first means GoTo has to set the position itself for the checks to pass.
        f.t->MoveNext();  // somewhere else first
        EXPECT_TRUE(f.t->GoTo(c.index));
        EXPECT_EQ(f.city(), c.city);
        EXPECT_EQ(f.t->IsBOF() != 0, c.bof);
        EXPECT_EQ(f.t->IsEOF() != 0, c.eof);
    }
    Fixture empty("");
    ASSERT_NE(empty.t, nullptr);
    const auto at = empty.t->GetAbsolutePosition();
    // On an empty table GoTo still returns TRUE but only sets EOF; the position is unchanged.
    EXPECT_TRUE(empty.t->GoTo(0));
    EXPECT_TRUE(empty.t->IsEOF());
    EXPECT_EQ(empty.t->GetAbsolutePosition(), at);
}

TEST(RecordSet, AFailingTableWriteRaisesAndEveryLaterOneFailsToo) {
    Fixture f("  ");
    ASSERT_NE(f.t, nullptr);
    const std::string before = read_bytes(f.path);
    // Counts table writes from here, and with 0 the next write fails. The setting goes through a
    // free function rather than this table, so it is reset to -1 before the test ends.
    dbf::fail_table_write_after(0);
    f.t->BeginEdit();
    f.t->SetFieldTextByName(L"city", L"x");
    try {
        f.t->EndEdit();
        ADD_FAILURE() << "the first write should fail";
    } catch (CDBFException* e) {
        e->Delete();
    }
    // The failed write left the file untouched.
    EXPECT_EQ(read_bytes(f.path), before);
    dbf::fail_table_write_after(1);  // the record is written, the header is not
    f.t->BeginAppend();
    f.t->SetFieldTextByName(L"city", L"y");
    try {
        f.t->EndAppend();
        ADD_FAILURE() << "the header write should fail";
    } catch (CDBFException* e) {
        e->Delete();
    }
    dbf::fail_table_write_after(-1);
    // The record reached the file although the header write failed.
    EXPECT_NE(read_bytes(f.path), before);
}
